/*
 * Drives the return of goods from one sales invoice, from loading the earlier returns to storing
 * and printing a new one. initialize() has to run first: it sets the invoice, its lines and the
 * quantities still returnable, which the other steps read. Typed quantities are checked against
 * remaining_ and kept in returnItems_, from which the totals and the saved lines are taken. Saving
 * then refreshes remaining_, so a further return starts from what is left. Progress reaches
 * listeners through emitted states, and messages are set before the state that goes with them.
 */
#include "app/presentation/sales_returns/controller/sales_return_cubit.h"

#include <algorithm>
#include <cmath>

#include "app/core/i18n/locale_settings.h"
#include "app/core/utils/my_exception.h"
#include "app/core/utils/toasts.h"
#include "app/presentation/returns_common/controller/return_history_steps.h"
#include "app/printing/services/print_services.h"
#include "app/repository/sales_invoice_repository.h"
#include "helper/logging.h"

namespace {

// Typed quantities carry a few decimals at most; a sum must not fail a
// comparison by a rounding hair.
constexpr double kTolerance = 1e-9;

const QLoggingCategory& salesReturnLog() {
    return logFor(QStringLiteral("SalesReturnCubit"));
}

// Whole quantities stay integers, so they show and store as "2", not "2.0".
Num quantityNum(double q) {
    // The bound keeps the cast inside qint64 and also sends infinity to the plain double branch.
    // 2.0 becomes the integer 2, while 2.5 stays a double.
    if (q == std::floor(q) && std::abs(q) < 1e15) return Num(static_cast<qint64>(q));
    return Num(q);
}

}  // namespace

SalesReturnCubit::SalesReturnCubit(std::shared_ptr<SalesInvoiceRepository> repository)
    : repository_(std::move(repository)) {}

// The invoice is taken by value so that it lives in the coroutine and is still valid after the
// wait.
QCoro::Task<> SalesReturnCubit::initialize(SalesInvoiceModel invoice, bool isFullyReturn) {
    branch_ = invoice.branch;
    customerName_ = invoice.customer ? std::optional<QString>(invoice.customer->name)
                                     : std::nullopt;
    // The row id: the returns of this invoice are found by it.
    invoiceId_ = invoice.id >= 1 ? std::optional<qint64>(invoice.id) : std::nullopt;
    lines_ = SalesReturnLines(invoice.items);
    remaining_ = lines_.sold();
    invoice_ = invoice;
    // This has to finish before the lines are built, because a full return starts each line at its
    // remaining_ value: with 3 left of 5 sold it starts at 3, otherwise at 0.
    co_await fetchReturnInvoices();
    QList<SalesItemDto> lines;
    lines.reserve(invoice.items.size());
    for (const SalesItemDto& line : invoice.items)
        lines.append(line.copyWith(quantityNum(isFullyReturn ? remaining_.value(keyOf(line), 0.0)
                                                             : 0.0)));
    returnItems_ = std::move(lines);
    emitState(SalesReturnUpdated{});
}

QCoro::Task<> SalesReturnCubit::fetchReturnInvoices() {
    if (!invoice_) co_return;
    auto repository = repository_;
    // A local copy keeps the request's argument unchanged if invoice_ is replaced during the wait.
    const SalesInvoiceModel invoice = *invoice_;
    QList<SalesReturnInvoicesModel> history;
    bool failed = false;
    try {
        history = co_await repository->getReturnInvoicesForInvoice(invoice);
    } catch (...) {
        failed = true;
    }
    historyFailed_ = failed;
    // A failed read is recorded apart from an empty history, and listeners are told in both cases.
    if (failed) {
        dropHistory();
        emitState(SalesReturnHistoryLoaded{});
        co_return;
    }
    history_ = std::move(history);
    remaining_ = lines_.remaining(history_);
    emitState(SalesReturnHistoryLoaded{});
}

void SalesReturnCubit::updateReturnQuantity(const QString& lineKey, double quantity) {
    SalesItemDto* line = returnLineOf(lineKey);
    if (!line) return;
    // An unknown key counts as nothing left. With 0.3 left, a computed 0.1 + 0.2 lands a hair
    // above it and still passes. A refused value leaves the line as it was.
    if (!std::isfinite(quantity) || quantity < 0 ||
        quantity > remaining_.value(lineKey, 0.0) + kTolerance) {
        setErrorMassage(t.invalidReturnQuantity);
        return;
    }
    *line = line->copyWith(quantityNum(quantity));
    emitState(SalesReturnUpdated{});
}

double SalesReturnCubit::totalReturnAmount() const {
    return LineCents::sum(returnItems_, [](const SalesItemDto& line) { return line.cents(); })
        .total;
}

double SalesReturnCubit::totalTaxAmount() const {
    return LineCents::sum(returnItems_, [](const SalesItemDto& line) { return line.cents(); }).tax;
}

QList<SalesItemDto> SalesReturnCubit::validReturnItems() const {
    return linesToReturn([](const SalesItemDto& line) { return line.quantity > Num(0); });
}

void SalesReturnCubit::lowerRemaining(const QList<SalesItemDto>& returned) {
    for (const SalesItemDto& line : returned) {
        const QString key = keyOf(line);
        const double r = remaining_.value(key, 0.0);
        // The result stays between 0 and r: 5 left less 2 gives 3, less 7 gives 0. Lines sharing a
        // key are taken off one after another.
        remaining_[key] = std::clamp(r - returnableQuantity(line.quantity), 0.0, r);
    }
}

// The result is true once the return is stored, even if reading the history again or printing
// fails.
QCoro::Task<bool> SalesReturnCubit::saveReturnInvoice(QString invoiceNumber) {
    if (saving_) {
        setWarningMassage(t.main.pleaseWaitForProcessing);
        co_return false;
    }
    const QList<SalesItemDto> valid = validReturnItems();
    if (refusesToSave(valid, historyFailed_)) co_return false;
    ReturnSavingMark mark(saving_);
    auto repository = repository_;
    bool stored = false;
    bool overReturn = false;
    QString refusal;
    try {
        // Thrown inside the try, so a missing id ends like any other failed save, with an empty
        // refusal text.
        if (!invoiceId_) throw std::runtime_error("the return has no invoice to go with");
        const double amount = totalReturnAmount();
        const double tax = totalTaxAmount();
        co_await repository->createReturnInvoice(*invoiceId_, invoiceNumber, valid, amount, tax,
                                                 lines_);
        stored = true;
    } catch (const MyException& e) {
        // Told apart by its text alone, so the repository must throw this same translated string.
        overReturn = e.message == t.invalidReturnQuantity;
        refusal = e.message;
        qCWarning(salesReturnLog()).noquote() << QStringLiteral("Error saving return invoice: ") + e.message;
    } catch (const std::exception& e) {
        qCWarning(salesReturnLog()).noquote() << QStringLiteral("Error saving return invoice: ") + e.what();
    } catch (...) {
        qCWarning(salesReturnLog()) << "Error saving return invoice";
    }
    if (!stored) {
        // Handled after the try because C++ does not allow co_await inside a catch block.
        if (overReturn) {
            // Another save took these goods first: show what is left now.
            co_await fetchReturnInvoices();
            for (SalesItemDto& line : returnItems_) {
                const double left = remaining_.value(keyOf(line), 0.0);
                // A line asking for 4 with 1 left drops to 1; smaller requests keep their
                // quantity.
                if (line.quantity.toDouble() > left) line = line.copyWith(quantityNum(left));
            }
            setErrorMassage(t.invalidReturnQuantity);
        } else {
            setErrorMassage(refusedSaveText(refusal));
        }
        emitState(SalesReturnError{});
        co_return false;
    }
    bool reloaded = false;
    if (invoice_) {
        try {
            // Read directly, since fetchReturnInvoices() would drop the known history on failure.
            history_ = co_await repository->getReturnInvoicesForInvoice(*invoice_);
            reloaded = true;
        } catch (...) {
            // The return is stored; until the history is read again nothing
            // more may go back.
            historyFailed_ = true;
        }
    }
    // One or the other: a reloaded history already counts this return, and lowering as well would
    // take it off twice.
    if (reloaded)
        remaining_ = lines_.remaining(history_);
    else
        lowerRemaining(valid);
    emitState(SalesReturnHistoryLoaded{});
    // Without a fresh history the newest known return could be an older one, so nothing is
    // printed.
    if (reloaded) {
        try {
            co_await printNewestReturn(salesReturnLog());
        } catch (...) {
            qCWarning(salesReturnLog()) << "Error printing return invoice";
        }
    }
    setSuccessMassage(t.returnInvoiceCreatedSuccessfully);
    emitState(SalesReturnSuccess{});
    co_return true;
}

// Does nothing when there is no shared printer; branch and customer name are those kept by
// initialize().
QCoro::Task<> SalesReturnCubit::printReturnInvoice(SalesReturnInvoicesModel invoice) {
    auto printer = PrintServices::sharedInstance();
    if (!printer) co_return;
    co_await printer->printSalesReturnInvoice(std::move(invoice), branch_, customerName_);
}
