/*
 * Follows table orders through TableOrdersLocalService, from draft to kitchen to paid, and checks
 * the table list, the waiter overview and the kitchen list read from the same database. The
 * fixture writes four tables, hands one TablesLocalService to the orders service and fixes the
 * clock, so stored times can be compared exactly and a test can move time with at(). Orders are
 * looked up by table while they are active and by their own id when a status is set directly.
 * Broken rules are expected as StateError and compared by their text.
 */
#include <gtest/gtest.h>

#include "app/services/local/table_orders_local_service.h"
#include "app/services/local/tables_local_service.h"
#include "helper/clock.h"
#include "local_db.h"

namespace localtest {

namespace {

class TableOrders : public LocalDbTest {
protected:
    void SetUp() override {
        LocalDbTest::SetUp();
        // Tables 4 and 5 are active in branch 1, 6 is inactive there and 7 belongs to branch 2. By
        // Arabic name 5 comes before 4, the reverse of the id order, so a list sorted by id would
        // be noticed.
        exec(
            "INSERT INTO tables (id, name_ar, name_en, branch_id, is_active, capacity) VALUES "
            "(4, 'طاولة ب', 'Table B', 1, 1, 4), (5, 'طاولة أ', 'Table A', 1, 1, NULL), "
            "(6, 'طاولة ج', 'Table C', 1, 0, 2), (7, 'طاولة د', 'Table D', 2, 1, 6)");
        tables = std::make_shared<TablesLocalService>(db);
        service = std::make_shared<TableOrdersLocalService>(db, tables);
        // Drafts made without another call to at() are therefore stamped 08:00.
        at(8, 0);
    }
    // The 250 milliseconds are there to be found again in the stored times, as in
    // "2026-03-01T08:00:00.250".
    void at(int hour, int minute) {
        Clock::fix(QDateTime(QDate(2026, 3, 1), QTime(hour, minute, 0, 250)));
    }
    // Goes through the service's upsert, so a second call for the same table may change the open
    // order instead of adding one.
    TableOrderModel draft(qint64 table, QList<CashierCartItem> items, qint64 waiter = 3,
                          qint64 session = 11, qint64 branch = 1) {
        return test::await(service->upsertDraft({.branchId = branch,
                                                 .items = std::move(items),
                                                 .sessionId = session,
                                                 .tableId = table,
                                                 .waiterEmployeeId = waiter}));
    }
    // The text must match in full. Only StateError is caught, so an exception of another kind
    // leaves this helper and fails the test.
    template <typename F>
    void expectStateError(F&& f, const std::string& text) {
        try {
            f();
            ADD_FAILURE() << "no error, expected: " << text;
        } catch (const StateError& e) {
            EXPECT_EQ(std::string(e.what()), text);
        }
    }
    // Counts the orders of all tables in every status, paid ones included.
    qint64 rowCount() { return rows("SELECT COUNT(*) AS n FROM table_orders")[0]["n"]; }

    std::shared_ptr<TablesLocalService> tables;
    std::shared_ptr<TableOrdersLocalService> service;
};

}  // namespace

TEST_F(TableOrders, TablesOfABranchAreActiveByArabicName) {
    auto list = test::await(tables->getByBranchId(1));
    // Table 6 is left out as inactive and table 7 as another branch's. Table 5's NULL capacity
    // reads as 0.
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0].id, 5);
    EXPECT_EQ(list[0].capacity, 0);
    EXPECT_TRUE(list[0].isActive);
    EXPECT_EQ(list[1].id, 4);
    EXPECT_EQ(list[1].capacity, 4);
}

TEST_F(TableOrders, MapRowReadsMissingFlagAsActiveAndOnlyOneAsTrue) {
    Json row{{"id", 1},        {"name_ar", "أ"},       {"name_en", "A"},
             {"branch_id", 2}, {"is_active", nullptr}, {"capacity", nullptr}};
    // A null flag gives active, 2 gives inactive and 1 gives active, so testing the flag for
    // non-zero would be wrong on the second case.
    EXPECT_TRUE(TablesLocalService::_mapRow(row).isActive);
    EXPECT_EQ(TablesLocalService::_mapRow(row).capacity, 0);
    row["is_active"] = 2;
    EXPECT_FALSE(TablesLocalService::_mapRow(row).isActive);
    row["is_active"] = 1;
    EXPECT_TRUE(TablesLocalService::_mapRow(row).isActive);
}

TEST_F(TableOrders, SecondDraftRewritesTheOpenOrder) {
    const TableOrderModel first = draft(4, {cartLine(1, 10, 2)});
    EXPECT_GT(first.id, 0);
    EXPECT_EQ(first.status, TableOrderStatus::open);
    EXPECT_EQ(first.total.toDouble(), 20);

    at(8, 30);
    // The same table with one more line, waiter 9 and session 99. The total becomes 10 x 2 + 5 x 1
    // = 25.
    const TableOrderModel second = draft(4, {cartLine(1, 10, 2), cartLine(2, 5, 1)}, 9, 99);
    EXPECT_EQ(second.id, first.id);
    EXPECT_EQ(second.items.size(), 2);
    EXPECT_EQ(second.total.toDouble(), 25);
    EXPECT_EQ(second.waiterEmployeeId, 9);
    EXPECT_EQ(rowCount(), 1);

    auto stored = test::await(service->getActiveByTableId(4));
    ASSERT_TRUE(stored);
    // The session stays the 11 of the first draft although the second passed 99, while the waiter
    // follows the second. Likewise the creation time stays 08:00 and only the update time moves to
    // 08:30.
    EXPECT_EQ(stored->sessionId, 11);
    EXPECT_EQ(stored->createdAt, first.createdAt);
    EXPECT_EQ(stored->updatedAt, QDateTime(QDate(2026, 3, 1), QTime(8, 30, 0, 250)));
    ASSERT_EQ(stored->items.size(), 2);
    EXPECT_EQ(stored->items[1].productId, 2);
    EXPECT_EQ(stored->items[1].quantity, 1);
    EXPECT_EQ(stored->items[1].priceTypeKey, "retail");
    // Reads the row itself, since the model would hide how times and status are written as text.
    const Json row = rows("SELECT created_at, updated_at, status FROM table_orders")[0];
    EXPECT_EQ(row["created_at"], "2026-03-01T08:00:00.250");
    EXPECT_EQ(row["updated_at"], "2026-03-01T08:30:00.250");
    EXPECT_EQ(row["status"], "open");
}

TEST_F(TableOrders, StatusRulesAndTheirErrors) {
    // A draft without items is accepted and stored as open; it is sending it that fails, and the
    // order then stays open.
    draft(4, {});
    expectStateError([&] { test::await(service->sendToKitchen(4)); }, "Order has no items");
    EXPECT_EQ(test::await(service->getActiveByTableId(4))->status, TableOrderStatus::open);
    // Table 5 exists but has no order. The calls that take a table name the table in their error,
    // updateStatus names the order id.
    expectStateError([&] { test::await(service->sendToKitchen(5)); },
                     "No active order for table 5");
    expectStateError([&] { test::await(service->markPaid(5)); }, "No active order for table 5");
    expectStateError([&] { test::await(service->updateStatus(99, TableOrderStatus::ready)); },
                     "Order 99 not found");

    // Fills the empty order left open above, so that it can be sent.
    draft(4, {cartLine(1, 10, 1)});
    const TableOrderModel sent = test::await(service->sendToKitchen(4));
    EXPECT_EQ(sent.status, TableOrderStatus::sentToKitchen);
    expectStateError([&] { draft(4, {cartLine(1, 10, 3)}); },
                     "Order cannot be modified in status sent_to_kitchen");
    // The refused draft asked for quantity 3; the stored order still has 1.
    EXPECT_EQ(test::await(service->getActiveByTableId(4))->items[0].quantity, 1);

    // A ready order goes back to the kitchen when sent again.
    test::await(service->updateStatus(sent.id, TableOrderStatus::ready));
    EXPECT_EQ(test::await(service->sendToKitchen(4)).status, TableOrderStatus::sentToKitchen);
}

TEST_F(TableOrders, PaidOrderFreesTheTable) {
    const TableOrderModel first = draft(4, {cartLine(1, 10, 2)});
    test::await(service->sendToKitchen(4));
    const TableOrderModel paid = test::await(service->markPaid(4));
    EXPECT_EQ(paid.id, first.id);
    EXPECT_EQ(paid.status, TableOrderStatus::paid);
    // A paid order no longer counts as active, though its row remains.
    EXPECT_FALSE(test::await(service->getActiveByTableId(4)));

    auto overview = test::await(service->getWaiterTablesForBranch(1));
    ASSERT_EQ(overview.size(), 2);
    // The overview has table 5 first, so table 4 is at index 1. With no active order it shows the
    // status empty, no order id and a total of 0.
    const WaiterTableModel& t4 = overview[1];
    EXPECT_EQ(t4.table.id, 4);
    EXPECT_EQ(t4.status, TableOrderStatus::empty);
    EXPECT_FALSE(t4.orderId);
    EXPECT_EQ(t4.total.toDouble(), 0);

    // The new draft gets a row of its own instead of reopening the paid order, hence two rows.
    const TableOrderModel next = draft(4, {cartLine(2, 5, 1)});
    EXPECT_NE(next.id, first.id);
    EXPECT_EQ(rowCount(), 2);
}

TEST_F(TableOrders, OverviewShowsActiveTablesWithTheirOrders) {
    const TableOrderModel open = draft(5, {cartLine(1, 7, 3)});
    draft(6, {cartLine(1, 7, 1)});  // inactive table
    // The draft on inactive table 6 was accepted, yet the overview leaves that table out. Table 5
    // shows 7 x 3 = 21.
    auto overview = test::await(service->getWaiterTablesForBranch(1));
    ASSERT_EQ(overview.size(), 2);
    EXPECT_EQ(overview[0].table.id, 5);
    EXPECT_EQ(overview[0].status, TableOrderStatus::open);
    EXPECT_EQ(overview[0].orderId, open.id);
    EXPECT_EQ(overview[0].total.toDouble(), 21);
    EXPECT_EQ(overview[1].table.id, 4);
    EXPECT_EQ(overview[1].status, TableOrderStatus::empty);
}

TEST_F(TableOrders, KitchenListHoldsTheBranchsKitchenOrdersOldestChangeFirst) {
    const auto a = draft(4, {cartLine(1, 1, 1)});
    const auto b = draft(5, {cartLine(1, 1, 1)});
    const auto c = draft(6, {cartLine(1, 1, 1)});
    const auto d = draft(7, {cartLine(1, 1, 1)}, 3, 11, 2);  // other branch
    draft(8, {cartLine(1, 1, 1)});                           // stays open
    // Tables 8 and 9 are not among the fixture's tables; their drafts are stored all the same,
    // with the branch given in the draft.
    const auto e = draft(9, {cartLine(1, 1, 1)});
    at(9, 0);
    test::await(service->sendToKitchen(5));
    test::await(service->sendToKitchen(7));
    at(9, 5);
    test::await(service->sendToKitchen(4));
    test::await(service->updateStatus(e.id, TableOrderStatus::paid));
    at(9, 10);
    test::await(service->sendToKitchen(6));
    test::await(service->updateStatus(c.id, TableOrderStatus::preparing));
    // The clock goes back here, so a's last change is 09:02, after b's 09:00 and before c's 09:10.
    at(9, 2);
    test::await(service->updateStatus(a.id, TableOrderStatus::ready));

    QList<qint64> ids;
    for (const auto& o : test::await(service->getKitchenOrdersByBranch(1))) ids.append(o.id);
    // Sent, ready and preparing all count as kitchen orders. The open order, the paid e and branch
    // 2's d are left out, and the order follows the last change, not creation, which would put a
    // first.
    EXPECT_EQ(ids, (QList<qint64>{b.id, a.id, c.id}));
    (void)d;
}

TEST_F(TableOrders, OverlappingDraftsForOneTableLeaveOneOpenOrder) {
    // Both drafts are started before either is awaited. The second must still find the order of
    // the first, or the table would end up with two open orders.
    auto first = service->upsertDraft({.branchId = 1,
                                       .items = {cartLine(1, 1, 1)},
                                       .sessionId = 11,
                                       .tableId = 4,
                                       .waiterEmployeeId = 3});
    auto second = service->upsertDraft({.branchId = 1,
                                        .items = {cartLine(1, 1, 2)},
                                        .sessionId = 11,
                                        .tableId = 4,
                                        .waiterEmployeeId = 8});
    const TableOrderModel a = test::await(std::move(first));
    const TableOrderModel b = test::await(std::move(second));
    EXPECT_EQ(a.id, b.id);
    EXPECT_EQ(rowCount(), 1);
    // The later call wins: its waiter 8 replaces 3.
    EXPECT_EQ(test::await(service->getActiveByTableId(4))->waiterEmployeeId, 8);
}

}  // namespace localtest
