#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

#include "app/core/enums/enums.h"
#include "app/data/database/database.h"
#include "app/models/dto/pagination_result_model.h"
#include "app/models/product_variable_model.h"
#include "app/services/local/local_service_helpers.h"
#include "helper/json.h"

// What the document data services share: the save of a new row with its
// code, paged lists, search and date conditions, and chunked IN lists.
namespace docs {

constexpr qint64 kPageSize = 10;
// Well below SQLite's bound-parameter limit.
constexpr qsizetype kInListChunk = 500;

// Some lists count an empty result as one page, others as none.
enum class PageCountRule { atLeastOne, zeroWhenEmpty };
qint64 pageCount(qint64 count, PageCountRule rule);

// "(a LIKE ? OR b LIKE ?)" conditions and the like, joined with AND in the
// order they are added; every value is bound.
class Conditions {
public:
    Conditions& add(const QString& sql, const Params& params = {});
    // Each column against its own "%" + text + "%"; wildcards in the text
    // stay wildcards.
    Conditions& addSearch(const QStringList& columns, const QString& text);
    Conditions& addDateFrom(const QString& column, const std::optional<QDateTime>& from);
    Conditions& addDateTo(const QString& column, const std::optional<QDateTime>& to);
    // date(column) >= date(day) and date(column) <= date(day) for a day
    // written "yyyy-MM-dd", as a range of the column's text that an index on
    // it serves; the rows are those of the exact test.
    Conditions& addDayFrom(const QString& column, const QString& day);
    Conditions& addDayTo(const QString& column, const QString& day);
    // Whether a condition needs more than an equality (a text or a day range).
    bool hasRangeOrSearch() const { return rangeOrSearch_; }
    // "" or " WHERE a AND b".
    QString where() const;
    const Params& params() const { return params_; }

private:
    QStringList parts_;
    Params params_;
    bool rangeOrSearch_ = false;
};

struct PagedQuery {
    // The select list of the page, e.g. "*" or "s.*, e.name as ...".
    QString select;
    // The table with its joins; the count runs over the same.
    QString from;
    Conditions conditions;
    QString orderBy;
    // The table's unique key, when orderBy is that key alone ("id DESC"):
    // a searched or dated page is then chosen by key first.
    QString key;
    PageCountRule rule = PageCountRule::atLeastOne;
};

struct PagedRows {
    Rows rows;
    qint64 count = 0;
    qint64 numberOfPages = 0;
    qint64 page = 1;
};

// Count and page in one job, so both see the same rows.
QCoro::Task<PagedRows> fetchPage(std::shared_ptr<Database> db, PagedQuery query, qint64 page);

template <typename T>
PaginationResultModel<T> pageOf(const PagedRows& paged, QList<T> items) {
    PaginationResultModel<T> result;
    result.items = std::move(items);
    result.count = paged.count;
    result.numberOfPages = paged.numberOfPages;
    result.page = paged.page;
    result.pageSize = kPageSize;
    return result;
}

template <typename T, typename Map>
PaginationResultModel<T> toPage(const PagedRows& paged, Map&& map) {
    return pageOf<T>(paged, readRows<T>(paged.rows, map));
}

// As toPage, the page's rows read as readRowsAside reads them: a page of
// whole orders is tens of kilobytes of lines, read in parts at once off the
// screen's thread; a first unreadable row still fails the page.
template <typename T, typename Map>
QCoro::Task<PaginationResultModel<T>> readPage(PagedRows paged, Map map) {
    QList<T> items = co_await readRowsAside<T>(std::move(paged.rows), std::move(map));
    co_return pageOf<T>(paged, std::move(items));
}

// Each row through `read` (a model's fromJson or fromDb), the record type
// taken from the reader.
template <typename T>
QList<T> mapRows(const Rows& rows, T (*read)(const Json&)) {
    return readRows<T>(rows, read);
}

// A page of `table` whose search is used as given and always applied, over
// the given columns, newest id first (rule A): sales invoices and quotations.
template <typename T>
QCoro::Task<PaginationResultModel<T>> searchedPage(std::shared_ptr<Database> db, QString table,
                                                   QStringList columns, QString search, qint64 page,
                                                   T (*read)(const Json&));

// Row `id` of `table` through `read`; nothing when it is gone.
template <typename T>
QCoro::Task<std::optional<T>> readById(std::shared_ptr<Database> db, QString table, qint64 id,
                                       T (*read)(const Json&)) {
    const Params params{id};
    QString sql = QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" WHERE id = ?");
    const Rows rows = co_await db->query(std::move(sql), params);
    if (rows.empty()) co_return std::nullopt;
    co_return read(rows.front());
}

// "?,?,?" for n values.
QString placeholders(qsizetype n);
// Runs head + "(?,…)" + tail once per chunk of `values`, with `leading`
// bound before each chunk's values, and gives all rows.
Rows queryInChunks(Tx& tx, const QString& head, const QString& tail, const Params& values,
                   const Params& leading = {});

// The integer of the first row's first column ("count", "max" …), 0 when
// there is none.
qint64 firstInt(const Rows& rows);

// A condition on the row "s": its employee row or one of its branch rows
// (the given columns of "s") is gone, so the lists that join them never
// show the row.
QString missingEmployeeOrBranch(const QStringList& branchColumns);

// The rows of `sql`, which selects "id" and "code", as (id, code); a code
// that is no text reads as the empty text.
QCoro::Task<QList<std::pair<qint64, QString>>> idsAndCodes(std::shared_ptr<Database> db,
                                                           QString sql);

// Inserts the row and writes its document code, both on the job's
// transaction. Gives the new id and the code.
struct SavedDocument {
    qint64 id = 0;
    QString code;
};
SavedDocument insertWithCode(Tx& tx, const QString& table, const Json& row, DocumentCodePrefix kind,
                             const QString& deviceId, OnConflict onConflict = OnConflict::abort);

// Reads of sessions and inventory counts: the row ("s") with its employee
// ("e") and branch ("b"), both INNER JOIN.
QString withEmployeeAndBranchSelect();
QString withEmployeeAndBranchFrom(const QString& table);
Json nestEmployeeAndBranch(const Json& row);

// A row form rewritten over the row whose id is `id`; "id" itself is left out.
Json withoutId(Json row);

}  // namespace docs

namespace docs {

// The line tables of counts and transfers: rows of one parent, uploaded in
// portions of at most 100.
struct ItemTable {
    QString table;
    QString parentColumn;
    // The columns an upload sends, which a later write may change.
    QStringList sentColumns;
};
constexpr int kUploadPortion = 100;

// The product_variables rows of the given ids, by id; one chunked query, none
// at all for no ids.
QHash<qint64, Json> variablesById(Tx& tx, const QList<qint64>& ids);

// The parent's lines, newest first, each with its product variable attached;
// a missing variable row leaves none.
template <typename Item>
QList<Item> itemsWithVariables(Tx& tx, const ItemTable& table, qint64 parentId) {
    QList<Item> items = mapRows<Item>(
        tx.query(QStringLiteral("SELECT * FROM ") + table.table + QStringLiteral(" WHERE ") +
                     table.parentColumn + QStringLiteral(" = ? ORDER BY id DESC"),
                 {parentId}),
        &Item::fromDb);
    QList<qint64> ids;
    for (const auto& item : items) ids.append(item.productVariableId);
    const auto variables = variablesById(tx, ids);
    for (auto& item : items) {
        const auto it = variables.constFind(item.productVariableId);
        if (it != variables.constEnd()) item = item.copyWith(ProductVariableModel::fromJson(*it));
    }
    return items;
}
// The parent's lines, or only those still to upload.
QCoro::Task<qint64> countItems(std::shared_ptr<Database> db, ItemTable items, qint64 parentId,
                               bool notUploadedOnly);
// Ids of the pending lines of `parentId` whose sent columns hold something
// other than a number (text that does not read as one): sent, they would go
// as 0 and never be marked, so they would go again on every run.
QCoro::Task<QList<qint64>> unreadableItems(std::shared_ptr<Database> db, ItemTable items,
                                           qint64 parentId);
// Sets is_uploaded = 1 on each line that still holds what was sent (its row
// form: "id" and the sent columns), in one transaction: all or none. A line
// written again since it was read stays pending, so its new values go up with
// the next portion. No lines, no job.
QCoro::Task<> markRowsUploaded(std::shared_ptr<Database> db, ItemTable items, Rows sent);
// The same over the lines as read for the upload.
template <typename Item>
QCoro::Task<> markItemsUploaded(std::shared_ptr<Database> db, ItemTable items, QList<Item> sent) {
    Rows rows;
    rows.reserve(static_cast<std::size_t>(sent.size()));
    for (const Item& item : sent) rows.push_back(item.toJson());
    return markRowsUploaded(std::move(db), std::move(items), std::move(rows));
}

}  // namespace docs

namespace docs {

// Sets the given columns of row `id`. A plain function for the one-line
// writes, so their braced change lists never sit inside a co_await (g++ 12
// miscompiles string literals there).
QCoro::Task<> setColumns(std::shared_ptr<Database> db, QString table, Json changes, qint64 id);
// Writes the cloud's id into `remoteIdColumn` of row `id` and nothing else, so
// that an upload never puts back the other fields of a copy read before its
// request. Like the other targeted writes it completes on a missing row: a
// document deleted on the device while its upload ran has nothing left to
// mark, and the run must go on with the next one.
QCoro::Task<> setRemoteId(std::shared_ptr<Database> db, QString table, QString remoteIdColumn,
                          qint64 id, qint64 remoteId);
// Rewrites row `id` of `table` from its row form ("id" left out). Any failure
// reads "Failed to update <what>: …"; a row that is not there is one ("No
// <what> found with id 55"): the caller's document is gone, and a rewrite that
// changed nothing must not pass for a save. The targeted writes above keep
// completing on a missing row.
QCoro::Task<> updateWholeRow(std::shared_ptr<Database> db, QString table, Json row, qint64 id,
                             QString what);
QCoro::Task<> execute(std::shared_ptr<Database> db, QString sql, Params params);

}  // namespace docs

namespace docs {

template <typename T>
QCoro::Task<PaginationResultModel<T>> searchedPage(std::shared_ptr<Database> db, QString table,
                                                   QStringList columns, QString search, qint64 page,
                                                   T (*read)(const Json&)) {
    PagedQuery query;
    query.select = QStringLiteral("*");
    query.from = std::move(table);
    query.orderBy = QStringLiteral("id DESC");
    query.rule = PageCountRule::atLeastOne;
    query.conditions.addSearch(columns, search);
    PagedRows paged = co_await fetchPage(std::move(db), std::move(query), page);
    co_return co_await readPage<T>(std::move(paged), read);
}

}  // namespace docs

namespace docs {

// The first portion still to upload, lowest ids first, without variables.
template <typename Item>
QCoro::Task<QList<Item>> notUploadedItems(std::shared_ptr<Database> db, ItemTable items,
                                          qint64 parentId) {
    const Params params{parentId, kUploadPortion};
    const Rows rows = co_await db->query(QStringLiteral("SELECT * FROM ") + items.table +
                                             QStringLiteral(" WHERE ") + items.parentColumn +
                                             QStringLiteral(" = ? AND is_uploaded = 0 "
                                                            "ORDER BY id ASC LIMIT ?"),
                                         params);
    co_return mapRows(rows, &Item::fromDb);
}

}  // namespace docs
