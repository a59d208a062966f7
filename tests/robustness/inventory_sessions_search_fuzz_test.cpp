// The stored counts list reads whatever the file holds in the searched texts
// (bytes that are not UTF-8, NULs, cased letters beyond ASCII, LIKE's
// wildcards, no code at all) and answers searches of any text. Against random
// counts, employees and branches it gives exactly the counts, order, pages
// and numbers that reading every count and testing it with
// QString::contains ignoring case would give.
#include <gtest/gtest.h>

#include <QHash>
#include <algorithm>
#include <limits>

#include "app/data/database/app_database.h"
#include "app/services/local/inventory_session_local_service.h"
#include "fuzz.h"
#include "support/test_helpers.h"

namespace {

std::string inventoryFuzzPiece(fuzz::Gen& gen, int maxLength) {
    static const std::vector<std::string> pieces{
        "%", "_", "a", "A", "b", "B", "i", "I", "1", "0", "-", " ", "IS-7-",
        // م, ح, é, É, ß, Σ, σ, ς, €, an emoji
        "\xD9\x85", "\xD8\xAD", "\xC3\xA9", "\xC3\x89", "\xC3\x9F", "\xCE\xA3", "\xCF\x83",
        "\xCF\x82", "\xE2\x82\xAC", "\xF0\x9F\x98\x80",
        // a NUL and broken UTF-8
        std::string(1, '\0'), "\xD8", "\xA7", "\xFF", "\xC0\x80"};
    std::string out;
    const auto n = gen.range(0, maxLength);
    for (std::int64_t i = 0; i < n; ++i) out += gen.pick(pieces);
    return out;
}

struct FuzzCount {
    qint64 id = 0;
    std::string start;
    QString shownCode;
    qint64 employee = 0;
    qint64 branch = 0;
};

TEST(InventorySessionsSearchFuzz, PagesAreThoseOfReadingAndTestingEveryCount) {
    test::TempDir dir;
    auto db = test::await(AppDatabase::openAt(dir.file(QStringLiteral("app_database.db"))));
    InventorySessionLocalService service(db);
    int matchedSome = 0;
    fuzz::run("inventory sessions search", 4646, 150, [&](fuzz::Gen& gen, int iteration) {
        test::await(db->execute(QStringLiteral("DELETE FROM inventory_sessions")));
        test::await(db->execute(QStringLiteral("DELETE FROM employees")));
        test::await(db->execute(QStringLiteral("DELETE FROM branches")));
        // Ids 1..3 of each exist; 4 does not, so its counts are not listed.
        QHash<qint64, QString> employees;
        QHash<qint64, QString> branches;
        for (qint64 id = 1; id <= 3; ++id) {
            const std::string employee = inventoryFuzzPiece(gen, 5);
            const std::string branch = inventoryFuzzPiece(gen, 5);
            test::await(db->execute(
                QStringLiteral("INSERT INTO employees (id, name, email, password, job_employee_id) "
                               "VALUES (?, ?, 'e@x.test', 'digest', 1)"),
                {id, employee}));
            test::await(db->execute(
                QStringLiteral("INSERT INTO branches (id, name, active) VALUES (?, ?, 1)"),
                {id, branch}));
            employees.insert(id, QString::fromStdString(employee));
            branches.insert(id, QString::fromStdString(branch));
        }
        std::vector<FuzzCount> listed;
        const auto n = gen.range(0, 30);
        for (qint64 id = 1; id <= n; ++id) {
            FuzzCount c;
            c.id = id;
            // Few distinct starts, so that many counts share one.
            c.start = "2025-03-0" + std::to_string(gen.range(1, 4)) + "T09:00:00.000";
            c.employee = gen.range(1, 4);
            c.branch = gen.range(1, 4);
            Json code;
            if (gen.chance(80)) code = inventoryFuzzPiece(gen, 4);
            test::await(db->execute(
                QStringLiteral("INSERT INTO inventory_sessions (id, employee_id, branch_id, "
                               "start_date, status, code) VALUES (?, ?, ?, ?, 'closed', ?)"),
                {id, c.employee, c.branch, c.start, code}));
            const QString stored = code.is_string() ? QString::fromStdString(code.get<std::string>()) : QString();
            c.shownCode = stored.isEmpty() ? QString::number(id) : stored;
            if (c.employee <= 3 && c.branch <= 3) listed.push_back(c);
        }
        std::sort(listed.begin(), listed.end(), [](const FuzzCount& a, const FuzzCount& b) {
            return a.start != b.start ? a.start > b.start : a.id > b.id;
        });
        const QString search = QString::fromStdString(inventoryFuzzPiece(gen, 3));
        const QString needle = search.trimmed();
        std::vector<FuzzCount> matched;
        for (const FuzzCount& c : listed)
            if (needle.isEmpty() || c.shownCode.contains(needle, Qt::CaseInsensitive) ||
                branches.value(c.branch).contains(needle, Qt::CaseInsensitive) ||
                employees.value(c.employee).contains(needle, Qt::CaseInsensitive))
                matched.push_back(c);
        // Now and then a size or page at the ends of the numbers.
        constexpr qint64 kHuge = std::numeric_limits<qint64>::max();
        const qint64 askedSize = gen.chance(5) ? (gen.chance(50) ? kHuge : -kHuge) : gen.range(1, 8);
        const qint64 page = gen.chance(5) ? (gen.chance(50) ? kHuge : -kHuge) : gen.range(0, 6);
        const InventorySessionsPage answer = test::await(service.getSessionsPage(page, search, askedSize));
        const qint64 pageSize =
            std::clamp<qint64>(askedSize, 1, InventorySessionLocalService::kMaxSessionsPageSize);

        const std::string at = fuzz::where("inventory sessions search", 4646, iteration);
        const qint64 pages = (qint64(matched.size()) + pageSize - 1) / pageSize;
        const qint64 shown = std::clamp<qint64>(page, 1, std::max<qint64>(pages, 1));
        ASSERT_EQ(answer.total, qint64(listed.size())) << at;
        ASSERT_EQ(answer.pagination.count, qint64(matched.size())) << at;
        ASSERT_EQ(answer.pagination.numberOfPages, pages) << at;
        ASSERT_EQ(answer.pagination.page, shown) << at;
        QList<qint64> expected;
        for (qint64 i = (shown - 1) * pageSize; i < std::min<qint64>(shown * pageSize, matched.size()); ++i)
            expected << matched[std::size_t(i)].id;
        QList<qint64> got;
        for (const InventorySessionModel& s : answer.pagination.items) {
            got << s.id;
            // The number is the count's place in the whole list, oldest 1.
            const auto place = std::find_if(listed.begin(), listed.end(),
                                            [&s](const FuzzCount& c) { return c.id == s.id; });
            ASSERT_NE(place, listed.end()) << at;
            EXPECT_EQ(answer.numbers.value(s.id), qint64(listed.end() - place)) << at;
            EXPECT_EQ(s.displayCode(), place->shownCode) << at;
        }
        ASSERT_EQ(got, expected) << at << " search " << search.toStdString();
        if (!needle.isEmpty() && !matched.empty()) ++matchedSome;
    });
    // Searches that found something, not only empty answers.
    EXPECT_GT(matchedSome, 20);
}

}  // namespace
