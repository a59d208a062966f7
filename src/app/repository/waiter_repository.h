#pragma once

#include <QCoroTask>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

#include "app/models/cashier_cart_model.h"
#include "app/models/employee_model.h"
#include "app/models/product_list_item_model.h"
#include "app/models/product_model.h"
#include "app/models/table_order_model.h"
#include "app/models/waiter_models.h"
#include "app/services/local_server/local_discovery_service.h"

class AuthRepository;
class CashierRepository;
class ConfigRepository;
class LocalClientService;

// The waiter app's one entry point: tables, the session and orders come from
// the main device; the catalogue from this device's own database.
class WaiterRepository {
public:
    WaiterRepository(std::shared_ptr<LocalClientService> client,
                     std::shared_ptr<CashierRepository> cashier,
                     std::shared_ptr<AuthRepository> auth, std::shared_ptr<ConfigRepository> config,
                     std::shared_ptr<LocalDiscoveryService> discovery);

    QCoro::Task<QList<WaiterTableModel>> fetchTables();
    QCoro::Task<std::optional<WaiterSessionModel>> fetchCurrentSession();
    QCoro::Task<std::optional<TableOrderModel>> fetchTableOrder(qint64 tableId);
    QCoro::Task<TableOrderModel> saveOrder(QList<CashierCartItem> lines, qint64 tableId,
                                           qint64 waiterEmployeeId);
    QCoro::Task<TableOrderModel> sendToKitchen(qint64 tableId);

    // Without an address the stored one; an address given is stored once it
    // answers. False without any request when there is no address at all.
    QCoro::Task<bool> connectToMain(std::optional<QString> address = std::nullopt);
    // None when nothing is stored.
    std::optional<QString> savedMainIp() const;

    QCoro::Task<std::optional<EmployeeModel>> getLoggedInEmployee();
    QCoro::Task<> prepareWaiterDevice();
    QCoro::Task<QList<CategoryWithProductCount>> getCategories(qint64 branchId);
    // Page 1 of the category (-1: every category) matching the search.
    QCoro::Task<QList<ProductModel>> getProducts(qint64 branchId, qint64 categoryId,
                                                 QString search);
    QCoro::Task<std::optional<ProductModel>> getProductWithVariations(qint64 branchId,
                                                                      qint64 productId);
    QCoro::Task<QList<DiscoveredMainDevice>> scanMainDevices();
    QCoro::Task<> logout();

    LocalClientService& client() const { return *client_; }

private:
    std::shared_ptr<LocalClientService> client_;
    std::shared_ptr<CashierRepository> cashier_;
    std::shared_ptr<AuthRepository> auth_;
    std::shared_ptr<ConfigRepository> config_;
    std::shared_ptr<LocalDiscoveryService> discovery_;
};
