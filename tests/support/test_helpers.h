#pragma once

#include "helper/await_task.h"

#include <QCoreApplication>
#include <algorithm>
#include <QCoroTask>
#include <QDeadlineTimer>
#include <exception>
#include <stdexcept>
#include <QHostAddress>
#include <QTemporaryDir>
#include <ctime>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>
#include <optional>
#include <type_traits>
#include <utility>

#include "helper/clock.h"

namespace test {

// Restores the real clock after every test so a fixed time never leaks.
class ClockResetListener : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo&) override { Clock::reset(); }
};

inline int timeScale();

// Runs the event loop until the task finishes and returns its value;
// exceptions of the task are rethrown here. Fails the wait after a minute
// (times the scale of a slower build) rather than hanging the test program.
template <typename T>
T await(QCoro::Task<T>&& task) {
    try {
        return awaitTask(std::move(task), 60000 * timeScale());
    } catch (const AwaitTimeout&) {
        throw std::runtime_error("test::await: the task did not finish within a minute");
    }
}

// Switches the process's local time zone for one scope and restores the one
// before; Qt reads the zone afresh at every local-time conversion.
class ScopedLocalZone {
public:
    explicit ScopedLocalZone(const char* zone)
        : had_(qEnvironmentVariableIsSet("TZ")), old_(qgetenv("TZ")) {
        qputenv("TZ", zone);
        tzset();
    }
    ~ScopedLocalZone() {
        if (had_)
            qputenv("TZ", old_);
        else
            qunsetenv("TZ");
        tzset();
    }
    ScopedLocalZone(const ScopedLocalZone&) = delete;
    ScopedLocalZone& operator=(const ScopedLocalZone&) = delete;

private:
    bool had_;
    QByteArray old_;
};

// A temporary folder removed when the test ends.
class TempDir {
public:
    TempDir() { EXPECT_TRUE(dir_.isValid()); }
    QString path() const { return dir_.path(); }
    QString file(const QString& name) const { return dir_.filePath(name); }

private:
    QTemporaryDir dir_;
};

// Servers in tests listen on loopback only, on a port the system picks.
inline QHostAddress loopback() { return QHostAddress(QHostAddress::LocalHost); }
constexpr quint16 kAnyPort = 0;

// How many times longer than planned a wait may take: a sanitizer build
// runs several times slower (scripts/test.sh sets TOVAN_TEST_TIME_SCALE
// there). Only the limit grows; a wait still ends as soon as it is met.
inline int timeScale() {
    static const int scale = [] {
        bool ok = false;
        const int value = qEnvironmentVariableIntValue("TOVAN_TEST_TIME_SCALE", &ok);
        return ok ? std::clamp(value, 1, 20) : 1;
    }();
    return scale;
}

// Spins the event loop until the condition holds or the time is up. The
// default limit is the one a step with a disk commit and a screen change
// needs on a machine running three times as many jobs as it has cores
// (5 s was met by a return's save there only most of the time); a
// condition met sooner ends the wait sooner.
//
// QTest::qWaitFor sleeps 10 ms between its passes without handling events, so
// an answer this process serves itself (the fake cloud, a local server) waits
// out each sleep: a download of many pages took seconds more than its work.
// Here the thread sleeps until an event comes; the short timer wakes it to
// check what no event announces (another thread's flag, a file).
template <typename Cond>
bool waitUntil(Cond&& cond, int timeoutMs = 15000) {
    const int limitMs = timeoutMs * timeScale();
    if (QThread::currentThread() != QCoreApplication::instance()->thread())
        return QTest::qWaitFor(std::forward<Cond>(cond), limitMs);
    if (cond()) return true;
    QDeadlineTimer deadline(limitMs, Qt::PreciseTimer);
    QTimer wake;
    wake.start(2);
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (cond()) return true;
    } while (!deadline.hasExpired());
    return cond();
}

}  // namespace test
