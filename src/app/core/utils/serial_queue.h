#pragma once

#include <QCoroTask>
#include <QFuture>
#include <QPromise>
#include <memory>

// Lets asynchronous sections that read and then write run one after another,
// in call order. Take the turn synchronously at the start of the section
// (tasks start at once, so the place in the queue is the call's place) and
// keep it until the section ends.
class SerialQueue {
public:
    // Ends its turn when destroyed, however the section ends; moving it hands
    // the turn over.
    class Turn {
    public:
        Turn(Turn&&) noexcept = default;
        Turn& operator=(Turn&&) noexcept = default;
        Turn(const Turn&) = delete;
        Turn& operator=(const Turn&) = delete;
        ~Turn();

    private:
        friend class SerialQueue;
        explicit Turn(std::shared_ptr<QPromise<void>> promise) : promise_(std::move(promise)) {}
        std::shared_ptr<QPromise<void>> promise_;
    };

    // Completes once every earlier turn has ended.
    QCoro::Task<Turn> next();

private:
    // Finishes when the last queued turn has ended.
    QFuture<void> last_;
};
