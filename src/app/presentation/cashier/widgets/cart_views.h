#pragma once

#include <QCoroTask>
#include <QFrame>
#include <QPointer>
#include <QStyledItemDelegate>
#include <functional>
#include <memory>
#include <optional>

#include "app/core/theme/text_style.h"
#include "app/core/widgets/table/lines_model.h"
#include "app/models/cashier_cart_model.h"
#include "helper/num.h"

class CashierCubit;
class InvoicePriceTypeSelector;
class PrimaryButton;
class QLabel;

// The parts of a cart line a tap acts on.
enum class CartLinePart { additions, plus, value, minus, remove };

// The drawn parts cart lines share between the phone cards and the till table.
namespace cart_paint {
// The quantity pill: plus, the bordered value, minus, left to right in a
// box `kCounterHeight` high and `counterWidth(quantity)` wide.
inline constexpr int kCounterHeight = 36;
int counterWidth(const QString& quantity);
// Where plus, value or minus sits in `pill`, left to right.
QRect counterPart(const QRect& pill, CartLinePart part, const QString& quantity);
// `r` as drawn inside `box` for the reading direction.
QRect mirrored(const QRect& box, const QRect& r, bool rtl);
// Draws the pill laid out left to right at `pill`, mirrored inside `box`
// for right-to-left reading.
void paintCounter(QPainter* p, const QRect& pill, const QString& quantity, const QRect& box, bool rtl);
// An amount followed by the currency logo in reading order, as the price
// label draws it; `at` starts where the amount starts, left to right.
int amountWidth(const QString& amount, const TextStyle& style);
void paintAmount(QPainter* p, const QRect& at, const QString& amount, const TextStyle& style, const QRect& box,
                 bool rtl);
}  // namespace cart_paint

// Keeps `model` in step with the selected cart's line notices: a notice
// redraws its one line; `reset` runs (in `context`) when the lines are read
// afresh.
void followCartLineNotices(CashierCubit* cubit, LinesModel* model, QObject* context, std::function<void()> reset);

// What a cart line's counter and delete icon do, for any view over the cart
// lines model: steps stay within one and the line's stock, with a warning
// past either, as the quantity counter's do.
class CartLineActions {
public:
    CartLineActions(QWidget* owner, LinesModel* model, int quantityColumn, std::shared_ptr<CashierCubit> cubit);
    void plus(int row);
    void minus(int row);
    void applyTyped(int row, Num n);
    void openKeypad(int row);
    void remove(int row);
    // What a tap on the part does; false for a part the view handles itself
    // (a line's additions).
    bool act(int row, CartLinePart part);

private:
    int count() const;
    qint64 quantityOf(int row) const;
    qint64 limitOf(int row) const;
    QPointer<QWidget> owner_;
    QPointer<LinesModel> model_;
    int quantityColumn_;
    std::shared_ptr<CashierCubit> cubit_;
};

// Paints one line of the selected cart as its card: picture, name and the
// additions link over the unit price, the quantity counter and the delete
// icon. The model's columns are name, unit price and quantity; the most the
// line may hold is its quantity column's `kLimitRole`.
class CartLineDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kLimitRole = Qt::UserRole + 1;
    explicit CartLineDelegate(QObject* parent = nullptr);
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // Where a part sits in a line's row; `quantity` is the counter's text,
    // whose width moves the buttons around it.
    static QRect partRect(const QRect& row, CartLinePart part, const QString& quantity, Qt::LayoutDirection direction);
};

// The selected cart's lines as cards in a list: only the visible cards are
// painted, and a change to one line repaints that card alone.
class CartLinesView : public LinesCardView {
    Q_OBJECT
public:
    CartLinesView(LinesModel* model, std::shared_ptr<CashierCubit> cubit, QWidget* parent = nullptr);
    int count() const;
    QRect partRect(int row, CartLinePart part) const;

    // What the parts do, as the counter of a line did: steps stay within one
    // and the line's stock, with a warning past either.
    void plus(int row);
    void minus(int row);
    void applyTyped(int row, Num n);
    void openKeypad(int row);
    void remove(int row);
    void openLineAdditions(int row);

protected:
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;

private:
    std::optional<CartLinePart> partAt(const QPoint& pos, int* row) const;
    LinesModel* model_;
    CartLineActions actions_;
};

// What a column of the cart lines model shows of a line. The quantity
// column's edit value is the whole quantity, its `CartLineDelegate::kLimitRole`
// the most the line may hold; the remove column holds no text.
enum class CartColumn { barcode, name, unitPrice, quantity, total, remove };

// The cart's lines for the views over the selected cart, told line by line
// by the controller; the cards read name, unit price and quantity.
LinesModel* makeCartLinesModel(std::shared_ptr<CashierCubit> cubit, QObject* parent,
                               const QList<CartColumn>& columns = {CartColumn::name, CartColumn::unitPrice,
                                                                   CartColumn::quantity});

// The price type of the selected cart; nothing in fixed price mode.
class CartInvoicePriceTypeSelector : public QWidget {
    Q_OBJECT
public:
    explicit CartInvoicePriceTypeSelector(std::shared_ptr<CashierCubit> cubit, QWidget* parent = nullptr);
    InvoicePriceTypeSelector* selector() const { return selector_; }
    void refresh();

private:
    std::shared_ptr<CashierCubit> cubit_;
    InvoicePriceTypeSelector* selector_;
};

// The lines and totals of the selected cart; the desktop panel beside the
// products, or the body of the mobile shopping-cart screen.
class CartPanel : public QFrame {
    Q_OBJECT
public:
    enum class Form { desktop, mobile };
    CartPanel(std::shared_ptr<CashierCubit> cubit, Form form, QWidget* parent = nullptr);

    CartLinesView* linesView() const { return linesView_; }
    LinesModel* linesModel() const { return linesModel_; }
    QLabel* countLabel() const { return count_; }
    QLabel* taxLabel() const { return tax_; }
    QWidget* taxRow() const { return taxRow_; }
    QLabel* totalLabel() const { return total_; }
    PrimaryButton* continueButton() const { return continue_; }
    void refresh();

private:
    std::shared_ptr<CashierCubit> cubit_;
    Form form_;
    LinesModel* linesModel_ = nullptr;
    CartLinesView* linesView_ = nullptr;
    // The cart the lines model last showed: another cart reloads the model
    // even when no notice said so.
    const CashierCartModel* shownCart_ = nullptr;
    QLabel* count_;
    QLabel* tax_;
    QWidget* taxRow_;
    QLabel* total_;
    PrimaryButton* continue_;
};

// The desktop panel: 340 wide beside the products.
class CashierDesktopCartView : public CartPanel {
    Q_OBJECT
public:
    explicit CashierDesktopCartView(std::shared_ptr<CashierCubit> cubit, QWidget* parent = nullptr)
        : CartPanel(std::move(cubit), Form::desktop, parent) {}
};

// Hands the selected cart to checkout; the sold cart leaves the tabs through
// the callback. With `saveAfter` the carts are saved once checkout closes,
// so what was set there (a customer, a discount) reaches the carts file.
QCoro::Task<> handOffToCheckout(QPointer<QWidget> context, std::shared_ptr<CashierCubit> cubit,
                                bool saveAfter);
