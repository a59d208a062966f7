/*
 * Keeps the state behind the sales invoice list: search text, filter, current page of rows and the
 * selected invoice. User-driven changes go through loadInvoices(), the stored-row watcher through
 * a quiet reload; both meet in load(), which fetches a page, drops outdated answers, stores the
 * result and emits a state for the screen to redraw from. init() must be called to start the
 * search listener, the watcher and the first load.
 */
#include "app/presentation/sales_invoices/controller/sales_invoices_cubit.h"

#include <QPointer>

#include "app/presentation/common/controller/stored_reload.h"
#include "app/repository/sales_invoice_repository.h"
#include "helper/async.h"
#include "helper/logging.h"

namespace {
const QString kSalesListSource = QStringLiteral("SalesInvoicesCubit");
}

SalesInvoicesCubit::SalesInvoicesCubit(std::shared_ptr<SalesInvoiceRepository> repository)
    : repository_(std::move(repository)),
      stored_(new StoredReload(this, {QStringLiteral("sales_invoices")},
                               [this] { return load(loads_.askedPage(), true); })) {}

SalesInvoicesCubit::~SalesInvoicesCubit() {
    QObject::disconnect(listener_);
}

QCoro::Task<> SalesInvoicesCubit::init() {
    // Dropping the old connection first keeps a repeated init() from attaching the search listener
    // twice.
    QObject::disconnect(listener_);
    listener_ =
        connect(&search_, &TextController::changed, this, &SalesInvoicesCubit::onSearchChanged);
    stored_->start();
    co_await loadInvoices(1);
}

void SalesInvoicesCubit::onSearchChanged() {
    const QString text = search_.text().trimmed();
    // Typing a space after "ab" still trims to "ab", so no load starts. Real changes go back to
    // page 1, as the old page number belongs to another result set.
    if (text == searchText_) return;
    searchText_ = text;
    detach(loadInvoices(1), kSalesListSource);
}

QCoro::Task<> SalesInvoicesCubit::loadInvoices(qint64 page) { return load(page, false); }

QCoro::Task<> SalesInvoicesCubit::load(qint64 page, bool quiet) {
    QPointer<SalesInvoicesCubit> self(this);
    const quint64 generation = loads_.begin(page, quiet);
    if (!quiet) emitState(SalesInvoicesLoading{});
    auto repository = repository_;
    std::optional<PaginationResultModel<SalesInvoiceModel>> loaded;
    QString failure;
    try {
        loaded = co_await repository->getSalesInvoices(page, searchText_, branchId_, from_, to_);
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    } catch (...) {
        failure = QStringLiteral("unknown error");
    }
    // The wait may outlast the cubit, so self is tested before a member is touched. A load
    // overtaken by a newer one ends here too, without changing rows or state.
    if (!self || isClosed() || !loads_.current(generation)) co_return;
    if (!loaded) {
        qCWarning(logFor(QStringLiteral("SalesInvoicesCubit.loadInvoices"))).noquote()
            << QStringLiteral("Failed to load invoices: ") + failure;
        // A quiet load may have overtaken a loud one whose answer is then dropped; if the loading
        // state is still up, the error must replace it or it would stay.
        if (!quiet || is<SalesInvoicesLoading>()) emitState(SalesInvoicesError{});
        co_return;
    }
    if (quiet && (is<SalesInvoicesLoaded>() || is<SalesInvoicesEmpty>()) && sameStoredPage(*loaded, result_))
        co_return;
    result_ = std::move(*loaded);
    if (result_.count == 0)
        emitState(SalesInvoicesEmpty{});
    else
        emitState(SalesInvoicesLoaded{});
}

void SalesInvoicesCubit::onPageChanged(qint64 page) {
    detach(loadInvoices(page), kSalesListSource);
}

QCoro::Task<> SalesInvoicesCubit::refresh() {
    co_await loadInvoices(result_.page);
}

QCoro::Task<> SalesInvoicesCubit::setInvoice(SalesInvoiceModel invoice) {
    selected_ = std::move(invoice);
    emitState(SalesInvoiceSelected{});
    co_return;
}

QCoro::Task<> SalesInvoicesCubit::loadBranches() {
    if (!branches_.isEmpty()) co_return;
    QPointer<SalesInvoicesCubit> self(this);
    auto repository = repository_;
    QList<BranchModel> branches = co_await repository->getBranchesForEmployee();
    if (self) branches_ = std::move(branches);
}

void SalesInvoicesCubit::applyFilter(std::optional<qint64> branchId, std::optional<QDateTime> from,
                                     std::optional<QDateTime> to) {
    // Zero or a negative id means no branch: 0 becomes nullopt, so isFilterActive() ignores it,
    // while 7 is kept.
    branchId_ = branchId && *branchId > 0 ? branchId : std::nullopt;
    from_ = std::move(from);
    to_ = std::move(to);
    detach(loadInvoices(1), kSalesListSource);
}

bool SalesInvoicesCubit::isFilterActive() const {
    return branchId_.has_value() || from_.has_value() || to_.has_value();
}

void SalesInvoicesCubit::close() {
    QObject::disconnect(listener_);
    Cubit::close();
}
