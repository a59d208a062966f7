#pragma once

#include <QList>
#include <variant>

#include "app/core/utils/cubit.h"
#include "app/presentation/main/controller/screen_desc.h"

struct MainAdminInitial {};
// Carries a serial number so that no two emissions compare equal.
struct MainAdminNewScreen {
    quint64 serial = 0;
};
using MainDesktopState = std::variant<MainAdminInitial, MainAdminNewScreen>;

// The desktop shell's screen stack: which screen the content area shows and
// the screens opened one over another beneath it.
class MainDesktopCubit : public StateCubit<MainDesktopState> {
    Q_OBJECT
public:
    using StateCubit::StateCubit;

    const ScreenDescPtr& currentScreen() const { return current_; }
    const QList<ScreenDescPtr>& screens() const { return screens_; }

    void setNewScreen(ScreenDescPtr screen);
    // The screen takes the place of the current entry: back from it leads to
    // the entry before.
    void replaceScreen(ScreenDescPtr screen);
    void popScreen();
    void resetScreens();

    bool isCashierInvoiceScreenSelected() const;
    bool isSalesInvoicesScreenSelected() const;
    bool isPurchaseInvoicesScreenSelected() const;

private:
    void emitNewScreen();
    bool nearEntryIs(std::initializer_list<ScreenKind> kinds) const;
    bool currentIs(std::initializer_list<ScreenKind> kinds) const;

    ScreenDescPtr current_ = homeScreen();
    QList<ScreenDescPtr> screens_;
    quint64 serial_ = 0;
};
