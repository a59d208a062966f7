/*
 * Hands the product screens' calls on to four services. Browsing and search go to the local
 * product tables. The form's choice lists, defaults, barcodes, SKUs and saves go to the cloud API,
 * and a form is turned into its request body by formatProductDataForSubmit on the way. Saving does
 * not refresh the local tables, so the caller has to run syncProductsAfterSave after a create or
 * update before browsing shows the change.
 */
#include "app/repository/product_repository.h"

#include "app/repository/config_repository.h"
#include "app/repository/master_data_download.h"
#include "app/repository/repository_support.h"
#include "app/services/api/product_api_service.h"
#include "app/services/local/branches_local_service.h"
#include "app/services/local/product_local_service.h"

ProductRepository::ProductRepository(std::shared_ptr<ProductLocalService> products,
                                     std::shared_ptr<ProductApiService> api,
                                     std::shared_ptr<BranchesLocalService> branches,
                                     std::shared_ptr<MasterDataDownload> download)
    : products_(std::move(products)),
      api_(std::move(api)),
      branches_(std::move(branches)),
      download_(std::move(download)) {}

// A plain function that returns the service's own task, not a coroutine, so a failure while that
// task runs reaches whoever awaits it unchanged and unlogged here.
QCoro::Task<QList<ProductListItemModel>> ProductRepository::getProducts(int page, QString search) {
    return products_->getAllProducts(page, std::move(search));
}

QCoro::Task<qint64> ProductRepository::getProductsCount(QString search) {
    return products_->getProductsCount(std::move(search));
}

QCoro::Task<> ProductRepository::prepareSearch() {
    co_await repo::warmUp(products_->prepareSearch(),
                          QStringLiteral("ProductRepository.prepareSearch"));
}

QCoro::Task<std::optional<ProductModel>> ProductRepository::getProductLocally(qint64 productId) {
    return products_->getProductWithVars(productId);
}

QCoro::Task<ProductFormLists> ProductRepository::fetchFormLists() {
    // This object is used again after the wait, so it must outlive the task. If the request
    // throws, the branches are not read and no partial lists are returned.
    const Json lists = co_await api_->fetchLists();
    QList<BranchModel> branches;
    // Read after the cloud has answered, so the branches belong to whoever is signed in at that
    // moment.
    if (const std::optional<qint64> employeeId = config()->localInstance().userLoggedInId) {
        branches = co_await branches_->getBranchesForEmployee(*employeeId);
    }
    ProductFormLists out;
    // A missing key becomes a null Json, which parseDropList turns into an empty list instead of
    // an error.
    out.categories = parseDropList(lists.value("categories", Json()));
    out.brands = parseDropList(lists.value("brands", Json()));
    out.unitMeasures = parseDropList(lists.value("unit_measures", Json()));
    for (const BranchModel& branch : branches) {
        // Inactive branches are dropped here and the rest keep the service's order.
        if (branch.active) out.branches.push_back(LabelValue{branch.name, branch.id});
    }
    co_return out;
}

QCoro::Task<Json> ProductRepository::fetchDefaults(std::optional<qint64> excludeId) {
    return api_->fetchDefaults(excludeId);
}

QCoro::Task<Json> ProductRepository::fetchProductForEdit(qint64 productId) {
    return api_->fetchProduct(productId);
}

QCoro::Task<std::optional<QString>> ProductRepository::generateBarcode(
    std::optional<qint64> excludeId) {
    return api_->generateBarcode(excludeId);
}

QCoro::Task<std::optional<QString>> ProductRepository::generateSku(
    std::optional<qint64> excludeId) {
    return api_->generateSku(excludeId);
}

QCoro::Task<qint64> ProductRepository::createProduct(ProductFormData form) {
    // The body is built during the call itself, so an exception from the transform leaves this
    // call directly and does not wait for the task to be awaited.
    return api_->createProduct(formatProductDataForSubmit(form));
}

QCoro::Task<> ProductRepository::updateProduct(qint64 productId, ProductFormData form) {
    return api_->updateProduct(productId, formatProductDataForSubmit(form));
}

QCoro::Task<> ProductRepository::syncProductsAfterSave() {
    // A product's variants live in their own table, so both tables are loaded; with only the
    // first, a saved variant could stay out of date locally.
    QStringList tables{QStringLiteral("products"), QStringLiteral("product_variables")};
    MasterDataDownload::OnProgress ignore = [](int) {};
    co_await download_->syncAllTables(std::move(tables), std::move(ignore));
}
