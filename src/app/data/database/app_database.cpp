#include "app/data/database/app_database.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QCoroFuture>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QPromise>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <exception>
#include <filesystem>
#include <mutex>
#include <optional>
#include <vector>
#include <stdexcept>
#include <string>
#include <thread>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "app/data/database/category_counts.h"
#include "app/data/database/database_check.h"
#include "app/data/database/schemas.h"
#include "helper/async.h"
#include "helper/clock.h"
#include "helper/logging.h"
#include "helper/parse.h"

namespace {

const QLoggingCategory& dbLog() {
    return logFor(QStringLiteral("AppDatabase"));
}

constexpr auto kOwnerFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr auto kOwnerFolder =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

// The file holds customer data and, where no keystore runs, the device token:
// only its owner may read it. A new file is made owner-only before the engine
// writes anything into it.
void restrictToOwner(const QString& path) {
    const QString folder = QFileInfo(path).absolutePath();
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(folder.toStdU16String()), error);
    if (error)
        throw std::runtime_error("Cannot create folder " + folder.toStdString() + ": " +
                                 error.message());
    QFile::setPermissions(folder, kOwnerFolder);
    QFile file(path);
    if (!file.exists() && !file.open(QIODevice::WriteOnly, kOwnerFile))
        throw std::runtime_error(file.errorString().toStdString());
    file.close();
    AppDatabase::restrictFilesToOwner(path);
}

}  // namespace

void AppDatabase::restrictFilesToOwner(const QString& path) {
    for (const QString& file :
         {path, path + QStringLiteral("-journal"), path + QStringLiteral("-wal"),
          path + QStringLiteral("-shm")}) {
        if (QFile::exists(file)) QFile::setPermissions(file, kOwnerFile);
    }
}

namespace {

std::shared_ptr<Database>& cachedHandle() {
    static std::shared_ptr<Database> handle;
    return handle;
}

std::optional<QFuture<std::shared_ptr<Database>>>& pendingOpen() {
    static std::optional<QFuture<std::shared_ptr<Database>>> pending;
    return pending;
}

QCoro::Task<> openShared(std::shared_ptr<QPromise<std::shared_ptr<Database>>> promise) {
    try {
        auto db = co_await AppDatabase::openAt(AppDatabase::databasePath());
        cachedHandle() = db;
        promise->addResult(db);
    } catch (...) {
        pendingOpen().reset();
        promise->setException(std::current_exception());
    }
    promise->finish();
}

}  // namespace

QString AppDatabase::_databaseDirectory() {
    // The program's private data folder rather than the user's documents.
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

QString AppDatabase::databasePath() {
    return QDir(_databaseDirectory()).filePath(QStringLiteral("app_database.db"));
}

QCoro::Task<std::shared_ptr<Database>> AppDatabase::instance() {
    if (cachedHandle()) co_return cachedHandle();
    // Held here rather than read back from pendingOpen(): an open that fails
    // before its first wait has already cleared the shared one when detach
    // returns, and its failure must still reach this caller.
    std::optional<QFuture<std::shared_ptr<Database>>> open = pendingOpen();
    if (!open) {
        auto promise = std::make_shared<QPromise<std::shared_ptr<Database>>>();
        promise->start();
        open = promise->future();
        pendingOpen() = open;
        detach(openShared(promise), QStringLiteral("AppDatabase"));
    }
    co_return co_await *open;
}

QCoro::Task<std::shared_ptr<Database>> AppDatabase::openAt(QString path) {
    restrictToOwner(path);
    auto db = co_await Database::open(path);
    auto prepareTables = [](Tx& tx) {
        // The kept category counts follow a REPLACE through the delete
        // triggers of the rows in its way, which the engine runs only so.
        tx.execute(QStringLiteral("PRAGMA recursive_triggers = ON"));
        _handleVersion(tx);
        _onOpen(tx);
    };
    co_await db->run(std::move(prepareTables));
    auto useWriteAheadLog = [](Tx& tx) { _useWriteAheadLog(tx); };
    co_await db->run(std::move(useWriteAheadLog));
    co_return db;
}

void AppDatabase::_useWriteAheadLog(Tx& tx) {
    // Readers of their own (the damage check, a backup tool) then read a
    // snapshot while sales go on committing; in the rollback journal a
    // reader keeps every writer from committing for as long as it reads.
    // Set after the version handling, so a refused file is left as it was.
    // Commits stay fully synced. The log is cut back after checkpoints, so a
    // big download does not leave a file of its size beside the database.
    try {
        const Rows mode = tx.query(QStringLiteral("PRAGMA journal_mode = WAL"));
        const Json& value = mode.empty() ? Json() : mode.front().front();
        const QString now =
            value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString();
        if (now != QStringLiteral("wal"))
            qCWarning(dbLog()).noquote()
                << QStringLiteral("The database stays in journal mode ") + now +
                       QStringLiteral(": the damage check cannot run beside sales");
        tx.execute(QStringLiteral("PRAGMA journal_size_limit = %1").arg(kWalSizeLimit));
    } catch (const std::exception& e) {
        qCWarning(dbLog()) << "Write-ahead log not set:" << e.what();
    }
}

int AppDatabase::_storedVersion(Tx& tx) {
    const qint64 version =
        Parse::toIntOrZero(tx.query(QStringLiteral("PRAGMA user_version")).at(0).front());
    // Below 0 the number is damaged: taken as 0, the steps would start over
    // and drop tables with their rows. Above ours, the file has steps this
    // program does not know.
    if (version < 0 || version > kVersion)
        throw DatabaseError("Unsupported database version: " + std::to_string(version));
    return static_cast<int>(version);
}

void AppDatabase::_handleVersion(Tx& tx) {
    // One exclusive transaction: a failing step leaves the file as it was.
    // The version is read first, so a refused file gets no write at all.
    SQLite::Transaction transaction(tx.connection(), SQLite::TransactionBehavior::EXCLUSIVE);
    const int version = _storedVersion(tx);
    if (version == 0)
        _onCreate(tx, kVersion);
    else if (version < kVersion)
        _onUpgrade(tx, version, kVersion);
    if (version != kVersion) tx.execute(QStringLiteral("PRAGMA user_version = %1").arg(kVersion));
    transaction.commit();
}

void AppDatabase::_onCreate(Tx& tx, int /*version*/) {
    for (const BaseSchema* schema : Schemas::all()) tx.execute(schema->createTable());
    _makeOrderFiguresTrigger(tx);
    _makeOrderTalliesTriggers(tx);
}

void AppDatabase::_onOpen(Tx& tx) {
    qCInfo(dbLog()) << "Database opened";
    // Also makes any table a newer program version added without a step.
    for (const BaseSchema* schema : Schemas::all()) tx.execute(schema->createTable());
    // Stored counts are only read while every trigger that drops them is
    // there, also on a table made just above.
    _makeCategoryCountsTriggers(tx);
    // Made at every open, so the files of every version get them without a
    // version step; they only speed look-ups up, so a file that refuses one
    // still opens. On a year of orders the first open that makes them reads
    // the orders table once (seconds); later opens find them made.
    for (const LookupIndex& index : lookupIndexes()) {
        try {
            tx.execute(index.createSql);
        } catch (const std::exception& e) {
            qCWarning(dbLog()) << "Look-up index not made:" << index.name << e.what();
        }
    }
    // The payment split once read the payments alone from this index; it now
    // reads them beside the lines (capping the cash needs the amount
    // charged), so the index only slowed every save down.
    // The plain day index gave way to one that also holds the figures.
    try {
        tx.execute(QStringLiteral("DROP INDEX IF EXISTS idx_cashier_invoices_day_payments"));
        tx.execute(QStringLiteral("DROP INDEX IF EXISTS idx_cashier_invoices_day"));
    } catch (const std::exception& e) {
        qCWarning(dbLog()) << "Retired look-up index not dropped:" << e.what();
    }
}

const QList<AppDatabase::LookupIndex>& AppDatabase::lookupIndexes() {
    static const QList<LookupIndex> list = [] {
        QList<LookupIndex> out;
        auto add = [&out](const QString& name, const QString& on) {
            out.append({name, QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2").arg(name, on)});
        };
        // Paid table orders stay as history, so the main device's LAN routes
        // must not read them: a table's active order ("table_id = ? AND
        // status != 'paid'", newest first) comes from an index of the unpaid
        // orders alone, already in the order asked for, and the kitchen list
        // ("branch_id = ? AND status IN (...)") seeks its three statuses. The
        // engine matches the bound "paid" against the partial index's
        // condition.
        add(QStringLiteral("idx_table_orders_active"),
            QStringLiteral("table_orders(table_id, updated_at) WHERE status != 'paid'"));
        add(QStringLiteral("idx_table_orders_branch_status"),
            QStringLiteral("table_orders(branch_id, status)"));
        // A scanned barcode and the variables of a page of products.
        add(QStringLiteral("idx_products_barcode"), QStringLiteral("products(barcode)"));
        add(QStringLiteral("idx_product_variables_product_id"),
            QStringLiteral("product_variables(product_id)"));
        // The cashier's category counts read these two alone: each product's
        // category, and the products with a variable in the branch, both
        // without touching the tables' rows (the engine otherwise made a
        // temporary index of the categories on every count).
        add(QStringLiteral("idx_products_category"), QStringLiteral("products(category_id)"));
        add(QStringLiteral("idx_product_variables_product_branch"),
            QStringLiteral("product_variables(product_id, branch_id)"));
        // The number of the next sale reads the open session's orders only;
        // the number is part of the index, so the table is not read at all.
        add(QStringLiteral("idx_cashier_invoices_session"),
            QStringLiteral("cashier_invoices(session_id, branch_id, invoice_number)"));
        // Every upload run looks for the rows it has not sent yet.
        add(QStringLiteral("idx_cashier_invoices_remote_id"),
            QStringLiteral("cashier_invoices(remote_id)"));
        // The dashboard dates an order by its creation, else its opening;
        // the index holds the same expression so that a day's range is a
        // range of the index.
        // It also holds what the dashboard adds up of each order (the
        // stored figures, and whether its lines are tallied), so a period's
        // totals and payments are read from the index alone. The dated
        // columns are there too: the engine tests the range's date() terms
        // on them, and would otherwise visit each order's row to do so.
        add(QStringLiteral("idx_cashier_invoices_day_figures"),
            QStringLiteral("cashier_invoices(COALESCE(created_at, open_at), id, created_at, "
                           "open_at, charged_amount, applied_cash, applied_card, "
                           "applied_bank_transfer, applied_e_wallet, lines_tallied)"));
        // A period's best sellers walk its orders' tallied lines for their
        // product and quantity alone; the names beside them are read only
        // for the products shown.
        add(QStringLiteral("idx_cashier_invoice_tallies_sold"),
            QStringLiteral("cashier_invoice_tallies(order_id, place, product_id, quantity)"));
        // An order keeps its whole lines, so a row is kilobytes: a branch's
        // list with a date range or a search text is tested on this index
        // alone, and only the rows of the page are read.
        add(QStringLiteral("idx_cashier_invoices_list"),
            QStringLiteral("cashier_invoices(branch_id, created_at, session_id, remote_id, code, "
                           "invoice_number, client)"));
        // The list of every branch with a date range filters on the
        // creation alone: its days are a range of this index, which also
        // holds the searched columns, so only the page's rows are read.
        add(QStringLiteral("idx_cashier_invoices_created"),
            QStringLiteral("cashier_invoices(created_at, session_id, remote_id, code, "
                           "invoice_number, client)"));
        // The orders list's search copy reads every order's searched
        // columns in key order, in key ranges read at once: an index that
        // leads with the key and holds them is read instead of the rows.
        add(QStringLiteral("idx_cashier_invoices_search"),
            QStringLiteral("cashier_invoices(id, branch_id, session_id, remote_id, code, "
                           "invoice_number, client)"));
        // A branch's list without either reads its newest orders in key
        // order from here.
        add(QStringLiteral("idx_cashier_invoices_branch"),
            QStringLiteral("cashier_invoices(branch_id)"));
        add(QStringLiteral("idx_cashier_invoice_returns_session"),
            QStringLiteral("cashier_invoice_returns(session_id)"));
        add(QStringLiteral("idx_cashier_invoice_returns_remote_id"),
            QStringLiteral("cashier_invoice_returns(remote_id)"));
        add(QStringLiteral("idx_cashier_invoice_returns_original"),
            QStringLiteral("cashier_invoice_returns(original_invoice_code)"));
        add(QStringLiteral("idx_sales_invoices_list"),
            QStringLiteral("sales_invoices(branchId, creationDate, invoiceNumber, customer)"));
        // The dashboard's sales of a period, whatever the branch.
        add(QStringLiteral("idx_sales_invoices_creation_date"),
            QStringLiteral("sales_invoices(creationDate)"));
        add(QStringLiteral("idx_sales_invoices_branch"), QStringLiteral("sales_invoices(branchId)"));
        add(QStringLiteral("idx_sales_invoices_remote_id"),
            QStringLiteral("sales_invoices(remoteId)"));
        add(QStringLiteral("idx_sales_invoices_number"),
            QStringLiteral("sales_invoices(invoiceNumber)"));
        add(QStringLiteral("idx_sales_return_invoices_session"),
            QStringLiteral("sales_return_invoices(session_id, branch_id, original_invoice_number)"));
        // A return's history: by the invoice's row, or by its number alone.
        add(QStringLiteral("idx_sales_return_invoices_invoice"),
            QStringLiteral("sales_return_invoices(invoice_id)"));
        add(QStringLiteral("idx_sales_return_invoices_original"),
            QStringLiteral("sales_return_invoices(original_invoice_number)"));
        add(QStringLiteral("idx_sales_return_invoices_remote_id"),
            QStringLiteral("sales_return_invoices(remote_id)"));
        // The stock counts list, newest start first, a page at a time, and
        // each listed count's number (the counts started after it).
        add(QStringLiteral("idx_inventory_sessions_start"),
            QStringLiteral("inventory_sessions(start_date)"));
        add(QStringLiteral("idx_sessions_employee_start"),
            QStringLiteral("sessions(employee_id, start_date)"));
        add(QStringLiteral("idx_sessions_remote_id"), QStringLiteral("sessions(remote_id)"));
        add(QStringLiteral("idx_sessions_closed_uploaded"),
            QStringLiteral("sessions(is_closed_uploaded)"));
        return out;
    }();
    return list;
}

QCoro::Task<BackupFile> AppDatabase::exportBackupFile() {
    auto db = co_await instance();
    co_return co_await exportBackupFile(db, databasePath());
}

namespace {

// The support copy's thread: one copy at a time, made the machine's last in
// line for the processor and the disk. An object that lives to the end of
// the process, so the end waits for a copy under way, which a quitting
// program stops within one step.
QThreadPool& supportCopyPool() {
    static QThreadPool pool;
    static std::once_flag limited;
    std::call_once(limited, [] { pool.setMaxThreadCount(1); });
    return pool;
}

std::atomic_bool& supportCopyStopAsked() {
    static std::atomic_bool asked{false};
    return asked;
}

void stopSupportCopiesOnQuit() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (auto* app = QCoreApplication::instance())
            QObject::connect(app, &QCoreApplication::aboutToQuit,
                             [] { supportCopyStopAsked().store(true); });
    });
}

// The engine asks this every few thousand of its steps; a nonzero answer
// interrupts the statement.
int supportCopyInterrupted(void*) {
    return supportCopyStopAsked().load() ? 1 : 0;
}

void throwIfSupportCopyStopped() {
    if (supportCopyStopAsked().load()) throw std::runtime_error("The program is closing");
}

// The copy goes in steps of this many written bytes, each handed to the disk
// and flushed through its cache by the copy's own thread, then a pause. The
// kernel would otherwise gather the copy's gigabytes as dirty pages and
// write them back in one flood, and a sale's commit (a sync of the log)
// would carry whatever the copy had written since the last flush, on every
// sale. Small steps keep the disk queue short when a sale comes, and the
// pauses leave the disk idle for the sales between the steps.
constexpr qint64 kSupportCopyStepBytes = 256 * 1024;
constexpr auto kSupportCopyPauseAfterStep = std::chrono::microseconds(2500);
// The engine calls the copy's pacer every this many of its steps.
constexpr int kSupportCopyStepsPerPace = 100;
// The copy file's size is looked at on every this many calls: a few hundred
// rows of a shop's orders, under one step's bytes.
constexpr int kSupportCopyPacesPerSizeLook = 4;

// Rides on the engine's progress calls during the copy: tells the test hook
// when the copy's read snapshot is held, flushes what the copy has written
// at every step, and stops the copy when the program quits.
struct SupportCopyPacer {
    sqlite3* source = nullptr;
    std::function<void()> onSnapshot;
    bool snapshotSeen = false;
    std::exception_ptr failure;
    int target = -1;
    int calls = 0;
    qint64 flushedAt = 0;
};

void flushSupportCopy(SupportCopyPacer& pacer) {
#ifdef Q_OS_UNIX
    if (pacer.target < 0) return;
    struct stat info {};
    if (::fstat(pacer.target, &info) != 0) return;
    if (info.st_size - pacer.flushedAt < kSupportCopyStepBytes) return;
    // Written and flushed through the disk's own cache here, so that the
    // next sale's sync finds none of the copy's bytes still to write.
#ifdef Q_OS_LINUX
    ::fdatasync(pacer.target);
#else
    ::fsync(pacer.target);
#endif
    pacer.flushedAt = info.st_size;
    // A gap in which the sales' syncs find the disk idle.
    std::this_thread::sleep_for(kSupportCopyPauseAfterStep);
#else
    Q_UNUSED(pacer);
#endif
}

int paceSupportCopy(void* data) {
    auto& pacer = *static_cast<SupportCopyPacer*>(data);
    if (supportCopyStopAsked().load()) return 1;
    // VACUUM INTO opens its transaction ("BEGIN") and then the read of the
    // source: the first step inside both runs on the snapshot it copies.
    if (!pacer.snapshotSeen && !sqlite3_get_autocommit(pacer.source) &&
        sqlite3_txn_state(pacer.source, "main") >= SQLITE_TXN_READ) {
        pacer.snapshotSeen = true;
        if (pacer.onSnapshot) {
            try {
                pacer.onSnapshot();
            } catch (...) {
                pacer.failure = std::current_exception();
                return 1;
            }
        }
    }
    if (++pacer.calls % kSupportCopyPacesPerSizeLook == 0) flushSupportCopy(pacer);
    return 0;
}

// Writes the file at `from` once, whole and compact, into the empty file
// `to` (VACUUM INTO) from a read-only connection of its own that reads one
// snapshot from the first row to the last: the copy is the file as it stood
// at one moment, whatever the worker commits meanwhile, in one file that
// needs no log beside it. Rows are copied, not pages, so no freed page or
// slack of the live file comes along. False, with nothing copied, when the
// file is not in write-ahead-log mode.
bool copySnapshot(const std::string& from, const std::string& to,
                  const std::function<void()>& onSnapshot) {
    SQLite::Database source = openConnection(from, SQLite::OPEN_READONLY);
    if (source.execAndGet("PRAGMA journal_mode").getString() != "wal") return false;
    // Loaded now, so the only read transaction the copy sees is its own.
    source.execAndGet("SELECT count(*) FROM sqlite_schema");
    SupportCopyPacer pacer;
    pacer.source = source.getHandle();
    pacer.onSnapshot = onSnapshot;
#ifdef Q_OS_UNIX
    pacer.target = ::open(to.c_str(), O_RDONLY | O_CLOEXEC);
#endif
    sqlite3_progress_handler(source.getHandle(), kSupportCopyStepsPerPace, &paceSupportCopy,
                             &pacer);
    std::exception_ptr error;
    try {
        SQLite::Statement vacuum(source, "VACUUM INTO ?");
        vacuum.bind(1, to);
        vacuum.exec();
    } catch (...) {
        error = std::current_exception();
    }
    sqlite3_progress_handler(source.getHandle(), 0, nullptr, nullptr);
#ifdef Q_OS_UNIX
    if (pacer.target >= 0) ::close(pacer.target);
#endif
    if (pacer.failure) std::rethrow_exception(pacer.failure);
    throwIfSupportCopyStopped();
    if (error) std::rethrow_exception(error);
    return true;
}

// The copy leaves the device: no device token, no password digests, and no
// freed space still holding either (secure_delete zeroes what the updates
// free, so the copy is not written a second time). One file that holds
// everything, whatever journal the live file uses: only this file is sent.
void removeSecrets(const std::string& path) {
    SQLite::Database copy = openConnection(path, SQLite::OPEN_READWRITE);
    sqlite3_progress_handler(copy.getHandle(), 10000, &supportCopyInterrupted, nullptr);
    copy.exec("PRAGMA journal_mode = DELETE");
    copy.exec("PRAGMA secure_delete = ON");
    SQLite::Transaction clearing(copy);
    copy.exec("UPDATE config SET device_token = NULL");
    copy.exec("UPDATE employees SET password = ''");
    clearing.commit();
}

// Runs job() on the support copy's thread; its exception comes back to the
// awaiting caller. A copy stopped by the program's end removes its folder
// itself: the caller may never resume to do it.
QCoro::Task<> onSupportCopyThread(std::function<void()> job, QString folder) {
    auto error = std::make_shared<std::exception_ptr>();
    QFuture<void> done =
        QtConcurrent::run(&supportCopyPool(), [job = std::move(job), folder, error] {
            DatabaseCheck::yieldThreadToSales();
            try {
                throwIfSupportCopyStopped();
                job();
            } catch (...) {
                *error = std::current_exception();
                if (supportCopyStopAsked().load()) QDir(folder).removeRecursively();
            }
        });
    co_await done;
    if (*error) std::rethrow_exception(*error);
}

}  // namespace

QCoro::Task<BackupFile> AppDatabase::exportBackupFile(std::shared_ptr<Database> db,
                                                      QString livePath,
                                                      std::function<void()> onSnapshot) {
    if (!QFileInfo::exists(livePath)) throw std::runtime_error("Database file not found");
    stopSupportCopiesOnQuit();

    // A folder of its own (mkdtemp: owner-only), so no other user can read or
    // swap the copy under a name anyone could predict.
    QTemporaryDir folder(QDir(QDir::tempPath()).filePath(QStringLiteral("tovan-backup-XXXXXX")));
    if (!folder.isValid()) throw std::runtime_error(folder.errorString().toStdString());
    folder.setAutoRemove(false);
    const QString name = QStringLiteral("app_database_%1.db").arg(Clock::now().toMSecsSinceEpoch());
    BackupFile backup(folder.filePath(name), folder.path());

    QFile target(backup.path());
    if (!target.open(QIODevice::WriteOnly, kOwnerFile))
        throw std::runtime_error(target.errorString().toStdString());
    target.close();

    QElapsedTimer timer;
    timer.start();
    // Off the worker: a year of sales takes seconds to copy, and every sale
    // of that moment would wait behind it.
    const std::string from = livePath.toStdString();
    const std::string to = backup.path().toStdString();
    const QString folderPath = folder.path();
    auto copied = std::make_shared<bool>(false);
    // Named, not temporaries inside co_await (g++ 12 would destroy them twice).
    std::function<void()> copyJob = [from, to, onSnapshot = std::move(onSnapshot), copied] {
        *copied = copySnapshot(from, to, onSnapshot);
        if (*copied) removeSecrets(to);
    };
    co_await onSupportCopyThread(std::move(copyJob), folderPath);
    if (!*copied) {
        auto vacuumInto = [to](Tx& tx) { tx.execute(QStringLiteral("VACUUM INTO ?"), {to}); };
        co_await db->run(std::move(vacuumInto));
        std::function<void()> scrubJob = [to] { removeSecrets(to); };
        co_await onSupportCopyThread(std::move(scrubJob), folderPath);
    }
    QFile::setPermissions(backup.path(), kOwnerFile);
    qCInfo(dbLog()).noquote() << QStringLiteral("Support copy made in %1 ms (%2 bytes)%3")
                                     .arg(timer.elapsed())
                                     .arg(QFileInfo(backup.path()).size())
                                     .arg(*copied ? QString() : QStringLiteral(" on the worker"));
    co_return std::move(backup);
}

void AppDatabase::writeDownloadedRows(Tx& tx, const std::function<void()>& write) {
    DownloadedCounts counts;
    counts.write(tx, write);
    counts.finish(tx);
}

void AppDatabase::DownloadedCounts::write(Tx& tx, const std::function<void()>& write) {
    sqlite3* db = tx.connection().getHandle();
    int enabled = 1;
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_TRIGGER, -1, &enabled);
    if (!enabled) {
        write();
        return;
    }
    // The rows are written without the triggers (a row's trigger costs about
    // what the row does); the kept counts they change are dropped instead, a
    // few rows whatever the catalogue's size, and counted again once.
    const auto catalogue = [&tx] { return tx.changes().stamp({"products", "product_variables"}); };
    const ChangeTracker::Stamp before = catalogue();
    {
        sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
        struct Restore {
            sqlite3* db;
            ~Restore() { sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 1, nullptr); }
        } restore{db};
        write();
    }
    if (catalogue() == before) return;
    for (qint64 branch : category_counts::keptBranches(tx)) {
        if (std::optional<category_counts::Counts> counts = category_counts::stored(tx, branch))
            (*held_)[branch] = std::move(*counts);
        category_counts::forget(tx, branch);
        noted_.insert(branch);
    }
    if (!held_->empty()) category_counts::holdWhileDownloading(tx, held_);
}

void AppDatabase::DownloadedCounts::finish(Tx& tx) {
    // Read until now; from here the counts kept below, or none.
    held_->clear();
    std::vector<qint64> branches(noted_.begin(), noted_.end());
    const std::vector<qint64> kept = category_counts::keptBranches(tx);
    for (qint64 branch : category_counts::signedInBranches(tx))
        if (!noted_.contains(branch) && std::find(kept.begin(), kept.end(), branch) == kept.end())
            branches.push_back(branch);
    category_counts::keepCounted(tx, branches);
}
