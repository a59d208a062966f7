#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

#include "app/models/branch_model.h"
#include "app/models/client_model.h"
#include "app/models/dto/pagination_result_model.h"
#include "app/models/payment_method_model.h"
#include "app/models/product_model.h"
#include "app/models/sales_invoice_model.h"
#include "app/models/sales_return_lines.h"
#include "helper/json.h"

class BranchesLocalService;
class ClientLocalService;
class ConfigRepository;
class PaymentMethodLocalService;
class ProductLocalService;
class SalesInvoiceLocalService;
class SalesReturnLocalService;
class SessionsLocalService;

// The back-office sales invoice form and list, and returns against a sales
// invoice (stored in the current session).
class SalesInvoiceRepository {
public:
    static constexpr int kProductSearchLimit = 50;

    SalesInvoiceRepository(std::shared_ptr<BranchesLocalService> branches,
                           std::shared_ptr<ClientLocalService> clients,
                           std::shared_ptr<ProductLocalService> products,
                           std::shared_ptr<SalesInvoiceLocalService> salesInvoices,
                           std::shared_ptr<PaymentMethodLocalService> paymentMethods,
                           std::shared_ptr<SalesReturnLocalService> salesReturns,
                           std::shared_ptr<SessionsLocalService> sessions,
                           std::shared_ptr<ConfigRepository> config);
    virtual ~SalesInvoiceRepository() = default;

    // Active ones only; empty with nobody signed in or on failure.
    QCoro::Task<QList<BranchModel>> getBranchesForEmployee();
    QCoro::Task<QList<PaymentMethodModel>> getPaymentMethods();
    // Empty on failure.
    QCoro::Task<QList<ClientModel>> searchCustomers(QString search);
    QCoro::Task<QList<ProductModel>> searchProducts(QString search, qint64 branchId);
    // The next free "INV-<year>-0001" style number.
    QCoro::Task<QString> generateNextInvoiceNumber(int year);
    // The invoice as stored, with its id, invoiceId and code; throws
    // DuplicateInvoiceNumber for a number already stored.
    QCoro::Task<SalesInvoiceModel> addSalesInvoice(SalesInvoiceModel invoice);
    // Virtual so that tests can hold an answer back.
    // The stored invoice as it is now; nothing when it is gone.
    QCoro::Task<std::optional<SalesInvoiceModel>> getSalesInvoice(qint64 id);
    virtual QCoro::Task<PaginationResultModel<SalesInvoiceModel>> getSalesInvoices(
        qint64 page, QString search, std::optional<qint64> branchId = std::nullopt,
        std::optional<QDateTime> from = std::nullopt, std::optional<QDateTime> to = std::nullopt);
    // Every return of the invoice, whatever its session, branch or employee,
    // newest first; read with nobody signed in too. A failed read is logged
    // and passed on, so that it never passes for "nothing returned yet".
    QCoro::Task<QList<SalesReturnInvoicesModel>> getReturnInvoicesForInvoice(
        SalesInvoiceModel invoice);
    // Into the signed-in employee's open session. The earlier returns are read
    // again in the write's own transaction and a line whose returned quantity
    // would pass what `sold` says fails with MyException(invalidReturnQuantity);
    // the return and the session's new totals are stored together.
    // The lines are stored in their JSON form.
    QCoro::Task<> createReturnInvoice(qint64 invoiceId, QString invoiceNumber,
                                      QList<SalesItemDto> returnItems,
                                      double totalReturnAmount, double totalTaxAmount,
                                      SalesReturnLines sold = SalesReturnLines(QList<SalesItemDto>{}));

private:
    std::shared_ptr<BranchesLocalService> branches_;
    std::shared_ptr<ClientLocalService> clients_;
    std::shared_ptr<ProductLocalService> products_;
    std::shared_ptr<SalesInvoiceLocalService> salesInvoices_;
    std::shared_ptr<PaymentMethodLocalService> paymentMethods_;
    std::shared_ptr<SalesReturnLocalService> salesReturns_;
    std::shared_ptr<SessionsLocalService> sessions_;
    std::shared_ptr<ConfigRepository> config_;
};
