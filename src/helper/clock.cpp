/*
 * Answers the current time from a replaceable function, or from the system clock while that
 * function is empty.
 */
#include "helper/clock.h"

namespace {
std::function<QDateTime()>& source() {
    static std::function<QDateTime()> s;
    return s;
}
}  // namespace

QDateTime Clock::now() { return source() ? source()() : QDateTime::currentDateTime(); }

void Clock::setSource(std::function<QDateTime()> s) { source() = std::move(s); }

void Clock::fix(const QDateTime& at) {
    source() = [at] { return at; };
}

void Clock::reset() { source() = nullptr; }
