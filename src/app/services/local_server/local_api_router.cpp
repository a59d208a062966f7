/*
 * Turns a method and path into a handler for the table-order API and runs that handler's steps.
 * The router lambda matches the path and wraps a step coroutine in guarded; the steps read through
 * the shared services, throw an Answer to refuse, and return a JSON response. Steps that change an
 * order store it first, then raise events so that peers reload. Branch, session and prices come
 * from this device's own data, not from the request.
 */
#include "app/services/local_server/local_api_router.h"

#include <QRegularExpression>
#include <QSet>
#include <exception>

#include "app/models/figure_rules.h"
#include "app/services/local/local_service_helpers.h"
#include "app/services/local/product_local_service.h"
#include "app/services/local/sessions_local_service.h"
#include "app/services/local/table_orders_local_service.h"
#include "app/services/local/tables_local_service.h"
#include "app/services/local_server/kitchen_orders_answer.h"
#include "app/services/local_server/local_event_notifier.h"
#include "helper/logging.h"

namespace {

using Services = std::shared_ptr<const LocalApiServices>;

// A refusal decided by a check, answered as it is.
struct Answer {
    LocalResponse response;
};

// Returned, not thrown, so that call sites read throw fail(...) and visibly end there.
Answer fail(const QString& message, int status) {
    return Answer{localErrorResponse(message, status)};
}

// Runs a handler's steps: refusals are answered, state failures keep their
// fixed protocol text, and any other failure answers a generic text while its
// detail goes only to the log. A state failure is the request meeting the
// order in another state (sent to the kitchen, paid, gone): 409, for the peer
// to reload; 500 stays for the main device's own failures.
QCoro::Task<LocalResponse> guarded(const char* logName, QCoro::Task<LocalResponse> steps) {
    try {
        // A failure inside the steps is held in their task and rethrown by this co_await, which is
        // what brings it to the catches below.
        co_return co_await std::move(steps);
    } catch (const Answer& answer) {
        co_return answer.response;
    } catch (const StateError& e) {
        qCInfo(logFor(QLatin1String(logName))).noquote() << e.what();
        co_return localErrorResponse(QStringLiteral("Bad state: ") + QString::fromUtf8(e.what()),
                                     409);
    } catch (const std::exception& e) {
        // Only logged: control leaves the try and reaches the 500 at the end, as it does for the
        // catch below.
        qCWarning(logFor(QLatin1String(logName))).noquote() << e.what();
    } catch (...) {
        qCWarning(logFor(QLatin1String(logName))).noquote() << "unknown failure";
    }
    co_return localErrorResponse(QStringLiteral("Internal server error"), 500);
}

qint64 tableIdOf(const QByteArray& segment) {
    bool ok = false;
    // The whole segment must be a number: 12x is refused, while -5 parses and is left to the
    // lookups.
    const qint64 id = segment.toLongLong(&ok);
    if (!ok) throw fail(QStringLiteral("Invalid table id"), 400);
    return id;
}

Json objectBody(const LocalRequest& request) {
    std::optional<Json> body;
    try {
        body = readJsonBody(request.body);
    } catch (const Json::exception&) {
        // Not JSON, or nested too deep: the peer's fault, like any other
        // value than an object.
    }
    if (!body) throw fail(QStringLiteral("Invalid JSON body"), 400);
    return std::move(*body);
}

// A JSON number as an integer, a fraction cut off; anything else is refused.
qint64 integerOf(const Json& value, const char* what) {
    if (const auto i = jsonInteger(value)) return *i;
    if (value.is_number_float()) {
        const double d = value.get<double>();
        // The bounds lie just inside the range of qint64, since casting a double beyond it is
        // undefined. 2.7 becomes 2 and -2.7 becomes -2; NaN fails both comparisons and is refused.
        if (d > -9.2e18 && d < 9.2e18) return static_cast<qint64>(d);
    }
    throw fail(QStringLiteral("Invalid ") + QLatin1String(what), 400);
}

// Takes the services by reference because the awaiting caller's frame holds them until this ends.
// Its 404 is what the client's getCurrentSession reads as no session.
QCoro::Task<SessionModel> openSession(const Services& s) {
    std::optional<SessionModel> session = co_await s->sessions->getActiveOpenSession();
    if (!session) throw fail(QStringLiteral("No active session"), 404);
    co_return *session;
}

// To be called once the change is stored, so that a peer reloading at the event finds it.
void raise(const Services& s, const TableOrderModel& order, qint64 branchId) {
    s->events->notifyOrderUpdated(order.id, order.tableId, order.status.value());
    s->events->notifyTableUpdated(order.tableId, branchId);
}

QCoro::Task<LocalResponse> health(LocalRequest) {
    co_return localJsonResponse(Json{{"status", "ok"}});
}

QCoro::Task<LocalResponse> currentSession(Services s) {
    const SessionModel session = co_await openSession(s);
    co_return localJsonResponse(
        Json{{"session_id", session.id}, {"branch_id", session.branch.id}, {"status", "open"}});
}

QCoro::Task<LocalResponse> tables(Services s) {
    const SessionModel session = co_await openSession(s);
    const QList<WaiterTableModel> list =
        co_await s->tableOrders->getWaiterTablesForBranch(session.branch.id);
    Json out = Json::array();
    for (const auto& entry : list) out.push_back(entry.toJson());
    co_return localJsonResponse(out);
}

QCoro::Task<LocalResponse> tableOrder(Services s, QByteArray segment) {
    const qint64 tableId = tableIdOf(segment);
    const std::optional<TableOrderModel> order =
        co_await s->tableOrders->getActiveByTableId(tableId);
    // A table without an active order is a normal answer, not a refusal; the client's
    // optionalOrder reads a body that is no object as none.
    if (!order) co_return localJsonResponse(std::nullopt);
    co_return localJsonResponse(order->toJson());
}

// The line as the main device prices it: its own product and variable of the
// session's branch, with the peer's quantity, line number and price type.
QCoro::Task<CashierCartItem> ownLine(Services s, CashierCartItem sent, qint64 branchId) {
    // Without a price type the line has no price to total.
    if (sent.quantity < 1 || !sent.priceTypeKey) throw fail(QStringLiteral("Invalid item"), 400);
    std::optional<ProductModel> product =
        co_await s->products->getProductWithVars(sent.productId, branchId);
    if (!product) throw fail(QStringLiteral("Invalid item"), 400);
    for (const ProductVariableModel& variable : product->vars) {
        // All three ids must agree, so a variable of another product or branch is not priced in.
        if (variable.id != sent.varId || variable.productId != sent.productId ||
            variable.branchId != branchId)
            continue;
        // Built afresh: whatever else the peer's line carried, such as its own product and
        // variable data, is left behind.
        CashierCartItem line;
        line.localId = sent.localId;
        line.productId = sent.productId;
        line.varId = sent.varId;
        line.quantity = sent.quantity;
        line.variable = variable;
        line.product = *product;
        // The chosen variable is already in the line; the product's full list would only swell the
        // stored row.
        line.product.vars.clear();
        line.priceTypeKey = sent.priceTypeKey;
        co_return line;
    }
    throw fail(QStringLiteral("Invalid item"), 400);
}

// Checks everything before upsertDraft, the one write here, so a refused request leaves the
// table's order as it was. The checks run from the cheap to the dear: id and body, session, table,
// waiter, item count, the form of each line, then one catalogue read per line.
QCoro::Task<LocalResponse> saveOrder(Services s, LocalRequest request, QByteArray segment) {
    const qint64 tableId = tableIdOf(segment);
    const Json body = objectBody(request);
    const SessionModel session = co_await openSession(s);
    const qint64 branchId = session.branch.id;
    const QList<TablesModel> branchTables = co_await s->tables->getByBranchId(branchId);
    bool known = false;
    // An inactive table counts as unknown, and so does one of another branch.
    for (const auto& table : branchTables) known = known || (table.id == tableId && table.isActive);
    if (!known) throw fail(QStringLiteral("Table not found"), 404);

    const auto waiter = body.find("waiter_employee_id");
    if (waiter == body.end() || waiter->is_null())
        throw fail(QStringLiteral("waiter_employee_id is required"), 400);
    const qint64 waiterId = integerOf(*waiter, "waiter_employee_id");
    // The waiter named in the body must be the employee who made the request, so an order is not
    // saved in another's name.
    if (waiterId != request.employeeId) throw fail(QStringLiteral("Forbidden"), 403);

    const auto items = body.find("items");
    if (items == body.end() || !items->is_array() || items->empty())
        throw fail(QStringLiteral("items are required"), 400);
    // Each line costs a catalogue read here and its whole product in the
    // stored row and in every answer about the table.
    if (items->size() > kMaxOrderLines)
        throw fail(QStringLiteral("Too many items: at most %1 lines per order").arg(kMaxOrderLines),
                   413);
    QList<CashierCartItem> sent;
    // Every line is parsed before the first is priced, so a bad last line costs no catalogue read.
    for (const Json& element : *items) {
        try {
            sent.append(CashierCartItem::fromJson(element));
        } catch (const std::exception&) {
            // Reading a line touches nothing but the line.
            throw fail(QStringLiteral("Invalid item"), 400);
        }
    }
    QList<CashierCartItem> lines;
    for (const CashierCartItem& item : sent) {
        CashierCartItem line = co_await ownLine(s, item, branchId);
        lines.append(std::move(line));
    }
    // The order's figures keep the money rule a cart keeps: a quantity that
    // takes a line or the total past it would store a total nobody can pay.
    if (!figure_rules::linesFit(lines, [](const CashierCartItem& line) { return line.cents(); }))
        throw fail(QStringLiteral("Invalid item"), 400);

    // Branch and session are those of the open session read above; a peer can't name others.
    TableOrderDraft draft{.branchId = branchId,
                          .items = std::move(lines),
                          .sessionId = session.id,
                          .tableId = tableId,
                          .waiterEmployeeId = waiterId};
    const TableOrderModel order = co_await s->tableOrders->upsertDraft(std::move(draft));
    raise(s, order, branchId);
    co_return localJsonResponse(order.toJson());
}

// Works on the table's order whichever it is, as the request names none. A StateError from the
// service becomes a 409 in guarded.
QCoro::Task<LocalResponse> sendKitchen(Services s, QByteArray segment) {
    const qint64 tableId = tableIdOf(segment);
    const TableOrderModel order = co_await s->tableOrders->sendToKitchen(tableId);
    raise(s, order, order.branchId);
    co_return localJsonResponse(order.toJson());
}

QCoro::Task<LocalResponse> changeStatus(Services s, LocalRequest request, QByteArray segment) {
    const qint64 tableId = tableIdOf(segment);
    const Json body = objectBody(request);
    const auto statusIt = body.find("status");
    if (statusIt == body.end() || statusIt->is_null())
        throw fail(QStringLiteral("status is required"), 400);
    if (!statusIt->is_string()) throw fail(QStringLiteral("Invalid status"), 400);
    const TableOrderStatus status =
        TableOrderStatus::fromValue(QString::fromStdString(statusIt->get<std::string>()));
    if (status == TableOrderStatus::empty) throw fail(QStringLiteral("Invalid status"), 400);

    // A peer that names the order it saw must not change a newer one.
    std::optional<qint64> expected;
    const auto orderIdIt = body.find("order_id");
    if (orderIdIt != body.end() && !orderIdIt->is_null())
        expected = integerOf(*orderIdIt, "order_id");
    std::optional<TableOrderModel> active = co_await s->tableOrders->getActiveByTableId(tableId);
    // With order_id 41, an active order 42 or no active order at all answers 409; without order_id
    // the comparison is skipped.
    if (expected && (!active || active->id != *expected))
        throw fail(QStringLiteral("Order changed"), 409);

    TableOrderModel changed;
    // Payment goes by table through markPaid, which gets no order id, while other states go to the
    // order just read and need one to exist.
    if (status == TableOrderStatus::paid) {
        changed = co_await s->tableOrders->markPaid(tableId);
    } else {
        if (!active) throw fail(QStringLiteral("No active order"), 404);
        changed = co_await s->tableOrders->updateStatus(active->id, status);
    }
    raise(s, changed, changed.branchId);
    co_return localJsonResponse(changed.toJson());
}

// "/local/tables/<id>/order" + suffix: the id segment, or none.
std::optional<QByteArray> tableSegment(const QByteArray& path, const QByteArray& suffix) {
    static const QByteArray prefix = "/local/tables/";
    const QByteArray tail = "/order" + suffix;
    if (!path.startsWith(prefix) || !path.endsWith(tail)) return std::nullopt;
    // For /local/tables/12/order/status with suffix /status: 29 characters less a prefix of 14 and
    // a tail of 13 leave 2, the segment 12. For /local/tables/order the prefix and tail share a
    // slash, so 19 - 14 - 6 gives -1 and no segment.
    const qsizetype length = path.size() - prefix.size() - tail.size();
    if (length <= 0) return std::nullopt;
    QByteArray segment = path.mid(prefix.size(), length);
    // A slash inside, as in /local/tables/1/2/order, means some other path.
    if (segment.contains('/')) return std::nullopt;
    return segment;
}

}  // namespace

LocalRouter buildLocalApiRouter(LocalApiServices services) {
    // Kitchen displays ask for the whole list at each event: kept ready.
    const auto kitchen =
        std::make_shared<KitchenOrdersAnswer>(services.sessions, services.tableOrders);
    // services is moved from here, so the kitchen answer must have been given its pointers before
    // this line.
    const Services s = std::make_shared<const LocalApiServices>(std::move(services));
    // Handlers hold their own share of the services and a copy of the segment, so these stay valid
    // after the router call and even after the router itself is gone.
    return
        [s, kitchen](const QByteArray& method,
                     const QByteArray& path) -> std::optional<LocalRouteHandler> {
            const bool get = method == "GET";
            if (get && path == "/local/health") return LocalRouteHandler(health);
            if (get && path == "/local/session/current")
                return LocalRouteHandler([s](LocalRequest) {
                    return guarded("LocalSessionHandler", currentSession(s));
                });
            if (get && path == "/local/tables")
                return LocalRouteHandler(
                    [s](LocalRequest) { return guarded("LocalTablesHandler", tables(s)); });
            if (get && path == "/local/kitchen/orders")
                return LocalRouteHandler([kitchen](LocalRequest r) {
                    return guarded("LocalKitchenOrdersHandler", kitchen->answer(std::move(r)));
                });
            if (auto segment = tableSegment(path, ""); segment && get)
                return LocalRouteHandler([s, id = *segment](LocalRequest) {
                    return guarded("LocalTableOrderGetHandler", tableOrder(s, id));
                });
            if (auto segment = tableSegment(path, ""); segment && method == "POST")
                return LocalRouteHandler([s, id = *segment](LocalRequest r) {
                    return guarded("LocalTableOrderPostHandler", saveOrder(s, std::move(r), id));
                });
            if (auto segment = tableSegment(path, "/send-kitchen"); segment && method == "POST")
                return LocalRouteHandler([s, id = *segment](LocalRequest) {
                    return guarded("LocalSendKitchenHandler", sendKitchen(s, id));
                });
            if (auto segment = tableSegment(path, "/status"); segment && method == "PATCH")
                return LocalRouteHandler([s, id = *segment](LocalRequest r) {
                    return guarded("LocalOrderStatusHandler", changeStatus(s, std::move(r), id));
                });
            // A known path with another method ends here too, the same as an unknown path.
            return std::nullopt;
        };
}
