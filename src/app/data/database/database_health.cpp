/*
 * Runs one check of the database file at a time and shares its result among callers that ask
 * meanwhile. A finished check is recorded once, by the first waiting caller to resume, which
 * updates the verdict and then signals it.
 */
#include "app/data/database/database_health.h"

#include <QCoroFuture>
#include <QPointer>

#include "helper/logging.h"

namespace {

const QLoggingCategory& databaseHealthLog() {
    return logFor(QStringLiteral("DatabaseHealth"));
}

}  // namespace

DatabaseHealth::DatabaseHealth(QString path, QObject* parent)
    : QObject(parent), path_(std::move(path)) {}

DatabaseHealth::~DatabaseHealth() {
    if (!running_) return;
    // The engine gives up within a few thousand of its steps.
    stop_->store(true);
    running_->waitForFinished();
}

QCoro::Task<DatabaseCheckReport> DatabaseHealth::check(QString why) {
    if (!running_) {
        ++generation_;
        runningWhy_ = why;
        qCInfo(databaseHealthLog()).noquote() << QStringLiteral("Database check started (%1)").arg(why);
        running_ = DatabaseCheck::start(path_, DatabaseCheck::Options{stop_, {}});
    }
    // Tells this check from a later one: if two callers wait on generation 1 and a new check
    // starts once the first has recorded, the second sees 2 and leaves running_ alone.
    const quint64 generation = generation_;
    QFuture<DatabaseCheckReport> future = *running_;
    // The object may be destroyed during the wait, so members are read only after self tests
    // non-null.
    QPointer<DatabaseHealth> self(this);
    const DatabaseCheckReport report = co_await future;
    // The first caller to resume records the check for every caller that
    // joined it.
    if (self && running_ && generation_ == generation) {
        // Cleared before recording, so a slot on changed() can start another check.
        running_.reset();
        record(report, runningWhy_);
    }
    co_return report;
}

void DatabaseHealth::record(const DatabaseCheckReport& report, const QString& why) {
    const QString details = report.details.join(QStringLiteral("; "));
    switch (report.outcome) {
        case DatabaseCheckReport::Outcome::whole:
            qCInfo(databaseHealthLog()).noquote()
                << QStringLiteral("Database check (%1): the file is whole").arg(why);
            damaged_ = false;
            break;
        case DatabaseCheckReport::Outcome::damaged:
            qCCritical(databaseHealthLog()).noquote()
                << QStringLiteral("Database check (%1): the file is damaged: %2").arg(why, details);
            damaged_ = true;
            break;
        case DatabaseCheckReport::Outcome::notChecked:
            qCWarning(databaseHealthLog()).noquote()
                << QStringLiteral("Database check (%1) did not run: %2").arg(why, details);
            // Keeps the earlier verdict and report, and emits nothing.
            return;
    }
    last_ = report;
    emit changed();
}
