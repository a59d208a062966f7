#pragma once

#include <QColor>
#include <QFrame>
#include <QLabel>
#include <QVariant>
#include <functional>
#include <optional>

#include "app/core/utils/keypad_input.h"
#include "helper/num.h"

class PrimaryButton;
class PrimaryButtonOutlined;
class CustomInkWell;
class SvgLabel;

// Closes the dialog that holds `context`: through the router when there is
// one (it closes the top dialog first), else straight on the dialog layer.
void popDialog(const QWidget* context, std::optional<QVariant> result = std::nullopt);

struct ConfirmDialogParams {
    QColor color{};
    QString iconPath{};
    QString title{};
    QString description{};
    std::function<void()> onConfirm{};
    std::optional<QString> confirmText{};
    std::optional<QString> cancelText{};
    std::optional<QColor> secondaryColor{};
};

// The yes/no question. Confirming closes the dialog first and runs the
// action only once the dialog layer has taken it off screen.
class ConfirmDialog : public QWidget {
    Q_OBJECT
public:
    explicit ConfirmDialog(ConfirmDialogParams params, QWidget* parent = nullptr);
    // Shows the dialog in the alert frame and returns at once.
    static void show(const QWidget* context, ConfirmDialogParams params);
    // 400, or 90 % of the window width on the mobile layout.
    static int dialogWidth();

    PrimaryButton* confirmButton() const { return confirm_; }
    PrimaryButtonOutlined* cancelButton() const { return cancel_; }
    SvgLabel* icon() const { return icon_; }

protected:
    void changeEvent(QEvent* e) override;

private:
    void retranslate();
    ConfirmDialogParams params_;
    PrimaryButton* confirm_;
    PrimaryButtonOutlined* cancel_;
    SvgLabel* icon_;
};

// The on-screen number keypad.
class KeyboardNumber : public QWidget {
    Q_OBJECT
public:
    using OnSubmitted = std::function<void(Num)>;
    explicit KeyboardNumber(OnSubmitted onSubmitted, QWidget* parent = nullptr);
    // Shows a fresh keypad in the alert frame, holding what `typed` types,
    // and returns it at once; the keys go back to the field it was opened
    // from (`context`) when it closes.
    static KeyboardNumber* show(const QWidget* context, OnSubmitted onSubmitted,
                                const QString& typed = {});
    // The digit (ASCII or Arabic-Indic) or decimal point a key event types,
    // as the keypad's own key; null for any other key.
    static QChar typedKey(const QKeyEvent* e);

    void onKeyTap(const QString& key);
    void onSubmit();
    void close();
    QString displayText() const;
    const KeypadInput& input() const { return input_; }
    QWidget* keyButton(const QString& key) const;
    QList<QWidget*> gridKeys() const { return grid_; }

protected:
    // The keyboard works as the buttons do; Esc goes on to the dialog layer,
    // which closes the keypad.
    void keyPressEvent(QKeyEvent* e) override;

private:
    QWidget* buildButton(const QString& key);
    void showInput();
    OnSubmitted onSubmitted_;
    KeypadInput input_;
    QLabel* display_;
    QList<QWidget*> grid_;
    QWidget* clearKey_;
    QWidget* backKey_;
};

struct UpdateCounterParams {
    std::function<void(Num)> onChanged{};
    Num initialValue{};
    qint64 maxValue = 999999;
    qint64 minValue = 1;
    // Whole units only: a typed fraction is refused with a warning.
    bool whole = false;
};

// The quantity pill: plus, the value (tap to type one), minus.
class UpdateCounter : public QFrame {
    Q_OBJECT
public:
    explicit UpdateCounter(UpdateCounterParams params, QWidget* parent = nullptr);
    // A caller's rebuild: a numerically different initial value replaces the
    // user's value, an equal one leaves it.
    void setParams(UpdateCounterParams params);
    Num value() const { return value_; }

    void plus();
    void minus();
    void openKeypad();
    void applyTyped(Num n);

    QWidget* plusButton() const { return plus_; }
    QWidget* minusButton() const { return minus_; }
    CustomInkWell* valueTap() const { return valueTap_; }
    QLabel* valueLabel() const { return valueLabel_; }

private:
    void setValue(Num v);
    void warnAbove();
    UpdateCounterParams params_;
    Num value_;
    QWidget* plus_;
    QWidget* minus_;
    CustomInkWell* valueTap_;
    QLabel* valueLabel_;
};
