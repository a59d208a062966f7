/*
 * Stores a sales invoice locally, runs the upload against the test server and checks the JSON
 * posted for it, so that tax, line total and invoice total are pinned to whole cents.
 */
#include <gtest/gtest.h>

#include "app/core/i18n/locale_settings.h"
#include "sync/upload_fixture.h"

namespace upload {
namespace {

class UploadInCents : public UploadTest {
protected:
    void SetUp() override {
        UploadTest::SetUp();
        test::useLocale(AppLocale::en);
    }
    static SalesItemDto line(qint64 variableId, double price) {
        SalesItemDto item;
        item.variable.id = variableId;
        item.quantity = Num(1);
        item.sellingPrice = Num(price);
        item.taxPercentage = Num(15);
        item.priceTypeKey = QStringLiteral("retail");
        return item;
    }
};

// The cloud receives the invoice's total as its lines add up in cents
// (13.23 + 33.35), the same figure as what was paid, not 46.575.
TEST_F(UploadInCents, SalesInvoiceTotalIsTheSumOfItsLinesInCents) {
    SalesInvoiceModel invoice = docservices::salesInvoice(QStringLiteral("42"));
    // At 15% the first line needs rounding (tax 1.725, total 13.225) and the second does not (29 +
    // 4.35 = 33.35), so rounding per line gives 46.58.
    invoice.items = {line(40, 11.5), line(41, 29)};
    invoice.paidAmount = Num(46.58);
    test::await(docs->s.salesInvoices->addSalesInvoice(invoice));

    EXPECT_TRUE(upload().failures.isEmpty());

    const auto sent = server.requestsTo("POST", QStringLiteral("/mobile/sales-invoice/create"));
    // An ASSERT, because the next lines index sent[0] and would read past an empty result.
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_TRUE(sent[0].json);
    const Json& body = *sent[0].json;
    EXPECT_EQ(dumpJson(body.at("total_price")), "46.58");
    EXPECT_EQ(body.at("total_price"), body.at("paid_amount"));
    ASSERT_EQ(body.at("items").size(), 2u);
    EXPECT_EQ(dumpJson(body.at("items")[0].at("price_tax")), "1.73");
    EXPECT_EQ(dumpJson(body.at("items")[0].at("total_price")), "13.23");
}

}  // namespace
}  // namespace upload
