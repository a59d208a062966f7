/*
 * Works out how much of each line of a saved order can still be returned, holds the chosen
 * quantities, stores the return and prints its ticket. Both starts load the branches and then the
 * earlier returns; initialize also fills remaining_ with the sold quantities first, and
 * fetchReturnInvoices lowers them by what was already returned. The amounts are computed on demand
 * from order_, returnItems_ and history_, so these three must belong to the same order. Progress
 * is told through the emitted states.
 */
#include "app/presentation/cashier_return/controller/cashier_return_cubit.h"

#include <QPointer>
#include <algorithm>

#include "app/core/i18n/locale_settings.h"
#include "app/core/utils/toasts.h"
#include "app/presentation/returns_common/controller/return_history_steps.h"
#include "app/printing/services/print_services.h"
#include "app/repository/cashier_repository.h"
#include "app/repository/cashier_return_invoice_repository.h"
#include "helper/async.h"
#include "helper/logging.h"

namespace {

const QLoggingCategory& cashierReturnCubitLog() {
    return logFor(QStringLiteral("CashierReturnCubit"));
}

}  // namespace

CashierReturnCubit::CashierReturnCubit(std::shared_ptr<CashierReturnInvoiceRepository> returns,
                                       std::shared_ptr<CashierRepository> cashier)
    : returns_(std::move(returns)), cashier_(std::move(cashier)) {}

QCoro::Task<> CashierReturnCubit::_loadBranches() {
    // A list that arrived is kept for the life of the cubit; an empty or failed load is tried
    // again at the next start.
    if (!branches_.isEmpty()) co_return;
    auto cashier = cashier_;
    QList<BranchModel> loaded;
    try {
        loaded = co_await cashier->getBranchesForEmployee();
    } catch (const std::exception& e) {
        qCWarning(cashierReturnCubitLog()).noquote() << QStringLiteral("Error loading branches: ") + e.what();
    }
    // After a failure this is an empty list, so the start goes on and branchForReturn finds
    // nothing.
    branches_ = std::move(loaded);
}

QCoro::Task<> CashierReturnCubit::initialize(CashierInvoiceModel order, bool isFullyReturn) {
    invoiceCode_ = cashierInvoiceLookupCode(order);
    order_ = order;
    co_await _loadBranches();
    // The sold quantities afresh, so a second start subtracts the history
    // from them and not from what an earlier start left.
    remaining_.clear();
    for (const CashierCartItem& line : order.items) remaining_[returnLineKey(line)] = line.quantity;
    const QString code = invoiceCode_;
    co_await fetchReturnInvoices(code);
    QList<CashierCartItem> lines;
    lines.reserve(order.items.size());
    // Built only after the history is subtracted, since a full return begins at what is left. With
    // 5 sold and 2 returned earlier, a full return starts the line at 3 and a partial one at 0.
    for (const CashierCartItem& line : order.items)
        lines.append(line.copyWith(isFullyReturn ? remaining_.value(returnLineKey(line), 0) : 0));
    returnItems_ = std::move(lines);
    emitState(CashierReturnUpdated{});
}

QCoro::Task<> CashierReturnCubit::initForInvoice(QString invoiceCode) {
    invoiceCode_ = invoiceCode;
    co_await _loadBranches();
    auto returns = returns_;
    // Before the history: its cards show what each line paid back, which
    // the order's discount decides.
    order_ = co_await returns->findOrderOfReturns(invoiceCode);
    co_await fetchReturnInvoices(std::move(invoiceCode));
}

// For a return, remaining_ must hold the sold quantities before this runs, because the history is
// taken off whatever is there.
QCoro::Task<> CashierReturnCubit::fetchReturnInvoices(QString invoiceCode) {
    auto returns = returns_;
    QList<CashierReturnInvoiceModel> history;
    bool failed = false;
    try {
        history = co_await returns->getAllReturnInvoicesForInvoice(std::move(invoiceCode));
    } catch (...) {
        failed = true;
    }
    historyFailed_ = failed;
    // The failure is not thrown on. The same state is emitted as for a good load, and
    // historyFailed() tells the two apart.
    if (failed) {
        dropHistory();
        emitState(CashierReturnHistoryLoaded{});
        co_return;
    }
    history_ = std::move(history);
    for (const CashierReturnInvoiceModel& invoice : history_)
        for (const CashierCartItem& line : invoice.returnItems) {
            const QString key = returnLineKey(line);
            // With 5 sold and earlier returns of 2 and 1, this goes 5, 3, 2. A key with no sold
            // quantity counts as 0 and stays there, as when only the history is loaded.
            remaining_[key] = std::max<qint64>(0, remaining_.value(key, 0) - line.quantity);
        }
    emitState(CashierReturnHistoryLoaded{});
}

void CashierReturnCubit::updateReturnQuantity(const QString& lineKey, qint64 quantity) {
    CashierCartItem* line = returnLineOf(lineKey);
    if (!line) return;
    // The quantity is the new value, not a step. With 3 remaining, 0 to 3 are accepted, while 4 is
    // refused and the line keeps its old quantity.
    if (quantity < 0 || quantity > remaining_.value(lineKey, 0)) {
        setErrorMassage(t.invalidReturnQuantity);
        return;
    }
    *line = line->copyWith(quantity);
    emitState(CashierReturnUpdated{});
}

CashierReturnAmounts CashierReturnCubit::returnAmounts() const {
    // Computed afresh at each call, so a changed quantity needs no cached total to be updated.
    // Without an order an empty one stands in.
    return CashierReturnAmounts::of(order_.value_or(CashierInvoiceModel{}), returnItems_, history_);
}

double CashierReturnCubit::totalReturnAmount() const {
    return returnAmounts().total;
}

double CashierReturnCubit::totalTaxAmount() const {
    return returnAmounts().tax;
}

CashierReturnLineAmount CashierReturnCubit::lineAmount(const QString& lineKey) const {
    const CashierReturnAmounts amounts = returnAmounts();
    // The amounts carry no key here, so they are matched to the return lines by position; an
    // unknown key falls through to an empty amount.
    for (qsizetype i = 0; i < returnItems_.size() && i < amounts.lines.size(); ++i)
        if (returnLineKey(returnItems_[i]) == lineKey) return amounts.lines[i];
    return {};
}

QList<CashierReturnLineAmount> CashierReturnCubit::returnedLines(
    const CashierReturnInvoiceModel& invoice) const {
    return CashierReturnAmounts::linesOf(order_ ? &*order_ : nullptr, invoice);
}

QList<CashierCartItem> CashierReturnCubit::validReturnItems() const {
    return linesToReturn([](const CashierCartItem& line) { return line.quantity > 0; });
}

QCoro::Task<bool> CashierReturnCubit::saveReturnInvoice() {
    // No co_await lies between this check and the mark below, so a second tap on the same thread
    // cannot get in between.
    if (saving_) co_return false;
    // Copied before the first wait, so the quantities stored and those subtracted afterwards are
    // the same.
    const QList<CashierCartItem> valid = validReturnItems();
    if (refusesToSave(valid, historyFailed_)) co_return false;
    ReturnSavingMark mark(saving_);
    auto returns = returns_;
    const QString code = invoiceCode_;
    bool stored = false;
    try {
        // Thrown so that a missing order or a blank code takes the same path as a failed write.
        if (code.trimmed().isEmpty() || !order_)
            throw std::runtime_error("the order has no code to return under");
        // Priced again where it is written, against the returns stored by then.
        co_await returns->createReturnInvoice(*order_, valid);
        stored = true;
    } catch (const std::exception& e) {
        qCWarning(cashierReturnCubitLog()).noquote() << QStringLiteral("Error saving return invoice: ") + e.what();
    } catch (...) {
        qCWarning(cashierReturnCubitLog()) << "Error saving return invoice";
    }
    // remaining_ and history_ have not been touched yet, so the chosen quantities can be saved
    // again.
    if (!stored) {
        setErrorMassage(t.failedToCreateReturnInvoice);
        emitState(CashierReturnError{});
        co_return false;
    }
    // Only the new return is taken off: 3 remaining less 2 stored leaves 1. Calling
    // fetchReturnInvoices here would subtract the earlier returns a second time.
    for (const CashierCartItem& line : valid) {
        const QString key = returnLineKey(line);
        remaining_[key] = std::max<qint64>(0, remaining_.value(key, 0) - line.quantity);
    }
    bool reloaded = false;
    try {
        history_ = co_await returns->getAllReturnInvoicesForInvoice(code);
        reloaded = true;
    } catch (...) {
        // The return is stored; an old list must not pick the ticket.
    }
    emitState(CashierReturnHistoryLoaded{});
    if (reloaded) co_await printNewestReturn(cashierReturnCubitLog());
    setSuccessMassage(t.returnInvoiceCreatedSuccessfully);
    emitState(CashierReturnSuccess{});
    // Returns travel with the next upload a sale or a session starts.
    co_return true;
}

QCoro::Task<> CashierReturnCubit::printReturnInvoice(CashierReturnInvoiceModel invoice) {
    auto printer = PrintServices::sharedInstance();
    // Looked up before the invoice is moved into the print call. The ticket is still sent when no
    // branch matches.
    std::optional<BranchModel> branch = branchForReturn(invoice);
    co_await printer->printCashierReturnInvoice(std::move(invoice), std::move(branch));
}

std::optional<BranchModel> CashierReturnCubit::branchForReturn(
    const CashierReturnInvoiceModel& invoice) const {
    for (const BranchModel& branch : branches_)
        if (branch.id == invoice.branchId) return branch;
    return std::nullopt;
}
