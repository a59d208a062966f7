/*
 * Reads the cashier's categories, products, carts, branches and orders from the local services.
 * Where a category, product or barcode request names no branch, it is taken from the signed-in
 * employee's current session. Failures are handled by method: categories log and rethrow, carts
 * and branches log and fall back to a usable value, and the plain look-ups let the exception
 * through.
 */
#include "app/repository/cashier_repository.h"

#include "app/core/i18n/locale_settings.h"
#include "app/core/utils/my_exception.h"
#include "app/models/local_setting_model.h"
#include "app/repository/config_repository.h"
#include "app/repository/repository_support.h"
#include "app/services/local/branches_local_service.h"
#include "app/services/local/cart_local_service.h"
#include "app/services/local/category_local_service.h"
#include "app/services/local/order_local_service.h"
#include "app/services/local/product_local_service.h"
#include "app/services/local/sessions_local_service.h"
#include "helper/logging.h"

CashierRepository::CashierRepository(std::shared_ptr<SessionsLocalService> sessions,
                                     std::shared_ptr<CategoryLocalService> categories,
                                     std::shared_ptr<ProductLocalService> products,
                                     std::shared_ptr<CartLocalService> carts,
                                     std::shared_ptr<OrderLocalService> orders,
                                     std::shared_ptr<BranchesLocalService> branches,
                                     std::shared_ptr<ConfigRepository> config)
    : sessions_(std::move(sessions)),
      categories_(std::move(categories)),
      products_(std::move(products)),
      carts_(std::move(carts)),
      orders_(std::move(orders)),
      branches_(std::move(branches)),
      config_(std::move(config)) {}

// Finds the branch in two steps, from employee to session to branch, and gives nothing when either
// of the first two is absent. The callers decide what that means: the categories treat it as an
// error, while products and barcodes pass the empty id on.
QCoro::Task<std::optional<qint64>> CashierRepository::_sessionBranchId() {
    const std::optional<qint64> employeeId = repo::signedInId(*config_);
    if (!employeeId) co_return std::nullopt;
    const std::optional<SessionModel> session = co_await sessions_->getCurrentSession(*employeeId);
    if (!session) co_return std::nullopt;
    co_return session->branch.id;
}

QCoro::Task<QList<CategoryWithProductCount>> CashierRepository::getCategoriesWithProductCount(
    std::optional<qint64> branchId) {
    // The sign-in and session checks sit inside the try so that their failures are logged too.
    try {
        // Checked even when the caller names a branch, which would otherwise skip the session
        // look-up and with it the signed-in id.
        repo::requireSignedIn(*config_);
        if (!branchId) branchId = co_await _sessionBranchId();
        // Unlike getProducts(), the category list cannot do without a branch.
        if (!branchId) throw MyException(t.sessionNotFound);
        const QList<CategoryWithProductCount> rows =
            co_await categories_->getCategoriesWithProductCount(*branchId);
        qCDebug(logFor(QStringLiteral("CashierRepository.getCategoriesWithProductCount"))).noquote()
            << QStringLiteral("Categories with product count fetched for branch %1: %2")
                   .arg(*branchId)
                   .arg(rows.size());

        // This entry is made up here, not read from the service; its id is kAllCategoriesId.
        CategoryWithProductCount all;
        all.categoryId = kAllCategoriesId;
        all.nameAr = QStringLiteral("كل الفئات");
        all.nameEn = QStringLiteral("All Categories");
        // The total is summed in place, so this entry must stay at the front. Counts of 3, 0 and 5
        // give 8 here, followed by the two rows with 3 and 5; with no rows it is returned alone.
        QList<CategoryWithProductCount> out{all};
        for (const CategoryWithProductCount& row : rows) {
            out.front().productCount += row.productCount;
            if (row.productCount > 0) out.append(row);
        }
        co_return out;
    } catch (...) {
        // The source name is the one the callers' logs have always used.
        repo::logFailure(QStringLiteral("SessionsRepository.getCategoriesWithProductCount"),
                         QStringLiteral("Error fetching current session for categories: "),
                         std::current_exception());
        throw;
    }
}

QCoro::Task<QList<ProductModel>> CashierRepository::getProducts(qint64 categoryId, int page,
                                                                QString search,
                                                                std::optional<qint64> branchId) {
    // May still be empty afterwards, when there is no session; the service then receives no
    // branch.
    if (!branchId) branchId = co_await _sessionBranchId();
    co_return co_await products_->getProductsByCategoryId(categoryId, std::move(search), branchId,
                                                          page, kProductsPageSize);
}

QCoro::Task<std::optional<ProductModel>> CashierRepository::getScannedProduct(
    QString barcode, std::optional<qint64> branchId) {
    // The same fallback as in getProducts(), including the empty id when there is no session.
    if (!branchId) branchId = co_await _sessionBranchId();
    co_return co_await products_->getProductByBarcode(std::move(barcode), branchId);
}

QCoro::Task<std::optional<ProductModel>> CashierRepository::getProductWithVariations(
    qint64 branchId, qint64 productId) {
    // Hands the service's own task to the caller, with no logging here. The two ids change places
    // in this call, and as both are qint64 the compiler would not notice a mix-up.
    return products_->getProductWithVars(productId, branchId);
}

QCoro::Task<QList<CashierCartModel>> CashierRepository::getCarts() {
    QList<CashierCartModel> carts;
    try {
        // Without stored settings the carts are loaded with a default-constructed model.
        const LocalSettingModel settings =
            config_->localInstance().localeSettings.value_or(LocalSettingModel{});
        carts = co_await carts_->loadCarts(settings);
        qCDebug(logFor(QStringLiteral("CashierRepository.getCarts"))).noquote()
            << QStringLiteral("Carts loaded: %1").arg(carts.size());
    } catch (...) {
        repo::logFailure(QStringLiteral("CashierRepository.getCarts"),
                         QStringLiteral("Error loading carts: "), std::current_exception());
        carts.clear();
    }
    // One check covers both an empty store and a failed load, because the handler above leaves the
    // list empty.
    if (carts.isEmpty()) carts.append(CashierCartModel{});
    co_return carts;
}

QCoro::Task<> CashierRepository::saveCarts(QList<CashierCartModel> carts) {
    // Only CartsTooLarge is kept for the caller. After any other error the task ends normally, so
    // its completion alone does not prove that the carts were written.
    std::exception_ptr tooLarge;
    try {
        // The order of the handlers matters: CartsTooLarge has to come before the catch-all, which
        // would otherwise swallow it.
        co_await carts_->saveCarts(std::move(carts));
    } catch (const CartsTooLarge&) {
        tooLarge = std::current_exception();
        repo::logFailure(QStringLiteral("CashierRepository.saveCarts"),
                         QStringLiteral("Error saving carts: "), tooLarge);
    } catch (...) {
        repo::logFailure(QStringLiteral("CashierRepository.saveCarts"),
                         QStringLiteral("Error saving carts: "), std::current_exception());
    }
    if (tooLarge) std::rethrow_exception(tooLarge);
}

QCoro::Task<QList<BranchModel>> CashierRepository::getBranchesForEmployee() {
    try {
        // Awaited inside the try on purpose: returning the task unawaited would let its exceptions
        // pass the handler below.
        co_return co_await repo::employeeBranches(branches_, repo::signedInId(*config_), true);
    } catch (...) {
        repo::logFailure(QStringLiteral("CashierRepository.getBranchesForEmployee"), {},
                         std::current_exception());
    }
    // Reached only after a logged failure, so for the caller an error looks the same as an
    // employee without branches.
    co_return QList<BranchModel>{};
}

QCoro::Task<> CashierRepository::prepareProductSearch() {
    // The repository can be built without a product service; there is then nothing to prepare.
    if (!products_) co_return;
    co_await repo::warmUp(products_->prepareSearch(),
                          QStringLiteral("CashierRepository.prepareProductSearch"));
}

QCoro::Task<> CashierRepository::prepareInvoiceSearch() {
    // As above, for a repository without an order service.
    if (!orders_) co_return;
    co_await repo::warmUp(orders_->prepareSearch(),
                          QStringLiteral("CashierRepository.prepareInvoiceSearch"));
}

QCoro::Task<std::optional<CashierInvoiceModel>> CashierRepository::getInvoice(qint64 id) {
    return orders_->getById(id);
}

QCoro::Task<PaginationResultModel<CashierInvoiceModel>> CashierRepository::fetchInvoices(
    std::optional<qint64> branchId, std::optional<QDateTime> from, qint64 page, QString search,
    std::optional<QDateTime> to, std::optional<qint64> sessionId) {
    // No session fallback here: an empty branch id goes to the service as it is. The branch and
    // session ids share a type, as do the two dates, so a wrong order would still compile.
    return orders_->getOrdersPaginated(branchId, from, page, std::move(search), to, sessionId);
}
