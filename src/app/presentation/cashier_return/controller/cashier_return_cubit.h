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
#include "app/models/cashier_cart_model.h"
#include "app/models/cashier_invoice_model.h"
#include "app/models/cashier_return_amounts.h"
#include "app/presentation/returns_common/controller/return_cubit_base.h"

class CashierRepository;
class CashierReturnInvoiceRepository;

struct CashierReturnInitial {};
struct CashierReturnHistoryLoaded {};
struct CashierReturnUpdated {};
struct CashierReturnSuccess {};
struct CashierReturnError {};
using CashierReturnState =
    std::variant<CashierReturnInitial, CashierReturnHistoryLoaded, CashierReturnUpdated,
                 CashierReturnSuccess, CashierReturnError>;

// A return of one saved order: what is still returnable of each line (every
// earlier return of the order on this device counts, whatever its session or
// branch), the quantities chosen, the save into the current session, the
// ticket, and the order's earlier returns.
using CashierReturnCubitBase =
    ReturnCubitBase<CashierReturnState, CashierCartItem, CashierReturnInvoiceModel, qint64>;

class CashierReturnCubit : public CashierReturnCubitBase {
    Q_OBJECT
public:
    CashierReturnCubit(std::shared_ptr<CashierReturnInvoiceRepository> returns,
                       std::shared_ptr<CashierRepository> cashier);

    // Builds the return lines: the remaining quantities for a full return,
    // zeros for a partial one.
    QCoro::Task<> initialize(CashierInvoiceModel order, bool isFullyReturn);
    // Only the branches and the history (the previous-returns screen).
    QCoro::Task<> initForInvoice(QString invoiceCode);
    QCoro::Task<> fetchReturnInvoices(QString invoiceCode);
    // Refused with a toast when outside 0 and the remaining quantity.
    void updateReturnQuantity(const QString& lineKey, qint64 quantity);

    // What the chosen lines pay back, after the order's earlier returns.
    CashierReturnAmounts returnAmounts() const;
    double totalReturnAmount() const;
    double totalTaxAmount() const;
    // What the return line of `lineKey` pays back at its chosen quantity.
    CashierReturnLineAmount lineAmount(const QString& lineKey) const;
    // The lines of one of the order's earlier returns, as it paid them back.
    QList<CashierReturnLineAmount> returnedLines(const CashierReturnInvoiceModel& invoice) const;
    QList<CashierCartItem> validReturnItems() const;

    // True when the return was stored. A second call while one runs does
    // nothing and gives false.
    QCoro::Task<bool> saveReturnInvoice();
    QCoro::Task<> printReturnInvoice(CashierReturnInvoiceModel invoice) override;
    std::optional<BranchModel> branchForReturn(const CashierReturnInvoiceModel& invoice) const;

    QString keyOf(const CashierCartItem& line) const override { return returnLineKey(line); }
    const QString& invoiceCode() const { return invoiceCode_; }
    const QList<BranchModel>& branches() const { return branches_; }
    bool hasRemainingQuantities() const { return !remaining_.isEmpty(); }
    // The remaining quantity of the line, or its own quantity while nothing
    // has been worked out yet.
    qint64 remainingOrSold(const CashierCartItem& line) const {
        return remainingOr(line, line.quantity);
    }
    // The history could not be read: nothing is returnable until it can.
    bool historyFailed() const { return historyFailed_; }

private:
    QCoro::Task<> _loadBranches();

    std::shared_ptr<CashierReturnInvoiceRepository> returns_;
    std::shared_ptr<CashierRepository> cashier_;
    QString invoiceCode_;
    // The order being returned: known from the start of a return, looked up
    // by its code for the earlier returns alone; none when it cannot be read.
    std::optional<CashierInvoiceModel> order_;
    QList<BranchModel> branches_;
    bool historyFailed_ = false;
};
