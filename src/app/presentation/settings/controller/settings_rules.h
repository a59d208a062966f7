#pragma once

#include <QString>
#include <optional>

#include "app/core/enums/enums.h"

struct Translations;

// What an edit of the counter start field leads to.
struct CounterStartOutcome {
    qint64 stored = 1;
    // The text the field should show instead of the typed one, if any.
    std::optional<QString> fieldText;
    // The warning toast to show, if any.
    std::optional<QString> warning;
};

// Text that does not parse (the empty text too) counts as 1; a start below 1
// would number orders 0 or below over and over, so it becomes the smallest
// valid start; a start of the wrong parity becomes the next number.
CounterStartOutcome counterStartFor(const QString& typed, CounterNumberType type,
                                    const Translations& tr);

