/*
 * Declares four widgets that show a product line, a category chip, a statistic and a screen's
 * network details. Each is built from a parameter struct passed by value, and none offers a public
 * way to change its parameters later. The first three keep the struct as a member, while
 * ScreenDetails keeps only pointers to child widgets. Callbacks for taps and choices sit in the
 * structs, as no class declares a signal of its own.
 */
#pragma once

#include <QFrame>
#include <QVariant>
#include <functional>
#include <optional>

#include "app/core/theme/text_style.h"
#include "app/core/widgets/choice_elements.h"

// Names are enough for members held by pointer. DropItem and TextStyle are held by value inside a
// list and optionals, so their headers are included in full.
class QLabel;
class QBoxLayout;
class CustomContainer;
class ElidedLabel;
class PriceWithMoneyLogo;
class SvgLabel;

struct ProductCardWidgetParams {
    QString name{};
    double price = 0;
    // A QVariant lets the caller give a number or a text; quantityText() takes the same type.
    QVariant quantity{};
    std::optional<int> width{};
    QWidget* footer = nullptr;
    std::optional<TextStyle> quantityStyle{};
    std::optional<TextStyle> priceStyle{};
};

// One document line as a card.
class ProductCardWidget : public QWidget {
    Q_OBJECT
public:
    explicit ProductCardWidget(ProductCardWidgetParams params, QWidget* parent = nullptr);
    QLabel* quantityLabel() const { return quantity_; }
    PriceWithMoneyLogo* price() const { return price_; }
    // A number by the one figure rule ("3", "2.5"), else the value's text.
    static QString quantityText(const QVariant& quantity);

private:
    void restyle();
    ProductCardWidgetParams params_;
    QLabel* name_;
    QLabel* quantity_;
    PriceWithMoneyLogo* price_;
    QBoxLayout* flex_;
    QBoxLayout* priceRow_;
};

struct CategoryItemParams {
    QString name{};
    int productCount = 0;
    bool isSelected = false;
    // Empty by default, and calling an empty std::function throws, so it has to be tested first.
    std::function<void()> onTap{};
};

// One chip of the category bar.
class CategoryItem : public QWidget {
    Q_OBJECT
public:
    explicit CategoryItem(CategoryItemParams params, QWidget* parent = nullptr);
    QFrame* box() const { return box_; }
    QLabel* badge() const { return badge_; }
    ElidedLabel* nameLabel() const { return name_; }

protected:
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    void restyle();
    CategoryItemParams params_;
    QFrame* box_;
    ElidedLabel* name_;
    QLabel* badge_;
};

struct CounterItemParams {
    QString title{};
    QString value{};
    bool isPrice = false;
    QString iconPath{};
    std::optional<double> changePercent{};
    // The direction is given apart from changePercent, so a caller has to keep the two in step.
    bool isIncrease = true;
    bool cornerAtStart = true;
};

// A statistic card: the number, its title, an icon and the day's change.
class CounterItem : public QWidget {
    Q_OBJECT
public:
    explicit CounterItem(CounterItemParams params, QWidget* parent = nullptr);
    QFrame* box() const { return box_; }
    QWidget* valueWidget() const { return value_; }
    QLabel* changeLabel() const { return change_; }
    SvgLabel* changeIcon() const { return changeIcon_; }
    QLabel* previousDayLabel() const { return previousDay_; }
    SvgLabel* corner() const { return corner_; }
    static QString changeText(double percent);

protected:
    void changeEvent(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void retranslate();
    void placeCorner();
    void fitChangeLine();
    CounterItemParams params_;
    // This pointer and the three others set to null below belong to the day's change. Their
    // getters return null unless the constructor makes the widgets, so callers have to check.
    QBoxLayout* changeLine_ = nullptr;
    QFrame* box_;
    QWidget* value_;
    QLabel* change_ = nullptr;
    QLabel* previousDay_ = nullptr;
    SvgLabel* changeIcon_ = nullptr;
    SvgLabel* corner_;
};

struct ScreenDetailsParams {
    QString screenName{};
    QString address{};
    bool showConnectionSwitch = false;
    bool connectionEnabled = false;
    // Has the signature of SwitchButtonParams::onChanged; a SwitchButton given an empty callback
    // disables itself.
    std::function<void(bool)> onConnectionChanged{};
    QString typeLabel{};
    QList<DropItem> typeItems{};
    QString typeHint{};
    std::function<void(std::optional<DropItem>)> onTypeChanged{};
};

// This device's screen on the local network.
class ScreenDetails : public QWidget {
    Q_OBJECT
public:
    explicit ScreenDetails(ScreenDetailsParams params, QWidget* parent = nullptr);
    QLabel* title() const { return title_; }
    QLabel* addressLabel() const { return address_; }
    SwitchButton* connectionSwitch() const { return switch_; }
    CustomDropList* typeList() const { return types_; }

protected:
    void changeEvent(QEvent* e) override;

private:
    void retranslate();
    void restyle();
    CustomContainer* container_;
    QLabel* title_;
    QLabel* address_;
    // Null together with switch_ until made, so connectionSwitch() can return null.
    QLabel* switchText_ = nullptr;
    SwitchButton* switch_ = nullptr;
    CustomDropList* types_;
};
