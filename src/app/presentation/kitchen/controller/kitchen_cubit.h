#pragma once

#include <QCoroTask>
#include <QList>
#include <QMetaObject>
#include <QString>
#include <memory>
#include <optional>

#include "app/core/enums/enums.h"
#include "app/core/utils/cubit.h"
#include "app/services/local_server/local_client_service.h"
#include "app/models/table_order_model.h"

class SessionsLocalService;
class TableOrdersLocalService;

struct KitchenState {
    bool isLoading = false;
    QList<TableOrderModel> orders{};
    // A display over the network whose main device cannot be reached now:
    // the orders shown are those read before it went.
    bool mainAway = false;
    // Away, and the client keeps trying the main device.
    bool retrying = false;
    // Connected, but the last read of the orders failed: it is tried again
    // by itself; the orders shown are the last ones read.
    bool readFailed = false;

    KitchenState copyWith(std::optional<bool> loading = std::nullopt,
                          std::optional<QList<TableOrderModel>> list = std::nullopt,
                          std::optional<bool> away = std::nullopt) const {
        KitchenState next = *this;
        next.isLoading = loading.value_or(isLoading);
        next.orders = list.value_or(orders);
        next.mainAway = away.value_or(mainAway);
        return next;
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
    // Follows the client's state: the orders are read again each time it
    // turns connected (what changed while the main device was away came
    // with no event).
    void _followConnection(LocalClientConnectionState state);
    // Reads the main device's orders again on an event or a reconnect: one
    // read at a time, and one more after it when anything asked meanwhile,
    // so the last change is read and the main device serves this display
    // one list at once.
    void _reloadRemote();
    QCoro::Task<> _runRemoteReloads();
    // False when a later load has already been shown.
    bool emitOrders(quint64 generation, QList<TableOrderModel> orders);

    std::shared_ptr<LocalClientService> localClient_;
    std::shared_ptr<TableOrdersLocalService> tableOrders_;
    std::shared_ptr<SessionsLocalService> sessions_;
    QMetaObject::Connection eventSubscription_;
    QMetaObject::Connection stateSubscription_;
    QMetaObject::Connection healthSubscription_;
    // A read of the orders failed: the next ones come at the client's
    // chances (a health check passed, an event), with its back-off.
    LocalClientRetry retry_;
    // Loads overlap (every event starts one) and may be answered out of
    // order: an answer is shown only when no later load has been shown yet,
    // so an earlier request never replaces a later list.
    quint64 loadGeneration_ = 0;
    quint64 shownGeneration_ = 0;
    bool reloading_ = false;
    bool reloadAgain_ = false;
};
