/*
 * Drives the inventory counting and stock transfer screens as live widgets over a seeded database,
 * checking both what they show and how they react to clicks and typing. A fixture fakes the window
 * size that the layouts ask for, so one test can go through the desktop and the phone layout. Rows
 * are written with plain SQL before a screen is built; the test then waits for the screen's cubit
 * to report loaded, lets pending events run, and looks widgets up by key. Pictures are saved along
 * the way and checked for clean rendering. A second fixture builds on the first and hosts the
 * transfer screen in a window that provides the desktop screen stack.
 */
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTest>
#include <QTextLayout>
#include <QVBoxLayout>

#include "app/core/theme/app_colors.h"
#include "app/core/theme/text_styles.h"
#include "app/core/utils/provider.h"
#include "app/core/utils/text_controller.h"
#include "app/core/widgets/buttons/primary_button.h"
#include "app/core/widgets/choice_elements.h"
#include "app/core/widgets/headers.h"
#include "app/core/widgets/small_elements.h"
#include "app/core/widgets/table/table_elements.h"
#include "app/core/widgets/text_fields/custom_text_form_field.h"
#include "app/presentation/inventory/screens/inventory_screen.h"
#include "app/presentation/inventory/screens/stock_transfer_screen.h"
#include "app/presentation/inventory/stock_transfer_routes.h"
#include "app/presentation/inventory/widgets/counting_widgets.h"
#include "app/presentation/main/controller/main_desktop_cubit.h"
#include "app/repository/stock_transfer_repository.h"
#include "helper/layout_tests.h"
#include "inventory_fixture.h"
#include "support/render_checks.h"

namespace inventorytest {
namespace {

// Handling one event can post others, such as a layout request after a text change, so the queue
// is run four times. Nothing here waits for time to pass: slower work needs test::waitUntil.
void settleScreens() {
    for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
}

// Several labels may share one object name, so the result is a list, and comparing it with a
// single text also proves that no second label shows. A root that is not shown yet gives an empty
// list, because isVisible() is false under a hidden ancestor.
QStringList visibleTexts(QWidget* root, const QString& objectName) {
    QStringList out;
    for (QLabel* label : root->findChildren<QLabel*>(objectName))
        if (label->isVisible()) out << label->text();
    return out;
}

// Screens shown in a window of a chosen size, over the seeded database.
class InventoryScreensTest : public InventoryTest {
protected:
    void SetUp() override {
        InventoryTest::SetUp();
        // The callback reads windowSize at each call, so a test changes the layout's idea of the
        // window by assigning the field. It captures this fixture, which is why TearDown takes it
        // out before the fixture goes.
        setLayoutWindowSizeSource([this] { return windowSize; });
        // Tests address these variables by number: 11, 12 and 14 belong to Tea and 21 to Coffee,
        // with 11 read back as "Small" in the delete test. The figures 50, 12.5 and 7 return as
        // old quantities in storedCounts, so change both together.
        product(1, QStringLiteral("Tea"), {{1, 50}, {1, 12.5}, {1, 5}, {2, 9}},
                {QStringLiteral("Small"), QStringLiteral("Large"), QStringLiteral("Box")});
        product(2, QStringLiteral("Coffee"), {{1, 7}, {2, 3}});
    }
    void TearDown() override {
        setLayoutWindowSizeSource({});
        // Tests switch the language in loops, and a failed ASSERT can leave one while Arabic is
        // active. Resetting here keeps the English texts that other tests expect.
        test::useLocale(AppLocale::en);
        InventoryTest::TearDown();
    }
    void showAt(QWidget* w, QSize size) {
        // Set before the resize and the show, so that layout code run by either of them already
        // reads the new size.
        windowSize = size;
        w->resize(size);
        w->show();
        settleScreens();
    }
    // Saves the picture and checks what a reader would see.
    void render(QWidget* w, const QString& name) {
        settleScreens();
        // The short wait lets timers and late repaints run, which passes over the event queue
        // alone may not reach.
        QTest::qWait(20);
        const QString dir =
            QCoreApplication::applicationDirPath() + QStringLiteral("/inventory_screens");
        // The language is read from the loaded texts rather than passed in, so the picture's name
        // follows whatever test::useLocale last set.
        const QString lang =
            test::hasArabic(t.inventory) ? QStringLiteral("ar") : QStringLiteral("en");
        // Saved ahead of the check, so that a picture which fails it is still on disk to look at.
        test::saveShot(w, dir, name, lang);
        test::expectRenderedCleanly(w, name);
    }
    // Three counts: an open one of Omar's and two closed ones of Sara's.
    void storedCounts() {
        // Ids rise with the start dates, so newest first means 3, 2, 1, the order the tests look
        // for. Employee 1 is Sara and 2 is Omar; branch 1 is Main and 2 is North. Only count 1 has
        // a remote id and the uploaded flag, which is what tells its badge from that of count 2.
        sql("INSERT INTO inventory_sessions (id, employee_id, branch_id, start_date, end_date, "
            "status, code, remote_id, is_closed_uploaded) VALUES "
            "(1, 1, 1, '2025-03-01T09:00:00.000', '2025-03-01T11:30:00.000', 'closed', 'IS-7-1', "
            "5, 1), "
            "(2, 1, 2, '2025-03-02T09:00:00.000', '2025-03-02T10:00:00.000', 'closed', 'IS-7-2', "
            "NULL, 0), "
            "(3, 2, 1, '2025-03-03T15:00:00.000', NULL, 'open', 'IS-7-3', NULL, 0)");
        // The difference is new minus old: 48 - 50 = -2 and 15 - 12.5 = 2.5. Count 2 gets no
        // items, and the open count 3 has one that matches its stock.
        sql("INSERT INTO inventory_session_items (inventory_session_id, product_variable_id, "
            "old_quantity, new_quantity, difference, is_uploaded) VALUES "
            "(1, 11, 50, 48, -2, 1), (1, 12, 12.5, 15, 2.5, 1), (3, 21, 7, 7, 0, 0)");
    }
    // n submitted transfers of Omar's from North to Main, and Sara's draft.
    void storedTransfers(int n, bool withDraft) {
        // The number i varies the rows: odd ones have notes, and multiples of three lack a remote
        // id and the uploaded flag. For i = 3 that gives the date 2025-02-03, code ST-7-3, notes
        // and no upload; for i = 2, no notes and remote id 2. As i is also the day of February, n
        // must stay at 28 or below.
        for (int i = 1; i <= n; ++i) {
            sql("INSERT INTO stock_transfers (employee_id, from_branch_id, to_branch_id, "
                "transfer_date, status, code, notes, remote_id, is_submitted_uploaded) "
                "VALUES (2, 2, 1, ?, 'submitted', ?, ?, ?, ?)",
                {QStringLiteral("2025-02-%1T10:00:00.000").arg(i, 2, 10, QChar(u'0')),
                 QStringLiteral("ST-7-%1").arg(i),
                 i % 2 ? Json(QStringLiteral("Weekly restock")) : Json(), i % 3 ? Json(i) : Json(),
                 i % 3 ? 1 : 0});
        }
        // Inserted last, so in an empty table the draft's id is n + 1: 13 after twelve transfers,
        // 1 after none. Tests that attach items to the draft rely on this.
        if (withDraft) {
            sql("INSERT INTO stock_transfers (employee_id, from_branch_id, to_branch_id, "
                "transfer_date, status, code) VALUES (1, 1, 2, '2025-03-04T10:00:00.000', "
                "'draft', 'ST-7-99')");
        }
    }

    // What the layout code is told, which may differ from the size of the widget under test.
    QSize windowSize{1920, 1080};
};

// ---- Elements --------------------------------------------------------------------

TEST_F(InventoryScreensTest, DifferencesShowTheirSign) {
    // A surplus gets a plus, a shortage keeps its minus, and zero stands without either. The
    // quarter checks that a value between -1 and 0 does not lose its sign.
    const struct {
        Num difference;
        const char* text;
    } cases[] = {{Num(2.5), "+2.5"}, {Num(-3), "-3"}, {Num(0), "0"}, {Num(-0.25), "-0.25"}};
    for (const auto& c : cases) EXPECT_EQ(DifferenceChip(c.difference).text(), c.text);
}

// Where a minus sign shows against the digit after it, as `text` is laid
// out in `direction`: true when it stands on the digit's left.
bool minusShowsLeftOfItsDigit(const QString& text, Qt::LayoutDirection direction,
                              const QFont& font) {
    const int minus = text.indexOf(u'-');
    // Only the first minus is looked at. A text without one, or with nothing after it, counts as a
    // failure rather than passing unnoticed.
    if (minus < 0 || minus + 1 >= text.size()) return false;
    QTextLayout layout(text, font);
    QTextOption option;
    option.setTextDirection(direction);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    // Far wider than any text used here, so everything stays on the one line that is created and
    // both positions can be compared.
    line.setLineWidth(100000);
    layout.endLayout();
    // cursorToX may move the position it is given, so each edge gets its own copy. The mean of the
    // two edges is the glyph's middle in either direction: edges at 10 and 16 give 13, whichever
    // of them is the leading one.
    const auto centre = [&line](int at) {
        int a = at;
        int b = at;
        return (line.cursorToX(&a, QTextLine::Leading) + line.cursorToX(&b, QTextLine::Trailing)) / 2;
    };
    return centre(minus) < centre(minus + 1);
}

// The colour `c` takes painted over white, as a tile's pixels show it.
QRgb overWhite(const QColor& c) {
    // A colour with alpha turns into another, opaque value once painted. Blending it here the same
    // way lets the caller compare pixels for equality, which the raw colour would not allow.
    QImage dot(1, 1, QImage::Format_ARGB32_Premultiplied);
    dot.fill(Qt::white);
    QPainter p(&dot);
    p.fillRect(dot.rect(), c);
    // The painter has to finish before the image is read.
    p.end();
    return dot.pixel(0, 0);
}

int colourDistance(QRgb a, QRgb b) {
    // The sum of the three channel gaps, from 0 for equal colours to 765 for black against white.
    // Alpha is left out.
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
           std::abs(qBlue(a) - qBlue(b));
}

// Reads the one red difference pill of the painted counted tiles, a minus
// and one digit: a minus's columns hold ink in a thin band, the digit's a
// tall one. True when the thin columns lie left of the tall ones.
bool paintedMinusLeftOfItsDigit(const QImage& tile) {
    const QRgb fill = overWhite(AppColors::dangerLight);
    // Grows to the box around all pixels of the exact fill colour: pixels at (10, 4) and (40, 20)
    // give columns 10 to 40 and rows 4 to 20. A second red pill would be merged into the same box,
    // so the tiles must hold just one negative difference.
    QRect pill;
    for (int y = 0; y < tile.height(); ++y)
        for (int x = 0; x < tile.width(); ++x)
            if (tile.pixel(x, y) == fill) pill |= QRect(x, y, 1, 1);
    if (pill.isEmpty()) return false;
    const QRgb ink = overWhite(AppColors::danger);
    QList<std::pair<int, int>> columns;  // x, height of its ink
    int tallest = 0;
    for (int x = pill.left(); x <= pill.right(); ++x) {
        int top = -1;
        int bottom = -1;
        for (int y = pill.top(); y <= pill.bottom(); ++y) {
            const QRgb px = tile.pixel(x, y);
            // Smoothed glyph edges mix ink and fill, so a pixel counts as ink only when it is
            // strictly nearer to the ink colour.
            if (colourDistance(px, ink) >= colourDistance(px, fill)) continue;
            if (top < 0) top = y;
            bottom = y;
        }
        if (top < 0) continue;
        // The height runs from the first ink row to the last, gaps included. A column through the
        // holes of an 8 therefore still measures as tall, where counting its ink pixels could make
        // it look thin.
        columns.append({x, bottom - top + 1});
        tallest = std::max(tallest, bottom - top + 1);
    }
    double thinX = 0, tallX = 0;
    int thin = 0, tall = 0;
    for (const auto& [x, height] : columns) {
        // Thin means at most a third of the tallest column: with a tallest of 9, heights up to 3
        // go to the minus and 4 or more to the digit.
        if (height * 3 <= tallest) {
            thinX += x;
            ++thin;
        } else {
            tallX += x;
            ++tall;
        }
    }
    // Compares the mean x of both groups. If either is empty the answer is false, so a pill that
    // lost its minus fails too and there is no division by zero.
    return thin > 0 && tall > 0 && thinX / thin < tallX / tall;
}

// Arabic runs right to left, where a leading minus can end up on the wrong side of its number.
// English goes through the same checks to show that holding the sign in place does no harm there.
TEST_F(InventoryScreensTest, NegativeFiguresKeepTheirSignInFrontInArabic) {
    for (const AppLocale locale : {AppLocale::ar, AppLocale::en}) {
        SCOPED_TRACE(locale == AppLocale::ar ? "ar" : "en");
        test::useLocale(locale);
        // Counted tiles: a stock of 9 counted as 1 is a difference of -8, and
        // a stock gone below zero shows its minus in the quantities line.
        InventorySessionItemModel short_;
        short_.productVariableId = 11;
        short_.oldQuantity = Num(9);
        short_.newQuantity = Num(1);
        short_.difference = Num(-8);
        InventorySessionItemModel belowZero;
        belowZero.productVariableId = 12;
        belowZero.oldQuantity = Num(-3);
        belowZero.newQuantity = Num(0);
        belowZero.difference = Num(3);
        // The model reads this list through a callback that returns a reference, so the list has
        // to outlive the model. The order of declaration here sees to that, and also destroys the
        // view before its model.
        const QList<InventorySessionItemModel> items{short_, belowZero};
        std::unique_ptr<LinesModel> model(makeCountedItemsModel(
            [&items]() -> const QList<InventorySessionItemModel>& { return items; }, nullptr));
        // Drawn by the list the count screen shows its counted items in.
        LinesCardView list(model.get(), new CountedItemDelegate);
        showAt(&list, {600, 140});
        const QImage tile = list.viewport()->grab().toImage();
        EXPECT_TRUE(paintedMinusLeftOfItsDigit(tile));
        // The quantities line of the second row, the one with -3 in stock, is rebuilt as label,
        // colon and value, then laid out in the list's own direction. The pixel check above covers
        // only the red pill.
        EXPECT_TRUE(minusShowsLeftOfItsDigit(
            t.currentQuantity + QStringLiteral(": ") + model->index(1, 1).data().toString(),
            list.layoutDirection(), TextStyles::regular12SubText().font));

        // The variable's tile and the counting card of a stock below zero.
        ProductVariableModel variable;
        variable.id = 11;
        variable.nameEn = QStringLiteral("Small");
        variable.nameAr = QStringLiteral("صغير");
        variable.stockQuantity = Num(-3);
        ProductVariableTile variableTile(QStringLiteral("Tea"), variable, Num(-2), true, [] {});
        // Declared ahead of the card that gets its address, so it is destroyed after it.
        TextController quantity;
        CountQuantityCard card({.variable = variable, .quantity = &quantity});
        QStringList signed_;
        for (QWidget* w : {static_cast<QWidget*>(&variableTile), static_cast<QWidget*>(&card)})
            for (QLabel* label : w->findChildren<QLabel*>())
                if (label->text().contains(u'-')) {
                    signed_ << label->text();
                    EXPECT_TRUE(minusShowsLeftOfItsDigit(label->text(), label->layoutDirection(),
                                                         label->font()))
                        << label->text().toStdString();
                    // The mark that holds the sign in place draws nothing.
                    test::expectNoMissingGlyphs(label);
                }
        // The tile is given two negative figures, -3 and -2, and the card one, -3. Without this
        // count the loop would pass even if no label showed a minus at all.
        EXPECT_EQ(signed_.size(), 3);

        const QString dir =
            QCoreApplication::applicationDirPath() + QStringLiteral("/inventory_screens");
        const QString lang = locale == AppLocale::ar ? QStringLiteral("ar") : QStringLiteral("en");
        // The tile is an image, not a widget, so it is saved here without render(), and the folder
        // must exist first.
        QDir().mkpath(dir);
        EXPECT_TRUE(tile.save(dir + QStringLiteral("/negative_counted_tile_%1.png").arg(lang)));
        for (const auto& [w, name] : {std::pair<QWidget*, const char*>{&variableTile, "variable_tile"},
                                      {&card, "count_card"}}) {
            // The height is the widget's own hint at a fixed width, so the picture shows the tile
            // or card without stretching it.
            showAt(w, {420, w->sizeHint().height()});
            render(w, QStringLiteral("negative_") + QLatin1String(name));
        }
    }
}

TEST_F(InventoryScreensTest, ItemsWhoseVariableIsGoneShowItsId) {
    InventorySessionItemModel counted;
    counted.productVariableId = 77;
    // Variable 77 is in no product and the item carries no name, so the id is all there is to
    // show.
    const QList<InventorySessionItemModel> items{counted};
    std::unique_ptr<LinesModel> model(makeCountedItemsModel(
        [&items]() -> const QList<InventorySessionItemModel>& { return items; }, nullptr));
    EXPECT_EQ(model->index(0, 0).data().toString(), "#77");
    // The helper is also checked directly: without a variable, id 5 becomes "#5".
    EXPECT_EQ(variableNameOrId(std::nullopt, 5), "#5");
}

// The sign stays, so that a count below 0 is refused where it is saved
// rather than taken without it.
TEST_F(InventoryScreensTest, TheQuantityFieldTakesDigitsTheFullStopAndTheSignOnly) {
    TextController quantity;
    CountQuantityCardParams p;
    p.quantity = &quantity;
    CountQuantityCard card(p);
    card.show();
    QTest::keyClicks(card.quantityField()->lineEdit(), QStringLiteral("-1a2.5"));
    // An Arabic keyboard sends its digits as text.
    QKeyEvent arabicThree(QEvent::KeyPress, 0, Qt::NoModifier, QString::fromUtf8("٣"));
    QCoreApplication::sendEvent(card.quantityField()->lineEdit(), &arabicThree);
    // The letter is dropped, leaving -12.5, and the Arabic three arrives as a plain 3 at the end.
    // The controller thus holds Latin digits whatever the keyboard sent.
    EXPECT_EQ(quantity.text(), "-12.53");
}

TEST_F(InventoryScreensTest, TheQuantityFieldStopsAtFifteenDigits) {
    TextController quantity;
    CountQuantityCardParams p;
    p.quantity = &quantity;
    CountQuantityCard card(p);
    card.show();
    // Seventeen digits are typed. The full stop does not count, so ten digits before it and five
    // after make fifteen, and the last two keys are refused.
    QTest::keyClicks(card.quantityField()->lineEdit(), QStringLiteral("1234567890.1234567"));
    EXPECT_EQ(card.quantityField()->lineEdit()->text(), "1234567890.12345");
    EXPECT_EQ(quantity.text(), "1234567890.12345");
    // One message for each refused key, hence two.
    EXPECT_EQ(toastTexts(), QStringList(2, QStringLiteral("A number can have at most 15 digits")));
}

// ---- Inventory screens -----------------------------------------------------------

// Whether all of `w` shows: no ancestor up to `top` cuts any of it.
bool wholeIn(const QWidget* w, const QWidget* top) {
    // Each ancestor is checked on the way up, because a scroll area's viewport can cut a widget
    // that still lies inside the screen. A button from 700 to 748 in a viewport 720 high fails
    // there. The result is also false if `top` is not an ancestor. Overlap by siblings is not
    // noticed.
    for (const QWidget* parent = w->parentWidget(); parent; parent = parent->parentWidget()) {
        const QRect inParent(w->mapTo(parent, QPoint(0, 0)), w->size());
        if (!parent->rect().contains(inParent)) return false;
        if (parent == top) return true;
    }
    return false;
}

// The Branch field and the start button of the start card show whole in the
// room the desktop shell leaves a page in a 1366 x 768 window (its side bar
// and app bar taken), and on the phone, in both languages, with counts
// listed under the card.
TEST_F(InventoryScreensTest, TheStartCardShowsWholeAt1366By768) {
    storedCounts();
    // Sara has no open count, so the start card stays up. Omar's open one would lead straight to
    // the counting screen.
    signInAs(1);
    for (AppLocale locale : {AppLocale::en, AppLocale::ar}) {
        test::useLocale(locale);
        for (QSize window : {QSize(1366, 768), QSize(400, 800)}) {
            // The desktop window leaves 1366 - 235 = 1131 by 768 - 72 = 696 for the page, while
            // the phone keeps its 400 by 800.
            const QSize size = window.width() > 1280 ? window - QSize(235, 72) : window;
            SCOPED_TRACE(QStringLiteral("%1 at %2x%3")
                             .arg(int(locale))
                             .arg(size.width())
                             .arg(size.height())
                             .toStdString());
            // The layout is told the full window although the screen is given less room, as inside
            // the shell. That is why showAt, which uses one size for both, does not fit here.
            windowSize = window;
            InventoryScreen screen;
            screen.resize(size);
            screen.show();
            settleScreens();
            ASSERT_TRUE(test::waitUntil([&] { return screen.cubit()->is<InventoryLoaded>(); }));
            settleScreens();
            auto* branch = byKey<CustomDropList>(&screen, QStringLiteral("inventoryBranch"));
            ASSERT_TRUE(branch);
            ASSERT_TRUE(branch->isVisible());
            EXPECT_TRUE(wholeIn(branch, &screen));
            // A field can lie whole within its parents and still be squeezed, so its height is
            // checked as well.
            EXPECT_GE(branch->height(), branch->minimumSizeHint().height());
            EXPECT_EQ(branch->labelWidget()->text(), t.branch);
            EXPECT_TRUE(wholeIn(branch->labelWidget(), &screen));
            EXPECT_TRUE(wholeIn(branch->outline(), &screen));
            EXPECT_EQ(branch->combo()->currentText(), QStringLiteral("Main"));
            auto* start = byKey<PrimaryButton>(&screen, QStringLiteral("startInventorySession"));
            ASSERT_TRUE(start);
            EXPECT_TRUE(wholeIn(start, &screen));
            render(&screen, QStringLiteral("inventory_start_%1x%2").arg(size.width()).arg(size.height()));
        }
    }
}

TEST_F(InventoryScreensTest, WithoutCountsBothLayoutsShowTheEmptyList) {
    for (QSize size : {QSize(1920, 1080), QSize(400, 800)}) {
        InventoryScreen screen;
        showAt(&screen, size);
        ASSERT_TRUE(test::waitUntil([&] { return screen.cubit()->is<InventoryLoaded>(); }));
        settleScreens();
        EXPECT_TRUE(byKey<EmptyState>(&screen, QStringLiteral("inventoryEmpty")));
        // One text in the list means that just one badge shows, whichever layout is up.
        EXPECT_EQ(visibleTexts(&screen, QStringLiteral("sessionsBadge")), QStringList{"0"});
    }
}

TEST_F(InventoryScreensTest, CountsAreNumberedDownAndClosedOnesDoNothing) {
    storedCounts();
    InventoryScreen screen;
    showAt(&screen, {1920, 1080});
    ASSERT_TRUE(test::waitUntil([&] { return screen.cubit()->is<InventoryLoaded>(); }));
    settleScreens();
    QStringList numbers;
    for (int id : {3, 2, 1}) {
        // The keys hold the database id, while the leading cell holds the number shown. With three
        // counts the newest is numbered 3, so here the two agree.
        auto* row = byKey<RowTable>(&screen, QStringLiteral("sessionRow_%1").arg(id));
        ASSERT_TRUE(row);
        auto* number = qobject_cast<QLabel*>(row->leadingCell());
        ASSERT_TRUE(number);
        numbers << number->text();
    }
    EXPECT_EQ(numbers, (QStringList{"3", "2", "1"}));
    auto* closed = byKey<RowTable>(&screen, QStringLiteral("sessionRow_1"));
    // The action is triggered directly, without opening the menu, so no popup blocks the test.
    closed->actionsCell()->menu()->actions().first()->trigger();
    settleScreens();
    EXPECT_FALSE(screen.cubit()->activeSession().has_value());
    // The badge of the stored count that reached the cloud is the green one.
    EXPECT_EQ(closed->statusPill()->text(), "Is Uploaded");
    EXPECT_EQ(byKey<RowTable>(&screen, QStringLiteral("sessionRow_2"))->statusPill()->text(),
              "Is Not Uploaded");

    // The same action on the open count does lead to its counting screen, which shows that the
    // closed row stayed still for its status and not for lack of a handler.
    auto* open = byKey<RowTable>(&screen, QStringLiteral("sessionRow_3"));
    open->actionsCell()->menu()->actions().first()->trigger();
    ASSERT_TRUE(test::waitUntil([&] { return screen.sessionScreen() != nullptr; }));
    EXPECT_EQ(screen.cubit()->activeSession()->id, 3);
}

TEST_F(InventoryScreensTest, TheSessionSearchMatchesCodeBranchOrEmployee) {
    storedCounts();
    // Now count 3 matches "main" through its branch and its employee's name alike, both in another
    // letter case than the typed text.
    sql("UPDATE employees SET name = 'MAINTAINER' WHERE id = 2");
    InventoryScreen screen;
    showAt(&screen, {1920, 1080});
    ASSERT_TRUE(test::waitUntil([&] { return screen.cubit()->is<InventoryLoaded>(); }));
    auto* bar =
        byKey<SearchBarMainScreenDesktop>(&screen, QStringLiteral("inventorySessionSearch"));
    ASSERT_TRUE(bar);
    const struct {
        // Count 2 is the one in North. The blank text is trimmed to nothing and so filters nothing
        // out, and "zzz" leaves no rows.
        const char* text;
        QList<int> rows;
    } cases[] = {
        {"main", {3, 1}}, {"north", {2}}, {"is-7-2", {2}}, {"   ", {3, 2, 1}}, {"zzz", {}}};
    // Asks for the ids in a fixed order, so this tells which rows show, not how they are sorted.
    auto shownRows = [&screen] {
        QList<int> shown;
        for (int id : {3, 2, 1})
            if (byKey<RowTable>(&screen, QStringLiteral("sessionRow_%1").arg(id))) shown << id;
        return shown;
    };
    for (const auto& c : cases) {
        bar->field()->lineEdit()->clear();
        QTest::keyClicks(bar->field()->lineEdit(), QString::fromUtf8(c.text));
        // The search runs in the database: the rows follow its answer.
        const QString searched = QString::fromUtf8(c.text).trimmed();
        // Both conditions are needed: the rows left from the previous search could happen to fit
        // before the new answer arrives. The result is not checked, since on a timeout the
        // comparison below reports the text and the rows.
        test::waitUntil([&] {
            return screen.cubit()->sessionsSearchText() == searched && shownRows() == c.rows;
        });
        settleScreens();
        EXPECT_EQ(shownRows(), c.rows) << c.text;
    }
}

TEST_F(InventoryScreensTest, MobileCardsOfClosedCountsDoNothing) {
    storedCounts();
    InventoryScreen screen;
    showAt(&screen, {400, 800});
    ASSERT_TRUE(test::waitUntil([&] { return screen.cubit()->is<InventoryLoaded>(); }));
    settleScreens();
    auto cards = screen.findChildren<QFrame*>(QStringLiteral("sessionSummaryCard"));
    ASSERT_EQ(cards.size(), 3);
    // Of the three cards only the open count's carries this label.
    EXPECT_EQ(visibleTexts(&screen, QStringLiteral("sessionCardView")).size(), 1);
    // The cards follow the list, newest first: the last is the closed count 1 and the first is the
    // open count 3.
    QTest::mouseClick(cards[2], Qt::LeftButton);
    settleScreens();
    EXPECT_FALSE(screen.cubit()->activeSession().has_value());
    QTest::mouseClick(cards[0], Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return screen.sessionScreen() != nullptr; }));
}

// Many counts come a page at a time on both layouts: the badge counts them
// all, each row keeps its number and the page buttons turn the page.
TEST_F(InventoryScreensTest, ManyCountsComeAPageAtATime) {
    // The minute of the start time follows i, so ids, dates and shown numbers all run the same
    // way. All are closed, so no count is resumed and the start page stays up.
    for (int i = 1; i <= 25; ++i) {
        sql("INSERT INTO inventory_sessions (id, employee_id, branch_id, start_date, end_date, "
            "status, code) VALUES (?, 1, ?, ?, ?, 'closed', ?)",
            {i, i % 2 ? 1 : 2, QStringLiteral("2025-03-01T09:%1:00.000").arg(i, 2, 10, QChar(u'0')),
             QStringLiteral("2025-03-01T10:%1:00.000").arg(i, 2, 10, QChar(u'0')),
             QStringLiteral("IS-7-%1").arg(i)});
    }
    // A missing row gives an empty text, so it fails the comparison instead of crashing the test.
    auto numberIn = [](RowTable* row) {
        auto* label = row ? qobject_cast<QLabel*>(row->leadingCell()) : nullptr;
        return label ? label->text() : QString();
    };
    for (AppLocale locale : {AppLocale::ar, AppLocale::en}) {
        test::useLocale(locale);
        for (QSize size : {QSize(1920, 1080), QSize(400, 800)}) {
            const bool phone = size.width() < 1000;
            InventoryScreen screen;
            showAt(&screen, size);
            ASSERT_TRUE(test::waitUntil([&] {
                // A page holds twenty, so 25 counts split into 25 to 6 on the first page and 5 to
                // 1 on the second. Rows 25 and 5 are therefore enough to tell the pages apart.
                return screen.cubit()->is<InventoryLoaded>() && screen.cubit()->sessions().size() == 20;
            }));
            settleScreens();
            auto* pages = byKey<CustomPagination>(&screen, QStringLiteral("inventorySessionsPagination"));
            ASSERT_TRUE(pages);
            EXPECT_EQ(visibleTexts(&screen, QStringLiteral("sessionsBadge")), QStringList{"25"});
            if (phone) {
                EXPECT_EQ(screen.findChildren<QFrame*>(QStringLiteral("sessionSummaryCard")).size(), 20);
            } else {
                EXPECT_EQ(numberIn(byKey<RowTable>(&screen, QStringLiteral("sessionRow_25"))), "25");
                EXPECT_FALSE(byKey<RowTable>(&screen, QStringLiteral("sessionRow_5")));
            }
            render(&screen, QStringLiteral("inventory_start_paged"));
            QTest::mouseClick(pages->next(), Qt::LeftButton);
            ASSERT_TRUE(test::waitUntil([&] { return screen.cubit()->sessionsPage().page == 2; }));
            settleScreens();
            if (phone) {
                EXPECT_EQ(screen.findChildren<QFrame*>(QStringLiteral("sessionSummaryCard")).size(), 5);
                // The page buttons follow the last card.
                auto* area = screen.findChild<QScrollArea*>(QStringLiteral("inventoryStartScroll"));
                ASSERT_TRUE(area);
                area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
                settleScreens();
                // Looked up again rather than reusing the pointer from the first page, as turning
                // the page may have rebuilt the buttons.
                auto* shownPages = byKey<CustomPagination>(&screen, QStringLiteral("inventorySessionsPagination"));
                ASSERT_TRUE(shownPages);
                EXPECT_TRUE(area->viewport()->rect().contains(
                    QRect(shownPages->mapTo(area->viewport(), QPoint(0, 0)), shownPages->size())));
            } else {
                EXPECT_EQ(numberIn(byKey<RowTable>(&screen, QStringLiteral("sessionRow_5"))), "5");
                EXPECT_FALSE(byKey<RowTable>(&screen, QStringLiteral("sessionRow_25")));
            }
            render(&screen, QStringLiteral("inventory_start_paged_2"));
        }
    }
}

TEST_F(InventoryScreensTest, EveryScreenRendersInBothLanguagesAndSizes) {
    storedCounts();
    // Twelve submitted transfers give the draft id 13, which the items below refer to. Variable
    // 999 belongs to no product, so the pictures include a line known only by its id.
    storedTransfers(12, true);
    sql("INSERT INTO stock_transfer_items (stock_transfer_id, product_variable_id, quantity) "
        "VALUES (1, 14, 3), (1, 999, 2.5), (13, 11, 4), (13, 21, 1)");
    for (AppLocale locale : {AppLocale::ar, AppLocale::en}) {
        test::useLocale(locale);
        for (QSize size : {QSize(1920, 1080), QSize(400, 800)}) {
            // Each screen is built at the window's size: one built for the
            // last size may finish loading before it is shown and widen the
            // phone-sized window to its desktop panel's width.
            windowSize = size;
            // The person signed in decides what opens. Sara has no open count but has a draft, so
            // she gets the count start page and the transfer form. Omar has an open count and no
            // draft, so he gets the counting screen and the transfer list.
            signInAs(1);
            {
                InventoryScreen screen;
                showAt(&screen, size);
                ASSERT_TRUE(test::waitUntil([&] { return screen.cubit()->is<InventoryLoaded>(); }));
                render(&screen, QStringLiteral("inventory_start"));
            }
            signInAs(2);
            {
                InventoryScreen screen;
                showAt(&screen, size);
                ASSERT_TRUE(test::waitUntil([&] { return screen.sessionScreen() != nullptr; }));
                ASSERT_TRUE(test::waitUntil([&] { return !screen.cubit()->products().isEmpty(); }));
                screen.cubit()->selectProductVariable(screen.cubit()->products()[0].vars[1]);
                render(&screen, QStringLiteral("inventory_counting"));
                // Only one of the layouts has tabs. Where tabs() is null, the counted items need
                // no second picture.
                if (auto* tabs = screen.sessionScreen()->tabs()) {
                    QTest::mouseClick(screen.sessionScreen()->tabButtons()[1], Qt::LeftButton);
                    settleScreens();
                    EXPECT_EQ(tabs->currentIndex(), 1);
                    render(&screen, QStringLiteral("inventory_counting_counted"));
                }
            }
            {
                StockTransferScreen screen;
                showAt(&screen, size);
                ASSERT_TRUE(
                    test::waitUntil([&] { return screen.cubit()->is<StockTransferLoaded>(); }));
                render(&screen, QStringLiteral("transfer_start"));
            }
            signInAs(1);
            {
                StockTransferScreen screen;
                showAt(&screen, size);
                ASSERT_TRUE(test::waitUntil([&] { return screen.form() != nullptr; }));
                ASSERT_TRUE(test::waitUntil([&] { return !screen.cubit()->products().isEmpty(); }));
                screen.cubit()->selectProductVariable(screen.cubit()->products()[0].vars[0]);
                render(&screen, QStringLiteral("transfer_form"));
            }
            {
                // Thirteen transfers do not fit on one page of ten, so the second page has rows.
                // The check on the next lines guards last(), which must not be called on an empty
                // list.
                const StockTransfersPage page =
                    test::await(find<StockTransferRepository>()->getTransfersPaginated(2, {}));
                ASSERT_FALSE(page.pagination.items.isEmpty());
                DisplayStockTransferScreen display(page.pagination.items.last());
                showAt(&display, size);
                ASSERT_TRUE(test::waitUntil([&] { return !display.isLoading(); }));
                render(&display, QStringLiteral("transfer_display"));
            }
        }
    }
}

}  // namespace
}  // namespace inventorytest

namespace inventorytest {
namespace {

// ---- Transfer screens --------------------------------------------------------------

class TransferScreensTest : public InventoryScreensTest {
protected:
    // The screen inside a host that provides the desktop screen stack.
    struct Host {
        QWidget window;
        std::shared_ptr<MainDesktopCubit> stack = std::make_shared<MainDesktopCubit>();
        // Provided on the window, so that a screen placed inside it can find the stack through its
        // parents.
        Host() { provide<MainDesktopCubit>(&window, stack); }
    };
    StockTransferScreen* open(Host& host, QSize size) {
        // The layout hands the screen to the window, which deletes it, so the returned pointer is
        // good only while the host lives. Call this once for each host, as a widget that has a
        // layout refuses a second.
        auto* layout = new QVBoxLayout(&host.window);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* screen = new StockTransferScreen;
        layout->addWidget(screen);
        showAt(&host.window, size);
        // An ASSERT cannot be used in a function that returns a value, so a screen that fails to
        // load is reported and the test goes on.
        EXPECT_TRUE(test::waitUntil([&] { return screen->cubit()->is<StockTransferLoaded>(); }));
        settleScreens();
        return screen;
    }
    QStringList rowNumbers(StockTransferScreen* screen) {
        QStringList out;
        // Hidden rows and rows whose leading cell is not a label are passed over.
        for (RowTable* row : screen->findChildren<RowTable*>())
            if (row->isVisible())
                if (auto* n = qobject_cast<QLabel*>(row->leadingCell())) out << n->text();
        return out;
    }
};

TEST_F(TransferScreensTest, PagesNumberDownAndTheHeadStaysPinned) {
    storedTransfers(23, false);
    Host host;
    // Low enough that a page of ten rows scrolls the head out of sight.
    auto* screen = open(host, {1920, 700});
    ASSERT_TRUE(screen->pagination());
    // At ten a page, 23 transfers make three pages: 23 to 14, 13 to 4 and 3 to 1.
    EXPECT_EQ(screen->pagination()->numbers().size(), 3);
    EXPECT_EQ(visibleTexts(screen, QStringLiteral("transfersBadge")), QStringList{"23"});
    EXPECT_EQ(rowNumbers(screen).first(), "23");
    QTest::mouseClick(screen->pagination()->numbers()[2], Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return screen->cubit()->transfersPage().page == 3; }));
    settleScreens();
    EXPECT_EQ(rowNumbers(screen), (QStringList{"3", "2", "1"}));

    // The last page has only three rows. The first brings back ten, enough to scroll at this
    // height.
    test::await(screen->cubit()->loadPage(1));
    settleScreens();
    QScrollBar* bar = screen->pageArea()->verticalScrollBar();
    // Without room to scroll, the checks below would say nothing about the pinned head.
    ASSERT_GT(bar->maximum(), 0);
    EXPECT_FALSE(screen->pinnedHead()->isVisible());
    bar->setValue(bar->maximum());
    settleScreens();
    ASSERT_TRUE(screen->pinnedHead()->isVisible());
    QScrollArea* area = screen->pageArea();
    // Both tops are measured in the scroll area's coordinates, so equal values mean the pinned
    // head sits right at the viewport's upper edge.
    EXPECT_EQ(screen->pinnedHead()->mapTo(area, QPoint(0, 0)).y(),
              area->viewport()->mapTo(area, QPoint(0, 0)).y());
    EXPECT_EQ(screen->pinnedHead()->height(), 56);
    // The table's own head has left through the top, which is the condition for showing the pinned
    // one.
    EXPECT_LT(screen->tableHead()->mapTo(screen->pageArea()->viewport(), QPoint(0, 0)).y(), 0);
    render(&host.window, QStringLiteral("transfer_start_scrolled"));
    bar->setValue(0);
    settleScreens();
    EXPECT_FALSE(screen->pinnedHead()->isVisible());
}

TEST_F(TransferScreensTest, ASearchMatchingNothingShowsNoPages) {
    storedTransfers(3, false);
    Host host;
    auto* screen = open(host, {1920, 1080});
    QTest::keyClicks(screen->searchField()->lineEdit(), QStringLiteral("nothing"));
    ASSERT_TRUE(test::waitUntil([&] { return screen->cubit()->transfersPage().count == 0; }));
    settleScreens();
    // With no matches there is no pagination widget at all, so callers of pagination() have to
    // expect null.
    EXPECT_FALSE(screen->pagination());
    EXPECT_TRUE(byKey<EmptyState>(screen, QStringLiteral("transfersEmpty")));
    EXPECT_EQ(visibleTexts(screen, QStringLiteral("transfersBadge")), QStringList{"0"});
    // Typing went on in the same field: the list redraws around it.
    EXPECT_EQ(screen->searchField()->lineEdit()->text(), "nothing");
}

TEST_F(TransferScreensTest, DraftRowsOpenTheirFormAndSubmittedOnesTheDisplay) {
    storedTransfers(2, true);
    // Notes made of spaces alone must count as none, which the first display below checks.
    sql("UPDATE stock_transfers SET notes = '   ' WHERE code = 'ST-7-2'");
    signInAs(2);  // the draft is Sara's: anyone may resume it
    Host host;
    auto* screen = open(host, {1920, 1080});
    // Rows are keyed by database id, so the id is first looked up through the code. Only the
    // current page is searched, and a code that is not on it ends in the failure after the loop.
    auto showOf = [&](const QString& code) {
        for (const StockTransferModel& tr : screen->cubit()->transfersPage().items) {
            if (tr.code != code) continue;
            auto* row = byKey<RowTable>(screen, QStringLiteral("transferRow_%1").arg(tr.id));
            EXPECT_TRUE(row);
            if (row) row->actionsCell()->menu()->actions().first()->trigger();
            settleScreens();
            return;
        }
        ADD_FAILURE() << code.toStdString();
    };
    showOf(QStringLiteral("ST-7-2"));
    ASSERT_EQ(host.stack->currentScreen()->kind, ScreenKind::displayStockTransfer);
    // The stack holds a description of the screen, not the widget. The cast gives null for any
    // other kind, and the displays below are built from the transfer it carries.
    auto shown = std::dynamic_pointer_cast<const DisplayStockTransferScreenDesc>(
        host.stack->currentScreen());
    ASSERT_TRUE(shown);
    {
        DisplayStockTransferScreen display(shown->transfer);
        showAt(&display, {1920, 1080});
        ASSERT_TRUE(test::waitUntil([&] { return !display.isLoading(); }));
        EXPECT_FALSE(display.findChild<QWidget*>(QStringLiteral("transferNotesRow")));
    }
    {
        // The same transfer with real notes shows the row, so its absence above comes from the
        // blank text.
        StockTransferModel withNotes = shown->transfer;
        withNotes.notes = QStringLiteral("Weekly restock");
        DisplayStockTransferScreen display(withNotes);
        showAt(&display, {1920, 1080});
        ASSERT_TRUE(test::waitUntil([&] { return !display.isLoading(); }));
        EXPECT_TRUE(display.findChild<QWidget*>(QStringLiteral("transferNotesRow")));
    }
    showOf(QStringLiteral("ST-7-99"));
    // The draft opens its form inside the transfer screen itself, whereas the submitted one went
    // onto the stack.
    ASSERT_TRUE(test::waitUntil([&] { return screen->form() != nullptr; }));
    EXPECT_EQ(screen->cubit()->activeTransfer()->code, "ST-7-99");
}

TEST_F(TransferScreensTest, TheDeleteIconRemovesAnItemAtOnce) {
    storedTransfers(0, true);
    // The draft is the only transfer, so its id is 1.
    sql("INSERT INTO stock_transfer_items (stock_transfer_id, product_variable_id, quantity) "
        "VALUES (1, 11, 3), (1, 999, 2)");
    Host host;
    auto* screen = open(host, {1920, 1080});
    // The draft's items show while the screen still reads the products and
    // the list, each answer laying the form out again: the tap waits for
    // the last of them, the list with the draft.
    ASSERT_TRUE(test::waitUntil([&] {
        return screen->form() != nullptr && screen->cubit()->transfersPage().count == 1;
    }));
    settleScreens();
    TransferItemsView* items = screen->form()->itemsView();
    ASSERT_TRUE(items->isVisible());
    QStringList names;
    // The item added last comes first, so row 0 is the one without a known variable. A valid
    // rectangle means that the view has laid the row out and it can be clicked.
    for (int row = 0; row < items->model()->rowCount(); ++row) {
        EXPECT_TRUE(items->visualRect(items->model()->index(row, 0)).isValid());
        names << items->model()->index(row, 0).data().toString();
    }
    EXPECT_EQ(names, (QStringList{"#999", "Small"}));
    auto* title = screen->findChild<QLabel*>(QStringLiteral("transferItemsTitle"));
    ASSERT_TRUE(title);
    EXPECT_EQ(title->text(), "Transfer Items (2)");
    const QRect remove = items->removeRect(0);
    ASSERT_TRUE(remove.isValid());
    // The view draws its rows itself, so there is no button to press: the click goes to the
    // viewport at the middle of the icon's rectangle.
    QTest::mouseClick(items->viewport(), Qt::LeftButton, {}, remove.center());
    ASSERT_TRUE(test::waitUntil([&] { return screen->cubit()->transferItems().size() == 1; }));
    settleScreens();
    EXPECT_EQ(screen->findChild<QLabel*>(QStringLiteral("transferItemsTitle"))->text(),
              "Transfer Items (1)");
    // The item goes at once and without a message, so a toast here would mean that the removal
    // reported something.
    EXPECT_TRUE(toasts.empty());
}

// Every widget of the form belongs to the screen, on either layout: one that
// nobody held stayed alive after its screen had gone.
TEST_F(TransferScreensTest, TheFormLeavesNoWidgetBehindWhenItsScreenGoes) {
    storedTransfers(0, true);
    for (const QSize size : {QSize(1920, 1080), QSize(400, 800)}) {
        SCOPED_TRACE(size.width());
        // A widget without a parent counts as top level, so one the form lost would turn up here
        // afterwards. The list taken beforehand leaves out widgets that have nothing to do with
        // the form.
        const QWidgetList before = QApplication::topLevelWidgets();
        {
            Host host;
            auto* screen = open(host, size);
            ASSERT_TRUE(test::waitUntil([&] { return screen->form() != nullptr; }));
            settleScreens();
        }
        // Objects given to deleteLater() wait for this event. It is sent by hand so that they are
        // gone before the lists are compared and not mistaken for leftovers.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        settleScreens();
        for (QWidget* w : QApplication::topLevelWidgets())
            EXPECT_TRUE(before.contains(w)) << w->metaObject()->className();
    }
}

TEST_F(TransferScreensTest, UnreadableItemsShowAnErrorAndNoSpinner) {
    storedTransfers(1, false);
    // The transfer is read while the tables are whole. Dropping the items table afterwards makes
    // only the display's own read of the items fail.
    const StockTransfersPage page =
        test::await(find<StockTransferRepository>()->getTransfersPaginated(1, {}));
    sql("DROP TABLE stock_transfer_items");
    DisplayStockTransferScreen display(page.pagination.items.first());
    showAt(&display, {400, 800});
    // Loading has to end on failure as well, or the spinner would turn for good.
    ASSERT_TRUE(test::waitUntil([&] { return !display.isLoading(); }));
    settleScreens();
    // Comparing the whole list also proves that the error is told once and not repeated.
    EXPECT_EQ(toasts, (std::vector<Toast>{{ToastKind::error, "An error occurred, try again."}}));
    EXPECT_TRUE(byKey<EmptyState>(&display, QStringLiteral("transferItemsEmpty")));
}

}  // namespace
}  // namespace inventorytest
