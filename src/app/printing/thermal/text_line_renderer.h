#pragma once

#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>
#include <Qt>

#include "app/printing/thermal/raster_style.h"

// Lays a paragraph out in the ticket font and rasterises it into one image per
// laid-out line, in order. Right-to-left lines keep the full width (they are
// flush right); left-to-right lines are cut after their ink to a multiple of 8
// dots. An empty text gives no lines.
QList<QImage> renderTextLines(const QString& text, const RasterTextStyle& style, int maxWidth,
                              Qt::LayoutDirection direction);

// The text of each line renderTextLines draws, in order.
QStringList renderedTextLines(const QString& text, const RasterTextStyle& style, int maxWidth,
                              Qt::LayoutDirection direction);

// The font a style draws with.
QFont rasterFont(const RasterTextStyle& style);
