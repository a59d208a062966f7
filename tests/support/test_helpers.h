#pragma once

#include <QCoroTask>
#include <QHostAddress>
#include <QTemporaryDir>
#include <QTest>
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

// Runs the event loop until the task finishes and returns its value;
// exceptions of the task are rethrown here.
template <typename T>
T await(QCoro::Task<T>&& task) {
    if constexpr (std::is_void_v<T>) {
        QCoro::waitFor(std::move(task));
    } else if constexpr (std::is_default_constructible_v<T>) {
        return QCoro::waitFor(std::move(task));
    } else {
        std::optional<T> out;
        auto wrapper = [](QCoro::Task<T> t, std::optional<T>& o) -> QCoro::Task<> {
            o.emplace(co_await std::move(t));
        };
        QCoro::waitFor(wrapper(std::move(task), out));
        return std::move(*out);
    }
}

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

// Spins the event loop until the condition holds or the time is up.
template <typename Cond>
bool waitUntil(Cond&& cond, int timeoutMs = 5000) {
    return QTest::qWaitFor(std::forward<Cond>(cond), timeoutMs);
}

}  // namespace test
