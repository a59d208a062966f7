#pragma once

#include <QCoroTask>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

#include "app/models/branch_model.h"
#include "app/models/client_model.h"
#include "app/models/delegate_model.h"
#include "app/models/dto/pagination_result_model.h"
#include "app/models/offers_invoice_model.h"
#include "app/models/payment_method_model.h"
#include "app/models/product_model.h"

class BranchesLocalService;
class ClientLocalService;
class ConfigRepository;
class DelegatesLocalService;
class OffersInvoiceLocalService;
class PaymentMethodLocalService;
class ProductLocalService;

// The quotation form and the quotations list.
class OffersInvoiceRepository {
public:
    static constexpr int kProductSearchLimit = 10;

    OffersInvoiceRepository(std::shared_ptr<BranchesLocalService> branches,
                            std::shared_ptr<ClientLocalService> clients,
                            std::shared_ptr<ProductLocalService> products,
                            std::shared_ptr<OffersInvoiceLocalService> offersInvoices,
                            std::shared_ptr<PaymentMethodLocalService> paymentMethods,
                            std::shared_ptr<DelegatesLocalService> delegates,
                            std::shared_ptr<ConfigRepository> config);

    // A proposal only; nothing is reserved.
    QCoro::Task<QString> generateNextInvoiceNumber(int year);
    // Every branch of the employee, active or not (a quotation may be made
    // for a branch that does not sell now); empty with nobody signed in or
    // on failure.
    QCoro::Task<QList<BranchModel>> getBranchesForEmployee();
    // Empty on failure.
    QCoro::Task<QList<PaymentMethodModel>> getPaymentMethods();
    QCoro::Task<QList<ClientModel>> searchCustomers(QString search);
    QCoro::Task<> addCustomer(ClientModel client);
    // Empty on failure.
    QCoro::Task<QList<DelegateModel>> searchDelegates(QString search);
    QCoro::Task<QList<ProductModel>> searchProducts(QString search, qint64 branchId);
    // The stored quotation, with its id and code.
    QCoro::Task<OffersInvoiceModel> addOffersInvoice(OffersInvoiceModel invoice);
    QCoro::Task<PaginationResultModel<OffersInvoiceModel>> getOffersInvoices(qint64 page,
                                                                             QString search);
    // The stored invoice as it is now; nothing when it is gone.
    QCoro::Task<std::optional<OffersInvoiceModel>> getOffersInvoice(qint64 id);

private:
    std::shared_ptr<BranchesLocalService> branches_;
    std::shared_ptr<ClientLocalService> clients_;
    std::shared_ptr<ProductLocalService> products_;
    std::shared_ptr<OffersInvoiceLocalService> offersInvoices_;
    std::shared_ptr<PaymentMethodLocalService> paymentMethods_;
    std::shared_ptr<DelegatesLocalService> delegates_;
    std::shared_ptr<ConfigRepository> config_;
};
