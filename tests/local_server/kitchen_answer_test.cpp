#include "app/services/local_server/kitchen_orders_answer.h"
#include "lan_fixture.h"

namespace lantest {

namespace {

// The kitchen list as the main device answers it: kept ready between the
// changes of what it shows, and bounded per employee and per address.
class KitchenAnswerTest : public LanServerTest {
protected:
    void SetUp() override {
        LanServerTest::SetUp();
        kitchen = std::make_unique<KitchenOrdersAnswer>(find<SessionsLocalService>(),
                                                        find<TableOrdersLocalService>());
    }
    void TearDown() override {
        kitchen.reset();
        LanServerTest::TearDown();
    }

    TableOrderModel sendToKitchen(qint64 tableId) {
        auto orders = find<TableOrdersLocalService>();
        test::await(orders->upsertDraft({.branchId = 1,
                                         .items = {CashierCartItem::fromJson(line(10, 2))},
                                         .sessionId = 1,
                                         .tableId = tableId,
                                         .waiterEmployeeId = 2}));
        return test::await(orders->sendToKitchen(tableId));
    }
    // The answer, its share still held.
    LocalResponse holding(qint64 employee, const char* address) {
        LocalRequest request;
        request.method = "GET";
        request.path = "/local/kitchen/orders";
        request.employeeId = employee;
        request.peer = QHostAddress(QString::fromLatin1(address));
        return test::await(kitchen->answer(std::move(request)));
    }
    // The answer, written and its connection ended.
    LocalResponse ask(qint64 employee = 2, const char* address = "127.0.0.2") {
        LocalResponse response = holding(employee, address);
        response.hold.reset();
        return response;
    }
    static QList<qint64> orderIds(const LocalResponse& response) {
        QList<qint64> out;
        for (const Json& order : parseJson(response.body)) out << order["id"].get<qint64>();
        return out;
    }

    std::unique_ptr<KitchenOrdersAnswer> kitchen;
};

// Every request until a change takes the same bytes; a new order shows and
// a paid one leaves at the next request, a write elsewhere builds nothing.
TEST_F(KitchenAnswerTest, TheAnswerIsBuiltOncePerChangeAndFollowsIt) {
    const TableOrderModel first = sendToKitchen(4);
    // Two at once wait for one build.
    LocalRequest other;
    other.employeeId = 5;
    auto asking = kitchen->answer(std::move(other));
    const LocalResponse shown = ask();
    const LocalResponse meanwhile = test::await(std::move(asking));
    EXPECT_EQ(shown.status, 200);
    EXPECT_EQ(shown.contentType, QByteArray(kLocalJsonContentType));
    EXPECT_EQ(orderIds(shown), QList<qint64>{first.id});
    EXPECT_EQ(meanwhile.body, shown.body);
    EXPECT_EQ(ask().body, shown.body);
    EXPECT_EQ(kitchen->builds(), 1);

    const TableOrderModel second = sendToKitchen(7);
    EXPECT_EQ(orderIds(ask()), (QList<qint64>{first.id, second.id}));
    test::await(find<TableOrdersLocalService>()->markPaid(4));
    EXPECT_EQ(orderIds(ask()), QList<qint64>{second.id});
    EXPECT_EQ(kitchen->builds(), 3);

    exec(QStringLiteral("UPDATE products SET name_en = 'Tea' WHERE id = 1"));
    EXPECT_EQ(orderIds(ask()), QList<qint64>{second.id});
    EXPECT_EQ(kitchen->builds(), 3);

    exec(QStringLiteral("UPDATE sessions SET end_date = '2026-03-01T13:00:00.000'"));
    const LocalResponse closed = ask();
    EXPECT_EQ(closed.status, 404);
    EXPECT_EQ(closed.body, R"({"status":"error","message":"No active session"})");
}

// Two answers on their way for one employee or one address: a third of
// either is refused, another employee at another address is served, and
// once one of the two has gone the peer is served again.
TEST_F(KitchenAnswerTest, OnePeerHasAtMostTwoAnswersOnTheirWay) {
    sendToKitchen(4);
    LocalResponse one = holding(2, "127.0.0.2");
    const LocalResponse two = holding(2, "127.0.0.2");
    ASSERT_EQ(one.status, 200);
    ASSERT_EQ(two.status, 200);
    struct Case {
        qint64 employee;
        const char* address;
        int status;
    };
    for (const Case& c : {Case{2, "127.0.0.2", 429}, Case{5, "127.0.0.2", 429},
                          Case{2, "127.0.0.9", 429}, Case{5, "127.0.0.9", 200}}) {
        const LocalResponse answer = ask(c.employee, c.address);
        EXPECT_EQ(answer.status, c.status) << c.employee << " at " << c.address;
        if (c.status == 429) {
            EXPECT_EQ(answer.body, R"({"status":"error","message":"Too many requests"})");
        }
    }
    one = {};
    EXPECT_EQ(ask(2, "127.0.0.2").status, 200);
}

}  // namespace

}  // namespace lantest
