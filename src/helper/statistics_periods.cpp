#include "helper/statistics_periods.h"

#include <cmath>

#include "helper/text_forms.h"

namespace {

QDateTime startOfDay(const QDate& d) { return QDateTime(d, QTime(0, 0, 0, 0), Qt::LocalTime); }
QDateTime endOfDay(const QDate& d) { return QDateTime(d, QTime(23, 59, 59, 999), Qt::LocalTime); }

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
    const QDateTime local = at.toLocalTime();
    switch (period) {
    case StatisticsPeriod::day: return dayRange(local.addSecs(-24 * 3600).date());
    case StatisticsPeriod::week: return weekRange(local.addSecs(-7 * 24 * 3600).date());
    case StatisticsPeriod::month: {
        const QDate first(local.date().year(), local.date().month(), 1);
        return monthRange(first.addMonths(-1));
    }
    }
    return dayRange(local.date());
}

StatisticsChange calcStatisticsChange(double current, double previous) {
    if (previous == 0) return {current > 0 ? 100.0 : 0.0, current >= 0};
    const double raw = (current - previous) / std::fabs(previous) * 100.0;
    return {roundHalfAwayFromZero(std::fabs(raw), 2), raw >= 0};
}
