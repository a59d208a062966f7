// The cashier screen reads the category counts an earlier run kept in the
// file, which holds whatever was written to it: texts, reals, numbers past
// 64 bits, negative counts, rows missing or twice, a table of another shape.
// A branch whose rows read as counts shows them; any other is counted anew
// from the products, and never crashes the reading.
#include <gtest/gtest.h>

#include <QList>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "app/data/database/app_database.h"
#include "app/services/local/category_local_service.h"
#include "fuzz.h"
#include "support/test_helpers.h"

namespace {

const QString kKeptCountsReferenceSql = QStringLiteral(
    "SELECT c.id AS category_id, COUNT(DISTINCT pv.product_id) AS product_count "
    "FROM categories c LEFT JOIN products p ON p.category_id = c.id "
    "LEFT JOIN product_variables pv ON pv.product_id = p.id AND pv.branch_id = ? "
    "GROUP BY c.id ORDER BY c.sort ASC");
// Without column types, so each value keeps the kind it was written as.
const QString kKeptCountsTableSql = QStringLiteral(
    "CREATE TABLE category_counts (branch_id, category_id, product_count, "
    "PRIMARY KEY (branch_id, category_id))");
const QString kKeptCountRowSql = QStringLiteral(
    "INSERT INTO category_counts (branch_id, category_id, product_count) VALUES (?, ?, ?)");

using KeptCounts = QList<std::pair<qint64, qint64>>;

// How the kept rows of the branch were damaged.
enum class KeptDamage { None, Unsure, Recount };

class CategoryCountsFuzz : public ::testing::Test {
protected:
    void SetUp() override {
        path = dir.file(QStringLiteral("app_database.db"));
        db = test::await(AppDatabase::openAt(path));
        test::await(db->transaction([](Tx& tx) {
            for (int c = 1; c <= 4; ++c)
                tx.execute(QStringLiteral("INSERT INTO categories (id, name_ar, name_en, sort) "
                                          "VALUES (?, 'c', 'c', ?)"),
                           {c, 5 - c});
            for (int p = 1; p <= 30; ++p) {
                tx.execute(QStringLiteral(
                               "INSERT INTO products (id, name_ar, name_en, barcode, category_id, "
                               "unit_measure_id) VALUES (?, 'p', 'p', ?, ?, 1)"),
                           {p, std::to_string(p), p == 30 ? Json("x") : Json(1 + p % 4)});
                tx.execute(QStringLiteral("INSERT INTO product_variables (product_id, branch_id, "
                                          "name_ar, name_en) VALUES (?, ?, 'v', 'v')"),
                           {p, 1 + p % 3});
            }
        }));
    }

    void exec(const QString& sql, const Params& params = {}) {
        test::await(db->execute(sql, params));
    }

    KeptCounts reference(qint64 branch) {
        KeptCounts out;
        for (const Json& row : test::await(db->query(kKeptCountsReferenceSql, {branch})))
            out.append({row["category_id"].get<qint64>(), row["product_count"].get<qint64>()});
        return out;
    }

    // As a new run of the program shows them.
    KeptCounts newRunCounts(qint64 branch) {
        auto run = test::await(AppDatabase::openAt(path));
        CategoryLocalService categories(run);
        KeptCounts out;
        for (const CategoryWithProductCount& c :
             test::await(categories.getCategoriesWithProductCount(branch)))
            out.append({c.categoryId, c.productCount});
        return out;
    }

    // Sound counts of some categories (other than those of the products)
    // kept for the branch, then maybe damaged.
    std::pair<KeptCounts, KeptDamage> keep(fuzz::Gen& gen, qint64 branch) {
        std::map<qint64, qint64> kept;
        for (qint64 c = 1; c <= 4; ++c)
            if (gen.chance(60)) {
                kept[c] = gen.range(0, 4) == 0 ? gen.range(1000, 1LL << 62) : gen.range(0, 500);
                exec(kKeptCountRowSql, {branch, c, kept[c]});
            }
        exec(kKeptCountRowSql, {branch, nullptr, static_cast<qint64>(kept.size())});
        KeptCounts asKept;
        for (qint64 c : {4, 3, 2, 1}) asKept.append({c, kept.count(c) ? kept[c] : 0});
        const qint64 some = kept.empty() ? 0 : kept.begin()->first;
        const Params where{branch, some};
        const QString row = QStringLiteral(" WHERE branch_id = ? AND category_id = ?");
        const QString mark = QStringLiteral(" WHERE branch_id = ? AND category_id IS NULL");
        KeptDamage damage = KeptDamage::Recount;
        switch (gen.range(0, 9)) {
            case 0:
            case 1: damage = KeptDamage::None; break;
            case 2: exec(QStringLiteral("DELETE FROM category_counts") + mark, {branch}); break;
            case 3:
                exec(kKeptCountRowSql, {branch, nullptr, static_cast<qint64>(kept.size())});
                break;
            case 4:
                exec(
                    QStringLiteral("UPDATE category_counts SET product_count = product_count + ?") +
                        mark,
                    {gen.chance(50) ? 1 : -1, branch});
                break;
            case 5:
                // A count that is not one: negative, a real, a text.
                if (kept.empty()) return {asKept, KeptDamage::None};
                exec(QStringLiteral("UPDATE category_counts SET product_count = ?") + row,
                     {gen.pick(std::vector<Json>{-1, -(1LL << 62), 2.5, 1e300, "5", "abc",
                                                 Json::array({1})}),
                      branch, some});
                break;
            case 6:
                if (kept.empty()) return {asKept, KeptDamage::None};
                exec(QStringLiteral("UPDATE category_counts SET category_id = ?") + row,
                     {gen.pick(std::vector<Json>{"1", 1.0 * some, "x", 0.5}), branch, some});
                break;
            case 7:
                // A row the listed number does not know of.
                exec(kKeptCountRowSql, {branch, 99, 1});
                break;
            default: {
                // Any value in any column of one of the branch's rows: it may
                // still read as a count, of another number.
                const char* column =
                    gen.pick(std::vector<const char*>{"category_id", "product_count"});
                const bool onMark = kept.empty() || gen.chance(30);
                try {
                    exec(QStringLiteral("UPDATE category_counts SET %1 = ?")
                                 .arg(QLatin1String(column)) +
                             (onMark ? mark : row),
                         onMark ? Params{fuzz::hostile(gen), branch}
                                : Params{fuzz::hostile(gen), branch, some});
                } catch (const DatabaseError&) {
                    // The key of another row: nothing was written.
                }
                return {keptAsRead(branch), KeptDamage::Unsure};
            }
        }
        return {asKept, damage};
    }

    // The branch's kept counts as they would show if they read as counts.
    KeptCounts keptAsRead(qint64 branch) {
        std::map<qint64, qint64> kept;
        for (const Json& row : test::await(db->query(
                 QStringLiteral("SELECT category_id, product_count FROM category_counts WHERE "
                                "branch_id = ? AND typeof(category_id) = 'integer' AND "
                                "typeof(product_count) = 'integer'"),
                 {branch})))
            kept[row["category_id"].get<qint64>()] = row["product_count"].get<qint64>();
        KeptCounts out;
        for (qint64 c : {4, 3, 2, 1}) out.append({c, kept.count(c) ? kept[c] : 0});
        return out;
    }

    test::TempDir dir;
    QString path;
    std::shared_ptr<Database> db;
};

TEST_F(CategoryCountsFuzz, KeptRowsShowAsKeptOrAreCountedAnew) {
    constexpr std::uint64_t seed = 2917;
    int shownAsKept = 0;
    int countedAnew = 0;
    fuzz::run("kept category counts", seed, 120, [&](fuzz::Gen& gen, int iteration) {
        const std::string where = fuzz::where("kept category counts", seed, iteration);
        const qint64 branch = gen.range(1, 3);
        exec(QStringLiteral("DROP TABLE category_counts"));
        const bool shaped = !gen.chance(8);
        exec(shaped ? kKeptCountsTableSql
                    : QStringLiteral("CREATE TABLE category_counts (branch_id, category_id)"));
        // Rows of other branches, of any values, are none of its concern.
        for (int i = gen.range(0, 3); i > 0 && shaped; --i) {
            try {
                exec(kKeptCountRowSql, {gen.chance(50) ? Json(branch + 10) : Json("1 "),
                                        fuzz::hostile(gen), fuzz::hostile(gen)});
            } catch (const DatabaseError&) {
            }
        }
        const auto [asKept, damage] =
            shaped ? keep(gen, branch) : std::pair<KeptCounts, KeptDamage>{{}, KeptDamage::Recount};
        const KeptCounts fresh = reference(branch);
        const KeptCounts shown = newRunCounts(branch);
        switch (damage) {
            case KeptDamage::None: ASSERT_EQ(shown, asKept) << where; break;
            case KeptDamage::Recount: ASSERT_EQ(shown, fresh) << where; break;
            case KeptDamage::Unsure: ASSERT_TRUE(shown == fresh || shown == asKept) << where; break;
        }
        (shown == asKept && asKept != fresh ? shownAsKept : countedAnew) += 1;
        // A branch counted anew keeps sound counts for the next run.
        ASSERT_EQ(newRunCounts(branch), shown) << where << ", the run after";
    });
    EXPECT_GT(shownAsKept, 10);
    EXPECT_GT(countedAnew, 10);
}

}  // namespace
