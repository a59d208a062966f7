#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <QListView>
#include <QStyledItemDelegate>
#include <QTableView>
#include <functional>

// One column of a lines table: how its header reads, where its text sits,
// and what each row shows. The functions read the owner's own lines by row
// when the owner tells the model about them; the model keeps what they gave,
// so the views never read a list that changed before its notice arrived.
struct LineColumn {
    // Read again on every header paint, so a language change needs only
    // `LinesModel::retranslate()`.
    std::function<QString()> header{};
    Qt::Alignment alignment = Qt::AlignVCenter | Qt::AlignLeading;
    // The text (or number) shown for a row.
    std::function<QVariant(int row)> display{};
    // The value an editor starts from; the shown value when unset.
    std::function<QVariant(int row)> edit{};
    // Set: the column is editable and a committed value goes here. False
    // refuses it (the owner says why; the row keeps what it showed).
    std::function<bool(int row, const QVariant& value)> commit{};
    // Any other role a view or delegate wants: read for the roles of
    // `LinesModel::kExtraRoles` (colours, icons, tool tips, font, check
    // state, UserRole to UserRole + 7).
    std::function<QVariant(int row, int role)> extra{};
    // The desktop table's width for the column; 0 shares what is left.
    int width = 0;
};

// A table model over an owner's list of lines. The owner says what happened
// to its list, one line at a time, right after it happened (`inserted`,
// `changed`, `removed`), or `reset` after a whole reload; the views then
// redraw only what moved. `count` is the owner's current number of lines.
// Each notice reads the lines it names once; the views read the model's
// copy of those values, which changes only inside the notice, as Qt's
// model contract wants.
class LinesModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static const QList<int>& kExtraRoles;

    LinesModel(QList<LineColumn> columns, std::function<int()> count, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    const QList<LineColumn>& columns() const { return columns_; }

public slots:
    // `count` lines now stand at `row`, `row + 1`, ...
    void inserted(int row, int count = 1);
    // The line at `row` shows something else.
    void changed(int row);
    // The line that stood at `row` is gone.
    void removed(int row);
    // The whole list was replaced.
    void reset();
    // Every line and header reads anew (a language or price-mode change).
    void retranslate();

private:
    // What one cell shows, by role.
    using Cell = QHash<int, QVariant>;
    QList<Cell> readRow(int row) const;
    QList<LineColumn> columns_;
    std::function<int()> count_;
    // The rows the views were told about, as they were read at the notice.
    QList<QList<Cell>> rows_;
};

// The desktop form of a lines table: the kit's dark header bar, plain rows
// with a divider, columns sized from their descriptors.
class LinesTableView : public QTableView {
    Q_OBJECT
public:
    explicit LinesTableView(LinesModel* model, QWidget* parent = nullptr);
    LinesModel* linesModel() const { return model_; }
    // Grows with its rows up to `maxRows`, then scrolls: a table inside a
    // scrolling form takes the room its lines need.
    void fitRows(int maxRows);

protected:
    void changeEvent(QEvent* e) override;

private:
    void applyWidths();
    void refit();
    LinesModel* model_;
    int fitRows_ = 0;
};

// Paints a line as a card on phones: the first column as its title, the
// others as "header: value" rows beneath it.
class LinesCardDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit LinesCardDelegate(QObject* parent = nullptr);
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// The phone form of a lines table: one card per line in a list. It shows
// column 0 of the model and reads the other columns through the delegate.
class LinesCardView : public QListView {
    Q_OBJECT
public:
    // Without a delegate the generic card is drawn.
    explicit LinesCardView(QAbstractItemModel* model, QStyledItemDelegate* delegate = nullptr,
                           QWidget* parent = nullptr);
    // Grows with its cards up to `maxRows`, then scrolls.
    void fitRows(int maxRows);

private:
    void refit();
    int fitRows_ = 0;
};
