/*
 * Shows a date in a box and opens a picker when the box is clicked. Each new date, whether picked,
 * passed in after the first show or set by the first show itself, goes through setShown(), which
 * stores it, redraws the text and tells the caller. The picker runs as a coroutine, so the field
 * may be destroyed while it is open.
 */
#include "app/core/widgets/date_fields/custom_date_picker_field.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QTimer>
#include <QVBoxLayout>

#include "app/core/theme/app_colors.h"
#include "app/core/theme/text_styles.h"
#include "app/core/widgets/date_fields/date_picker.h"
#include "app/core/widgets/field_column.h"
#include "app/core/widgets/kit_style.h"
#include "app/core/widgets/svg_icon.h"
#include "helper/async.h"
#include "helper/clock.h"
#include "helper/dates.h"

CustomDatePickerField::CustomDatePickerField(CustomDatePickerFieldParams params, QWidget* parent)
    : QWidget(parent), params_(std::move(params)), shown_(Clock::now()) {
    setObjectName(QStringLiteral("customDatePickerField"));
    QVBoxLayout* col = fieldColumn(this, params_.label, &label_);
    box_ = dateBox(50, this);
    auto* row = new QHBoxLayout(box_);
    row->setContentsMargins(12, 0, 12, 0);
    text_ = styledLabel(formatDate(shown_), TextStyles::medium14Primary());
    row->addWidget(text_, 1);
    row->addWidget(new SvgLabel(QStringLiteral("assets/svg/calender_icon.svg"), {20, 20}, AppColors::primary));
    col->addWidget(box_);
}

void CustomDatePickerField::setParams(CustomDatePickerFieldParams params) {
    const bool newDate = params.initialDate != params_.initialDate;
    params_ = std::move(params);
    label_->setText(params_.label);
    // Before the first show the date is only stored; the call queued by showEvent() reads it from
    // params_ then.
    if (newDate && started_) setShown(params_.initialDate.value_or(Clock::now()));
}

void CustomDatePickerField::setShown(const QDateTime& date) {
    shown_ = date;
    text_->setText(formatDate(shown_));
    if (params_.onDateSelected) params_.onDateSelected(shown_);
}

void CustomDatePickerField::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    if (started_) return;
    // Set before the call is queued, so later shows do not report the date again or undo a picked
    // one.
    started_ = true;
    // After the first frame the caller learns the field's date.
    QTimer::singleShot(0, this, [this] { setShown(params_.initialDate.value_or(Clock::now())); });
}

void CustomDatePickerField::changeEvent(QEvent* e) {
    if (e->type() == QEvent::LanguageChange) text_->setText(formatDate(shown_));
    QWidget::changeEvent(e);
}

bool CustomDatePickerField::eventFilter(QObject* watched, QEvent* event) {
    if (watched == box_ && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
        openPicker();
    return QWidget::eventFilter(watched, event);
}

void CustomDatePickerField::openPicker() {
    const QDate last = params_.lastDate ? params_.lastDate->date() : lastPickableDate();
    detach(pick(this, shown_.date(), last), QStringLiteral("CustomDatePickerField"));
}

// Static in effect: it works through `self`, which turns null if the field is destroyed during the
// wait, and not through `this`.
QCoro::Task<> CustomDatePickerField::pick(QPointer<CustomDatePickerField> self, QDate start, QDate last) {
    const DatePicker picker = datePicker();
    QCoro::Task<std::optional<QDate>> task = picker(start, firstPickableDate(), last);
    const std::optional<QDate> day = co_await std::move(task);
    // A picker closed without a day leaves the shown date alone and does not call the caller back.
    if (!self || !day) co_return;
    // The picker yields only a day, so the reported time is that day's start, not the time shown
    // before.
    self->setShown(day->startOfDay());
}
