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
    void readSignal();

    bool active_ = false;
    std::unique_ptr<QSocketNotifier> notifier_;
};
