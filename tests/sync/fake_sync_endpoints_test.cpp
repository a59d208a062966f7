/*
 * Sends session, invoice, stock and paging requests to a fake cloud server, then checks both the
 * answer and what the server kept. A test usually creates a document, takes its id from the
 * answer, builds the add-items, close or submit path from that id, and finally reads the stored
 * result through the server object. Dedup, fault rules and counter shaping are switched on that
 * same object, so they have to be set before the requests they should affect. The later tests also
 * load the served tables into a local SQLite database built from the device schemas.
 */
#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <set>

#include "app/data/api/exceptions.h"
#include "app/data/database/schemas.h"
#include "app/models/purchase_invoice_model.h"
#include "app/models/session_model.h"
#include "app/models/stock_transfer_model.h"
#include "app/models/variable_price_detail.h"
#include "app/services/api/product_api_service.h"
#include "app/services/api/sync_api_service.h"
#include "cloud/cloud_fixture.h"
#include "helper/parse.h"

namespace {

// The fake's sync endpoints, driven through the real client so that the
// wire form is the program's.
class FakeSyncTest : public test::CloudTest {
protected:
    // gtest builds a new fixture object for each test, so client is assigned anew here, before
    // post, get or a service uses it.
    void SetUp() override {
        CloudTest::SetUp();
        enrolDevice();
        client = std::make_shared<DioClient>(fastOptions());
    }
    // Waits for the asynchronous call to finish. A 4xx comes back as an ordinary response whose
    // statusCode can be compared, while the tests further down expect an exception for a 500 and
    // for a request that is never answered.
    ApiResponse post(const QString& path, const Json& body) {
        return test::await(client->post(path, body));
    }
    ApiResponse get(const QString& path, QueryParams params) {
        return test::await(client->get(path, params));
    }
    static Json session(const char* code) {
        return Json{{"code", code},
                    {"branch_id", 1},
                    {"employee_id", 1},
                    {"start_balance", 0},
                    {"start_date", "2025-03-05T09:00:00.000"},
                    {"type", "cashier"}};
    }
    // client_id and order_type_id are sent as explicit nulls, so their keys are present in the
    // body. The open_at value "x" is accepted with 201, so a test should not rely on the fake to
    // check that date.
    static Json cashierOrder(const char* code, qint64 sessionId) {
        return Json{{"code", code},
                    {"open_at", "x"},
                    {"branch_id", 1},
                    {"employee_id", 1},
                    {"session_id", sessionId},
                    {"client_id", nullptr},
                    {"order_type_id", nullptr},
                    {"payment_methods", Json::array()},
                    {"items", Json::array()}};
    }
    // A missing id falls back to a null value and ends up as 0, which is why tests that depend on
    // a real id compare it with 0 first.
    qint64 idOf(const ApiResponse& response) {
        return Parse::toIntOrZero(responseDataObject(response).value("id", Json()));
    }

    std::shared_ptr<DioClient> client;
};

TEST_F(FakeSyncTest, AMissingRequiredKeyIsNamed) {
    for (const char* key : {"code", "start_date", "type"}) {
        // The body is rebuilt on each pass, so exactly one key is missing and the message can name
        // only that one.
        Json body = session("S-1");
        body.erase(key);
        const ApiResponse answer = post(QStringLiteral("/mobile/session/create"), body);
        EXPECT_EQ(answer.statusCode, 422);
        EXPECT_EQ(responseMessage(answer),
                  QStringLiteral("The %1 field is required.").arg(QLatin1String(key)));
    }
    // A null value is still a sent key: an order without customer is valid.
    const qint64 sessionId = idOf(post(QStringLiteral("/mobile/session/create"), session("S-1")));
    Json order = cashierOrder("C-1", sessionId);
    EXPECT_EQ(post(QStringLiteral("/mobile/cashier-invoice/create"), order).statusCode, 201);
    order.erase("client_id");
    EXPECT_EQ(responseMessage(post(QStringLiteral("/mobile/cashier-invoice/create"), order)),
              QStringLiteral("The client_id field is required."));
    EXPECT_TRUE(server.uploads().count(QStringLiteral("sessions")));
    // Two orders were posted but only the complete one is stored: a 422 leaves nothing behind.
    EXPECT_EQ(server.uploads().at(QStringLiteral("cashier_invoices")).size(), 1u);
}

TEST_F(FakeSyncTest, OneIdCounterAcrossKindsAndSessionChecks) {
    const qint64 sessionId = idOf(post(QStringLiteral("/mobile/session/create"), session("S-1")));
    const qint64 orderId = idOf(
        post(QStringLiteral("/mobile/cashier-invoice/create"), cashierOrder("C-1", sessionId)));
    EXPECT_NE(sessionId, 0);
    // The order follows directly on the session's number, which holds only if both kinds draw from
    // one counter. An id therefore belongs to a single document, and the checks below can use the
    // order's id as a real id of the wrong kind.
    EXPECT_EQ(orderId, sessionId + 1);
    // An order naming a document that is not a session is refused.
    EXPECT_EQ(post(QStringLiteral("/mobile/cashier-invoice/create"), cashierOrder("C-2", orderId))
                  .statusCode,
              422);
    // The same wrong id gives 404 here and 422 above: here it is part of the path, there it was a
    // field of the body.
    const ApiResponse unknownClose = post(QStringLiteral("/mobile/session/close/%1").arg(orderId),
                                          Json{{"end_balance", 0}, {"end_date", "x"}});
    EXPECT_EQ(unknownClose.statusCode, 404);
    EXPECT_EQ(responseMessage(unknownClose), QStringLiteral("Session not found"));
}

// Expected results for one dedup setting: stored is the number of documents after two equal
// creates, deliveries is the count on the first document, and lines is its line count after the
// same line was sent twice.
struct DedupCase {
    const char* name;
    bool dedup;
    size_t stored;
    int deliveries;
    size_t lines;
};

class DedupTest : public FakeSyncTest, public ::testing::WithParamInterface<DedupCase> {};

TEST_P(DedupTest, RepeatedCreatesAndLines) {
    server.setDedupByCode(GetParam().dedup);
    const ApiResponse first = post(
        QStringLiteral("/mobile/inventory-session/create"),
        Json{{"code", "IC-1"}, {"branch_id", 1}, {"employee_id", 1}, {"start_date", "2025-03-05"}});
    const ApiResponse again = post(
        QStringLiteral("/mobile/inventory-session/create"),
        Json{{"code", "IC-1"}, {"branch_id", 1}, {"employee_id", 1}, {"start_date", "2025-03-05"}});
    // Compares two booleans, so one check serves both settings: the ids must match with dedup on
    // and must differ with it off.
    EXPECT_EQ(idOf(first) == idOf(again), GetParam().dedup);
    const auto& counts = server.uploads().at(QStringLiteral("inventory_sessions"));
    // This has to be an ASSERT, because front() on an empty list is undefined and the test must
    // stop before reaching it.
    ASSERT_EQ(counts.size(), GetParam().stored);
    EXPECT_EQ(counts.front().deliveries, GetParam().deliveries);

    // Both lines go to the first document even when dedup is off and a second one exists, so
    // front() is the right document to inspect afterwards.
    const QString items = QStringLiteral("/mobile/inventory-session/add-items/%1").arg(idOf(first));
    const Json line{{"product_variable_id", 31}, {"new_quantity", 7}};
    EXPECT_EQ(post(items, Json{{"items", Json::array({line})}}).statusCode, 200);
    EXPECT_EQ(post(items, Json{{"items", Json::array({line})}}).statusCode, 200);
    EXPECT_EQ(server.uploads().at(QStringLiteral("inventory_sessions")).front().lines.size(),
              GetParam().lines);

    // Closes are idempotent either way: the first close stays.
    const QString close = QStringLiteral("/mobile/inventory-session/close/%1").arg(idOf(first));
    EXPECT_EQ(post(close, Json{{"end_date", "2025-03-05"}}).statusCode, 200);
    EXPECT_EQ(post(close, Json{{"end_date", "2025-03-06"}}).statusCode, 200);
    // The extra parentheses are needed: the preprocessor does not treat braces as grouping, so the
    // comma inside the Json would otherwise split the macro's arguments.
    EXPECT_EQ(server.uploads().at(QStringLiteral("inventory_sessions")).front().close,
              (Json{{"end_date", "2025-03-05"}}));
}

// With dedup on, two creates give 1 document delivered 2 times and the repeated line is kept once.
// With it off they give 2 documents delivered once each, and the first holds the line twice.
INSTANTIATE_TEST_SUITE_P(Settings, DedupTest,
                         ::testing::Values(DedupCase{"On", true, 1, 2, 1},
                                           DedupCase{"Off", false, 2, 1, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FakeSyncTest, LineAndSubmitLimits) {
    StockTransferModel transfer;
    transfer.code = QStringLiteral("ST-1");
    SyncApiService service(client);
    const qint64 id = test::await(service.createStockTransfer(transfer));
    ASSERT_GT(id, 0);
    const QString items = QStringLiteral("/mobile/stock-transfer/add-items/%1").arg(id);
    Json many = Json::array();
    // Indexes 0 to 100 make 101 lines, one over the limit. Removing the first leaves 100, the
    // largest batch shown to pass. The variable ids all differ, so the stored count does not
    // depend on whether equal lines are merged.
    for (int i = 0; i < 101; ++i) many.push_back(Json{{"product_variable_id", i}, {"quantity", 1}});
    EXPECT_EQ(post(items, Json{{"items", many}}).statusCode, 422);
    many.erase(many.begin());
    EXPECT_EQ(post(items, Json{{"items", many}}).statusCode, 200);
    // The body is the batch that was just accepted, so only the unknown id can cause the 404.
    EXPECT_EQ(post(QStringLiteral("/mobile/stock-transfer/add-items/999"), Json{{"items", many}})
                  .statusCode,
              404);
    const QString submit = QStringLiteral("/mobile/stock-transfer/submit/%1").arg(id);
    // Submit takes an empty object only; one extra key is enough for a 422. The accepted empty
    // body is then what is stored as the close.
    EXPECT_EQ(post(submit, Json{{"note", 1}}).statusCode, 422);
    EXPECT_EQ(post(submit, Json::object()).statusCode, 200);
    const Json uploads = server.uploadsJson();
    // Exactly 100 lines also shows that the refused batch of 101 was not stored in part.
    EXPECT_EQ(uploads["stock_transfers"][0]["lines"].size(), 100u);
    EXPECT_EQ(uploads["stock_transfers"][0]["close"], Json::object());
}

TEST_F(FakeSyncTest, PurchaseReturnNeedsAStoredInvoice) {
    // No invoice has been created yet in this test, so 77 refers to nothing. The second attempt
    // changes only this id, which ties the 422 to it.
    const Json ret{
        {"supplier_invoice_id", 77}, {"credit_note_number", "CN-1"}, {"items", Json::array()}};
    EXPECT_EQ(post(QStringLiteral("/mobile/purchase-return-invoice/create"), ret).statusCode, 422);
    const qint64 invoiceId = idOf(post(QStringLiteral("/mobile/purchase-invoice/create"),
                                       Json{{"code", "P-1"}, {"items", Json::array()}}));
    Json ok = ret;
    ok["supplier_invoice_id"] = invoiceId;
    EXPECT_EQ(post(QStringLiteral("/mobile/purchase-return-invoice/create"), ok).statusCode, 201);
    // The return has no code key; its credit note number is stored as the document's code.
    EXPECT_EQ(server.uploads().at(QStringLiteral("purchase_return_invoices")).front().code,
              QStringLiteral("CN-1"));
}

// Page and limit are text, not numbers, so that a case can send a value that does not parse, such
// as "x".
struct PageCase {
    const char* name;
    const char* table;
    const char* page;
    const char* limit;
};

class BadPageTest : public FakeSyncTest, public ::testing::WithParamInterface<PageCase> {};

TEST_P(BadPageTest, IsRefusedWithAMessage) {
    const ApiResponse answer =
        get(QStringLiteral("/mobile/get-pagination"),
            {{QStringLiteral("table"), QString::fromLatin1(GetParam().table)},
             {QStringLiteral("page"), QString::fromLatin1(GetParam().page)},
             {QStringLiteral("limit"), QString::fromLatin1(GetParam().limit)}});
    EXPECT_EQ(answer.statusCode, 422);
    // Only the presence of a message is checked, so its wording can change freely.
    EXPECT_TRUE(responseMessage(answer).has_value());
}

// Each row breaks one parameter and keeps the others valid. The limit is tried just outside both
// ends, at 0 and 101.
INSTANTIATE_TEST_SUITE_P(Queries, BadPageTest,
                         ::testing::Values(PageCase{"UnknownTable", "nope", "1", "100"},
                                           PageCase{"LimitZero", "branches", "1", "0"},
                                           PageCase{"LimitOver", "branches", "1", "101"},
                                           PageCase{"PageZero", "branches", "0", "100"},
                                           PageCase{"PageText", "branches", "x", "100"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FakeSyncTest, FaultRuleCanSkipDeliveriesFirst) {
    auto rule = fake_cloud::FaultRule::answer("POST", QStringLiteral("/mobile/session/create"), 500,
                                              R"({"message":"down"})", "application/json", 1);
    // The first matching request passes, the second gets the 500 and the third passes again: S-1
    // is stored, S-2 throws, S-3 is stored. The fault answers in place of the handler, so S-2
    // leaves no document and S-3 sits at index 1.
    rule.skip = 1;
    server.addFault(rule);
    EXPECT_EQ(post(QStringLiteral("/mobile/session/create"), session("S-1")).statusCode, 200);
    EXPECT_THROW(post(QStringLiteral("/mobile/session/create"), session("S-2")), ApiException);
    EXPECT_EQ(post(QStringLiteral("/mobile/session/create"), session("S-3")).statusCode, 200);
    const auto& stored = server.uploads().at(QStringLiteral("sessions"));
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[1].code, QStringLiteral("S-3"));
}

// A request held unanswered after the handler ran stores the document: the
// case of an answer lost on the way back.
TEST_F(FakeSyncTest, HeldRequestCanRunItsHandlerAndSignalsNoAnswer) {
    // With dedup on, a repeated delivery of S-2 would not add a document, so the count of 2 at the
    // end does not depend on how often the client sends it.
    server.setDedupByCode(true);
    // Both spies are attached before the first request, since a QSignalSpy records only what is
    // emitted after its creation.
    QSignalSpy received(&server, &fake_cloud::FakeCloudServer::requestReceived);
    QSignalSpy answered(&server, &fake_cloud::FakeCloudServer::answerSent);
    EXPECT_EQ(post(QStringLiteral("/mobile/session/create"), session("S-1")).statusCode, 200);
    ASSERT_EQ(answered.size(), 1);
    EXPECT_EQ(answered[0][2].toInt(), 200);

    auto rule = fake_cloud::FaultRule::never("POST", QStringLiteral("/mobile/session/create"));
    // Without this the held request would not reach the handler, and S-2 would be missing from the
    // stored sessions.
    rule.runHandler = true;
    server.addFault(rule);
    EXPECT_ANY_THROW(post(QStringLiteral("/mobile/session/create"), session("S-2")));
    // The client's reachability probe after the time-out is answered too.
    int createAnswers = 0;
    // Argument 1 of the signal is the path and argument 2 the status. Counting by path leaves out
    // answers to other requests; only S-1 should be counted.
    for (const auto& signal : answered) {
        createAnswers += signal[1].toString() == QLatin1String("/mobile/session/create") ? 1 : 0;
    }
    EXPECT_GE(received.size(), 2);
    EXPECT_EQ(createAnswers, 1);
    const auto& stored = server.uploads().at(QStringLiteral("sessions"));
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[1].code, QStringLiteral("S-2"));
}

// The local NOT NULL columns without a default: a row lacking one fails the
// download, so everything the fake serves must carry them.
QStringList requiredColumns(const QString& table) {
    QStringList names;
    // An unknown table gives an empty list, which would make a check over it pass without testing
    // anything; the caller asserts the schema separately.
    const BaseSchema* schema = Schemas::byName(table);
    if (!schema) return names;
    for (const auto& column : schema->columns()) {
        const QString type = column.type.toUpper();
        // Upper-casing makes the match independent of how the schema is written. For example "TEXT
        // NOT NULL" is collected, while "INTEGER NOT NULL DEFAULT 0" is not, because SQLite fills
        // that one in when the column is left out.
        if (type.contains(QLatin1String("NOT NULL")) && !type.contains(QLatin1String("DEFAULT")))
            names << column.name;
    }
    return names;
}

// Every downloaded table of the demo, seeded products and a product saved
// through the form included.
TEST_F(FakeSyncTest, DemoServesEveryTableWithTheLocalRequiredColumns) {
    const size_t demoProducts = server.tenant().masterTables["products"].size();
    server.tenant().seedProducts(3);
    ProductApiService products(client);
    test::await(products.createProduct(
        Json{{"name_ar", "شاي"}, {"variables", Json::array({Json{{"stock_quantity", 3}}})}}));
    const auto& served = server.tenant().masterTables["products"];
    // Three seeded products plus the one created through the service make 4. The count is taken
    // beforehand because the tenant may already hold products.
    ASSERT_EQ(served.size(), demoProducts + 4);
    // A set drops repeats, so two rows sharing an id would make it smaller than the table.
    std::set<qint64> ids;
    for (const Json& row : served) ids.insert(row["id"].get<qint64>());
    EXPECT_EQ(ids.size(), served.size()) << "a new product replaced a served one";

    SyncApiService service(client);
    // The rows go into the local tables as they are created on the device:
    // keys, NOT NULL and unique constraints all apply.
    SQLite::Database local(":memory:", SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    const Json counts = test::await(service.getTotalCounts(Schemas::downloadOrder(), std::nullopt));
    for (const QString& table : Schemas::downloadOrder()) {
        SCOPED_TRACE(table.toStdString());
        // A table missing from the counters reads as 0 and fails here instead of throwing.
        EXPECT_GT(counts["counters"].value(table.toStdString(), 0), 0);
        const QStringList required = requiredColumns(table);
        const auto rows = test::await(service.getTableData(table, 1, std::nullopt));
        // Without rows the loops below would check nothing and still pass.
        ASSERT_FALSE(rows.empty());
        const BaseSchema* schema = Schemas::byName(table);
        ASSERT_NE(schema, nullptr);
        local.exec(schema->createTable().toStdString());
        for (const Json& row : rows) {
            QStringList columns;
            // Takes only the columns that the schema and the row share. Extra served keys are
            // ignored, and a column the row lacks is left to its default, or fails the insert if
            // it is NOT NULL without one.
            for (const QString& column : schema->columnNames()) {
                if (row.contains(column.toStdString())) columns << column;
            }
            // One placeholder per column: columns id and name give ("id", "name") VALUES (?,?).
            // The bind loop walks the same list, so names and values stay aligned.
            SQLite::Statement insert(
                local, QStringLiteral("INSERT INTO \"%1\" (\"%2\") VALUES (%3)")
                           .arg(table, columns.join(QStringLiteral("\", \"")),
                                QStringList(columns.size(), QStringLiteral("?")).join(','))
                           .toStdString());
            // SQLite numbers its parameters from 1. Every branch below must advance the index
            // exactly once, or later values land in the wrong column.
            int index = 1;
            for (const QString& column : columns) {
                const Json& value = row[column.toStdString()];
                // An explicit null is bound as NULL and does not pick up a column default, so it
                // still fails on a NOT NULL column.
                if (value.is_null()) {
                    insert.bind(index++);
                } else if (value.is_number_integer() || value.is_boolean()) {
                    // Booleans are stored as 1 or 0. The cast to int64_t selects one bind overload
                    // on platforms where qint64 is a different type of the same size.
                    insert.bind(index++,
                                static_cast<int64_t>(Parse::toIntOrZero(
                                    value.is_boolean() ? Json(value.get<bool>() ? 1 : 0) : value)));
                } else if (value.is_number()) {
                    insert.bind(index++, value.get<double>());
                } else if (value.is_string()) {
                    insert.bind(index++, value.get<std::string>());
                } else {
                    // Arrays and objects, such as price_details, are stored as their JSON text.
                    insert.bind(index++, value.dump());
                }
            }
            EXPECT_NO_THROW(insert.exec()) << row.dump();
        }
        // Repeats the requirement by column, so a failure names the missing or null field.
        for (const Json& row : rows) {
            for (const QString& column : required) {
                const auto it = row.find(column.toStdString());
                EXPECT_TRUE(it != row.end() && !it->is_null())
                    << column.toStdString() << " in " << row.dump();
            }
        }
    }
    const auto variables =
        test::await(service.getTableData(QStringLiteral("product_variables"), 1, std::nullopt));
    // Seeded variables are priced under both of the tenant's price types.
    const auto prices = VariablePriceDetail::listFromJson(variables.front()["price_details"]);
    // Asserted before indexing, since the checks below read entries 0 and 1.
    ASSERT_EQ(prices.size(), 2);
    EXPECT_EQ(prices[0].key, QStringLiteral("retail"));
    EXPECT_TRUE(prices[0].isDefault);
    EXPECT_EQ(prices[1].key, QStringLiteral("wholesale"));
}

TEST_F(FakeSyncTest, CountsFollowTheRequestUnlessReshaped) {
    const QueryParams query{{QStringLiteral("tables"), QStringLiteral("products,employees,nope")}};
    Json counters =
        responseDataObject(get(QStringLiteral("/mobile/get-all-count"), query))["counters"];
    std::vector<std::string> keys;
    for (const auto& item : counters.items()) keys.push_back(item.key());
    // The keys come back in request order, not sorted, so Json has to keep insertion order here.
    // The unknown table is counted as 0, whereas get-pagination refuses one with 422.
    EXPECT_EQ(keys, (std::vector<std::string>{"products", "employees", "nope"}));
    EXPECT_EQ(counters["nope"], 0);

    // The returned object replaces the computed counters entirely: config appears although it was
    // not requested, while employees and nope disappear. It is set after the first request, so
    // that one shows the unshaped answer.
    server.shapeCounters = [](Json computed) {
        Json out{{"config", 5}};
        out["products"] = computed["products"];
        return out;
    };
    counters = responseDataObject(get(QStringLiteral("/mobile/get-all-count"), query))["counters"];
    const qint64 demoProducts = qint64(server.tenant().masterTables["products"].size());
    EXPECT_EQ(counters, (Json{{"config", 5}, {"products", demoProducts}}));
}

}  // namespace
