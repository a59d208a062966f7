#pragma once

#include <QColor>
#include <QString>
#include <functional>

#include "app/core/theme/text_style.h"

class QLabel;
class QWidget;

// A colour as a style-sheet value.
QString cssColor(const QColor& c);
// Font from the style, colour through the label's own rule (a parent's style
// sheet would otherwise win over the palette).
void styleLabel(QLabel* label, const TextStyle& style);
QLabel* styledLabel(const QString& text, const TextStyle& style, QWidget* parent = nullptr);
// Re-runs `restyle` whenever the window's layout answer changes, for as long
// as `owner` lives.
void onLayoutAnswerChanged(QWidget* owner, std::function<void()> restyle);
// A language change reaches `owner`; used by elements that are not top-level.
bool isLanguageChange(int eventType);
