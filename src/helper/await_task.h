#pragma once

#include <QCoreApplication>
#include <QCoroTask>
#include <QDeadlineTimer>
#include <QTimer>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>

// Thrown by awaitTask when the task has not finished in time. The task runs
// on: what it finishes later lands in a state of its own, never in the
// frame that gave up waiting.
class AwaitTimeout : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace await_task_detail {

template <typename T>
struct Outcome {
    bool done = false;
    std::exception_ptr error;
    std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> value{};
};

// A free coroutine holding its outcome by a shared pointer in its own frame:
// a lambda's captures would live in the waiting frame, which a time-out
// leaves while the task still runs.
template <typename T>
QCoro::Task<> runToOutcome(QCoro::Task<T> task, std::shared_ptr<Outcome<T>> outcome) {
    try {
        if constexpr (std::is_void_v<T>)
            co_await std::move(task);
        else
            outcome->value.emplace(co_await std::move(task));
    } catch (...) {
        outcome->error = std::current_exception();
    }
    outcome->done = true;
}

}  // namespace await_task_detail

// Runs the event loop until the task finishes and returns its value; an
// exception of the task is rethrown here. Works for a task that has already
// finished, where QCoro::waitFor would wait forever (it also never returns
// on an exception).
template <typename T>
T awaitTask(QCoro::Task<T>&& task, int limitMs) {
    auto outcome = std::make_shared<await_task_detail::Outcome<T>>();
    auto running = await_task_detail::runToOutcome(std::move(task), outcome);
    QDeadlineTimer deadline(limitMs);
    // The thread sleeps until an event comes (processEvents with a time limit
    // drops WaitForMoreEvents and would spin, taking a core from the work
    // awaited), then handles what is pending for up to 50 ms as before. The
    // timer wakes the sleep now and then, so the limit holds while no event
    // comes.
    QTimer wake;
    wake.start(50);
    while (!outcome->done && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    if (!outcome->done) throw AwaitTimeout("the awaited task did not finish in time");
    if (outcome->error) std::rethrow_exception(outcome->error);
    if constexpr (!std::is_void_v<T>) return std::move(*outcome->value);
}
