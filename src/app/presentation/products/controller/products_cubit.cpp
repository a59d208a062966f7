/*
 * Loads the local catalogue page by page and drops an answer that a newer list has overtaken.
 * init, search and loadNextPage end in loadProducts, which reads the count and the rows and then
 * emits loaded or error. A reset load takes a new generation number and empties the list; a
 * next-page load keeps the number and appends.
 */
#include "app/presentation/products/controller/products_cubit.h"

#include <QPointer>

#include "app/core/i18n/locale_settings.h"
#include "app/core/utils/internet_connection.h"
#include "app/core/utils/toasts.h"
#include "app/repository/product_repository.h"
#include "helper/async.h"

ReachabilityProbe defaultReachabilityProbe() {
    return [] { return AppInternetConnection::hasAccess(); };
}

ProductsCubit::ProductsCubit(std::shared_ptr<ProductRepository> repository, ReachabilityProbe probe)
    : repository_(std::move(repository)), probe_(std::move(probe)) {}

QCoro::Task<> ProductsCubit::init() {
    page_ = 1;
    QPointer<ProductsCubit> self(this);
    co_await loadProducts(true);
    // After the first page, so the list shows no later for it.
    if (self && !isClosed())
        detach(repository_->prepareSearch(), QStringLiteral("ProductsCubit.prepareSearch"));
}

QCoro::Task<> ProductsCubit::loadProducts(bool reset) {
    QPointer<ProductsCubit> self(this);
    const quint64 generation = reset ? ++generation_ : generation_;
    if (reset) {
        resetting_ = true;
        // A page still on its way belongs to the list being replaced.
        pageLoading_ = false;
        page_ = 1;
        items_.clear();
        emitState(ProductsLoading{});
    } else {
        pageLoading_ = true;
    }
    const int page = page_;
    const QString query = query_;
    bool failed = false;
    qint64 total = 0;
    QList<ProductListItemModel> loaded;
    try {
        total = co_await repository_->getProductsCount(query);
        if (!self) co_return;
        loaded = co_await repository_->getProducts(page, query);
    } catch (const std::exception&) {
        failed = true;
    }
    // If a search starts generation 4 while 3 still waits, the answer for 3 ends here and leaves
    // flags and list to the newer load.
    if (!self || isClosed() || generation != generation_) co_return;
    if (reset) {
        resetting_ = false;
    } else {
        pageLoading_ = false;
    }
    if (failed) {
        // loadNextPage raised the number before loading. If page 3 fails, this goes back to 2, so
        // the next call asks for 3 again.
        if (!reset) page_ = std::max(1, page_ - 1);
        emitState(ProductsError{});
        co_return;
    }
    total_ = total;
    if (reset) {
        items_ = loaded;
    } else {
        items_.append(loaded);
    }
    emitState(ProductsLoaded{});
}

QCoro::Task<> ProductsCubit::loadNextPage() {
    // The page number moves only while no load runs, so two quick calls can't skip a page.
    if (!hasMore() || resetting_ || pageLoading_) co_return;
    ++page_;
    co_await loadProducts(false);
}

QCoro::Task<> ProductsCubit::search(QString text) {
    query_ = text.trimmed();
    co_await loadProducts(true);
}

QCoro::Task<bool> ProductsCubit::ensureOnlineForEdit() {
    const bool online = co_await probe_();
    if (!online) setErrorMassage(t.main.noInternetConnection);
    co_return online;
}
