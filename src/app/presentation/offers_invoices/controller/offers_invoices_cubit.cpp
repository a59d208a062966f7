/*
 * Loads the quotation list page by page and turns each answer into a loading, loaded, empty or
 * error state. Paging, searching and refreshing go through loud loads that show the loading state,
 * while changes in the stored data cause quiet ones that leave the shown list alone if nothing
 * differs. Both share one generation counter, so an answer overtaken by a later request is
 * dropped.
 */
#include "app/presentation/offers_invoices/controller/offers_invoices_cubit.h"

#include <QPointer>

#include "app/core/utils/text_controller.h"
#include "app/presentation/common/controller/stored_reload.h"
#include "app/repository/offers_invoice_repository.h"
#include "app/repository/repository_support.h"
#include "helper/async.h"

namespace {
// A free coroutine with parameters by value keeps the repository and the text alive in its own
// frame, even if the loader that started it is gone.
QCoro::Task<PaginationResultModel<OffersInvoiceModel>> repositoryPage(
    std::shared_ptr<OffersInvoiceRepository> repository, qint64 page, QString search) {
    co_return co_await repository->getOffersInvoices(page, std::move(search));
}
}  // namespace

OffersInvoicesCubit::OffersInvoicesCubit(std::shared_ptr<OffersInvoiceRepository> repository)
    : OffersInvoicesCubit(Loader([repository](qint64 page, QString search) {
          return repositoryPage(repository, page, std::move(search));
      })) {}

OffersInvoicesCubit::OffersInvoicesCubit(Loader loader)
    : loader_(std::move(loader)),
      search_(new TextController({}, this)),
      stored_(new StoredReload(this, {QStringLiteral("offers_invoices")},
                               [this] { return load(loads_.askedPage(), true); })) {}

OffersInvoicesCubit::~OffersInvoicesCubit() = default;

QCoro::Task<> OffersInvoicesCubit::init() {
    // Connects once, as a second init() would otherwise run the handler twice for each change of
    // the text.
    if (!listening_) {
        listening_ = true;
        connect(search_, &TextController::changed, this, &OffersInvoicesCubit::onSearchChanged);
    }
    stored_->start();
    co_await loadInvoices(1);
}

QCoro::Task<> OffersInvoicesCubit::loadInvoices(qint64 page) { return load(page, false); }

QCoro::Task<> OffersInvoicesCubit::load(qint64 page, bool quiet) {
    QPointer<OffersInvoicesCubit> self(this);
    const quint64 generation = loads_.begin(page, quiet);
    if (!quiet) emitState(OffersInvoicesListLoading{});
    PaginationResultModel<OffersInvoiceModel> loaded;
    bool failed = false;
    try {
        auto load = loader_(page, searchText_);
        loaded = co_await std::move(load);
    } catch (...) {
        failed = true;
        repo::logFailure(QStringLiteral("OffersInvoicesListCubit.loadInvoices"),
                         QStringLiteral("Failed to load invoices: "), std::current_exception());
    }
    // If page 2 is asked for while page 1 is still loading, the late answer for page 1 ends here,
    // and so does its failure.
    if (!self || !loads_.current(generation)) co_return;
    if (failed) {
        // A quiet failure keeps the list on screen. If the loading state is showing, this load has
        // overtaken the loud one, whose answer will be dropped, so the error has to be shown from
        // here.
        if (!quiet || is<OffersInvoicesListLoading>()) emitState(OffersInvoicesListError{});
        co_return;
    }
    if (quiet && (is<OffersInvoicesListLoaded>() || is<OffersInvoicesListEmpty>()) &&
        sameStoredPage(loaded, result_))
        co_return;
    result_ = std::move(loaded);
    if (result_.count == 0)
        emitState(OffersInvoicesListEmpty{});
    else
        emitState(OffersInvoicesListLoaded{});
}

void OffersInvoicesCubit::onSearchChanged() {
    // Trimming first means that added outer spaces start no load. A new text begins at page 1,
    // since the old page may not exist in the new result.
    const QString text = search_->text().trimmed();
    if (text == searchText_) return;
    searchText_ = text;
    detach(loadInvoices(1), QStringLiteral("OffersInvoicesCubit.onSearchChanged"));
}

void OffersInvoicesCubit::onPageChanged(qint64 page) {
    detach(loadInvoices(page), QStringLiteral("OffersInvoicesCubit.onPageChanged"));
}

QCoro::Task<> OffersInvoicesCubit::refresh() {
    // Uses the page of the last accepted result, not one asked for since.
    co_await loadInvoices(result_.page);
}

QCoro::Task<> OffersInvoicesCubit::setInvoice(OffersInvoiceModel invoice) {
    selected_ = std::move(invoice);
    emitState(OffersInvoiceSelected{});
    co_return;
}

void OffersInvoicesCubit::close() {
    // Clearing the flag along with the connection lets a later init() connect again.
    disconnect(search_, nullptr, this, nullptr);
    listening_ = false;
    StateCubit::close();
}
