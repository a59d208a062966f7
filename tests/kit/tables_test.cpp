/*
 * Checks the table parts of the kit: the header, the rows with their optional cells, and the
 * pagination bar. Each test builds a widget from a parameter struct, puts it in the fixture's
 * window, then reads its parts, grabs pixels or clicks, and collects what the callbacks report.
 * Parts that were not asked for are expected to be null, so callers have to test for that. The
 * widgets report what the user chose and leave it to the caller to update them.
 */
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QToolButton>

#include "app/core/theme/app_colors.h"
#include "app/core/widgets/dialogs/kit_dialogs.h"
#include "app/core/widgets/small_elements.h"
#include "app/core/widgets/svg_icon.h"
#include "app/core/widgets/table/table_elements.h"
#include "kit_test_support.h"

namespace {
using kit::KitTest;
using kit::labelColor;

TEST_F(KitTest, HeadTableLooks) {
    auto* head = put(new HeadTable({.titles = {QStringLiteral("Name"), QStringLiteral("Price")},
                                    .showIndex = true,
                                    .indexWidth = 120,
                                    .showStatus = true,
                                    .showActions = true}));
    EXPECT_EQ(head->layout()->contentsMargins(), QMargins(16, 16, 16, 16));
    // A point 4 pixels from the left lies inside the 16 pixel margin, so it shows the background
    // and no text.
    EXPECT_EQ(rgb(head, {4, head->height() / 2}), rgb(0xFF122E3E));
    EXPECT_NE(rgb(head, {0, 0}), rgb(0xFF122E3E));  // rounded corner
    EXPECT_EQ(head->indexCell()->width(), 120);
    EXPECT_EQ(head->statusTitle()->text(), "Status");
    EXPECT_EQ(head->actionsCell()->width(), 50);
    // Without the show options the three cells are not created at all, rather than created and
    // hidden.
    auto* bare = put(new HeadTable({.titles = {QStringLiteral("Name")}}));
    EXPECT_EQ(bare->indexCell(), nullptr);
    EXPECT_EQ(bare->statusTitle(), nullptr);
    EXPECT_EQ(bare->actionsCell(), nullptr);
}

struct LeadingCase {
    // Its type matters as well as its value: text gets a cell 120 wide, a number one of 46, and an
    // invalid variant none.
    QVariant leading;
    int width;  // 0: no cell
    int top;
    QString text;
};
class RowLeading : public KitTest, public ::testing::WithParamInterface<LeadingCase> {};

// A numeric zero, integer or real, adds a top margin of 2, while the text "0" is treated like any
// other text and adds none. A real 5.0 is shown as "5".
TEST_P(RowLeading, CellWidthTextAndTopMargin) {
    const auto& c = GetParam();
    auto* row = put(new RowTable({.leading = c.leading, .cells = {{.text = QStringLiteral("x")}}}));
    EXPECT_EQ(row->topMargin(), c.top);
    // With no leading cell there is nothing further to measure, and the checks below would
    // dereference null.
    if (c.width == 0) {
        EXPECT_EQ(row->leadingCell(), nullptr);
        return;
    }
    ASSERT_TRUE(row->leadingCell());
    EXPECT_EQ(row->leadingCell()->width(), c.width);
    // The cast is unchecked and relies on the leading cell being an ElidedLabel. fullText gives
    // the text before any shortening to the cell's width.
    EXPECT_EQ(static_cast<ElidedLabel*>(row->leadingCell())->fullText(), c.text);
}
INSTANTIATE_TEST_SUITE_P(
    Leading, RowLeading,
    ::testing::Values(LeadingCase{QStringLiteral("CI-7-42"), 120, 0, "CI-7-42"}, LeadingCase{5, 46, 0, "5"},
                      LeadingCase{0, 46, 2, "0"}, LeadingCase{0.0, 46, 2, "0"}, LeadingCase{5.0, 46, 0, "5"},
                      LeadingCase{QStringLiteral("0"), 120, 0, "0"}, LeadingCase{QVariant(), 0, 0, ""}));

// The upload state has three values: true and false each give a pill with its own text and
// colours, and leaving it unset gives no pill.
TEST_F(KitTest, RowStatusPills) {
    auto* up = put(new RowTable({.isUploaded = true, .cells = {{.text = QStringLiteral("x")}}}));
    ASSERT_TRUE(up->statusPill());
    EXPECT_EQ(up->statusPill()->text(), "Is Uploaded");
    // Sampled near the left edge at half height, to read the pill's fill and not its text.
    EXPECT_EQ(rgb(up->statusPill(), {6, up->statusPill()->height() / 2}), rgb(0xFFECF9F5));
    EXPECT_TRUE(up->statusPill()->styleSheet().contains("16,185,129"));
    auto* down = put(new RowTable({.isUploaded = false, .cells = {{.text = QStringLiteral("x")}}}));
    EXPECT_EQ(down->statusPill()->text(), "Is Not Uploaded");
    EXPECT_EQ(rgb(down->statusPill(), {6, down->statusPill()->height() / 2}), rgb(0xFFFDEEEE));
    EXPECT_TRUE(down->statusPill()->styleSheet().contains("233,39,39"));
    auto* none = put(new RowTable({.cells = {{.text = QStringLiteral("x")}}}));
    EXPECT_EQ(none->statusPill(), nullptr);
}

TEST_F(KitTest, ActionsMenuListsEntriesInOrderAndReportsThePick) {
    std::vector<ActionTable> picked;
    auto* row = put(new RowTable({.cells = {{.text = QStringLiteral("x")}},
                                  .actions = QList<ActionTable>{ActionTable::print, ActionTable::show, ActionTable::delete_},
                                  .onAction = [&](ActionTable a) { picked.push_back(a); }}));
    // The menu keeps the order of the list passed in: print, show, delete.
    QMenu* menu = row->actionsCell()->menu();
    ASSERT_EQ(menu->actions().size(), 3);
    EXPECT_EQ(menu->actions()[0]->text(), ActionTable(ActionTable::print).label());
    EXPECT_EQ(menu->actions()[2]->text(), ActionTable(ActionTable::delete_).label());
    EXPECT_FALSE(menu->actions()[1]->icon().isNull());
    EXPECT_EQ(row->actionsCell()->trigger()->popupMode(), QToolButton::InstantPopup);
    EXPECT_EQ(row->actionsCell()->trigger()->toolTip(), "More actions");
    // Triggers the second entry without opening the menu, so the callback must receive show.
    menu->actions()[1]->trigger();
    ASSERT_EQ(picked.size(), 1u);
    EXPECT_EQ(picked[0], ActionTable::show);

    // Dismissing calls nothing.
    menu->popup({0, 0});
    settle();
    menu->hide();
    settle();
    EXPECT_EQ(picked.size(), 1u);

    // An empty list is not the same as no list: the cell is still there, with an empty menu.
    auto* empty = put(new RowTable({.cells = {{.text = QStringLiteral("x")}}, .actions = QList<ActionTable>{}}));
    ASSERT_TRUE(empty->actionsCell());
    EXPECT_TRUE(empty->actionsCell()->menu()->actions().isEmpty());
}

TEST_F(KitTest, ActionIcons) {
    EXPECT_EQ(actionTableIcon(ActionTable::returns), "assets/svg/sidebar/returns.svg");
    EXPECT_EQ(actionTableIcon(ActionTable::printBarcodeLabels), "assets/svg/scan-barcode.svg");
    // mid(6) cuts off "assets" and keeps the slash, so "assets/svg/more.svg" would become
    // ":/svg/more.svg", the form in which resources are looked up.
    for (ActionTable a : ActionTable::values()) EXPECT_TRUE(QFile::exists(":" + actionTableIcon(a).mid(6)));
}

TEST_F(KitTest, DeleteIconCallsOnDelete) {
    int deletes = 0;
    auto* row = put(new RowTable({.cells = {{.text = QStringLiteral("x")}}, .showDelete = true,
                                  .onDelete = [&] { ++deletes; }}));
    tap(row->deleteIcon());
    EXPECT_EQ(deletes, 1);
}

TEST_F(KitTest, KeypadCellReportsASubmittedNumberOnly) {
    std::vector<Num> numbers;
    // Giving a cell onNumberChanged is what makes it open the keypad when tapped.
    auto* row = put(new RowTable(
        {.cells = {{.text = QStringLiteral("3"), .onNumberChanged = [&](Num n) { numbers.push_back(n); }}}}));
    auto* cell = row->findChild<CustomInkWell*>(QStringLiteral("keypadCell"));
    ASSERT_TRUE(cell);
    tap(cell);
    auto* keypad = dialogs()->topPanel()->findChild<KeyboardNumber*>();
    ASSERT_TRUE(keypad);
    // The keypad does not start from the cell's 3: the keys 1 and 2 give 12, not 312.
    keypad->onKeyTap("1");
    keypad->onKeyTap("2");
    keypad->onSubmit();
    ASSERT_EQ(numbers.size(), 1u);
    EXPECT_EQ(numbers[0], Num(12));
    // The text stays until the caller rebuilds the row.
    EXPECT_EQ(row->findChild<QLabel*>(QStringLiteral("keypadCellText"))->text(), "3");
    tap(cell);
    // Closing without onSubmit must report nothing, so the count stays at one.
    dialogs()->topPanel()->findChild<KeyboardNumber*>()->close();
    settle();
    EXPECT_EQ(numbers.size(), 1u);
}

TEST_F(KitTest, PriceDropAndCopyCells) {
    // Emptied first, so that the text found at the end must come from the click on the copy icon.
    QGuiApplication::clipboard()->clear();
    auto* row = put(new RowTable({.cells = {{.text = QStringLiteral("12.5"), .isPrice = true},
                                            {.text = QStringLiteral("n/a"), .isPrice = true},
                                            {.text = QStringLiteral("Pick"), .dropItems = QList<DropItem>{{"A", 1}},
                                             .onDropChanged = [](auto) {}},
                                            {.text = QStringLiteral("CI-1"), .isCopyable = true}}}));
    auto cells = row->cellWidgets();
    auto* price = cells[0]->findChild<PriceWithMoneyLogo*>();
    ASSERT_TRUE(price);
    // A price is shown with two decimals, so "12.5" becomes "12.50".
    EXPECT_EQ(price->amountLabel()->text(), "12.50");
    EXPECT_EQ(price->logo()->height(), 15);
    // Not a number: the text as it stands, no logo.
    EXPECT_EQ(cells[1]->findChild<PriceWithMoneyLogo*>(), nullptr);
    EXPECT_EQ(cells[1]->findChild<ElidedLabel*>()->fullText(), "n/a");
    auto* drop = qobject_cast<CustomDropList*>(cells[2]);
    ASSERT_TRUE(drop);
    EXPECT_EQ(drop->combo()->placeholderText(), "Pick");
    // Nothing is selected at first, so the cell's text "Pick" serves as the placeholder and not as
    // an item.
    EXPECT_EQ(drop->combo()->currentIndex(), -1);
    tap(cells[3]->findChild<CustomIcon*>(QStringLiteral("copyIcon")));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "CI-1");
    // Copying from a cell raises no toast.
    EXPECT_TRUE(toasts.empty());
}

TEST_F(KitTest, PaginationArrowsNumbersAndDirection) {
    std::vector<int> pages;
    auto* p = put(new CustomPagination({.currentPage = 4, .totalPages = 7, .totalItems = 42,
                                        .onPageChanged = [&](int n) { pages.push_back(n); }}));
    QStringList shown;
    for (auto* b : p->numbers()) shown << b->text();
    // The same choice as pageWindow(4, 7): first, last, and the current page with its two
    // neighbours.
    EXPECT_EQ(shown, (QStringList{"1", "3", "4", "5", "7"}));
    EXPECT_EQ(p->totals()->text(), "Total Items: 42 Items");
    // The bar runs right to left although the fixture has set the language to English.
    EXPECT_EQ(p->layoutDirection(), Qt::RightToLeft);
    // The totals at the right, the previous arrow the rightmost arrow.
    const auto at = [p](QWidget* w) { return w->mapTo(p, QPoint(0, 0)).x(); };
    EXPECT_GT(at(p->totals()), at(p->previous()));
    EXPECT_GT(at(p->previous()), at(p->next()));
    // Index 2 of 1, 3, 4, 5, 7 is page 4, the current one.
    QToolButton* current = p->numbers()[2];
    EXPECT_EQ(current->size(), QSize(35, 35));
    EXPECT_EQ(rgb(current, {3, 17}), rgb(0xFF112B3C));
    // Tapping the current page is reported too. The bar doesn't move by itself: after previous has
    // reported 3, next still counts from page 4 and reports 5. The page changes when the caller
    // passes new parameters.
    tap(current);
    tap(p->previous());
    tap(p->next());
    EXPECT_EQ(pages, (std::vector<int>{4, 3, 5}));

    // On the last page next is disabled and previous stays usable.
    p->setParams({.currentPage = 7, .totalPages = 7, .totalItems = 42});
    EXPECT_TRUE(p->previous()->isEnabled());
    EXPECT_FALSE(p->next()->isEnabled());
    // With no pages at all there are no numbers, and both arrows are disabled although the current
    // page is given as 1.
    p->setParams({.currentPage = 1, .totalPages = 0, .totalItems = 0});
    EXPECT_TRUE(p->numbers().isEmpty());
    EXPECT_FALSE(p->previous()->isEnabled());
    EXPECT_FALSE(p->next()->isEnabled());
}

}  // namespace
