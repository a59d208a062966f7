#pragma once

#include <QList>
#include <QString>
#include <Qt>

#include "app/printing/thermal/thermal_paper.h"

// A text style of the thermal surface. Colour is always black.
struct RasterTextStyle {
    double size = 24;     // pixels
    int weight = 400;     // 0 keeps the font's own weight
    double height = 1.0;  // line box = size × height
    // The application's default font instead of the ticket family (the
    // capture separator and the Latin test line).
    bool defaultFamily = false;

    bool operator==(const RasterTextStyle&) const = default;
};

// The ticket family as registered from the bundled files.
inline const QString kTicketFontFamily = QStringLiteral("IBM Plex Sans Arabic");

inline constexpr RasterTextStyle ticketBodyStyle{21, 500, 1.05};
inline constexpr RasterTextStyle ticketEmphasisStyle{22, 600, 1.05};
inline constexpr RasterTextStyle ticketTitleStyle{24, 600, 1.05};
inline constexpr RasterTextStyle reportTitleStyle{24, 700, 1.05};
inline constexpr RasterTextStyle tableHeaderStyle{20, 700, 1.0};
inline constexpr RasterTextStyle reportRowStyle{20, 500, 1.05};

// One cell of a raster row. "\n" in the text starts a new line.
struct RasterColumn {
    QString text;
    int flex = 1;
    RasterAlign align = RasterAlign::left;
    RasterTextStyle style = ticketBodyStyle;
    Qt::LayoutDirection textDirection = Qt::RightToLeft;
    // An amount or a date: kept on one line, never broken. Where its share
    // is too narrow it takes room from a column that `yields`, then prints
    // smaller.
    bool whole = false;
    // A label that gives room to a `whole` neighbour, as long as its longest
    // word still fits.
    bool yields = false;

    bool operator==(const RasterColumn&) const = default;
};
