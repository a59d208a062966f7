#pragma once

#include <QCoroTask>
#include <QVariant>
#include <memory>
#include <optional>

#include "app/navigation/routes.h"
#include "app/presentation/main/controller/screen_desc.h"

class MainDesktopCubit;
class MainScreenDesktopHeader;
class QWidget;

// The desktop shell whose screen stack holds `context`; null on a page of its
// own (a route above the shell, the mobile layout's pages).
std::shared_ptr<MainDesktopCubit> shellOf(const QWidget* context);

// Opens a screen from `context`: as `screen` on the desktop shell's stack when
// `desktop` holds and a shell holds the context, else by pushing `route` on
// the context's navigator. Completes with the value the pushed page is popped
// with; at once and with nothing when the shell took the screen. Like every
// QCoro task it runs at once: the shell shows the screen before this returns.
QCoro::Task<std::optional<QVariant>> openScreen(QWidget* context, bool desktop, ScreenDescPtr screen,
                                                PageRoute route);

// As openScreen, but the screen takes the place of the one that holds
// `context` (a form giving way to the document it saved): back from it leads
// to what was before that one.
QCoro::Task<std::optional<QVariant>> openScreenInstead(QWidget* context, bool desktop,
                                                       ScreenDescPtr screen, PageRoute route);

// Leaves the screen that holds `context`: pops the desktop shell's stack when
// `desktop` holds and a shell holds the context, else pops the context's page
// with `result`.
void closeScreen(QWidget* context, bool desktop, std::optional<QVariant> result = std::nullopt);

// Makes the header's back arrow leave its screen: the shell's screen stack
// when a shell holds the header, else the route of the page it is on.
// Returns the header.
MainScreenDesktopHeader* withShellBack(MainScreenDesktopHeader* header);
