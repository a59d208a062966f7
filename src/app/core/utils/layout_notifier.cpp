/*
 * Folds the window's three layout tests into a bit mask and signals only when the mask differs
 * from the last one, so resizes within one layout stay silent.
 */
#include "app/core/utils/layout_notifier.h"

#include "helper/layout_tests.h"

LayoutNotifier& LayoutNotifier::instance() {
    static LayoutNotifier n;
    return n;
}

void LayoutNotifier::windowResized(QSize window) {
    const int answer = (isMobileView(window) ? 1 : 0) | (isTabletView(window) ? 2 : 0) |
                       (isDesktopView(window) ? 4 : 0);
    if (answer == answer_) return;
    answer_ = answer;
    emit layoutAnswerChanged();
}
