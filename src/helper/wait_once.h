#pragma once

#include <QCoroTask>
#include <QObject>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <coroutine>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

// An outcome settled once: the first settle wins and every later one is
// ignored. A coroutine waits on it with a deadline of its own and is resumed
// exactly once, from the event loop, never inside the call that settled it,
// so a sender that fires twice in one pass (a socket that connects and closes
// in one read) cannot resume a frame that has moved on or is gone.
template <typename T>
class Once : public std::enable_shared_from_this<Once<T>> {
    // One waiting coroutine. Rung by the settle or its deadline, whichever
    // comes first; the resume is posted, and skipped when the frame is gone.
    struct Wake : std::enable_shared_from_this<Wake> {
        std::coroutine_handle<> handle;
        std::unique_ptr<QTimer> deadline;
        bool rung = false;
        void ring() {
            if (rung) return;
            rung = true;
            if (deadline) deadline->stop();
            QTimer::singleShot(0, [self = this->shared_from_this()] {
                if (const std::coroutine_handle<> h = std::exchange(self->handle, {})) h.resume();
            });
        }
    };

public:
    class Awaiter {
    public:
        Awaiter(std::shared_ptr<Once> once, std::chrono::milliseconds timeout)
            : once_(std::move(once)), timeout_(timeout) {}
        Awaiter(Awaiter&&) noexcept = default;
        Awaiter& operator=(Awaiter&&) = delete;
        ~Awaiter() {
            if (wake_) wake_->handle = {};
        }

        bool await_ready() const noexcept { return once_->settled(); }
        void await_suspend(std::coroutine_handle<> handle) {
            wake_ = std::make_shared<Wake>();
            wake_->handle = handle;
            once_->waiting_.push_back(wake_);
            if (timeout_.count() < 0) return;
            wake_->deadline = std::make_unique<QTimer>();
            wake_->deadline->setSingleShot(true);
            Wake* wake = wake_.get();
            QObject::connect(wake->deadline.get(), &QTimer::timeout, [wake] { wake->ring(); });
            wake->deadline->start(timeout_);
        }
        std::optional<T> await_resume() {
            if (wake_) std::erase(once_->waiting_, wake_);
            return once_->value_;
        }

    private:
        std::shared_ptr<Once> once_;
        std::chrono::milliseconds timeout_;
        std::shared_ptr<Wake> wake_;
    };

    // True when this call settled it.
    bool settle(T value) {
        if (value_) return false;
        value_ = std::move(value);
        const std::vector<std::shared_ptr<Wake>> waiting = std::exchange(waiting_, {});
        for (const auto& wake : waiting) wake->ring();
        return true;
    }
    bool settled() const { return value_.has_value(); }
    const std::optional<T>& value() const { return value_; }

    // The value once settled; none when `timeout` passes first (a negative
    // one never does).
    Awaiter wait(std::chrono::milliseconds timeout = std::chrono::milliseconds(-1)) {
        return Awaiter(this->shared_from_this(), timeout);
    }

private:
    std::optional<T> value_;
    std::vector<std::shared_ptr<Wake>> waiting_;
};

namespace wait_once_detail {
// Ends a connection with the frame that made it, however the frame ends.
struct ScopedConnection {
    QMetaObject::Connection connection;
    ~ScopedConnection() { QObject::disconnect(connection); }
};
}  // namespace wait_once_detail

// True at the first emission of any of `emissions` after which `accept()`
// holds; false when `timeout` passes first (a negative one never does) or the
// sender is destroyed. `accept` is asked at the emission itself, so it sees
// the state the signal announced. Completes once: what the sender emits after
// is ignored.
template <typename Sender, typename Accept, typename... Signals>
QCoro::Task<bool> waitForAny(Sender* sender, std::chrono::milliseconds timeout, Accept accept,
                             Signals... emissions) {
    if (!sender) co_return false;
    auto outcome = std::make_shared<Once<bool>>();
    const auto fire = [outcome, accept] {
        if (!outcome->settled() && accept()) outcome->settle(true);
    };
    const wait_once_detail::ScopedConnection connections[] = {
        {QObject::connect(sender, &QObject::destroyed, [outcome] { outcome->settle(false); })},
        {QObject::connect(sender, emissions, fire)}...};
    const std::optional<bool> result = co_await outcome->wait(timeout);
    co_return result.value_or(false);
}

// The first emission of `signal` after which `accept()` holds.
template <typename Sender, typename Signal, typename Accept>
QCoro::Task<bool> waitForSignal(Sender* sender, Signal signal, std::chrono::milliseconds timeout,
                                Accept accept) {
    return waitForAny(sender, timeout, std::move(accept), signal);
}

// The first emission of any kind.
template <typename Sender, typename Signal>
QCoro::Task<bool> waitForSignal(Sender* sender, Signal signal,
                                std::chrono::milliseconds timeout = std::chrono::milliseconds(-1)) {
    return waitForAny(
        sender, timeout, [] { return true; }, signal);
}
