#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QScrollArea>
#include <memory>

#include "app/models/purchase_invoice_model.h"
#include "app/presentation/returns_common/widgets/return_line_cards.h"

class PurchaseReturnCubit;
class QLabel;

// "Product - Variable", in the interface language.
QString purchaseLineName(const PurchaseItemDto& line);

// The shared cards and list, under the names this feature's callers know.
using PurchaseReturnableItemCard = ReturnableItemCard;
using PurchaseReturnQuantityCard = ReturnQuantityCard;
using PurchaseReturnItemsList = ReturnItemsList;

// One invoice line: its name, what remains returnable and its purchase price.
ReturnableItemCard* purchaseReturnableItemCard(std::shared_ptr<PurchaseReturnCubit> controller,
                                               const PurchaseItemDto& line, bool mobile);

// Every return line with the counter of its return quantity and what that
// amounts to at the purchase price (no tax on a return to the supplier),
// wrapped in rows.
ReturnItemsList* purchaseReturnItemsList(std::shared_ptr<PurchaseReturnCubit> controller,
                                         bool mobile);

// Print, share and download of one earlier return. The documents carry the
// branch and supplier the controller knows (none on the mobile
// previous-returns screen).
class PurchaseReturnActions : public ReturnActionsRow {
    Q_OBJECT
public:
    PurchaseReturnActions(std::shared_ptr<PurchaseReturnCubit> controller,
                          PurchaseReturnInvoicesModel invoice, bool mobile,
                          QWidget* parent = nullptr);

    static QCoro::Task<> print(QPointer<QWidget> screen,
                               std::shared_ptr<PurchaseReturnCubit> controller,
                               PurchaseReturnInvoicesModel invoice);
    static QCoro::Task<> share(std::shared_ptr<PurchaseReturnCubit> controller,
                               PurchaseReturnInvoicesModel invoice);
    static QCoro::Task<> download(std::shared_ptr<PurchaseReturnCubit> controller,
                                  PurchaseReturnInvoicesModel invoice, QPointer<QWidget> card);
};

// One earlier return: its code, date and time, the actions, and a tile per
// returned line.
class PurchasePreviousReturnItem : public PreviousReturnCardBase {
    Q_OBJECT
public:
    PurchasePreviousReturnItem(std::shared_ptr<PurchaseReturnCubit> controller,
                               PurchaseReturnInvoicesModel invoice, bool mobile,
                               QWidget* parent = nullptr);
    const PurchaseReturnInvoicesModel& invoice() const { return invoice_; }
    PurchaseReturnActions* actions() const { return actions_; }

private:
    PurchaseReturnInvoicesModel invoice_;
    PurchaseReturnActions* actions_;
};

// The earlier returns, newest first, or "No previous returns".
class PurchasePreviousReturnsList
    : public PreviousReturnsListOf<PurchaseReturnCubit, PurchasePreviousReturnItem> {
    Q_OBJECT
public:
    using PreviousReturnsListOf::PreviousReturnsListOf;
};

// The earlier returns under the invoice's card on the desktop layout.
class PurchasePreviousReturnsSectionDesktop
    : public PreviousReturnsSectionOf<PurchasePreviousReturnsList> {
    Q_OBJECT
public:
    using PreviousReturnsSectionOf::PreviousReturnsSectionOf;
};
