/*
 * Shows a list held elsewhere as an editable table or as a column of read-only cards. LinesModel
 * reads the owner's lines through column callbacks into its own copy, and both views draw from
 * that copy. Edits go the other way: setData() hands the value to the column's commit, and the
 * copy changes only when the owner reports back through inserted(), changed(), removed() or
 * reset(). The owner must change its list first and give notice after, as the model reads the new
 * lines during the notice. Both views can fix their height to a number of rows and refit when rows
 * come or go.
 */
#include "app/core/widgets/table/lines_model.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>

#include "app/core/theme/app_colors.h"
#include "app/core/theme/text_styles.h"
#include "app/core/widgets/kit_style.h"

namespace {

// The roles readRow() asks a column's extra callback for. A role missing here never reaches a view
// through that callback, even if the callback would answer it.
const QList<int> kLineExtraRoles{Qt::DecorationRole, Qt::ToolTipRole,  Qt::FontRole,     Qt::BackgroundRole,
                                 Qt::ForegroundRole, Qt::CheckStateRole, Qt::UserRole,     Qt::UserRole + 1,
                                 Qt::UserRole + 2,   Qt::UserRole + 3,   Qt::UserRole + 4, Qt::UserRole + 5,
                                 Qt::UserRole + 6,   Qt::UserRole + 7};

}  // namespace

const QList<int>& LinesModel::kExtraRoles = kLineExtraRoles;

LinesModel::LinesModel(QList<LineColumn> columns, std::function<int()> count, QObject* parent)
    : QAbstractTableModel(parent), columns_(std::move(columns)), count_(std::move(count)) {
    // A missing count callback or a negative count gives an empty model.
    const int n = std::max(0, count_ ? count_() : 0);
    rows_.reserve(n);
    for (int row = 0; row < n; ++row) rows_.append(readRow(row));
}

// Takes a snapshot of one line, a cell per column. Invalid values are not stored, so data() later
// returns an empty QVariant for them. The callbacks get the row without a check, so callers must
// first make sure the owner holds it.
QList<LinesModel::Cell> LinesModel::readRow(int row) const {
    QList<Cell> cells;
    cells.reserve(columns_.size());
    for (const LineColumn& column : columns_) {
        Cell cell;
        const QVariant shown = column.display ? column.display(row) : QVariant();
        if (shown.isValid()) cell.insert(Qt::DisplayRole, shown);
        // Without an edit callback the editor starts from the displayed value.
        const QVariant edited = column.edit ? column.edit(row) : shown;
        if (edited.isValid()) cell.insert(Qt::EditRole, edited);
        if (column.extra) {
            for (int role : kLineExtraRoles) {
                QVariant value = column.extra(row, role);
                if (value.isValid()) cell.insert(role, std::move(value));
            }
        }
        cells.append(std::move(cell));
    }
    return cells;
}

// Rows exist only under the invalid root index, which keeps the table flat.
int LinesModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }

int LinesModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(columns_.size());
}

// Answers from the copy alone, without calling the owner. A view that repaints between the owner's
// change and its notice therefore still finds the old rows complete.
QVariant LinesModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rows_.size() || index.column() >= columns_.size()) return {};
    if (role == Qt::TextAlignmentRole) return QVariant::fromValue(columns_[index.column()].alignment);
    return rows_[index.row()][index.column()].value(role);
}

// Passes an edit to the owner without touching the copy. The result is the commit's own answer,
// false for a refused value; the cell shows the new value only after changed() has read the line
// again.
bool LinesModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !index.isValid() || index.row() >= rows_.size() ||
        index.column() >= columns_.size())
        return false;
    // The owner's list may have changed with its notice still on the way.
    if (!count_ || index.row() >= count_()) return false;
    const LineColumn& column = columns_[index.column()];
    if (!column.commit) return false;
    // The owner announces what the value changed (`changed` for this line or
    // more); nothing is announced here, so a refused value repaints nothing.
    return column.commit(index.row(), value);
}

Qt::ItemFlags LinesModel::flags(const QModelIndex& index) const {
    if (!index.isValid() || index.column() >= columns_.size()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    // A column without a commit callback is read-only, as setData() would refuse its edits anyway.
    if (columns_[index.column()].commit) f |= Qt::ItemIsEditable;
    return f;
}

QVariant LinesModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= columns_.size()) {
        // Row headers count from 1, so section 0 shows 1.
        if (orientation == Qt::Vertical && role == Qt::DisplayRole) return section + 1;
        return {};
    }
    const LineColumn& column = columns_[section];
    if (role == Qt::DisplayRole) return column.header ? column.header() : QString();
    if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
    return {};
}

// Call after the owner has added the lines. Rows below the new ones only move down and are not
// read again.
void LinesModel::inserted(int row, int count) {
    if (count <= 0 || row < 0 || row > rows_.size()) return;
    // Only lines the owner holds are read.
    const int held = count_ ? count_() : 0;
    // With row 3, a count of 5 and an owner holding 6 lines, 3 are read. If the owner holds none
    // from this row on, nothing is inserted.
    count = std::min(count, held - row);
    if (count <= 0) return;
    // The lines are read before beginInsertRows(), so no owner callback runs while the model is
    // between two states.
    QList<QList<Cell>> added;
    added.reserve(count);
    for (int i = 0; i < count; ++i) added.append(readRow(row + i));
    beginInsertRows({}, row, row + count - 1);
    for (int i = 0; i < count; ++i) rows_.insert(row + i, std::move(added[i]));
    endInsertRows();
}

// Reads one line again and reports its whole width as changed, since a single edit may alter other
// columns of the line too. A row the owner no longer holds is left as it is.
void LinesModel::changed(int row) {
    if (row < 0 || row >= rows_.size() || columns_.isEmpty()) return;
    if (!count_ || row >= count_()) return;
    rows_[row] = readRow(row);
    emit dataChanged(index(row, 0), index(row, int(columns_.size()) - 1));
}

// Needs nothing from the owner, so it works once the line is gone there. For several lines, each
// call shifts the rows behind it, and the next index must allow for that.
void LinesModel::removed(int row) {
    if (row < 0 || row >= rows_.size()) return;
    beginRemoveRows({}, row, row);
    rows_.removeAt(row);
    endRemoveRows();
}

// For changes too broad for the single notices: views drop their indexes and state, and the copy
// is built again from the start.
void LinesModel::reset() {
    beginResetModel();
    rows_.clear();
    const int n = std::max(0, count_ ? count_() : 0);
    rows_.reserve(n);
    for (int row = 0; row < n; ++row) rows_.append(readRow(row));
    endResetModel();
}

// Header texts come from callbacks on each request and only need announcing, but cell texts sit in
// the copy and must be read again.
void LinesModel::retranslate() {
    if (!columns_.isEmpty()) emit headerDataChanged(Qt::Horizontal, 0, int(columns_.size()) - 1);
    if (rows_.isEmpty() || columns_.isEmpty()) return;
    const int held = count_ ? count_() : 0;
    // Stops at the shorter of the two lists, as the owner's may have shrunk with its notice still
    // to come.
    for (int row = 0; row < std::min(int(rows_.size()), held); ++row) rows_[row] = readRow(row);
    emit dataChanged(index(0, 0), index(int(rows_.size()) - 1, int(columns_.size()) - 1));
}

namespace {

// The constructor sets these heights on the headers and refit() adds them up, so both must use the
// same values.
constexpr int kLinesRowHeight = 48;
constexpr int kLinesHeaderHeight = 52;

}  // namespace

LinesTableView::LinesTableView(LinesModel* model, QWidget* parent) : QTableView(parent), model_(model) {
    setObjectName(QStringLiteral("linesTable"));
    setModel(model_);
    setShowGrid(false);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setSelectionMode(QAbstractItemView::NoSelection);
    setFocusPolicy(Qt::StrongFocus);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                    QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setFrameShape(QFrame::NoFrame);
    verticalHeader()->hide();
    // Fixed row heights: the view never measures a row's contents, so a long
    // list lays out in constant time.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(kLinesRowHeight);
    horizontalHeader()->setFixedHeight(kLinesHeaderHeight);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionsClickable(false);
    horizontalHeader()->setFont(TextStyles::bold16White().font);
    setFont(TextStyles::medium14().font);
    // No name in the selectors: a user may name the view, and the look stays.
    setStyleSheet(QStringLiteral(
                      "QTableView { background: %1; border: none; color: %2; }"
                      "QTableView::item { border-bottom: 1px solid %3; padding: 0 8px; }"
                      "QHeaderView::section { background: %4; color: %1; border: none; padding: 0 8px; }"
                      "QHeaderView { background: %4; }")
                      .arg(cssColor(AppColors::white), cssColor(AppColors::mainText), cssColor(AppColors::borders),
                           cssColor(AppColors::primary)));
    // Needs the model set first, because the header has no sections to size before that.
    applyWidths();
    // Only a change in the number of rows can alter the fitted height, so dataChanged is not
    // connected.
    connect(model_, &QAbstractItemModel::rowsInserted, this, &LinesTableView::refit);
    connect(model_, &QAbstractItemModel::rowsRemoved, this, &LinesTableView::refit);
    connect(model_, &QAbstractItemModel::modelReset, this, &LinesTableView::refit);
}

// A positive width fixes the column; the others share the space left over. With the horizontal
// scroll bar off, fixed widths beyond the view's own width cannot be scrolled to.
void LinesTableView::applyWidths() {
    QHeaderView* header = horizontalHeader();
    for (int i = 0; i < model_->columns().size(); ++i) {
        const int width = model_->columns()[i].width;
        if (width > 0) {
            header->setSectionResizeMode(i, QHeaderView::Fixed);
            header->resizeSection(i, width);
        } else {
            header->setSectionResizeMode(i, QHeaderView::Stretch);
        }
    }
}

void LinesTableView::fitRows(int maxRows) {
    fitRows_ = maxRows;
    refit();
}

// Three rows with a limit of 5 give 52 + 3 * 48 + 2 = 198 px; ten rows stop at 294 and the rest
// scrolls. A limit of zero or less leaves the height alone.
void LinesTableView::refit() {
    if (fitRows_ <= 0) return;
    const int rows = std::min(model_->rowCount(), fitRows_);
    setFixedHeight(kLinesHeaderHeight + rows * kLinesRowHeight + 2);
}

void LinesTableView::changeEvent(QEvent* e) {
    // The model is no widget and gets no language event of its own, so the view passes it on.
    if (e->type() == QEvent::LanguageChange) model_->retranslate();
    QTableView::changeEvent(e);
}

namespace {

constexpr int kLineCardPadding = 12;
constexpr int kLineCardTitleHeight = 24;
constexpr int kLineCardRowHeight = 22;
constexpr int kLineCardGap = 8;

}  // namespace

LinesCardDelegate::LinesCardDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

// The first column is the card's title and each further one takes a line: four columns give 24 +
// 24 + 3 * 22 + 8 = 122 px. The height does not depend on the row's contents, which the uniform
// sizes of LinesCardView rely on. A width of 300 stands in while the option has none.
QSize LinesCardDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const int extraRows = index.model() ? std::max(0, index.model()->columnCount() - 1) : 0;
    return QSize(option.rect.width() > 0 ? option.rect.width() : 300,
                 2 * kLineCardPadding + kLineCardTitleHeight + extraRows * kLineCardRowHeight + kLineCardGap);
}

// Draws straight from the model with no child widgets. Text positions follow the option's
// direction.
void LinesCardDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const QAbstractItemModel* model = index.model();
    if (!model) return;
    const bool rtl = option.direction == Qt::RightToLeft;
    // The gap between cards is part of the item's own height, so it is taken off the bottom here.
    const QRect card = option.rect.adjusted(0, 0, -1, -1 - kLineCardGap);
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    p->setPen(QPen(AppColors::borders, 1));
    p->setBrush(AppColors::white);
    p->drawRoundedRect(card, 12, 12);

    // The sides are already chosen from the direction; AlignAbsolute stops the painter from
    // swapping left and right once more.
    const Qt::Alignment start = Qt::AlignVCenter | Qt::AlignAbsolute | (rtl ? Qt::AlignRight : Qt::AlignLeft);
    const Qt::Alignment end = Qt::AlignVCenter | Qt::AlignAbsolute | (rtl ? Qt::AlignLeft : Qt::AlignRight);
    const QRect inner = card.adjusted(kLineCardPadding, kLineCardPadding, -kLineCardPadding, -kLineCardPadding);
    const QFont titleFont = TextStyles::medium14().font;
    p->setFont(titleFont);
    p->setPen(AppColors::mainText);
    const QRect title(inner.left(), inner.top(), inner.width(), kLineCardTitleHeight);
    const QString titleText = model->index(index.row(), 0).data().toString();
    p->drawText(title, start, QFontMetrics(titleFont).elidedText(titleText, Qt::ElideRight, title.width()));

    const QFont captionFont = TextStyles::regular14SubText().font;
    const QFont valueFont = TextStyles::medium14().font;
    int top = title.bottom() + 1;
    for (int c = 1; c < model->columnCount(); ++c) {
        const QRect row(inner.left(), top, inner.width(), kLineCardRowHeight);
        const QString caption = model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        const QString value = model->index(index.row(), c).data().toString();
        p->setFont(valueFont);
        // The value gets at most half the line and the caption the rest less 8 px. In a line of
        // 276 px, a text 60 px wide takes 62 and leaves 206; one of 200 is cut to 138 and leaves
        // 130.
        const int valueWidth = std::min(row.width() / 2, QFontMetrics(valueFont).horizontalAdvance(value) + 2);
        p->setPen(AppColors::mainText);
        p->drawText(row, end, QFontMetrics(valueFont).elidedText(value, Qt::ElideRight, row.width() / 2));
        p->setFont(captionFont);
        p->setPen(AppColors::subText);
        const QRect captionRect = row.adjusted(rtl ? valueWidth + 8 : 0, 0, rtl ? 0 : -(valueWidth + 8), 0);
        p->drawText(captionRect, start,
                    QFontMetrics(captionFont).elidedText(caption, Qt::ElideRight, captionRect.width()));
        top += kLineCardRowHeight;
    }
    // The view uses one painter for all items, so pen, brush and font must go back to what they
    // were.
    p->restore();
}

LinesCardView::LinesCardView(QAbstractItemModel* model, QStyledItemDelegate* delegate, QWidget* parent)
    : QListView(parent) {
    setObjectName(QStringLiteral("linesCards"));
    setModel(model);
    // A view does not own the delegate set on it. The default one and one without a parent are
    // therefore made children of this view; a delegate that has a parent stays with it.
    if (!delegate) delegate = new LinesCardDelegate(this);
    if (!delegate->parent()) delegate->setParent(this);
    setItemDelegate(delegate);
    // Every card of a list has one height: the view lays out without asking
    // each row, so a long list stays cheap.
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setMouseTracking(true);
    setStyleSheet(QStringLiteral("QListView { background: transparent; border: none; }"));
    viewport()->setAutoFillBackground(false);
    connect(model, &QAbstractItemModel::rowsInserted, this, &LinesCardView::refit);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &LinesCardView::refit);
    connect(model, &QAbstractItemModel::modelReset, this, &LinesCardView::refit);
}

void LinesCardView::fitRows(int maxRows) {
    fitRows_ = maxRows;
    refit();
}

void LinesCardView::refit() {
    if (fitRows_ <= 0 || !model()) return;
    const int rows = std::min(model()->rowCount(), fitRows_);
    // An empty list takes no height at all, and there is no first row to measure below.
    if (rows == 0) {
        setFixedHeight(0);
        return;
    }
    QStyleOptionViewItem option;
    option.initFrom(this);
    // The first card stands for all, as they share one height: three cards of 122 px give 368.
    const int rowHeight = itemDelegate()->sizeHint(option, model()->index(0, 0)).height();
    setFixedHeight(rows * rowHeight + 2);
}
