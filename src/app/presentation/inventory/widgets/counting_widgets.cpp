/*
 * Provides the cards, tiles, pills and painted list rows used for counting stock and showing
 * transfers. The widgets take their values at construction and put them into labels, so a changed
 * value generally means building a new widget; taps leave through the callbacks passed in. Counted
 * items can also be shown as rows of a model, whose columns the delegate reads by position, so the
 * two must change together. Widgets that get replaced go through one helper that detaches them at
 * once and deletes them later.
 */
#include "app/presentation/inventory/widgets/counting_widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextOption>
#include <QVBoxLayout>

#include "app/core/i18n/locale_settings.h"
#include "app/core/theme/app_colors.h"
#include "app/core/theme/text_styles.h"
#include "app/core/widgets/buttons/primary_button.h"
#include "app/core/widgets/kit_style.h"
#include "app/core/widgets/small_elements.h"
#include "app/core/widgets/svg_icon.h"
#include "app/core/widgets/text_fields/custom_text_form_field.h"
#include "helper/dates.h"
#include "helper/english_digits_validator.h"
#include "helper/text_forms.h"

namespace {

const QString kInventoryBoxIcon = QStringLiteral("assets/svg/sidebar/inventory_icon.svg");

// Keeps the hue and sets the opacity to 12 percent, so an icon can stand in full colour on a pale
// box of the same colour.
QColor tinted(const QColor& c) {
    QColor out = c;
    out.setAlphaF(0.12);
    return out;
}

// Writes the colour with its alpha, so that a translucent fill keeps its transparency in a style
// sheet. The first three numbers run from 0 to 255 and the last from 0 to 1: opaque red gives
// "rgba(255,0,0,1)".
QString rgba(const QColor& c) {
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg(c.red())
        .arg(c.green())
        .arg(c.blue())
        .arg(c.alphaF());
}

// A label drawn as a pill; its colours go in one rule, since a later rule
// replaces the label's own colour rule.
void paintPill(QLabel* label, const QColor& ink, const QColor& fill) {
    label->setStyleSheet(
        QStringLiteral("QLabel{color:%1;background:%2;border-radius:10px;padding:2px 10px;}")
            .arg(cssColor(ink), rgba(fill)));
    // The fixed policy holds the pill at its size hint; otherwise a layout with spare room could
    // stretch the coloured background well past the text.
    label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QLabel* startLabel(const QString& text, const TextStyle& style) {
    auto* label = styledLabel(text, style);
    alignToStart(label);
    return label;
}

}  // namespace

// The mark is added only below zero; zero and positive quantities come back as plain figures. The
// mark is invisible but is a real character of the string, so the result is meant for display and
// not for parsing back or comparing.
QString quantityInText(const Num& quantity) {
    const QString text = figureText(quantity, Figure::plain);
    return quantity < Num(0) ? QChar(0x200E) + text : text;
}

QLabel* startText(const QString& text, const TextStyle& style) {
    QLabel* label = startLabel(text, style);
    label->setWordWrap(true);
    return label;
}

// Arabic gets the Arabic locale and every other setting the English one. The locale supplies the
// month name and the AM/PM text, and may write its own digits, which are turned into ASCII
// afterwards. With AP in the pattern, h counts in twelve hours, so 15:05 shows as 3:05.
QString inventoryDateText(const QDateTime& dateTime) {
    const QLocale locale(LocaleSettings::currentLocale() == AppLocale::ar ? QLocale::Arabic
                                                                          : QLocale::English);
    return toAsciiDigits(locale.toString(dateTime, QStringLiteral("d MMM yyyy - h:mm AP")));
}

// The id is a separate argument because there is no variable to read it from when the optional is
// empty; a missing variable with id 42 gives "#42".
QString variableNameOrId(const std::optional<ProductVariableModel>& variable, qint64 id) {
    if (variable) return variable->name();
    return QStringLiteral("#") + QString::number(id);
}

// A product without variables adds nothing. Two products with 2 and 3 variables give 5 pairs, with
// the product repeated in each of its pairs, so a caller can use a pair without going back to the
// list.
QList<std::pair<ProductModel, ProductVariableModel>> productEntries(
    const QList<ProductModel>& products) {
    QList<std::pair<ProductModel, ProductVariableModel>> out;
    for (const ProductModel& product : products) {
        for (const ProductVariableModel& variable : product.vars) out.append({product, variable});
    }
    return out;
}

// The object name set here is a default that a caller may replace, as the headings do to tell
// their badges apart. The pill's style sheet has no name in its selector, so renaming doesn't cost
// it its look.
QLabel* inventoryPill(const QString& text, const QColor& ink, const QColor& fill) {
    auto* pill = styledLabel(text, TextStyles::medium12().withColor(ink));
    pill->setObjectName(QStringLiteral("inventoryPill"));
    paintPill(pill, ink, fill);
    return pill;
}

QWidget* headingWithBadge(const QString& title, qint64 count, const QString& badgeName) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(styledLabel(title, TextStyles::semiBold18().withColor(AppColors::primary)));
    auto* badge = inventoryPill(QString::number(count), AppColors::white, AppColors::primary);
    badge->setObjectName(badgeName);
    layout->addWidget(badge);
    // The stretch takes the spare width, which keeps the badge next to the title instead of at the
    // far end of the row.
    layout->addStretch(1);
    return row;
}

IconBox::IconBox(const QString& icon, const QColor& color, int box, QWidget* parent)
    : QFrame(parent) {
    setObjectName(QStringLiteral("iconBox"));
    setFixedSize(box, box);
    // The rule selects by object name, so the background stays on the box and doesn't spread to
    // the icon inside it. The name in the rule must match the one set above.
    setStyleSheet(
        QStringLiteral("#iconBox{background:%1;border-radius:8px;}").arg(rgba(tinted(color))));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new SvgLabel(icon, {18, 18}, color), 0, Qt::AlignCenter);
}

InventoryStatTile::InventoryStatTile(const QString& icon, const QString& label,
                                     const QString& value, const QColor& color, QWidget* parent)
    : QFrame(parent) {
    paintCard(this, QStringLiteral("inventoryStatTile"), AppColors::white, AppColors::borders, 10);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(10);
    row->addWidget(new IconBox(icon, color, 40));
    auto* column = new QVBoxLayout;
    column->setSpacing(0);
    value_ = startLabel(value, TextStyles::bold18().withColor(AppColors::mainText));
    value_->setObjectName(QStringLiteral("statValue"));
    column->addWidget(value_);
    column->addWidget(startLabel(label, TextStyles::regular12SubText()));
    // The stretch factor gives the texts all the width that the icon box leaves.
    row->addLayout(column, 1);
}

InventorySectionPanel::InventorySectionPanel(const QString& title, QWidget* content,
                                             std::optional<int> count, QWidget* parent)
    : QFrame(parent) {
    paintCard(this, QStringLiteral("inventorySectionPanel"), AppColors::white, AppColors::borders);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(10);
    auto* head = new QHBoxLayout;
    head->setSpacing(8);
    title_ = startLabel(title, TextStyles::semiBold16().withColor(AppColors::primary));
    head->addWidget(title_);
    // The test is for a count being given, not for its being above zero: a count of 0 still shows
    // a badge with "0", and without a count badge() stays null.
    if (count) {
        badge_ = inventoryPill(QString::number(*count), AppColors::white, AppColors::primary);
        badge_->setObjectName(QStringLiteral("sectionBadge"));
        head->addWidget(badge_);
    }
    head->addStretch(1);
    column->addLayout(head);
    // The layout makes the panel the parent of the content, which is then deleted with it. The
    // stretch of 1 hands spare height to the content and leaves the head at its natural height.
    column->addWidget(content, 1);
}

InventoryEmptyHint::InventoryEmptyHint(const QString& title, const QString& subtitle,
                                       QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("inventoryEmptyHint"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 24, 8, 24);
    column->setSpacing(6);
    // This stretch and the equal one at the end share the spare height, so the hint stands in the
    // vertical middle of whatever space it gets.
    column->addStretch(1);
    column->addWidget(new SvgLabel(QStringLiteral("assets/svg/empty_table.svg"), {56, 56},
                                   AppColors::placeholderText),
                      0, Qt::AlignHCenter);
    auto* titleLabel = styledLabel(title, TextStyles::semiBold16().withColor(AppColors::mainText));
    titleLabel->setAlignment(Qt::AlignCenter);
    titleLabel->setWordWrap(true);
    column->addWidget(titleLabel);
    auto* sub = styledLabel(subtitle, TextStyles::regular14SubText());
    sub->setAlignment(Qt::AlignCenter);
    sub->setWordWrap(true);
    column->addWidget(sub);
    column->addStretch(1);
}

// The card keeps no quantity of its own: the field works on the caller's controller, and the
// buttons only report a step, a save or a clear. The line with the current stock is text written
// once, here.
CountQuantityCard::CountQuantityCard(CountQuantityCardParams params, QWidget* parent)
    : QFrame(parent) {
    paintCard(this, QStringLiteral("countQuantityCard"), AppColors::secondaryLight2,
              AppColors::secondaryLight);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 10, 12, 12);
    column->setSpacing(8);

    auto* first = new QHBoxLayout;
    auto* name = new ElidedLabel(params.variable.name());
    name->setObjectName(QStringLiteral("countCardName"));
    styleLabel(name, TextStyles::semiBold16().withColor(AppColors::mainText));
    // With the Ignored policy the name's width hint has no say in the layout, so a long name can't
    // widen the card; it takes the room left of the close icon and is cut to it.
    name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    first->addWidget(name, 1);
    CustomIconParams close;
    close.iconPath = QStringLiteral("assets/svg/close.svg");
    close.iconColor = AppColors::subText;
    close.size = 20;
    close.onTap = params.onClear;
    auto* closeIcon = new CustomIcon(close);
    setWidgetKey(closeIcon, QStringLiteral("countCardClear"));
    clear_ = closeIcon;
    first->addWidget(closeIcon);
    column->addLayout(first);

    column->addWidget(startLabel(
        t.currentQuantity + QStringLiteral(": ") + quantityInText(params.variable.stockQuantity),
        TextStyles::regular14SubText()));

    // Both step buttons come from this one lambda and differ in icon, key and the step they
    // report, -1 or 1. The card doesn't change the field on a tap; applying the step is up to
    // onStep.
    auto stepButton = [&](const QString& icon, int step, const QString& key) {
        CustomIconParams p;
        p.iconPath = icon;
        p.iconColor = AppColors::primary;
        p.size = 24;
        // The callback is copied because the tap handler outlives this constructor, while params
        // is gone when it returns. Capturing params by reference would leave the handler with a
        // dangling reference.
        auto onStep = params.onStep;
        p.onTap = [onStep, step] {
            if (onStep) onStep(step);
        };
        auto* button = new CustomIcon(p);
        setWidgetKey(button, key);
        button->setFixedSize(48, 48);
        button->setStyleSheet(QStringLiteral("QToolButton{background:%1;border:1px solid %2;"
                                             "border-radius:10px;}")
                                  .arg(cssColor(AppColors::white), cssColor(AppColors::borders)));
        return button;
    };
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    minus_ = stepButton(QStringLiteral("assets/svg/minus_counter.svg"), -1,
                        QStringLiteral("countCardMinus"));
    row->addWidget(minus_);
    CustomTextFormFieldParams field;
    field.hint = t.newQuantity;
    // The controller is a plain pointer handed on to the field, so the caller decides what text
    // the card starts with and reads the entry from there.
    field.controller = params.quantity;
    field.keyboardType = Qt::ImhFormattedNumbersOnly;
    field.textAlign = Qt::AlignCenter;
    field.inputFormatters = {signedDecimalCharactersOnly};
    field.number = true;
    field_ = new CustomTextFormField(field);
    setWidgetKey(field_, QStringLiteral("countCardQuantity"));
    row->addWidget(field_, 1);
    plus_ = stepButton(QStringLiteral("assets/svg/plus_counter.svg"), 1,
                       QStringLiteral("countCardPlus"));
    row->addWidget(plus_);
    column->addLayout(row);

    PrimaryButtonParams save;
    save.text = t.main.save;
    save.height = 48;
    save.onTap = params.onSave;
    save_ = new PrimaryButton(save);
    setWidgetKey(save_, QStringLiteral("countCardSave"));
    column->addWidget(save_);
}

// A given quantity turns the icon box green and adds a second amount line. Zero counts as given,
// so a variable counted as 0 still shows its new quantity. Of the variable, only the id is kept
// after construction.
ProductVariableTile::ProductVariableTile(const QString& title, const ProductVariableModel& variable,
                                         std::optional<Num> quantity, bool selected,
                                         std::function<void()> onTap, QWidget* parent)
    : QFrame(parent), variableId_(variable.id), onTap_(std::move(onTap)) {
    paintCard(this, QStringLiteral("productVariableTile"),
              selected ? AppColors::primaryLight : AppColors::white,
              selected ? AppColors::primary : AppColors::borders, 10);
    setCursor(Qt::PointingHandCursor);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 8, 10, 8);
    row->setSpacing(10);
    row->addWidget(new IconBox(kInventoryBoxIcon, quantity ? AppColors::success : AppColors::primary));
    auto* names = new QVBoxLayout;
    names->setSpacing(0);
    auto* name =
        startLabel(variable.name(), TextStyles::semiBold14().withColor(AppColors::mainText));
    name->setObjectName(QStringLiteral("variableName"));
    name->setWordWrap(true);
    names->addWidget(name);
    auto* titleLabel = startLabel(title, TextStyles::regular12SubText());
    titleLabel->setObjectName(QStringLiteral("productTitle"));
    titleLabel->setWordWrap(true);
    names->addWidget(titleLabel);
    // Only the names get a stretch factor, so they take the spare width and wrap, and the amounts
    // stay at the trailing edge.
    row->addLayout(names, 1);
    auto* amounts = new QVBoxLayout;
    amounts->setSpacing(0);
    auto* stock = styledLabel(t.quantity + QStringLiteral(": ") + quantityInText(variable.stockQuantity),
                              TextStyles::medium12SubText());
    stock->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
    amounts->addWidget(stock);
    // Without a quantity the label isn't created, and newQuantityLabel() returns null.
    if (quantity) {
        newQuantity_ = styledLabel(t.newQuantity + QStringLiteral(": ") + quantityInText(*quantity),
                                   TextStyles::medium12().withColor(AppColors::success));
        newQuantity_->setObjectName(QStringLiteral("tileNewQuantity"));
        newQuantity_->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
        amounts->addWidget(newQuantity_);
    }
    row->addLayout(amounts);
}

void ProductVariableTile::mouseReleaseEvent(QMouseEvent* e) {
    // The tap counts on release and only inside the tile, so a press that is dragged off does
    // nothing. An empty callback is skipped. The callback is the last thing done, since it may
    // lead to this tile being replaced.
    if (e->button() == Qt::LeftButton && rect().contains(e->pos()) && onTap_) onTap_();
}

// The sign is put in front by hand and the figure is that of the absolute amount, so a negative
// number can't get two signs: for -3 the text is "-" followed by the figure of 3. Zero has no sign
// and neutral colours. Chip and painted row both use this function, which keeps them alike.
DifferenceLook differenceLook(const Num& difference) {
    if (difference > Num(0))
        return {QStringLiteral("+") + figureText(difference, Figure::plain), AppColors::success, AppColors::successLight};
    if (difference < Num(0))
        return {QStringLiteral("-") + figureText(-difference, Figure::plain), AppColors::danger, AppColors::dangerLight};
    return {figureText(difference, Figure::plain), AppColors::subText, AppColors::primaryLight};
}

DifferenceChip::DifferenceChip(const Num& difference, QWidget* parent) : PlainLabel(parent) {
    setObjectName(QStringLiteral("differenceChip"));
    const DifferenceLook look = differenceLook(difference);
    setText(look.text);
    styleLabel(this, TextStyles::semiBold12().withColor(look.ink));
    // The sign stays in front of the number in either language.
    setLayoutDirection(Qt::LeftToRight);
    // This comes after styleLabel because setting a style sheet replaces the whole earlier one;
    // the other way round, the pill's fill and padding could be lost.
    paintPill(this, look.ink, look.fill);
}

QString productNameHeader() {
    return t.productName;
}

// The product name is put in front by lines.model, so the columns listed here become 1 to 4, the
// numbers CountedItemDelegate reads. Adding or moving one means changing the delegate too. Headers
// are functions, so each call reads the current texts.
LinesModel* makeCountedItemsModel(std::function<const QList<InventorySessionItemModel>&()> items,
                                  QObject* parent) {
    using Item = InventorySessionItemModel;
    // This object is local, but the column functions share ownership of the source inside it, so
    // they keep working after it goes. What the source refers to must still outlive the model.
    const InventoryLines<Item> lines(std::move(items));
    return lines.model(
        {lines.column([] { return t.currentQuantity; }, Qt::AlignCenter,
                      [](const Item& i) { return QVariant(quantityInText(i.oldQuantity)); }),
         lines.column([] { return t.newQuantity; }, Qt::AlignCenter,
                      [](const Item& i) { return QVariant(quantityInText(i.newQuantity)); }),
         lines.column(
             [] { return t.difference; }, Qt::AlignCenter,
             [](const Item& i) { return QVariant(differenceLook(i.difference).text); },
             [](const Item& i, int role) -> QVariant {
                 // The colours come from the same difference as the text, as the foreground and
                 // background roles; other roles get an empty value.
                 if (role == Qt::ForegroundRole) return differenceLook(i.difference).ink;
                 if (role == Qt::BackgroundRole) return differenceLook(i.difference).fill;
                 return {};
             }),
         lines.column(
             [] { return t.status; }, Qt::AlignCenter,
             [](const Item& i) { return QVariant(i.isUploaded ? t.isUploaded : t.isNotUploaded); },
             [](const Item& i, int role) -> QVariant {
                 // The status text depends on the language, so the upload state is also given as a
                 // plain boolean under its own role, which a painter can test.
                 return role == kCountedUploadedRole ? QVariant(i.isUploaded) : QVariant();
             })},
        parent);
}

LineTileDelegate::LineTileDelegate(int tileHeight, QObject* parent)
    : QStyledItemDelegate(parent), tileHeight_(tileHeight) {}

// The width follows the option but is at least 1, so an option without a rectangle still gives a
// valid size. A tile height of 58 makes rows of 66.
QSize LineTileDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    // Each tile keeps a gap of 8 below it.
    return QSize(std::max(1, option.rect.width()), tileHeight_ + 8);
}

// Leaves out the gap at the bottom of the row: a row of 66 starting at 132 gives a tile from 132
// with height 58, and the last 8 pixels stay unpainted.
QRect LineTileDelegate::tileRect(const QRect& rowRect) const {
    return QRect(rowRect.left(), rowRect.top(), rowRect.width(), tileHeight_);
}

// Mirrors the rectangle across the card and keeps its size. In a card from x 0 to 299, a box from
// 10 to 45 moves to 0 + 299 - 45 = 254 and ends at 289, again 10 pixels from the edge.
// QRect::right() is the last pixel inside, so no extra 1 is needed.
QRect LineTileDelegate::placed(const QRect& card, const QRect& r, bool rtl) {
    return rtl ? QRect(card.left() + card.right() - r.right(), r.top(), r.width(), r.height()) : r;
}

// Draws the common frame and then lets paintTile fill it. The base class's painting isn't called,
// so selection and hover get no look here. The painter is shared by all rows, and save and restore
// keep a tile's pen, brush and font from reaching the next one.
void LineTileDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const QAbstractItemModel* model = index.model();
    if (!model) return;
    const bool rtl = option.direction == Qt::RightToLeft;
    const QRect card = tileRect(option.rect);
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    p->setPen(QPen(AppColors::borders, 1));
    p->setBrush(AppColors::white);
    // A pen of width 1 is centred on the outline; moving it in by half a pixel keeps the whole
    // border inside the tile and sharp.
    p->drawRoundedRect(QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    paintTile(p, card, *model, index.row(), rtl);
    p->restore();
}

void LineTileDelegate::paintNameOverFigures(QPainter* p, const QRect& nameRect, const QRect& figuresRect,
                                            const QString& name, const QString& figures, bool rtl) {
    // AlignAbsolute stops Qt from swapping left and right by itself in a right-to-left layout. The
    // side is already chosen from rtl, and a second swap would put the text at the wrong edge.
    const Qt::Alignment start = Qt::AlignVCenter | Qt::AlignAbsolute | (rtl ? Qt::AlignRight : Qt::AlignLeft);
    const TextStyle nameStyle = TextStyles::semiBold14().withColor(AppColors::mainText);
    const TextStyle figuresStyle = TextStyles::regular12SubText();
    p->setFont(nameStyle.font);
    p->setPen(nameStyle.color);
    p->drawText(nameRect, start, QFontMetrics(nameStyle.font).elidedText(name, Qt::ElideRight, nameRect.width()));
    p->setFont(figuresStyle.font);
    p->setPen(figuresStyle.color);
    p->drawText(figuresRect, start,
                QFontMetrics(figuresStyle.font).elidedText(figures, Qt::ElideRight, figuresRect.width()));
}

CountedItemDelegate::CountedItemDelegate(QObject* parent) : LineTileDelegate(58, parent) {}

// Places everything as if left to right, from both edges inwards: box at the start, cloud mark at
// the end, chip before the mark, and the text in what remains. Each rectangle is mirrored only
// when it is drawn, so the sums between them must use the unmirrored ones.
void CountedItemDelegate::paintTile(QPainter* p, const QRect& card, const QAbstractItemModel& model, int row,
                                    bool rtl) const {
    const QString name = model.index(row, 0).data().toString();
    const QString current = model.index(row, 1).data().toString();
    const QString fresh = model.index(row, 2).data().toString();
    const QModelIndex differenceIndex = model.index(row, 3);
    const bool uploaded = model.index(row, 4).data(kCountedUploadedRole).toBool();
    auto place = [&](QRect r) { return placed(card, r, rtl); };

    const QColor boxColor = uploaded ? AppColors::success : AppColors::warning;
    const QRect box = place(QRect(card.left() + 10, card.center().y() - 18, 36, 36));
    QColor boxFill = boxColor;
    boxFill.setAlphaF(0.12);
    p->setPen(Qt::NoPen);
    p->setBrush(boxFill);
    p->drawRoundedRect(QRectF(box), 8, 8);
    // The centre of a 36 pixel box rounds down to offset 17, so taking off 8 starts the 18 pixel
    // icon at offset 9 and leaves 9 pixels on either side.
    const QRect boxIcon(box.center().x() - 8, box.center().y() - 8, 18, 18);
    p->drawPixmap(boxIcon, tintedSvg(kInventoryBoxIcon, {18, 18}, boxColor));

    // The 1 makes up for right() being the last pixel inside. With right() at 299 the mark runs
    // from 270 to 289, which leaves a margin of 10.
    const QRect cloudLtr(card.right() - 10 - 20 + 1, card.center().y() - 10, 20, 20);
    p->drawPixmap(place(cloudLtr),
                  tintedSvg(uploaded ? QStringLiteral("assets/svg/check_circle.svg") : QStringLiteral("assets/svg/send_up_icon.svg"),
                            {20, 20}, uploaded ? AppColors::success : AppColors::placeholderText));

    const TextStyle chipStyle = TextStyles::semiBold12();
    const QString differenceText = differenceIndex.data().toString();
    const QFontMetrics chipMetrics(chipStyle.font);
    // The 20 here and the 4 below are the 10 pixel side and 2 pixel top and bottom padding of the
    // pill style, so the painted chip matches the widget one.
    const int chipWidth = chipMetrics.horizontalAdvance(differenceText) + 20;
    const int chipHeight = chipMetrics.height() + 4;
    const QRect chipLtr(cloudLtr.left() - 10 - chipWidth, card.center().y() - chipHeight / 2, chipWidth, chipHeight);
    const QRect chip = place(chipLtr);
    // No pen has been set since the icon box turned it off, so the chip is filled without an
    // outline; the pen for its text is set only after the shape is drawn.
    p->setBrush(differenceIndex.data(Qt::BackgroundRole).value<QColor>());
    p->drawRoundedRect(QRectF(chip), 10, 10);
    p->setFont(chipStyle.font);
    p->setPen(differenceIndex.data(Qt::ForegroundRole).value<QColor>());
    // Left to right as `DifferenceChip`: the sign stays in front in Arabic.
    QTextOption chipText(Qt::AlignCenter);
    chipText.setTextDirection(Qt::LeftToRight);
    p->drawText(QRectF(chip), differenceText, chipText);

    const int textLeft = card.left() + 10 + 36 + 10;
    // The width ends 10 pixels before the chip. In a tile from 0 to 299 with a chip 40 wide, the
    // chip starts at 220 and the text gets 220 - 10 - 56 = 154. A wider difference therefore
    // shortens the name.
    const QRect textLtr(textLeft, card.top() + 8, chipLtr.left() - 10 - textLeft, card.height() - 16);
    const QFontMetrics nameMetrics(TextStyles::semiBold14().font);
    const QFontMetrics amountMetrics(TextStyles::regular12SubText().font);
    const int nameHeight = nameMetrics.height();
    // Centres both lines with their gap of 2 as one block: in the 42 pixels left of a 58 pixel
    // tile, lines of 17 and 15 start (42 - 17 - 2 - 15) / 2 = 4 below the top.
    const int top = textLtr.top() + (textLtr.height() - nameHeight - 2 - amountMetrics.height()) / 2;
    const QString amounts = t.currentQuantity + QStringLiteral(": ") + current + QStringLiteral("  •  ") +
                            t.newQuantity + QStringLiteral(": ") + fresh;
    paintNameOverFigures(p, place(QRect(textLtr.left(), top, textLtr.width(), nameHeight)),
                         place(QRect(textLtr.left(), top + nameHeight + 2, textLtr.width(), amountMetrics.height())),
                         name, amounts, rtl);
}

// The state is read once, so a session that opens or closes needs a new chip.
SessionStatusChip::SessionStatusChip(bool open, QWidget* parent) : PlainLabel(parent) {
    setObjectName(QStringLiteral("sessionStatusChip"));
    const QColor ink = open ? AppColors::success : AppColors::subText;
    setText(QStringLiteral("● ") + (open ? t.sessionOpen : t.sessionClosed));
    styleLabel(this, TextStyles::medium12().withColor(ink));
    paintPill(this, ink, open ? AppColors::successLight : AppColors::primaryLight);
}

TransferStatusChip::TransferStatusChip(const StockTransferModel& transfer, QWidget* parent)
    : PlainLabel(parent) {
    setObjectName(QStringLiteral("transferStatusChip"));
    const bool draft = transfer.isDraft();
    setText(draft ? t.stockTransferDraft : t.stockTransferSubmitted);
    // The ink goes both into the label's style and into the pill's rule, since the pill's style
    // sheet replaces the earlier one and must name the colour again.
    const QColor ink = draft ? AppColors::primaryDark : AppColors::subText;
    styleLabel(this, TextStyles::medium12().withColor(ink));
    paintPill(this, ink, draft ? AppColors::linkLight : AppColors::primaryLight);
}

// Null is accepted, so callers can pass an empty place. Without a parent the widget is out of its
// old layout and no longer found among its children, and deleteLater leaves it alive until control
// is back in the event loop.
void retire(QWidget* widget) {
    if (!widget) return;
    widget->hide();
    widget->setParent(nullptr);
    widget->deleteLater();
}

WidgetSlot::WidgetSlot(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

// Null empties the slot. The new content must not be the widget already held, because that one is
// scheduled for deletion first. The layout makes the slot the new content's parent, so it is
// deleted with the slot unless replaced earlier.
void WidgetSlot::set(QWidget* content) {
    retire(content_);
    content_ = content;
    if (content_) layout()->addWidget(content_);
}

void replaceScrolled(QScrollArea* area, QWidget* content) {
    // The position must be read before the old widget is taken out, because changing the widget
    // resets the bar.
    const int scroll = area->verticalScrollBar()->value();
    // takeWidget hands the old content over to the caller; left in place, it would be deleted at
    // once by setWidget, even in the middle of its own signal.
    retire(area->takeWidget());
    content->setAutoFillBackground(false);
    area->setWidget(content);
    // The scroll bar limits the value to its range, so with shorter content the view ends up at
    // the new bottom.
    area->verticalScrollBar()->setValue(scroll);
}

QScrollArea* plainScrollArea(const QString& name) {
    auto* area = new QScrollArea;
    area->setObjectName(name);
    // The content is resized with the viewport, so wrapping texts follow its width; this matters
    // because the horizontal bar is turned off and can't bring wider content into view.
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->viewport()->setAutoFillBackground(false);
    area->setStyleSheet(QStringLiteral("QScrollArea{background:transparent;}"));
    return area;
}
