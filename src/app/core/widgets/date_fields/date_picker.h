#pragma once

#include <QCoroTask>
#include <QDate>
#include <functional>
#include <optional>

class QFrame;
class QObject;

// The calendar picker: (start, first date, last date) -> the picked day, or
// none when dismissed.
using DatePicker = std::function<QCoro::Task<std::optional<QDate>>(QDate start, QDate first, QDate last)>;

// The picker the date fields use; tests put their own in.
DatePicker datePicker();
void setDatePicker(DatePicker picker);

// The real one: a calendar in the window's dialog host, in the interface
// language. A start after the last date opens on the last date.
QCoro::Task<std::optional<QDate>> showCalendarPicker(QDate start, QDate first, QDate last);

// 1 January 1900 and 1 January 2100, the picker's default range.
QDate firstPickableDate();
QDate lastPickableDate();

// The bordered white box a date sits in; `clicks` filters its events to
// open the picker.
QFrame* dateBox(int height, QObject* clicks);
