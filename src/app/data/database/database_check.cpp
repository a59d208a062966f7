#include "app/data/database/database_check.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <sqlite3.h>

#include <QFileInfo>
#include <QThreadPool>
#include <QtConcurrent>
#include <string>

#include "app/data/database/database.h"

namespace {

// The engine asks this every few thousand of its steps; a nonzero answer
// interrupts the statement.
int databaseCheckStopAsked(void* flag) {
    return static_cast<std::atomic_bool*>(flag)->load() ? 1 : 0;
}

constexpr int kDatabaseCheckStepsBetweenStopChecks = 10000;

}  // namespace

DatabaseCheckReport DatabaseCheck::runNow(const QString& path, const Options& options) {
    DatabaseCheckReport report;
    if (!QFileInfo(path).isFile()) {
        report.details << QStringLiteral("no database file at ") + path;
        return report;
    }
    try {
        SQLite::Database db(path.toStdString(), SQLite::OPEN_READONLY, Database::kBusyTimeoutMs);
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
    return QtConcurrent::run(QThreadPool::globalInstance(),
                             [path = std::move(path), options = std::move(options)] {
                                 return runNow(path, options);
                             });
}
