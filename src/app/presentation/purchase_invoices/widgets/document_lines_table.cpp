/*
 * Draws tables of invoice lines and turns clicks and keys on them into edits. A delegate paints
 * each cell by the kind given for its column, and its partRect serves painting, hit testing and
 * the cursor alike, so what is seen is what reacts. A number from the keypad goes into the model
 * through setData, while a removal is just signalled to the owner. Cells and phone cards that hold
 * widgets keep them open as persistent editors, which are opened for new rows and again after a
 * reset.
 */
#include "app/presentation/purchase_invoices/widgets/document_lines_table.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPersistentModelIndex>
#include <QPointer>

#include "app/core/theme/app_colors.h"
#include "app/core/theme/text_styles.h"
#include "app/core/widgets/dialogs/kit_dialogs.h"
#include "app/core/widgets/svg_icon.h"
#include "app/presentation/invoices_common/controller/line_notices.h"

namespace {

// As tall as the old rows: 16 above and below a keypad box of 40.
constexpr int kDocumentLineRowHeight = 74;
constexpr int kDocumentLineKeypadInset = 32;
constexpr int kDocumentLineKeypadHeight = 42;
constexpr int kDocumentLineIconSize = 24;

}  // namespace

// The variant's type carries the kind of number: 3 is stored as an integer and 0.125 as a double,
// which is how documentLineNumberOf knows the way back.
QVariant documentLineNumber(const Num& value) {
    return value.isInt() ? QVariant(value.toInt()) : QVariant(value.toDouble());
}

// What isn't a floating type is read as a whole number, and toLongLong gives 0 for an invalid
// variant or for text that is no whole number.
Num documentLineNumberOf(const QVariant& value) {
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float)
        return Num(value.toDouble());
    return Num(value.toLongLong());
}

// The model is the receiver of all four links, so Qt drops them when either side is destroyed and
// no one has to disconnect.
void followLineNotices(LineNotices* notices, LinesModel* model) {
    QObject::connect(notices, &LineNotices::inserted, model, &LinesModel::inserted);
    QObject::connect(notices, &LineNotices::changed, model, &LinesModel::changed);
    QObject::connect(notices, &LineNotices::removed, model, &LinesModel::removed);
    QObject::connect(notices, &LineNotices::reset, model, &LinesModel::reset);
}

// Cuts at line breaks first, so a text of two lines keeps both, each shortened by itself. The
// width is held to at least 1 because a cell narrower than its padding would ask for a negative
// one.
QString documentLineElided(const QString& text, const QFontMetrics& metrics, int width) {
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString& line : lines) line = metrics.elidedText(line, Qt::ElideRight, std::max(1, width));
    return lines.join(QLatin1Char('\n'));
}

DocumentLineCellDelegate::DocumentLineCellDelegate(QList<DocumentLineCell> kinds, QObject* parent)
    : QStyledItemDelegate(parent), kinds_(std::move(kinds)) {}

// A column beyond the given kinds counts as text, so it is still painted but has no part that
// reacts.
DocumentLineCell DocumentLineCellDelegate::kindOf(int column) const {
    return column >= 0 && column < kinds_.size() ? kinds_[column] : DocumentLineCell::text;
}

// The part of a cell that takes clicks. Other kinds get an empty rectangle, which contains no
// point, so a click there does nothing.
QRect DocumentLineCellDelegate::partRect(const QRect& cell, int column) const {
    switch (kindOf(column)) {
    case DocumentLineCell::keypad: {
        const QRect box = cell.adjusted(kDocumentLineKeypadInset, 0, -kDocumentLineKeypadInset, 0);
        // In a cell 200 wide and 74 high at the origin, the box is 200 - 2 * 32 = 136 wide. The
        // centre is at 36, so it runs from 36 - 21 = 15 down to 56.
        return QRect(box.left(), cell.center().y() - kDocumentLineKeypadHeight / 2, std::max(1, box.width()),
                     kDocumentLineKeypadHeight);
    }
    case DocumentLineCell::remove:
        return QRect(cell.center().x() - kDocumentLineIconSize / 2, cell.center().y() - kDocumentLineIconSize / 2,
                     kDocumentLineIconSize, kDocumentLineIconSize);
    default:
        return {};
    }
}

// A second call for the same column replaces the editor set before.
void DocumentLineCellDelegate::setEditor(int column, DocumentLineEditor editor) {
    editors_.insert(column, std::move(editor));
}

// Null tells Qt to open nothing, so a column needs both the editor kind and a create function
// before a widget appears in it.
QWidget* DocumentLineCellDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                                const QModelIndex& index) const {
    const auto it = editors_.constFind(index.column());
    if (kindOf(index.column()) != DocumentLineCell::editor || it == editors_.cend() || !it->create) return nullptr;
    return it->create(index.row(), parent);
}

// Qt calls this when the editor opens and again when the cell's data changes, which keeps an open
// widget in step with its line.
void DocumentLineCellDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    const auto it = editors_.constFind(index.column());
    if (it != editors_.cend() && it->show) it->show(editor, index.row());
}

// The base class would write the widget's user property into the model; the empty override
// prevents that.
void DocumentLineCellDelegate::setModelData(QWidget*, QAbstractItemModel*, const QModelIndex&) const {
    // The editors hand their values to the owner's operations as they change.
}

void DocumentLineCellDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                                    const QModelIndex&) const {
    QRect cell = option.rect.adjusted(8, 0, -8, 0);
    // A height of 0 or less fills the cell, and a greater one is capped at the cell so the widget
    // can't cover the next row.
    const int height = editorHeight_ > 0 ? std::min(editorHeight_, cell.height()) : cell.height();
    // The 1 makes up for the centre being rounded down: a cell of 74 from 0 has its centre at 36,
    // and 36 - 37 + 1 starts a full-height widget at 0.
    editor->setGeometry(QRect(cell.left(), cell.center().y() - height / 2 + 1, cell.width(), height));
}

void DocumentLineCellDelegate::paint(QPainter* p, const QStyleOptionViewItem& option,
                                     const QModelIndex& index) const {
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const QRect cell = option.rect;
    p->setPen(QPen(AppColors::borders, 1));
    // Drawn before the early returns below, so the rule runs unbroken under cells of each kind.
    p->drawLine(cell.bottomLeft(), cell.bottomRight());
    const DocumentLineCell kind = kindOf(index.column());
    // The open widget shows the content here. Each way out needs its own restore to match the save
    // above.
    if (kind == DocumentLineCell::editor) {
        p->restore();
        return;
    }
    if (kind == DocumentLineCell::remove) {
        const QRect icon = partRect(cell, index.column());
        p->drawPixmap(icon, tintedSvg(QStringLiteral("assets/svg/delete_icon.svg"), icon.size()));
        p->restore();
        return;
    }
    // The number comes from the row's position and not from the model, so row 0 shows 1 and no gap
    // is left after a removal.
    const QString text = kind == DocumentLineCell::index ? QString::number(index.row() + 1)
                                                          : index.data(Qt::DisplayRole).toString();
    if (kind == DocumentLineCell::keypad) {
        const TextStyle style = TextStyles::medium16SecondaryDark();
        // Half a pixel inward puts the antialiased line of width 1 onto whole pixels, so the frame
        // stays sharp.
        const QRectF box = QRectF(partRect(cell, index.column())).adjusted(0.5, 0.5, -0.5, -0.5);
        p->setPen(QPen(AppColors::secondaryDark, 1));
        p->setBrush(Qt::NoBrush);
        p->drawRoundedRect(box, 8, 8);
        p->setFont(style.font);
        p->setPen(style.color);
        const QRect inner = box.toRect().adjusted(4, 0, -4, 0);
        p->drawText(inner, Qt::AlignCenter, documentLineElided(text, QFontMetrics(style.font), inner.width()));
    } else {
        const TextStyle style = TextStyles::medium14Primary();
        p->setFont(style.font);
        p->setPen(style.color);
        const QRect inner = cell.adjusted(4, 0, -4, 0);
        p->drawText(inner, Qt::AlignCenter, documentLineElided(text, QFontMetrics(style.font), inner.width()));
    }
    p->restore();
}

DocumentLinesTable::DocumentLinesTable(LinesModel* model, QList<DocumentLineCell> kinds, QWidget* parent)
    : LinesTableView(model, parent), delegate_(new DocumentLineCellDelegate(std::move(kinds), this)) {
    setItemDelegate(delegate_);
    // Numbers come from the keypad, as they did on the old rows; no cell
    // opens a text editor of its own.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Without tracking, Qt sends move events only while a button is held, and the cursor would not
    // change on hover.
    setMouseTracking(true);
    verticalHeader()->setDefaultSectionSize(kDocumentLineRowHeight);
    // The header bar's titles in the bold white of the table heads around it;
    // a section rule without a font would draw them in the program's default.
    const QFont head = TextStyles::bold16White().font;
    // Added to the sheet already in place, because setStyleSheet replaces the whole of it.
    setStyleSheet(styleSheet() + QStringLiteral("QHeaderView::section { font-family: \"%1\"; font-size: %2px;"
                                                " font-weight: %3; }")
                                     .arg(head.family())
                                     .arg(head.pixelSize())
                                     .arg(head.weight()));
    // Qt runs slots in the order they were connected, so these fit the height to the new rows
    // before the links below open their editors.
    connect(model, &QAbstractItemModel::rowsInserted, this, &DocumentLinesTable::fitToLines);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &DocumentLinesTable::fitToLines);
    connect(model, &QAbstractItemModel::modelReset, this, &DocumentLinesTable::fitToLines);
    connect(model, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int first, int last) { openEditors(first, last); });
    // A reset closes the view's editors, so the rows need them again. With no rows the range is 0
    // to -1 and nothing opens.
    connect(model, &QAbstractItemModel::modelReset, this, [this] { openEditors(0, this->model()->rowCount() - 1); });
    fitToLines();
}

// May be called before or after lines exist: present rows get their widget now, later ones through
// the model's signals. Setting a column again leaves widgets that are already open in place.
void DocumentLinesTable::setEditor(int column, DocumentLineEditor editor) {
    delegate_->setEditor(column, std::move(editor));
    if (!editorColumns_.contains(column)) editorColumns_.append(column);
    openEditors(0, model()->rowCount() - 1);
}

// The range is clamped to the model's rows, and a cell whose editor is open is skipped so it keeps
// its widget and what was typed there.
void DocumentLinesTable::openEditors(int first, int last) {
    for (int row = std::max(0, first); row <= last && row < model()->rowCount(); ++row)
        for (int column : editorColumns_) {
            const QModelIndex index = model()->index(row, column);
            if (!isPersistentEditorOpen(index)) openPersistentEditor(index);
        }
}

void DocumentLinesTable::fitToLines() {
    // The table is as tall as its lines, so scrolling is left to the page. A header of 40 with 3
    // lines gives 40 + 3 * 74 + 2 = 264.
    setFixedHeight(horizontalHeader()->height() + linesModel()->rowCount() * kDocumentLineRowHeight + 2);
}

// In viewport coordinates, the same as the mouse positions it is compared with; empty for a cell
// that doesn't exist.
QRect DocumentLinesTable::partRect(int row, int column) const {
    const QModelIndex index = model()->index(row, column);
    if (!index.isValid()) return {};
    return delegate_->partRect(visualRect(index), column);
}

void DocumentLinesTable::openKeypad(int row, int column) {
    // A plain index would go stale if lines came or went while the keypad is up. The persistent
    // one moves with its line, so the number still lands on the right one.
    const QPersistentModelIndex index(model()->index(row, column));
    if (!index.isValid()) return;
    // The keypad's callback can run after the table is gone, so it holds a guarded pointer that
    // turns null then.
    QPointer<DocumentLinesTable> self(this);
    KeyboardNumber::show(this, [self, index](Num value) {
        // The line may have gone while the keypad was up.
        if (!self || !index.isValid()) return;
        self->model()->setData(index, documentLineNumber(value), Qt::EditRole);
    });
}

// Mouse and keyboard both end here. A removal is only asked for: the owner changes the list, and
// the table follows through its model.
void DocumentLinesTable::activate(int row, int column) {
    switch (delegate_->kindOf(column)) {
    case DocumentLineCell::keypad:
        openKeypad(row, column);
        break;
    case DocumentLineCell::remove:
        emit removeRequested(row);
        break;
    default:
        break;
    }
}

// The base class goes first so that its own click handling is done before a keypad opens or the
// line goes. The release has to fall on the part itself, not just somewhere in the cell.
void DocumentLinesTable::mouseReleaseEvent(QMouseEvent* e) {
    LinesTableView::mouseReleaseEvent(e);
    if (e->button() != Qt::LeftButton) return;
    const QPoint at = e->position().toPoint();
    const QModelIndex index = indexAt(at);
    if (index.isValid() && partRect(index.row(), index.column()).contains(at)) activate(index.row(), index.column());
}

void DocumentLinesTable::mouseMoveEvent(QMouseEvent* e) {
    LinesTableView::mouseMoveEvent(e);
    const QPoint at = e->position().toPoint();
    const QModelIndex index = indexAt(at);
    const bool onPart = index.isValid() && partRect(index.row(), index.column()).contains(at);
    // Set on the viewport, since that is the widget under the mouse, not the table around it.
    viewport()->setCursor(onPart ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

// Gives the keyboard the same actions as a click. Text and index cells leave these keys to the
// base class, while an editor cell takes them although activate has nothing to do for it.
void DocumentLinesTable::keyPressEvent(QKeyEvent* e) {
    const QModelIndex current = currentIndex();
    if (current.isValid() && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space) &&
        delegate_->kindOf(current.column()) != DocumentLineCell::text &&
        delegate_->kindOf(current.column()) != DocumentLineCell::index) {
        activate(current.row(), current.column());
        e->accept();
        return;
    }
    LinesTableView::keyPressEvent(e);
}

namespace {

constexpr int kDocumentLineCardGap = 10;

// Lays a phone card's widget over its row, the gap left under it.
class DocumentLineCardDelegate : public QStyledItemDelegate {
public:
    DocumentLineCardDelegate(DocumentLineEditor editor, int cardHeight)
        : editor_(std::move(editor)), cardHeight_(cardHeight) {}
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        // The row is taller than the widget by the gap: a card of 100 gets a row of 110, and
        // updateEditorGeometry fills just the first 100.
        return QSize(std::max(1, option.rect.width()), cardHeight_ + kDocumentLineCardGap);
    }
    // Left empty because the widget covers the card; the default painting would show through in
    // the gap.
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
    DocumentLineEditor editor_;
    int cardHeight_;
};

}  // namespace

DocumentLineCards::DocumentLineCards(LinesModel* model, DocumentLineEditor editor, int cardHeight, QWidget* parent)
    : LinesCardView(model, new DocumentLineCardDelegate(std::move(editor), cardHeight), parent) {
    connect(model, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int first, int last) { openEditors(first, last); });
    connect(model, &QAbstractItemModel::modelReset, this, [this] { openEditors(0, this->model()->rowCount() - 1); });
    // The signals above report later changes only, so rows already in the model are opened here.
    openEditors(0, model->rowCount() - 1);
}

void DocumentLineCards::openEditors(int first, int last) {
    for (int row = std::max(0, first); row <= last && row < model()->rowCount(); ++row) {
        const QModelIndex index = model()->index(row, 0);
        if (!isPersistentEditorOpen(index)) openPersistentEditor(index);
    }
}
