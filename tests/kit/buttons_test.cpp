/*
 * Checks the shared small widgets: buttons, icons, shimmer boxes, containers, price texts and
 * empty states. A test usually puts a widget into the fixture's host window, then reads its parts
 * or samples its drawn pixels, and sends taps where behaviour matters. Warnings are read from the
 * fixture's list of toasts. Tables of cases drive the tap and price tests.
 */
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "app/core/theme/app_colors.h"
#include "app/core/theme/text_styles.h"
#include "app/core/widgets/buttons/primary_button.h"
#include "app/core/widgets/circular_progress.h"
#include "app/core/widgets/plain_text.h"
#include "app/core/widgets/shimmer/shimmer_box.h"
#include "app/core/widgets/small_elements.h"
#include "app/core/widgets/svg_icon.h"
#include "kit_test_support.h"
#include "support/render_checks.h"
#include "support/test_helpers.h"

namespace {
using kit::KitTest;
using kit::labelColor;

const QString kSave = QStringLiteral("assets/svg/save_icon.svg");

// A point inside the fill, away from the label, the icons and the border.
QPoint fillPoint(QWidget* b) { return {6, b->height() / 2}; }

// With no width asked for, the button takes the whole width of its host.
TEST_F(KitTest, DefaultPrimaryButtonLooks) {
    auto* b = put(new PrimaryButton({.text = QStringLiteral("Go"), .onTap = [] {}}));
    EXPECT_EQ(b->height(), 48);
    EXPECT_EQ(b->width(), host->width());
    EXPECT_EQ(rgb(b, fillPoint(b)), rgb(0xFF122E3E));
    EXPECT_EQ(labelColor(b->label()).rgba(), 0xFFFFFFFFu);
    EXPECT_EQ(b->label()->font().pixelSize(), 16);
    EXPECT_EQ(b->label()->font().weight(), QFont::Medium);
    // Radius 8: the very corner shows what lies behind.
    EXPECT_NE(rgb(b, {0, 0}), rgb(0xFF122E3E));
}

TEST_F(KitTest, DisabledButtonGreysFillLabelAndIconsButKeepsCallerStyleColour) {
    auto* b = put(new PrimaryButton({.text = QStringLiteral("Go"), .onTap = [] {}, .isDisabled = true,
                                     .leadingIcon = kSave, .trailingIcon = kSave}));
    EXPECT_EQ(rgb(b, fillPoint(b)), rgb(0xFFC1C2C3));
    // The middle of the top edge lies on the border, clear of the rounded corners, so this samples
    // the border's colour and not the fill's.
    EXPECT_EQ(rgb(b, {b->width() / 2, 0}), rgb(0xFFC1C2C3));  // border
    EXPECT_EQ(labelColor(b->label()).rgba(), 0xFF5A5D61u);
    EXPECT_EQ(b->leadingIconLabel()->tint()->rgba(), 0xFF5A5D61u);
    EXPECT_EQ(b->trailingIconLabel()->tint()->rgba(), 0xFF5A5D61u);

    // An explicit text style outranks the disabled grey for the label only; the icon beside it
    // still turns grey.
    b->setParams({.text = QStringLiteral("Go"), .textStyle = TextStyles::medium16Danger(), .onTap = [] {},
                  .isDisabled = true, .leadingIcon = kSave});
    EXPECT_EQ(labelColor(b->label()).rgba(), AppColors::danger.rgba());
    EXPECT_EQ(b->leadingIconLabel()->tint()->rgba(), 0xFF5A5D61u);
}

// The label and icon are hidden rather than removed while busy, so setLoading(false) can bring the
// label back in place. The spinner's size is compared with a separately made indicator of size 12
// instead of a fixed number.
TEST_F(KitTest, BusyButtonShowsOnlyTheSpinnerInTheLabelColour) {
    auto* b = put(new PrimaryButton({.text = QStringLiteral("Go"), .textColor = AppColors::secondary,
                                     .onTap = [] {}, .isLoading = true, .leadingIcon = kSave}));
    EXPECT_TRUE(b->spinner()->isVisible());
    EXPECT_EQ(b->spinner()->sizeHint(), CircularProgress(AppColors::secondary, 12).sizeHint());
    EXPECT_FALSE(b->label()->isVisible());
    EXPECT_FALSE(b->leadingIconLabel()->isVisible());
    b->setLoading(false);
    EXPECT_FALSE(b->spinner()->isVisible());
    EXPECT_TRUE(b->label()->isVisible());
}

// What one tap should do in a given state: calls is how often onTap runs, and warned says whether
// a toast appears.
struct TapCase {
    bool loading;
    bool disabled;
    int calls;
    bool warned;
};
class PrimaryButtonTap : public KitTest, public ::testing::WithParamInterface<TapCase> {};

TEST_P(PrimaryButtonTap, FollowsTheTapOrder) {
    const auto& c = GetParam();
    int calls = 0;
    auto* b = put(new PrimaryButton(
        {.text = QStringLiteral("Go"), .onTap = [&] { ++calls; }, .isDisabled = c.disabled, .isLoading = c.loading}));
    tap(b);
    EXPECT_EQ(calls, c.calls);
    // Asserted, not just expected, because the first toast is read next.
    ASSERT_EQ(toasts.size(), c.warned ? 1u : 0u);
    if (c.warned) {
        EXPECT_EQ(toasts[0].kind, ToastKind::warning);
        EXPECT_EQ(toasts[0].text, "Please wait for processing");
    }
    // Enter acts like a tap.
    b->setFocus();
    QTest::keyClick(b, Qt::Key_Return);
    // The counter runs on from the tap, so a free button goes from 1 to 2 and a blocked one stays
    // at 0.
    EXPECT_EQ(calls, 2 * c.calls);
}

// All four state pairs. Busy is decided before disabled: a button that is both warns, while one
// that is only disabled stays silent.
INSTANTIATE_TEST_SUITE_P(States, PrimaryButtonTap,
                         ::testing::Values(TapCase{true, true, 0, true}, TapCase{true, false, 0, true},
                                           TapCase{false, true, 0, false}, TapCase{false, false, 1, false}));

// A label longer than the width asked for widens the button; squeezed below
// it, the label wraps and the button grows taller. Busy or not, the button
// keeps its size, and the whole label shows.
TEST_F(KitTest, ButtonFitsItsWholeLabel) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* longer = new PrimaryButton({.text = QStringLiteral("Partial Return of the Invoice"),
                                      .width = 180,
                                      .onTap = [] {},
                                      .leadingIcon = kSave});
    auto* shorter = new PrimaryButton({.text = QStringLiteral("Go"), .width = 180, .onTap = [] {}});
    layout->addWidget(longer);
    layout->addWidget(shorter);
    // The stretch takes up the spare width, so each button shows its own preferred width rather
    // than a share of the row.
    layout->addStretch(1);
    put(row);
    EXPECT_GT(longer->width(), 180);
    EXPECT_EQ(longer->height(), 48);
    EXPECT_EQ(shorter->size(), QSize(180, 48));
    EXPECT_EQ(test::clippedButtonLabels(row), QStringList());

    // Remembered as the reference for two checks: going busy must not change it, and squeezing the
    // row must make the button narrower.
    const QSize wide = longer->size();
    longer->setLoading(true);
    settle();
    EXPECT_EQ(longer->size(), wide);
    longer->setLoading(false);

    // Leaves room for exactly two buttons of 180 and the gap between them. The spacing is read
    // from the layout because it depends on the style.
    row->setFixedWidth(2 * 180 + layout->spacing());
    // Wrapping comes with a later layout pass, so the new height is polled for rather than read at
    // once.
    ASSERT_TRUE(test::waitUntil([&] { return longer->height() > 48; }));
    EXPECT_LT(longer->width(), wide.width());
    EXPECT_EQ(test::clippedButtonLabels(row), QStringList());
}

// The check over the screens' pictures finds a label its button cuts: the
// kit's own (a size forced on it) and a plain Qt button's.
TEST_F(KitTest, ClippedButtonLabelsAreFound) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    auto* kitButton = new PrimaryButton({.text = QStringLiteral("Return the Full Invoice")});
    // Far too narrow for the text. Fixing the size overrides the button's own growth, which would
    // otherwise make room for the label.
    kitButton->setFixedSize(60, 48);
    auto* qtButton = new QPushButton(QStringLiteral("Return the Full Invoice"));
    qtButton->setFixedWidth(60);
    // The counterexample: its label fits, so the check must not report it, and two findings remain
    // out of three buttons.
    auto* fits = new QPushButton(QStringLiteral("Go"));
    for (QWidget* w : {static_cast<QWidget*>(kitButton), static_cast<QWidget*>(qtButton),
                       static_cast<QWidget*>(fits)})
        layout->addWidget(w);
    put(row);
    const QStringList clipped = test::clippedButtonLabels(row);
    ASSERT_EQ(clipped.size(), 2) << clipped.join(u'\n').toStdString();
    EXPECT_TRUE(clipped[0].contains(QStringLiteral("primaryButtonLabel")))
        << clipped[0].toStdString();
    EXPECT_TRUE(clipped[1].startsWith(QStringLiteral("QPushButton"))) << clipped[1].toStdString();
}

TEST_F(KitTest, SecondaryAndOutlinedVariantsFillInTheirDefaults) {
    auto* s = put(new SecondaryButton({.text = QStringLiteral("Print"), .leadingIcon = kSave}));
    EXPECT_EQ(rgb(s, fillPoint(s)), rgb(0xFFE7EAEC));
    EXPECT_EQ(labelColor(s->label()).rgba(), 0xFF122E3Eu);
    EXPECT_EQ(s->leadingIconLabel()->tint()->rgba(), 0xFF122E3Eu);

    auto* o = put(new PrimaryButtonOutlined({.text = QStringLiteral("Close")}));
    // The outlined button has no fill of its own, so its inside must match the host's background,
    // sampled near the corner.
    EXPECT_EQ(rgb(o, fillPoint(o)), rgb(host.get(), {2, 2}));
    EXPECT_EQ(rgb(o, {o->width() / 2, 0}), rgb(0xFF122E3E));
    EXPECT_EQ(labelColor(o->label()).rgba(), 0xFF122E3Eu);
    tap(o);  // no onTap: nothing happens, nothing breaks
    EXPECT_TRUE(toasts.empty());
}

TEST_F(KitTest, CustomIconIsTintedAndCallsOnTap) {
    int taps = 0;
    auto* icon = put(new CustomIcon({.onTap = [&] { ++taps; }, .iconPath = kSave, .iconColor = AppColors::danger}));
    EXPECT_EQ(icon->size(), QSize(24, 24));
    tap(icon);
    EXPECT_EQ(taps, 1);
    // Every drawn pixel of the icon is the tint.
    const QImage img = tintedSvg(kSave, {24, 24}, AppColors::danger, 1).toImage();
    // Only fully opaque pixels are compared, since the smoothed edges are partly transparent. The
    // count keeps an empty picture from passing because the loop found nothing to check.
    int drawn = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixelColor(x, y).alpha() == 255) {
                ++drawn;
                EXPECT_EQ(img.pixelColor(x, y).rgb(), AppColors::danger.rgb());
            }
    EXPECT_GT(drawn, 0);
}

// The default radius is a quarter of the height: 14 / 4 = 3.5, 24 / 4 = 6 and 32 / 4 = 8. A given
// radius replaces it, as the box of height 32 with radius 2 shows.
TEST_F(KitTest, ShimmerRadiusFollowsHeightUnlessGiven) {
    EXPECT_DOUBLE_EQ(ShimmerBox({.height = 14}).radius(), 3.5);
    EXPECT_DOUBLE_EQ(ShimmerBox({.height = 24}).radius(), 6);
    EXPECT_DOUBLE_EQ(ShimmerBox({.height = 32}).radius(), 8);
    EXPECT_DOUBLE_EQ(ShimmerBox({.height = 32, .borderRadius = 2}).radius(), 2);
    EXPECT_EQ(ShimmerBox::kPeriodMs, 1500);
    // The phase repeats every period: 2250 ms is one full 1500 plus 750, and 750 / 1500 = 0.5.
    EXPECT_DOUBLE_EQ(ShimmerBox::phaseAt(1500 + 750), 0.5);
}

TEST_F(KitTest, ContainerIsFlatOnMobileAndShadowedElsewhere) {
    auto* c = put(new CustomContainer({.color = Qt::white,
                                       .child = new PlainLabel(QStringLiteral("x")),
                                       .margin = QMargins(0, 0, 0, 12)}));
    // The margin lies inside the widget and adds to the padding of 16, so the bottom becomes 16 +
    // 12 = 28.
    EXPECT_EQ(c->layout()->contentsMargins(), QMargins(16, 16, 16, 28));
    EXPECT_EQ(c->radius(), 12);
    EXPECT_TRUE(c->hasShadow());
    // The painted box ends 12 pixels above the widget's bottom edge; 3 pixels further down is in
    // the margin, where the shadow must show.
    const QPoint belowBox(c->width() / 2, c->height() - 12 + 3);
    EXPECT_NE(rgb(c, belowBox), rgb(host.get(), {2, 2}));
    EXPECT_EQ(rgb(c, {c->width() / 2, 0}), rgb(0xFFEBEBEC));  // border

    // The same container has to adapt when the window shrinks, without being created again.
    resizeWindow({400, 800});
    EXPECT_EQ(c->radius(), 8);
    EXPECT_FALSE(c->hasShadow());
}

struct PriceCase {
    double amount;
    const char* text;
};
class PriceText : public KitTest, public ::testing::WithParamInterface<PriceCase> {};

// A whole amount is written without decimals, and others get two: 12 gives 12, while 12.5 gives
// 12.50. A negative amount keeps its sign in front.
TEST_P(PriceText, UsesTheMoneyRule) {
    auto* p = put(new PriceWithMoneyLogo({.amount = GetParam().amount, .style = TextStyles::medium14Primary()}));
    EXPECT_EQ(p->amountLabel()->text(), GetParam().text);
    EXPECT_EQ(p->logo()->iconPath(), "assets/svg/money_logo.svg");
    EXPECT_EQ(p->logo()->height(), 15);
}
INSTANTIATE_TEST_SUITE_P(Amounts, PriceText,
                         ::testing::Values(PriceCase{12, "12"}, PriceCase{12.5, "12.50"}, PriceCase{-2.25, "-2.25"}));

TEST_F(KitTest, MoneyLogoFollowsTheAmountInReadingOrder) {
    auto* p = put(new PriceWithMoneyLogo({.amount = 12, .style = TextStyles::medium14Primary()}));
    EXPECT_LT(p->amountLabel()->x(), p->logo()->x());
    // Switching to Arabic mirrors the row that is already shown, so the logo moves to the left of
    // the amount once the layout has settled.
    test::await(LocaleSettings::setLocale(AppLocale::ar));
    settle();
    EXPECT_GT(p->amountLabel()->x(), p->logo()->x());
}

// The flag decides whether a picture exists at all: without it image() is null, not merely hidden.
TEST_F(KitTest, EmptyStateTextsAndOptionalPicture) {
    auto* e = put(new EmptyState(false));
    EXPECT_EQ(e->title()->text(), "No data has been added yet");
    EXPECT_EQ(e->subtitle()->text(), "No data yet. Start adding to begin your journey with us!");
    EXPECT_EQ(e->image(), nullptr);
    auto* withImage = put(new EmptyState(true));
    ASSERT_TRUE(withImage->image());
    EXPECT_EQ(withImage->image()->height(), 150);
}

TEST_F(KitTest, TextWithUnderlineCallsOnTapAndElides) {
    int taps = 0;
    // Two hundred wide letters cannot fit into 120 pixels. The label's own text must then end in
    // the ellipsis character, and the shortened text must still react to a tap.
    auto* t = new TextWithUnderline(
        {.text = QString(200, QLatin1Char('w')), .style = TextStyles::medium14Primary(), .onTap = [&] { ++taps; }});
    t->setFixedWidth(120);
    put(t);
    tap(t);
    EXPECT_EQ(taps, 1);
    EXPECT_TRUE(t->label()->text().endsWith(QChar(0x2026)));
}

}  // namespace
