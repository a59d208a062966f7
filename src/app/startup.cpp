#include "app/startup.h"

#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <stdexcept>

#include "app/core/i18n/locale_settings.h"
#include "app/data/preferences/prefs.h"
#include "app/dependencies.h"
#include "app/repository/config_repository.h"
#include "app/services/local_server/local_server.h"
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
             if (WindowFrame* f = frame()) setScreenSize(*f);
             co_return;
         }},
    };
}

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
                if (refuse) refuse(text);
                throw std::runtime_error(text.toStdString());
            }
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
        return;
    }
    // Owner only, like the database beside it.
    QFile::setPermissions(folder,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    file_ = std::make_unique<QLockFile>(path_);
    // A run may go on for days: only a holder that is gone makes the lock
    // stale, never the lock's age.
    file_->setStaleLockTime(0);
    if (file_->tryLock(0)) {
        outcome_ = Outcome::taken;
        return;
    }
    switch (file_->error()) {
        case QLockFile::LockFailedError: {
            outcome_ = Outcome::heldByAnother;
            qint64 pid = 0;
            QString host;
            QString app;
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
