/*
 * Drives the bottom sheet frame and the customer form inside it with real mouse and key events, in
 * a window the checks take as 1920 by 1080. The first group opens plain widgets of known height
 * and measures the panel, its mask and how it follows changes in content. The second opens the
 * form through openCustomer(), types into it, taps save and reads what the callback put into
 * saved. A sheet slides in, so measuring and clicking wait for rest() first.
 */
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "app/presentation/customers/widgets/add_customer_bottom_sheets.h"
#include "app/core/widgets/bottom_sheets/bottom_sheet.h"
#include "app/core/widgets/buttons/primary_button.h"
#include "app/core/widgets/choice_elements.h"
#include "app/core/widgets/text_fields/custom_text_form_field.h"
#include "kit2_support.h"

namespace {

class Sheet : public kit2::Kit2Test {
protected:
    // The loop closes stacked sheets one by one, so a test that stops early leaves nothing open.
    // It runs before the base teardown because the form's callback writes into this fixture.
    void TearDown() override {
        while (dialogs()->hasDialog()) dialogs()->closeTop();
        settle();
        Kit2Test::TearDown();
    }
    // Gives null when there is no top panel or it is no BottomSheetFrame, which is why rest()
    // tests the pointer before asking whether it slides. The frame belongs to the open sheet, so
    // ask again after each open or close.
    BottomSheetFrame* frame() const { return qobject_cast<BottomSheetFrame*>(dialogs()->topPanel()); }
    // Until the panel's slide has ended, however slowly the machine runs it.
    void rest() {
        settle();
        // gtest's fatal assertions return from the function they stand in, so rest() has to stay
        // void. On a timeout it ends rest() alone, not the test.
        ASSERT_TRUE(test::waitUntil([this] { return frame() && !frame()->sliding(); }));
        settle();
    }
    AddCustomerBottomSheets* openCustomer() {
        AddCustomerBottomSheets::show([this](const ClientModel& c) { saved.push_back(c); });
        rest();
        return frame()->findChild<AddCustomerBottomSheets*>();
    }
    // Goes through key events instead of setText, so the field sees the input as user edits. The
    // text is added to what is already there and does not replace it.
    static void type(CustomTextFormField* field, const QString& text) {
        field->lineEdit()->setFocus();
        QTest::keyClicks(field->lineEdit(), text);
    }
    // One entry for each call of the save callback, so an empty vector proves that a save was
    // refused or never asked for.
    std::vector<ClientModel> saved;
};

TEST_F(Sheet, HasTheHandleAndCornersAndScrollsTallContent) {
    auto* tall = new QWidget;
    tall->setFixedHeight(3000);
    showBottomSheet(tall);
    rest();
    BottomSheetFrame* f = frame();
    ASSERT_TRUE(f);
    // 1920 * 0.3 gives 576 pixels.
    EXPECT_EQ(f->handle()->width(), static_cast<int>(1920 * 0.3));
    EXPECT_EQ(f->handle()->height(), 6);
    const QPoint handleCentre = f->handle()->rect().center();
    EXPECT_EQ(rgb(f->handle(), handleCentre), rgb(0xFF122E3E));
    // Content 3000 pixels tall cannot fit, so the panel stops at the window's height and the rest
    // must be reachable by scrolling.
    EXPECT_EQ(f->panel()->height(), 1080);
    EXPECT_EQ(f->panel()->width(), 1920);
    EXPECT_GT(f->scrollArea()->verticalScrollBar()->maximum(), 0);
    // Rounded top corners (radius 16), square bottom ones.
    const QRegion shape = f->panel()->mask();
    // With radius 16 the corner's arc is centred on (16, 16). The point (1, 1) is about 21 away
    // from it and so is cut off, while (16, 1) lies where the straight top edge starts.
    EXPECT_FALSE(shape.contains(QPoint(1, 1)));
    EXPECT_FALSE(shape.contains(QPoint(1918, 1)));
    EXPECT_TRUE(shape.contains(QPoint(16, 1)));
    EXPECT_TRUE(shape.contains(QPoint(0, 1079)));
    EXPECT_TRUE(shape.contains(QPoint(1919, 1079)));
}

TEST_F(Sheet, ShortContentSitsAtTheBottom) {
    auto* small = new QWidget;
    small->setFixedHeight(100);
    showBottomSheet(small);
    rest();
    // The sum is 170, in which 6 is the handle's height and 100 the content's. QRect::bottom() is
    // top + height - 1, so a panel touching the window's lower edge reports 1079, not 1080.
    EXPECT_EQ(frame()->panel()->height(), 20 + 6 + 20 + 100 + 24);
    EXPECT_EQ(frame()->panel()->geometry().bottom(), 1079);
}

// Parts that show or hide after the sheet opened (a list filled by a scan,
// during or after the slide) move the panel's top; the last part stays in
// the sheet.
TEST_F(Sheet, ThePanelFollowsContentThatChangesAfterOpening) {
    for (bool duringSlide : {false, true}) {
        SCOPED_TRACE(duringSlide ? "during the slide" : "at rest");
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        auto* list = new QWidget;
        list->setFixedHeight(300);
        // An explicitly hidden widget takes no room in the layout and stays hidden when its parent
        // is shown, so the sheet opens with a content height of 50.
        list->hide();
        auto* last = new QWidget;
        last->setFixedHeight(50);
        column->addWidget(list);
        column->addWidget(last);
        showBottomSheet(content);
        settle();
        // In the other pass the wait is skipped, so the list appears while the slide may still be
        // running and its end position has to be worked out again.
        if (!duringSlide) rest();
        list->show();
        rest();
        QWidget* panel = frame()->panel();
        // The content is now 300 + 50 = 350, which makes the panel 420 tall.
        EXPECT_EQ(panel->height(), 20 + 6 + 20 + 350 + 24);
        EXPECT_EQ(panel->geometry().bottom(), 1079);
        // Maps the lower edge of the last part into the panel. A panel that grew too little would
        // leave that edge below its own height.
        EXPECT_LE(last->mapTo(panel, QPoint(0, last->height())).y(), panel->height());
        list->hide();
        settle();
        EXPECT_EQ(panel->height(), 20 + 6 + 20 + 50 + 24);
        EXPECT_EQ(panel->geometry().bottom(), 1079);
        // The next pass finds its sheet through the top panel, so this one must be gone first.
        dialogs()->closeTop();
        settle();
    }
}

TEST_F(Sheet, BarrierEscAndDragCloseWithoutSaving) {
    openCustomer();
    QTest::mouseClick(frame(), Qt::LeftButton, {}, QPoint(10, 10));
    settle();
    EXPECT_FALSE(dialogs()->hasDialog());
    auto* sheet = openCustomer();
    // The key goes to the focused text field, not to the frame, so Escape has to work while the
    // user is typing.
    QTest::keyClick(sheet->nameField()->lineEdit(), Qt::Key_Escape);
    settle();
    EXPECT_FALSE(dialogs()->hasDialog());
    openCustomer();
    QWidget* handle = frame()->handle();
    // A third of the panel plus 10 pixels: a panel 600 tall would be dragged by 210.
    const int drag = frame()->panel()->height() / 3 + 10;
    QTest::mousePress(handle, Qt::LeftButton, {}, handle->rect().center());
    // The event names the left button as held and gives the global position as well as the local
    // one, so the handle sees a drag and not a hover.
    QMouseEvent move(QEvent::MouseMove, QPointF(handle->rect().center() + QPoint(0, drag)),
                     QPointF(handle->mapToGlobal(handle->rect().center() + QPoint(0, drag))), Qt::LeftButton,
                     Qt::LeftButton, {});
    QApplication::sendEvent(handle, &move);
    QTest::mouseRelease(handle, Qt::LeftButton, {}, handle->rect().center() + QPoint(0, drag));
    settle();
    EXPECT_FALSE(dialogs()->hasDialog());
    EXPECT_TRUE(saved.empty());
}

TEST_F(Sheet, SavesAnIndividualAsTyped) {
    auto* s = openCustomer();
    type(s->nameField(), "Ali");
    type(s->phoneField(), "0500");
    type(s->addressField(), "Riyadh");
    tap(s->saveButton());
    ASSERT_EQ(saved.size(), 1u);
    const ClientModel& c = saved[0];
    // A customer typed in anew is handed over with id -1.
    EXPECT_EQ(c.id, -1);
    EXPECT_EQ(c.name, "Ali");
    EXPECT_EQ(c.phone, "0500");
    EXPECT_EQ(c.address, "Riyadh");
    // A null QString also equals "", so these two checks do not tell null from empty.
    EXPECT_EQ(c.taxNumber, "");
    EXPECT_EQ(c.commercialNumber, "");
    EXPECT_EQ(c.type, ClientTypeEnum::individual);
    EXPECT_FALSE(dialogs()->hasDialog());
}

TEST_F(Sheet, ACompanyNeedsATaxNumberAndTheMessageFollowsTyping) {
    auto* s = openCustomer();
    // Entry 1 is the company and entry 0 the individual. The tax and commercial fields exist only
    // for a company, so the switch must settle before anything is typed into them.
    s->typeButtons()->pick(1);
    settle();
    type(s->nameField(), "Co");
    type(s->phoneField(), "0500");
    type(s->addressField(), "Riyadh");
    type(s->commercialField(), "CR1");
    tap(s->saveButton());
    EXPECT_TRUE(saved.empty());
    EXPECT_EQ(s->taxField()->errorText(), "Tax number is required");
    // One character is enough to remove the message, with no second tap on save.
    type(s->taxField(), "3");
    EXPECT_EQ(s->taxField()->errorText(), std::nullopt);
}

TEST_F(Sheet, SpacesPassAndAnEmptiedNameFails) {
    auto* s = openCustomer();
    type(s->nameField(), "x");
    // Typing and erasing leaves a name that was edited but is empty, and pending() must hold that
    // empty text and not the earlier "x".
    QTest::keyClick(s->nameField()->lineEdit(), Qt::Key_Backspace);
    type(s->phoneField(), "0500");
    type(s->addressField(), "Riyadh");
    tap(s->saveButton());
    EXPECT_TRUE(saved.empty());
    EXPECT_EQ(s->nameField()->errorText(), "Name is required");
    EXPECT_EQ(s->pending().name, "");
    // The check is for emptiness without trimming: three spaces pass and are saved unchanged.
    type(s->nameField(), "   ");
    tap(s->saveButton());
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].name, "   ");
}

TEST_F(Sheet, SwitchingTypesKeepsTheTypedNumbers) {
    auto* s = openCustomer();
    s->typeButtons()->pick(1);
    settle();
    type(s->commercialField(), "CR1");
    type(s->taxField(), "TX1");
    s->typeButtons()->pick(0);
    settle();
    // The accessor gives null for an individual. Switching rebuilds the fields, so fetch them
    // again after each pick instead of keeping a pointer.
    EXPECT_FALSE(s->taxField());
    s->typeButtons()->pick(1);
    settle();
    ASSERT_TRUE(s->taxField());
    // The rebuilt field is empty and shows the earlier number only as its placeholder.
    EXPECT_TRUE(s->taxField()->text().isEmpty());
    EXPECT_EQ(s->taxField()->placeholder(), "TX1");
    EXPECT_EQ(s->commercialField()->placeholder(), "CR1");
    type(s->nameField(), "Ali");
    type(s->phoneField(), "0500");
    type(s->addressField(), "Riyadh");
    tap(s->saveButton());
    // A placeholder does not count as input, so the company is refused even though TX1 was typed
    // before. Saved as an individual, the same form still hands over both remembered numbers.
    EXPECT_TRUE(saved.empty());
    s->typeButtons()->pick(0);
    settle();
    tap(s->saveButton());
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].type, ClientTypeEnum::individual);
    EXPECT_EQ(saved[0].taxNumber, "TX1");
    EXPECT_EQ(saved[0].commercialNumber, "CR1");
}

}  // namespace
