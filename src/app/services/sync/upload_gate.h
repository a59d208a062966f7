#pragma once

#include <QCoroTask>
#include <coroutine>
#include <memory>
#include <optional>

// Lets one sender to the cloud run at a time for the whole program: the
// upload run and every other push of pending documents pass it, so no
// document is read as pending by two senders at once. UI thread only.
class UploadGate {
    struct State;

public:
    // Holds the gate while it lives; moving it hands the hold over. Destroying
    // it frees the gate, also when the coroutine frame that holds it is
    // destroyed mid-run or unwound by an exception.
    class Guard {
    public:
        Guard(Guard&& other) noexcept = default;
        Guard& operator=(Guard&& other) noexcept;
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;
        ~Guard();

    private:
        friend class UploadGate;
        explicit Guard(std::shared_ptr<State> state) : state_(std::move(state)) {}
        void release();
        std::shared_ptr<State> state_;
    };

    UploadGate();
    ~UploadGate();
    UploadGate(const UploadGate&) = delete;
    UploadGate& operator=(const UploadGate&) = delete;

    // The gate at once, or none while someone holds it or waits for it.
    std::optional<Guard> tryEnter();
    // Waits behind the earlier callers, first in first out. The waiter is
    // resumed from the event loop, never from inside the releasing guard's
    // destructor, so a release during unwinding runs no one else's code.
    QCoro::Task<Guard> enter();
    bool isHeld() const;

private:
    struct Waiter;
    class EnterAwaiter;
    std::shared_ptr<State> state_;
};
