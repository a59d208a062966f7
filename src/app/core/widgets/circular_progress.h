/*
 * Declares a fixed-size spinner whose side is twice its radius and whose animation follows its
 * visibility.
 */
#pragma once

#include <QColor>
#include <QWidget>

// The kit's one circular progress indicator: a turning arc.
class CircularProgress : public QWidget {
    Q_OBJECT
public:
    explicit CircularProgress(QColor color, int radius = 18, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void timerEvent(QTimerEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    QColor color_;
    int radius_;
    int angle_ = 0;
    // Zero means that no timer runs, which keeps a repeated show event from starting a second.
    int timer_ = 0;
};
