/*
 * Builds a filter form with a branch list and two date boxes, and reports the choice through one
 * callback. Edits change only the dialog's working copies; refresh() then carries the two dates
 * back into their boxes. Picking a date is asynchronous, so the dialog may be gone when the answer
 * comes. Applying checks the range, closes and then reports, while resetting reports empty values
 * first and closes afterwards.
 */
#include "app/presentation/common/widgets/invoices_filter_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/core/i18n/locale_settings.h"
#include "app/core/theme/app_colors.h"
#include "app/core/theme/text_styles.h"
#include "app/core/utils/toasts.h"
#include "app/core/widgets/buttons/primary_button.h"
#include "app/core/widgets/choice_elements.h"
#include "app/core/widgets/date_fields/date_picker.h"
#include "app/core/widgets/dialog_host.h"
#include "app/core/widgets/kit_style.h"
#include "app/core/widgets/plain_text.h"
#include "app/core/widgets/svg_icon.h"
#include "helper/async.h"
#include "helper/clock.h"
#include "helper/dates.h"
#include "helper/layout_tests.h"

namespace {
// Closes whichever dialog is on top of the host, so it must run while this one is still the top
// one. Without a host it does nothing.
void closeDialog() {
    if (DialogHost* host = DialogHost::instance()) host->closeTop();
}
}  // namespace

FilterDateBox::FilterDateBox(const QString& label, std::function<void()> onClear, std::function<void()> onPick,
                             QWidget* parent)
    : QWidget(parent), onPick_(std::move(onPick)) {
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);
    col->addWidget(styledLabel(label, TextStyles::semiBold16Primary()));
    box_ = dateBox(48, this);
    auto* row = new QHBoxLayout(box_);
    row->setContentsMargins(12, 0, 12, 0);
    text_ = new PlainLabel;
    row->addWidget(text_, 1);
    clear_ = new QToolButton;
    clear_->setAutoRaise(true);
    clear_->setIcon(tintedSvgIcon(QStringLiteral("assets/svg/Close-Dialog.svg"), {18, 18}, AppColors::subText));
    clear_->setIconSize({18, 18});
    // Called without a check, so onClear must hold a function; an empty std::function would throw
    // here. An empty onPick is allowed, as eventFilter() tests it.
    connect(clear_, &QToolButton::clicked, this, [onClear = std::move(onClear)] { onClear(); });
    row->addWidget(clear_);
    calendar_ = new SvgLabel(QStringLiteral("assets/svg/calender_icon.svg"), {20, 20}, AppColors::primary);
    row->addWidget(calendar_);
    col->addWidget(box_);
    // Comes after the icons have been put into the box: showing a widget that has no parent yet
    // would open it as a window of its own.
    setValue(std::nullopt);
}

void FilterDateBox::setValue(const std::optional<QDateTime>& value) {
    text_->setText(value ? formatDate(*value) : t.main.selectDate);
    styleLabel(text_, value ? TextStyles::medium14Primary() : TextStyles::medium14SubText());
    // Exactly one of the two icons is shown: the clear button with a date, the calendar without
    // one.
    clear_->setVisible(value.has_value());
    calendar_->setVisible(!value.has_value());
}

bool FilterDateBox::eventFilter(QObject* watched, QEvent* event) {
    // Only a left-button release on the box itself opens the picker. The event is not consumed; it
    // goes on to the base class, and the box still handles it.
    if (watched == box_ && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && onPick_)
        onPick_();
    return QWidget::eventFilter(watched, event);
}

// The working copies are read from params_, as params has already been moved from. This relies on
// params_ being declared before them, because members are initialised in declaration order.
InvoicesFilterDialog::InvoicesFilterDialog(InvoicesFilterDialogParams params, QWidget* parent)
    : QWidget(parent),
      params_(std::move(params)),
      branchId_(params_.selectedBranchId),
      from_date_(params_.fromDate),
      to_date_(params_.toDate) {
    setObjectName(QStringLiteral("invoicesFilterDialog"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(styledLabel(t.filter, TextStyles::semiBold18MainText()));
    col->addSpacing(16);

    QList<DropItem> items;
    // The list carries its values as int, so a branch id has to fit in an int to come back
    // unchanged when picked.
    for (const BranchModel& b : params_.branches) items.append({b.name, static_cast<int>(b.id)});
    branch_ = new CustomDropList({.label = t.branch,
                                  .items = items,
                                  .selectedValue = branchId_ ? std::optional<int>(int(*branchId_)) : std::nullopt,
                                  .onChanged =
                                      [this](std::optional<DropItem> item) {
                                          // No item means no branch filter, the same as the "all
                                          // branches" hint. Nothing is reported until the filters
                                          // are applied.
                                          branchId_ = item ? std::optional<qint64>(item->value) : std::nullopt;
                                      },
                                  .hint = t.allBranches});
    col->addWidget(branch_);
    col->addSpacing(16);

    // Handed to pickDate(), which outlives the click and may resume after the dialog is destroyed.
    const QPointer<InvoicesFilterDialog> self(this);
    from_ = new FilterDateBox(
        t.fromDate,
        [this] {
            from_date_.reset();
            refresh();
        },
        [this, self] { detach(pickDate(self, from_date_, true), QStringLiteral("InvoicesFilterDialog")); });
    col->addWidget(from_);
    col->addSpacing(16);
    to_ = new FilterDateBox(
        t.toDate,
        [this] {
            to_date_.reset();
            refresh();
        },
        [this, self] { detach(pickDate(self, to_date_, false), QStringLiteral("InvoicesFilterDialog")); });
    col->addWidget(to_);
    col->addSpacing(24);

    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    apply_ = new PrimaryButton({.text = t.apply, .height = 48, .onTap = [this] { applyFilters(); }});
    reset_ = new PrimaryButtonOutlined({.text = t.resetToDefault, .height = 48, .onTap = [this] { reset(); }});
    row->addWidget(apply_, 1);
    row->addWidget(reset_, 1);
    col->addLayout(row);
    col->addSpacing(8);
    close_ = new PrimaryButtonOutlined({.text = t.main.close, .height = 48, .onTap = [] { closeDialog(); }});
    col->addWidget(close_);
    // The boxes start out empty; this shows the dates the dialog was opened with.
    refresh();
}

void InvoicesFilterDialog::refresh() {
    from_->setValue(from_date_);
    to_->setValue(to_date_);
}

QCoro::Task<> InvoicesFilterDialog::pickDate(QPointer<InvoicesFilterDialog> self, std::optional<QDateTime> value,
                                             bool start) {
    // Kept in a local so that the picker function itself lives in this coroutine's frame until its
    // task has finished. It opens on the current value, or on today when there is none.
    const DatePicker picker = datePicker();
    QCoro::Task<std::optional<QDate>> task =
        picker(value.value_or(Clock::now()).date(), firstPickableDate(), lastPickableDate());
    const std::optional<QDate> day = co_await std::move(task);
    // Without a chosen day the earlier date stays. A chosen day is stored as its first moment, for
    // the end date as well.
    if (!self || !day) co_return;
    (start ? self->from_date_ : self->to_date_) = day->startOfDay();
    self->refresh();
}

void InvoicesFilterDialog::applyFilters() {
    // Equal dates pass: 5 March to 5 March is accepted, while 6 March to 5 March warns and keeps
    // the dialog open. A range with one open end is not checked.
    if (from_date_ && to_date_ && *from_date_ > *to_date_) {
        setWarningMassage(t.fromDateMustBeBeforeToDate);
        return;
    }
    // The dialog is gone before the caller reloads.
    const InvoicesFilterApply onApply = params_.onApply;
    // Copied out before closing, since the members must not be read once the dialog may be gone.
    const auto branch = branchId_;
    const auto from = from_date_;
    const auto to = to_date_;
    closeDialog();
    if (onApply) onApply(branch, from, to);
}

void InvoicesFilterDialog::reset() {
    branchId_.reset();
    from_date_.reset();
    to_date_.reset();
    refresh();
    // The callback runs from a copy while the dialog is still open; three empty values mean all
    // branches and no date limits.
    const InvoicesFilterApply onApply = params_.onApply;
    if (onApply) onApply(std::nullopt, std::nullopt, std::nullopt);
    closeDialog();
}

QCoro::Task<std::optional<QVariant>> InvoicesFilterDialog::show(InvoicesFilterDialogParams params) {
    auto* dialog = new InvoicesFilterDialog(std::move(params));
    const DialogHost* host = DialogHost::instance();
    // Without a host window a size of 1024 by 768 is assumed. On mobile a 400 wide window gives
    // 360 - 48 = 312; otherwise the width is fixed at 372.
    const QSize window = host && host->parentWidget() ? host->parentWidget()->size() : QSize(1024, 768);
    dialog->setFixedWidth(isMobileView() ? static_cast<int>(window.width() * 0.9) - 48 : 420 - 48);
    co_return co_await showCustomAlertDialog(dialog);
}
