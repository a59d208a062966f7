/*
 * Drives the multi-choice drop list through its field, check boxes and chips, and checks the panel
 * that opens over the window. The fixture's params() wires onChanged to a record, so a test can
 * tell what was reported and how often. A change made by hand is reported as the full remaining
 * selection, not as the item that changed.
 */
#include <QCheckBox>
#include <QPushButton>
#include <QToolButton>

#include "app/core/widgets/drop_lists/custom_multi_drop_list.h"
#include "kit2_support.h"

namespace {

const QList<DropItem> kBranches{{"North", 1}, {"South", 2}, {"East", 3}};

class MultiDrop : public kit2::Kit2Test {
protected:
    CustomMultiDropListParams params(QList<DropItem> items, QList<DropItem> selected = {}) {
        return {.label = "Branches",
                .items = std::move(items),
                .selectedItems = std::move(selected),
                .onChanged = [this](const QList<DropItem>& s) { calls.append(s); },
                .hint = "Pick branches"};
    }
    QList<QList<DropItem>> calls;
};

TEST_F(MultiDrop, EmptyItemsShowNoItemsFound) {
    auto* list = put(new CustomMultiDropList(params({})));
    tap(list->field());
    ASSERT_TRUE(list->isPanelOpen());
    auto* none = list->panel()->findChild<QLabel*>("multiDropNoItems");
    ASSERT_TRUE(none);
    EXPECT_EQ(none->text(), "No items found");
}

TEST_F(MultiDrop, TickAndUntickKeepThePanelOpen) {
    auto* list = put(new CustomMultiDropList(params(kBranches)));
    tap(list->field());
    tap(list->checkBoxes()[1]);
    EXPECT_TRUE(list->isPanelOpen());
    tap(list->checkBoxes()[1]);
    EXPECT_TRUE(list->isPanelOpen());
    ASSERT_EQ(calls.size(), 2);
    EXPECT_EQ(calls[0], (QList<DropItem>{{"South", 2}}));
    EXPECT_TRUE(calls[1].isEmpty());
}

TEST_F(MultiDrop, AChipRemovesItsRecord) {
    auto* list = put(new CustomMultiDropList(params(kBranches, {{"North", 1}, {"East", 3}})));
    ASSERT_EQ(list->chipWidgets().size(), 2);
    tap(list->chipCloseButton(0));
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls[0], (QList<DropItem>{{"East", 3}}));
    EXPECT_EQ(list->chipWidgets().size(), 1);
}

TEST_F(MultiDrop, TheSameValuesInAnotherOrderChangeNothing) {
    auto* list = put(new CustomMultiDropList(params(kBranches, {{"North", 1}, {"East", 3}})));
    tap(list->chipCloseButton(0));
    // The values equal those first passed in, only reordered, so the chip removed by hand stays
    // removed. Were the order to count, North would come back.
    list->setParams(params(kBranches, {{"East", 3}, {"North", 1}}));
    settle();
    EXPECT_EQ(list->selectedItems(), (QList<DropItem>{{"East", 3}}));
    list->setParams(params(kBranches, {{"South", 2}}));
    EXPECT_EQ(list->selectedItems(), (QList<DropItem>{{"South", 2}}));
}

TEST_F(MultiDrop, ThePanelFollowsTheField) {
    QList<DropItem> many;
    for (int i = 0; i < 20; ++i) many.append({QString("Branch %1").arg(i), i});
    auto* list = put(new CustomMultiDropList(params(many)));
    tap(list->field());
    // The panel is placed in the window's coordinates, so the field's lower left corner is mapped
    // to the host, with a gap of 4 pixels.
    const QPoint below = list->field()->mapTo(host.get(), QPoint(0, list->field()->height() + 4));
    EXPECT_EQ(list->panel()->pos(), below);
    EXPECT_EQ(list->panel()->width(), list->field()->width());
    EXPECT_LE(list->panel()->height(), 240);
    list->hide();
    settle();
    EXPECT_FALSE(list->panel()->isVisible());
}

TEST_F(MultiDrop, BeforeLayoutItOpensAfterTheFrame) {
    auto* list = new CustomMultiDropList(params(kBranches));
    // The list is parented by hand instead of through put(), so it has no layout yet. Opening has
    // to wait for the next frame, and the panel then gets a width of 280.
    list->setParent(host.get());
    list->toggleOverlay();
    EXPECT_FALSE(list->isPanelOpen());
    settle();
    ASSERT_TRUE(list->isPanelOpen());
    EXPECT_EQ(list->panel()->width(), 280);
    delete list;
}

TEST_F(MultiDrop, AClickOutsideClosesThePanelAndReachesTheButton) {
    auto* page = new QWidget;
    auto* col = new QVBoxLayout(page);
    auto* list = new CustomMultiDropList(params(kBranches));
    auto* below = new QPushButton("Beneath");
    // The button goes in first and so lies above the field. The panel opens downwards and does not
    // cover it, which lets one click both close the panel and press the button.
    col->addWidget(below);
    col->addWidget(list);
    col->addStretch(1);
    put(page);
    int clicks = 0;
    QObject::connect(below, &QPushButton::clicked, [&] { ++clicks; });
    tap(list->field());
    ASSERT_TRUE(list->isPanelOpen());
    tap(below);
    EXPECT_FALSE(list->isPanelOpen());
    EXPECT_EQ(clicks, 1);
}

TEST_F(MultiDrop, DestroyingTheElementClosesThePanel) {
    auto* list = put(new CustomMultiDropList(params(kBranches)));
    tap(list->field());
    // A QPointer turns null when its object is destroyed, so it can still be tested after the
    // delete, where a raw pointer would dangle.
    QPointer<QFrame> panel = list->panel();
    delete list;
    EXPECT_FALSE(panel);
}

}  // namespace
