#pragma once

#include <QCoroSignal>
#include <QCoroTask>
#include <QObject>

namespace test {

// Holds a coroutine until a test opens it: `co_await gate.passed()`. A
// signal of our own, because awaiting one of Qt's private signals hands the
// slot a null reference.
class Gate : public QObject {
    Q_OBJECT
public:
    void open() {
        open_ = true;
        emit opened();
    }
    bool isOpen() const { return open_; }
    // Ends once the gate is open, at once when it already is: on a loaded
    // machine the test can open it before the held work has reached it.
    QCoro::Task<> passed() {
        if (!open_) co_await qCoro(this, &Gate::opened);
    }
signals:
    void opened();

private:
    bool open_ = false;
};

}  // namespace test
