#include "app/services/sync/upload_gate.h"

#include <gtest/gtest.h>

#include <QCoroTimer>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include "support/test_helpers.h"

using namespace std::chrono_literals;

namespace {

// Lets the event loop run for a moment inside a coroutine.
QCoro::Task<> pause(std::chrono::milliseconds time) {
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(time);
    co_await timer;
}

struct Turns {
    std::vector<int> order;
    int inside = 0;
    int mostInside = 0;
};

// Enters, stays a moment so that a second holder would show, and leaves.
QCoro::Task<> takeTurn(UploadGate* gate, int n, Turns* turns) {
    UploadGate::Guard guard = co_await gate->enter();
    turns->order.push_back(n);
    turns->mostInside = std::max(turns->mostInside, ++turns->inside);
    co_await pause(5ms);
    --turns->inside;
}

QCoro::Task<> holdThenThrow(UploadGate* gate) {
    UploadGate::Guard guard = co_await gate->enter();
    co_await pause(5ms);
    throw std::runtime_error("request failed");
}

QCoro::Task<> holdFor(UploadGate* gate, std::chrono::milliseconds time, bool* ended) {
    UploadGate::Guard guard = co_await gate->enter();
    co_await pause(time);
    *ended = true;
}

// A coroutine whose frame its owner destroys, wherever it is suspended.
struct OwnedFrame {
    struct promise_type {
        OwnedFrame get_return_object() {
            return OwnedFrame{std::coroutine_handle<promise_type>::from_promise(*this)};
        }
        std::suspend_never initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { std::terminate(); }
    };
    explicit OwnedFrame(std::coroutine_handle<promise_type> handle) : handle(handle) {}
    OwnedFrame(const OwnedFrame&) = delete;
    OwnedFrame& operator=(const OwnedFrame&) = delete;
    ~OwnedFrame() { handle.destroy(); }
    std::coroutine_handle<promise_type> handle;
};

OwnedFrame holdForever(UploadGate* gate) {
    std::optional<UploadGate::Guard> guard = gate->tryEnter();
    co_await std::suspend_always{};
}

TEST(UploadGate, TryEnterGivesNoneWhileHeldAndMovesTheHold) {
    UploadGate gate;
    std::optional<UploadGate::Guard> first = gate.tryEnter();
    ASSERT_TRUE(first.has_value());
    EXPECT_TRUE(gate.isHeld());
    EXPECT_FALSE(gate.tryEnter().has_value());

    // The moved-from guard no longer holds anything.
    UploadGate::Guard moved = std::move(*first);
    first.reset();
    EXPECT_FALSE(gate.tryEnter().has_value());

    // Assigning over a guard frees the gate that guard held.
    UploadGate other;
    std::optional<UploadGate::Guard> second = other.tryEnter();
    ASSERT_TRUE(second.has_value());
    moved = std::move(*second);
    EXPECT_TRUE(gate.tryEnter().has_value());
    EXPECT_TRUE(other.isHeld());
    second.reset();
    EXPECT_TRUE(other.isHeld());
}

TEST(UploadGate, WaitersEnterFirstInFirstOutOneAtATime) {
    UploadGate gate;
    std::optional<UploadGate::Guard> held = gate.tryEnter();
    Turns turns;
    auto one = takeTurn(&gate, 1, &turns);
    auto two = takeTurn(&gate, 2, &turns);
    auto three = takeTurn(&gate, 3, &turns);
    EXPECT_TRUE(turns.order.empty());

    held.reset();
    // Handed on, not freed: a sender trying now stays out.
    EXPECT_FALSE(gate.tryEnter().has_value());
    test::await(std::move(three));
    test::await(std::move(one));
    test::await(std::move(two));

    EXPECT_EQ(turns.order, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(turns.mostInside, 1);
    EXPECT_FALSE(gate.isHeld());
}

TEST(UploadGate, AnExceptionFreesTheGateForTheNextWaiter) {
    UploadGate gate;
    auto failing = holdThenThrow(&gate);
    Turns turns;
    auto next = takeTurn(&gate, 1, &turns);

    EXPECT_THROW(test::await(std::move(failing)), std::runtime_error);
    test::await(std::move(next));

    EXPECT_EQ(turns.order, (std::vector<int>{1}));
    EXPECT_TRUE(gate.tryEnter().has_value());
}

// A dropped task keeps running to its end, holding the gate until then, so
// nothing can send beside a run whose controller is gone.
TEST(UploadGate, ADroppedTaskFreesTheGateWhenItsRunEnds) {
    UploadGate gate;
    bool ended = false;
    std::optional<QCoro::Task<>> run = holdFor(&gate, 20ms, &ended);
    run.reset();
    EXPECT_TRUE(gate.isHeld());

    std::optional<UploadGate::Guard> later = test::await(gate.enter());

    EXPECT_TRUE(ended);
    EXPECT_TRUE(later.has_value());
}

TEST(UploadGate, ADestroyedFrameFreesTheGate) {
    UploadGate gate;
    {
        OwnedFrame frame = holdForever(&gate);
        EXPECT_TRUE(gate.isHeld());
    }

    EXPECT_TRUE(gate.tryEnter().has_value());
}

// A guard may outlive its gate; letting go of it is still safe.
TEST(UploadGate, AGuardOutlivesItsGate) {
    std::optional<UploadGate::Guard> guard;
    {
        UploadGate gate;
        guard = gate.tryEnter();
    }
    guard.reset();
}

// The registry may drop the gate while a sender waits (tests reset it): the
// waiter still gets its turn when the holder lets go.
TEST(UploadGate, AWaiterIsServedAfterTheGateIsGone) {
    auto gate = std::make_unique<UploadGate>();
    std::optional<UploadGate::Guard> held = gate->tryEnter();
    Turns turns;
    auto waiter = takeTurn(gate.get(), 1, &turns);
    gate.reset();

    held.reset();
    test::await(std::move(waiter));

    EXPECT_EQ(turns.order, (std::vector<int>{1}));
}

}  // namespace
