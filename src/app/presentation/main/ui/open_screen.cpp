/*
 * Routes screen changes either to the desktop shell's screen stack or to the page navigator found
 * from the context widget. The shell is tried first, and only when the caller passes desktop;
 * without a shell the same call falls through to the navigator. The shell path finishes at once
 * without a value, while the navigator path can carry one back from the page.
 */
#include "app/presentation/main/ui/open_screen.h"

#include <QPointer>
#include <QWidget>

#include "app/core/utils/provider.h"
#include "app/core/widgets/headers.h"
#include "app/navigation/ui/navigation.h"
#include "app/navigation/ui/navigator.h"
#include "app/presentation/main/controller/main_desktop_cubit.h"

std::shared_ptr<MainDesktopCubit> shellOf(const QWidget* context) {
    return context ? lookup<MainDesktopCubit>(context) : nullptr;
}

QCoro::Task<std::optional<QVariant>> openScreen(QWidget* context, bool desktop, ScreenDescPtr screen,
                                                PageRoute route) {
    if (desktop) {
        if (auto shell = shellOf(context)) {
            shell->setNewScreen(std::move(screen));
            co_return std::nullopt;
        }
    }
    co_return co_await ContextExtentions::push(context, std::move(route));
}

QCoro::Task<std::optional<QVariant>> openScreenInstead(QWidget* context, bool desktop,
                                                       ScreenDescPtr screen, PageRoute route) {
    if (desktop) {
        if (auto shell = shellOf(context)) {
            shell->replaceScreen(std::move(screen));
            co_return std::nullopt;
        }
    }
    Navigator* navigator = ContextExtentions::navigator(context);
    if (!navigator) co_return std::nullopt;
    // Only the page that holds the context gives way; a page over it (none
    // is expected) keeps the plain push.
    QWidget* top = navigator->topPage();
    const bool holds = top && context && (top == context || top->isAncestorOf(context));
    // With fewer than two pages nothing would be left under the new one to go back to, so the page
    // is pushed as usual.
    if (!holds || navigator->pageCount() < 2) co_return co_await ContextExtentions::push(context, std::move(route));
    bool popped = false;
    // The test answers false once and true from then on, so one page gives way: list, form becomes
    // list, document. The flag may be held by reference because this coroutine's frame lasts until
    // the awaited push ends.
    co_return co_await navigator->pushAndPopUntil(std::move(route), [&popped](const PageRoute&) {
        const bool keep = popped;
        popped = true;
        return keep;
    });
}

void closeScreen(QWidget* context, bool desktop, std::optional<QVariant> result) {
    if (desktop) {
        if (auto shell = shellOf(context)) {
            shell->popScreen();
            return;
        }
    }
    ContextExtentions::pop(context, std::move(result));
}

MainScreenDesktopHeader* withShellBack(MainScreenDesktopHeader* header) {
    QObject::connect(header, &MainScreenDesktopHeader::backRequested, header,
                     [header] { closeScreen(header, true); });
    return header;
}
