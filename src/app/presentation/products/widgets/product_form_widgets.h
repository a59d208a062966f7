#pragma once

#include "app/core/widgets/kit_style.h"

#include <QFrame>
#include <QList>
#include <QString>
#include <QVariant>
#include <functional>

class QLabel;
class SwitchButton;


// Tells everything inside it whether the form is drawn compact (the mobile
// body) or not.
class ProductFormLayoutScope : public QWidget {
    Q_OBJECT
public:
    ProductFormLayoutScope(bool compact, QWidget* child, QWidget* parent = nullptr);
    bool compact() const { return compact_; }
    // The flag of the nearest scope above `widget`; compact without one.
    static bool isCompactOf(const QWidget* widget);

private:
    bool compact_;
};

// Children in equal columns 12 apart, or one under the other when compact
// or with a single column. Columns are kept within 1 to 4.
class ProductFormGrid : public QWidget {
    Q_OBJECT
public:
    static constexpr int kGap = 12;
    ProductFormGrid(QList<QWidget*> children, int columns, bool compact, QWidget* parent = nullptr);
    int columns() const { return columns_; }

private:
    int columns_;
};

// A bordered card: the title row (title, then the optional button at its
// end) above the content.
class ProductFormSectionCard : public QFrame {
    Q_OBJECT
public:
    ProductFormSectionCard(const QString& title, QWidget* content, QWidget* button = nullptr,
                           QWidget* parent = nullptr);
    QLabel* titleLabel() const { return title_; }

private:
    QLabel* title_;
};

// A label and a switch on one row.
class ProductFormSwitchTile : public QFrame {
    Q_OBJECT
public:
    ProductFormSwitchTile(const QString& label, bool value, std::function<void(bool)> onChanged,
                          QWidget* parent = nullptr);
    SwitchButton* switchButton() const { return switch_; }
    QLabel* label() const { return label_; }

private:
    QLabel* label_;
    SwitchButton* switch_;
};

// The white card holding the form's sections on the desktop layout.
class ProductFormBodyCard : public QFrame {
    Q_OBJECT
public:
    explicit ProductFormBodyCard(QList<QWidget*> sections, QWidget* parent = nullptr);
};

// A round 40 x 40 button with an 18 x 18 icon and a tooltip.
class CircleActionButton : public QFrame {
    Q_OBJECT
public:
    CircleActionButton(const QString& icon, const QString& tooltip, std::function<void()> onTap,
                       bool danger = false, QWidget* parent = nullptr);
    void click();

protected:
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    std::function<void()> onTap_;
};
