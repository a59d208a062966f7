#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

#include "helper/app_locale.h"

// Local time without zone, milliseconds always: "2025-03-05T23:59:00.123".
QString toIsoString(const QDateTime& dateTime);
// Reads 'T' or a space between date and time, 1 to 6 fraction digits and an
// optional "Z" or offset up to ±18:00 (converted to local time). A date alone
// is its day's first instant; a local time the clock skipped moves on by the
// jump (00:30 becomes 01:30). Nothing for other texts, nor for a time whose
// local date falls outside the years 1-9999, which toIsoString could not
// write as a text that reads back.
std::optional<QDateTime> parseIsoDateTime(const QString& text);
// The date as uploads send it: "2025-03-05"; also the day of a local time
// the clock skipped.
QString toUploadDate(const QDateTime& dateTime);

// Screen texts ("d MMMM yyyy", "h:mm a") in the given language, ASCII digits.
QString formatDate(const QDateTime& dateTime, AppLocale locale);
QString formatTime(const QDateTime& dateTime, AppLocale locale);
QString formatDateTime(const QDateTime& dateTime, AppLocale locale);
// "5 March 2025 - 3:07 PM"; in Arabic the day period is the whole word.
QString toMainFormat(const QDateTime& dateTime, AppLocale locale);

// The same in the current interface language.
QString formatDate(const QDateTime& dateTime);
QString formatTime(const QDateTime& dateTime);
QString formatDateTime(const QDateTime& dateTime);
QString toMainFormat(const QDateTime& dateTime);

// Arabic-Indic digits (U+0660..U+0669) to ASCII; everything else unchanged.
QString toAsciiDigits(QString text);
