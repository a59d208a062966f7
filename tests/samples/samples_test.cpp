/*
 * Checks the sample screens for tables, additions, services and returns inside the real
 * application shell, at a desktop and a phone size. Each test signs in through enter(), opens a
 * sample as a route, dialog, sheet or screen of the shell's stack, clicks on it and looks at the
 * top route and the collected toasts. The samples show fixed content, so the expected counts and
 * texts are literals. The final test saves a picture of each sample in both languages.
 */
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>

#include "app/core/utils/provider.h"
#include "app/core/widgets/app_bar/custom_scaffold.h"
#include "app/core/widgets/bottom_sheets/bottom_sheet.h"
#include "app/core/widgets/choice_elements.h"
#include "app/core/widgets/dialog_host.h"
#include "app/core/widgets/dialogs/kit_dialogs.h"
#include "app/core/widgets/headers.h"
#include "app/core/widgets/small_elements.h"
#include "app/core/widgets/table/table_elements.h"
#include "app/presentation/samples/controller/tables_cubit.h"
#include "app/presentation/samples/samples_routes.h"
#include "app/presentation/samples/screens/additions_screen.h"
#include "app/presentation/samples/screens/returns_screen.h"
#include "app/presentation/samples/screens/tables_screen.h"
#include "app/presentation/samples/ui/sample_screens.h"
#include "app/presentation/samples/widgets/add_service_bottom_sheet.h"
#include "helper/async.h"
#include "shell/shell_fixture.h"
#include "support/render_checks.h"

namespace samplestest {
namespace {

using shelltest::click;
using shelltest::settle;

// The two window sizes behind the desktop and the phone layout; the tests branch on them where the
// widgets differ.
constexpr QSize kDesktop{1920, 1080};
constexpr QSize kPhone{400, 800};

// The samples over the real shell, signed in as the cashier.
class SamplesTest : public shelltest::ShellTest {
public:
    // The push is detached, not awaited, so the test can go on while the page is open; settle()
    // then lets the page come up.
    void pushRoute(PageRoute route) {
        detach(nav()->push(std::move(route)), QStringLiteral("SamplesTest"));
        settle();
    }
    // The first visible W below the root, or null if there is none. The visibility check matters
    // because a closed or covered widget can still be in the tree.
    template <typename W>
    W* visible() const {
        for (W* w : root->findChildren<W*>())
            if (w->isVisible()) return w;
        return nullptr;
    }
    QStringList labelTexts(QWidget* in) const {
        QStringList out;
        for (QLabel* l : in->findChildren<QLabel*>())
            if (l->isVisible()) {
                // An elided label may show a shortened text when space is tight. Its full text is
                // taken instead, so the comparison does not depend on the window's width.
                auto* elided = qobject_cast<ElidedLabel*>(l);
                out << (elided ? elided->fullText() : l->text());
            }
        return out;
    }
    // Gives the shell to the functions in the rendering table, which only hold a reference to the
    // fixture and cannot reach protected members through it.
    MainScreen* theShell() const { return shell; }
    // Signed in, with the sign-in's own messages behind.
    void enter(QSize size) {
        signIn(size);
        // Signing in may raise toasts of its own; dropping them lets expectNoMessage() speak for
        // the sample alone.
        toasts.clear();
    }
    // Nothing a sample does may be stored, shown as a message or left open.
    void expectNoMessage() const {
        // ADD_FAILURE does not stop the test, so every leftover toast is reported with its text.
        // An empty list passes.
        for (const auto& toast : toasts) ADD_FAILURE() << toast.text.toStdString();
    }
};

TEST_F(SamplesTest, TablesShowSixSectionsAndAnyTileReturnsUnchanged) {
    for (const QSize size : {kDesktop, kPhone}) {
        // Tile 0 is free and tile 1 has an order, so leaving the screen is tried from both kinds.
        for (const int tile : {0, 1}) {
            SCOPED_TRACE(QStringLiteral("%1 tile %2").arg(size.width()).arg(tile).toStdString());
            enter(size);
            // Counted before the push: the same number after the click shows that the route was
            // removed and not covered by another one.
            const int pages = nav()->pageCount();
            pushRoute(TablesRoute());
            auto* screen = onTop<TablesScreen>();
            ASSERT_TRUE(screen);
            // Fetched while the screen is there, as the check after the click needs the controller
            // when its screen has gone.
            const auto cubit = lookup<TablesCubit>(screen);
            ASSERT_TRUE(cubit);
            EXPECT_TRUE(cubit->template is<TablesInitial>());
            const QList<TablesItem*> tiles = screen->tiles();
            // Six sections of three tiles each.
            ASSERT_EQ(tiles.size(), 18);
            EXPECT_EQ(labelTexts(screen).count(QStringLiteral("3 Individuals")), 6);
            for (int i = 0; i < tiles.size(); ++i) {
                // The middle tile of each three has the order: 1, 4, 7 and so on up to 16. The
                // others are free and count 0.
                const bool withOrder = i % 3 == 1;
                EXPECT_EQ(tiles[i]->isFree(), !withOrder) << i;
                EXPECT_EQ(tiles[i]->ordersLabel()->text(), withOrder
                                                               ? QStringLiteral("Orders Count: 1")
                                                               : QStringLiteral("Orders Count: 0"));
                EXPECT_EQ(tiles[i]->namePill()->text(), QStringLiteral("ط-٢٣ علوي"));
            }
            click(tiles[tile]);
            EXPECT_EQ(top(), QStringLiteral("MainRoute"));
            EXPECT_EQ(nav()->pageCount(), pages);
            // The route's controller went with it.
            EXPECT_TRUE(cubit->isClosed());
            expectNoMessage();
            // Each round ends without a window and signed out, because enter() signs in anew for
            // the next one. The window goes first, so its pages are not around when the session
            // ends.
            window.reset();
            settle();
            test::await(auth->logout());
        }
    }
}

TEST_F(SamplesTest, TheTablesCloseButtonAndTheMobileBackLeaveTheScreen) {
    for (const QSize size : {kDesktop, kPhone}) {
        SCOPED_TRACE(size.width());
        enter(size);
        pushRoute(TablesRoute());
        auto* screen = onTop<TablesScreen>();
        ASSERT_TRUE(screen);
        // The way out differs by layout: a close button in the desktop's top bar, a back arrow in
        // the phone's app bar. Both must lead to the main route.
        if (size == kDesktop) {
            auto* bar = screen->findChild<TabletDesktopTopBar*>();
            ASSERT_TRUE(bar);
            // The search field must stay at 280 pixels or less even though the window is 1920
            // wide.
            EXPECT_LE(bar->searchField()->width(), 280);
            click(bar->closeButton());
        } else {
            auto* appBar = screen->findChild<CustomAppBar*>();
            ASSERT_TRUE(appBar);
            EXPECT_EQ(appBar->title()->text(), QStringLiteral("Tables"));
            click(appBar->backArrow());
        }
        EXPECT_EQ(top(), QStringLiteral("MainRoute"));
        window.reset();
        settle();
        test::await(auth->logout());
    }
}

TEST_F(SamplesTest, TheAdditionsDialogShowsThreeGroupsAndSavesNothing) {
    enter(kDesktop);
    // The same call opens a dialog on a desktop and a route on a phone, as the next test shows.
    openAdditions(shell);
    settle();
    auto* dialog = visible<AdditionsDialog>();
    ASSERT_TRUE(dialog);
    EXPECT_GE(dialog->width(), 500);
    ASSERT_EQ(dialog->groups().size(), 3);
    const QStringList texts = labelTexts(dialog);
    for (const char* text : {"Add Additions", "Your Groups (2)", "Group 1", "Group 2", "Group 3",
                             "Total Amount", "250"})
        EXPECT_TRUE(texts.contains(QString::fromUtf8(text))) << text;
    AdditionsGroupItem* group = dialog->groups().front();
    EXPECT_EQ(group->additions().size(), 12);
    // A mark toggles itself only.
    click(group->additions()[3]->mark());
    EXPECT_TRUE(group->additions()[3]->mark()->isChecked());
    EXPECT_FALSE(group->additions()[2]->mark()->isChecked());
    // The same position in the next group is checked too, so marks are not shared between groups
    // by index.
    EXPECT_FALSE(dialog->groups()[1]->additions()[3]->mark()->isChecked());

    // The group counter starts at 2 and stays within 1 to 5.
    UpdateCounter* counter = group->counter();
    EXPECT_EQ(counter->value(), Num(2));
    // The first click goes from 2 to 1, the second is refused at the lower limit and raises the
    // one warning counted below.
    click(counter->minusButton());
    click(counter->minusButton());
    EXPECT_EQ(counter->value(), Num(1));
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts.back().kind, ToastKind::warning);
    // Four clicks lead from 1 to 5 and the fifth is refused, which makes it two warnings in all.
    for (int i = 0; i < 5; ++i) click(counter->plusButton());
    EXPECT_EQ(counter->value(), Num(5));
    ASSERT_EQ(toasts.size(), 2u);
    EXPECT_EQ(toasts.back().kind, ToastKind::warning);
    // The counter's warnings were expected; they are dropped so the buttons below are judged
    // alone.
    toasts.clear();

    click(dialog->saveButton());
    click(dialog->addGroupButton());
    expectNoMessage();
    // Comparing the pointer shows that the same dialog is still open, not a new one in its place.
    EXPECT_EQ(visible<AdditionsDialog>(), dialog);
    EXPECT_EQ(dialog->groups().size(), 3);
    click(dialog->closeIcon());
    EXPECT_FALSE(visible<AdditionsDialog>());
    EXPECT_EQ(top(), QStringLiteral("MainRoute"));
}

TEST_F(SamplesTest, TheMobileAdditionsScreenShowsOneGroupAndGoesBack) {
    enter(kPhone);
    openAdditions(shell);
    // On a phone the additions are a page of their own, and the navigator needs a moment to bring
    // it on top.
    ASSERT_TRUE(test::waitUntil([&] { return top() == QStringLiteral("AdditionsRoute"); }));
    settle();
    auto* screen = onTop<AdditionsScreen>();
    ASSERT_TRUE(screen);
    ASSERT_EQ(screen->groups().size(), 1);
    const QStringList texts = labelTexts(screen);
    // contains() on a string list compares whole entries, so the two blanks at the end of "Total
    // Amount:  " are part of what is expected.
    for (const char* text : {"Additions", "Your Groups (2)", "Total Amount:  ", "100", "Group 1",
                             "Add your favorite additions", "Group Total"})
        EXPECT_TRUE(texts.contains(QString::fromUtf8(text))) << text;
    click(screen->saveButton());
    click(screen->addGroupButton());
    expectNoMessage();
    EXPECT_EQ(top(), QStringLiteral("AdditionsRoute"));
    click(screen->findChild<CustomAppBar*>()->backArrow());
    EXPECT_EQ(top(), QStringLiteral("MainRoute"));
}

TEST_F(SamplesTest, TheAdditionsRouteOnAWideWindowStillLeadsBack) {
    enter(kDesktop);
    pushRoute(AdditionsRoute());
    auto* screen = onTop<AdditionsScreen>();
    ASSERT_TRUE(screen);
    // The route shows the one group of the phone version even on a wide window; the three groups
    // belong to the dialog.
    EXPECT_EQ(screen->groups().size(), 1);
    // At this width the way back is the header's own button, found by its object name, where the
    // phone has an app bar arrow.
    auto* back = screen->findChild<CustomInkWell*>(QStringLiteral("headerBack"));
    ASSERT_TRUE(back);
    ASSERT_TRUE(back->isVisible());
    click(back);
    EXPECT_EQ(top(), QStringLiteral("MainRoute"));
}

TEST_F(SamplesTest, TheAddServiceSheetStaysOpenAndStoresNothing) {
    enter(kPhone);
    openAddServiceSheet(shell);
    settle();
    auto* sheet = visible<AddServiceBottomSheet>();
    ASSERT_TRUE(sheet);
    // Risen to its place before anything on it is tapped.
    auto* frame = qobject_cast<BottomSheetFrame*>(DialogHost::instance()->topPanel());
    ASSERT_TRUE(frame);
    ASSERT_TRUE(test::waitUntil(
        [&] { return frame->panel()->geometry().bottom() == frame->rect().bottom(); }));
    EXPECT_EQ(sheet->quantityCounter()->value(), Num(1));
    EXPECT_TRUE(sheet->taxSwitch()->value());
    EXPECT_TRUE(sheet->tobaccoSwitch()->value());
    for (const char* text : {"Add Service", "Name", "Enter Service Price",
                             "Quantity:", "Price Includes Tax", "Price Includes Tobacco Tax"})
        EXPECT_TRUE(labelTexts(sheet).contains(QString::fromUtf8(text))) << text;
    // The counter already stands at its lower limit of 1 and must not reach 0. Toasts are cleared
    // right after, so a warning from this click does not count against the save button.
    click(sheet->quantityCounter()->minusButton());
    EXPECT_EQ(sheet->quantityCounter()->value(), Num(1));
    toasts.clear();
    click(sheet->taxSwitch());
    EXPECT_FALSE(sheet->taxSwitch()->value());
    click(sheet->saveButton());
    expectNoMessage();
    EXPECT_EQ(visible<AddServiceBottomSheet>(), sheet);
    EXPECT_EQ(top(), QStringLiteral("MainRoute"));
    // An open sheet follows a language change.
    test::useLocale(AppLocale::ar);
    settle();
    // Expected texts now come from the translations, and the English title must be gone as well,
    // so a label that was merely added would fail.
    EXPECT_TRUE(labelTexts(sheet).contains(t.addService));
    EXPECT_FALSE(labelTexts(sheet).contains(QStringLiteral("Add Service")));
    EXPECT_EQ(sheet->nameField()->lineEdit()->placeholderText(), t.enterServiceName);
    // The other tests expect English literals, so the language is put back.
    test::useLocale(AppLocale::en);
}

TEST_F(SamplesTest, TheReturnsListNumbersItsRowsAndShowOpensTheDetails) {
    enter(kDesktop);
    pushRoute(ReturnsRoute());
    auto* screen = onTop<ReturnsScreen>();
    ASSERT_TRUE(screen);
    const QList<RowTable*> rows = screen->rows();
    ASSERT_EQ(rows.size(), 20);
    for (int i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        const QStringList texts = labelTexts(rows[i]);
        // Numbers run downwards from the top: the first row shows 21, the last of the 20 shows 2.
        EXPECT_TRUE(texts.contains(QString::number(21 - i)));
        EXPECT_TRUE(texts.contains(QStringLiteral("INV-1-2025-1055")));
        EXPECT_TRUE(texts.contains(QStringLiteral("محمد أحمد")));
        // The status alternates, starting with uploaded at row 0.
        EXPECT_EQ(rows[i]->statusPill()->text(),
                  i % 2 == 0 ? QStringLiteral("Is Uploaded") : QStringLiteral("Is Not Uploaded"));
    }
    // Print does nothing; show opens the details as a route outside a shell.
    QMenu* menu = rows[4]->actionsCell()->menu();
    ASSERT_EQ(menu->actions().size(), 5);
    menu->actions()[1]->trigger();
    settle();
    EXPECT_EQ(top(), QStringLiteral("ReturnsRoute"));
    menu->actions()[0]->trigger();
    // Here the list is a route and not part of a shell's stack, so the details come as another
    // route on top of it.
    ASSERT_TRUE(test::waitUntil([&] { return top() == QStringLiteral("ReturnDetailsRoute"); }));
    settle();
    auto* details = onTop<ReturnDetailsScreen>();
    ASSERT_TRUE(details);
    EXPECT_TRUE(labelTexts(details).contains(QStringLiteral("INV 1/ 10986")));
    // Its back arrow leaves the route.
    auto* back = details->findChild<CustomInkWell*>(QStringLiteral("headerBack"));
    ASSERT_TRUE(back);
    click(back);
    EXPECT_EQ(top(), QStringLiteral("ReturnsRoute"));
    expectNoMessage();
}

TEST_F(SamplesTest, InsideTheShellShowUsesTheScreenStack) {
    enter(kDesktop);
    // Made a child of the shell's content by hand: from inside the shell, showDetails() changes
    // the shell's screen stack and leaves the navigator alone, so the top route stays MainRoute
    // below.
    auto* list = new ReturnsScreen(shell->content());
    list->show();
    settle();
    list->showDetails();
    settle();
    EXPECT_EQ(shell->stack()->currentScreen()->kind, ScreenKind::returnDetails);
    // The content may be the details screen itself or a widget around it; either will do.
    ASSERT_TRUE(qobject_cast<ReturnDetailsScreen*>(shell->content()) ||
                shell->content()->findChild<ReturnDetailsScreen*>());
    EXPECT_EQ(top(), QStringLiteral("MainRoute"));
    auto* back = shell->content()->findChild<CustomInkWell*>(QStringLiteral("headerBack"));
    ASSERT_TRUE(back);
    click(back);
    // The list was never put on the stack, so going back from the details leads to the home
    // screen.
    EXPECT_EQ(shell->stack()->currentScreen()->kind, ScreenKind::home);
}

TEST_F(SamplesTest, TheMobileReturnsCardsOpenTheDetailsRoute) {
    enter(kPhone);
    pushRoute(ReturnsRoute());
    auto* screen = onTop<ReturnsScreen>();
    ASSERT_TRUE(screen);
    const QList<BuildActionsCell*> cards = screen->cardActions();
    ASSERT_EQ(cards.size(), 3);
    QStringList pills;
    // Only visible headers count, in tree order, which gives the status of the three cards from
    // top to bottom.
    for (auto* header : screen->findChildren<InvoicesResultHeader*>())
        if (header->isVisible()) pills << header->statusPill()->text();
    EXPECT_EQ(pills, (QStringList{"Is Uploaded", "Is Not Uploaded", "Is Uploaded"}));
    // The cards offer 3 actions where the desktop rows have 5, but show is the first in both.
    ASSERT_EQ(cards[2]->menu()->actions().size(), 3);
    cards[2]->menu()->actions()[0]->trigger();
    ASSERT_TRUE(test::waitUntil([&] { return top() == QStringLiteral("ReturnDetailsRoute"); }));
}

// ---- rendering -------------------------------------------------------------

TEST_F(SamplesTest, EverySampleRendersInBothLanguagesAndSizes) {
    // The folder is made under the working directory first, since saving a picture does not create
    // missing folders.
    QDir().mkpath(QStringLiteral("samples_screens"));
    const QDir dir(QStringLiteral("samples_screens"));
    // Pairs the name used in the picture's file with the way to open the sample. Routes, a dialog
    // and a sheet open differently, so each entry brings its own function and takes the fixture as
    // its argument.
    const struct {
        const char* name;
        std::function<void(SamplesTest&)> open;
    } screens[] = {
        {"tables", [](SamplesTest& s) { s.pushRoute(TablesRoute()); }},
        {"additions", [](SamplesTest& s) { s.pushRoute(AdditionsRoute()); }},
        {"additions_dialog", [](SamplesTest& s) { AdditionsDialog::show(s.theShell()); }},
        {"add_service", [](SamplesTest& s) { openAddServiceSheet(s.theShell()); }},
        {"returns", [](SamplesTest& s) { s.pushRoute(ReturnsRoute()); }},
        {"return_details", [](SamplesTest& s) { s.pushRoute(ReturnDetailsRoute()); }},
    };
    for (const QSize size : {kDesktop, kPhone}) {
        for (const auto& screen : screens) {
            // Each sample gets a fresh sign-in and window, so nothing left open by the one before
            // can show in its picture.
            enter(size);
            screen.open(*this);
            settle();
            // A sheet is drawn where it comes to rest.
            if (auto* frame = qobject_cast<BottomSheetFrame*>(DialogHost::instance()->topPanel())) {
                ASSERT_TRUE(test::waitUntil(
                    [&] { return frame->panel()->geometry().bottom() == frame->rect().bottom(); }));
            }
            for (const AppLocale locale : {AppLocale::ar, AppLocale::en}) {
                // The language changes while the sample is open, so the pictures also show whether
                // an open page takes on the new texts and direction.
                test::useLocale(locale);
                settle();
                settle();
                // Gives names such as tables_ar_1920x1080, different for each sample, language and
                // size, so no picture overwrites another.
                const QString name = QStringLiteral("%1_%2_%3x%4")
                                         .arg(QString::fromLatin1(screen.name))
                                         .arg(locale == AppLocale::ar ? "ar" : "en")
                                         .arg(size.width())
                                         .arg(size.height());
                test::expectRenderedCleanly(window.get(), name);
                EXPECT_TRUE(window->grab().save(dir.absoluteFilePath(name + ".png")));
            }
            test::useLocale(AppLocale::en);
            window.reset();
            settle();
            test::await(auth->logout());
        }
    }
}

}  // namespace
}  // namespace samplestest
