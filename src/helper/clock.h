#pragma once

#include <QDateTime>
#include <functional>

// The one source of "now", so that tests can fix the time.
class Clock {
public:
    static QDateTime now();
    // Replaces the time source; an empty function restores the system clock.
    static void setSource(std::function<QDateTime()> source);
    // Fixes the time at one instant until reset.
    static void fix(const QDateTime& at);
    static void reset();
};
