#include "app/data/database/app_database.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QPromise>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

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
}

void AppDatabase::_onOpen(Tx& tx) {
    qCInfo(dbLog()) << "Database opened";
    // Also makes any table a newer program version added without a step.
    for (const BaseSchema* schema : Schemas::all()) tx.execute(schema->createTable());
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
        add(QStringLiteral("idx_cashier_invoices_day"),
            QStringLiteral("cashier_invoices(COALESCE(created_at, open_at))"));
        // The period's payment split reads only the payments, which are
        // short: held beside the date, they are read from the index alone
        // rather than from each order's kilobytes of row.
        add(QStringLiteral("idx_cashier_invoices_day_payments"),
            QStringLiteral("cashier_invoices(COALESCE(created_at, open_at), payment_methods, "
                           "created_at, open_at)"));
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

QCoro::Task<BackupFile> AppDatabase::exportBackupFile(std::shared_ptr<Database> db,
                                                      QString livePath) {
    co_await db->query(QStringLiteral("PRAGMA wal_checkpoint(FULL)"));
    if (!QFileInfo::exists(livePath)) throw std::runtime_error("Database file not found");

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

    // Named, not a temporary inside co_await (g++ 12 would destroy it twice).
    auto copyWithoutSecrets = [path = backup.path()](Tx& tx) {
        tx.execute(QStringLiteral("VACUUM INTO ?"), {path.toStdString()});
        // The copy leaves the device: no device token, no password digests,
        // and no freed page still holding either.
        SQLite::Database copy(path.toStdString(), SQLite::OPEN_READWRITE, Database::kBusyTimeoutMs);
        // One file that holds everything, whatever journal the live file
        // uses: only this file is sent.
        copy.exec("PRAGMA journal_mode = DELETE");
        copy.exec("PRAGMA secure_delete = ON");
        copy.exec("UPDATE config SET device_token = NULL");
        copy.exec("UPDATE employees SET password = ''");
        copy.exec("VACUUM");
    };
    co_await db->run(std::move(copyWithoutSecrets));
    QFile::setPermissions(backup.path(), kOwnerFile);
    co_return std::move(backup);
}
