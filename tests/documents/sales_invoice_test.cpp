/*
 * Checks sales lines, invoices and returns: what a line charges, how one unit of it is broken
 * down, and how documents are read, coded and uploaded. Tests on lines go through lineMap, and
 * tests on invoices through a row that holds such lines as text, so each one also passes through
 * fromJson. The same rounded unit amounts have to serve both the uploaded lines and the uploaded
 * total, which is why the two are checked against each other.
 */
#include <gtest/gtest.h>

#include "app/models/document_fields.h"
#include "app/models/sales_invoice_model.h"
#include "document_test_helpers.h"
#include "helper/model_error.h"

using test::j;
using test::with;
using test::without;

namespace {

// The price argument is what the line charges, while listedBase only fills the variable's price
// list. The two can differ, as when a user types another price. The local id of 0 leaves the line
// unnumbered.
Json lineMap(double quantity, double price, double discount, double tax, double listedBase = 100,
             bool taxed = true) {
    Json line;
    line["product"] = test::productMap();
    line["variable"] = test::variableMap(listedBase, taxed);
    line["local_id"] = 0;
    line["quantity"] = quantity;
    line["sellingPrice"] = price;
    line["wholesalePrice"] = 0;
    line["purchasePrice"] = 0;
    line["discountPercentage"] = discount;
    line["taxPercentage"] = tax;
    line["price_type_key"] = "retail";
    return line;
}

// Paid and due amounts add up to the one line's total: 2 * 50 less 10 % is 90, plus 15 % tax is
// 103.5, which is 50 + 53.5.
Json salesInvoiceTestInvoiceRow() {
    Json row = j(R"({"id":7,"employeeId":9,"branchId":2,"invoiceId":0,"invoiceNumber":"INV-7",
        "code":"","invoiceType":"individual","customer":null,
        "creationDate":"2025-03-05T23:59:00.000","dueDate":"2025-04-05T00:00:00.000",
        "paidAmount":50,"customerAmountDue":53.5,"invoiceNotes":"","remoteId":null,"countOfReturns":0})");
    row["branch"] = R"({"id":2,"name":"Main","phone":null,"address":null,"tax_number":null,"commercial_number":null,"active":true})";
    row["paymentMethod"] = R"({"id":1,"name_ar":"نقدي","name_en":"Cash","key":"cash","is_active":true})";
    row["items"] = dumpJson(Json::array({lineMap(2, 50, 10, 15)}));
    return row;
}

// Here the discount covers the whole quantity, 10 % of 100, unlike a quotation line, where it
// covers one unit. Tax is taken after the discount: 15 % of 90 is 13.5.
TEST(SalesItemDto, LineArithmetic) {
    auto line = SalesItemDto::fromJson(lineMap(2, 50, 10, 15));
    EXPECT_EQ(line.subtotal(), Num(100));
    EXPECT_DOUBLE_EQ(line.discountAmount().toDouble(), 10);
    EXPECT_DOUBLE_EQ(line.taxAmount().toDouble(), 13.5);
    EXPECT_DOUBLE_EQ(line.total().toDouble(), 103.5);
    // The id joins two numbers, the second being the product variable id that uploads send.
    EXPECT_EQ(line.id(), "12_40");
    EXPECT_EQ(line.copyWith(Num(1)).quantity, Num(1));
    EXPECT_EQ(line.copyWith(Num(1)).sellingPrice, line.sellingPrice);
}

struct UnitCase {
    // Becomes part of the test's name, so it has to be unique and hold only letters, digits or
    // underscores, as GoogleTest requires.
    const char* name;
    double listedBase;
    bool tobacco;  // the variable also pays 100 % tobacco tax
    double sellingPrice;
    double discount;
    // Filled in the order price without tax, tobacco tax, VAT, total. The tobacco case shows it:
    // 100, 100, 30, 230.
    PriceDetailsModel expected;
};

class UnitPriceDetails : public ::testing::TestWithParam<UnitCase> {};

// The unit breakdown is what one unit is charged on the line: quantity times
// its total is the line's total, whatever the price, discount or rate typed.
TEST_P(UnitPriceDetails, OneUnitAsTheLineChargesIt) {
    const auto& c = GetParam();
    Json map = lineMap(3, c.sellingPrice, c.discount, 15, c.listedBase);
    map["variable"]["is_tobacco_taxable"] = c.tobacco;
    // The rate is set in all cases, so the flag alone decides whether tobacco tax is charged.
    map["variable"]["tobacco_tax"] = 100;
    const auto line = SalesItemDto::fromJson(map);
    const auto unit = line.unitPriceDetails();
    EXPECT_EQ(unit.priceTypeKey, c.expected.priceTypeKey);
    EXPECT_DOUBLE_EQ(unit.priceWithOutTax, c.expected.priceWithOutTax);
    EXPECT_DOUBLE_EQ(unit.priceTax, c.expected.priceTax);
    EXPECT_DOUBLE_EQ(unit.priceTobaccoTax, c.expected.priceTobaccoTax);
    EXPECT_DOUBLE_EQ(unit.totalPrice, c.expected.totalPrice);
    EXPECT_NEAR(3 * unit.totalPrice, line.total().toDouble(), 1e-9);
}

// The selling price already contains the tobacco tax and is split in the listed proportion: with
// 100 + 100 listed, a price of 200 gives 100 and 100, and a price of 100 gives 50 and 50. A
// discount comes off before VAT, so 100 less 10 % is 90, with 13.5 on top. With nothing listed,
// the whole typed price of 20 counts as the price without tax.
INSTANTIATE_TEST_SUITE_P(
    Cases, UnitPriceDetails,
    ::testing::Values(UnitCase{"listed", 100, false, 100, 0, {"retail", 100, 0, 15, 115}},
                      UnitCase{"half", 100, false, 50, 0, {"retail", 50, 0, 7.5, 57.5}},
                      UnitCase{"discounted", 100, false, 100, 10, {"retail", 90, 0, 13.5, 103.5}},
                      // VAT is charged on the price with its tobacco tax.
                      UnitCase{"tobacco", 100, true, 200, 0, {"retail", 100, 100, 30, 230}},
                      UnitCase{"tobaccoHalf", 100, true, 100, 0, {"retail", 50, 50, 15, 115}},
                      UnitCase{"unlisted", 0, false, 20, 0, {"retail", 20, 0, 3, 23}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SalesItemDto, StartingPriceIsThePriceBeforeVat) {
    // The line's own selling price of 0 plays no part. The start is the listed 22 and not 25.3,
    // since VAT is added later by the line.
    Json plain = lineMap(1, 0, 0, 15, 22);
    EXPECT_DOUBLE_EQ(
        SalesItemDto::startingSellingPrice(SalesItemDto::fromJson(plain).price()).toDouble(), 22);
    Json tobacco = lineMap(1, 0, 0, 15, 22);
    tobacco["variable"]["is_tobacco_taxable"] = true;
    tobacco["variable"]["tobacco_tax"] = 100;
    // 22 and the tobacco tax at its floor of 25.
    EXPECT_DOUBLE_EQ(
        SalesItemDto::startingSellingPrice(SalesItemDto::fromJson(tobacco).price()).toDouble(),
        47);
}

// The id is padded to three digits but never cut, so 7 gives 007 and 1234 stays whole. The invoice
// number INV-7 is not used, and a stored code replaces the built one.
TEST(SalesInvoiceModel, InvoiceCodeFallback) {
    auto invoice = SalesInvoiceModel::fromJson(salesInvoiceTestInvoiceRow());
    EXPECT_EQ(invoice.invoiceCode(), "SAL-2025-007");
    invoice.id = 1234;
    EXPECT_EQ(invoice.invoiceCode(), "SAL-2025-1234");
    invoice.code = "SI-7-1234";
    EXPECT_EQ(invoice.invoiceCode(), "SI-7-1234");
}

// An id of -1 is left out of the row, while 0 counts as a real id and is written, as the first
// key.
TEST(SalesInvoiceModel, RowFormIdOnlyOnceInserted) {
    auto invoice = SalesInvoiceModel::fromJson(salesInvoiceTestInvoiceRow());
    invoice.id = -1;
    EXPECT_FALSE(invoice.toJson().contains("id"));
    invoice.id = 0;
    EXPECT_EQ(invoice.toJson().begin().key(), "id");
    EXPECT_EQ(invoice.toJson().at("id"), 0);
    invoice.id = 7;
    EXPECT_EQ(dumpJson(SalesInvoiceModel::fromJson(invoice.toJson()).toJson()),
              dumpJson(invoice.toJson()));
}

// The invoice type is matched without regard to case. The return count and the code have defaults,
// but the branch and a readable due date are required. A customer may be null, yet broken JSON
// text in its place is an error.
TEST(SalesInvoiceModel, ReaderDefaultsAndTypes) {
    const Json row = salesInvoiceTestInvoiceRow();
    EXPECT_EQ(SalesInvoiceModel::fromJson(with(row, "invoiceType", "COMPANY")).invoiceType,
              InvoiceType::company);
    EXPECT_EQ(SalesInvoiceModel::fromJson(without(row, "countOfReturns")).countOfReturns, 0);
    EXPECT_EQ(SalesInvoiceModel::fromJson(without(row, "code")).code, "");
    EXPECT_THROW(SalesInvoiceModel::fromJson(without(row, "branch")), ModelTypeError);
    EXPECT_THROW(SalesInvoiceModel::fromJson(with(row, "dueDate", "soon")), ModelTypeError);
    EXPECT_THROW(SalesInvoiceModel::fromJson(with(row, "customer", "{")), ModelTypeError);
}

TEST(SalesInvoiceModel, UploadPayload) {
    Json row = salesInvoiceTestInvoiceRow();
    // The lines come to 103.5, 132.25 and 66.13, together 301.88. The third line's exact total is
    // 66.125, so this set shows whether rounding happens per line.
    row["items"] = dumpJson(Json::array(
        {lineMap(2, 50, 10, 15), lineMap(1, 115, 0, 15), lineMap(1, 57.5, 0, 15)}));
    auto invoice = SalesInvoiceModel::fromJson(row);
    const Json body = invoice.toUploadJson();
    // Without a customer the key is absent, not null.
    EXPECT_FALSE(body.contains("client_id"));
    // Only the day is sent, and 23:59 must stay on the 5th.
    EXPECT_EQ(body.at("invoice_date"), "2025-03-05");
    EXPECT_EQ(body.at("due_date"), "2025-04-05");
    EXPECT_EQ(body.at("services"), Json::array());
    EXPECT_EQ(body.at("code"), "SAL-2025-007");
    // The lines still hold local id 0 here; the payload numbers them by position, the same numbers
    // assignItemLocalIds later stores in the items.
    EXPECT_EQ(body.at("items")[2].at("local_id"), 3);
    EXPECT_EQ(
        dumpJson(body.at("items")[2]),
        R"({"local_id":3,"product_variable_id":40,"quantity":1.0,"unit_price":57.5,"price_with_out_tax":57.5,"price_tax":8.63,"price_tobacco_tax":0.0,"total_price":66.13})");
    // Each line's tax in cents (8.625 is 8.63), the total their sum.
    EXPECT_EQ(dumpJson(body.at("total_price")), "301.88");
    // The lines add up to the invoice's total.
    double lines = 0;
    // An item's total_price is for one unit, so it has to be multiplied by the quantity: the first
    // line is 2 * 51.75 = 103.5.
    for (const Json& item : body.at("items"))
        lines += item.at("quantity").get<double>() * item.at("total_price").get<double>();
    EXPECT_NEAR(lines, body.at("total_price").get<double>(), 1e-9);

    invoice.assignItemLocalIds();
    EXPECT_EQ(invoice.items[2].localId, 3);

    row["customer"] = R"({"id":5,"name":"Ali","type":"company"})";
    EXPECT_EQ(SalesInvoiceModel::fromJson(row).toUploadJson().at("client_id"), 5);
}

// A sales line without a price type key can still be read; the error comes only when the upload
// body is built.
TEST(SalesInvoiceModel, UploadThrowsForALineWithoutKey) {
    Json row = salesInvoiceTestInvoiceRow();
    row["items"] = dumpJson(Json::array({without(lineMap(1, 10, 0, 0), "price_type_key")}));
    auto invoice = SalesInvoiceModel::fromJson(row);
    EXPECT_THROW(invoice.toUploadJson(), MissingPriceTypeKey);
}

TEST(SalesReturnInvoicesModel, CodesTotalsAndEmptyLines) {
    Json row = j(R"({"id":11,"return_code":null,"code":"","invoice_id":7,"created_at":"2025-03-06T09:00:00.000",
        "total_return_amount":100,"total_tax_amount":15.5,"return_items":""})");
    auto ret = SalesReturnInvoicesModel::fromJson(row);
    // With a null return code and an empty code, the plain id is shown, without prefix or padding.
    EXPECT_EQ(ret.displayCode(), "11");
    EXPECT_TRUE(ret.returnItems.isEmpty());
    // The stored return amount holds its VAT already.
    EXPECT_DOUBLE_EQ(ret.totalAmountWithTax().toDouble(), 100);
    // Tax is subtracted from the stored amount, 100 - 15.5, not added to it.
    EXPECT_DOUBLE_EQ(ret.totalWithoutTax().toDouble(), 84.5);
    EXPECT_EQ(SalesReturnInvoicesModel::fromJson(with(row, "return_code", "SR-7-11")).displayCode(),
              "SR-7-11");
    // A missing id, amount or line list falls back to 0 or empty, but a missing creation date is
    // an error.
    auto none = SalesReturnInvoicesModel::fromJson(
        without(without(without(row, "id"), "total_return_amount"), "return_items"));
    EXPECT_EQ(none.id, 0);
    EXPECT_EQ(none.totalReturnAmount, Num(0));
    EXPECT_TRUE(none.returnItems.isEmpty());
    EXPECT_THROW(SalesReturnInvoicesModel::fromJson(without(row, "created_at")), ModelTypeError);
    row["return_items"] = dumpJson(Json::array({lineMap(1, 50, 0, 15)}));
    EXPECT_EQ(SalesReturnInvoicesModel::fromJson(row).returnItems.size(), 1);
}

}  // namespace
