#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QScrollArea>
#include <memory>

#include "app/models/sales_invoice_model.h"
#include "app/presentation/returns_common/widgets/return_line_cards.h"

class SalesReturnCubit;
class QLabel;

// "2" for a whole quantity, "2.5" otherwise.
QString salesReturnQuantityText(double quantity);

// The shared cards and list, under the names this feature's callers know.
using SalesReturnableItemCard = ReturnableItemCard;
using SalesReturnQuantityCard = ReturnQuantityCard;
using SalesReturnItemsList = ReturnItemsList;

// One invoice line: its name, what remains returnable and its tax rate.
ReturnableItemCard* salesReturnableItemCard(std::shared_ptr<SalesReturnCubit> controller,
                                            const SalesItemDto& line, bool mobile);

// Every return line with its unit price, the counter of its return quantity
// (in whole units) and what that amounts to, before tax and in tax.
ReturnItemsList* salesReturnItemsList(std::shared_ptr<SalesReturnCubit> controller, bool mobile);

// Print, share and download of one earlier return.
class SalesReturnActions : public ReturnActionsRow {
    Q_OBJECT
public:
    SalesReturnActions(std::shared_ptr<SalesReturnCubit> controller,
                       SalesReturnInvoicesModel invoice, bool mobile, QWidget* parent = nullptr);

    static QCoro::Task<> print(std::shared_ptr<SalesReturnCubit> controller,
                               SalesReturnInvoicesModel invoice, QPointer<QWidget> screen);
    static QCoro::Task<> share(std::shared_ptr<SalesReturnCubit> controller,
                               SalesReturnInvoicesModel invoice);
    static QCoro::Task<> download(std::shared_ptr<SalesReturnCubit> controller,
                                  SalesReturnInvoicesModel invoice, QPointer<QWidget> item);
};

// One earlier return: number, date, its actions, and a tile per returned line.
class SalesPreviousReturnItem : public PreviousReturnCardBase {
    Q_OBJECT
public:
    SalesPreviousReturnItem(std::shared_ptr<SalesReturnCubit> controller,
                            SalesReturnInvoicesModel invoice, bool mobile,
                            QWidget* parent = nullptr);
    const SalesReturnInvoicesModel& invoice() const { return invoice_; }
    SalesReturnActions* actions() const { return actions_; }

private:
    SalesReturnInvoicesModel invoice_;
    SalesReturnActions* actions_;
};

// The earlier returns of the invoice, newest first, or "No previous returns".
class SalesPreviousReturnsList
    : public PreviousReturnsListOf<SalesReturnCubit, SalesPreviousReturnItem, true> {
    Q_OBJECT
public:
    using PreviousReturnsListOf::PreviousReturnsListOf;
};

// The earlier returns under the invoice's card on the desktop layout.
class SalesPreviousReturnsSectionDesktop
    : public PreviousReturnsSectionOf<SalesPreviousReturnsList> {
    Q_OBJECT
public:
    using PreviousReturnsSectionOf::PreviousReturnsSectionOf;
};

// The content of the mobile sheet: its title and the earlier returns of the
// controller of the screen that opened it, at 0.4 to 0.9 of the height
// available (0.7 to start).
class SalesPreviousReturnsSheet : public QWidget {
    Q_OBJECT
public:
    SalesPreviousReturnsSheet(std::shared_ptr<SalesReturnCubit> controller, int availableHeight,
                              QWidget* parent = nullptr);
    SalesPreviousReturnsList* list() const { return list_; }
    // Opens the sheet over `context`'s window; none without a dialog host.
    static SalesPreviousReturnsSheet* open(std::shared_ptr<SalesReturnCubit> controller,
                                           QWidget* context);

private:
    SalesPreviousReturnsList* list_;
};
