/*
 * Lets the date fields ask for a day. Callers take the function from datePicker(), which is the
 * calendar unless setDatePicker put another in. The calendar waits as a coroutine on a dialog: a
 * click on a day closes the dialog with that day, and the resumed task returns it.
 */
#include "app/core/widgets/date_fields/date_picker.h"

#include <QCalendarWidget>
#include <QFrame>
#include <QVBoxLayout>

#include "app/core/theme/app_colors.h"
#include "app/core/widgets/dialog_host.h"
#include "app/core/widgets/kit_style.h"
#include "helper/app_locale.h"

namespace {
DatePicker& installed() {
    static DatePicker picker;
    return picker;
}
}  // namespace

// Looked up at each call, so setting an empty picker brings the calendar back.
DatePicker datePicker() { return installed() ? installed() : DatePicker(showCalendarPicker); }
void setDatePicker(DatePicker picker) { installed() = std::move(picker); }

QDate firstPickableDate() { return {1900, 1, 1}; }
QDate lastPickableDate() { return {2100, 1, 1}; }

QCoro::Task<std::optional<QDate>> showCalendarPicker(QDate start, QDate first, QDate last) {
    auto* calendar = new QCalendarWidget;
    calendar->setObjectName(QStringLiteral("datePickerCalendar"));
    calendar->setLocale(qLocaleFor(currentAppLocale()));
    calendar->setLayoutDirection(isArabic() ? Qt::RightToLeft : Qt::LeftToRight);
    calendar->setGridVisible(false);
    calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    calendar->setDateRange(first, last);
    // A start in 2150 with a last date of 1 January 2100 selects 1 January 2100; clamp needs first
    // to be no later than last.
    calendar->setSelectedDate(std::clamp(start, first, last));
    calendar->setMinimumSize(360, 300);
    QObject::connect(calendar, &QCalendarWidget::clicked, calendar, [](QDate day) {
        if (DialogHost* host = DialogHost::instance()) host->closeTop(QVariant(day));
    });
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->addWidget(calendar);
    const std::optional<QVariant> result = co_await customDialog(box);
    // Esc, a barrier tap or a missing dialog host gives no result, hence no day.
    if (!result || !result->canConvert<QDate>()) co_return std::nullopt;
    co_return result->toDate();
}

QFrame* dateBox(int height, QObject* clicks) {
    auto* box = new QFrame;
    box->setObjectName(QStringLiteral("dateBox"));
    box->setFixedHeight(height);
    box->setCursor(Qt::PointingHandCursor);
    // The rule names the box because labels inside it are QFrames too and would get the border.
    box->setStyleSheet(QStringLiteral("QFrame#dateBox { background: white; border: 1.5px solid %1; border-radius: 8px; }")
                           .arg(cssColor(AppColors::placeholderText)));
    box->installEventFilter(clicks);
    return box;
}
