#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

#include "app/models/branch_model.h"
#include "app/models/dto/pagination_result_model.h"
#include "app/models/product_model.h"
#include "app/models/purchase_invoice_model.h"
#include "app/models/supplier_model.h"

class BranchesLocalService;
class ConfigRepository;
class ProductLocalService;
class PurchaseInvoiceLocalService;
class SuppliersLocalService;

// The purchase invoices screen: its list and its creation form.
class PurchaseInvoiceRepository {
public:
    static constexpr int kProductSearchLimit = 50;

    PurchaseInvoiceRepository(std::shared_ptr<BranchesLocalService> branches,
                              std::shared_ptr<SuppliersLocalService> suppliers,
                              std::shared_ptr<ProductLocalService> products,
                              std::shared_ptr<PurchaseInvoiceLocalService> purchaseInvoices,
                              std::shared_ptr<ConfigRepository> config);

    // Active ones only; empty with nobody signed in or on failure.
    QCoro::Task<QList<BranchModel>> getBranchesForEmployee();
    // Both empty on failure.
    QCoro::Task<QList<SupplierModel>> searchSuppliers(QString search);
    QCoro::Task<QList<ProductModel>> searchProducts(QString search, qint64 branchId);
    // The stored invoice with its id, code and numbered lines.
    QCoro::Task<PurchaseInvoiceModel> addPurchaseInvoice(PurchaseInvoiceModel invoice);
    QCoro::Task<PaginationResultModel<PurchaseInvoiceModel>> getPurchaseInvoices(
        std::optional<qint64> branchId, std::optional<QDateTime> startDate, qint64 page,
        QString search, std::optional<QDateTime> endDate);
    QCoro::Task<QList<PurchaseInvoiceModel>> getAllPurchaseInvoices();
    // The stored invoice as it is now; nothing when it is gone.
    QCoro::Task<std::optional<PurchaseInvoiceModel>> getPurchaseInvoice(qint64 id);

private:
    std::shared_ptr<BranchesLocalService> branches_;
    std::shared_ptr<SuppliersLocalService> suppliers_;
    std::shared_ptr<ProductLocalService> products_;
    std::shared_ptr<PurchaseInvoiceLocalService> purchaseInvoices_;
    std::shared_ptr<ConfigRepository> config_;
};
