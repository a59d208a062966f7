#include <QLabel>

#include "app/core/widgets/buttons/primary_button.h"
#include "app/presentation/kitchen/screens/kitchen_screen.h"
#include "app/presentation/kitchen/widgets/kitchen_widgets.h"
#include "kitchen_fixture.h"

namespace kitchentest {

// The enabled main device reads its own database and follows its own bus.

TEST_F(KitchenTest, WithoutAnOpenSessionTheDisplayIsEmptyWhateverIsStored) {
    sendAt(4, 12, 0);
    exec(QStringLiteral("UPDATE sessions SET end_date = '2026-03-01T13:00:00.000'"));
    auto cubit = makeCubit();
    QSignalSpy changes(cubit.get(), &Cubit::changed);
    test::await(cubit->initialize());
    EXPECT_TRUE(cubit->state().orders.isEmpty());
    EXPECT_FALSE(cubit->state().isLoading);
    // Loading shown first, then cleared.
    EXPECT_GE(changes.count(), 2);

    KitchenScreen screen(cubit);
    screen.resize(800, 600);
    screen.show();
    // The body is laid out after the screen's first turns of the event loop.
    ASSERT_TRUE(test::waitUntil([&] { return screen.body()->emptyLabel() != nullptr; }));
    EXPECT_EQ(screen.body()->emptyLabel()->text(), QStringLiteral("No data has been added yet"));
    EXPECT_TRUE(screen.body()->cards().isEmpty());
}

TEST_F(KitchenTest, OrdersComeOldestChangeFirstAndOnlyKitchenStatusesShow) {
    const TableOrderModel late = sendAt(7, 12, 5);
    const TableOrderModel early = sendAt(4, 12, 0);
    // Other tables' orders that never reach the kitchen display: a draft
    // still open and one already paid.
    exec(
        QStringLiteral("INSERT INTO tables (id, name_ar, name_en, branch_id, is_active, capacity) "
                       "VALUES (5, 'د', 'D', 1, 1, 2), (6, 'ه', 'E', 1, 1, 2)"));
    exec(QStringLiteral(
        "INSERT INTO table_orders (table_id, session_id, branch_id, waiter_employee_id, items, "
        "status, total, created_at, updated_at) VALUES "
        "(5, 1, 1, 2, '[]', 'open', 0, '2026-03-01T11:00:00.000', '2026-03-01T11:00:00.000'),"
        "(6, 1, 1, 2, '[]', 'paid', 0, '2026-03-01T11:00:00.000', '2026-03-01T11:00:00.000')"));
    auto cubit = makeCubit();
    test::await(cubit->initialize());
    EXPECT_EQ(ids(*cubit), (QList<qint64>{early.id, late.id}));

    Clock::fix(QDateTime(QDate(2026, 3, 1), QTime(12, 10)));
    test::await(cubit->setPreparing(early.tableId, early.id));
    EXPECT_EQ(ids(*cubit), (QList<qint64>{late.id, early.id}));
    EXPECT_EQ(cubit->state().orders.last().status, TableOrderStatus::preparing);
}

TEST_F(KitchenTest, AStatusChangeReachesTheNetworkAndTheCardMovesOn) {
    const quint16 port = start();
    const TableOrderModel order = sendAt(4, 12, 0);
    EventNames peer(port);
    ASSERT_TRUE(peer.connected());
    const int channels = LocalEventBus::instance()->channelCount();
    ASSERT_GE(channels, 1);

    auto cubit = makeCubit();
    KitchenScreen screen(cubit);
    screen.resize(1200, 700);
    screen.show();
    ASSERT_TRUE(test::waitUntil([&] { return screen.body()->cards().size() == 1; }));
    PrimaryButton* start = screen.body()->cards().front()->actionButton();
    ASSERT_TRUE(start);
    EXPECT_EQ(start->label()->text(), QStringLiteral("Start preparing"));

    Clock::fix(QDateTime(QDate(2026, 3, 1), QTime(12, 10)));
    test::await(cubit->setPreparing(order.tableId, order.id));
    ASSERT_TRUE(test::waitUntil([&] { return peer.names.size() >= 2; }));
    EXPECT_EQ(peer.names,
              (QStringList{QStringLiteral("order.updated"), QStringLiteral("table.updated")}));
    EXPECT_EQ(peer.branches, QList<qint64>{1});
    EXPECT_EQ(statusOf(order.id), QStringLiteral("preparing"));
    settle();
    ASSERT_EQ(screen.body()->cards().size(), 1);
    KitchenOrderCard* card = screen.body()->cards().front();
    EXPECT_EQ(card->statusLabel()->text(), QStringLiteral("Preparing"));
    ASSERT_TRUE(card->actionButton());
    EXPECT_EQ(card->actionButton()->label()->text(), QStringLiteral("Ready"));

    // The last step leaves the order on the display without a button.
    test::await(cubit->setReady(order.tableId, order.id));
    settle();
    ASSERT_EQ(screen.body()->cards().size(), 1);
    EXPECT_EQ(screen.body()->cards().front()->statusLabel()->text(), QStringLiteral("Ready"));
    EXPECT_FALSE(screen.body()->cards().front()->actionButton());
}

TEST_F(KitchenTest, AStaleCardNeverMovesTheTablesNextOrder) {
    const TableOrderModel old = sendAt(4, 12, 0);
    auto cubit = makeCubit();
    test::await(cubit->initialize());
    ASSERT_EQ(ids(*cubit), QList<qint64>{old.id});

    // The table is paid and a new order opened while the card still shows.
    Clock::fix(QDateTime(QDate(2026, 3, 1), QTime(12, 30)));
    TablesRepository tables(orders(), LocalEventBus::instance());
    test::await(tables.markTablePaid(4));
    TableOrderDraft draft;
    draft.branchId = 1;
    draft.sessionId = 1;
    draft.tableId = 4;
    draft.waiterEmployeeId = 2;
    draft.items = {CashierCartItem::fromJson(line(10, 1))};
    const TableOrderModel next = test::await(orders()->upsertDraft(draft));
    ASSERT_NE(next.id, old.id);

    for (bool ready : {false, true}) {
        SCOPED_TRACE(ready ? "ready" : "preparing");
        test::await(ready ? cubit->setReady(4, old.id) : cubit->setPreparing(4, old.id));
        EXPECT_EQ(statusOf(next.id), QStringLiteral("open"));
        EXPECT_EQ(statusOf(old.id), QStringLiteral("paid"));
        // The reload takes the stale card away.
        EXPECT_TRUE(cubit->state().orders.isEmpty());
    }
}

TEST_F(KitchenTest, EventsOfTheBusReloadAndOnlyTheNewestLoadIsShown) {
    auto cubit = makeCubit();
    test::await(cubit->initialize());
    ASSERT_TRUE(cubit->state().orders.isEmpty());
    QSignalSpy changes(cubit.get(), &Cubit::changed);

    // An order sent through the repository as the LAN route does: the bus
    // event alone brings it to the display.
    const TableOrderModel order = sendAt(4, 12, 0);
    LocalEventBus::instance()->notifyTableUpdated(4, 1);
    ASSERT_TRUE(test::waitUntil([&] { return ids(*cubit) == QList<qint64>{order.id}; }));

    // Two loads under way at once, the second started after a new order:
    // the display ends on the second one's list.
    auto first = cubit->refresh();
    const TableOrderModel second = sendAt(7, 12, 5);
    auto latest = cubit->refresh();
    test::await(std::move(first));
    test::await(std::move(latest));
    EXPECT_EQ(ids(*cubit), (QList<qint64>{order.id, second.id}));

    // After close no event reaches it any more.
    cubit->close();
    changes.clear();
    LocalEventBus::instance()->notifyTableUpdated(4, 1);
    settle();
    EXPECT_EQ(changes.count(), 0);
}

}  // namespace kitchentest
