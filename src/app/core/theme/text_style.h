#pragma once

#include <QColor>
#include <QFont>

// A named text style: font (family, weight, pixel size) and colour.
struct TextStyle {
    QFont font;
    QColor color;

    // The family every named style uses; it resolves to the bundled
    // IBM Plex Sans Arabic, then Noto Sans Arabic.
    static inline const QString kAtomFamily = QStringLiteral("IBMPlexSansArabic");
    static inline const QColor kBaseColor = QColor::fromRgba(0xFF1A1A1A);

    // Weight and size on the base style; the colour is set last, so the base
    // colour shows only where no colour is given.
    static TextStyle atom(int weight, int pixelSize);
    TextStyle withColor(const QColor& c) const { return {font, c}; }
};
