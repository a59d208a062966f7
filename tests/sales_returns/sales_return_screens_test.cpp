/*
 * Drives the sales return screens as a user would, by clicking their buttons and reading the
 * labels that are visible. The tests store an invoice through the fixture, open it in the desktop
 * screen stack or the mobile navigator, make a return and check amounts, remaining quantities,
 * toasts, printed copies and the shared PDF. Screens load and save asynchronously, so nearly each
 * step first waits for a state or a widget before touching it. The last test draws the screens in
 * both languages and sizes.
 */
#include "app/presentation/sales_returns/screens/sales_return_screens.h"

#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include "app/core/utils/provider.h"
#include "app/core/widgets/app_bar/custom_scaffold.h"
#include "app/core/widgets/bottom_sheets/bottom_sheet.h"
#include "app/core/widgets/buttons/primary_button.h"
#include "app/core/widgets/dialog_host.h"
#include "app/core/widgets/dialogs/kit_dialogs.h"
#include "app/core/widgets/headers.h"
#include "app/core/widgets/small_elements.h"
#include "app/navigation/ui/navigator.h"
#include "app/presentation/main/controller/main_desktop_cubit.h"
#include "app/presentation/main/ui/desktop_screens.h"
#include "app/presentation/sales_returns/sales_return_routes.h"
#include "app/presentation/sales_returns/ui/open_sales_return.h"
#include "app/presentation/sales_returns/widgets/sales_return_widgets.h"
#include "app/ui/app_router.h"
#include "app/ui/application_theme.h"
#include "helper/layout_tests.h"
#include "platform/pdf_printer.h"
#include "sales_return_fixture.h"
#include "support/render_checks.h"
#include "support/return_screens_support.h"

namespace {

using return_screens_test::ReturnScreensFixture;
using return_screens_test::StackHost;
using sales_returns_test::Line;
using sales_returns_test::SalesReturnTest;

// Stands in for the system's share sheet: it keeps the file names for the test and checks that the
// bytes begin like a PDF. The parameters are taken by value, so the coroutine owns its copies.
struct FakeShare : ShareService {
    QStringList files;
    QCoro::Task<> shareFile(QString fileName, QByteArray data) override {
        files << fileName;
        EXPECT_TRUE(data.startsWith("%PDF"));
        co_return;
    }
};

// Joins the sales return data of SalesReturnTest with the screen helpers of ReturnScreensFixture,
// which gets FakeShare as its share service.
class SalesReturnScreensTest : public ReturnScreensFixture<SalesReturnTest, FakeShare> {
protected:
    QString shotsFolder() const override { return QStringLiteral("sales_returns_screens"); }
    // Texts of the visible labels with this object name, in the order of the widget tree, which
    // lets a test compare them with the order of the invoice lines. Hidden labels are left out,
    // since a screen may keep some that the user does not see.
    static QStringList shownTexts(QWidget* root, const QString& name) {
        QStringList out;
        for (QLabel* label : root->findChildren<QLabel*>(name))
            if (label->isVisible()) out << label->text();
        return out;
    }
};

TEST_F(SalesReturnScreensTest, DesktopPartialReturnShowsTheNewEntryUnderPreviousReturns) {
    // Sold are 3 units of the first product at 10 and 2 of the second at 12, both with the default
    // 15 % tax.
    const SalesInvoiceModel inv = invoice({Line{1, 11, 3}, Line{2, 21, 2, 12}});
    session(2, 2, 1, false);
    // One unit of the second line is already returned in session 2 of branch 2, so 2 - 1 = 1 is
    // left. The 2 after the Line is its position in the invoice, counted from 1.
    earlierReturn(inv.id, inv.invoiceNumber, 2, 2, {{Line{2, 21, 1, 12}, 2}},
                  QStringLiteral("2025-03-04T09:00:00.000"));
    StackHost host;
    showAt(&host, {1920, 1080});
    test::await(openSalesReturnInvoice(&host, inv));
    ASSERT_EQ(host.stack->currentScreen()->kind, ScreenKind::salesReturnInvoice);
    auto* screen = waitFor<SalesReturnInvoiceScreen>(&host);
    ASSERT_TRUE(screen);
    ASSERT_TRUE(test::waitUntil([&] { return screen->controller()->is<SalesReturnUpdated>(); }));
    // Held weakly so the test does not keep the first screen's controller alive; it is needed
    // later to tell the old screen from the new one.
    std::weak_ptr<SalesReturnCubit> first = screen->controller();
    EXPECT_EQ(screen->findChild<MainScreenDesktopHeader*>()->title()->text(), "Return Invoice");
    // Remaining quantities appear once the earlier returns are loaded, hence the wait; on a
    // timeout the labels actually shown are printed.
    ASSERT_TRUE(test::waitUntil([&] {
        return shownTexts(screen, "remainingQuantity") ==
               QStringList({"Remaining Quantity: 3", "Remaining Quantity: 1"});
    })) << shownTexts(screen, "remainingQuantity").join('|').toStdString();
    EXPECT_EQ(childrenOf<SalesPreviousReturnItem>(&host).size(), 1);

    return_screens_test::click(screen->partialButton());
    ASSERT_TRUE(test::waitUntil(
        [&] { return host.stack->currentScreen()->kind == ScreenKind::salesReturnProcessing; }));
    auto* processing = waitFor<SalesReturnProcessingScreen>(&host);
    ASSERT_TRUE(processing);
    ASSERT_TRUE(
        test::waitUntil([&] { return shown<SalesReturnQuantityCard>(processing).size() == 2; }));
    EXPECT_EQ(processing->findChild<MainScreenDesktopHeader*>()->title()->text(),
              "Partial Return of the Invoice");
    auto* card = shown<SalesReturnQuantityCard>(processing).first();
    // A partial return starts with nothing chosen, unlike a full one, which starts with all that
    // is left.
    EXPECT_EQ(card->counter()->value(), Num(0));
    return_screens_test::click(card->counter()->plusButton());
    return_screens_test::click(card->counter()->plusButton());
    EXPECT_EQ(processing->controller()->returnItems()[0].quantity, Num(2));
    // Two units at 10 are 20 before tax; 15 % of that is 3, so the total reads 23.
    EXPECT_EQ(processing->totalLabel()->text(), "23");
    EXPECT_EQ(card->subAmountLabel()->text(), "20");
    EXPECT_EQ(card->taxLabel()->text(), "3");
    // The second line has 1 left: the counter refuses a second unit itself.
    auto* second = shown<SalesReturnQuantityCard>(processing)[1];
    return_screens_test::click(second->counter()->plusButton());
    // Cleared between the two clicks, so a toast found afterwards can only come from the refused
    // one.
    toasts.clear();
    return_screens_test::click(second->counter()->plusButton());
    EXPECT_EQ(processing->controller()->returnItems()[1].quantity, Num(1));
    EXPECT_FALSE(toasts.isEmpty());
    // The second line adds one unit at 12 plus 1.80 tax, 13.80 in all, and 23 + 13.80 = 36.80.
    EXPECT_EQ(processing->totalLabel()->text(), "36.80");
    render(&host, QStringLiteral("flow_processing_partial"));

    return_screens_test::click(processing->returnButton());
    // The save prints its ticket (rasterised, twice) before the screen goes
    // back: slow under the sanitizers.
    ASSERT_TRUE(test::waitUntil(
        [&] { return host.stack->currentScreen()->kind == ScreenKind::salesReturnInvoice; },
        30000));
    // Going back builds a new invoice screen, while the old one may still be among the host's
    // children. A visible screen whose controller is not the first one is the new one; if the
    // first controller is already gone, lock() gives null and the comparison still holds.
    SalesReturnInvoiceScreen* again = nullptr;
    ASSERT_TRUE(test::waitUntil([&] {
        for (auto* s : childrenOf<SalesReturnInvoiceScreen>(&host))
            if (s->isVisible() && s->controller() != first.lock()) again = s;
        return again != nullptr;
    }));
    // The history is loaded after the screen is up, so the test waits for both entries, the stored
    // one and the new one.
    ASSERT_TRUE(test::waitUntil([&] {
        auto list = childrenOf<SalesPreviousReturnItem>(again);
        return list.size() == 2 && list.first()->isVisible();
    }));
    const auto listed = childrenOf<SalesPreviousReturnItem>(again);
    // Session 3 is the open one the return was booked into; the earlier entry belongs to session
    // 2.
    EXPECT_EQ(listed.first()->invoice().sessionId, 3) << "the new return first";
    EXPECT_DOUBLE_EQ(listed.first()->invoice().totalReturnAmount.toDouble(), 36.8);
    // The first two labels belong to the newest entry, with 2 units of line one and 1 of line two.
    // The labels after them come from the older return and are cut off.
    EXPECT_EQ(shownTexts(again, "returnedQuantity").mid(0, 2), (QStringList{
                                                                   "Return Quantity: 2",
                                                                   "Return Quantity: 1",
                                                               }));
    // Both returns are now taken off: 3 - 2 = 1 for the first line and 2 - 1 - 1 = 0 for the
    // second.
    EXPECT_EQ(shownTexts(again, "remainingQuantity"),
              (QStringList{"Remaining Quantity: 1", "Remaining Quantity: 0"}));
    // The fixture's printer is set to 2 copies, and each copy reaches the stub as a job of its
    // own.
    ASSERT_TRUE(test::waitUntil([&] { return stub.jobs().size() == 2; })) << "copies 2";
    return_screens_test::click(listed.first()->actions()->shareAction());
    ASSERT_TRUE(test::waitUntil([&] { return share->files.size() == 1; }));
    // The file name carries the return's code, read from the entry because it is only known after
    // the save.
    EXPECT_EQ(share->files.first(), "sales_return_" + listed.first()->invoice().code + ".pdf");
    render(&host, QStringLiteral("flow_after_return"));
}

// A return is booked into an open session: without one the save says so,
// and the screen keeps its lines for the try after the session is opened.
TEST_F(SalesReturnScreensTest, WithoutAnOpenSessionTheReturnSaysOneMustBeOpen) {
    const SalesInvoiceModel inv = invoice({Line{1, 11, 3}});
    // Session 3 is the fixture's open session; closing it leaves none to book into.
    closeSession(3);
    StackHost host;
    showAt(&host, {1920, 1080});
    // The true asks for a full return: the quantities are filled in already, so the return button
    // has something to save without a counter being touched.
    host.stack->setNewScreen(std::make_shared<SalesReturnProcessingScreenDesc>(inv, true));
    auto* screen = waitFor<SalesReturnProcessingScreen>(&host);
    ASSERT_TRUE(screen);
    ASSERT_TRUE(test::waitUntil([&] { return screen->controller()->is<SalesReturnUpdated>(); }));
    ASSERT_TRUE(test::waitUntil([&] { return shown<SalesReturnQuantityCard>(screen).size() == 1; }));
    toasts.clear();
    return_screens_test::click(screen->returnButton());
    ASSERT_TRUE(test::waitUntil([&] { return screen->controller()->is<SalesReturnError>(); }));
    // Compares the whole list, so a second toast or a success message would fail here too.
    EXPECT_EQ(toasts, QStringList{"No active session, please start a new session."});
    EXPECT_EQ(host.stack->currentScreen()->kind, ScreenKind::salesReturnProcessing);
    // The refusal must come before anything is written: no return row exists.
    EXPECT_EQ(count(QStringLiteral("sales_return_invoices")), 0);
}

TEST_F(SalesReturnScreensTest, MobileReturnComesBackAndTheSheetListsIt) {
    const SalesInvoiceModel inv = invoice({Line{1, 11, 3}});
    // Set before the screens are built and shown, so the phone layout is used.
    windowSize = {400, 800};
    Navigator nav([](const PageRoute& route) { return AppRouter::buildPage(route); });
    auto* dialogs = new DialogHost(&nav);
    nav.setDialogHost(dialogs);
    showAt(&nav, windowSize);
    // The dialog host lies over the navigator outside of any layout, so it is given its size by
    // hand.
    dialogs->resize(windowSize);
    auto root = nav.pushAndPopAll(SalesReturnInvoiceRoute(inv));
    auto* screen = waitFor<SalesReturnInvoiceScreen>(&nav);
    ASSERT_TRUE(screen);
    ASSERT_TRUE(test::waitUntil([&] { return screen->controller()->is<SalesReturnUpdated>(); }));
    EXPECT_EQ(screen->findChild<CustomAppBar*>()->title()->text(), "Return Invoice");
    ASSERT_TRUE(test::waitUntil([&] {
        return shownTexts(screen, "remainingQuantity") == QStringList{"Remaining Quantity: 3"};
    })) << shownTexts(screen, "remainingQuantity").join('|').toStdString()
        << screen->isVisible();
    return_screens_test::click(screen->partialButton());
    // On a phone the processing screen is pushed on top of the invoice screen, which stays below;
    // the desktop stack replaces it instead.
    ASSERT_TRUE(test::waitUntil([&] { return nav.pageCount() == 2; }));
    EXPECT_EQ(nav.topRoute()->name, "SalesReturnProcessingRoute");
    auto* processing = dynamic_cast<SalesReturnProcessingScreen*>(nav.topPage());
    ASSERT_TRUE(processing);
    EXPECT_EQ(processing->findChild<CustomAppBar*>()->title()->text(),
              "Partial Return of the Invoice");
    ASSERT_TRUE(
        test::waitUntil([&] { return shown<SalesReturnQuantityCard>(processing).size() == 1; }));
    auto* card = shown<SalesReturnQuantityCard>(processing).first();
    return_screens_test::click(card->counter()->plusButton());
    // One unit at 10 plus 15 % tax.
    EXPECT_EQ(processing->totalLabel()->text(), "11.50");
    render(nav.topPage(), QStringLiteral("flow_mobile_processing"));
    return_screens_test::click(processing->returnButton());
    ASSERT_TRUE(test::waitUntil([&] { return nav.pageCount() == 1; }));
    // The same invoice screen comes back into view, so its own controller has to take in the new
    // return; the test goes on using the pointer from before.
    ASSERT_TRUE(test::waitUntil([&] { return screen->controller()->returnHistory().size() == 1; }));
    ASSERT_TRUE(test::waitUntil([&] {
        return shownTexts(screen, "remainingQuantity") == QStringList{"Remaining Quantity: 2"};
    }));
    // The phone has no room for the list beside the lines; it is reached through this link, which
    // opens a sheet.
    ASSERT_TRUE(test::waitUntil([&] { return screen->previousReturnsLink()->isVisible(); }));
    return_screens_test::click(screen->previousReturnsLink());
    ASSERT_TRUE(test::waitUntil([&] { return dialogs->hasDialog(); }));
    auto* sheet = waitFor<SalesPreviousReturnsSheet>(dialogs);
    ASSERT_TRUE(sheet);
    ASSERT_EQ(sheet->list()->items().size(), 1);
    EXPECT_EQ(sheet->list()->items().first()->invoice().returnItems.first().quantity, Num(1));
    render(&nav, QStringLiteral("flow_mobile_sheet"));
    // The sheet is closed and its events handled while the navigator and dialog host still exist.
    dialogs->closeTop();
    QCoreApplication::processEvents();
}

TEST_F(SalesReturnScreensTest, AFractionalRemainderStartsWholeButCountsInWholeUnits) {
    // With 2.5 left, a full return starts at 2.5, yet the counter's upper limit is the whole
    // number 2. Plus therefore leaves the value alone, and minus takes one unit off: 2.5 - 1 =
    // 1.5.
    const SalesInvoiceModel inv = invoice({Line{1, 11, 2.5}});
    SalesReturnProcessingScreen screen(inv, true);
    showAt(&screen, {1920, 1080});
    auto* card = waitFor<SalesReturnQuantityCard>(&screen);
    ASSERT_TRUE(card);
    ASSERT_TRUE(test::waitUntil([&] { return card->counter()->value() == Num(2.5); }));
    EXPECT_EQ(card->remainingLabel()->text(), "Remaining Quantity: 2.5");
    card->counter()->plus();
    EXPECT_EQ(screen.controller()->returnItems()[0].quantity, Num(2.5)) << "max is 2";
    card->counter()->minus();
    EXPECT_EQ(screen.controller()->returnItems()[0].quantity, Num(1.5));
}

// A line sold at 0.125 shows that unit price on its card; its amount goes to
// the cent.
TEST_F(SalesReturnScreensTest, TheCardShowsTheUnitPriceItHolds) {
    // Price 0.125 without discount or tax. Rounded to cents the label would lose its third
    // decimal, so the text is compared in full.
    const SalesInvoiceModel inv = invoice({Line{1, 11, 3, 0.125, 0, 0}});
    SalesReturnProcessingScreen screen(inv, true);
    showAt(&screen, {1366, 768});
    auto* card = waitFor<SalesReturnQuantityCard>(&screen);
    ASSERT_TRUE(card);
    ASSERT_TRUE(test::waitUntil([&] { return card->counter()->value() == Num(3.0); }));
    EXPECT_EQ(card->findChild<QLabel*>(QStringLiteral("unitPrice"))->text(), "0.125");
    EXPECT_EQ(card->remainingLabel()->text(), "Remaining Quantity: 3");
}

TEST_F(SalesReturnScreensTest, RoutesAndDesktopKindsBuildFromTheirArguments) {
    // Name of the route with this number, or an empty string when no entry has it, which then
    // fails the comparison.
    const auto numbered = [](int number) {
        for (const RouteEntry& entry : AppRouter::routes())
            if (entry.number == number) return entry.name;
        return QString();
    };
    EXPECT_EQ(numbered(54), "SalesReturnInvoiceRoute");
    EXPECT_EQ(numbered(56), "SalesReturnProcessingRoute");
    for (ScreenKind kind : {ScreenKind::salesReturnInvoice, ScreenKind::salesReturnProcessing})
        EXPECT_TRUE(hasDesktopScreen(kind));
    // Both screens need an invoice. A route with no arguments, one whose arguments were left at
    // their defaults and a desktop description of the base type all have to end in RouteError
    // rather than in a screen without data.
    PageRoute bare{QStringLiteral("SalesReturnProcessingRoute"), nullptr, {}, {}};
    EXPECT_THROW(AppRouter::buildPage(bare), RouteError);
    PageRoute empty{QStringLiteral("SalesReturnInvoiceRoute"),
                    std::make_shared<SalesReturnInvoiceRouteArgs>(),
                    {},
                    {}};
    EXPECT_THROW(AppRouter::buildPage(empty), RouteError);
    EXPECT_THROW(buildDesktopScreen(ScreenDesc(ScreenKind::salesReturnInvoice)), RouteError);
}

TEST_F(SalesReturnScreensTest, EveryScreenRendersInBothLanguagesAndSizes) {
    // Covers lines with a discount and with another tax rate. Of the quantities 5, 2 and 1, the
    // two returns below take 2, 1 and 1, so 3, 1 and 0 are left.
    const SalesInvoiceModel inv =
        invoice({Line{1, 11, 5}, Line{2, 21, 2, 12.5, 10}, Line{3, 31, 1, 7.25, 0, 5}});
    session(2, 2, 1, false);
    earlierReturn(inv.id, inv.invoiceNumber, 3, 1, {{Line{1, 11, 2}, 1}, {Line{3, 31, 1, 7.25}, 3}},
                  QStringLiteral("2025-03-05T11:30:00.000"));
    earlierReturn(inv.id, inv.invoiceNumber, 2, 2, {{Line{2, 21, 1, 12.5, 10}, 2}},
                  QStringLiteral("2025-03-04T09:00:00.000"));
    // An invoice without returns, for drawing the empty state; it has its own number because
    // invoice() finds its row by number.
    const SalesInvoiceModel fresh = invoice({Line{4, 41, 1}}, QStringLiteral("INV-2025-0002"));
    for (AppLocale locale : {AppLocale::ar, AppLocale::en}) {
        test::await(LocaleSettings::setLocale(locale));
        for (QSize size : {QSize(1920, 1080), QSize(400, 800)}) {
            // The two sizes fall on either side of this limit: 1920 is drawn as a desktop and 400
            // as a phone.
            const bool mobile = size.width() <= 1280;
            windowSize = size;
            for (const SalesInvoiceModel& shown : {inv, fresh}) {
                QWidget window;
                auto* layout = new QVBoxLayout(&window);
                // Without margins the screen fills the window exactly and is laid out at the size
                // being tested.
                layout->setContentsMargins(0, 0, 0, 0);
                auto* screen = new SalesReturnInvoiceScreen(shown);
                layout->addWidget(screen);
                auto* dialogs = new DialogHost(&window);
                showAt(&window, size);
                // The host is a child of the window but not in its layout, so it does not follow
                // the window's size by itself.
                dialogs->resize(size);
                ASSERT_TRUE(test::waitUntil(
                    [&] { return screen->controller()->is<SalesReturnUpdated>(); }));
                QTest::qWait(30);
                const QString name = shown.id == inv.id ? QStringLiteral("return_invoice")
                                                        : QStringLiteral("return_invoice_empty");
                render(&window, name);
                if (mobile) {
                    return_screens_test::click(screen->previousReturnsLink());
                    ASSERT_TRUE(test::waitUntil([&] { return dialogs->hasDialog(); }));
                    auto* sheet = waitFor<SalesPreviousReturnsSheet>(dialogs);
                    ASSERT_TRUE(sheet);
                    // The invoice with history lists its two returns; the fresh one opens an empty
                    // sheet.
                    EXPECT_EQ(sheet->list()->items().size(), shown.id == inv.id ? 2 : 0);
                    // Gives the sheet time to come to rest before it is drawn.
                    QTest::qWait(400);
                    render(&window, name + QStringLiteral("_sheet"));
                    dialogs->closeTop();
                    QCoreApplication::processEvents();
                }
            }
            for (bool full : {true, false}) {
                StackHost host;
                showAt(&host, size);
                host.stack->setNewScreen(
                    std::make_shared<SalesReturnProcessingScreenDesc>(inv, full));
                auto* screen = waitFor<SalesReturnProcessingScreen>(&host);
                ASSERT_TRUE(screen);
                // The third line has nothing left to return and still gets its card, so three are
                // expected in both modes.
                ASSERT_TRUE(test::waitUntil(
                    [&] { return screen->findChildren<SalesReturnQuantityCard*>().size() == 3; }));
                // A partial return starts at zero, so the first line is set to 2, within the 3
                // left, to draw a page with amounts on it.
                if (!full)
                    screen->controller()->updateReturnQuantity(
                        screen->controller()->keyOf(inv.items[0]), 2);
                render(&host, full ? QStringLiteral("processing_full")
                                   : QStringLiteral("processing_partial"));
            }
        }
    }
}

}  // namespace
