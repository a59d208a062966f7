/*
 * Builds four display widgets: a product card, a selectable category, a counter with an optional
 * change figure, and the details of a screen. Their constructors create the child widgets once;
 * later changes go through small methods that reapply only what depends on the surroundings.
 * restyle() follows the mobile or desktop answer, and retranslate() follows the language. The
 * counter also watches its inner box, because its corner picture and its change line depend on
 * that box's size.
 */
#include "app/core/widgets/cards.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <algorithm>

#include "app/core/i18n/locale_settings.h"
#include "app/core/theme/app_colors.h"
#include "app/core/theme/text_styles.h"
#include "app/core/widgets/kit_style.h"
#include "app/core/widgets/plain_text.h"
#include "helper/num.h"
#include "app/core/widgets/small_elements.h"
#include "app/core/widgets/svg_icon.h"
#include "helper/app_locale.h"
#include "helper/layout_tests.h"
#include "helper/text_forms.h"

// ---- ProductCardWidget ----

QString ProductCardWidget::quantityText(const QVariant& quantity) { return valueText(quantity); }

// Puts name, price row, divider and optional footer in a column inside a white container. Fonts
// and alignment that depend on the view are left to restyle(), which runs once at the end and
// again when the layout answer changes.
ProductCardWidget::ProductCardWidget(ProductCardWidgetParams params, QWidget* parent)
    : QWidget(parent), params_(std::move(params)) {
    setObjectName(QStringLiteral("productCardWidget"));
    auto* content = new QWidget;
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    name_ = new PlainLabel(params_.name);
    name_->setAlignment(Qt::AlignCenter);
    name_->setWordWrap(true);
    col->addWidget(name_);
    col->addSpacing(8);
    flex_ = new QBoxLayout(QBoxLayout::LeftToRight);
    priceRow_ = new QHBoxLayout;
    priceRow_->setSpacing(6);
    price_ = new PriceWithMoneyLogo({.amount = params_.price,
                                     .style = params_.priceStyle.value_or(TextStyles::semiBold20SecondaryDark()),
                                     .logoColor = AppColors::secondaryDark,
                                     .logoSize = 15});
    quantity_ = styledLabel(quantityText(params_.quantity) + QStringLiteral("×"),
                            params_.quantityStyle.value_or(TextStyles::medium18SecondaryDark()));
    quantity_->setObjectName(QStringLiteral("productQuantity"));
    priceRow_->addWidget(price_);
    priceRow_->addWidget(quantity_);
    // priceRow_ must be a direct item of flex_, because restyle() sets its alignment through
    // flex_.
    flex_->addLayout(priceRow_);
    col->addLayout(flex_);
    col->addSpacing(4);
    auto* divider = new QFrame;
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background: %1;").arg(cssColor(AppColors::primaryLight)));
    col->addWidget(divider);
    // Adding the footer to the layout makes the card its parent, so it is deleted together with
    // the card.
    if (params_.footer) col->addWidget(params_.footer);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new CustomContainer({.color = AppColors::white, .child = content, .width = params_.width}));
    onLayoutAnswerChanged(this, [this] { restyle(); });
    restyle();
}

// A mobile view gets the smaller name and the price at the leading edge, which is the right one in
// a right-to-left layout. Desktop and the sizes between share the larger name and a centred price;
// the direction of flex_ is what sets those two apart.
void ProductCardWidget::restyle() {
    const bool mobile = isMobileView();
    const bool desktop = isDesktopView();
    styleLabel(name_, mobile ? TextStyles::medium14Primary() : TextStyles::semiBold16Primary());
    flex_->setDirection(desktop ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    flex_->setAlignment(priceRow_, mobile ? (Qt::AlignLeading | Qt::AlignVCenter) : Qt::AlignCenter);
}

// ---- CategoryItem ----

CategoryItem::CategoryItem(CategoryItemParams params, QWidget* parent)
    : QWidget(parent), params_(std::move(params)) {
    setObjectName(QStringLiteral("categoryItem"));
    setCursor(Qt::PointingHandCursor);
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    box_ = new QFrame;
    box_->setObjectName(QStringLiteral("categoryBox"));
    auto* row = new QHBoxLayout(box_);
    row->setContentsMargins(8, 4, 8, 4);
    row->setSpacing(8);
    name_ = new ElidedLabel(params_.name);
    badge_ = styledLabel(QString::number(params_.productCount), TextStyles::regular11MainText());
    badge_->setObjectName(QStringLiteral("categoryBadge"));
    badge_->setStyleSheet(QStringLiteral("QLabel#categoryBadge { color: %1; background: %2; border-radius: 2px;"
                                         " padding: 2px 6px; }")
                              .arg(cssColor(TextStyles::regular11MainText().color), cssColor(AppColors::secondaryLight)));
    row->addWidget(name_);
    row->addWidget(badge_);
    // The 8 px margin sits on the left in both directions.
    if (layoutDirection() == Qt::RightToLeft) outer->addWidget(box_), outer->addSpacing(8);
    else outer->addSpacing(8), outer->addWidget(box_);
    onLayoutAnswerChanged(this, [this] { restyle(); });
    restyle();
}

// Called at the end of construction and on a changed layout answer. The box keeps its 1 px border
// in both states, in the fill colour when selected, so selecting an item does not change its size.
void CategoryItem::restyle() {
    styleLabel(name_, isMobileView() ? TextStyles::medium14Primary() : TextStyles::medium16Primary());
    name_->setFullText(params_.name);
    box_->setStyleSheet(QStringLiteral("QFrame#categoryBox { background: %1; border: 1px solid %2; border-radius: 6px; }")
                            .arg(params_.isSelected ? cssColor(AppColors::secondary) : QStringLiteral("transparent"),
                                 cssColor(params_.isSelected ? AppColors::secondary : AppColors::placeholderText)));
    // A name 150 px wide keeps all of it; one of 320 px may be squeezed down to 200. Measured
    // after the font is set, since the width depends on it.
    name_->setMinimumWidth(std::min(name_->sizeHint().width(), 200));
}

// Qt sends the release to the widget that was pressed, even with the pointer elsewhere, so the
// rectangle test lets a user cancel by sliding off. The 8 px margin counts as part of the item.
void CategoryItem::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && params_.onTap) params_.onTap();
}

// ---- CounterItem ----

QString CounterItem::changeText(double percent) {
    // The leading space separates the figure from the arrow icon, as the row that holds them has
    // no spacing of its own. Arabic gets its own percent sign.
    return QLatin1Char(' ') + figureText(percent, Figure::plain) + (isArabic() ? QStringLiteral("٪") : QStringLiteral("%"));
}

// Lays out the value with its icon, the title and, when there is a change figure, the change line.
// Without one, the widgets of that line are not created, and the methods that use them return
// early.
CounterItem::CounterItem(CounterItemParams params, QWidget* parent) : QWidget(parent), params_(std::move(params)) {
    setObjectName(QStringLiteral("counterItem"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 16);
    box_ = new QFrame;
    box_->setObjectName(QStringLiteral("counterBox"));
    // The extra 25 px make room for the change line. 125 is also the base height that
    // fitChangeLine() starts from, so the two must be changed together.
    box_->setFixedHeight(params_.changePercent ? 125 : 100);
    box_->setStyleSheet(QStringLiteral("QFrame#counterBox { background: #F8F8F8; border-radius: 8px; }"));
    outer->addWidget(box_);
    // The picture is a child of the box but in no layout, so placeCorner() has to move it by hand.
    corner_ = new SvgLabel(QStringLiteral("assets/svg/CounterCornur.svg"), {60, 60}, std::nullopt, box_);
    // The layout sets the box's size after construction; the filter is how this widget hears of
    // it.
    box_->installEventFilter(this);

    auto* col = new QVBoxLayout(box_);
    col->setContentsMargins(12, 12, 12, 12);
    col->setSpacing(0);
    col->addStretch(1);
    auto* top = new QHBoxLayout;
    // A value that cannot be converted gives 0.
    const double number = params_.value.toDouble();
    if (params_.isPrice) {
        value_ = new PriceWithMoneyLogo({.amount = number,
                                         .style = TextStyles::semiBold18SecondaryDark(),
                                         .logoColor = AppColors::secondaryDark,
                                         .logoSize = 16});
    } else {
        // Rounding has to come before the cut to a whole number: truncating 2.9 by itself would
        // show 2.
        value_ = styledLabel(intText(truncateToInt(roundHalfAwayFromZero(number, 0))), TextStyles::semiBold18SecondaryDark());
    }
    value_->setObjectName(QStringLiteral("counterValue"));
    top->addWidget(value_);
    top->addStretch(1);
    auto* iconBox = new QFrame;
    iconBox->setObjectName(QStringLiteral("counterIconBox"));
    iconBox->setFixedSize(32, 32);
    // A radius of half the 32 px side turns the square into a circle.
    iconBox->setStyleSheet(QStringLiteral("QFrame#counterIconBox { background: white; border-radius: 16px; }"));
    auto* il = new QHBoxLayout(iconBox);
    il->setContentsMargins(4, 4, 4, 4);
    il->addWidget(new SvgLabel(params_.iconPath, {18, 18}, AppColors::primary), 0, Qt::AlignCenter);
    top->addWidget(iconBox);
    col->addLayout(top);
    col->addSpacing(4);
    auto* title = new ElidedLabel(params_.title);
    styleLabel(title, TextStyles::medium16Primary());
    col->addWidget(title);
    col->addSpacing(16);
    if (params_.changePercent) {
        // The change and its caption share a line while the box is wide
        // enough; a narrow box (two cards side by side on a phone) puts the
        // caption under the change rather than cut it.
        changeLine_ = new QBoxLayout(QBoxLayout::LeftToRight);
        changeLine_->setSpacing(8);
        auto* change = new QHBoxLayout;
        change->setSpacing(0);
        changeIcon_ = new SvgLabel(params_.isIncrease ? QStringLiteral("assets/svg/send_up_icon.svg")
                                                      : QStringLiteral("assets/svg/send_down_icon.svg"),
                                   {12, 12});
        // Left empty here, like the caption below; retranslate() at the end of the constructor
        // fills in both.
        change_ = styledLabel({}, TextStyles::medium14().withColor(params_.isIncrease ? AppColors::success
                                                                                    : AppColors::danger));
        change_->setObjectName(QStringLiteral("counterChange"));
        previousDay_ = styledLabel({}, TextStyles::regular14SubText());
        previousDay_->setObjectName(QStringLiteral("counterPreviousDay"));
        alignToStart(previousDay_);
        change->addWidget(changeIcon_);
        change->addWidget(change_);
        change->addStretch(1);
        changeLine_->addLayout(change);
        changeLine_->addWidget(previousDay_);
        // The spare width goes to this stretch, which keeps the change and its caption together at
        // the start of the line.
        changeLine_->addStretch(1);
        col->addLayout(changeLine_);
    }
    col->addStretch(1);
    retranslate();
}

// Without a change figure there is no text here that depends on the language. New texts have new
// widths, so the line is fitted again.
void CounterItem::retranslate() {
    if (!change_) return;
    change_->setText(changeText(*params_.changePercent));
    previousDay_->setText(t.fromThePreviousDay);
    fitChangeLine();
}

void CounterItem::fitChangeLine() {
    if (!changeLine_) return;
    // The 24 px are the layout's margins, 12 on either side. In a box 180 px wide 156 remain: an
    // icon of 12, a change of 50, a gap of 8 and a caption of 120 need 190, so the line splits; a
    // box of 240 leaves 216 and they fit.
    const int inner = box_->width() - 24;
    const int oneLine = changeIcon_->width() + change_->sizeHint().width() + changeLine_->spacing() +
                        previousDay_->sizeHint().width();
    // A box without a width has not been laid out yet, so it stays on one line.
    const bool split = box_->width() > 0 && oneLine > inner;
    const auto direction = split ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight;
    // Under the change the caption may still be wider than the box: it
    // wraps, and the box grows by the caption's lines.
    previousDay_->setWordWrap(split);
    // Measured after word wrap is switched on, because only a wrapping label grows taller as it
    // gets narrower. The width is kept at 1 or more for boxes smaller than their margins.
    const int captionHeight =
        split ? std::max(previousDay_->heightForWidth(std::max(inner, 1)), previousDay_->sizeHint().height()) : 0;
    // A caption 20 px high under the change gives 125 + 20 + 8 = 153.
    const int height = 125 + (split ? captionHeight + changeLine_->spacing() : 0);
    // setFixedHeight below resizes the box, and that resize comes back here through eventFilter();
    // a pass that finds direction and height as wanted stops at this point.
    if (changeLine_->direction() == direction && box_->height() == height) return;
    changeLine_->setDirection(direction);
    box_->setFixedHeight(height);
}

void CounterItem::changeEvent(QEvent* e) {
    if (e->type() == QEvent::LanguageChange) retranslate();
    if (e->type() == QEvent::LayoutDirectionChange) placeCorner();
    QWidget::changeEvent(e);
}

// Watches the box without swallowing its events: the base class result is returned, so the box
// still handles them itself. A change of direction moves the corner picture but leaves the line's
// fit alone.
bool CounterItem::eventFilter(QObject* watched, QEvent* event) {
    if (watched == box_ && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutDirectionChange)) {
        placeCorner();
        if (event->type() == QEvent::Resize) fitChangeLine();
    }
    return QWidget::eventFilter(watched, event);
}

// Left and right swap in a right-to-left layout while top and bottom stay. For a box of 200 by 125
// and a 60 px picture read left to right, the start corner is at (-15, -15) and the end corner at
// (155, 80).
void CounterItem::placeCorner() {
    // 15 px beyond the corner; the box clips the rest.
    const int w = box_->width(), h = box_->height(), s = corner_->width();
    const bool rtl = box_->layoutDirection() == Qt::RightToLeft;
    const int startX = rtl ? w - s + 15 : -15;
    const int endX = rtl ? -15 : w - s + 15;
    if (params_.cornerAtStart) corner_->move(startX, -15);
    else corner_->move(endX, h - s + 15);
    // The texts and the icon are siblings of the picture, so it goes to the bottom of the stack to
    // stay behind them.
    corner_->lower();
}

// ---- ScreenDetails ----

ScreenDetails::ScreenDetails(ScreenDetailsParams params, QWidget* parent) : QWidget(parent) {
    // The parameters are not stored: their texts and callbacks go straight to the child widgets.
    // Title and switch caption stay empty until retranslate() at the end.
    setObjectName(QStringLiteral("screenDetails"));
    auto* content = new QWidget;
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    title_ = new PlainLabel;
    title_->setObjectName(QStringLiteral("screenDetailsTitle"));
    col->addWidget(title_);
    col->addSpacing(8);
    auto* row = new QHBoxLayout;
    row->setSpacing(4);
    row->addWidget(new SvgLabel(QStringLiteral("assets/svg/mirroring-screen.svg"), {16, 16}, AppColors::secondaryDark));
    row->addWidget(styledLabel(params.screenName, TextStyles::medium14PrimaryDark()));
    row->addSpacing(12);
    row->addWidget(new SvgLabel(QStringLiteral("assets/svg/global-search.svg"), {16, 16}, AppColors::secondaryDark));
    // An empty address shows a dash, so the icon before it does not stand alone.
    address_ = styledLabel(params.address.isEmpty() ? QStringLiteral("-") : params.address,
                           TextStyles::medium14PrimaryDark());
    address_->setObjectName(QStringLiteral("screenAddress"));
    row->addWidget(address_);
    row->addStretch(1);
    col->addLayout(row);
    col->addSpacing(16);
    // When the switch is not wanted, neither it nor its caption nor their spacing is created,
    // which is why retranslate() tests switchText_ first.
    if (params.showConnectionSwitch) {
        auto* sw = new QHBoxLayout;
        sw->setSpacing(8);
        switch_ = new SwitchButton({.value = params.connectionEnabled, .onChanged = params.onConnectionChanged});
        switchText_ = styledLabel({}, TextStyles::medium14PrimaryDark());
        sw->addWidget(switch_);
        sw->addWidget(switchText_);
        sw->addStretch(1);
        col->addLayout(sw);
        col->addSpacing(16);
    }
    // Label, items and hint come from the caller, and retranslate() does not touch them.
    types_ = new CustomDropList({.label = params.typeLabel,
                                 .items = params.typeItems,
                                 .onChanged = params.onTypeChanged,
                                 .hint = params.typeHint});
    col->addWidget(types_);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    container_ = new CustomContainer({.color = AppColors::white, .child = content});
    outer->addWidget(container_);
    onLayoutAnswerChanged(this, [this] { restyle(); });
    // Both calls need title_ and container_ to exist, so they come after the whole tree is built.
    restyle();
    retranslate();
}

// On mobile the container is white; on wider views it takes the bg colour instead, with a larger
// and darker title.
void ScreenDetails::restyle() {
    const bool mobile = isMobileView();
    container_->setColor(mobile ? AppColors::white : AppColors::bg);
    styleLabel(title_, mobile ? TextStyles::semiBold16Primary() : TextStyles::semiBold24PrimaryDark());
}

void ScreenDetails::retranslate() {
    title_->setText(t.screenDetails);
    if (switchText_) switchText_->setText(t.enableLocalConnection);
}

// Handles the language change first, then lets the base class see the event in any case.
void ScreenDetails::changeEvent(QEvent* e) {
    if (e->type() == QEvent::LanguageChange) retranslate();
    QWidget::changeEvent(e);
}
