/*
 * Shows the lines of a document from a LinesModel, as a table on the desktop and as cards on a
 * phone, and turns taps and keys into edits and signals. In the table each cell's
 * `kDocumentLineCellRole` decides how it is drawn and what it does. A number goes from the keypad
 * through `setData` to the model, while removing or editing a card is only signalled by row. The
 * rectangles used for drawing are also used for finding what was tapped, so a change of layout
 * moves both together. Columns, notices and ready-made views are put together by the free
 * functions.
 */
#include "app/presentation/invoices_common/widgets/document_lines.h"

#include <QApplication>
#include <QBoxLayout>
#include <QLabel>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPersistentModelIndex>
#include <QPointer>
#include <algorithm>
#include <utility>

#include "app/core/i18n/locale_settings.h"
#include "app/core/theme/app_colors.h"
#include "app/core/theme/text_styles.h"
#include "app/core/widgets/dialogs/kit_dialogs.h"
#include "app/core/widgets/kit_style.h"
#include "app/core/widgets/svg_icon.h"
#include "app/presentation/invoices_common/controller/line_notices.h"
#include "helper/text_forms.h"

namespace {

const QString kDocumentLineRemoveIcon = QStringLiteral("assets/svg/delete_icon.svg");
const QString kDocumentLineEditIcon = QStringLiteral("assets/svg/edit_icon.svg");
const QString kDocumentLineMoneyLogo = QStringLiteral("assets/svg/money_logo.svg");
// The table's remove icon; the cards use the smaller `kDocumentCardIcon`.
constexpr int kDocumentLineIconSize = 24;

// A cell that gives nothing for the role reads as 0, so it is taken for the kind whose value is 0.
DocumentLineCell documentCellOf(const QModelIndex& index) {
    return DocumentLineCell(index.data(kDocumentLineCellRole).toInt());
}

// The side is already chosen from `rtl` here. Without AlignAbsolute the painter would mirror left
// and right once more in a right-to-left layout.
Qt::Alignment documentStartAlign(bool rtl) {
    return Qt::AlignVCenter | Qt::AlignAbsolute | (rtl ? Qt::AlignRight : Qt::AlignLeft);
}

Qt::Alignment documentEndAlign(bool rtl) {
    return Qt::AlignVCenter | Qt::AlignAbsolute | (rtl ? Qt::AlignLeft : Qt::AlignRight);
}

// Lines of `text` centred as a block in `rect`, each elided to its width; a
// number too wide is drawn smaller instead, whole.
void drawDocumentLineText(QPainter* p, const QRect& rect, const QString& text, const TextStyle& style,
                          Qt::Alignment horizontal) {
    const QFontMetrics metrics(style.font);
    const QStringList lines = text.split(u'\n');
    const int lineHeight = metrics.height();
    // Lines that do not fit are dropped, but one is drawn even in a rect lower than a line. With a
    // height of 50 and lines of 20, three lines of text give 50 / 20 = 2 shown, starting 5 below
    // the top. An empty text still splits into one empty line, so `lines[0]` exists.
    const int shown = std::max<int>(1, std::min<int>(int(lines.size()), std::max(1, rect.height() / lineHeight)));
    int top = rect.top() + (rect.height() - shown * lineHeight) / 2;
    p->setPen(style.color);
    for (int i = 0; i < shown; ++i) {
        const QRect line(rect.left(), top, rect.width(), lineHeight);
        const QString content = lines[i].trimmed();
        // A number cut short with an ellipsis could be read as a different amount, so its font
        // shrinks instead.
        if (isNumberText(content)) {
            p->setFont(fontFitting(style.font, content, rect.width()));
            p->drawText(line, horizontal | Qt::AlignVCenter, content);
        } else {
            p->setFont(style.font);
            p->drawText(line, horizontal | Qt::AlignVCenter, metrics.elidedText(content, Qt::ElideRight, rect.width()));
        }
        top += lineHeight;
    }
}

QRect documentRemoveIconRect(const QRect& cell) {
    // `center()` rounds down for an even size, which the + 1 makes up for. In a cell 56 wide
    // starting at 0 the centre is 27, so the icon starts at 27 - 12 + 1 = 16 and leaves 16 on both
    // sides.
    return QRect(cell.center().x() - kDocumentLineIconSize / 2 + 1, cell.center().y() - kDocumentLineIconSize / 2 + 1,
                 kDocumentLineIconSize, kDocumentLineIconSize);
}

// The bordered box a keypad cell shows its value in.
QRect documentKeypadBox(const QRect& cell) {
    // A sixth of the width on each side, up to 32: a cell 120 wide gets 20 and a box of 80, while
    // one 300 wide gets 32 rather than 50.
    const int inset = std::min(32, cell.width() / 6);
    return cell.adjusted(inset, 6, -inset, -7);
}

// Paints the desktop table. It creates no editor; values change through the keypad that
// DocumentLinesTable opens.
class DocumentLineTableDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // The style draws the row's background and divider; the content is
        // drawn here.
        QStyleOptionViewItem panel = option;
        initStyleOption(&panel, index);
        // `initStyleOption` has filled in the text and icon, and the style would draw them under
        // the content below. The focus flag is dropped from the copy alone, since `option.state`
        // is still read for the focus mark.
        panel.text.clear();
        panel.icon = QIcon();
        panel.state &= ~QStyle::State_HasFocus;
        const QWidget* widget = option.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &panel, p, widget);

        const QRect cell = option.rect.adjusted(8, 0, -8, -1);
        // Read from the index, because the text in `panel` has just been cleared.
        const QString text = index.data(Qt::DisplayRole).toString();
        // The keyboard's current cell: Enter acts on it, so it shows.
        const bool focused = (option.state & QStyle::State_HasFocus) && widget && widget->hasFocus();
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        // A keypad cell has a border already, so it shows focus by a thicker one instead of this
        // dotted frame.
        if (focused && documentCellOf(index) != DocumentLineCell::keypad) {
            p->setPen(QPen(AppColors::primary, 1, Qt::DotLine));
            p->setBrush(Qt::NoBrush);
            p->drawRoundedRect(QRectF(option.rect.adjusted(3, 3, -4, -4)), 6, 6);
        }
        switch (documentCellOf(index)) {
        case DocumentLineCell::remove:
            p->drawPixmap(documentRemoveIconRect(option.rect),
                          tintedSvg(kDocumentLineRemoveIcon, {kDocumentLineIconSize, kDocumentLineIconSize}));
            break;
        case DocumentLineCell::keypad: {
            const QRect box = documentKeypadBox(option.rect);
            const TextStyle look = TextStyles::medium16SecondaryDark();
            p->setPen(QPen(AppColors::secondaryDark, focused ? 2 : 1));
            p->setBrush(Qt::NoBrush);
            // Moving the edges in by half a pixel puts a 1 pixel pen on whole pixels, which keeps
            // the antialiased line sharp.
            p->drawRoundedRect(QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
            drawDocumentLineText(p, box.adjusted(4, 0, -4, 0), text, look, Qt::AlignHCenter);
            break;
        }
        case DocumentLineCell::place:
            // The number comes from the row at painting time, so it needs no stored value and
            // stays right when lines above are removed.
            drawDocumentLineText(p, cell, QString::number(index.row() + 1), TextStyles::medium14Primary(),
                                 Qt::AlignHCenter);
            break;
        case DocumentLineCell::text:
            drawDocumentLineText(p, cell, text, TextStyles::medium14Primary(), Qt::AlignHCenter);
            break;
        }
        p->restore();
    }
};

}  // namespace

// A Num is returned as it is and integers stay integers; the rest goes through double. An invalid
// value or a text that is no number ends up as 0, so callers that must tell these apart have to
// check first, as the keypad column does.
Num documentLineNumber(const QVariant& value) {
    if (value.metaType() == QMetaType::fromType<Num>()) return value.value<Num>();
    if (value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::Int)
        return Num(value.toLongLong());
    return Num(value.toDouble());
}

LineColumn documentLineIndexColumn() {
    return {.header = [] { return QStringLiteral("#"); },
            .alignment = Qt::AlignCenter,
            .extra = [](int, int role) -> QVariant {
                // The column has no `display`: the `place` kind is enough for the delegate to
                // write the row number.
                return role == kDocumentLineCellRole ? QVariant(int(DocumentLineCell::place)) : QVariant();
            },
            .width = 50};
}

LineColumn documentLineKeypadColumn(std::function<QString()> header, std::function<QVariant(int row)> display,
                                    std::function<void(int row, Num value)> commit) {
    return {.header = std::move(header),
            .alignment = Qt::AlignCenter,
            .display = std::move(display),
            .commit = [commit = std::move(commit)](int row, const QVariant& value) {
                // Without this check an empty value would be converted to 0 and written over the
                // line's number. Returning false reports that nothing was stored.
                if (!value.isValid()) return false;
                commit(row, documentLineNumber(value));
                return true;
            },
            .extra = [](int, int role) -> QVariant {
                return role == kDocumentLineCellRole ? QVariant(int(DocumentLineCell::keypad)) : QVariant();
            }};
}

LineColumn documentLineRemoveColumn() {
    return {.header = [] { return QString(); },
            .alignment = Qt::AlignCenter,
            .extra = [](int, int role) -> QVariant {
                if (role == kDocumentLineCellRole) return int(DocumentLineCell::remove);
                // Looked up on each request, so the tooltip follows a change of language.
                if (role == Qt::ToolTipRole) return t.main.delete_;
                return {};
            },
            .width = 56};
}

// Connect before the first change is made, as past notices are not repeated; `catchUpLines` covers
// lines that were added earlier. With the model as receiver the connections end when either object
// is destroyed.
void followLineNotices(LinesModel* model, LineNotices* notices) {
    QObject::connect(notices, &LineNotices::inserted, model, &LinesModel::inserted);
    QObject::connect(notices, &LineNotices::changed, model, &LinesModel::changed);
    QObject::connect(notices, &LineNotices::removed, model, &LinesModel::removed);
    QObject::connect(notices, &LineNotices::reset, model, &LinesModel::reset);
}

// Compares the number of lines and nothing else. A model with 3 rows for a draft of 5 lines is
// reset; with equal counts nothing happens, so a change inside a line has to arrive as a `changed`
// or `reset` notice.
void catchUpLines(LinesModel* model, int count) {
    if (model->rowCount() != count) model->reset();
}

// ---- Desktop tables ----------------------------------------------------------------

LineActionsTable::LineActionsTable(LinesModel* model, QWidget* parent) : LinesTableView(model, parent) {
    // Each typed key restarts this timer, so the keypad opens `kTypedPauseMs` after the last key
    // and not after the first.
    typedPause_.setSingleShot(true);
    typedPause_.setInterval(kTypedPauseMs);
    connect(&typedPause_, &QTimer::timeout, this, [this] { openTyped(); });
}

void LineActionsTable::showKeypad(const QModelIndex& index, QWidget* over, std::function<QVariant(Num)> value) {
    // A persistent index follows its line while the keypad is open: opened on row 2, it writes to
    // row 1 after the model has removed row 0. A plain index would then point at the wrong line.
    QPersistentModelIndex target(index);
    QPointer<QAbstractItemModel> shown(model());
    // `value` turns the number into what the model stores. `firstKey_` holds the digits typed
    // before the keypad opened and is empty when a tap opened it. The keypad is remembered so that
    // `openTyped` can return it.
    keypad_ = KeyboardNumber::show(
        over,
        [target, shown, value = std::move(value)](Num n) {
            // The line may have gone while the keypad was open.
            if (!shown || !target.isValid()) return;
            shown->setData(target, value(n), Qt::EditRole);
        },
        firstKey_);
}

// Opens the keypad for the keys gathered so far and returns it, or null if none opened. The digits
// reach it by way of `firstKey_`: `act` leads to `showKeypad`, which reads that field, so the
// field must be set before `act` and emptied after it, or the next tap would open a keypad with
// old digits.
KeyboardNumber* LineActionsTable::openTyped() {
    typedPause_.stop();
    // Both pending fields are emptied before anything opens, so a key or tap that follows does not
    // find the same digits waiting again.
    const QPersistentModelIndex cell = std::exchange(typedCell_, {});
    firstKey_ = std::exchange(typed_, {});
    // Forgets an earlier keypad, which would otherwise be returned when this call opens none.
    keypad_.clear();
    // The cell is checked again, as the line may have gone or become read-only during the pause.
    // The digits are then dropped.
    if (cell.isValid() && isVisible() && opensKeypad(cell)) act(cell);
    firstKey_.clear();
    return keypad_;
}

// While digits are waiting, the press is used up by opening their keypad and is not passed to the
// base class, so the current cell does not move.
void LineActionsTable::mousePressEvent(QMouseEvent* e) {
    // The number typed goes to its own cell before the tap does anything.
    if (!typed_.isEmpty()) {
        openTyped();
        e->accept();
        return;
    }
    LinesTableView::mousePressEvent(e);
}

void LineActionsTable::mouseReleaseEvent(QMouseEvent* e) {
    // The base class finishes with the release first, because `act` may lead to the row being
    // removed. For the same reason nothing uses `index` after `act`.
    LinesTableView::mouseReleaseEvent(e);
    if (e->button() != Qt::LeftButton) return;
    const QPoint pos = e->position().toPoint();
    const QModelIndex index = indexAt(pos);
    if (index.isValid() && actsAt(index, pos)) act(index);
}

void LineActionsTable::mouseMoveEvent(QMouseEvent* e) {
    LinesTableView::mouseMoveEvent(e);
    const QPoint pos = e->position().toPoint();
    const QModelIndex index = indexAt(pos);
    const bool acts = index.isValid() && actsAt(index, pos);
    // Set on the viewport, the widget the mouse is really over.
    viewport()->setCursor(acts ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

// Gathers quickly typed keys for one cell, then hands them over together. Typing 1 and 2 makes
// `typed_` "12" and restarts the pause each time; Enter pressed before it ends opens the keypad
// with "12" and is then sent to that keypad. A digit typed after the current cell has changed
// takes the same way and does not join the other cell's number. If no keypad opens, the key is
// handled as if nothing had been waiting.
void LineActionsTable::keyPressEvent(QKeyEvent* e) {
    const QModelIndex index = currentIndex();
    const QChar typed = KeyboardNumber::typedKey(e);
    if (!typed.isNull() && index.isValid() && opensKeypad(index) &&
        (typed_.isEmpty() || typedCell_ == index)) {
        typedCell_ = index;
        typed_ += typed;
        typedPause_.start();
        e->accept();
        return;
    }
    if (!typed_.isEmpty()) {
        // The keys keep their order: the number typed, then this key, in
        // its keypad.
        if (KeyboardNumber* keypad = openTyped()) {
            QCoreApplication::sendEvent(keypad, e);
            return;
        }
    }
    if (index.isValid() && actsOnKey(index, e->key())) {
        act(index);
        e->accept();
        return;
    }
    LinesTableView::keyPressEvent(e);
}

DocumentLinesTable::DocumentLinesTable(LinesModel* model, QWidget* parent) : LineActionsTable(model, parent) {
    setObjectName(QStringLiteral("documentLinesTable"));
    // A view does not own its delegate, so the table is made its parent to have it deleted.
    setItemDelegate(new DocumentLineTableDelegate(this));
    // The keypad is the editor: no line edit opens in a cell.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Without tracking, moves arrive only while a button is held, and the cursor would not change
    // on hover.
    setMouseTracking(true);
}

// In viewport coordinates; an empty rect when the model has no such cell.
QRect DocumentLinesTable::cellRect(int row, int column) const {
    const QModelIndex index = model()->index(row, column);
    return index.isValid() ? visualRect(index) : QRect();
}

void DocumentLinesTable::openKeypad(const QModelIndex& index) {
    // A tap on a keypad cell arrives here without a check of its flags, so read-only cells are
    // turned away here.
    if (!index.isValid() || !(index.flags() & Qt::ItemIsEditable)) return;
    showKeypad(index, viewport(), [](Num n) { return QVariant::fromValue(n); });
}

bool DocumentLinesTable::onRemoveIcon(const QModelIndex& index, const QPoint& pos) const {
    // The icon with 4 more on each side reacts, a square of 32, and not the whole cell, so a tap
    // elsewhere in the column removes nothing.
    return index.isValid() && documentCellOf(index) == DocumentLineCell::remove &&
           documentRemoveIconRect(visualRect(index)).adjusted(-4, -4, 4, 4).contains(pos);
}

bool DocumentLinesTable::actsAt(const QModelIndex& index, const QPoint& pos) const {
    return onRemoveIcon(index, pos) || documentCellOf(index) == DocumentLineCell::keypad;
}

bool DocumentLinesTable::actsOnKey(const QModelIndex& index, int key) const {
    const bool opens = key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_F2 || key == Qt::Key_Space;
    // Remove cells are left out, so no key pressed on one asks for the line's removal.
    return opens && documentCellOf(index) == DocumentLineCell::keypad;
}

// Stricter than the test for a tap: keys are gathered only where `openKeypad` will accept the
// cell, otherwise they would wait for a keypad that does not come.
bool DocumentLinesTable::opensKeypad(const QModelIndex& index) const {
    return documentCellOf(index) == DocumentLineCell::keypad && (index.flags() & Qt::ItemIsEditable);
}

// Removal is only requested here; the table leaves the model alone and the receiver of the signal
// drops the line.
void DocumentLinesTable::act(const QModelIndex& index) {
    if (documentCellOf(index) == DocumentLineCell::remove)
        emit removeRequested(index.row());
    else if (documentCellOf(index) == DocumentLineCell::keypad)
        openKeypad(index);
}

// ---- Phone cards -------------------------------------------------------------------

namespace {

constexpr int kDocumentCardPadX = 12;
constexpr int kDocumentCardPadY = 10;
constexpr int kDocumentCardIcon = 22;
constexpr int kDocumentCardSpacing = 6;
// Empty space under each card. It belongs to the row's height but not to the card that is drawn.
constexpr int kDocumentCardGap = 12;

// Keeps room for two title lines even when a title has one, so the height does not depend on the
// text.
int documentCardTitleHeight(const DocumentLineCardLook& look) {
    return std::max(kDocumentCardIcon, 2 * QFontMetrics(look.titleStyle.font).height());
}

// One height for every row of the card, taken from the tallest font in use or the logo, including
// captions with a style of their own. A font left out here could be cut off when painted.
int documentCardRowHeight(const DocumentLineCardLook& look) {
    int height = std::max({QFontMetrics(look.captionStyle.font).height(), QFontMetrics(look.valueStyle.font).height(),
                           QFontMetrics(look.amountStyle.font).height(), look.amountLogo});
    for (const DocumentLineCardRow& row : look.rows)
        if (row.captionStyle) height = std::max(height, QFontMetrics(row.captionStyle->font).height());
    return height;
}

// Depends on the look alone, so all cards of a view are equally high. With a title of 40 and three
// rows of 20 it is 2 * 10 + 40 + 3 * (6 + 20) = 138.
int documentCardHeight(const DocumentLineCardLook& look) {
    const int rows = int(look.rows.size());
    return 2 * kDocumentCardPadY + documentCardTitleHeight(look) +
           rows * (kDocumentCardSpacing + documentCardRowHeight(look));
}

// Where a part sits in a card drawn left to right.
QRect documentCardPartLtr(const QRect& card, DocumentLinePart part, const DocumentLineCardLook& look) {
    const int titleHeight = documentCardTitleHeight(look);
    const int y = card.top() + kDocumentCardPadY + (titleHeight - kDocumentCardIcon) / 2;
    // For a card from 0 to 299 the remove icon starts at 299 - 12 - 22 + 1 = 266 and ends at 287,
    // leaving 12 to the edge. The edit icon stands 22 + 6 = 28 further left, at 238.
    const QRect remove(card.right() - kDocumentCardPadX - kDocumentCardIcon + 1, y, kDocumentCardIcon,
                       kDocumentCardIcon);
    if (part == DocumentLinePart::remove) return remove;
    return remove.translated(-(kDocumentCardIcon + kDocumentCardSpacing), 0);
}

QRect documentMirrored(const QRect& card, const QRect& r, bool rtl) {
    if (!rtl) return r;
    // Swaps the distances to the two edges: in a card from 0 to 299, a rect from 266 to 287 moves
    // to 12 to 33. Its width stays the same.
    return QRect(card.left() + card.right() - r.right(), r.top(), r.width(), r.height());
}

// Paints a whole line as one card: it is given one index and fetches the other columns of that row
// from the model itself. Positions are worked out left to right and mirrored when drawn.
class DocumentLineCardDelegate : public QStyledItemDelegate {
public:
    DocumentLineCardDelegate(DocumentLineCardLook look, QObject* parent = nullptr)
        : QStyledItemDelegate(parent), look_(std::move(look)) {}

    const DocumentLineCardLook& look() const { return look_; }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        // The gap is part of the item, while `paint` fills only the card's height, which leaves
        // the space between cards.
        return QSize(std::max(1, option.rect.width()), documentCardHeight(look_) + kDocumentCardGap);
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const QAbstractItemModel* model = index.model();
        if (!model) return;
        const bool rtl = option.direction == Qt::RightToLeft;
        const QRect card(option.rect.left(), option.rect.top(), option.rect.width(), documentCardHeight(look_));
        auto place = [&](const QRect& r) { return documentMirrored(card, r, rtl); };
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        p->setPen(QPen(AppColors::borders, 1));
        p->setBrush(AppColors::white);
        p->drawRoundedRect(QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);

        const int titleHeight = documentCardTitleHeight(look_);
        const int headTop = card.top() + kDocumentCardPadY;
        const QRect icon(card.left() + kDocumentCardPadX, headTop + (titleHeight - kDocumentCardIcon) / 2,
                         kDocumentCardIcon, kDocumentCardIcon);
        p->drawPixmap(place(icon), tintedSvg(look_.icon, icon.size(), look_.iconColor));
        // One past the last pixel the title may use, hence the + 1. In a card from 0 to 299 the
        // title starts at 40; it ends before 288 without actions, and before 238 - 6 = 232 with
        // them.
        int titleEnd = card.right() - kDocumentCardPadX + 1;
        if (look_.actions) {
            const QRect edit = documentCardPartLtr(card, DocumentLinePart::edit, look_);
            p->drawPixmap(place(edit), tintedSvg(kDocumentLineEditIcon, edit.size(), look_.editColor));
            const QRect remove = documentCardPartLtr(card, DocumentLinePart::remove, look_);
            p->drawPixmap(place(remove), tintedSvg(kDocumentLineRemoveIcon, remove.size(), AppColors::danger));
            titleEnd = edit.left() - kDocumentCardSpacing;
        }
        const int titleLeft = icon.right() + 1 + kDocumentCardSpacing;
        const QRect title(titleLeft, headTop, titleEnd - titleLeft, titleHeight);
        const QModelIndex titleCell = model->index(index.row(), look_.titleColumn);
        const QVariant cardTitle = titleCell.data(kDocumentLineCardRole);
        // A column can give a text meant for cards; if it gives none, its normal display text is
        // used.
        const QString titleText = cardTitle.isValid() ? cardTitle.toString() : titleCell.data().toString();
        drawDocumentLineTitle(p, place(title), titleText, rtl);

        const int rowHeight = documentCardRowHeight(look_);
        int top = headTop + titleHeight;
        const int left = card.left() + kDocumentCardPadX;
        const int width = card.width() - 2 * kDocumentCardPadX;
        for (const DocumentLineCardRow& row : look_.rows) {
            top += kDocumentCardSpacing;
            const QRect line(left, top, width, rowHeight);
            const QModelIndex cell = model->index(index.row(), row.column);
            const QVariant amount = cell.data(kDocumentLineAmountRole);
            int valueWidth = 0;
            // A valid amount is drawn as money with the logo; a column without one is shown as
            // text.
            if (amount.isValid()) {
                valueWidth = drawDocumentLineAmount(p, line, amount.toDouble(), rtl);
            } else {
                const QVariant cardValue = cell.data(kDocumentLineCardRole);
                const QString value = cardValue.isValid() ? cardValue.toString() : cell.data().toString();
                const QFontMetrics metrics(look_.valueStyle.font);
                // The value may take up to half the row, and the caption gets the rest less a gap
                // of 12. In a row of 276 with a text 60 wide, the value counts as 62 and the
                // caption has 276 - 62 - 12 = 202. The 2 extra keep rounding from cutting the last
                // letter.
                valueWidth = std::min(width / 2, metrics.horizontalAdvance(value) + 2);
                p->setFont(look_.valueStyle.font);
                p->setPen(look_.valueStyle.color);
                p->drawText(line, documentEndAlign(rtl), metrics.elidedText(value, Qt::ElideRight, width / 2));
            }
            const QRect captionLtr(left, top, width - valueWidth - 12, rowHeight);
            const QRect caption = rtl ? QRect(line.right() - captionLtr.width() + 1, top, captionLtr.width(), rowHeight)
                                      : captionLtr;
            const TextStyle captionStyle = row.captionStyle.value_or(look_.captionStyle);
            const QFontMetrics captionMetrics(captionStyle.font);
            p->setFont(captionStyle.font);
            p->setPen(captionStyle.color);
            // The caption is a function called at each painting, so it shows the current language;
            // an unset one gives an empty caption.
            p->drawText(caption, documentStartAlign(rtl),
                        captionMetrics.elidedText(row.caption ? row.caption() : QString(), Qt::ElideRight,
                                                  caption.width()));
            top += rowHeight;
        }
        p->restore();
    }

private:
    // Up to two lines at the start side, the second elided.
    void drawDocumentLineTitle(QPainter* p, const QRect& rect, const QString& text, bool rtl) const {
        const QFontMetrics metrics(look_.titleStyle.font);
        QStringList lines;
        for (const QString& part : text.split(u'\n')) lines << part.trimmed();
        if (lines.size() == 1) {
            // One long line wraps once.
            QString rest = lines.first();
            QString first = rest;
            // Takes words off the end until the line fits; when no space is left to cut at, it
            // goes on letter by letter down to one. If only "Olive oil" of "Olive oil extra
            // virgin" fits, the second line becomes "extra virgin". Testing for `space > 0` keeps
            // a cut from leaving the first line empty.
            while (first.size() > 1 && metrics.horizontalAdvance(first) > rect.width()) {
                const qsizetype space = first.lastIndexOf(u' ');
                first = space > 0 ? first.left(space) : first.left(first.size() - 1);
            }
            lines = {first};
            if (first.size() < rest.size()) lines << rest.mid(first.size()).trimmed();
        }
        const int shown = std::min<int>(2, int(lines.size()));
        const int lineHeight = metrics.height();
        int top = rect.top() + (rect.height() - shown * lineHeight) / 2;
        p->setFont(look_.titleStyle.font);
        p->setPen(look_.titleStyle.color);
        for (int i = 0; i < shown; ++i) {
            // The last line shown takes in all that follow, so lines "A", "B" and "C" appear as
            // "A" and "B C", and the ellipsis marks what does not fit.
            const QString line = i == shown - 1 && lines.size() > shown
                                     ? lines.mid(i).join(u' ')
                                     : lines[i];
            p->drawText(QRect(rect.left(), top, rect.width(), lineHeight), documentStartAlign(rtl),
                        metrics.elidedText(line, Qt::ElideRight, rect.width()));
            top += lineHeight;
        }
    }

    // The amount and the money logo at the row's end; returns their width.
    int drawDocumentLineAmount(QPainter* p, const QRect& row, double amount, bool rtl) const {
        const QString text = toPrice(amount);
        const QFontMetrics metrics(look_.amountStyle.font);
        const QSize logo = svgSizeForHeight(kDocumentLineMoneyLogo, look_.amountLogo);
        const int textWidth = metrics.horizontalAdvance(text) + 2;
        const int width = textWidth + 4 + logo.width();
        // The amount then the logo in reading order.
        const QRect block(rtl ? row.left() : row.right() - width + 1, row.top(), width, row.height());
        const QRect textRect(rtl ? block.right() - textWidth + 1 : block.left(), row.top(), textWidth, row.height());
        const QRect logoRect(rtl ? block.left() : block.right() - logo.width() + 1,
                             row.center().y() - logo.height() / 2 + 1, logo.width(), logo.height());
        p->setFont(look_.amountStyle.font);
        p->setPen(look_.amountStyle.color);
        p->drawText(textRect, Qt::AlignCenter, text);
        p->drawPixmap(logoRect, tintedSvg(kDocumentLineMoneyLogo, logo, look_.amountStyle.color));
        return width;
    }

    // Set once at construction and also read by `partRect`, so painting and tapping work from the
    // same measures.
    DocumentLineCardLook look_;
};

}  // namespace

void LineActionsCards::mouseReleaseEvent(QMouseEvent* e) {
    LinesCardView::mouseReleaseEvent(e);
    if (e->button() != Qt::LeftButton) return;
    const QPoint pos = e->position().toPoint();
    const QModelIndex index = indexAt(pos);
    if (!index.isValid()) return;
    auto near = [&](DocumentLinePart part) {
        const QRect r = actionRect(index.row(), part);
        // The validity test must come before the widening: an empty rect grown by the slack
        // becomes a real one, and a tap in the view's top corner would count as a hit.
        return r.isValid() && r.adjusted(-tapSlack_, -tapSlack_, tapSlack_, tapSlack_).contains(pos);
    };
    // Edit is tested first, so it wins if a large slack makes the two areas overlap.
    if (near(DocumentLinePart::edit))
        emit editRequested(index.row());
    else if (near(DocumentLinePart::remove))
        emit removeRequested(index.row());
}

void LineActionsCards::mouseMoveEvent(QMouseEvent* e) {
    LinesCardView::mouseMoveEvent(e);
    const QPoint pos = e->position().toPoint();
    const QModelIndex index = indexAt(pos);
    // The cursor changes over the icons themselves, without the slack that a tap is given.
    const bool acts = index.isValid() && (actionRect(index.row(), DocumentLinePart::edit).contains(pos) ||
                                          actionRect(index.row(), DocumentLinePart::remove).contains(pos));
    viewport()->setCursor(acts ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

DocumentLineCards::DocumentLineCards(LinesModel* model, DocumentLineCardLook look, QWidget* parent)
    : LineActionsCards(model, new DocumentLineCardDelegate(std::move(look)), parent) {
    setObjectName(QStringLiteral("documentLineCards"));
    // A little beside the icon still counts, as a finger is wider than it.
    setTapSlack(3);
}

QRect DocumentLineCards::partRect(int row, DocumentLinePart part) const {
    const QModelIndex index = model()->index(row, 0);
    if (!index.isValid()) return {};
    // The cast is unchecked and relies on the delegate given in the constructor; a delegate of
    // another type must not be set on this view.
    const auto* delegate = static_cast<const DocumentLineCardDelegate*>(itemDelegate());
    if (!delegate->look().actions) return {};
    const QRect rect = visualRect(index);
    // `visualRect` includes the gap under the card, so the height is taken from the look, as in
    // `paint`. Using the full rect would not match the drawn card.
    const QRect card(rect.left(), rect.top(), rect.width(), documentCardHeight(delegate->look()));
    return documentMirrored(card, documentCardPartLtr(card, part, delegate->look()),
                            layoutDirection() == Qt::RightToLeft);
}

void DocumentLineCards::changeEvent(QEvent* e) {
    if (e->type() == QEvent::LanguageChange) {
        // The model is told first, so its texts are renewed before the base class handles the
        // event.
        if (auto* lines = qobject_cast<LinesModel*>(model())) lines->retranslate();
    }
    LineActionsCards::changeEvent(e);
}

// Makes one of the two views and sets only that member, so callers must check which one they got.
// The connections end when `context` is destroyed, so it should live no longer than what the
// callbacks use.
DocumentLinesViews addDocumentLinesViews(QBoxLayout* column, LinesModel* model, bool mobile, DocumentLineCardLook look,
                                         QObject* context, std::function<void(int row)> edit,
                                         std::function<void(int row)> remove) {
    DocumentLinesViews views;
    if (mobile) {
        views.cards = new DocumentLineCards(model, std::move(look));
        views.cards->fitRows(100000);
        QObject::connect(views.cards, &DocumentLineCards::editRequested, context, std::move(edit));
        QObject::connect(views.cards, &DocumentLineCards::removeRequested, context, std::move(remove));
        column->addWidget(views.cards);
    } else {
        views.table = new DocumentLinesTable(model);
        views.table->fitRows(100000);
        // The table takes no `edit` callback: its numbers are changed in place through the keypad.
        QObject::connect(views.table, &DocumentLinesTable::removeRequested, context, std::move(remove));
        column->addWidget(views.table);
    }
    return views;
}

// The note is returned without a parent; adding it to a layout gives it one, and until then the
// caller owns it.
QWidget* documentLinesEmptyNote(const QString& icon, const TextStyle& titleStyle, int spacing) {
    auto* note = new QWidget;
    auto* layout = new QVBoxLayout(note);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    layout->addWidget(new SvgLabel(icon, {48, 48}, AppColors::subText), 0, Qt::AlignHCenter);
    auto* title = styledLabel(t.noProductsAddedYet, titleStyle);
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
    auto* hint = styledLabel(t.searchForProductToAdd, TextStyles::regular14SubText());
    hint->setAlignment(Qt::AlignCenter);
    layout->addWidget(hint);
    return note;
}

DocumentLineCards* addStoredDocumentLineCards(QBoxLayout* column, LinesModel* model, int count,
                                              const TextStyle& titleStyle, const TextStyle& amountStyle,
                                              int amountLogo) {
    // The column numbers are fixed here, so the model must hold the title in column 1, the
    // quantity in 2, the unit price in 3 and the discount in 4. With `actions` off no icons are
    // drawn, the title gets their room and `partRect` returns an empty rect, so a tap signals
    // nothing.
    auto* cards = new DocumentLineCards(
        model, {.icon = QStringLiteral("assets/svg/shopping-cart_icon.svg"),
                .iconColor = AppColors::primary,
                .titleColumn = 1,
                .titleStyle = titleStyle,
                .captionStyle = TextStyles::medium14SubText(),
                .valueStyle = TextStyles::medium14MainText(),
                .amountStyle = amountStyle,
                .amountLogo = amountLogo,
                .rows = {{.caption = [] { return t.quantity; }, .column = 2},
                         {.caption = [] { return t.unitPrice; }, .column = 3},
                         {.caption = [] { return t.discount; }, .column = 4}},
                .actions = false});
    cards->fitRows(count);
    column->addWidget(cards);
    return cards;
}
