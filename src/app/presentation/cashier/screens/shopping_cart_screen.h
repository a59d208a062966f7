#pragma once

#include <QWidget>
#include <memory>

class CashierCubit;
class CartPanel;
class CustomScaffold;

// The phone form's cart: the lines and totals of the cashier screen's
// selected cart and Continue. It neither makes nor closes the controller.
class ShoppingCartScreen : public QWidget {
    Q_OBJECT
public:
    explicit ShoppingCartScreen(std::shared_ptr<CashierCubit> cubit, QWidget* parent = nullptr);
    CartPanel* panel() const { return panel_; }

private:
    std::shared_ptr<CashierCubit> cubit_;
    CartPanel* panel_;
};
