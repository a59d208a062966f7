#pragma once

#include <QColor>
#include <QPushButton>
#include <functional>
#include <optional>

#include "app/core/theme/app_colors.h"
#include "app/core/theme/text_style.h"

class QLabel;
class SvgLabel;
class CircularProgress;

struct PrimaryButtonParams {
    QString text{};
    QColor textColor = AppColors::white;
    std::optional<TextStyle> textStyle{};
    std::optional<QColor> backgroundColor{};
    // The width it takes when its label fits; none fills the parent's width.
    std::optional<int> width{};
    // Its height while the label stands on one line.
    int height = 48;
    std::function<void()> onTap{};
    bool isDisabled = false;
    bool isLoading = false;
    QString leadingIcon{};
    QString trailingIcon{};
    QColor borderColor = Qt::transparent;
    QColor leadingIconColor = AppColors::white;
    QColor trailingIconColor = AppColors::white;
    // No fill and no border: a plain text button.
    bool flat = false;
};

// The program's button. The widget itself stays enabled: a busy button must
// still answer a tap with the "please wait" warning, so busy and disabled are
// tracked here rather than through QWidget::setEnabled.
class PrimaryButton : public QPushButton {
    Q_OBJECT
public:
    explicit PrimaryButton(PrimaryButtonParams params, QWidget* parent = nullptr);
    // A caller's rebuild.
    void setParams(PrimaryButtonParams params);
    const PrimaryButtonParams& params() const { return params_; }
    void setLoading(bool loading);
    // A new label, as a language change gives one.
    void setLabelText(const QString& text);
    void setDisabledState(bool disabled);

    QLabel* label() const { return label_; }
    SvgLabel* leadingIconLabel() const { return leading_; }
    SvgLabel* trailingIconLabel() const { return trailing_; }
    CircularProgress* spinner() const { return spinner_; }
    // The tap rule: busy warns, disabled ignores, otherwise onTap.
    void tap();

    // Given a width, at least that wide and wider when its label needs it;
    // filling its row, it shares the row as a plain button does. Squeezed
    // below its label's one line, the label wraps (down to its longest word)
    // and the button grows taller to show every line.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return false; }

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void rebuild();
    // The width of the margins, icons and gaps beside the label.
    int besideLabelWidth() const;
    int heightForButtonWidth(int width) const;
    int oneLineWidth() const;
    void fitLabel();
    PrimaryButtonParams params_;
    QLabel* label_ = nullptr;
    SvgLabel* leading_ = nullptr;
    SvgLabel* trailing_ = nullptr;
    CircularProgress* spinner_ = nullptr;
    QColor spinnerColor_;
};

struct PrimaryButtonOutlinedParams {
    QString text{};
    std::optional<QColor> textColor{};
    std::optional<TextStyle> textStyle{};
    std::optional<QColor> backgroundColor{};
    std::optional<int> width{};
    std::optional<int> height{};
    std::function<void()> onTap{};
    QString leadingIcon{};
    std::optional<QColor> borderColor{};
    std::optional<QColor> leadingIconColor{};
};

// Outlined: transparent fill, the primary colour for border, label and icon.
class PrimaryButtonOutlined : public PrimaryButton {
    Q_OBJECT
public:
    explicit PrimaryButtonOutlined(PrimaryButtonOutlinedParams params, QWidget* parent = nullptr);
    static PrimaryButtonParams toPrimary(const PrimaryButtonOutlinedParams& p);
};

struct SecondaryButtonParams {
    QString text{};
    std::optional<int> width{};
    int height = 48;
    std::function<void()> onTap{};
    std::optional<TextStyle> textStyle{};
    bool isDisabled = false;
    bool isLoading = false;
    QString leadingIcon{};
    std::optional<QColor> textColor{};
    std::optional<QColor> backgroundColor{};
    std::optional<QColor> borderColor{};
    std::optional<QColor> leadingIconColor{};
};

// Light: primaryLight fill, primary label and icon.
class SecondaryButton : public PrimaryButton {
    Q_OBJECT
public:
    explicit SecondaryButton(SecondaryButtonParams params, QWidget* parent = nullptr);
    static PrimaryButtonParams toPrimary(const SecondaryButtonParams& p);
};

// A plain text button with the fields and tap rule of PrimaryButton: no fill,
// no border, the label (and its spinner while busy) in the primary colour
// unless a colour is given.
class CustomTextButton : public PrimaryButton {
    Q_OBJECT
public:
    explicit CustomTextButton(PrimaryButtonParams params, QWidget* parent = nullptr);
    static PrimaryButtonParams toText(PrimaryButtonParams p);
};
