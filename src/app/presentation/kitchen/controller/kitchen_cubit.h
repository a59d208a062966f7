#pragma once

#include <QCoroTask>
#include <QList>
#include <QMetaObject>
#include <QString>
#include <memory>
#include <optional>

#include "app/core/enums/enums.h"
#include "app/core/utils/cubit.h"
#include "app/models/table_order_model.h"

class LocalClientService;
class SessionsLocalService;
class TableOrdersLocalService;

struct KitchenState {
    bool isLoading = false;
    QList<TableOrderModel> orders{};

    KitchenState copyWith(std::optional<bool> loading = std::nullopt,
                          std::optional<QList<TableOrderModel>> list = std::nullopt) const {
        return {loading.value_or(isLoading), list.value_or(orders)};
    }
};

// The kitchen display's orders. On the enabled main device they come from
// the local database and the in-process event bus; on any other device from
// the main device over the local network and its WebSocket events.
class KitchenCubit : public StateCubit<KitchenState> {
    Q_OBJECT
public:
    KitchenCubit(std::shared_ptr<LocalClientService> localClient,
                 std::shared_ptr<TableOrdersLocalService> tableOrders,
                 std::shared_ptr<SessionsLocalService> sessions);
    ~KitchenCubit() override;

    QCoro::Task<> initialize();
    QCoro::Task<> refresh();
    // The card's order, not whatever order the table holds by now: a card
    // that has gone stale must never move the table's next order.
    QCoro::Task<> setPreparing(qint64 tableId, qint64 orderId);
    QCoro::Task<> setReady(qint64 tableId, qint64 orderId);
    void close() override;

private:
    QCoro::Task<> _updateStatus(qint64 tableId, qint64 orderId, TableOrderStatus status);
    QCoro::Task<> _loadFromLocalDb();
    QCoro::Task<> _loadFromRemote();
    QCoro::Task<> _connectRemote();
    QCoro::Task<> _updateRemoteStatus(qint64 tableId, qint64 orderId, TableOrderStatus status);
    bool _isMainDevice() const;
    // False when a later load has already been shown.
    bool emitOrders(quint64 generation, QList<TableOrderModel> orders);

    std::shared_ptr<LocalClientService> localClient_;
    std::shared_ptr<TableOrdersLocalService> tableOrders_;
    std::shared_ptr<SessionsLocalService> sessions_;
    QMetaObject::Connection eventSubscription_;
    // Loads overlap (every event starts one) and may be answered out of
    // order: an answer is shown only when no later load has been shown yet,
    // so an earlier request never replaces a later list.
    quint64 loadGeneration_ = 0;
    quint64 shownGeneration_ = 0;
};
