#include "helper/statistics_periods.h"

#include <cmath>

#include "helper/text_forms.h"

namespace {

// Qt's own day bounds: a day whose clock jumps over midnight starts at the
// first instant that exists (01:00 on such a day), not at an invalid 00:00.
QDateTime startOfDay(const QDate& d) { return d.startOfDay(Qt::LocalTime); }
QDateTime endOfDay(const QDate& d) { return d.endOfDay(Qt::LocalTime); }

StatisticsRange dayRange(const QDate& d) { return {startOfDay(d), endOfDay(d)}; }

StatisticsRange weekRange(const QDate& d) {
    const int weekday = d.dayOfWeek();  // Monday = 1 .. Sunday = 7
    return {startOfDay(d.addDays(-(weekday - 1))), endOfDay(d.addDays(7 - weekday))};
}

StatisticsRange monthRange(const QDate& d) {
    const QDate first(d.year(), d.month(), 1);
    return {startOfDay(first), endOfDay(first.addMonths(1).addDays(-1))};
}

}  // namespace

QList<StatisticsPeriod> StatisticsPeriod::values() { return {day, week, month}; }

StatisticsRange rangeFor(StatisticsPeriod period, const QDateTime& at) {
    const QDate d = at.toLocalTime().date();
    switch (period) {
    case StatisticsPeriod::day: return dayRange(d);
    case StatisticsPeriod::week: return weekRange(d);
    case StatisticsPeriod::month: return monthRange(d);
    }
    return dayRange(d);
}

StatisticsRange previousRangeFor(StatisticsPeriod period, const QDateTime& at) {
    // Calendar steps, not hours: a day of 23 or 25 hours is still one day.
    const QDate d = at.toLocalTime().date();
    switch (period) {
    case StatisticsPeriod::day: return dayRange(d.addDays(-1));
    case StatisticsPeriod::week: return weekRange(d.addDays(-7));
    case StatisticsPeriod::month: return monthRange(QDate(d.year(), d.month(), 1).addMonths(-1));
    }
    return dayRange(d);
}

StatisticsChange calcStatisticsChange(double current, double previous) {
    if (previous == 0) return {current > 0 ? 100.0 : 0.0, current >= 0};
    const double raw = (current - previous) / std::fabs(previous) * 100.0;
    return {roundHalfAwayFromZero(std::fabs(raw), 2), raw >= 0};
}
