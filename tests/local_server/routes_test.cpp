/*
 * Drives the order, table, kitchen and session routes over HTTP and checks both the answers and
 * the rows left in table_orders. The fixture starts a server for each test and wraps the three
 * order calls, while raw SQL sets up states such as an ended session or a long paid history. The
 * tests take an order through its life: saved while open, locked once sent to the kitchen, moved
 * on by status changes, then paid, which frees the table. Refusals, overlapping saves, the line
 * limit and the query plans are checked as well.
 */
#include "lan_fixture.h"

namespace lantest {

namespace {
// Answers are compared byte for byte, so the key order and the missing spaces matter. The message
// goes in unescaped: one holding a quote or a backslash would need escaping here first.
QByteArray error(const char* message) {
    return QByteArray(R"({"status":"error","message":")") + message + "\"}";
}
}  // namespace

class LanRoutes : public LanServerTest {
public:
    // The base set-up has to come before start(), and the port has to be stored before a test body
    // runs, because the helpers below send to it.
    void SetUp() override {
        LanServerTest::SetUp();
        port = start();
    }
    // Only the wait for the answer can be changed by the caller; the test with hundreds of lines
    // raises it to 120000 ms.
    Reply post(qint64 table, const QByteArray& body, int answerWithinMs = 15000) {
        return call(port, {.method = "POST",
                           .path = "/local/tables/" + QByteArray::number(table) + "/order",
                           .body = body,
                           .answerWithinMs = answerWithinMs});
    }
    // Takes Json and not raw bytes, so it can send wrong types but not broken JSON; the case that
    // needs a cut-off body uses call() directly.
    Reply patch(qint64 table, const Json& body) {
        return call(port, {.method = "PATCH",
                           .path = "/local/tables/" + QByteArray::number(table) + "/order/status",
                           .body = QByteArray::fromStdString(dumpJson(body))});
    }
    Reply sendKitchen(qint64 table) {
        return call(port,
                    {.method = "POST",
                     .path = "/local/tables/" + QByteArray::number(table) + "/order/send-kitchen"});
    }
    // Reads the database and not a route, and counts paid orders too, so it shows whether a
    // refused request left a row behind.
    qint64 orderCount() { return rows("SELECT COUNT(*) AS n FROM table_orders")[0]["n"]; }
    quint16 port = 0;
};

TEST_F(LanRoutes, RefusalsOfTheOrderRoutes) {
    // The sender gets the fixture as an argument, so the lambdas in the table capture nothing and
    // the table can be const.
    struct Case {
        const char* what;
        std::function<Reply(LanRoutes&)> send;
        int status;
        QByteArray body;
    };
    // Another branch's table 9 and variable 20 get the same answers as the unknown 99 and 11, so a
    // caller cannot tell the two apart. An empty body counts as a missing field, not as broken
    // JSON. The huge quantity fits a 64-bit integer, but at 25 apiece the total would be 10^16.
    const std::vector<Case> cases{
        {"table id not a number",
         [](LanRoutes& t) { return call(t.port, {.path = "/local/tables/abc/order"}); }, 400,
         error("Invalid table id")},
        {"empty body", [](LanRoutes& t) { return t.post(4, {}); }, 400,
         error("waiter_employee_id is required")},
        {"list body", [](LanRoutes& t) { return t.post(4, "[]"); }, 400,
         error("Invalid JSON body")},
        {"not JSON", [](LanRoutes& t) { return t.post(4, "x"); }, 400,
         error("Invalid JSON body")},
        {"nested too deep",
         [](LanRoutes& t) { return t.post(4, QByteArray(5000, '[') + QByteArray(5000, ']')); }, 400,
         error("Invalid JSON body")},
        {"no items", [](LanRoutes& t) { return t.post(4, orderBody(Json::array())); }, 400,
         error("items are required")},
        {"table of another branch",
         [](LanRoutes& t) { return t.post(9, orderBody(Json::array({line(10, 1)}))); }, 404,
         error("Table not found")},
        {"unknown table",
         [](LanRoutes& t) { return t.post(99, orderBody(Json::array({line(10, 1)}))); }, 404,
         error("Table not found")},
        {"another waiter",
         [](LanRoutes& t) { return t.post(4, orderBody(Json::array({line(10, 1)}), 5)); }, 403,
         error("Forbidden")},
        {"variable of another branch",
         [](LanRoutes& t) { return t.post(4, orderBody(Json::array({line(20, 1)}))); }, 400,
         error("Invalid item")},
        {"unknown variable",
         [](LanRoutes& t) { return t.post(4, orderBody(Json::array({line(11, 1)}))); }, 400,
         error("Invalid item")},
        {"quantity 0",
         [](LanRoutes& t) { return t.post(4, orderBody(Json::array({line(10, 0)}))); }, 400,
         error("Invalid item")},
        {"waiter as text",
         [](LanRoutes& t) { return t.post(4, R"({"waiter_employee_id":"2","items":[1]})"); }, 400,
         error("Invalid waiter_employee_id")},
        {"malformed item",
         [](LanRoutes& t) { return t.post(4, R"({"waiter_employee_id":2,"items":[1]})"); }, 400,
         error("Invalid item")},
        {"quantity past the money bound",
         [](LanRoutes& t) { return t.post(4, orderBody(Json::array({line(10, 400000000000000)}))); },
         400, error("Invalid item")},
        {"item with a quantity as text",
         [](LanRoutes& t) {
             // Starts from a line that is otherwise valid, so only the type of the quantity can be
             // the cause of the refusal.
             Json item = line(10, 1);
             item["quantity"] = "1";
             return t.post(4, orderBody(Json::array({item})));
         },
         400, error("Invalid item")},
        {"item without a price type",
         [](LanRoutes& t) {
             Json item = line(10, 1);
             item.erase("price_type_key");
             return t.post(4, orderBody(Json::array({item})));
         },
         400, error("Invalid item")},
        {"status as a number",
         [](LanRoutes& t) {
             return t.patch(7, Json{{"status", 3}});
         },
         400, error("Invalid status")},
        {"order id as text",
         [](LanRoutes& t) {
             // Table 7 has no order, so a 400 and not a 404 shows that the type of order_id is
             // checked before the order is looked up.
             return t.patch(7, Json{{"status", "ready"}, {"order_id", "1"}});
         },
         400, error("Invalid order_id")},
        {"status body not JSON",
         [](LanRoutes& t) {
             return call(t.port, {.method = "PATCH",
                                  .path = "/local/tables/7/order/status",
                                  .body = "{\"status\":"});
         },
         400, error("Invalid JSON body")},
        {"status of table 7 without an order",
         [](LanRoutes& t) {
             // A missing order is a 404 for an ordinary status, but a 409 with "Bad state" for
             // paid and for send-kitchen, as the cases below show. Clients see the difference, so
             // keep both forms.
             return t.patch(7, Json{{"status", "ready"}});
         },
         404, error("No active order")},
        {"paid on table 7 without an order",
         [](LanRoutes& t) {
             return t.patch(7, Json{{"status", "paid"}});
         },
         409, error("Bad state: No active order for table 7")},
        {"status empty",
         [](LanRoutes& t) {
             // "empty" is what the tables list shows for a free table; it is not a status a client
             // may set.
             return t.patch(7, Json{{"status", "empty"}});
         },
         400, error("Invalid status")},
        {"no status", [](LanRoutes& t) { return t.patch(7, Json::object()); }, 400,
         error("status is required")},
        {"send-kitchen without an order", [](LanRoutes& t) { return t.sendKitchen(7); }, 409,
         error("Bad state: No active order for table 7")},
    };
    // The checks are EXPECT and not ASSERT, so one failing case does not hide the later ones, and
    // c.what names the case that failed.
    for (const Case& c : cases) {
        const Reply r = c.send(*this);
        EXPECT_EQ(r.status, c.status) << c.what;
        EXPECT_EQ(r.body, c.body) << c.what;
    }
    // Must stay after the loop: it proves that none of the refusals stored an order before
    // answering.
    EXPECT_EQ(orderCount(), 0);

    // Ending the session changes the answer to the same empty post from a missing waiter to a
    // missing session, so the session is checked before the body. This comes last because the
    // cases above need a running session.
    exec("UPDATE sessions SET end_date = '2026-03-01T10:00:00.000'");
    EXPECT_EQ(post(4, {}).body, error("No active session"));
    EXPECT_EQ(call(port, {.path = "/local/tables"}).status, 404);
    EXPECT_EQ(call(port, {.path = "/local/session/current"}).body, error("No active session"));
    EXPECT_EQ(call(port, {.path = "/local/kitchen/orders"}).status, 404);
}

TEST_F(LanRoutes, TheMainDevicePricesTheOrderItself) {
    // A table without an order answers with an empty body, not with null or an error object.
    EXPECT_TRUE(call(port, {.path = "/local/tables/4/order"}).body.isEmpty());
    // The 999 sent with the line must have no effect: the total is 2 × 25 = 50, from the price
    // stored on the main device.
    const Reply first = post(4, orderBody(Json::array({line(10, 2, 999)})));
    ASSERT_EQ(first.status, 200) << first.body.data();
    const Json order = jsonOf(first);
    EXPECT_EQ(order["total"].get<double>(), 50);
    EXPECT_EQ(
        order["items"][0]["variable"]["price_details"][0]["price_with_out_any_tax"].get<double>(),
        25);
    EXPECT_EQ(order["waiter_employee_id"], 2);

    // Moves the clock on by a minute, so a second save that wrote created_at anew would give a
    // different time and fail below.
    Clock::fix(Clock::now().addSecs(60));
    const Json second = jsonOf(post(4, orderBody(Json::array({line(10, 3)}))));
    // Saving again for the same table updates the active order: same id, still one row. The new
    // lines replace the old ones, so the total is 3 × 25 = 75 and not 5 × 25 = 125.
    EXPECT_EQ(second["id"], order["id"]);
    EXPECT_EQ(second["created_at"], order["created_at"]);
    EXPECT_EQ(second["items"][0]["quantity"], 3);
    EXPECT_EQ(orderCount(), 1);
    EXPECT_EQ(rows("SELECT total FROM table_orders")[0]["total"].get<double>(), 75);
    EXPECT_EQ(jsonOf(call(port, {.path = "/local/tables/4/order"}))["id"], order["id"]);
}

// Lines of sub-cent prices (11.50, 14.50 and 10 with 15 % VAT: 13.225,
// 16.675, 11.50) show 13.23, 16.68 and 11.50: the order is their sum, 41.41,
// in the answer, the row and the tables list. An order stored before, with
// the unrounded sum, still loads.
TEST_F(LanRoutes, TheOrderTotalIsTheSumOfItsLinesInCents) {
    // One price is bound to each of the three placeholders, in the order of the ids 30, 31 and 32.
    exec("INSERT INTO product_variables (id, product_id, branch_id, name_ar, name_en, "
         "is_taxable, tax, price_details) VALUES (30, 1, 1, 'كعكة', 'Cake', 1, 15, ?), "
         "(31, 1, 1, 'تمر', 'Dates', 1, 15, ?), (32, 1, 1, 'شاي كبير', 'Tea large', 1, 15, ?)",
         {priceDetails(11.5), priceDetails(14.5), priceDetails(10)});
    // These prices tell the two ways of rounding apart: the unrounded lines add up to 41.40, while
    // rounding each line first gives 13.23 + 16.68 + 11.50 = 41.41.
    const Reply taken = post(4, orderBody(Json::array({line(30, 1), line(31, 1), line(32, 1)})));
    ASSERT_EQ(taken.status, 200) << taken.body.data();
    // Compares the printed number, so a floating-point remainder such as 41.410000000000004 would
    // fail too.
    EXPECT_EQ(jsonOf(taken)["total"].dump(), "41.41");
    EXPECT_EQ(rows("SELECT total FROM table_orders WHERE table_id = 4")[0]["total"].dump(),
              "41.41");

    // Written straight into the table to get past the pricing of the routes. The total must come
    // back as 38.525: reading an order does not round it again.
    exec("INSERT INTO table_orders (table_id, session_id, branch_id, waiter_employee_id, items, "
         "status, total, created_at, updated_at) VALUES (7, 1, 1, 2, '[]', 'open', 38.525, "
         "'2026-03-01T09:00:00.000', '2026-03-01T09:00:00.000')");
    EXPECT_EQ(jsonOf(call(port, {.path = "/local/tables/7/order"}))["total"].dump(), "38.525");
    // Keyed by table id, so the order of the list does not matter, and a table too many or too few
    // still fails the comparison.
    std::map<qint64, std::string> totals;
    for (const Json& entry : jsonOf(call(port, {.path = "/local/tables"})))
        totals[entry["table"]["id"].get<qint64>()] = entry["total"].dump();
    EXPECT_EQ(totals, (std::map<qint64, std::string>{{4, "41.41"}, {7, "38.525"}}));
}

TEST_F(LanRoutes, ASentOrderCannotBeChangedAndPaidFreesTheTable) {
    const Json order = jsonOf(post(4, orderBody(Json::array({line(10, 1)}))));
    EXPECT_EQ(jsonOf(sendKitchen(4))["status"], "sent_to_kitchen");
    // Five pieces would make 125, so the stored total of 25 below shows that the refused save
    // changed nothing.
    const Reply refused = post(4, orderBody(Json::array({line(10, 5)})));
    EXPECT_EQ(refused.status, 409);
    EXPECT_EQ(refused.body, error("Bad state: Order cannot be modified in status sent_to_kitchen"));
    EXPECT_EQ(rows("SELECT total FROM table_orders")[0]["total"].get<double>(), 25);

    const Json kitchen = jsonOf(call(port, {.path = "/local/kitchen/orders"}));
    ASSERT_EQ(kitchen.size(), 1u);
    EXPECT_EQ(kitchen[0]["id"], order["id"]);

    // An id one above the real one stands for a client that still shows another order. The change
    // is refused and the row keeps its status.
    const Reply stale =
        patch(4, Json{{"status", "preparing"}, {"order_id", order["id"].get<qint64>() + 1}});
    EXPECT_EQ(stale.status, 409);
    EXPECT_EQ(stale.body, error("Order changed"));
    EXPECT_EQ(rows("SELECT status FROM table_orders")[0]["status"], "sent_to_kitchen");
    EXPECT_EQ(jsonOf(patch(4, Json{{"status", "preparing"}, {"order_id", order["id"]}}))["status"],
              "preparing");

    // order_id may be left out; the change then goes to the active order of the table.
    EXPECT_EQ(jsonOf(patch(4, Json{{"status", "paid"}}))["status"], "paid");
    const Json tables = jsonOf(call(port, {.path = "/local/tables"}));
    // Only tables 4 and 7 are listed; table 9 of the other branch is not.
    ASSERT_EQ(tables.size(), 2u);
    for (const Json& entry : tables) {
        if (entry["table"]["id"] != 4) continue;
        EXPECT_EQ(entry["status"], "empty");
        EXPECT_TRUE(entry["order_id"].is_null());
        EXPECT_EQ(entry["total"].get<double>(), 0);
    }
    EXPECT_TRUE(call(port, {.path = "/local/tables/4/order"}).body.isEmpty());
    // The paid row is kept, so the next save for the table starts a new order with its own id.
    const Json next = jsonOf(post(4, orderBody(Json::array({line(10, 1)}))));
    EXPECT_NE(next["id"], order["id"]);
    EXPECT_EQ(jsonOf(call(port, {.path = "/local/session/current"})),
              Json({{"session_id", 1}, {"branch_id", 1}, {"status", "open"}}));
}

TEST_F(LanRoutes, OverlappingSavesLeaveOneActiveOrder) {
    const QByteArray body = orderBody(Json::array({line(10, 1)}));
    std::vector<std::unique_ptr<QTcpSocket>> sockets;
    for (int i = 0; i < 4; ++i) {
        auto socket = std::make_unique<QTcpSocket>();
        socket->connectToHost(test::loopback(), port);
        sockets.push_back(std::move(socket));
    }
    // All four must be connected before the first byte is written; otherwise an early request
    // could be finished before the next one starts, and nothing would overlap.
    ASSERT_TRUE(test::waitUntil([&] {
        for (auto& s : sockets)
            if (s->state() != QAbstractSocket::ConnectedState) return false;
        return true;
    }));
    // Each signed on its own, as four waiters would: one request twice is a
    // replay.
    for (auto& s : sockets)
        s->write(requestBytes({.method = "POST", .path = "/local/tables/4/order", .body = body}));
    // The server closes a connection once it has answered, so when all are unconnected the whole
    // answers are waiting to be read.
    ASSERT_TRUE(test::waitUntil(
        [&] {
            for (auto& s : sockets)
                if (s->state() != QAbstractSocket::UnconnectedState) return false;
            return true;
        },
        15000));
    for (auto& s : sockets) EXPECT_TRUE(s->readAll().startsWith("HTTP/1.1 200"));
    // All four saves succeed, yet they must end up in one row: a save that looked for an active
    // order and inserted without regard to the others would leave more.
    EXPECT_EQ(rows("SELECT COUNT(*) AS n FROM table_orders WHERE status != 'paid'")[0]["n"], 1);
}

TEST_F(LanRoutes, AnOrderHoldsAtMostFiveHundredLines) {
    Json lines = Json::array();
    for (int i = 0; i < 501; ++i) lines.push_back(line(10, 1));
    const QByteArray tooMany = orderBody(lines);
    ASSERT_LT(tooMany.size(), 1024 * 1024);  // refused for its lines, not its size
    // 501 lines is the first count over the limit; the refusal must come before anything is
    // stored.
    const Reply refused = post(4, tooMany, 120000);
    EXPECT_EQ(refused.status, 413);
    EXPECT_EQ(refused.body, error("Too many items: at most 500 lines per order"));
    EXPECT_EQ(orderCount(), 0);

    // Dropping the last line leaves exactly 500, which is still allowed. The total is then 500 ×
    // 25 = 12500.
    lines.erase(lines.size() - 1);
    const Reply taken = post(4, orderBody(lines), 120000);
    ASSERT_EQ(taken.status, 200);
    EXPECT_EQ(jsonOf(taken)["items"].size(), 500u);
    EXPECT_EQ(jsonOf(taken)["total"].get<double>(), 500 * 25);
    EXPECT_EQ(orderCount(), 1);
}

// Paid orders stay as history; the routes find the active ones through the
// indexes of the open file, whatever the history holds.
TEST_F(LanRoutes, PaidHistoryStaysOutOfTheRoutesWay) {
    // Makes 3000 paid orders, i from 0 to 2999: even ones for table 4, odd ones for table 7, so
    // 1500 each. updated_at grows by a minute per row, and the strftime pattern gives the same
    // text form as the other timestamps, which keeps them sortable as text.
    exec("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < 3000) "
         "INSERT INTO table_orders (table_id, session_id, branch_id, waiter_employee_id, items, "
         "status, total, created_at, updated_at) SELECT CASE i % 2 WHEN 0 THEN 4 ELSE 7 END, 1, "
         "1, 2, '[]', 'paid', 10, '2026-02-01T10:00:00.000', "
         "strftime('%Y-%m-%dT%H:%M:%f', '2026-02-01', '+' || i || ' minutes') FROM n");
    // A paid order changed later than the active one must not hide it.
    exec("INSERT INTO table_orders (table_id, session_id, branch_id, waiter_employee_id, items, "
         "status, total, created_at, updated_at) VALUES (4, 1, 1, 2, '[]', 'paid', 10, "
         "'2026-04-01T10:00:00.000', '2026-04-01T10:00:00.000')");
    for (const Json& entry : jsonOf(call(port, {.path = "/local/tables"})))
        EXPECT_EQ(entry["status"], "empty") << entry.dump();
    EXPECT_TRUE(call(port, {.path = "/local/tables/4/order"}).body.isEmpty());
    EXPECT_TRUE(jsonOf(call(port, {.path = "/local/kitchen/orders"})).empty());

    const Json order = jsonOf(post(4, orderBody(Json::array({line(10, 1)}))));
    EXPECT_EQ(jsonOf(call(port, {.path = "/local/tables/4/order"}))["id"], order["id"]);
    EXPECT_EQ(jsonOf(sendKitchen(4))["id"], order["id"]);
    const Json kitchen = jsonOf(call(port, {.path = "/local/kitchen/orders"}));
    ASSERT_EQ(kitchen.size(), 1u);
    EXPECT_EQ(kitchen[0]["id"], order["id"]);
    EXPECT_EQ(jsonOf(patch(4, Json{{"status", "paid"}}))["id"], order["id"]);
    EXPECT_TRUE(call(port, {.path = "/local/tables/4/order"}).body.isEmpty());
    // 3000 generated orders, the one dated April and the one just paid: nothing of the history was
    // removed.
    EXPECT_EQ(orderCount(), 3002);

    // The services' own queries, with their values bound as they bind them.
    const auto plan = [this](const char* sql, const Params& params) {
        // EXPLAIN QUERY PLAN gives one row per step without running the query; the detail texts
        // are joined so that a plain substring search covers the whole plan.
        QString text;
        for (const Json& row :
             test::await(db->query(QStringLiteral("EXPLAIN QUERY PLAN ") + sql, params)))
            text += QString::fromStdString(row["detail"].get<std::string>()) + u'\n';
        return text;
    };
    const QString active =
        plan("SELECT * FROM table_orders WHERE table_id = ? AND status != ? "
             "ORDER BY updated_at DESC LIMIT 1",
             {4, "paid"});
    EXPECT_TRUE(active.contains(QLatin1String("USING INDEX idx_table_orders_active")))
        << active.toStdString();
    // SQLite names a temporary B-tree when it has to sort for ORDER BY. Its absence means the
    // index already gives the rows by updated_at, so LIMIT 1 can stop at the first one.
    EXPECT_FALSE(active.contains(QLatin1String("TEMP B-TREE"))) << active.toStdString();
    // Only the use of the index is required here; a separate sort by updated_at is not ruled out,
    // as it is for the query above.
    const QString kitchenPlan =
        plan("SELECT * FROM table_orders WHERE branch_id = ? AND status IN (?, ?, ?) "
             "ORDER BY updated_at ASC",
             {1, "sent_to_kitchen", "preparing", "ready"});
    EXPECT_TRUE(kitchenPlan.contains(QLatin1String("idx_table_orders_branch_status")))
        << kitchenPlan.toStdString();
}

}  // namespace lantest
