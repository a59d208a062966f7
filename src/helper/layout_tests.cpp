/*
 * Classifies a window size by width and orientation; the forms without arguments pass the
 * installed source's current size to the pure ones.
 */
#include "helper/layout_tests.h"

#include <QtGlobal>

bool isLandscape(QSize w) { return w.width() > w.height(); }

// 1024x768 is landscape and mobile; 768x1024 is portrait and past 600, so not mobile.
bool isMobileView(QSize w) { return isLandscape(w) ? w.width() < 1366 : w.width() < 600; }

bool isTabletView(QSize w) {
    return !isLandscape(w) && w.width() >= 600 && w.width() <= 1280;
}

bool isDesktopView(QSize w) { return w.width() > 1280; }

namespace {
std::function<QSize()>& sizeSource() {
    static std::function<QSize()> s;
    return s;
}
}  // namespace

void setLayoutWindowSizeSource(std::function<QSize()> source) { sizeSource() = std::move(source); }

QSize layoutWindowSize() {
    Q_ASSERT_X(sizeSource(), "layoutWindowSize", "layout tests used before the window exists");
    // Without asserts, a missing source gives QSize(), whose width of -1 reads as mobile.
    return sizeSource() ? sizeSource()() : QSize();
}

bool isLandscape() { return isLandscape(layoutWindowSize()); }
bool isMobileView() { return isMobileView(layoutWindowSize()); }
bool isTabletView() { return isTabletView(layoutWindowSize()); }
bool isDesktopView() { return isDesktopView(layoutWindowSize()); }
