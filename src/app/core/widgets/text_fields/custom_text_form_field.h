#pragma once

#include <QColor>
#include <QFrame>
#include <QList>
#include <QMargins>
#include <QPointer>
#include <QValidator>
#include <functional>
#include <optional>
#include <utility>

#include "app/core/theme/text_style.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QAction;
class TextController;
class FormValidator;

// An input filter: (text, cursor) in, (text, cursor) out.
using InputFilter = std::function<std::pair<QString, int>(const QString&, int)>;
using FieldValidator = std::function<std::optional<QString>(const QString&)>;

struct BorderSide {
    QColor color{};
    double width = 1.5;
};

struct CustomTextFormFieldParams {
    std::optional<QString> label{};
    std::optional<QString> hint{};
    TextController* controller = nullptr;
    Qt::InputMethodHints keyboardType = Qt::ImhNone;
    bool obscureText = false;
    FieldValidator validator{};
    std::function<void(const QString&)> onChanged{};
    bool readOnly = false;
    std::function<void()> onTap{};
    QString prefixIcon{};
    QString suffixIcon{};
    std::function<void()> onSuffixTap{};
    int minLines = 1;
    int maxLines = 1;
    QMargins contentPadding{12, 8, 12, 8};
    std::optional<TextStyle> hintStyle{};
    std::optional<TextStyle> style{};
    std::optional<int> maxLength{};
    QList<InputFilter> inputFormatters{};
    std::optional<BorderSide> borderSide{};
    Qt::Alignment textAlign = Qt::AlignLeading;
    // The form the field's validator belongs to, when any.
    FormValidator* form = nullptr;
    // An amount or a quantity: the keypad's digit rule holds as it is typed
    // or pasted (see NumberFieldValidator).
    bool number = false;
};

// Keeps a line's text to the keypad's digit rule: an edit that would give it
// more digits is refused whole (the text stays as it was) and the keypad's
// warning shows. An inner validator, when given, is asked first; what it
// refuses is refused without the warning.
class NumberFieldValidator : public QValidator {
    Q_OBJECT
public:
    // Sets the rule on `line` (which owns it and `inner`).
    static NumberFieldValidator* install(QLineEdit* line, QValidator* inner = nullptr);
    State validate(QString& input, int& pos) const override;

private:
    NumberFieldValidator(QLineEdit* line, QValidator* inner);
    QValidator* inner_;
    mutable bool refusedDigits_ = false;
};

// The outline around the editor, painted so that the 1.5 width is exact.
class FieldOutline : public QFrame {
    Q_OBJECT
public:
    enum class State { idle, focused, error };
    using QFrame::QFrame;
    void setState(State s);
    State state() const { return state_; }
    void setIdleSide(std::optional<BorderSide> side) { idle_ = side, update(); }
    QColor outlineColor() const;
    double outlineWidth() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    State state_ = State::idle;
    std::optional<BorderSide> idle_;
};

// The one text-entry element: caption, outlined field, error line.
class CustomTextFormField : public QWidget {
    Q_OBJECT
public:
    explicit CustomTextFormField(CustomTextFormFieldParams params, QWidget* parent = nullptr);
    ~CustomTextFormField() override;

    // Runs the validator and shows its message; true when it passed.
    bool validate();
    void setErrorText(std::optional<QString> message);
    std::optional<QString> errorText() const { return error_; }
    void setObscureText(bool obscure);
    void setSuffixIcon(const QString& path);

    QString text() const;
    QLineEdit* lineEdit() const { return line_; }
    QPlainTextEdit* textEdit() const { return plain_; }
    QWidget* editor() const;
    QLabel* labelWidget() const { return label_; }
    QLabel* errorLabel() const { return errorLabel_; }
    FieldOutline* outline() const { return outline_; }
    QAction* suffixAction() const { return suffix_; }
    QAction* prefixAction() const { return prefix_; }
    QString placeholder() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* e) override;

private:
    void retranslate();
    void restyle();
    // The hint as the line has room for it (see the definition).
    void fitHint();
    QString fullHint_;
    void onEdited();
    void refreshOutline();

    CustomTextFormFieldParams params_;
    QLabel* label_ = nullptr;
    FieldOutline* outline_ = nullptr;
    QLineEdit* line_ = nullptr;
    QPlainTextEdit* plain_ = nullptr;
    QLabel* errorLabel_ = nullptr;
    QAction* prefix_ = nullptr;
    QAction* suffix_ = nullptr;
    std::optional<QString> error_;
    QPointer<TextController> controller_;
    QPointer<FormValidator> form_;
    bool applying_ = false;
};

// Sign-in password: hidden at first; the eye shows or hides it.
class CustomPasswordTextFormField : public QWidget {
    Q_OBJECT
public:
    CustomPasswordTextFormField(const QString& label, TextController* controller, QWidget* parent = nullptr);
    bool obscured() const { return obscured_; }
    void toggle();
    CustomTextFormField* field() const { return field_; }

private:
    bool obscured_ = true;
    CustomTextFormField* field_;
};

// Validation of a form's fields. Fields register themselves with their
// validator; `validate` checks the visible ones and shows every message.
class FormValidator : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    void registerField(CustomTextFormField* field);
    void unregisterField(CustomTextFormField* field);
    bool validate();
    void setAutovalidate(bool on) { autovalidate_ = on; }
    bool autovalidate() const { return autovalidate_; }

private:
    QList<QPointer<CustomTextFormField>> fields_;
    bool autovalidate_ = false;
};
