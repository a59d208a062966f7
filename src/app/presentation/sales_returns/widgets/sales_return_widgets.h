#pragma once

#include <QWidget>
#include <memory>

#include "app/models/sales_invoice_model.h"
#include "app/presentation/returns_common/widgets/return_line_cards.h"

class SalesReturnCubit;

// The shared return widgets under this feature's own names.
using SalesReturnableItemCard = ReturnableItemCard;
using SalesReturnItemsList = ReturnItemsList;
using SalesReturnQuantityCard = ReturnQuantityCard;

// "2" for a whole quantity, "2.5" otherwise.
QString salesReturnQuantityText(double quantity);

// One invoice line: its name, what remains returnable and its tax rate.
SalesReturnableItemCard* salesReturnableItemCard(std::shared_ptr<SalesReturnCubit> controller,
                                                 const SalesItemDto& line, bool mobile);

// Every return line with its unit price, the counter of its return quantity
// (in whole units) and what that amounts to, before tax and in tax.
SalesReturnItemsList* salesReturnItemsList(std::shared_ptr<SalesReturnCubit> controller,
                                           bool mobile);

// One earlier return: number, date, its print / share / download actions,
// and a tile per returned line.
using SalesPreviousReturnItem = PreviousReturnItemOf<SalesReturnCubit, SalesReturnInvoicesModel>;

// The earlier returns of the invoice, newest first, or "No previous returns".
using SalesPreviousReturnsList =
    PreviousReturnsListOf<SalesReturnCubit, SalesPreviousReturnItem, true>;

// The earlier returns under the invoice's card on the desktop layout.
using SalesPreviousReturnsSectionDesktop = PreviousReturnsSectionOf<SalesPreviousReturnsList>;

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
