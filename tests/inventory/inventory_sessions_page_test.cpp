// The stored counts list, a page at a time: its order across pages, its
// search (as QString::contains ignoring case, in SQL), the numbers that stay
// with each count, its line counts and the plan of its statements.
#include <SQLiteCpp/Database.h>

#include <QRegularExpression>
#include <ostream>

#include "inventory_fixture.h"
#include "support/statement_log.h"

namespace inventorytest {
namespace {

// Counts 1..45, the higher id the later start; 25 and 26 start at the same
// moment and stand on either side of the first page break. Odd ones are
// Sara's, even ones Omar's. Branches: 33 "50%_off", multiples of 5 "Éclair
// Café", other multiples of 7 Arabic, the rest Main (odd) or North (even).
// 10 has no code and 11 an empty one: both show their id.
class InventorySessionsPageTest : public InventoryTest {
protected:
    void SetUp() override {
        InventoryTest::SetUp();
        sql("INSERT INTO branches (id, name, active) VALUES (4, 'Éclair Café', 1), "
            "(5, 'الرياض الرئيسي', 1), (6, '50%_off', 1)");
        for (int i = 1; i <= 45; ++i) {
            const int minute = i == 26 ? 25 : i;
            const int branch = i == 33 ? 6 : i % 5 == 0 ? 4 : i % 7 == 0 ? 5 : i % 2 ? 1 : 2;
            const Json code = i == 10 ? Json() : i == 11 ? Json("") : Json(QStringLiteral("IS-7-%1").arg(i));
            sql("INSERT INTO inventory_sessions (id, employee_id, branch_id, start_date, end_date, status, code) "
                "VALUES (?, ?, ?, ?, ?, 'closed', ?)",
                {i, i % 2 ? 1 : 2, branch, startOf(minute), startOf(minute + 1), code});
        }
    }
    static QString startOf(int minute) {
        return QStringLiteral("2025-03-01T%1:%2:00.000")
            .arg(9 + minute / 60, 2, 10, QChar(u'0'))
            .arg(minute % 60, 2, 10, QChar(u'0'));
    }
    static QList<qint64> idsOf(const InventoryCubit& cubit) {
        QList<qint64> ids;
        for (const InventorySessionModel& s : cubit.sessions()) ids << s.id;
        return ids;
    }
};

struct SessionsPageCase {
    const char* name;
    const char* search;
    qint64 page;
    QList<qint64> ids;
    qint64 count;
    qint64 pages;
    qint64 shownPage;
};

void PrintTo(const SessionsPageCase& c, std::ostream* out) {
    *out << c.name;
}

QList<qint64> evenSessionIdsDown(qint64 from, qint64 downTo) {
    QList<qint64> out;
    for (qint64 i = from; i >= downTo; i -= 2) out << i;
    return out;
}

QList<qint64> sessionIdsDown(qint64 from, qint64 downTo) {
    QList<qint64> out;
    for (qint64 i = from; i >= downTo; --i) out << i;
    return out;
}

class SessionsPages : public InventorySessionsPageTest, public ::testing::WithParamInterface<SessionsPageCase> {};

TEST_P(SessionsPages, ShowTheirCountsInOrderWithTheirOwnNumbers) {
    const SessionsPageCase& c = GetParam();
    auto cubit = inventory();
    test::await(cubit->init());
    test::await(cubit->searchSessions(QString::fromUtf8(c.search)));
    test::await(cubit->loadSessions(c.page));
    EXPECT_EQ(idsOf(*cubit), c.ids);
    EXPECT_EQ(cubit->sessionsPage().count, c.count);
    EXPECT_EQ(cubit->sessionsPage().numberOfPages, c.pages);
    EXPECT_EQ(cubit->sessionsPage().page, c.shownPage);
    // The badge counts every stored count, and a count's number is its
    // place in the whole list: here its id.
    EXPECT_EQ(cubit->sessionsTotal(), 45);
    for (const InventorySessionModel& s : cubit->sessions()) EXPECT_EQ(cubit->numberOf(s.id), s.id);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SessionsPages,
    ::testing::Values(
        SessionsPageCase{"FirstPage", "", 1, sessionIdsDown(45, 26), 45, 3, 1},
        // 26 and 25 start together: the higher id first, once each.
        SessionsPageCase{"SecondPage", "", 2, sessionIdsDown(25, 6), 45, 3, 2},
        SessionsPageCase{"LastPage", "", 3, sessionIdsDown(5, 1), 45, 3, 3},
        SessionsPageCase{"PastTheLastPageIsTheLast", "", 9, sessionIdsDown(5, 1), 45, 3, 3},
        SessionsPageCase{"BeforeTheFirstPageIsTheFirst", "", 0, sessionIdsDown(45, 26), 45, 3, 1},
        SessionsPageCase{"EmployeeAcrossPages", "omar", 1, evenSessionIdsDown(44, 6), 22, 2, 1},
        SessionsPageCase{"EmployeeSecondPage", "OMAR", 2, {4, 2}, 22, 2, 2},
        SessionsPageCase{"TrimmedCode", "  is-7-4  ", 1, {45, 44, 43, 42, 41, 40, 4}, 7, 1, 1},
        // Case beyond ASCII, which LIKE would not fold.
        SessionsPageCase{"BranchWithAccents", "éCLAIR", 1, {45, 40, 35, 30, 25, 20, 15, 10, 5}, 9, 1, 1},
        SessionsPageCase{"ArabicBranch", "الرياض", 1, {42, 28, 21, 14, 7}, 5, 1, 1},
        // "%" and "_" are themselves, not LIKE's wildcards.
        SessionsPageCase{"PercentIsAPercent", "%", 1, {33}, 1, 1, 1},
        SessionsPageCase{"UnderscoreIsAnUnderscore", "_", 1, {33}, 1, 1, 1},
        // Without a code a count is found by its id, as it is shown.
        SessionsPageCase{"NoCodeIsTheId", "10", 1, {10}, 1, 1, 1},
        SessionsPageCase{"EmptyCodeIsTheId", "11", 1, {11}, 1, 1, 1},
        SessionsPageCase{"NothingMatches", "zzz", 1, {}, 0, 0, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// A count started while the list is open comes first on page 1 with the
// next number; the last count of page 1 moves to page 2.
TEST_F(InventorySessionsPageTest, ANewCountComesFirstAndPushesTheRestOn) {
    auto cubit = inventory();
    test::await(cubit->init());
    test::await(cubit->loadPage(2));
    EXPECT_EQ(idsOf(*cubit), sessionIdsDown(25, 6));
    test::await(cubit->startSession());
    ASSERT_TRUE(cubit->activeSession().has_value());
    const qint64 started = cubit->activeSession()->id;
    EXPECT_EQ(started, 46);
    EXPECT_EQ(cubit->sessionsPage().page, 1);
    EXPECT_EQ(idsOf(*cubit), sessionIdsDown(46, 27));
    EXPECT_EQ(cubit->numberOf(started), 46);
    EXPECT_EQ(cubit->sessionsTotal(), 46);
    test::await(cubit->loadPage(2));
    EXPECT_EQ(idsOf(*cubit), sessionIdsDown(26, 7));
    EXPECT_EQ(cubit->numberOf(26), 26);
    // Pages that do not exist are not asked for.
    test::await(cubit->loadPage(4));
    test::await(cubit->loadPage(0));
    EXPECT_EQ(cubit->sessionsPage().page, 2);
}

// A page that arrives after a newer search asked for another is dropped.
TEST_F(InventorySessionsPageTest, AnOvertakenPageIsDropped) {
    auto cubit = inventory();
    test::await(cubit->init());
    QList<qint64> pagesShown;
    QObject::connect(cubit.get(), &Cubit::changed, cubit.get(),
                     [&] { pagesShown << cubit->sessionsPage().page; });
    {
        DatabaseHold hold(db);
        auto older = cubit->loadPage(3);
        auto newer = cubit->searchSessions(QStringLiteral("north"));
        hold.release();
        test::await(std::move(older));
        test::await(std::move(newer));
    }
    EXPECT_EQ(pagesShown, QList<qint64>{1});
    EXPECT_EQ(cubit->sessionsSearchText(), "north");
    EXPECT_EQ(cubit->sessionsPage().page, 1);
    for (const InventorySessionModel& s : cubit->sessions()) EXPECT_EQ(s.branch.name, "North");
    EXPECT_FALSE(cubit->sessions().isEmpty());
}

// The reads of one page, as the engine saw them.
class InventorySessionsPlanTest : public InventorySessionsPageTest {
protected:
    QStringList statementsOf(const std::function<void()>& call) {
        test::StatementLog trace;
        test::await(db->run([&trace](Tx& tx) {
            sqlite3_trace_v2(tx.connection().getHandle(), SQLITE_TRACE_STMT, &test::StatementLog::onTrace, &trace);
        }));
        call();
        test::await(db->run([](Tx& tx) { sqlite3_trace_v2(tx.connection().getHandle(), 0, nullptr, nullptr); }));
        return trace.take();
    }
    QStringList planOf(const QString& statement) {
        QStringList details;
        for (const Json& row : rows(QStringLiteral("EXPLAIN QUERY PLAN ") + statement))
            details << QString::fromStdString(row["detail"].get<std::string>());
        return details;
    }
};

// Each page reads its lines' numbers in one grouped query of that page's
// counts, found by the line table's index.
TEST_F(InventorySessionsPlanTest, APageReadsItsLineCountsInOneGroupedQuery) {
    sql("INSERT INTO inventory_session_items (inventory_session_id, product_variable_id, old_quantity, "
        "new_quantity, difference, is_uploaded) VALUES (26, 11, 5, 4, -1, 0), (25, 11, 5, 5, 0, 0), "
        "(25, 12, 1, 2, 1, 0), (1, 21, 9, 1, -8, 0)");
    auto cubit = inventory();
    test::await(cubit->init());
    const QStringList statements = statementsOf([&] { test::await(cubit->loadPage(2)); });
    EXPECT_EQ(cubit->itemsCountOf(25), 2);
    EXPECT_EQ(cubit->itemsCountOf(6), 0);
    EXPECT_EQ(cubit->itemCounts().size(), 1);
    const QStringList counts = statements.filter(QRegularExpression(
        QStringLiteral("COUNT\\(\\*\\) AS count FROM inventory_session_items\\b"), QRegularExpression::CaseInsensitiveOption));
    ASSERT_EQ(counts.size(), 1) << statements.join('\n').toStdString();
    EXPECT_TRUE(counts[0].contains(QStringLiteral("GROUP BY"))) << counts[0].toStdString();
    for (const QString& detail : planOf(counts[0]))
        EXPECT_FALSE(detail.startsWith(QStringLiteral("SCAN"))) << detail.toStdString();
}

// The page is read in the start-date index's order, so the engine stops after
// the page instead of sorting every count; each count's number reads a range
// of that index rather than every count. Searched or not.
TEST_F(InventorySessionsPlanTest, ThePageWalksTheStartIndexInOrder) {
    auto cubit = inventory();
    test::await(cubit->init());
    for (const char* search : {"", "omar"}) {
        test::await(cubit->searchSessions(QString::fromUtf8(search)));
        const QStringList statements = statementsOf([&] { test::await(cubit->loadSessions(2)); });
        const QStringList pages = statements.filter(QStringLiteral("ORDER BY s.start_date DESC"));
        ASSERT_EQ(pages.size(), 1) << search << "\n" << statements.join('\n').toStdString();
        const QStringList plan = planOf(pages[0]);
        const QString text = plan.join('\n');
        EXPECT_FALSE(text.contains(QStringLiteral("TEMP B-TREE"))) << search << "\n" << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("SCAN s USING INDEX idx_inventory_sessions_start")))
            << search << "\n" << text.toStdString();
        EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("SEARCH n USING (COVERING )?INDEX idx_inventory_sessions_start"))))
            << search << "\n" << text.toStdString();
    }
}

}  // namespace
}  // namespace inventorytest
