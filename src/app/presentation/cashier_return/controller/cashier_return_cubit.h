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

// "<product id>-<variable id>": the cart merges lines of one variable, so an
// order holds at most one line per key.
QString returnLineKey(const CashierCartItem& line);

// A return of one saved order: what is still returnable of each line (every
// earlier return of the order on this device counts, whatever its session or
// branch), the quantities chosen, the save into the current session, the
// ticket, and the order's earlier returns.
class CashierReturnCubit : public StateCubit<CashierReturnState> {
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

    double totalReturnAmount() const;
    double totalTaxAmount() const;
    QList<CashierCartItem> validReturnItems() const;

    // True when the return was stored. A second call while one runs does
    // nothing and gives false.
    QCoro::Task<bool> saveReturnInvoice();
    QCoro::Task<> printReturnInvoice(CashierReturnInvoiceModel invoice);
    std::optional<BranchModel> branchForReturn(const CashierReturnInvoiceModel& invoice) const;

    const QString& invoiceCode() const { return invoiceCode_; }
    const QList<CashierCartItem>& returnItems() const { return returnItems_; }
    const QList<CashierReturnInvoiceModel>& returnHistory() const { return history_; }
    const QList<BranchModel>& branches() const { return branches_; }
    bool hasRemainingQuantities() const { return !remaining_.isEmpty(); }
    // 0 for a key without an entry.
    qint64 remainingQuantity(const QString& lineKey) const { return remaining_.value(lineKey, 0); }
    // The remaining quantity of the line, or its own quantity while nothing
    // has been worked out yet.
    qint64 remainingOrSold(const CashierCartItem& line) const;
    bool isSaving() const { return saving_; }
    // The history could not be read: nothing is returnable until it can.
    bool historyFailed() const { return historyFailed_; }

private:
    QCoro::Task<> _loadBranches();

    std::shared_ptr<CashierReturnInvoiceRepository> returns_;
    std::shared_ptr<CashierRepository> cashier_;
    QList<CashierCartItem> returnItems_;
    QHash<QString, qint64> remaining_;
    QString invoiceCode_;
    QList<CashierReturnInvoiceModel> history_;
    QList<BranchModel> branches_;
    bool saving_ = false;
    bool historyFailed_ = false;
};

// Runs one of the controller's tasks while holding the controller, so that a
// screen closing half-way cannot pull it away from under its own coroutine.
template <typename T>
QCoro::Task<T> keepingAlive(std::shared_ptr<CashierReturnCubit> controller, QCoro::Task<T> task) {
    const std::shared_ptr<CashierReturnCubit> held = std::move(controller);
    co_return co_await std::move(task);
}
