#pragma once

#include <QCoroTask>
#include <QList>
#include <QLockFile>
#include <QString>
#include <functional>
#include <memory>

class WindowFrame;

// The one-run-at-a-time lock of a data folder: the program and sync-runner
// both hold it for as long as they run, so that a second start never opens
// the same database beside the first. A lock left by a run that died (its
// process is gone) is taken over.
class InstanceLock {
public:
    enum class Outcome {
        taken,
        // A live run holds it.
        heldByAnother,
        // The folder or the lock file cannot be made.
        unusable,
    };

    static constexpr const char* kFileName = "tovan-cashier.lock";

    // Makes the folder when missing and tries once, without waiting.
    explicit InstanceLock(const QString& folder);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    Outcome outcome() const { return outcome_; }
    bool isTaken() const { return outcome_ == Outcome::taken; }
    QString path() const { return path_; }
    // For the log: the holder's process id when another run holds it, the
    // file's error otherwise.
    QString detail() const { return detail_; }

private:
    QString path_;
    std::unique_ptr<QLockFile> file_;
    Outcome outcome_ = Outcome::unusable;
    QString detail_;
};

// One awaited step of the start-up sequence.
struct BootstrapStep {
    QString name;
    std::function<QCoro::Task<void>()> run;
};

// The start-up sequence in its order. A step whose service has not landed yet
// is a named step that does nothing.
QList<BootstrapStep> startupSteps(std::function<WindowFrame*()> frame);

// The step that takes the data folder's InstanceLock before anything opens
// the database; `held` keeps it for the run. When another run holds it,
// `refuse` gets the user's message in the language of the moment and the
// step fails, so no later step runs. A lock that cannot be made at all is
// logged and the start goes on (the database step then reports the folder).
BootstrapStep instanceLockStep(QString folder, std::shared_ptr<std::unique_ptr<InstanceLock>> held,
                               std::function<void(const QString&)> refuse);
