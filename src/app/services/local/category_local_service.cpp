#include "app/services/local/category_local_service.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <sqlite3.h>

#include <QCoroFuture>
#include <QtConcurrent>
#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/data/database/database.h"
#include "app/data/database/raw_statement.h"
#include "app/services/local/local_service_helpers.h"
#include "app/services/local/product_search_index.h"
#include "helper/logging.h"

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
const QString kStoredCountsSql =
    QStringLiteral("SELECT category_id, product_count FROM category_counts WHERE branch_id = ?");
const QString kForgetCountsSql = QStringLiteral("DELETE FROM category_counts WHERE branch_id = ?");
const QString kKeepCountSql = QStringLiteral(
    "INSERT INTO category_counts (branch_id, category_id, product_count) VALUES (?, ?, ?)");

const QLoggingCategory& countsLog() {
    return logFor(QStringLiteral("CategoryLocalService"));
}

// What "COUNT(DISTINCT pv.product_id)" over the categories joined to their
// products and to those products' variables in the branch gives, from two
// walks of an index each: the join made the engine build a temporary index
// of every product's category on each call.
using CategoryCounts = std::unordered_map<qint64, qint64>;

// The products with a variable in the branch, ascending.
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

struct CategorisedProduct {
    qint64 category = 0;
    qint64 product = 0;
};

// Every product with an integer category, category by category as the
// index gives them.
std::vector<CategorisedProduct> categorisedProducts(sqlite3* db) {
    std::vector<CategorisedProduct> products;
    RawStatement read(db, kProductCategoriesSql);
    sqlite3_stmt* row = read.get();
    while (read.step())
        if (sqlite3_column_type(row, 0) == SQLITE_INTEGER)
            products.push_back({sqlite3_column_int64(row, 0), sqlite3_column_int64(row, 1)});
    return products;
}

CategoryCounts countedFrom(const std::vector<qint64>& inBranch,
                           const std::vector<CategorisedProduct>& products) {
    CategoryCounts counts;
    if (inBranch.empty()) return counts;
    // A product id is one bit of the ids' span when that span is not much
    // wider than their number.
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
    // A category's products come together: its count is added once per run
    // rather than looked up for every product.
    qint64 run = 0;
    for (std::size_t i = 0; i < products.size(); ++i) {
        if (sells(products[i].product)) ++run;
        if (i + 1 == products.size() || products[i + 1].category != products[i].category) {
            if (run > 0) counts[products[i].category] += run;
            run = 0;
        }
    }
    return counts;
}

CategoryCounts countedFromIndexes(sqlite3* db, qint64 branchId) {
    return countedFrom(productsInBranch(db, branchId), categorisedProducts(db));
}

// Where the tables the counts are read from stand.
ChangeTracker::Stamp catalogueStamp(Tx& tx) {
    return tx.changes().stamp({"products", "product_variables"});
}

// The counts kept in the file for the branch, or none when the branch was
// not counted or its rows do not read as a count: the file is outside
// input. The branch's row without a category holds how many rows with one
// it has.
std::optional<CategoryCounts> storedCounts(Tx& tx, qint64 branchId) {
    Rows rows;
    try {
        rows = tx.query(kStoredCountsSql, {branchId});
    } catch (const std::exception& e) {
        qCWarning(countsLog()) << "Stored category counts not read:" << e.what();
        return std::nullopt;
    }
    const auto count = [](const Json& value) {
        return value.is_number_integer() && value.get<qint64>() >= 0;
    };
    CategoryCounts counts;
    std::optional<qint64> listed;
    for (const Json& row : rows) {
        const Json& category = row["category_id"];
        const Json& products = row["product_count"];
        if (!count(products)) return std::nullopt;
        if (category.is_null()) {
            if (listed) return std::nullopt;
            listed = products.get<qint64>();
        } else if (!category.is_number_integer() ||
                   !counts.emplace(category.get<qint64>(), products.get<qint64>()).second) {
            return std::nullopt;
        }
    }
    if (!listed || *listed != static_cast<qint64>(counts.size())) return std::nullopt;
    return counts;
}

// Replaces the branch's stored counts. Only a shortcut for the next run, so
// a file that refuses the write keeps none and counts again.
void keepCounts(Tx& tx, qint64 branchId, const CategoryCounts& counts) {
    try {
        detail::runInTransaction(tx, [&] {
            tx.execute(kForgetCountsSql, {branchId});
            qint64 kept = 0;
            for (const auto& [category, products] : counts) {
                if (products <= 0) continue;
                tx.execute(kKeepCountSql, {branchId, category, products});
                ++kept;
            }
            tx.execute(kKeepCountSql, {branchId, nullptr, kept});
        });
    } catch (const std::exception& e) {
        qCWarning(countsLog()) << "Category counts not kept:" << e.what();
    }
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
        ChangeTracker::Stamp stamp;
    };
    // The search index, when current, holds each product's category and
    // branches already; else the counts a run before kept in the file.
    auto job = [branchId](Tx& tx) {
        Listed listed{tx.query(kCategoriesSql), false, {}};
        if (const ProductSearchIndex* index = ProductSearchIndex::currentUnbuilt(tx)) {
            putCategoryCounts(listed.rows, index->categoryCounts(branchId));
            listed.counted = true;
        } else if (const std::optional<CategoryCounts> stored = storedCounts(tx, branchId)) {
            putCategoryCounts(listed.rows, *stored);
            listed.counted = true;
        } else {
            listed.stamp = catalogueStamp(tx);
        }
        return listed;
    };
    Listed listed = co_await db_->run(std::move(job));
    if (!listed.counted) {
        // Counted on readers of their own, after the job above (so after
        // every write asked for before): a scan on the worker meanwhile is
        // not held back by the walk of every product. The two walks run at
        // once, each in its own snapshot: the same one when neither table
        // changed from the job above to the end of both.
        auto inBranch = std::make_shared<std::vector<qint64>>();
        auto products = std::make_shared<std::vector<CategorisedProduct>>();
        std::vector<std::function<void(SQLite::Database&)>> parts{
            [inBranch, branchId](SQLite::Database& reader) {
                *inBranch = productsInBranch(reader.getHandle(), branchId);
            },
            [products](SQLite::Database& reader) { *products = categorisedProducts(reader.getHandle()); }};
        bool together = co_await db_->readAsideAtOnce(std::move(parts));
        auto counts = std::make_shared<CategoryCounts>();
        if (together) {
            // A hundred thousand products are put together away from the
            // screen's thread too.
            QFuture<CategoryCounts> combined =
                QtConcurrent::run([inBranch, products] { return countedFrom(*inBranch, *products); });
            *counts = co_await combined;
            // Both walks read the tables as the job above saw them when
            // nothing changed them since: then the counts are kept for the
            // next run, in the same job that makes sure of it.
            auto unchanged = [stamp = listed.stamp, counts, branchId](Tx& tx) {
                if (catalogueStamp(tx) != stamp) return false;
                keepCounts(tx, branchId, *counts);
                return true;
            };
            together = co_await db_->run(std::move(unchanged));
        }
        if (!together) {
            // One snapshot for both walks.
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
        }
        putCategoryCounts(listed.rows, *counts);
    }
    co_return readRows<CategoryWithProductCount>(listed.rows, CategoryWithProductCount::fromJson);
}

QCoro::Task<QList<CategoryWithProductCount>> CategoryLocalService::getAllCategories() {
    return queryList<CategoryWithProductCount>(db_, kAllSql, Params{},
                                               CategoryWithProductCount::fromJson);
}
