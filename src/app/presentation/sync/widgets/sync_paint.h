#pragma once

#include <QColor>
#include <QLabel>
#include <QWidget>

#include "app/core/widgets/plain_text.h"

// The first download's ring: an arc filled to the progress with round ends
// and the whole percentage, cut down, in its centre.
class SyncProgressRing : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRadius = 60;
    static constexpr int kLineWidth = 10;
    explicit SyncProgressRing(QWidget* parent = nullptr);
    void setProgress(double progress);
    double progress() const { return progress_; }
    // "99%" at 0.999: the percentage is cut, never rounded up.
    QString percentText() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    double progress_ = 0;
};

// A small count in a rounded pill or a circle.
class CountBadge : public QWidget {
    Q_OBJECT
public:
    enum class Shape { pill, circle };
    CountBadge(Shape shape, QColor background, QColor textColor, QWidget* parent = nullptr);
    void setCount(qint64 count);
    qint64 count() const { return count_; }
    QString text() const { return QString::number(count_); }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    Shape shape_;
    QColor background_;
    QColor textColor_;
    qint64 count_ = 0;
};

// Wrapped text cut after a number of lines, the last one ending in an
// ellipsis when the text goes on.
class ClampedLabel : public PlainLabel {
    Q_OBJECT
public:
    explicit ClampedLabel(int maxLines, QWidget* parent = nullptr);
    void setFullText(const QString& text);
    QString fullText() const { return full_; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    QString clamp(int width, int* lines) const;
    void refit();
    int maxLines_;
    QString full_;
};
