/*
 * Renders the sessions screens in Arabic and English, on a desktop and a mobile window, and has
 * each picture saved and checked by the fixture's render. The closed sessions are created once,
 * and each of the four passes then opens a new window, starts a session, sells, and visits the
 * history, the close dialog and the session page. Desktop and mobile reach the last pages by
 * different routes but both give five pictures a pass, 20 in all.
 */
#include "screens_fixture.h"

namespace {

using sessionstest::ScreensTest;

// Every sessions screen in both languages at both sizes, written to
// sessions_screens/ beside the test program.
TEST_F(ScreensTest, EverySessionsScreenRendersInBothLanguagesAndSizes) {
    // Makes sessions 70 to 81, on 10 to 21 March, alternating between branches 1 and 2.
    for (int i = 0; i < 12; ++i)
        closedSession(70 + i, 1 + i % 2, 1, QStringLiteral("2025-03-%1T08:00:00.000").arg(10 + i));
    // Ids 72, 75, 78 and 81 divide by 3, so the list shows uploaded and local sessions side by
    // side.
    sql("UPDATE sessions SET remote_id = 3, is_closed_uploaded = 1 WHERE id % 3 = 0");
    // Session 81 gets full figures, including decimals, so that the totals are not drawn as zeros
    // throughout.
    sql("UPDATE sessions SET information_session = ? WHERE id = 81",
        {R"({"openingBoxBalance":0,"totalSales":1250.5,"totalReturns":30,"totalDiscounts":12,"numberOfInvoices":14,"numberOfReturnInvoices":1,"totalPaymentCash":800,"totalVisaPayment":450.5})"});
    const SessionModel shown =
        test::await(repo()->getAllSessions(std::nullopt, std::nullopt, 1, {}, std::nullopt))
            .items.front();
    for (AppLocale locale : {AppLocale::ar, AppLocale::en}) {
        test::await(LocaleSettings::setLocale(locale));
        for (QSize size : {QSize(1920, 1080), QSize(400, 800)}) {
            const bool mobile = size.width() < 600;
            // Every pass leaves its started session open. Removing it here brings the start form
            // back for the next pass's first picture.
            sql("DELETE FROM sessions WHERE end_date IS NULL");
            open(size);
            render(host.get(), QStringLiteral("sessions_start"));

            test::await(screen()->cubit()->startSession());
            settle();
            ASSERT_TRUE(test::waitUntil([&] { return named("cashierStandIn") != nullptr; }));
            sellForCash(75);
            nav->pop();
            // The counters are drawn from the cubit's copy, so the picture has to wait until the
            // sale has been read back.
            ASSERT_TRUE(test::waitUntil([&] {
                return screen()->cubit()->currentSession() &&
                       screen()->cubit()->currentSession()->info.numberOfInvoices == 1;
            }));
            render(host.get(), QStringLiteral("sessions_current"));
            if (!mobile) {
                // On the desktop the previous sessions sit lower on the same page and have to be
                // scrolled into view; on mobile a link opens them as a page of their own.
                auto* area = host->findChild<QScrollArea*>("sessionsScroll");
                area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
                render(host.get(), QStringLiteral("sessions_previous"));
            } else {
                click(named("previousSessionsLink"));
                // The page has its own cubit, whose loading is separate from that of the sessions
                // screen.
                ASSERT_TRUE(test::waitUntil([&] {
                    auto* s = nav->findChild<PreviousSessionsScreen*>();
                    return s && s->cubit()->is<SessionsAllLoaded>();
                }));
                render(host.get(), QStringLiteral("previous_sessions"));
                nav->pop();
                settle();
            }
            detach(SessionClosePrintDialog::show(host.get(), {}, shown), "test");
            settle();
            render(host.get(), QStringLiteral("close_print_dialog"));
            // Closed before moving on, otherwise the dialog would lie over the session page in the
            // next picture.
            host->dialogs()->closeTop();
            settle();

            // Mobile pushes the session as a route on the navigator, while the desktop swaps the
            // current screen inside the stack.
            if (mobile) {
                detach(nav->push(DisplaySessionRoute(shown)), "test");
            } else {
                stack()->setNewScreen(std::make_shared<DisplaySessionScreenDesc>(shown));
            }
            ASSERT_TRUE(test::waitUntil([&] { return nav->findChild<DisplaySessionScreen*>(); }));
            render(host.get(), QStringLiteral("display_session"));
            host.reset();
            settle();
        }
    }
}

}  // namespace
