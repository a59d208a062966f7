/*
 * Checks how database rows for inventory counts and stock transfers become models, and how those
 * models are written back as a full row map and as a smaller upload map. Each test starts from a
 * complete row, with employee and branch maps nested in it, and changes one key at a time through
 * with and without. Written forms are compared as dumped text, so key order and the form of
 * numbers count too. Bad or missing required parts must end in ModelTypeError.
 */
#include <gtest/gtest.h>

#include "app/models/inventory_session_model.h"
#include "app/models/stock_transfer_model.h"
#include "document_test_helpers.h"
#include "helper/model_error.h"

using test::j;
using test::with;
using test::without;

namespace {

const char* kEmployee =
    R"({"id":9,"name":"Sara","email":"s@x","password":"digest-abc","job_employee_id":1,"type":"cashier"})";
const char* kBranch =
    R"({"id":2,"name":"Main","phone":null,"address":null,"tax_number":null,"commercial_number":null,"active":1})";
const char* kOtherBranch =
    R"({"id":3,"name":"East","phone":null,"address":null,"tax_number":null,"commercial_number":null,"active":1})";

// The joined employee and branch sit under plural keys although each holds a single map. The start
// lies one minute before midnight, so a shift to a later time zone would show up as another day in
// the upload date.
Json countRow() {
    Json row = j(R"({"id":6,"employee_id":9,"branch_id":2,"start_date":"2025-03-05T23:59:00.000",
        "end_date":null,"status":"open","code":"IS-7-6","remote_id":null,"is_closed_uploaded":0})");
    row["employees"] = j(kEmployee);
    row["branches"] = j(kBranch);
    return row;
}

TEST(InventorySessionModel, OpenMeansOpenStatusAndNoEndDate) {
    EXPECT_TRUE(InventorySessionModel::fromDb(countRow()).isOpen());
    // Either sign alone closes a count: here the status is still "open" and only the end date is
    // set, while the next check leaves the end date null and changes the status.
    EXPECT_FALSE(
        InventorySessionModel::fromDb(with(countRow(), "end_date", "2025-03-06T08:00:00.000"))
            .isOpen());
    EXPECT_FALSE(InventorySessionModel::fromDb(with(countRow(), "status", "closed")).isOpen());
    auto noStatus = InventorySessionModel::fromDb(without(countRow(), "status"));
    EXPECT_EQ(noStatus.status, "open");
    // With a null code the display falls back to the row's id, 6 here.
    EXPECT_EQ(InventorySessionModel::fromDb(with(countRow(), "code", Json())).displayCode(), "6");
}

TEST(InventorySessionModel, RowAndUploadForms) {
    auto count = InventorySessionModel::fromDb(countRow());
    EXPECT_EQ(
        dumpJson(count.toJson()),
        R"({"id":6,"employee_id":9,"branch_id":2,"start_date":"2025-03-05T23:59:00.000","end_date":null,"status":"open","code":"IS-7-6","remote_id":null,"is_closed_uploaded":0})");
    // The upload form leaves out the local id, status and end date, and cuts the start down to its
    // day.
    EXPECT_EQ(dumpJson(count.toUploadJson()),
              R"({"code":"IS-7-6","branch_id":2,"employee_id":9,"start_date":"2025-03-05"})");
    EXPECT_THROW(InventorySessionModel::fromDb(without(countRow(), "employees")), ModelTypeError);
    // An empty date is refused like a wrong type; it is not read as null.
    EXPECT_THROW(InventorySessionModel::fromDb(with(countRow(), "start_date", "")), ModelTypeError);
}

TEST(InventorySessionItemModel, DefaultsAndAttachedVariable) {
    auto item = InventorySessionItemModel::fromDb(
        j(R"({"id":1,"inventory_session_id":6,"product_variable_id":40,"old_quantity":5,"new_quantity":8})"));
    // The difference is read, not worked out: 8 - 5 would give 3, but a row without the key gives
    // 0.
    EXPECT_EQ(item.difference, Num(0));
    EXPECT_FALSE(item.isUploaded);
    EXPECT_FALSE(item.productVariable);
    auto withVariable = item.copyWith(ProductVariableModel::fromJson(test::variableMap()));
    ASSERT_TRUE(withVariable.productVariable);
    EXPECT_EQ(withVariable.productVariable->id, 40);
    // Passing nullopt to copyWith means "keep what is there", so it cannot be used to detach a
    // variable.
    EXPECT_EQ(withVariable.copyWith(std::nullopt).productVariable, withVariable.productVariable);
    // The attached variable stays out of the written row, and the flag is written as 0, not false.
    EXPECT_EQ(dumpJson(withVariable.toJson()),
              R"({"id":1,"inventory_session_id":6,"product_variable_id":40,"old_quantity":5,"new_quantity":8,"difference":0,"is_uploaded":0})");
    EXPECT_EQ(dumpJson(item.toUploadJson()),
              R"({"product_variable_id":40,"old_quantity":5,"new_quantity":8})");
}

// The null status and null flag are there to reach the defaults: draft and not uploaded.
Json transferRow() {
    Json row = j(R"({"id":4,"employee_id":9,"from_branch_id":2,"to_branch_id":3,
        "transfer_date":"2025-03-05T23:59:00.000","status":null,"code":"ST-7-4","notes":"",
        "remote_id":null,"is_submitted_uploaded":null})");
    row["employees"] = j(kEmployee);
    row["from_branches"] = j(kBranch);
    row["to_branches"] = j(kOtherBranch);
    return row;
}

TEST(StockTransferModel, DraftNotesAndUploadDate) {
    auto transfer = StockTransferModel::fromDb(transferRow());
    EXPECT_TRUE(transfer.isDraft());
    EXPECT_FALSE(transfer.isSubmittedUploaded);
    // Empty notes are dropped from the upload; the key appears only once there is text, as
    // "fragile" shows below.
    EXPECT_EQ(
        dumpJson(transfer.toUploadJson()),
        R"({"code":"ST-7-4","from_branch_id":2,"to_branch_id":3,"employee_id":9,"transfer_date":"2025-03-05"})");
    auto withNotes = StockTransferModel::fromDb(with(transferRow(), "notes", "fragile"));
    EXPECT_EQ(withNotes.toUploadJson().at("notes"), "fragile");
    EXPECT_FALSE(StockTransferModel::fromDb(with(transferRow(), "status", "submitted")).isDraft());
    // Unlike the upload, the row form keeps empty notes. The nulls that were read come back as
    // "draft" and 0, so reading and writing a row can change it.
    EXPECT_EQ(
        dumpJson(transfer.toJson()),
        R"({"id":4,"employee_id":9,"from_branch_id":2,"to_branch_id":3,"transfer_date":"2025-03-05T23:59:00.000","status":"draft","code":"ST-7-4","notes":"","remote_id":null,"is_submitted_uploaded":0})");
    EXPECT_THROW(StockTransferModel::fromDb(without(transferRow(), "to_branches")),
                 ModelTypeError);
}

TEST(StockTransferItemModel, QuantityDefaultAndVariable) {
    const Json row = j(R"({"id":1,"stock_transfer_id":4,"product_variable_id":40,"is_uploaded":1})");
    auto item = StockTransferItemModel::fromDb(row);
    EXPECT_EQ(item.quantity, Num(0));
    EXPECT_TRUE(item.isUploaded);
    EXPECT_FALSE(item.productVariable);
    auto read = StockTransferItemModel::fromDb(with(row, "product_variable", test::variableMap()));
    ASSERT_TRUE(read.productVariable);
    EXPECT_EQ(item.copyWith(read.productVariable).productVariable, read.productVariable);
    EXPECT_EQ(dumpJson(item.toUploadJson()), R"({"product_variable_id":40,"quantity":0})");
    // The joined variable may be absent, but if the key holds something that is no map, the read
    // fails instead of dropping it.
    EXPECT_THROW(StockTransferItemModel::fromDb(with(row, "product_variable", "x")),
                 ModelTypeError);
}

}  // namespace
