/*
 * Compares the product searches and category counts of the local services with plain SQL run on
 * the same database. The fixture opens one temporary database; each iteration makes random writes
 * through it, checks the category counts, then runs three searches, each as a sale page, a list
 * page and a total. The expected ids come from the statements below, so a change to what a service
 * returns must be matched there. Counts are checked with the index on and then off.
 */
#include <gtest/gtest.h>

#include <QList>
#include <optional>
#include <string>
#include <vector>

#include "app/data/database/app_database.h"
#include "app/services/local/category_local_service.h"
#include "app/services/local/local_service_helpers.h"
#include "app/services/local/product_local_service.h"
#include "app/services/local/product_search_index.h"
#include "fuzz.h"
#include "support/test_helpers.h"

// The product searches answer from an index in memory built from whatever
// the downloaded products hold: texts of any bytes (broken UTF-8, NULs,
// letters in both cases, LIKE's wildcards), BLOBs, numbers, odd categories.
// Between random writes (one row, many rows in one statement, a row's key),
// every search gives the rows of the LIKE statements the index stands for,
// in their order, and the category counts are those of the join they stand
// for, whether the index was patched, built again or not used.

namespace {

// The placeholders are positional: pattern, pattern, plain text, category, category. The barcode
// must equal the whole text here. Category -1 lets every product through, while NULL makes both
// comparisons NULL and so gives no rows.
const QString kFuzzSaleSql = QStringLiteral(
    "SELECT p.id FROM products p "
    "WHERE (p.name_ar LIKE ? OR p.name_en LIKE ? OR barcode = ?) "
    "AND p.is_available_for_purchase = true "
    "AND (p.category_id = ? OR ? = -1)");
// EXISTS keeps a product with two variables in the branch to a single row, where a join would
// repeat it.
const QString kFuzzBranchCondition = QStringLiteral(
    " AND EXISTS (SELECT 1 FROM product_variables pv WHERE pv.product_id = p.id AND pv.branch_id = ?)");
// The branch test sits in the join and not in a WHERE, so a category without products in the
// branch still appears, with 0. DISTINCT counts a product with two variables in the branch once.
const QString kFuzzCategoryCountSql = QStringLiteral(
    "SELECT c.id AS category_id, c.name_ar, c.name_en, "
    "COUNT(DISTINCT pv.product_id) AS product_count FROM categories c "
    "LEFT JOIN products p ON p.category_id = c.id "
    "LEFT JOIN product_variables pv ON pv.product_id = p.id AND pv.branch_id = ? "
    "GROUP BY c.id ORDER BY c.sort ASC");
// Many products in one statement, their texts from the pieces above.
const QString kFuzzBulkProductsSql = QStringLiteral(
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?1) "
    "INSERT OR REPLACE INTO products (id, name_ar, name_en, sku, barcode, category_id, "
    "is_available_for_purchase, unit_measure_id) "
    "SELECT 1000 + i * ?2, ?3 || i, CASE WHEN i % 2 THEN ?4 ELSE ?3 END, 's', '12' || i, "
    "1 + i % 3, i % 5 != 0, 1 FROM n");
// Unlike the sale search, the list matches part of a barcode, looks at the sku too and does not
// ask whether the product is available.
const QString kFuzzListCondition =
    QStringLiteral("(p.name_ar LIKE ? OR p.name_en LIKE ? OR p.sku LIKE ? OR p.barcode LIKE ?)");

// Pieces the stored texts are made of: each reads differently to LIKE.
const std::vector<std::string>& fuzzTextPieces() {
    // Joining pieces can also make new characters: "\xC3" followed by "\x80" is valid UTF-8 for
    // U+00C0. The NUL needs its explicit length, since a plain C string would end before it.
    static const std::vector<std::string> pieces{
        "a", "A", "b", "ab", "AB", "\xC3\xA4", "\xC3\x84", "%", "_", "\xD9\x82", "\xD9\x87",
        "\xD9\x82\xD9\x87", " ", "1", "12", "0", "\x80", "\xC2\x80", "\xED\xA0\x80",
        "\xEF\xBF\xBD", "\xEF\xBF\xBE", std::string("\0", 1), "\xC3", "\xF0\x9F\x98\x80"};
    return pieces;
}

std::string fuzzText(fuzz::Gen& gen, int maxPieces) {
    std::string out;
    const auto n = gen.range(0, maxPieces);
    for (std::int64_t i = 0; i < n; ++i) out += gen.pick(fuzzTextPieces());
    return out;
}

// A stored value: mostly text of any bytes (bound as bytes, kept as TEXT
// unless `blob`), sometimes a number.
Json fuzzStored(fuzz::Gen& gen) {
    if (gen.chance(5)) return Json(gen.range(-5, 120));
    const std::string text = fuzzText(gen, 6);
    // No bytes bind as NULL.
    if (text.empty()) return Json("");
    return Json::binary(std::vector<std::uint8_t>(text.begin(), text.end()));
}

// The searched text, as the screens hand it over: a valid QString.
QString fuzzSearch(fuzz::Gen& gen) {
    // SQLite's built-in LIKE folds case for ASCII letters only, so "a" finds "A" but "ä" does not
    // find "Ä". Both pairs are here to catch an index that folds more or less than that.
    static const std::vector<QString> pieces{
        QStringLiteral("a"),  QStringLiteral("A"),       QStringLiteral("ab"),
        QStringLiteral("Ab"), QStringLiteral("ä"),       QStringLiteral("Ä"),
        QStringLiteral("%"),  QStringLiteral("_"),       QStringLiteral("ق"),
        QStringLiteral("قه"), QStringLiteral(" "),       QStringLiteral("1"),
        QStringLiteral("12"), QString(QChar(0x80)),      QString(QChar(0xFFFD)),
        QString(QChar(0xFFFE)), QString(QChar(0)),       QStringLiteral("😀")};
    QString out;
    const auto n = gen.range(0, 4);
    for (std::int64_t i = 0; i < n; ++i) out += gen.pick(pieces);
    return out;
}

// Holds the database shared by the writes and the checks. writeProduct replaces one product with
// its variables, writeMany changes rows in bulk or moves keys, and expectCategoryCounts and ids
// serve the comparisons.
class ProductSearchFuzz : public ::testing::Test {
protected:
    void SetUp() override {
        db = test::await(AppDatabase::openAt(dir.file("app_database.db")));
        // Category 1 gets sort 3 and category 3 gets sort 1, so the order by sort is the reverse
        // of the order by id and a result in id order fails.
        for (int c = 1; c <= 3; ++c)
            test::await(db->execute(
                QStringLiteral("INSERT INTO categories (id, name_ar, name_en, sort) VALUES (?, 'c', 'c', ?)"),
                {c, 4 - c}));
    }

    void writeProduct(fuzz::Gen& gen, qint64 id) {
        // The category "x" is none of the three that exist, so such a product must be left out of
        // every category's count.
        const Json category = gen.chance(10) ? Json("x") : Json(gen.range(1, 3));
        const Json available = gen.chance(10) ? Json("1") : Json(gen.range(0, 1));
        // The order here fixes ?1 to ?7, and the four flags pushed below become ?8 to ?11, one for
        // each text column from name_ar to barcode. Numbered parameters let the SQL use a value
        // twice.
        Params params{id,
                      fuzzStored(gen),
                      fuzzStored(gen),
                      gen.chance(10) ? Json(nullptr) : fuzzStored(gen),
                      fuzzStored(gen),
                      category,
                      available};
        // Now and then a text column keeps the bytes as a BLOB.
        for (int column = 0; column < 4; ++column) params.push_back(gen.chance(8) ? 1 : 0);
        test::await(db->execute(
            QStringLiteral(
                "INSERT OR REPLACE INTO products (id, name_ar, name_en, sku, barcode, category_id, "
                "is_available_for_purchase, unit_measure_id) VALUES (?1, "
                "CASE WHEN ?8 = 1 THEN ?2 ELSE CAST(?2 AS TEXT) END, "
                "CASE WHEN ?9 = 1 THEN ?3 ELSE CAST(?3 AS TEXT) END, "
                "CASE WHEN ?10 = 1 THEN ?4 ELSE CAST(?4 AS TEXT) END, "
                "CASE WHEN ?11 = 1 THEN ?5 ELSE CAST(?5 AS TEXT) END, ?6, ?7, 1)"),
            params));
        // Clears the variables of an earlier product with this id, so that it ends up with just
        // the 0 to 2 inserted below. Both of those may fall in the same branch.
        test::await(db->execute(QStringLiteral("DELETE FROM product_variables WHERE product_id = ?"),
                                {id}));
        const auto variables = gen.range(0, 2);
        for (std::int64_t v = 0; v < variables; ++v)
            test::await(db->execute(
                QStringLiteral("INSERT INTO product_variables (product_id, branch_id, name_ar, "
                               "name_en) VALUES (?, ?, 'v', 'v')"),
                {id, gen.range(1, 3)}));
    }

    // A write of many rows or of a row's key, as a download or an edit makes.
    void writeMany(fuzz::Gen& gen) {
        // Only the bulk insert uses n. It is drawn before the switch, so every case consumes the
        // same first random number.
        const auto n = gen.range(1, 320);
        switch (gen.range(0, 6)) {
            case 0:
                // With n = 3 and a step of 2 this writes ids 1002, 1004 and 1006 with barcodes
                // 121, 122 and 123. Ids from 1000 up keep these rows apart from the single writes,
                // which use 1 to 80.
                test::await(db->execute(kFuzzBulkProductsSql,
                                        {n, gen.range(1, 2), fuzzStored(gen), fuzzStored(gen)}));
                // Product 1004 is divisible by 4 and gets a variable in branch 1 + 1004 % 3 = 3.
                // Running this case again adds further variables to the same products.
                test::await(db->execute(QStringLiteral(
                    "INSERT INTO product_variables (product_id, branch_id, name_ar, name_en) "
                    "SELECT id, 1 + id % 3, 'v', 'v' FROM products WHERE id >= 1000 AND id % 4 = 0")));
                break;
            case 1:
                // A divisor of 1 rewrites every product. A name_en that is NULL stays NULL,
                // because || with NULL gives NULL.
                test::await(db->execute(
                    QStringLiteral("UPDATE products SET name_en = name_en || ?, barcode = ? "
                                   "WHERE id % ? = 0"),
                    {fuzzStored(gen), fuzzStored(gen), gen.range(1, 7)}));
                break;
            case 2:
                // Touches every variable but no column that the compared statements read, so the
                // answers must stay as they were.
                test::await(db->execute(QStringLiteral(
                    "UPDATE product_variables SET stock_quantity = coalesce(stock_quantity, 0) + 1")));
                break;
            case 3:
                test::await(db->execute(
                    QStringLiteral("DELETE FROM products WHERE id >= 1000 AND id % ? = 0"),
                    {gen.range(1, 5)}));
                break;
            case 4:
                // Moves a product to another key. If the new id is taken, OR IGNORE leaves both
                // rows as they were.
                test::await(db->execute(QStringLiteral("UPDATE OR IGNORE products SET id = ? WHERE id = ?"),
                                        {gen.range(1, 90), gen.range(1, 90)}));
                break;
            case 5:
                // When the offset lies past the last variable, the subquery gives NULL, which
                // equals no id, and nothing is changed.
                test::await(db->execute(
                    QStringLiteral("UPDATE OR IGNORE product_variables SET id = id + ? WHERE id = "
                                   "(SELECT id FROM product_variables ORDER BY id LIMIT 1 OFFSET ?)"),
                    {gen.range(1, 400), gen.range(0, 40)}));
                break;
            default:
                // Hands a variable to another product and branch. The product may not exist, or
                // may be "x", and then the variable must count for no category.
                test::await(db->execute(
                    QStringLiteral("UPDATE product_variables SET product_id = ?, branch_id = ? WHERE id = "
                                   "(SELECT id FROM product_variables ORDER BY id LIMIT 1 OFFSET ?)"),
                    {gen.chance(10) ? Json("x") : Json(gen.range(1, 90)), gen.range(1, 3),
                     gen.range(0, 40)}));
                break;
        }
    }

    void expectCategoryCounts(qint64 branch, const std::string& where) {
        QList<CategoryWithProductCount> expected;
        for (const Json& row : test::await(db->query(kFuzzCategoryCountSql, {branch})))
            expected.append(CategoryWithProductCount::fromJson(row));
        CategoryLocalService categories(db);
        ASSERT_EQ(test::await(categories.getCategoriesWithProductCount(branch)), expected)
            << where << " counts, branch " << branch;
        // The switch is static, not part of this service. It is turned back on before the
        // assertion, because a failing ASSERT returns at once and would leave the index off for
        // later checks.
        ProductSearchIndex::setUsed(false);
        const auto withoutIndex = test::await(categories.getCategoriesWithProductCount(branch));
        ProductSearchIndex::setUsed(true);
        ASSERT_EQ(withoutIndex, expected) << where << " counts without the index, branch " << branch;
    }

    // Keeps the order of the rows, so comparing two lists checks the sorting as well as the
    // matches.
    QList<qint64> ids(const Rows& rows) {
        QList<qint64> out;
        for (const Json& row : rows) out.append(row["id"].get<qint64>());
        return out;
    }

    // Declared before db because members are destroyed in reverse order: the fixture lets go of
    // the database before the folder is removed.
    test::TempDir dir;
    std::shared_ptr<Database> db;
};

TEST_F(ProductSearchFuzz, SearchesGiveTheRowsOfTheStatementsTheyReplaced) {
    for (const std::uint64_t seed : {11u, 29u}) {
        test::await(db->execute(QStringLiteral("DELETE FROM products")));
        ProductLocalService service(db);
        fuzz::run("product_search", seed, 80, [&](fuzz::Gen& gen, int iteration) {
            const std::string where = fuzz::where("product_search", seed, iteration);
            // A few writes, then a few searches, so the index is built, used
            // and left stale again.
            const auto writes = iteration == 0 ? 60 : gen.range(0, 3);
            // Of the writes, 15% delete one product, 17% (20% of the remaining 85%) go to
            // writeMany and 68% write one product. With no writes at all, the searches run on
            // unchanged data.
            for (std::int64_t w = 0; w < writes; ++w) {
                const qint64 id = gen.range(1, 80);
                if (gen.chance(15))
                    test::await(db->execute(QStringLiteral("DELETE FROM products WHERE id = ?"), {id}));
                else if (gen.chance(20))
                    writeMany(gen);
                else
                    writeProduct(gen, id);
            }
            expectCategoryCounts(gen.range(1, 3), where);
            for (int s = 0; s < 3; ++s) {
                const QString text = fuzzSearch(gen);
                const QString pattern = likeAnywhere(text);
                // Covers no category, -1 for all of them, 0, which SetUp does not create, and the
                // three real ones.
                const std::optional<qint64> category =
                    gen.chance(10) ? std::nullopt : std::optional<qint64>(gen.range(-1, 3));
                const std::optional<qint64> branch =
                    gen.chance(50) ? std::nullopt : std::optional<qint64>(gen.range(1, 3));
                // SQLite reads a negative LIMIT as no limit and a negative OFFSET as 0. Size 5
                // with page 0 gives offset -5 and so the first page, while page 3 gives offset 10.
                // The service has to agree in these cases too.
                const int pageSize = int(gen.range(-1, 12));
                const int page = int(gen.range(0, 4));

                QString sql = kFuzzSaleSql;
                const Json categoryParam = category ? Json(*category) : Json(nullptr);
                Params params{pattern, pattern, text, categoryParam, categoryParam};
                // The branch has to be pushed before the limit and offset, since its placeholder
                // comes before theirs in the finished statement.
                if (branch) {
                    sql += kFuzzBranchCondition;
                    params.push_back(*branch);
                }
                params.push_back(pageSize);
                params.push_back(static_cast<qint64>(pageSize) * (page - 1));
                const QList<qint64> saleBefore =
                    ids(test::await(db->query(sql + QStringLiteral(" ORDER BY p.id ASC LIMIT ? OFFSET ?"), params)));
                QList<qint64> sale;
                for (const ProductModel& p : test::await(
                         service.getProductsByCategoryId(category, text, branch, page, pageSize)))
                    sale.append(p.id);
                ASSERT_EQ(sale, saleBefore) << where << " sale, text " << text.toStdString();

                // Four copies of the pattern, one for each LIKE in the list condition. The page
                // size is the service's own constant, and page 0 again gives a negative offset, so
                // it reads like page 1.
                Params listParams = likeParams(text, 4);
                listParams.push_back(ProductLocalService::kListPageSize);
                listParams.push_back(static_cast<qint64>(page) * ProductLocalService::kListPageSize -
                                     ProductLocalService::kListPageSize);
                const QList<qint64> listBefore = ids(test::await(db->query(
                    QStringLiteral("SELECT p.id FROM products p WHERE ") + kFuzzListCondition +
                        QStringLiteral(" ORDER BY p.id DESC LIMIT ? OFFSET ?"),
                    listParams)));
                QList<qint64> list;
                for (const ProductListItemModel& item : test::await(service.getAllProducts(page, text)))
                    list.append(item.product.id);
                ASSERT_EQ(list, listBefore) << where << " list, text " << text.toStdString();

                // The total ignores paging, so it is checked against the same condition without
                // limit or offset.
                const Rows count = test::await(db->query(
                    QStringLiteral("SELECT COUNT(*) AS count FROM products p WHERE ") +
                        kFuzzListCondition,
                    likeParams(text, 4)));
                ASSERT_EQ(test::await(service.getProductsCount(text)),
                          count.at(0)["count"].get<qint64>())
                    << where << " count, text " << text.toStdString();
            }
        });
    }
}

}  // namespace
