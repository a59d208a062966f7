/*
 * Tests where screens go when they are opened and left. The first tests drive the screen stack of
 * MainDesktopCubit alone; the next ones cover the guard and the shortcut that depend on a session;
 * the last ones check the choice between that stack and the Navigator's pages. Widgets find a
 * shell through the cubit provided on a page, which labelPage does for the name "Shell". The
 * session source, toast sink and window size are global settings, so the fixture takes them back
 * after each test. A push gives a task that ends when its page is popped, so tests detach it or
 * keep it to await the answer.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QCoroTimer>
#include <QSignalSpy>

#include "app/core/i18n/locale_settings.h"
#include "app/core/utils/provider.h"
#include "app/core/widgets/plain_text.h"
#include "app/repository/session_guard.h"
#include "app/core/utils/toasts.h"
#include "app/presentation/cashier_return/widgets/cashier_return_session_guard.h"
#include "app/presentation/main/controller/main_desktop_cubit.h"
#include "app/presentation/main/ui/open_screen.h"
#include "app/navigation/ui/navigation.h"
#include "app/navigation/ui/navigator.h"
#include "app/presentation/sessions/ui/session_invoices.h"
#include "helper/async.h"
#include "helper/layout_tests.h"
#include "support/test_helpers.h"

namespace {

// Makes a new object on each call, so two calls with the same kind give two different stack
// entries.
ScreenDescPtr desc(ScreenKind k) { return std::make_shared<const ScreenDesc>(k); }

// With nothing on the stack the current screen is the home screen, which is not itself an entry.
// The comparison is by pointer, so homeScreen() has to give the same object each time.
TEST(MainDesktopCubit, StartsAtHome) {
    MainDesktopCubit c;
    EXPECT_EQ(c.currentScreen(), homeScreen());
    EXPECT_TRUE(c.screens().isEmpty());
    EXPECT_TRUE(c.is<MainAdminInitial>());
    EXPECT_FALSE(c.isCashierInvoiceScreenSelected() || c.isSalesInvoicesScreenSelected() ||
                 c.isPurchaseInvoicesScreenSelected());
}

// Setting the pointer that is already on top adds no entry but still signals a change: two calls,
// one entry, two signals. Another object of the same kind counts as a new screen and makes the
// stack two high.
TEST(MainDesktopCubit, SetNewScreenComparesByIdentity) {
    MainDesktopCubit c;
    QSignalSpy changed(&c, &Cubit::changed);
    auto products = ScreenDesc::of(ScreenKind::products);
    c.setNewScreen(products);
    c.setNewScreen(products);
    EXPECT_EQ(c.screens().size(), 1);
    EXPECT_EQ(changed.count(), 2);
    c.setNewScreen(desc(ScreenKind::products));
    EXPECT_EQ(c.screens().size(), 2);
}

// The spy starts after the push, so the one signal counted is the total of the reset and of the
// pop on the stack it emptied.
TEST(MainDesktopCubit, ResetThenPopEmitsOnce) {
    MainDesktopCubit c;
    c.setNewScreen(desc(ScreenKind::products));
    QSignalSpy changed(&c, &Cubit::changed);
    c.resetScreens();
    EXPECT_TRUE(c.screens().isEmpty());
    c.popScreen();
    EXPECT_EQ(changed.count(), 1);
}

// From two entries the first pop shows the list again, by identity. The second empties the stack,
// falls back to home and signals once.
TEST(MainDesktopCubit, PopShowsTheEntryBelowOrHome) {
    MainDesktopCubit c;
    auto list = desc(ScreenKind::cashierInvoice);
    c.setNewScreen(list);
    c.setNewScreen(desc(ScreenKind::displayCashierInvoice));
    c.popScreen();
    EXPECT_EQ(c.currentScreen(), list);
    QSignalSpy changed(&c, &Cubit::changed);
    c.popScreen();
    EXPECT_TRUE(c.screens().isEmpty());
    EXPECT_EQ(c.currentScreen(), homeScreen());
    EXPECT_EQ(changed.count(), 1);
}

// Sales invoices stay selected with three screens above them and not with four. For the cashier
// the kind of the screen above matters as well: a return keeps the selection, while products at
// the same depth end it.
TEST(MainDesktopCubit, SelectionLooksAtTheNearEntries) {
    MainDesktopCubit sales;
    sales.setNewScreen(desc(ScreenKind::salesInvoices));
    for (int i = 0; i < 3; ++i) sales.setNewScreen(desc(ScreenKind::products));
    EXPECT_TRUE(sales.isSalesInvoicesScreenSelected());
    sales.setNewScreen(desc(ScreenKind::products));
    EXPECT_FALSE(sales.isSalesInvoicesScreenSelected());

    MainDesktopCubit cashier;
    cashier.setNewScreen(desc(ScreenKind::cashierInvoice));
    cashier.setNewScreen(desc(ScreenKind::cashierReturnInvoice));
    EXPECT_TRUE(cashier.isCashierInvoiceScreenSelected());
    cashier.popScreen();
    cashier.setNewScreen(desc(ScreenKind::products));
    EXPECT_FALSE(cashier.isCashierInvoiceScreenSelected());

    MainDesktopCubit purchases;
    purchases.setNewScreen(desc(ScreenKind::purchaseInvoices));
    purchases.setNewScreen(desc(ScreenKind::displayPurchaseInvoice));
    EXPECT_TRUE(purchases.isPurchaseInvoicesScreenSelected());
}

// ---- Session guard and shortcut --------------------------------------------

class FakeSessions : public ActiveSessionSource {
public:
    // Read after the pause in hasActiveSession, so a value set right after a guard is made still
    // counts.
    bool active = false;
    std::optional<SessionModel> current;
    // Lets a test prove that no lookup was made.
    int currentLookups = 0;
    // Answers after a turn of the event loop, as the database would.
    QCoro::Task<bool> hasActiveSession() override {
        co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        co_return active;
    }
    // Answers without suspending, unlike hasActiveSession.
    QCoro::Task<std::optional<SessionModel>> getCurrentSession() override {
        ++currentLookups;
        co_return current;
    }
};

// Collects toasts in place of showing them. The sink holds a pointer to this object, so it must
// stay where it was built, and the destructor removes the sink before the list goes.
struct ToastRecorder {
    QList<QPair<ToastKind, QString>> shown;
    ToastRecorder() {
        setToastSink([this](ToastKind k, const QString& s) { shown.append({k, s}); });
    }
    ~ToastRecorder() { setToastSink(nullptr); }
};

// Gives each test a fresh session source with no session, and English texts because a warning is
// compared word for word.
class SessionNavigation : public ::testing::Test {
protected:
    void SetUp() override {
        test::await(LocaleSettings::setLocale(AppLocale::en));
        sessions = std::make_shared<FakeSessions>();
        setActiveSessionSource(sessions);
    }
    // Only some tests set a window size, but it is cleared after all of them so that a phone or
    // desktop size cannot reach a later test.
    void TearDown() override {
        setActiveSessionSource(nullptr);
        setLayoutWindowSizeSource(nullptr);
    }
    std::shared_ptr<FakeSessions> sessions;
    ToastRecorder toasts;
};

// The page builder handed to each Navigator. The page shows its route's name, and only "Shell"
// carries a cubit of its own.
QWidget* labelPage(const PageRoute& route) {
    auto* page = new PlainLabel(route.name);
    if (route.name == "Shell") provide(page, std::make_shared<MainDesktopCubit>());
    return page;
}

// A route with nothing but a name, which is what labelPage goes by.
PageRoute named(const QString& name) { return PageRoute{name, nullptr, {}, {}}; }

// The fake answers after a pause, so the guard is still checking right after construction. The
// content is built once, when the answer is in.
TEST_F(SessionNavigation, GuardShowsTheChildWithAnOpenSession) {
    sessions->active = true;
    int built = 0;
    CashierReturnSessionGuard guard([&] {
        ++built;
        return new PlainLabel("content");
    });
    EXPECT_TRUE(guard.isChecking());
    ASSERT_TRUE(test::waitUntil([&] { return !guard.isChecking(); }));
    EXPECT_TRUE(guard.isSessionActive());
    EXPECT_EQ(built, 1);
    EXPECT_TRUE(toasts.shown.isEmpty());
}

// Leaving pops the page the guard sits on, so the test waits on the navigator's page count and not
// on the guard. Of "A" and "Return" only "A" remains, the content was never built and one warning
// was shown.
TEST_F(SessionNavigation, GuardWithoutSessionWarnsAndLeaves) {
    Navigator nav(labelPage);
    detach(nav.push(named("A")), "test");
    detach(nav.push(named("Return")), "test");
    int built = 0;
    auto* guard = new CashierReturnSessionGuard([&] {
        ++built;
        return new PlainLabel;
    }, nav.topPage());
    QSignalSpy checked(guard, &CashierReturnSessionGuard::checked);
    ASSERT_TRUE(test::waitUntil([&] { return nav.pageCount() == 1; }));
    EXPECT_EQ(built, 0);
    ASSERT_EQ(toasts.shown.size(), 1);
    EXPECT_EQ(toasts.shown[0].first, ToastKind::warning);
    EXPECT_EQ(toasts.shown[0].second, "No active session, please start a new session.");
}

// Here the page has a shell and no Navigator, so leaving takes the top entry off the shell's
// stack: two entries become one, the cashier invoice.
TEST_F(SessionNavigation, GuardOnDesktopPopsTheShellStack) {
    QWidget shellPage;
    auto shell = std::make_shared<MainDesktopCubit>();
    provide(&shellPage, shell);
    shell->setNewScreen(desc(ScreenKind::cashierInvoice));
    shell->setNewScreen(desc(ScreenKind::cashierReturnInvoice));
    new CashierReturnSessionGuard([] { return new PlainLabel; }, &shellPage);
    ASSERT_TRUE(test::waitUntil([&] { return shell->screens().size() == 1; }));
    EXPECT_EQ(shell->currentScreen()->kind, ScreenKind::cashierInvoice);
}

TEST_F(SessionNavigation, GuardDestroyedBeforeTheAnswerDoesNothing) {
    sessions->active = true;
    int built = 0;
    auto* guard = new CashierReturnSessionGuard([&] {
        ++built;
        return new PlainLabel;
    });
    delete guard;
    // Longer than the fake's 1 ms pause, so the answer falls due while the guard is already gone.
    // A builder call would show in the count.
    QTest::qWait(20);
    EXPECT_EQ(built, 0);
}

TEST_F(SessionNavigation, ShortcutWithAGivenSessionNeedsNoLookup) {
    setLayoutWindowSizeSource([] { return QSize(400, 800); });
    Navigator nav(labelPage);
    detach(nav.push(named("A")), "test");
    SessionModel closed;
    closed.id = 17;
    // Detached and not awaited: the page must be there as soon as the call returns, without a turn
    // of the event loop.
    detach(openSessionCashierInvoices(nav.topPage(), closed), "test");
    ASSERT_EQ(nav.pageCount(), 2);
    EXPECT_EQ(sessions->currentLookups, 0);
    auto* args = nav.topRoute()->argsAs<CashierInvoiceRouteArgs>();
    ASSERT_TRUE(args);
    // The given session travels as sessionId, and the separate filter stays empty.
    EXPECT_EQ(args->sessionId, 17);
    EXPECT_FALSE(args->sessionFilter.has_value());
}

// No session is given and the source has none, so the lookup ends in one warning and no page is
// pushed.
TEST_F(SessionNavigation, ShortcutWithoutSessionOnlyWarns) {
    setLayoutWindowSizeSource([] { return QSize(400, 800); });
    Navigator nav(labelPage);
    detach(nav.push(named("A")), "test");
    test::await(openSessionCashierInvoices(nav.topPage()));
    EXPECT_EQ(nav.pageCount(), 1);
    EXPECT_EQ(toasts.shown.size(), 1);
}

// Called from the third page, the shortcut pops "Checkout" and "Cashier" and opens the invoices in
// the shell below. The session comes from the lookup, so its id 5 must arrive in the screen's
// description.
TEST_F(SessionNavigation, ShortcutFromAboveTheShellGoesBackToIt) {
    setLayoutWindowSizeSource([] { return QSize(1920, 1080); });
    sessions->current = SessionModel{};
    sessions->current->id = 5;
    Navigator nav(labelPage);
    detach(nav.push(named("Shell")), "test");
    // Kept now, because topPage() gives another page after the next push.
    QWidget* shellPage = nav.topPage();
    detach(nav.push(named("Cashier")), "test");
    detach(nav.push(named("Checkout")), "test");
    test::await(openSessionCashierInvoices(nav.topPage()));
    EXPECT_EQ(nav.pageCount(), 1);
    auto shell = lookup<MainDesktopCubit>(shellPage);
    ASSERT_TRUE(shell);
    auto* d = dynamic_cast<const CashierInvoiceScreenDesc*>(shell->currentScreen().get());
    ASSERT_TRUE(d);
    EXPECT_EQ(d->sessionId, 5);
}

// ---- Shell or route ---------------------------------------------------------

// Where a screen opened (or left) from a page goes: the shell's stack only
// when asked for the desktop and a shell holds the page, else the route.
struct ShellOrRouteCase {
    const char* name;
    // Handed as it is to openScreen and closeScreen.
    bool desktop;
    bool insideShell;
    // The expected result, true only where both flags above are true.
    bool shellTakesIt;
};

// Starts each case with two pages, the upper one with or without a shell. The tests count from
// there: three pages mean a route was pushed.
class ShellOrRoute : public ::testing::TestWithParam<ShellOrRouteCase> {
protected:
    void SetUp() override {
        detach(nav.push(named("Base")), "test");
        detach(nav.push(named(GetParam().insideShell ? "Shell" : "Page")), "test");
        page = nav.topPage();
        shell = lookup<MainDesktopCubit>(page);
        // A known top entry, so a test can tell whether the shell's stack was touched.
        if (shell) shell->setNewScreen(desc(ScreenKind::salesInvoices));
        // A widget deep inside the page, as a screen's button would be.
        context = new QWidget(new QWidget(page));
    }
    Navigator nav{labelPage};
    QWidget* page = nullptr;
    QWidget* context = nullptr;
    // Null in the cases without a shell.
    std::shared_ptr<MainDesktopCubit> shell;
};

// In the shell the task ends with no result, as no page is there to answer. As a route the task
// stays open until the page is popped and then gives the popped value, here true.
TEST_P(ShellOrRoute, OpenScreenGoesToOneOfTheTwoStacks) {
    const ShellOrRouteCase& c = GetParam();
    auto screen = desc(ScreenKind::displaySalesInvoice);
    auto opened = openScreen(context, c.desktop, screen, named("Display"));
    if (c.shellTakesIt) {
        EXPECT_EQ(shell->currentScreen(), screen);
        EXPECT_EQ(nav.pageCount(), 2);
        EXPECT_EQ(test::await(std::move(opened)), std::nullopt);
        return;
    }
    if (shell) {
        EXPECT_EQ(shell->currentScreen()->kind, ScreenKind::salesInvoices);
    }
    ASSERT_EQ(nav.pageCount(), 3);
    EXPECT_EQ(nav.topRoute()->name, "Display");
    nav.pop(QVariant(true));
    const std::optional<QVariant> result = test::await(std::move(opened));
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->toBool());
}

// Closing takes an entry off the shell's stack or pops the route, by the same rule as opening.
// Only the route carries the value 7 back to the waiting push.
TEST_P(ShellOrRoute, CloseScreenLeavesTheSameWay) {
    const ShellOrRouteCase& c = GetParam();
    auto popped = nav.push(named("Waiting"));
    // The closing widget sits on the page that waits for its answer.
    QWidget* top = new QWidget(nav.topPage());
    // The waiting page has no shell of its own, so the lookup from the closing widget needs the
    // shared one here.
    if (shell) provide(nav.topPage(), shell);
    closeScreen(top, c.desktop, QVariant(7));
    if (c.shellTakesIt) {
        // The shell's only entry is gone, so home shows while all three pages stay. The plain pop
        // below then ends the waiting push without a value.
        EXPECT_EQ(shell->currentScreen(), homeScreen());
        EXPECT_EQ(nav.pageCount(), 3);
        nav.pop();
        EXPECT_EQ(test::await(std::move(popped)), std::nullopt);
        return;
    }
    if (shell) {
        EXPECT_EQ(shell->currentScreen()->kind, ScreenKind::salesInvoices);
    }
    EXPECT_EQ(nav.pageCount(), 2);
    const std::optional<QVariant> result = test::await(std::move(popped));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->toInt(), 7);
}

// All four combinations of the two flags. The names become part of the test names, so they must be
// unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, ShellOrRoute,
    ::testing::Values(ShellOrRouteCase{"DesktopInShell", true, true, true},
                      ShellOrRouteCase{"PhoneInShell", false, true, false},
                      ShellOrRouteCase{"DesktopOnAPageOfItsOwn", true, false, false},
                      ShellOrRouteCase{"PhoneOnAPageOfItsOwn", false, false, false}),
    [](const ::testing::TestParamInfo<ShellOrRouteCase>& info) { return std::string(info.param.name); });

}  // namespace
