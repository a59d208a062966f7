/*
 * Serves the quotation form and the quotations list from the local services. Branches, payment
 * methods and delegates are read through emptyOnFailure, so the form still opens when one of those
 * reads fails. Customer and product searches, and the quotations themselves, pass their failures
 * on to the caller. Most methods return the service's task directly; the paged list awaits it, to
 * log a failure first.
 */
#include "app/repository/offers_invoice_repository.h"

#include "app/repository/config_repository.h"
#include "app/repository/repository_support.h"
#include "app/services/local/branches_local_service.h"
#include "app/services/local/client_local_service.h"
#include "app/services/local/delegates_local_service.h"
#include "app/services/local/offers_invoice_local_service.h"
#include "app/services/local/payment_method_local_service.h"
#include "app/services/local/product_local_service.h"
#include "helper/logging.h"

namespace {
// Builds the name used in the log: source("getPaymentMethods") gives
// "OffersInvoiceRepository.getPaymentMethods".
QString source(const char* operation) {
    return QStringLiteral("OffersInvoiceRepository.") + QLatin1String(operation);
}
}  // namespace

OffersInvoiceRepository::OffersInvoiceRepository(
    std::shared_ptr<BranchesLocalService> branches, std::shared_ptr<ClientLocalService> clients,
    std::shared_ptr<ProductLocalService> products,
    std::shared_ptr<OffersInvoiceLocalService> offersInvoices,
    std::shared_ptr<PaymentMethodLocalService> paymentMethods,
    std::shared_ptr<DelegatesLocalService> delegates, std::shared_ptr<ConfigRepository> config)
    : branches_(std::move(branches)),
      clients_(std::move(clients)),
      products_(std::move(products)),
      offersInvoices_(std::move(offersInvoices)),
      paymentMethods_(std::move(paymentMethods)),
      delegates_(std::move(delegates)),
      config_(std::move(config)) {}

QCoro::Task<QString> OffersInvoiceRepository::generateNextInvoiceNumber(int year) {
    return offersInvoices_->generateNextInvoiceNumber(year);
}

QCoro::Task<QList<BranchModel>> OffersInvoiceRepository::getBranchesForEmployee() {
    // The false asks for inactive branches too; the expense form passes true here.
    return repo::emptyOnFailure(
        repo::employeeBranches(branches_, repo::signedInId(*config_), false),
        source("getBranchesForEmployee"));
}

QCoro::Task<QList<PaymentMethodModel>> OffersInvoiceRepository::getPaymentMethods() {
    return repo::emptyOnFailure(paymentMethods_->getPaymentMethods(), source("getPaymentMethods"));
}

QCoro::Task<QList<ClientModel>> OffersInvoiceRepository::searchCustomers(QString search) {
    // Not wrapped in emptyOnFailure, so a failed search does not look like one without matches.
    return clients_->getCustomers(std::move(search));
}

QCoro::Task<> OffersInvoiceRepository::addCustomer(ClientModel client) {
    return clients_->addCustomer(std::move(client));
}

QCoro::Task<QList<DelegateModel>> OffersInvoiceRepository::searchDelegates(QString search) {
    return repo::emptyOnFailure(delegates_->getDelegates(std::move(search)),
                                source("searchDelegates"));
}

QCoro::Task<QList<ProductModel>> OffersInvoiceRepository::searchProducts(QString search,
                                                                         qint64 branchId) {
    // This search takes no category, so -1 goes in its place. Only page 1 is asked for, with 10
    // products at most; later matches are reached by a narrower search text.
    return products_->getProductsByCategoryId(-1, std::move(search), branchId, 1,
                                              kProductSearchLimit);
}

QCoro::Task<OffersInvoiceModel> OffersInvoiceRepository::addOffersInvoice(
    OffersInvoiceModel invoice) {
    // Logged before the invoice is moved into the service, since its number cannot be relied on
    // after the move.
    qCDebug(logFor(source("addOffersInvoice"))).noquote()
        << QStringLiteral("Saving offers invoice: ") + invoice.invoiceNumber;
    return offersInvoices_->addOffersInvoice(std::move(invoice));
}

QCoro::Task<std::optional<OffersInvoiceModel>> OffersInvoiceRepository::getOffersInvoice(qint64 id) {
    return offersInvoices_->getById(id);
}

QCoro::Task<PaginationResultModel<OffersInvoiceModel>> OffersInvoiceRepository::getOffersInvoices(
    qint64 page, QString search) {
    try {
        // Awaited inside the try because the task delivers its exception at the co_await;
        // returning the task directly would let it pass this handler.
        co_return co_await offersInvoices_->getInvoicesPaginated(page, std::move(search));
    } catch (...) {
        repo::logFailure(source("getOffersInvoices"),
                         QStringLiteral("Failed to get offers invoices: "),
                         std::current_exception());
        // Throws the same exception again, so the list can tell a failure from an empty page.
        throw;
    }
}
