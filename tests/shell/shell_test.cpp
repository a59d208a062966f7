/*
 * Drives the real main window with simulated clicks and keys over the fake cloud and checks what
 * the sidebar, the phone's bottom bar and drawer, the app bar, the toasts and the keyboard focus
 * do in response. A test usually begins with signIn, which builds the window, passes the sign-in
 * screen and sets shell; tests that loop over sizes or settings destroy that window and log out
 * before signing in again. Page changes and downloads finish on later turns of the event loop, so
 * checks come after settle or waitUntil. The window size picks the layout: 1920x1080 for the
 * desktop, 400x800 for the phone. Some tests also save pictures to shell_screens under the working
 * directory, where the saving is checked but the pictures are not compared with stored ones.
 */
#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <algorithm>

#include "app/core/theme/app_colors.h"
#include "app/core/utils/provider.h"
#include "app/core/widgets/app_bar/custom_scaffold.h"
#include "app/core/widgets/dialog_host.h"
#include "app/core/widgets/svg_icon.h"
#include "app/presentation/printers/screens/printers/printers_screen.h"
#include "app/presentation/products/screens/products_screen.h"
#include "app/presentation/sales_invoices/controller/sales_invoices_cubit.h"
#include "app/presentation/sales_invoices/screens/creation_sales_invoice_screen.h"
#include "app/presentation/sales_invoices/screens/sales_invoices_screen.h"
#include "app/presentation/sessions/controller/sessions_cubit.h"
#include "app/presentation/sessions/dialogs/session_close_print_dialog.h"
#include "app/presentation/sessions/screens/sessions_screen.h"
#include "app/presentation/sync/screens/sync_data_screen.h"
#include "app/repository/sessions_repository.h"
#include "app/services/local/session_totals_delta.h"
#include "app/services/local/sessions_local_service.h"
#include "shell_fixture.h"
#include "support/render_checks.h"

namespace shelltest {
namespace {

template <typename W>
bool shows(QWidget* content) {
    // A page may be the screen itself or hold it further down, so both count. A null content gives
    // false instead of a crash.
    return content && (qobject_cast<W*>(content) || content->findChild<W*>());
}

// Key by key; characters outside ASCII go as key events carrying their text,
// as an Arabic keyboard sends them.
void typeText(QWidget* w, const QString& text) {
    for (QChar c : text) {
        if (c.unicode() < 128) {
            QTest::keyClicks(w, QString(c));
            continue;
        }
        // The key code is 0 because a line edit inserts the printable text an event carries,
        // whatever its key code.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &release);
    }
    // One settle after the whole text lets a filter bound to the field finish before the caller
    // reads the results.
    settle();
}

// Keeps the sidebar's own order, so comparing the result with a list checks the order of the
// entries as well as which ones are there.
QStringList labels(const AdminSidebarView* view) {
    QStringList out;
    for (SidebarItem* item : view->items()) out.append(item->text());
    return out;
}

// ---- the main road through the real widgets -----------------------------

TEST_F(ShellTest, SignInLeadsToTheShellWhoseSidebarOpensTheBuiltScreens) {
    signIn();
    ASSERT_TRUE(sidebar()->isVisible());
    // Nothing has been opened yet, and the stack still has a current screen to report: home.
    EXPECT_EQ(shell->stack()->currentScreen()->kind, ScreenKind::home);

    click(entry(QStringLiteral("Sync Data")));
    EXPECT_TRUE(shows<SyncDataScreen>(shell->content()));
    EXPECT_TRUE(entry(QStringLiteral("Sync Data"))->selected());

    click(entry(QStringLiteral("Printers")));
    EXPECT_TRUE(shows<PrintersScreen>(shell->content()));
    EXPECT_TRUE(entry(QStringLiteral("Printers"))->selected());
    EXPECT_FALSE(entry(QStringLiteral("Sync Data"))->selected());

    click(entry(QStringLiteral("Products")));
    EXPECT_TRUE(shows<ProductsScreen>(shell->content()));
    // Three entries were opened in turn and one screen is left, so a sidebar click replaces the
    // stack instead of adding to it. The navigator is not involved either: it still holds the one
    // MainRoute page, because the desktop swaps screens inside the shell.
    EXPECT_EQ(shell->stack()->screens().size(), 1);
    EXPECT_EQ(top(), QStringLiteral("MainRoute"));
    EXPECT_EQ(nav()->pageCount(), 1);
}

TEST_F(ShellTest, TheFirstFrameDownloadsOnlyWithAutomaticUpdateOn) {
    for (const bool on : {false, true}) {
        SCOPED_TRACE(on);
        // Requests made before this point, by the setup or the previous round, must not count in
        // this one.
        server.clearRequests();
        setAutoUpdate(on);
        signIn();
        const auto sync = lookup<SyncCubit>(shell);
        ASSERT_TRUE(sync);
        if (on) {
            // The request is awaited before the end of the download. Waiting for isSyncing to be
            // false alone could succeed at once, before the download had begun.
            ASSERT_TRUE(test::waitUntil([&] {
                return !server.requestsTo("GET", QStringLiteral("/mobile/get-all-count")).empty();
            }));
            ASSERT_TRUE(test::waitUntil([&] { return !sync->isSyncing(); }, 60000));
        } else {
            // There is no event to wait for when nothing should happen, so settle gives an
            // unwanted download its chance to start before the two checks.
            settle();
            EXPECT_FALSE(sync->isSyncing());
            EXPECT_TRUE(
                server.requestsTo("GET", QStringLiteral("/mobile/get-all-count")).empty());
        }
        // signIn waits for SignInRoute, so each round has to leave nobody logged in. The window
        // goes first, so no shell is on screen while the employee is logged out.
        window.reset();
        settle();
        test::await(auth->logout());
    }
}

// ---- the sidebar ---------------------------------------------------------

TEST_F(ShellTest, TheSearchFindsEntriesByEitherLanguageAndGroup) {
    signIn();
    // The first case shows trimming, letter case and both ways to match. Cashier Invoices matches
    // by its own label and brings its heading along, while Quotations has no "invoices" in its
    // label and comes in through its group, Invoices. In the third case the plural "Local
    // Connections" is the group's label and not the entry's, yet it brings both entries of the
    // group.
    const struct {
        const char* name;
        QString query;
        QStringList entries;
        QStringList headings;
    } cases[] = {
        {"capitals with blanks", QStringLiteral(" INVOICES "),
         {"Cashier Invoices", "Quotations", "Purchase Invoices", "Sales Invoices",
          "Expenses Invoices"},
         {"Cashier", "Invoices"}},
        {"the other language", QStringLiteral("فواتير"),
         {"Cashier Invoices", "Quotations", "Purchase Invoices", "Sales Invoices",
          "Expenses Invoices"},
         {"Cashier", "Invoices"}},
        {"a group label", QStringLiteral("Local Connections"),
         {"Local Connection", "Help Screens"},
         {"Local Connections"}},
        {"nothing", QStringLiteral("zzqq"), {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* edit = sidebar()->searchField()->lineEdit();
        // The field still holds the previous case's query, and the new one would be typed after
        // it.
        edit->clear();
        edit->setFocus();
        typeText(edit, c.query);
        EXPECT_EQ(labels(sidebar()), c.entries);
        EXPECT_EQ(sidebar()->headings(), c.headings);
        EXPECT_EQ(sidebar()->emptyLabel()->isVisible(), c.entries.isEmpty());
        if (c.entries.isEmpty()) {
            EXPECT_EQ(sidebar()->emptyLabel()->text(), QStringLiteral("No items found"));
        }
        // The clearing action depends on there being text in the field, not on results, so it must
        // show in the "nothing" case too.
        EXPECT_TRUE(sidebar()->searchField()->suffixAction()->isVisible());
    }
    // Triggering the action empties the text and must bring back the whole menu, 15 entries under
    // 6 headings. It also hides itself, as there is nothing left to clear.
    sidebar()->searchField()->suffixAction()->trigger();
    settle();
    EXPECT_EQ(sidebar()->searchField()->text(), QString());
    EXPECT_EQ(sidebar()->items().size(), 15);
    EXPECT_EQ(sidebar()->headings().size(), 6);
    EXPECT_FALSE(sidebar()->emptyLabel()->isVisible());
    EXPECT_FALSE(sidebar()->searchField()->suffixAction()->isVisible());
}

TEST_F(ShellTest, EntriesWithoutAScreenAreSoonAndDoNothing) {
    signIn();
    // Every entry has its screen now; taking one away shows what an entry
    // without a screen does.
    withdraw(ScreenKind::offersInvoice);
    // The desktop table changed after the sidebar was built. The entry is fetched only after this
    // reset, so the test doesn't rest on a widget made from the old table.
    shell->stack()->resetScreens();
    settle();
    auto* quotations = entry(QStringLiteral("Quotations"));
    ASSERT_TRUE(quotations);
    ASSERT_TRUE(quotations->soon());
    ASSERT_TRUE(quotations->badge());
    EXPECT_EQ(quotations->badge()->text(), QStringLiteral("Soon"));
    EXPECT_FALSE(entry(QStringLiteral("Sync Data"))->soon());
    // Keeps the descriptor itself and not just its kind, so a click that replaced the screen with
    // another one of the same kind would be noticed too.
    const auto before = shell->stack()->currentScreen();
    click(quotations);
    EXPECT_EQ(shell->stack()->currentScreen(), before);
    EXPECT_TRUE(shell->stack()->screens().isEmpty());

    // The same shell has to bring the entry back to life without a new sign-in. The entry is
    // looked up again from here on, because the earlier pointer may belong to a sidebar state that
    // is gone.
    restoreWithdrawn();
    shell->stack()->resetScreens();
    settle();
    EXPECT_FALSE(entry(QStringLiteral("Quotations"))->soon());
    click(entry(QStringLiteral("Quotations")));
    EXPECT_EQ(shell->stack()->currentScreen()->kind, ScreenKind::offersInvoice);
    EXPECT_TRUE(shell->content());
}

TEST_F(ShellTest, HelpScreensOpensItsListAndStaysSelectedOnTheChosenDisplay) {
    signIn();
    auto* help = entry(QStringLiteral("Help Screens"));
    ASSERT_TRUE(help);
    EXPECT_FALSE(help->soon());
    EXPECT_FALSE(help->badge());
    // Puts another screen on the stack first, so that the click below has something to clear away.
    shell->stack()->setNewScreen(ScreenDesc::of(ScreenKind::sessions));
    settle();
    click(entry(QStringLiteral("Help Screens")));
    // The stack starts again from the list.
    ASSERT_EQ(shell->stack()->screens().size(), 1);
    EXPECT_EQ(shell->stack()->currentScreen()->kind, ScreenKind::helpScreens);
    EXPECT_EQ(shell->content()->objectName(), QStringLiteral("HelpScreensScreen"));
    EXPECT_TRUE(entry(QStringLiteral("Help Screens"))->selected());
    // The chosen display goes on top of the list, making two screens. It has no entry under its
    // own name here, so Help Screens has to stay selected for it.
    shell->stack()->setNewScreen(ScreenDesc::of(ScreenKind::displayHelpScreens));
    settle();
    EXPECT_TRUE(entry(QStringLiteral("Help Screens"))->selected());
    // The first pop takes the display off and the second takes the list off. With neither left on
    // the stack, the entry must lose its selection.
    shell->stack()->popScreen();
    shell->stack()->popScreen();
    settle();
    EXPECT_FALSE(entry(QStringLiteral("Help Screens"))->selected());
}

TEST_F(ShellTest, TheMobileDrawersHelpScreensEntryPushesItsRoute) {
    signIn({400, 800});
    click(shell->bottomNavigation()->centreButton());
    ASSERT_TRUE(shell->scaffold()->drawerOpen());
    // The drawer has a sidebar of its own, apart from the one sidebar() returns, so its entries
    // are fetched through drawerSidebar. On the phone a click pushes a route on the navigator,
    // which is why the check waits for the top route and not for the shell's content.
    click(shell->drawerSidebar()->item(QStringLiteral("Help Screens")));
    EXPECT_FALSE(shell->scaffold()->drawerOpen());
    ASSERT_TRUE(test::waitUntil([&] { return top() == QStringLiteral("HelpRoutesRoute"); }));
}

// The phone's drawer is the sidebar grown to the drawer's slot, against the
// start edge in either direction.
TEST_F(ShellTest, ThePhonesDrawerFillsItsSlotFromTheStartEdge) {
    for (AppLocale locale : {AppLocale::ar, AppLocale::en}) {
        SCOPED_TRACE(locale == AppLocale::ar ? "ar" : "en");
        // The language is set before the window exists, so the shell is built in its direction
        // from the start and not turned round later.
        test::useLocale(locale);
        signIn({400, 800});
        click(shell->bottomNavigation()->centreButton());
        ASSERT_TRUE(shell->scaffold()->drawerOpen());
        settle();
        QWidget* drawer = shell->drawerSidebar();
        const QRect slot = drawer->geometry();
        EXPECT_EQ(slot.width(), 304);
        EXPECT_EQ(slot.height(), shell->scaffold()->height());
        if (locale == AppLocale::ar) {
            // QRect::right is the last column inside the rectangle, hence the 1 taken off. In a
            // scaffold 400 wide, a slot of 304 against the right edge covers columns 96 to 399.
            EXPECT_EQ(slot.right(), shell->scaffold()->width() - 1);
        } else {
            EXPECT_EQ(slot.left(), 0);
        }
        // The menu inside takes the width too.
        EXPECT_EQ(shell->drawerSidebar()->searchField()->width(), 304 - 24);
        // Each language gets a fresh window and a fresh sign-in, and signIn can reach its sign-in
        // screen only with nobody logged in.
        window.reset();
        settle();
        test::await(auth->logout());
    }
    // The language outlives the window, and other tests look entries up by their English labels.
    test::useLocale(AppLocale::en);
}

// A selected tab shows its bold icon in the brand's orange with its white
// details, not a plain blot of orange.
TEST_F(ShellTest, TheSelectedTabKeepsItsIconsDetails) {
    signIn({400, 800});
    auto* bottom = shell->bottomNavigation();
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        bottom->selectTab(i);
        settle();
        BNItem* tab = bottom->tabs()[i];
        auto* icon = tab->findChild<SvgLabel*>(QStringLiteral("bnIcon"));
        ASSERT_TRUE(icon);
        const QImage shown = icon->pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
        // The reference is the same icon drawn without a tint, at the same 20x20 size and pixel
        // ratio, so that a pixel at x, y in one picture matches the same pixel in the other.
        const QImage drawn = tintedSvg(icon->iconPath(), {20, 20}, std::nullopt,
                                       icon->pixmap().devicePixelRatio())
                                 .toImage()
                                 .convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(shown.size(), drawn.size());
        int ink = 0, light = 0, lightKept = 0;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x) {
                const QRgb d = drawn.pixel(x, y), v = shown.pixel(x, y);
                // Half-transparent edge pixels mix colours and would fit neither group, so only
                // nearly opaque ones are judged.
                if (qAlpha(d) < 250) continue;
                // A light pixel of the untinted icon is one of its white details and must still be
                // light in the tab. A dark one, below 80, is the part to be tinted and counts as
                // ink when each channel lies less than 12 from the brand's colour. Greys between
                // the two limits are left out of the count.
                if (qGray(d) > 230) {
                    ++light;
                    if (qGray(v) > 230) ++lightKept;
                } else if (qGray(d) < 80) {
                    const QColor c = QColor::fromRgba(v);
                    if (std::abs(c.red() - AppColors::secondary.red()) < 12 &&
                        std::abs(c.green() - AppColors::secondary.green()) < 12 &&
                        std::abs(c.blue() - AppColors::secondary.blue()) < 12)
                        ++ink;
                }
            }
        // An icon that came out blank or in another colour would leave ink at or near 0.
        EXPECT_GT(ink, 10);
        EXPECT_EQ(lightKept, light);
        // The check above also holds when an icon has no light pixels, as 0 equals 0. The clock
        // icon has to have some, so that the test proves at least once that details survive.
        if (icon->iconPath().contains(QStringLiteral("clock"))) {
            EXPECT_GT(light, 0);
        }
    }
}

// The sidebar's search hint is read whole in the desktop's 235 px column
// and in the phone's drawer, in both languages: the hint's own text would
// fit without the field scrolling.
TEST_F(ShellTest, TheSidebarSearchHintFitsItsField) {
    for (QSize size : {QSize(1920, 1080), QSize(400, 800)}) {
        signIn(size);
        // sidebar() serves the wide window; the phone's search field sits in the drawer, which has
        // to be open before it is measured or drawn.
        AdminSidebarView* bar = sidebar();
        if (size.width() < 1000) {
            click(shell->bottomNavigation()->centreButton());
            bar = shell->drawerSidebar();
        }
        for (AppLocale locale : {AppLocale::ar, AppLocale::en}) {
            SCOPED_TRACE(size.width());
            SCOPED_TRACE(locale == AppLocale::ar ? "ar" : "en");
            test::useLocale(locale);
            settle();
            // Fetched after the language switch and the settle, so that the hint and the font are
            // those of the language now shown.
            QLineEdit* edit = bar->searchField()->lineEdit();
            const QString hint = edit->placeholderText();
            ASSERT_FALSE(hint.isEmpty());
            // The long one is the English hint; the Arabic one is shown in
            // the pictures.
            if (locale == AppLocale::en) {
                // The hint is put in as real text and the cursor's position is measured before and
                // after it. If the field had to scroll, the cursor would stop at its edge: a hint
                // 200 px long in a field with room for 150 would give about 150 and fail. The
                // tolerance of 2 px allows for rounding.
                edit->setText(QString());
                const int start = edit->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x();
                edit->setText(hint);
                edit->setCursorPosition(int(hint.size()));
                const int end = edit->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x();
                EXPECT_NEAR(end - start, edit->fontMetrics().horizontalAdvance(hint), 2);
            }
            // The hint shows only while the field is empty, so the text used for measuring has to
            // go before the picture is taken.
            edit->setText(QString());
            settle();
            const QString name = QStringLiteral("sidebar_search_%1_%2x%3")
                                     .arg(locale == AppLocale::ar ? "ar" : "en")
                                     .arg(size.width())
                                     .arg(size.height());
            QDir().mkpath(QStringLiteral("shell_screens"));
            EXPECT_TRUE(bar->grab().save(QDir(QStringLiteral("shell_screens")).absoluteFilePath(name + ".png")));
        }
        test::useLocale(AppLocale::en);
        window.reset();
        settle();
        test::await(auth->logout());
    }
}

TEST_F(ShellTest, SelectionFollowsTheStack) {
    // standIn leaves a kind alone when it already has a screen, so these two lines only make sure
    // that both entries can be opened.
    standIn(ScreenKind::purchaseInvoices);
    standIn(ScreenKind::offersInvoice);
    signIn();
    // The product form is reached from the products list, and its sidebar entry is the list's.
    // Clicking that entry while it is already selected must still work: it leaves the form and
    // starts the stack again with the list alone.
    shell->stack()->setNewScreen(ScreenDesc::of(ScreenKind::productForm));
    settle();
    EXPECT_TRUE(entry(QStringLiteral("Products"))->selected());
    click(entry(QStringLiteral("Products")));
    ASSERT_EQ(shell->stack()->screens().size(), 1);
    EXPECT_EQ(shell->stack()->screens().front()->kind, ScreenKind::products);

    click(entry(QStringLiteral("Purchase Invoices")));
    // The entry stays selected with up to three screens above its own and loses the selection at
    // the fourth. At above = 3 the stack holds four screens and the entry is selected; at above =
    // 4 it holds five and it is not.
    for (int above = 1; above <= 4; ++above) {
        SCOPED_TRACE(above);
        shell->stack()->setNewScreen(std::make_shared<const ScreenDesc>(ScreenKind::offersInvoice));
        settle();
        EXPECT_EQ(entry(QStringLiteral("Purchase Invoices"))->selected(), above < 4);
    }
}

TEST_F(ShellTest, TheMobileDrawerPushesRoutesAndKeepsTheTab) {
    standIn(ScreenKind::home);
    signIn({400, 800});
    auto* bottom = shell->bottomNavigation();
    ASSERT_TRUE(bottom->isVisible());
    EXPECT_EQ(bottom->currentIndex(), 0);
    EXPECT_TRUE(bottom->tabs()[0]->selected());
    click(bottom->tabs()[2]);
    EXPECT_EQ(bottom->currentIndex(), 2);
    EXPECT_EQ(bottom->page()->objectName(), QStringLiteral("SalesInvoicesScreen"));
    click(bottom->centreButton());
    ASSERT_TRUE(shell->scaffold()->drawerOpen());
    // Home in the drawer closes the drawer and pushes nothing, so MainRoute stays on top.
    click(shell->drawerSidebar()->item(QStringLiteral("Home")));
    EXPECT_FALSE(shell->scaffold()->drawerOpen());
    EXPECT_EQ(top(), QStringLiteral("MainRoute"));
    click(bottom->centreButton());
    click(shell->drawerSidebar()->item(QStringLiteral("Printers")));
    ASSERT_TRUE(test::waitUntil([&] { return top() == QStringLiteral("PrintersRoute"); }));
    // The Printers page lies over the shell, and the tab chosen before must still be the current
    // one underneath.
    EXPECT_EQ(bottom->currentIndex(), 2);
}

TEST_F(ShellTest, ALandscapeMobileWindowShowsTheSidebarAndPushesRoutes) {
    signIn({1300, 800});
    ASSERT_TRUE(sidebar()->isVisible());
    // This window looks like the desktop, with its sidebar showing, but acts like the phone: the
    // click pushes a route where the 1920x1080 window would change the shell's content.
    click(entry(QStringLiteral("Printers")));
    ASSERT_TRUE(test::waitUntil([&] { return top() == QStringLiteral("PrintersRoute"); }));
}

// ---- the app bar ---------------------------------------------------------

TEST(Greeting, DependsOnTheHourAndTheTrimmedName) {
    // This is a plain test without the fixture, so it sets the language itself.
    test::useLocale(AppLocale::en);
    const QString ali = QStringLiteral("  Ali  "), plain = QStringLiteral("Ali"),
                  blank = QStringLiteral("   ");
    // The hours sit on the borders: 11 is still morning, 12 begins the afternoon, 16 is its last
    // hour and 17 is evening. The name is a pointer so that null can mean no name, and a name of
    // blanks counts as none, which drops the separator too. That separator is the Arabic comma in
    // English as well.
    const struct {
        int hour;
        const QString* name;
        QString line;
    } cases[] = {
        {11, &ali, QStringLiteral("Good morning، Ali")},
        {12, &plain, QStringLiteral("Good afternoon، Ali")},
        {16, &blank, QStringLiteral("Good afternoon")},
        {17, nullptr, QStringLiteral("Good evening")},
        {0, nullptr, QStringLiteral("Good morning")},
    };
    for (const auto& c : cases) EXPECT_EQ(greetingLine(c.hour, c.name, t), c.line) << c.hour;
}

TEST_F(ShellTest, TheAppBarGreetsShowsTheVersionAndLogsOut) {
    signIn();
    auto* bar = shell->appBar();
    // The bar fills in its texts after loading, so reading the greeting earlier could give an
    // unfinished line.
    ASSERT_TRUE(test::waitUntil([&] { return !bar->loading(); }));
    settle();
    const auto employee = test::await(auth->getLoggedInEmployee());
    ASSERT_TRUE(employee);
    // Compares the full text because the label may show a shortened one when room is tight. The
    // hour 10 and the date below come from the clock the fixture fixes at 10:00 on 5 March 2025.
    EXPECT_EQ(static_cast<ElidedLabel*>(bar->greeting())->fullText(),
              greetingLine(10, &employee->name, t));
    EXPECT_EQ(static_cast<ElidedLabel*>(bar->dateLine())->fullText(),
              QStringLiteral("Wishing you a productive day · 5 March 2025"));
    EXPECT_EQ(bar->versionChip()->text(), QStringLiteral("v1.2.3"));
    EXPECT_TRUE(bar->dashboardButton()->isVisible());
    click(bar->dashboardButton());
    ASSERT_FALSE(opener->opened.empty());
    EXPECT_EQ(opener->opened.back().toString(),
              QStringLiteral("https://%1.dash.example.test/home").arg(server.tenant().subdomain));
    click(bar->logoutButton());
    ASSERT_TRUE(test::waitUntil([&] { return top() == QStringLiteral("SignInRoute"); }));
    // The sign-in has to replace the shell and not lie on top of it, or going back would return to
    // the signed-out employee's pages.
    EXPECT_EQ(nav()->pageCount(), 1);
    EXPECT_FALSE(configRepo->localInstance().userLoggedInId.has_value());
}

// The globe and "Contact Support" answer on the screen when nothing can be
// opened: no browser on the device, no support phone stored.
TEST_F(ShellTest, TheHeaderLinksSayWhenNothingCanBeOpened) {
    signIn();
    auto* bar = shell->appBar();
    ASSERT_TRUE(test::waitUntil([&] { return !bar->loading(); }));
    settle();
    // Refusing starts after the bar has loaded, and from then on the opener reports failure for
    // each link.
    opener->refuses = true;
    struct Case {
        AppLocale locale;
        QString noBrowser;
        QString noPhone;
    } cases[] = {
        {AppLocale::en, QStringLiteral("No browser could be opened on this device to show the link"),
         QStringLiteral("No support phone number is set on this device")},
        {AppLocale::ar, QStringLiteral("تعذر فتح متصفح على هذا الجهاز لعرض الرابط"),
         QStringLiteral("لا يوجد رقم هاتف للدعم على هذا الجهاز")},
    };
    for (const Case& c : cases) {
        test::useLocale(c.locale);
        // The previous round ended with an empty support phone, so the settings are put back with
        // one before the support chip is tried.
        useSettings(server.baseUrl());
        toasts.clear();
        click(bar->dashboardButton());
        ASSERT_TRUE(test::waitUntil([&] { return toasts.size() == 1; }));
        EXPECT_EQ(toasts.back(), (authtest::Toast{ToastKind::error, c.noBrowser}));
        click(bar->supportChip());
        // With a phone stored, the support link is tried and fails just as the dashboard's does,
        // so the same error is expected. Once the phone is empty the answer is a warning about the
        // missing number instead.
        ASSERT_TRUE(test::waitUntil([&] { return toasts.size() == 2; }));
        EXPECT_EQ(toasts.back(), (authtest::Toast{ToastKind::error, c.noBrowser}));

        useSettings(server.baseUrl(), QString());
        click(bar->supportChip());
        ASSERT_TRUE(test::waitUntil([&] { return toasts.size() == 3; }));
        EXPECT_EQ(toasts.back(), (authtest::Toast{ToastKind::warning, c.noPhone}));
    }
    EXPECT_TRUE(opener->opened.empty());
}

// The sign-in screen, at start and after a sign-out, has the keys in the
// user name: typed keys, Tab and Enter sign in without a click, and Enter
// with the password empty says what the Login button says.
TEST_F(ShellTest, TheSignInScreenTakesTheKeysAtStartAndAfterASignOut) {
    openRoot();
    // Qt reports a focus widget only for an active window, so without this wait focusWidget could
    // be null below.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    // The sign-out at the end of the first pass leads into the second, and the one after the
    // second pass is checked behind the loop.
    for (const char* when : {"at start", "after a sign-out"}) {
        SCOPED_TRACE(when);
        ASSERT_TRUE(test::waitUntil([&] { return top() == QStringLiteral("SignInRoute"); }));
        settle();
        auto* screen = onTop<SignInScreen>();
        ASSERT_TRUE(screen);
        QLineEdit* name = screen->userNameField()->lineEdit();
        QLineEdit* password = screen->passwordField()->field()->lineEdit();
        EXPECT_EQ(QApplication::focusWidget(), name);
        // Keys go to whatever holds the focus and not to the fields by name, so a focus in the
        // wrong place shows up as text missing from the two fields.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("cashier"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), password);
        toasts.clear();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        settle();
        EXPECT_EQ(
            toasts,
            (std::vector<authtest::Toast>{
                {ToastKind::error, QStringLiteral("Please enter a valid username and password")}}));
        // Typed right after the refused sign-in: the error must leave the focus in the password
        // field, or these characters would land elsewhere.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("1234"));
        EXPECT_EQ(name->text(), QStringLiteral("cashier"));
        EXPECT_EQ(password->text(), QStringLiteral("1234"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        ASSERT_TRUE(test::waitUntil([&] { return top() == QStringLiteral("MainRoute"); }));
        settle();
        // Found through onTop because shell is set by signIn, which this test doesn't use.
        click(onTop<MainScreen>()->appBar()->logoutButton());
    }
    EXPECT_TRUE(test::waitUntil([&] { return top() == QStringLiteral("SignInRoute"); }));
}

TEST_F(ShellTest, TheSyncChipShowsWhileADownloadRunsAndGoesAfter) {
    setAutoUpdate(true);
    // Looked at while the fake serves the download's first request: the
    // download is then surely running.
    std::optional<bool> chipDuring;
    QObject::connect(&server, &fake_cloud::FakeCloudServer::requestReceived, &server,
                     [&](const QByteArray&, const QString& path) {
                         // An empty optional means the chip has not been looked at yet, which is
                         // different from having found it hidden. Once it holds an answer, later
                         // requests leave it alone, and a request that comes before the main
                         // screen is on top doesn't set it.
                         if (chipDuring || path != QStringLiteral("/mobile/get-all-count")) return;
                         if (auto* s = onTop<MainScreen>())
                             chipDuring = s->appBar()->syncChip()->isVisible();
                     });
    signIn();
    ASSERT_TRUE(test::waitUntil([&] { return chipDuring.has_value(); }));
    EXPECT_TRUE(*chipDuring);
    const auto sync = lookup<SyncCubit>(shell);
    ASSERT_TRUE(sync);
    ASSERT_TRUE(test::waitUntil([&] { return !sync->isSyncing(); }, 60000));
    settle();
    EXPECT_FALSE(shell->appBar()->syncChip()->isVisible());
}

// ---- the keyboard after a page change ------------------------------------

TEST_F(ShellTest, APageChangeHandsTheKeyboardToTheNewPageNotTheSidebarSearch) {
    signIn();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    auto* search = sidebar()->searchField()->lineEdit();
    // Digits as a keyboard-wedge scanner types them: into whatever holds the focus.
    const auto scan = [] {
        // Remembers the holder before typing, since keys can move the focus. With no focus nothing
        // is typed and the result is null, which the callers' checks catch.
        QWidget* target = QApplication::focusWidget();
        if (target) QTest::keyClicks(target, QStringLiteral("6281"));
        settle();
        return target;
    };
    // Digits that went astray into the search would show there as text and would also filter the
    // menu below its 15 entries.
    const auto menuUntouched = [&] {
        EXPECT_EQ(search->text(), QString());
        EXPECT_EQ(sidebar()->items().size(), 15);
    };

    // The sales invoice form, from the sidebar and the list's add button:
    // its first field that takes text has the keys.
    click(entry(QStringLiteral("Sales Invoices")));
    SalesInvoicesScreen* list = nullptr;
    // The list has to finish loading first. It ends up empty because the fixture downloads
    // employees only and leaves automatic update off.
    ASSERT_TRUE(test::waitUntil([&] {
        list = qobject_cast<SalesInvoicesScreen*>(shell->content());
        return list && list->cubit()->is<SalesInvoicesEmpty>();
    }));
    click(list->addButton());
    CreationSalesInvoiceScreen* form = nullptr;
    ASSERT_TRUE(test::waitUntil([&] {
        form = qobject_cast<CreationSalesInvoiceScreen*>(shell->content());
        return form != nullptr;
    }));
    settle();
    auto* field = qobject_cast<QLineEdit*>(scan());
    ASSERT_TRUE(field);
    EXPECT_TRUE(form->isAncestorOf(field));
    EXPECT_EQ(field->text(), QStringLiteral("6281"));
    menuUntouched();
    QDir().mkpath(QStringLiteral("shell_screens"));
    EXPECT_TRUE(window->grab().save(QStringLiteral("shell_screens/keys_on_form_en.png")));
    // A language switch rebuilds the form: the keys stay in it.
    test::useLocale(AppLocale::ar);
    settle();
    // The form widget survives the switch while the field inside it is new and empty. The text is
    // therefore "6281" again; a field that had kept its content would show more.
    auto* rebuilt = qobject_cast<QLineEdit*>(scan());
    ASSERT_TRUE(rebuilt);
    EXPECT_TRUE(form->isAncestorOf(rebuilt));
    EXPECT_EQ(rebuilt->text(), QStringLiteral("6281"));
    menuUntouched();
    EXPECT_TRUE(window->grab().save(QStringLiteral("shell_screens/keys_on_form_ar.png")));
    test::useLocale(AppLocale::en);
    settle();

    // A page without a text field takes the keys itself.
    click(entry(QStringLiteral("Printers")));
    ASSERT_TRUE(shows<PrintersScreen>(shell->content()));
    // The page itself is the focus widget, so the digits change no field, and the menu must stay
    // untouched as well.
    EXPECT_EQ(scan(), shell->content());
    menuUntouched();

    // The search still takes the keys when clicked, and gives them up to the
    // page it opens.
    click(search);
    EXPECT_EQ(QApplication::focusWidget(), search);
    QTest::keyClicks(search, QStringLiteral("sync"));
    settle();
    // The query must leave exactly this entry, which the next click opens while the search field
    // still holds the focus.
    EXPECT_EQ(labels(sidebar()), QStringList{QStringLiteral("Sync Data")});
    click(entry(QStringLiteral("Sync Data")));
    ASSERT_TRUE(shows<SyncDataScreen>(shell->content()));
    QWidget* keys = QApplication::focusWidget();
    // Either the page itself or something inside it may hold the keys, as long as the search has
    // let go of them.
    EXPECT_TRUE(keys == shell->content() || shell->content()->isAncestorOf(keys));
}

// Digits as a keyboard-wedge scanner types them: into whatever holds the
// focus. The widget that took them.
QWidget* typeDigits(const QString& digits) {
    // Read before typing because the keys themselves may move the focus.
    QWidget* target = QApplication::focusWidget();
    if (target) QTest::keyClicks(target, digits);
    settle();
    return target;
}

// The sessions page exists for its box balance: the keys go there, not to
// the previous sessions' search made before it. A dialog gives the keys back
// to what held them, and when that went with the dialog's work (ending a
// session rebuilds the page behind the reports dialog), to the page's field,
// never to the sidebar's search.
TEST_F(ShellTest, TheKeysGoToTheSessionsBalanceAndComeBackAfterADialog) {
    // Automatic update is off in this fixture, so the tenant's data is fetched here, before the
    // window opens.
    test::await(find<SyncCubit>()->startSyncAllData());
    signIn();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    auto* search = sidebar()->searchField()->lineEdit();
    // The page is looked up on each call, because the shell's content changes as the test leaves
    // the sessions and comes back.
    const auto sessionsPage = [&] { return qobject_cast<SessionsScreen*>(shell->content()); };
    const auto loaded = [&] {
        return sessionsPage() && sessionsPage()->cubit()->is<SessionsAllLoaded>();
    };

    click(entry(QStringLiteral("Cashier Sessions")));
    ASSERT_TRUE(test::waitUntil(loaded));
    // The keys are there once the box has them and offers its "0.0" for
    // replacing, as a user sees it: focused and selected. The selection comes
    // a turn after the focus, and keys sent at once would be appended.
    QLineEdit* balance = nullptr;
    // Finds the box anew each time it is polled and stores it in balance, so the lines after a
    // wait use the box that is on the page now and not one a rebuild has deleted.
    const auto balanceOffered = [&] {
        balance = lineOf(keyed(QStringLiteral("sessionBoxBalance")));
        return balance && QApplication::focusWidget() == balance &&
               balance->selectedText() == balance->text();
    };
    EXPECT_TRUE(test::waitUntil(balanceOffered));
    ASSERT_TRUE(balance);
    // The selected "0.0" is replaced. Without the selection the digits would follow it and the box
    // would read "0.0250".
    EXPECT_EQ(typeDigits(QStringLiteral("250")), balance);
    EXPECT_EQ(balanceText(), QStringLiteral("250"));
    EXPECT_EQ(lineOf(keyed(QStringLiteral("sessionsSearch")))->text(), QString());

    // The filter dialog, opened and closed by keys: the keys go back to its
    // button.
    QWidget* filter = keyed(QStringLiteral("sessionsFilter"));
    ASSERT_TRUE(filter);
    filter->setFocus();
    QTest::keyClick(filter, Qt::Key_Return);
    ASSERT_TRUE(test::waitUntil([] { return DialogHost::instance()->hasDialog(); }));
    // Gives the dialog time to take the focus, since Escape is sent to the focus widget and must
    // reach the dialog and not the button behind it.
    settle();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    ASSERT_TRUE(test::waitUntil([] { return !DialogHost::instance()->hasDialog(); }));
    settle();
    EXPECT_EQ(QApplication::focusWidget(), filter);

    // A session with a sale, ended from its page: the reports dialog, Esc.
    const auto sessions = find<SessionsRepository>();
    test::await(sessions->startSession(1, 100));
    const auto current = test::await(sessions->getCurrentSession());
    ASSERT_TRUE(current);
    // One sale of 40, paid wholly in cash, is written straight into the session's totals, so no
    // invoice has to be made through the screens.
    SessionTotalsDelta sale;
    sale.totalSales = Num(40);
    sale.totalPaymentCash = Num(40);
    sale.numberOfInvoices = 1;
    test::await(find<SessionsLocalService>()->addToTotals(current->id, sale));
    // The session was started through the repository, behind the page's back. Leaving for Home and
    // returning opens the page again with the session in it.
    click(entry(QStringLiteral("Home")));
    click(entry(QStringLiteral("Cashier Sessions")));
    ASSERT_TRUE(test::waitUntil([&] { return loaded() && keyed(QStringLiteral("endSessionButton")); }));
    settle();
    QWidget* end = keyed(QStringLiteral("endSessionButton"));
    end->setFocus();
    QTest::keyClick(end, Qt::Key_Return);
    SessionClosePrintDialog* reports = nullptr;
    ASSERT_TRUE(test::waitUntil([&] {
        reports = window->findChild<SessionClosePrintDialog*>();
        return reports && reports->isVisible();
    }));
    // The balance box is back behind the dialog, which shows that the page has been rebuilt
    // without a session. The end button that held the focus belonged to the old state, so closing
    // the dialog can't simply return the keys to it.
    ASSERT_TRUE(test::waitUntil([&] { return loaded() && keyed(QStringLiteral("sessionBoxBalance")); }));
    settle();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    ASSERT_TRUE(test::waitUntil([] { return !DialogHost::instance()->hasDialog(); }));
    EXPECT_TRUE(test::waitUntil(balanceOffered));
    ASSERT_TRUE(balance);
    EXPECT_EQ(typeDigits(QStringLiteral("75")), balance);
    EXPECT_EQ(balanceText(), QStringLiteral("75"));
    EXPECT_EQ(search->text(), QString());
    EXPECT_EQ(sidebar()->items().size(), 15);
}

// The balance box holds "0.0" until something is typed: keys typed at once
// replace it and the session opens with what was typed, on the desktop and on
// the phone alike. A rebuild of the box (a language switch) keeps what was
// typed rather than offering it to be replaced.
class OpeningBalanceTyped : public ShellTest, public ::testing::WithParamInterface<QSize> {};

TEST_P(OpeningBalanceTyped, IsTheSessionsWholeBalance) {
    const QSize size = GetParam();
    test::await(find<SyncCubit>()->startSyncAllData());
    signIn(size);
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    // The same limit of 1000 as in signInToSettings decides the way in: the sidebar on a wide
    // window, the bottom bar's second tab on a narrow one.
    if (size.width() >= 1000)
        click(entry(QStringLiteral("Cashier Sessions")));
    else
        click(shell->bottomNavigation()->tabs()[1]);
    // A QPointer turns null when its widget is deleted, which is how the loop below notices that
    // the box was rebuilt.
    QPointer<QLineEdit> balance;
    const auto balanceHasTheKeys = [&] {
        balance = lineOf(keyed(QStringLiteral("sessionBoxBalance")));
        return balance && QApplication::focusWidget() == balance;
    };
    ASSERT_TRUE(test::waitUntil(balanceHasTheKeys));
    EXPECT_EQ(balance->text(), QStringLiteral("0.0"));
    EXPECT_EQ(typeDigits(QStringLiteral("1")), balance.data());
    for (AppLocale locale : {AppLocale::ar, AppLocale::en}) {
        // Holds on to the box from before the switch. Waiting until it is gone keeps the test from
        // accepting the old box, which may still have the focus for a moment.
        QPointer<QLineEdit> old(balance);
        test::await(LocaleSettings::setLocale(locale));
        ASSERT_TRUE(test::waitUntil([&] { return !old && balanceHasTheKeys(); }));
    }
    // The rebuilt box still holds "1" with the cursor behind it, so "00" makes "100". Had the box
    // offered its text for replacing, it would read "00".
    EXPECT_EQ(typeDigits(QStringLiteral("00")), balance.data());
    EXPECT_EQ(balanceText(), QStringLiteral("100"));
    click(keyed(QStringLiteral("startSessionButton")));
    ASSERT_TRUE(test::waitUntil([&] { return top() == QStringLiteral("CashierRoute"); }));
    const auto started = test::await(find<SessionsRepository>()->getCurrentSession());
    ASSERT_TRUE(started);
    // Checks the stored session and not just the box: neither the initial "0.0" nor a digit lost
    // in the two rebuilds may show in the amount.
    EXPECT_EQ(started->startBalance, Num(100));
}

// One size for each way into the sessions page, so both branches of the test are run.
INSTANTIATE_TEST_SUITE_P(DesktopAndPhone, OpeningBalanceTyped,
                         ::testing::Values(QSize(1920, 1080), QSize(400, 800)));

// The phone's pages take the keys as the desktop's do: a bottom bar tab's
// page and a page the drawer opens give them to their first field.
TEST_F(ShellTest, ThePhonesTabAndDrawerPagesTakeTheKeysInTheirFirstField) {
    signIn({400, 800});
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    auto* bottom = shell->bottomNavigation();
    click(bottom->tabs()[1]);
    ASSERT_EQ(bottom->currentIndex(), 1);
    // The tab's page may be the sessions screen itself or a page that wraps it.
    auto* page = qobject_cast<SessionsScreen*>(bottom->page());
    if (!page) page = bottom->page()->findChild<SessionsScreen*>();
    ASSERT_TRUE(page);
    ASSERT_TRUE(test::waitUntil([&] { return page->cubit()->is<SessionsAllLoaded>(); }));
    QLineEdit* balance = nullptr;
    EXPECT_TRUE(test::waitUntil([&] {
        balance = lineOf(keyed(QStringLiteral("sessionBoxBalance")));
        return balance && QApplication::focusWidget() == balance;
    }));
    ASSERT_TRUE(balance);
    EXPECT_EQ(typeDigits(QStringLiteral("30")), balance);
    EXPECT_EQ(balanceText(), QStringLiteral("30"));

    click(bottom->centreButton());
    ASSERT_TRUE(shell->scaffold()->drawerOpen());
    click(shell->drawerSidebar()->item(QStringLiteral("Products")));
    ASSERT_TRUE(test::waitUntil([&] { return top() == QStringLiteral("ProductsRoute"); }));
    // The drawer's entry pushed a route, so the page to look in is the navigator's top one and not
    // the bottom bar's.
    QWidget* products = nav()->topPage();
    // The route's name changes as soon as it is pushed, while the focus may follow later, so the
    // focus gets a wait of its own.
    EXPECT_TRUE(test::waitUntil([&] {
        return qobject_cast<QLineEdit*>(QApplication::focusWidget()) &&
               products->isAncestorOf(QApplication::focusWidget());
    }));
    QWidget* keys = typeDigits(QStringLiteral("62"));
    ASSERT_TRUE(qobject_cast<QLineEdit*>(keys));
    EXPECT_TRUE(products->isAncestorOf(keys));
    EXPECT_EQ(qobject_cast<QLineEdit*>(keys)->text(), QStringLiteral("62"));
}

// ---- rendering -----------------------------------------------------------

TEST_F(ShellTest, TheShellRendersInBothLanguagesAndSizes) {
    QDir().mkpath(QStringLiteral("shell_screens"));
    const QDir dir(QStringLiteral("shell_screens"));
    for (const QSize size : {QSize(1920, 1080), QSize(400, 800)}) {
        signIn(size);
        // Both languages are drawn in the same window, so the second round also shows the shell
        // after a switch with the window open.
        for (const AppLocale locale : {AppLocale::ar, AppLocale::en}) {
            test::useLocale(locale);
            settle();
            // The entries slide into place, and a picture taken on the way would differ from run
            // to run.
            if (size.width() >= 1000) finishSlides();
            const QString name = QStringLiteral("shell_%1_%2x%3")
                                     .arg(locale == AppLocale::ar ? "ar" : "en")
                                     .arg(size.width())
                                     .arg(size.height());
            test::expectRenderedCleanly(window.get(), name);
            EXPECT_TRUE(window->grab().save(dir.absoluteFilePath(name + ".png")));
            if (size.width() < 1000) {
                shell->scaffold()->openDrawer();
                settle();
                EXPECT_TRUE(window->grab().save(dir.absoluteFilePath(name + "_drawer.png")));
                // The next language's first picture must show the shell without the drawer over
                // it.
                shell->scaffold()->closeDrawer();
            } else {
                click(shell->appBar()->notificationsButton());
                // findChildren returns hidden widgets too, so counting without this filter would
                // include tiles and buttons that aren't on the screen.
                const auto visible = [&](const QString& objectName) {
                    QList<QWidget*> out;
                    for (QWidget* w : root->findChildren<QWidget*>(objectName))
                        if (w->isVisible()) out.append(w);
                    return out;
                };
                EXPECT_EQ(visible(QStringLiteral("notificationTile")).size(), 2);
                EXPECT_TRUE(window->grab().save(dir.absoluteFilePath(name + "_notifications.png")));
                ASSERT_EQ(visible(QStringLiteral("notificationsClose")).size(), 1);
                click(visible(QStringLiteral("notificationsClose")).front());
                EXPECT_TRUE(visible(QStringLiteral("notificationTile")).isEmpty());
                settle();
                sidebar()->setSearchText(QStringLiteral("invoices"));
                settle();
                // The search leaves a new set of entries whose slides have to be ended as well
                // before the picture.
                finishSlides();
                EXPECT_TRUE(window->grab().save(dir.absoluteFilePath(name + "_search.png")));
                // Brings the whole menu back, so that the next language doesn't start with a
                // filtered one.
                sidebar()->setSearchText({});
            }
            settle();
        }
        test::useLocale(AppLocale::en);
        // The next size needs a new window and a new sign-in, since signIn opens the root at the
        // size it is given.
        window.reset();
        settle();
        test::await(auth->logout());
    }
}

}  // namespace
}  // namespace shelltest
