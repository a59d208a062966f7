#pragma once

#include <QCoroTask>
#include <QString>
#include <exception>
#include <utility>

// The text of a caught exception: what() for a std::exception, else
// "unknown error".
QString exceptionText(std::exception_ptr error);

// A pool of one thread that is never deleted: its jobs run one after another,
// in the order given, away from the global pool's work.
class QThreadPool;
QThreadPool* newOneThreadPool();

// Logs an exception that escaped a detached task under "Main Error".
void logMainError(const QString& source, std::exception_ptr error);

namespace detail {
template <typename T>
QCoro::Task<> runDetached(QCoro::Task<T> task, QString source) {
    try {
        co_await std::move(task);
    } catch (...) {
        logMainError(source, std::current_exception());
    }
}
}  // namespace detail

// Starts a task nobody awaits. Every exception is caught and logged with its
// source: an exception must never reach the event loop.
template <typename T>
void detach(QCoro::Task<T>&& task, const QString& source) {
    // QCoro tasks run eagerly; the wrapper lives until the inner task ends.
    detail::runDetached(std::move(task), source);
}
