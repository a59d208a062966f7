#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

#include "app/models/branch_model.h"

class CustomDropList;
class PrimaryButton;
class QLabel;
class QToolButton;

using InvoicesFilterApply =
    std::function<void(std::optional<qint64> branchId, std::optional<QDateTime> from, std::optional<QDateTime> to)>;

struct InvoicesFilterDialogParams {
    QList<BranchModel> branches{};
    std::optional<qint64> selectedBranchId{};
    std::optional<QDateTime> fromDate{};
    std::optional<QDateTime> toDate{};
    InvoicesFilterApply onApply{};
};

// One date box of the filter: "Select date" with the calendar icon, or the
// date with a close icon that clears it.
class FilterDateBox : public QWidget {
    Q_OBJECT
public:
    FilterDateBox(const QString& label, std::function<void()> onClear, std::function<void()> onPick,
                  QWidget* parent = nullptr);
    void setValue(const std::optional<QDateTime>& value);
    QLabel* valueLabel() const { return text_; }
    QToolButton* clearButton() const { return clear_; }
    QWidget* calendarIcon() const { return calendar_; }
    QWidget* box() const { return box_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void()> onPick_;
    QWidget* box_;
    QLabel* text_;
    QToolButton* clear_;
    QWidget* calendar_;
};

// The filter of the document lists: a branch (or all) and an optional date
// range. It keeps working copies and hands them over on apply or reset.
class InvoicesFilterDialog : public QWidget {
    Q_OBJECT
public:
    explicit InvoicesFilterDialog(InvoicesFilterDialogParams params, QWidget* parent = nullptr);
    // The dialog's completion.
    static QCoro::Task<std::optional<QVariant>> show(InvoicesFilterDialogParams params);

    CustomDropList* branchList() const { return branch_; }
    FilterDateBox* fromBox() const { return from_; }
    FilterDateBox* toBox() const { return to_; }
    PrimaryButton* applyButton() const { return apply_; }
    PrimaryButton* resetButton() const { return reset_; }
    PrimaryButton* closeButton() const { return close_; }
    void applyFilters();
    void reset();

private:
    static QCoro::Task<> pickDate(QPointer<InvoicesFilterDialog> self, std::optional<QDateTime> value, bool start);
    void refresh();

    InvoicesFilterDialogParams params_;
    std::optional<qint64> branchId_;
    std::optional<QDateTime> from_date_;
    std::optional<QDateTime> to_date_;
    CustomDropList* branch_;
    FilterDateBox* from_;
    FilterDateBox* to_;
    PrimaryButton* apply_;
    PrimaryButton* reset_;
    PrimaryButton* close_;
};
