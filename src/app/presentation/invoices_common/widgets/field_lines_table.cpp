/*
 * Draws and runs a draft's lines, as a table on the desktop and as a column of cards on the phone.
 * The table's delegate maps each column to a kind of cell, and that kind decides what is painted,
 * where a tap counts and what it does. Cells that hold a widget use persistent editors, opened
 * when rows arrive or the model resets, so they need no edit trigger. Values reach such widgets
 * through the owner's `show` callback, and nothing is written back through the delegate. The cards
 * follow the same editor scheme with a single column.
 */
#include "app/presentation/invoices_common/widgets/field_lines_table.h"

#include <QApplication>
#include <QHeaderView>
#include <QPainter>

#include "app/core/theme/app_colors.h"
#include "app/core/theme/text_styles.h"
#include "app/core/widgets/kit_style.h"
#include "app/core/widgets/svg_icon.h"
#include "app/presentation/invoices_common/controller/line_notices.h"

namespace {

// As tall as the old rows: 16 above and below a keypad box of 40.
constexpr int kFieldLineRowHeight = 74;
// Taken off both the left and the right of a keypad cell: a cell 160 wide gets a box of 160 - 64 =
// 96.
constexpr int kFieldLineKeypadInset = 32;
constexpr int kFieldLineKeypadHeight = 42;
constexpr int kFieldLineIconSize = 24;

}  // namespace

QVariant fieldLineNumber(const Num& value) {
    return value.isInt() ? QVariant(value.toInt()) : QVariant(value.toDouble());
}

QString fieldLineElided(const QString& text, const QFontMetrics& metrics, int width) {
    // A number is never cut: its cell draws it smaller instead.
    if (isNumberText(text)) return text;
    // Each line is cut on its own, so a long name gets its ellipsis without costing the line below
    // it. The width is held at 1 or more because a narrow column can leave nothing, or less than
    // nothing, after the insets.
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString& line : lines) line = metrics.elidedText(line, Qt::ElideRight, std::max(1, width));
    return lines.join(QLatin1Char('\n'));
}

FieldLineCellDelegate::FieldLineCellDelegate(QList<FieldLineCell> kinds, QObject* parent)
    : QStyledItemDelegate(parent), kinds_(std::move(kinds)) {}

// A column outside the list counts as plain text, so it is still painted but has no tappable part
// and answers no key.
FieldLineCell FieldLineCellDelegate::kindOf(int column) const {
    return column >= 0 && column < kinds_.size() ? kinds_[column] : FieldLineCell::text;
}

// Painting and hit testing both use this rectangle, so the drawn box or icon and the area that
// reacts to a tap stay the same. The result is in the coordinates of `cell`.
QRect FieldLineCellDelegate::partRect(const QRect& cell, int column) const {
    switch (kindOf(column)) {
    case FieldLineCell::keypad: {
        const QRect box = cell.adjusted(kFieldLineKeypadInset, 0, -kFieldLineKeypadInset, 0);
        // A cell narrower than the two insets would give a negative width: 50 - 64 = -14 becomes
        // 1.
        return QRect(box.left(), cell.center().y() - kFieldLineKeypadHeight / 2, std::max(1, box.width()),
                     kFieldLineKeypadHeight);
    }
    case FieldLineCell::remove:
        return QRect(cell.center().x() - kFieldLineIconSize / 2, cell.center().y() - kFieldLineIconSize / 2,
                     kFieldLineIconSize, kFieldLineIconSize);
    // An empty rectangle contains no point, so a tap on an index, text or editor cell is never
    // taken as an action.
    default:
        return {};
    }
}

// Only stores the callbacks, replacing earlier ones for the column. Opening the widgets is left to
// the table.
void FieldLineCellDelegate::setEditor(int column, FieldLineEditor editor) {
    editors_.insert(column, std::move(editor));
}

QWidget* FieldLineCellDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                                const QModelIndex& index) const {
    const auto it = editors_.constFind(index.column());
    // The column must both be of the editor kind and have a `create` callback; with a null result
    // the view opens nothing. The row given to `create` is the line's place at that moment, and it
    // can change later when lines above come or go.
    if (kindOf(index.column()) != FieldLineCell::editor || it == editors_.cend() || !it->create) return nullptr;
    return it->create(index.row(), parent);
}

// Qt calls this when the editor opens and again when the model reports the cell's data changed.
// The row is read from the index on each call, so it is the line's present one.
void FieldLineCellDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    const auto it = editors_.constFind(index.column());
    if (it != editors_.cend() && it->show) it->show(editor, index.row());
}

// Left empty on purpose of the override: the base class would copy the editor's user property into
// the model on a commit.
void FieldLineCellDelegate::setModelData(QWidget*, QAbstractItemModel*, const QModelIndex&) const {
    // The editors hand their values to the owner's operations as they change.
}

void FieldLineCellDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                                    const QModelIndex&) const {
    QRect cell = option.rect.adjusted(8, 0, -8, 0);
    const int height = editorHeight_ > 0 ? std::min(editorHeight_, cell.height()) : cell.height();
    // QRect's centre rounds down, which the + 1 makes up for in a row of even height. In a cell
    // from 0 to 73 the centre is 36, so an editor 40 tall starts at 36 - 20 + 1 = 17 and leaves 17
    // above and below.
    editor->setGeometry(QRect(cell.left(), cell.center().y() - height / 2 + 1, cell.width(), height));
}

// The base paint is not called, so what is drawn here is all the delegate draws. Each early return
// must restore the painter first, or its pen and font would carry over into the next cell.
void FieldLineCellDelegate::paint(QPainter* p, const QStyleOptionViewItem& option,
                                     const QModelIndex& index) const {
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const QRect cell = option.rect;
    p->setPen(QPen(AppColors::borders, 1));
    p->drawLine(cell.bottomLeft(), cell.bottomRight());
    const FieldLineCell kind = kindOf(index.column());
    // The divider is enough here, as the cell's widget lies over the rest.
    if (kind == FieldLineCell::editor) {
        p->restore();
        return;
    }
    if (kind == FieldLineCell::remove) {
        const QRect icon = partRect(cell, index.column());
        p->drawPixmap(icon, tintedSvg(QStringLiteral("assets/svg/delete_icon.svg"), icon.size()));
        p->restore();
        return;
    }
    const QString text = kind == FieldLineCell::index ? QString::number(index.row() + 1)
                                                          : index.data(Qt::DisplayRole).toString();
    if (kind == FieldLineCell::keypad) {
        const TextStyle style = TextStyles::medium16SecondaryDark();
        // The half pixel puts the 1 wide pen on pixel centres, which keeps the antialiased outline
        // sharp.
        const QRectF box = QRectF(partRect(cell, index.column())).adjusted(0.5, 0.5, -0.5, -0.5);
        p->setPen(QPen(AppColors::secondaryDark, 1));
        p->setBrush(Qt::NoBrush);
        p->drawRoundedRect(box, 8, 8);
        const QRect inner = box.toRect().adjusted(4, 0, -4, 0);
        // The font is settled before the text is fitted, since the fitting must measure with the
        // font that is drawn. Only a number gets a fitted font; other text keeps the style's size
        // and is elided.
        const QFont font = isNumberText(text) ? fontFitting(style.font, text, inner.width()) : style.font;
        p->setFont(font);
        p->setPen(style.color);
        p->drawText(inner, Qt::AlignCenter, fieldLineElided(text, QFontMetrics(font), inner.width()));
    } else {
        const TextStyle style = TextStyles::medium14Primary();
        const QRect inner = cell.adjusted(4, 0, -4, 0);
        const QFont font = isNumberText(text) ? fontFitting(style.font, text, inner.width()) : style.font;
        p->setFont(font);
        p->setPen(style.color);
        p->drawText(inner, Qt::AlignCenter, fieldLineElided(text, QFontMetrics(font), inner.width()));
    }
    p->restore();
}

FieldLinesTable::FieldLinesTable(LinesModel* model, QList<FieldLineCell> kinds, QWidget* parent)
    : LineActionsTable(model, parent), delegate_(new FieldLineCellDelegate(std::move(kinds), this)) {
    // The view does not take ownership of a delegate; this one is freed as a child of the table.
    setItemDelegate(delegate_);
    // Numbers come from the keypad, as they did on the old rows; no cell
    // opens a text editor of its own.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setMouseTracking(true);
    verticalHeader()->setDefaultSectionSize(kFieldLineRowHeight);
    // The header bar's titles in the bold white of the table heads around it;
    // a section rule without a font would draw them in the program's default.
    const QFont head = TextStyles::bold16White().font;
    // Appended to the sheet already set, so the earlier rules stay. The head font must be sized in
    // pixels, because `pixelSize()` gives -1 for a font set in points.
    setStyleSheet(styleSheet() + QStringLiteral("QHeaderView::section { font-family: \"%1\"; font-size: %2px;"
                                                " font-weight: %3; }")
                                     .arg(head.family())
                                     .arg(head.pixelSize())
                                     .arg(head.weight()));
    connect(model, &QAbstractItemModel::rowsInserted, this, &FieldLinesTable::fitToLines);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &FieldLinesTable::fitToLines);
    connect(model, &QAbstractItemModel::modelReset, this, &FieldLinesTable::fitToLines);
    connect(model, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int first, int last) { openEditors(first, last); });
    // A reset closes the open editors, so every row is gone through again. For an empty model the
    // last row is -1 and the loop does not run.
    connect(model, &QAbstractItemModel::modelReset, this, [this] { openEditors(0, this->model()->rowCount() - 1); });
    fitToLines();
}

// The delegate must know the callbacks before any cell is opened. Calling this again for a column
// keeps the widgets already open, which are from then on filled by the new `show`.
void FieldLinesTable::setEditor(int column, FieldLineEditor editor) {
    delegate_->setEditor(column, std::move(editor));
    if (!editorColumns_.contains(column)) editorColumns_.append(column);
    openEditors(0, model()->rowCount() - 1);
}

// Both ends are inclusive, as in `rowsInserted`, and are clipped to the model's rows. A cell
// already open is skipped, so its widget and what was typed into it survive.
void FieldLinesTable::openEditors(int first, int last) {
    for (int row = std::max(0, first); row <= last && row < model()->rowCount(); ++row)
        for (int column : editorColumns_) {
            const QModelIndex index = model()->index(row, column);
            if (!isPersistentEditorOpen(index)) openPersistentEditor(index);
        }
}

void FieldLinesTable::fitToLines() {
    // Three lines take 3 * 74 = 222 besides the header and the last 2. The row height must be the
    // one given to the vertical header, or the table would cut its last lines or show a gap.
    setFixedHeight(horizontalHeader()->height() + linesModel()->rowCount() * kFieldLineRowHeight + 2);
}

QRect FieldLinesTable::partRect(int row, int column) const {
    const QModelIndex index = model()->index(row, column);
    if (!index.isValid()) return {};
    return delegate_->partRect(visualRect(index), column);
}

// Does nothing for a cell outside the model. The kind of the cell is not checked here; `act` does
// that before calling.
void FieldLinesTable::openKeypad(int row, int column) {
    const QModelIndex index = model()->index(row, column);
    if (!index.isValid()) return;
    showKeypad(index, this, [](Num value) { return fieldLineNumber(value); });
}

bool FieldLinesTable::actsAt(const QModelIndex& index, const QPoint& pos) const {
    return partRect(index.row(), index.column()).contains(pos);
}

bool FieldLinesTable::actsOnKey(const QModelIndex& index, int key) const {
    return (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) &&
           delegate_->kindOf(index.column()) != FieldLineCell::text &&
           delegate_->kindOf(index.column()) != FieldLineCell::index;
}

bool FieldLinesTable::opensKeypad(const QModelIndex& index) const {
    return delegate_->kindOf(index.column()) == FieldLineCell::keypad;
}

// `w` may be nested deep inside the cell's widget, hence the ancestor test. A null `w`, when
// nothing has the focus, matches no cell.
QModelIndex FieldLinesTable::editorCellOf(const QWidget* w) const {
    for (int row = 0; row < model()->rowCount(); ++row)
        for (int column : editorColumns_) {
            const QModelIndex index = model()->index(row, column);
            const QWidget* editor = indexWidget(index);
            if (editor && (editor == w || editor->isAncestorOf(w))) return index;
        }
    return {};
}

// Looks only at the widget's descendants, not the widget itself, and passes over hidden, disabled
// or non-Tab ones. When none is left the table takes the keys, so the current cell still gets
// them.
void FieldLinesTable::focusCell(const QModelIndex& index) {
    if (QWidget* editor = indexWidget(index)) {
        for (QWidget* field : editor->findChildren<QWidget*>()) {
            if (field->isVisible() && field->isEnabled() && (field->focusPolicy() & Qt::TabFocus)) {
                field->setFocus(Qt::TabFocusReason);
                return;
            }
        }
    }
    setFocus(Qt::TabFocusReason);
}

bool FieldLinesTable::focusNextPrevChild(bool next) {
    // Left alone, the table moves its cursor but the keys stay in the field
    // Tab was pressed in, so the next digits would land in the name.
    const QModelIndex from = editorCellOf(QApplication::focusWidget());
    if (!from.isValid()) return LineActionsTable::focusNextPrevChild(next);
    // A click into a field may leave the table's cursor on another cell, and `moveCursor` counts
    // from the cursor, so it is first brought to the cell being left.
    setCurrentIndex(from);
    const QModelIndex to = moveCursor(next ? MoveNext : MovePrevious, Qt::NoModifier);
    // Past the table's first or last cell the keys leave the table.
    if (!to.isValid() || to == from) return LineActionsTable::focusNextPrevChild(next);
    setCurrentIndex(to);
    focusCell(to);
    return true;
}

// Removal is only requested: the line stays in the model until the owner takes it out.
void FieldLinesTable::act(const QModelIndex& index) {
    switch (delegate_->kindOf(index.column())) {
    case FieldLineCell::keypad:
        openKeypad(index.row(), index.column());
        break;
    case FieldLineCell::remove:
        emit removeRequested(index.row());
        break;
    default:
        break;
    }
}

namespace {

constexpr int kFieldLineCardGap = 10;

// Lays a phone card's widget over its row, the gap left under it.
class FieldLineCardDelegate : public QStyledItemDelegate {
public:
    FieldLineCardDelegate(FieldLineEditor editor, int cardHeight)
        : editor_(std::move(editor)), cardHeight_(cardHeight) {}
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        // The gap belongs to the row but not to the widget: a card 120 tall gets a row of 130 and
        // covers its top 120.
        return QSize(std::max(1, option.rect.width()), cardHeight_ + kFieldLineCardGap);
    }
    void paint(QPainter*, const QStyleOptionViewItem&, const QModelIndex&) const override {}
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override {
        return editor_.create ? editor_.create(index.row(), parent) : nullptr;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        if (editor_.show) editor_.show(editor, index.row());
    }
    void setModelData(QWidget*, QAbstractItemModel*, const QModelIndex&) const override {}
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex&) const override {
        editor->setGeometry(QRect(option.rect.left(), option.rect.top(), option.rect.width(), cardHeight_));
    }

private:
    FieldLineEditor editor_;
    int cardHeight_;
};

}  // namespace

FieldLineCards::FieldLineCards(LinesModel* model, FieldLineEditor editor, int cardHeight, QWidget* parent)
    : LinesCardView(model, new FieldLineCardDelegate(std::move(editor), cardHeight), parent) {
    connect(model, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int first, int last) { openEditors(first, last); });
    connect(model, &QAbstractItemModel::modelReset, this, [this] { openEditors(0, this->model()->rowCount() - 1); });
    // The editor is known from the start, so lines already in the model get their cards at once;
    // the connections above serve the later ones.
    openEditors(0, model->rowCount() - 1);
}

void FieldLineCards::openEditors(int first, int last) {
    for (int row = std::max(0, first); row <= last && row < model()->rowCount(); ++row) {
        const QModelIndex index = model()->index(row, 0);
        if (!isPersistentEditorOpen(index)) openPersistentEditor(index);
    }
}
