#pragma once

#include <QString>
#include <optional>

#include "helper/num.h"

// The quantity typed on a counting card, as a number; none when it does not
// read as one.
std::optional<Num> readQuantityText(const QString& text);

// The typed quantity moved by `step`, never below 0, written back in the
// text's own kind (a decimal stays decimal); unreadable text counts as 0.
QString steppedQuantityText(const QString& text, int step);
