/*
 * Builds small reusable Qt widgets: tappable icons and areas, labels that cut or wrap their text,
 * caption rows, a painted card, a price with its logo and an empty-page notice. Clicks end in
 * callbacks handed in by the creator, and tapBackControl() reaches the same callbacks from outside
 * by looking for a marked widget. ElidedLabel keeps the whole text apart from the shown one, and
 * the row and underline helpers build on it. The look depends on state read at draw time, so
 * widgets redraw or refill their text when direction, language or the mobile layout changes.
 */
#include "app/core/widgets/small_elements.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QEvent>
#include <QHash>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>

#include "app/core/i18n/locale_settings.h"
#include "app/core/theme/app_colors.h"
#include "app/core/theme/text_styles.h"
#include "app/core/widgets/kit_style.h"
#include "app/core/widgets/svg_icon.h"
#include "helper/layout_tests.h"
#include "helper/text_forms.h"

CustomIcon::CustomIcon(CustomIconParams params, QWidget* parent) : QToolButton(parent) {
    setObjectName(QStringLiteral("customIcon"));
    setAutoRaise(true);
    setCursor(Qt::PointingHandCursor);
    setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; padding: 0px; }"
                                 "QToolButton:hover { background: rgba(0,0,0,10); border-radius: 4px; }"));
    connect(this, &QToolButton::clicked, this, [this] {
        // A copy runs: a screen that redraws while it runs gives new
        // parameters, which would free the one running.
        const auto onTap = params_.onTap;
        if (onTap) onTap();
    });
    setParams(std::move(params));
}

// Replaces all parameters at once, so a field left unset falls back to its default and does not
// keep the earlier value. The icon and the button get the same size (24 when none is given), which
// leaves no border around the picture.
void CustomIcon::setParams(CustomIconParams params) {
    params_ = std::move(params);
    const int size = params_.size.value_or(24);
    setIconSize({size, size});
    setFixedSize(size, size);
    setProperty("iconPath", params_.iconPath);
    render();
}

// An icon without drawnFor looks the same in both reading directions and takes the plain path. A
// directional one is drawn for the current layoutDirection(), so its picture is only right until
// that direction changes; changeEvent() then calls this again.
void CustomIcon::render() {
    const int size = params_.size.value_or(24);
    if (!params_.drawnFor) {
        setIcon(tintedSvgIcon(params_.iconPath, {size, size}, params_.iconColor));
        return;
    }
    const QPixmap pm = directionalSvg(params_.iconPath, {size, size}, params_.iconColor,
                                      layoutDirection(), *params_.drawnFor);
    QIcon icon;
    icon.addPixmap(pm, QIcon::Normal);
    // The same picture is given for the disabled state, as QIcon would otherwise derive a greyed
    // one and lose the chosen colour.
    icon.addPixmap(pm, QIcon::Disabled);
    setIcon(icon);
}

void CustomIcon::changeEvent(QEvent* e) {
    if (e->type() == QEvent::LayoutDirectionChange && params_.drawnFor) render();
    QToolButton::changeEvent(e);
}

// Adding the child to the layout makes this widget its parent and so its owner; child_ is only a
// plain pointer to it. A null child leaves an empty tap area.
CustomInkWell::CustomInkWell(std::function<void()> onTap, QWidget* child, QWidget* parent)
    : QWidget(parent), onTap_(std::move(onTap)), child_(child) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (child) layout->addWidget(child);
    setCursor(Qt::PointingHandCursor);
}

void CustomInkWell::mousePressEvent(QMouseEvent* e) {
    pressed_ = e->button() == Qt::LeftButton;
    // Accepting the press keeps it from passing on to the parent widget and makes this widget the
    // one that receives the release.
    e->accept();
}

// A tap needs a left press followed by a left release inside the widget, so dragging off before
// letting go cancels it. The answer is worked out before pressed_ is cleared, and pressed_ is
// cleared before the callback runs.
void CustomInkWell::mouseReleaseEvent(QMouseEvent* e) {
    const bool fire = pressed_ && e->button() == Qt::LeftButton &&
                      rect().contains(e->position().toPoint());
    pressed_ = false;
    // A tap may close the page that holds this widget: nothing of it is
    // touched after.
    if (fire) tap();
}

namespace {
constexpr char kBackControlMark[] = "backControl";
}  // namespace

void markBackControl(QWidget* control) { control->setProperty(kBackControlMark, true); }

// Walks the descendants of the screen and acts on the first marked one that is shown. Visibility
// is judged relative to the screen, so a control on a hidden page inside it is passed over, while
// the screen itself need not be on display.
bool tapBackControl(QWidget* screen) {
    for (QWidget* w : screen->findChildren<QWidget*>()) {
        if (!w->property(kBackControlMark).toBool() || !w->isVisibleTo(screen)) continue;
        // A disabled control still counts as found: the caller gets true and does not take the
        // screen for one without a back control.
        if (!w->isEnabled()) return true;
        // The tap may close the screen: nothing of it is touched after.
        if (auto* well = qobject_cast<CustomInkWell*>(w))
            well->tap();
        else if (auto* button = qobject_cast<QAbstractButton*>(w))
            button->click();
        return true;
    }
    return false;
}

ElidedLabel::ElidedLabel(const QString& text, QWidget* parent) : PlainLabel(parent) {
    setFullText(text);
}

void ElidedLabel::setFullText(const QString& text) {
    full_ = text;
    refit();
    updateGeometry();
}

// Measures the whole text and not the cut one. A hint taken from the cut text would shrink with
// the label, and the layout would never give it back the room when more is free.
QSize ElidedLabel::sizeHint() const {
    const QFontMetrics fm(font());
    return {fm.horizontalAdvance(full_) + 2, QLabel::sizeHint().height()};
}

// A minimum width of zero lets a layout squeeze the label below its text; refit() then cuts the
// text to what is left.
QSize ElidedLabel::minimumSizeHint() const { return {0, QLabel::minimumSizeHint().height()}; }

void ElidedLabel::resizeEvent(QResizeEvent* e) {
    QLabel::resizeEvent(e);
    refit();
}

// Must run after a change of text or width. Before the label has a width, the hint for the whole
// text is used, so nothing is cut too early. The tooltip is set only when the shown text differs
// from the full one.
void ElidedLabel::refit() {
    const QFontMetrics fm(font());
    const int w = width() > 0 ? width() : sizeHint().width();
    setText(fm.elidedText(full_, Qt::ElideRight, w));
    setToolTip(text() == full_ ? QString() : full_);
}

ElidedLabel* fittedText(const QString& text, const TextStyle& style, Qt::Alignment align) {
    auto* label = new ElidedLabel;
    styleLabel(label, style);
    // The text is set after the style because refit() measures with the label's font at that
    // moment.
    label->setFullText(text);
    label->setAlignment(align | Qt::AlignVCenter);
    return label;
}

QLabel* wrappedText(const QString& text, const TextStyle& style) {
    QLabel* label = styledLabel(text, style);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    // The ignored horizontal policy drops the width hint, and captionValueRow() reads it as the
    // sign of a value that fills the rest. Height for width lets the row grow as the text wraps
    // onto more lines.
    QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    label->setSizePolicy(policy);
    label->setToolTip(text);
    return label;
}

QWidget* captionValueRow(const QString& caption, QWidget* value, const TextStyle& captionStyle,
                         int spacing) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    QLabel* shown = styledLabel(caption, captionStyle);
    shown->setObjectName(QStringLiteral("valueRowLabel"));
    alignToStart(shown);
    layout->addWidget(shown);
    // A value that asks no width of its own (wrapped text) fills the rest;
    // any other keeps its own width at the end, as far as the rest allows.
    const bool fills = value->sizePolicy().horizontalPolicy() == QSizePolicy::Ignored;
    // An empty alignment makes the value fill its cell. With an alignment set, the layout gives it
    // no more than its hinted width and puts it at the trailing end.
    layout->addWidget(value, 1, fills ? Qt::Alignment() : Qt::AlignTrailing | Qt::AlignVCenter);
    return row;
}

TextWithUnderline::TextWithUnderline(TextWithUnderlineParams params, QWidget* parent)
    : CustomInkWell(params.onTap, new ElidedLabel(params.text), parent) {
    // The cast holds because the base constructor was given the ElidedLabel created just above,
    // and child() returns that same pointer.
    label_ = static_cast<ElidedLabel*>(child());
    label_->setAlignment(Qt::AlignCenter);
    label_->setFont(params.style.font);
    label_->setStyleSheet(QStringLiteral("color: %1; background: transparent; border: none;"
                                         " border-bottom: 1px solid %2;")
                              .arg(cssColor(params.style.color),
                                   cssColor(params.underlineColor.value_or(AppColors::primary))));
    // The text is set a second time since the label first measured it with its default font; this
    // cuts it again with the styled one.
    label_->setFullText(params.text);
}

CustomContainer::CustomContainer(CustomContainerParams params, QWidget* parent)
    : QFrame(parent), params_(std::move(params)) {
    setObjectName(QStringLiteral("customContainer"));
    auto* layout = new QVBoxLayout(this);
    const int pad = params_.padding;
    // Margin and padding add up to the child's inset: a margin of 10 and a padding of 16 place it
    // 26 px from the widget's edge. Painting removes the margin only, so the padding lies within
    // the card.
    layout->setContentsMargins(params_.margin + QMargins(pad, pad, pad, pad));
    if (params_.child) layout->addWidget(params_.child);
    if (params_.width) setFixedWidth(*params_.width);
    // radius() and hasShadow() are asked afresh in paintEvent(), so a repaint is all that a change
    // of layout needs.
    onLayoutAnswerChanged(this, [this] { update(); });
}

int CustomContainer::radius() const { return isMobileView() ? 8 : 12; }
bool CustomContainer::hasShadow() const { return !isMobileView(); }

namespace {
// Black at 5 %, blurred over 10 px, for a box of the given size; cached.
QPixmap shadowPixmap(QSize box, int radius) {
    static QHash<QString, QPixmap> cache;
    const QString key = QStringLiteral("%1x%2r%3").arg(box.width()).arg(box.height()).arg(radius);
    if (auto it = cache.constFind(key); it != cache.constEnd()) return *it;
    constexpr int blur = 10;
    QImage img(box + QSize(2 * blur, 2 * blur), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // Stacked rounded boxes growing outwards approximate the blur.
    for (int i = blur; i >= 0; --i) {
        // Nearer boxes are stronger: at i = 5 the alpha is 255 * 0.05 * 6/11 / 3, cut to 2, and at
        // i = 0 it is 4. The boxes overlap, so their alphas add up towards the card.
        const double alpha = 0.05 * (1.0 - double(i) / (blur + 1)) / 3.0;
        p.setBrush(QColor(0, 0, 0, int(255 * alpha)));
        p.drawRoundedRect(QRectF(blur - i, blur - i, box.width() + 2 * i, box.height() + 2 * i),
                          radius + i, radius + i);
    }
    p.end();
    QPixmap pm = QPixmap::fromImage(img);
    // Resizing a card makes a new key for each size it passes through, so the cache is emptied
    // once it holds more than 200 pictures.
    if (cache.size() > 200) cache.clear();
    cache.insert(key, pm);
    return pm;
}
}  // namespace

void CustomContainer::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRect box = rect().marginsRemoved(params_.margin);
    const int r = radius();
    // The picture is 10 px larger than the box on each side, which the -10 offsets undo; the +5
    // drops the shadow below the card. It is drawn first so that the card covers its middle.
    if (hasShadow()) p.drawPixmap(box.topLeft() + QPoint(-10, -10 + 5), shadowPixmap(box.size(), r));
    p.setPen(QPen(params_.borderColor.value_or(AppColors::borders), 1));
    p.setBrush(params_.color);
    // The half-pixel inset centres the 1 px border on whole pixels: a box 100 px wide is outlined
    // from 0.5 to 99.5, so the line stays sharp and inside the box.
    p.drawRoundedRect(QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5), r, r);
}

void EmptyExpanded(QBoxLayout* layout, int flex) { layout->addStretch(flex); }

PriceWithMoneyLogo::PriceWithMoneyLogo(PriceWithMoneyLogoParams params, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("priceWithMoneyLogo"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    amount_ = styledLabel(figureText(params.amount, params.kind), params.style);
    amount_->setObjectName(QStringLiteral("priceAmount"));
    logo_ = new SvgLabel(QStringLiteral("assets/svg/money_logo.svg"),
                         svgSizeForHeight(QStringLiteral("assets/svg/money_logo.svg"), params.logoSize),
                         params.logoColor.value_or(AppColors::subText));
    row->addWidget(amount_);
    row->addWidget(logo_);
    // The fixed width keeps the figure and logo together instead of spreading them over a wide
    // row.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
}

EmptyState::EmptyState(bool showImage, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("emptyState"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addSpacing(16);
    if (showImage) {
        const QString path = QStringLiteral("assets/svg/empty_table.svg");
        image_ = new SvgLabel(path, svgSizeForHeight(path, 150));
        col->addWidget(image_, 0, Qt::AlignHCenter);
        col->addSpacing(16);
    }
    // Both labels start empty; retranslate() fills them at the end of the constructor and again on
    // a language change, so it needs both to exist.
    title_ = styledLabel({}, TextStyles::bold24MainText());
    subtitle_ = styledLabel({}, TextStyles::medium14SubText());
    for (QLabel* l : {title_, subtitle_}) {
        l->setAlignment(Qt::AlignCenter);
        l->setWordWrap(true);
    }
    col->addWidget(title_);
    col->addSpacing(8);
    col->addWidget(subtitle_);
    retranslate();
}

void EmptyState::changeEvent(QEvent* e) {
    if (e->type() == QEvent::LanguageChange) retranslate();
    QWidget::changeEvent(e);
}

void EmptyState::retranslate() {
    title_->setText(t.noDataHasBeenAddedYet);
    subtitle_->setText(t.noDataYetStartAddingToBeginYourJourneyWithUs);
}

QScrollArea* transparentScrollArea(QWidget* content, const QString& name) {
    auto* area = new QScrollArea;
    if (!name.isEmpty()) area->setObjectName(name);
    // The content follows the width of the viewport. With the horizontal bar off, a content whose
    // minimum width is larger is cut at the side.
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setAutoFillBackground(false);
    area->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    // The area takes ownership of the content here, while the area itself has no parent yet and
    // belongs to the caller.
    area->setWidget(content);
    return area;
}
