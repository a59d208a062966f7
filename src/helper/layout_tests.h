#pragma once

#include <QSize>
#include <functional>

// Which layout applies is decided by the whole window's logical size, so
// every element agrees on one answer. The pure forms take the size.
bool isLandscape(QSize window);
bool isMobileView(QSize window);
bool isTabletView(QSize window);
bool isDesktopView(QSize window);

// The forms screens use read the main window's size afresh on every call.
// The application root installs the size source once the window exists;
// calling them before that is a programming error and asserts.
void setLayoutWindowSizeSource(std::function<QSize()> source);
QSize layoutWindowSize();
bool isLandscape();
bool isMobileView();
bool isTabletView();
bool isDesktopView();
