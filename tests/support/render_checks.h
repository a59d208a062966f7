#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QGlyphRun>
#include <QLabel>
#include <QScrollBar>
#include <QStringList>
#include <QTextLayout>
#include <QWidget>

namespace test {

inline bool hasArabic(const QString& s) {
    for (QChar c : s)
        if (c.unicode() >= 0x0600 && c.unicode() <= 0x06FF) return true;
    return false;
}

// Every glyph of the text exists in the font the label draws with.
inline void expectNoMissingGlyphs(const QLabel* label) {
    QTextLayout layout(label->text(), label->font());
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    for (const QGlyphRun& run : layout.glyphRuns())
        for (quint32 glyph : run.glyphIndexes())
            EXPECT_NE(glyph, 0u) << label->text().toStdString() << " in "
                                 << run.rawFont().familyName().toStdString();
}

// Shown elements of a page: none may have collapsed to nothing.
inline void expectNoZeroSizes(QWidget* page, const QString& where) {
    for (QWidget* w : page->findChildren<QWidget*>()) {
        if (!w->isVisible() || w->maximumHeight() == 0 || w->maximumWidth() == 0) continue;
        if (qobject_cast<QScrollBar*>(w)) continue;
        EXPECT_TRUE(w->width() > 0 && w->height() > 0)
            << where.toStdString() << ": " << w->metaObject()->className() << " "
            << w->objectName().toStdString();
    }
}

// The shown buttons of `page` whose label does not fit the room the button
// gives it, each as "<class> \"<label>\": <needed> > <room>". A button's
// label is its own text, measured against the style's contents rectangle, or
// the text labels it holds (the kit's buttons and links), each measured
// against its own rectangle and that rectangle kept inside the button.
QStringList clippedButtonLabels(QWidget* page);

// Every shown button of the page shows its whole label.
inline void expectButtonLabelsFit(QWidget* page, const QString& where) {
    const QStringList clipped = clippedButtonLabels(page);
    EXPECT_TRUE(clipped.isEmpty())
        << where.toStdString() << ": " << clipped.join(QStringLiteral("; ")).toStdString();
}

// The checks on a rendered page; glyphs only matter for Arabic labels.
inline void expectRenderedCleanly(QWidget* page, const QString& where) {
    expectNoZeroSizes(page, where);
    expectButtonLabelsFit(page, where);
    for (QLabel* label : page->findChildren<QLabel*>())
        if (label->isVisible() && hasArabic(label->text())) expectNoMissingGlyphs(label);
}

// Saves a picture of `shot` as "<dir>/<name>_<lang>_<w>x<h>.png", by the
// size given or else the widget's own, the folder made first.
inline void saveShot(QWidget* shot, const QString& dir, const QString& name, const QString& lang,
                     QSize size = {}) {
    if (!size.isValid()) size = shot->size();
    QDir().mkpath(dir);
    const QString file = QStringLiteral("%1/%2_%3_%4x%5.png")
                             .arg(dir, name, lang)
                             .arg(size.width())
                             .arg(size.height());
    EXPECT_TRUE(shot->grab().save(file)) << file.toStdString();
}

}  // namespace test
