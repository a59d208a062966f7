/*
 * Chains turns through futures: a caller puts its own future in as the last one, then waits for
 * the one it replaced.
 */
#include "app/core/utils/serial_queue.h"

#include <QCoroFuture>
#include <utility>

SerialQueue::Turn::~Turn() {
    // A moved-from turn holds no promise and ends nothing.
    if (promise_) promise_->finish();
}

QCoro::Task<SerialQueue::Turn> SerialQueue::next() {
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> previous = std::exchange(last_, promise->future());
    Turn mine(std::move(promise));
    if (!previous.isFinished()) co_await previous;
    co_return mine;
}
