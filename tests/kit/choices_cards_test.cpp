/*
 * Drives the drop list, radio buttons, switch and cards in the fixture's window and checks what a
 * user would meet: texts, sizes, pixel colours and reported picks. A test builds a widget from a
 * params struct, hands it to put, acts on it, lets settle run where the change needs time, and
 * reads the widget back. Tests about rebuilds keep the params in a variable and pass them again
 * through setParams, because a repeated caller value and a changed one must act differently. The
 * two contrast helpers turn a grabbed picture into a readability figure for the popup test, and
 * both popup picture tests write PNG files under kit_screens.
 */
#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <cmath>
#include <QLabel>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "app/core/theme/app_colors.h"
#include "app/core/widgets/cards.h"
#include "app/core/widgets/choice_elements.h"
#include "app/core/widgets/small_elements.h"
#include "app/core/widgets/svg_icon.h"
#include "app/core/widgets/text_fields/custom_text_form_field.h"
#include "kit_test_support.h"

namespace {
using kit::KitTest;
using kit::labelColor;

// Each value is its row plus one, so a mix-up of row and value shows: row 2 holds value 3, while
// value 2 stands in row 1.
const QList<DropItem> kItems{{"One", 1}, {"Two", 2}, {"Three", 3}};

TEST_F(KitTest, DropListOutlineArrowAndHint) {
    auto* drop = put(new CustomDropList({.items = kItems}));
    EXPECT_EQ(drop->combo()->placeholderText(), "Select");
    EXPECT_EQ(drop->arrow()->tint()->rgba(), 0xFFC1C2C3u);
    drop->combo()->clearFocus();  // the window gave it the first focus
    settle();
    // Column 0 at row 24, halfway down the 48 px outline, is the left border away from the
    // corners.
    EXPECT_EQ(rgb(drop->outline(), {0, 24}), rgb(0xFFC1C2C3));
    EXPECT_EQ(drop->outline()->height(), 48);
    drop->combo()->setFocus();
    settle();
    EXPECT_EQ(rgb(drop->outline(), {0, 24}), rgb(0xFF122E3E));
    // The language changes under a list that is already built, so the hint has to follow without a
    // new setParams.
    test::await(LocaleSettings::setLocale(AppLocale::ar));
    settle();
    EXPECT_EQ(drop->combo()->placeholderText(), QStringLiteral("أختر"));

    auto* accented = put(new CustomDropList({.items = kItems, .accentColor = AppColors::secondaryDark}));
    EXPECT_EQ(accented->arrow()->tint()->rgba(), AppColors::secondaryDark.rgba());
    // The accent is expected on the border at rest. Clearing the focus first keeps the focus
    // colour out of the sample.
    accented->combo()->clearFocus();
    settle();
    EXPECT_EQ(rgb(accented->outline(), {0, 24}), AppColors::secondaryDark.rgb());
}

TEST_F(KitTest, DropListReportsThePickedRecordAndTakesANewCallerValue) {
    std::vector<std::optional<DropItem>> picks;
    CustomDropListParams p{.label = QStringLiteral("Kind"), .items = kItems,
                           .onChanged = [&](std::optional<DropItem> i) { picks.push_back(i); }};
    auto* drop = put(new CustomDropList(p));
    EXPECT_EQ(drop->labelWidget()->text(), "Kind");
    // pick takes a row, not a value: row 2 is "Three" with value 3.
    drop->pick(2);
    ASSERT_EQ(picks.size(), 1u);
    EXPECT_EQ(picks[0], (DropItem{"Three", 3}));
    // selectedValue takes a value, not a row: 2 selects "Two", which stands in row 1. It also
    // differs from the unset value passed before, so the list must drop the pick of "Three".
    p.selectedValue = 2;
    drop->setParams(p);
    EXPECT_EQ(drop->combo()->currentText(), "Two");
    EXPECT_EQ(picks.size(), 1u);  // a rebuild reports nothing
}

// A wheel turned over a closed list, as the pointer passes over it while a
// long form scrolls: the list keeps its value and the form scrolls, whether
// the list holds the focus or not. The keys still pick.
TEST_F(KitTest, AWheelOverAClosedDropListScrollsThePageAndLeavesTheValue) {
    std::vector<std::optional<DropItem>> picks;
    auto* area = new QScrollArea;
    // Lets the area stretch the form to the viewport's width, while its height still follows the
    // column.
    area->setWidgetResizable(true);
    auto* form = new QWidget;
    auto* column = new QVBoxLayout(form);
    auto* drop = new CustomDropList({.items = kItems,
                                     .selectedValue = 1,
                                     .onChanged = [&](std::optional<DropItem> i) { picks.push_back(i); }});
    column->addWidget(drop);
    // Makes the form far taller than the window, so the scroll bar has a range. Without one the
    // wheel checks below could not tell a passed-on event from a lost one.
    column->addSpacing(3000);
    area->setWidget(form);
    put(area);
    QScrollBar* bar = area->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);

    // Sends one wheel notch straight to the combo, 120 up or -120 down. The page can then move
    // only if the combo lets the event go on to the area around it.
    const auto wheel = [&](int angle) {
        QComboBox* combo = drop->combo();
        const QPointF at = combo->rect().center();
        QWheelEvent e(at, combo->mapToGlobal(at), {}, {0, angle}, Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(combo, &e);
        settle();
    };
    // Both focus states are tried, since a focused combo box is the one most likely to take the
    // wheel for itself.
    for (const bool focused : {false, true}) {
        SCOPED_TRACE(focused);
        if (focused) drop->combo()->setFocus();
        else drop->combo()->clearFocus();
        settle();
        // Each round starts at the top, so one notch down must lift the bar above 0 and one notch
        // up must bring it back below that position.
        bar->setValue(0);
        wheel(-120);
        EXPECT_EQ(drop->combo()->currentText(), "One");
        EXPECT_GT(bar->value(), 0);
        const int scrolled = bar->value();
        wheel(120);
        EXPECT_EQ(drop->combo()->currentText(), "One");
        EXPECT_LT(bar->value(), scrolled);
        // The text alone would miss a report sent without a visible change, so the callback must
        // have stayed silent too.
        EXPECT_TRUE(picks.empty());
    }

    // One step down from row 0 reaches "Two" on the closed list. It must be the first report of
    // the whole test, which shows that blocking the wheel did not block the keys.
    QTest::keyClick(drop->combo(), Qt::Key_Down);
    settle();
    EXPECT_EQ(drop->combo()->currentText(), "Two");
    ASSERT_EQ(picks.size(), 1u);
    EXPECT_EQ(picks[0], (DropItem{"Two", 2}));
}

// A long list opens under its field at most ten entries tall with a scroll
// bar, and every entry can be reached by the scroll bar, the wheel and the
// keys, in both languages.
TEST_F(KitTest, EveryEntryOfALongDropListCanBeReached) {
    QList<DropItem> many;
    // Values run from 1 to 30 and rows from 0 to 29, so the last row, 29, is "Entry 30".
    for (int i = 1; i <= 30; ++i) many.append({QStringLiteral("Entry %1").arg(i), i});
    for (AppLocale locale : {AppLocale::en, AppLocale::ar}) {
        SCOPED_TRACE(languageCode(locale).toStdString());
        test::await(LocaleSettings::setLocale(locale));
        // Declared inside the loop so that the count of picks starts at zero for each language.
        std::vector<std::optional<DropItem>> picks;
        auto* drop = put(new CustomDropList(
            {.items = many, .onChanged = [&](std::optional<DropItem> i) { picks.push_back(i); }}));
        tap(drop->combo());
        QAbstractItemView* view = drop->combo()->view();
        // The rest of the round measures the popup's view, so the test stops here if the popup
        // never shows.
        ASSERT_TRUE(test::waitUntil([&] { return view->isVisible(); }));
        settle();
        // True only when the whole entry lies inside the viewport. A row cut by the lower edge
        // counts as not shown, which makes the checks for row 29 strict.
        auto shown = [&](int row) {
            return view->viewport()->rect().contains(view->visualRect(view->model()->index(row, 0)));
        };
        QScrollBar* bar = view->verticalScrollBar();
        EXPECT_TRUE(bar->isVisible());
        EXPECT_GT(bar->maximum(), 0);
        EXPECT_TRUE(shown(0));
        EXPECT_FALSE(shown(29));
        // No taller than ten entries and its frame, under the field.
        EXPECT_LE(view->window()->height(), 10 * view->visualRect(view->model()->index(0, 0)).height() + 16);
        // Compares global positions, as the popup is a window of its own. The popup's top may not
        // lie above the field's top.
        EXPECT_GE(view->window()->geometry().top(), drop->combo()->mapToGlobal(QPoint(0, 0)).y());

        // First way to the end: the scroll bar. Its maximum must bring the last entry fully into
        // view, not just its upper part.
        bar->setValue(bar->maximum());
        settle();
        EXPECT_TRUE(shown(29));
        // Back to the top, so that the wheel has to cover the whole way itself.
        bar->setValue(0);
        settle();
        // Second way: one notch at a time until the last entry is whole. The limit of 30 turns
        // ends the loop if the wheel moves nothing, and the check after it then fails.
        for (int turn = 0; turn < 30 && !shown(29); ++turn) {
            const QPointF at = view->viewport()->rect().center();
            QWheelEvent e(at, view->viewport()->mapToGlobal(at), {}, {0, -120}, Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
            QApplication::sendEvent(view->viewport(), &e);
            settle();
        }
        EXPECT_TRUE(shown(29));
        bar->setValue(0);
        settle();
        // Third way: the keys. They move the current entry rather than the scroll position, so the
        // start is set to row 0 explicitly.
        view->setCurrentIndex(view->model()->index(0, 0));
        // Row runs from 1 to 29, which gives 29 presses and ends on row 29 when each press moves
        // one entry.
        for (int row = 1; row < 30; ++row) QTest::keyClick(view, Qt::Key_Down);
        settle();
        EXPECT_EQ(view->currentIndex().row(), 29);
        EXPECT_TRUE(shown(29));
        // Return takes the current entry. Exactly one pick afterwards also proves that scrolling
        // and moving through the list reported nothing.
        QTest::keyClick(view, Qt::Key_Return);
        settle();
        ASSERT_EQ(picks.size(), 1u);
        EXPECT_EQ(picks[0], (DropItem{QStringLiteral("Entry 30"), 30}));
    }
}

// WCAG contrast ratio of two colours (1 = the same, 21 = black on white).
double dropListContrast(const QColor& a, const QColor& b) {
    // Relative luminance from 0 for black to 1 for white: the three weights add up to 1, with
    // green counting most and blue least.
    auto luminance = [](const QColor& c) {
        // Undoes the sRGB curve of one channel in the range 0 to 1. Very dark values lie on a
        // straight line, the others on a power curve.
        auto channel = [](double v) {
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) +
               0.0722 * channel(c.blueF());
    };
    // The lighter colour goes on top whatever the order of the arguments, so the result is at
    // least 1. The 0.05 keeps black from dividing by zero: white on black gives 1.05 / 0.05 = 21.
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The strongest contrast inside a rectangle of the picture against the
// colour at its first point: the text against its background.
double dropListTextContrast(const QImage& image, QRect r) {
    // The first point stands for the ground, so the caller must pass a rectangle that starts on
    // neither a border nor a letter. The rectangle is in image pixels and must lie inside the
    // picture.
    const QColor background = image.pixelColor(r.topLeft());
    // A blank area stays at 1, so an entry whose text is missing or has the ground's colour fails
    // the caller's limits.
    double best = 1;
    // QRect's bottom and right are the last points inside the rectangle, hence the inclusive
    // bounds.
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            best = std::max(best, dropListContrast(background, image.pixelColor(x, y)));
    return best;
}

// The opened list has a frame, and the entry under the keys or the pointer
// is as readable as the others, plain and with an accent colour.
TEST_F(KitTest, DropListPopupIsFramedAndItsHighlightedEntryReads) {
    // An empty optional is the list without an accent, the other one a caller's own colour.
    for (std::optional<QColor> accent : {std::optional<QColor>(), std::optional(AppColors::secondaryDark)}) {
        SCOPED_TRACE(accent ? "accent" : "plain");
        auto* drop = put(new CustomDropList({.items = kItems, .selectedValue = 1, .accentColor = accent}));
        tap(drop->combo());
        QAbstractItemView* view = drop->combo()->view();
        ASSERT_TRUE(test::waitUntil([&] { return view->isVisible(); }));
        settle();
        // The current entry ("One") is highlighted: down to "Two".
        QTest::keyClick(view, Qt::Key_Down);
        settle();
        // The checks below treat row 1 as the highlighted entry, so they mean nothing if the key
        // did not move there.
        ASSERT_EQ(view->currentIndex().row(), 1);
        QImage shot = view->grab().toImage();
        // Read before the ratio is set to 1 on the next line, since scaled still needs the
        // original.
        const qreal dpr = shot.devicePixelRatio();
        shot.setDevicePixelRatio(1);
        // Turns widget coordinates into image pixels. On a screen with ratio 2, a rectangle at (2,
        // 2) of 100 by 40 becomes one at (4, 4) of 200 by 80.
        auto scaled = [dpr](QRect r) {
            return QRect(qRound(r.x() * dpr), qRound(r.y() * dpr), qRound(r.width() * dpr),
                         qRound(r.height() * dpr));
        };
        // visualRect counts from the viewport, but the picture covers the whole view with its
        // frame. This offset joins the two.
        const QPoint offset = view->viewport()->mapTo(view, QPoint(0, 0));
        // The highlighted entry reads as well as body text; the others at
        // least as well as the caller's accent colour on white allows.
        for (int row : {0, 1, 2}) {
            const QRect item = view->visualRect(view->model()->index(row, 0)).translated(offset);
            // The inset of 2 keeps the entry's edge out of the sample, whose first point is taken
            // as the ground.
            EXPECT_GE(dropListTextContrast(shot, scaled(item.adjusted(2, 2, -2, -2))), row == 1 ? 4.5 : 3.0)
                << row;
        }
        // The highlight shows: the entry's ground differs from the others'.
        const QRect first = scaled(view->visualRect(view->model()->index(0, 0)).translated(offset));
        const QRect second = scaled(view->visualRect(view->model()->index(1, 0)).translated(offset));
        // Both points sit 3 image pixels in from their entry's corner, so ground is compared with
        // ground and not with text or an edge.
        EXPECT_NE(shot.pixelColor(first.topLeft() + QPoint(3, 3)),
                  shot.pixelColor(second.topLeft() + QPoint(3, 3)));
        // Saving does not create the folder, and mkpath is content when it already exists. The
        // path is relative to the working directory.
        QDir().mkpath(QStringLiteral("kit_screens"));
        EXPECT_TRUE(view->window()->grab().save(
            QStringLiteral("kit_screens/drop_list_popup_%1_en.png").arg(accent ? "accent" : "plain")));
        // A frame around the list, on white.
        const QColor edge = shot.pixelColor(0, shot.height() / 2);
        // Row 0 is not the current entry here, so this is the list's plain ground. The edge is
        // taken from the leftmost column at half height.
        const QColor inside = shot.pixelColor(first.topLeft() + QPoint(3, 3));
        EXPECT_GE(dropListContrast(edge, inside), 1.5) << edge.name().toStdString();
        // The pointer highlights too.
        const QRect third = view->visualRect(view->model()->index(2, 0));
        // Row 2 has not been current yet, so a highlight on it can come only from the pointer.
        QTest::mouseMove(view->viewport(), third.center());
        settle();
        // Measured only when the pointer made row 2 current. Otherwise the entry is drawn plain,
        // for which the limit above is 3.0 and not 4.5.
        if (view->currentIndex().row() == 2) {
            // A new picture is needed, because the earlier one shows the highlight on row 1.
            shot = view->grab().toImage();
            shot.setDevicePixelRatio(1);
            EXPECT_GE(dropListTextContrast(shot, scaled(third.translated(offset).adjusted(2, 2, -2, -2))), 4.5);
        }
        // Closes the popup, a window of its own, before the next round puts up another list.
        drop->combo()->hidePopup();
        settle();
    }
}

// Pictures of an opened drop list with its highlight, in both languages
// and at both window sizes.
TEST_F(KitTest, DropListPopupPictures) {
    QDir().mkpath(QStringLiteral("kit_screens"));
    for (AppLocale locale : {AppLocale::ar, AppLocale::en}) {
        test::await(LocaleSettings::setLocale(locale));
        for (QSize size : {QSize(1920, 1080), QSize(400, 800)}) {
            // The window gets its size before the list is built and opened, so the popup is placed
            // for that size.
            resizeWindow(size);
            const QList<DropItem> branches{{locale == AppLocale::ar ? "الفرع الرئيسي" : "Main", 1},
                                           {locale == AppLocale::ar ? "المطار" : "Airport", 2},
                                           {locale == AppLocale::ar ? "الشمال" : "North", 3}};
            auto* drop = put(new CustomDropList({.label = locale == AppLocale::ar ? QStringLiteral("الفرع")
                                                                                   : QStringLiteral("Branch"),
                                                 .items = branches,
                                                 .selectedValue = 1}));
            tap(drop->combo());
            QAbstractItemView* view = drop->combo()->view();
            ASSERT_TRUE(test::waitUntil([&] { return view->isVisible(); }));
            // Moves the highlight from the selected first entry to the second, so the picture
            // shows it apart from the original selection.
            QTest::keyClick(view, Qt::Key_Down);
            settle();
            // For Arabic in the large window this gives
            // kit_screens/drop_list_open_ar_1920x1080.png, so no round overwrites another.
            const QString name = QStringLiteral("kit_screens/drop_list_open_%1_%2x%3.png")
                                     .arg(locale == AppLocale::ar ? "ar" : "en")
                                     .arg(size.width())
                                     .arg(size.height());
            // The test asserts only that the picture was written. How it looks is left to the eye.
            EXPECT_TRUE(view->window()->grab().save(name));
            drop->combo()->hidePopup();
            settle();
        }
    }
}

// A new initialIndex counts only if it differs from the one the caller passed last, not from the
// button now checked. After a tap on 2, passing 0 again leaves 2, and passing 1 moves to 1.
TEST_F(KitTest, RadioButtonsKeepTheUserPickUntilTheCallerChangesIndex) {
    std::vector<int> picks;
    CustomRadioButtonsParams p{.options = {"A", "B", "C"}, .initialIndex = 0,
                               .onChanged = [&](int i) { picks.push_back(i); }};
    auto* radios = put(new CustomRadioButtons(p));
    EXPECT_TRUE(radios->button(0)->isChecked());
    tap(radios->button(2));
    EXPECT_EQ(radios->selectedIndex(), 2);
    EXPECT_EQ(picks, std::vector<int>{2});
    radios->setParams(p);  // same index: the pick stays
    EXPECT_TRUE(radios->button(2)->isChecked());
    p.initialIndex = 1;
    radios->setParams(p);
    EXPECT_TRUE(radios->button(1)->isChecked());
    EXPECT_EQ(radios->selectedIndex(), 1);
}

TEST_F(KitTest, SwitchFollowsTheSameRuleAndIsInertWithoutOnChanged) {
    std::vector<bool> changes;
    // The caller's value stays false in p while the user's tap turns the switch on, so the two
    // disagree from then on.
    SwitchButtonParams p{.value = false, .onChanged = [&](bool v) { changes.push_back(v); }};
    auto* sw = put(new SwitchButton(p));
    EXPECT_EQ(sw->trackColor().rgba(), 0xFFC1C2C3u);
    EXPECT_EQ(sw->thumbColor().rgba(), 0xFF122E3Eu);
    tap(sw);
    EXPECT_TRUE(sw->value());
    EXPECT_EQ(changes, std::vector<bool>{true});
    EXPECT_EQ(sw->trackColor().rgba(), 0xFFF3A538u);
    EXPECT_EQ(sw->thumbColor().rgba(), 0xFFFFFFFFu);
    // The middle of the switch is expected to show the track, not the thumb.
    EXPECT_EQ(rgb(sw, {sw->width() / 2, sw->height() / 2}), rgb(0xFFF3A538));
    sw->setParams(p);  // same caller value: the toggle stays
    EXPECT_TRUE(sw->value());
    // The caller's last value was false, so passing false again would count as unchanged. Going
    // through true first makes the later false a real change, and the switch turns off.
    p.value = true;
    sw->setParams(p);
    p.value = false;
    sw->setParams(p);
    EXPECT_FALSE(sw->value());

    // With no onChanged the switch is disabled: it shows the caller's true and a tap cannot alter
    // it.
    auto* inert = put(new SwitchButton({.value = true}));
    tap(inert);
    EXPECT_TRUE(inert->value());
    EXPECT_FALSE(inert->isEnabled());
}

// ---- cards ----

TEST_F(KitTest, CounterItemValues) {
    auto* plain = put(new CounterItem({.title = QStringLiteral("Sales"), .value = QStringLiteral("12.6"),
                                       .iconPath = QStringLiteral("assets/svg/bill_icon.svg")}));
    // A plain counter shows a whole number, rounded and not cut: 12.6 becomes 13.
    EXPECT_EQ(qobject_cast<QLabel*>(plain->valueWidget())->text(), "13");
    EXPECT_EQ(plain->box()->height(), 100);
    EXPECT_EQ(plain->changeLabel(), nullptr);
    // The same value marked as a price uses another widget and keeps two decimals, 12.60.
    auto* price = put(new CounterItem({.title = QStringLiteral("Sales"), .value = QStringLiteral("12.6"),
                                       .isPrice = true, .iconPath = QStringLiteral("assets/svg/bill_icon.svg")}));
    auto* amount = qobject_cast<PriceWithMoneyLogo*>(price->valueWidget());
    // The cast gives null if the value is still a plain label. Stopping here avoids reading
    // through it.
    ASSERT_TRUE(amount);
    EXPECT_EQ(amount->amountLabel()->text(), "12.60");
}

TEST_F(KitTest, CounterItemChangeLine) {
    auto* up = put(new CounterItem({.title = QStringLiteral("Sales"), .value = QStringLiteral("1"),
                                    .iconPath = QStringLiteral("assets/svg/bill_icon.svg"),
                                    .changePercent = 12.5, .isIncrease = true}));
    // The change line adds 25 px to the 100 px box of a counter without one.
    EXPECT_EQ(up->box()->height(), 125);
    EXPECT_EQ(up->changeIcon()->iconPath(), "assets/svg/send_up_icon.svg");
    EXPECT_EQ(up->changeLabel()->text(), " 12.5%");
    EXPECT_EQ(labelColor(up->changeLabel()).rgba(), 0xFF10B981u);
    auto* down = put(new CounterItem({.title = QStringLiteral("Sales"), .value = QStringLiteral("1"),
                                      .iconPath = QStringLiteral("assets/svg/bill_icon.svg"),
                                      .changePercent = 25.0, .isIncrease = false}));
    // 25.0 loses its empty decimal while 12.5 above keeps its own. The leading space is part of
    // the text.
    EXPECT_EQ(down->changeLabel()->text(), " 25%");
    EXPECT_EQ(labelColor(down->changeLabel()).rgba(), 0xFFE92727u);
    EXPECT_EQ(down->changeIcon()->iconPath(), "assets/svg/send_down_icon.svg");
    test::await(LocaleSettings::setLocale(AppLocale::ar));
    settle();
    // In Arabic the percent sign changes and the digits stay as they are, on a card built before
    // the switch of language.
    EXPECT_EQ(down->changeLabel()->text(), QStringLiteral(" 25٪"));
}

TEST_F(KitTest, CounterItemCornerSitsBeyondItsCorner) {
    auto* start = put(new CounterItem({.title = QStringLiteral("S"), .value = QStringLiteral("1"),
                                       .iconPath = QStringLiteral("assets/svg/bill_icon.svg")}));
    EXPECT_EQ(start->corner()->pos(), QPoint(-15, -15));
    // The corner is a child of the box, so its position is relative to the box, and Qt clips the
    // 15 px that lie outside.
    EXPECT_EQ(start->corner()->parentWidget(), start->box());
    auto* end = put(new CounterItem({.title = QStringLiteral("S"), .value = QStringLiteral("1"),
                                     .iconPath = QStringLiteral("assets/svg/bill_icon.svg"), .cornerAtStart = false}));
    const QWidget* box = end->box();
    // QRect's bottomRight is the last pixel inside, one short of the true edge, so (1, 1) is
    // added. The corner then ends 15 px past the box on both axes, mirroring the start case.
    EXPECT_EQ(end->corner()->geometry().bottomRight() + QPoint(1, 1), QPoint(box->width() + 15, box->height() + 15));
}

TEST_F(KitTest, CategoryItemSelectedAndNot) {
    int taps = 0;
    auto* on = put(new CategoryItem({.name = QStringLiteral("Drinks"), .productCount = 4, .isSelected = true,
                                     .onTap = [&] { ++taps; }}));
    EXPECT_EQ(on->badge()->text(), "4");
    // Column 4 at half height samples the fill, and row 0 at half width samples the top border.
    // When selected, both have the same colour.
    EXPECT_EQ(rgb(on->box(), {4, on->box()->height() / 2}), rgb(0xFFEEA26D));
    EXPECT_EQ(rgb(on->box(), {on->box()->width() / 2, 0}), rgb(0xFFEEA26D));
    tap(on);
    EXPECT_EQ(taps, 1);
    auto* off = put(new CategoryItem({.name = QStringLiteral("Food"), .productCount = 12}));
    // An unselected item has no fill of its own: its inside matches a bare point of the host, and
    // only the border is drawn.
    EXPECT_EQ(rgb(off->box(), {4, off->box()->height() / 2}), rgb(host.get(), {2, 2}));
    EXPECT_EQ(rgb(off->box(), {off->box()->width() / 2, 0}), rgb(0xFFC1C2C3));
}

TEST_F(KitTest, ProductCardQuantityAndLogo) {
    auto* card = put(new ProductCardWidget({.name = QStringLiteral("Tea"), .price = 4, .quantity = 3, .width = 280}));
    EXPECT_EQ(card->quantityLabel()->text(), QStringLiteral("3×"));
    EXPECT_EQ(card->price()->logo()->tint()->rgba(), 0xFFC9804Bu);
    // A fraction stays as typed and a whole quantity gets no decimals: 2.5× here and 3× above.
    auto* real = put(new ProductCardWidget({.name = QStringLiteral("Tea"), .price = 4, .quantity = 2.5}));
    EXPECT_EQ(real->quantityLabel()->text(), QStringLiteral("2.5×"));
}

TEST_F(KitTest, ScreenDetailsCard) {
    std::vector<std::optional<DropItem>> picks;
    // The empty address is shown as a dash. typeHint is the list's placeholder, so "One" appears
    // here without being selected.
    ScreenDetailsParams p{.screenName = QStringLiteral("Cashier"), .address = {}, .typeLabel = QStringLiteral("Type"),
                          .typeItems = kItems, .typeHint = QStringLiteral("One"),
                          .onTypeChanged = [&](std::optional<DropItem> i) { picks.push_back(i); }};
    auto* card = put(new ScreenDetails(p));
    EXPECT_EQ(card->title()->text(), "Screen Details");
    EXPECT_EQ(card->addressLabel()->text(), "-");
    EXPECT_EQ(card->connectionSwitch(), nullptr);
    EXPECT_EQ(card->typeList()->combo()->placeholderText(), "One");
    card->typeList()->pick(1);
    ASSERT_EQ(picks.size(), 1u);
    // Row 1 of kItems carries value 2.
    EXPECT_EQ(picks[0]->value, 2);
    p.showConnectionSwitch = true;
    p.address = QStringLiteral("127.0.0.1");
    // A second card from the same params with the switch asked for. On this card the switch is
    // shown but cannot be used.
    auto* withSwitch = put(new ScreenDetails(p));
    ASSERT_TRUE(withSwitch->connectionSwitch());
    EXPECT_FALSE(withSwitch->connectionSwitch()->isEnabled());
    EXPECT_EQ(withSwitch->addressLabel()->text(), "127.0.0.1");
}

}  // namespace
