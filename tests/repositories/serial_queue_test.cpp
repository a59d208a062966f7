/*
 * Checks that SerialQueue lets one coroutine at a time through a section that suspends halfway.
 * Each section takes its turn, logs its start, yields and logs its end, so an overlap would show
 * in the log's order.
 */
#include "app/core/utils/serial_queue.h"

#include <gtest/gtest.h>

#include <QCoroTimer>
#include <QStringList>
#include <QTimer>
#include <stdexcept>

#include "support/test_helpers.h"

namespace {

QCoro::Task<> pause() {
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(1);
    co_await timer;
}

// Reads, yields to the event loop, then writes: the shape the queue protects.
QCoro::Task<> section(SerialQueue& queue, QStringList& log, QString name, bool fail) {
    // Held as a local, so a throw gives the turn up too when the coroutine unwinds.
    SerialQueue::Turn turn = co_await queue.next();
    log << name + " in";
    co_await pause();
    if (fail) throw std::runtime_error("failed");
    log << name + " out";
}

TEST(SerialQueueTest, SectionsRunWholeInCallOrderAndAFailureFreesTheTurn) {
    SerialQueue queue;
    QStringList log;
    auto a = section(queue, log, "a", false);
    auto b = section(queue, log, "b", true);
    auto c = section(queue, log, "c", false);
    test::await(std::move(a));
    EXPECT_THROW(test::await(std::move(b)), std::runtime_error);
    test::await(std::move(c));
    // b fails before its "out", and c still gets in.
    EXPECT_EQ(log, (QStringList{"a in", "a out", "b in", "c in", "c out"}));
}

}  // namespace
