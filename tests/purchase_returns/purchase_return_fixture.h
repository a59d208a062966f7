#pragma once

#include <gtest/gtest.h>

#include <QStringList>
#include <memory>

#include "app/core/i18n/locale_settings.h"
#include "app/core/utils/toasts.h"
#include "app/models/local_setting_model.h"
#include "app/presentation/purchase_returns/controller/purchase_return_cubit.h"
#include "app/printing/hardware/esc_pos_sender.h"
#include "app/printing/hardware/tcp_printer_transport.h"
#include "app/printing/services/print_services.h"
#include "app/repository/purchase_return_invoice_repository.h"
#include "app/services/local/purchase_invoice_local_service.h"
#include "repositories/repo_fixture.h"
#include "support/return_printing_support.h"
#include "support/stub_printer.h"

namespace preturns {

// One bought line: product and variable ids, quantity, purchase price and
// barcode. Names are "Tea <product>" and "Box <variable>".
struct Line {
    qint64 productId;
    qint64 varId;
    double quantity;
    double price = 4;
    QString barcode = {};
};

inline PurchaseItemDto item(const Line& l, qint64 localId = 0) {
    PurchaseItemDto d;
    d.product.id = l.productId;
    d.product.nameEn = QStringLiteral("Tea %1").arg(l.productId);
    d.product.nameAr = QStringLiteral("شاي %1").arg(l.productId);
    d.product.barcode = l.barcode;
    d.variable.id = l.varId;
    d.variable.nameEn = QStringLiteral("Box %1").arg(l.varId);
    d.variable.nameAr = QStringLiteral("علبة %1").arg(l.varId);
    d.localId = localId;
    // Whole quantities as the purchase form keeps them: reals.
    d.quantity = Num(l.quantity);
    d.purchasePrice = Num(l.price);
    d.minSalePrice = Num(l.price + 1);
    return d;
}

// The registry's real services on a fresh database (device "7", employee 1
// with open session 3 of branch 1, clock at 2025-03-05 12:00), a network
// cashier printer of 80 mm and two copies on a loopback stub, every toast
// recorded.
class PurchaseReturnTest : public repotest::RepoTest {
protected:
    void SetUp() override {
        RepoTest::SetUp();
        test::await(LocaleSettings::setLocale(AppLocale::en));
        setToastSink([this](ToastKind, const QString& text) { toasts << text; });
        ASSERT_TRUE(stub.listen());
        PrinterModel printer = return_printing::cashierPrinter(stub.port(), 2);
        printer.printSize = PrintSize::mm80;
        return_printing::usePrinters(*config, {printer});
        return_printing::usePrintServices(config, PrintTicketBuilders::templates());
    }
    void TearDown() override {
        setToastSink({});
        RepoTest::TearDown();
    }

    void noPrinters() {
        LocalSettingModel::Changes c;
        c.printers = QList<PrinterModel>{};
        test::await(config->updateSetting(c));
    }

    // A purchase invoice stored as the purchase form stores it (lines
    // numbered from 1), read back.
    PurchaseInvoiceModel invoice(const QList<Line>& lines, const QString& number = "INV-7",
                                 qint64 remoteId = 0) {
        PurchaseInvoiceModel p;
        p.supplierInvoiceNumber = number;
        p.creationDate = test::local(2025, 3, 5, 9);
        p.supplier.id = 4;
        p.supplier.name = QStringLiteral("Nile Traders");
        p.branch.id = 1;
        p.branch.name = QStringLiteral("Main");
        p.remoteId = remoteId;
        double total = 0;
        for (const Line& l : lines) {
            p.items.append(item(l));
            total += l.quantity * l.price;
        }
        p.totalAmount = Num(total);
        auto service = get<PurchaseInvoiceLocalService>();
        test::await(service->addPurchaseInvoice(p));
        return test::await(service->getAllPurchaseInvoices()).last();
    }
    // A return stored earlier by another screen or device.
    void earlierReturn(const QString& number, const QString& returnCode,
                       const QList<PurchaseItemDto>& lines,
                       const QString& createdAt = "2025-03-05T11:00:00.000") {
        Json items = Json::array();
        for (const auto& l : lines) items.push_back(l.toJson());
        test::await(db->insert(QStringLiteral("purchase_return_invoices"),
                               Json{{"order_remote_id", 0},
                                    {"return_code", returnCode},
                                    {"original_invoice_number", number},
                                    {"created_at", createdAt},
                                    {"return_items", dumpJsonText(items)},
                                    {"total_return_amount", 0},
                                    {"creator_employee_id", 1},
                                    {"branch_id", 1},
                                    {"session_id", 3}}));
    }
    std::shared_ptr<PurchaseReturnCubit> controller() { return find<PurchaseReturnCubit>(); }

    QStringList toasts;
    test::StubPrinter stub;
};

}  // namespace preturns
