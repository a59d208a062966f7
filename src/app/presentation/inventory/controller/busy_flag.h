#pragma once

#include <QObject>
#include <QPointer>

// Holds a controller's busy flag for the length of one operation and clears
// it however the operation ends, unless the controller is already gone.
class BusyFlag {
public:
    BusyFlag(QObject* owner, bool* flag) : owner_(owner), flag_(flag) { *flag_ = true; }
    ~BusyFlag() { release(); }
    // Clears the flag ahead of the operation's last state, so that the
    // screens built from that state show the controls free again.
    void release() {
        if (owner_) *flag_ = false;
    }
    BusyFlag(const BusyFlag&) = delete;
    BusyFlag& operator=(const BusyFlag&) = delete;

private:
    QPointer<QObject> owner_;
    bool* flag_;
};
