#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

#include "app/models/branch_model.h"
#include "app/models/cashier_cart_model.h"
#include "app/models/cashier_invoice_model.h"
#include "app/models/dto/pagination_result_model.h"
#include "app/models/product_list_item_model.h"
#include "app/models/product_model.h"

class BranchesLocalService;
class CartLocalService;
class CategoryLocalService;
class ConfigRepository;
class OrderLocalService;
class ProductLocalService;
class SessionsLocalService;

// What the cashier screen reads: the category strip, product pages, the open
// carts, the employee's branches and pages of stored orders.
class CashierRepository {
public:
    static constexpr int kProductsPageSize = 50;
    static constexpr qint64 kAllCategoriesId = -1;

    CashierRepository(std::shared_ptr<SessionsLocalService> sessions,
                      std::shared_ptr<CategoryLocalService> categories,
                      std::shared_ptr<ProductLocalService> products,
                      std::shared_ptr<CartLocalService> carts,
                      std::shared_ptr<OrderLocalService> orders,
                      std::shared_ptr<BranchesLocalService> branches,
                      std::shared_ptr<ConfigRepository> config);
    virtual ~CashierRepository() = default;

    // "All Categories" with the sum of every count first, then the categories
    // that have products. Without a branch id the current session's branch.
    // Virtual so that tests can hold the categories back.
    virtual QCoro::Task<QList<CategoryWithProductCount>> getCategoriesWithProductCount(
        std::optional<qint64> branchId = std::nullopt);
    // Pages count from 1; without a branch id (and without a session) no
    // branch filter.
    QCoro::Task<QList<ProductModel>> getProducts(qint64 categoryId, int page, QString search,
                                                 std::optional<qint64> branchId = std::nullopt);
    // The product a scanned code stands for in the branch (without a branch
    // id the current session's), whatever category it is in; none when no
    // product for sale there has that barcode. Virtual so that tests can
    // hold one look-up back.
    virtual QCoro::Task<std::optional<ProductModel>> getScannedProduct(
        QString barcode, std::optional<qint64> branchId = std::nullopt);
    QCoro::Task<std::optional<ProductModel>> getProductWithVariations(qint64 branchId,
                                                                      qint64 productId);
    // Never empty: no carts, or a failure, give one new empty cart.
    QCoro::Task<QList<CashierCartModel>> getCarts();
    // A failure is logged; the file keeps what it held. Carts too large for
    // the file (CartsTooLarge) also reach the caller, which tells the user.
    QCoro::Task<> saveCarts(QList<CashierCartModel> carts);
    QCoro::Task<QList<BranchModel>> getBranchesForEmployee();
    // The in-memory search copies behind the screen's first search, made
    // away from the database's worker once the screen has shown its first
    // page; a failure only leaves the first search to make them.
    QCoro::Task<> prepareProductSearch();
    QCoro::Task<> prepareInvoiceSearch();
    // Virtual so that tests can hold a page back.
    // The stored order as it is now; nothing when it is gone.
    QCoro::Task<std::optional<CashierInvoiceModel>> getInvoice(qint64 id);
    virtual QCoro::Task<PaginationResultModel<CashierInvoiceModel>> fetchInvoices(
        std::optional<qint64> branchId, std::optional<QDateTime> from, qint64 page, QString search,
        std::optional<QDateTime> to, std::optional<qint64> sessionId = std::nullopt);

private:
    QCoro::Task<std::optional<qint64>> _sessionBranchId();

    std::shared_ptr<SessionsLocalService> sessions_;
    std::shared_ptr<CategoryLocalService> categories_;
    std::shared_ptr<ProductLocalService> products_;
    std::shared_ptr<CartLocalService> carts_;
    std::shared_ptr<OrderLocalService> orders_;
    std::shared_ptr<BranchesLocalService> branches_;
    std::shared_ptr<ConfigRepository> config_;
};
