#pragma once

#include <QCoroTask>
#include <QList>
#include <QLockFile>
#include <QString>
#include <functional>
#include <memory>

class WindowFrame;
class DatabaseHealth;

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

// A file in the data folder for as long as a run lasts. Found at the next
// start, it says that run ended without closing (a crash, a kill, a power
// cut), so the database file is checked. It is taken only by the run that
// holds the InstanceLock.
class RunMarker {
public:
    static constexpr const char* kFileName = "tovan-cashier.running";

    // Notes whether the file is there, then writes it (with the folder when
    // missing). A file that cannot be written is logged; the run goes on.
    explicit RunMarker(const QString& folder);
    RunMarker(const RunMarker&) = delete;
    RunMarker& operator=(const RunMarker&) = delete;

    bool previousRunEndedUncleanly() const { return unclean_; }
    // The check the previous run's end asks for found the file whole.
    void settle() { owed_ = false; }
    bool checkOwed() const { return owed_; }
    // At the end of a run that closed: removes the file, unless a check the
    // previous run's end asked for has not found the file whole yet (it was
    // not made, did not end, or found damage), so that the next start
    // checks again.
    void endCleanly();
    QString path() const { return path_; }

private:
    QString path_;
    bool unclean_ = false;
    bool owed_ = false;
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
// The step that takes the RunMarker, after the InstanceLock; `held` keeps
// it for the run, so that the program's end can call endCleanly.
BootstrapStep runMarkerStep(QString folder, std::shared_ptr<std::unique_ptr<RunMarker>> held);

// After the database is open: when the previous run ended uncleanly, checks
// the file in the background (DatabaseHealth from the registry); the start
// goes on at once. A check that finds the file whole settles the marker.
BootstrapStep databaseCheckStep(std::shared_ptr<std::unique_ptr<RunMarker>> held);
// What that step starts, for one marker and one health.
QCoro::Task<> checkAfterUncleanEnd(std::shared_ptr<DatabaseHealth> health,
                                   std::shared_ptr<std::unique_ptr<RunMarker>> held);

// The end of a run, after its event loop: the carts' saves and the database
// jobs already queued run to their end (for at most a minute: a job stuck
// longer is left to the process's end) before the run's marker and lock go.
void finishQueuedWork();

BootstrapStep instanceLockStep(QString folder, std::shared_ptr<std::unique_ptr<InstanceLock>> held,
                               std::function<void(const QString&)> refuse);
