#pragma once

#include <memory>

#include "app/models/purchase_invoice_model.h"
#include "app/presentation/returns_common/widgets/return_line_cards.h"

class PurchaseReturnCubit;

// The shared return widgets under this feature's own names.
using PurchaseReturnableItemCard = ReturnableItemCard;
using PurchaseReturnItemsList = ReturnItemsList;
using PurchaseReturnQuantityCard = ReturnQuantityCard;

// "Product - Variable", in the interface language.
QString purchaseLineName(const PurchaseItemDto& line);

// One invoice line: its name, what remains returnable and its purchase price.
PurchaseReturnableItemCard* purchaseReturnableItemCard(
    std::shared_ptr<PurchaseReturnCubit> controller, const PurchaseItemDto& line, bool mobile);

// Every return line with the counter of its return quantity and what that
// amounts to at the purchase price (no tax on a return to the supplier),
// wrapped in rows.
PurchaseReturnItemsList* purchaseReturnItemsList(std::shared_ptr<PurchaseReturnCubit> controller,
                                                 bool mobile);

// One earlier return: its code, date and time, the print / share / download
// actions (the documents carry the branch and supplier the controller knows,
// none on the mobile previous-returns screen), and a tile per returned line.
using PurchasePreviousReturnItem =
    PreviousReturnItemOf<PurchaseReturnCubit, PurchaseReturnInvoicesModel>;

// The earlier returns, newest first, or "No previous returns".
using PurchasePreviousReturnsList =
    PreviousReturnsListOf<PurchaseReturnCubit, PurchasePreviousReturnItem>;

// The earlier returns under the invoice's card on the desktop layout.
using PurchasePreviousReturnsSectionDesktop = PreviousReturnsSectionOf<PurchasePreviousReturnsList>;
