/*
 * Serves the sales invoice form and its returns from the local services, and decides what a
 * failure looks like to the caller. The branch, customer and product lookups turn a failed read
 * into an empty list, while payment methods, numbering and the invoice calls hand the service's
 * task straight back. The two return methods log a failure and rethrow it. createReturnInvoice
 * does the most work: it finds the employee and session, adds up the returned quantities per line
 * key, builds the row and lets the service check and store it.
 */
#include "app/repository/sales_invoice_repository.h"

#include "app/core/i18n/locale_settings.h"
#include "app/core/utils/my_exception.h"
#include "app/repository/config_repository.h"
#include "app/repository/repository_support.h"
#include "app/services/local/branches_local_service.h"
#include "app/services/local/client_local_service.h"
#include "app/services/local/payment_method_local_service.h"
#include "app/services/local/product_local_service.h"
#include "app/services/local/sales_invoice_local_service.h"
#include "app/services/local/sales_return_local_service.h"
#include "app/services/local/sessions_local_service.h"
#include "helper/clock.h"
#include "helper/dates.h"
#include "helper/logging.h"

namespace {
// Builds the log source, for example "SalesInvoiceRepository.searchCustomers" from
// "searchCustomers".
QString salesSource(const char* operation) {
    return QStringLiteral("SalesInvoiceRepository.") + QLatin1String(operation);
}
}  // namespace

SalesInvoiceRepository::SalesInvoiceRepository(
    std::shared_ptr<BranchesLocalService> branches, std::shared_ptr<ClientLocalService> clients,
    std::shared_ptr<ProductLocalService> products,
    std::shared_ptr<SalesInvoiceLocalService> salesInvoices,
    std::shared_ptr<PaymentMethodLocalService> paymentMethods,
    std::shared_ptr<SalesReturnLocalService> salesReturns,
    std::shared_ptr<SessionsLocalService> sessions, std::shared_ptr<ConfigRepository> config)
    : branches_(std::move(branches)),
      clients_(std::move(clients)),
      products_(std::move(products)),
      salesInvoices_(std::move(salesInvoices)),
      paymentMethods_(std::move(paymentMethods)),
      salesReturns_(std::move(salesReturns)),
      sessions_(std::move(sessions)),
      config_(std::move(config)) {}

QCoro::Task<QList<BranchModel>> SalesInvoiceRepository::getBranchesForEmployee() {
    return repo::emptyOnFailure(repo::employeeBranches(branches_, repo::signedInId(*config_), true),
                                salesSource("getBranchesForEmployee"));
}

// Handed on without a catch, so a failure reaches the caller unlogged.
QCoro::Task<QList<PaymentMethodModel>> SalesInvoiceRepository::getPaymentMethods() {
    return paymentMethods_->getPaymentMethods();
}

QCoro::Task<QList<ClientModel>> SalesInvoiceRepository::searchCustomers(QString search) {
    return repo::emptyOnFailure(clients_->getCustomers(std::move(search)),
                                salesSource("searchCustomers"));
}

// Logging and the empty list on failure come from the shared helper; this adds only the limit of
// 50 and the source name.
QCoro::Task<QList<ProductModel>> SalesInvoiceRepository::searchProducts(QString search,
                                                                        qint64 branchId) {
    return repo::searchBranchProducts(products_, std::move(search), branchId, kProductSearchLimit,
                                      salesSource("searchProducts"));
}

QCoro::Task<QString> SalesInvoiceRepository::generateNextInvoiceNumber(int year) {
    return salesInvoices_->generateNextInvoiceNumber(year);
}

QCoro::Task<SalesInvoiceModel> SalesInvoiceRepository::addSalesInvoice(SalesInvoiceModel invoice) {
    return salesInvoices_->addSalesInvoice(std::move(invoice));
}

QCoro::Task<std::optional<SalesInvoiceModel>> SalesInvoiceRepository::getSalesInvoice(qint64 id) {
    return salesInvoices_->getById(id);
}

QCoro::Task<PaginationResultModel<SalesInvoiceModel>> SalesInvoiceRepository::getSalesInvoices(
    qint64 page, QString search, std::optional<qint64> branchId, std::optional<QDateTime> from,
    std::optional<QDateTime> to) {
    return salesInvoices_->getInvoicesPaginated(page, std::move(search), branchId, std::move(from),
                                                std::move(to));
}

QCoro::Task<QList<SalesReturnInvoicesModel>> SalesInvoiceRepository::getReturnInvoicesForInvoice(
    SalesInvoiceModel invoice) {
    try {
        // `invoice` is this coroutine's own copy, so its number can be moved out. Awaiting inside
        // the try is what lets the catch below see a failed read.
        co_return co_await salesReturns_->getAllReturnInvoicesForInvoice(
            invoice.id, std::move(invoice.invoiceNumber));
    } catch (...) {
        repo::logFailure(salesSource("getReturnInvoicesForInvoice"),
                         QStringLiteral("Error fetching sales return invoices: "),
                         std::current_exception());
        throw;
    }
}

// Works in two layers: the inner try turns the service's own exceptions into user texts, and the
// outer one logs whatever comes out and passes it on. A refused quantity is therefore logged with
// its translated text.
QCoro::Task<> SalesInvoiceRepository::createReturnInvoice(qint64 invoiceId, QString invoiceNumber,
                                                          QList<SalesItemDto> returnItems,
                                                          double totalReturnAmount,
                                                          double totalTaxAmount,
                                                          SalesReturnLines sold) {
    try {
        // Both checks come before anything is built or stored: nobody signed in and no open
        // session each end the call with their own text.
        const qint64 employeeId = repo::requireSignedIn(*config_);
        const SessionModel session = co_await repo::requireCurrentSession(sessions_, employeeId);
        // Quantity being returned now, per line key. The service gets it together with `sold` to
        // check against the earlier returns.
        QHash<QString, double> adding;
        // Created as an array, so that a call with no items still stores an array.
        Json lines = Json::array();
        for (const SalesItemDto& item : returnItems) {
            Json stored = item.toJson();
            // Counted as the stored line reads back (its product keeps no
            // id), the way the earlier returns are read and counted.
            const SalesItemDto read = SalesItemDto::fromJson(stored);
            // A missing key starts at 0, so lines sharing a key add up: two lines that count as 2
            // and 3 leave 5 under it. Checking them one by one would let them pass the sold
            // quantity together. `sold` must still be whole here; it is moved away only in the
            // service call below.
            adding[sold.keyOf(read)] += returnableQuantity(read.quantity);
            lines.push_back(std::move(stored));
        }
        // Branch, session and creator all come from the session record, so the three agree with
        // each other. The item lines go in as one JSON text rather than as a nested array.
        Json row{{"invoice_id", invoiceId},
                 {"original_invoice_number", invoiceNumber},
                 {"created_at", toIsoString(Clock::now())},
                 {"return_items", dumpJsonText(lines)},
                 {"total_return_amount", totalReturnAmount},
                 {"total_tax_amount", totalTaxAmount},
                 {"branch_id", session.branch.id},
                 {"session_id", session.id},
                 {"creator_employee_id", session.employee.id}};
        try {
            // The session is named but its totals are left alone: the
            // refund of a back-office sale does not come out of the cashier
            // drawer, which never took that sale's money.
            co_await salesReturns_->createCheckedReturnInvoice(std::move(row), std::move(sold),
                                                               std::move(adding), invoiceId,
                                                               std::move(invoiceNumber));
        } catch (const SalesReturnQuantityExceeded&) {
            throw MyException(t.invalidReturnQuantity);
        } catch (const SalesReturnSessionClosed&) {
            // The same text as when requireCurrentSession finds no session, so a session that
            // closes before the write looks no different to the user.
            throw MyException(t.sessionNotFound);
        }
    } catch (...) {
        repo::logFailure(salesSource("createReturnInvoice"),
                         QStringLiteral("Error creating sales return invoice: "),
                         std::current_exception());
        throw;
    }
}
