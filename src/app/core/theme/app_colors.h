/*
 * Holds the palette as QColor constants, each built from one 0xAARRGGBB number, so the widget
 * style and theme code take colours from here by name instead of repeating numbers.
 */
#pragma once

#include <QColor>

// The one palette. There is a single light theme: colorByTheme does not
// switch on anything, the same number always gives the same colour.
struct AppColors {
    // fromRgba keeps the top byte as alpha, which the plain QColor(QRgb) constructor would ignore:
    // 0xFF122E3E gives alpha 255, red 18, green 46, blue 62.
    static QColor colorByTheme(quint32 argb) { return QColor::fromRgba(argb); }

    // AppTheme::lightTheme writes this same number out itself, so a change made only here leaves
    // the theme's highlight and tooltip background as they were.
    static inline const QColor primary = colorByTheme(0xFF122E3E);
    static inline const QColor primaryDark = colorByTheme(0xFF0E2532);
    static inline const QColor primaryMain = colorByTheme(0xFF043F8F);
    static inline const QColor primaryLight = colorByTheme(0xFFE7EAEC);
    static inline const QColor secondary = colorByTheme(0xFFEEA26D);
    static inline const QColor secondaryMain = colorByTheme(0xFFF3A538);
    static inline const QColor secondaryDark = colorByTheme(0xFFC9804B);
    static inline const QColor secondaryLight = colorByTheme(0xFFF6C29B);
    static inline const QColor secondaryLight1 = colorByTheme(0xFFFCF1E9);
    static inline const QColor secondaryLight2 = colorByTheme(0xFFFDF6F0);
    static inline const QColor secondaryLight3 = colorByTheme(0xFFFAE2D2);
    static inline const QColor success = colorByTheme(0xFF10B981);
    static inline const QColor successLight = colorByTheme(0xFFECF9F5);
    static inline const QColor warning = colorByTheme(0xFFF88F2D);
    static inline const QColor warningLight = colorByTheme(0xFFFFF6EE);
    static inline const QColor danger = colorByTheme(0xFFE92727);
    static inline const QColor dangerLight = colorByTheme(0xFFFDEEEE);
    static inline const QColor indigo = colorByTheme(0xFF59338B);
    static inline const QColor link = colorByTheme(0xFF3598E4);
    static inline const QColor linkLight = colorByTheme(0xFFE5F0F5);
    static inline const QColor mainText = colorByTheme(0xFF12161C);
    static inline const QColor subText = colorByTheme(0xFF5A5D61);
    // Shared by placeholder text, the border of an unfocused field and the scroll bar handles, so
    // a new value changes all three.
    static inline const QColor placeholderText = colorByTheme(0xFFC1C2C3);
    static inline const QColor borders = colorByTheme(0xFFEBEBEC);
    static inline const QColor bg = colorByTheme(0xFFF8F8F8);
    static inline const QColor white = colorByTheme(0xFFFFFFFF);
    static inline const QColor black = colorByTheme(0xFF000000);
};
