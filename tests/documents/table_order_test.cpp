/*
 * Checks the two forms of a table order: the database row, where the items are JSON text, and the
 * LAN form, where they are an array. The row reader is strict about types and dates, while the LAN
 * reader fills gaps with defaults and accepts whole numbers sent as doubles. Both start from the
 * same row, so the forms can be compared with each other.
 */
#include <gtest/gtest.h>

#include "app/models/table_order_model.h"
#include "document_test_helpers.h"
#include "helper/clock.h"
#include "helper/model_error.h"

using test::j;
using test::with;
using test::without;

namespace {

Json dbRow() {
    Json row = j(R"({"id":7,"table_id":3,"session_id":4,"branch_id":2,"waiter_employee_id":11,
        "status":"open","total":200.0,"created_at":"2025-03-05T12:00:00.000",
        "updated_at":"2025-03-05T12:10:00.000"})");
    // The items column holds text, so the array is dumped to a string before it goes into the row.
    row["items"] = dumpJson(Json::array({test::cartLineMap(2)}));
    return row;
}

TEST(TableOrderModel, RowFormWritesIdOnlyOnceInserted) {
    auto order = TableOrderModel::fromDb(dbRow());
    // rfind with position 0 is a "starts with" test: it gives 0 on a match and npos otherwise.
    EXPECT_EQ(dumpJson(order.toDbJson()).rfind(R"({"id":7,)", 0), 0u);
    // An id of 0 marks an order not yet inserted. Its key is left out altogether, which makes
    // table_id the first key.
    const Json unsaved = order.copyWith({.id = 0}).toDbJson();
    EXPECT_FALSE(unsaved.contains("id"));
    EXPECT_EQ(unsaved.begin().key(), "table_id");
    EXPECT_TRUE(unsaved.at("items").is_string());
    EXPECT_EQ(dumpJson(TableOrderModel::fromDb(order.toDbJson()).toDbJson()),
              dumpJson(order.toDbJson()));
}

TEST(TableOrderModel, LanFormCarriesItemsAsArray) {
    auto order = TableOrderModel::fromDb(dbRow());
    const Json lan = order.toJson();
    EXPECT_EQ(lan.begin().key(), "id");
    ASSERT_TRUE(lan.at("items").is_array());
    auto fromArray = TableOrderModel::fromJson(lan);
    // The LAN reader also takes items as text, the way a row stores them.
    auto fromText = TableOrderModel::fromJson(with(lan, "items", dumpJson(lan.at("items"))));
    ASSERT_EQ(fromArray.items.size(), 1);
    EXPECT_EQ(fromArray.items, fromText.items);
    // The product map of a line carries no id, so compare the written lines.
    EXPECT_EQ(dumpJson(fromArray.items[0].toJson()), dumpJson(order.items[0].toJson()));
    EXPECT_TRUE(TableOrderModel::fromJson(without(lan, "items")).items.isEmpty());
}

TEST(TableOrderModel, LanReaderIsTolerant) {
    // Missing dates become the current time. 13:00 differs from the row's 12:00 and 12:10, so a
    // stored date cannot pass for the default.
    Clock::fix(test::local(2025, 3, 5, 13));
    const Json lan = TableOrderModel::fromDb(dbRow()).toJson();
    auto noDates = TableOrderModel::fromJson(without(without(lan, "created_at"), "updated_at"));
    EXPECT_EQ(noDates.createdAt, test::local(2025, 3, 5, 13));
    EXPECT_EQ(noDates.updatedAt, test::local(2025, 3, 5, 13));
    // A fraction is cut off, not rounded: 12.9 gives 12.
    EXPECT_EQ(TableOrderModel::fromJson(with(lan, "id", 12.9)).id, 12);
    EXPECT_EQ(TableOrderModel::fromJson(without(lan, "id")).id, 0);
    EXPECT_EQ(TableOrderModel::fromJson(with(lan, "table_id", 3.0)).tableId, 3);
    EXPECT_EQ(TableOrderModel::fromJson(without(lan, "total")).total, Num(0));
    // The table id has no default, even in the tolerant reader.
    EXPECT_THROW(TableOrderModel::fromJson(without(lan, "table_id")), ModelTypeError);
    EXPECT_THROW(TableOrderModel::fromDb(without(dbRow(), "created_at")), ModelTypeError);
    // The row reader refuses 7.0 for an id, although the LAN reader takes 3.0 for a table id.
    EXPECT_THROW(TableOrderModel::fromDb(with(dbRow(), "id", 7.0)), ModelTypeError);
}

TEST(TableOrderModel, StatusReadsExactValues) {
    const Json row = dbRow();
    EXPECT_EQ(TableOrderModel::fromDb(with(row, "status", "sent_to_kitchen")).status,
              TableOrderStatus::sentToKitchen);
    // Case matters, and an unknown or missing status falls back to empty, not to open.
    EXPECT_EQ(TableOrderModel::fromDb(with(row, "status", "SENT_TO_KITCHEN")).status,
              TableOrderStatus::empty);
    EXPECT_EQ(TableOrderModel::fromDb(without(row, "status")).status, TableOrderStatus::empty);
    auto sent = TableOrderModel::fromDb(row).copyWith({.status = TableOrderStatus::sentToKitchen});
    EXPECT_EQ(sent.toDbJson().at("status"), "sent_to_kitchen");
}

}  // namespace
