// The product searches answer from an index in memory; each must give the
// rows, in the order, that the statements it replaced gave, whatever the
// stored texts and the searched text hold, and follow every write to the
// products and their variables.
#include <gtest/gtest.h>

#include <SQLiteCpp/SQLiteCpp.h>

#include <QList>
#include <functional>
#include <optional>
#include <ostream>
#include <memory>
#include <random>
#include <utility>

#include "app/services/local/category_local_service.h"
#include "app/services/local/local_service_helpers.h"
#include "app/services/local/order_local_service.h"
#include "app/services/local/product_local_service.h"
#include "app/services/local/product_search_index.h"
#include "local_db.h"

namespace localtest {

namespace {

// The statements the searches sent before the index, kept as the reference.
const QString kReferenceSaleSql = QStringLiteral(
    "SELECT p.* FROM products p "
    "WHERE (p.name_ar LIKE ? OR p.name_en LIKE ? OR barcode = ?) "
    "AND p.is_available_for_purchase = true "
    "AND (p.category_id = ? OR ? = -1)");
// Starts with " AND" because it is appended to kReferenceSaleSql, whose OR groups stand in
// parentheses. EXISTS, unlike a join, gives a product once however many variables it has in the
// branch.
const QString kReferenceBranchCondition = QStringLiteral(
    " AND EXISTS (SELECT 1 FROM product_variables pv WHERE pv.product_id = p.id AND pv.branch_id = ?)");
// Appended last, so page size and offset are the last two values bound, after the branch when
// there is one. SQLite reads a negative LIMIT as no limit and a negative OFFSET as 0; the cases
// with page size -1 or page 0 lean on this.
const QString kReferenceSaleOrder = QStringLiteral(" ORDER BY p.id ASC LIMIT ? OFFSET ?");
// Shared by the list and count statements, so both select the same products. The barcode is
// matched here as a pattern, while the sale statement compares it for equality. A null sku makes
// only its own LIKE null, and the other three can still match.
const QString kReferenceListCondition =
    QStringLiteral("(p.name_ar LIKE ? OR p.name_en LIKE ? OR p.sku LIKE ? OR p.barcode LIKE ?)");
// The LEFT JOINs keep a product whose category or unit has no row; its joined names are then null.
// An inner join would drop the products that fillOddCatalogue gives unit 9.
const QString kReferenceListSql =
    QStringLiteral(
        "SELECT p.*, c.name_ar AS category_name_ar, c.name_en AS category_name_en, "
        "u.name_ar AS unit_name_ar, u.name_en AS unit_name_en FROM products p "
        "LEFT JOIN categories c ON c.id = p.category_id "
        "LEFT JOIN unit_measures u ON u.id = p.unit_measure_id "
        "WHERE %1 ORDER BY p.id DESC LIMIT ? OFFSET ?")
        .arg(kReferenceListCondition);
// Has no LIMIT, so it counts the matches of all pages and not those of the page shown.
const QString kReferenceCountSql =
    QStringLiteral("SELECT COUNT(*) AS count FROM products p WHERE %1").arg(kReferenceListCondition);

// The statement that counted each category's products in a branch before
// the index answered it.
const QString kReferenceCategoryCountsSql = QStringLiteral(
    "SELECT c.id AS category_id, COUNT(DISTINCT pv.product_id) AS product_count "
    "FROM categories c LEFT JOIN products p ON p.category_id = c.id "
    "LEFT JOIN product_variables pv ON pv.product_id = p.id AND pv.branch_id = ? "
    "GROUP BY c.id ORDER BY c.sort ASC");

// A missing category is bound as null, not as -1. With null both `p.category_id = ?` and `? = -1`
// are null, so no product passes; with -1 the second comparison is true and each category passes.
Json searchIdJson(std::optional<qint64> id) {
    return id ? Json(*id) : Json(nullptr);
}

// One search as the tests ask it of the service and of the reference statements. Category, branch,
// page and pageSize reach the sale search alone, listPage the list alone, and the count takes
// nothing but the text. It is an aggregate with defaults, so a case spells out its fields only as
// far as the last one it changes.
struct SearchCase {
    const char* name;
    QString text;
    // The default -1 is the sale statement's own mark for every category. An empty optional is a
    // different search, one that finds nothing.
    std::optional<qint64> category = -1;
    // When empty, the branch condition is left out of the statement altogether; it is not bound as
    // null.
    std::optional<qint64> branch = std::nullopt;
    // Pages count from 1: page 3 with 5 rows a page skips 5 * (3 - 1) = 10 rows. Page 0 gives -5,
    // which SQLite takes as no offset.
    int page = 1;
    int pageSize = 50;
    int listPage = 1;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// SearchCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const SearchCase& c, std::ostream* out) {
    *out << c.name << " \"" << c.text.toStdString() << '"';
}

// Fixture that puts each answer of the service beside the same question asked in plain SQL on the
// same database. The helpers come in pairs, such as saleIds() and referenceSaleIds(), and return
// ids in the order received, so that comparing two lists checks the order as well as the rows. The
// reference side never goes through the service, so an index gone stale cannot mislead it.
class ProductSearchBase : public LocalDbTest {
protected:
    void SetUp() override {
        // The base runs first, so that the service is built on the database as the base leaves it.
        LocalDbTest::SetUp();
        service = std::make_shared<ProductLocalService>(db);
    }

    QList<qint64> saleIds(const SearchCase& c) {
        QList<qint64> out;
        for (const ProductModel& p : test::await(
                 service->getProductsByCategoryId(c.category, c.text, c.branch, c.page, c.pageSize)))
            out.append(p.id);
        return out;
    }
    // Builds the sale statement as it was sent: the fixed part, the branch condition if a branch
    // is asked for, then order and paging. The values are pushed in the order of the placeholders;
    // a condition added to the text needs its value at the same place in the list.
    QList<qint64> referenceSaleIds(const SearchCase& c) {
        QString sql = kReferenceSaleSql;
        const QString pattern = likeAnywhere(c.text);
        // The two names get the pattern, the barcode the text as typed: a `%` typed by the user is
        // a wildcard for the names but a plain character for the barcode. The category is bound
        // twice because the statement tests it twice.
        Params params{pattern, pattern, c.text, searchIdJson(c.category), searchIdJson(c.category)};
        if (c.branch) {
            sql += kReferenceBranchCondition;
            params.push_back(*c.branch);
        }
        params.push_back(c.pageSize);
        // Widened before multiplying, so the product is worked out in 64 bits.
        params.push_back(static_cast<qint64>(c.pageSize) * (c.page - 1));
        return idsOf(rows(sql + kReferenceSaleOrder, params));
    }
    QList<qint64> listIds(const SearchCase& c) {
        QList<qint64> out;
        for (const ProductListItemModel& item : test::await(service->getAllProducts(c.listPage, c.text)))
            out.append(item.product.id);
        return out;
    }
    QList<qint64> referenceListIds(const SearchCase& c) {
        Params params = likeParams(c.text, 4);
        params.push_back(ProductLocalService::kListPageSize);
        // Page times size less one size: page 1 skips nothing, page 2 skips one full page, and
        // page 0 gives a negative offset, which SQLite treats as 0.
        params.push_back(static_cast<qint64>(c.listPage) * ProductLocalService::kListPageSize -
                         ProductLocalService::kListPageSize);
        return idsOf(rows(kReferenceListSql, params));
    }
    // Asks for the counts through the fixture's database, or through `on` when given, as the tests
    // do with newRun(). The pairs hold category id and count in the order returned, so a wrong
    // sort shows as well as a wrong number.
    QList<std::pair<qint64, qint64>> categoryCounts(qint64 branch,
                                                    std::shared_ptr<Database> on = nullptr) {
        QList<std::pair<qint64, qint64>> out;
        CategoryLocalService categories(on ? on : db);
        for (const CategoryWithProductCount& c :
             test::await(categories.getCategoriesWithProductCount(branch)))
            out.append({c.categoryId, c.productCount});
        return out;
    }
    // The LEFT JOINs keep a category without products in the branch, with the count 0, so a
    // category missing from the service's answer is a difference too.
    QList<std::pair<qint64, qint64>> referenceCategoryCounts(qint64 branch) {
        QList<std::pair<qint64, qint64>> out;
        for (const Json& row : rows(kReferenceCategoryCountsSql, {branch}))
            out.append({row["category_id"].get<qint64>(), row["product_count"].get<qint64>()});
        return out;
    }
    // A new run's handle on the same file: it has no search index, so its
    // counts are those the file keeps, or counted and then kept.
    std::shared_ptr<Database> newRun() {
        // Opened at the first call and kept: later calls in the same test get the same handle,
        // still a different one from `db`. What is written through it reaches `db` by way of the
        // file.
        if (!newRun_) newRun_ = test::await(AppDatabase::openAt(db->path()));
        return newRun_;
    }
    // The row with a null category is the mark that a branch's counts are kept; the rows with a
    // category are the counts themselves. The test has to be IS NULL, since `= NULL` is never true
    // in SQL. The result is 0 when the branch is not kept.
    qint64 countedBranches(qint64 branch) {
        return rows(QStringLiteral("SELECT count(*) AS n FROM category_counts "
                                   "WHERE branch_id = ? AND category_id IS NULL"),
                    {branch})
            .at(0)["n"]
            .get<qint64>();
    }
    // The counts of this run and of a new one are the statement's; after
    // them the file keeps every branch's, so the next write must drop them.
    void expectCountsAsReference(const std::string& when) {
        // The fill functions give branch 7 no variable, so it stands for a branch where each
        // category counts 0; such a branch has to be kept like the others.
        for (qint64 branch : {1, 2, 3, 7}) {
            const QList<std::pair<qint64, qint64>> reference = referenceCategoryCounts(branch);
            EXPECT_EQ(categoryCounts(branch), reference)
                << "counts in branch " << branch << ' ' << when;
            EXPECT_EQ(categoryCounts(branch, newRun()), reference)
                << "counts of a new run in branch " << branch << ' ' << when;
            // Exactly one mark: 0 would mean that the counts were not kept, 2 that a second
            // counting added its mark beside the first.
            EXPECT_EQ(countedBranches(branch), 1) << "branch " << branch << ' ' << when;
        }
    }
    // An order of one unit of `productId`, written as the cashier's sale
    // writes one: the row, then its figures and line tallies, in one
    // transaction. Its id.
    qint64 saveOrderOf(qint64 productId) {
        CashierInvoiceModel order;
        order.openAt = QDateTime(QDate(2025, 3, 5), QTime(10, 0));
        order.createdAt = order.openAt;
        order.items = {cartLine(productId, 10, 1, QStringLiteral("Item"), QStringLiteral("صنف"))};
        order.branchId = 1;
        order.sessionId = 1;
        // Set before the lambda copies the order, because the row, its figures and its tallies are
        // all tied together by this id. The counter gives each sale of a test an id of its own,
        // starting at 1.
        order.id = ++orders_;
        test::await(db->transaction([order](Tx& tx) {
            // The row is inserted first: the update after it finds the row by its id and would
            // otherwise change nothing.
            tx.insert(QStringLiteral("cashier_invoices"), order.toJson());
            tx.update(QStringLiteral("cashier_invoices"),
                      CashierOrderFigures::toRow(CashierOrderFigures::of(order)), Json(order.id));
            OrderLocalService::storeOrderTallies(tx, order.id, CashierOrderTally::of(order));
        }));
        return order.id;
    }
    // Tells whether the next search could use an index as it is. The question runs as a job on the
    // database, after the jobs queued before it.
    bool indexed() {
        return test::await(db->run([](Tx& tx) { return ProductSearchIndex::isCurrent(tx); }));
    }
    // COUNT(*) without GROUP BY returns one row even when nothing matches, so at(0) is always
    // there.
    qint64 referenceCount(const QString& text) {
        return rows(kReferenceCountSql, likeParams(text, 4)).at(0)["count"].get<qint64>();
    }
    // Reads the column `id`. The list statement gives the joined columns names of their own, so
    // `id` in its rows is the product's and not the category's or the unit's.
    static QList<qint64> idsOf(const Rows& found) {
        QList<qint64> out;
        for (const Json& row : found) out.append(row["id"].get<qint64>());
        return out;
    }

    // Every search of the case against its reference.
    void expectSameAsReference(const SearchCase& c, const std::string& when = {}) {
        // These are EXPECTs, so one call reports all of the searches that differ; which of them do
        // tells whether the sale page, the list or the count went wrong.
        EXPECT_EQ(saleIds(c), referenceSaleIds(c)) << "sale page " << when;
        EXPECT_EQ(listIds(c), referenceListIds(c)) << "list page " << when;
        EXPECT_EQ(test::await(service->getProductsCount(c.text)), referenceCount(c.text))
            << "count " << when;
    }

    std::shared_ptr<ProductLocalService> service;

private:
    // Empty until newRun() is first called, so a test that never asks for a new run has a single
    // handle on the file.
    std::shared_ptr<Database> newRun_;
    // The id of the last order saved by this test.
    qint64 orders_ = 0;
};

// Stored texts as the engine may hold them after any download: Arabic,
// mixed case, letters outside ASCII, LIKE's wildcards as plain characters,
// barcodes that begin others, names holding a barcode, a BLOB, bytes that are
// no UTF-8, a NUL inside a name, a category that is no number.
void fillOddCatalogue(Database& db) {
    // Fills two groups of products: 1 to 14 are the odd ones, written as literal SQL so that the
    // engine stores just these values, and 20 to 80 are regular ones that make results long enough
    // to be paged.
    test::await(
        db.transaction([](Tx& tx) {
            tx.execute(QStringLiteral(
                "INSERT INTO categories (id, name_ar, name_en, sort) VALUES (1, 'مشروبات', "
                "'Drinks', 1), (2, 'حلويات', 'Sweets', 2)"));
            tx.execute(QStringLiteral(
                "INSERT INTO unit_measures (id, name_ar, name_en) VALUES (1, 'حبة', 'Piece')"));
            // Each row gives id, Arabic name, English name, sku, barcode, category and whether it
            // is for sale. The unit is not here; the loop below adds it.
            const char* odd[] = {
                "(1, 'قهوة عربية', 'Arabic Coffee', 'SKU-001', '6281000000011', 1, 1)",
                "(2, 'شاي أخضر', 'Green TEA', 'sku-002', '6281000000028', 1, 1)",
                "(3, 'كولا', 'Cola Zero 50% off', 'SKU_003', '628100', 2, 1)",
                "(4, 'كولا لايت', 'Cola Light', 'SKU-004', '6281001', 2, 1)",
                "(5, 'عرض', 'Pack 6281001 x6', 'SKU-005', '62810011', 2, 1)",
                "(6, 'مخفي', 'Hidden Cola', 'SKU-006', '6281000000042', 1, 0)",
                "(7, 'Ärger', 'ärger Über', 'ÄÖ', '7000', 1, 1)",
                "(8, 'a_c', 'abc', 'a%c', '8000', 1, 1)",
                "(9, 'بلوب', X'436F6C61', X'736B75', '9000', 1, 1)",
                "(10, CAST(X'EDA080' AS TEXT), CAST(X'80636F6C61' AS TEXT), 'x', '10000', 1, 1)",
                "(11, 'نول', CAST(X'436F6C6100585959' AS TEXT), '', '11000', 1, 1)",
                "(12, 'فئة غريبة', 'Odd Category Cola', 'SKU-012', '12000', 'abc', 1)",
                "(13, 'غير', CAST(X'EFBFBE20746561' AS TEXT), NULL, '', 2, 1)",
                "(14, 'تاكو', 'Taco', 'SKU-014', '14000', 2.0, 1)",
            };
            // Cuts the closing parenthesis off the row and puts the unit in its place: "(4, ...,
            // 2, 1)" becomes "(4, ..., 2, 1, 1)". A row in the list above must therefore end in
            // its parenthesis, with nothing after it.
            for (const char* row : odd)
                tx.execute(QStringLiteral(
                               "INSERT INTO products (id, name_ar, name_en, sku, barcode, "
                               "category_id, is_available_for_purchase, unit_measure_id) VALUES ") +
                           QString::fromUtf8(row).chopped(1) + QStringLiteral(", 1)"));
            // The remainders vary the rows independently. Product 20 gets category 1 and unit 9, a
            // unit without a row; product 21 gets category 2 and unit 1 and is not for sale, as 21
            // is a multiple of 7.
            for (int i = 20; i <= 80; ++i)
                tx.insert(QStringLiteral("products"),
                          Json{{"id", i},
                               {"name_ar", QStringLiteral("منتج رقم %1").arg(i)},
                               {"name_en", QStringLiteral("Item %1 500 ml").arg(i)},
                               {"sku", QStringLiteral("SKU-%1").arg(i)},
                               {"barcode", QStringLiteral("62820000000%1").arg(i)},
                               {"category_id", 1 + i % 2},
                               {"unit_measure_id", i % 5 ? 1 : 9},
                               {"is_available_for_purchase", i % 7 ? 1 : 0}});
            // Variable ids are given out in the order of the calls below, and tests write to them
            // by number: 1 to 3 belong to product 1, 4 to product 2, 5 to product 3, 6 to product
            // 4, 7 and 8 to product 5. A call added or moved here changes what those writes hit.
            qint64 var = 0;
            auto variable = [&tx, &var](qint64 product, qint64 branch) {
                tx.insert(QStringLiteral("product_variables"),
                          Json{{"id", ++var},
                               {"product_id", product},
                               {"branch_id", branch},
                               {"name_ar", "حجم"},
                               {"name_en", "Size"}});
            };
            variable(1, 1);
            // The same product and branch a second time. Product 1 must still appear once in a
            // sale page of branch 1 and count once there, and must stay in the branch when only
            // one of the two variables goes.
            variable(1, 1);
            variable(1, 2);
            variable(2, 2);
            variable(3, 1);
            variable(4, 3);
            variable(5, 1);
            variable(5, 2);
            for (qint64 i = 6; i <= 14; ++i) variable(i, 1);
            for (qint64 i = 20; i <= 80; ++i) {
                // Even products go to branch 1 and odd ones to branch 2, just as their categories
                // alternate, so among these products branch 1 holds category 1 only. Multiples of
                // 3 are in branch 3 as well: product 21 is in 2 and 3, product 24 in 1 and 3.
                variable(i, 1 + i % 2);
                if (i % 3 == 0) variable(i, 3);
            }
        }));
}

// Runs one SearchCase at a time over the odd catalogue.
class ProductSearchTable : public ProductSearchBase,
                           public ::testing::WithParamInterface<SearchCase> {
protected:
    void SetUp() override {
        ProductSearchBase::SetUp();
        fillOddCatalogue(*db);
    }
};

TEST_P(ProductSearchTable, SameRowsInTheSameOrderAsTheStatementsBefore) {
    const SearchCase& c = GetParam();
    // The references are taken once: nothing is written between the rounds, so both rounds owe the
    // same lists.
    const QList<qint64> sale = referenceSaleIds(c);
    const QList<qint64> list = referenceListIds(c);
    // Asked twice: the first call builds the index, the second reuses it.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(saleIds(c), sale) << "round " << round;
        EXPECT_EQ(listIds(c), list) << "round " << round;
        EXPECT_EQ(test::await(service->getProductsCount(c.text)), referenceCount(c.text))
            << "round " << round;
    }
}

// The values follow the fields of SearchCase: name, text, category, branch, page, page size, list
// page. PagedSale thus asks for the third sale page of 5 rows, LIMIT 5 OFFSET 10, and for the
// third list page. The last argument makes the name part of the test's name, so names must be
// unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProductSearchTable,
    ::testing::Values(
        SearchCase{"Empty", QString()},
        SearchCase{"EmptyInBranchSecondPage", QString(), -1, 1, 2, 10, 2},
        SearchCase{"EmptyInCategory", QString(), 1},
        SearchCase{"NoCategory", QString(), std::nullopt},
        SearchCase{"UnknownCategory", QString(), 77},
        SearchCase{"ArabicWord", QStringLiteral("قهوة")},
        SearchCase{"ArabicAcrossWords", QStringLiteral("هوة ع")},
        SearchCase{"ArabicWithNumber", QStringLiteral("رقم 2"), 2, 1},
        SearchCase{"UpperCaseLatin", QStringLiteral("COLA")},
        SearchCase{"MixedCaseLatin", QStringLiteral("cOlA z")},
        SearchCase{"LowerUmlautFindsOnlyItself", QStringLiteral("ä")},
        SearchCase{"UpperUmlaut", QStringLiteral("Ä")},
        SearchCase{"OtherUmlautCase", QStringLiteral("ü")},
        SearchCase{"PercentInText", QStringLiteral("50%")},
        SearchCase{"PercentAlone", QStringLiteral("%")},
        SearchCase{"UnderscoreInText", QStringLiteral("a_c")},
        SearchCase{"UnderscoreAlone", QStringLiteral("_")},
        SearchCase{"WildcardsAroundPieces", QStringLiteral("it%5_0 m")},
        SearchCase{"WholeBarcode", QStringLiteral("6281000000011")},
        SearchCase{"BarcodeThatBeginsOthers", QStringLiteral("628100")},
        SearchCase{"BarcodeInAnotherName", QStringLiteral("6281001")},
        SearchCase{"BarcodeInAnotherNameBranch2", QStringLiteral("6281001"), -1, 2},
        SearchCase{"PartOfBarcodes", QStringLiteral("000000")},
        SearchCase{"BarcodeOfUnavailable", QStringLiteral("6281000000042")},
        SearchCase{"EmptyBarcodeText", QStringLiteral(" ")},
        SearchCase{"BlobNameNeverMatches", QStringLiteral("Cola")},
        SearchCase{"BlobNameInCategory2", QStringLiteral("cola"), 2},
        SearchCase{"StrayByteReadAsCharacter", QString(QChar(0x80))},
        SearchCase{"ReplacementCharacter", QString(QChar(0xFFFD))},
        SearchCase{"TextAfterNulIsNotRead", QStringLiteral("XYY")},
        SearchCase{"NulInSearchEndsThePattern", QString::fromUtf16(u"Co\0la", 5)},
        SearchCase{"ManyTrigramsManyProducts", QStringLiteral("Item 2")},
        SearchCase{"TrigramsAcrossWords", QStringLiteral("item 45 500 ML")},
        SearchCase{"NoProductHasIt", QStringLiteral("zzzq")},
        SearchCase{"TwoLetters", QStringLiteral("la")},
        SearchCase{"PagedSale", QStringLiteral("item"), -1, std::nullopt, 3, 5, 3},
        SearchCase{"PageZero", QStringLiteral("item"), -1, std::nullopt, 0, 5, 0},
        SearchCase{"UnboundedPageSize", QStringLiteral("1"), -1, std::nullopt, 1, -1},
        SearchCase{"ZeroPageSize", QStringLiteral("1"), -1, std::nullopt, 1, 0},
        SearchCase{"BranchWithoutVariables", QString(), -1, 7},
        // A branch's page without text is read from its variables.
        SearchCase{"EmptyInBranchAndCategory", QString(), 2, 1},
        SearchCase{"EmptyInBranchNoCategory", QString(), std::nullopt, 1},
        SearchCase{"EmptyInBranchPageZero", QString(), -1, 3, 0, 5},
        SearchCase{"EmptyInBranchUnboundedPage", QString(), -1, 2, 1, -1},
        SearchCase{"EmptyInBranchPastTheEnd", QString(), -1, 1, 9, 10},
        SearchCase{"CategoryStoredAsReal", QStringLiteral("Taco"), 2},
        SearchCase{"CategoryStoredAsText", QStringLiteral("Odd"), 1},
        SearchCase{"LongText", QString(300, QLatin1Char('x'))}),
    [](const auto& info) { return std::string(info.param.name); });

// A pattern over the engine's limit fails as it always did.
TEST_F(ProductSearchBase, APatternTooLongForTheEngineFailsAsBefore) {
    // At least one product is needed: the engine checks a pattern's length when it evaluates LIKE
    // on a row, and over an empty table it would never do so.
    insert(QStringLiteral("products"), Json{{"id", 1},
                                            {"name_ar", "أ"},
                                            {"name_en", "A"},
                                            {"barcode", "1"},
                                            {"category_id", 1},
                                            {"unit_measure_id", 1}});
    // SQLite's default limit for a LIKE pattern is 50,000 bytes; 60,000 one-byte letters pass it.
    const QString text(60000, QLatin1Char('a'));
    // The statement itself comes first, to show that the engine does refuse this text; only then
    // does a refusal by the service count as the same behaviour.
    EXPECT_THROW(referenceCount(text), DatabaseError);
    EXPECT_THROW(test::await(service->getProductsCount(text)), DatabaseError);
    EXPECT_THROW(test::await(service->getAllProducts(1, text)), DatabaseError);
    EXPECT_THROW(test::await(service->getProductsByCategoryId(-1, text)), DatabaseError);
}

// Each write reaches the next search, however it is made.
struct SearchWrite {
    const char* name;
    // Gets the whole Tx and not a statement, so a write can be several statements, open its own
    // transaction or go through another connection.
    std::function<void(Tx&)> write;
    // Must be a search whose sale page or first list page the write changes; the first test below
    // fails if both stay the same.
    SearchCase search;
};

void PrintTo(const SearchWrite& w, std::ostream* out) {
    *out << w.name;
}

// Fills 40 plain products. Product i has exactly one variable, with the same id i, in branch 1, so
// a test can name a product and its variable by one number. Whether a product is for sale is left
// to the table's default.
void fillItems(Database& db) {
    test::await(
        db.transaction([](Tx& tx) {
            for (int i = 1; i <= 40; ++i) {
                tx.insert(QStringLiteral("products"),
                          Json{{"id", i},
                               {"name_ar", QStringLiteral("صنف %1").arg(i)},
                               {"name_en", QStringLiteral("Item %1").arg(i)},
                               {"sku", QStringLiteral("SKU-%1").arg(i)},
                               {"barcode", QStringLiteral("6290000%1").arg(i)},
                               {"category_id", 1},
                               {"unit_measure_id", 1}});
                tx.insert(QStringLiteral("product_variables"),
                          Json{{"id", i}, {"product_id", i}, {"branch_id", 1},
                               {"name_ar", "حجم"}, {"name_en", "Size"}});
            }
        }));
}

class ProductSearchFollowsWrites : public ProductSearchBase,
                                   public ::testing::WithParamInterface<SearchWrite> {
protected:
    void SetUp() override {
        ProductSearchBase::SetUp();
        fillItems(*db);
    }
};

TEST_P(ProductSearchFollowsWrites, TheNextSearchSeesTheWrite) {
    const SearchWrite& w = GetParam();
    const SearchCase& c = w.search;
    // For a search with text this also leaves an index made before the write, so that rows served
    // from it unchanged would show up afterwards.
    expectSameAsReference(c, "before");
    const QList<qint64> saleBefore = saleIds(c);
    const QList<qint64> listBefore = listIds(c);
    // Uses run() and not transaction(), because some of the writes open a transaction of their
    // own.
    test::await(db->run([write = w.write](Tx& tx) { write(tx); }));
    expectSameAsReference(c, "after");
    // Guards the test itself: a write that leaves the search's answer alone would pass even with
    // an index that never follows anything.
    EXPECT_TRUE(saleIds(c) != saleBefore || listIds(c) != listBefore) << "the write changed nothing";
}

// An index made aside while the write lands (the write queued right behind
// the warm-up's first job, so it comes before or during the reading) is not
// kept over the write: the searches after it see the write.
TEST_P(ProductSearchFollowsWrites, AnIndexMadeAsideMeanwhileIsNotKeptOverTheWrite) {
    const SearchWrite& w = GetParam();
    // A QCoro task starts when it is called, so the warm-up is already under way when the next
    // line queues the write.
    QCoro::Task<bool> warming = service->prepareSearch();
    QCoro::Task<> writing = db->run([write = w.write](Tx& tx) { write(tx); });
    test::await(std::move(writing));
    // The result is not checked, because it depends on how the write and the reading fell
    // together. What has to hold either way is that the searches below see the write.
    test::await(std::move(warming));
    expectSameAsReference(w.search, "after");
    // With nothing written meanwhile, the warm-up has to succeed and leave an index in use; the
    // last comparison is then answered with an index made after the write.
    EXPECT_TRUE(test::await(service->prepareSearch()));
    EXPECT_TRUE(test::await(db->run([](Tx& tx) { return ProductSearchIndex::isCurrent(tx); })));
    expectSameAsReference(w.search, "made aside after");
}

// The full download's swap: the live table emptied at once and filled again
// from a staging copy, in one transaction.
void swapFromStaging(Tx& tx, const QString& table, const QString& change) {
    // The copy is made and changed before the transaction begins, so the live table sees nothing
    // but the emptying and the filling.
    tx.execute(QStringLiteral("CREATE TEMP TABLE stage AS SELECT * FROM ") + table);
    tx.execute(change);
    detail::runInTransaction(tx, [&] {
        // SQLite may carry out a DELETE without WHERE as a truncation, which does not report the
        // rows to an update hook. The searches have to notice the change all the same.
        tx.execute(QStringLiteral("DELETE FROM ") + table);
        // SELECT * fits because CREATE TABLE AS keeps the columns in the order of the table
        // copied.
        tx.execute(QStringLiteral("INSERT INTO ") + table + QStringLiteral(" SELECT * FROM temp.stage"));
    });
    // Frees the name: a temporary table lives as long as its connection, and a second swap could
    // not create it again.
    tx.execute(QStringLiteral("DROP TABLE temp.stage"));
}

INSTANTIATE_TEST_SUITE_P(
    Writes, ProductSearchFollowsWrites,
    ::testing::Values(
        SearchWrite{"InsertedProduct",
                    [](Tx& tx) {
                        tx.insert(QStringLiteral("products"),
                                  Json{{"id", 50}, {"name_ar", "جديد"}, {"name_en", "Item New"},
                                       {"barcode", "50"}, {"category_id", 1},
                                       {"unit_measure_id", 1}});
                    },
                    {"", QStringLiteral("new")}},
        SearchWrite{"RenamedProduct",
                    [](Tx& tx) {
                        // No name held "lemon" before, so the search goes from nothing to one
                        // product; an index that kept the old name would still find nothing.
                        tx.execute(QStringLiteral(
                            "UPDATE products SET name_en = 'Lemonade' WHERE id = 7"));
                    },
                    {"", QStringLiteral("lemon")}},
        SearchWrite{"DeletedProduct",
                    [](Tx& tx) { tx.execute(QStringLiteral("DELETE FROM products WHERE id = 3")); },
                    {"", QStringLiteral("Item 3")}},
        SearchWrite{"ReplacedRowAsADownloadPageWritesIt",
                    [](Tx& tx) {
                        // Only the sale flag tells the new row from the old one in this search:
                        // product 4 leaves the sale page and stays in the list, next to product
                        // 40.
                        tx.execute(QStringLiteral(
                            "INSERT OR REPLACE INTO products (id, name_ar, name_en, barcode, "
                            "category_id, unit_measure_id, is_available_for_purchase) "
                            "VALUES (4, 'صنف 4', 'Item 4', '62900004', 1, 1, 0)"));
                    },
                    {"", QStringLiteral("Item 4")}},
        SearchWrite{"WholeTableSwappedIn",
                    [](Tx& tx) {
                        // Before the swap "Item 3" finds 3 and 30 to 39; the staged copy keeps ids
                        // up to 20, so afterwards only product 3 is left.
                        swapFromStaging(tx, QStringLiteral("products"),
                                        QStringLiteral("DELETE FROM temp.stage WHERE id > 20"));
                    },
                    {"", QStringLiteral("Item 3")}},
        SearchWrite{"ProductsEmptied",
                    [](Tx& tx) { tx.execute(QStringLiteral("DELETE FROM products")); },
                    {"", QString()}},
        SearchWrite{"VariableMovedToAnotherBranch",
                    [](Tx& tx) {
                        // Product 12 is one of those "Item 1" finds in branch 1 (1 and 10 to 19).
                        // Only the sale search looks at branches, so the change shows there and
                        // the list stays the same.
                        tx.execute(QStringLiteral(
                            "UPDATE product_variables SET branch_id = 2 WHERE product_id = 12"));
                    },
                    {"", QStringLiteral("Item 1"), -1, 1}},
        SearchWrite{"VariablesSwappedIn",
                    [](Tx& tx) {
                        // The even products move to branch 2, so the sale page of branch 1 is left
                        // with the odd ones. The products table is not touched at all.
                        swapFromStaging(tx, QStringLiteral("product_variables"),
                                        QStringLiteral("UPDATE temp.stage SET branch_id = 2 "
                                                       "WHERE product_id % 2 = 0"));
                    },
                    {"", QStringLiteral("Item"), -1, 1}},
        SearchWrite{"WrittenByAnotherConnection",
                    [](Tx& tx) {
                        // A second connection on the same file. Update hooks belong to one
                        // connection, so the service's own is told nothing of this write and the
                        // change can be noticed only from the file. It needs this Tx to hold no
                        // write transaction, as SQLite allows one writer at a time.
                        SQLite::Database other(tx.connection().getFilename(),
                                               SQLite::OPEN_READWRITE);
                        other.exec("UPDATE products SET name_ar = 'برتقال' WHERE id = 9");
                    },
                    {"", QStringLiteral("برتقال")}}),
    [](const auto& info) { return std::string(info.param.name); });

// A write rolled back leaves the searches as they were.
TEST_F(ProductSearchBase, ARolledBackWriteLeavesTheResults) {
    insert(QStringLiteral("products"), Json{{"id", 1},
                                            {"name_ar", "أ"},
                                            {"name_en", "Tea"},
                                            {"barcode", "1"},
                                            {"category_id", 1},
                                            {"unit_measure_id", 1}});
    const SearchCase c{"", QStringLiteral("tea")};
    expectSameAsReference(c, "before");
    EXPECT_THROW(test::await(db->transaction([this](Tx& tx) {
                     tx.execute(QStringLiteral("UPDATE products SET name_en = 'Coffee'"));
                     // Searched inside the transaction: the engine answers.
                     EXPECT_EQ(ProductSearchIndex::current(tx), nullptr);
                     // An exception leaving the lambda is what makes the transaction roll back;
                     // await passes it on to the EXPECT_THROW.
                     throw std::runtime_error("undone");
                 })),
                 std::runtime_error);
    expectSameAsReference(c, "after");
    // Names the product outright: the comparison above would also hold if both sides had found
    // nothing.
    EXPECT_EQ(saleIds(c), QList<qint64>{1});
}

// The screens' first pages search for nothing: the engine answers them by
// walking the ids, and the worker is not held while every product is
// indexed; the screen's warm-up makes the index aside, and a real search
// makes it when none did.
TEST_F(ProductSearchBase, AnEmptySearchIsAnsweredWithoutMakingTheIndex) {
    for (int id = 1; id <= 5; ++id)
        insert(QStringLiteral("products"), Json{{"id", id},
                                                {"name_ar", "أ"},
                                                {"name_en", QStringLiteral("Tea %1").arg(id)},
                                                {"barcode", std::to_string(id)},
                                                {"category_id", 1 + id % 2},
                                                {"unit_measure_id", 1}});
    const auto indexed = [this] {
        return test::await(db->run([](Tx& tx) { return ProductSearchIndex::isCurrent(tx); }));
    };
    const SearchCase everything{"", QString()};
    expectSameAsReference(everything, "empty");
    // Odd ids are in category 2, that is 1, 3 and 5, so a page of two rows ends before the
    // category does.
    expectSameAsReference(SearchCase{"", QString(), 2, std::nullopt, 1, 2}, "one category");
    // Asked after sale page, list and count have all been searched with an empty text, so none of
    // the three may have made the index.
    EXPECT_FALSE(indexed());
    expectSameAsReference(SearchCase{"", QStringLiteral("tea 3")}, "text");
    EXPECT_TRUE(indexed());
    // Once made, empty searches use it too and get the same rows.
    expectSameAsReference(everything, "empty, indexed");
}

// The counts per category on the cashier screen are those of the
// statement, whether the engine or the index answers them, over stored
// values as odd as a download may leave (a category stored as text or as a
// real, products without variables, a variable twice in one branch).
TEST_F(ProductSearchBase, CategoryCountsAreTheStatementsBeforeAndAfterWrites) {
    fillOddCatalogue(*db);
    // A category without products whose sort puts it first: the counts must begin with it and show
    // 0, so neither dropping empty categories nor ordering by id would pass.
    exec(QStringLiteral(
        "INSERT INTO categories (id, name_ar, name_en, sort) VALUES (3, 'فارغة', 'Empty', 0)"));
    // No text has been searched and no warm-up has run on this database yet, so there is no index
    // to answer from.
    expectCountsAsReference("by the engine");
    ASSERT_TRUE(test::await(service->prepareSearch()));
    // Without this check the next comparison could quietly be answered by the engine once more and
    // prove nothing about the index.
    ASSERT_TRUE(indexed());
    expectCountsAsReference("by the index");
    // Run one after another, each on what the earlier ones left: the last deletes product 300 too,
    // which was product 3 until its id changed. Some must leave the counts alone, such as the
    // stock change and the sale flag of product 21, since the statement looks at neither. The
    // variable ids are those fillOddCatalogue gives out.
    const char* writes[] = {
        "UPDATE product_variables SET stock_quantity = 5 WHERE id = 3",
        "UPDATE products SET category_id = 2 WHERE id = 1",
        "UPDATE product_variables SET branch_id = 3 WHERE id = 4",
        "DELETE FROM product_variables WHERE id = 5",
        "DELETE FROM products WHERE id = 20",
        "UPDATE products SET category_id = '1' WHERE id = 12",
        "INSERT INTO product_variables (id, product_id, branch_id, name_ar, name_en) "
        "VALUES (500, 14, 2, 'x', 'x')",
        "UPDATE products SET is_available_for_purchase = 0 WHERE id = 21",
        "INSERT OR REPLACE INTO products (id, name_ar, name_en, barcode, category_id, "
        "unit_measure_id) VALUES (2, 'x', 'x', '2', 2, 1)",
        "INSERT OR REPLACE INTO product_variables (id, product_id, branch_id, name_ar, name_en) "
        "VALUES (3, 1, 3, 'x', 'x')",
        "UPDATE products SET id = 300 WHERE id = 3",
        "UPDATE product_variables SET product_id = 4 WHERE id = 7",
        "DELETE FROM products WHERE id > 70",
    };
    for (const char* write : writes) {
        exec(QString::fromUtf8(write));
        expectCountsAsReference(write);
        // Searched once, so that the index answers the next counts again.
        saleIds(SearchCase{"", QStringLiteral("item")});
        expectCountsAsReference(std::string(write) + ", indexed again");
    }
}

// A catalogue large enough to be read aside in parts, side by side, and
// joined by several threads: ids spread over a wide span, a product's
// variables in rowid ranges other parts read, texts the engine reads its
// own way in every part. The index made so answers as the statements do.
TEST_F(ProductSearchBase, AnIndexReadInPartsAnswersAsTheStatements) {
    exec(QStringLiteral(
        "INSERT INTO categories (id, name_ar, name_en, sort) VALUES "
        "(1, 'أ', 'A', 0), (2, 'ب', 'B', 1), (3, 'ج', 'C', 2)"));
    exec(QStringLiteral("INSERT INTO unit_measures (id, name_ar, name_en) VALUES (1, 'حبة', 'Piece')"));
    // One recursive statement makes all 17,000 rows. The ids run in steps of 7 up to 119,000, so a
    // range of ids holds far fewer products than numbers. The skus repeat every 97 rows, which
    // gives "sku5" many matches, and every eleventh product is not for sale.
    exec(QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 17000) "
        "INSERT INTO products (id, name_ar, name_en, sku, barcode, category_id, unit_measure_id, "
        "is_available_for_purchase) "
        "SELECT i * 7, 'صنف ' || i, CASE WHEN i % 1000 = 0 THEN CAST(x'ff49' AS TEXT) || i "
        "ELSE 'Item ' || i END, 'SKU' || (i % 97), '629' || i, 1 + i % 3, 1, i % 11 != 0 FROM n"));
    // One variable each, in rowid order; every 500th product has a second
    // one far up the rowids, and a few rows cannot pair with a product.
    exec(QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 17000) "
        "INSERT INTO product_variables (id, product_id, branch_id, name_ar, name_en) "
        "SELECT i, i * 7, 1 + i % 2, 'x', 'x' FROM n"));
    // The first of these rows is variable 90500 of product 3500, whose other variable is number
    // 500. Apart from one unusable row below, branch 3 holds only these products.
    exec(QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 500 UNION ALL SELECT i + 500 FROM n WHERE i < 17000) "
        "INSERT INTO product_variables (id, product_id, branch_id, name_ar, name_en) "
        "SELECT 90000 + i, i * 7, 3, 'x', 'x' FROM n"));
    // The first row has a product id and the second a branch that are text and no number, so
    // neither pairs in the statements. The third is an ordinary one: it adds product 7 to branch
    // 1, far from its first variable, number 1 in branch 2.
    exec(QStringLiteral(
        "INSERT INTO product_variables (id, product_id, branch_id, name_ar, name_en) VALUES "
        "(40000, 'p35', 3, 'x', 'x'), (40001, 70, 'b1', 'x', 'x'), (40002, 7, 1, 'x', 'x')"));
    // The counter is static and not tied to this test's service, so only the difference is
    // meaningful.
    const int buildsBefore = ProductSearchIndex::builds();
    ASSERT_TRUE(test::await(service->prepareSearch()));
    ASSERT_TRUE(test::await(db->run([](Tx& tx) { return ProductSearchIndex::isCurrent(tx); })));
    // Only every 500th product is in branch 3, so "صنف 4" finds two for sale there, numbers 4000
    // and 4500 with ids 28000 and 31500. The same search with page 2 must therefore give an empty
    // sale page.
    const SearchCase cases[] = {
        {"", QStringLiteral("item 1")},
        {"", QStringLiteral("item 1699"), 2, 1},
        {"", QStringLiteral("صنف 4"), -1, 3},
        {"", QStringLiteral("صنف 4"), -1, 3, 2},
        {"", QStringLiteral("sku5")},
        {"", QStringLiteral("6291500")},
        {"", QStringLiteral("I3")},
        {"", QStringLiteral("1")},
    };
    for (const SearchCase& c : cases) expectSameAsReference(c, c.text.toStdString());
    // The one build is the warm-up's. All the searches above, three questions for each case, have
    // to share it.
    EXPECT_EQ(ProductSearchIndex::builds(), buildsBefore + 1) << "a search built the index again";
    for (qint64 branch : {1, 2, 3})
        EXPECT_EQ(categoryCounts(branch), referenceCategoryCounts(branch)) << "branch " << branch;
}

// A download writes its rows without the triggers, then counts the kept
// branches again in its own transaction: the next run reads counts that are
// the statement's, and the branches counted before stay counted.
TEST_F(ProductSearchBase, ADownloadLeavesTheKeptCountsCountedAnew) {
    fillOddCatalogue(*db);
    // Besides comparing, this leaves the counts of all four branches kept in the file, which is
    // the state the download has to preserve.
    expectCountsAsReference("before");
    test::await(db->transaction([](Tx& tx) {
        // Called inside the caller's transaction, so the rows and the counts made from them are
        // committed together or not at all.
        AppDatabase::writeDownloadedRows(tx, [&tx] {
            tx.execute(QStringLiteral(
                "INSERT OR REPLACE INTO products (id, name_ar, name_en, barcode, category_id, "
                "unit_measure_id) VALUES (21, 'x', 'x', '21', 1, 1), (90, 'y', 'y', '90', 2, 1)"));
            // Variable 1 leaves product 1, which stays in branch 1 through variable 2, and gives
            // branch 7 its first product. Variable 4 moves from product 2 in branch 2 to product
            // 20 in branch 3.
            tx.execute(QStringLiteral(
                "INSERT OR REPLACE INTO product_variables (id, product_id, branch_id, name_ar, "
                "name_en) VALUES (1, 90, 7, 'x', 'x'), (4, 20, 3, 'x', 'x')"));
            // Product 30 is in branches 1 and 3, so one statement lowers the counts of both.
            tx.execute(QStringLiteral("DELETE FROM product_variables WHERE product_id = 30"));
        });
    }));
    for (qint64 branch : {1, 2, 3, 7}) {
        // Checked before the counts are asked for: the asking would count a branch that is not
        // kept and leave the mark itself, hiding that the download had dropped it.
        EXPECT_EQ(countedBranches(branch), 1) << "branch " << branch;
        EXPECT_EQ(categoryCounts(branch, newRun()), referenceCategoryCounts(branch))
            << "branch " << branch;
    }
    expectCountsAsReference("after");
}

// A download written in several transactions: between its pages the screen
// shows the counts as they were before it (not counted again at each
// request from half-written tables), the new ones once its last
// transaction kept them; a download that ends without that leaves counts
// counted from the tables.
TEST_F(ProductSearchBase, BetweenADownloadsPagesTheCountsBeforeItAreShown) {
    fillOddCatalogue(*db);
    expectCountsAsReference("before");
    const QList<std::pair<qint64, qint64>> before = referenceCategoryCounts(1);
    // Makes the job for one page of the download, holding one statement. It keeps a reference to
    // the counts object, so that object has to outlive the transaction the job runs in.
    const auto page = [](AppDatabase::DownloadedCounts& counts, const char* sql) {
        return [&counts, sql](Tx& tx) {
            counts.write(tx, [&tx, sql] { tx.execute(QString::fromUtf8(sql)); });
        };
    };
    // Of these two only product 1 is in branch 1, so there category 1 loses one product and
    // category 2 gains one.
    const char* moveToCategory2 = "UPDATE products SET category_id = 2 WHERE id IN (1, 2)";
    // Product 22 has a single variable, in branch 1, so this page takes it out of that branch and
    // lowers category 1 there once more.
    const char* moveToBranch3 = "UPDATE product_variables SET branch_id = 3 WHERE product_id = 22";
    for (bool finished : {true, false}) {
        // Held by pointer so that the stopped download can be ended at a chosen moment, by
        // destroying the object without calling finish().
        auto counts = std::make_unique<AppDatabase::DownloadedCounts>();
        test::await(newRun()->transaction(page(*counts, moveToCategory2)));
        // Makes sure that the first page really changed the statement's answer; otherwise showing
        // the earlier counts would prove nothing.
        ASSERT_NE(referenceCategoryCounts(1), before);
        EXPECT_EQ(categoryCounts(1, newRun()), before) << "after the first page";
        test::await(newRun()->transaction(page(*counts, moveToBranch3)));
        EXPECT_EQ(categoryCounts(1, newRun()), before) << "after the second page";
        // The file no longer marks the branch as counted, yet the line above still got the earlier
        // counts: they are not read from kept rows that the download failed to drop.
        EXPECT_EQ(countedBranches(1), 0);
        if (finished)
            test::await(newRun()->transaction([&counts](Tx& tx) { counts->finish(tx); }));
        else
            counts.reset();
        // Both endings owe the same answer, the counts of the tables as they now are. After a stop
        // these include the pages already committed.
        EXPECT_EQ(categoryCounts(1, newRun()), referenceCategoryCounts(1))
            << (finished ? "finished" : "stopped");
        expectCountsAsReference(finished ? "finished" : "stopped");
        // Undone for the next round, as a download would write them back.
        exec(QStringLiteral("UPDATE products SET category_id = 1 WHERE id IN (1, 2)"));
        exec(QStringLiteral("UPDATE product_variables SET branch_id = 1 WHERE product_id = 22"));
        // Brings the tables and the kept counts back to where `before` was taken, so the second
        // round can compare with the same list.
        expectCountsAsReference("undone");
    }
}

// A search typed while the screen's warm-up reads the products waits for
// it: the products are indexed once, aside, not a second time on the
// worker, and the search answers after the warm-up ended.
TEST_F(ProductSearchBase, ASearchTypedDuringTheWarmUpWaitsForIt) {
    fillItems(*db);
    const int before = ProductSearchIndex::builds();
    bool warmed = false;
    bool ended = false;
    // Records the result and the moment the warm-up ends without the test having to wait for it.
    // The lambda captures nothing and takes all it needs as parameters, because a coroutine's
    // frame keeps its parameters but not the lambda's captures.
    auto watch = [](QCoro::Task<bool> task, bool* out, bool* finished) -> QCoro::Task<> {
        *out = co_await std::move(task);
        *finished = true;
    };
    QCoro::Task<> warming = watch(service->prepareSearch(), &warmed, &ended);
    const SearchCase c{"", QStringLiteral("item 1")};
    const QList<qint64> found = saleIds(c);
    // Has to be asked before the warm-up is awaited below, after which it would be true in any
    // case.
    EXPECT_TRUE(ended) << "the search answered before the warm-up ended";
    test::await(std::move(warming));
    EXPECT_TRUE(warmed);
    EXPECT_EQ(ProductSearchIndex::builds() - before, 1) << "the products were indexed twice";
    EXPECT_EQ(found, referenceSaleIds(c));
    expectSameAsReference(c);
    // The comparison ran three more searches; the count of builds must still be one.
    EXPECT_EQ(ProductSearchIndex::builds() - before, 1);
}

// The searches a screen typed during the warm-up may outlive the screen and
// its service: each still answers as the statements do, reading nothing of
// the service after its wait (the sanitizers fail a read of it).
TEST_F(ProductSearchBase, SearchesWhoseServiceWentDuringTheWarmUpStillAnswer) {
    fillItems(*db);
    QCoro::Task<bool> warming = service->prepareSearch();
    const SearchCase c{"", QStringLiteral("item 1")};
    // A service of its own, since the fixture's lives until the test ends. The warm-up belongs to
    // the fixture's service and so is not cut short by the reset below.
    auto asked = std::make_shared<ProductLocalService>(db);
    // All three calls are started before the service is let go, so each is under way when its
    // service disappears. Their arguments come from `c`, which outlives them.
    QCoro::Task<QList<ProductModel>> sale =
        asked->getProductsByCategoryId(c.category, c.text, c.branch, c.page, c.pageSize);
    QCoro::Task<QList<ProductListItemModel>> list = asked->getAllProducts(c.listPage, c.text);
    QCoro::Task<qint64> count = asked->getProductsCount(c.text);
    asked.reset();
    EXPECT_TRUE(test::await(std::move(warming)));
    QList<qint64> saleFound;
    for (const ProductModel& p : test::await(std::move(sale))) saleFound.append(p.id);
    QList<qint64> listFound;
    for (const ProductListItemModel& item : test::await(std::move(list)))
        listFound.append(item.product.id);
    EXPECT_EQ(saleFound, referenceSaleIds(c));
    EXPECT_EQ(listFound, referenceListIds(c));
    EXPECT_EQ(test::await(std::move(count)),
              rows(kReferenceCountSql, likeParams(c.text, 4)).at(0)["count"].get<qint64>());
}

// One write after the index was made is patched into it, never a build of
// the whole index: one that leaves every searched value as it was (a stock
// change, a price, a name written again in another case of its ASCII
// letters) and one that changes a searched value (name, barcode, category,
// branch, for sale) alike; the answers stay the database's.
struct IndexedWrite {
    const char* name;
    const char* sql;
    bool changesSearchedValues;
    // Searched before and after the write. The text looks for the value the write brings in or
    // takes away, so an index patched wrongly gives other rows than the statement.
    SearchCase search;
};

void PrintTo(const IndexedWrite& w, std::ostream* out) {
    *out << w.name;
}

class ProductIndexAfterOneWrite : public ProductSearchBase,
                                  public ::testing::WithParamInterface<IndexedWrite> {
protected:
    void SetUp() override {
        ProductSearchBase::SetUp();
        fillItems(*db);
        // The counts go by the categories table, which fillItems leaves empty. Without these rows
        // both sides would be empty lists and agree whatever the index held.
        exec(
            QStringLiteral("INSERT INTO categories (id, name_ar, name_en, sort) VALUES "
                           "(1, 'أ', 'A', 1), (2, 'ب', 'B', 2)"));
    }
};

TEST_P(ProductIndexAfterOneWrite, PatchedWithoutABuild) {
    const IndexedWrite& w = GetParam();
    expectSameAsReference(w.search, "before");
    // The write must find a finished index. If there were none, the next search would have to
    // build one and the count of builds could not stay the same.
    ASSERT_TRUE(indexed());
    const int before = ProductSearchIndex::builds();
    exec(QString::fromUtf8(w.sql));
    expectSameAsReference(w.search, "after");
    // The counts are checked besides the searches because a patch can get one right and the other
    // wrong, as with a product that changes its category.
    expectCountsAsReference("after");
    EXPECT_EQ(ProductSearchIndex::builds() - before, 0);
}

// A sale right after the write, its order's line tallies and all, as the
// cashier saves one; the category counts kept in the file, as a run leaves
// them: the write and the sale are still patched in, never a build.
TEST_P(ProductIndexAfterOneWrite, PatchedWithoutABuildWithASaleAfter) {
    const IndexedWrite& w = GetParam();
    // Done before the write so that the file holds counts for each of the branches when the write
    // and the sale arrive.
    expectCountsAsReference("before");
    expectSameAsReference(w.search, "before");
    ASSERT_TRUE(indexed());
    const int before = ProductSearchIndex::builds();
    exec(QString::fromUtf8(w.sql));
    // Sells product 12, which many of the writes have just changed, so the sale follows a change
    // not yet searched for.
    const qint64 sold = saveOrderOf(12);
    // Makes sure the sale did store its tally row. Without it the test would be no more than the
    // one before.
    ASSERT_EQ(rows(QStringLiteral("SELECT count(*) AS n FROM cashier_invoice_tallies "
                                  "WHERE order_id = ?"),
                   {sold})
                  .at(0)["n"]
                  .get<qint64>(),
              1);
    expectSameAsReference(w.search, "after");
    EXPECT_EQ(ProductSearchIndex::builds() - before, 0);
    expectCountsAsReference("after");
}

// In fillItems variable i belongs to product i, so deleting variable 14 takes product 14 out of
// branch 1. A search in category 2 or branch 2 starts out empty there, and the write brings its
// first product in. The added product has no variable, so it can appear in searches but not in the
// counts of a branch.
INSTANTIATE_TEST_SUITE_P(
    Writes, ProductIndexAfterOneWrite,
    ::testing::Values(
        IndexedWrite{"StockChange",
                     "UPDATE product_variables SET stock_quantity = 7 WHERE id = 12",
                     false,
                     {"", QStringLiteral("Item 1"), -1, 1}},
        IndexedWrite{"PriceChange",
                     "UPDATE products SET tax = 5 WHERE id = 12",
                     false,
                     {"", QStringLiteral("Item 1")}},
        IndexedWrite{"NameInOtherCase",
                     "UPDATE products SET name_en = 'ITEM 12' WHERE id = 12",
                     false,
                     {"", QStringLiteral("item 12")}},
        IndexedWrite{"RowReplacedAsItWas",
                     "INSERT OR REPLACE INTO products SELECT * FROM products WHERE id = 12",
                     false,
                     {"", QStringLiteral("Item 12")}},
        IndexedWrite{"Renamed",
                     "UPDATE products SET name_en = 'Lemonade' WHERE id = 12",
                     true,
                     {"", QStringLiteral("lemon")}},
        IndexedWrite{"NewBarcode",
                     "UPDATE products SET barcode = '777001' WHERE id = 12",
                     true,
                     {"", QStringLiteral("777001")}},
        IndexedWrite{"NewSku",
                     "UPDATE products SET sku = 'ZZ-9' WHERE id = 12",
                     true,
                     {"", QStringLiteral("zz-9")}},
        IndexedWrite{"OtherCategory",
                     "UPDATE products SET category_id = 2 WHERE id = 12",
                     true,
                     {"", QStringLiteral("Item 1"), 2}},
        IndexedWrite{"OtherBranch",
                     "UPDATE product_variables SET branch_id = 2 WHERE id = 12",
                     true,
                     {"", QStringLiteral("Item 1"), -1, 2}},
        IndexedWrite{"NoLongerForSale",
                     "UPDATE products SET is_available_for_purchase = 0 WHERE id = 12",
                     true,
                     {"", QStringLiteral("Item 1")}},
        IndexedWrite{"VariableAdded",
                     "INSERT INTO product_variables (id, product_id, branch_id, name_ar, name_en) "
                     "VALUES (90, 13, 2, 'x', 'x')",
                     true,
                     {"", QStringLiteral("Item 1"), -1, 2}},
        IndexedWrite{"VariableDeleted",
                     "DELETE FROM product_variables WHERE id = 14",
                     true,
                     {"", QStringLiteral("Item 1"), -1, 1}},
        IndexedWrite{"ProductAdded",
                     "INSERT INTO products (id, name_ar, name_en, barcode, category_id, "
                     "unit_measure_id) VALUES (60, 'ج', 'Item 160', '160', 2, 1)",
                     true,
                     {"", QStringLiteral("Item 1")}},
        IndexedWrite{"ProductDeleted",
                     "DELETE FROM products WHERE id = 13",
                     true,
                     {"", QStringLiteral("Item 1")}}),
    [](const auto& info) { return std::string(info.param.name); });

// Random runs of writes to the products and their variables, one at a time
// or several in a transaction, sales between some, each followed by
// searches of every kind and the counts (of this run, and of a new one
// reading what the file keeps), all compared with the engine's statements.
class ProductSearchRandomWrites : public ProductSearchBase,
                                  public ::testing::WithParamInterface<unsigned> {};

TEST_P(ProductSearchRandomWrites, EverySearchAndCountIsTheEnginesAfterEachWrite) {
    fillItems(*db);
    exec(QStringLiteral(
        "INSERT INTO categories (id, name_ar, name_en, sort) VALUES (1, 'أ', 'A', 2), "
        "(2, 'ب', 'B', 1), (3, 'ج', 'C', 3)"));
    // Seeded from the parameter, so a failing seed can be run again with the same writes.
    std::mt19937 random(GetParam());
    // Both ends are included: pick(0, 3) can return 3.
    const auto pick = [&random](int from, int to) {
        return std::uniform_int_distribution<int>(from, to)(random);
    };
    // Cased differently and numbered from a small range, so several products share a name and a
    // rename can leave the folded text as it was.
    const QStringList names{QStringLiteral("Item %1"), QStringLiteral("Tea %1"),
                            QStringLiteral("COLA %1"), QStringLiteral("item %1 x")};
    // Above the ids fillItems uses, so added rows start at 101 and never meet the first 40.
    qint64 nextVariable = 100;
    qint64 nextProduct = 100;
    const auto oneWrite = [&](Tx& tx) -> QString {
        // Drawn from all ids given out so far and from the gap below 100. Many of them name no
        // stored row, so writes that change nothing are part of the run and must do no harm
        // either.
        const int product = pick(1, static_cast<int>(nextProduct));
        const int variable = pick(1, static_cast<int>(nextVariable));
        // Stock changes take two of the 17 numbers; 16 has no case of its own and deletes a
        // product.
        switch (pick(0, 16)) {
            case 0:
            case 1:
                tx.execute(
                    QStringLiteral("UPDATE product_variables SET stock_quantity = ? WHERE id = ?"),
                    {pick(0, 50), variable});
                return QStringLiteral("stock of %1").arg(variable);
            case 2:
                tx.execute(
                    QStringLiteral("UPDATE product_variables SET branch_id = ? WHERE id = ?"),
                    {pick(1, 3), variable});
                return QStringLiteral("branch of %1").arg(variable);
            case 3:
                tx.insert(QStringLiteral("product_variables"), Json{{"id", ++nextVariable},
                                                                    {"product_id", product},
                                                                    {"branch_id", pick(1, 3)},
                                                                    {"name_ar", "حجم"},
                                                                    {"name_en", "Size"}});
                return QStringLiteral("variable of %1 added").arg(product);
            case 4:
                tx.execute(QStringLiteral("DELETE FROM product_variables WHERE id = ?"),
                           {variable});
                return QStringLiteral("variable %1 deleted").arg(variable);
            case 5:
                tx.execute(QStringLiteral("UPDATE products SET name_en = ? WHERE id = ?"),
                           {names[pick(0, 3)].arg(pick(1, 60)), product});
                return QStringLiteral("name of %1").arg(product);
            case 6:
                tx.execute(QStringLiteral("UPDATE products SET barcode = ? WHERE id = ?"),
                           {QStringLiteral("629%1").arg(pick(0, 999)), product});
                return QStringLiteral("barcode of %1").arg(product);
            case 7:
                tx.execute(QStringLiteral("UPDATE products SET category_id = ? WHERE id = ?"),
                           {pick(1, 3), product});
                return QStringLiteral("category of %1").arg(product);
            case 8:
                tx.execute(QStringLiteral(
                               "UPDATE products SET is_available_for_purchase = ? WHERE id = ?"),
                           {pick(0, 1), product});
                return QStringLiteral("for sale of %1").arg(product);
            case 9:
                tx.insert(QStringLiteral("products"),
                          Json{{"id", ++nextProduct},
                               {"name_ar", "جديد"},
                               {"name_en", names[pick(0, 3)].arg(pick(1, 60))},
                               {"barcode", QStringLiteral("629%1").arg(pick(0, 999))},
                               {"category_id", pick(1, 3)},
                               {"unit_measure_id", 1}});
                return QStringLiteral("product %1 added").arg(nextProduct);
            case 10:
                // The new id may already be taken. OR IGNORE then leaves the row as it was, where
                // a plain UPDATE would throw and end the run.
                tx.execute(QStringLiteral("UPDATE OR IGNORE products SET id = ? WHERE id = ?"),
                           {pick(1, 120), product});
                return QStringLiteral("id of %1").arg(product);
            case 11:
                tx.execute(
                    QStringLiteral("UPDATE product_variables SET product_id = ? WHERE id = ?"),
                    {product, variable});
                return QStringLiteral("variable %1 moved to %2").arg(variable).arg(product);
            case 12:
                // A download page's rows written over the stored ones.
                tx.execute(
                    QStringLiteral(
                        "INSERT OR REPLACE INTO products (id, name_ar, name_en, barcode, "
                        "category_id, unit_measure_id) VALUES (?, 'ص', 'Item', '629', ?, 1)"),
                    {pick(1, 40), pick(1, 3)});
                return QStringLiteral("a product replaced");
            case 15:
                // Overwrites the variable if the id is stored and adds it if not, so one statement
                // can take a product out of one branch and put another into a different one.
                tx.execute(
                    QStringLiteral("INSERT OR REPLACE INTO product_variables (id, product_id, "
                                   "branch_id, name_ar, name_en) VALUES (?, ?, ?, 'x', 'x')"),
                    {variable, pick(1, 60), pick(1, 3)});
                return QStringLiteral("variable %1 replaced").arg(variable);
            case 13: {
                // A full download: each table emptied at once and filled again.
                const QString table =
                    pick(0, 1) ? QStringLiteral("products") : QStringLiteral("product_variables");
                tx.execute(QStringLiteral("CREATE TEMP TABLE stage AS SELECT * FROM ") + table);
                tx.execute(
                    table == QStringLiteral("products")
                        ? QStringLiteral("UPDATE temp.stage SET category_id = 1 + (id + ?) % 3")
                        : QStringLiteral("UPDATE temp.stage SET branch_id = 1 + (id + ?) % 3"),
                    {pick(0, 2)});
                // Drops about one row in seven, so the refilled table lacks rows that the index
                // still knew.
                tx.execute(QStringLiteral("DELETE FROM temp.stage WHERE id % 7 = ?"), {pick(0, 6)});
                tx.execute(QStringLiteral("DELETE FROM ") + table);
                tx.execute(QStringLiteral("INSERT INTO ") + table +
                           QStringLiteral(" SELECT * FROM temp.stage"));
                tx.execute(QStringLiteral("DROP TABLE temp.stage"));
                return table + QStringLiteral(" downloaded anew");
            }
            case 14:
                // Empties a whole branch at once; each category's count there must fall to 0 and
                // the branch must still stay kept.
                tx.execute(QStringLiteral("DELETE FROM product_variables WHERE branch_id = ?"),
                           {pick(1, 3)});
                return QStringLiteral("a branch's variables deleted");
            default:
                tx.execute(QStringLiteral("DELETE FROM products WHERE id = ?"), {product});
                return QStringLiteral("product %1 deleted").arg(product);
        }
    };
    // Between them these use the text alone, a branch, a category with a branch, a short page and
    // no text at all. "629" is the whole barcode of the replaced products and the start of others,
    // so the sale page's equality and the list's pattern give different rows.
    const std::vector<SearchCase> searches{
        {"", QStringLiteral("item 1")},
        {"", QStringLiteral("tea"), -1, 2},
        {"", QStringLiteral("cola"), 1, 1},
        {"", QStringLiteral("629"), 2, 3, 1, 10},
        {"", QString(), 3, 1},
    };
    for (int step = 0; step < 40; ++step) {
        QString what;
        // About one step in five makes two writes in one transaction, so that the index has to
        // take in both before it is searched again.
        if (pick(0, 4) == 0) {
            test::await(db->transaction(
                [&](Tx& tx) { what = oneWrite(tx) + QStringLiteral(" and ") + oneWrite(tx); }));
        } else {
            test::await(db->run([&](Tx& tx) { what = oneWrite(tx); }));
        }
        // A sale between writes stores its order's tallies, in a table the
        // update hook does not report.
        if (pick(0, 2) == 0) {
            const int product = pick(1, static_cast<int>(nextProduct));
            saveOrderOf(product);
            what += QStringLiteral(", then a sale of %1").arg(product);
        }
        // Names the step and what was written, which together with the seed is enough to find the
        // write behind a failure.
        const std::string when = "step " + std::to_string(step) + ": " + what.toStdString();
        // The counts kept before the write were changed by its rows, not
        // dropped: a new run reads them (below).
        if (step > 0)
            for (qint64 branch : {1, 2, 3, 7})
                EXPECT_EQ(countedBranches(branch), 1) << "branch " << branch << " kept, " << when;
        for (const SearchCase& c : searches) expectSameAsReference(c, when);
        // Besides comparing, this keeps the counts of all four branches again, which the check at
        // the start of the next step depends on.
        expectCountsAsReference(when);
        // Stops at the first step that differs: the later ones would build on the same wrong state
        // and bury the write that caused it.
        if (HasFailure()) return;
    }
}

// Each seed is a test of its own with 40 steps, starting from the 40 products of fillItems.
INSTANTIATE_TEST_SUITE_P(Seeds, ProductSearchRandomWrites, ::testing::Values(1u, 2u, 3u, 4u));

}  // namespace

}  // namespace localtest
