#pragma once

#include <QFrame>
#include <QScrollArea>
#include <functional>
#include <memory>

#include "app/models/cashier_cart_model.h"
#include "app/navigation/routes.h"

class CashierCubit;
class CustomTextFormField;
class CustomIcon;
class QHBoxLayout;
class QLabel;
class PrimaryButton;

// The close-cart question; asked whether the cart holds lines or not.
struct AlertCashierDialog {
    static void showCloseCartConfirmation(const QWidget* context, std::function<void()> onConfirm);
};

// One open cart: number, opening time and a close icon.
class CartTab : public QFrame {
    Q_OBJECT
public:
    CartTab(const CashierCartModel& cart, int index, bool selected, bool mobile,
            std::function<void()> onSelect, std::function<void()> onRemove, QWidget* parent = nullptr);
    bool isSelected() const { return selected_; }
    CustomIcon* closeIcon() const { return close_; }

protected:
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    bool selected_;
    std::function<void()> onSelect_;
    CustomIcon* close_;
};

// One chip per category row; a tap selects it.
class CategoryItems : public QScrollArea {
    Q_OBJECT
public:
    explicit CategoryItems(std::shared_ptr<CashierCubit> cubit, QWidget* parent = nullptr);
    void refresh();
    QList<QWidget*> chips() const { return chips_; }

private:
    std::shared_ptr<CashierCubit> cubit_;
    QHBoxLayout* row_;
    QList<QWidget*> chips_;
};

// Logo, search, the open carts as tabs and the screen's actions.
class CashierDesktopTopBarView : public QFrame {
    Q_OBJECT
public:
    CashierDesktopTopBarView(std::shared_ptr<CashierCubit> cubit, RouteCallback openInvoiceScreen,
                             bool superMarket, QWidget* parent = nullptr);
    void refresh();
    CustomTextFormField* searchField() const { return search_; }
    QList<CartTab*> tabs() const { return tabs_; }
    QWidget* newCartButton() const { return newCart_; }
    QWidget* tablesButton() const { return tables_; }
    QWidget* leaveButton() const { return leave_; }
    QWidget* addServiceButton() const { return addService_; }
    QWidget* sessionInvoicesButton() const { return invoices_; }

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void fitSearchWidth();
    std::shared_ptr<CashierCubit> cubit_;
    CustomTextFormField* search_ = nullptr;
    QHBoxLayout* strip_;
    QList<CartTab*> tabs_;
    QWidget* newCart_;
    QWidget* tables_ = nullptr;
    QWidget* leave_;
    QWidget* addService_;
    QWidget* invoices_;
};

// The phone form's bar: carts sheet, tables, add service; invoices and leave.
class CashierMobileTopBarView : public QFrame {
    Q_OBJECT
public:
    CashierMobileTopBarView(std::shared_ptr<CashierCubit> cubit, RouteCallback openInvoiceScreen,
                            QWidget* parent = nullptr);
    QWidget* cartsButton() const { return carts_; }
    QWidget* leaveButton() const { return leave_; }

private:
    QWidget* carts_;
    QWidget* leave_;
};

// The open carts of the phone form, as they were when it opened.
class NewOrderBottomSheet : public QFrame {
    Q_OBJECT
public:
    explicit NewOrderBottomSheet(std::shared_ptr<CashierCubit> cubit, QWidget* parent = nullptr);
    static void show(const QWidget* context, std::shared_ptr<CashierCubit> cubit);
    QList<CartTab*> tabs() const { return tabs_; }
    PrimaryButton* newOrderButton() const { return newOrder_; }

private:
    QList<CartTab*> tabs_;
    PrimaryButton* newOrder_;
};
