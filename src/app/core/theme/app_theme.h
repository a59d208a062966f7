#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>

// One outline border of a text field.
struct FieldBorderStyle {
    double radius = 8;
    double width = 1.5;
    QColor color;
};

struct AppTextFieldBorderStyles {
    static const FieldBorderStyle& border();      // focused
    static const FieldBorderStyle& unselect();    // without focus
    static const FieldBorderStyle& errorBorder(); // with an error
};

// The application theme as values; the root turns it into a palette, a
// default font and the application style sheet.
struct AppTheme {
    QString fontFamily;
    QColor primary;
    QColor secondary;
    QColor canvas;
    QColor scaffoldBackground;
    QColor appBarBackground;
    QColor appBarIcons;
    QColor appBarTitle;
    int appBarTitleSize = 18;
    bool appBarCenterTitle = true;

    static AppTheme lightTheme();

    QPalette palette() const;
    // The default application font: "Cairo", then Noto Sans Arabic, 14 px.
    QFont defaultFont() const;
    QString styleSheet() const;
};

// Registers the bundled typefaces and the family substitutions the named
// text styles rely on. Returns false when a bundled file could not be loaded.
bool registerBundledFonts();
