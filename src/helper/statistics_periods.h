#pragma once

#include <QDateTime>

#include "helper/enum_body.h"

class StatisticsPeriod {
public:
    enum Value { day, week, month };
    TOVAN_ENUM_BODY(StatisticsPeriod, day)
};

// Both ends inclusive, local time: the first instant of the first day
// (00:00:00.000, or later where the clock skips midnight) to 23:59:59.999 of
// the last.
struct StatisticsRange {
    QDateTime start;
    QDateTime end;
};

// A change in percent (never negative, two decimals) and whether the figure
// did not go down.
struct StatisticsChange {
    double value = 0;
    bool up = true;
};

StatisticsRange rangeFor(StatisticsPeriod period, const QDateTime& at);
StatisticsRange previousRangeFor(StatisticsPeriod period, const QDateTime& at);
StatisticsChange calcStatisticsChange(double current, double previous);
