#pragma once

#include <QList>
#include <algorithm>

#include "app/core/i18n/locale_settings.h"
#include "app/core/utils/toasts.h"

// Steps the return controllers of the cashier, sales and purchase features
// take alike around an invoice's earlier returns.

// Without the history nothing may be returned: the same goods could be taken
// back twice. Every line's remaining quantity drops to nothing and the user
// is told.
template <typename RemainingMap>
void refuseReturnsWithoutHistory(RemainingMap& remaining) {
    for (auto it = remaining.begin(); it != remaining.end(); ++it) it.value() = 0;
    setErrorMassage(t.failedToLoadReturnInvoices);
}

// The return just written: it has the highest id, whatever the device's
// clock wrote into the dates of earlier ones. `history` is not empty.
template <typename Return>
Return newestReturn(const QList<Return>& history) {
    return *std::max_element(history.cbegin(), history.cend(),
                             [](const Return& a, const Return& b) { return a.id < b.id; });
}
