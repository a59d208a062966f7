#include "app/services/local/category_local_service.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <sqlite3.h>

#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/data/database/database.h"
#include "app/services/local/local_service_helpers.h"
#include "app/services/local/product_search_index.h"

namespace {
// The same categories in the same order, their counts taken apart.
const QString kCategoriesSql = QStringLiteral(
    "SELECT c.id AS category_id, c.name_ar, c.name_en FROM categories c "
    "GROUP BY c.id ORDER BY c.sort ASC");
const QString kAllSql = QStringLiteral(
    "SELECT c.id AS category_id, c.name_ar, c.name_en, 0 AS product_count "
    "FROM categories c ORDER BY c.sort ASC");
// Read from idx_product_variables_product_branch and idx_products_category
// alone. The join's equalities hold for integers only: a product id or a
// category id stored as text or real joins nothing.
const std::string kBranchProductsSql =
    "SELECT product_id FROM product_variables WHERE branch_id = ?";
const std::string kProductCategoriesSql = "SELECT category_id, id FROM products";

// One statement of the count, stepped straight from the engine.
class CategoryCountStatement {
public:
    CategoryCountStatement(sqlite3* db, const std::string& sql) : db_(db) {
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement_, nullptr) != SQLITE_OK) fail();
    }
    ~CategoryCountStatement() { sqlite3_finalize(statement_); }
    CategoryCountStatement(const CategoryCountStatement&) = delete;
    CategoryCountStatement& operator=(const CategoryCountStatement&) = delete;
    sqlite3_stmt* get() const { return statement_; }
    bool step() {
        const int result = sqlite3_step(statement_);
        if (result == SQLITE_ROW) return true;
        if (result != SQLITE_DONE) fail();
        return false;
    }

private:
    [[noreturn]] void fail() const {
        throw DatabaseError(sqlite3_errmsg(db_), sqlite3_errcode(db_), sqlite3_extended_errcode(db_));
    }
    sqlite3* db_;
    sqlite3_stmt* statement_ = nullptr;
};

// What "COUNT(DISTINCT pv.product_id)" over the categories joined to their
// products and to those products' variables in the branch gives, from two
// walks of an index each: the join made the engine build a temporary index
// of every product's category on each call.
using CategoryCounts = std::unordered_map<qint64, qint64>;

CategoryCounts countedFromIndexes(sqlite3* db, qint64 branchId) {
    std::vector<qint64> inBranch;
    {
        CategoryCountStatement read(db, kBranchProductsSql);
        sqlite3_bind_int64(read.get(), 1, branchId);
        while (read.step())
            if (sqlite3_column_type(read.get(), 0) == SQLITE_INTEGER)
                inBranch.push_back(sqlite3_column_int64(read.get(), 0));
    }
    CategoryCounts counts;
    if (inBranch.empty()) return counts;
    // The index gives them in order; a product id is then one bit of the
    // ids' span when that span is not much wider than their number.
    if (!std::is_sorted(inBranch.begin(), inBranch.end())) std::sort(inBranch.begin(), inBranch.end());
    const qint64 first = inBranch.front();
    const auto span = static_cast<quint64>(inBranch.back()) - static_cast<quint64>(first);
    std::vector<bool> bits;
    if (span < quint64(inBranch.size()) * 64) {
        bits.assign(span + 1, false);
        for (qint64 id : inBranch) bits[static_cast<quint64>(id) - static_cast<quint64>(first)] = true;
    }
    const auto sells = [&](qint64 id) {
        if (bits.empty()) return std::binary_search(inBranch.begin(), inBranch.end(), id);
        if (id < first || id > inBranch.back()) return false;
        return bool(bits[static_cast<quint64>(id) - static_cast<quint64>(first)]);
    };
    CategoryCountStatement read(db, kProductCategoriesSql);
    while (read.step())
        if (sqlite3_column_type(read.get(), 0) == SQLITE_INTEGER && sells(sqlite3_column_int64(read.get(), 1)))
            ++counts[sqlite3_column_int64(read.get(), 0)];
    return counts;
}

void putCategoryCounts(Rows& rows, const CategoryCounts& counts) {
    for (Json& row : rows) {
        const Json& id = row["category_id"];
        const auto found = id.is_number_integer() ? counts.find(id.get<qint64>()) : counts.end();
        row["product_count"] = found == counts.end() ? qint64(0) : found->second;
    }
}

}  // namespace

CategoryLocalService::CategoryLocalService(std::shared_ptr<Database> database)
    : db_(std::move(database)) {}

QCoro::Task<QList<CategoryWithProductCount>> CategoryLocalService::getCategoriesWithProductCount(
    qint64 branchId) {
    struct Listed {
        Rows rows;
        bool counted = false;
    };
    // The search index, when current, holds each product's category and
    // branches already.
    auto job = [branchId](Tx& tx) {
        Listed listed{tx.query(kCategoriesSql)};
        if (const ProductSearchIndex* index = ProductSearchIndex::currentUnbuilt(tx)) {
            putCategoryCounts(listed.rows, index->categoryCounts(branchId));
            listed.counted = true;
        }
        return listed;
    };
    Listed listed = co_await db_->run(std::move(job));
    if (!listed.counted) {
        // Counted on a reader of its own, after the job above (so after every
        // write asked for before): a scan on the worker meanwhile is not held
        // back by the walk of every product.
        auto counts = std::make_shared<CategoryCounts>();
        auto read = [counts, branchId](SQLite::Database& reader) {
            *counts = countedFromIndexes(reader.getHandle(), branchId);
        };
        const bool aside = co_await db_->readAside(std::move(read));
        if (!aside) {
            auto count = [branchId](Tx& tx) {
                return countedFromIndexes(tx.connection().getHandle(), branchId);
            };
            *counts = co_await db_->run(std::move(count));
        }
        putCategoryCounts(listed.rows, *counts);
    }
    co_return readRows<CategoryWithProductCount>(listed.rows, CategoryWithProductCount::fromJson);
}

QCoro::Task<QList<CategoryWithProductCount>> CategoryLocalService::getAllCategories() {
    return queryList<CategoryWithProductCount>(db_, kAllSql, Params{},
                                               CategoryWithProductCount::fromJson);
}
