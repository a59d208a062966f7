// The searched cashier orders list is answered from a copy in memory of the
// searched columns; for every kind of search text, branch, session, date and
// page it gives the rows, order and count of the list's own statements
// (kept here as they were sent before the copy), also after writes through
// this handle, through another connection, and after a delete of every row.
#include <gtest/gtest.h>

#include <QDateTime>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "app/data/database/text_search_index.h"
#include "app/services/local/document_service_helpers.h"
#include "app/services/local/order_local_service.h"
#include "local_db.h"

namespace localtest {

namespace {

QDateTime orderSearchDay(int d) {
    return QDateTime(QDate(2026, 3, d), QTime(10, 0));
}

// The list's statements before the copy: six LIKE tests joined with OR,
// then the branch, session and day conditions, newest id first.
struct OrderReferencePage {
    Json ids = Json::array();
    qint64 count = 0;
};

OrderReferencePage orderReferencePage(
    const QString& rawText, std::optional<qint64> branch, std::optional<qint64> session,
    std::optional<QDateTime> from, std::optional<QDateTime> to, qint64 page,
    const std::function<Rows(const QString&, const Params&)>& rows) {
    QStringList conditions;
    Params params;
    const QString text = rawText.trimmed();
    if (!text.isEmpty()) {
        conditions << QStringLiteral(
            "(client LIKE ? OR code LIKE ? OR invoice_number LIKE ? OR CAST(session_id AS TEXT) "
            "LIKE ? OR CAST(id AS TEXT) LIKE ? OR CAST(remote_id AS TEXT) LIKE ?)");
        for (int i = 0; i < 6; ++i)
            params.push_back(QStringLiteral("%") + text + QStringLiteral("%"));
    }
    if (branch && *branch > 0) {
        conditions << QStringLiteral("branch_id = ?");
        params.push_back(*branch);
    }
    if (session) {
        conditions << QStringLiteral("session_id = ?");
        params.push_back(*session);
    }
    if (from) {
        conditions << QStringLiteral("date(created_at) >= date(?)");
        params.push_back(from->toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")));
    }
    if (to) {
        conditions << QStringLiteral("date(created_at) <= date(?)");
        params.push_back(to->toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")));
    }
    const QString where =
        conditions.isEmpty() ? QString()
                             : QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    OrderReferencePage out;
    out.count = docs::firstInt(
        rows(QStringLiteral("SELECT COUNT(*) as count FROM cashier_invoices") + where, params));
    Params pageParams = params;
    pageParams.push_back(docs::kPageSize);
    pageParams.push_back((page - 1) * docs::kPageSize);
    for (const Json& row : rows(QStringLiteral("SELECT id FROM cashier_invoices") + where +
                                    QStringLiteral(" ORDER BY id DESC LIMIT ? OFFSET ?"),
                                pageParams))
        out.ids.push_back(row["id"]);
    return out;
}

using RowsOf = std::function<Rows(const QString&, const Params&)>;

// One page of the list against the statements' page: its ids in order, the
// count, the number of pages and the page asked.
void expectPageAsReference(OrderLocalService& orders, const RowsOf& rowsOf, const QString& text,
                           std::optional<qint64> branch, std::optional<qint64> session,
                           std::optional<QDateTime> from, std::optional<QDateTime> to,
                           qint64 page) {
    const OrderReferencePage expected =
        orderReferencePage(text, branch, session, from, to, page, rowsOf);
    const auto got = test::await(orders.getOrdersPaginated(branch, from, page, text, to, session));
    Json ids = Json::array();
    for (const CashierInvoiceModel& o : got.items) ids.push_back(o.id);
    const std::string where = "text '" + text.toStdString() + "' branch " +
                              (branch ? std::to_string(*branch) : "-") + " session " +
                              (session ? std::to_string(*session) : "-") + (from ? " dated" : "") +
                              " page " + std::to_string(page);
    ASSERT_EQ(ids, expected.ids) << where;
    ASSERT_EQ(got.count, expected.count) << where;
    ASSERT_EQ(got.numberOfPages, docs::pageCount(expected.count, docs::PageCountRule::atLeastOne))
        << where;
    ASSERT_EQ(got.page, page) << where;
}

struct OrderSearchCase {
    const char* name;
    QString text;
};

class OrderSearchFixture : public LocalDbTest {
protected:
    void SetUp() override {
        LocalDbTest::SetUp();
        fill();
    }

    static Json orderRow(qint64 id, const Json& client, const QString& code, const QString& number,
                         const Json& session, const Json& remote, qint64 branch, int day) {
        return Json{
            {"id", id},
            {"code", code},
            {"invoice_number", number},
            {"open_at", orderSearchDay(day).toString(Qt::ISODate)},
            {"created_at", orderSearchDay(day).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"))},
            {"client", client},
            {"items", "[]"},
            {"payment_methods", "[]"},
            {"creator_employee_id", 1},
            {"branch_id", branch},
            {"session_id", session},
            {"remote_id", remote}};
    }

    // Customers in both scripts and cases, texts holding the wildcards and
    // quotes, codes and numbers that contain each other's digits, sessions
    // and remote ids that are parts of ids, NULLs and zeros.
    void fill() {
        const std::vector<Json> clients{
            nullptr,
            R"({"id":1,"name":"Sara Al-Harbi","phone":"0551234567","type":"individual"})",
            R"({"id":2,"name":"محمد العتيبي","phone":"0509876543","type":"individual"})",
            R"({"id":3,"name":"CLIENT 100%","phone":"0500000012","type":"company"})",
            R"({"id":4,"name":"under_score","phone":"12","type":"individual"})",
            R"({"id":5,"name":"Élodie","phone":"0533","type":"individual"})",
            R"({"id":6,"name":"client 1_2 \"quoted\" 'single'","phone":"0","type":"individual"})",
            R"({"id":7,"name":"مُحَمَّد","phone":"٠٥٥","type":"individual"})"};
        for (qint64 id = 1; id <= 64; ++id) {
            const Json client =
                clients[static_cast<size_t>(id % static_cast<qint64>(clients.size()))];
            const QString code = QStringLiteral("CI-7-%1").arg(id);
            const QString number = id % 9 == 0    ? QStringLiteral("A-12")
                                   : id % 11 == 0 ? QStringLiteral("12A")
                                                  : QString::number(1 + id % 13);
            const Json session = 1 + id % 12;
            const Json remote = id % 5 == 0   ? Json(nullptr)
                                : id % 7 == 0 ? Json(0)
                                              : Json(1000 + id * 10);
            insert(QStringLiteral("cashier_invoices"),
                   orderRow(id, client, code, number, session, remote, 1 + id % 2, 1 + id % 20));
        }
        // A value that is not UTF-8, and one with a NUL in the middle: the
        // engine's LIKE reads the first by characters and the second up to
        // the NUL.
        exec(
            QStringLiteral("UPDATE cashier_invoices SET invoice_number = CAST(X'41D8A7A73132' AS "
                           "TEXT) WHERE id = 23"));
        exec(QStringLiteral(
            "UPDATE cashier_invoices SET code = CAST(X'43492D3132003939' AS TEXT) WHERE id = 24"));
    }

    Rows query(const QString& sql, const Params& params) { return rows(sql, params); }

    // Page after page of the list against the reference, for the filters a
    // screen can send; the count checked on every page.
    void expectSameAsReference(const QString& text) {
        OrderLocalService orders(db);
        const std::vector<std::optional<qint64>> branches{std::nullopt, 0, 1, 2};
        const std::vector<std::optional<qint64>> sessions{std::nullopt, 12, 3};
        const std::vector<std::pair<std::optional<QDateTime>, std::optional<QDateTime>>> dates{
            {std::nullopt, std::nullopt},
            {orderSearchDay(3), orderSearchDay(9)},
            {orderSearchDay(5), std::nullopt}};
        auto rowsOf = [this](const QString& sql, const Params& params) {
            return query(sql, params);
        };
        for (const auto& branch : branches)
            for (const auto& session : sessions)
                for (const auto& [from, to] : dates)
                    for (qint64 page : {0, 1, 2, 3, 8})
                        ASSERT_NO_FATAL_FAILURE(expectPageAsReference(orders, rowsOf, text, branch,
                                                                      session, from, to, page));
    }
};

class OrderSearchTest : public OrderSearchFixture,
                        public ::testing::WithParamInterface<OrderSearchCase> {};

TEST_P(OrderSearchTest, RowsOrderAndCountAreThoseOfTheListsStatements) {
    expectSameAsReference(GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    SearchTexts, OrderSearchTest,
    ::testing::Values(OrderSearchCase{"Empty", QString()},
                      OrderSearchCase{"Blanks", QStringLiteral("   ")},
                      OrderSearchCase{"Digit", QStringLiteral("1")},
                      OrderSearchCase{"TwelveTrimmed", QStringLiteral(" 12 ")},
                      OrderSearchCase{"PartOfCodesAndIds", QStringLiteral("7-1")},
                      OrderSearchCase{"RemoteIdPart", QStringLiteral("0")},
                      OrderSearchCase{"LowerCaseOfUpper", QStringLiteral("client")},
                      OrderSearchCase{"UpperCaseOfLower", QStringLiteral("SARA")},
                      OrderSearchCase{"NumberWithLetter", QStringLiteral("12a")},
                      OrderSearchCase{"Arabic", QStringLiteral("محمد")},
                      OrderSearchCase{"ArabicWithMarks", QStringLiteral("مُحَ")},
                      OrderSearchCase{"ArabicDigits", QStringLiteral("٠٥")},
                      OrderSearchCase{"AccentedNotFolded", QStringLiteral("élodie")},
                      OrderSearchCase{"AccentedSameCase", QStringLiteral("Élo")},
                      OrderSearchCase{"PercentAlone", QStringLiteral("%")},
                      OrderSearchCase{"UnderscoreAlone", QStringLiteral("_")},
                      OrderSearchCase{"UnderscoreInside", QStringLiteral("1_2")},
                      OrderSearchCase{"PercentInside", QStringLiteral("a%i")},
                      OrderSearchCase{"PercentAtEnd", QStringLiteral("100%")},
                      OrderSearchCase{"Quotes", QStringLiteral("\"quoted\" 'single'")},
                      OrderSearchCase{"JsonKey", QStringLiteral("\"name\":\"s")},
                      OrderSearchCase{"AfterTheNul", QStringLiteral("99")},
                      OrderSearchCase{"BeforeTheNul", QStringLiteral("CI-12")},
                      OrderSearchCase{"InsideBrokenText", QStringLiteral("12")},
                      OrderSearchCase{"NulInText",
                                      QString(reinterpret_cast<const QChar*>(u"1\u00002"), 3)},
                      OrderSearchCase{"NoMatch", QStringLiteral("zzz-not-there")}),
    [](const auto& info) { return std::string(info.param.name); });

// The copy follows every write: orders saved, numbered, uploaded and
// rewritten through this handle, rows written by another connection, and a
// delete of every row, which the update hook does not report.
class OrderSearchFreshnessTest : public OrderSearchFixture {};

TEST_F(OrderSearchFreshnessTest, TheCopyFollowsWritesFromThisHandleAndOthers) {
    const QString text = QStringLiteral("1");
    expectSameAsReference(text);

    exec(QStringLiteral("UPDATE cashier_invoices SET remote_id = 999111 WHERE id = 5"));
    exec(
        QStringLiteral("UPDATE cashier_invoices SET client = '{\"id\":9,\"name\":\"Renamed "
                       "1\",\"type\":\"individual\"}' WHERE id = 2"));
    exec(QStringLiteral("DELETE FROM cashier_invoices WHERE id IN (10, 11, 64)"));
    insert(QStringLiteral("cashier_invoices"),
           orderRow(200, R"({"id":9,"name":"new 1","type":"individual"})",
                    QStringLiteral("CI-7-200"), QStringLiteral("1"), 3, nullptr, 1, 4));
    // A write rolled back leaves nothing behind.
    EXPECT_THROW(test::await(db->transaction([](Tx& tx) {
                     tx.insert(QStringLiteral("cashier_invoices"),
                               Json{{"id", 300}, {"code", "CI-1"}, {"branch_id", 1}});
                     throw std::runtime_error("undone");
                 })),
                 std::runtime_error);
    expectSameAsReference(text);
    expectSameAsReference(QStringLiteral("999111"));

    {
        auto other = test::await(Database::open(db->path()));
        test::await(other->execute(
            QStringLiteral("UPDATE cashier_invoices SET code = 'X-1111' WHERE id = 7")));
        test::await(other->insert(
            QStringLiteral("cashier_invoices"),
            orderRow(10, R"({"id":9,"name":"back 1","type":"individual"})", QStringLiteral("CI-10"),
                     QStringLiteral("9"), 1, nullptr, 2, 2)));
    }
    expectSameAsReference(text);
    expectSameAsReference(QStringLiteral("X-11"));

    exec(QStringLiteral("DELETE FROM cashier_invoices"));
    expectSameAsReference(text);
    insert(QStringLiteral("cashier_invoices"),
           orderRow(1, R"({"id":9,"name":"only 1","type":"individual"})", QStringLiteral("CI-1"),
                    QStringLiteral("1"), 1, nullptr, 1, 4));
    expectSameAsReference(text);
}

// The copy made away from the worker takes the rows written while it was
// read, through this handle and through another connection, and the
// searches after it need no copy of their own unless another connection
// wrote.
TEST_F(OrderSearchFreshnessTest, TheCopyMadeAsideTakesTheWritesMadeMeanwhile) {
    OrderLocalService orders(db);
    const auto builds = [this] {
        return test::await(db->run([](Tx& tx) {
            return textIndexOf(tx, OrderLocalService::searchShape()).builds();
        }));
    };
    ASSERT_TRUE(test::await(orders.prepareSearch()));
    EXPECT_EQ(builds(), 1);
    expectSameAsReference(QStringLiteral("1"));
    EXPECT_EQ(builds(), 1);

    // A copy made anew (another connection wrote), with writes of this
    // handle queued right behind the warm-up's first job.
    auto other = test::await(Database::open(db->path()));
    test::await(other->execute(QStringLiteral("UPDATE cashier_invoices SET code = 'X-1111' WHERE id = 7")));
    QCoro::Task<bool> warming = orders.prepareSearch();
    QCoro::Task<ExecResult> renamed = db->execute(QStringLiteral(
        "UPDATE cashier_invoices SET client = '{\"id\":9,\"name\":\"Renamed 1\",\"type\":\"individual\"}' WHERE id = 2"));
    QCoro::Task<ExecResult> removed =
        db->execute(QStringLiteral("DELETE FROM cashier_invoices WHERE id IN (10, 64)"));
    QCoro::Task<ExecResult> added = db->insert(
        QStringLiteral("cashier_invoices"),
        orderRow(200, R"({"id":9,"name":"new 1","type":"individual"})", QStringLiteral("CI-7-200"),
                 QStringLiteral("1"), 3, nullptr, 1, 4));
    test::await(std::move(renamed));
    test::await(std::move(removed));
    test::await(std::move(added));
    EXPECT_TRUE(test::await(std::move(warming)));
    EXPECT_EQ(builds(), 2);
    expectSameAsReference(QStringLiteral("1"));
    expectSameAsReference(QStringLiteral("renamed"));
    expectSameAsReference(QStringLiteral("X-11"));
    EXPECT_EQ(builds(), 2);

    // Another connection's write while the copy is made: before the first
    // job it is in the copy, after it the rows read are not taken and the
    // search reads them again.
    test::await(other->execute(QStringLiteral("UPDATE cashier_invoices SET code = 'Y-2222' WHERE id = 8")));
    QCoro::Task<bool> again = orders.prepareSearch();
    test::await(other->execute(QStringLiteral("UPDATE cashier_invoices SET code = 'Z-3333' WHERE id = 9")));
    test::await(std::move(again));
    expectSameAsReference(QStringLiteral("Y-22"));
    expectSameAsReference(QStringLiteral("Z-33"));
}

// Keys far apart are read aside in several parts at once: each row is in
// the copy once, also at the ends of the key range, and the copy answers as
// the statements do.
TEST_F(OrderSearchFreshnessTest, ACopyReadInPartsHoldsEveryRowOnce) {
    exec(QStringLiteral("UPDATE cashier_invoices SET id = id * 1000000"));
    OrderLocalService orders(db);
    const auto held = [this] {
        return test::await(db->run([](Tx& tx) {
            const TextSearchIndex& index = textIndexOf(tx, OrderLocalService::searchShape());
            return std::pair<std::size_t, int>(index.rowCount(), index.builds());
        }));
    };
    ASSERT_TRUE(test::await(orders.prepareSearch()));
    EXPECT_EQ(held(), (std::pair<std::size_t, int>(64, 1)));
    expectSameAsReference(QStringLiteral("1"));
    expectSameAsReference(QString());

    // Written by another connection, so the copy is read aside again.
    {
        auto other = test::await(Database::open(db->path()));
        for (const qint64 id : {std::numeric_limits<qint64>::min(), qint64{-1},
                                std::numeric_limits<qint64>::max()})
            test::await(other->insert(
                QStringLiteral("cashier_invoices"),
                orderRow(id, R"({"id":9,"name":"far 1","type":"individual"})",
                         QStringLiteral("CI-far"), QStringLiteral("1"), 1, nullptr, 1, 4)));
    }
    ASSERT_TRUE(test::await(orders.prepareSearch()));
    EXPECT_EQ(held(), (std::pair<std::size_t, int>(67, 2)));
    expectSameAsReference(QStringLiteral("far"));
    expectSameAsReference(QString());
}

// A search typed as the screen opens, its warm-up just started, waits for
// the warm-up: it answers after the warm-up ended, and the copy the warm-up
// read is the one kept, not thrown away for one made on the worker.
TEST_F(OrderSearchFreshnessTest, ASearchTypedDuringTheWarmUpWaitsForIt) {
    OrderLocalService orders(db);
    bool warmed = false;
    bool ended = false;
    auto watch = [](QCoro::Task<bool> task, bool* out, bool* finished) -> QCoro::Task<> {
        *out = co_await std::move(task);
        *finished = true;
    };
    QCoro::Task<> warming = watch(orders.prepareSearch(), &warmed, &ended);
    const auto page = test::await(orders.getOrdersPaginated(
        std::nullopt, std::nullopt, 1, QStringLiteral("1"), std::nullopt, std::nullopt));
    EXPECT_TRUE(ended) << "the search answered before the warm-up ended";
    test::await(std::move(warming));
    EXPECT_TRUE(warmed) << "the warm-up's copy was not kept";
    EXPECT_FALSE(page.items.isEmpty());
    expectSameAsReference(QStringLiteral("1"));
}

// A search typed during the warm-up whose screen and service went before
// it ended still answers: it reads nothing of the service after its wait.
TEST_F(OrderSearchFreshnessTest, ASearchWhoseServiceWentDuringTheWarmUpStillAnswers) {
    OrderLocalService warmer(db);
    QCoro::Task<bool> warming = warmer.prepareSearch();
    auto asked = std::make_unique<OrderLocalService>(db);
    QCoro::Task<PaginationResultModel<CashierInvoiceModel>> searched = asked->getOrdersPaginated(
        std::nullopt, std::nullopt, 1, QStringLiteral("1"), std::nullopt, std::nullopt);
    asked.reset();
    EXPECT_TRUE(test::await(std::move(warming)));
    const auto page = test::await(std::move(searched));
    const auto reference = test::await(warmer.getOrdersPaginated(
        std::nullopt, std::nullopt, 1, QStringLiteral("1"), std::nullopt, std::nullopt));
    ASSERT_FALSE(page.items.isEmpty());
    ASSERT_EQ(page.items.size(), reference.items.size());
    for (qsizetype i = 0; i < page.items.size(); ++i) EXPECT_EQ(page.items[i].id, reference.items[i].id);
}

// A found row the record cannot be read from fails the list as the
// statements' page did, and the copy stays usable.
TEST_F(OrderSearchFreshnessTest, AnUnreadableRowOnThePageFailsTheListCleanly) {
    exec(QStringLiteral("UPDATE cashier_invoices SET creator_employee_id = NULL WHERE id = 63"));
    OrderLocalService orders(db);
    EXPECT_THROW(
        test::await(orders.getOrdersPaginated(
            std::nullopt, std::nullopt, 1, QStringLiteral("CI-7-63"), std::nullopt, std::nullopt)),
        std::exception);
    const auto page = test::await(orders.getOrdersPaginated(
        std::nullopt, std::nullopt, 1, QStringLiteral("CI-7-62"), std::nullopt, std::nullopt));
    ASSERT_EQ(page.items.size(), 1);
    EXPECT_EQ(page.items.first().id, 62);
}

// The copy is read once and then kept: a searched list after it reads only
// the page's rows, and the copy holds what its columns hold.
TEST_F(OrderSearchFreshnessTest, TheCopyIsReadOnceAndKept) {
    OrderLocalService orders(db);
    test::await(orders.getOrdersPaginated(1, std::nullopt, 1, QStringLiteral("1"), std::nullopt,
                                          std::nullopt));
    test::await(orders.getOrdersPaginated(2, std::nullopt, 2, QStringLiteral("sara"), std::nullopt,
                                          std::nullopt));
    const auto held = test::await(db->run([](Tx& tx) {
        TextIndexShape shape{
            QStringLiteral("cashier_invoices"),
            {QStringLiteral("client"), QStringLiteral("code"), QStringLiteral("invoice_number"),
             QStringLiteral("CAST(session_id AS TEXT)"), QStringLiteral("CAST(id AS TEXT)"),
             QStringLiteral("CAST(remote_id AS TEXT)")},
            QStringLiteral("branch_id"),
            QStringLiteral("session_id")};
        const TextSearchIndex& index = textIndexOf(tx, shape);
        return std::make_pair(index.builds(), index.rowCount());
    }));
    EXPECT_EQ(held.first, 1);
    EXPECT_EQ(held.second, 64u);
}

// A shop's year is hundreds of thousands of orders: the copy is then
// scanned in parts at once, and a page of long orders is read in parts too.
// Found rows, their order across the parts' seams, counts and an
// unreadable row are still those of the list's statements.
class LargeOrderSearchTest : public LocalDbTest {
protected:
    static constexpr qint64 kOrders = 40000;

    void SetUp() override {
        LocalDbTest::SetUp();
        exec(QStringLiteral(
                 "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                 "INSERT INTO cashier_invoices (id, code, invoice_number, open_at, created_at, "
                 "client, items, payment_methods, creator_employee_id, branch_id, session_id, "
                 "remote_id) SELECT i, 'CI-7-' || i, CAST(1 + i % 97 AS TEXT), "
                 "'2026-03-01T10:00:00', '2026-03-01T10:00:00.000', "
                 "CASE WHEN i % 13 = 0 THEN NULL ELSE '{\"id\":' || (i % 500) || "
                 "',\"name\":\"Client ' || (i % 500) || '\",\"phone\":\"05' || i || "
                 "'\",\"type\":\"individual\"}' END, '[]', '[]', 1, 1 + i % 2, "
                 "1 + i % 40, CASE WHEN i % 3 = 0 THEN NULL ELSE 100000 + i END FROM n"),
             {kOrders});
        // Rows the engine compares by characters and up to a NUL, in
        // several parts of the scan.
        for (qint64 id : {7001, 19999, 33333})
            exec(QStringLiteral("UPDATE cashier_invoices SET invoice_number = "
                                "CAST(X'41D8A7A73132' AS TEXT) WHERE id = ?"),
                 {id});
        exec(
            QStringLiteral("UPDATE cashier_invoices SET code = CAST(X'43492D3132003939' AS TEXT) "
                           "WHERE id = 24000"));
    }

    void expectSameAsReference(const QString& text, std::optional<qint64> branch) {
        OrderLocalService orders(db);
        const RowsOf rowsOf = [this](const QString& sql, const Params& params) {
            return rows(sql, params);
        };
        const qint64 count =
            orderReferencePage(text, branch, std::nullopt, std::nullopt, std::nullopt, 1, rowsOf)
                .count;
        const qint64 last = docs::pageCount(count, docs::PageCountRule::atLeastOne);
        for (qint64 page : {qint64{1}, last / 3, last / 2, last}) {
            if (page < 1) continue;
            ASSERT_NO_FATAL_FAILURE(expectPageAsReference(
                orders, rowsOf, text, branch, std::nullopt, std::nullopt, std::nullopt, page));
        }
    }
};

TEST_F(LargeOrderSearchTest, ThePartsFindWhatTheStatementsFindInTheirOrder) {
    for (const char* text : {"client 1", "7-3", "12", "99", "zzz"})
        for (std::optional<qint64> branch : {std::optional<qint64>{}, std::optional<qint64>{2}})
            expectSameAsReference(QString::fromUtf8(text), branch);
}

TEST_F(LargeOrderSearchTest, APageOfLongOrdersReadsAsAShortOne) {
    // Kilobytes of text on each of the newest orders: their page is read in
    // parts; one of them cannot be read and fails its page.
    exec(QStringLiteral("UPDATE cashier_invoices SET selected_price_type_key = "
                        "replace(hex(zeroblob(3000)), '0', 'k') WHERE id > ?"),
         {kOrders - 40});
    expectSameAsReference(QStringLiteral("CI-7-399"), std::nullopt);
    exec(QStringLiteral("UPDATE cashier_invoices SET creator_employee_id = NULL WHERE id = ?"),
         {kOrders - 3});
    OrderLocalService orders(db);
    EXPECT_THROW(
        test::await(orders.getOrdersPaginated(
            std::nullopt, std::nullopt, 1, QStringLiteral("CI-7-399"), std::nullopt, std::nullopt)),
        std::exception);
    const auto second = test::await(orders.getOrdersPaginated(
        std::nullopt, std::nullopt, 2, QStringLiteral("CI-7-399"), std::nullopt, std::nullopt));
    ASSERT_EQ(second.items.size(), 10);
    EXPECT_EQ(second.items.first().id, kOrders - 11);
    EXPECT_EQ(second.items.last().id, kOrders - 20);
}

}  // namespace

}  // namespace localtest
