#include <QDateTime>

#include "app/core/theme/app_theme.h"
#include "app/presentation/sales_returns/controller/sales_return_cubit.h"
#include "app/printing/a4/a4_invoice_documents.h"
#include "app/services/local/home_statistics_local_service.h"
#include "helper/clock.h"
#include "helper/text_forms.h"
#include "invoice_pdf/invoice_pdf_support.h"
#include "sales_invoices/sales_fixture.h"

namespace salestest {

namespace {

class SalesInCents : public SalesTest {
protected:
    // Saved through the form from products sold at `bases` before a 15 % VAT.
    SalesInvoiceModel saved(const QList<double>& bases) {
        auto c = form();
        qint64 id = 1;
        for (double base : bases) c->addProduct(salesProduct(id++, {base}, 15));
        EXPECT_TRUE(test::await(c->saveInvoice()));
        return c->lastSavedInvoice().value_or(SalesInvoiceModel{});
    }
};

// A cake of 11.50 at 15 % is 11.50 + 1.73 = 13.23 wherever it is read: the
// form, the list, the dashboard, the PDF, and the return that gives it back.
TEST_F(SalesInCents, TheCakeIsTheSameCentsEverywhere) {
    auto c = form();
    c->addProduct(salesProduct(1, {11.5}, 15, QStringLiteral("Cake")));
    EXPECT_EQ(toPrice(c->totalTax()), "1.73");
    EXPECT_EQ(toPrice(c->totalAmount()), "13.23");
    EXPECT_EQ(toPrice(c->items().first().total()), "13.23");
    c->addProduct(salesProduct(2, {29}, 15, QStringLiteral("Bread")));
    // The form's rows add up: 40.50 + 6.08 = 46.58, and that is what is paid.
    EXPECT_EQ(c->totalBeforeTax() - c->totalDiscount(), 40.5);
    EXPECT_EQ(c->totalTax(), 6.08);
    EXPECT_EQ(c->totalAmount(), 46.58);
    EXPECT_EQ(c->paidAmountText.text(), "46.58");
    EXPECT_DOUBLE_EQ(c->customerAmountDue(), 0);
    ASSERT_TRUE(test::await(c->saveInvoice()));
    const SalesInvoiceModel cake = *c->lastSavedInvoice();
    // A second invoice of 17.50 + 2.63.
    saved({17.5});

    // The list and the dashboard count the same cents: 46.58 + 20.13.
    auto list = find<SalesInvoicesCubit>();
    test::await(list->init());
    QStringList listed;
    for (const SalesInvoiceModel& invoice : list->result().items)
        listed << toPrice(invoice.getTotal());
    listed.sort();
    EXPECT_EQ(listed, (QStringList{"20.13", "46.58"}));
    HomeStatisticsLocalService dashboard(db);
    const QDate today = Clock::now().date();
    const PeriodMetrics sales =
        test::await(dashboard.getSalesMetrics(today.startOfDay(), today.endOfDay()));
    EXPECT_EQ(sales.count, 2);
    EXPECT_EQ(toPrice(sales.total), "66.71");

    ASSERT_TRUE(registerBundledFonts());
    const QString invoicePdf = pdftest::pdfText(test::await(buildSalesInvoiceA4Pdf(cake)));
    for (const char* figure : {"13.23", "33.35", "46.58"})
        EXPECT_TRUE(invoicePdf.contains(QLatin1String(figure))) << figure;

    // The cake comes back: 11.50 + 1.73 = 13.23 stored, and on its PDF.
    auto ret = find<SalesReturnCubit>();
    test::await(ret->initialize(cake, false));
    ret->updateReturnQuantity(ret->keyOf(cake.items.first()), 1);
    EXPECT_EQ(ret->totalReturnAmount(), 13.23);
    EXPECT_EQ(ret->totalTaxAmount(), 1.73);
    ASSERT_TRUE(test::await(ret->saveReturnInvoice(cake.invoiceNumber)));
    const Rows stored = rows(QStringLiteral("SELECT * FROM sales_return_invoices"));
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(dumpJson(stored[0].at("total_return_amount")), "13.23");
    EXPECT_EQ(dumpJson(stored[0].at("total_tax_amount")), "1.73");
    const QString returnPdf = pdftest::pdfText(test::await(buildSalesReturnInvoiceA4Pdf(
        cake.branch, std::nullopt, SalesReturnInvoicesModel::fromJson(stored[0]))));
    for (const char* figure : {"11.50", "1.73", "13.23"})
        EXPECT_TRUE(returnPdf.contains(QLatin1String(figure))) << figure;
    EXPECT_FALSE(returnPdf.contains(QLatin1String("1.72")));
}

}  // namespace

}  // namespace salestest
