#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class SvgLabel;

struct CustomDatePickerFieldParams {
    QString label{};
    std::function<void(const QDateTime&)> onDateSelected{};
    // None means now.
    std::optional<QDateTime> initialDate{};
    // None means 1 January 2100.
    std::optional<QDateTime> lastDate{};
};

// A labelled field that always holds a date: the caller receives it once
// after the first show, after each new initialDate and after each pick.
class CustomDatePickerField : public QWidget {
    Q_OBJECT
public:
    explicit CustomDatePickerField(CustomDatePickerFieldParams params, QWidget* parent = nullptr);
    // A caller's rebuild; an equal initialDate changes nothing.
    void setParams(CustomDatePickerFieldParams params);
    QDateTime shownDate() const { return shown_; }
    QLabel* dateLabel() const { return text_; }
    QWidget* box() const { return box_; }
    void openPicker();

protected:
    void showEvent(QShowEvent* e) override;
    void changeEvent(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static QCoro::Task<> pick(QPointer<CustomDatePickerField> self, QDate start, QDate last);
    void setShown(const QDateTime& date);

    CustomDatePickerFieldParams params_;
    QDateTime shown_;
    bool started_ = false;
    QLabel* label_;
    QWidget* box_;
    QLabel* text_;
};
