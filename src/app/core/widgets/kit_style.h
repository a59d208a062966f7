#pragma once

#include <QColor>
#include <QFont>
#include <QObject>
#include <QString>
#include <QVariant>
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
// Names a control for lookups without touching its object name, which the
// kit's style rules select on.
inline void setWidgetKey(QObject* widget, const QString& key) { widget->setProperty("key", key); }
// Keeps a caption at the start of its line by the layout direction, whatever
// the script of its text (a Latin caption on an Arabic screen stays right).
void alignToStart(QLabel* label);

// Names the widget and draws it as a filled box with a one-pixel border and
// round corners. The rule selects the widget by that name, so the controls
// inside keep their own look.
void paintCard(QWidget* widget, const QString& name, const QColor& fill, const QColor& border,
               int radius = 12);

// The text form of a value a caller passes as "any value": "5" for an
// integer, "5.0" or "2.5" for a real, the value's own text otherwise.
QString valueText(const QVariant& value);
// Whether `text` is a number as a cell shows it (digits with a sign, point
// or group marks): cut short, it would read as another number.
bool isNumberText(const QString& text);
// `font` made smaller, down to `smallestPixels`, until `text` fits `width` on
// one line: a number shows whole rather than cut.
QFont fontFitting(QFont font, const QString& text, int width, int smallestPixels = 9);
// True when the value is a number (integer or real), not a text.
bool isNumberValue(const QVariant& value);
