#pragma once

#include <QObject>

namespace test {

// Holds a coroutine until a test opens it: `co_await qCoro(&gate,
// &Gate::opened)`. A signal of our own, because awaiting one of Qt's private
// signals hands the slot a null reference.
class Gate : public QObject {
    Q_OBJECT
public:
    void open() { emit opened(); }
signals:
    void opened();
};

}  // namespace test
