/*
 * Tracks the return of one purchase invoice: how much of each line key can still go back, the
 * quantities chosen, and the storing and printing of the result. A start takes the invoice, resets
 * remaining_ to the bought quantities, then loads the earlier returns and subtracts them.
 * updateReturnQuantity checks against what is left, and saveReturnInvoice stores the lines above
 * zero and subtracts them in turn. A start has to come before choosing or saving, because keys_,
 * remaining_ and orderRemoteId_ are filled there.
 */
#include "app/presentation/purchase_returns/controller/purchase_return_cubit.h"

#include <algorithm>
#include <cmath>

#include "app/core/i18n/locale_settings.h"
#include "app/core/utils/my_exception.h"
#include "app/core/utils/toasts.h"
#include "app/presentation/returns_common/controller/return_history_steps.h"
#include "app/printing/services/print_services.h"
#include "app/repository/purchase_return_invoice_repository.h"
#include "helper/logging.h"

namespace {

const QLoggingCategory& purchaseReturnCubitLog() {
    return logFor(QStringLiteral("PurchaseReturnCubit"));
}

// Whole quantities as integers, so counters show "3" and not "3.0".
Num wholeOrReal(double q) {
    // The 1e15 bound keeps the cast inside qint64 and inside the range where a double holds whole
    // numbers exactly. 3.0 becomes the integer 3, 2.5 stays real, and NaN fails the first
    // comparison and stays real too.
    return std::floor(q) == q && std::abs(q) < 1e15 ? Num(static_cast<qint64>(q)) : Num(q);
}

double quantityOf(const PurchaseItemDto& line) {
    const double q = line.quantity.toDouble();
    // A quantity that is not finite counts as 0, so it cannot spoil the remaining amounts it is
    // subtracted from.
    return std::isfinite(q) ? q : 0;
}

}  // namespace

PurchaseReturnCubit::PurchaseReturnCubit(std::shared_ptr<PurchaseReturnInvoiceRepository> returns)
    : returns_(std::move(returns)) {}

void PurchaseReturnCubit::_takeInvoice(const PurchaseInvoiceModel& invoice) {
    supplierName_ = invoice.supplier.name;
    branch_ = invoice.branch;
    orderRemoteId_ = invoice.remoteId;
    invoiceItems_ = invoice.items;
    keys_ = PurchaseReturnLineKeys(invoice.items);
    // The bought quantities afresh, so a second start subtracts the history
    // from them and not from what an earlier start left.
    remaining_ = keys_.bought();
}

double PurchaseReturnCubit::remainingOrBought(const PurchaseItemDto& line) const {
    return remainingOr(line, quantityOf(line));
}

QCoro::Task<> PurchaseReturnCubit::initForInvoice(PurchaseInvoiceModel invoice) {
    _takeInvoice(invoice);
    co_await fetchReturnInvoices(invoice.supplierInvoiceNumber);
}

QCoro::Task<> PurchaseReturnCubit::initialize(PurchaseInvoiceModel invoice, bool isFullyReturn) {
    _takeInvoice(invoice);
    // The history is awaited before the lines are built, since a full return proposes what is left
    // after it.
    co_await fetchReturnInvoices(invoice.supplierInvoiceNumber);
    QList<PurchaseItemDto> lines;
    lines.reserve(invoiceItems_.size());
    // Lines sharing a key (invoices from before local ids) split what
    // remains of it in order, so a full return never asks for it twice.
    QHash<QString, double> left = remaining_;
    for (const PurchaseItemDto& line : invoiceItems_) {
        PurchaseItemDto::Changes c;
        double q = 0;
        if (isFullyReturn) {
            // A reference into the working copy, so the next line with the same key sees what this
            // one took; remaining_ itself is not lowered by a mere proposal.
            double& keyLeft = left[keyOf(line)];
            // With local ids a line takes what its key has left. Without them it is also capped by
            // its own quantity: lines of 3 and 2 sharing a key with 4 left get min(4, 3) = 3 and
            // then min(1, 2) = 1.
            q = std::max(0.0, keys_.usesLocalIds() ? keyLeft : std::min(keyLeft, quantityOf(line)));
            keyLeft -= q;
        }
        c.quantity = wholeOrReal(q);
        lines.append(line.copyWith(c));
    }
    returnItems_ = std::move(lines);
    emitState(PurchaseReturnUpdated{});
}

void PurchaseReturnCubit::_subtract(const QList<PurchaseItemDto>& returned) {
    for (const PurchaseItemDto& line : returned) {
        const QString key = keys_.keyOfReturned(line);
        // Clamped at zero, so 5 left with returns of 3 and 4 goes to 2 and then 0. A key not in
        // the hash starts from 0 and stays there.
        remaining_[key] = std::max(0.0, remaining_.value(key, 0) - quantityOf(line));
    }
}

QCoro::Task<> PurchaseReturnCubit::fetchReturnInvoices(QString supplierInvoiceNumber) {
    // The coroutine holds its own reference, which keeps the repository alive across the await.
    auto returns = returns_;
    QList<PurchaseReturnInvoicesModel> history;
    bool failed = false;
    try {
        history = co_await returns->getReturnInvoicesForInvoice(std::move(supplierInvoiceNumber));
    } catch (const std::exception& e) {
        qCWarning(purchaseReturnCubitLog()).noquote() << QStringLiteral("Error loading return invoices: ") + e.what();
        failed = true;
    }
    // A failed load leaves history_ and remaining_ as they were.
    if (failed) {
        emitState(PurchaseReturnError{});
        co_return;
    }
    history_ = std::move(history);
    // Subtracts from whatever remaining_ holds now, so _takeInvoice must reset it before the same
    // history is loaded again: 10 bought and 4 returned leaves 6, and a second pass without the
    // reset would leave 2.
    for (const PurchaseReturnInvoicesModel& invoice : history_) _subtract(invoice.returnItems);
    emitState(PurchaseReturnHistoryLoaded{});
}

void PurchaseReturnCubit::updateReturnQuantity(const QString& lineKey, Num quantity) {
    PurchaseItemDto* line = returnLineOf(lineKey);
    if (!line) return;
    const double q = quantity.toDouble();
    // NaN passes both range comparisons, hence the separate finite check. With 2 left, 2 is
    // accepted and 2.5 refused; a refusal keeps the old quantity and emits no state.
    if (!std::isfinite(q) || q < 0 || q > remaining_.value(lineKey, 0)) {
        setErrorMassage(t.invalidReturnQuantity);
        return;
    }
    PurchaseItemDto::Changes c;
    c.quantity = quantity;
    *line = line->copyWith(c);
    emitState(PurchaseReturnUpdated{});
}

double PurchaseReturnCubit::totalReturnAmount() const {
    return PurchaseItemDto::linesTotal(returnItems_).toDouble();
}

QList<PurchaseItemDto> PurchaseReturnCubit::validReturnItems() const {
    return linesToReturn([](const PurchaseItemDto& line) { return line.quantity.toDouble() > 0; });
}

PurchaseItemDto PurchaseReturnCubit::_resolveItemLocalId(const PurchaseItemDto& line) const {
    // Ids from 1 up count as set. Otherwise the line borrows the first local id known for it, and
    // 0 from the lookup means there is none, so the line goes on unchanged.
    if (line.localId >= 1) return line;
    const qint64 first = keys_.firstLocalIdOf(line);
    if (first == 0) return line;
    PurchaseItemDto::Changes c;
    c.localId = first;
    return line.copyWith(c);
}

QCoro::Task<bool> PurchaseReturnCubit::saveReturnInvoice(QString supplierInvoiceNumber) {
    if (saving_) {
        setWarningMassage(t.main.pleaseWaitForProcessing);
        co_return false;
    }
    const QList<PurchaseItemDto> valid = validReturnItems();
    if (refusesToSave(valid, false)) co_return false;
    // Lives until the coroutine ends, so it spans the store, the reload and the printing.
    ReturnSavingMark mark(saving_);
    auto returns = returns_;
    QString failure = t.failedToCreateReturnInvoice;
    bool stored = false;
    bool reloaded = false;
    try {
        // Thrown inside the try so that a missing remote id ends in the same failure toast and
        // error state as a failed store.
        if (!orderRemoteId_) throw std::runtime_error("the return has no invoice yet");
        QList<PurchaseItemDto> lines;
        for (const PurchaseItemDto& line : valid) lines.append(_resolveItemLocalId(line));
        const double total = totalReturnAmount();
        co_await returns->createReturnInvoice(supplierInvoiceNumber, *orderRemoteId_,
                                              std::move(lines), total, keys_);
        stored = true;
        // Takes off just what was stored. The reloaded history below then replaces the old one
        // without passing through _subtract, as its earlier returns were already taken off at the
        // start: 10 bought, 3 returned before and 2 now leaves 5.
        _subtract(valid);
        history_ = co_await returns->getReturnInvoicesForInvoice(supplierInvoiceNumber);
        reloaded = true;
    } catch (const MyException& e) {
        qCWarning(purchaseReturnCubitLog()).noquote() << QStringLiteral("Error saving return invoice: ") + e.message;
        // Another screen returned the last units first: say so rather than
        // a bare failure.
        failure = e.message == t.invalidReturnQuantity ? e.message : refusedSaveText(e.message);
    } catch (const std::exception& e) {
        qCWarning(purchaseReturnCubitLog()).noquote() << QStringLiteral("Error saving return invoice: ") + e.what();
    }
    if (!stored || !reloaded) {
        setErrorMassage(failure);
        emitState(PurchaseReturnError{});
        co_return false;
    }
    emitState(PurchaseReturnHistoryLoaded{});
    // Runs after history_ was replaced, so the new return is there to print, and is awaited before
    // the success toast and state.
    co_await printNewestReturn(purchaseReturnCubitLog());
    setSuccessMassage(t.returnInvoiceCreatedSuccessfully);
    emitState(PurchaseReturnSuccess{});
    co_return true;
}

QCoro::Task<> PurchaseReturnCubit::printReturnInvoice(PurchaseReturnInvoicesModel invoice) {
    auto printer = PrintServices::sharedInstance();
    // Branch and supplier come from _takeInvoice; a controller that has merely run
    // fetchReturnInvoices has neither.
    co_await printer->printPurchaseReturnInvoice(std::move(invoice), branch_, supplierName_);
}
