#pragma once

#include <QString>

class QLabel;
class QWidget;

namespace test {

// Whether the text holds a letter of the Arabic block.
bool hasArabic(const QString& text);

// Every glyph of the label's text exists in the font the label draws with
// (a missing one lays out as glyph 0, an empty box on screen).
void expectNoMissingGlyphs(const QLabel* label);

// Shown elements of a page: none may have collapsed to nothing. Scroll bars
// and elements held at a zero maximum on purpose are left out.
void expectNoZeroSizes(QWidget* page, const QString& where);

// Both checks over a rendered page: sizes always, glyphs of every shown label
// that holds Arabic.
void expectRendersWhole(QWidget* page, const QString& where);

}  // namespace test
