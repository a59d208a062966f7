#include "app/navigation/ui/navigation.h"

#include <QPointer>

#include "app/core/i18n/locale_settings.h"
#include "app/core/utils/provider.h"
#include "app/core/utils/session_guard.h"
#include "app/core/utils/toasts.h"
#include "app/presentation/main/controller/main_desktop_cubit.h"
#include "app/navigation/ui/navigator.h"
#include "helper/layout_tests.h"

namespace {
QCoro::Task<std::optional<QVariant>> nothingToNavigate() { co_return std::nullopt; }
}  // namespace

namespace Navigators {

QCoro::Task<std::optional<QVariant>> pushAndPopUntil(PageRoute route,
                                                     std::function<bool(const PageRoute&)> keep) {
    Navigator* nav = Navigator::instance();
    if (!nav) return nothingToNavigate();
    return nav->pushAndPopUntil(std::move(route), std::move(keep));
}

QCoro::Task<std::optional<QVariant>> pushAndPopAll(PageRoute route) {
    return pushAndPopUntil(std::move(route), nullptr);
}

}  // namespace Navigators

namespace ContextExtentions {

Navigator* navigator(const QWidget* context) { return Navigator::of(context); }

QCoro::Task<std::optional<QVariant>> push(const QWidget* context, PageRoute route) {
    Navigator* nav = navigator(context);
    if (!nav) return nothingToNavigate();
    return nav->push(std::move(route));
}

QCoro::Task<std::optional<QVariant>> pushAndPopAll(const QWidget* context, PageRoute route) {
    Navigator* nav = navigator(context);
    if (!nav) return nothingToNavigate();
    return nav->pushAndPopAll(std::move(route));
}

void pop(const QWidget* context, std::optional<QVariant> result) {
    if (Navigator* nav = navigator(context)) nav->pop(std::move(result));
}

}  // namespace ContextExtentions

void popCashierReturnScreen(QWidget* context) {
    Navigator* nav = ContextExtentions::navigator(context);
    if (nav && nav->canPop()) {
        nav->pop();
        return;
    }
    if (auto shell = lookup<MainDesktopCubit>(context)) {
        try {
            shell->popScreen();
        } catch (...) {
        }
    }
}

QCoro::Task<> openSessionCashierInvoices(QWidget* context, std::optional<SessionModel> session) {
    QPointer<QWidget> guard(context);
    if (!session) {
        if (auto source = activeSessionSource()) session = co_await source->getCurrentSession();
    }
    if (!session) {
        setWarningMassage(t.sessionsNoActiveSession);
        co_return;
    }
    if (!guard) co_return;

    // The list is narrowed by the session's id: its display code never occurs
    // in its invoices.
    const qint64 sessionId = session->id;
    if (isMobileView()) {
        CashierInvoiceRouteArgs args;
        args.sessionId = sessionId;
        co_await ContextExtentions::push(guard, CashierInvoiceRoute(args));
        co_return;
    }
    auto desc = std::make_shared<const CashierInvoiceScreenDesc>(std::nullopt, sessionId);
    if (auto shell = lookup<MainDesktopCubit>(guard)) {
        shell->setNewScreen(desc);
        co_return;
    }
    // From a full-screen route above the shell: go back down to the shell's
    // page and show the list there.
    Navigator* nav = ContextExtentions::navigator(guard);
    if (!nav) co_return;
    QWidget* shellPage = nullptr;
    for (QWidget* page : nav->pages())
        if (page && lookup<MainDesktopCubit>(page)) shellPage = page;
    if (!shellPage) {
        CashierInvoiceRouteArgs args;
        args.sessionId = sessionId;
        co_await nav->push(CashierInvoiceRoute(args));
        co_return;
    }
    auto shell = lookup<MainDesktopCubit>(shellPage);
    nav->popUntilPage([shellPage](QWidget* page) { return page == shellPage; });
    shell->setNewScreen(desc);
}

QCoro::Task<> pushSessionCashierInvoices(QWidget* context, SessionModel session) {
    QPointer<QWidget> guard(context);
    if (!guard) co_return;
    CashierInvoiceRouteArgs args;
    args.sessionId = session.id;
    co_await ContextExtentions::push(guard, CashierInvoiceRoute(args));
}
