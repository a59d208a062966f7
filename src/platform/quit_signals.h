#pragma once

#include <QObject>
#include <QString>
#include <memory>

class QSocketNotifier;

// Turns the signals that ask a process to end (TERM from a shutdown or
// `kill`, INT from Ctrl+C, HUP from a closed terminal) into `received` on
// the event loop, so the program ends as it does when it is closed: its
// marker removed, its lock released. The handler only writes the signal's
// number into a socket pair; everything else happens in the event loop.
// While the object lives, a second signal of these three ends the process
// at once, as the signal would have without it: a quit that hangs can still
// be stopped. One object at a time; it puts the earlier handlers back when
// it goes. Without POSIX signals (Windows) it does nothing.
// While a QuitHold lives, `received` waits: it comes once the last hold goes.
class QuitSignals : public QObject {
    Q_OBJECT
public:
    explicit QuitSignals(QObject* parent = nullptr);
    ~QuitSignals() override;

    // Whether the handlers are in place.
    bool isActive() const { return active_; }

    // "SIGTERM", "SIGINT", "SIGHUP"; the number otherwise.
    static QString nameOf(int signalNumber);

signals:
    void received(int signalNumber);

private:
    friend class QuitHold;
    void readSignal();
    // Emits the signal held back by the holds, once none is left.
    void releaseDeferred();

    bool active_ = false;
    std::unique_ptr<QSocketNotifier> notifier_;
    // The signal that came while a hold lived; 0 when none.
    int deferred_ = 0;
};

// Work that, once begun, must end before the process acts on a quit signal:
// stopping half-way would leave the data in a state no run ever finishes
// (a download's new tables without their download time). Short and local
// only: a second signal still ends the process at once. Made and ended on
// the thread of the event loop, which must keep running for the work.
class QuitHold {
public:
    // `what` names the work in the log line of a deferred quit.
    explicit QuitHold(QString what);
    ~QuitHold();
    QuitHold(const QuitHold&) = delete;
    QuitHold& operator=(const QuitHold&) = delete;

private:
    QString what_;
};
