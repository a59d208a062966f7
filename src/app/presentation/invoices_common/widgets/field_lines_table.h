#pragma once

#include <QFontMetrics>
#include <QHash>
#include <QList>
#include <QStyledItemDelegate>
#include <functional>

#include "app/core/widgets/table/lines_model.h"
#include "app/presentation/invoices_common/widgets/document_lines.h"
#include "helper/num.h"

// A number as a lines model carries it: an integer stays an integer, so a
// committed keypad answer reaches the draft as the keypad gave it (read back
// with `documentLineNumber`).
QVariant fieldLineNumber(const Num& value);

// `text` fitted to `width` line by line (a line's name may hold its SKU on
// a second line).
QString fieldLineElided(const QString& text, const QFontMetrics& metrics, int width);

// What a cell of a draft's desktop lines table is.
enum class FieldLineCell {
    // The line's place, counted from 1 at paint time: a removed line never
    // leaves the numbers below it stale.
    index,
    // Centred text.
    text,
    // An outlined box whose tap opens the number keypad.
    keypad,
    // The delete icon.
    remove,
    // A widget of the owner's, kept with its line (see FieldLineEditor).
    editor,
};

// A cell that holds a widget for as long as its line stands: made when the
// line arrives (its fields keep what is typed into them however the other
// lines move) and shown the line's values on each notice of that line.
// The widget hands what the user does to the owner's operations itself.
struct FieldLineEditor {
    std::function<QWidget*(int row, QWidget* parent)> create{};
    std::function<void(QWidget* editor, int row)> show{};
};

// Paints a draft's line as the old table rows looked: centred texts in the
// primary colour, keypad cells as outlined boxes, the delete icon, and a
// divider under the row.
class FieldLineCellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    FieldLineCellDelegate(QList<FieldLineCell> kinds, QObject* parent = nullptr);
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    // Where the tappable part of a cell sits (the keypad box or the icon).
    QRect partRect(const QRect& cell, int column) const;
    FieldLineCell kindOf(int column) const;
    void setEditor(int column, FieldLineEditor editor);
    // The row height the editors are centred in; 0 fills the cell.
    void setEditorHeight(int height) { editorHeight_ = height; }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;

private:
    QList<FieldLineCell> kinds_;
    QHash<int, FieldLineEditor> editors_;
    int editorHeight_ = 0;
};

// The desktop table of a draft's lines. A tap on a keypad cell opens the
// number keypad; its answer goes to that column's commit through the model,
// so the owner's operation decides (and warns) as the old row's did. The
// delete icon asks for the line's removal. Rows are as tall as the old rows
// and the table is as tall as its lines: the form scrolls as a whole.
class FieldLinesTable : public LineActionsTable {
    Q_OBJECT
public:
    FieldLinesTable(LinesModel* model, QList<FieldLineCell> kinds, QWidget* parent = nullptr);
    // The tappable part of a cell, in the viewport; empty for a plain cell.
    QRect partRect(int row, int column) const;
    // What a tap on a keypad cell does.
    void openKeypad(int row, int column);
    // The `editor` cells of `column`; each line present or to come gets one.
    void setEditor(int column, FieldLineEditor editor);
    // The height the editors are centred at in their rows.
    void setEditorHeight(int height) { delegate_->setEditorHeight(height); }

protected:
    bool actsAt(const QModelIndex& index, const QPoint& pos) const override;
    bool actsOnKey(const QModelIndex& index, int key) const override;
    bool opensKeypad(const QModelIndex& index) const override;
    void act(const QModelIndex& index) override;
    // Tab in a cell's own widget moves on to the next cell, as it does
    // between the table's cells.
    bool focusNextPrevChild(bool next) override;

private:
    // The editor cell whose widget holds `w`; invalid for none.
    QModelIndex editorCellOf(const QWidget* w) const;
    // Gives the keys to the cell: its widget's first field, else the table.
    void focusCell(const QModelIndex& index);
    void fitToLines();
    void openEditors(int first, int last);
    FieldLineCellDelegate* delegate_;
    QList<int> editorColumns_;
};

// A phone's list of a draft's lines whose every card is a widget of the
// owner's (`editor`, for column 0), kept with its line; cards are
// `cardHeight` tall with a gap under each.
class FieldLineCards : public LinesCardView {
    Q_OBJECT
public:
    FieldLineCards(LinesModel* model, FieldLineEditor editor, int cardHeight, QWidget* parent = nullptr);

private:
    void openEditors(int first, int last);
};
