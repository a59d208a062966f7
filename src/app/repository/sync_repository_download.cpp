// The master-data download: counts, then pages of each table, written by
// column name. A full download reads into staging tables and swaps them in
// at the end, so that a failed or killed download leaves the old data whole.
#include <QCoroTask>
#include <algorithm>
#include <bit>
#include <cstdint>
#include <deque>
#include <exception>
#include <limits>
#include <optional>
#include <string>
#include <unordered_set>

#include "app/core/i18n/locale_settings.h"
#include "app/data/api/exceptions.h"
#include "app/data/database/app_database.h"
#include "app/data/database/schemas.h"
#include "app/repository/config_repository.h"
#include "app/repository/sync_download_state.h"
#include "app/repository/sync_repository.h"
#include "app/services/api/sync_api_service.h"
#include "app/services/sync/download_page.h"
#include "app/services/sync/master_data_writer.h"
#include "app/services/sync/post_sync_operations.h"
#include "helper/dates.h"
#include "helper/logging.h"
#include "platform/quit_signals.h"

namespace {

using master_data::CountsAnswer;

const QString kInitSource = QStringLiteral("SyncRepository.initLoading");
const QString kAllSource = QStringLiteral("SyncRepository.syncAllTables");
const QString kUpdatedSource = QStringLiteral("SyncRepository.syncTables");
const QString kDeleteSource = QStringLiteral("SyncRepository._deleteAllTables");
const QString kFullSource = QStringLiteral("SyncRepository.fullDownload");

void logLine(const QString& source, const QString& text) {
    qCInfo(logFor(source)).noquote() << text;
}

// Pages a table may take: its announced count with room for rows added at the
// cloud meanwhile, or a wide bound when nothing was announced. A cloud that
// sends full pages for ever then fails the download instead of holding it.
// Counted in 64 bits: a count near kMaxCount announces more pages than an
// int holds. Page numbers are ints, so no table goes past the last of them.
qint64 maxPagesFor(std::optional<qint64> count) {
    if (!count) return master_data::kMaxUncountedPages;
    return std::min<qint64>(*count / SyncApiService::kPageLimit + 1 + master_data::kSparePages,
                            std::numeric_limits<int>::max());
}

std::optional<qint64> countOf(const TableCounts& counts, const QString& table) {
    for (const TableCount& c : counts)
        if (c.table == table) return c.count;
    return std::nullopt;
}

QCoro::Task<CountsAnswer> fetchCounts(std::shared_ptr<SyncApiService> api, QStringList known,
                                      bool getOnlyUpdate, std::optional<QDateTime> lastUpdated) {
    // A full download says it deletes where it does, in the swap.
    if (getOnlyUpdate)
        logLine(kInitSource,
                QStringLiteral("Update sync: Fetching only updated records since last sync"));
    const Json data =
        co_await api->getTotalCounts(known, getOnlyUpdate ? lastUpdated : std::nullopt);
    CountsAnswer counts = master_data::readCounts(data, known);
    for (const QString& name : counts.ignored)
        logLine(kInitSource, QStringLiteral("Ignoring table not requested: ") + name);
    co_return counts;
}

// Pages a table's download holds at most beside those asked for: answers
// being read on the pool, and pages read but not yet written. The worker
// writes while the next answers arrive and are read, and memory stays bounded
// whichever side is faster. Room for a dozen or more of each, so that the
// download waits for a write or a read only when that side really lags; the
// answer bytes they hold are bounded on top (a page is some 40 KB, but the
// client takes answers of up to 64 MB), and while that bound is reached no
// more is asked for or read until writes have freed it.
constexpr std::size_t kPagesReading = 12;
constexpr std::size_t kPagesQueued = 16;
constexpr qint64 kHeldAnswerBytes = 16 * 1024 * 1024;
// Requests a table keeps in flight once it has shown itself large: each page
// costs a round trip through the network thread and the cloud, and one at a
// time the download spends most of its time waiting for the next answer. A
// small table (most of them) is read one page at a time as before, so the
// few pages it has are asked in order and none is asked for in vain.
constexpr std::size_t kRequestsAhead = 6;
constexpr int kAnswersBeforeAhead = 4;

// The distinct cloud ids of a table's rows as its pages arrive, by the
// value's kind and its integer or text (a real id is no id the cloud gives,
// but each distinct one still counts once). A row without an id cannot be
// told from another and counts alone. Nothing is kept for a column of -1.
class DistinctIds {
public:
    explicit DistinctIds(int column) : column_(column) {}
    void add(const master_data::DecodedPage& page) {
        if (column_ < 0) return;
        for (int row = 0; row < page.rows(); ++row) {
            const master_data::PageValue& value = page.value(row, column_);
            switch (value.kind) {
            case master_data::PageValue::Kind::null:
                ++withoutId_;
                break;
            case master_data::PageValue::Kind::integer:
                ids_.insert('i' + std::to_string(value.integer));
                break;
            case master_data::PageValue::Kind::real:
                ids_.insert('r' + std::to_string(std::bit_cast<std::int64_t>(value.real)));
                break;
            case master_data::PageValue::Kind::text:
                ids_.insert('t' + std::string(page.text(value)));
                break;
            }
        }
    }
    qint64 count() const { return qint64(ids_.size()) + withoutId_; }

private:
    int column_;
    std::unordered_set<std::string> ids_;
    qint64 withoutId_ = 0;
};

// A page's write once it has run: its failure, if any. (A task cannot carry
// an exception_ptr as its value.)
struct SettledWrite {
    std::exception_ptr failure;
};
QCoro::Task<SettledWrite> settledWrite(QCoro::Task<> write) {
    SettledWrite out;
    try {
        co_await std::move(write);
    } catch (...) {
        out.failure = std::current_exception();
    }
    co_return out;
}

// Every page of `table` into `target` (the live table or its staging copy),
// each page in one transaction through one prepared statement; the columns
// are those of the live table. Requests are sent in page order. While the
// pages the count announces last, the next is asked for as soon as an answer
// arrives (after the first few, several are kept in flight), and each answer
// is read into its rows on the pool meanwhile; past them (or without a count)
// the next only once the page read was full. Answers are taken and pages
// written in page order, each reported once written. Fewer rows in all than
// the count announced fail the table with FewerRowsThanAnnounced; more are
// taken (rows added at the cloud meanwhile). Gives the distinct rows received
// for a table not keyed by the cloud's id (distinct ids, each row without one
// counting alone), and 0 for the others, whose stored rows tell it. Pages
// written into the live table go through `liveCounts`; with `lastTable` the
// table's last page is the download's, and brings the kept counts up to date.
QCoro::Task<qint64> readTable(std::shared_ptr<Database> db, std::shared_ptr<SyncApiService> api,
                        QString table, QString target, std::optional<QDateTime> lastUpdated,
                        std::optional<qint64> count, MasterDataDownload::OnProgress onProgress,
                        std::shared_ptr<AppDatabase::DownloadedCounts> liveCounts = nullptr,
                        bool lastTable = false) {
    const qint64 maxPages = maxPagesFor(count);
    const qint64 announcedPages = count ? *count / SyncApiService::kPageLimit + 1 : 1;
    auto readColumns = [table](Tx& tx) { return master_data::tableColumns(tx, table); };
    std::vector<std::string> names = co_await db->run(std::move(readColumns));
    const std::string sql = master_data::insertOrReplaceSql(target, names).toStdString();
    const auto columns = std::make_shared<const master_data::PageColumns>(
        std::move(names), master_data::requiredIdColumn(table), table.toStdString());
    // Set by the worker when a page fails and read only there: the pages
    // queued behind it write nothing.
    const auto pageFailed = std::make_shared<bool>(false);
    struct Fetching {
        QCoro::Task<QByteArray> body;
        int page;
    };
    struct Reading {
        QCoro::Task<master_data::DecodedPage> rows;
        int page;
        qint64 bytes;
    };
    struct Queued {
        QCoro::Task<> write;
        int rows;
        qint64 bytes;
    };
    // Answer bytes of the pages in `reading` and `queued`.
    qint64 held = 0;
    std::deque<Fetching> fetching;
    std::deque<Reading> reading;
    std::deque<Queued> queued;
    int requested = 0;
    int answers = 0;
    // Rows of the pages read so far, the last one included.
    qint64 received = 0;
    // The cloud ids received, where the stored rows cannot count them.
    DistinctIds distinct(master_data::keyedByCloudId(table) ? -1 : columns->indexOf("id"));
    auto request = [&](int page) {
        requested = page;
        fetching.push_back(Fetching{api->fetchTablePage(table, page, lastUpdated), page});
    };
    std::exception_ptr failure;
    bool writeFailed = false;
    // The last page was read: answers asked for past it are dropped.
    bool ended = false;
    request(1);
    for (;;) {
        const bool going = !failure && !ended;
        const std::size_t ahead = answers < kAnswersBeforeAhead ? 1 : kRequestsAhead;
        while (going && answers > 0 && fetching.size() < ahead && held < kHeldAnswerBytes &&
               qint64(requested) + 1 <= announcedPages && qint64(requested) + 1 <= maxPages)
            request(requested + 1);
        // Up to the first write that fails; at the end, or after any failure,
        // every queued write is waited for.
        while (!queued.empty() &&
               (!going || queued.size() >= kPagesQueued || held >= kHeldAnswerBytes)) {
            Queued oldest = std::move(queued.front());
            queued.pop_front();
            held -= oldest.bytes;
            const SettledWrite written = co_await settledWrite(std::move(oldest.write));
            if (written.failure) {
                writeFailed = true;
                if (!failure) failure = written.failure;
            } else if (!writeFailed && onProgress) {
                onProgress(oldest.rows);
            }
        }
        // After a failure what is in flight still ends first, so no answer
        // arrives for a coroutine that is gone.
        if (fetching.empty() && reading.empty()) break;
        // With the bytes bound reached and no write left to free them, the
        // pages being read hold them: the oldest is taken below.
        if (!fetching.empty() && reading.size() < kPagesReading &&
            (held < kHeldAnswerBytes || reading.empty())) {
            Fetching arrived = std::move(fetching.front());
            fetching.pop_front();
            try {
                QByteArray body = co_await std::move(arrived.body);
                if (!failure && !ended) {
                    ++answers;
                    const qint64 bytes = body.size();
                    held += bytes;
                    reading.push_back(Reading{
                        SyncApiService::readTablePage(std::move(body), columns), arrived.page,
                        bytes});
                }
            } catch (...) {
                if (!failure && !ended) failure = std::current_exception();
            }
            continue;
        }
        Reading oldest = std::move(reading.front());
        reading.pop_front();
        held -= oldest.bytes;
        std::optional<master_data::DecodedPage> rows;
        try {
            master_data::DecodedPage read = co_await std::move(oldest.rows);
            if (!failure && !ended) rows.emplace(std::move(read));
        } catch (...) {
            if (!failure && !ended) failure = std::current_exception();
        }
        if (!rows) continue;
        const int page = oldest.page;
        const int rowCount = rows->rows();
        const bool more = rowCount >= SyncApiService::kPageLimit;
        if (more && qint64(page) + 1 > maxPages) {
            qCWarning(logFor(kAllSource)).noquote()
                << QStringLiteral("More pages than announced for table: ") + table;
            failure = std::make_exception_ptr(ApiExceptionMessage(t.main.somethingErrorTryAgain));
            continue;
        }
        received += rowCount;
        distinct.add(*rows);
        if (!more && count && received < *count) {
            // Checked before the last page is written: a table read in one
            // page (most of them) writes nothing of a short answer.
            qCWarning(logFor(kAllSource)).noquote()
                << QStringLiteral("Fewer rows than announced for table: ") + table;
            failure = std::make_exception_ptr(FewerRowsThanAnnounced(table, *count, received));
            continue;
        }
        if (!more)
            ended = true;
        else if (requested < page + 1)
            request(page + 1);
        const bool finishes = lastTable && !more;
        auto write = [sql, liveCounts, finishes, pageFailed,
                      rows = std::move(*rows)](Tx& tx) mutable {
            if (*pageFailed) return;
            try {
                if (liveCounts) {
                    liveCounts->write(tx, [&] { master_data::writePage(tx, sql, rows); });
                    if (finishes) liveCounts->finish(tx);
                } else {
                    master_data::writePage(tx, sql, rows);
                }
            } catch (...) {
                *pageFailed = true;
                throw;
            }
            // Freed here on the worker rather than on the UI thread.
            rows = master_data::DecodedPage();
        };
        held += oldest.bytes;
        queued.push_back(Queued{db->transaction(std::move(write)), rowCount, oldest.bytes});
    }
    if (failure) std::rethrow_exception(failure);
    co_return distinct.count();
}

// A download that ended without a last transaction of its own (it failed,
// or had nothing to write) still keeps what it dropped and the signed-in
// employee's branches counted, as every download does. A failure here fails
// nothing: a screen that asks counts what is not kept.
QCoro::Task<> finishCounts(std::shared_ptr<Database> db,
                           std::shared_ptr<AppDatabase::DownloadedCounts> counts) {
    try {
        auto finish = [counts](Tx& tx) { counts->finish(tx); };
        co_await db->transaction(std::move(finish));
    } catch (const std::exception& e) {
        qCWarning(logFor(kAllSource)) << "Category counts not counted again:" << e.what();
    }
}

// The given tables page by page into the live tables.
QCoro::Task<> writeLive(std::shared_ptr<Database> db, std::shared_ptr<SyncApiService> api,
                        QStringList tables, bool updatedOnly, std::optional<QDateTime> lastUpdated,
                        MasterDataDownload::OnProgress onProgress) {
    const auto counts = std::make_shared<AppDatabase::DownloadedCounts>();
    std::exception_ptr failure;
    try {
        for (qsizetype i = 0; i < tables.size(); ++i) {
            const QString& table = tables[i];
            if (updatedOnly)
                logLine(kUpdatedSource, QStringLiteral("Syncing updated table: ") + table);
            else
                logLine(kAllSource, QStringLiteral("Syncing all table: ") + table);
            co_await readTable(db, api, table, quoteIdentifier(table), lastUpdated, std::nullopt,
                               onProgress, counts, i + 1 == tables.size());
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) co_return;
    // The pages written before the failure dropped the kept counts they
    // changed, and the signed-in employee's branches are still to count:
    // counted now rather than by the next screen that asks.
    co_await finishCounts(db, counts);
    std::rethrow_exception(failure);
}

QCoro::Task<> dropStaging(std::shared_ptr<Database> db) {
    auto drop = [](Tx& tx) {
        for (const QString& table : Schemas::downloadOrder())
            tx.execute(QStringLiteral("DROP TABLE IF EXISTS ") + master_data::stagingName(table));
    };
    co_await db->run(std::move(drop));
}

// The staged rows into the live tables, in the fixed order. A full download
// empties each table first; an incremental one writes the changed rows over
// the live ones and deletes nothing. The deletes are logged as they run, on
// the worker.
void swapStagedIn(Tx& tx, const QStringList& order, const QStringList& staged, bool updatedOnly) {
    if (!updatedOnly)
        logLine(kInitSource, QStringLiteral("Initial sync: Deleting all data before sync"));
    for (const QString& table : order) {
        const QString live = quoteIdentifier(table);
        if (!updatedOnly) {
            logLine(kDeleteSource, QStringLiteral("Deleting table: ") + table);
            tx.execute(QStringLiteral("DELETE FROM ") + live);
        }
        if (!staged.contains(table)) continue;
        if (updatedOnly && !master_data::keyedByCloudId(table)) {
            // A client changed at the cloud replaces its stored row by its id,
            // not only by its phone: one without a phone (never equal to
            // another) would otherwise be stored again at every download that
            // brings it, and one whose phone changed would stay under the old.
            tx.execute(QStringLiteral("DELETE FROM ") + live +
                       QStringLiteral(" WHERE id IN (SELECT id FROM ") +
                       master_data::stagingName(table) + QStringLiteral(" WHERE id IS NOT NULL)"));
        }
        QString names;
        for (const std::string& column : master_data::tableColumns(tx, table)) {
            if (!names.isEmpty()) names += QStringLiteral(", ");
            names += quoteIdentifier(QString::fromStdString(column));
        }
        tx.execute((updatedOnly ? QStringLiteral("INSERT OR REPLACE INTO ")
                                : QStringLiteral("INSERT INTO ")) +
                   live + QStringLiteral(" (") + names + QStringLiteral(") SELECT ") + names +
                   QStringLiteral(" FROM ") + master_data::stagingName(table));
    }
}

QStringList keptTables(const TableCounts& counts) {
    QStringList kept;
    for (const TableCount& c : counts)
        if (c.count > 0) kept.append(c.table);
    return kept;
}

// Rows the staging copy of `table` holds, one per key: a page that repeats
// rows of another (offset paging while the cloud's data changes) brings them
// again, but they are stored once.
QCoro::Task<qint64> stagedRows(std::shared_ptr<Database> db, QString table) {
    const Rows rows = co_await db->query(QStringLiteral("SELECT count(*) AS n FROM ") +
                                         master_data::stagingName(table));
    co_return rows.at(0).at("n").get<qint64>();
}

// The `kept` tables (in the counts answer's order) read into staging copies,
// then written into the live tables over the `order` tables in the fixed
// order, in one transaction with the time and the default price type.
// Nothing reaches a live table unless every table was read whole.
QCoro::Task<> stagedDownload(SyncRepository::Services s, QStringList order, QStringList kept,
                             bool updatedOnly, std::optional<QDateTime> since, CountsAnswer counts,
                             MasterDataDownload::OnProgress onProgress) {
    // Taken as the staged rows start into the live tables: a quit asked for
    // from then on waits until that transaction has ended, so that the run
    // reports what it did.
    std::optional<QuitHold> finishing;
    std::exception_ptr failure;
    try {
        QStringList staged;
        for (const QString& table : kept) {
            if (updatedOnly)
                logLine(kUpdatedSource, QStringLiteral("Syncing updated table: ") + table);
            else
                logLine(kAllSource, QStringLiteral("Syncing all table: ") + table);
            auto create = [table](Tx& tx) {
                tx.execute(Schemas::byName(table)->createTableAs(master_data::stagingName(table)));
            };
            co_await s.db->run(std::move(create));
            staged.append(table);
            const std::optional<qint64> count = countOf(counts.tables, table);
            const qint64 distinct = co_await readTable(
                s.db, s.api, table, master_data::stagingName(table), since, count, onProgress);
            // Rows received can make up the count while rows left out are
            // replaced by repeated ones; what counts is the distinct rows:
            // those stored where the table is keyed by the cloud's id, else
            // the distinct ids received (rows sharing another key are stored
            // as one, as they always were).
            // Awaited outside the conditional: GCC 12 mishandles a co_await
            // in one arm of a conditional expression.
            qint64 taken = distinct;
            if (master_data::keyedByCloudId(table)) taken = co_await stagedRows(s.db, table);
            if (count && taken < *count) {
                qCWarning(logFor(kAllSource)).noquote()
                    << QStringLiteral("Fewer rows than announced for table: ") + table;
                throw FewerRowsThanAnnounced(table, *count, taken);
            }
        }
        // One transaction, so that the live tables change whole.
        auto swap = [order, staged, updatedOnly](Tx& tx) {
            AppDatabase::writeDownloadedRows(tx,
                                             [&] { swapStagedIn(tx, order, staged, updatedOnly); });
        };
        finishing.emplace(QStringLiteral("the master-data download"));
        // The new tables, their time and the default price type they give
        // commit together: a kill or a power cut at any moment leaves the
        // old data with the old time or the new with the new.
        ConfigModel::Changes time;
        time.lastDateTimeUpdated = counts.timestamp;
        co_await s.postSync->runAllWith(std::move(swap), time);
    } catch (...) {
        failure = std::current_exception();
    }
    try {
        co_await dropStaging(s.db);
    } catch (const std::exception& e) {
        // The next download drops them first.
        qCWarning(logFor(kFullSource)) << "Staging tables not dropped:" << e.what();
    }
    if (failure) std::rethrow_exception(failure);
}

}  // namespace

QCoro::Task<SyncRepository::Counts> SyncRepository::initLoading(QStringList tables,
                                                                bool getOnlyUpdate) {
    const QStringList known = master_data::knownTables(tables);
    const CountsAnswer counts = co_await fetchCounts(
        s_.api, known, getOnlyUpdate, s_.config->localInstance().lastDateTimeUpdated);
    co_return Counts{counts.tables, toIsoString(counts.timestamp)};
}

QCoro::Task<> SyncRepository::fullDownload(QStringList tables, OnCounts onCounts,
                                           OnProgress onProgress) {
    const QStringList known = master_data::knownTables(tables);
    UploadGate::Guard turn = co_await download_->gate.enter();
    // Left by a download whose clean-up failed; a killed program loses its
    // temporary tables with its connection.
    co_await dropStaging(s_.db);
    const CountsAnswer counts = co_await fetchCounts(s_.api, known, false, std::nullopt);
    // Every requested table is emptied below: one the answer left out would
    // be wiped while the download reports success.
    master_data::requireEveryCount(counts);
    if (onCounts) onCounts(counts.tables);
    // Every requested table in the fixed order, also those the cloud reports
    // empty: the live tables change whole.
    QStringList order;
    for (const QString& table : Schemas::downloadOrder())
        if (known.contains(table)) order.append(table);
    co_await stagedDownload(s_, order, keptTables(counts.tables), false, std::nullopt, counts,
                            std::move(onProgress));
}

QCoro::Task<> SyncRepository::incrementalDownload(QStringList tables, OnCounts onCounts,
                                                  OnProgress onProgress) {
    const QStringList known = master_data::knownTables(tables);
    UploadGate::Guard turn = co_await download_->gate.enter();
    // Read once: the pages ask for the same time the counts did.
    const std::optional<QDateTime> since = s_.config->localInstance().lastDateTimeUpdated;
    const CountsAnswer counts = co_await fetchCounts(s_.api, known, true, since);
    // A table left out would go unread while the time moves past its
    // changes, which only a full download would bring back.
    master_data::requireEveryCount(counts);
    if (onCounts) onCounts(counts.tables);
    const QStringList kept = keptTables(counts.tables);
    if (kept.isEmpty()) {
        co_await finishCounts(s_.db, std::make_shared<AppDatabase::DownloadedCounts>());
        // Nothing changed up to the cloud's time of this answer: the data is
        // current as of then, and the next run asks from there.
        ConfigModel::Changes time;
        time.lastDateTimeUpdated = counts.timestamp;
        co_await s_.config->update(std::move(time));
        co_return;
    }

    logLine(kUpdatedSource,
            QStringLiteral("Last DateTime Updated: ") + (since ? toIsoString(*since) : QString()));
    co_await dropStaging(s_.db);
    QStringList order;
    for (const QString& table : Schemas::downloadOrder())
        if (kept.contains(table)) order.append(table);
    co_await stagedDownload(s_, order, kept, true, since, counts, std::move(onProgress));
}

QCoro::Task<> SyncRepository::syncAllTables(QStringList tables, OnProgress onProgress) {
    const QStringList known = master_data::knownTables(tables);
    co_await writeLive(s_.db, s_.api, known, false, std::nullopt, onProgress);
    co_await s_.postSync->runAll();
}

QCoro::Task<> SyncRepository::syncTables(QStringList tables, OnProgress onProgress) {
    const QStringList known = master_data::knownTables(tables);
    const std::optional<QDateTime> since = s_.config->localInstance().lastDateTimeUpdated;
    logLine(kUpdatedSource,
            QStringLiteral("Last DateTime Updated: ") + (since ? toIsoString(*since) : QString()));
    co_await writeLive(s_.db, s_.api, known, true, since, onProgress);
    co_await s_.postSync->runAll();
}
