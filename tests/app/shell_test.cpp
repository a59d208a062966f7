#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMap>
#include <QPushButton>
#include <QSet>
#include <QSignalSpy>
#include <QTest>

#include "app/core/utils/cubit.h"
#include "app/core/utils/provider.h"
#include "app/core/widgets/dialog_host.h"
#include "app/core/widgets/plain_text.h"
#include "app/core/widgets/toast_layer.h"
#include "app/navigation/routes.h"
#include "app/ui/app_router.h"
#include "app/navigation/ui/navigator.h"
#include "app/navigation/ui/own_controller_page.h"
#include "app/ui/app_root.h"
#include "app/ui/bootstrap_widget.h"
#include "helper/async.h"
#include "platform/window_frame.h"
#include "support/log_capture.h"
#include "support/test_helpers.h"

namespace {

// ---- Start-up --------------------------------------------------------------

struct Recorder {
    // Names of the steps in the order their bodies began, including one that then throws.
    QStringList ran;
    // The returned step captures this, so the Recorder must outlive the widget that runs it. The
    // name is appended before the throw, which is why a failing step still counts in ran.
    BootstrapStep step(const QString& name, bool fail = false) {
        return {name, [this, name, fail]() -> QCoro::Task<void> {
                    ran << name;
                    if (fail) throw std::runtime_error("boom");
                    co_return;
                }};
    }
};

// Steps are numbered from 1, so the default failing = 0 matches none of them and all seven
// succeed.
QList<BootstrapStep> sevenSteps(Recorder& r, int failing = 0) {
    QList<BootstrapStep> steps;
    for (int i = 1; i <= 7; ++i) steps << r.step(QString::number(i), i == failing);
    return steps;
}

TEST(Bootstrap, ShowsLoadingThenRoot) {
    Recorder r;
    BootstrapWidget w(sevenSteps(r), [] { return new PlainLabel(QStringLiteral("root")); });
    w.resize(1366, 768);
    w.show();
    // Nothing has been started yet: the loading page must already be current before initialize is
    // called.
    EXPECT_EQ(w.currentWidget(), w.loadingPage());
    auto* logo = w.loadingPage()->findChild<QLabel*>(QStringLiteral("bootstrapLogo"));
    ASSERT_TRUE(logo);
    EXPECT_EQ(logo->size(), QSize(96, 96));
    EXPECT_FALSE(logo->pixmap().isNull());
    const QImage shot = w.grab().toImage();
    // QImage::pixel returns 0xAARRGGBB, so this expects an opaque colour with red 0x0E, green 0x25
    // and blue 0x32, sampled near the top left corner.
    EXPECT_EQ(shot.pixel(5, 5), 0xFF0E2532u);
    bool hasName = false;
    for (auto* l : w.loadingPage()->findChildren<QLabel*>()) hasName |= l->text() == "Tovan Cashier";
    EXPECT_TRUE(hasName);

    // Connected before initialize, because a finished signal emitted earlier than the spy would be
    // missed.
    QSignalSpy done(&w, &BootstrapWidget::finished);
    w.initialize();
    ASSERT_TRUE(test::waitUntil([&] { return done.count() == 1; }));
    EXPECT_TRUE(done[0][0].toBool());
    EXPECT_EQ(w.currentWidget(), w.root());
    EXPECT_EQ(r.ran.join(','), "1,2,3,4,5,6,7");
}

TEST(Bootstrap, StartupStepsInOrder) {
    QStringList names;
    // The callable handed in returns null, since the test reads only the names and runs no step.
    for (const auto& step : startupSteps([] { return nullptr; })) names << step.name;
    // Joining the names pins both the set and the order: a step added, dropped or moved changes
    // the text.
    EXPECT_EQ(names.join(','),
              "Prefs.init,setInitialLang,prepareSqliteEngine,setupDependencies,"
              "ConfigRepository.init,LocalServer.bootstrap,setScreenSize");
}

// The parameter is the number, counted from 1, of the step that throws.
class BootstrapFailure : public ::testing::TestWithParam<int> {};

TEST_P(BootstrapFailure, StopsAndShowsTheError) {
    Recorder r;
    // Counts calls of the root factory, to show that a failed start never builds the root page.
    int builtRoots = 0;
    BootstrapWidget w(sevenSteps(r, GetParam()), [&] {
        ++builtRoots;
        return new PlainLabel;
    });
    QSignalSpy done(&w, &BootstrapWidget::finished);
    w.initialize();
    ASSERT_TRUE(test::waitUntil([&] { return done.count() == 1; }));
    // With step 4 failing, steps 1 to 3 finish and 4 records itself before it throws, so ran holds
    // four names and 5 to 7 never start.
    EXPECT_EQ(r.ran.size(), GetParam());
    EXPECT_EQ(w.currentWidget(), w.errorPage());
    // The error page shows a fixed sentence, then the exception's what() text on a second line.
    EXPECT_EQ(w.errorText(), QStringLiteral("تعذّر تشغيل التطبيق.\nboom"));
    EXPECT_EQ(builtRoots, 0);
}

INSTANTIATE_TEST_SUITE_P(Steps, BootstrapFailure, ::testing::Values(1, 4, 6));

// Reports the work area a test gives it and records what it is told to apply. The fields start
// empty, so one that is still empty afterwards shows that its setter was not called.
class FakeFrame : public WindowFrame {
public:
    std::optional<QRect> area;
    std::optional<QRect> frame;
    std::optional<QSize> min, max;
    std::optional<QRect> workArea() const override { return area; }
    void setFrame(const QRect& f) override { frame = f; }
    void setMinimumSize(const QSize& s) override { min = s; }
    void setMaximumSize(const QSize& s) override { max = s; }
};

TEST(ScreenSize, FitsTheWorkArea) {
    FakeFrame f;
    f.area = QRect(0, 0, 1920, 1040);
    setScreenSize(f);
    EXPECT_EQ(f.frame, QRect(0, 0, 1920, 1040));
    EXPECT_EQ(f.min, QSize(1024, 600));
    EXPECT_EQ(f.max, QSize(1920, 1040));

    // The minimum of 1024 by 600 is cut to the work area on each axis separately: in a 1000 by 700
    // area the width drops to 1000 while the height stays 600.
    FakeFrame small;
    small.area = QRect(0, 0, 1000, 700);
    setScreenSize(small);
    EXPECT_EQ(small.min, QSize(1000, 600));
    EXPECT_EQ(small.max, QSize(1000, 700));
}

TEST(ScreenSize, LeavesTinyOrMissingAreasAlone) {
    // One area is too narrow, one too low and one is absent. None of them may lead to a call of
    // any setter.
    for (auto area : {std::optional<QRect>(QRect(0, 0, 100, 900)),
                      std::optional<QRect>(QRect(0, 0, 900, 100)), std::optional<QRect>()}) {
        FakeFrame f;
        f.area = area;
        setScreenSize(f);
        EXPECT_FALSE(f.frame || f.min || f.max);
    }
}

// ---- Guarded zone ----------------------------------------------------------


TEST(GuardedZone, ThrowingSlotIsLoggedAndTheNextEventHandled) {
    test::LogCapture log;
    QPushButton button;
    int clicks = 0;
    QObject::connect(&button, &QPushButton::clicked, [&] {
        // Only the first click throws. The second must still reach the slot, so clicks ends at 2
        // only if the exception was stopped between the two events.
        if (++clicks == 1) throw std::runtime_error("slot failed");
    });
    button.show();
    QTest::mouseClick(&button, Qt::LeftButton);
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(clicks, 2);
    EXPECT_TRUE(log.has("Main Error: "));
}

// ---- Navigation ------------------------------------------------------------

class CountingCubit : public Cubit {
public:
    // Static because testPage creates the controllers out of the test's reach. The counts last for
    // the whole process, so a test that reads them sets them to zero first.
    static inline int made = 0, closedCount = 0;
    CountingCubit() { ++made; }
    // Counts, then hands on to the base class so that its own closing still takes place.
    void close() override {
        ++closedCount;
        Cubit::close();
    }
};

struct TestArgs : ArgsRecord<TestArgs> {
    static constexpr const char* kName = "TestArgs";
    std::optional<QString> key;
    int value = 0;
    auto fields() const {
        return std::tuple{ArgField<std::optional<QString>>{"key", key}, ArgField<int>{"value", value}};
    }
};

// The page factory given to the navigators here. A route named Needs throws unless it carries a
// TestArgs record, Own gets a page with a controller of its own, and other names give a label that
// bears the route's name as text and object name.
QWidget* testPage(const PageRoute& route) {
    if (route.name == "Needs") {
        if (!route.argsAs<TestArgs>()) throw RouteError("Missing required parameter: TestArgs");
    }
    if (route.name == "Own") {
        // A fresh controller is made for each page built, so made rises by one with every push of
        // Own.
        return new OwnControllerPage<CountingCubit>(
            std::make_shared<CountingCubit>(), nullptr,
            [](std::shared_ptr<CountingCubit>) { return new PlainLabel; });
    }
    auto* page = new PlainLabel(route.name);
    page->setObjectName(route.name);
    return page;
}

// Carries no argument record, so pushing Needs this way makes testPage throw.
PageRoute shellTestNamed(const QString& name) { return PageRoute{name, nullptr, {}, {}}; }

TEST(Navigator, PushCompletesWithThePoppedValue) {
    Navigator nav(testPage);
    // The task of a push completes when its page is popped, and A stays to the end, so it is
    // detached instead of awaited.
    detach(nav.push(shellTestNamed("A")), "test");
    // The outer optional tells whether the push has completed, the inner one whether the pop
    // brought a value. pop(42) fills both; a bare pop fills the outer and leaves the inner empty.
    std::optional<std::optional<QVariant>> result;
    auto waiter = [&]() -> QCoro::Task<> { result = co_await nav.push(shellTestNamed("B")); };
    detach(waiter(), "test");
    EXPECT_EQ(nav.pageCount(), 2);
    nav.pop(QVariant(42));
    ASSERT_TRUE(test::waitUntil([&] { return result.has_value(); }));
    EXPECT_EQ(result->value_or(QVariant()).toInt(), 42);

    // Without this reset the wait below would be met at once by the earlier 42. Calling waiter
    // again pushes a second B.
    result.reset();
    detach(waiter(), "test");
    nav.pop();
    ASSERT_TRUE(test::waitUntil([&] { return result.has_value(); }));
    EXPECT_FALSE(result->has_value());
    // The last page is never popped.
    nav.pop();
    EXPECT_EQ(nav.pageCount(), 1);
}

TEST(Navigator, PushAndPopAllLeavesOnePage) {
    Navigator nav(testPage);
    for (auto n : {"A", "B", "C"}) detach(nav.push(shellTestNamed(n)), "test");
    // Three pages are on the stack here; all of them go and D takes their place, so the count
    // falls from 3 to 1.
    detach(nav.pushAndPopAll(shellTestNamed("D")), "test");
    EXPECT_EQ(nav.pageCount(), 1);
    EXPECT_EQ(nav.topRoute()->name, "D");
}

TEST(Navigator, MissingRecordFailsAndAddsNoPage) {
    Navigator nav(testPage);
    detach(nav.push(shellTestNamed("A")), "test");
    // The exception thrown while the page is built comes out of the awaited task, and the stack
    // keeps only A.
    EXPECT_THROW(test::await(nav.push(shellTestNamed("Needs"))), RouteError);
    EXPECT_EQ(nav.pageCount(), 1);
    // The new page has to be built before the old ones are removed: in the other order this
    // failure would leave no page at all.
    EXPECT_THROW(test::await(nav.pushAndPopAll(shellTestNamed("Needs"))), RouteError);
    EXPECT_EQ(nav.pageCount(), 1);
}

TEST(Navigator, OwnControllerPagesMakeAndCloseTheirController) {
    CountingCubit::made = CountingCubit::closedCount = 0;
    Navigator nav(testPage);
    detach(nav.push(shellTestNamed("A")), "test");
    detach(nav.push(shellTestNamed("Own")), "test");
    nav.pop();
    // The page goes, and closes its controller, once the event loop turns.
    EXPECT_TRUE(test::waitUntil([] { return CountingCubit::closedCount == 1; }));
    detach(nav.push(shellTestNamed("Own")), "test");
    // The second push makes a new controller instead of reusing the closed one, and the new one is
    // still open, so 2 were made and 1 closed.
    EXPECT_EQ(CountingCubit::made, 2);
    EXPECT_EQ(CountingCubit::closedCount, 1);
    // The controller can be found from the page widget itself, which is how content inside the
    // page would reach it.
    ASSERT_TRUE(lookup<CountingCubit>(nav.topPage()));
}

TEST(Navigator, PopClosesADialogFirst) {
    QWidget window;
    window.resize(800, 600);
    auto* nav = new Navigator(testPage, &window);
    auto* host = new DialogHost(&window);
    nav->setDialogHost(host);
    detach(nav->push(shellTestNamed("A")), "test");
    // A lone page cannot be popped. Once the dialog opens canPop turns true, although the page
    // count is still 1.
    EXPECT_FALSE(nav->canPop());
    std::optional<std::optional<QVariant>> result;
    auto open = [&]() -> QCoro::Task<> { result = co_await host->show(new PlainLabel("dialog")); };
    detach(open(), "test");
    EXPECT_TRUE(nav->canPop());
    // The value goes to the coroutine awaiting the dialog, not to the push of A, and the page
    // stays.
    nav->pop(QVariant("ok"));
    ASSERT_TRUE(test::waitUntil([&] { return result.has_value(); }));
    EXPECT_EQ(result->value().toString(), "ok");
    EXPECT_EQ(nav->pageCount(), 1);
    EXPECT_FALSE(host->hasDialog());
}

// Has no members and no comparison, so two shared pointers to it are equal only when they point to
// the same object.
struct Table {};
struct WaiterArgs : ArgsRecord<WaiterArgs> {
    static constexpr const char* kName = "WaiterOrderRouteArgs";
    std::optional<QString> key;
    std::shared_ptr<Table> table;
    qint64 branchId = 0, waiterEmployeeId = 0;
    auto fields() const {
        return std::tuple{ArgField<std::optional<QString>>{"key", key},
                          ArgField<std::shared_ptr<Table>>{"table", table},
                          ArgField<qint64>{"branchId", branchId},
                          ArgField<qint64>{"waiterEmployeeId", waiterEmployeeId}};
    }
};

TEST(RouteArgs, TextEqualityAndHash) {
    CashierInvoiceRouteArgs a;
    a.sessionFilter = "abc";
    // An unset optional is printed as null and a set text appears without quotes, with the fields
    // in a fixed order.
    EXPECT_EQ(a.toString(), "CashierInvoiceRouteArgs{key: null, sessionFilter: abc, sessionId: null}");

    auto table = std::make_shared<Table>();
    WaiterArgs x, y, z;
    // x and y share one Table and z has its own, while the numbers set below are the same in all
    // three. The pointer alone therefore makes x and z differ.
    x.table = y.table = table;
    z.table = std::make_shared<Table>();
    for (auto* w : {&x, &y, &z}) w->branchId = 3, w->waiterEmployeeId = 7;
    EXPECT_TRUE(x == y);
    // Equal records must have equal hashes. Nothing is asked of the hash of z, because unequal
    // records may collide.
    EXPECT_EQ(x.hash(), y.hash());
    EXPECT_FALSE(x == z);
}

TEST(RouteArgs, ProductIdRules) {
    // The lenient form accepts a number or its text and gives an empty optional for a missing or
    // non-numeric value. The strict form throws in both of those cases and quotes the value it
    // could not read.
    EXPECT_EQ(lenientProductId({{"productId", 12}}), 12);
    EXPECT_EQ(lenientProductId({{"productId", "12"}}), 12);
    EXPECT_EQ(lenientProductId({{"productId", "x"}}), std::nullopt);
    EXPECT_EQ(lenientProductId({}), std::nullopt);
    EXPECT_EQ(strictProductId({{"productId", "12"}}), 12);
    try {
        strictProductId({{"productId", "x"}});
        // Reached only if nothing was thrown. FAIL records the failure and returns, so the catch
        // below cannot hide it.
        FAIL();
    } catch (const RouteError& e) {
        EXPECT_STREQ(e.what(), "Failed to parse [int] productId value from x");
    }
    EXPECT_THROW(strictProductId({}), RouteError);
}

// Features add their routes from their own folders; a number or a name taken
// twice would open the wrong screen.
TEST(RouteTable, NumbersAndNamesAreTakenOnceAndOnlyTheSplashIsInitial) {
    const QList<RouteEntry>& table = AppRouter::routes();
    ASSERT_FALSE(table.isEmpty());
    EXPECT_EQ(table.first().number, 1);
    EXPECT_EQ(table.first().name, "SplashRoute");
    QMap<int, QString> byNumber;
    QSet<QString> names;
    for (const RouteEntry& entry : table) {
        // Checked before the insert, since QMap::insert silently replaces the value of a key that
        // is already there.
        EXPECT_FALSE(byNumber.contains(entry.number)) << entry.number;
        EXPECT_FALSE(names.contains(entry.name)) << entry.name.toStdString();
        // Comparing the two booleans checks both directions: route 1 must be initial and no other
        // route may be.
        EXPECT_EQ(entry.isInitial, entry.number == 1) << entry.name.toStdString();
        byNumber.insert(entry.number, entry.name);
        names.insert(entry.name);
    }
    EXPECT_EQ(byNumber.value(46), "NotificationsRoute");
}

// Registered, but with no screen behind it: building it fails as a route the
// table does not know would, with or without its record.
TEST(RouteTable, TheNotificationsRouteHasNoPage) {
    // The first route has no record and the second has an empty one; both must fail alike.
    for (const PageRoute& route :
         {PageRoute(NotificationsRoute()), PageRoute(NotificationsRoute(NotificationsRouteArgs{}))}) {
        try {
            // The throw happens before delete has a pointer. If a page does come back it is freed
            // here and the next line records the failure.
            delete AppRouter::buildPage(route);
            ADD_FAILURE() << "a page was built";
        } catch (const RouteError& e) {
            EXPECT_STREQ(e.what(), "No page for route NotificationsRoute");
        }
    }
    EXPECT_EQ(NotificationsRouteArgs{}.toString(), "NotificationsRouteArgs{key: null}");
}

// ---- Toasts and dialogs ----------------------------------------------------

TEST(Toasts, BoxWidthFollowsTheLayout) {
    // The narrow layouts use the full width less 12 on either side: 1300 - 24 = 1276 and 400 - 24
    // = 376. At 1920 the box is 480 wide, a quarter of the window.
    EXPECT_EQ(toastWidthFor(QSize(1300, 800)), 1276);
    EXPECT_EQ(toastWidthFor(QSize(1920, 1080)), 480);
    EXPECT_EQ(toastWidthFor(QSize(400, 800)), 376);
}

TEST(Toasts, NewestReplacesAndSitsAtTheEndEdge) {
    QWidget window;
    window.resize(1920, 1080);
    ToastLayer layer(&window);
    window.show();
    setSuccessMassage("first");
    // A QPointer turns null when its widget is destroyed, so the wait below proves that the first
    // box is deleted and not merely hidden.
    QPointer<QWidget> first = layer.current();
    setErrorMassage("second");
    EXPECT_TRUE(test::waitUntil([&] { return first.isNull(); }));
    ASSERT_TRUE(layer.current());
    EXPECT_EQ(layer.current()->findChild<QLabel*>("toastText")->text(), "second");
    EXPECT_EQ(layer.current()->width(), 480);
    // QRect::right() and bottom() are one less than position plus size. With a margin of 12 the
    // box therefore ends at 1920 - 12 - 1 = 1907 across and 1080 - 12 - 1 = 1067 down.
    EXPECT_EQ(layer.current()->geometry().right(), 1920 - 12 - 1);
    EXPECT_EQ(layer.current()->geometry().bottom(), 1080 - 12 - 1);

    // In a right-to-left layout the end edge is the left one, so the same margin shows up as x =
    // 12.
    window.setLayoutDirection(Qt::RightToLeft);
    setWarningMassage("third");
    EXPECT_EQ(layer.current()->x(), 12);
}

TEST(Toasts, FillColourTimerAndWrapping) {
    QWidget window;
    window.resize(1920, 1080);
    ToastLayer layer(&window);
    window.show();
    EXPECT_EQ(layer.displayDuration(), 4000);
    const QList<QPair<void (*)(const QString&), quint32>> kinds{
        {setSuccessMassage, 0xFF10B981}, {setWarningMassage, 0xFFF88F2D}, {setErrorMassage, 0xFFE92727}};
    for (const auto& [show, colour] : kinds) {
        show("x");
        const QImage box = layer.current()->grab().toImage();
        // Taken 6 pixels in from the right edge at half height. The comparison is exact, alpha
        // included, so a translucent or blended fill would fail.
        EXPECT_EQ(box.pixel(box.width() - 6, box.height() / 2), colour);
    }
    // The last box of the loop still holds the single x, so this is the height of one line. The
    // 400 characters that follow must add height and leave the width at 480.
    const int oneLine = layer.current()->height();
    setErrorMassage(QString("a very long message ").repeated(20));
    EXPECT_GT(layer.current()->height(), oneLine);
    EXPECT_EQ(layer.current()->width(), 480);

    // Set before the next toast is shown, so that the short time applies to it.
    layer.setDisplayDuration(30);
    setSuccessMassage("short-lived");
    EXPECT_TRUE(test::waitUntil([&] { return layer.current() == nullptr; }, 2000));
}

// An error or a warning (a red snack bar too) keeps its time against a
// success or a snack bar of another colour, which waits and then shows; of
// several waiting, the newest. An error still replaces a success at once.
TEST(Toasts, ErrorsAndWarningsAreNotWipedBySuccesses) {
    // A snack bar shown without a colour is the red kind, which keeps its time as an error does.
    const auto red = [](const char* text) { showCustomSnackBar(text); };
    // This QColor constructor ignores the alpha byte, so the colour is opaque although the number
    // has none.
    const auto green = [](const char* text) { showCustomSnackBar(text, QColor(0x10b981)); };
    struct Case {
        const char* name;
        std::function<void()> show;
        QString shown;  // at once after the last one was asked for
        QString next;   // once that one's time is up
    };
    // An empty next means that nothing was waiting, so the layer has to become empty when the
    // shown toast's time is up.
    const QList<Case> cases{
        {"error, success", [] { setErrorMassage("failed"); setSuccessMassage("done"); }, "failed", "done"},
        {"warning, success", [] { setWarningMassage("careful"); setSuccessMassage("done"); }, "careful", "done"},
        {"red bar, success", [&] { red("offline"); setSuccessMassage("done"); }, "offline", "done"},
        {"error, green bar", [&] { setErrorMassage("failed"); green("saved"); }, "failed", "saved"},
        {"error, two successes", [] { setErrorMassage("failed"); setSuccessMassage("one"); setSuccessMassage("two"); },
         "failed", "two"},
        {"success, error", [] { setSuccessMassage("done"); setErrorMassage("failed"); }, "failed", ""},
        {"error, warning", [] { setErrorMassage("failed"); setWarningMassage("careful"); }, "careful", ""},
        {"success, success", [] { setSuccessMassage("one"); setSuccessMassage("two"); }, "two", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        window.resize(1920, 1080);
        ToastLayer layer(&window);
        // Long enough to read the first text before it goes, and short enough for two toasts to
        // run out well within the waits below.
        layer.setDisplayDuration(300);
        window.show();
        // Gives an empty text when there is no current box or the layer is hidden, so that
        // "nothing shown" can be compared like any other text.
        auto shown = [&layer]() -> QString {
            if (!layer.current() || !layer.isVisible()) return {};
            const auto labels = layer.current()->findChildren<QLabel*>();
            return labels.isEmpty() ? QString() : labels.front()->text();
        };
        c.show();
        EXPECT_EQ(shown(), c.shown);
        // Waits for any change and only then compares the text, so a wrong successor is reported
        // by what it says instead of by a timeout.
        EXPECT_TRUE(test::waitUntil([&] { return shown() != c.shown; }, 3000)) << shown().toStdString();
        EXPECT_EQ(shown(), c.next);
        if (!c.next.isEmpty()) {
            EXPECT_TRUE(test::waitUntil([&] { return shown().isEmpty(); }, 3000)) << shown().toStdString();
        }
    }
}

TEST(Dialogs, ListDialogHeightAndCustomWidth) {
    QWidget window;
    window.resize(1920, 1000);
    auto* host = new DialogHost(&window);
    window.show();
    detach(showListDialog({new PlainLabel("a"), new PlainLabel("b")}), "test");
    QWidget* shortList = host->topPanel();
    ASSERT_TRUE(shortList);
    EXPECT_LT(shortList->height(), 200);
    // Half of the window's 1920.
    EXPECT_EQ(shortList->width(), 960);
    host->closeTop();

    QList<QWidget*> many;
    for (int i = 0; i < 100; ++i) many << new PlainLabel(QString::number(i));
    detach(showListDialog(many), "test");
    // A hundred rows would need more room than the window has, so the height stops at 700, which
    // is 70 percent of 1000.
    EXPECT_EQ(host->topPanel()->height(), 700);
    host->closeTop();

    detach(customDialog(new PlainLabel("x"), 0.6), "test");
    // The second argument is the share of the window's width: 0.6 × 1920 = 1152.
    EXPECT_EQ(host->topPanel()->width(), 1152);
    host->closeTop();
}

TEST(Dialogs, BarrierTapClosesWithNoResult) {
    QWidget window;
    window.resize(800, 600);
    auto* host = new DialogHost(&window);
    window.show();
    std::optional<std::optional<QVariant>> result;
    auto open = [&]() -> QCoro::Task<> { result = co_await showCustomAlertDialog(new PlainLabel("hi")); };
    detach(open(), "test");
    // The point is in the corner of the host, away from the panel, so the click lands on the
    // barrier.
    QTest::mouseClick(host, Qt::LeftButton, {}, QPoint(3, 3));
    ASSERT_TRUE(test::waitUntil([&] { return result.has_value(); }));
    // The await has completed but brought no value, just as after a bare pop.
    EXPECT_FALSE(result->has_value());
}

// ---- Root behaviour --------------------------------------------------------

TEST(AppRoot, TapOnEmptyAreaUnfocusesAndSyncIsShared) {
    int made = 0, closed = 0;
    // A local class cannot use the variables of the function around it, so the counter comes in
    // through a pointer.
    struct Sync : Cubit {
        int* closed;
        explicit Sync(int* c) : closed(c) {}
        void close() override { ++*closed, Cubit::close(); }
    };
    {
        // The inner scope destroys the window together with the root, so the closing of the
        // controller can be checked after it.
        QWidget window;
        window.resize(1366, 768);
        auto* root = new AppRoot([&] {
            ++made;
            return std::make_shared<Sync>(&closed);
        }, &window);
        root->resize(window.size());
        window.show();
        // Both calls must return the same controller, and the factory must have run just once.
        EXPECT_EQ(root->syncController(), root->syncController());
        EXPECT_EQ(made, 1);

        // A child of the window and not of the root, raised on top. The click below hits this
        // page, so the root has to notice it without being its target.
        auto* page = new QWidget(&window);
        page->setGeometry(0, 0, 400, 400);
        auto* edit = new QLineEdit(page);
        page->show();
        page->raise();
        // hasFocus is true only inside the active window, so the window is activated before the
        // line edit asks for focus.
        QApplication::setActiveWindow(&window);
        edit->setFocus();
        ASSERT_TRUE(test::waitUntil([&] { return edit->hasFocus(); }));
        QTest::mouseClick(page, Qt::LeftButton, {}, QPoint(300, 300));
        EXPECT_FALSE(edit->hasFocus());
    }
    EXPECT_EQ(closed, 1);
}

TEST(AppRoot, ListsScrollWhenDragged) {
    QListWidget list;
    for (int i = 0; i < 200; ++i) list.addItem(QString::number(i));
    DragScrollFilter filter;
    // Installed on the application before the list is shown, so that the filter sees the list's
    // events as it appears.
    qApp->installEventFilter(&filter);
    list.resize(200, 300);
    list.show();
    qApp->removeEventFilter(&filter);
    // No drag is simulated. The test only checks that the filter has marked the viewport, the
    // widget that receives mouse events in a list.
    EXPECT_TRUE(list.viewport()->property("dragScroll").toBool());
}

}  // namespace
