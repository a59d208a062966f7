#pragma once

#include <QFrame>
#include <QWidget>
#include <functional>

#include "app/models/cashier_invoice_model.h"

class PrimaryButton;
class QLabel;

// The order details: customer, employee, order type when present, then the
// payments and the discount type.
class DemandDetails : public QWidget {
    Q_OBJECT
public:
    explicit DemandDetails(const CashierInvoiceModel& order, QWidget* parent = nullptr);
    // Label and value of each row, in order.
    QList<std::pair<QString, QString>> rowTexts() const { return rows_; }

private:
    QList<std::pair<QString, QString>> rows_;
};

// The order's lines as cards under a heading that counts them.
class DemandElemants : public QWidget {
    Q_OBJECT
public:
    DemandElemants(const QList<CashierCartItem>& items, bool mobile, QWidget* parent = nullptr);
    QLabel* heading() const { return heading_; }

private:
    QLabel* heading_;
};

// Products count, then the amount charged as the receipt states it: before
// tax and tax, the discount when there is one, and the total.
class OrderSummary : public QWidget {
    Q_OBJECT
public:
    explicit OrderSummary(const CashierInvoiceModel& order, QWidget* parent = nullptr);
    QString totalText() const { return total_; }
    // Label and amount text of each row between the count and the total.
    QList<std::pair<QString, QString>> amountRows() const { return rows_; }

private:
    QString total_;
    QList<std::pair<QString, QString>> rows_;
};

// The desktop display's head: back and title, date and code, Return and
// Print.
class DisplayCashierHeaderDesktop : public QFrame {
    Q_OBJECT
public:
    DisplayCashierHeaderDesktop(const CashierInvoiceModel& order, std::function<void()> onBack,
                                std::function<void()> onReturn, std::function<void()> onPrint,
                                QWidget* parent = nullptr);
    PrimaryButton* returnButton() const { return return_; }
    PrimaryButton* printButton() const { return print_; }

private:
    PrimaryButton* return_;
    PrimaryButton* print_;
};

// One saved order, read-only, with Print and Return.
class DisplayCashierInvoiceScreen : public QWidget {
    Q_OBJECT
public:
    explicit DisplayCashierInvoiceScreen(CashierInvoiceModel order, QWidget* parent = nullptr);

    const CashierInvoiceModel& order() const { return order_; }
    bool isMobileLayout() const { return mobile_; }
    DemandDetails* details() const { return details_; }
    DemandElemants* lines() const { return lines_; }
    OrderSummary* summary() const { return summary_; }
    PrimaryButton* returnButton() const { return return_; }
    PrimaryButton* printButton() const { return print_; }

protected:
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    void rebuild();
    void onReturn();
    void onPrint();

    CashierInvoiceModel order_;
    bool mobile_ = false;
    QWidget* body_ = nullptr;
    DemandDetails* details_ = nullptr;
    DemandElemants* lines_ = nullptr;
    OrderSummary* summary_ = nullptr;
    PrimaryButton* return_ = nullptr;
    PrimaryButton* print_ = nullptr;
};

// A line's money, 0 for a line whose prices cannot be read (a damaged stored
// row must not take the screen down).
double lineTotal(const CashierCartItem& item);
// The order without the lines whose prices cannot be read.
CashierInvoiceModel readableOrder(const CashierInvoiceModel& order);
// The amount the order charged, over its readable lines.
double orderTotal(const CashierInvoiceModel& order);
