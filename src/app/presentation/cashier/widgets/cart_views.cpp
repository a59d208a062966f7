/*
 * Shows the selected cart as a list of cards with totals below, and turns clicks on a card into
 * cart edits or the move to checkout. The cubit owns the data: the lines model reads its selected
 * cart on demand, and the delegate paints a whole card from the model's cells. Painting and hit
 * testing share the same rectangle functions, which work left to right and mirror the result last.
 * An edit passes from the view through CartLineActions, which checks the bounds, to the cubit; the
 * cubit's line signals then update the model, while its general change signal refreshes the
 * totals.
 */
#include "app/presentation/cashier/widgets/redraw.h"
#include "app/presentation/cashier/widgets/cart_views.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QMouseEvent>
#include <QPersistentModelIndex>
#include <QVBoxLayout>

#include "app/core/i18n/locale_settings.h"
#include "app/core/theme/app_colors.h"
#include "app/core/theme/text_styles.h"
#include "app/core/utils/toasts.h"
#include "app/core/widgets/buttons/primary_button.h"
#include "app/core/widgets/dialogs/kit_dialogs.h"
#include "app/presentation/common/widgets/invoice_price_type_selector.h"
#include "app/core/widgets/kit_style.h"
#include "app/core/widgets/small_elements.h"
#include "app/core/widgets/svg_icon.h"
#include "app/models/local_setting_model.h"
#include "app/presentation/cashier/controller/cashier_cubit.h"
#include "app/presentation/cashier/widgets/products_grid_view.h"
#include "app/presentation/samples/ui/sample_screens.h"
#include "app/repository/config_repository.h"
#include "app/navigation/ui/navigation.h"
#include "helper/async.h"
#include "helper/logging.h"
#include "helper/text_forms.h"

namespace {

// In px. The bottom row starts 45 px below the card's top (8 + 24 + 6 + 1 + 6), which leaves the
// other 45 px for the counter and the delete icon.
constexpr int kCartCardHeight = 90;
// The gap is part of the row but not of the card: sizeHint adds it and the card rectangles leave
// it out, so a click in it hits no part.
constexpr int kCartCardGap = 8;
constexpr int kCartCardInset = 10;
constexpr int kCartCounterButton = 24;

const QString& cartMoneyLogoPath() {
    static const QString path = QStringLiteral("assets/svg/money_logo.svg");
    return path;
}

// Never narrower than a round button: a text 7 px wide gives max(24, 21) = 24, one of 20 px gives
// 34. Painting and hit testing both depend on this width, so it must come from the font the value
// is drawn with.
int cartCounterValueWidth(const QString& quantity) {
    // The bordered value label: its text, 6 px padding each side and the border.
    return std::max(kCartCounterButton, QFontMetrics(TextStyles::medium14SecondaryDark().font).horizontalAdvance(quantity) + 14);
}

// Every part laid out left to right; the right-to-left form mirrors them.
QRect cartPartLeftToRight(const QRect& card, CartLinePart part, const QString& quantity) {
    const int topRow = card.top() + 8;
    const int bottomRow = topRow + 24 + 6 + 1 + 6;  // the top row, its gap, the divider and a gap
    // QRect::right() is the last pixel inside, hence the + 1. On a card with left 0 and width 300
    // the icon starts at 299 - 10 - 22 + 1 = 268 and ends at 289, which leaves the 10 px inset.
    const QRect remove(card.right() - kCartCardInset - 22 + 1, bottomRow + 7, 22, 22);
    const int counterWidth = cart_paint::counterWidth(quantity);
    // Placed backwards from the delete icon, so a longer quantity moves the counter's left edge
    // and the icon stays where it is.
    const QRect counter(remove.left() - 6 - counterWidth, bottomRow, counterWidth, cart_paint::kCounterHeight);
    switch (part) {
    case CartLinePart::additions: {
        // The 4 px widen the clickable area beyond the text; paint() centres the words in it.
        const int w = QFontMetrics(TextStyles::regular12Primary().font).horizontalAdvance(t.additions) + 4;
        return QRect(card.right() - kCartCardInset - w + 1, topRow, w, 24);
    }
    case CartLinePart::plus:
    case CartLinePart::value:
    case CartLinePart::minus:
        return cart_paint::counterPart(counter, part, quantity);
    case CartLinePart::remove:
        return remove;
    }
    return {};
}

// Reflects a rectangle about the card's vertical middle and keeps its size. On a card spanning 0
// to 299, a part at 268 to 289 moves to 10 to 31. A second pass would undo the first, so each
// rectangle must be mirrored exactly once.
QRect cartMirrored(const QRect& card, const QRect& r, bool rtl) {
    if (!rtl) return r;
    return QRect(card.left() + card.right() - r.right(), r.top(), r.width(), r.height());
}

// Made on first use rather than at program start, because a QPixmap needs the application object;
// after that the rows share the one picture.
const QPixmap& cartLinePicture() {
    static const QPixmap picture = productPlaceholderPixmap({24, 24});
    return picture;
}

}  // namespace

namespace cart_paint {

// Must add up to the same steps counterPart() takes. With the smallest value label it is 6 + 24 +
// 8 + 24 + 8 + 24 + 6 = 100.
int counterWidth(const QString& quantity) {
    return 6 + kCartCounterButton + 8 + cartCounterValueWidth(quantity) + 8 + kCartCounterButton + 6;
}

// Expects the pill unmirrored. For a pill starting at 162 with a 24 px value, plus starts at 168,
// the value at 200 and minus at 232, ending at 255 with 6 px left before the pill's edge.
QRect counterPart(const QRect& pill, CartLinePart part, const QString& quantity) {
    const int y = pill.top() + 6;
    const QRect plus(pill.left() + 6, y, kCartCounterButton, kCartCounterButton);
    const QRect value(plus.right() + 1 + 8, y, cartCounterValueWidth(quantity), kCartCounterButton);
    const QRect minus(value.right() + 1 + 8, y, kCartCounterButton, kCartCounterButton);
    switch (part) {
    case CartLinePart::plus:
        return plus;
    case CartLinePart::value:
        return value;
    case CartLinePart::minus:
        return minus;
    default:
        // The other parts lie outside the counter; an empty rectangle contains no point, so it can
        // never be hit.
        return {};
    }
}

QRect mirrored(const QRect& box, const QRect& r, bool rtl) { return cartMirrored(box, r, rtl); }

// Takes the pill in left-to-right coordinates and mirrors each piece about `box`, not about the
// pill. A caller that mirrored the pill beforehand would have it flipped twice.
void paintCounter(QPainter* p, const QRect& pill, const QString& quantity, const QRect& box, bool rtl) {
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    p->setPen(Qt::NoPen);
    p->setBrush(AppColors::secondaryLight2);
    p->drawRoundedRect(QRectF(cartMirrored(box, pill, rtl)), 18, 18);
    auto roundButton = [&](const QRect& r, const QColor& fill, const QString& icon) {
        p->setPen(Qt::NoPen);
        p->setBrush(fill);
        p->drawEllipse(QRectF(r));
        // The 2 px inset leaves 20 x 20 of the 24 px button, the size the icon is rendered at, so
        // it is drawn without scaling.
        p->drawPixmap(r.adjusted(2, 2, -2, -2), tintedSvg(icon, {20, 20}, AppColors::white));
    };
    roundButton(cartMirrored(box, counterPart(pill, CartLinePart::plus, quantity), rtl), AppColors::secondaryDark,
                QStringLiteral("assets/svg/plus_counter.svg"));
    roundButton(cartMirrored(box, counterPart(pill, CartLinePart::minus, quantity), rtl), AppColors::secondaryLight,
                QStringLiteral("assets/svg/minus_counter.svg"));
    const TextStyle valueStyle = TextStyles::medium14SecondaryDark();
    const QRect value = cartMirrored(box, counterPart(pill, CartLinePart::value, quantity), rtl);
    p->setPen(QPen(AppColors::secondaryDark, 1));
    p->setBrush(Qt::NoBrush);
    // A 1 px pen is centred on its path; the half-pixel inset puts the border on whole pixels
    // inside the rectangle, so it stays sharp and is not cut off.
    p->drawRoundedRect(QRectF(value).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    p->setFont(valueStyle.font);
    p->setPen(valueStyle.color);
    p->drawText(value, Qt::AlignCenter, quantity);
    p->restore();
}

// The room paintAmount() takes: the text, a 4 px gap and the logo at 15 px height. The two must
// change together.
int amountWidth(const QString& amount, const TextStyle& style) {
    return QFontMetrics(style.font).horizontalAdvance(amount) + 4 + svgSizeForHeight(cartMoneyLogoPath(), 15).width();
}

// Only the left, top and height of `at` count; the width is measured from the text, and the logo
// follows to the right of it, so a caller must leave room for amountWidth(). `at` is expected
// unmirrored.
void paintAmount(QPainter* p, const QRect& at, const QString& amount, const TextStyle& style, const QRect& box,
                 bool rtl) {
    // The amount then the logo in reading order.
    const QSize logoSize = svgSizeForHeight(cartMoneyLogoPath(), 15);
    const int width = QFontMetrics(style.font).horizontalAdvance(amount);
    const QRect amountLtr(at.left(), at.top(), width, at.height());
    const QRect logoLtr(amountLtr.right() + 1 + 4, at.center().y() - logoSize.height() / 2, logoSize.width(),
                        logoSize.height());
    p->save();
    p->setFont(style.font);
    p->setPen(style.color);
    p->drawText(cartMirrored(box, amountLtr, rtl), Qt::AlignCenter, amount);
    p->drawPixmap(cartMirrored(box, logoLtr, rtl), tintedSvg(cartMoneyLogoPath(), logoSize, AppColors::subText));
    p->restore();
}

}  // namespace cart_paint

CartLineDelegate::CartLineDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

// A row is 98 px, the card and its gap. The width is held at 1 or more so that a view not yet laid
// out does not get an empty size.
QSize CartLineDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    return QSize(std::max(1, option.rect.width()), kCartCardHeight + kCartCardGap);
}

// `row` is the full row of the view, gap included, and is cut to the card exactly as paint() does;
// if the two differed, clicks would miss what is drawn.
QRect CartLineDelegate::partRect(const QRect& row, CartLinePart part, const QString& quantity,
                                 Qt::LayoutDirection direction) {
    const QRect card(row.left(), row.top(), row.width(), kCartCardHeight);
    return cartMirrored(card, cartPartLeftToRight(card, part, quantity), direction == Qt::RightToLeft);
}

// One call paints the whole card whichever column `index` names: columns 0, 1 and 2 are read as
// name, unit price and quantity, so a model used with this delegate must begin with these three in
// that order.
void CartLineDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const QAbstractItemModel* model = index.model();
    if (!model) return;
    const QString name = model->index(index.row(), 0).data().toString();
    const QString price = model->index(index.row(), 1).data().toString();
    const QString quantity = model->index(index.row(), 2).data().toString();
    const bool rtl = option.direction == Qt::RightToLeft;
    const QRect card(option.rect.left(), option.rect.top(), option.rect.width(), kCartCardHeight);
    auto place = [&](const QRect& r) { return cartMirrored(card, r, rtl); };
    // The side is already chosen from the direction here; without AlignAbsolute Qt would swap left
    // and right again in a right-to-left painter.
    const Qt::Alignment start = Qt::AlignVCenter | Qt::AlignAbsolute | (rtl ? Qt::AlignRight : Qt::AlignLeft);

    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    p->setPen(Qt::NoPen);
    p->setBrush(AppColors::white);
    p->drawRoundedRect(QRectF(card), 12, 12);

    // Top row: picture, name, the additions link at the end.
    const int topRow = card.top() + 8;
    const QRect picture = place(QRect(card.left() + kCartCardInset, topRow, 24, 24));
    p->drawPixmap(picture, cartLinePicture());
    const QRect additionsLtr = cartPartLeftToRight(card, CartLinePart::additions, quantity);
    // The name gets what the picture and the link leave, with 6 px on both sides. On a 300 px card
    // at 0 with a link starting at 240, it runs from 40 for 240 - 6 - 40 = 194 px; longer names
    // are elided.
    const QRect nameLtr(card.left() + kCartCardInset + 24 + 6, topRow, additionsLtr.left() - 6 - (card.left() + kCartCardInset + 30), 24);
    const QFont nameFont = TextStyles::medium14().font;
    p->setFont(nameFont);
    p->setPen(TextStyles::medium14().color);
    p->drawText(place(nameLtr), start, QFontMetrics(nameFont).elidedText(name, Qt::ElideRight, nameLtr.width()));
    const TextStyle linkStyle = TextStyles::regular12Primary();
    const QRect additions = place(additionsLtr);
    p->setFont(linkStyle.font);
    p->setPen(linkStyle.color);
    const QFontMetrics linkMetrics(linkStyle.font);
    const int linkTextWidth = linkMetrics.horizontalAdvance(t.additions);
    // Shrinks the 24 px high click area to the text itself, so the underline drawn below it is as
    // wide as the words and sits right under them.
    const QRect linkText(additions.center().x() - linkTextWidth / 2, additions.center().y() - linkMetrics.height() / 2,
                         linkTextWidth, linkMetrics.height());
    p->drawText(linkText, Qt::AlignCenter, t.additions);
    p->fillRect(QRect(linkText.left(), linkText.bottom() + 1, linkText.width(), 1), AppColors::primary);

    // The divider between the rows.
    p->fillRect(QRect(card.left() + kCartCardInset, topRow + 24 + 6, card.width() - 2 * kCartCardInset, 1), AppColors::borders);

    // Bottom row: the unit price chip, the counter, the delete icon.
    const int bottomRow = topRow + 24 + 6 + 1 + 6;
    const TextStyle priceStyle = TextStyles::medium14();
    const QFontMetrics priceMetrics(priceStyle.font);
    const QSize logoSize = svgSizeForHeight(cartMoneyLogoPath(), 15);
    const int priceWidth = priceMetrics.horizontalAdvance(price);
    // Padding, price, gap, logo, padding. The 4 px gap has to match the one in paintAmount(), or
    // the logo would sit off its place in the chip.
    const int chipWidth = 8 + priceWidth + 4 + logoSize.width() + 8;
    const QRect chipLtr(card.left() + kCartCardInset, bottomRow + 5, chipWidth, 26);
    p->setPen(QPen(AppColors::borders, 1));
    p->setBrush(Qt::NoBrush);
    p->drawRoundedRect(QRectF(place(chipLtr)).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    // Left-to-right coordinates go in together with the card, because paintAmount() mirrors them
    // itself. The width passed covers the price only; the logo is drawn beyond it, inside the
    // chip.
    cart_paint::paintAmount(p, QRect(chipLtr.left() + 8, chipLtr.top(), priceWidth, chipLtr.height()), price,
                            priceStyle, card, rtl);

    const QRect plusLtr = cartPartLeftToRight(card, CartLinePart::plus, quantity);
    // The plus button sits 6 px inside the pill, so stepping back 6 px from it recovers the pill's
    // left edge.
    cart_paint::paintCounter(p, QRect(plusLtr.left() - 6, bottomRow, cart_paint::counterWidth(quantity),
                                      cart_paint::kCounterHeight),
                             quantity, card, rtl);

    const QRect remove = place(cartPartLeftToRight(card, CartLinePart::remove, quantity));
    p->drawPixmap(remove, tintedSvg(QStringLiteral("assets/svg/delete_icon.svg"), remove.size(), AppColors::danger));
    p->restore();
}

// Builds one LineColumn for each entry of `shown`, in that order. The position in `shown` becomes
// the column number, on which the fixed indexes in CartLineDelegate::paint() and CartLinesView
// rely.
LinesModel* makeCartLinesModel(std::shared_ptr<CashierCubit> cubit, QObject* parent, const QList<CartColumn>& shown) {
    // The columns read the controller's selected cart at paint time; the
    // controller tells the model line by line what changed.
    std::weak_ptr<CashierCubit> weak = cubit;
    // Looked up afresh on each call, since the pointer leads into the cart's item list and is good
    // only until that list changes. It is null when the controller is gone, no cart is selected or
    // the row is out of range, and the callbacks then answer with an empty value.
    auto line = [weak](int row) -> const CashierCartItem* {
        auto c = weak.lock();
        if (!c || !c->selectedCart() || row < 0 || row >= c->selectedCart()->items.size()) return nullptr;
        return &c->selectedCart()->items[row];
    };
    // `line` is taken by reference here because this lambda runs only inside the function; the
    // column callbacks copy it, since they live on in the model after the return.
    auto column = [&line](CartColumn kind) -> LineColumn {
        switch (kind) {
        case CartColumn::barcode:
            return {.header = [] { return t.barcode; },
                    .display = [line](int row) -> QVariant {
                        const CashierCartItem* l = line(row);
                        return l ? QVariant(l->product.barcode) : QVariant();
                    },
                    // Lighter than the name beside it.
                    .extra = [](int, int role) -> QVariant {
                        return role == Qt::FontRole ? QVariant(TextStyles::regular14().font) : QVariant();
                    }};
        case CartColumn::name:
            return {.header = [] { return t.productName; },
                    .display = [line](int row) -> QVariant {
                        const CashierCartItem* l = line(row);
                        return l ? QVariant(l->name()) : QVariant();
                    }};
        case CartColumn::unitPrice:
            return {.header = [] { return t.unitPrice; },
                    .alignment = Qt::AlignCenter,
                    .display = [line](int row) -> QVariant {
                        const CashierCartItem* l = line(row);
                        if (!l) return {};
                        double unit = 0;
                        // A line without a price type shows zero, and price() is not called for
                        // it.
                        if (l->priceTypeKey) unit = l->price().totalPrice;
                        return toPrice(unit);
                    }};
        case CartColumn::quantity:
            return {.header = [] { return t.quantity; },
                    .alignment = Qt::AlignCenter,
                    .display = [line](int row) -> QVariant {
                        const CashierCartItem* l = line(row);
                        return l ? QVariant(figureText(Num(l->quantity), Figure::plain)) : QVariant();
                    },
                    .edit = [line](int row) -> QVariant {
                        // The bare number, apart from the formatted display text:
                        // CartLineActions::quantityOf() reads this role and converts it to an
                        // integer.
                        const CashierCartItem* l = line(row);
                        return l ? QVariant(l->quantity) : QVariant();
                    },
                    .extra = [line](int row, int role) -> QVariant {
                        const CashierCartItem* l = line(row);
                        // Only the quantity column answers the limit role, so CartLineActions has
                        // to be given that column's number for both the quantity and its limit.
                        if (!l || role != CartLineDelegate::kLimitRole) return {};
                        return cashier_ui::stockLimit(l->variable);
                    }};
        case CartColumn::total:
            return {.header = [] { return t.total; },
                    .alignment = Qt::AlignCenter,
                    .display = [line](int row) -> QVariant {
                        const CashierCartItem* l = line(row);
                        return l ? QVariant(toPrice(l->total())) : QVariant();
                    }};
        case CartColumn::remove:
            // Only the delete icon: no header, no text.
            return {.header = [] { return QString(); }, .width = 64};
        }
        return {};
    };
    QList<LineColumn> columns;
    for (CartColumn kind : shown) columns.append(column(kind));
    return new LinesModel(std::move(columns),
                          [weak] {
                              // Without a controller or a selected cart the list is simply empty.
                              auto c = weak.lock();
                              return c && c->selectedCart() ? int(c->selectedCart()->items.size()) : 0;
                          },
                          parent);
}

CartLineActions::CartLineActions(QWidget* owner, LinesModel* model, int quantityColumn,
                                 std::shared_ptr<CashierCubit> cubit)
    : owner_(owner), model_(model), quantityColumn_(quantityColumn), cubit_(std::move(cubit)) {}

// Without a model the count is 0, so the row checks of plus, minus, applyTyped and remove turn
// every row away.
int CartLineActions::count() const { return model_ ? model_->rowCount() : 0; }

// Does not check the row itself: for a row outside the model the result would be 0, which looks
// like a quantity. The callers check first.
qint64 CartLineActions::quantityOf(int row) const {
    return model_->index(row, quantityColumn_).data(Qt::EditRole).toLongLong();
}

qint64 CartLineActions::limitOf(int row) const {
    return model_->index(row, quantityColumn_).data(CartLineDelegate::kLimitRole).toLongLong();
}

namespace {

void warnCartLineAbove(qint64 limit) {
    setWarningMassage(t.quantityCannotBeGreaterThan + QLatin1Char(' ') + QString::number(limit));
}

}  // namespace

// Steps stay within the bounds, as the quantity counter's do.
void CartLineActions::plus(int row) {
    if (row < 0 || row >= count()) return;
    const qint64 next = quantityOf(row) + 1;
    // The limit itself is allowed: with a limit of 5, a step from 4 sets 5, while a step from 5
    // only warns and leaves the line as it is.
    if (next <= limitOf(row)) {
        cubit_->updateCartItemQuantity(row, next);
    } else {
        warnCartLineAbove(limitOf(row));
    }
}

void CartLineActions::minus(int row) {
    if (row < 0 || row >= count()) return;
    const qint64 next = quantityOf(row) - 1;
    // Stepping down never removes a line: at 1 the next value would be 0, so a warning comes
    // instead, and remove() is the way to drop it.
    if (next >= 1) {
        cubit_->updateCartItemQuantity(row, next);
    } else {
        setWarningMassage(t.quantityCannotBeLessThan + QLatin1Char(' ') + QString::number(1));
    }
}

// Both bounds are checked on the Num before it is narrowed, so an oversized entry is refused
// before the conversion to qint64. The conversion drops a fraction: 2.5 with a limit of 3 sets 2,
// while 0.5 is refused as less than one.
void CartLineActions::applyTyped(int row, Num n) {
    if (row < 0 || row >= count()) return;
    if (n < Num(1)) {
        setWarningMassage(t.quantityCannotBeLessThanOne);
    } else if (n <= Num(limitOf(row))) {
        cubit_->updateCartItemQuantity(row, qint64(n.toDouble()));
    } else {
        warnCartLineAbove(limitOf(row));
    }
}

void CartLineActions::openKeypad(int row) {
    if (!owner_ || !model_) return;
    // The line, not its row number: a line removed meanwhile takes nothing.
    QPersistentModelIndex line(model_->index(row, 0));
    // A copy of these actions: the keypad may answer after its opener is gone.
    CartLineActions self = *this;
    KeyboardNumber::show(owner_, [self, line](Num n) mutable {
        // The row is asked for when the number arrives: a line opened at row 3 that has since
        // moved to row 2 is changed at row 2. A row that was out of range from the start gives an
        // invalid index, and the number is dropped.
        if (self.owner_ && self.model_ && line.isValid()) self.applyTyped(line.row(), n);
    });
}

void CartLineActions::remove(int row) {
    if (row < 0 || row >= count()) return;
    // The model is not touched here; the card goes when the cubit's cartLineRemoved reaches the
    // model through followCartLineNotices().
    cubit_->removeCartItem(row);
}

// Joins the cubit's line signals to the model. The single-line connections end with the model,
// whereas `reset` is tied to `context`, which should therefore be the object whose members the
// callback uses.
void followCartLineNotices(CashierCubit* cubit, LinesModel* model, QObject* context, std::function<void()> reset) {
    QObject::connect(cubit, &CashierCubit::cartLineInserted, model, [model](int row) { model->inserted(row); });
    QObject::connect(cubit, &CashierCubit::cartLineChanged, model, &LinesModel::changed);
    QObject::connect(cubit, &CashierCubit::cartLineRemoved, model, &LinesModel::removed);
    QObject::connect(cubit, &CashierCubit::cartLinesReset, context, std::move(reset));
}

// Tells whether the part was handled. The additions link is not a cart edit and returns false,
// which leaves it to the owning view.
bool CartLineActions::act(int row, CartLinePart part) {
    switch (part) {
    case CartLinePart::plus:
        plus(row);
        return true;
    case CartLinePart::value:
        openKeypad(row);
        return true;
    case CartLinePart::minus:
        minus(row);
        return true;
    case CartLinePart::remove:
        remove(row);
        return true;
    case CartLinePart::additions:
        break;
    }
    return false;
}

// The 2 is the quantity's column, the same one the delegate and partRect() read.
CartLinesView::CartLinesView(LinesModel* model, std::shared_ptr<CashierCubit> cubit, QWidget* parent)
    : LinesCardView(model, new CartLineDelegate, parent), model_(model), actions_(this, model, 2, std::move(cubit)) {
    setObjectName(QStringLiteral("cartLines"));
    // The old list's 12 px margin around the cards.
    setViewportMargins(12, 12, 12, 12);
}

int CartLinesView::count() const { return model_->rowCount(); }

QRect CartLinesView::partRect(int row, CartLinePart part) const {
    const QModelIndex index = model_->index(row, 0);
    if (!index.isValid()) return {};
    // The quantity text is needed as well as the row, because a wider number shifts the counter's
    // parts; this is the text the card is painted with.
    return CartLineDelegate::partRect(visualRect(index), part, model_->index(row, 2).data().toString(),
                                      layoutDirection());
}

// `row` is set as soon as the point is on a row, even if no part is hit, and is left alone
// otherwise, so callers should go by the returned value.
std::optional<CartLinePart> CartLinesView::partAt(const QPoint& pos, int* row) const {
    const QModelIndex index = indexAt(pos);
    if (!index.isValid()) return std::nullopt;
    *row = index.row();
    // The parts do not overlap, so the order of the checks does not affect the answer.
    for (CartLinePart part : {CartLinePart::additions, CartLinePart::plus, CartLinePart::value, CartLinePart::minus,
                              CartLinePart::remove}) {
        if (partRect(index.row(), part).contains(pos)) return part;
    }
    return std::nullopt;
}

void CartLinesView::mouseReleaseEvent(QMouseEvent* e) {
    // The base class handles the release first, while the clicked line is still there; the action
    // below may remove it.
    LinesCardView::mouseReleaseEvent(e);
    if (e->button() != Qt::LeftButton) return;
    int row = -1;
    const std::optional<CartLinePart> part = partAt(e->position().toPoint(), &row);
    if (!part) return;
    // Handled here because act() does nothing for this part.
    if (*part == CartLinePart::additions)
        openLineAdditions(row);
    else
        actions_.act(row, *part);
}

void CartLinesView::mouseMoveEvent(QMouseEvent* e) {
    LinesCardView::mouseMoveEvent(e);
    int row = -1;
    viewport()->setCursor(partAt(e->position().toPoint(), &row) ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void CartLinesView::plus(int row) { actions_.plus(row); }

void CartLinesView::minus(int row) { actions_.minus(row); }

void CartLinesView::applyTyped(int row, Num n) { actions_.applyTyped(row, n); }

void CartLinesView::openKeypad(int row) { actions_.openKeypad(row); }

void CartLinesView::remove(int row) { actions_.remove(row); }

void CartLinesView::openLineAdditions(int) {
    // The link's own confirmation comes before the sample view opens.
    setSuccessMassage(QStringLiteral("Opened"));
    openAdditions(this);
}

CartInvoicePriceTypeSelector::CartInvoicePriceTypeSelector(std::shared_ptr<CashierCubit> cubit,
                                                           QWidget* parent)
    : QWidget(parent), cubit_(std::move(cubit)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    std::weak_ptr<CashierCubit> weak = cubit_;
    selector_ = new InvoicePriceTypeSelector(
        {cubit_->effectivePriceTypeKey(), [weak](const QString& key) {
             // The selector may keep this callback longer than the controller lives, so it holds
             // the controller weakly and ignores a choice made after closing.
             if (auto c = weak.lock(); c && !c->isClosed()) c->updateCartPriceType(key);
         }});
    layout->addWidget(selector_);
    connect(cubit_.get(), &Cubit::changed, this, &CartInvoicePriceTypeSelector::refresh);
    if (localSettingOrDefault().priceMode != PriceMode::variable) hide();
}

void CartInvoicePriceTypeSelector::refresh() {
    // Fixed prices leave the cart no type of its own: the selector takes no room.
    if (localSettingOrDefault().priceMode != PriceMode::variable) {
        hide();
    } else if (parentWidget()) {
        // Only with a parent: show() on a widget without one would open it as a window of its own.
        show();
    }
    std::weak_ptr<CashierCubit> weak = cubit_;
    // Set anew on every change, because the effective price type may differ after a change in the
    // controller, such as another selected cart.
    selector_->setParams({cubit_->effectivePriceTypeKey(), [weak](const QString& key) {
                              if (auto c = weak.lock(); c && !c->isClosed()) c->updateCartPriceType(key);
                          }});
}

namespace {

// The ticket edge between the lines and the totals, as wide as the panel.
class TicketEdge : public QWidget {
public:
    TicketEdge() {
        setObjectName(QStringLiteral("ticketEdge"));
        setFixedHeight(20);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // Rendered at the widget's current size, so the edge follows the width the panel's layout
        // gives it.
        p.drawPixmap(rect(), tintedSvg(QStringLiteral("assets/svg/Subtract.svg"), size()));
    }
};

// The caller creates the value label and keeps the pointer to update its text; the row's layout
// makes the row its parent. `style` applies to the caption alone.
QWidget* totalsRow(const QString& caption, QLabel* value, const TextStyle& style) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(styledLabel(caption, style));
    layout->addStretch();
    layout->addWidget(value);
    return row;
}

}  // namespace

// Needs a cubit with a selected cart from the start, because the closing refresh() reads the cart
// without a null check.
CartPanel::CartPanel(std::shared_ptr<CashierCubit> cubit, Form form, QWidget* parent)
    : QFrame(parent), cubit_(std::move(cubit)), form_(form) {
    setObjectName(QStringLiteral("cartPanel"));
    if (form_ == Form::desktop) setFixedWidth(340);
    setStyleSheet(QStringLiteral("#cartPanel { background: %1; border-radius: 16px; }")
                      .arg(cssColor(AppColors::secondaryLight2)));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    linesModel_ = makeCartLinesModel(cubit_, this);
    // Kept as an address to compare with, so refresh() can tell that another cart has been
    // selected.
    shownCart_ = cubit_->selectedCart().get();
    linesView_ = new CartLinesView(linesModel_, cubit_);
    column->addWidget(linesView_, 1);
    column->addWidget(new TicketEdge);

    auto* totals = new QFrame;
    totals->setObjectName(QStringLiteral("cartTotals"));
    totals->setStyleSheet(QStringLiteral("#cartTotals { background: %1; border-bottom-left-radius: 16px; "
                                         "border-bottom-right-radius: 16px; }")
                              .arg(cssColor(AppColors::white)));
    auto* totalsColumn = new QVBoxLayout(totals);
    totalsColumn->setContentsMargins(16, 14, 16, 16);
    totalsColumn->setSpacing(8);
    totalsColumn->addWidget(new CartInvoicePriceTypeSelector(cubit_));
    count_ = styledLabel({}, TextStyles::medium14());
    totalsColumn->addWidget(totalsRow(t.numberOfProducts, count_, TextStyles::regular14SubText()));
    tax_ = styledLabel({}, TextStyles::medium14());
    taxRow_ = totalsRow(t.tax, tax_, TextStyles::regular14SubText());
    totalsColumn->addWidget(taxRow_);
    auto* separator = new QFrame;
    separator->setFixedHeight(1);
    separator->setStyleSheet(QStringLiteral("background: %1;").arg(cssColor(AppColors::borders)));
    totalsColumn->addWidget(separator);
    total_ = styledLabel({}, TextStyles::semiBold18());
    totalsColumn->addWidget(totalsRow(t.total, total_, TextStyles::semiBold16()));
    PrimaryButtonParams next;
    next.text = t.continues;
    next.trailingIcon = QStringLiteral("assets/svg/arrow-next.svg");
    const bool desktop = form_ == Form::desktop;
    std::weak_ptr<CashierCubit> weak = cubit_;
    // The button keeps this callback, so it holds the cubit weakly; the hand-off itself gets a
    // strong pointer for as long as it runs. On the desktop form the carts are saved once checkout
    // returns.
    next.onTap = [this, weak, desktop] {
        if (auto c = weak.lock())
            detach(handOffToCheckout(this, c, desktop), QStringLiteral("CashierDesktopCartView.continue"));
    };
    continue_ = new PrimaryButton(next);
    // The arrow is drawn for right-to-left reading; it points onwards in both.
    continue_->trailingIconLabel()->setDirectional(Qt::RightToLeft);
    totalsColumn->addWidget(continue_);
    column->addWidget(totals);
    // Line notices redraw one card; `changed` (which also comes for every
    // product page) only sets the totals.
    followCartLineNotices(cubit_.get(), linesModel_, this, [this] {
        // Recorded before the reload, so the refresh() that follows does not take the cart for a
        // new one and reset the lines a second time.
        shownCart_ = cubit_->selectedCart().get();
        linesModel_->reset();
    });
    connect(cubit_.get(), &Cubit::changed, this, &CartPanel::refresh);
    // The labels were created empty; this first call fills them and settles whether the tax row
    // shows.
    refresh();
}

void CartPanel::refresh() {
    const std::shared_ptr<CashierCartModel> cart = cubit_->selectedCart();
    // Any way the shown cart changed without a line notice reloads the lines.
    if (cart.get() != shownCart_ || linesModel_->rowCount() != cart->items.size()) {
        shownCart_ = cart.get();
        linesModel_->reset();
    }
    count_->setText(QString::number(cart->totalItemsCount()));
    const double tax = cart->getTax();
    tax_->setText(toPrice(tax));
    // The desktop form drops the row when there is no tax; the mobile form shows it with a zero
    // amount.
    taxRow_->setVisible(form_ == Form::mobile || tax > 0);
    total_->setText(toPrice(cart->getTotal()));
}

// The parameters are taken by value because the coroutine outlives the click that starts it: its
// frame owns the cubit, and the QPointer turns null if the widget is destroyed meanwhile.
QCoro::Task<> handOffToCheckout(QPointer<QWidget> context, std::shared_ptr<CashierCubit> cubit,
                                bool saveAfter) {
    std::weak_ptr<CashierCubit> weak = cubit;
    // The sold cart is the one handed over, whatever tab is selected later.
    std::shared_ptr<CashierCartModel> sold = cubit->selectedCart();
    // The cart is held strongly, so onDone() still gets it if its tab has gone by then. The cubit
    // is held weakly, so the callback does not prolong its life, and a closed one is left alone.
    RouteCallback onCreateOrder = makeRouteCallback([weak, sold] {
        if (auto c = weak.lock(); c && !c->isClosed()) c->onDone(*sold);
    });
    // The cart object itself, not a copy: what checkout sets on it stays on
    // the open cart when checkout is left without a sale.
    CheckoutRoute route(sold, onCreateOrder);
    try {
        co_await ContextExtentions::push(context, route);
    } catch (const std::exception& e) {
        // A failed push is logged and goes no further, so the carts are still saved below.
        qCWarning(logFor(QStringLiteral("CashierScreen.checkout"))) << e.what();
    }
    // Checked after the wait, since the cubit may have been closed while checkout was open.
    if (!saveAfter || cubit->isClosed()) co_return;
    co_await cubit->saveCarts();
}
