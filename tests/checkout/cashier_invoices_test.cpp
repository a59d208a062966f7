/*
 * Checks the cashier's invoice list and invoice display at three depths: the list's cubit on its
 * own, the list screen inside a host or router, and the display screen. List tests write orders
 * through the fixture, patch odd states with raw SQL, then load a cubit and compare its page or
 * the widgets drawn from it; most display tests build an order in memory instead. The fixture's
 * recorders carry the evidence: `orders` notes searches and pages and can hold a fetch back, while
 * `share` and `events` note shared files and print jobs. Loading is asynchronous, so a test awaits
 * a call or polls with waitUntil() before it reads results. Rows and ids are expected newest
 * first.
 */
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>
#include <QToolButton>

#include "app/core/i18n/locale_settings.h"
#include "app/core/utils/provider.h"
#include "app/core/widgets/choice_elements.h"
#include "app/presentation/common/widgets/invoices_filter_dialog.h"
#include "app/core/widgets/dialog_host.h"
#include "app/core/widgets/dialogs/pdf_preview_dialog.h"
#include "app/core/widgets/kit_style.h"
#include "app/core/widgets/small_elements.h"
#include "app/core/widgets/table/table_elements.h"
#include "app/data/database/database.h"
#include "app/data/database/text_search_index.h"
#include "app/presentation/cashier_invoice/screens/cashier_invoice_screen_desc.h"
#include "app/presentation/main/controller/main_desktop_cubit.h"
#include "app/services/local/order_local_service.h"
#include "invoices_fixture.h"

namespace checkouttest {
namespace {

// Groups the tests that drive the list's cubit without a screen; the empty body takes its state
// and helpers from InvoicesTest and just gives the suite its own name.
class InvoicesCubitTest : public checkouttest::InvoicesTest {};

// --- search and pages ---

TEST_F(InvoicesCubitTest, AnInitialTextIsTrimmedIntoTheFieldAndFetchedOnce) {
    auto cubit = listCubit();
    test::await(cubit->init(QStringLiteral("  S1 ")));
    EXPECT_EQ(cubit->searchField().text(), "S1");
    // Comparing the whole list also proves that writing the trimmed text into the field during
    // init() does not set off a second fetch beside the initial one.
    EXPECT_EQ(orders->searches, QStringList{"S1"});
    EXPECT_TRUE(cubit->is<CashierInvoiceLoaded>());
}

// The list's first search finds the search copy of the orders made: opening
// the list makes it in the background, with no search sent.
TEST_F(InvoicesCubitTest, OpeningTheListMakesTheSearchCopyBeforeAnySearch) {
    addOrder();
    addOrder();
    auto cubit = listCubit();
    test::await(cubit->init(std::nullopt));
    // Counts the rows of the search copy inside a database transaction. It is a lambda because the
    // copy is made in the background, so the count has to be asked for again until both orders are
    // in.
    const auto copiedRows = [this] {
        return test::await(db->run([](Tx& tx) {
            return textIndexOf(tx, OrderLocalService::searchShape()).rowCount();
        }));
    };
    EXPECT_TRUE(test::waitUntil([&] { return copiedRows() == 2u; }));
    // The one empty search is init()'s own load of the unfiltered list; making the copy must not
    // add another entry.
    EXPECT_EQ(orders->searches, QStringList{""});
}

TEST_F(InvoicesCubitTest, OnlyChangesOfTheTrimmedTextFetch) {
    addOrder();
    auto cubit = listCubit();
    test::await(cubit->init(std::nullopt));
    // Trimmed, these read "A", "A", "A", "", "". Just the first and the fourth differ from the
    // text before them, which gives two fetches after the one from init().
    const QStringList typed{"A", "A ", " A", "", " "};
    for (const QString& text : typed) {
        cubit->searchField().setText(text);
        // Settling after each text handles the changes one by one. Set in a single run, they could
        // not show which of them caused a fetch.
        settle();
    }
    // "A", then back to no search; spaces alone change nothing.
    EXPECT_EQ(orders->searches, (QStringList{"", "A", ""}));
    // The last fetch may still be under way when the loop ends, so the count is read after the
    // loaded state returns.
    ASSERT_TRUE(test::waitUntil([&] { return cubit->is<CashierInvoiceLoaded>(); }));
    EXPECT_EQ(cubit->page().count, 1);
}

TEST_F(InvoicesCubitTest, TenOrdersFillOnePageAndTheEleventhPushesTheOldestOnward) {
    QList<qint64> saved;
    // Ids are kept in the order of saving, so saved.front() is the oldest order and saved.back()
    // the newest, which the list must show first.
    for (int i = 0; i < 10; ++i) saved << addOrder().id;
    auto cubit = listCubit();
    test::await(cubit->init(std::nullopt));
    EXPECT_EQ(cubit->page().numberOfPages, 1);
    EXPECT_EQ(ids(*cubit).front(), saved.back());

    saved << addOrder().id;
    // An awaited load makes sure the page read below includes the eleventh order, without waiting
    // for the list's own re-read. Eleven orders at ten to a page make two pages.
    test::await(cubit->fetchInvoices(1));
    EXPECT_EQ(cubit->page().numberOfPages, 2);
    EXPECT_EQ(cubit->page().count, 11);
    // Only the loads asked for show the loading state: the list's quiet
    // re-read after the write may come at any time, on a slow machine inside
    // the pages asked below.
    int asked = 0;
    // Context object for the connection. It is declared after `cubit` and `asked`, so it is
    // destroyed before them and the lambda is disconnected while what it refers to still exists.
    QObject counting;
    QObject::connect(cubit.get(), &Cubit::changed, &counting, [&] {
        if (cubit->is<CashierInvoiceLoading>()) ++asked;
    });
    // Pages count from 1 and there are two of them, so 0 and 3 lie just outside either end and
    // must not start a load. The counter is checked straight away, which relies on loadPage()
    // entering the loading state before it returns.
    cubit->loadPage(0);
    cubit->loadPage(3);
    EXPECT_EQ(asked, 0);
    cubit->loadPage(2);
    ASSERT_TRUE(test::waitUntil([&] { return cubit->page().page == 2; }));
    // Page 2 holds the one order pushed off page 1, the first that was saved.
    EXPECT_EQ(ids(*cubit), QList<qint64>{saved.front()});
    // Asking for the page already shown is still a load: with the earlier loadPage(2) that makes
    // two loading states.
    cubit->loadPage(2);
    EXPECT_EQ(asked, 2);
    // Compares just the last page asked for, since the entries before it depend on when the quiet
    // re-read ran.
    EXPECT_EQ(orders->pages.mid(orders->pages.size() - 1), QList<qint64>{2});
}

TEST_F(InvoicesCubitTest, ASlowOlderFetchLeavesTheNewerPageAndMarks) {
    const auto first = addOrder();
    const auto second = addOrder();
    // The return names the first order, so a late result from the older fetch would bring back a
    // mark for it as well as its row. Both are checked at the end.
    addReturnNaming(first.code);
    auto cubit = listCubit();
    test::await(cubit->init(std::nullopt));
    // Makes the next fetch wait until releaseFirst(). The unfiltered load below is therefore still
    // open when the search for the second order starts and finishes.
    orders->holdNext = 1;
    auto older = cubit->fetchInvoices(1);
    cubit->searchField().setText(second.code);
    ASSERT_TRUE(test::waitUntil([&] { return cubit->is<CashierInvoiceLoaded>(); }));
    EXPECT_EQ(ids(*cubit), QList<qint64>{second.id});
    orders->releaseFirst();
    // The older fetch has to run to its end before the checks; otherwise they would pass simply
    // because its result had not arrived yet.
    test::await(std::move(older));
    EXPECT_EQ(ids(*cubit), QList<qint64>{second.id});
    // Marks belong to the newest fetch just as the rows do. The first order has a return, but it
    // is not on the page now shown.
    EXPECT_FALSE(cubit->hasReturns(first));
}

TEST_F(InvoicesCubitTest, ReturnsMarkAnOrderByItsCodeElseItsInvoiceNumber) {
    const auto coded = addOrder();
    auto codeless = addOrder();
    const auto plain = addOrder();
    // The code is blanked in the stored row and then in the local copy, so that the cubit and the
    // cashierInvoiceLookupCode() call below work from the same order.
    sql(QStringLiteral("UPDATE cashier_invoices SET code = '' WHERE id = ?"), {codeless.id});
    codeless.code.clear();
    addReturnNaming(coded.code);
    // With no code to go by, the return names the invoice number, which is what the lookup must
    // fall back to.
    addReturnNaming(codeless.invoiceNumber);
    auto cubit = listCubit();
    test::await(cubit->init(std::nullopt));
    QMap<qint64, bool> marked;
    for (const auto& order : cubit->page().items) marked[order.id] = cubit->hasReturns(order);
    // Comparing the full map checks two things: that the three orders are on the page, and that
    // the one without a return stays unmarked.
    EXPECT_EQ(marked, (QMap<qint64, bool>{{coded.id, true}, {codeless.id, true}, {plain.id, false}}));
    EXPECT_EQ(cashierInvoiceLookupCode(codeless), codeless.invoiceNumber);
}

TEST_F(InvoicesCubitTest, TheSessionShortcutFiltersUntilTheFilterIsReset) {
    const auto ours = addOrder();
    const auto other = addOrder();
    // The fixture's orders are found under session 3, so moving one to session 4 leaves a single
    // match for the shortcut.
    sql(QStringLiteral("UPDATE cashier_invoices SET session_id = 4 WHERE id = ?"), {other.id});
    auto cubit = listCubit();
    test::await(cubit->init(std::nullopt, 3));
    EXPECT_EQ(ids(*cubit), QList<qint64>{ours.id});
    EXPECT_TRUE(cubit->isFilterActive());
    // The session travels as a filter. If it were typed into the search instead, the first
    // recorded search would not be empty.
    EXPECT_TRUE(orders->searches.front().isEmpty());

    // Three empty criteria also lift the session given to init(), which is why both orders come
    // back.
    cubit->applyFilter(std::nullopt, std::nullopt, std::nullopt);
    ASSERT_TRUE(test::waitUntil([&] { return cubit->page().count == 2; }));
    EXPECT_FALSE(cubit->isFilterActive());
    // No order matches this criterion. The filter still counts as active, because that depends on
    // the criteria set and not on whether they find anything.
    cubit->applyFilter(2, std::nullopt, std::nullopt);
    ASSERT_TRUE(test::waitUntil([&] { return cubit->page().count == 0; }));
    EXPECT_TRUE(cubit->isFilterActive());
}

TEST_F(InvoicesCubitTest, BranchOfAnOrderComesFromTheEmployeesBranches) {
    auto order = addOrder();
    auto cubit = listCubit();
    test::await(cubit->init(std::nullopt));
    // The branches are there once init() has been awaited. The lookup goes by the order's
    // branchId, so editing the local copy below is enough to test a branch the employee does not
    // have.
    ASSERT_TRUE(cubit->branchForInvoice(order).has_value());
    EXPECT_EQ(cubit->branchForInvoice(order)->name, "Main");
    order.branchId = 99;
    EXPECT_FALSE(cubit->branchForInvoice(order).has_value());
}

TEST_F(InvoicesCubitTest, ResultsAfterCloseAreDropped) {
    addOrder();
    auto cubit = listCubit();
    // Holds the fetch made by init(), so that close() can come between the request and its result.
    orders->holdNext = 1;
    auto init = cubit->init(std::nullopt);
    // Waits for the held fetch to appear. Closing earlier would test a cubit that had not yet
    // asked for anything.
    ASSERT_TRUE(test::waitUntil([&] { return !orders->gates.empty(); }));
    // Attached once the fetch is under way, so changes made on the way there are not counted and
    // any signal seen would come from close() or from the late result.
    QSignalSpy spy(cubit.get(), &Cubit::changed);
    cubit->close();
    orders->releaseFirst();
    // init() must still complete on a closed cubit; it just has to leave the state and the page
    // untouched.
    test::await(std::move(init));
    EXPECT_EQ(spy.count(), 0);
    EXPECT_TRUE(cubit->page().items.isEmpty());
}

// --- screens ---

class InvoicesScreenTest : public checkouttest::InvoicesTest {
protected:
    // The list inside a host that may carry the desktop shell's stack.
    CashierInvoiceScreen* openList(QSize size, std::optional<qint64> sessionId = std::nullopt) {
        // The fixture's window size is set before the screen is built and matches the size given
        // to the host below, so a layout chosen by either one comes out the same.
        windowSize = size;
        // Replaces the host of an earlier call and destroys it with the screen inside. A screen
        // pointer from a previous openList() must not be used after this.
        host = std::make_unique<QWidget>();
        shell = std::make_shared<MainDesktopCubit>();
        // The shell is in place before the screen joins the host. Tests read `shell` to see what
        // the screen opened there.
        provide<MainDesktopCubit>(host.get(), shell);
        auto* layout = new QVBoxLayout(host.get());
        layout->setContentsMargins(0, 0, 0, 0);
        auto* screen = new CashierInvoiceScreen(std::nullopt, sessionId);
        layout->addWidget(screen);
        host->resize(size);
        host->show();
        // EXPECT and not ASSERT, because a fatal assertion needs a function that returns void.
        EXPECT_TRUE(test::waitUntil([&] { return screen->cubit()->is<CashierInvoiceLoaded>(); }));
        settle();
        return screen;
    }
    void TearDown() override {
        // The widgets go first, and pending events are handled, while the fixture state they rely
        // on still exists; the base class tears that down last.
        host.reset();
        settle();
        InvoicesTest::TearDown();
    }
    std::unique_ptr<QWidget> host;
    std::shared_ptr<MainDesktopCubit> shell;
};

TEST_F(InvoicesScreenTest, WithoutOrdersTheDesktopKeepsItsPageControlAndMobileSaysSo) {
    auto* desktop = openList({1920, 1080});
    EXPECT_TRUE(desktop->rows().isEmpty());
    ASSERT_TRUE(desktop->pagination());
    EXPECT_TRUE(desktop->pagination()->isVisible());
    EXPECT_TRUE(desktop->pagination()->totals()->text().contains(QStringLiteral("0")));
    // An empty list still counts as one page, so the control shows a single number beside a total
    // of 0.
    EXPECT_EQ(desktop->pagination()->numbers().size(), 1);

    // Opening the mobile list destroys the desktop one, so the checks on `desktop` have to be
    // finished by here.
    auto* mobile = openList({400, 800});
    ASSERT_TRUE(mobile->emptyText());
    EXPECT_EQ(static_cast<QLabel*>(mobile->emptyText())->text(), t.noInvoicesYet);
    EXPECT_EQ(mobile->pagination(), nullptr);
}

TEST_F(InvoicesScreenTest, RowsShowTheUploadStatusAndTheReturnMark) {
    const auto returned = addOrder();
    addOrder();
    // A remote id is what turns the pill to uploaded; the second order has none and stays not
    // uploaded.
    sql(QStringLiteral("UPDATE cashier_invoices SET remote_id = 77 WHERE id = ?"), {returned.id});
    addReturnNaming(returned.code);
    for (QSize size : {QSize(1920, 1080), QSize(400, 800)}) {
        auto* screen = openList(size);
        ASSERT_EQ(screen->rows().size(), 2);
        QStringList pills;
        for (QWidget* row : screen->rows()) {
            // The two layouts build different rows: on the desktop a row is itself a RowTable with
            // the pill, while a mobile card holds the pill in a header somewhere among its
            // children.
            if (auto* table = qobject_cast<RowTable*>(row)) {
                pills << table->statusPill()->text();
                continue;
            }
            pills << row->findChild<InvoicesResultHeader*>()->statusPill()->text();
        }
        // Newest first: the plain order, then the uploaded one with a return.
        EXPECT_EQ(pills, (QStringList{t.isNotUploaded, t.isUploaded}));
        // Row 1 is the order with the return. Its tint differs by layout and is read differently
        // too: from the box's style sheet on the desktop, from the container's colour on mobile.
        // Row 0 must stay white in both.
        if (auto* row = qobject_cast<RowTable*>(screen->rows()[1])) {
            EXPECT_TRUE(row->box()->styleSheet().contains(cssColor(QColor::fromRgba(0xFFFDEEEE))));
            EXPECT_TRUE(qobject_cast<RowTable*>(screen->rows()[0])->box()->styleSheet().contains(
                cssColor(Qt::white)));
        } else {
            auto* card = qobject_cast<CustomContainer*>(screen->rows()[1]);
            ASSERT_TRUE(card);
            EXPECT_EQ(card->color(), QColor::fromRgba(0xFFFDF6F0));
            EXPECT_EQ(qobject_cast<CustomContainer*>(screen->rows()[0])->color(), QColor(Qt::white));
        }
    }
}

TEST_F(InvoicesScreenTest, TheShortcutsFilterIsDrawnActiveUntilTheDialogsReset) {
    addOrder();
    const auto other = addOrder();
    sql(QStringLiteral("UPDATE cashier_invoices SET session_id = 4 WHERE id = ?"), {other.id});
    for (QSize size : {QSize(1920, 1080), QSize(400, 800)}) {
        auto* screen = openList(size, 3);
        // Child of the host, so it is destroyed together with the list when the next size is
        // opened.
        auto* dialogs = new DialogHost(host.get());
        EXPECT_TRUE(screen->filterDrawnActive());
        EXPECT_EQ(screen->rows().size(), 1);
        click(screen->filterButton());
        InvoicesFilterDialog* filter = nullptr;
        ASSERT_TRUE(test::waitUntil([&] {
            // There is no top panel until the dialog has opened, hence the null check on each
            // poll.
            filter = dialogs->topPanel() ? dialogs->topPanel()->findChild<InvoicesFilterDialog*>()
                                         : nullptr;
            return filter != nullptr;
        }));
        // The signed-in employee's two branches are offered.
        EXPECT_EQ(filter->branchList()->combo()->count(), 2);
        // One reset in the dialog must clear the session filter that came from the shortcut, not
        // from the dialog: the rows go from 1 to 2 and the button loses its active look.
        filter->reset();
        ASSERT_TRUE(test::waitUntil([&] { return screen->rows().size() == 2; }));
        EXPECT_FALSE(screen->filterDrawnActive());
    }
}

TEST_F(InvoicesScreenTest, ViewOpensTheDisplayInTheShellOrAsARoute) {
    addOrder();
    auto* desktop = openList({1920, 1080});
    // Taken by value, as the same order is used again on the mobile screen, which has a page of
    // its own.
    const CashierInvoiceModel order = desktop->cubit()->page().items.front();
    desktop->runAction(order, ActionTable::show);
    // Must be an ASSERT: the static_cast below is valid only for a description of this kind.
    ASSERT_EQ(shell->currentScreen()->kind, ScreenKind::displayCashierInvoice);
    EXPECT_EQ(static_cast<const DisplayCashierInvoiceScreenDesc&>(*shell->currentScreen()).model.id,
              order.id);

    // This time the screen is reached through the router and not the host that provides the shell,
    // so the same action has to push a route.
    openRouter({400, 800});
    pushRoute(CashierInvoiceRoute());
    auto* mobile = qobject_cast<CashierInvoiceScreen*>(nav->topPage());
    ASSERT_TRUE(mobile);
    ASSERT_TRUE(test::waitUntil([&] { return mobile->cubit()->is<CashierInvoiceLoaded>(); }));
    mobile->runAction(order, ActionTable::show);
    ASSERT_TRUE(test::waitUntil([&] { return nav->topRoute()->name == "DisplayCashierInvoiceRoute"; }));
    auto* display = qobject_cast<DisplayCashierInvoiceScreen*>(nav->topPage());
    ASSERT_TRUE(display);
    EXPECT_EQ(display->order().id, order.id);
}

// At 400 × 800, in a window that does not fill the screen, a card's menu
// opens inside the window in either language, wherever the window stands.
TEST_F(InvoicesScreenTest, OnAPhoneTheCardsMenuOpensInsideTheWindow) {
    addOrder();
    // The locale outlives this test's widgets, so it is noted here and put back at the end.
    const AppLocale saved = currentAppLocale();
    for (const AppLocale locale : {AppLocale::en, AppLocale::ar}) {
        SCOPED_TRACE(locale == AppLocale::ar ? "ar" : "en");
        test::await(LocaleSettings::setLocale(locale));
        openRouter({400, 800});
        // Moves the window off the screen's left edge. Window and screen coordinates now differ by
        // 160, so a menu placed with the wrong ones would land outside.
        nav->move(160, 0);
        pushRoute(CashierInvoiceRoute());
        auto* mobile = qobject_cast<CashierInvoiceScreen*>(nav->topPage());
        ASSERT_TRUE(mobile);
        ASSERT_TRUE(test::waitUntil([&] { return mobile->cubit()->is<CashierInvoiceLoaded>(); }));
        settle();
        BuildActionsCell* cell = nullptr;
        // The screen may hold cells that are not shown; the last visible one is used.
        for (BuildActionsCell* c : mobile->findChildren<BuildActionsCell*>())
            if (c->isVisible()) cell = c;
        ASSERT_TRUE(cell);
        QRect opened;
        // Queued before the click, because a menu running its own event loop would keep
        // mouseClick() from returning. The timer fires inside that loop, notes where the menu
        // stands and closes it.
        QTimer::singleShot(0, cell, [&] {
            opened = cell->menu()->geometry();
            cell->menu()->close();
        });
        QTest::mouseClick(cell->trigger(), Qt::LeftButton);
        settle();
        // A popup menu's geometry is in screen coordinates, so the window's corner is mapped to
        // the same system before the two are compared.
        const QRect window(nav->mapToGlobal(QPoint(0, 0)), nav->size());
        // Still empty if the menu never opened. Checked first, so that such a case is reported as
        // that and not as a wrong position.
        ASSERT_FALSE(opened.isEmpty());
        EXPECT_TRUE(window.contains(opened)) << opened.x() << "," << opened.y() << " " << opened.width() << "x"
                                             << opened.height() << " in " << window.x() << "," << window.y();
    }
    test::await(LocaleSettings::setLocale(saved));
}

// The list's search hint, too long for a phone, is cut after a word with
// three dots that read as such (the line's own "…" shows as one dot in the
// Arabic face); on the desktop it shows whole.
TEST_F(InvoicesScreenTest, TheSearchHintIsCutAfterAWordWithDots) {
    const AppLocale saved = currentAppLocale();
    for (const AppLocale locale : {AppLocale::ar, AppLocale::en}) {
        SCOPED_TRACE(locale == AppLocale::ar ? "ar" : "en");
        test::await(LocaleSettings::setLocale(locale));
        const QString full = t.searchByCustomerNameOrSessionNumber;
        for (const QSize size : {QSize(400, 800), QSize(1920, 1080)}) {
            openRouter(size);
            pushRoute(CashierInvoiceRoute());
            auto* screen = qobject_cast<CashierInvoiceScreen*>(nav->topPage());
            ASSERT_TRUE(screen);
            settle();
            QLineEdit* line = nullptr;
            for (auto* field : screen->findChildren<CustomTextFormField*>())
                if (field->isVisible() && field->lineEdit()) line = field->lineEdit();
            ASSERT_TRUE(line);
            const QString hint = line->placeholderText();
            // Separates the two sizes of the loop: 1920 wide takes the full hint, 400 wide goes on
            // to the shortened one.
            if (size.width() > 600) {
                EXPECT_EQ(hint, full);
                continue;
            }
            // Literal results, because where the cut falls depends on the wording, the font and
            // the field's width. A change to any of these can move it to another word.
            const QString ar = QStringLiteral("ابحث باسم العميل أو رقم الجلسة أو رقم...");
            const QString en = QStringLiteral("Search by customer name, session...");
            EXPECT_EQ(hint, locale == AppLocale::ar ? ar : en);
            // Measured in the field's own font, so the text is known to fit and not merely to end
            // in dots.
            EXPECT_LE(QFontMetrics(line->font()).horizontalAdvance(hint), line->width() - 40);
        }
    }
    test::await(LocaleSettings::setLocale(saved));
}

TEST_F(InvoicesScreenTest, ShareNamesTheFileByTheCodeElseTheId) {
    const auto order = addOrder();
    // A blank code forces the fallback, and the fixed id makes the file name predictable:
    // invoice_15.pdf.
    sql(QStringLiteral("UPDATE cashier_invoices SET id = 15, code = '' WHERE id = ?"), {order.id});
    auto* screen = openList({1920, 1080});
    // Takes the order from the page, which was read after the update; the local `order` still has
    // its old id and code.
    screen->runAction(screen->cubit()->page().items.front(), ActionTable::share);
    ASSERT_TRUE(test::waitUntil([&] { return !share->files.isEmpty(); }));
    EXPECT_EQ(share->files, QStringList{"invoice_15.pdf"});
    EXPECT_GT(share->sizes.front(), 0);
}

TEST_F(InvoicesScreenTest, SaveOpensThePreviewWithShareAndWithoutPrint) {
    const auto order = addOrder();
    sql(QStringLiteral("UPDATE cashier_invoices SET id = 15, code = '' WHERE id = ?"), {order.id});
    auto* screen = openList({1920, 1080});
    auto* dialogs = new DialogHost(host.get());
    screen->runAction(screen->cubit()->page().items.front(), ActionTable::save);
    PdfPreviewDialog* preview = nullptr;
    ASSERT_TRUE(test::waitUntil([&] {
        preview = dialogs->topPanel() ? dialogs->topPanel()->findChild<PdfPreviewDialog*>() : nullptr;
        return preview != nullptr;
    }));
    QStringList labels;
    for (SecondaryButton* button : preview->buttons()) labels << button->label()->text();
    EXPECT_TRUE(labels.contains(t.share));
    EXPECT_FALSE(labels.contains(t.print));
    // Awaiting the share itself means the file is already recorded at the next line, with no
    // polling. The name follows the same fallback to the id as sharing from the list.
    test::await(PdfPreviewDialog::handleShare(preview));
    EXPECT_EQ(share->files, QStringList{"invoice_15.pdf"});
    // Closes the preview and lets that finish while the host is still alive, ahead of TearDown().
    dialogs->closeTop();
    settle();
}

TEST_F(InvoicesScreenTest, PrintSendsTheOrderWithItsBranch) {
    addOrder();
    auto* screen = openList({1920, 1080});
    const auto order = screen->cubit()->page().items.front();
    screen->runAction(order, ActionTable::print);
    ASSERT_TRUE(test::waitUntil([&] { return !events.isEmpty(); }));
    // The recorded text is the receipt kind, the order's code and the name of its branch, so it
    // shows that the list passed the branch along with the order.
    EXPECT_EQ(events, QStringList{"customer " + order.code + " Main"});
}

// --- display ---

CashierInvoiceModel shownOrder(int lines) {
    // Builds an order in memory with no client, employee, order type or discount; tests add what
    // they need.
    CashierInvoiceModel order;
    order.id = 4;
    order.code = QStringLiteral("CI-7-4");
    order.createdAt = QDateTime(QDate(2025, 3, 5), QTime(14, 30));
    // Line i costs 10 × (i + 1) and is taken i + 1 times. One line totals 10, two total 10 + 40 =
    // 50, three total 10 + 40 + 90 = 140.
    for (int i = 0; i < lines; ++i) order.items << localtest::cartLine(12 + i, 10 * (i + 1), i + 1);
    SelectedPaymentMethod cash{checkouttest::method(1, "cash"), Num(70)};
    cash.model.nameEn = QStringLiteral("Cash");
    cash.model.nameAr = QStringLiteral("نقدي");
    SelectedPaymentMethod card{checkouttest::method(2, "card"), Num(30)};
    card.model.nameEn = QStringLiteral("Card");
    card.model.nameAr = QStringLiteral("بطاقة");
    // The payments stay at 70 and 30 however many lines there are. They serve the payment row's
    // text and are not meant to match the total.
    order.paymentMethods = {cash, card};
    return order;
}

// Suite for display screens built straight from shownOrder(), with no list and no stored order
// behind them.
class DisplayTest : public checkouttest::InvoicesTest {};

TEST_F(DisplayTest, DetailsShowOnlyWhatTheOrderHas) {
    CashierInvoiceModel order = shownOrder(1);
    // Client, employee and order type are unset, so their rows must be missing altogether, not
    // empty. The discount row stays and names the default type.
    DisplayCashierInvoiceScreen bare(order);
    EXPECT_EQ(bare.details()->rowTexts(),
              (QList<std::pair<QString, QString>>{{t.paymentMethodLabel, "Cash (70), Card (30)"},
                                                  {t.discountTypeLabel, t.fixedAmount}}));
    EXPECT_EQ(bare.lines()->heading()->text(),
              t.demandElements + QStringLiteral(" ( 1 ") + t.item + QStringLiteral(" )"));

    // Three lines also switch the heading from the singular word to the plural.
    order = shownOrder(3);
    order.client = ClientModel{};
    order.client->name = QStringLiteral("Huda");
    order.employee = EmployeeModel{};
    order.employee->name = QStringLiteral("Sara");
    order.orderType = OrderTypeModel{};
    order.orderType->nameEn = QStringLiteral("Takeaway");
    order.orderType->nameAr = QStringLiteral("سفري");
    order.discountType = DiscountType::percentage;
    order.discountValue = 10;
    DisplayCashierInvoiceScreen full(order);
    EXPECT_EQ(full.details()->rowTexts(),
              (QList<std::pair<QString, QString>>{{t.customerName, "Huda"},
                                                  {t.employee.employeeName, "Sara"},
                                                  {t.orderTypeLabel, "Takeaway"},
                                                  {t.paymentMethodLabel, "Cash (70), Card (30)"},
                                                  {t.discountTypeLabel, t.percentage}}));
    EXPECT_EQ(full.lines()->heading()->text(),
              t.demandElements + QStringLiteral(" ( 3 ") + t.items + QStringLiteral(" )"));
    // The amount charged: 10 + 2 × 20 + 3 × 30 less 10 %.
    EXPECT_EQ(full.summary()->totalText(), "126");

    // Names are picked when a screen is built, so the same order in a new screen shows the Arabic
    // ones. Indexes 2 and 3 are the order type and payment rows of the full list above.
    test::await(LocaleSettings::setLocale(AppLocale::ar));
    DisplayCashierInvoiceScreen arabic(order);
    EXPECT_EQ(arabic.details()->rowTexts()[2].second, QStringLiteral("سفري"));
    EXPECT_EQ(arabic.details()->rowTexts()[3].second, QStringLiteral("نقدي (70), بطاقة (30)"));
}

TEST_F(DisplayTest, APriceLessStoredLineShowsZeroInsteadOfFailing) {
    CashierInvoiceModel order = shownOrder(2);
    // The second line would add 2 × 20 = 40. Without its price type it counts as zero, leaving 10
    // from the first line, and orderTotal() must agree with the screen.
    order.items[1].priceTypeKey.reset();
    DisplayCashierInvoiceScreen screen(order);
    EXPECT_EQ(screen.summary()->totalText(), "10");
    EXPECT_EQ(orderTotal(order), 10.0);
}

// Coffee 11.50 and a croissant 14.95 (23 + 3.45 VAT) stored through the
// checkout's repository, paid 30 in cash: the list's total, the display's
// rows and the receipt are the same amount charged, and the display's
// before-tax and tax rows add up to it.
TEST_F(InvoicesScreenTest, ListAndDisplayShowTheAmountCharged) {
    // One discount and the texts it must lead to. Amounts are strings because the rounding shown
    // is part of what is tested.
    struct Case {
        DiscountType type;
        double value;
        QString charged;
        QList<std::pair<QString, QString>> rows;
    };
    // Undiscounted, the order is 23 + 3.45 = 26.45. Ten percent off takes 2.645, shown as 2.65,
    // and leaves 23.80, split into 20.70 and 3.10. Five off leaves 21.45, and 21.45 / 1.15 gives
    // 18.65 before tax and 2.80 tax. With no discount the discount row is absent.
    const QList<Case> cases{
        {DiscountType::percentage,
         10,
         "23.80",
         {{t.totalBeforeTax, "20.70"}, {t.totalTax, "3.10"}, {t.discount, "2.65"}}},
        {DiscountType::amount,
         5,
         "21.45",
         {{t.totalBeforeTax, "18.65"}, {t.totalTax, "2.80"}, {t.discount, "5"}}},
        {DiscountType::amount, 0, "26.45", {{t.totalBeforeTax, "23"}, {t.totalTax, "3.45"}}},
    };
    // Points into `cases`, which is const and lives as long as the map. Looking up by id spares
    // the checks from depending on the list's newest-first order.
    QHash<qint64, const Case*> byId;
    for (const Case& c : cases) {
        // Prices 10 and 13 are before tax; the 15 % set below makes them 11.50 and 14.95.
        auto cart = checkouttest::cartOf({10, 13});
        for (CashierCartItem& item : cart->items) {
            item.variable.isTaxable = true;
            item.variable.tax = Num(15);
        }
        cart->discountType = c.type;
        cart->discountValue = Num(c.value);
        const auto saved = test::await(get<CheckoutRepository>()->saveOrder(
            {checkouttest::method(1, "cash")}, {{1, QStringLiteral("30")}}, *cart));
        byId.insert(saved.invoice.id, &c);
    }
    // Gathers label texts at any depth, so one check serves both table rows and mobile cards.
    const auto labelTexts = [](QWidget* w) {
        QStringList texts;
        for (QLabel* label : w->findChildren<QLabel*>()) texts << label->text();
        return texts;
    };
    for (QSize size : {QSize(1920, 1080), QSize(400, 800)}) {
        auto* screen = openList(size);
        const auto& page = screen->cubit()->page().items;
        ASSERT_EQ(screen->rows().size(), 3);
        for (qsizetype i = 0; i < page.size(); ++i) {
            const Case& c = *byId.value(page[i].id);
            const QStringList texts = labelTexts(screen->rows()[i]);
            EXPECT_TRUE(texts.contains(c.charged)) << texts.join(" | ").toStdString();
            // A discounted row must not show the full 26.45 anywhere, not even beside the right
            // amount. Without a discount that is the amount charged, so the check is skipped.
            if (c.value > 0) {
                EXPECT_FALSE(texts.contains(QStringLiteral("26.45")));
            }
        }
        for (const CashierInvoiceModel& order : page) {
            const Case& c = *byId.value(order.id);
            windowSize = size;
            DisplayCashierInvoiceScreen display(order);
            display.resize(size);
            display.show();
            settle();
            EXPECT_EQ(display.summary()->amountRows(), c.rows);
            EXPECT_EQ(display.summary()->totalText(), c.charged);
            // Adds the first two rows, before tax and tax, in whole cents, since sums of doubles
            // may not compare equal: 2070 + 310 = 2380 for 23.80. The discount row is left out
            // because it is already taken off in both.
            qint64 cents = 0;
            for (qsizetype r = 0; r < 2; ++r)
                cents += std::llround(c.rows[r].second.toDouble() * 100);
            EXPECT_EQ(cents, std::llround(c.charged.toDouble() * 100));
        }
    }
}

TEST_F(DisplayTest, PrintSendsTheOrderWithItsBranchOnlyWhenItIsTheEmployees) {
    // Branch 1 is one of the employee's and gives its name. Branch 99 is not, so the name is empty
    // and the text ends in a space, but the receipt is still sent.
    for (const auto& [branchId, expected] :
         {std::pair{qint64(1), QStringLiteral("customer CI-7-4 Main")},
          std::pair{qint64(99), QStringLiteral("customer CI-7-4 ")}}) {
        // Clears the previous round's job; otherwise the wait below would end at once on the old
        // entry.
        events.clear();
        CashierInvoiceModel order = shownOrder(1);
        order.branchId = branchId;
        DisplayCashierInvoiceScreen screen(order);
        screen.resize(1920, 1080);
        screen.show();
        checkouttest::click(screen.printButton());
        ASSERT_TRUE(test::waitUntil([&] { return !events.isEmpty(); }));
        EXPECT_EQ(events, QStringList{expected});
    }
}

// --- renders ---

TEST_F(InvoicesScreenTest, ListAndDisplayRenderInBothLanguagesAndSizes) {
    // The empty list has to be drawn before any order is added. The locale is set ahead of
    // openList(), so the screen is built with that language's texts.
    for (AppLocale locale : {AppLocale::ar, AppLocale::en}) {
        test::await(LocaleSettings::setLocale(locale));
        for (QSize size : {QSize(1920, 1080), QSize(400, 800)}) {
            auto* empty = openList(size);
            render(host.get(), QStringLiteral("invoices_empty"));
            (void)empty;
        }
    }
    // One order uploaded and with a return, one plain, so the picture shows both pills and both
    // row colours.
    const auto returned = addOrder({100, 15.5});
    addOrder();
    sql(QStringLiteral("UPDATE cashier_invoices SET remote_id = 77 WHERE id = ?"), {returned.id});
    addReturnNaming(returned.code);
    CashierInvoiceModel shown = shownOrder(3);
    shown.client = ClientModel{};
    // A client has a single name, so this Arabic one also appears in the English pictures, among
    // left-to-right text.
    shown.client->name = QStringLiteral("هدى");
    for (AppLocale locale : {AppLocale::ar, AppLocale::en}) {
        test::await(LocaleSettings::setLocale(locale));
        for (QSize size : {QSize(1920, 1080), QSize(400, 800)}) {
            openList(size);
            render(host.get(), QStringLiteral("invoices_rows"));
            windowSize = size;
            DisplayCashierInvoiceScreen display(shown);
            display.resize(size);
            display.show();
            render(&display, QStringLiteral("invoice_display"));
        }
    }
}

}  // namespace
}  // namespace checkouttest
