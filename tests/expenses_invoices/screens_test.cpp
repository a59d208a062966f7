/*
 * Drives the expense invoice form, list and viewer through clicks, key presses and cubit calls, in
 * a desktop and a mobile layout. The window size picks the layout: open() hosts a screen stack in
 * a wide window and a Navigator in a narrow one, and openForm() and openList() then wait until the
 * screen has loaded its data. Tests find widgets by their "key" property, act on them, let the
 * interface settle, and compare what is shown with the cubit's state or the stored invoice. The
 * locale and the layout size source are set outside the fixture, so TearDown() puts them back.
 */
#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include "app/core/utils/provider.h"
#include "app/core/widgets/buttons/primary_button.h"
#include "app/core/widgets/dialog_host.h"
#include "app/core/widgets/dialogs/kit_dialogs.h"
#include "app/core/widgets/small_elements.h"
#include "app/core/widgets/table/table_elements.h"
#include "app/core/widgets/text_fields/custom_text_form_field.h"
#include "app/presentation/expenses_invoices/expenses_invoices_routes.h"
#include "app/presentation/expenses_invoices/screens/expenses_invoices_screens.h"
#include "app/presentation/expenses_invoices/widgets/expenses_widgets.h"
#include "app/presentation/main/controller/main_desktop_cubit.h"
#include "app/presentation/main/ui/desktop_screens.h"
#include "app/ui/app_router.h"
#include "app/navigation/ui/navigator.h"
#include "app/ui/application_theme.h"
#include "expenses_fixture.h"
#include "helper/async.h"
#include "helper/layout_tests.h"
#include "helper/text_forms.h"
#include "platform/pdf_printer.h"
#include "support/render_checks.h"
#include "support/screen_driving.h"

namespace expensestest {
namespace {

// Finds descendants of type W whose "key" property matches, leaving out hidden ones, so a page
// covered by another does not count. The root must not be null. Several lines share one key, so
// tests index into the result by line.
template <typename W = QWidget>
QList<W*> keyed(const QWidget* root, const QString& key) {
    QList<W*> out;
    for (W* w : root->findChildren<W*>())
        if (w->property("key").toString() == key && w->isVisible()) out << w;
    return out;
}

using test::click;
using test::RecordingShare;
using test::settle;
using test::StackHost;

// The bool parameter picks the layout, true for mobile. Tests pass it through sizeFor() to an open
// function, and from then on mobile() answers from the window size.
class ExpensesScreensTest : public ExpensesTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        ExpensesTest::SetUp();
        ASSERT_TRUE(applyApplicationTheme());
        // The lambda reads windowSize through this at each call, so a later open() changes the
        // layout without registering again. It must not outlive the fixture.
        setLayoutWindowSizeSource([this] { return windowSize; });
        getIt().replaceInstance<ShareService>(share);
    }
    void TearDown() override {
        // The window goes first, while the size source and the services its widgets may use are
        // still in place. The locale is set back to English so that a test that ended in Arabic
        // does not pass it on.
        window.reset();
        settle();
        setLayoutWindowSizeSource({});
        test::await(LocaleSettings::setLocale(AppLocale::en));
        ExpensesTest::TearDown();
    }
    // Uses the same 600 limit as open(): 400 gives mobile, 1920 desktop. Before the first open()
    // it answers from the default size, which is desktop whatever the parameter.
    bool mobile() const { return windowSize.width() < 600; }

    // The desktop stack starting at `first`, or the navigator with `route`.
    void open(QSize size, ScreenDescPtr first, PageRoute route) {
        // Set before any widget is built, because the layout size source reads it. Only one of
        // first and route is used: a 400 wide window pushes route, a 1920 wide one stacks first.
        windowSize = size;
        // A second open() in the same test replaces the window and destroys the old one with its
        // children, so widget pointers kept from the earlier screen must not be used after it.
        window = std::make_unique<QWidget>();
        window->resize(size);
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        if (size.width() < 600) {
            nav = new Navigator(&AppRouter::buildPage);
            layout->addWidget(nav);
            detach(nav->push(std::move(route)), QStringLiteral("test"));
        } else {
            host = new StackHost(std::move(first));
            layout->addWidget(host);
        }
        window->show();
        settle();
    }
    void openForm(QSize size) {
        open(size, ScreenDesc::of(ScreenKind::creationExpensesInvoice),
             CreationExpensesInvoiceRoute());
        // The form() test comes first because the form may not be there yet. With no expense type
        // to offer this wait would fail, so a test of that case opens the form itself.
        ASSERT_TRUE(test::waitUntil([&] { return form() && !form()->cubit()->expenseTypes().isEmpty(); }));
        settle();
    }
    void openList(QSize size) {
        open(size, ScreenDesc::of(ScreenKind::expensesInvoices), ExpensesInvoicesRoute());
        // Both states must be over: leaving out the initial one would let the wait end before
        // loading has begun.
        ASSERT_TRUE(test::waitUntil([&] {
            return list() && !list()->cubit()->is<ExpensesInvoicesListLoading>() &&
                   !list()->cubit()->is<ExpensesInvoicesInitialState>();
        }));
        settle();
    }
    // Gives the first visible screen of type S, or null when there is no window or the screen is
    // hidden under another. Tests use the null both to wait for a screen and to prove that it has
    // gone.
    template <typename S>
    S* shown() const {
        if (!window) return nullptr;
        for (S* s : window->findChildren<S*>())
            if (s->isVisible()) return s;
        return nullptr;
    }
    CreationExpensesInvoiceScreen* form() const { return shown<CreationExpensesInvoiceScreen>(); }
    ExpensesInvoicesScreen* list() const { return shown<ExpensesInvoicesScreen>(); }
    DisplayExpensesInvoiceScreen* display() const { return shown<DisplayExpensesInvoiceScreen>(); }

    QStringList fieldTexts(const QString& key) const {
        QStringList out;
        for (auto* f : keyed<CustomTextFormField>(form(), key)) out << f->text();
        return out;
    }
    void type(CustomTextFormField* field, const QString& text) {
        ASSERT_TRUE(field);
        // Selecting everything and pressing Backspace empties the field first, so an empty text
        // clears it; keyClicks() alone would add to what is there.
        field->lineEdit()->selectAll();
        QTest::keyClick(field->lineEdit(), Qt::Key_Backspace);
        QTest::keyClicks(field->lineEdit(), text);
        settle();
    }
    // The stored invoices the list and display screens show.
    void storedInvoices() {
        // Gives ids 1 to 3, with one payee to search for and one left empty.
        for (const char* payee : {"Power company", "", "Ali"}) {
            auto c = draft({{QStringLiteral("Electricity bill"), 2, 150.5},
                            {QStringLiteral("Rent"), 1, 3000}});
            c->setPayee(QString::fromUtf8(payee));
            ASSERT_TRUE(test::await(c->saveInvoice()));
        }
        // The pushes started by the saves write their outcome to the rows. Waiting for the gate to
        // be free keeps such a write from landing on top of the update below, which makes row 1
        // the one uploaded invoice.
        ASSERT_TRUE(test::waitUntil([&] { return !get<UploadGate>()->isHeld(); }));
        sql("UPDATE expense_invoices SET remoteId = 41, sync_error = NULL WHERE id = 1");
    }
    ExpenseInvoiceModel storedInvoice(qint64 id) {
        for (const auto& e : test::await(get<ExpenseInvoiceRepository>()->getAllExpenseInvoices()))
            if (e.id == id) return e;
        ADD_FAILURE() << "no invoice " << id;
        return {};
    }
    void render(const QString& name) {
        settle();
        QTest::qWait(30);
        const QString dir =
            QCoreApplication::applicationDirPath() + QStringLiteral("/expenses_invoices_screens");
        const QString lang = LocaleSettings::currentLocale() == AppLocale::ar ? QStringLiteral("ar")
                                                                              : QStringLiteral("en");
        test::saveShot(window.get(), dir, name, lang);
        test::expectRenderedCleanly(window.get(), name);
    }

    QSize windowSize{1920, 1080};
    std::unique_ptr<QWidget> window;
    // nav is set in the mobile layout and host in the desktop one. QPointer turns null when the
    // window deletes its widget.
    QPointer<Navigator> nav;
    QPointer<StackHost> host;
    std::shared_ptr<RecordingShare> share = std::make_shared<RecordingShare>();
};

QSize sizeFor(bool isMobile) { return isMobile ? QSize(400, 800) : QSize(1920, 1080); }

TEST_P(ExpensesScreensTest, RemovingTheFirstOfThreeLinesLeavesTheOthersTheirOwnTexts) {
    openForm(sizeFor(GetParam()));
    auto* add = form()->linesEditor()->addButton();
    for (int i = 0; i < 3; ++i) click(add);
    QList<CustomTextFormField*> names = keyed<CustomTextFormField>(form(), "expenseLineName");
    ASSERT_EQ(names.size(), 3);
    const QStringList typed{"Rent", "Water", "Ink"};
    for (int i = 0; i < 3; ++i) type(names[i], typed[i]);
    // Prices 1, 2 and 3 tell the cards apart: after the first is removed, 2 and 3 must be left,
    // each beside its own name.
    if (mobile()) {
        auto prices = keyed<CustomTextFormField>(form(), "expenseLinePrice");
        for (int i = 0; i < 3; ++i) type(prices[i], QString::number(i + 1));
    }
    EXPECT_EQ(fieldTexts("expenseLineName"), typed);

    if (mobile()) {
        click(keyed(form(), "expenseLineDelete").first());
    } else {
        FieldLinesTable* table = form()->linesEditor()->linesTable();
        ASSERT_TRUE(table);
        // The desktop row is clicked by position, in column 5 of row 0, with the event sent to the
        // viewport, which is where a table view receives mouse input.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->partRect(0, 5).center());
    }
    settle();
    EXPECT_EQ(fieldTexts("expenseLineName"), (QStringList{"Water", "Ink"}));
    if (mobile()) {
        EXPECT_EQ(fieldTexts("expenseLinePrice"), (QStringList{"2", "3"}));
    }
    EXPECT_EQ(form()->cubit()->items()[0].name, "Water");

    // A line added after the removal must start empty and not bring back the text of the removed
    // one.
    click(add);
    EXPECT_EQ(fieldTexts("expenseLineName"), (QStringList{"Water", "Ink", ""}));
}

TEST_P(ExpensesScreensTest, WithoutAnActiveTypeAddDoesNothing) {
    // Switched off before opening, so that the form finds no active type. openForm() cannot be
    // used, as it waits for a type; the chosen branch serves as the sign that loading has got far
    // enough.
    sql("UPDATE expense_types SET is_active = 0");
    open(sizeFor(GetParam()), ScreenDesc::of(ScreenKind::creationExpensesInvoice),
         CreationExpensesInvoiceRoute());
    ASSERT_TRUE(test::waitUntil([&] { return form() && form()->cubit()->selectedBranch(); }));
    settle();
    click(form()->linesEditor()->addButton());
    EXPECT_TRUE(form()->cubit()->items().isEmpty());
    EXPECT_TRUE(form()->linesEditor()->emptyLabel()->isVisible());
    EXPECT_EQ(form()->linesEditor()->emptyLabel()->text(), t.noExpensesAddedYet);
}

// The form gives way to the display of what it saved: back from the display
// leads to the list, not to the form emptied or kept.
TEST_P(ExpensesScreensTest, SavingPutsTheDisplayOfTheStoredInvoiceInTheFormsPlace) {
    openList(sizeFor(GetParam()));
    click(list()->addButton());
    ASSERT_TRUE(test::waitUntil([&] { return form() && !form()->cubit()->expenseTypes().isEmpty(); }));
    settle();
    auto c = form()->cubit();
    click(form()->linesEditor()->addButton());
    click(form()->linesEditor()->addButton());
    c->updateItemName(0, QStringLiteral("Rent"));
    c->updateItemUnitPrice(0, 1000);
    c->updateItemName(1, QStringLiteral("Ink"));
    c->updateItemQuantity(1, 2);
    c->updateItemUnitPrice(1, 12.5);
    settle();
    click(form()->saveButton());
    ASSERT_TRUE(test::waitUntil([&] { return display() != nullptr; }));
    settle();
    auto code = keyed<QLabel>(display(), "viewerCode");
    ASSERT_EQ(code.size(), 1);
    EXPECT_EQ(code.first()->text(), "EXP-7-1");
    if (mobile()) {
        EXPECT_EQ(nav->topRoute()->name, "DisplayExpensesInvoiceRoute");
        // The two pages are the list and the display. Had the form stayed between them there would
        // be three, and pop() would lead back to it.
        EXPECT_EQ(nav->pageCount(), 2);
        nav->pop();
    } else {
        EXPECT_EQ(host->stack->currentScreen()->kind, ScreenKind::displayExpensesInvoice);
        EXPECT_EQ(host->stack->screens().size(), 2);
        host->stack->popScreen();
    }
    settle();
    ASSERT_TRUE(test::waitUntil([&] { return list() != nullptr; }));
    EXPECT_EQ(form(), nullptr);
    EXPECT_EQ(display(), nullptr);
}

TEST_P(ExpensesScreensTest, SaveAndShareHandsTheStoredInvoicesPdfOn) {
    if (!GetParam()) GTEST_SKIP() << "the second button is the mobile layout's";
    openForm(sizeFor(true));
    auto c = form()->cubit();
    click(form()->linesEditor()->addButton());
    c->updateItemName(0, QStringLiteral("Rent"));
    c->updateItemUnitPrice(0, 10);
    click(form()->saveAndShareButton());
    ASSERT_TRUE(test::waitUntil([&] { return display() != nullptr; }, 15000));
    // No wait stands between the display and this check, so the PDF must have been handed to the
    // share service by the time the display appears.
    EXPECT_EQ(share->files, QStringList{"expense_EXP-7-1.pdf"});
}

// Keys as a keyboard sends them, each with the text it types, in either
// digit set; a sign or a point has no key code of its own here.
void sendTyped(QWidget* to, const QString& typed) {
    for (QChar ch : typed) {
        // Both 3 and ٣ have the digit value 3 and become Qt::Key_3. A point has the digit value
        // -1, so its own code 0x2E is sent as the key.
        const int key = ch.digitValue() >= 0 ? Qt::Key_0 + ch.digitValue() : int(ch.unicode());
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(ch));
        QCoreApplication::sendEvent(to, &press);
    }
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(to, &enter);
}

// Null means either that no dialog is open or that the top one holds no keypad, so callers can
// wait both for it to open and for it to close.
KeyboardNumber* keypadOf(DialogHost* dialogs) {
    QWidget* panel = dialogs->topPanel();
    return panel ? panel->findChild<KeyboardNumber*>() : nullptr;
}

// An expense line counts whole units: 3.5 typed, in either digit set, is
// refused with its reason and the line keeps its quantity; 3 is taken.
TEST_P(ExpensesScreensTest, AFractionTypedAsTheQuantityIsRefusedNotCut) {
    openForm(sizeFor(GetParam()));
    auto* dialogs = new DialogHost(window.get());
    auto c = form()->cubit();
    click(form()->linesEditor()->addButton());
    c->updateItemUnitPrice(0, 11.5);
    settle();
    // On the phone the quantity is a counter that opens the keypad when its value is tapped; on
    // the desktop it is the cell in column 3. Each pointer is used in its own layout only, and
    // counter is null on the desktop.
    UpdateCounter* counter = mobile() ? keyed<UpdateCounter>(form(), "expenseLineQuantity").first() : nullptr;
    FieldLinesTable* table = form()->linesEditor()->linesTable();
    // Opens the quantity's keypad, types `typed` on it and enters it.
    auto enter = [&](const QString& typed) {
        if (mobile()) {
            click(counter->valueTap());
            ASSERT_TRUE(test::waitUntil([&] { return keypadOf(dialogs) != nullptr; }));
            sendTyped(keypadOf(dialogs), typed);
        } else {
            table->setFocus();
            table->setCurrentIndex(table->model()->index(0, 3));
            sendTyped(table, typed);
        }
        ASSERT_TRUE(test::waitUntil([&] { return keypadOf(dialogs) == nullptr; }));
        settle();
    };
    auto shownQuantity = [&] {
        return mobile() ? counter->valueLabel()->text() : table->model()->index(0, 3).data().toString();
    };
    // The second text is the same 3.5 in Arabic digits with the Arabic decimal separator.
    for (const QString& typed : {QStringLiteral("3.5"), QString::fromUtf8("٣٫٥")}) {
        SCOPED_TRACE(typed.toStdString());
        toasts.shown.clear();
        // The ASSERTs inside the lambda return from the lambda only, so a failure there has to be
        // turned into a stop here.
        ASSERT_NO_FATAL_FAILURE(enter(typed));
        EXPECT_EQ(toasts.shown, QStringList{"1:The quantity must be a whole number"});
        EXPECT_EQ(c->items()[0].quantity, 1);
        EXPECT_EQ(shownQuantity(), "1");
    }
    toasts.shown.clear();
    ASSERT_NO_FATAL_FAILURE(enter(QStringLiteral("3")));
    EXPECT_EQ(toasts.shown, QStringList{});
    EXPECT_EQ(c->items()[0].quantity, 3);
    EXPECT_EQ(shownQuantity(), "3");
}

// Tab in a line's name goes on to its type and then to its quantity, as
// between the cells of the other line tables; the digits typed after it
// reach the quantity, not the name.
TEST_P(ExpensesScreensTest, TabLeavesTheNameForTheNextCell) {
    openForm(sizeFor(GetParam()));
    if (mobile()) GTEST_SKIP() << "the phone's lines are cards of fields";
    auto* dialogs = new DialogHost(window.get());
    auto c = form()->cubit();
    click(form()->linesEditor()->addButton());
    FieldLinesTable* table = form()->linesEditor()->linesTable();
    auto* name = keyed<CustomTextFormField>(form(), "expenseLineName").first();
    click(name->lineEdit());
    QTest::keyClicks(name->lineEdit(), QStringLiteral("Rent"));
    // Keys are sent to whatever holds the focus, as a keyboard would, so the test follows the
    // moves that Tab makes.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    settle();
    // Column 2 has a field widget laid over the cell, and the focus must be inside it. In column 3
    // the table itself must hold the focus, so that the digit typed next goes to the quantity.
    EXPECT_EQ(table->currentIndex().column(), 2);
    QWidget* type = table->indexWidget(table->model()->index(0, 2));
    ASSERT_TRUE(type);
    EXPECT_TRUE(type->isAncestorOf(QApplication::focusWidget()));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    settle();
    EXPECT_EQ(table->currentIndex().column(), 3);
    EXPECT_EQ(QApplication::focusWidget(), table);
    sendTyped(QApplication::focusWidget(), QStringLiteral("4"));
    ASSERT_TRUE(test::waitUntil([&] { return keypadOf(dialogs) == nullptr && c->items()[0].quantity == 4; }));
    EXPECT_EQ(c->items()[0].name, "Rent");
    EXPECT_EQ(name->text(), "Rent");
}

TEST_P(ExpensesScreensTest, TheUnitPriceCellShowsItsOwnDecimalsZeroIncludedAndTheFieldNothingWhileZero) {
    openForm(sizeFor(GetParam()));
    auto c = form()->cubit();
    click(form()->linesEditor()->addButton());
    if (!mobile()) {
        auto priceCell = [&] {
            // The unit price's keypad cell, as the table paints it.
            return form()->linesEditor()->linesModel()->index(0, 4).data().toString();
        };
        // The cell shows a zero price as 0 and otherwise the decimals the value has: 15, 12.5 and
        // 12.345, with no padding and no rounding.
        EXPECT_EQ(priceCell(), "0");
        c->updateItemUnitPrice(0, 15);
        settle();
        EXPECT_EQ(priceCell(), "15");
        c->updateItemUnitPrice(0, 12.5);
        settle();
        EXPECT_EQ(priceCell(), "12.5");
        c->updateItemUnitPrice(0, 12.345);
        settle();
        EXPECT_EQ(priceCell(), "12.345");
        return;
    }
    auto* price = keyed<CustomTextFormField>(form(), "expenseLinePrice").first();
    EXPECT_EQ(price->text(), "");
    // The second point is dropped and the digit after it kept: 1.2.3 becomes 1.23.
    QTest::keyClicks(price->lineEdit(), QStringLiteral("1.2.3"));
    settle();
    EXPECT_EQ(price->text(), "1.23");
    EXPECT_DOUBLE_EQ(c->items()[0].unitPrice, 1.23);
    // A line priced before its card is made shows the price's real form.
    c->addItem(c->expenseTypes().first());
    c->updateItemUnitPrice(1, 15);
    c->removeItem(0);
    c->addItem(c->expenseTypes().first());
    settle();
    EXPECT_EQ(expenseUnitPriceText(15), "15");
    EXPECT_EQ(expenseUnitPriceText(12.345), "12.345");
    EXPECT_EQ(expenseUnitPriceText(0), "");
}

// The line's total keeps 15 digits in cents: of twenty 9s typed as the price
// of one, the line and the field keep thirteen and each further key warns.
TEST_P(ExpensesScreensTest, ThePriceTypedStopsWhereTheLineTotalKeepsFifteenDigits) {
    openForm(sizeFor(GetParam()));
    if (!mobile()) GTEST_SKIP() << "the desktop's price is a keypad cell";
    auto c = form()->cubit();
    click(form()->linesEditor()->addButton());
    auto* price = keyed<CustomTextFormField>(form(), "expenseLinePrice").first();
    price->lineEdit()->setFocus();
    QTest::keyClicks(price->lineEdit(), QStringLiteral("99999999999999999999"));
    settle();
    // Thirteen 9s and two decimals make 15 digits in cents; a fourteenth would make 16. Twenty
    // keys less the thirteen kept leave the 7 warnings expected below.
    EXPECT_EQ(price->text(), "9999999999999");
    EXPECT_DOUBLE_EQ(c->items()[0].unitPrice, 9999999999999.0);
    EXPECT_EQ(toasts.shown,
              QStringList(7, QStringLiteral("1:A number can have at most 15 digits")));
    // Nor does a value over the rule reach the line some other way.
    c->updateItemUnitPrice(0, 1e20);
    EXPECT_DOUBLE_EQ(c->items()[0].unitPrice, 9999999999999.0);
}

TEST_P(ExpensesScreensTest, TheListShowsDatesBadgesAndFiltersAsTheUserTypes) {
    storedInvoices();
    openList(sizeFor(GetParam()));
    ASSERT_EQ(list()->entries().size(), 3);
    // Collects whole label texts, so contains("-") below needs a label that is just a dash; the
    // dash inside the date does not satisfy it.
    QStringList texts;
    for (QLabel* l : list()->findChildren<QLabel*>())
        if (l->isVisible()) texts << l->text();
    // The day is stored without its time, so it reads back as its first minute.
    EXPECT_TRUE(texts.contains("5 Mar 2025 - 12:00 AM")) << texts.join(u'|').toStdString();
    // Follows from storedInvoices(): row 1 was given a remoteId, rows 2 and 3 were left as saved.
    EXPECT_EQ(texts.count(t.isUploaded), 1);
    EXPECT_EQ(texts.count(t.isNotUploaded), 2);
    EXPECT_TRUE(texts.contains("-"));
    if (!mobile()) {
        type(list()->searchField(), QStringLiteral("POWER"));
        EXPECT_EQ(list()->entries().size(), 1);
        type(list()->searchField(), QString());
        EXPECT_EQ(list()->entries().size(), 3);
    } else {
        QStringList codes;
        for (QLabel* l : list()->findChildren<QLabel*>())
            if (l->isVisible() && l->text().startsWith("EXP-")) codes << l->text();
        EXPECT_EQ(codes, (QStringList{"EXP-7-3", "EXP-7-2", "EXP-7-1"}));
    }
}

// The row actions of the list: the cards (mobile) or rows (desktop) offer
// their own set, and each works on its own invoice.
TEST_P(ExpensesScreensTest, RowActionsShareAndViewTheirOwnInvoice) {
    storedInvoices();
    openList(sizeFor(GetParam()));
    QList<BuildActionsCell*> cells;
    for (auto* cell : list()->findChildren<BuildActionsCell*>())
        if (cell->isVisible()) cells << cell;
    ASSERT_EQ(cells.size(), 3);
    // Newest first: the last row is EXP-7-1.
    auto trigger = [&](BuildActionsCell* cell, ActionTable::Value action) {
        // Actions are matched by the value in their data, not by their text, so the lookup does
        // not depend on the language.
        for (QAction* a : cell->menu()->actions())
            if (a->data().toInt() == int(action)) return a->trigger();
        ADD_FAILURE() << "no action " << int(action);
    };
    QList<int> offered;
    for (QAction* a : cells.last()->menu()->actions()) offered << a->data().toInt();
    const QList<int> expected =
        mobile() ? QList<int>{ActionTable::add, ActionTable::show, ActionTable::print,
                              ActionTable::share}
                 : QList<int>{ActionTable::show, ActionTable::print, ActionTable::share,
                              ActionTable::save};
    EXPECT_EQ(offered, expected);
    trigger(cells.last(), ActionTable::share);
    ASSERT_TRUE(test::waitUntil([&] { return !share->files.isEmpty(); }, 15000));
    EXPECT_EQ(share->files, QStringList{"expense_EXP-7-1.pdf"});
    trigger(cells.last(), ActionTable::show);
    ASSERT_TRUE(test::waitUntil([&] { return display() != nullptr; }));
    settle();
    EXPECT_EQ(keyed<QLabel>(display(), "viewerCode").first()->text(), "EXP-7-1");
}

TEST_P(ExpensesScreensTest, TheViewerShowsTheDayAndTheBadgeInBothLanguages) {
    storedInvoices();
    for (AppLocale locale : {AppLocale::en, AppLocale::ar}) {
        // Set before open(), so that the viewer is built in this language. The invoice is passed
        // both as a screen description and as a route, since open() picks by width.
        test::await(LocaleSettings::setLocale(locale));
        open(sizeFor(GetParam()),
             std::make_shared<DisplayExpensesInvoiceScreenDesc>(storedInvoice(1)),
             DisplayExpensesInvoiceRoute(storedInvoice(1)));
        ASSERT_TRUE(display());
        EXPECT_EQ(keyed<QLabel>(display(), "viewerDate").first()->text(), "5/3/2025");
        EXPECT_EQ(keyed<QLabel>(display(), "viewerUploadBadge").first()->text(), t.isUploaded);
        EXPECT_EQ(keyed<QLabel>(display(), "viewerPayee").first()->text(), "Power company");
        const QString listDate = expenseListDate(storedInvoice(1).expenseDate);
        // The month name and the AM mark may differ by language, so just the parts common to both
        // are compared: the day at the start, the year and the hour.
        EXPECT_TRUE(listDate.startsWith("5 ")) << listDate.toStdString();
        EXPECT_TRUE(listDate.contains("2025 - 12:00")) << listDate.toStdString();
    }
}

// The phone's line cards stand one under the other, each as tall as its
// fields, in both languages; the desktop's name and type fields sit in their
// lines' rows.
TEST_P(ExpensesScreensTest, EachLinesFieldsStandInItsOwnCardOrRow) {
    for (AppLocale locale : {AppLocale::ar, AppLocale::en}) {
        test::await(LocaleSettings::setLocale(locale));
        openForm(sizeFor(GetParam()));
        auto c = form()->cubit();
        for (int i = 0; i < 3; ++i) click(form()->linesEditor()->addButton());
        c->updateItemName(0, QStringLiteral("Electricity bill"));
        c->updateItemUnitPrice(0, 150.5);
        c->updateItemName(1, QStringLiteral("إيجار المحل"));
        c->updateItemExpenseType(2, c->expenseTypes().last());
        settle();
        // linesCards() gives null on the desktop, and the table is taken in its place. Both are
        // item views, so the measuring below works on either.
        QAbstractItemView* view = form()->linesEditor()->linesCards();
        if (!view) view = form()->linesEditor()->linesTable();
        ASSERT_TRUE(view);
        ASSERT_EQ(view->model()->rowCount(), 3);
        const QList<CustomTextFormField*> names = keyed<CustomTextFormField>(form(), "expenseLineName");
        ASSERT_EQ(names.size(), 3);
        for (int row = 0; row < 3; ++row) {
            // A card fills column 0, while in the table the name has column 1. visualRect()
            // answers in viewport coordinates, so the field's corner is mapped to the viewport too
            // before the two rectangles are compared.
            const QRect cell = view->visualRect(view->model()->index(row, mobile() ? 0 : 1));
            const QRect field(names[row]->mapTo(view->viewport(), QPoint(0, 0)), names[row]->size());
            EXPECT_TRUE(cell.contains(field)) << row;
            if (mobile()) {
                auto* card = qobject_cast<QWidget*>(names[row]->parent());
                ASSERT_TRUE(card);
                // The card's own layout fits in the room the list gave it.
                EXPECT_GE(card->height(), card->sizeHint().height()) << row;
            }
        }
        if (auto* area = form()->findChild<QScrollArea*>(QStringLiteral("expenseFormScroll")))
            area->ensureWidgetVisible(view, 0, 300);
        render(QStringLiteral("expenses_form_lines"));
        window.reset();
        settle();
    }
}

// The display's stored lines in their order, each read once from the shown
// invoice; on a phone every card stands whole in the list.
TEST_P(ExpensesScreensTest, TheDisplayShowsTheStoredLinesInTheirOrder) {
    storedInvoices();
    const ExpenseInvoiceModel invoice = storedInvoice(1);
    open(sizeFor(GetParam()), std::make_shared<DisplayExpensesInvoiceScreenDesc>(invoice),
         DisplayExpensesInvoiceRoute(invoice));
    ASSERT_TRUE(display());
    settle();
    LinesModel* lines = nullptr;
    QAbstractItemView* view = nullptr;
    // The viewer widget that exists tells which layout was built. If neither is found, lines and
    // view stay null and the asserts below stop the test.
    if (auto* cards = display()->findChild<ExpensesViewerMobile*>()) {
        lines = cards->storedLines();
        view = cards->findChild<LinesCardView*>();
    } else if (auto* table = display()->findChild<ExpensesDesktop*>()) {
        lines = table->storedLines();
        view = table->findChild<FieldLinesTable*>();
    }
    ASSERT_TRUE(lines);
    ASSERT_TRUE(view);
    ASSERT_EQ(lines->rowCount(), invoice.items.size());
    // A fixed count as well, since two empty lists would also be equal.
    ASSERT_EQ(lines->rowCount(), 2);
    for (int row = 0; row < 2; ++row) {
        const ExpenseInvoiceItemDto& line = invoice.items[row];
        QStringList shown;
        // Columns 0 to 3 are name, type, quantity and unit price. Row 0 holds "Electricity bill",
        // its type, 2, and the price 150.5 as figureText() writes it.
        for (int column = 0; column < 4; ++column) shown << lines->index(row, column).data().toString();
        EXPECT_EQ(shown, (QStringList{line.name, expenseTypeName(line.expenseType), QString::number(line.quantity),
                                      figureText(line.unitPrice, Figure::plain)}));
        // contains() needs the whole cell inside the viewport, so a row cut off at the edge fails.
        EXPECT_TRUE(view->viewport()->rect().contains(view->visualRect(lines->index(row, 0)))) << row;
    }
}

TEST_P(ExpensesScreensTest, EveryScreenRendersInBothLanguages) {
    const bool isMobile = GetParam();
    for (AppLocale locale : {AppLocale::en, AppLocale::ar}) {
        test::await(LocaleSettings::setLocale(locale));
        SCOPED_TRACE(int(locale));
        // The empty list is rendered first, while nothing is stored; the invoices saved after this
        // loop stay for the rest of the test.
        openList(sizeFor(isMobile));
        render(QStringLiteral("expenses_list_empty"));
        window.reset();
        settle();
    }
    storedInvoices();
    for (AppLocale locale : {AppLocale::en, AppLocale::ar}) {
        test::await(LocaleSettings::setLocale(locale));
        SCOPED_TRACE(int(locale));
        openList(sizeFor(isMobile));
        render(QStringLiteral("expenses_list"));

        openForm(sizeFor(isMobile));
        auto c = form()->cubit();
        click(form()->linesEditor()->addButton());
        click(form()->linesEditor()->addButton());
        c->updateItemName(0, QStringLiteral("Electricity bill"));
        c->updateItemUnitPrice(0, 150.5);
        c->updateItemQuantity(0, 2);
        c->updateItemName(1, QStringLiteral("إيجار المحل"));
        c->updateItemExpenseType(1, c->expenseTypes().last());
        c->setPayee(QStringLiteral("شركة الكهرباء"));
        render(QStringLiteral("expenses_form"));

        open(sizeFor(isMobile),
             std::make_shared<DisplayExpensesInvoiceScreenDesc>(storedInvoice(1)),
             DisplayExpensesInvoiceRoute(storedInvoice(1)));
        render(QStringLiteral("expenses_display"));
    }
}

// Runs each test with false and with true, and the name function puts Desktop or Mobile at the end
// of the test's name where an index would otherwise stand.
INSTANTIATE_TEST_SUITE_P(Layouts, ExpensesScreensTest, ::testing::Values(false, true),
                         [](const auto& info) {
                             return info.param ? std::string("Mobile") : std::string("Desktop");
                         });

}  // namespace
}  // namespace expensestest
