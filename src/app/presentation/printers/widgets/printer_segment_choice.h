#pragma once

#include <QAbstractButton>
#include <QVariantAnimation>
#include <functional>

// One choice of a segmented row: an equal share of the row, the label
// centred on at most two lines; the chosen look fades in over 180 ms.
class PrinterSegmentChoice : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kAnimationMs = 180;
    PrinterSegmentChoice(const QString& label, bool selected, std::function<void()> onTap,
                         QWidget* parent = nullptr);
    void setSelected(bool selected);
    bool selected() const { return selected_; }
    // 0 for the plain look, 1 for the chosen one.
    double look() const { return look_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    bool selected_;
    double look_;
    QVariantAnimation animation_;
    std::function<void()> onTap_;
};

// A row of segments in equal shares.
class QHBoxLayout;
QHBoxLayout* segmentRow(const QList<PrinterSegmentChoice*>& segments);
