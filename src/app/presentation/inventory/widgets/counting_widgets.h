#pragma once

#include <QColor>
#include <QDateTime>
#include <QFrame>
#include <QLabel>
#include <QList>
#include <QStyledItemDelegate>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "app/core/theme/text_style.h"
#include "app/core/widgets/plain_text.h"
#include "app/core/widgets/table/lines_model.h"
#include "app/models/inventory_session_model.h"
#include "app/models/product_model.h"
#include "app/models/product_variable_model.h"
#include "app/models/stock_transfer_model.h"
#include "helper/num.h"

class QVBoxLayout;
class TextController;
class CustomTextFormField;
class PrimaryButton;

// The counting elements that the count screen and the transfer form share.

// A quantity to stand inside a sentence of either direction: a negative one
// leads with a left-to-right mark, so that in Arabic its minus sign stays in
// front of the digits.
QString quantityInText(const Num& quantity);
// A wrapping text held at the start of its line by the layout direction.
QLabel* startText(const QString& text, const TextStyle& style);
// "d MMM y - h:mm a" in the interface language, with ASCII digits.
QString inventoryDateText(const QDateTime& dateTime);
// A variable's name in the interface language, or "#" and its id when the
// variable no longer exists.
QString variableNameOrId(const std::optional<ProductVariableModel>& variable, qint64 id);
// Every (product, variable) pair, products in order and each product's
// variables in order.
QList<std::pair<ProductModel, ProductVariableModel>> productEntries(
    const QList<ProductModel>& products);

// An icon on a box tinted with its colour.
class IconBox : public QFrame {
    Q_OBJECT
public:
    IconBox(const QString& icon, const QColor& color, int box = 36, QWidget* parent = nullptr);
};

class InventoryStatTile : public QFrame {
    Q_OBJECT
public:
    InventoryStatTile(const QString& icon, const QString& label, const QString& value,
                      const QColor& color, QWidget* parent = nullptr);
    QLabel* valueLabel() const { return value_; }

private:
    QLabel* value_;
};

// A white card with a title, an optional count badge and its content.
class InventorySectionPanel : public QFrame {
    Q_OBJECT
public:
    InventorySectionPanel(const QString& title, QWidget* content, std::optional<int> count,
                          QWidget* parent = nullptr);
    QLabel* titleLabel() const { return title_; }
    QLabel* badge() const { return badge_; }

private:
    QLabel* title_;
    QLabel* badge_ = nullptr;
};

class InventoryEmptyHint : public QWidget {
    Q_OBJECT
public:
    InventoryEmptyHint(const QString& title, const QString& subtitle, QWidget* parent = nullptr);
};

struct CountQuantityCardParams {
    ProductVariableModel variable;
    TextController* quantity = nullptr;
    std::function<void()> onSave;
    std::function<void()> onClear;
    std::function<void(int)> onStep;
};

// The entry of one variable's counted (or moved) quantity.
class CountQuantityCard : public QFrame {
    Q_OBJECT
public:
    explicit CountQuantityCard(CountQuantityCardParams params, QWidget* parent = nullptr);
    CustomTextFormField* quantityField() const { return field_; }
    QWidget* minusButton() const { return minus_; }
    QWidget* plusButton() const { return plus_; }
    QWidget* clearButton() const { return clear_; }
    PrimaryButton* saveButton() const { return save_; }

private:
    CustomTextFormField* field_;
    QWidget* minus_;
    QWidget* plus_;
    QWidget* clear_;
    PrimaryButton* save_;
};

class ProductVariableTile : public QFrame {
    Q_OBJECT
public:
    ProductVariableTile(const QString& title, const ProductVariableModel& variable,
                        std::optional<Num> quantity, bool selected, std::function<void()> onTap,
                        QWidget* parent = nullptr);
    qint64 variableId() const { return variableId_; }
    QLabel* newQuantityLabel() const { return newQuantity_; }

protected:
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    qint64 variableId_;
    std::function<void()> onTap_;
    QLabel* newQuantity_ = nullptr;
};

class DifferenceChip : public PlainLabel {
    Q_OBJECT
public:
    explicit DifferenceChip(const Num& difference, QWidget* parent = nullptr);
};

// What a difference shows: its sign in front, green above zero, red below.
struct DifferenceLook {
    QString text;
    QColor ink;
    QColor fill;
};
DifferenceLook differenceLook(const Num& difference);

// The header of the lines' leading column, in the interface language.
QString productNameHeader();

// What the lines models of counted items and of transfer items share: the
// item of a row (null off the list, which `items` gives at paint time) and
// the product-name column that leads both.
template <typename Item>
class InventoryLines {
public:
    using Source = std::function<const QList<Item>&()>;
    explicit InventoryLines(Source items) : items_(std::make_shared<Source>(std::move(items))) {}

    // A column of one item's figures; `extra` answers the other roles.
    LineColumn column(std::function<QString()> header, Qt::Alignment alignment,
                      std::function<QVariant(const Item&)> display,
                      std::function<QVariant(const Item&, int role)> extra = {}) const {
        LineColumn c;
        c.header = std::move(header);
        c.alignment = alignment;
        c.display = [items = items_, display = std::move(display)](int row) -> QVariant {
            const Item* i = at(*items, row);
            return i ? display(*i) : QVariant();
        };
        if (extra)
            c.extra = [items = items_, extra = std::move(extra)](int row, int role) -> QVariant {
                const Item* i = at(*items, row);
                return i ? extra(*i, role) : QVariant();
            };
        return c;
    }
    // The product-name column followed by `columns`.
    LinesModel* model(QList<LineColumn> columns, QObject* parent) const {
        columns.prepend(column(
            [] { return productNameHeader(); }, LineColumn{}.alignment, [](const Item& i) {
                return QVariant(variableNameOrId(i.productVariable, i.productVariableId));
            }));
        return new LinesModel(std::move(columns), [items = items_] { return int((*items)().size()); },
                              parent);
    }

private:
    static const Item* at(const Source& items, int row) {
        const QList<Item>& all = items();
        return row >= 0 && row < all.size() ? &all[row] : nullptr;
    }
    std::shared_ptr<Source> items_;
};

// The counted items as lines: name, current quantity, new quantity,
// difference and whether the line reached the cloud (`kCountedUploadedRole`
// of the last column). `items` is read at paint time.
inline constexpr int kCountedUploadedRole = Qt::UserRole + 1;
LinesModel* makeCountedItemsModel(std::function<const QList<InventorySessionItemModel>&()> items,
                                  QObject* parent);

// Paints each line as a white tile of a fixed height over a gap; a kind of
// line paints its own content on the tile.
class LineTileDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit LineTileDelegate(int tileHeight, QObject* parent = nullptr);
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const final;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // The tile of the row painted in `rowRect`.
    QRect tileRect(const QRect& rowRect) const;

protected:
    // Paints a tile's content; `card` is the tile, `model` the line's model.
    virtual void paintTile(QPainter* painter, const QRect& card, const QAbstractItemModel& model, int row,
                           bool rtl) const = 0;
    // `r`, laid out left to right in `card`, where it stands in the
    // painting direction.
    static QRect placed(const QRect& card, const QRect& r, bool rtl);
    // The line's name in bold over a line of figures below it, each cut to
    // its width.
    static void paintNameOverFigures(QPainter* painter, const QRect& nameRect, const QRect& figuresRect,
                                     const QString& name, const QString& figures, bool rtl);

private:
    int tileHeight_;
};

// Paints a counted item as its tile: the box icon tinted by its upload
// state, the name over both quantities, the difference and the cloud mark.
class CountedItemDelegate : public LineTileDelegate {
    Q_OBJECT
public:
    explicit CountedItemDelegate(QObject* parent = nullptr);

protected:
    void paintTile(QPainter* painter, const QRect& card, const QAbstractItemModel& model, int row,
                   bool rtl) const override;
};

class SessionStatusChip : public PlainLabel {
    Q_OBJECT
public:
    explicit SessionStatusChip(bool open, QWidget* parent = nullptr);
};

class TransferStatusChip : public PlainLabel {
    Q_OBJECT
public:
    explicit TransferStatusChip(const StockTransferModel& transfer, QWidget* parent = nullptr);
};

// A pill of text on a tinted background.
QLabel* inventoryPill(const QString& text, const QColor& ink, const QColor& fill);
// A heading with a count badge beside it.
QWidget* headingWithBadge(const QString& title, qint64 count, const QString& badgeName);

// A place in a layout whose content is replaced at each redraw. The old
// content leaves the tree at once and is deleted later, because the control
// that caused the redraw may still be inside its own signal.
class WidgetSlot : public QWidget {
    Q_OBJECT
public:
    explicit WidgetSlot(QWidget* parent = nullptr);
    void set(QWidget* content);
    QWidget* content() const { return content_; }

private:
    QWidget* content_ = nullptr;
};

// Replaces the widget of a scroll area and keeps its scroll position.
void replaceScrolled(class QScrollArea* area, QWidget* content);
// A frameless vertical scroll area on a transparent background.
class QScrollArea* plainScrollArea(const QString& name);
// Hides a widget and deletes it later (see WidgetSlot).
void retire(QWidget* widget);
