#pragma once

#include <QColor>
#include <QFrame>
#include <QLabel>
#include <QMargins>
#include <QToolButton>
#include <functional>
#include <optional>

#include "app/core/theme/text_style.h"
#include "app/core/widgets/plain_text.h"
#include "helper/text_forms.h"

class SvgLabel;

// A tappable SVG icon.
struct CustomIconParams {
    std::function<void()> onTap{};
    QString iconPath{};
    std::optional<QColor> iconColor{};
    std::optional<int> size{};
    // Set for an icon that points along the reading direction: the direction
    // the asset is drawn for; the icon is mirrored in the other one.
    std::optional<Qt::LayoutDirection> drawnFor{};
};
class CustomIcon : public QToolButton {
    Q_OBJECT
public:
    explicit CustomIcon(CustomIconParams params, QWidget* parent = nullptr);
    void setParams(CustomIconParams params);
    QString iconPath() const { return params_.iconPath; }
    std::optional<QColor> iconColor() const { return params_.iconColor; }
    bool mirrored() const { return params_.drawnFor && layoutDirection() != *params_.drawnFor; }

protected:
    void changeEvent(QEvent* e) override;

private:
    void render();
    CustomIconParams params_;
};

// A tap area around a child, without any visual feedback.
class CustomInkWell : public QWidget {
    Q_OBJECT
public:
    CustomInkWell(std::function<void()> onTap, QWidget* child, QWidget* parent = nullptr);
    void setOnTap(std::function<void()> onTap) { onTap_ = std::move(onTap); }
    QWidget* child() const { return child_; }
    void tap() {
        if (onTap_) onTap_();
    }

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    std::function<void()> onTap_;
    QWidget* child_;
    bool pressed_ = false;
};

// A screen's back arrow is marked, so that the keys and buttons that mean
// "back" (Escape, the mouse's back button) can tap it and go its way.
void markBackControl(QWidget* control);
// Taps the back control `screen` shows, as a click would (a disabled one
// does nothing); false when it shows none.
bool tapBackControl(QWidget* screen);

// One line of text cut with an ellipsis when it does not fit.
class ElidedLabel : public PlainLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(const QString& text = {}, QWidget* parent = nullptr);
    void setFullText(const QString& text);
    QString fullText() const { return full_; }
    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void refit();
    QString full_;
};

// The value of a caption-and-value row: one line that gives way to the row
// (cut with an ellipsis, the whole text in its tooltip), so a long name or
// number never pushes the figures beside and below it out of the window.
ElidedLabel* fittedText(const QString& text, const TextStyle& style,
                        Qt::Alignment align = Qt::AlignLeading);
// Free text (notes) as a row's value: wrapped at words, never asking the row
// for more width than it has; the whole text is in its tooltip, for a word
// longer than the line.
QLabel* wrappedText(const QString& text, const TextStyle& style);
// A caption at the start of a line and its value at its end, as the
// documents' displays show them. The caption keeps its own width; the value
// takes the rest (a `fittedText` or `wrappedText` shrinks into it).
QWidget* captionValueRow(const QString& caption, QWidget* value, const TextStyle& captionStyle,
                         int spacing = 12);

struct TextWithUnderlineParams {
    QString text{};
    TextStyle style{};
    std::optional<QColor> underlineColor{};
    std::function<void()> onTap{};
};
class TextWithUnderline : public CustomInkWell {
    Q_OBJECT
public:
    explicit TextWithUnderline(TextWithUnderlineParams params, QWidget* parent = nullptr);
    ElidedLabel* label() const { return label_; }

private:
    ElidedLabel* label_;
};

// The white card. Off the mobile layout it paints its shadow from a cached
// blurred picture instead of an effect that would re-render every child.
struct CustomContainerParams {
    QColor color = Qt::white;
    QWidget* child = nullptr;
    std::optional<int> width{};
    int padding = 16;
    std::optional<QColor> borderColor{};
    QMargins margin{};
};
class CustomContainer : public QFrame {
    Q_OBJECT
public:
    explicit CustomContainer(CustomContainerParams params, QWidget* parent = nullptr);
    int radius() const;
    bool hasShadow() const;
    void setColor(const QColor& color) {
        params_.color = color;
        update();
    }
    QColor color() const { return params_.color; }
    QWidget* child() const { return params_.child; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    CustomContainerParams params_;
};

class QScrollArea;
// A vertical scroller over the content, drawing no background of its own so
// the screen's picture shows through; no style sheet, which would reach the
// kit's buttons inside.
QScrollArea* transparentScrollArea(QWidget* content, const QString& name = {});

// Fixed gaps and a flexible one.
class Height : public QWidget {
    Q_OBJECT
public:
    explicit Height(int h, QWidget* parent = nullptr) : QWidget(parent) { setFixedHeight(h); }
};
class Width : public QWidget {
    Q_OBJECT
public:
    explicit Width(int w, QWidget* parent = nullptr) : QWidget(parent) { setFixedWidth(w); }
};
class QBoxLayout;
// An empty share of the free space: `flex` is the stretch factor.
void EmptyExpanded(QBoxLayout* layout, int flex = 1);

struct PriceWithMoneyLogoParams {
    double amount = 0;
    TextStyle style{};
    std::optional<QColor> logoColor{};
    int logoSize = 15;
    // A unit price shows the decimals it holds (0.125); an amount is written
    // to the cent.
    Figure kind = Figure::money;
};
// The figure by the one figure rule (an amount to the cent), followed by the
// currency logo in reading order.
class PriceWithMoneyLogo : public QWidget {
    Q_OBJECT
public:
    explicit PriceWithMoneyLogo(PriceWithMoneyLogoParams params, QWidget* parent = nullptr);
    QLabel* amountLabel() const { return amount_; }
    SvgLabel* logo() const { return logo_; }

private:
    QLabel* amount_;
    SvgLabel* logo_;
};

// "No data has been added yet", with an optional picture.
class EmptyState : public QWidget {
    Q_OBJECT
public:
    explicit EmptyState(bool showImage, QWidget* parent = nullptr);
    QLabel* title() const { return title_; }
    QLabel* subtitle() const { return subtitle_; }
    SvgLabel* image() const { return image_; }

protected:
    void changeEvent(QEvent* e) override;

private:
    void retranslate();
    QLabel* title_;
    QLabel* subtitle_;
    SvgLabel* image_ = nullptr;
};
