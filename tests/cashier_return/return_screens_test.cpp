/*
 * Drives the return screens as a cashier would, on the phone navigator and on the desktop stack,
 * with real pages over the fixture's database and stub printer. A typical test stores an order,
 * opens its return screen, goes on to the full or partial page, confirms, and then checks the
 * screen it comes back to, the stored rows, the print jobs and the shared files. Screens load and
 * rebuild asynchronously, so nearly each step waits for a visible result before the next click.
 * Further tests cover the session guard, the building of pages from routes, pictures in both
 * languages and sizes, and the tax chip.
 */
#include <QDir>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include "app/core/utils/provider.h"
#include "app/core/widgets/app_bar/custom_scaffold.h"
#include "app/core/widgets/buttons/primary_button.h"
#include "app/core/widgets/dialog_host.h"
#include "app/core/widgets/dialogs/kit_dialogs.h"
#include "app/core/widgets/dialogs/pdf_preview_dialog.h"
#include "app/core/widgets/headers.h"
#include "app/core/widgets/small_elements.h"
#include "app/core/widgets/svg_icon.h"
#include "app/navigation/ui/navigator.h"
#include "app/presentation/cashier_return/controller/cashier_return_screen_descs.h"
#include "app/presentation/cashier_return/screens/cashier_return_screens.h"
#include "app/presentation/cashier_return/ui/open_cashier_return.h"
#include "app/presentation/cashier_return/widgets/cashier_return_session_guard.h"
#include "app/presentation/cashier_return/widgets/cashier_return_widgets.h"
#include "app/presentation/main/controller/main_desktop_cubit.h"
#include "app/presentation/main/ui/desktop_screens.h"
#include "app/ui/app_router.h"
#include "app/ui/application_theme.h"
#include "helper/layout_tests.h"
#include "platform/pdf_printer.h"
#include "return_fixture.h"
#include "support/render_checks.h"
#include "support/return_screens_support.h"

namespace {

using return_screens_test::ReturnScreensFixture;
using return_screens_test::StackHost;
using returns_test::ReturnTest;

// Stands in for the system's share sheet: it keeps the file names for the tests and checks that
// the data begins like a PDF, so an empty or failed document fails the test that shared it.
struct FakeShare : ShareService {
    QStringList files;
    QCoro::Task<> shareFile(QString fileName, QByteArray data) override {
        files << fileName;
        EXPECT_TRUE(data.startsWith("%PDF"));
        co_return;
    }
};

class ReturnScreensTest : public ReturnScreensFixture<ReturnTest, FakeShare> {
protected:
    QString shotsFolder() const override { return QStringLiteral("cashier_return_screens"); }
    // The shown label of that name (a rebuilt body leaves its old one
    // hidden until it is deleted).
    static QString text(QWidget* root, const QString& name) {
        // The placeholder marks that no visible label was found, and is returned if the wait runs
        // out, so a comparison fails with a readable value. The wait ends at the first visible
        // label, whatever its text. A caller expecting a changed text has to repeat the call in a
        // wait of its own, as the remaining quantity checks do.
        QString shown = QStringLiteral("<none>");
        test::waitUntil([&] {
            for (QLabel* label : root->findChildren<QLabel*>(name))
                if (label->isVisible()) shown = label->text();
            return shown != QStringLiteral("<none>");
        });
        return shown;
    }
};

TEST_F(ReturnScreensTest, WithoutASessionNothingOpensAndGuardedScreensLeave) {
    const CashierInvoiceModel o = order({{1, 10, 3}});
    windowSize = {400, 800};
    // Pages are built by the application's own router, so the session guards around them are part
    // of the test.
    Navigator nav([](const PageRoute& route) { return AppRouter::buildPage(route); });
    showAt(&nav, windowSize);
    auto root = nav.pushAndPopAll(CashierReturnInvoiceRoute(o));
    auto* screen = waitFor<CashierReturnInvoiceScreen>(&nav);
    ASSERT_TRUE(screen);
    // The order must be loaded while session 3 is still open, so that what follows tests the check
    // made on the press and not a failure to load.
    ASSERT_TRUE(test::waitUntil([&] { return !screen->controller()->returnItems().isEmpty(); }));

    // The bar shows its buttons once the lines are laid out.
    ASSERT_TRUE(test::waitUntil([&] { return screen->fullButton()->isVisible(); }));
    // From here on the database source answers no. The screen already open stays; it is the next
    // step that gets refused.
    closeSession(3);
    return_screens_test::click(screen->fullButton());
    ASSERT_TRUE(test::waitUntil([&] { return !toasts.isEmpty(); }));
    EXPECT_EQ(toasts, QStringList{"No active session, please start a new session."});
    EXPECT_EQ(nav.pageCount(), 1);
    EXPECT_EQ(nav.topRoute()->name, "CashierReturnInvoiceRoute");

    // The list's action checks first and opens nothing.
    toasts.clear();
    // Awaiting is enough here: when the call is done without a session, the warning has been given
    // and no page was added.
    test::await(openCashierReturnInvoice(screen, o));
    EXPECT_EQ(toasts, QStringList{"No active session, please start a new session."});
    EXPECT_EQ(nav.pageCount(), 1);

    // Pushed anyway: the guarded page warns and leaves before building its
    // screen.
    toasts.clear();
    auto pushed = nav.push(CashierReturnProcessingRoute(o, true));
    // Both conditions are needed. The toast alone could be seen while the guarded page is still on
    // top, and the page count alone would not show that the cashier was told why. The values after
    // it are printed only if the wait fails.
    ASSERT_TRUE(test::waitUntil([&] { return nav.pageCount() == 1 && !toasts.isEmpty(); }))
        << nav.pageCount() << " " << toasts.join('|').toStdString() << " "
        << nav.topPage()->metaObject()->className() << " "
        << (qobject_cast<CashierReturnSessionGuard*>(nav.topPage())
                ? qobject_cast<CashierReturnSessionGuard*>(nav.topPage())->isChecking()
                : -1);
    EXPECT_EQ(toasts, QStringList{"No active session, please start a new session."});
    // The refused attempts must leave no trace: no return was written for the order.
    EXPECT_EQ(count(QStringLiteral("cashier_invoice_returns")), 0);

    // The same on the desktop stack.
    toasts.clear();
    StackHost host;
    showAt(&host, {1920, 1080});
    host.stack->setNewScreen(std::make_shared<CashierReturnInvoiceScreenDesc>(o));
    ASSERT_TRUE(test::waitUntil([&] { return !toasts.isEmpty(); }));
    // The refused screen has to leave the stack, and an empty stack reports home as its current
    // screen.
    ASSERT_TRUE(test::waitUntil([&] { return host.stack->screens().isEmpty(); }));
    EXPECT_EQ(host.stack->currentScreen()->kind, ScreenKind::home);
}

// A session source whose answer is ready at once: the guard learns it is not
// wanted while its page is still being built.
struct AnswersAtOnce : ActiveSessionSource {
    QCoro::Task<bool> hasActiveSession() override { co_return false; }
    QCoro::Task<std::optional<SessionModel>> getCurrentSession() override {
        co_return std::nullopt;
    }
};

TEST_F(ReturnScreensTest, AGuardAnsweredDuringItsOwnBuildStillLeaves) {
    const CashierInvoiceModel o = order({{1, 10, 3}});
    // Replaces the database source set by the fixture. Session 3 is still open in the database, so
    // the refusal can come from nowhere but this source.
    setActiveSessionSource(std::make_shared<AnswersAtOnce>());
    windowSize = {400, 800};
    Navigator nav([](const PageRoute& route) { return AppRouter::buildPage(route); });
    showAt(&nav, windowSize);
    auto root = nav.pushAndPopAll(CashierPreviousReturnsRoute(o.code));
    // Pushes processing, invoice and processing again (i = 0, 1, 2), so both guarded routes are
    // tried and one of them twice. Each push must be back at one page before the next, or a page
    // left behind would pile up.
    for (int i = 0; i < 3; ++i) {
        auto pushed = nav.push(i % 2 ? PageRoute(CashierReturnInvoiceRoute(o))
                                     : PageRoute(CashierReturnProcessingRoute(o, true)));
        ASSERT_TRUE(test::waitUntil([&] { return nav.pageCount() == 1; })) << i;
    }
    // One warning for each push, and none from the page underneath: the list of previous returns
    // opens and stays without a session.
    EXPECT_EQ(toasts.size(), 3);
    EXPECT_EQ(nav.topRoute()->name, "CashierPreviousReturnsRoute");
}

// Follows one unit of three through the phone flow: invoice page, partial page, back to the
// invoice page, then on to the earlier returns. The page count goes 1, 2, 3, 2, 3.
TEST_F(ReturnScreensTest, MobilePartialReturnOfOneOfThree) {
    const CashierInvoiceModel o = order({{1, 10, 3}});
    windowSize = {400, 800};
    Navigator nav([](const PageRoute& route) { return AppRouter::buildPage(route); });
    auto* dialogs = new DialogHost(&nav);
    nav.setDialogHost(dialogs);
    showAt(&nav, windowSize);
    // A page to start from, so that leaving the return pages has somewhere to go back to. Its key
    // belongs to no order of this test.
    auto root = nav.pushAndPopAll(CashierPreviousReturnsRoute(QStringLiteral("start")));
    ASSERT_TRUE(test::waitUntil([&] { return nav.pageCount() == 1; }));
    // Not awaited, unlike on the desktop: the test goes on to work with the opened page and waits
    // for the page count instead.
    auto opening = openCashierReturnInvoice(nav.topPage(), o);
    ASSERT_TRUE(test::waitUntil([&] { return nav.pageCount() == 2; }));
    auto* screen = waitFor<CashierReturnInvoiceScreen>(nav.topPage());
    ASSERT_TRUE(screen);
    ASSERT_TRUE(test::waitUntil(
        [&] { return text(screen, "remainingQuantity") == "Remaining Quantity: 3"; }));
    EXPECT_EQ(screen->findChild<CustomAppBar*>()->title()->text(), "Return Invoice");

    return_screens_test::click(screen->partialButton());
    ASSERT_TRUE(test::waitUntil([&] { return nav.pageCount() == 3; }));
    auto* processing = waitFor<CashierReturnProcessingScreen>(nav.topPage());
    ASSERT_TRUE(processing);
    EXPECT_FALSE(processing->isFullyReturn());
    auto* card = waitFor<CashierReturnQuantityCard>(processing);
    ASSERT_TRUE(card);
    EXPECT_EQ(processing->findChild<CustomAppBar*>()->title()->text(),
              "Partial Return of the Invoice");
    // A partial return starts with nothing chosen. One press gives one unit: 10 before tax, 1.50
    // tax, 11.50 in total. The whole amount is shown without decimals, the others with two.
    EXPECT_EQ(card->counter()->value(), Num(0));
    return_screens_test::click(card->counter()->plusButton());
    EXPECT_EQ(processing->controller()->returnItems()[0].quantity, 1);
    EXPECT_EQ(card->counter()->value(), Num(1));
    EXPECT_EQ(text(processing, "returnTotal"), "11.50");
    EXPECT_EQ(card->subAmountLabel()->text(), "10");
    EXPECT_EQ(card->taxLabel()->text(), "1.50");
    render(nav.topPage(), QStringLiteral("flow_processing_partial"));

    return_screens_test::click(processing->returnButton());
    ASSERT_TRUE(test::waitUntil([&] { return nav.pageCount() == 2; }));
    // The invoice screen underneath is still the same object and has to reload after the return: 3
    // ordered less 1 returned leaves 2.
    ASSERT_TRUE(test::waitUntil(
        [&] { return text(screen, "remainingQuantity") == "Remaining Quantity: 2"; }));
    EXPECT_EQ(count(QStringLiteral("cashier_invoice_returns")), 1);
    ASSERT_TRUE(test::waitUntil([&] { return stub.jobs().size() == 1; }));
    // ESC @ is the ESC/POS command that resets the printer, so a job beginning with it is a ticket
    // starting from a known state.
    EXPECT_TRUE(stub.jobs().first().startsWith(QByteArray::fromHex("1B40")));

    // The link leads to the earlier returns, found by the order's key.
    auto* link = waitFor<TextWithUnderline>(screen, QStringLiteral("previousReturnsLink"));
    auto* arrow = waitFor<SvgLabel>(screen, QStringLiteral("previousReturnsArrow"));
    ASSERT_TRUE(arrow);
    EXPECT_TRUE(arrow->mirrored()) << "the asset points left; English reads rightwards";
    return_screens_test::click(link);
    ASSERT_TRUE(test::waitUntil([&] { return nav.pageCount() == 3; }));
    // The argument is called an invoice number but carries the order's code, the same key its
    // returns are stored under.
    EXPECT_EQ(nav.topRoute()->argsAs<CashierPreviousReturnsRouteArgs>()->invoiceNumber, o.code);
    auto* previous = waitFor<CashierPreviousReturnItem>(nav.topPage());
    ASSERT_TRUE(previous);
    EXPECT_EQ(previous->invoice().returnItems.first().quantity, 1);
    EXPECT_EQ(nav.topPage()->findChild<CustomAppBar*>()->title()->text(),
              "Previous Returns For The Invoice");
}

// The amounts shown in a card's price widgets, in order.
QStringList shownAmounts(QWidget* root) {
    QStringList out;
    for (auto* price : root->findChildren<PriceWithMoneyLogo*>())
        out << price->amountLabel()->text();
    return out;
}

// Coffee 11.50 + croissant 14.95 at 10 % off (23.80 charged): the coffee
// comes back at its share of what was paid, on the screen and in the cards
// of earlier returns on both layouts.
TEST_F(ReturnScreensTest, ADiscountedOrdersLineShowsWhatItPaysBack) {
    // Coffee is 10 + 1.50 and croissant 13 + 1.95, 26.45 together; 10 % off leaves 23.805. The
    // coffee's share is 9 + 1.35 = 10.35, and returning it must pay that and not the 11.50 of its
    // list price.
    const CashierInvoiceModel o =
        order({{1, 10, 1, 10}, {2, 20, 1, 13}}, "1", true, "percentage", 10);
    windowSize = {400, 800};
    Navigator nav([](const PageRoute& route) { return AppRouter::buildPage(route); });
    showAt(&nav, windowSize);
    auto root = nav.pushAndPopAll(CashierPreviousReturnsRoute(QStringLiteral("start")));
    ASSERT_TRUE(test::waitUntil([&] { return nav.pageCount() == 1; }));
    auto opening = openCashierReturnInvoice(nav.topPage(), o);
    ASSERT_TRUE(test::waitUntil([&] { return nav.pageCount() == 2; }));
    auto* screen = waitFor<CashierReturnInvoiceScreen>(nav.topPage());
    ASSERT_TRUE(screen);
    ASSERT_TRUE(test::waitUntil([&] { return !screen->controller()->returnItems().isEmpty(); }));
    // The body is laid out a turn after the items arrive (slower under the sanitizer).
    ASSERT_TRUE(test::waitUntil([&] {
        return screen->partialButton() && screen->partialButton()->isVisible();
    }));
    return_screens_test::click(screen->partialButton());
    ASSERT_TRUE(test::waitUntil([&] { return nav.pageCount() == 3; }));
    auto* processing = waitFor<CashierReturnProcessingScreen>(nav.topPage());
    ASSERT_TRUE(processing);
    // A rebuilt list leaves its old cards hidden until they are deleted.
    ReturnQuantityCard* coffee = nullptr;
    // Exactly two visible cards means that the new list is complete. With another number the
    // pointer goes back to null, so the test never clicks a card from a list being replaced. The
    // first card is the order's first line, the coffee.
    ASSERT_TRUE(test::waitUntil([&] {
        QList<ReturnQuantityCard*> shown;
        for (auto* card : processing->findChildren<ReturnQuantityCard*>())
            if (card->isVisible()) shown << card;
        coffee = shown.size() == 2 ? shown.first() : nullptr;
        return coffee != nullptr;
    }));
    return_screens_test::click(coffee->counter()->plusButton());
    EXPECT_EQ(text(processing, "returnTotal"), "10.35");
    EXPECT_EQ(coffee->subAmountLabel()->text(), "9");
    EXPECT_EQ(coffee->taxLabel()->text(), "1.35");

    return_screens_test::click(processing->returnButton());
    ASSERT_TRUE(test::waitUntil([&] { return nav.pageCount() == 2; }));
    // Waits for the reload after the return, as the link to earlier returns is used next.
    ASSERT_TRUE(test::waitUntil([&] { return screen->controller()->returnHistory().size() == 1; }));
    return_screens_test::click(
        waitFor<TextWithUnderline>(screen, QStringLiteral("previousReturnsLink")));
    ASSERT_TRUE(test::waitUntil([&] { return nav.pageCount() == 3; }));
    auto* previous = waitFor<CashierPreviousReturnItem>(nav.topPage());
    ASSERT_TRUE(previous);
    EXPECT_EQ(shownAmounts(previous), QStringList{"10.35"});

    StackHost host;
    showAt(&host, {1920, 1080});
    // The desktop is opened after the return was made, so its card is built from the stored return
    // and not from what the phone screens still hold.
    test::await(openCashierReturnInvoice(&host, o));
    auto* desktop = waitFor<CashierReturnInvoiceScreen>(&host);
    ASSERT_TRUE(desktop);
    CashierPreviousReturnItem* card = nullptr;
    // The desktop layout lists earlier returns on the invoice screen itself, so no link has to be
    // followed.
    ASSERT_TRUE(test::waitUntil([&] {
        card = desktop->findChild<CashierPreviousReturnItem*>();
        return card != nullptr;
    }));
    EXPECT_EQ(shownAmounts(card), QStringList{"10.35"});
}

TEST_F(ReturnScreensTest, DesktopFullReturnLeavesTheStackAndListsTheNewReturnFirst) {
    const CashierInvoiceModel o = order({{1, 10, 3}, {2, 20, 1}});
    session(5, 2, 1, false);
    // The whole of product 2 has already come back, under another session and branch. It must
    // still count against the order: its card shows 0 remaining, and a full return now covers just
    // the three units of product 1.
    earlierReturn(o.code, 5, 2, {{2, 20, 1}}, "2025-03-04T09:00:00.000");
    StackHost host;
    showAt(&host, {1920, 1080});
    test::await(openCashierReturnInvoice(&host, o));
    EXPECT_EQ(host.stack->currentScreen()->kind, ScreenKind::cashierReturnInvoice);
    auto* screen = waitFor<CashierReturnInvoiceScreen>(&host);
    ASSERT_TRUE(screen);
    ASSERT_TRUE(test::waitUntil([&] { return screen->controller()->returnHistory().size() == 1; }));
    // The screen goes when the stack moves on: hold its controller weakly.
    std::weak_ptr<CashierReturnCubit> first = screen->controller();
    EXPECT_EQ(screen->findChild<MainScreenDesktopHeader*>()->title()->text(), "Return Invoice");
    EXPECT_TRUE(waitFor<QLabel>(screen, QStringLiteral("previousReturnsTitle")));
    const auto cards = screen->findChildren<CashierReturnableItemCard*>();
    ASSERT_EQ(cards.size(), 2);
    EXPECT_EQ(cards[1]->remainingLabel()->text(), "Remaining Quantity: 0");

    return_screens_test::click(screen->fullButton());
    ASSERT_TRUE(test::waitUntil(
        [&] { return host.stack->currentScreen()->kind == ScreenKind::cashierReturnProcessing; }));
    auto* processing = waitFor<CashierReturnProcessingScreen>(&host);
    ASSERT_TRUE(processing);
    // Both lines get a card, even the one with nothing left to return.
    ASSERT_TRUE(test::waitUntil(
        [&] { return processing->findChildren<CashierReturnQuantityCard*>().size() == 2; }));
    EXPECT_EQ(processing->findChild<MainScreenDesktopHeader*>()->title()->text(),
              "Return the Full Invoice");
    ASSERT_TRUE(processing->findChild<MainScreenDesktopHeader*>()->backArrow());
    // The body shows once the session guard has answered.
    EXPECT_TRUE(test::waitUntil([&] {
        return processing->findChild<MainScreenDesktopHeader*>()->backArrow()->isVisible();
    }));
    // Three units at 11.50 make 34.50; the line already returned adds nothing.
    EXPECT_EQ(text(processing, "returnTotal"), "34.50");
    // Typing above what remains is refused by the counter before the
    // controller ever sees it.
    auto* second = processing->findChildren<CashierReturnQuantityCard*>()[1];
    // The second line has 0 remaining, so one step up is already too many, and the limit in the
    // message is 0.
    second->counter()->plus();
    ASSERT_FALSE(toasts.isEmpty());
    EXPECT_EQ(toasts.last(), "Quantity cannot be greater than 0");
    render(&host, QStringLiteral("flow_processing_full"));

    return_screens_test::click(processing->returnButton());
    ASSERT_TRUE(test::waitUntil(
        [&] { return host.stack->currentScreen()->kind == ScreenKind::cashierReturnInvoice; }));
    // Built anew: a shown return screen with another controller than the first.
    CashierReturnInvoiceScreen* again = nullptr;
    ASSERT_TRUE(test::waitUntil([&] {
        // The old screen may still be among the children while it waits to be deleted, so being
        // visible is not enough. If the old controller is already gone, the weak pointer gives
        // null, which differs from the controller of a live screen.
        for (auto* s : childrenOf<CashierReturnInvoiceScreen>(&host))
            if (s->isVisible() && s->controller() != first.lock()) again = s;
        return again != nullptr;
    }));
    ASSERT_TRUE(test::waitUntil([&] { return again->controller()->returnHistory().size() == 2; }));
    auto* items = waitFor<CashierPreviousReturnsSectionDesktop>(&host);
    ASSERT_TRUE(items);
    ASSERT_TRUE(test::waitUntil([&] {
        auto list = host.findChildren<CashierPreviousReturnItem*>();
        return list.size() == 2 && list.first()->isVisible();
    }));
    // Looked up again after the waits, since cards found earlier may belong to a list that has
    // been rebuilt. The stored return is dated 4 March 2025 and the new one is made now, which
    // puts the new one first.
    const auto listed = again->findChildren<CashierPreviousReturnItem*>();
    ASSERT_EQ(listed.size(), 2);
    EXPECT_EQ(listed.first()->invoice().sessionId, 3) << "the new return first";
    EXPECT_EQ(listed.first()->invoice().totalReturnAmount, 34.5);
    EXPECT_EQ(text(again, "previousReturnsTitle"), "Previous Returns For The Invoice");
    for (auto* card : again->findChildren<CashierReturnableItemCard*>())
        EXPECT_EQ(card->remainingLabel()->text(), "Remaining Quantity: 0");
    // The job of the return itself must have arrived before the print action is clicked; otherwise
    // the second job could not be put down to the reprint.
    ASSERT_TRUE(test::waitUntil([&] { return stub.jobs().size() == 1; }));

    return_screens_test::click(listed.first()->printAction());
    ASSERT_TRUE(test::waitUntil([&] { return stub.jobs().size() == 2; }));
    return_screens_test::click(listed.first()->shareAction());
    ASSERT_TRUE(test::waitUntil([&] { return share->files.size() == 1; }));
    EXPECT_EQ(share->files.first(), "return_" + listed.first()->invoice().code + ".pdf");
}

// A return may have no code, and its file then takes the name from its row id. The row is written
// by hand here to fix that id at 9 and leave the code out.
TEST_F(ReturnScreensTest, AReturnWithoutCodeIsSharedAndPreviewedUnderItsId) {
    const CashierInvoiceModel o = order({{1, 10, 3}});
    test::await(
        db->insert(QStringLiteral("cashier_invoice_returns"),
                   Json{{"id", 9},
                        {"original_invoice_code", o.code},
                        {"return_items", dumpJsonText(returns_test::linesJson({{1, 10, 1}}))},
                        {"total_return_amount", 11.5},
                        {"total_tax_amount", 1.5},
                        {"created_at", "2025-03-05T11:00:00.000"},
                        {"branch_id", 1},
                        {"session_id", 3},
                        {"creator_employee_id", 1}}));
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    // Made without a parent; adding it to the layout gives it to the window, which then deletes
    // it.
    auto* screen = new CashierPreviousReturnsScreen(o.code);
    layout->addWidget(screen);
    auto* dialogs = new DialogHost(&window);
    showAt(&window, {1920, 1080});
    // The dialog host is a child of the window but not in its layout, so it gets no size by itself
    // and is given the window's once that is shown.
    dialogs->resize(window.size());
    auto* item = waitFor<CashierPreviousReturnItem>(screen);
    ASSERT_TRUE(item);
    EXPECT_TRUE(item->invoice().code.isEmpty());
    // Looks at direct children only, so a label deeper inside the item would not count. The item
    // must keep its own label even though there is no code.
    EXPECT_EQ(item->findChild<InvoiceNumberItem*>()->findChild<QLabel*>(
                  QString(), Qt::FindDirectChildrenOnly) != nullptr,
              true);

    return_screens_test::click(item->shareAction());
    ASSERT_TRUE(test::waitUntil([&] { return share->files.size() == 1; }));
    EXPECT_EQ(share->files.first(), "return_9.pdf");

    return_screens_test::click(item->downloadAction());
    ASSERT_TRUE(test::waitUntil([&] { return dialogs->hasDialog(); }));
    auto* preview = dialogs->topPanel()->findChild<PdfPreviewDialog*>();
    // A search among children does not include the panel itself, so the panel is tried as the
    // preview when nothing is found inside it.
    if (!preview) preview = qobject_cast<PdfPreviewDialog*>(dialogs->topPanel());
    ASSERT_TRUE(preview);
    QStringList labels;
    for (auto* b : preview->buttons()) labels << b->label()->text();
    EXPECT_TRUE(labels.contains("Share")) << labels.join(',').toStdString();
    // Calls the share handler directly and awaits it, so the second file is there without a
    // further wait. It must have the same name as the one shared from the list.
    test::await(PdfPreviewDialog::handleShare(preview));
    ASSERT_EQ(share->files.size(), 2);
    EXPECT_EQ(share->files.last(), "return_9.pdf");
    dialogs->closeTop();
    // Lets the events queued by the closing run while the window still exists.
    QCoreApplication::processEvents();
}

TEST_F(ReturnScreensTest, NoEarlierReturnsAndRoutesBuildFromTheirArguments) {
    const CashierInvoiceModel o = order({{1, 10, 3}});
    CashierReturnInvoiceScreen screen(o);
    showAt(&screen, {1920, 1080});
    ASSERT_TRUE(test::waitUntil([&] { return screen.controller()->is<CashierReturnUpdated>(); }));
    auto* none = waitFor<QLabel>(&screen, QStringLiteral("noPreviousReturns"));
    ASSERT_TRUE(none);
    EXPECT_EQ(none->text(), "No previous returns");

    // Gives an empty name for a number that isn't in the table, so a removed route fails the
    // comparison below. The three numbers are pinned on purpose of the comparison: renumbering a
    // route has to be matched here.
    const auto numbered = [](int number) {
        for (const RouteEntry& entry : AppRouter::routes())
            if (entry.number == number) return entry.name;
        return QString();
    };
    EXPECT_EQ(numbered(12), "CashierReturnInvoiceRoute");
    EXPECT_EQ(numbered(30), "CashierReturnProcessingRoute");
    EXPECT_EQ(numbered(42), "CashierPreviousReturnsRoute");
    for (ScreenKind kind : {ScreenKind::cashierReturnInvoice, ScreenKind::cashierReturnProcessing,
                            ScreenKind::cashierPreviousReturns})
        EXPECT_TRUE(hasDesktopScreen(kind));
    // A route or a screen description without its arguments has no order to show. Building it must
    // throw, not give an empty page.
    PageRoute bare{QStringLiteral("CashierReturnProcessingRoute"), nullptr, {}, {}};
    EXPECT_THROW(AppRouter::buildPage(bare), RouteError);
    EXPECT_THROW(buildDesktopScreen(ScreenDesc(ScreenKind::cashierReturnInvoice)), RouteError);
}

TEST_F(ReturnScreensTest, EveryScreenRendersInBothLanguagesAndSizes) {
    // With the two returns below, 5 - 2 = 3 units of product 1 remain, 2 - 1 = 1 of product 2 and
    // 1 - 1 = 0 of product 3. The pictures so show a line partly returned in each of two sessions
    // and one used up.
    const CashierInvoiceModel o = order({{1, 10, 5}, {2, 20, 2}, {3, 30, 1, 7.25}});
    session(5, 2, 1, false);
    earlierReturn(o.code, 3, 1, {{1, 10, 2}, {3, 30, 1, 7.25}}, "2025-03-05T11:30:00.000");
    earlierReturn(o.code, 5, 2, {{2, 20, 1}}, "2025-03-04T09:00:00.000");
    for (AppLocale locale : {AppLocale::ar, AppLocale::en}) {
        test::await(LocaleSettings::setLocale(locale));
        for (QSize size : {QSize(1920, 1080), QSize(400, 800)}) {
            windowSize = size;
            {
                StackHost host;
                showAt(&host, size);
                host.stack->setNewScreen(std::make_shared<CashierReturnInvoiceScreenDesc>(o));
                auto* screen = waitFor<CashierReturnInvoiceScreen>(&host);
                ASSERT_TRUE(screen);
                ASSERT_TRUE(test::waitUntil([&] {
                    // Earlier returns must be listed on the wide layout and absent on the narrow
                    // one. The negation applies before the comparison, so this reads: there are
                    // cards exactly when the width is above 1280.
                    return screen->controller()->is<CashierReturnUpdated>() &&
                           !screen->findChildren<CashierPreviousReturnItem*>().isEmpty() ==
                               (size.width() > 1280);
                }));
                if (size.width() <= 1280) {
                    auto* arrow =
                        screen->findChild<SvgLabel*>(QStringLiteral("previousReturnsArrow"));
                    ASSERT_TRUE(arrow);
                    // The arrow is turned round for English, and stays as drawn for Arabic, which
                    // reads from right to left.
                    EXPECT_EQ(arrow->mirrored(), locale == AppLocale::en);
                }
                render(&host, QStringLiteral("return_invoice"));
            }
            for (bool full : {true, false}) {
                StackHost host;
                showAt(&host, size);
                host.stack->setNewScreen(
                    std::make_shared<CashierReturnProcessingScreenDesc>(o, full));
                auto* screen = waitFor<CashierReturnProcessingScreen>(&host);
                ASSERT_TRUE(screen);
                ASSERT_TRUE(test::waitUntil([&] {
                    // Three cards in either mode: the line with nothing left is shown too.
                    return screen->findChildren<CashierReturnQuantityCard*>().size() == 3;
                }));
                // A partial return starts at zero, so two units are asked for to give the picture
                // some amounts. Three of product 1 remain, so two is within the limit.
                if (!full) screen->controller()->updateReturnQuantity(QStringLiteral("1-10"), 2);
                render(&host, full ? QStringLiteral("processing_full")
                                   : QStringLiteral("processing_partial"));
            }
            {
                CashierPreviousReturnsScreen screen(o.code);
                showAt(&screen, size);
                ASSERT_TRUE(test::waitUntil(
                    [&] { return screen.findChildren<CashierPreviousReturnItem*>().size() == 2; }));
                render(&screen, QStringLiteral("previous_returns"));
            }
            {
                // No order has this code. With no cards to wait for, the loaded state is what
                // tells that the empty list is final.
                CashierPreviousReturnsScreen screen(QStringLiteral("CI-7-404"));
                showAt(&screen, size);
                ASSERT_TRUE(test::waitUntil(
                    [&] { return screen.controller()->is<CashierReturnHistoryLoaded>(); }));
                render(&screen, QStringLiteral("previous_returns_empty"));
            }
        }
    }
}

}  // namespace

namespace {

// Runs without the fixture, so it sets the language itself. The chip follows the product's rate:
// the variable keeps its 15 % in each case, yet a product rate of 0 shows 0.
TEST(CashierReturnTaxChip, ShowsTheRateAsAWholeNumberWhateverTheDataHolds) {
    test::await(LocaleSettings::setLocale(AppLocale::en));
    struct Case {
        double rate;
        bool spaced;
        const char* text;
    };
    for (const Case& c :
         {Case{15, true, "Tax 15 %"}, Case{14.6, false, "Tax 15%"}, Case{0, true, "Tax 0 %"},
          Case{std::nan(""), true, "Tax 0 %"}, Case{1e300, true, "Tax 1000 %"}}) {
        CashierCartItem line = returns_test::cartItem({1, 10, 1});
        line.product.tax = Num(c.rate);
        // The chip is returned without a parent to delete it, so the test owns it.
        std::unique_ptr<QLabel> chip(cashierReturnTaxChip(line, c.spaced));
        EXPECT_EQ(chip->text(), c.text) << c.rate;
    }
}

}  // namespace
