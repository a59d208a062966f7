/*
 * Works out how many products of each category have a variable in a branch, stores the result, and
 * supplies the triggers that adjust it at later writes. A stored branch has one row per category
 * and a mark, the row with a null category, which holds the number of the other rows. keep writes
 * both, stored accepts them only when they agree, and the triggers change marked branches only, so
 * a branch without a mark has to be counted from the tables. Counts can also be held in memory,
 * for as long as their owner keeps them.
 */
#include "app/data/database/category_counts.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <sqlite3.h>

#include <algorithm>

#include "app/data/database/database.h"
#include "app/data/database/raw_statement.h"

namespace category_counts {

namespace {

// Read from idx_product_variables_product_branch and idx_products_category
// alone. The join's equalities hold for integers only: a product id or a
// category id stored as text or real joins nothing.
const std::string kBranchProductsSql =
    "SELECT product_id FROM product_variables WHERE branch_id = ?";
// No order is asked for, because countedFrom gives the same sums in any order. Rows grouped by
// category only save it lookups.
const std::string kProductCategoriesSql = "SELECT category_id, id FROM products";
const QString kForgetCountsSql = QStringLiteral("DELETE FROM category_counts WHERE branch_id = ?");
const QString kKeepCountSql = QStringLiteral(
    "INSERT INTO category_counts (branch_id, category_id, product_count) VALUES (?, ?, ?)");
const QString kStoredCountsSql =
    QStringLiteral("SELECT category_id, product_count FROM category_counts WHERE branch_id = ?");
const QString kKeptBranchesSql =
    QStringLiteral("SELECT branch_id FROM category_counts WHERE category_id IS NULL");
// Open sessions rank 0 and assignments rank 1. Grouping with min(o) lists a branch that has both
// once, at rank 0, so the limit cuts assigned-only branches first. Without a signed-in id the
// comparisons match nothing and the list is empty.
const QString kSignedInBranchesSql = QStringLiteral(
    "WITH me(id) AS (SELECT user_logged_in_id FROM config LIMIT 1) "
    "SELECT branch_id, min(o) AS o FROM ("
    "SELECT branch_id, 0 AS o FROM sessions WHERE employee_id = (SELECT id FROM me) "
    "AND end_date IS NULL UNION ALL "
    "SELECT branch_id, 1 AS o FROM branch_employees WHERE employee_id = (SELECT id FROM me)) "
    "WHERE typeof(branch_id) = 'integer' GROUP BY branch_id ORDER BY o, branch_id LIMIT ?");

// The counted branches (a row without a category marks one) where product
// `product` has a variable.
QString branchesOfProduct(const QString& product) {
    // The argument is SQL put in as it stands, such as NEW.id, so it must be an expression the
    // trigger can evaluate, not a value from outside.
    return QStringLiteral(
               "SELECT m.branch_id FROM category_counts m WHERE m.category_id IS NULL AND "
               "EXISTS (SELECT 1 FROM product_variables v WHERE v.product_id = %1 AND "
               "v.branch_id = m.branch_id)")
        .arg(product);
}

// Branch `branch` when counted and, besides the variable `except` (none:
// any), no variable pairs product `product` with it.
QString branchOfPair(const QString& product, const QString& branch, const QString& except) {
    // A product counts once per branch however many variables it has there. If product 5 has
    // variables 1 and 2 in branch 3, deleting 1 yields no branch because 2 still pairs them;
    // deleting 2 as well yields branch 3, and the count falls by one.
    return QStringLiteral(
               "SELECT m.branch_id FROM category_counts m WHERE m.category_id IS NULL AND "
               "m.branch_id = %2 AND NOT EXISTS (SELECT 1 FROM product_variables v WHERE "
               "v.product_id = %1 AND v.branch_id = %2%3)")
        .arg(product, branch,
             except.isEmpty() ? QString() : QStringLiteral(" AND v.id <> ") + except);
}

QString categoryOfProduct(const QString& product) {
    // Gives NULL when the product does not exist, which the typeof tests turn into no change. A
    // variable written before its product is therefore counted by the product's own insert
    // trigger, and one deleted after its product is not taken off twice.
    return QStringLiteral("(SELECT category_id FROM products WHERE id = %1)").arg(product);
}

// One product more in `category` in each of `branches`: a category not
// listed yet gets its row, and the branch's mark the number of its rows.
// A category that is no integer counts nowhere.
QString countedIn(const QString& branches, const QString& category) {
    // The order matters. The mark is raised while the category's row is still absent, and the row
    // is inserted last, or the first update would make its 1 a 2. With category 4 at 2 and the
    // mark at 1, a product in category 9 gives mark 2 and a row of 1; one more in category 4 gives
    // 3 and leaves the mark alone.
    return QStringLiteral(
               "UPDATE category_counts SET product_count = product_count + 1 WHERE "
               "typeof(%2) = 'integer' AND category_id = %2 AND branch_id IN (%1); "
               "UPDATE category_counts SET product_count = product_count + 1 WHERE "
               "category_id IS NULL AND typeof(%2) = 'integer' AND branch_id IN (%1) AND "
               "NOT EXISTS (SELECT 1 FROM category_counts x WHERE "
               "x.branch_id = category_counts.branch_id AND x.category_id = %2); "
               "INSERT INTO category_counts (branch_id, category_id, product_count) "
               "SELECT b.branch_id, %2, 1 FROM (%1) b WHERE typeof(%2) = 'integer' AND "
               "NOT EXISTS (SELECT 1 FROM category_counts x WHERE x.branch_id = b.branch_id AND "
               "x.category_id = %2); ")
        .arg(branches, category);
}

// One product fewer in `category` in each of `branches`. A branch whose
// kept count has none to take is no longer kept: counted again when asked.
QString countedOut(const QString& branches, const QString& category) {
    // The DELETE takes the mark along with the rows, so the UPDATE after it no longer finds that
    // branch. A count that falls from 1 to 0 keeps its row, and the mark stays right because it
    // numbers rows, not products.
    return QStringLiteral(
               "DELETE FROM category_counts WHERE typeof(%2) = 'integer' AND branch_id IN (%1) "
               "AND NOT EXISTS (SELECT 1 FROM category_counts x WHERE "
               "x.branch_id = category_counts.branch_id AND x.category_id = %2 AND "
               "x.product_count > 0); "
               "UPDATE category_counts SET product_count = product_count - 1 WHERE "
               "typeof(%2) = 'integer' AND category_id = %2 AND branch_id IN (%1); ")
        .arg(branches, category);
}

}  // namespace

// A product with several variables in the branch appears once for each. countedFrom only asks
// whether an id is present, so the repeats do not change a count.
std::vector<qint64> productsInBranch(sqlite3* db, qint64 branchId) {
    std::vector<qint64> inBranch;
    RawStatement read(db, kBranchProductsSql);
    read.check(sqlite3_bind_int64(read.get(), 1, branchId));
    while (read.step())
        if (sqlite3_column_type(read.get(), 0) == SQLITE_INTEGER)
            inBranch.push_back(sqlite3_column_int64(read.get(), 0));
    // The index gives them in order.
    if (!std::is_sorted(inBranch.begin(), inBranch.end())) std::sort(inBranch.begin(), inBranch.end());
    return inBranch;
}

// A product whose category is null or no integer is left out here, just as the triggers pass over
// it.
std::vector<CategorisedProduct> categorisedProducts(sqlite3* db) {
    std::vector<CategorisedProduct> products;
    RawStatement read(db, kProductCategoriesSql);
    sqlite3_stmt* row = read.get();
    while (read.step())
        if (sqlite3_column_type(row, 0) == SQLITE_INTEGER)
            products.push_back({sqlite3_column_int64(row, 0), sqlite3_column_int64(row, 1)});
    return products;
}

// The ids must be sorted: the first and last are taken as the smallest and largest, and the
// fallback is a binary search.
Counts countedFrom(const std::vector<qint64>& inBranch,
                   const std::vector<CategorisedProduct>& products) {
    Counts counts;
    if (inBranch.empty()) return counts;
    // A product id is one bit of the ids' span when that span is not much
    // wider than their number.
    const qint64 first = inBranch.front();
    // Unsigned subtraction keeps the span right even between a very negative and a very large id.
    // Ids 10, 12 and 40 span 30, below 3 * 64, so 31 bits are used and id 12 is bit 2; ids 1 and
    // 1000000 are searched instead.
    const auto span = static_cast<quint64>(inBranch.back()) - static_cast<quint64>(first);
    std::vector<bool> bits;
    if (span < quint64(inBranch.size()) * 64) {
        bits.assign(span + 1, false);
        for (qint64 id : inBranch) bits[static_cast<quint64>(id) - static_cast<quint64>(first)] = true;
    }
    // Empty bits mean that no bitmap was built, since a built one has at least one bit. The range
    // test must come before the index is worked out.
    const auto sells = [&](qint64 id) {
        if (bits.empty()) return std::binary_search(inBranch.begin(), inBranch.end(), id);
        if (id < first || id > inBranch.back()) return false;
        return bool(bits[static_cast<quint64>(id) - static_cast<quint64>(first)]);
    };
    // A category's products come together: its count is added once per run
    // rather than looked up for every product.
    qint64 run = 0;
    for (std::size_t i = 0; i < products.size(); ++i) {
        if (sells(products[i].product)) ++run;
        if (i + 1 == products.size() || products[i + 1].category != products[i].category) {
            // Added rather than assigned, since a category may come in several runs: 4, 4, 7, 4,
            // all sold, gives 4 three and 7 one. A category with nothing sold gets no entry.
            if (run > 0) counts[products[i].category] += run;
            run = 0;
        }
    }
    return counts;
}

Counts countedFromIndexes(sqlite3* db, qint64 branchId) {
    return countedFrom(productsInBranch(db, branchId), categorisedProducts(db));
}

// No value means the branch must be counted again; an empty map means it was counted and has
// nothing, its mark being 0.
std::optional<Counts> stored(Tx& tx, qint64 branchId) {
    const Rows rows = tx.query(kStoredCountsSql, {branchId});
    const auto count = [](const Json& value) {
        return value.is_number_integer() && value.get<qint64>() >= 0;
    };
    Counts counts;
    std::optional<qint64> listed;
    for (const Json& row : rows) {
        const Json& category = row["category_id"];
        const Json& products = row["product_count"];
        if (!count(products)) return std::nullopt;
        if (category.is_null()) {
            // A unique key in SQLite treats nulls as distinct and would let a second mark in, so
            // it is refused here.
            if (listed) return std::nullopt;
            listed = products.get<qint64>();
        } else if (!category.is_number_integer() ||
                   !counts.emplace(category.get<qint64>(), products.get<qint64>()).second) {
            return std::nullopt;
        }
    }
    // Rows for categories 4 and 9 need a mark of 2. If one of them is lost, the mark no longer
    // matches and the whole set is refused.
    if (!listed || *listed != static_cast<qint64>(counts.size())) return std::nullopt;
    return counts;
}

namespace {

const std::string kHeldKey = "category_counts.held_while_downloading";

}  // namespace

void holdWhileDownloading(Tx& tx, const std::shared_ptr<const HeldCounts>& held) {
    // Only a weak pointer is stored, so the slot does not prolong the life of the counts. The slot
    // itself is untyped: heldWhileDownloading must cast to exactly this type.
    tx.kept(kHeldKey) = std::make_shared<std::weak_ptr<const HeldCounts>>(held);
}

std::optional<Counts> heldWhileDownloading(Tx& tx, qint64 branchId) {
    const std::shared_ptr<void>& slot = tx.kept(kHeldKey);
    if (!slot) return std::nullopt;
    const std::shared_ptr<const HeldCounts> held =
        static_cast<std::weak_ptr<const HeldCounts>*>(slot.get())->lock();
    // The owner has let the counts go, which is answered like a branch that was never held.
    if (!held) return std::nullopt;
    const auto found = held->find(branchId);
    if (found == held->end()) return std::nullopt;
    return found->second;
}

void keep(Tx& tx, qint64 branchId, const Counts& counts) {
    tx.execute(kForgetCountsSql, {branchId});
    qint64 kept = 0;
    for (const auto& [category, products] : counts) {
        if (products <= 0) continue;
        tx.execute(kKeepCountSql, {branchId, category, products});
        ++kept;
    }
    // The mark numbers the rows really written, not the entries passed in: category 4 at 2 and
    // category 9 at 0 give one row and a mark of 1. A branch without products still gets its mark,
    // 0.
    tx.execute(kKeepCountSql, {branchId, nullptr, kept});
}

void keepCounted(Tx& tx, const std::vector<qint64>& branches) {
    if (branches.empty()) return;
    sqlite3* db = tx.connection().getHandle();
    // The product list is the same for every branch, so it is read once and only the branch's own
    // ids are read in the loop.
    const std::vector<CategorisedProduct> products = categorisedProducts(db);
    for (qint64 branch : branches) keep(tx, branch, countedFrom(productsInBranch(db, branch), products));
}

// The mark goes too, so the triggers pass over this branch until keep writes it again.
void forget(Tx& tx, qint64 branchId) {
    tx.execute(kForgetCountsSql, {branchId});
}

std::vector<qint64> signedInBranches(Tx& tx) {
    std::vector<qint64> branches;
    for (const Json& row : tx.query(kSignedInBranchesSql, {kSignedInBranches}))
        branches.push_back(row["branch_id"].get<qint64>());
    return branches;
}

std::vector<qint64> keptBranches(Tx& tx) {
    std::vector<qint64> branches;
    for (const Json& row : tx.query(kKeptBranchesSql))
        if (row["branch_id"].is_number_integer()) branches.push_back(row["branch_id"].get<qint64>());
    return branches;
}

const std::vector<Trigger>& triggers() {
    // A product counts in the branches where it has a variable; a variable
    // adds its product to its branch when no other variable pairs them. With
    // the engine's recursive triggers on (AppDatabase sets them), a REPLACE
    // runs the delete triggers of the rows in its way.
    static const std::vector<Trigger> list = [] {
        const QString newProduct = branchesOfProduct(QStringLiteral("NEW.id"));
        const QString oldProduct = branchesOfProduct(QStringLiteral("OLD.id"));
        const QString newPair = branchOfPair(QStringLiteral("NEW.product_id"),
                                             QStringLiteral("NEW.branch_id"),
                                             QStringLiteral("NEW.id"));
        // Nothing is excepted here: after a delete or update the row no longer holds the old pair.
        // After an insert or update it already holds the new one, so newPair must leave it out.
        const QString oldPair = branchOfPair(QStringLiteral("OLD.product_id"),
                                             QStringLiteral("OLD.branch_id"), QString());
        const QString newCategory = categoryOfProduct(QStringLiteral("NEW.product_id"));
        const QString oldCategory = categoryOfProduct(QStringLiteral("OLD.product_id"));
        // AppDatabase skips a trigger whose name the file already has. Changed text therefore
        // needs a new name, with the old one added to retiredTriggers, or existing files keep the
        // old behaviour. In the update triggers countedOut runs first: if it drops a branch's
        // mark, countedIn leaves that branch alone instead of adding to counts that are gone.
        return std::vector<Trigger>{
            {"products_counted_in", "products",
             QStringLiteral("AFTER INSERT ON products BEGIN ") +
                 countedIn(newProduct, QStringLiteral("NEW.category_id")) + QStringLiteral("END")},
            {"products_counted_out", "products",
             QStringLiteral("AFTER DELETE ON products BEGIN ") +
                 countedOut(oldProduct, QStringLiteral("OLD.category_id")) + QStringLiteral("END")},
            {"products_counted_again", "products",
             QStringLiteral("AFTER UPDATE OF id, category_id ON products WHEN OLD.id IS NOT "
                            "NEW.id OR OLD.category_id IS NOT NEW.category_id BEGIN ") +
                 countedOut(oldProduct, QStringLiteral("OLD.category_id")) +
                 countedIn(newProduct, QStringLiteral("NEW.category_id")) + QStringLiteral("END")},
            {"product_variables_counted_in", "product_variables",
             QStringLiteral("AFTER INSERT ON product_variables BEGIN ") +
                 countedIn(newPair, newCategory) + QStringLiteral("END")},
            {"product_variables_counted_out", "product_variables",
             QStringLiteral("AFTER DELETE ON product_variables BEGIN ") +
                 countedOut(oldPair, oldCategory) + QStringLiteral("END")},
            {"product_variables_counted_again", "product_variables",
             QStringLiteral("AFTER UPDATE OF product_id, branch_id ON product_variables WHEN "
                            "OLD.product_id IS NOT NEW.product_id OR OLD.branch_id IS NOT "
                            "NEW.branch_id BEGIN ") +
                 countedOut(oldPair, oldCategory) + countedIn(newPair, newCategory) +
                 QStringLiteral("END")},
        };
    }();
    return list;
}

// AppDatabase drops these before it makes the current triggers. A name still in use must not be
// listed, or its trigger would be dropped and remade on each such run and the stored counts
// emptied with it.
const std::vector<const char*>& retiredTriggers() {
    // They emptied the whole table at any write that might change a count.
    static const std::vector<const char*> names{
        "products_counts_new",          "products_counts_gone",
        "products_counts_moved",        "product_variables_counts_new",
        "product_variables_counts_gone", "product_variables_counts_moved"};
    return names;
}

}  // namespace category_counts
