#pragma once

#include <QFrame>
#include <QList>
#include <QPointer>
#include <functional>

#include "app/core/widgets/choice_elements.h"

class FlowLayout;
class QCheckBox;
class QLabel;
class QToolButton;

struct CustomMultiDropListParams {
    QString label{};
    QList<DropItem> items{};
    QList<DropItem> selectedItems{};
    std::function<void(const QList<DropItem>&)> onChanged{};
    QString hint{};
};

// The field of CustomMultiDropList: chips of the ticked records or the hint.
class MultiDropField : public QFrame {
    Q_OBJECT
public:
    using QFrame::QFrame;
signals:
    void tapped();

protected:
    void mouseReleaseEvent(QMouseEvent* e) override;
    void paintEvent(QPaintEvent*) override;
};

// A closed list of (label, value) records ticked in a floating panel of check
// boxes under the field. The panel is an overlay in the window, so a press
// outside it closes it and still reaches what lies beneath.
class CustomMultiDropList : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDefaultPanelWidth = 280;
    static constexpr int kMaxPanelHeight = 240;
    static constexpr int kPanelGap = 4;

    explicit CustomMultiDropList(CustomMultiDropListParams params, QWidget* parent = nullptr);
    ~CustomMultiDropList() override;
    // A caller's rebuild: a selection with other values replaces the shown one.
    void setParams(CustomMultiDropListParams params);

    const QList<DropItem>& selectedItems() const { return selected_; }
    MultiDropField* field() const { return field_; }
    QFrame* panel() const { return panel_; }
    bool isPanelOpen() const { return panel_ != nullptr; }
    QList<QCheckBox*> checkBoxes() const;
    QList<QWidget*> chipWidgets() const;
    QToolButton* chipCloseButton(int index) const;
    void toggleOverlay();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void insertOverlay(int width);
    void buildOverlay(int width);
    void closeOverlay();
    void placePanel();
    bool isSelected(const DropItem& item) const;
    void toggle(const DropItem& item);
    void remove(const DropItem& item);
    void applySelection(QList<DropItem> items);
    static bool sameSelection(const QList<DropItem>& a, const QList<DropItem>& b);
    void rebuildField();
    void syncChecks();
    void watchAncestors(bool on);

    CustomMultiDropListParams params_;
    QList<DropItem> selected_;
    QLabel* label_;
    MultiDropField* field_;
    QWidget* chips_;
    FlowLayout* flow_;
    QPointer<QFrame> panel_;
    QList<QPointer<QWidget>> watched_;
};
