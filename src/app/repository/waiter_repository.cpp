/*
 * Gives the waiter screens one object to call and passes each request on to the service or
 * repository that answers it. Tables, the session and orders go to the local client, products and
 * categories to the cashier repository, and login to the auth repository. Most methods only await
 * that call and return its result, so a failure there reaches the caller unchanged. The logic of
 * its own lies in connecting: the address used comes from the argument or the stored config, and a
 * successful connection can write it back there.
 */
#include "app/repository/waiter_repository.h"

#include "app/repository/auth_repository.h"
#include "app/repository/cashier_repository.h"
#include "app/repository/config_repository.h"
#include "app/services/local_server/local_client_service.h"

WaiterRepository::WaiterRepository(std::shared_ptr<LocalClientService> client,
                                   std::shared_ptr<CashierRepository> cashier,
                                   std::shared_ptr<AuthRepository> auth,
                                   std::shared_ptr<ConfigRepository> config,
                                   std::shared_ptr<LocalDiscoveryService> discovery)
    : client_(std::move(client)),
      cashier_(std::move(cashier)),
      auth_(std::move(auth)),
      config_(std::move(config)),
      discovery_(std::move(discovery)) {}

QCoro::Task<QList<WaiterTableModel>> WaiterRepository::fetchTables() {
    co_return co_await client_->getTables();
}

QCoro::Task<std::optional<WaiterSessionModel>> WaiterRepository::fetchCurrentSession() {
    co_return co_await client_->getCurrentSession();
}

QCoro::Task<std::optional<TableOrderModel>> WaiterRepository::fetchTableOrder(qint64 tableId) {
    co_return co_await client_->getTableOrder(tableId);
}

QCoro::Task<TableOrderModel> WaiterRepository::saveOrder(QList<CashierCartItem> lines,
                                                         qint64 tableId, qint64 waiterEmployeeId) {
    co_return co_await client_->saveTableOrder(std::move(lines), tableId, waiterEmployeeId);
}

QCoro::Task<TableOrderModel> WaiterRepository::sendToKitchen(qint64 tableId) {
    co_return co_await client_->sendToKitchen(tableId);
}

std::optional<QString> WaiterRepository::savedMainIp() const {
    const auto& stored = config_->localInstance().localConnection;
    // An empty stored address counts as none, so callers have one case to check instead of two.
    if (!stored || stored->mainDeviceIp.isEmpty()) return std::nullopt;
    return stored->mainDeviceIp;
}

QCoro::Task<bool> WaiterRepository::connectToMain(std::optional<QString> address) {
    const bool given = address.has_value();
    // An address that is given wins even when it is blank: passing " " returns false below and
    // does not fall back to the stored one.
    const QString target = given ? *address : savedMainIp().value_or(QString());
    if (target.trimmed().isEmpty()) co_return false;
    const bool connected = co_await client_->connect(target);
    // Only a new address that connected is saved, so a mistyped one leaves the stored address as
    // it was. A stored address that was reused needs no write.
    if (connected && given) {
        LocalConnectionModel::Changes changes;
        changes.mainDeviceIp = target.trimmed();
        co_await config_->updateLocalConnection(std::move(changes));
    }
    co_return connected;
}

QCoro::Task<std::optional<EmployeeModel>> WaiterRepository::getLoggedInEmployee() {
    co_return co_await auth_->getLoggedInEmployee();
}

QCoro::Task<> WaiterRepository::prepareWaiterDevice() {
    LocalConnectionModel::Changes changes;
    // Only the role is filled in here; the main device's address is stored separately by
    // connectToMain.
    changes.role = LocalDeviceRole::waiter;
    co_await config_->updateLocalConnection(std::move(changes));
}

QCoro::Task<QList<CategoryWithProductCount>> WaiterRepository::getCategories(qint64 branchId) {
    co_return co_await cashier_->getCategoriesWithProductCount(branchId);
}

QCoro::Task<QList<ProductModel>> WaiterRepository::getProducts(qint64 branchId, qint64 categoryId,
                                                               QString search) {
    // The order differs from this method's own: category first, branch last. Both are qint64, so
    // swapping them would still compile.
    co_return co_await cashier_->getProducts(categoryId, 1, std::move(search), branchId);
}

QCoro::Task<std::optional<ProductModel>> WaiterRepository::getProductWithVariations(
    qint64 branchId, qint64 productId) {
    co_return co_await cashier_->getProductWithVariations(branchId, productId);
}

QCoro::Task<QList<DiscoveredMainDevice>> WaiterRepository::scanMainDevices() {
    co_return co_await discovery_->scanMainDevices();
}

QCoro::Task<> WaiterRepository::logout() {
    co_await auth_->logout();
}
