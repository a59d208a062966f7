/*
 * Builds the headers, search bar and small rows shared by desktop and mobile document screens.
 * Each constructor turns a parameter set into a finished layout, and taps leave through callbacks
 * or a signal, so no screen logic sits here. Widgets holding translated text remember the state
 * behind it (the filter flag, the uploaded flag) and rebuild that text on a language change. Texts
 * passed in by the caller are shown as given and are not translated again.
 */
#include "app/core/widgets/headers.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "app/core/i18n/locale_settings.h"
#include "app/core/theme/app_colors.h"
#include "app/core/theme/text_styles.h"
#include "app/core/widgets/buttons/primary_button.h"
#include "app/core/widgets/kit_style.h"
#include "app/core/widgets/small_elements.h"
#include "app/core/widgets/svg_icon.h"
#include "app/core/widgets/table/table_elements.h"
#include "app/core/widgets/text_fields/custom_text_form_field.h"
#include "helper/layout_tests.h"

// ---- MainScreenDesktopHeader ----

MainScreenDesktopHeader::MainScreenDesktopHeader(MainScreenDesktopHeaderParams params, QWidget* parent)
    : QWidget(parent), margin_(params.margin) {
    setObjectName(QStringLiteral("mainScreenDesktopHeader"));
    auto* row = new QHBoxLayout(this);
    // Room below for the shadow comes from the caller's margin.
    row->setContentsMargins(margin_ + QMargins(16, 16, 16, 16));
    row->setSpacing(16);
    // Without showBack the arrow is never made and back_ stays null, so callers of backArrow()
    // must allow for that.
    if (params.showBack) {
        auto* arrow = new SvgLabel(QStringLiteral("assets/svg/arrow-back.svg"), {24, 24});
        // Drawn pointing left; it points right in a right-to-left layout.
        arrow->setDirectional(Qt::LeftToRight);
        back_ = new CustomInkWell(
            [this] { emit backRequested(); },
            arrow);
        back_->setObjectName(QStringLiteral("headerBack"));
        markBackControl(back_);
        back_->setFixedSize(24, 24);
        row->addWidget(back_);
    }
    title_ = styledLabel(params.title, TextStyles::bold24Primary());
    title_->setObjectName(QStringLiteral("headerTitle"));
    row->addWidget(title_);
    row->addStretch(1);
    // Actions follow the stretch, in list order, at the end of the row. The layout makes them
    // children of this header, which then owns them.
    for (QWidget* action : params.actions) row->addWidget(action);
}

void MainScreenDesktopHeader::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The layout adds this same margin to its 16 px padding, so the two must stay in step: a left
    // margin of 20 puts the box at 20 and its content at 36.
    const QRect box = rect().marginsRemoved(margin_);
    // A 5 % shadow 5 px below, within the margin the caller leaves.
    for (int i = 1; i <= 5; ++i)
        p.fillRect(box.adjusted(0, i, 0, i), QColor(0, 0, 0, int(255 * 0.05 * (6 - i) / 6)));
    // The white box comes last to hide the strips where they overlap it. Below it the shadow
    // fades: the first row lies under all five strips (alpha 10, 8, 6, 4 and 2), the fifth only
    // under the last one (alpha 2).
    p.fillRect(box, AppColors::white);
}

// ---- SearchBarMainScreenDesktop ----

SearchBarMainScreenDesktop::SearchBarMainScreenDesktop(SearchBarMainScreenDesktopParams params, QWidget* parent)
    : QWidget(parent), params_(std::move(params)) {
    setObjectName(QStringLiteral("searchBarMainScreenDesktop"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    CustomTextFormFieldParams f;
    f.hint = params_.hint;
    f.controller = params_.controller;
    f.prefixIcon = QStringLiteral("assets/svg/search-icon.svg");
    f.hintStyle = isMobileView() ? TextStyles::medium12SubText() : TextStyles::medium18SubText();
    f.borderSide = BorderSide{AppColors::placeholderText, 1};
    field_ = new CustomTextFormField(f);
    row->addWidget(field_, 1);
    if (params_.showFilter) {
        PrimaryButtonParams b;
        b.width = 127;
        b.height = 48;
        b.leadingIcon = QStringLiteral("assets/svg/filter-search.svg");
        // The lambda holds its own copy of the callback, so it does not depend on this widget's
        // params_. An empty callback makes the tap do nothing.
        auto onFilter = params_.onFilter;
        b.onTap = [onFilter] {
            if (onFilter) onFilter();
        };
        filter_ = new PrimaryButton(b);
        filter_->setObjectName(QStringLiteral("primaryButton"));
        row->addWidget(filter_, 0, Qt::AlignTop);
        // Text and colours are set only in restyleFilter(), so the new button needs this call to
        // get its label and its initial active state.
        restyleFilter();
    }
}

void SearchBarMainScreenDesktop::setFilterActive(bool active) {
    // The flag is stored even when there is no filter button; restyleFilter() then returns early.
    params_.isFilterActive = active;
    restyleFilter();
}

void SearchBarMainScreenDesktop::restyleFilter() {
    if (!filter_) return;
    // Starts from the button's current parameters and changes only the label and colours, so the
    // size, icon and tap callback survive setParams(). Active means white on primary; inactive
    // means grey text on white with a placeholder-coloured border.
    auto b = filter_->params();
    const bool on = params_.isFilterActive;
    b.text = t.filter;
    b.backgroundColor = on ? AppColors::primary : AppColors::white;
    b.textColor = on ? AppColors::white : AppColors::subText;
    b.borderColor = on ? AppColors::primary : AppColors::placeholderText;
    b.leadingIconColor = on ? AppColors::white : AppColors::subText;
    filter_->setParams(b);
}

void SearchBarMainScreenDesktop::changeEvent(QEvent* e) {
    if (e->type() == QEvent::LanguageChange) restyleFilter();
    QWidget::changeEvent(e);
}

// ---- InvoicesResultHeader ----

InvoicesResultHeader::InvoicesResultHeader(const QString& number, bool isUploaded, QWidget* trailing, QWidget* parent)
    : QWidget(parent), uploaded_(isUploaded) {
    setObjectName(QStringLiteral("invoicesResultHeader"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto* avatar = new QFrame;
    avatar->setObjectName(QStringLiteral("resultAvatar"));
    avatar->setFixedSize(40, 40);
    avatar->setStyleSheet(QStringLiteral("QFrame#resultAvatar { background: %1; border-radius: 20px; }")
                              .arg(cssColor(AppColors::primaryLight)));
    auto* al = new QHBoxLayout(avatar);
    al->setContentsMargins(0, 0, 0, 0);
    al->addWidget(new SvgLabel(QStringLiteral("assets/svg/bill_icon.svg"), {20, 20}), 0, Qt::AlignCenter);
    row->addWidget(avatar);
    row->addWidget(styledLabel(number, TextStyles::medium14Primary()));
    row->addStretch(1);
    pill_ = uploadStatusPill(isUploaded, QStringLiteral("10px"));
    row->addWidget(pill_);
    // The trailing widget is optional; null leaves the pill as the last item.
    if (trailing) row->addWidget(trailing);
}

void InvoicesResultHeader::changeEvent(QEvent* e) {
    // Only the wording depends on the language, so the pill is kept and given the text for the
    // stored flag.
    if (e->type() == QEvent::LanguageChange) pill_->setText(uploaded_ ? t.isUploaded : t.isNotUploaded);
    QWidget::changeEvent(e);
}

// ---- InvoiceDateItem / InvoiceNumberItem ----

namespace {
// Fills the owner with an icon and a label that takes the remaining width. The label is returned
// so that a caller can adjust it further, as InvoiceDateItem does.
QLabel* iconThenText(QWidget* owner, const QString& icon, QSize iconSize, const QString& text,
                     const TextStyle& style, Qt::Alignment align) {
    auto* row = new QHBoxLayout(owner);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    row->addWidget(new SvgLabel(icon, iconSize, AppColors::secondaryDark));
    // A long number gives way to what shares its line, whole in the tooltip.
    QLabel* label = fittedText(text, style, align);
    // Only a leading alignment follows the layout direction. The number item passes an absolute
    // right alignment, which skips this and stays right in both directions.
    if (align == Qt::AlignLeading) alignToStart(label);
    row->addWidget(label, 1);
    return label;
}
}  // namespace

InvoiceDateItem::InvoiceDateItem(const QString& date, const TextStyle& style, int iconSize, QWidget* parent)
    : QWidget(parent) {
    const QString icon = QStringLiteral("assets/svg/calender_icon.svg");
    // The returned label gets a minimum width of the measured date plus 2 px, so a date 70 px wide
    // reserves 72.
    QLabel* label = iconThenText(this, icon, svgSizeForHeight(icon, iconSize), date, style, Qt::AlignLeading);
    // A date is short and always read whole: a long number beside it gives
    // way, never the date.
    label->setMinimumWidth(QFontMetrics(label->font()).horizontalAdvance(date) + 2);
}

InvoiceNumberItem::InvoiceNumberItem(const QString& number, std::optional<TextStyle> style, int iconSize,
                                     QWidget* parent)
    : QWidget(parent) {
    // With no style given, the number falls back to medium14Primary.
    iconThenText(this, QStringLiteral("assets/svg/bill_icon.svg"), {iconSize, iconSize}, number,
                 style.value_or(TextStyles::medium14Primary()), Qt::AlignRight | Qt::AlignAbsolute);
}

// ---- MobileInvoiceActionButtons ----

MobileInvoiceActionButtons::MobileInvoiceActionButtons(MobileInvoiceActionButtonsParams params, QWidget* parent)
    : QFrame(parent) {
    setObjectName(QStringLiteral("mobileInvoiceActionButtons"));
    setStyleSheet(QStringLiteral("QFrame#mobileInvoiceActionButtons { background: white; }"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(8, 8, 8, 8);
    // Automatic spacing is off, so the gaps are the explicit ones below: 12 px between the
    // buttons, and 12 px plus the 8 px margin, 20 in all, under the second.
    col->setSpacing(0);
    PrimaryButtonParams a;
    a.text = params.primaryText;
    a.textStyle = TextStyles::medium14White();
    a.backgroundColor = AppColors::primary;
    a.leadingIcon = params.primaryIcon;
    a.leadingIconColor = AppColors::white;
    a.onTap = params.onPrimary;
    primary_ = new PrimaryButton(a);
    PrimaryButtonParams b;
    b.text = params.secondaryText;
    b.textStyle = TextStyles::medium14();
    b.backgroundColor = AppColors::white;
    b.borderColor = AppColors::primary;
    b.leadingIcon = params.secondaryIcon;
    b.leadingIconColor = AppColors::primary;
    b.onTap = params.onSecondary;
    secondary_ = new PrimaryButton(b);
    col->addWidget(primary_);
    col->addSpacing(12);
    col->addWidget(secondary_);
    col->addSpacing(12);
}

// ---- OverviewItem ----

OverviewItem::OverviewItem(OverviewItemParams params, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("overviewItem"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    row->addWidget(new SvgLabel(params.iconPath, svgSizeForHeight(params.iconPath, 20),
                                params.iconColor.value_or(AppColors::subText)));
    row->addWidget(styledLabel(params.label, TextStyles::regular12Primary()));
    row->addStretch(1);
    bool ok = false;
    const double amount = params.value.toDouble(&ok);
    if (params.isPrice && ok) {
        value_ = new PriceWithMoneyLogo({.amount = amount,
                                         .style = TextStyles::medium14Primary(),
                                         .logoColor = AppColors::primary,
                                         .logoSize = 15});
    } else {
        value_ = styledLabel(params.value, TextStyles::medium14Primary());
    }
    row->addWidget(value_);
}
