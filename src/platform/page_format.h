#pragma once

#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QSizeF>

// A PDF page as the print dialog and the queue are to see it, in points.
struct PageFormat {
    double width = 0;
    double height = 0;
    double marginTop = 0;
    double marginBottom = 0;
    double marginLeft = 0;
    double marginRight = 0;

    bool operator==(const PageFormat&) const = default;

    QPageLayout toPageLayout() const {
        const QPageLayout::Orientation orientation =
            width > height ? QPageLayout::Landscape : QPageLayout::Portrait;
        // QPageSize wants the portrait size; the orientation turns it.
        const QSizeF portrait = width > height ? QSizeF(height, width) : QSizeF(width, height);
        return QPageLayout(QPageSize(portrait, QPageSize::Point), orientation,
                           QMarginsF(marginLeft, marginTop, marginRight, marginBottom),
                           QPageLayout::Point, QMarginsF());
    }
};
