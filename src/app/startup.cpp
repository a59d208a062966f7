/*
 * Builds the start-up steps, guards the data folder against a second process and tracks whether
 * the last run closed cleanly. The run marker is a file written at start and removed by
 * endCleanly, so finding it at the next start means that the removal never happened. In that case
 * a database check is owed; it runs in the background, and only a whole result settles it. The
 * marker step must run before the check step, which does nothing while the shared holder is empty.
 * At the end, finishQueuedWork waits for pending database work.
 */
#include "app/startup.h"

#include <sqlite3.h>

#include <QDir>
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <stdexcept>

#include "app/core/i18n/locale_settings.h"
#include "app/data/database/database_health.h"
#include "app/data/database/database_workers.h"
#include "app/data/preferences/prefs.h"
#include "app/dependencies.h"
#include "app/repository/config_repository.h"
#include "app/service_registry.h"
#include "app/services/local/cart_local_service.h"
#include "app/services/local_server/local_server.h"
#include "helper/async.h"
#include "helper/logging.h"
#include "platform/window_frame.h"

namespace {
// The engine is linked in; initialising it here makes a broken engine fail
// start-up with its own message rather than at the first query.
QCoro::Task<void> prepareSqliteEngine() {
    const int rc = sqlite3_initialize();
    if (rc != SQLITE_OK)
        throw std::runtime_error(std::string("SQLite engine: ") + sqlite3_errstr(rc));
    co_return;
}
}  // namespace

QList<BootstrapStep> startupSteps(std::function<WindowFrame*()> frame) {
    return {
        {QStringLiteral("Prefs.init"), []() -> QCoro::Task<void> { co_await Prefs::init(); }},
        {QStringLiteral("setInitialLang"), setInitialLang},
        {QStringLiteral("prepareSqliteEngine"), prepareSqliteEngine},
        {QStringLiteral("setupDependencies"), setupDependencies},
        {QStringLiteral("ConfigRepository.init"),
         []() -> QCoro::Task<void> { co_await config()->init(); }},
        {QStringLiteral("LocalServer.bootstrap"), LocalServer::bootstrap},
        {QStringLiteral("setScreenSize"),
         [frame]() -> QCoro::Task<void> {
             // The frame is asked for when this step runs, not when the list is built, so the
             // window may be created in between. Without one the step does nothing.
             if (WindowFrame* f = frame()) setScreenSize(*f);
             co_return;
         }},
    };
}

// Takes the folder's lock and moves it into the caller's holder, which keeps it for as long as the
// holder lives. Only a lock held by another process fails the step; the holder is then left as it
// was.
BootstrapStep instanceLockStep(QString folder, std::shared_ptr<std::unique_ptr<InstanceLock>> held,
                               std::function<void(const QString&)> refuse) {
    auto run = [folder, held, refuse]() -> QCoro::Task<void> {
        auto lock = std::make_unique<InstanceLock>(folder);
        const auto& lockLog = logFor(QStringLiteral("InstanceLock"));
        switch (lock->outcome()) {
            case InstanceLock::Outcome::taken: break;
            case InstanceLock::Outcome::heldByAnother: {
                qCWarning(lockLog).noquote() << QStringLiteral("Another run uses ") + folder +
                                                    QStringLiteral(": ") + lock->detail();
                const QString text = t.anotherInstanceRunning;
                // The callback is optional; the exception carries the same text either way.
                if (refuse) refuse(text);
                throw std::runtime_error(text.toStdString());
            }
            // A lock file that cannot be used is logged and start-up goes on: a folder without
            // write permission costs the lock, not the run.
            case InstanceLock::Outcome::unusable:
                qCWarning(lockLog).noquote() << QStringLiteral("No lock file: ") + lock->detail();
                break;
        }
        *held = std::move(lock);
        co_return;
    };
    return BootstrapStep{QStringLiteral("InstanceLock"), std::move(run)};
}

InstanceLock::InstanceLock(const QString& folder)
    : path_(QDir(folder).filePath(QString::fromLatin1(kFileName))) {
    if (!QDir().mkpath(folder)) {
        detail_ = QStringLiteral("cannot create the folder ") + folder;
        // Leaves file_ null, which is why the destructor tests it.
        return;
    }
    // Owner only, like the database beside it.
    QFile::setPermissions(folder,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    file_ = std::make_unique<QLockFile>(path_);
    // A run may go on for days: only a holder that is gone makes the lock
    // stale, never the lock's age.
    file_->setStaleLockTime(0);
    // A wait of 0 means a single attempt, so start-up is not held up by another holder.
    if (file_->tryLock(0)) {
        outcome_ = Outcome::taken;
        return;
    }
    switch (file_->error()) {
        // Only this error means that someone else has the lock. The other cases leave outcome_ at
        // its initial value and just fill in the detail.
        case QLockFile::LockFailedError: {
            outcome_ = Outcome::heldByAnother;
            qint64 pid = 0;
            QString host;
            QString app;
            // If the holder's details cannot be read, detail_ stays empty and the outcome still
            // stands.
            if (file_->getLockInfo(&pid, &host, &app))
                detail_ = QStringLiteral("held by process %1").arg(pid);
            break;
        }
        case QLockFile::PermissionError:
            detail_ = QStringLiteral("no permission to write ") + path_;
            break;
        default: detail_ = QStringLiteral("cannot write ") + path_; break;
    }
}

InstanceLock::~InstanceLock() {
    if (file_ && outcome_ == Outcome::taken) file_->unlock();
}

RunMarker::RunMarker(const QString& folder)
    : path_(QDir(folder).filePath(QString::fromLatin1(kFileName))) {
    // Must be read before the file is opened below, since opening creates it and every start would
    // then look unclean. owed_ starts out equal and is what endCleanly goes by.
    unclean_ = QFile::exists(path_);
    owed_ = unclean_;
    QDir().mkpath(folder);
    QFile file(path_);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate,
                   QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        qCWarning(logFor(QStringLiteral("RunMarker"))).noquote()
            << QStringLiteral("Cannot write ") + path_ + QStringLiteral(": ") + file.errorString();
        // Not fatal: unclean_ and owed_ are already set, so a check owed from the last run still
        // takes place.
        return;
    }
    // For whoever looks at the folder: which run left it.
    file.write(QStringLiteral("%1 %2\n")
                   .arg(QCoreApplication::applicationPid())
                   .arg(QDateTime::currentDateTimeUtc().toString(Qt::ISODate))
                   .toUtf8());
    file.close();
}

// Removes the marker unless a check is still owed. Say run 1 crashes and run 2 is closed before
// its check ends: the file stays although run 2 closed properly, so run 3 finds it and owes the
// check again.
void RunMarker::endCleanly() {
    if (owed_) {
        qCWarning(logFor(QStringLiteral("RunMarker"))).noquote()
            << QStringLiteral("The database check asked for by an unclean end has not found the "
                              "file whole; it runs again at the next start");
        return;
    }
    QFile::remove(path_);
}

BootstrapStep runMarkerStep(QString folder, std::shared_ptr<std::unique_ptr<RunMarker>> held) {
    auto run = [folder, held]() -> QCoro::Task<void> {
        *held = std::make_unique<RunMarker>(folder);
        if ((*held)->previousRunEndedUncleanly())
            qCWarning(logFor(QStringLiteral("RunMarker"))).noquote()
                << QStringLiteral("The previous run did not close cleanly");
        co_return;
    };
    return BootstrapStep{QStringLiteral("RunMarker"), std::move(run)};
}

// Takes the holder rather than the marker, because the marker may be gone by the time the check
// ends.
QCoro::Task<> checkAfterUncleanEnd(std::shared_ptr<DatabaseHealth> health,
                                   std::shared_ptr<std::unique_ptr<RunMarker>> held) {
    if (!health || !*held || !(*held)->checkOwed()) co_return;
    // No hold on the health while the check runs: the registry's reset at
    // the end of the program then stops the check rather than waiting for
    // its end (the task itself stops touching a health that is gone).
    QCoro::Task<DatabaseCheckReport> checking =
        health->check(QStringLiteral("after an unclean shutdown"));
    health.reset();
    const DatabaseCheckReport report = co_await std::move(checking);
    // Any other outcome leaves the check owed, so endCleanly keeps the file. The holder is tested
    // again because it may have been emptied during the wait.
    if (report.outcome == DatabaseCheckReport::Outcome::whole && *held) (*held)->settle();
}

BootstrapStep databaseCheckStep(std::shared_ptr<std::unique_ptr<RunMarker>> held) {
    auto run = [held]() -> QCoro::Task<void> {
        // Detached, so start-up does not wait for the check.
        if (*held && (*held)->checkOwed() && getIt().isRegistered<DatabaseHealth>())
            detach(checkAfterUncleanEnd(getIt().get<DatabaseHealth>(), held),
                   QStringLiteral("DatabaseHealth"));
        co_return;
    };
    return BootstrapStep{QStringLiteral("DatabaseHealth.afterUncleanShutdown"), std::move(run)};
}

// Blocks until the cart writes and the database workers are done, or their time is up. Each wait
// has its own limit of 60 seconds, so the two together can take up to 120.
void finishQueuedWork() {
    constexpr int kLongestWaitMs = 60 * 1000;
    const bool cartsWritten = CartLocalService::waitForWrites(kLongestWaitMs);
    const bool databaseIdle = waitForAllDatabaseWorkers(kLongestWaitMs);
    // Both waits have run by now, even if the first timed out. Work left over is logged and the
    // program still ends.
    if (!cartsWritten || !databaseIdle)
        qCWarning(logFor(QStringLiteral("main"))).noquote()
            << QStringLiteral("The run ends with work still under way");
}
