/*
 * Keeps the desktop shell's screen stack and tells listeners when it changes. Opening, replacing
 * and popping edit screens_, set current_ and end in emitNewScreen, so listeners read both after
 * the change. The selection queries combine the current kind with the entries just beneath it,
 * which is how a screen reachable from several lists is credited to one of them.
 */
#include "app/presentation/main/controller/main_desktop_cubit.h"

#include <algorithm>

void MainDesktopCubit::emitNewScreen() { emitState(MainAdminNewScreen{++serial_}); }

void MainDesktopCubit::setNewScreen(ScreenDescPtr screen) {
    // Copied before the move below, which may leave screen empty.
    current_ = screen;
    // Identity, not equality: a new description of the same screen is a new entry.
    if (screens_.isEmpty() || screens_.last() != screen) screens_.append(std::move(screen));
    emitNewScreen();
}

void MainDesktopCubit::replaceScreen(ScreenDescPtr screen) {
    // The old entry goes first, so setNewScreen compares the new screen with the entry beneath; on
    // an empty stack this is a plain open.
    if (!screens_.isEmpty()) screens_.removeLast();
    setNewScreen(std::move(screen));
}

void MainDesktopCubit::popScreen() {
    if (screens_.isEmpty()) return;
    screens_.removeLast();
    // Leaving the only entry shows the dashboard rather than a screen that
    // asked to leave.
    current_ = screens_.isEmpty() ? homeScreen() : screens_.last();
    emitNewScreen();
}

void MainDesktopCubit::resetScreens() {
    screens_.clear();
    emitNewScreen();
}

bool MainDesktopCubit::currentIs(std::initializer_list<ScreenKind> kinds) const {
    return std::find(kinds.begin(), kinds.end(), current_->kind) != kinds.end();
}

bool MainDesktopCubit::nearEntryIs(std::initializer_list<ScreenKind> kinds) const {
    const auto n = screens_.size();
    // Looks at up to three entries below the top: with n = 5 it checks 3, 2 and 1. The size is
    // signed, so an empty or one-entry stack starts below zero and finds nothing.
    for (qsizetype pos = n - 2; pos >= 0 && pos >= n - 4; --pos)
        if (std::find(kinds.begin(), kinds.end(), screens_[pos]->kind) != kinds.end()) return true;
    return false;
}

bool MainDesktopCubit::isCashierInvoiceScreenSelected() const {
    if (currentIs({ScreenKind::cashierInvoice, ScreenKind::displayCashierInvoice})) return true;
    if (currentIs({ScreenKind::cashierReturnInvoice, ScreenKind::cashierReturnProcessing,
                   ScreenKind::salesReturnInvoice, ScreenKind::salesReturnProcessing,
                   ScreenKind::purchaseReturnProcessing}))
        return nearEntryIs({ScreenKind::cashierInvoice});
    return false;
}

bool MainDesktopCubit::isSalesInvoicesScreenSelected() const {
    if (currentIs({ScreenKind::salesInvoices, ScreenKind::creationSalesInvoice,
                   ScreenKind::displaySalesInvoice, ScreenKind::salesReturnInvoice,
                   ScreenKind::salesReturnProcessing}))
        return true;
    return nearEntryIs({ScreenKind::salesInvoices, ScreenKind::salesReturnInvoice});
}

bool MainDesktopCubit::isPurchaseInvoicesScreenSelected() const {
    if (currentIs({ScreenKind::purchaseInvoices, ScreenKind::creationPurchaseInvoice,
                   ScreenKind::displayPurchaseInvoice}))
        return true;
    return nearEntryIs({ScreenKind::purchaseInvoices});
}
