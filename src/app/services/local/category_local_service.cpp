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

#include "app/data/database/category_counts.h"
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

const QLoggingCategory& countsLog() {
    return logFor(QStringLiteral("CategoryLocalService"));
}

using CategoryCounts = category_counts::Counts;
using category_counts::CategorisedProduct;
using category_counts::categorisedProducts;
using category_counts::countedFrom;
using category_counts::countedFromIndexes;
using category_counts::productsInBranch;

// Where the tables the counts are read from stand.
ChangeTracker::Stamp catalogueStamp(Tx& tx) {
    return tx.changes().stamp({"products", "product_variables"});
}

// The counts kept in the file for the branch (category_counts::stored); a
// file that cannot be read keeps none.
std::optional<CategoryCounts> storedCounts(Tx& tx, qint64 branchId) {
    try {
        return category_counts::stored(tx, branchId);
    } catch (const std::exception& e) {
        qCWarning(countsLog()) << "Stored category counts not read:" << e.what();
        return std::nullopt;
    }
}

// Replaces the branch's stored counts. Only a shortcut for the next run, so
// a file that refuses the write keeps none and counts again.
void keepCounts(Tx& tx, qint64 branchId, const CategoryCounts& counts) {
    try {
        detail::runInTransaction(tx, [&] { category_counts::keep(tx, branchId, counts); });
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
        } else if (const std::optional<CategoryCounts> held =
                       category_counts::heldWhileDownloading(tx, branchId)) {
            putCategoryCounts(listed.rows, *held);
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
