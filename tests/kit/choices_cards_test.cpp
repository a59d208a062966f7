#include <QComboBox>
#include <QLabel>
#include <QRadioButton>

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

const QList<DropItem> kItems{{"One", 1}, {"Two", 2}, {"Three", 3}};

TEST_F(KitTest, DropListOutlineArrowAndHint) {
    auto* drop = put(new CustomDropList({.items = kItems}));
    EXPECT_EQ(drop->combo()->placeholderText(), "Select");
    EXPECT_EQ(drop->arrow()->tint()->rgba(), 0xFFC1C2C3u);
    drop->combo()->clearFocus();  // the window gave it the first focus
    settle();
    EXPECT_EQ(rgb(drop->outline(), {0, 24}), rgb(0xFFC1C2C3));
    EXPECT_EQ(drop->outline()->height(), 48);
    drop->combo()->setFocus();
    settle();
    EXPECT_EQ(rgb(drop->outline(), {0, 24}), rgb(0xFF122E3E));
    test::await(LocaleSettings::setLocale(AppLocale::ar));
    settle();
    EXPECT_EQ(drop->combo()->placeholderText(), QStringLiteral("أختر"));

    auto* accented = put(new CustomDropList({.items = kItems, .accentColor = AppColors::secondaryDark}));
    EXPECT_EQ(accented->arrow()->tint()->rgba(), AppColors::secondaryDark.rgba());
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
    drop->pick(2);
    ASSERT_EQ(picks.size(), 1u);
    EXPECT_EQ(picks[0], (DropItem{"Three", 3}));
    p.selectedValue = 2;
    drop->setParams(p);
    EXPECT_EQ(drop->combo()->currentText(), "Two");
    EXPECT_EQ(picks.size(), 1u);  // a rebuild reports nothing
}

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
    SwitchButtonParams p{.value = false, .onChanged = [&](bool v) { changes.push_back(v); }};
    auto* sw = put(new SwitchButton(p));
    EXPECT_EQ(sw->trackColor().rgba(), 0xFFC1C2C3u);
    EXPECT_EQ(sw->thumbColor().rgba(), 0xFF122E3Eu);
    tap(sw);
    EXPECT_TRUE(sw->value());
    EXPECT_EQ(changes, std::vector<bool>{true});
    EXPECT_EQ(sw->trackColor().rgba(), 0xFFF3A538u);
    EXPECT_EQ(sw->thumbColor().rgba(), 0xFFFFFFFFu);
    EXPECT_EQ(rgb(sw, {sw->width() / 2, sw->height() / 2}), rgb(0xFFF3A538));
    sw->setParams(p);  // same caller value: the toggle stays
    EXPECT_TRUE(sw->value());
    p.value = true;
    sw->setParams(p);
    p.value = false;
    sw->setParams(p);
    EXPECT_FALSE(sw->value());

    auto* inert = put(new SwitchButton({.value = true}));
    tap(inert);
    EXPECT_TRUE(inert->value());
    EXPECT_FALSE(inert->isEnabled());
}

// ---- cards ----

TEST_F(KitTest, CounterItemValues) {
    auto* plain = put(new CounterItem({.title = QStringLiteral("Sales"), .value = QStringLiteral("12.6"),
                                       .iconPath = QStringLiteral("assets/svg/bill_icon.svg")}));
    EXPECT_EQ(qobject_cast<QLabel*>(plain->valueWidget())->text(), "13");
    EXPECT_EQ(plain->box()->height(), 100);
    EXPECT_EQ(plain->changeLabel(), nullptr);
    auto* price = put(new CounterItem({.title = QStringLiteral("Sales"), .value = QStringLiteral("12.6"),
                                       .isPrice = true, .iconPath = QStringLiteral("assets/svg/bill_icon.svg")}));
    auto* amount = qobject_cast<PriceWithMoneyLogo*>(price->valueWidget());
    ASSERT_TRUE(amount);
    EXPECT_EQ(amount->amountLabel()->text(), "12.60");
}

TEST_F(KitTest, CounterItemChangeLine) {
    auto* up = put(new CounterItem({.title = QStringLiteral("Sales"), .value = QStringLiteral("1"),
                                    .iconPath = QStringLiteral("assets/svg/bill_icon.svg"),
                                    .changePercent = 12.5, .isIncrease = true}));
    EXPECT_EQ(up->box()->height(), 125);
    EXPECT_EQ(up->changeIcon()->iconPath(), "assets/svg/send_up_icon.svg");
    EXPECT_EQ(up->changeLabel()->text(), " 12.5%");
    EXPECT_EQ(labelColor(up->changeLabel()).rgba(), 0xFF10B981u);
    auto* down = put(new CounterItem({.title = QStringLiteral("Sales"), .value = QStringLiteral("1"),
                                      .iconPath = QStringLiteral("assets/svg/bill_icon.svg"),
                                      .changePercent = 25.0, .isIncrease = false}));
    EXPECT_EQ(down->changeLabel()->text(), " 25.0%");
    EXPECT_EQ(labelColor(down->changeLabel()).rgba(), 0xFFE92727u);
    EXPECT_EQ(down->changeIcon()->iconPath(), "assets/svg/send_down_icon.svg");
    test::await(LocaleSettings::setLocale(AppLocale::ar));
    settle();
    EXPECT_EQ(down->changeLabel()->text(), QStringLiteral(" 25.0٪"));
}

TEST_F(KitTest, CounterItemCornerSitsBeyondItsCorner) {
    auto* start = put(new CounterItem({.title = QStringLiteral("S"), .value = QStringLiteral("1"),
                                       .iconPath = QStringLiteral("assets/svg/bill_icon.svg")}));
    EXPECT_EQ(start->corner()->pos(), QPoint(-15, -15));
    EXPECT_EQ(start->corner()->parentWidget(), start->box());
    auto* end = put(new CounterItem({.title = QStringLiteral("S"), .value = QStringLiteral("1"),
                                     .iconPath = QStringLiteral("assets/svg/bill_icon.svg"), .cornerAtStart = false}));
    const QWidget* box = end->box();
    EXPECT_EQ(end->corner()->geometry().bottomRight() + QPoint(1, 1), QPoint(box->width() + 15, box->height() + 15));
}

TEST_F(KitTest, CategoryItemSelectedAndNot) {
    int taps = 0;
    auto* on = put(new CategoryItem({.name = QStringLiteral("Drinks"), .productCount = 4, .isSelected = true,
                                     .onTap = [&] { ++taps; }}));
    EXPECT_EQ(on->badge()->text(), "4");
    EXPECT_EQ(rgb(on->box(), {4, on->box()->height() / 2}), rgb(0xFFEEA26D));
    EXPECT_EQ(rgb(on->box(), {on->box()->width() / 2, 0}), rgb(0xFFEEA26D));
    tap(on);
    EXPECT_EQ(taps, 1);
    auto* off = put(new CategoryItem({.name = QStringLiteral("Food"), .productCount = 12}));
    EXPECT_EQ(rgb(off->box(), {4, off->box()->height() / 2}), rgb(host.get(), {2, 2}));
    EXPECT_EQ(rgb(off->box(), {off->box()->width() / 2, 0}), rgb(0xFFC1C2C3));
}

TEST_F(KitTest, ProductCardQuantityAndLogo) {
    auto* card = put(new ProductCardWidget({.name = QStringLiteral("Tea"), .price = 4, .quantity = 3, .width = 280}));
    EXPECT_EQ(card->quantityLabel()->text(), QStringLiteral("3×"));
    EXPECT_EQ(card->price()->logo()->tint()->rgba(), 0xFFC9804Bu);
    auto* real = put(new ProductCardWidget({.name = QStringLiteral("Tea"), .price = 4, .quantity = 2.5}));
    EXPECT_EQ(real->quantityLabel()->text(), QStringLiteral("2.5×"));
}

TEST_F(KitTest, ScreenDetailsCard) {
    std::vector<std::optional<DropItem>> picks;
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
    EXPECT_EQ(picks[0]->value, 2);
    p.showConnectionSwitch = true;
    p.address = QStringLiteral("127.0.0.1");
    auto* withSwitch = put(new ScreenDetails(p));
    ASSERT_TRUE(withSwitch->connectionSwitch());
    EXPECT_FALSE(withSwitch->connectionSwitch()->isEnabled());
    EXPECT_EQ(withSwitch->addressLabel()->text(), "127.0.0.1");
}

}  // namespace
