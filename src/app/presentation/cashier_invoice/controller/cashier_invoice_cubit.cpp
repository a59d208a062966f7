/*
 * Keeps the state behind the invoice list: the page on show, which of its orders have returns, the
 * branches and the filter. Paging, search, filter changes and quiet reloads all run through
 * fetch(), which announces loading, loaded or error and drops an answer that a newer load has
 * overtaken. init() has to run first, as it starts the search listener and the reload watcher. The
 * cubit may be destroyed during an await, so a guarded pointer is checked before members are used
 * again.
 */
#include "app/presentation/cashier_invoice/controller/cashier_invoice_cubit.h"

#include <QPointer>

#include "app/presentation/common/controller/stored_reload.h"
#include "app/repository/cashier_repository.h"
#include "app/repository/cashier_return_invoice_repository.h"
#include "helper/async.h"
#include "helper/logging.h"

namespace {
const QString kCashierInvoiceCubitSource = QStringLiteral("CashierInvoiceCubit");
}

CashierInvoiceCubit::CashierInvoiceCubit(std::shared_ptr<CashierRepository> orders,
                                         std::shared_ptr<CashierReturnInvoiceRepository> returns)
    : orders_(std::move(orders)),
      returns_(std::move(returns)),
      stored_(new StoredReload(
          this, {QStringLiteral("cashier_invoices"), QStringLiteral("cashier_invoice_returns")},
          [this] { return fetch(loads_.askedPage(), true); })) {}

// Disconnects while the members still exist, so searchField_ cannot call into a cubit that is
// being taken apart.
CashierInvoiceCubit::~CashierInvoiceCubit() { listen(false); }

// Disconnects first even when switching on, so repeated calls leave one connection and a change is
// not handled twice.
void CashierInvoiceCubit::listen(bool on) {
    QObject::disconnect(searchConnection_);
    if (on)
        searchConnection_ = connect(&searchField_, &TextController::changed, this,
                                    &CashierInvoiceCubit::_onSearchChanged);
}

QCoro::Task<> CashierInvoiceCubit::init(std::optional<QString> initialText,
                                        std::optional<qint64> sessionId) {
    QPointer<CashierInvoiceCubit> self(this);
    listen(true);
    sessionId_ = sessionId;
    stored_->start();
    QList<BranchModel> branches = co_await orders_->getBranchesForEmployee();
    if (!self || isClosed()) co_return;
    branches_ = std::move(branches);
    if (initialText && !initialText->trimmed().isEmpty())
        _applySearchQuery(initialText->trimmed());
    co_await fetchInvoices(1);
    // After the first page, so the list shows no later for it: the first
    // search then finds the search copy of the orders made.
    if (self && !isClosed()) detach(orders_->prepareInvoiceSearch(), kCashierInvoiceCubitSource);
}

// Listening is off while the text is set, so this starts no load of its own; init() fetches right
// after.
void CashierInvoiceCubit::_applySearchQuery(const QString& text) {
    searchText_ = text;
    listen(false);
    searchField_.setText(text);
    listen(true);
}

// Compares trimmed text, so a space typed after "abc" loads nothing.
void CashierInvoiceCubit::_onSearchChanged() {
    const QString text = searchField_.text().trimmed();
    if (text == searchText_) return;
    searchText_ = text;
    detach(fetchInvoices(1), kCashierInvoiceCubitSource);
}

QCoro::Task<> CashierInvoiceCubit::fetchInvoices(qint64 page) { return fetch(page, false); }

QCoro::Task<> CashierInvoiceCubit::fetch(qint64 page, bool quiet) {
    QPointer<CashierInvoiceCubit> self(this);
    if (!quiet)
        qCInfo(logFor(kCashierInvoiceCubitSource)).noquote() << QStringLiteral("Fetching invoices for page %1").arg(page);
    const quint64 generation = loads_.begin(page, quiet);
    if (!quiet) emitState(CashierInvoiceLoading{});
    try {
        // Local copies let the second await run without touching the cubit, which may be gone by
        // then; no member is read until the check below.
        auto orders = orders_;
        auto returns = returns_;
        PaginationResultModel<CashierInvoiceModel> result = co_await orders->fetchInvoices(
            branchId_ && *branchId_ > 0 ? branchId_ : std::nullopt, from_, page, searchText_, to_,
            sessionId_);
        QStringList codes;
        for (const CashierInvoiceModel& order : result.items)
            codes << cashierInvoiceLookupCode(order);
        QSet<QString> marked = co_await returns->getInvoiceCodesWithReturns(codes);
        if (!self || isClosed() || !loads_.current(generation)) co_return;
        // A quiet reload that finds nothing new emits nothing. The return codes are compared too,
        // since a return can be added while the page of orders stays the same.
        if (quiet && is<CashierInvoiceLoaded>() && marked == codesWithReturns_ && sameStoredPage(result, page_))
            co_return;
        page_ = std::move(result);
        codesWithReturns_ = std::move(marked);
        emitState(CashierInvoiceLoaded{});
    } catch (...) {
        if (!self || isClosed() || !loads_.current(generation)) co_return;
        // A failed quiet reload leaves the current page on show. While the state is still loading,
        // though, the reload has overtaken the load that set it, so the error must be emitted or
        // loading would never end.
        if (quiet && !is<CashierInvoiceLoading>()) {
            qCWarning(logFor(kCashierInvoiceCubitSource)).noquote() << exceptionText(std::current_exception());
            co_return;
        }
        emitState(CashierInvoiceError{});
    }
}

void CashierInvoiceCubit::loadPage(qint64 page) {
    if (page < 1 || page > page_.numberOfPages) return;
    detach(fetchInvoices(page), kCashierInvoiceCubitSource);
}

QCoro::Task<> CashierInvoiceCubit::reloadBranchesIfEmpty() {
    if (!branches_.isEmpty()) co_return;
    QPointer<CashierInvoiceCubit> self(this);
    QList<BranchModel> branches = co_await orders_->getBranchesForEmployee();
    if (self) branches_ = std::move(branches);
}

// Replaces all three values, so pass again what should stay. With only a branch given, the session
// still limits the list.
void CashierInvoiceCubit::applyFilter(std::optional<qint64> branchId,
                                      std::optional<QDateTime> from, std::optional<QDateTime> to) {
    branchId_ = branchId;
    from_ = from;
    to_ = to;
    // The session of the shortcut is part of the filter the reset clears.
    if (!branchId && !from && !to) sessionId_.reset();
    detach(fetchInvoices(1), kCashierInvoiceCubitSource);
}

// Knows only the orders of the page last loaded, and must use the same lookup code as fetch() to
// match.
bool CashierInvoiceCubit::hasReturns(const CashierInvoiceModel& order) const {
    const QString code = cashierInvoiceLookupCode(order);
    return !code.trimmed().isEmpty() && codesWithReturns_.contains(code);
}

std::optional<BranchModel> CashierInvoiceCubit::branchForInvoice(
    const CashierInvoiceModel& order) const {
    for (const BranchModel& branch : branches_)
        if (branch.id == order.branchId) return branch;
    return std::nullopt;
}

bool CashierInvoiceCubit::isFilterActive() const {
    return branchId_.has_value() || from_.has_value() || to_.has_value() || sessionId_.has_value();
}

void CashierInvoiceCubit::close() {
    listen(false);
    Cubit::close();
}
