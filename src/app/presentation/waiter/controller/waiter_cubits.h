#pragma once

#include <QCoroTask>
#include <QList>
#include <QMap>
#include <QMetaObject>
#include <QString>
#include <memory>
#include <optional>

#include "app/core/utils/cubit.h"
#include "app/core/utils/text_controller.h"
#include "app/models/cashier_cart_model.h"
#include "app/models/employee_model.h"
#include "app/models/product_list_item_model.h"
#include "app/models/product_model.h"
#include "app/models/table_order_model.h"
#include "app/models/tables_model.h"
#include "app/models/waiter_models.h"
#include "app/services/local_server/local_client_service.h"

class ConfigRepository;
class WaiterRepository;

struct WaiterHomeState {
    bool isLoading = false;
    std::optional<EmployeeModel> employee;
    std::optional<WaiterSessionModel> session;
    QList<WaiterTableModel> tables;
    bool hasActiveSession = true;
    // Follows the client's connection, whatever the reads answered.
    bool isConnected = false;
    // Not connected, and the client keeps trying the main device.
    bool isRetrying = false;
    // Connected, but the last read of the session or the tables failed: it
    // is tried again by itself.
    bool readFailed = false;
};

// The waiter home: the connection to the main device, its open session and
// the tables, kept current from the main device's events.
class WaiterHomeCubit : public Cubit {
    Q_OBJECT
public:
    explicit WaiterHomeCubit(std::shared_ptr<WaiterRepository> repository);
    ~WaiterHomeCubit() override;

    const WaiterHomeState& state() const { return state_; }
    WaiterRepository& repository() const { return *repository_; }

    QCoro::Task<> initialize();
    QCoro::Task<> refresh();
    QCoro::Task<> refreshTables();
    void close() override;

private:
    template <typename F>
    void update(F&& change) {
        if (isClosed()) return;
        change(state_);
        emit changed();
    }

    // A read failed: the next ones come at the client's chances, with the
    // back-off of `retry_`.
    void readFailed(const char* source, const std::exception& e);
    // A health check passed or an event came while a read is to be tried
    // again: true when this chance was taken.
    bool retryAtChance();

    std::shared_ptr<WaiterRepository> repository_;
    WaiterHomeState state_;
    QMetaObject::Connection states_;
    QMetaObject::Connection events_;
    QMetaObject::Connection health_;
    // Table answers overtaken by a later request are dropped.
    quint64 tablesGeneration_ = 0;
    LocalClientRetry retry_;
};

struct WaiterConnectionState {
    LocalClientConnectionState connectionState = LocalClientConnectionState::disconnected;
    QList<QMap<QString, QString>> discoveredDevices;
    bool isScanning = false;
    QString connectedMainName;
    QString connectedMainIp;
};

// Finds main devices and (re)connects to one.
class WaiterConnectionCubit : public Cubit {
    Q_OBJECT
public:
    WaiterConnectionCubit(std::shared_ptr<WaiterRepository> repository,
                          std::shared_ptr<ConfigRepository> config);
    ~WaiterConnectionCubit() override;

    const WaiterConnectionState& state() const { return state_; }

    QCoro::Task<> scan();
    QCoro::Task<bool> connect(QString address, std::optional<QString> name = std::nullopt);
    QCoro::Task<> reconnect();
    void close() override;

private:
    template <typename F>
    void update(F&& change) {
        if (isClosed()) return;
        change(state_);
        emit changed();
    }

    std::shared_ptr<WaiterRepository> repository_;
    std::shared_ptr<ConfigRepository> config_;
    WaiterConnectionState state_;
    QMetaObject::Connection states_;
    quint64 scanGeneration_ = 0;
};

struct WaiterOrderState {
    bool isLoading = false;
    bool isLoadingProducts = false;
    bool isSaving = false;
    std::optional<TablesModel> table;
    std::optional<qint64> branchId;
    std::optional<qint64> waiterEmployeeId;
    QList<CategoryWithProductCount> categories;
    std::optional<CategoryWithProductCount> selectedCategory;
    QList<ProductModel> products;
    QList<CashierCartItem> cartItems;
    std::optional<TableOrderModel> existingOrder;
    // The table's order could not be read: until it is, nothing may be sent
    // (a send would replace lines this device never saw).
    bool orderReadFailed = false;

    // Only an order that is still open (or none yet) can change.
    bool canEditCart() const {
        return !orderReadFailed &&
               (!existingOrder || existingOrder->status == TableOrderStatus::open);
    }
};

// One table's order, taken from this device's catalogue and sent to the
// kitchen through the main device.
class WaiterOrderCubit : public Cubit {
    Q_OBJECT
public:
    WaiterOrderCubit(std::shared_ptr<WaiterRepository> repository,
                     std::shared_ptr<ConfigRepository> config);
    ~WaiterOrderCubit() override;

    const WaiterOrderState& state() const { return state_; }
    TextController searchController;

    // The price-type key lines are priced with: the local settings' chosen
    // one, else "default_price".
    QString priceTypeKey() const;

    QCoro::Task<> init(qint64 branchId, TablesModel table, qint64 waiterEmployeeId);
    QCoro::Task<> loadProducts();
    void selectCategory(qint64 categoryId);
    void addVarToCart(const ProductModel& product, const ProductVariableModel& variable,
                      qint64 quantity);
    void updateQuantity(int index, qint64 quantity);
    void removeItem(int index) { updateQuantity(index, 0); }
    double cartTotal() const;
    QCoro::Task<bool> sendToKitchen();
    // Reads the table's order again after a failed read (the screen's "Try
    // again", or a health check passed, with the back-off).
    QCoro::Task<> retryOrder();
    void close() override;

private:
    QCoro::Task<> readOrder();

    template <typename F>
    void update(F&& change) {
        if (isClosed()) return;
        change(state_);
        emit changed();
    }

    std::shared_ptr<WaiterRepository> repository_;
    std::shared_ptr<ConfigRepository> config_;
    WaiterOrderState state_;
    // Product answers overtaken by a later request are dropped.
    quint64 productsGeneration_ = 0;
    QMetaObject::Connection health_;
    LocalClientRetry retry_;
    bool readingOrder_ = false;
};
