/*
 * Keeps the list of kitchen orders current and moves single orders on to preparing or ready.
 * initialize() picks the source by the device's role: the local database, read again on bus
 * events, or the main device through the client, read again on its events, reconnects and health
 * checks. Loads take a number before they wait and hand their answer to emitOrders(), which drops
 * the outdated ones. A status change that succeeds ends in a reload instead of an edit of the
 * shown list. After a wait the coroutines check a QPointer before they touch members, since the
 * cubit may be gone by then.
 */
#include "app/presentation/kitchen/controller/kitchen_cubit.h"

#include <QPointer>

#include "app/core/i18n/locale_settings.h"
#include "app/core/utils/toasts.h"
#include "app/models/local_connection_model.h"
#include "app/models/session_model.h"
#include "app/repository/config_repository.h"
#include "app/services/local/sessions_local_service.h"
#include "app/services/local/table_orders_local_service.h"
#include "app/services/local_server/local_client_service.h"
#include "app/services/local_server/local_event_bus.h"
#include "helper/async.h"
#include "helper/logging.h"
#include "i18n/translations.h"

namespace {

void logFailure(const char* source, std::exception_ptr error) {
    qCDebug(logFor(QString::fromLatin1(source))).noquote() << exceptionText(error);
}

// Gives a default connection when there is no repository, nothing is stored or the read throws, so
// callers need no error path of their own.
LocalConnectionModel storedConnection() {
    const auto repository = config();
    if (!repository) return {};
    try {
        return repository->localInstance().localConnection.value_or(LocalConnectionModel{});
    } catch (...) {
        return {};
    }
}

}  // namespace

KitchenCubit::KitchenCubit(std::shared_ptr<LocalClientService> localClient,
                           std::shared_ptr<TableOrdersLocalService> tableOrders,
                           std::shared_ptr<SessionsLocalService> sessions)
    : localClient_(std::move(localClient)),
      tableOrders_(std::move(tableOrders)),
      sessions_(std::move(sessions)) {}

KitchenCubit::~KitchenCubit() {
    QObject::disconnect(eventSubscription_);
    QObject::disconnect(stateSubscription_);
    QObject::disconnect(healthSubscription_);
}

bool KitchenCubit::_isMainDevice() const {
    // Read afresh on each call, so a changed role counts from the next refresh or status change,
    // while the subscriptions stay those that initialize() chose. A main device that is not
    // enabled is treated like a remote display.
    const LocalConnectionModel connection = storedConnection();
    return connection.role == LocalDeviceRole::main && connection.enabled;
}

bool KitchenCubit::emitOrders(quint64 generation, QList<TableOrderModel> orders) {
    // Say loads 4 and 5 overlap. If 5 answers first, shownGeneration_ becomes 5 and the late 4 is
    // dropped; if 4 answers first, both are shown in turn. Numbers start at 1, so the first answer
    // always passes the initial 0.
    if (generation <= shownGeneration_) return false;
    shownGeneration_ = generation;
    emitState(state().copyWith(std::nullopt, std::move(orders)));
    return true;
}

QCoro::Task<> KitchenCubit::initialize() {
    QPointer<KitchenCubit> self(this);
    emitState(state().copyWith(true));
    if (_isMainDevice()) {
        co_await _loadFromLocalDb();
        // close() may have run during the load. Subscribing after it would leave a connection that
        // it had no chance to cut.
        if (!self || isClosed()) co_return;
        eventSubscription_ =
            LocalEventBus::instance()->localEvents(this, [this](const LocalClientEvent&) {
                detach(_loadFromLocalDb(), QStringLiteral("KitchenCubit"));
            });
    } else {
        co_await _connectRemote();
        if (!self || isClosed()) co_return;
    }
    emitState(state().copyWith(false));
}

QCoro::Task<> KitchenCubit::refresh() {
    if (_isMainDevice())
        co_await _loadFromLocalDb();
    else
        co_await _loadFromRemote();
}

QCoro::Task<> KitchenCubit::setPreparing(qint64 tableId, qint64 orderId) {
    return _updateStatus(tableId, orderId, TableOrderStatus::preparing);
}

QCoro::Task<> KitchenCubit::setReady(qint64 tableId, qint64 orderId) {
    return _updateStatus(tableId, orderId, TableOrderStatus::ready);
}

QCoro::Task<> KitchenCubit::_loadFromLocalDb() {
    QPointer<KitchenCubit> self(this);
    // Taken before the first wait, so that numbers follow the order of the requests and not that
    // of the answers.
    const quint64 generation = ++loadGeneration_;
    try {
        const std::optional<SessionModel> session = co_await sessions_->getActiveOpenSession();
        if (!self) co_return;
        if (!session) {
            // No active open session empties the list, whereas a read that throws leaves the shown
            // orders alone.
            emitOrders(generation, {});
            co_return;
        }
        QList<TableOrderModel> orders =
            co_await tableOrders_->getKitchenOrdersByBranch(session->branch.id);
        if (!self) co_return;
        emitOrders(generation, std::move(orders));
    } catch (...) {
        logFailure("KitchenCubit._loadFromLocalDb", std::current_exception());
    }
}

// The main device writes to its own database and compares the order id here first; any other
// device sends both ids along and leaves the change to the main device. Exceptions end in the log,
// so the detached callers get none from the update itself.
QCoro::Task<> KitchenCubit::_updateStatus(qint64 tableId, qint64 orderId, TableOrderStatus status) {
    QPointer<KitchenCubit> self(this);
    try {
        if (_isMainDevice()) {
            const std::optional<TableOrderModel> active =
                co_await tableOrders_->getActiveByTableId(tableId);
            if (!self) co_return;
            if (!active) co_return;
            if (active->id != orderId) {
                // The card shows an order the table no longer holds; the
                // reload takes it off the display.
                co_await _loadFromLocalDb();
                co_return;
            }
            const TableOrderModel changed = co_await tableOrders_->updateStatus(active->id, status);
            if (!self) co_return;
            const auto bus = LocalEventBus::instance();
            // Announced only after the write has returned, so a listener that reads the database
            // on the event finds the new status.
            bus->notifyOrderUpdated(changed.id, changed.tableId, status.value());
            bus->notifyTableUpdated(changed.tableId, changed.branchId);
            co_await _loadFromLocalDb();
        } else {
            co_await _updateRemoteStatus(tableId, orderId, status);
        }
    } catch (...) {
        logFailure("KitchenCubit._updateStatus", std::current_exception());
    }
}

void KitchenCubit::close() {
    // Cut before the base closes, so that no late event starts a load on a closed cubit.
    // Disconnecting a connection that was never made or is already cut does nothing, which lets
    // the destructor repeat this.
    QObject::disconnect(eventSubscription_);
    QObject::disconnect(stateSubscription_);
    QObject::disconnect(healthSubscription_);
    StateCubit<KitchenState>::close();
}

// Connects first and subscribes afterwards, so state changes during the attempt do not start reads
// of their own; the client's state is then copied once by hand and the orders are read at the end.
// With no address stored the attempt is skipped, but the subscriptions are still made and pick up
// a later connection.
QCoro::Task<> KitchenCubit::_connectRemote() {
    QPointer<KitchenCubit> self(this);
    const QString address = storedConnection().mainDeviceIp.trimmed();
    // The answer is not needed: the client's state says whether to read.
    if (!address.isEmpty()) {
        const bool connected = co_await localClient_->connect(address);
        (void)connected;
        if (!self || isClosed()) co_return;
    }
    // While a failed read waits for its turn an event is one more chance,
    // taken only when the back-off says so.
    eventSubscription_ = QObject::connect(
        localClient_.get(), &LocalClientService::eventReceived, this, [this](const LocalClientEvent&) {
            if (!retry_.pending() || retry_.due()) _reloadRemote();
        });
    stateSubscription_ = QObject::connect(localClient_.get(), &LocalClientService::stateChanged,
                                          this, &KitchenCubit::_followConnection);
    healthSubscription_ =
        QObject::connect(localClient_.get(), &LocalClientService::healthPassed, this, [this] {
            // A passed check brings no news of the orders, so it leads to a read only when a
            // failed one is waiting and its time has come.
            if (retry_.pending() && retry_.due()) _reloadRemote();
        });
    KitchenState next = state().copyWith(
        std::nullopt, std::nullopt, localClient_->state() != LocalClientConnectionState::connected);
    // copyWith() takes no value for this flag, so it is set on the copy before the emit.
    next.retrying = localClient_->retrying();
    emitState(std::move(next));
    co_await _loadFromRemote();
}

void KitchenCubit::_followConnection(LocalClientConnectionState clientState) {
    const bool away = clientState != LocalClientConnectionState::connected;
    const bool retrying = localClient_->retrying();
    // Emits only when a flag really changes, because listeners redraw on each emit. The read below
    // does not depend on that: being connected is enough to ask for it, and while away none is
    // started here.
    if (away != state().mainAway || retrying != state().retrying) {
        KitchenState next = state().copyWith(std::nullopt, std::nullopt, away);
        next.retrying = retrying;
        emitState(std::move(next));
    }
    if (!away) _reloadRemote();
}

void KitchenCubit::_reloadRemote() {
    if (reloading_) {
        reloadAgain_ = true;
        return;
    }
    detach(_runRemoteReloads(), QStringLiteral("KitchenCubit"));
}

QCoro::Task<> KitchenCubit::_runRemoteReloads() {
    QPointer<KitchenCubit> self(this);
    reloading_ = true;
    do {
        // Cleared before the read, not after it, so that an event arriving during the read sets it
        // again and earns another round. Three events during one read cost one more read, not
        // three.
        reloadAgain_ = false;
        co_await _loadFromRemote();
        if (!self) co_return;
    } while (reloadAgain_ && !isClosed());
    // _loadFromRemote() catches what the read throws, so a failed read still gets here and later
    // events are not held back by the flag.
    reloading_ = false;
}

QCoro::Task<> KitchenCubit::_loadFromRemote() {
    QPointer<KitchenCubit> self(this);
    const quint64 generation = ++loadGeneration_;
    if (localClient_->state() != LocalClientConnectionState::connected) {
        emitOrders(generation, {});
        co_return;
    }
    std::exception_ptr failure;
    try {
        QList<TableOrderModel> orders = co_await localClient_->getKitchenOrders();
        if (!self) co_return;
        retry_.succeeded();
        // Cleared apart from emitOrders(), which may drop this answer as outdated: the read worked
        // either way.
        if (state().readFailed) {
            KitchenState next = state();
            next.readFailed = false;
            emitState(std::move(next));
        }
        emitOrders(generation, std::move(orders));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure || !self) co_return;
    // Only the log line depends on what failed() returns. The mark below is set on any failure,
    // but emitted just once until a read succeeds.
    if (retry_.failed()) {
        qCWarning(logFor(QStringLiteral("KitchenCubit._loadFromRemote"))).noquote()
            << retry_.failureText(exceptionText(failure));
    }
    if (!state().readFailed) {
        KitchenState next = state();
        next.readFailed = true;
        emitState(std::move(next));
    }
}

// Success and a 409 both go on to the reload; another LocalClientFailure sets a message and stops
// there. Exceptions of other types pass through to _updateStatus(), which logs them.
QCoro::Task<> KitchenCubit::_updateRemoteStatus(qint64 tableId, qint64 orderId,
                                                TableOrderStatus status) {
    QPointer<KitchenCubit> self(this);
    std::optional<QString> failed;
    try {
        co_await localClient_->updateOrderStatus(status.value(), tableId, orderId);
    } catch (const LocalClientFailure& failure) {
        logFailure("KitchenCubit._updateStatus", std::current_exception());
        // 409: the table holds another order by now; the card is stale and
        // the reload below takes it away. Anything else leaves the card as
        // it is and says why nothing moved.
        if (failure.status != 409)
            failed = failure.unreachable() ? t.waiterMainDisconnected
                                           : t.main.somethingErrorTryAgain;
    }
    if (!self || isClosed()) co_return;
    if (failed) {
        setErrorMassage(*failed);
        co_return;
    }
    // The main device answered: a connection still marked failed comes back
    // (and reads the orders) without waiting for the next health check.
    if (localClient_->state() == LocalClientConnectionState::failed) {
        auto resuming = localClient_->resume();
        co_await std::move(resuming);
        if (!self || isClosed()) co_return;
    }
    // After a resume _followConnection() may have started a read too. The two can overlap, and
    // their generations decide which list stays.
    co_await _loadFromRemote();
}
