#pragma once

#include <QCoroTask>
#include <QHostAddress>
#include <QTemporaryDir>
#include <QTest>
#include <exception>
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
// exceptions of the task are rethrown here. (QCoro 0.8's waitFor alone never
// returns when the task throws, so the wrapper catches first.)
template <typename T>
T await(QCoro::Task<T>&& task) {
    using Slot = std::conditional_t<std::is_void_v<T>, bool, T>;
    std::optional<Slot> out;
    std::exception_ptr error;
    auto wrapper = [](QCoro::Task<T> t, std::optional<Slot>& o,
                      std::exception_ptr& e) -> QCoro::Task<> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await std::move(t);
            } else {
                o.emplace(co_await std::move(t));
            }
        } catch (...) {
            e = std::current_exception();
        }
    };
    QCoro::waitFor(wrapper(std::move(task), out, error));
    if (error) std::rethrow_exception(error);
    if constexpr (!std::is_void_v<T>) return std::move(*out);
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
