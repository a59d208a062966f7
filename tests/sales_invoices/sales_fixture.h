/*
 * Supplies what the sales invoice tests share: a product builder and a fixture that runs the real
 * services, records toasts and saves ready-made invoices. Invoices go through the repository, so
 * tests work with the row as it was saved. A subclass with its own SetUp or TearDown has to call
 * the ones here, as they install and remove the toast sink.
 */
#pragma once

#include <gtest/gtest.h>

#include <QStringList>
#include <memory>

#include "app/core/i18n/locale_settings.h"
#include "app/core/utils/toasts.h"
#include "app/models/local_setting_model.h"
#include "app/models/sales_invoice_model.h"
#include "app/presentation/sales_invoices/controller/create_sales_invoices_cubit.h"
#include "app/presentation/sales_invoices/controller/sales_invoices_cubit.h"
#include "app/repository/sales_invoice_repository.h"
#include "repositories/repo_fixture.h"

namespace salestest {

// A product with one variable per base price given (ids 10 × product + n),
// listed under the default "retail" type and taxed at 15 % (so 100 sells at
// 115), the product itself at `tax` % on the invoice.
inline ProductModel salesProduct(qint64 id, QList<double> bases = {100}, double tax = 15,
                                 const QString& name = QStringLiteral("Tea")) {
    ProductModel p;
    p.id = id;
    p.nameEn = name;
    p.nameAr = QStringLiteral("شاي");
    p.sku = QStringLiteral("SKU-%1").arg(id);
    p.tax = Num(tax);
    qint64 n = 0;
    for (double base : bases) {
        ProductVariableModel v;
        // Counted up before use, so product 5 with two bases gets ids 51 and 52. With eleven bases
        // the last id would be 61, the first one of product 6.
        v.id = id * 10 + ++n;
        v.productId = id;
        v.nameEn = QStringLiteral("Size %1").arg(n);
        v.nameAr = QStringLiteral("حجم %1").arg(n);
        v.isTaxable = true;
        v.tax = Num(15);
        v.purchasePrice = Num(40);
        VariablePriceDetail retail;
        retail.key = QStringLiteral("retail");
        retail.isDefault = true;
        retail.priceWithOutAnyTax = Num(base);
        VariablePriceDetail vip;
        vip.key = QStringLiteral("vip");
        // Half the retail price, so a test can tell from the amount which price type was used.
        vip.priceWithOutAnyTax = Num(base / 2);
        v.priceDetails = {retail, vip};
        p.vars.append(v);
    }
    // One base gives a plain product. An empty list gives a product without variables, which
    // stored() could not use, as it takes the first one.
    p.isMultivariate = bases.size() > 1;
    return p;
}

// The registry's real services (see RepoTest) with the interface in
// English and every toast recorded as "<kind> <text>".
class SalesTest : public repotest::RepoTest {
protected:
    void SetUp() override {
        RepoTest::SetUp();
        test::await(LocaleSettings::setLocale(AppLocale::en));
        setToastSink([this](ToastKind kind, const QString& text) {
            // Indexed by the value of ToastKind, so the names have to stay in the order of that
            // enum.
            static const char* const names[] = {"success", "warning", "error"};
            toasts << QString::fromLatin1(names[int(kind)]) + u' ' + text;
        });
    }
    void TearDown() override {
        // The sink holds `this`; it is removed first so that no later toast is appended to a
        // fixture that is gone.
        setToastSink({});
        RepoTest::TearDown();
    }

    void priceMode(PriceMode mode, std::optional<QString> selectedKey = std::nullopt) {
        LocalSettingModel::Changes c;
        c.priceMode = mode;
        c.selectedPriceTypeKey = selectedKey;
        test::await(config->updateSetting(c));
    }

    std::shared_ptr<SalesInvoiceRepository> sales() { return get<SalesInvoiceRepository>(); }
    // Returns after initialize() has finished, so a test can add products at once.
    std::shared_ptr<CreateSalesInvoicesCubit> form() {
        auto c = find<CreateSalesInvoicesCubit>();
        test::await(c->initialize());
        return c;
    }

    // A stored invoice of branch `branchId` made on `created`, one line of
    // 2 × 115 at 10 % discount and 15 % tax (total 238.05).
    SalesInvoiceModel stored(const QString& number, qint64 branchId = 1,
                             const QDateTime& created = test::local(2025, 3, 5, 10),
                             std::optional<ClientModel> customer = std::nullopt) {
        SalesInvoiceModel invoice;
        invoice.employeeId = 1;
        invoice.branchId = branchId;
        invoice.invoiceNumber = number;
        invoice.branch.id = branchId;
        // Branch ids other than 1 all get the name North.
        invoice.branch.name = branchId == 1 ? QStringLiteral("Main") : QStringLiteral("North");
        invoice.creationDate = created;
        invoice.dueDate = created.addDays(30);
        invoice.customer = std::move(customer);
        SalesItemDto line;
        line.product = salesProduct(5);
        line.variable = line.product.vars.first();
        line.quantity = Num(2);
        // 2 × 115 = 230, less 10 % is 207, plus 15 % is 238.05.
        line.sellingPrice = Num(115.0);
        line.discountPercentage = Num(10);
        line.taxPercentage = Num(15);
        line.priceTypeKey = QStringLiteral("retail");
        invoice.items = {line};
        invoice.paymentMethod.id = 1;
        invoice.paymentMethod.nameEn = QStringLiteral("cash");
        invoice.paymentMethod.nameAr = QStringLiteral("نقدي");
        // Leaves 138.05 of the 238.05 unpaid, so paid, remaining and total are three different
        // figures.
        invoice.paidAmount = Num(100);
        // Returns what the repository answers and not the local `invoice`, which lacks the code
        // given on saving.
        return test::await(sales()->addSalesInvoice(invoice));
    }

    QStringList toasts;
};

}  // namespace salestest
