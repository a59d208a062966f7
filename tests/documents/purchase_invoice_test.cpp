/*
 * Checks how purchase invoices and purchase returns are read from stored rows and written back,
 * both as rows and as upload bodies. invoiceRow and returnRow build the inputs from the same line
 * builder, and single fields are then replaced or removed to reach the defaults and the errors.
 * Upload bodies are compared as text, so key order and the difference between 10.0 and 8 count as
 * well as the values.
 */
#include <gtest/gtest.h>

#include "app/models/purchase_invoice_model.h"
#include "document_test_helpers.h"
#include "helper/clock.h"
#include "helper/model_error.h"

using test::j;
using test::with;
using test::without;

namespace {

Json purchaseInvoiceTestLineMap(double quantity, qint64 localId = 1) {
    Json line;
    line["product"] = test::productMap();
    line["variable"] = test::variableMap();
    line["local_id"] = localId;
    line["quantity"] = quantity;
    line["purchasePrice"] = 8;
    line["minSalePrice"] = 9.5;
    return line;
}

// The amounts agree with each other: 10 units at 8 make 80, of which 50 is paid and 30 is due.
// Supplier, branch and items are held as JSON text inside the row, not as nested objects.
Json invoiceRow() {
    Json row = j(R"({"id":5,"creationDate":"2024-06-01T09:30:00.000","supplierInvoiceNumber":"S-88",
        "invoiceNotes":"","attachments":null,"totalAmount":80,"remoteId":0,"code":"",
        "paidAmount":50,"supplierAmountDue":30,"paymentDueDate":null,"productDeliveryDate":null})");
    row["supplier"] = R"({"id":3,"name":"Acme","phone":null,"address":null,"tax_number":null,"commercial_number":null})";
    row["branch"] = R"({"id":2,"name":"Main","phone":null,"address":null,"tax_number":null,"commercial_number":null,"active":true})";
    row["items"] = dumpJson(Json::array({purchaseInvoiceTestLineMap(10)}));
    return row;
}

// The creation date is lenient: missing, unreadable or never set, it becomes the current time. The
// clock has to be fixed before the model is built, since the time is taken then.
TEST(PurchaseInvoiceModel, CreationDateFallsBackToNow) {
    Clock::fix(test::local(2025, 1, 2, 3, 4, 5));
    EXPECT_EQ(PurchaseInvoiceModel::fromJson(without(invoiceRow(), "creationDate")).creationDate,
              test::local(2025, 1, 2, 3, 4, 5));
    EXPECT_EQ(PurchaseInvoiceModel::fromJson(with(invoiceRow(), "creationDate", "x")).creationDate,
              test::local(2025, 1, 2, 3, 4, 5));
    EXPECT_EQ(PurchaseInvoiceModel().creationDate, test::local(2025, 1, 2, 3, 4, 5));
}

// Empty text and null both read as an empty list, and an empty list is written as null, not as
// "[]".
TEST(PurchaseInvoiceModel, RowFormWithoutIdAndWithEmptyLists) {
    const Json row = with(with(invoiceRow(), "attachments", ""), "items", Json());
    auto invoice = PurchaseInvoiceModel::fromJson(row);
    EXPECT_TRUE(invoice.attachments.isEmpty());
    EXPECT_TRUE(invoice.items.isEmpty());
    const Json written = invoice.toJson();
    EXPECT_FALSE(written.contains("id"));
    EXPECT_TRUE(written.at("attachments").is_null());
    EXPECT_TRUE(written.at("items").is_null());
    // The expected keys are not in alphabetical order, so this passes only while Json keeps
    // insertion order and toJson adds the fields in this sequence.
    std::vector<std::string> keys;
    for (auto& [key, value] : written.items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{
                        "creationDate", "supplierInvoiceNumber", "supplier", "branch",
                        "invoiceNotes", "attachments", "totalAmount", "remoteId", "code",
                        "paidAmount", "supplierAmountDue", "paymentDueDate",
                        "productDeliveryDate", "items"}));

    auto withFiles = PurchaseInvoiceModel::fromJson(
        with(invoiceRow(), "attachments", R"(["C:/docs/a.pdf","b.png"])"));
    EXPECT_EQ(withFiles.attachments, QStringList({"C:/docs/a.pdf", "b.png"}));
    EXPECT_EQ(withFiles.toJson().at("attachments"), R"(["C:/docs/a.pdf","b.png"])");
    // The leniency for attachments ends at null and text: a number is an error, and so is a row
    // without a supplier.
    EXPECT_THROW(PurchaseInvoiceModel::fromJson(with(invoiceRow(), "attachments", 5)),
                 ModelTypeError);
    EXPECT_THROW(PurchaseInvoiceModel::fromJson(without(invoiceRow(), "supplier")),
                 ModelTypeError);
}

// An unreadable due date is dropped without an error, and the upload then sends the creation day,
// 2024-06-01, in its place. The delivery date can be read, so received_date stays 2024-06-03. The
// empty code is replaced by one made of the year and the padded id.
TEST(PurchaseInvoiceModel, UploadDatesFallBackToCreation) {
    auto invoice = PurchaseInvoiceModel::fromJson(
        with(with(invoiceRow(), "paymentDueDate", "someday"), "productDeliveryDate",
             "2024-06-03T00:00:00.000"));
    EXPECT_FALSE(invoice.paymentDetails.paymentDueDate);
    EXPECT_EQ(
        dumpJson(invoice.toUploadJson()),
        R"({"local_id":5,"supplier_id":3,"branch_id":2,"code":"SUP-2024-005","purchase_invoice_number":"S-88","order_date":"2024-06-01","due_date":"2024-06-01","received_date":"2024-06-03","total_price":80,"paid_amount":50,"items":[{"local_id":1,"product_variable_id":40,"quantity":10.0,"purchase_price":8}],"services":[]})");
}

// Missing amounts start as 0.0 and not as integer 0, which the text comparison tells apart.
TEST(PurchaseInvoiceModel, PaymentDetailsDefaults) {
    auto details = PaymentDetailsModel::fromJson(Json::object());
    EXPECT_EQ(dumpJson(details.toJson()),
              R"({"paidAmount":0.0,"supplierAmountDue":0.0,"paymentDueDate":null,"productDeliveryDate":null})");
}

TEST(PurchaseInvoiceModel, LocalIdsAndLineNames) {
    Json row = invoiceRow();
    row["items"] = dumpJson(Json::array({purchaseInvoiceTestLineMap(1, 0), purchaseInvoiceTestLineMap(2, 0)}));
    auto invoice = PurchaseInvoiceModel::fromJson(row);
    // Both lines arrive with local id 0 and are numbered from 1 by their position.
    invoice.assignItemLocalIds();
    EXPECT_EQ(invoice.items[0].localId, 1);
    EXPECT_EQ(invoice.items[1].localId, 2);
    test::LocaleScope en(AppLocale::en);
    EXPECT_EQ(invoice.items[0].name(), "Prod - Var \nSKU1");
    EXPECT_EQ(invoice.items[0].copyWith({.quantity = Num(4)}).quantity, Num(4));
    EXPECT_EQ(invoice.items[0].copyWith({.localId = 9}).localId, 9);
}

// The first line returns nothing and the second returns 2 at 8, which makes the total of 16. There
// is no reason key, so the reader's default shows.
Json returnRow() {
    Json row = j(R"({"id":12,"return_code":"S-88-1","code":"","order_remote_id":300,
        "original_invoice_number":"S-88","created_at":"2024-07-01T10:00:00.000",
        "total_return_amount":16,"notes":"broken"})");
    row["return_items"] = dumpJson(Json::array({purchaseInvoiceTestLineMap(0, 1), purchaseInvoiceTestLineMap(2, 2)}));
    return row;
}

// A missing reason reads as "damaged". Lines with quantity 0 are left out of the upload, and the
// remaining line keeps its local id 2 instead of being renumbered. The invoice is named by
// order_remote_id, 300, not by the return's own id, 12.
TEST(PurchaseReturnInvoicesModel, CreditNoteAndUpload) {
    auto ret = PurchaseReturnInvoicesModel::fromJson(returnRow());
    EXPECT_EQ(ret.reason, "damaged");
    EXPECT_EQ(ret.creditNoteNumber(), "CN-2024-012");
    EXPECT_EQ(
        dumpJson(ret.toUploadJson()),
        R"({"supplier_invoice_id":300,"credit_note_number":"CN-2024-012","return_date":"2024-07-01","reason":"damaged","notes":"broken","items":[{"local_id":2,"quantity_returned":2.0}]})");
    // When every line is dropped, items is still sent, as an empty array.
    Json allZero = returnRow();
    allZero["return_items"] = dumpJson(Json::array({purchaseInvoiceTestLineMap(0, 1)}));
    EXPECT_EQ(PurchaseReturnInvoicesModel::fromJson(allZero).toUploadJson().at("items"),
              Json::array());
    EXPECT_EQ(PurchaseReturnInvoicesModel::fromJson(with(returnRow(), "reason", "expired")).reason,
              "expired");
    // Reading a written return and writing it again must give the same text, default reason
    // included.
    EXPECT_EQ(dumpJson(PurchaseReturnInvoicesModel::fromJson(ret.toJson()).toJson()),
              dumpJson(ret.toJson()));
}

// A stored code is used as it is; only an empty one is replaced by the built number.
TEST(PurchaseInvoiceModel, InvoiceCodeFallback) {
    EXPECT_EQ(PurchaseInvoiceModel::fromJson(invoiceRow()).invoiceCode(), "SUP-2024-005");
    EXPECT_EQ(PurchaseInvoiceModel::fromJson(with(invoiceRow(), "code", "PI-7-5")).invoiceCode(),
              "PI-7-5");
}

}  // namespace
