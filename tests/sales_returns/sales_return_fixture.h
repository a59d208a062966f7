/*
 * Prepares the ground for sales return tests: a database, English texts, a stub printer and a
 * record of what the user would see or get on paper. A short Line is expanded by item() into a
 * full invoice item; invoice() stores such items through the invoice service and reads the row
 * back, while earlierReturn() writes a return straight into its table. Hooks installed in SetUp
 * put toasts and printed tickets into one shared list, so a test can check their order as well as
 * their text.
 */
#pragma once

#include <gtest/gtest.h>

#include <QStringList>
#include <memory>

#include "app/core/i18n/locale_settings.h"
#include "app/core/utils/toasts.h"
#include "app/models/local_setting_model.h"
#include "app/models/sales_invoice_model.h"
#include "app/presentation/sales_returns/controller/sales_return_cubit.h"
#include "app/printing/hardware/esc_pos_sender.h"
#include "app/printing/hardware/tcp_printer_transport.h"
#include "app/printing/services/print_services.h"
#include "app/repository/sales_invoice_repository.h"
#include "app/services/local/sales_invoice_local_service.h"
#include "repositories/repo_fixture.h"
#include "support/return_printing_support.h"
#include "support/stub_printer.h"

namespace sales_returns_test {

// One invoice line: product, variable, quantity sold, unit selling price,
// discount % and tax %.
struct Line {
    qint64 productId;
    qint64 variableId;
    double quantity;
    // The defaults keep sums easy to check: 2 units at 10 with 15 % tax come to 20 + 3 = 23.
    double price = 10;
    double discount = 0;
    double tax = 15;
};

// Names and SKU are derived from the product id, so lines of different products can be told apart
// in a failure. The position stays 0 unless the caller gives one.
inline SalesItemDto item(const Line& l, qint64 localId = 0) {
    SalesItemDto line;
    line.product.id = l.productId;
    line.product.nameEn = QStringLiteral("Tea %1").arg(l.productId);
    line.product.nameAr = QStringLiteral("شاي %1").arg(l.productId);
    line.product.sku = QStringLiteral("SKU-%1").arg(l.productId);
    line.product.isMultivariate = true;
    line.variable.id = l.variableId;
    line.variable.productId = l.productId;
    line.variable.nameEn = QStringLiteral("Large");
    line.variable.nameAr = QStringLiteral("كبير");
    line.localId = localId;
    // A whole quantity is stored as an integer Num, another as a double: 3.0 casts to 3 and
    // compares equal, 2.5 casts to 2 and does not.
    line.quantity = l.quantity == static_cast<qint64>(l.quantity)
                        ? Num(static_cast<qint64>(l.quantity))
                        : Num(l.quantity);
    line.sellingPrice = Num(l.price);
    line.discountPercentage = Num(l.discount);
    line.taxPercentage = Num(l.tax);
    line.priceTypeKey = QStringLiteral("default_price");
    return line;
}

// The lines of a return row, each carrying its position in the invoice
// (0: a row written before lines carried it).
inline QList<SalesItemDto> returnItems(const QList<std::pair<Line, qint64>>& lines) {
    QList<SalesItemDto> out;
    for (const auto& [l, localId] : lines) out.append(item(l, localId));
    return out;
}
inline Json returnLines(const QList<std::pair<Line, qint64>>& lines) {
    Json out = Json::array();
    // Each line is written by the model's own toJson, so the stored keys are the ones the model
    // itself produces.
    for (const SalesItemDto& line : returnItems(lines)) out.push_back(line.toJson());
    return out;
}

// The registry's services on a fresh database (device "7", employee 1 with
// open session 3 of branch 1), cashier printers on a loopback stub, and every
// toast and printed return recorded in one event list.
class SalesReturnTest : public repotest::RepoTest {
protected:
    void SetUp() override {
        RepoTest::SetUp();
        // The tests compare toasts and labels with English literals, so the language is fixed
        // before anything is shown.
        test::await(LocaleSettings::setLocale(AppLocale::en));
        setToastSink([this](ToastKind, const QString& text) {
            toasts << text;
            events << QStringLiteral("toast ") + text;
        });
        // Has to come before usePrinters: printer() builds its address from the stub's port.
        ASSERT_TRUE(stub.listen());
        usePrinters({printer(PrintSize::mm80, 2)});
        PrintTicketBuilders builders = PrintTicketBuilders::templates();
        // Copied before the member is replaced. The wrapper calls this copy, so the ticket is
        // still built by the real template after the print is noted.
        auto real = builders.salesReturnInvoice;
        builders.salesReturnInvoice = [this, real](const SalesReturnInvoicesModel& r,
                                                   const std::optional<BranchModel>& b,
                                                   const std::optional<QString>& customer,
                                                   PrintSize size) {
            events << QStringLiteral("print ") + r.code;
            // Recorded as branch/customer, with "none" for a missing part: a return without a
            // customer in branch Main gives "Main/none".
            printedFor << (b ? b->name : QStringLiteral("none")) + u'/' +
                              customer.value_or(QStringLiteral("none"));
            return real(r, b, customer, size);
        };
        return_printing::usePrintServices(config, builders);
    }
    void TearDown() override {
        // The sink captures this, so it is taken out before the fixture goes; a later toast would
        // otherwise reach a destroyed object.
        setToastSink({});
        RepoTest::TearDown();
    }

    // A network printer of the cashier role on the stub.
    PrinterModel printer(PrintSize size, int copies) {
        PrinterModel p = return_printing::cashierPrinter(stub.port(), copies);
        // The id depends on the size alone, so two printers set up together need different sizes
        // to have different ids.
        p.id = QStringLiteral("cashier-%1").arg(size.toString());
        p.printSize = size;
        return p;
    }
    void usePrinters(const QList<PrinterModel>& printers) {
        return_printing::usePrinters(*config, printers);
    }

    // Stored through the invoice service, read back as the list shows it.
    SalesInvoiceModel invoice(const QList<Line>& lines,
                              const QString& number = QStringLiteral("INV-2025-0001"),
                              bool withCustomer = true) {
        SalesInvoiceModel inv;
        inv.employeeId = 1;
        inv.branchId = 1;
        inv.branch.id = 1;
        inv.branch.name = QStringLiteral("Main");
        inv.invoiceNumber = number;
        inv.creationDate = test::local(2025, 3, 4, 10);
        inv.dueDate = test::local(2025, 3, 4, 10);
        if (withCustomer) {
            ClientModel c;
            c.id = 4;
            c.name = QStringLiteral("Huda");
            inv.customer = c;
        }
        inv.paymentMethod.id = 1;
        inv.paymentMethod.key = QStringLiteral("cash");
        for (const Line& l : lines) inv.items.append(item(l));
        // Computed after the items are in, so the invoice counts as paid in full.
        inv.paidAmount = inv.getTotal();
        test::await(get<SalesInvoiceLocalService>()->addSalesInvoice(inv));
        // The row is found by its number, so a second invoice in the same test needs a number of
        // its own.
        const Rows r =
            rows(QStringLiteral("SELECT * FROM sales_invoices WHERE invoiceNumber = ?"), {number});
        EXPECT_EQ(r.size(), 1u);
        return SalesInvoiceModel::fromJson(r.front());
    }
    // A return stored as another session, branch or older build would have.
    void earlierReturn(qint64 invoiceId, const QString& number, qint64 sessionId, qint64 branchId,
                       const QList<std::pair<Line, qint64>>& lines,
                       const QString& createdAt = QStringLiteral("2025-03-05T11:00:00.000")) {
        // Totals are written as 0 whatever the lines hold, so a test should judge such a row by
        // its lines. The lines are stored as JSON text inside one column.
        test::await(db->insert(QStringLiteral("sales_return_invoices"),
                               Json{{"invoice_id", invoiceId},
                                    {"original_invoice_number", number},
                                    {"return_items", dumpJsonText(returnLines(lines))},
                                    {"total_return_amount", 0},
                                    {"total_tax_amount", 0},
                                    {"created_at", createdAt},
                                    {"branch_id", branchId},
                                    {"session_id", sessionId},
                                    {"creator_employee_id", 2}}));
    }
    std::shared_ptr<SalesReturnCubit> controller() { return find<SalesReturnCubit>(); }
    // The key of the invoice's line i as the controller names it.
    QString keyOf(const SalesReturnCubit& c, const SalesInvoiceModel& inv, int i) {
        return c.keyOf(inv.items.at(i));
    }

    QStringList toasts;
    // Holds toasts and prints in the order they happened, as "toast ..." and "print <code>";
    // toasts alone has just the texts.
    QStringList events;
    QStringList printedFor;
    test::StubPrinter stub;
};

}  // namespace sales_returns_test
