/*
 * Serves the purchase invoice list and form from the local services. Failure is treated in three
 * ways: the form's choices (branches, suppliers, products) become empty lists, the paged list logs
 * the error and throws it on, and the remaining calls pass the service's error straight to the
 * caller. Keep that split when adding a method, because an empty answer from a save or a single
 * lookup would hide that it failed.
 */
#include "app/repository/purchase_invoice_repository.h"

#include "app/repository/config_repository.h"
#include "app/repository/repository_support.h"
#include "app/services/local/branches_local_service.h"
#include "app/services/local/product_local_service.h"
#include "app/services/local/purchase_invoice_local_service.h"
#include "app/services/local/suppliers_local_service.h"
#include "helper/logging.h"

namespace {
// Builds the source label for log entries, for example
// "PurchaseInvoiceRepository.searchSuppliers". The operation must be a null-terminated Latin-1
// string.
QString purchaseSource(const char* operation) {
    return QStringLiteral("PurchaseInvoiceRepository.") + QLatin1String(operation);
}
}  // namespace

PurchaseInvoiceRepository::PurchaseInvoiceRepository(
    std::shared_ptr<BranchesLocalService> branches,
    std::shared_ptr<SuppliersLocalService> suppliers, std::shared_ptr<ProductLocalService> products,
    std::shared_ptr<PurchaseInvoiceLocalService> purchaseInvoices,
    std::shared_ptr<ConfigRepository> config)
    : branches_(std::move(branches)),
      suppliers_(std::move(suppliers)),
      products_(std::move(products)),
      purchaseInvoices_(std::move(purchaseInvoices)),
      config_(std::move(config)) {}

QCoro::Task<QList<BranchModel>> PurchaseInvoiceRepository::getBranchesForEmployee() {
    // The employee id is read when this is called, not when the task is awaited. No filter is
    // applied here, so the active-only rule rests on employeeBranches and its last argument.
    return repo::emptyOnFailure(repo::employeeBranches(branches_, repo::signedInId(*config_), true),
                                purchaseSource("getBranchesForEmployee"));
}

QCoro::Task<QList<SupplierModel>> PurchaseInvoiceRepository::searchSuppliers(QString search) {
    return repo::emptyOnFailure(suppliers_->searchSuppliers(std::move(search)),
                                purchaseSource("searchSuppliers"));
}

QCoro::Task<QList<ProductModel>> PurchaseInvoiceRepository::searchProducts(QString search,
                                                                           qint64 branchId) {
    // The limit caps one search at 50 products, so a caller must not take the result for the full
    // catalogue.
    return repo::searchBranchProducts(products_, std::move(search), branchId, kProductSearchLimit,
                                      purchaseSource("searchProducts"));
}

QCoro::Task<PurchaseInvoiceModel> PurchaseInvoiceRepository::addPurchaseInvoice(
    PurchaseInvoiceModel invoice) {
    // Not wrapped in emptyOnFailure, so a failed save reaches the form as an exception.
    return purchaseInvoices_->addPurchaseInvoice(std::move(invoice));
}

QCoro::Task<PaginationResultModel<PurchaseInvoiceModel>>
PurchaseInvoiceRepository::getPurchaseInvoices(std::optional<qint64> branchId,
                                               std::optional<QDateTime> startDate, qint64 page,
                                               QString search, std::optional<QDateTime> endDate) {
    try {
        // Awaited inside the try on purpose: returning the task directly would leave the block
        // before the query fails, and the handler would not see the error.
        co_return co_await purchaseInvoices_->getInvoicesPaginated(branchId, startDate, page,
                                                                   std::move(search), endDate);
    } catch (...) {
        repo::logFailure(purchaseSource("getPurchaseInvoices"),
                         QStringLiteral("Failed to get purchase invoices: "),
                         std::current_exception());
        // Thrown on after logging, so the screen can tell a failed query from a page without
        // invoices.
        throw;
    }
}

QCoro::Task<std::optional<PurchaseInvoiceModel>> PurchaseInvoiceRepository::getPurchaseInvoice(qint64 id) {
    return purchaseInvoices_->getById(id);
}

QCoro::Task<QList<PurchaseInvoiceModel>> PurchaseInvoiceRepository::getAllPurchaseInvoices() {
    return purchaseInvoices_->getAllPurchaseInvoices();
}
