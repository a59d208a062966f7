#pragma once

#include <QCoroTask>
#include <QFrame>
#include <QPointer>
#include <functional>
#include <memory>

#include "app/models/cashier_cart_model.h"

class CashierCubit;
class InvoicePriceTypeSelector;
class PrimaryButton;
class QLabel;
class QScrollArea;
class QVBoxLayout;
class UpdateCounter;

// One line of the selected cart with its quantity counter and delete button.
class ShoppingCartItem : public QFrame {
    Q_OBJECT
public:
    ShoppingCartItem(const CashierCartItem& line, std::function<void(qint64)> onQuantity,
                     std::function<void()> onDelete, QWidget* parent = nullptr);
    UpdateCounter* counter() const { return counter_; }
    QWidget* deleteButton() const { return delete_; }
    QWidget* additionsLink() const { return additions_; }
    QLabel* nameLabel() const { return name_; }

private:
    UpdateCounter* counter_;
    QWidget* delete_;
    QWidget* additions_;
    QLabel* name_;
};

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

    QList<ShoppingCartItem*> lines() const { return lines_; }
    QLabel* countLabel() const { return count_; }
    QLabel* taxLabel() const { return tax_; }
    QWidget* taxRow() const { return taxRow_; }
    QLabel* totalLabel() const { return total_; }
    PrimaryButton* continueButton() const { return continue_; }
    void refresh();

private:
    std::shared_ptr<CashierCubit> cubit_;
    Form form_;
    QWidget* linesBox_ = nullptr;
    QVBoxLayout* linesLayout_ = nullptr;
    QList<ShoppingCartItem*> lines_;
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
