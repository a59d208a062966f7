/*
 * Controllers of the waiter's home, connection and order screens, all working through one kind of
 * repository and its local client to the main device. Each changes its state through update() and
 * listens to client signals, which it drops on close() and on destruction. Reads run as
 * coroutines, so an answer may arrive late: generation counters drop answers overtaken by a newer
 * read, and in the home and order reads a QPointer tells whether the controller still exists.
 * Failed reads of tables or of an order are tried again through retry_, when the client gives a
 * sign of life and the retry is due.
 */
#include "app/presentation/waiter/controller/waiter_cubits.h"

#include <QPointer>
#include <stdexcept>

#include "app/core/i18n/locale_settings.h"
#include "app/core/utils/toasts.h"
#include "app/repository/config_repository.h"
#include "app/repository/waiter_repository.h"
#include "helper/async.h"
#include "helper/logging.h"

namespace {

// The category is named after the calling method, so each message can be traced to its source.
const QLoggingCategory& log(const char* name) {
    return logFor(QLatin1String(name));
}

// Flattens the devices into maps with the keys "name" and "ip", the form the connection state
// holds them in; the order is kept.
QList<QMap<QString, QString>> entriesOf(const QList<DiscoveredMainDevice>& devices) {
    QList<QMap<QString, QString>> out;
    for (const auto& d : devices)
        out.append({{QStringLiteral("name"), d.name}, {QStringLiteral("ip"), d.ip}});
    return out;
}

}  // namespace

// ---- home ----

WaiterHomeCubit::WaiterHomeCubit(std::shared_ptr<WaiterRepository> repository)
    : repository_(std::move(repository)) {}

// Repeats the disconnects of close() for a controller destroyed without it; disconnecting a
// connection that is already gone does nothing.
WaiterHomeCubit::~WaiterHomeCubit() {
    QObject::disconnect(states_);
    QObject::disconnect(events_);
    QObject::disconnect(health_);
}

// The signals are connected before the connection attempt, so state changes during the attempt
// already reach the handlers.
QCoro::Task<> WaiterHomeCubit::initialize() {
    update([](WaiterHomeState& s) { s.isLoading = true; });
    co_await repository_->prepareWaiterDevice();
    const std::optional<EmployeeModel> employee = co_await repository_->getLoggedInEmployee();
    update([&](WaiterHomeState& s) { s.employee = employee; });

    LocalClientService* client = &repository_->client();
    states_ = QObject::connect(client, &LocalClientService::stateChanged, this,
                               [this, client](LocalClientConnectionState state) {
                                   const bool connected =
                                       state == LocalClientConnectionState::connected;
                                   update([&](WaiterHomeState& s) {
                                       s.isConnected = connected;
                                       s.isRetrying = client->retrying();
                                       // A failed read is only worth reporting while connected;
                                       // without a connection, the missing connection is the
                                       // message.
                                       if (!connected) s.readFailed = false;
                                   });
                                   if (connected)
                                       detach(refresh(), QStringLiteral("WaiterHomeCubit.refresh"));
                               });
    events_ = QObject::connect(client, &LocalClientService::eventReceived, this,
                               [this](const LocalClientEvent& event) {
                                   // With a failed read pending, any event serves as a chance to
                                   // retry, whatever its name. The full refresh covers the tables
                                   // too, so the event needs no table read of its own.
                                   if (retryAtChance()) return;
                                   if (event.event != QLatin1String("table.updated") &&
                                       event.event != QLatin1String("order.updated"))
                                       return;
                                   detach(refreshTables(),
                                          QStringLiteral("WaiterHomeCubit.refreshTables"));
                               });
    health_ = QObject::connect(client, &LocalClientService::healthPassed, this,
                               [this] { retryAtChance(); });
    const std::optional<QString> saved = repository_->savedMainIp();
    // With no saved address nothing is connected here, and the refresh below still runs: when the
    // client is not connected, it ends the loading state.
    if (saved) {
        auto connecting = repository_->connectToMain(saved);
        co_await std::move(connecting);
    }
    co_await refresh();
}

// Tells the caller whether a retry is pending on a live connection, not whether one was started.
// The event handler uses the answer to skip its table refresh; the health handler ignores it.
bool WaiterHomeCubit::retryAtChance() {
    if (!retry_.pending() || !state_.isConnected) return false;
    if (retry_.due()) detach(refresh(), QStringLiteral("WaiterHomeCubit.refresh"));
    // Not due: the chance passes, and so does a table refresh (the whole
    // read comes when it is due).
    return true;
}

// Shared by both reads. The result of retry_.failed() decides whether this failure is logged. The
// session and tables from the last good read stay in the state, so the screen keeps them beside
// the failure flag.
void WaiterHomeCubit::readFailed(const char* source, const std::exception& e) {
    if (retry_.failed()) {
        qCWarning(log(source)).noquote() << retry_.failureText(QString::fromUtf8(e.what()));
    }
    // Asked of the client again, since the connection may have dropped during the read; a failure
    // caused by that is shown as disconnected, not as a failed read.
    const bool connected =
        repository_->client().state() == LocalClientConnectionState::connected;
    update([&](WaiterHomeState& s) {
        s.isLoading = false;
        s.isConnected = connected;
        s.readFailed = connected;
    });
}

QCoro::Task<> WaiterHomeCubit::refresh() {
    if (repository_->client().state() != LocalClientConnectionState::connected) {
        const bool retrying = repository_->client().retrying();
        update([&](WaiterHomeState& s) {
            s.isLoading = false;
            s.isConnected = false;
            s.isRetrying = retrying;
            s.readFailed = false;
        });
        co_return;
    }
    // Shared with refreshTables(): of all reads in flight, only the one started last may publish
    // its tables.
    const quint64 generation = ++tablesGeneration_;
    // Runs detached: the home screen and its controller may be gone by the
    // time an answer comes.
    const QPointer<WaiterHomeCubit> self(this);
    // A copy of its own keeps the repository alive for the second request if the controller is
    // destroyed during the first.
    const std::shared_ptr<WaiterRepository> repository = repository_;
    std::optional<std::runtime_error> failure;
    std::optional<WaiterSessionModel> session;
    QList<WaiterTableModel> tables;
    try {
        session = co_await repository->fetchCurrentSession();
        // Tables are read only within a session. Without one the list stays empty, and publishing
        // it clears the tables of the previous session.
        if (session && self) tables = co_await repository->fetchTables();
    } catch (const std::exception& e) {
        // Only the message is kept, to be handled after the check that the controller still
        // exists; readFailed() touches its members.
        failure.emplace(e.what());
    }
    if (!self) co_return;
    if (failure) {
        readFailed("WaiterHomeCubit.refresh", *failure);
        co_return;
    }
    if (generation != tablesGeneration_) co_return;
    retry_.succeeded();
    const bool connected =
        repository_->client().state() == LocalClientConnectionState::connected;
    update([&](WaiterHomeState& s) {
        s.isLoading = false;
        s.isConnected = connected;
        s.readFailed = false;
        s.hasActiveSession = session.has_value();
        s.tables = tables;
        // When the session has ended, the last one stays in the state; hasActiveSession is what
        // tells whether it is current.
        if (session) s.session = session;
    });
}

// The lighter read after an event: only the tables, and only when the last known state has a
// connection and a session. Anything else is left to refresh().
QCoro::Task<> WaiterHomeCubit::refreshTables() {
    if (!state_.isConnected || !state_.hasActiveSession) co_return;
    const quint64 generation = ++tablesGeneration_;
    const QPointer<WaiterHomeCubit> self(this);
    const std::shared_ptr<WaiterRepository> repository = repository_;
    std::optional<std::runtime_error> failure;
    QList<WaiterTableModel> tables;
    try {
        tables = co_await repository->fetchTables();
    } catch (const std::exception& e) {
        failure.emplace(e.what());
    }
    if (!self) co_return;
    if (failure) {
        readFailed("WaiterHomeCubit.refreshTables", *failure);
        co_return;
    }
    if (generation != tablesGeneration_) co_return;
    update([&](WaiterHomeState& s) { s.tables = tables; });
}

// The handlers go first, so no client signal can start an update or a read on a closed controller.
void WaiterHomeCubit::close() {
    QObject::disconnect(states_);
    QObject::disconnect(events_);
    QObject::disconnect(health_);
    Cubit::close();
}

// ---- connection ----

WaiterConnectionCubit::WaiterConnectionCubit(std::shared_ptr<WaiterRepository> repository,
                                             std::shared_ptr<ConfigRepository> config)
    : repository_(std::move(repository)), config_(std::move(config)) {
    // QObject:: has to be spelled out, because this class has a connect() of its own that hides
    // it.
    states_ = QObject::connect(&repository_->client(), &LocalClientService::stateChanged, this,
                               [this](LocalClientConnectionState state) {
                                   update([&](WaiterConnectionState& s) {
                                       s.connectionState = state;
                                   });
                               });
    // Starts from the stored main device, so the screen can name it, and reconnect() has an
    // address, before any connection is made.
    const auto& stored = config_->localInstance().localConnection;
    if (stored) {
        state_.connectedMainIp = stored->mainDeviceIp;
        state_.connectedMainName = stored->mainDeviceName;
    }
}

WaiterConnectionCubit::~WaiterConnectionCubit() {
    QObject::disconnect(states_);
}

// A second scan overtakes the first: if scan 1 answers while scan 2 runs, its devices are dropped
// and isScanning stays set until scan 2 ends. A failed scan is logged and ends with an empty list.
QCoro::Task<> WaiterConnectionCubit::scan() {
    const quint64 generation = ++scanGeneration_;
    update([](WaiterConnectionState& s) {
        s.isScanning = true;
        s.discoveredDevices.clear();
    });
    QList<DiscoveredMainDevice> devices;
    try {
        devices = co_await repository_->scanMainDevices();
    } catch (const std::exception& e) {
        qCWarning(log("WaiterConnectionCubit.scan")).noquote() << e.what();
    }
    if (generation != scanGeneration_) co_return;
    update([&](WaiterConnectionState& s) {
        s.isScanning = false;
        s.discoveredDevices = entriesOf(devices);
    });
}

// Returns whether the connection was made. The state shows connecting at once and the outcome at
// the end.
QCoro::Task<bool> WaiterConnectionCubit::connect(QString address, std::optional<QString> name) {
    update([](WaiterConnectionState& s) {
        s.connectionState = LocalClientConnectionState::connecting;
    });
    const std::optional<QString> target = address;
    auto connecting = repository_->connectToMain(target);
    const bool ok = co_await std::move(connecting);
    // The configuration is written only after success and only when a name came along; a bare
    // address, as reconnect() passes, leaves the stored entry alone here.
    if (ok && !address.isEmpty() && name) {
        LocalConnectionModel::Changes changes;
        changes.mainDeviceIp = address.trimmed();
        changes.mainDeviceName = *name;
        co_await config_->updateLocalConnection(std::move(changes));
    }
    update([&](WaiterConnectionState& s) {
        s.connectionState =
            ok ? LocalClientConnectionState::connected : LocalClientConnectionState::failed;
        // Set after a failure too, so reconnect() tries the address asked for last. The name
        // changes only when one was given.
        s.connectedMainIp = address.trimmed();
        if (name) s.connectedMainName = *name;
    });
    co_return ok;
}

// Takes the address in the state first, then the saved one; with neither it returns without
// touching the state.
QCoro::Task<> WaiterConnectionCubit::reconnect() {
    QString address = state_.connectedMainIp;
    if (address.isEmpty()) address = repository_->savedMainIp().value_or(QString());
    if (address.isEmpty()) co_return;
    auto connecting = connect(address);
    co_await std::move(connecting);
}

void WaiterConnectionCubit::close() {
    QObject::disconnect(states_);
    Cubit::close();
}

// ---- order ----

WaiterOrderCubit::WaiterOrderCubit(std::shared_ptr<WaiterRepository> repository,
                                   std::shared_ptr<ConfigRepository> config)
    : repository_(std::move(repository)), config_(std::move(config)) {}

// The selected price type from the locale settings; missing settings, no selection and an empty
// key all fall back to "default_price".
QString WaiterOrderCubit::priceTypeKey() const {
    const auto& settings = config_->localInstance().localeSettings;
    if (settings && settings->selectedPriceTypeKey && !settings->selectedPriceTypeKey->isEmpty())
        return *settings->selectedPriceTypeKey;
    return QStringLiteral("default_price");
}

WaiterOrderCubit::~WaiterOrderCubit() {
    QObject::disconnect(health_);
}

// Steps run in order: categories, the table's order, then products. The table and branch go into
// the state first, because readOrder() and loadProducts() take them from there.
QCoro::Task<> WaiterOrderCubit::init(qint64 branchId, TablesModel table, qint64 waiterEmployeeId) {
    update([&](WaiterOrderState& s) {
        s.isLoading = true;
        s.table = table;
        s.branchId = branchId;
        s.waiterEmployeeId = waiterEmployeeId;
    });
    // Connected once, so a second init() does not double the handler. It reads again only after a
    // failure, with no read under way and the retry due.
    if (!health_) {
        health_ = QObject::connect(&repository_->client(), &LocalClientService::healthPassed, this,
                                   [this] {
                                       if (state_.orderReadFailed && !readingOrder_ &&
                                           retry_.due())
                                           detach(readOrder(),
                                                  QStringLiteral("WaiterOrderCubit.readOrder"));
                                   });
    }
    const QPointer<WaiterOrderCubit> self(this);
    bool catalogueRead = true;
    QList<CategoryWithProductCount> categories;
    try {
        categories = co_await repository_->getCategories(branchId);
    } catch (const std::exception& e) {
        qCWarning(log("WaiterOrderCubit.init")).noquote() << e.what();
        catalogueRead = false;
    }
    if (!self) co_return;
    update([&](WaiterOrderState& s) {
        s.categories = categories;
        // The first category is preselected, and loadProducts() below reads its products; an empty
        // catalogue leaves none selected.
        s.selectedCategory = categories.isEmpty()
                                 ? std::nullopt
                                 : std::optional<CategoryWithProductCount>(categories.first());
    });
    co_await readOrder();
    if (!self) co_return;
    update([](WaiterOrderState& s) { s.isLoading = false; });
    // The catalogue is this device's own: shown even when the order could
    // not be read, beside the message that says so.
    if (catalogueRead) co_await loadProducts();
}

// Replaces the whole cart with the table's order, or empties it when the table has none. On
// failure the cart is left as it was and orderReadFailed is set, which makes sendToKitchen()
// refuse until a read succeeds.
QCoro::Task<> WaiterOrderCubit::readOrder() {
    if (!state_.table) co_return;
    const QPointer<WaiterOrderCubit> self(this);
    const qint64 tableId = state_.table->id;
    // Keeps the health handler and retryOrder() from starting a second read beside this one. It is
    // cleared on success and failure alike, before the outcome is handled.
    readingOrder_ = true;
    std::optional<TableOrderModel> order;
    std::optional<QString> failure;
    try {
        order = co_await repository_->fetchTableOrder(tableId);
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    if (!self) co_return;
    readingOrder_ = false;
    if (failure) {
        if (retry_.failed()) {
            qCWarning(log("WaiterOrderCubit.readOrder")).noquote() << retry_.failureText(*failure);
        }
        update([](WaiterOrderState& s) { s.orderReadFailed = true; });
        co_return;
    }
    retry_.succeeded();
    update([&](WaiterOrderState& s) {
        s.orderReadFailed = false;
        s.cartItems = order ? order->items : QList<CashierCartItem>{};
        s.existingOrder = order;
    });
}

// Unlike the health handler, this does not ask whether the retry is due: it reads at once,
// provided the last read failed and none is running.
QCoro::Task<> WaiterOrderCubit::retryOrder() {
    if (readingOrder_ || !state_.orderReadFailed) co_return;
    co_await readOrder();
}

// Reads the products for the selected category and the trimmed search text. The list is emptied
// first, so products of the previous choice are not shown under the new one; after a failure it
// stays empty.
QCoro::Task<> WaiterOrderCubit::loadProducts() {
    if (!state_.branchId) co_return;
    const quint64 generation = ++productsGeneration_;
    update([](WaiterOrderState& s) {
        s.isLoadingProducts = true;
        s.products.clear();
    });
    // -1 stands for no selected category.
    const qint64 categoryId = state_.selectedCategory ? state_.selectedCategory->categoryId : -1;
    QList<ProductModel> products;
    bool failed = false;
    try {
        const QString search = searchController.text().trimmed();
        auto loading = repository_->getProducts(*state_.branchId, categoryId, search);
        products = co_await std::move(loading);
    } catch (const std::exception& e) {
        qCWarning(log("WaiterOrderCubit.loadProducts")).noquote() << e.what();
        failed = true;
    }
    // After two quick choices, the answer to the first carries generation 1 while the counter is
    // at 2, so it is dropped and the loading flag is left to the second.
    if (generation != productsGeneration_) co_return;
    update([&](WaiterOrderState& s) {
        s.isLoadingProducts = false;
        if (!failed) s.products = products;
    });
}

// Both -1 and an id that is not in the list choose the first category. With ids 5 and 8, asking
// for 8 gives 8 and asking for 99 gives 5.
void WaiterOrderCubit::selectCategory(qint64 categoryId) {
    if (state_.categories.isEmpty()) return;
    std::optional<CategoryWithProductCount> chosen = state_.categories.first();
    if (categoryId != -1) {
        for (const auto& c : state_.categories)
            if (c.categoryId == categoryId) chosen = c;
    }
    update([&](WaiterOrderState& s) { s.selectedCategory = chosen; });
    detach(loadProducts(), QStringLiteral("WaiterOrderCubit.loadProducts"));
}

// A line is identified by product and variable together: adding 1 to a line of 2 makes it 3, while
// another variable of the same product gets its own line.
void WaiterOrderCubit::addVarToCart(const ProductModel& product,
                                    const ProductVariableModel& variable, qint64 quantity) {
    QList<CashierCartItem> lines = state_.cartItems;
    bool merged = false;
    for (CashierCartItem& line : lines) {
        if (line.productId == product.id && line.varId == variable.id) {
            line = line.copyWith(line.quantity + quantity);
            merged = true;
            break;
        }
    }
    if (!merged) {
        CashierCartItem line;
        line.localId = 0;
        line.productId = product.id;
        line.varId = variable.id;
        line.quantity = quantity;
        line.product = product;
        line.variable = variable;
        // The price type is taken at the moment the line is created.
        line.priceTypeKey = priceTypeKey();
        lines.append(line);
    }
    update([&](WaiterOrderState& s) { s.cartItems = lines; });
}

// The index is the position in cartItems; one out of range is ignored. The quantity replaces the
// old one rather than adding to it, and zero or less removes the line, so later lines move up by
// one.
void WaiterOrderCubit::updateQuantity(int index, qint64 quantity) {
    if (index < 0 || index >= state_.cartItems.size()) return;
    QList<CashierCartItem> lines = state_.cartItems;
    if (quantity <= 0)
        lines.removeAt(index);
    else
        lines[index] = lines[index].copyWith(quantity);
    update([&](WaiterOrderState& s) { s.cartItems = lines; });
}

// Worked out from the lines on every call, so there is no stored total to keep in step with the
// cart.
double WaiterOrderCubit::cartTotal() const {
    return TableOrderModel::linesTotal(state_.cartItems);
}

// Returns true only when both the save and the kitchen request went through. A missing table or
// waiter, or an unread order, gives false without a message; an empty cart gives a warning.
QCoro::Task<bool> WaiterOrderCubit::sendToKitchen() {
    if (!state_.table || !state_.waiterEmployeeId || state_.orderReadFailed) co_return false;
    if (state_.cartItems.isEmpty()) {
        setWarningMassage(t.waiterEmptyCart);
        co_return false;
    }
    update([](WaiterOrderState& s) { s.isSaving = true; });
    const qint64 tableId = state_.table->id;
    std::optional<QString> failure;
    try {
        const QList<CashierCartItem> lines = state_.cartItems;
        // The save must come first: the kitchen request carries only the table id, not the lines.
        // If the second step fails, the cart is unchanged and another attempt repeats both.
        auto saving = repository_->saveOrder(lines, tableId, *state_.waiterEmployeeId);
        co_await std::move(saving);
        auto sending = repository_->sendToKitchen(tableId);
        co_await std::move(sending);
    } catch (const LocalClientFailure& e) {
        qCWarning(log("WaiterOrderCubit.sendToKitchen")).noquote() << e.what();
        // An unreachable main device and a missing sign-in share one message. A 404 means no
        // active session only with exactly that server text; other failures get the general
        // message.
        if (e.unreachable() || e.kind == LocalClientFailure::Kind::notSignedIn)
            failure = t.waiterMainDisconnected;
        else if (e.status == 404 && e.serverMessage() == QLatin1String("No active session"))
            failure = t.waiterNoActiveSession;
        else
            failure = t.main.somethingErrorTryAgain;
    } catch (const std::exception& e) {
        qCWarning(log("WaiterOrderCubit.sendToKitchen")).noquote() << e.what();
        failure = t.main.somethingErrorTryAgain;
    }
    if (!failure) {
        // The main device took the order, so it is reachable: a connection
        // left failed (the main device restarted while this screen was
        // open) comes back beside the success, which does not wait for the
        // stream. The client outlives this screen and guards itself.
        detach(repository_->client().resume(), QStringLiteral("WaiterOrderCubit.resume"));
    }
    // Cleared on both outcomes, before the message is set.
    update([](WaiterOrderState& s) { s.isSaving = false; });
    if (failure) {
        setErrorMassage(*failure);
        co_return false;
    }
    setSuccessMassage(t.waiterOrderSentToKitchen);
    co_return true;
}

void WaiterOrderCubit::close() {
    QObject::disconnect(health_);
    Cubit::close();
}
