#pragma once

#include <QCoroTask>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <set>

#include "app/data/database/backup_file.h"
#include "app/data/database/category_counts.h"
#include "app/data/database/database.h"

// The program's one database: "app_database.db" in the per-user application
// data folder, at schema version 29. Opened once; the handle then lives for
// the whole run.
class AppDatabase {
public:
    static constexpr int kVersion = 29;

    // The shared handle. The first call opens the file; calls made while that
    // open runs wait for the same open. A failed open is not cached, so a
    // later call tries again; every waiting call fails with its error.
    static QCoro::Task<std::shared_ptr<Database>> instance();
    static QString databasePath();

    // A copy of the database for a support request, without the device token
    // and the password digests.
    static QCoro::Task<BackupFile> exportBackupFile();

    // What instance() does for the file at `path`, without sharing the
    // handle: creates, upgrades or leaves the tables as the version says.
    // Fails with DatabaseError for what the engine refuses (a file that is
    // not a database, or is damaged) and for a version below 0 or above
    // kVersion, which is refused before anything is written to the file; with
    // std::runtime_error when the folder or the file cannot be made.
    static QCoro::Task<std::shared_ptr<Database>> openAt(QString path);
    // exportBackupFile over a given handle and its file. In write-ahead-log
    // mode the copy is read on a read-only connection of its own, one
    // snapshot, off the handle's worker, so sales go on committing while it
    // runs; in any other journal mode a reader would hold back every commit,
    // so there the handle's worker makes it. `onSnapshot` (for tests) is
    // called on the copy's thread once its snapshot is taken and before its
    // rows are copied.
    static QCoro::Task<BackupFile> exportBackupFile(std::shared_ptr<Database> db, QString livePath,
                                                    std::function<void()> onSnapshot = {});

    // Makes the database file and its journal companions that exist readable
    // by their owner only: they hold customer data and, where no keystore
    // runs, the device token.
    static void restrictFilesToOwner(const QString& path);

    // The look-up indexes made at every open: they change no table, only
    // how fast the lists, the numbering, the upload and the dashboard find
    // their rows.
    struct LookupIndex {
        QString name;
        QString createSql;
    };
    static const QList<LookupIndex>& lookupIndexes();

    // What the dashboard keeps beside each order (the amounts it charged and
    // applied of each payment kind, and what each of its lines sold) is
    // worked out from the order's stored lines, discount and payments by the
    // reading the dashboard falls back to, which follows the receipt's money
    // rules. Those stand on a floor above this one, so the program hands
    // that work in before its first open, and the version steps that add
    // the columns run it over the orders they find. Without it they leave
    // them unset; the dashboard then reads those orders from their lines, as
    // it does an order whose lines do not read.
    using OrderDataFill = void (*)(Tx& tx);
    static void setOrderDataFill(OrderDataFill fill);

    // Runs `write`, a bulk write of downloaded tables inside the caller's
    // transaction, with the connection's triggers set aside. The only
    // triggers on those tables drop the stored category counts, once per row
    // written: they are dropped here once instead (a download of a hundred
    // thousand products and variables took a second longer through the
    // triggers), and a DELETE of a whole table empties it at once again
    // rather than row by row.
    // The kept branches it changed are counted again at its end, in the same
    // transaction, with the signed-in employee's branches not kept yet.
    static void writeDownloadedRows(Tx& tx, const std::function<void()>& write);

    // The kept category counts through a download whose rows are written in
    // several transactions (the pages written straight into the live
    // tables): counted again once, as the download ends, never after each
    // page (each count walks every product). Used on the worker only.
    class DownloadedCounts {
    public:
        // Runs `write` as writeDownloadedRows does. When it changed the
        // products or their variables, the kept branches' counts are dropped
        // in the same transaction and the branches noted: a download that
        // stops half-way leaves no count that its pages made wrong, only
        // branches to count when asked. Until finish, the worker's readers
        // of the counts are given them as they were before the download
        // (category_counts::heldWhileDownloading) for as long as this lives.
        void write(Tx& tx, const std::function<void()>& write);
        // In the download's last transaction: counts the noted branches
        // again, and the signed-in employee's branches not kept yet
        // (category_counts::signedInBranches), and keeps them.
        void finish(Tx& tx);

    private:
        std::set<qint64> noted_;
        // Touched on the worker only; shared so that the worker's readers
        // see it go with this.
        std::shared_ptr<category_counts::HeldCounts> held_ =
            std::make_shared<category_counts::HeldCounts>();
    };

private:
    static QString _databaseDirectory();

    // These run on the worker, inside the open's job.
    static void _onCreate(Tx& tx, int version);
    static void _onUpgrade(Tx& tx, int oldVersion, int newVersion);
    static void _onOpen(Tx& tx);
    static void _useWriteAheadLog(Tx& tx);
    static constexpr qint64 kWalSizeLimit = 64LL * 1024 * 1024;
    static void _handleVersion(Tx& tx);
    // The file's version, or DatabaseError when it is not one of ours.
    static int _storedVersion(Tx& tx);

    // Table and column names passed here are our own constants only.
    static bool _columnExists(Tx& tx, const QString& column, const QString& table);
    static void _addColumnIfNotExists(Tx& tx, const QString& column, const QString& type,
                                      const QString& table);
    static void _migrateSettingsTable(Tx& tx);
    static void _migratePurchaseInvoicesTable(Tx& tx);
    static void _migrateSalesReturnInvoicesTable(Tx& tx);
    static void _migrateCashierReturnInvoicesTable(Tx& tx);
    static void _fixSalesReturnInvoiceCodes(Tx& tx);
    static void _migrateProductsBrandIdNullable(Tx& tx);
    static void _makeOrderFiguresTrigger(Tx& tx);
    static void _makeOrderTalliesTriggers(Tx& tx);
    static void _makeCategoryCountsTriggers(Tx& tx);
    static void _fillOrderData(Tx& tx);
};
