/*
 * Declares three choice controls, each fed by a parameter struct and answering through its
 * onChanged callback. A user's choice runs a copy of that callback, so the callback may call
 * setParams() and replace the stored one. setParams() itself never reports a choice. It compares
 * the new value with the one last passed in, not with what the user has since chosen, so repeating
 * the old value leaves the user's choice standing.
 */
#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QList>
#include <QWidget>
#include <functional>
#include <optional>

class QButtonGroup;
class QComboBox;
class QLabel;
class QRadioButton;
class FieldOutline;
class SvgLabel;

// One entry of a drop list.
struct DropItem {
    QString label{};
    // Has to be unique within a list: the picked entry is looked up by value and the first match
    // is reported.
    int value = 0;
    bool operator==(const DropItem&) const = default;
};

struct CustomDropListParams {
    std::optional<QString> label{};
    QList<DropItem> items{};
    // When this is empty or matches no entry, the combo's index becomes -1 and the hint shows.
    std::optional<int> selectedValue{};
    std::function<void(std::optional<DropItem>)> onChanged{};
    std::optional<QString> hint{};
    std::optional<QColor> accentColor{};
};

// Single choice over (label, value) entries.
class CustomDropList : public QWidget {
    Q_OBJECT
public:
    explicit CustomDropList(CustomDropListParams params, QWidget* parent = nullptr);
    // A caller's rebuild: a changed selectedValue is shown.
    void setParams(CustomDropListParams params);
    QComboBox* combo() const { return combo_; }
    FieldOutline* outline() const { return outline_; }
    SvgLabel* arrow() const { return arrow_; }
    QLabel* labelWidget() const { return label_; }
    // Picks the entry at `index` as a user would.
    void pick(int index);

protected:
    void changeEvent(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void fill();
    void restyle();
    void retranslate();
    void showValue(std::optional<int> value);
    CustomDropListParams params_;
    QLabel* label_ = nullptr;
    FieldOutline* outline_;
    QComboBox* combo_;
    SvgLabel* arrow_;
};

struct CustomRadioButtonsParams {
    QStringList options{};
    int initialIndex = 0;
    std::function<void(int)> onChanged{};
};

// A row of exclusive options.
class CustomRadioButtons : public QWidget {
    Q_OBJECT
public:
    explicit CustomRadioButtons(CustomRadioButtonsParams params, QWidget* parent = nullptr);
    void setParams(CustomRadioButtonsParams params);
    int selectedIndex() const { return selected_; }
    // Null for an index out of range, so such an initialIndex checks no button.
    QRadioButton* button(int i) const { return buttons_.value(i); }
    void pick(int i);

private:
    CustomRadioButtonsParams params_;
    QButtonGroup* group_;
    QList<QRadioButton*> buttons_;
    int selected_ = 0;
};

struct SwitchButtonParams {
    bool value = false;
    std::function<void(bool)> onChanged{};
};

// An on/off switch: a painted track and thumb.
class SwitchButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit SwitchButton(SwitchButtonParams params, QWidget* parent = nullptr);
    void setParams(SwitchButtonParams params);
    bool value() const { return isChecked(); }
    QSize sizeHint() const override { return {52, 32}; }
    QColor trackColor() const;
    QColor thumbColor() const;

protected:
    // At 52 by 32 the track is 24 high, so the thumb's centre sits at x = 12 or x = 40;
    // right-to-left layouts swap the sides.
    void paintEvent(QPaintEvent*) override;

private:
    SwitchButtonParams params_;
};
