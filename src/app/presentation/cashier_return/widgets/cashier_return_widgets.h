#pragma once

#include <QCoroTask>
#include <QPointer>
#include <memory>

#include "app/models/cashier_cart_model.h"
#include "app/models/cashier_invoice_model.h"
#include "app/presentation/returns_common/widgets/return_line_cards.h"

class CashierReturnCubit;
class QLabel;

// The shared return widgets under this feature's own names.
using CashierReturnableItemCard = ReturnableItemCard;
using CashierReturnItemsList = ReturnItemsList;
using CashierReturnQuantityCard = ReturnQuantityCard;

// One order line: its name, what remains returnable and its tax rate.
CashierReturnableItemCard* cashierReturnableItemCard(std::shared_ptr<CashierReturnCubit> controller,
                                                     const CashierCartItem& line, bool mobile);

// Every return line with the counter of its return quantity and what that
// amounts to, before tax and in tax.
CashierReturnItemsList* cashierReturnItemsList(std::shared_ptr<CashierReturnCubit> controller,
                                               bool mobile);

// One earlier return: number, date, print / share / download, and a card per
// returned line.
class CashierPreviousReturnItem : public PreviousReturnCardBase {
    Q_OBJECT
public:
    CashierPreviousReturnItem(std::shared_ptr<CashierReturnCubit> controller,
                              CashierReturnInvoiceModel invoice, bool mobile,
                              QWidget* parent = nullptr);
    const CashierReturnInvoiceModel& invoice() const { return invoice_; }
    QWidget* printAction() const { return print_; }
    QWidget* shareAction() const { return share_; }
    QWidget* downloadAction() const { return download_; }

    static QCoro::Task<> share(std::shared_ptr<CashierReturnCubit> controller,
                               CashierReturnInvoiceModel invoice);
    static QCoro::Task<> download(std::shared_ptr<CashierReturnCubit> controller,
                                  CashierReturnInvoiceModel invoice,
                                  QPointer<CashierPreviousReturnItem> item);

private:
    std::shared_ptr<CashierReturnCubit> controller_;
    CashierReturnInvoiceModel invoice_;
    QWidget* print_;
    QWidget* share_;
    QWidget* download_;
};

// The earlier returns of the order, newest first, or "No previous returns".
using CashierPreviousReturnsList =
    PreviousReturnsListOf<CashierReturnCubit, CashierPreviousReturnItem>;

// The earlier returns under the order's card on the desktop layout.
using CashierPreviousReturnsSectionDesktop = PreviousReturnsSectionOf<CashierPreviousReturnsList>;

// "Tax 15 %" (or "Tax 15%" unspaced): the product's rate as a whole number.
QLabel* cashierReturnTaxChip(const CashierCartItem& line, bool spaced = true);
