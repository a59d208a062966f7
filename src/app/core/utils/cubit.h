#pragma once

#include <QObject>
#include <utility>
#include <variant>

// Base of every screen controller. A controller holds the screen's working
// data and a current state; every emission fires `changed`, also when the
// state's kind is the same, so screens redraw on each one.
class Cubit : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // Called when the page or screen that owns the controller goes away.
    virtual void close() { closed_ = true; }
    bool isClosed() const { return closed_; }

signals:
    void changed();

private:
    bool closed_ = false;
};

// A controller whose states are the alternatives of State (a std::variant).
template <typename State>
class StateCubit : public Cubit {
public:
    using Cubit::Cubit;
    const State& state() const { return state_; }
    template <typename S>
    bool is() const {
        return std::holds_alternative<S>(state_);
    }

protected:
    void emitState(State s) {
        if (isClosed()) return;
        state_ = std::move(s);
        emit changed();
    }

private:
    State state_{};
};
