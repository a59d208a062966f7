/*
 * Checks quotation lines and whole quotations: their arithmetic, names, dates, codes and the two
 * forms they are written in, the stored row and the upload body. The tests start from
 * quotationRow, which holds one lineMap line as text, and derive bad or partial rows with the with
 * and without helpers. Where a missing date or the creation stamp is tested, the clock is fixed
 * first, because the model takes the current time from it.
 */
#include <gtest/gtest.h>

#include "app/models/offers_invoice_model.h"
#include "document_test_helpers.h"
#include "helper/clock.h"
#include "helper/model_error.h"

using test::j;
using test::with;
using test::without;

namespace {

Json lineMap(double quantity, double discount, bool multivariate = false) {
    Json line;
    line["product"] = test::productMap(multivariate);
    line["variable"] = test::variableMap(100, true);
    line["quantity"] = quantity;
    line["discountPercentage"] = discount;
    line["price_type_key"] = "retail";
    return line;
}

Json quotationRow() {
    // The stored totals are their own figures, not sums of the line below: 400 - 25 + 60 = 435,
    // while that line alone comes to 450. A test that reads 25 or 435 therefore proves the stored
    // value is used.
    Json row = j(R"({"id":9,"invoiceNumber":"","code":"","releaseDate":"2025-03-01 00:00:00.000",
        "expiryDate":"2025-03-31 00:00:00.000","invoiceNotes":"n","totalAmount":400,
        "totalDiscount":25,"finalAmount":435,"totalTaxAmount":60,"remote_id":null,
        "createdAt":null,"customer":null,"delegate":null,"paymentMethod":null})");
    row["branch"] = R"({"id":2,"name":"Main","phone":null,"address":null,"tax_number":null,"commercial_number":null,"active":true})";
    row["items"] = dumpJson(Json::array({lineMap(4, 10)}));
    return row;
}

// Ten percent is taken from a single unit of 100, giving 10 and not 40, while tax covers all four
// units: 400 - 10 + 4 * 15 = 450.
TEST(OffersItemDto, DiscountCoversOneUnit) {
    auto line = OffersItemDto::fromJson(lineMap(4, 10));
    EXPECT_DOUBLE_EQ(line.subtotal().toDouble(), 400);
    EXPECT_DOUBLE_EQ(line.discountAmount().toDouble(), 10);
    EXPECT_DOUBLE_EQ(line.taxAmount().toDouble(), 60);
    EXPECT_DOUBLE_EQ(line.total().toDouble(), 450);
    // An unknown key does not throw; the lookup answers with the min_price entry.
    EXPECT_EQ(line.priceFor("nothing").priceTypeKey, "min_price");
    EXPECT_THROW(OffersItemDto::fromJson(without(lineMap(1, 0), "price_type_key")),
                 ModelTypeError);
}

TEST(OffersItemDto, LineNames) {
    test::LocaleScope en(AppLocale::en);
    EXPECT_EQ(OffersItemDto::fromJson(lineMap(1, 0, true)).name(), "Prod \nSKU1");
    EXPECT_EQ(OffersItemDto::fromJson(lineMap(1, 0, false)).name(), "Prod - Var \nSKU1");
}

TEST(OffersInvoiceModel, RowFormRoundTripsAndStampsCreatedAt) {
    Clock::fix(test::local(2025, 3, 2, 9));
    auto q = OffersInvoiceModel::fromJson(quotationRow());
    EXPECT_EQ(q.totalDiscount, Num(25));
    EXPECT_EQ(q.releaseDate, test::local(2025, 3, 1));
    const Json first = q.toJson();
    // The row came in with id 9, yet the written form leaves the id out.
    EXPECT_FALSE(first.contains("id"));
    EXPECT_EQ(first.at("releaseDate"), "2025-03-01 00:00:00.000");
    EXPECT_EQ(first.at("createdAt"), "2025-03-02T09:00:00.000");
    EXPECT_EQ(first.at("totalDiscount"), 25);
    auto back = OffersInvoiceModel::fromJson(first);
    EXPECT_EQ(back.releaseDate, q.releaseDate);
    EXPECT_EQ(back.totalDiscount, Num(25));
    EXPECT_EQ(back.createdAt, test::local(2025, 3, 2, 9));
    // One second later the same object writes another createdAt, so the stamp is taken at each
    // write and not kept in q.
    Clock::fix(test::local(2025, 3, 2, 9, 0, 1));
    EXPECT_NE(q.toJson().at("createdAt"), first.at("createdAt"));
}

TEST(OffersInvoiceModel, DatesReadInBothForms) {
    Clock::fix(test::local(2025, 5, 5, 5));
    EXPECT_EQ(OffersInvoiceModel::fromJson(without(quotationRow(), "releaseDate")).releaseDate,
              test::local(2025, 5, 5, 5));
    EXPECT_EQ(OffersInvoiceModel::fromJson(
                  with(quotationRow(), "expiryDate", "2025-03-31T10:20:30.000"))
                  .expiryDate,
              test::local(2025, 3, 31, 10, 20, 30));
    // A missing release date becomes the current time, but an expiry date that cannot be parsed is
    // an error.
    EXPECT_THROW(OffersInvoiceModel::fromJson(with(quotationRow(), "expiryDate", "x")),
                 ModelTypeError);
    const Json noLines = OffersInvoiceModel::fromJson(with(quotationRow(), "items", "")).toJson();
    EXPECT_TRUE(noLines.at("items").is_null());
}

// The code wins, then the invoice number, then a number built from year and id, the id padded to
// three digits: 9 gives 009, and no id gives 000.
TEST(OffersInvoiceModel, QuotationCode) {
    auto q = OffersInvoiceModel::fromJson(quotationRow());
    EXPECT_EQ(q.quotationCode(), "QUO-2025-009");
    q.invoiceNumber = "QUO-2025-004";
    EXPECT_EQ(q.quotationCode(), "QUO-2025-004");
    q.code = "QT-7-9";
    EXPECT_EQ(q.quotationCode(), "QT-7-9");
    auto unsaved = OffersInvoiceModel::fromJson(without(quotationRow(), "id"));
    EXPECT_TRUE(unsaved.quotationCode().endsWith("-000"));
    EXPECT_TRUE(unsaved.toUploadJson().at("local_id").is_null());
}

TEST(OffersInvoiceModel, UploadPayload) {
    // The item carries the listed price of one unit, 100 + 15 = 115, without the line's discount,
    // and total_price is the stored finalAmount. With no customer, client_id is absent rather than
    // null.
    const Json body = OffersInvoiceModel::fromJson(quotationRow()).toUploadJson();
    EXPECT_EQ(
        dumpJson(body),
        R"({"local_id":9,"code":"QUO-2025-009","branch_id":2,"offer_invoice_date":"2025-03-01","valid_until":"2025-03-31","total_price":435,"notes":"n","items":[{"product_variable_id":40,"quantity":4.0,"price_with_out_tax":100.0,"price_tax":15.0,"price_tobacco_tax":0.0,"total_price":115.0}]})");
    Json row = quotationRow();
    row["customer"] = R"({"id":5,"name":"Ali","type":"individual"})";
    EXPECT_EQ(OffersInvoiceModel::fromJson(row).toUploadJson().at("client_id"), 5);
}

}  // namespace
