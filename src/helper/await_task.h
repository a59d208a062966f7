#pragma once

#include <QCoreApplication>
#include <QCoroTask>
#include <QDeadlineTimer>
#include <QTimer>
#include <exception>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>

// Thrown by awaitTask when the task has not finished in time. The task is
// then still suspended and points into the waiting frame, so the caller must
// not let the event loop run again: fail the test, or end the program.
class AwaitTimeout : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Runs the event loop until the task finishes and returns its value; an
// exception of the task is rethrown here. Works for a task that has already
// finished, where QCoro::waitFor would wait forever (it also never returns
// on an exception).
template <typename T>
T awaitTask(QCoro::Task<T>&& task, int limitMs) {
    bool done = false;
    std::exception_ptr error;
    std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> out{};
    auto runner = [&](QCoro::Task<T> t) -> QCoro::Task<> {
        try {
            if constexpr (std::is_void_v<T>)
                co_await std::move(t);
            else
                out.emplace(co_await std::move(t));
        } catch (...) {
            error = std::current_exception();
        }
        done = true;
    };
    auto running = runner(std::move(task));
    QDeadlineTimer deadline(limitMs);
    // The thread sleeps until an event comes (processEvents with a time limit
    // drops WaitForMoreEvents and would spin, taking a core from the work
    // awaited), then handles what is pending for up to 50 ms as before. The
    // timer wakes the sleep now and then, so the limit holds while no event
    // comes.
    QTimer wake;
    wake.start(50);
    while (!done && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    if (!done) throw AwaitTimeout("the awaited task did not finish in time");
    if (error) std::rethrow_exception(error);
    if constexpr (!std::is_void_v<T>) return std::move(*out);
}
