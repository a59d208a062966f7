#include "helper/dates.h"

#include <QLocale>
#include <QRegularExpression>
#include <QTimeZone>

namespace {

// No zone has ever been further than 18 hours from UTC.
constexpr int kMaxOffsetMinutes = 18 * 60;

}  // namespace

QString toIsoString(const QDateTime& dateTime) {
    return dateTime.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

std::optional<QDateTime> parseIsoDateTime(const QString& text) {
    static const QRegularExpression re(QStringLiteral(
        R"(^\s*(\d{4})-(\d{2})-(\d{2})(?:[T ](\d{2}):(\d{2})(?::(\d{2})(?:\.(\d{1,6}))?)?)?\s*(Z|[+-]\d{2}:?\d{2})?\s*$)"));
    auto m = re.match(text);
    if (!m.hasMatch()) return std::nullopt;
    QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!date.isValid()) return std::nullopt;
    int msec = 0;
    if (m.hasCaptured(7)) msec = m.captured(7).leftJustified(3, QLatin1Char('0')).left(3).toInt();
    QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(), msec);
    if (!time.isValid()) return std::nullopt;
    const QString zone = m.captured(8);
    QDateTime out;
    if (zone.isEmpty()) {
        if (!m.hasCaptured(4)) {
            out = date.startOfDay();
        } else {
            out = QDateTime(date, time, Qt::LocalTime);
            // A wall-clock time the clock skipped (summer time starting):
            // read it with the offset in force the day before, which lands
            // after the jump.
            if (!out.isValid()) {
                const int before = QDateTime(date.addDays(-1), time, Qt::LocalTime).offsetFromUtc();
                out = QDateTime(date, time, Qt::OffsetFromUTC, before).toLocalTime();
            }
        }
    } else {
        int offset = 0;
        if (zone != QLatin1String("Z")) {
            QString digits = zone.mid(1).remove(QLatin1Char(':'));
            const int hours = digits.left(2).toInt();
            const int minutes = digits.mid(2, 2).toInt();
            if (minutes > 59 || hours * 60 + minutes > kMaxOffsetMinutes) return std::nullopt;
            offset = (hours * 60 + minutes) * 60;
            if (zone.startsWith(QLatin1Char('-'))) offset = -offset;
        }
        out = QDateTime(date, time, Qt::OffsetFromUTC, offset).toLocalTime();
    }
    // The local time is what gets written, and the writer's four-digit year
    // must read back: "9999-12-31T23:59:59Z" is already year 10000 east of UTC.
    if (!out.isValid() || out.date().year() < 1 || out.date().year() > 9999) return std::nullopt;
    return out;
}

QString toUploadDate(const QDateTime& dateTime) {
    // A local time the clock skipped is invalid but still names its day.
    const QDate day = dateTime.isValid() ? dateTime.toLocalTime().date() : dateTime.date();
    return day.toString(QStringLiteral("yyyy-MM-dd"));
}

QString toAsciiDigits(QString text) {
    for (QChar& c : text) {
        const char16_t u = c.unicode();
        if (u >= 0x0660 && u <= 0x0669) c = QChar(u'0' + (u - 0x0660));
    }
    return text;
}

namespace {

QString formatWith(const QDateTime& dateTime, AppLocale locale, const QString& pattern) {
    // The Arabic locale already writes ASCII digits; the conversion stays as a safety net.
    return toAsciiDigits(qLocaleFor(locale).toString(dateTime.toLocalTime(), pattern));
}

const QString kDatePattern = QStringLiteral("d MMMM yyyy");
const QString kTimePattern = QStringLiteral("h:mm AP");

}  // namespace

QString formatDate(const QDateTime& dateTime, AppLocale locale) {
    return formatWith(dateTime, locale, kDatePattern);
}

QString formatTime(const QDateTime& dateTime, AppLocale locale) {
    return formatWith(dateTime, locale, kTimePattern);
}

QString formatDateTime(const QDateTime& dateTime, AppLocale locale) {
    return formatDate(dateTime, locale) + QStringLiteral(" - ") + formatTime(dateTime, locale);
}

QString toMainFormat(const QDateTime& dateTime, AppLocale locale) {
    QString time = formatTime(dateTime, locale);
    time.replace(QStringLiteral("ص"), QStringLiteral("صباحًا"));
    time.replace(QStringLiteral("م"), QStringLiteral("مساءً"));
    return formatDate(dateTime, locale) + QStringLiteral(" - ") + time;
}

QString formatDate(const QDateTime& dateTime) { return formatDate(dateTime, currentAppLocale()); }
QString formatTime(const QDateTime& dateTime) { return formatTime(dateTime, currentAppLocale()); }
QString formatDateTime(const QDateTime& dateTime) {
    return formatDateTime(dateTime, currentAppLocale());
}
QString toMainFormat(const QDateTime& dateTime) { return toMainFormat(dateTime, currentAppLocale()); }
