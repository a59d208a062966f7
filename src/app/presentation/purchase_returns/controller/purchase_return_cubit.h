#pragma once

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QString>
#include <memory>
#include <optional>
#include <variant>

#include "app/core/utils/cubit.h"
#include "app/models/branch_model.h"
#include "app/models/purchase_invoice_model.h"
#include "app/models/purchase_return_line_keys.h"
#include "app/presentation/returns_common/controller/return_cubit_base.h"

class PurchaseReturnInvoiceRepository;

struct PurchaseReturnInitial {};
struct PurchaseReturnUpdated {};
struct PurchaseReturnHistoryLoaded {};
struct PurchaseReturnSuccess {};
struct PurchaseReturnError {};
using PurchaseReturnState =
    std::variant<PurchaseReturnInitial, PurchaseReturnUpdated, PurchaseReturnHistoryLoaded,
                 PurchaseReturnSuccess, PurchaseReturnError>;

// A return of goods of one purchase invoice to its supplier: what remains
// returnable of each line (every earlier return of the supplier's invoice
// number counts, from any session or branch), the quantities chosen, the
// save into the current session (whose totals stay as they are), the ticket,
// and the earlier returns.
using PurchaseReturnCubitBase =
    ReturnCubitBase<PurchaseReturnState, PurchaseItemDto, PurchaseReturnInvoicesModel, double>;

class PurchaseReturnCubit : public PurchaseReturnCubitBase {
    Q_OBJECT
public:
    explicit PurchaseReturnCubit(std::shared_ptr<PurchaseReturnInvoiceRepository> returns);

    // The invoice's remaining quantities and earlier returns, without lines
    // to return (the return screen).
    QCoro::Task<> initForInvoice(PurchaseInvoiceModel invoice);
    // Builds the return lines: the remaining quantities for a full return,
    // zeros for a partial one.
    QCoro::Task<> initialize(PurchaseInvoiceModel invoice, bool isFullyReturn);
    QCoro::Task<> fetchReturnInvoices(QString supplierInvoiceNumber);
    // Refused with a toast when outside 0 and the key's remaining quantity.
    void updateReturnQuantity(const QString& lineKey, Num quantity);

    // True when the return was stored. A second call while one runs is
    // refused with the wait warning and gives false.
    QCoro::Task<bool> saveReturnInvoice(QString supplierInvoiceNumber);
    QCoro::Task<> printReturnInvoice(PurchaseReturnInvoicesModel invoice) override;

    double totalReturnAmount() const;
    QList<PurchaseItemDto> validReturnItems() const;

    // The key of an invoice or return line of this controller's invoice.
    QString keyOf(const PurchaseItemDto& line) const override { return keys_.keyOfLine(line); }
    // The key's remaining quantity, or the line's own quantity while the key
    // has none.
    double remainingOrBought(const PurchaseItemDto& line) const;
    const QList<PurchaseItemDto>& invoiceItems() const { return invoiceItems_; }
    const std::optional<BranchModel>& branch() const { return branch_; }
    const std::optional<QString>& supplierName() const { return supplierName_; }

private:
    void _takeInvoice(const PurchaseInvoiceModel& invoice);
    PurchaseItemDto _resolveItemLocalId(const PurchaseItemDto& line) const;
    void _subtract(const QList<PurchaseItemDto>& returned);

    std::shared_ptr<PurchaseReturnInvoiceRepository> returns_;
    std::optional<qint64> orderRemoteId_;
    PurchaseReturnLineKeys keys_;
    QList<PurchaseItemDto> invoiceItems_;
    std::optional<QString> supplierName_;
    std::optional<BranchModel> branch_;
};
