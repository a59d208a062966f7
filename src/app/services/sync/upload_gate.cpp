#include "app/services/sync/upload_gate.h"

#include <QObject>
#include <QTimer>
#include <deque>
#include <utility>

// One waiter of enter(). Its handle is cleared when its coroutine is gone, so
// a resume already posted for it does nothing.
struct UploadGate::Waiter {
    std::coroutine_handle<> handle;
    bool granted = false;
};

// Shared with the guards, so a guard that outlives the gate still releases
// safely. `context` ends posted resumes together with the state.
struct UploadGate::State {
    bool held = false;
    std::deque<std::shared_ptr<Waiter>> waiters;
    QObject context;

    // Hands the gate to the first waiter, which keeps it held until that
    // waiter takes it or is destroyed.
    void release() {
        if (waiters.empty()) {
            held = false;
            return;
        }
        std::shared_ptr<Waiter> next = waiters.front();
        waiters.pop_front();
        next->granted = true;
        QTimer::singleShot(0, &context, [next] {
            if (next->handle) next->handle.resume();
        });
    }
};

class UploadGate::EnterAwaiter {
public:
    explicit EnterAwaiter(std::shared_ptr<State> state) : state_(std::move(state)) {}
    // Moved only before it suspends, while it holds no waiter yet.
    EnterAwaiter(EnterAwaiter&& other) noexcept
        : state_(std::move(other.state_)),
          waiter_(std::move(other.waiter_)),
          taken_(std::exchange(other.taken_, true)) {}
    EnterAwaiter(const EnterAwaiter&) = delete;
    EnterAwaiter& operator=(const EnterAwaiter&) = delete;
    EnterAwaiter& operator=(EnterAwaiter&&) = delete;
    ~EnterAwaiter() {
        if (!waiter_ || taken_) return;
        waiter_->handle = {};
        if (waiter_->granted) {
            // Granted but destroyed before it resumed: pass the gate on.
            state_->release();
            return;
        }
        std::erase(state_->waiters, waiter_);
    }

    bool await_ready() {
        if (state_->held) return false;
        state_->held = true;
        return true;
    }
    void await_suspend(std::coroutine_handle<> handle) {
        waiter_ = std::make_shared<Waiter>();
        waiter_->handle = handle;
        state_->waiters.push_back(waiter_);
    }
    Guard await_resume() {
        taken_ = true;
        return Guard(state_);
    }

private:
    std::shared_ptr<State> state_;
    std::shared_ptr<Waiter> waiter_;
    bool taken_ = false;
};

UploadGate::Guard& UploadGate::Guard::operator=(Guard&& other) noexcept {
    if (this != &other) {
        release();
        state_ = std::move(other.state_);
    }
    return *this;
}

UploadGate::Guard::~Guard() {
    release();
}

void UploadGate::Guard::release() {
    if (!state_) return;
    std::shared_ptr<State> state = std::move(state_);
    state->release();
}

UploadGate::UploadGate() : state_(std::make_shared<State>()) {}

// The state lives on with the guards and waiters, so they still hand the
// gate on among themselves.
UploadGate::~UploadGate() = default;

std::optional<UploadGate::Guard> UploadGate::tryEnter() {
    if (state_->held) return std::nullopt;
    state_->held = true;
    return Guard(state_);
}

QCoro::Task<UploadGate::Guard> UploadGate::enter() {
    std::shared_ptr<State> state = state_;
    Guard guard = co_await EnterAwaiter(std::move(state));
    co_return guard;
}

bool UploadGate::isHeld() const {
    return state_->held;
}
