#pragma once

#include "app/core/theme/text_style.h"

class QWidget;

// Sets the widget's font and its text colour (foreground roles). Kept out of
// TextStyle itself, whose header the widget-free core library also uses.
void applyTextStyle(QWidget* widget, const TextStyle& style);
