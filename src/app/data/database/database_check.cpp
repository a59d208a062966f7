#include "app/data/database/database_check.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <sqlite3.h>

#include <QFileInfo>
#include <QThreadPool>
#include <QtConcurrent>
#include <string>

#include "app/data/database/database.h"
#include "helper/async.h"

#ifdef Q_OS_LINUX
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace {

// The engine asks this every few thousand of its steps; a nonzero answer
// interrupts the statement.
int databaseCheckStopAsked(void* flag) {
    return static_cast<std::atomic_bool*>(flag)->load() ? 1 : 0;
}

constexpr int kDatabaseCheckStepsBetweenStopChecks = 10000;

// The check's own thread, never one of the global pool: it is made the
// machine's last in line for the processor and the disk, and a pool thread
// given back that low could not be raised again without privileges.
QThreadPool& databaseCheckPool() {
    static QThreadPool* pool = newOneThreadPool();
    return *pool;
}

}  // namespace

// Reading a year of sales takes seconds of processor and, with a cold cache,
// of disk; the sales' own commits come first.
void DatabaseCheck::yieldThreadToSales() {
#ifdef Q_OS_LINUX
    const auto thread = static_cast<id_t>(::syscall(SYS_gettid));
    ::setpriority(PRIO_PROCESS, thread, 19);
    constexpr int kWhoProcess = 1;
    constexpr int kIdleClass = 3;
    constexpr int kClassShift = 13;
    ::syscall(SYS_ioprio_set, kWhoProcess, 0, kIdleClass << kClassShift);
#endif
}

DatabaseCheckReport DatabaseCheck::runNow(const QString& path, const Options& options) {
    DatabaseCheckReport report;
    if (!QFileInfo(path).isFile()) {
        report.details << QStringLiteral("no database file at ") + path;
        return report;
    }
    try {
        SQLite::Database db = openConnection(path.toStdString(), SQLite::OPEN_READONLY);
        if (options.stop)
            sqlite3_progress_handler(db.getHandle(), kDatabaseCheckStepsBetweenStopChecks,
                                     &databaseCheckStopAsked, options.stop.get());
        // One read transaction: the snapshot is taken at its first read and
        // the check reads that snapshot alone.
        SQLite::Transaction snapshot(db);
        db.execAndGet("SELECT count(*) FROM sqlite_schema");
        const std::string mode = db.execAndGet("PRAGMA journal_mode").getString();
        if (mode != "wal") {
            report.details << QStringLiteral("not checked: the file is in journal mode %1, where a "
                                             "reader holds back every write")
                                  .arg(QString::fromStdString(mode));
            return report;
        }
        if (options.onSnapshot) options.onSnapshot();
        SQLite::Statement check(db, "PRAGMA quick_check(" + std::to_string(kMaxProblems) + ")");
        QStringList lines;
        while (check.executeStep()) lines << QString::fromStdString(check.getColumn(0).getString());
        check.reset();
        snapshot.commit();
        if (lines == QStringList{QStringLiteral("ok")}) {
            report.outcome = DatabaseCheckReport::Outcome::whole;
        } else {
            report.outcome = DatabaseCheckReport::Outcome::damaged;
            report.details = lines;
        }
    } catch (const SQLite::Exception& e) {
        const int code = e.getErrorCode() & 0xff;
        report.outcome = code == SQLITE_CORRUPT || code == SQLITE_NOTADB
                             ? DatabaseCheckReport::Outcome::damaged
                             : DatabaseCheckReport::Outcome::notChecked;
        report.details = QStringList{QString::fromUtf8(e.what())};
    }
    return report;
}

QFuture<DatabaseCheckReport> DatabaseCheck::start(QString path, Options options) {
    return QtConcurrent::run(&databaseCheckPool(),
                             [path = std::move(path), options = std::move(options)] {
                                 yieldThreadToSales();
                                 return runNow(path, options);
                             });
}
