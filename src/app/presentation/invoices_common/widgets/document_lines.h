#pragma once

#include <QPersistentModelIndex>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTimer>
#include <functional>
#include <optional>

#include "app/core/theme/text_style.h"
#include "app/core/widgets/table/lines_model.h"
#include "helper/num.h"

class KeyboardNumber;
class LineNotices;
class QBoxLayout;

// The lines section of a document form (sales, quotation): the draft's lines
// in a `LinesModel` that follows the controller's `LineNotices`, drawn as a
// table with keypad cells on the desktop and as cards with an edit sheet on
// phones. Only the line a notice names is read and repainted.

// How a table cell of a document line is drawn, read from its
// `kDocumentLineCellRole`.
enum class DocumentLineCell { text = 0, keypad = 1, remove = 2, place = 3 };

// The cell's kind (`DocumentLineCell`).
inline constexpr int kDocumentLineCellRole = Qt::UserRole + 7;
// What a line's card shows for the column, where it differs from the table.
inline constexpr int kDocumentLineCardRole = Qt::UserRole + 6;
// Set (a double): the card shows the amount with the money logo.
inline constexpr int kDocumentLineAmountRole = Qt::UserRole + 5;

// The number a committed keypad value carries: the keypad's own Num, or any
// number a caller sets through the model (an integer stays an integer).
Num documentLineNumber(const QVariant& value);

// The "#" column: the line's place, counted from one. It is drawn from the
// row the view shows, so a removed line renumbers those after it without
// reading them again.
LineColumn documentLineIndexColumn();
// A column whose value is typed on the keypad; `commit` gets the number.
LineColumn documentLineKeypadColumn(std::function<QString()> header,
                                    std::function<QVariant(int row)> display,
                                    std::function<void(int row, Num value)> commit);
// The delete icon of each line.
LineColumn documentLineRemoveColumn();

// Keeps `model` in step with a controller's notices.
void followLineNotices(LinesModel* model, LineNotices* notices);
// A list changed without a notice still shows right.
void catchUpLines(LinesModel* model, int count);

// A desktop lines table whose cells act on a tap or on a key: the number
// keypad opens over a keypad cell, the delete icon asks for the line's
// removal. Each table says which cells act and what they do. Digits (ASCII or
// Arabic-Indic) and decimal points typed on a keypad cell open its keypad
// holding them all, once the keys pause (`kTypedPauseMs`); the keypad takes
// the keys after that. Any other key first opens the keypad with what was
// typed, then goes to it (Enter after a scanned number enters it). A number
// typed on the keyboard is never lost, however fast its keys come.
class LineActionsTable : public LinesTableView {
    Q_OBJECT
public:
    // Longer than the gap between the keys of a scanner or a typing tool,
    // short enough for no one to wait on.
    static constexpr int kTypedPauseMs = 150;

    explicit LineActionsTable(LinesModel* model, QWidget* parent = nullptr);

signals:
    void removeRequested(int row);

protected:
    // Whether a tap at `pos` on the cell acts.
    virtual bool actsAt(const QModelIndex& index, const QPoint& pos) const = 0;
    // Whether `key` on the keyboard's current cell acts.
    virtual bool actsOnKey(const QModelIndex& index, int key) const = 0;
    // Whether acting on the cell opens its number keypad.
    virtual bool opensKeypad(const QModelIndex& index) const = 0;
    virtual void act(const QModelIndex& index) = 0;
    // The number keypad over `over`; its answer, as `value` carries it, goes
    // to the cell through the model.
    void showKeypad(const QModelIndex& index, QWidget* over, std::function<QVariant(Num)> value);

    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    // Opens the keypad of the cell typed on, holding the keys typed; the
    // keypad, or null when none opened (the line went meanwhile).
    KeyboardNumber* openTyped();

    // What the keypad about to open starts with: the keys that opened it.
    QString firstKey_;
    // Keys typed on `typedCell_` whose keypad is not open yet. Opening it
    // builds a dialog, and the keys that come meanwhile must not wait on
    // that: a typing tool that maps each key as it sends it (an
    // Arabic-Indic digit on a keyboard without one) would have them read
    // under the next key's map.
    QString typed_;
    QPersistentModelIndex typedCell_;
    QTimer typedPause_;
    QPointer<KeyboardNumber> keypad_;
};

// The desktop table: text cells, bordered keypad cells that open the number
// keypad on a tap (or Enter, Space, F2 or a digit on the current cell), and a delete
// icon per line.
class DocumentLinesTable : public LineActionsTable {
    Q_OBJECT
public:
    explicit DocumentLinesTable(LinesModel* model, QWidget* parent = nullptr);
    // Where a cell sits in the viewport.
    QRect cellRect(int row, int column) const;
    // Opens the keypad for an editable cell; its value goes to the model.
    void openKeypad(const QModelIndex& index);

protected:
    bool actsAt(const QModelIndex& index, const QPoint& pos) const override;
    bool actsOnKey(const QModelIndex& index, int key) const override;
    bool opensKeypad(const QModelIndex& index) const override;
    void act(const QModelIndex& index) override;

private:
    bool onRemoveIcon(const QModelIndex& index, const QPoint& pos) const;
};

// One caption-and-value row of a line's card.
struct DocumentLineCardRow {
    std::function<QString()> caption{};
    // The model column whose card value (or shown value) is read.
    int column = 0;
    // Unset: the look's caption style.
    std::optional<TextStyle> captionStyle{};
};

// How a document's line cards look.
struct DocumentLineCardLook {
    QString icon{};
    QColor iconColor{};
    // Unset: the edit icon keeps its own colours.
    std::optional<QColor> editColor{};
    int titleColumn = 0;
    TextStyle titleStyle{};
    TextStyle captionStyle{};
    TextStyle valueStyle{};
    // For rows with an amount: the amount's style and logo height.
    TextStyle amountStyle{};
    int amountLogo = 15;
    QList<DocumentLineCardRow> rows{};
    // False for a stored document: no edit or delete icons.
    bool actions = true;
};

enum class DocumentLinePart { edit, remove };

// Phone cards whose edit and delete icons ask their owner.
class LineActionsCards : public LinesCardView {
    Q_OBJECT
public:
    using LinesCardView::LinesCardView;

signals:
    void editRequested(int row);
    void removeRequested(int row);

protected:
    // Where a line's icon sits in the viewport; empty where it has none.
    virtual QRect actionRect(int row, DocumentLinePart part) const = 0;
    // How far beside an icon a tap still counts.
    void setTapSlack(int slack) { tapSlack_ = slack; }

    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;

private:
    int tapSlack_ = 0;
};

// The phone's cards: icon, title (up to two lines), edit and delete icons,
// then the look's rows. A tap on an icon asks its owner.
class DocumentLineCards : public LineActionsCards {
    Q_OBJECT
public:
    DocumentLineCards(LinesModel* model, DocumentLineCardLook look, QWidget* parent = nullptr);
    QRect partRect(int row, DocumentLinePart part) const;

protected:
    QRect actionRect(int row, DocumentLinePart part) const override { return partRect(row, part); }
    void changeEvent(QEvent* e) override;
};

// A draft's lines as its form shows them: the cards on a phone, the table on
// the desktop (the other stays null). Either grows with its lines, as the
// whole form scrolls.
struct DocumentLinesViews {
    DocumentLineCards* cards = nullptr;
    DocumentLinesTable* table = nullptr;
};

// Adds the draft's lines to `column`: a card's edit icon calls `edit`, a
// delete icon `remove`, both in `context`.
DocumentLinesViews addDocumentLinesViews(QBoxLayout* column, LinesModel* model, bool mobile, DocumentLineCardLook look,
                                         QObject* context, std::function<void(int row)> edit,
                                         std::function<void(int row)> remove);

// What a draft's lines show on a phone while it has none: `icon` over a
// title and a hint to search for a product.
QWidget* documentLinesEmptyNote(const QString& icon, const TextStyle& titleStyle, int spacing);

// A stored document's lines on a phone: the cards, without edit or delete
// icons, show the quantity, unit price and discount under each title; all
// `count` of them show, as the page scrolls whole.
DocumentLineCards* addStoredDocumentLineCards(QBoxLayout* column, LinesModel* model, int count,
                                              const TextStyle& titleStyle, const TextStyle& amountStyle,
                                              int amountLogo);
