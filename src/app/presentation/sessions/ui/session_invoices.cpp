/*
 * Brings up the cashier invoices of one session, narrowed by its id. One entry point settles which
 * session is meant and then chooses between a pushed route and the desktop shell; the other always
 * pushes. Both are coroutines that hold the calling widget through a QPointer, which turns null if
 * that widget is destroyed.
 */
#include "app/presentation/sessions/ui/session_invoices.h"

#include <QPointer>

#include "app/core/i18n/locale_settings.h"
#include "app/core/utils/provider.h"
#include "app/repository/session_guard.h"
#include "app/core/utils/toasts.h"
#include "app/navigation/ui/navigation.h"
#include "app/navigation/ui/navigator.h"
#include "app/presentation/main/controller/main_desktop_cubit.h"
#include "app/presentation/main/ui/open_screen.h"
#include "helper/layout_tests.h"

QCoro::Task<> openSessionCashierInvoices(QWidget* context, std::optional<SessionModel> session) {
    QPointer<QWidget> guard(context);
    if (!session) {
        if (auto source = activeSessionSource()) session = co_await source->getCurrentSession();
    }
    // Still empty when there is no session source or the source found no current session; the user
    // gets a warning and nothing opens.
    if (!session) {
        setWarningMassage(t.sessionsNoActiveSession);
        co_return;
    }
    // The lookup above may suspend, and the calling widget can be gone by the time it resumes.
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
    if (auto shell = shellOf(guard)) {
        shell->setNewScreen(desc);
        co_return;
    }
    // From a full-screen route above the shell: go back down to the shell's
    // page and show the list there.
    Navigator* nav = ContextExtentions::navigator(guard);
    if (!nav) co_return;
    QWidget* shellPage = nullptr;
    // The last page in the list that has a shell wins.
    for (QWidget* page : nav->pages())
        if (page && shellOf(page)) shellPage = page;
    if (!shellPage) {
        CashierInvoiceRouteArgs args;
        args.sessionId = sessionId;
        co_await nav->push(CashierInvoiceRoute(args));
        co_return;
    }
    auto shell = shellOf(shellPage);
    // Popping may destroy the widget this was called from, so from here on only the shell and the
    // description are used, both obtained beforehand.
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
