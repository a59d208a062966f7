/*
 * Checks how an expense document is put together from a header row and a separately passed list of
 * lines, how its total is worked out, and which keys its upload carries. headerRow supplies a
 * valid header that most tests alter by a key or two, and twoLines supplies lines that match its
 * total. Header and lines follow different rules: a bad or missing expense date throws, while a
 * line converts or fills in what it can.
 */
#include <gtest/gtest.h>

#include "app/models/expense_invoice_model.h"
#include "document_test_helpers.h"
#include "helper/model_error.h"

using test::j;
using test::with;
using test::without;

namespace {

// Branch and employee are stored as JSON text, and the remote id is null.
Json headerRow() {
    return j(R"({"id":3,"code":"EXP-7-3","device_id":7,"payee":"Power company",
        "expense_date":"2025-03-05","total_price":35.5,"receipt_file":"/r/1.jpg","notes":"March",
        "remoteId":null,"sync_error":null,
        "branch":"{\"id\":2,\"name\":\"Main\",\"phone\":null,\"address\":null,\"tax_number\":null,\"commercial_number\":null,\"active\":true}",
        "employee":"{\"id\":9,\"name\":\"Sara\",\"email\":\"s@x\",\"job_employee_id\":1,\"type\":\"cashier\"}"})");
}

// The two lines name their expense type in different ways, the first by a whole record as text and
// the second by a bare id. Their total is 3 x 10.5 + 1 x 4 = 35.5, the same as the header's
// total_price.
QList<ExpenseInvoiceItemDto> twoLines() {
    return {ExpenseInvoiceItemDto::fromJson(j(
                R"({"local_id":1,"name":"Ink","expense_type":"{\"id\":5,\"name_ar\":\"ح\",\"name_en\":\"Office\",\"is_active\":1,\"sort\":2}","quantity":3,"unit_price":10.5})")),
            ExpenseInvoiceItemDto::fromJson(
                j(R"({"local_id":2,"name":"Tape","expense_type_id":6,"quantity":1,"unit_price":4})"))};
}

// The upload reduces branch, employee and expense types to their ids and leaves out the document's
// own id and sync error. Comparing the whole text also fixes the order of the keys and the number
// forms: a unit price of 4 goes out as 4.0, a quantity stays an integer.
TEST(ExpenseInvoiceModel, CalculatedTotalAndUpload) {
    auto e = ExpenseInvoiceModel::fromHeaderJson(headerRow(), twoLines());
    EXPECT_DOUBLE_EQ(e.calculatedTotalPrice(), 35.5);
    EXPECT_EQ(
        dumpJson(e.toUploadJson()),
        R"({"device_id":7,"code":"EXP-7-3","branch_id":2,"payee":"Power company","expense_date":"2025-03-05","total_price":35.5,"employee_id":9,"receipt_file":"/r/1.jpg","notes":"March","items":[{"local_id":1,"name":"Ink","expense_type_id":5,"quantity":3,"unit_price":10.5},{"local_id":2,"name":"Tape","expense_type_id":6,"quantity":1,"unit_price":4.0}]})");
}

TEST(ExpenseInvoiceModel, BranchAndEmployeeFallBackToIds) {
    Json row = with(with(headerRow(), "branch", ""), "branch_id", 4);
    // With the embedded employee gone, the id alone still yields an employee, whose type is filled
    // in as cashier.
    row = with(without(row, "employee"), "employee_id", 9);
    auto e = ExpenseInvoiceModel::fromHeaderJson(row, {});
    ASSERT_TRUE(e.branch);
    EXPECT_EQ(e.branch->id, 4);
    EXPECT_EQ(e.branch->name, "");
    EXPECT_TRUE(e.branch->active);
    ASSERT_TRUE(e.employee);
    EXPECT_EQ(e.employee->id, 9);
    EXPECT_EQ(e.employee->type, "cashier");
    EXPECT_EQ(e.employee->name, "");

    // With neither a record nor an id there is nothing to build from, so both stay empty and the
    // upload omits their keys instead of sending null.
    auto none = ExpenseInvoiceModel::fromHeaderJson(
        without(without(headerRow(), "branch"), "employee"), {});
    EXPECT_FALSE(none.branch);
    EXPECT_FALSE(none.employee);
    const Json upload = none.toUploadJson();
    EXPECT_FALSE(upload.contains("branch_id"));
    EXPECT_FALSE(upload.contains("employee_id"));
}

TEST(ExpenseInvoiceModel, RemoteIdFromEitherKey) {
    const Json row = headerRow();
    // The row still holds a null remoteId here, so a null under one spelling must not hide a value
    // under the other.
    EXPECT_EQ(ExpenseInvoiceModel::fromHeaderJson(with(row, "remote_id", 17), {}).remoteId, 17);
    EXPECT_EQ(ExpenseInvoiceModel::fromHeaderJson(with(row, "remoteId", "17"), {}).remoteId, 17);
    // Text that is not a number counts as no remote id and does not throw.
    EXPECT_EQ(ExpenseInvoiceModel::fromHeaderJson(with(row, "remoteId", "abc"), {}).remoteId,
              std::nullopt);
    EXPECT_EQ(ExpenseInvoiceModel::fromHeaderJson(row, {}).remoteId, std::nullopt);
}

// Notes that are null are dropped from the upload, but receipt_file is always sent, even when the
// row holds null.
TEST(ExpenseInvoiceModel, OptionalUploadKeys) {
    Json row = with(with(headerRow(), "payee", ""), "notes", Json());
    row = with(row, "receipt_file", Json());
    const Json upload = ExpenseInvoiceModel::fromHeaderJson(row, {}).toUploadJson();
    EXPECT_FALSE(upload.contains("payee"));
    EXPECT_FALSE(upload.contains("notes"));
    EXPECT_EQ(upload.at("receipt_file"), "");
}

TEST(ExpenseInvoiceModel, ExpenseDateMustParse) {
    EXPECT_THROW(ExpenseInvoiceModel::fromHeaderJson(with(headerRow(), "expense_date", "x"), {}),
                 ModelTypeError);
    EXPECT_THROW(ExpenseInvoiceModel::fromHeaderJson(without(headerRow(), "expense_date"), {}),
                 ModelTypeError);
    // One minute before midnight still gives 5 March: the time is cut off, not rounded.
    EXPECT_EQ(ExpenseInvoiceModel::formatDate(test::local(2025, 3, 5, 23, 59)), "2025-03-05");
}

TEST(ExpenseInvoiceModel, CopyWithKeepsTheRest) {
    auto e = ExpenseInvoiceModel::fromHeaderJson(headerRow(), twoLines());
    // Fields not named here keep the value of the original, including the lines and the employee.
    // Designated initializers must follow the order in which the fields are declared.
    auto saved = e.copyWith({.code = "EXP-7-9", .id = 9, .totalPrice = e.calculatedTotalPrice()});
    EXPECT_EQ(saved.id, 9);
    EXPECT_EQ(saved.code, "EXP-7-9");
    EXPECT_EQ(saved.payee, e.payee);
    EXPECT_EQ(saved.items.size(), 2);
    EXPECT_EQ(saved.employee, e.employee);
}

// Numbers given as text are converted, and a quantity of 2.7 is cut to 2, not rounded to 3. The
// expense type may come as an object, but it is written back as text, with is_active 1 and sort 0
// filled in.
TEST(ExpenseInvoiceItemDto, LenientLine) {
    auto line = ExpenseInvoiceItemDto::fromJson(
        j(R"({"local_id":"2","name":null,"expense_type":{"id":5,"name_ar":"a","name_en":"b"},"quantity":2.7,"unit_price":"3.5"})"));
    EXPECT_EQ(line.localId, 2);
    EXPECT_EQ(line.quantity, 2);
    EXPECT_DOUBLE_EQ(line.unitPrice, 3.5);
    EXPECT_EQ(line.name, "");
    EXPECT_EQ(line.expenseType.id, 5);
    EXPECT_EQ(
        dumpJson(line.toJson()),
        R"({"local_id":2,"name":"","expense_type":"{\"id\":5,\"name_ar\":\"a\",\"name_en\":\"b\",\"is_active\":1,\"sort\":0}","quantity":2,"unit_price":3.5})");
    // An expense type id is enough to read a line; the type built from it counts as active.
    auto byId = ExpenseInvoiceItemDto::fromJson(j(R"({"expense_type_id":"6"})"));
    EXPECT_EQ(byId.expenseType.id, 6);
    EXPECT_TRUE(byId.expenseType.isActive);
    EXPECT_EQ(byId.expenseType.nameEn, "");
}

}  // namespace
