#pragma once

#include <QPropertyAnimation>
#include <QWidget>

class QScrollArea;

// The modal sheet frame: a white panel as wide as the window, rising from its
// bottom, with a drag handle and scrolling content. The dialog host dims and
// holds it; this frame covers the host so that taps beside the panel close it.
class BottomSheetFrame : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHandleGap = 20;
    static constexpr int kHandleHeight = 6;
    static constexpr int kBottomSpace = 24;

    explicit BottomSheetFrame(QWidget* content, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QWidget* panel() const { return panel_; }
    QWidget* handle() const { return handle_; }
    QScrollArea* scrollArea() const { return scroll_; }
    // Whether the panel is still sliding in or to a new height.
    bool sliding() const { return slide_.state() == QAbstractAnimation::Running; }
    // Space kept free below the panel for an on-screen keyboard (0 on desktop).
    static int keyboardInset();

protected:
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* e) override;

private:
    int panelHeight() const;
    QRect restingGeometry() const;
    void close();

    QWidget* panel_;
    QWidget* handle_;
    QScrollArea* scroll_;
    QWidget* content_;
    QPropertyAnimation slide_;
    int dragStartY_ = -1;
    bool slid_ = false;
};

// Opens `content` in a bottom sheet and returns at once; the sheet closes on
// a barrier tap, Esc, a drag down past a third of its height, or pop.
void showBottomSheet(QWidget* content);
