/*
 * Drives the purchase return screens as a cashier would: it clicks their buttons, waits for the
 * controller state or the cards that follow, and then checks labels, stored rows, print jobs and
 * shared or printed PDF documents. The desktop flows run in a StackHost that switches screen
 * descriptions, the phone flow in a Navigator whose page count shows each step. Screens load and
 * save asynchronously, so a check that depends on a load or save comes after a waitUntil or
 * waitFor. Further tests cover long invoice numbers, unit prices and route registration, and the
 * last one renders the screens in both languages and sizes.
 */
#include <QDir>
#include <QLabel>
#include <QStandardPaths>
#include <QTest>
#include <QVBoxLayout>

#include "app/core/utils/provider.h"
#include "app/core/widgets/app_bar/custom_scaffold.h"
#include "app/core/widgets/buttons/primary_button.h"
#include "app/core/widgets/dialog_host.h"
#include "app/core/widgets/dialogs/kit_dialogs.h"
#include "app/core/widgets/headers.h"
#include "app/core/widgets/small_elements.h"
#include "app/navigation/ui/navigator.h"
#include "app/presentation/main/controller/main_desktop_cubit.h"
#include "app/presentation/main/ui/desktop_screens.h"
#include "app/presentation/purchase_invoices/dialogs/purchase_barcode_print_dialog.h"
#include "app/presentation/purchase_returns/purchase_return_routes.h"
#include "app/presentation/purchase_returns/screens/purchase_return_screens.h"
#include "app/presentation/purchase_returns/ui/open_purchase_return.h"
#include "app/presentation/purchase_returns/widgets/purchase_return_widgets.h"
#include "app/printing/pdf/invoice_pdf_exporters.h"
#include "app/printing/ui/invoice_print_helper.h"
#include "app/ui/app_router.h"
#include "app/ui/application_theme.h"
#include "helper/dates.h"
#include "helper/layout_tests.h"
#include "invoice_pdf/invoice_pdf_support.h"
#include "platform/pdf_printer.h"
#include "purchase_return_fixture.h"
#include "support/render_checks.h"
#include "support/return_screens_support.h"
#include "support/worker_hold.h"

namespace {

using preturns::item;
using preturns::Line;
using preturns::PurchaseReturnTest;
using return_screens_test::ReturnScreensFixture;
using return_screens_test::StackHost;

// Stands in for the platform's share service and keeps what it was given. Each call appends to
// both lists, so files[i] and bytes[i] belong to the same share. The co_return makes the function
// a coroutine that finishes without waiting for anything.
struct FakeShare : ShareService {
    QStringList files;
    QList<QByteArray> bytes;
    QCoro::Task<> shareFile(QString fileName, QByteArray data) override {
        files << fileName;
        bytes << data;
        co_return;
    }
};

// Line A is 5 units at 4 and line B is 3 units at 10. The totals expected in the tests below come
// from these prices, so a change here changes those figures too.
const Line kA{1, 11, 5, 4, QStringLiteral("6281000000011")};
const Line kB{2, 21, 3, 10, QStringLiteral("6281000000021")};

// Joins the purchase return fixture, with its real services and stub printer, to the shared screen
// helpers, and has shares recorded by FakeShare.
class PurchaseReturnScreensTest : public ReturnScreensFixture<PurchaseReturnTest, FakeShare> {
protected:
    QString shotsFolder() const override { return QStringLiteral("purchase_returns_screens"); }
    // The full return of `inv` over its invoice screen, its lines shown.
    PurchaseReturnProcessingScreen* openFullReturn(StackHost& host, const PurchaseInvoiceModel& inv) {
        // The invoice screen goes in first so that there is a purchaseReturn screen under the
        // processing one. The tests that save from here wait for the host to come back to that
        // kind.
        host.stack->setNewScreen(std::make_shared<PurchaseReturnScreenDesc>(inv));
        host.stack->setNewScreen(std::make_shared<PurchaseReturnProcessingScreenDesc>(inv, true));
        auto* screen = waitFor<PurchaseReturnProcessingScreen>(&host);
        // An ASSERT can't be used in a function that returns a value, so a missing screen is
        // recorded as a failure and null is returned. Callers must check the pointer before they
        // use it.
        EXPECT_TRUE(screen);
        if (!screen) return nullptr;
        // The controller reaches its updated state before the cards need be there, so both are
        // waited for in turn. A caller can then click the return button with the quantities
        // already filled in.
        EXPECT_TRUE(
            test::waitUntil([&] { return screen->controller()->is<PurchaseReturnUpdated>(); }));
        EXPECT_TRUE(waitFor<PurchaseReturnQuantityCard>(screen));
        return screen;
    }
};

// Follows one desktop return from the invoice screen through processing and back, with an earlier
// return of 2 units of A already stored. That earlier return makes every later figure depend on
// what is left and not on what was bought.
TEST_F(PurchaseReturnScreensTest, DesktopFullReturnFromTheInvoiceToItsNewPreviousReturn) {
    const PurchaseInvoiceModel inv = invoice({kA, kB});
    earlierReturn("INV-7", "RET-INV-7-1", {item({1, 11, 2}, 1)}, "2025-03-04T09:00:00.000");
    StackHost host;
    showAt(&host, {1920, 1080});
    test::await(openPurchaseReturn(&host, inv));
    EXPECT_EQ(host.stack->currentScreen()->kind, ScreenKind::purchaseReturn);
    auto* screen = waitFor<PurchaseReturnScreen>(&host);
    ASSERT_TRUE(screen);
    ASSERT_TRUE(test::waitUntil([&] { return screen->controller()->returnHistory().size() == 1; }));
    // Held weakly so that the test doesn't keep the first screen's controller alive. Once that
    // controller is gone, lock() gives null, so a new controller can't be mistaken for it even if
    // it were placed at the same address.
    std::weak_ptr<PurchaseReturnCubit> first = screen->controller();
    EXPECT_EQ(screen->findChild<MainScreenDesktopHeader*>()->title()->text(), "Return Invoice");
    // The body is rebuilt for the loaded history and shows one event later.
    ASSERT_TRUE(
        test::waitUntil([&] { return shown<PurchaseReturnableItemCard>(screen).size() == 2; }));
    auto cards = shown<PurchaseReturnableItemCard>(screen);
    // A had 5 bought and 2 returned, which leaves 3. B had 3 bought and none returned, which also
    // leaves 3.
    EXPECT_EQ(cards[0]->remainingLabel()->text(), "Remaining Quantity: 3");
    EXPECT_EQ(cards[1]->remainingLabel()->text(), "Remaining Quantity: 3");

    return_screens_test::click(screen->fullButton());
    ASSERT_TRUE(test::waitUntil(
        [&] { return host.stack->currentScreen()->kind == ScreenKind::purchaseReturnProcessing; }));
    auto* processing = waitFor<PurchaseReturnProcessingScreen>(&host);
    ASSERT_TRUE(processing);
    ASSERT_TRUE(
        test::waitUntil([&] { return shown<PurchaseReturnQuantityCard>(processing).size() == 2; }));
    EXPECT_EQ(processing->findChild<MainScreenDesktopHeader*>()->title()->text(),
              "Return the Full Invoice");
    const auto quantities = shown<PurchaseReturnQuantityCard>(processing);
    // A full return starts from the remaining quantities: 3 of A at 4 is 12, 3 of B at 10 is 30,
    // and together they make 42.
    EXPECT_EQ(quantities[0]->counter()->value(), Num(3.0));
    EXPECT_EQ(quantities[0]->amountLabel()->text(), "12");
    EXPECT_EQ(processing->totalLabel()->text(), "42");
    // One unit of B fewer by its counter: the total follows.
    return_screens_test::click(quantities[1]->counter()->minusButton());
    // With B down to 2 the total is 12 + 20 = 32. The controller's lines are checked as well as
    // the label, because the save works from the controller.
    EXPECT_EQ(processing->controller()->returnItems()[1].quantity.toDouble(), 2);
    EXPECT_EQ(processing->totalLabel()->text(), "32");

    return_screens_test::click(processing->returnButton());
    ASSERT_TRUE(test::waitUntil(
        [&] { return host.stack->currentScreen()->kind == ScreenKind::purchaseReturn; }));
    // After the save a new invoice screen is built, while the old one may still be a child of the
    // host. The search therefore takes a visible screen whose controller differs from the first
    // one.
    PurchaseReturnScreen* again = nullptr;
    ASSERT_TRUE(test::waitUntil([&] {
        for (auto* s : childrenOf<PurchaseReturnScreen>(&host))
            if (s->isVisible() && s->controller() != first.lock()) again = s;
        return again != nullptr;
    }));
    ASSERT_TRUE(
        test::waitUntil([&] { return shown<PurchasePreviousReturnItem>(again).size() == 2; }));
    const auto listed = shown<PurchasePreviousReturnItem>(again);
    // The earlier return holds number 1 for this invoice, so the new one gets RET-INV-7-2. It is
    // created at the fixture's clock on 5 March, after the 4 March date of the other, and so heads
    // the list.
    EXPECT_EQ(listed.first()->invoice().returnCode, "RET-INV-7-2") << "the new return first";
    EXPECT_EQ(listed.first()->invoice().totalReturnAmount, 32);
    EXPECT_EQ(listed.first()->findChild<InvoiceNumberItem*>("returnNumber") != nullptr, true);
    const auto remaining = shown<PurchaseReturnableItemCard>(again);
    // The new return took the last 3 of A, leaving 5 - 2 - 3 = 0, and 2 of B, leaving 3 - 2 = 1.
    EXPECT_EQ(remaining[0]->remainingLabel()->text(), "Remaining Quantity: 0");
    EXPECT_EQ(remaining[1]->remainingLabel()->text(), "Remaining Quantity: 1");
    // The fixture's printer is set to two copies, so one saved return sends two jobs to the stub.
    // They arrive over a socket and have to be waited for.
    ASSERT_TRUE(test::waitUntil([&] { return stub.jobs().size() == 2; }));

    // Shared under its return code, with the supplier the screen knows.
    return_screens_test::click(listed.first()->actions()->shareAction());
    ASSERT_TRUE(test::waitUntil([&] { return share->files.size() == 1; }));
    EXPECT_EQ(share->files.first(), "purchase_return_RET-INV-7-2.pdf");
    EXPECT_TRUE(share->bytes.first().startsWith("%PDF"));
    // The A4 document of the print action carries the supplier and branch.
    const auto& c = *again->controller();
    const QString a4 = pdftest::pdfText(
        test::await(PurchaseReturnInvoicePdfExporter::buildPdfWithFormat(
                        c.branch(), listed.first()->invoice(), c.supplierName(), true))
            .bytes);
    EXPECT_TRUE(a4.contains("Nile Traders")) << a4.toStdString();
    EXPECT_TRUE(a4.contains("RET-INV-7-2"));
    render(&host, QStringLiteral("flow_after_return"));
}

// Makes a partial return on a phone-sized window and then opens the previous returns through the
// link. Pages are pushed and popped on the Navigator, so the page count goes 1, 2, 3, back to 2
// when the return is saved, and to 3 again for the list.
TEST_F(PurchaseReturnScreensTest, MobilePartialReturnAndThePreviousReturnsScreen) {
    const PurchaseInvoiceModel inv = invoice({kA, kB});
    windowSize = {400, 800};
    Navigator nav([](const PageRoute& route) { return AppRouter::buildPage(route); });
    auto* dialogs = new DialogHost(&nav);
    nav.setDialogHost(dialogs);
    showAt(&nav, windowSize);
    // Puts a page at the bottom of the stack so that the invoice screen has something to open
    // from. Neither this task nor the one from openPurchaseReturn is awaited; the page count tells
    // when each page is there.
    auto root = nav.pushAndPopAll(PurchasePreviousReturnsRoute(QStringLiteral("start")));
    ASSERT_TRUE(test::waitUntil([&] { return nav.pageCount() == 1; }));
    auto opening = openPurchaseReturn(nav.topPage(), inv);
    ASSERT_TRUE(test::waitUntil([&] { return nav.pageCount() == 2; }));
    EXPECT_EQ(nav.topRoute()->name, "PurchaseReturnRoute");
    auto* screen = dynamic_cast<PurchaseReturnScreen*>(nav.topPage());
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->findChild<CustomAppBar*>()->title()->text(), "Return Invoice");

    return_screens_test::click(screen->partialButton());
    ASSERT_TRUE(test::waitUntil([&] { return nav.pageCount() == 3; }));
    auto* processing = dynamic_cast<PurchaseReturnProcessingScreen*>(nav.topPage());
    ASSERT_TRUE(processing);
    ASSERT_TRUE(
        test::waitUntil([&] { return shown<PurchaseReturnQuantityCard>(processing).size() == 2; }));
    EXPECT_EQ(processing->findChild<CustomAppBar*>()->title()->text(),
              "Partial Return of the Invoice");
    auto* card = shown<PurchaseReturnQuantityCard>(processing)[0];
    // A partial return starts at zero, unlike the full one. Two clicks on plus make 2 units of A
    // at 4, hence the total of 8.
    EXPECT_EQ(card->counter()->value(), Num(0.0));
    return_screens_test::click(card->counter()->plusButton());
    return_screens_test::click(card->counter()->plusButton());
    EXPECT_EQ(processing->totalLabel()->text(), "8");
    render(nav.topPage(), QStringLiteral("flow_mobile_partial"));

    return_screens_test::click(processing->returnButton());
    ASSERT_TRUE(test::waitUntil([&] { return nav.pageCount() == 2; }));
    // The same invoice screen is shown again and has to reload its history before A drops from 5
    // to 3. The list is tested for being empty first, because the cards may be missing while the
    // body is rebuilt.
    ASSERT_TRUE(test::waitUntil([&] {
        const auto cards = shown<PurchaseReturnableItemCard>(screen);
        return !cards.isEmpty() && cards[0]->remainingLabel()->text() == "Remaining Quantity: 3";
    }));
    EXPECT_EQ(value("SELECT return_code FROM purchase_return_invoices"), "RET-INV-7-1");

    // The link opens the earlier returns of the supplier number.
    return_screens_test::click(
        waitFor<TextWithUnderline>(screen, QStringLiteral("previousReturnsLink")));
    ASSERT_TRUE(test::waitUntil([&] { return nav.pageCount() == 3; }));
    // The route carries the supplier's invoice number, which is the key the earlier returns are
    // looked up by.
    EXPECT_EQ(nav.topRoute()->argsAs<PurchasePreviousReturnsRouteArgs>()->invoiceNumber, "INV-7");
    auto* previous = waitFor<PurchasePreviousReturnItem>(nav.topPage());
    ASSERT_TRUE(previous);
    EXPECT_EQ(nav.topPage()->findChild<CustomAppBar*>()->title()->text(),
              "Previous Returns For The Invoice");
    EXPECT_EQ(previous->invoice().returnItems.first().quantity.toDouble(), 2);
    // This screen knows neither branch nor supplier: its documents neither.
    return_screens_test::click(previous->actions()->shareAction());
    ASSERT_TRUE(test::waitUntil([&] { return share->files.size() == 1; }));
    EXPECT_EQ(share->files.first(), "purchase_return_RET-INV-7-1.pdf");
    auto* list = dynamic_cast<PurchasePreviousReturnsScreen*>(nav.topPage());
    ASSERT_TRUE(list);
    const auto& c = *list->controller();
    EXPECT_FALSE(c.branch().has_value());
    EXPECT_FALSE(c.supplierName().has_value());
    const QString a4 =
        pdftest::pdfText(test::await(PurchaseReturnInvoicePdfExporter::buildPdfWithFormat(
                                         c.branch(), previous->invoice(), c.supplierName(), true))
                             .bytes);
    // The document must still be built when branch and supplier are both absent, with the return
    // code in it and the supplier's name left out.
    EXPECT_TRUE(a4.contains("RET-INV-7-1")) << a4.toStdString();
    EXPECT_FALSE(a4.contains("Nile Traders"));
}

// Presses the return button twice during one save. The second press must only show the warning, so
// that a single row is stored.
TEST_F(PurchaseReturnScreensTest, ABusyReturnButtonOnlyWarns) {
    const PurchaseInvoiceModel inv = invoice({kA});
    StackHost host;
    showAt(&host, {1920, 1080});
    PurchaseReturnProcessingScreen* screen = nullptr;
    screen = openFullReturn(host, inv);
    ASSERT_TRUE(screen);
    auto controller = screen->controller();
    // Holding the database worker keeps the first save unfinished for as long as the test needs.
    // Without the hold the save could end before the second click, and that click would no longer
    // meet a busy button.
    test::WorkerHold hold(*db);
    return_screens_test::click(screen->returnButton());
    ASSERT_TRUE(controller->isSaving());
    return_screens_test::click(screen->returnButton());
    // Compared before the hold is released, so the list can't contain a message from the end of
    // the save.
    EXPECT_EQ(toasts, QStringList{"Please wait for processing"});
    hold.release();
    ASSERT_TRUE(test::waitUntil(
        [&] { return host.stack->currentScreen()->kind == ScreenKind::purchaseReturn; }));
    EXPECT_EQ(count("purchase_return_invoices"), 1);
}

// A return is booked into an open session: without one the save says so,
// and the screen keeps its lines for the try after the session is opened.
TEST_F(PurchaseReturnScreensTest, WithoutAnOpenSessionTheReturnSaysOneMustBeOpen) {
    const PurchaseInvoiceModel inv = invoice({kA});
    // Session 3 is the one the fixture opens. It is closed after the invoice is stored and before
    // the screen is made.
    closeSession(3);
    StackHost host;
    showAt(&host, {1920, 1080});
    PurchaseReturnProcessingScreen* screen = nullptr;
    screen = openFullReturn(host, inv);
    ASSERT_TRUE(screen);
    // Drops whatever was shown while the screen opened, so the exact comparison below covers the
    // click alone.
    toasts.clear();
    return_screens_test::click(screen->returnButton());
    ASSERT_TRUE(test::waitUntil([&] { return screen->controller()->is<PurchaseReturnError>(); }));
    EXPECT_EQ(toasts, QStringList{"No active session, please start a new session."});
    EXPECT_EQ(host.stack->currentScreen()->kind, ScreenKind::purchaseReturnProcessing);
    EXPECT_EQ(count("purchase_return_invoices"), 0);
}

// Prints a stored return from its card, with the paper choice and the printer replaced, and reads
// back the document that the printer was handed.
TEST_F(PurchaseReturnScreensTest, PrintAsksForThePaperAndSendsTheA4Document) {
    const PurchaseInvoiceModel inv = invoice({kA, kB});
    auto printer = std::make_shared<pdftest::FakePdfPrinter>();
    getIt().replaceInstance<PdfPrinter>(printer);
    // The hooks take away the delay and answer A4 in place of the paper dialog, which nobody is
    // there to answer in a test.
    InvoicePrintHelper::hooks().printDelay = std::chrono::milliseconds(0);
    InvoicePrintHelper::hooks().choosePaper =
        []() -> QCoro::Task<std::optional<InvoicePrintPaperType>> {
        co_return InvoicePrintPaperType(InvoicePrintPaperType::a4);
    };
    auto cubit = controller();
    test::await(cubit->initialize(inv, false));
    // The return is saved through a controller of its own, before the screen exists, so the screen
    // finds it in its history. Its total is 3 x 4 + 1 x 10 = 22, the figure looked for in the
    // printed text.
    cubit->updateReturnQuantity(cubit->keyOf(inv.items[0]), Num(3));
    cubit->updateReturnQuantity(cubit->keyOf(inv.items[1]), Num(1));
    ASSERT_TRUE(test::await(cubit->saveReturnInvoice("INV-7")));

    QWidget window;
    auto* dialogs = new DialogHost(&window);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* screen = new PurchaseReturnScreen(inv);
    layout->addWidget(screen);
    showAt(&window, {1920, 1080});
    // The dialog host isn't part of the layout, so it doesn't follow the window's size and is
    // resized by hand.
    dialogs->resize(window.size());
    auto* item = waitFor<PurchasePreviousReturnItem>(screen);
    ASSERT_TRUE(item);
    return_screens_test::click(item->actions()->printAction());
    const bool printed = test::waitUntil([&] { return !printer->calls.isEmpty(); });
    // The hooks outlive this test's own objects, so they are reset before the assertion on the
    // result: a failing ASSERT returns at once and would leave them set for later tests.
    InvoicePrintHelper::hooks() = {};
    ASSERT_TRUE(printed);
    // The job name is the return code with the same prefix as a shared file, but without the .pdf
    // ending.
    EXPECT_EQ(printer->calls[0].jobName, "purchase_return_RET-INV-7-1");
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        GTEST_SKIP() << "pdftotext (poppler-utils) is needed";
    const QString text = pdftest::pdfText(printer->calls[0].bytes);
    EXPECT_TRUE(text.contains("RET-INV-7-1")) << text.toStdString();
    EXPECT_TRUE(text.contains("22"));
    EXPECT_TRUE(text.contains("Nile Traders"));
}

// A 300-character supplier invoice number is cut, whole in its tooltip, and
// leaves the page's buttons and figures in the window, in both languages and
// on both desktop widths.
TEST_F(PurchaseReturnScreensTest, ALongSupplierNumberKeepsThePageInTheWindow) {
    // Only the model handed to the screen gets the long number; the stored invoice keeps INV-7.
    // The 20-character piece repeated 15 times gives the 300 characters.
    PurchaseInvoiceModel inv = invoice({kA, kB});
    const QString number = QStringLiteral("INV-2025-0000000000-").repeated(15);
    ASSERT_EQ(number.size(), 300);
    inv.supplierInvoiceNumber = number;
    for (AppLocale locale : {AppLocale::en, AppLocale::ar}) {
        test::await(LocaleSettings::setLocale(locale));
        for (int width : {1920, 1366}) {
            SCOPED_TRACE(QStringLiteral("%1 at %2").arg(int(locale)).arg(width).toStdString());
            QWidget window;
            auto* layout = new QVBoxLayout(&window);
            layout->setContentsMargins(0, 0, 0, 0);
            auto* screen = new PurchaseReturnScreen(inv);
            layout->addWidget(screen);
            showAt(&window, {width, 900});
            // Gives the layout time to settle, since the positions read below would otherwise be
            // those of an unfinished layout.
            QTest::qWait(30);
            QCoreApplication::processEvents();
            // Across the width asked for: a window whose content asks more
            // grows past it.
            const auto inWindow = [&](const QWidget* w) {
                const int left = w->mapTo(&window, QPoint(0, 0)).x();
                return left >= 0 && left + w->width() <= width;
            };
            // The number is found by its first characters because its end is cut off in the label.
            // The full text has to be in the tooltip.
            QLabel* shownNumber = nullptr;
            for (auto* label : screen->findChildren<QLabel*>())
                if (label->isVisible() && label->text().startsWith(QStringLiteral("INV-2025-")))
                    shownNumber = label;
            ASSERT_TRUE(shownNumber);
            EXPECT_EQ(shownNumber->toolTip(), number);
            EXPECT_TRUE(inWindow(shownNumber));
            // Counts the visible buttons and prices together, so the loops can't pass merely
            // because they found nothing to check.
            int checked = 0;
            for (auto* button : screen->findChildren<PrimaryButton*>())
                if (button->isVisible()) {
                    ++checked;
                    EXPECT_TRUE(inWindow(button));
                }
            for (auto* price : screen->findChildren<PriceWithMoneyLogo*>())
                if (price->isVisible()) {
                    ++checked;
                    EXPECT_TRUE(inWindow(price->amountLabel()));
                }
            EXPECT_GE(checked, 2);
        }
    }
    test::await(LocaleSettings::setLocale(AppLocale::en));
}

// The card of a line bought at 0.125 shows the unit price it holds, not a
// price to the cent.
TEST_F(PurchaseReturnScreensTest, TheCardShowsTheUnitPriceItHolds) {
    // Both prices have three decimals. Rounded to the cent, 0.125 would lose its last digit, and
    // so would 12.345.
    const PurchaseInvoiceModel inv = invoice({{1, 11, 3, 0.125}, {2, 21, 2, 12.345}});
    StackHost host;
    showAt(&host, {1366, 768});
    host.stack->setNewScreen(std::make_shared<PurchaseReturnScreenDesc>(inv));
    auto* screen = waitFor<PurchaseReturnScreen>(&host);
    ASSERT_TRUE(screen);
    ASSERT_TRUE(
        test::waitUntil([&] { return shown<PurchaseReturnableItemCard>(screen).size() == 2; }));
    QStringList prices;
    for (auto* card : shown<PurchaseReturnableItemCard>(screen))
        prices << card->findChild<QLabel*>(QStringLiteral("purchasePrice"))->text();
    // The extra parentheses keep the preprocessor from taking the comma inside the braces as a
    // separator between macro arguments.
    EXPECT_EQ(prices, (QStringList{QStringLiteral("0.125"), QStringLiteral("12.345")}));
}

// A supplier number of 100 digits gives way to the date beside it: the date
// keeps its whole text in the window at 1366 x 768 and on the phone, in both
// languages.
TEST_F(PurchaseReturnScreensTest, ALongSupplierNumberLeavesTheDateWhole) {
    PurchaseInvoiceModel inv = invoice({kA, kB});
    inv.supplierInvoiceNumber = QString(100, QLatin1Char('7'));
    for (AppLocale locale : {AppLocale::en, AppLocale::ar}) {
        test::await(LocaleSettings::setLocale(locale));
        // Formatted after the locale is set, so the expected text is made under the same language
        // as the label.
        const QString date = formatDate(inv.creationDate);
        // The desktop page gets what the shell leaves of a 1366 x 768 window
        // (its side bar and app bar taken).
        for (QSize window : {QSize(1366, 768), QSize(400, 800)}) {
            SCOPED_TRACE(QStringLiteral("%1 at %2").arg(int(locale)).arg(window.width()).toStdString());
            // For the desktop case the host gets 1366 - 235 = 1131 by 768 - 72 = 696, while
            // windowSize keeps the whole window. The phone size is used as it is.
            const QSize size = window.width() > 1280 ? window - QSize(235, 72) : window;
            StackHost host;
            showAt(&host, size);
            windowSize = window;
            host.stack->setNewScreen(std::make_shared<PurchaseReturnScreenDesc>(inv));
            auto* screen = waitFor<PurchaseReturnScreen>(&host);
            ASSERT_TRUE(screen);
            ASSERT_TRUE(test::waitUntil(
                [&] { return shown<PurchaseReturnableItemCard>(screen).size() == 2; }));
            QTest::qWait(30);
            QCoreApplication::processEvents();
            InvoiceDateItem* item = nullptr;
            for (auto* found : screen->findChildren<InvoiceDateItem*>())
                if (found->isVisible()) item = found;
            ASSERT_TRUE(item);
            auto* label = item->findChild<ElidedLabel*>();
            ASSERT_TRUE(label);
            EXPECT_EQ(label->text(), date);
            // The text alone doesn't prove that it can be read, so the label must also be at least
            // as wide as the date in its own font. The rectangle test then makes sure that the
            // whole label lies within the host, in height as well as in width.
            EXPECT_GE(label->width(), QFontMetrics(label->font()).horizontalAdvance(date));
            const QRect inHost(label->mapTo(&host, QPoint(0, 0)), label->size());
            EXPECT_TRUE(QRect(QPoint(0, 0), size).contains(inHost))
                << inHost.x() << "," << inHost.y() << " " << inHost.width() << "x" << inHost.height();
            // The number gives way, whole in its tooltip.
            for (auto* number : screen->findChildren<InvoiceNumberItem*>())
                if (number->isVisible())
                    EXPECT_EQ(number->findChild<ElidedLabel*>()->fullText(), inv.supplierInvoiceNumber);
            render(&host, QStringLiteral("long_number_date"));
        }
    }
    test::await(LocaleSettings::setLocale(AppLocale::en));
}

// Pins the route numbers and names, and checks that a screen can't be built without the data it
// needs.
TEST_F(PurchaseReturnScreensTest, RoutesAndDesktopKindsAreRegistered) {
    // An unknown number gives an empty string, which fails the comparison with the expected name.
    const auto numbered = [](int number) {
        for (const RouteEntry& entry : AppRouter::routes())
            if (entry.number == number) return entry.name;
        return QString();
    };
    EXPECT_EQ(numbered(43), "PurchasePreviousReturnsRoute");
    EXPECT_EQ(numbered(44), "PurchaseReturnProcessingRoute");
    EXPECT_EQ(numbered(45), "PurchaseReturnRoute");
    for (ScreenKind kind : {ScreenKind::purchaseReturn, ScreenKind::purchaseReturnProcessing,
                            ScreenKind::purchasePreviousReturns})
        EXPECT_TRUE(hasDesktopScreen(kind));
    // Three ways of lacking the invoice must each throw: a route with no arguments, a route whose
    // arguments hold no model, and a plain ScreenDesc that has the right kind but isn't the type
    // that carries the invoice.
    PageRoute bare{QStringLiteral("PurchaseReturnProcessingRoute"), nullptr, {}, {}};
    EXPECT_THROW(AppRouter::buildPage(bare), RouteError);
    PageRoute noModel{
        QStringLiteral("PurchaseReturnRoute"), std::make_shared<PurchaseReturnRouteArgs>(), {}, {}};
    EXPECT_THROW(AppRouter::buildPage(noModel), RouteError);
    EXPECT_THROW(buildDesktopScreen(ScreenDesc(ScreenKind::purchaseReturn)), RouteError);
}

TEST_F(PurchaseReturnScreensTest, EveryScreenRendersInBothLanguagesAndSizes) {
    const PurchaseInvoiceModel inv =
        invoice({kA, kB, {3, 31, 2.5, 7.25, QString()}, {4, 41, 12, 1.5, "6281000000045"}});
    // The second argument of item is the number of the bought line, counted from 1. After both
    // returns 3, 2, 1.5 and 12 units are left, so each of the four lines still has something to
    // return and gets a card.
    earlierReturn("INV-7", "RET-INV-7-1", {item({1, 11, 2}, 1), item({3, 31, 1, 7.25}, 3)},
                  "2025-03-05T11:30:00.000");
    earlierReturn("INV-7", "RET-INV-7-2", {item({2, 21, 1, 10}, 2)}, "2025-03-04T09:00:00.000");
    // English comes last, so the loop leaves the locale as the fixture set it.
    for (AppLocale locale : {AppLocale::ar, AppLocale::en}) {
        test::await(LocaleSettings::setLocale(locale));
        for (QSize size : {QSize(1920, 1080), QSize(400, 800)}) {
            windowSize = size;
            const bool desktop = size.width() > 1280;
            {
                StackHost host;
                showAt(&host, size);
                host.stack->setNewScreen(std::make_shared<PurchaseReturnScreenDesc>(inv));
                auto* screen = waitFor<PurchaseReturnScreen>(&host);
                ASSERT_TRUE(screen);
                ASSERT_TRUE(test::waitUntil([&] {
                    // The negation binds before the comparison: earlier returns must be listed on
                    // the desktop page and must be absent on the phone, where they have a screen
                    // of their own behind the link.
                    return screen->controller()->is<PurchaseReturnHistoryLoaded>() &&
                           !shown<PurchasePreviousReturnItem>(screen).isEmpty() == desktop;
                }));
                render(&host, QStringLiteral("return"));
            }
            for (bool full : {true, false}) {
                StackHost host;
                showAt(&host, size);
                host.stack->setNewScreen(
                    std::make_shared<PurchaseReturnProcessingScreenDesc>(inv, full));
                auto* screen = waitFor<PurchaseReturnProcessingScreen>(&host);
                ASSERT_TRUE(screen);
                ASSERT_TRUE(test::waitUntil(
                    [&] { return shown<PurchaseReturnQuantityCard>(screen).size() == 4; }));
                // A partial return opens with zeros, so 2 units of A are set to give the picture a
                // quantity and a total.
                if (!full)
                    screen->controller()->updateReturnQuantity(
                        screen->controller()->keyOf(inv.items[0]), Num(2));
                render(&host, full ? QStringLiteral("processing_full")
                                   : QStringLiteral("processing_partial"));
            }
            // No return is stored for INV-404, which gives the empty form of the list.
            for (const QString& number : {QStringLiteral("INV-7"), QStringLiteral("INV-404")}) {
                PurchasePreviousReturnsScreen screen(number);
                showAt(&screen, size);
                ASSERT_TRUE(test::waitUntil(
                    [&] { return screen.controller()->is<PurchaseReturnHistoryLoaded>(); }));
                if (!desktop && number == "INV-7") {
                    ASSERT_TRUE(test::waitUntil(
                        [&] { return shown<PurchasePreviousReturnItem>(&screen).size() == 2; }));
                }
                render(&screen, number == "INV-7" ? QStringLiteral("previous_returns")
                                                  : QStringLiteral("previous_returns_empty"));
            }
            {
                QWidget window;
                auto* host = new DialogHost(&window);
                showAt(&window, size);
                host->resize(size);
                PurchaseBarcodePrintDialog::show(&window, inv);
                ASSERT_TRUE(test::waitUntil([&] { return host->hasDialog(); }));
                render(&window, QStringLiteral("labels_dialog"));
                host->closeTop();
                // Lets the events queued by closing the dialog run while the window and its host
                // still exist.
                QCoreApplication::processEvents();
            }
        }
    }
}

}  // namespace
