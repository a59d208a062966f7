#pragma once

#include <QObject>
#include <QSize>

// Tells kit elements when the window's layout answer (mobile, tablet,
// desktop) changes, so that they restyle without polling. The window that
// owns the layout size source reports each of its resizes here.
class LayoutNotifier : public QObject {
    Q_OBJECT
public:
    static LayoutNotifier& instance();
    void windowResized(QSize window);

signals:
    void layoutAnswerChanged();

private:
    LayoutNotifier() = default;
    int answer_ = -1;
};
