#include <QComboBox>
#include <QMenu>
#include <QToolButton>

#include "app/core/utils/text_controller.h"
#include "app/core/widgets/app_bar/custom_scaffold.h"
#include "app/core/widgets/headers.h"
#include "app/presentation/cashier_invoice/screens/cashier_invoice_screen.h"
#include "app/presentation/common/widgets/invoices_filter_dialog.h"
#include "screens_fixture.h"

namespace {

using sessionstest::ScreensTest;

// Gives an empty text for a missing row or a row without a pill, so a comparison fails, or a poll
// goes on, instead of crashing on null.
QString pillOf(RowTable* row) {
    return row && row->statusPill() ? row->statusPill()->text() : QString();
}

// Start, the stand-in cashier, a sale meanwhile, back: the totals follow
// without a click.
TEST_F(ScreensTest, StartLeadsToTheCashierAndComingBackShowsTheNewTotals) {
    open();
    auto* branches = named<CustomDropList>("sessionBranchList");
    ASSERT_TRUE(branches);
    // Positions count from 0, so 1 is the second branch offered, Airport.
    branches->pick(1);
    EXPECT_EQ(screen()->cubit()->selectedBranch()->name, "Airport");
    typeInto("sessionBoxBalance", "100");
    click(named("startSessionButton"));
    ASSERT_TRUE(test::waitUntil([&] { return named("cashierStandIn") != nullptr; }));
    ASSERT_TRUE(openInvoices);
    const SessionModel started = *test::await(repo()->getCurrentSession());
    EXPECT_EQ(started.branch.name, "Airport");
    EXPECT_DOUBLE_EQ(started.startBalance.toDouble(), 100.0);
    EXPECT_TRUE(toasts.has(ToastKind::success, "Session started successfully"));

    // The sale is saved while the cashier page lies above the session page, which has to show it
    // once the cashier is popped.
    sellForCash(50);
    nav->pop();
    ASSERT_TRUE(test::waitUntil([&] { return counterValue(1) == "50"; }))
        << counterValue(1).toStdString();
    // Counter 0 keeps the opening balance and counter 4 counts the one invoice; only counter 1
    // took the 50 in cash.
    EXPECT_EQ(counterValue(0), "100");
    EXPECT_EQ(counterValue(4), "1");
    EXPECT_EQ(named<QLabel>("currentSessionTitle")->text(),
              QStringLiteral("Session CS-7-%1").arg(started.id));
}

// Twenty digits are typed: fifteen are kept and each of the five refused ones gives its own
// warning. The whole toast list is compared, so a toast of another kind would fail the test too.
TEST_F(ScreensTest, TheOpeningBalanceStopsAtFifteenDigits) {
    open();
    typeInto("sessionBoxBalance", "99999999999999999999");
    EXPECT_EQ(named<QWidget>("sessionBoxBalance")->findChild<QLineEdit*>()->text(),
              "999999999999999");
    EXPECT_EQ(screen()->cubit()->openingBalanceField()->text(), "999999999999999");
    EXPECT_EQ(toasts.shown,
              (QList<QPair<ToastKind, QString>>(
                  5, {ToastKind::warning, QStringLiteral("A number can have at most 15 digits")})));
}

// The cashier's invoices action, on either layout: the session's list opens
// above the still open cashier, and its back arrow returns to it.
TEST_F(ScreensTest, TheCashiersInvoicesOpenAboveTheCashier) {
    for (const auto& [locale, size] : {std::pair{AppLocale::ar, QSize(1920, 1080)},
                                       std::pair{AppLocale::ar, QSize(400, 800)},
                                       std::pair{AppLocale::en, QSize(1920, 1080)},
                                       std::pair{AppLocale::en, QSize(400, 800)}}) {
        SCOPED_TRACE(size.width());
        test::await(LocaleSettings::setLocale(locale));
        // Emptied each round, so the check below cannot pass on the callback left by the round
        // before.
        openInvoices.reset();
        open(size);
        // Only the first round starts a session. It stays open in the database, so the later
        // rounds are offered to continue it.
        if (!named("startSessionButton")) {
            click(named("continueSessionButton"));
        } else {
            typeInto("sessionBoxBalance", "100");
            click(named("startSessionButton"));
        }
        ASSERT_TRUE(test::waitUntil([&] { return named("cashierStandIn") != nullptr; }));
        ASSERT_TRUE(openInvoices);
        const SessionModel current = *test::await(repo()->getCurrentSession());
        // The page count and the cashier's pointer are noted before the list opens, to tell later
        // that exactly one page was added and then removed.
        const int pages = nav->pageCount();
        QWidget* cashier = nav->topPage();

        (*openInvoices)();
        ASSERT_TRUE(test::waitUntil([&] { return nav->pageCount() == pages + 1; }));
        settle();
        auto* list = qobject_cast<CashierInvoiceScreen*>(nav->topPage());
        ASSERT_TRUE(list);
        const auto* args = nav->topRoute()->argsAs<CashierInvoiceRouteArgs>();
        ASSERT_TRUE(args);
        EXPECT_EQ(args->sessionId, current.id);
        EXPECT_TRUE(list->isVisible());
        // The shell's own screen under the cashier is left as it was.
        if (const auto shellStack = size.width() >= 1000 ? stack() : nullptr) {
            ASSERT_TRUE(shellStack->currentScreen());
            EXPECT_EQ(shellStack->currentScreen()->kind, ScreenKind::sessions);
        }
        render(host.get(), QStringLiteral("cashier_session_invoices"));

        // The back arrow sits in the app bar or in the desktop header, depending on the layout.
        // Both kinds are searched and only a visible one counts.
        QWidget* back = nullptr;
        for (auto* bar : list->findChildren<CustomAppBar*>())
            if (bar->isVisible()) back = bar->backArrow();
        for (auto* header : list->findChildren<MainScreenDesktopHeader*>())
            if (header->isVisible()) back = header->backArrow();
        ASSERT_TRUE(back);
        click(back);
        ASSERT_TRUE(test::waitUntil([&] { return nav->pageCount() == pages; }));
        // The same widget is on top again, so the cashier was kept beneath the list and not built
        // anew.
        EXPECT_EQ(nav->topPage(), cashier);
        host.reset();
        settle();
    }
}

TEST_F(ScreensTest, ACashierPageThatFailsToOpenLogsTheRouteError) {
    AppRouter::setPageOverride([](const PageRoute& r) -> QWidget* {
        if (r.name == QStringLiteral("CashierRoute"))
            throw RouteError("No page for route CashierRoute");
        return r.name == QStringLiteral("ShellStandIn") ? new sessionstest::StackHost : nullptr;
    });
    // The session must exist before the page opens, as the continue button is shown for a session
    // already running.
    start(1);
    open();
    test::LogCapture logs;
    click(named("continueSessionButton"));
    ASSERT_TRUE(test::waitUntil(
        [&] { return logs.has("SessionsScreen.openCashier: No page for route CashierRoute"); }));
    // The failed route was not pushed, so the user is still on the page the click came from.
    EXPECT_EQ(nav->pageCount(), 1);
}

// Session 9 is older and already closed, so the list must hold two rows after the close, with the
// one just ended on top.
TEST_F(ScreensTest, EndingANonEmptySessionClosesItAndOffersItsReports) {
    closedSession(9, 1, 1, "2025-03-01T08:00:00.000");
    const qint64 id = start(1, 100);
    sellForCash(40);
    open();
    click(named("endSessionButton"));
    ASSERT_TRUE(test::waitUntil([&] { return dialogOf<SessionClosePrintDialog>() != nullptr; }));
    // The page behind the dialog has already changed: it offers a new start and no longer an end.
    EXPECT_TRUE(named("startSessionButton"));
    EXPECT_FALSE(named("endSessionButton"));
    auto rows = named<QWidget>("previousSessionsTable")->findChildren<RowTable*>();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows.front()->objectName(), QStringLiteral("sessionRow_%1").arg(id));
    // 100 opening + 40 in cash = 140, read from the table and not from the screen.
    EXPECT_DOUBLE_EQ(value("SELECT end_balance FROM sessions WHERE id = ?", {id}).get<double>(),
                     140.0);
    click(dialogOf<SessionClosePrintDialog>()->skipButton());
    EXPECT_FALSE(topDialog());
}

// Walks both answers in turn. Cancel must leave the row and the end button as they were, since the
// second half ends the same session again and confirms.
TEST_F(ScreensTest, EndingAnEmptySessionAsksBeforeDeleting) {
    start(1);
    open();
    click(named("endSessionButton"));
    ASSERT_TRUE(test::waitUntil([&] { return dialogOf<ConfirmDialog>() != nullptr; }));
    auto* confirm = dialogOf<ConfirmDialog>();
    QStringList texts;
    for (QLabel* l : confirm->findChildren<QLabel*>()) texts << l->text();
    EXPECT_TRUE(texts.contains("Empty Session"));
    EXPECT_EQ(confirm->confirmButton()->label()->text(), "Delete Session");
    EXPECT_EQ(confirm->cancelButton()->label()->text(), "Cancel");
    click(confirm->cancelButton());
    ASSERT_TRUE(test::waitUntil([&] { return !topDialog(); }));
    EXPECT_EQ(sessionCount(), 1);
    EXPECT_TRUE(named("endSessionButton"));

    click(named("endSessionButton"));
    ASSERT_TRUE(test::waitUntil([&] { return dialogOf<ConfirmDialog>() != nullptr; }));
    click(dialogOf<ConfirmDialog>()->confirmButton());
    // The start button comes back once the delete is done, so waiting for it makes the row count
    // below reliable.
    ASSERT_TRUE(test::waitUntil([&] { return named("startSessionButton") != nullptr; }));
    EXPECT_EQ(sessionCount(), 0);
    EXPECT_TRUE(toasts.has(ToastKind::success, "Session deleted successfully"));
}

// Session 20 has no remote id, 21 has one but its close is not marked as uploaded, and 22 has
// both. Only 22 reads as uploaded, so a remote id alone is not enough.
TEST_F(ScreensTest, UploadPillsAndThePageControlOfEachLayout) {
    for (int i = 0; i < 10; ++i)
        closedSession(20 + i, 1, 1, QStringLiteral("2025-03-%1T08:00:00.000").arg(10 + i));
    sql("UPDATE sessions SET remote_id = 5, is_closed_uploaded = 0 WHERE id = 21");
    sql("UPDATE sessions SET remote_id = 6, is_closed_uploaded = 1 WHERE id = 22");
    open();
    EXPECT_EQ(pillOf(named<RowTable>("sessionRow_20")), "Is Not Uploaded");
    EXPECT_EQ(pillOf(named<RowTable>("sessionRow_21")), "Is Not Uploaded");
    EXPECT_EQ(pillOf(named<RowTable>("sessionRow_22")), "Is Uploaded");
    // Ten sessions fill just one page, yet the desktop shows the page control; the phone layout
    // below leaves it out for the same ten.
    EXPECT_EQ(host->findChildren<CustomPagination*>().size(), 1);
    host.reset();
    settle();

    open({400, 800});
    EXPECT_EQ(host->findChildren<PreviousSessionsResultContainer*>().size(), 10);
    EXPECT_TRUE(host->findChildren<CustomPagination*>().isEmpty());
    // An eleventh session makes a second page, and with it the phone gets its page control. The
    // February date makes it the oldest.
    closedSession(40, 1, 1, "2025-02-01T08:00:00.000");
    test::await(screen()->cubit()->loadAllSessions(1));
    settle();
    EXPECT_EQ(host->findChildren<CustomPagination*>().size(), 1);
}

// The list and the current session's card follow what is stored while the
// page stays open: an upload's marks, a sale's totals.
TEST_F(ScreensTest, TheListAndTheCardFollowTheStoredSessions) {
    for (const QSize size : {QSize(1920, 1080), QSize(400, 800)}) {
        SCOPED_TRACE(size.width());
        // Both tables are emptied because each round reuses id 20 and expects its counters to
        // start from 0.
        sql("DELETE FROM sessions");
        sql("DELETE FROM cashier_invoices");
        closedSession(20, 1, 1, QStringLiteral("2025-03-10T08:00:00.000"));
        start(1, 100);
        open(size);
        ASSERT_EQ(counterValue(1), "0");
        // The phone's cards of previous sessions carry no upload pill.
        const bool pills = size.width() > 1000;
        if (pills) {
            ASSERT_EQ(pillOf(named<RowTable>("sessionRow_20")), "Is Not Uploaded");
        }

        // Both marks are written through the local service, as the pill needs the two together.
        // Nothing is clicked or reloaded, so the page has to notice the change itself.
        test::await(local()->setRemoteId(20, 5));
        test::await(local()->markClosedUploaded(20));
        if (pills) {
            ASSERT_TRUE(test::waitUntil([&] { return pillOf(named<RowTable>("sessionRow_20")) == "Is Uploaded"; }))
                << pillOf(named<RowTable>("sessionRow_20")).toStdString();
        }

        sellForCash(25);
        // The counter moves from 0 to 25 while the page stays open; the wait covers the time the
        // change takes to reach it.
        ASSERT_TRUE(test::waitUntil([&] { return counterValue(1) == "25"; })) << counterValue(1).toStdString();
        EXPECT_EQ(counterValue(4), "1");
        host.reset();
        settle();
    }
}

// Ids 60 to 73 start on 10 to 23 March, so the ten newest are 73 down to 64. The open session
// started afterwards must not take a place among them.
TEST_F(ScreensTest, MobilePreviousSessionsShowTheTenNewestWithoutPages) {
    for (int i = 0; i < 14; ++i)
        closedSession(60 + i, 1, 1, QStringLiteral("2025-03-%1T08:00:00.000").arg(10 + i));
    start(1);
    open({400, 800});
    click(named("previousSessionsLink"));
    // The screen can exist before its list has loaded, so the wait asks for both.
    ASSERT_TRUE(test::waitUntil([&] {
        auto* s = nav->findChild<PreviousSessionsScreen*>();
        return s && s->cubit()->is<SessionsAllLoaded>();
    }));
    settle();
    auto* list = nav->findChild<PreviousSessionsScreen*>();
    const auto cards = list->findChildren<PreviousSessionsResultContainer*>();
    ASSERT_EQ(cards.size(), 10);
    EXPECT_EQ(cards.front()->property("sessionId").toLongLong(), 73);
    EXPECT_TRUE(list->findChildren<CustomPagination*>().isEmpty());

    // The card's view entry opens the display of that session.
    QMenu* menu = cards.front()->header()->menuButton()->menu();
    // The action is triggered directly, without popping the menu up.
    menu->findChild<QAction*>("sessionViewAction")->trigger();
    ASSERT_TRUE(
        test::waitUntil([&] { return nav->findChild<DisplaySessionScreen*>() != nullptr; }));
    EXPECT_EQ(nav->findChild<DisplaySessionScreen*>()->session().id, 73);
}

// Builds the screen from a hand-made record, with no row behind it, so what it shows can come only
// from that record.
TEST_F(ScreensTest, DisplayShowsWhatItIsGiven) {
    SessionModel open;
    open.id = 4;
    open.branch.name = "Main";
    open.employee.name = "Sara";
    open.startBalance = Num(10);
    open.startDate = test::local(2025, 3, 5, 9);
    host = std::make_unique<KitHost>();
    host->resize(1920, 1080);
    auto* display = new DisplaySessionScreen(open);
    host->setElement(display);
    host->show();
    settle();
    // Without an end date and an end balance there is no end entry and no counter 8, while counter
    // 7 is there in any case.
    EXPECT_FALSE(named("displaySessionEnd"));
    EXPECT_FALSE(named("sessionCounter8"));
    EXPECT_TRUE(named("sessionCounter7"));
    // With no code set the title falls back to the id, 4; the closed copy below has a code and
    // shows that instead.
    EXPECT_EQ(named<QLabel>("sessionNumberText")->text(), "Session 4");

    SessionModel closed = open;
    closed.code = "CS-7-4";
    closed.endDate = test::local(2025, 3, 5, 17);
    closed.endBalance = Num(99);
    host->setElement(new DisplaySessionScreen(closed));
    settle();
    EXPECT_TRUE(named("displaySessionEnd"));
    EXPECT_TRUE(named("sessionCounter8"));
    EXPECT_EQ(named<QLabel>("sessionNumberText")->text(), "Session CS-7-4");
}

TEST_F(ScreensTest, RowShareAndSaveBuildTheTwoPageReport) {
    const qint64 id = start(1, 5);
    sellForCash(12);
    test::await(repo()->closeSession(*test::await(repo()->getCurrentSession())));
    open();
    auto* row = named<RowTable>(QStringLiteral("sessionRow_%1").arg(id));
    ASSERT_TRUE(row);
    // Only one session has been closed, so the first item is the one sold into above.
    SessionModel s = screen()->cubit()->previousSessions().items.front();
    test::await(screen()->runRowAction(s, ActionTable::share));
    // The file is named after the session's code, and one share hands over one file.
    ASSERT_EQ(share->files, QStringList{QStringLiteral("session_CS-7-%1.pdf").arg(id)});
    EXPECT_EQ(pdfPages(share->bytes.front()), 2);

    // Started without awaiting it, because the test has to go on and look at the preview while it
    // is open.
    detach(screen()->runRowAction(s, ActionTable::save), "test");
    ASSERT_TRUE(test::waitUntil([&] { return dialogOf<PdfPreviewDialog>() != nullptr; }));
    auto* preview = dialogOf<PdfPreviewDialog>();
    QStringList buttons;
    // Buttons that exist but are hidden are skipped, so the check is on what the user can press.
    for (auto* b : preview->buttons())
        if (b->isVisible()) buttons << b->label()->text();
    EXPECT_TRUE(buttons.contains("Share"));
    EXPECT_FALSE(buttons.contains("Print"));
}

}  // namespace

namespace {

// One closed session in each of two branches: filtering by Airport must leave 31 and drop 30.
TEST_F(ScreensTest, TheFilterNarrowsToABranchAndShowsItselfActive) {
    closedSession(30, 1, 1, "2025-03-10T08:00:00.000");
    closedSession(31, 2, 1, "2025-03-11T08:00:00.000");
    open();
    auto* filter = named<PrimaryButton>("sessionsFilter");
    EXPECT_FALSE(filter->property("filterActive").toBool());
    click(filter);
    ASSERT_TRUE(test::waitUntil([&] { return dialogOf<InvoicesFilterDialog>() != nullptr; }));
    auto* dialog = dialogOf<InvoicesFilterDialog>();
    QComboBox* combo = dialog->branchList()->combo();
    // findText gives -1 when the text is missing. The position is looked up because the list may
    // hold entries other than the branches.
    const int airport = combo->findText("Airport");
    ASSERT_GE(airport, 0);
    dialog->branchList()->pick(airport);
    click(dialog->applyButton());
    // The list was already loaded, with two sessions, before the filter was applied. The loaded
    // state alone could pass at once, so the count of 1 is what shows the filtered result has
    // arrived.
    ASSERT_TRUE(test::waitUntil([&] {
        return screen()->cubit()->is<SessionsAllLoaded>() &&
               screen()->cubit()->previousSessions().count == 1;
    }));
    settle();
    EXPECT_EQ(screen()->cubit()->filterBranchId(), 2);
    // The button is looked up again, so the check does not rely on the earlier pointer outliving
    // the reload.
    EXPECT_TRUE(named<PrimaryButton>("sessionsFilter")->property("filterActive").toBool());
    EXPECT_TRUE(named<RowTable>("sessionRow_31"));
    EXPECT_FALSE(named<RowTable>("sessionRow_30"));
}

}  // namespace
