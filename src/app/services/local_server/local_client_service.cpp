#include "app/services/local_server/local_client_service.h"

#include <QCoroNetworkReply>
#include <QCoroSignal>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>
#include <QWebSocket>

#include "app/service_registry.h"
#include "app/services/config_source.h"
#include "app/services/local/employee_local_service.h"
#include "app/services/local_server/lan_auth.h"
#include "app/services/local_server/lan_targets.h"
#include "helper/async.h"
#include "helper/clock.h"
#include "helper/logging.h"

namespace {

constexpr char kTimedOutProperty[] = "tovanTimedOut";
constexpr char kTooLargeProperty[] = "tovanTooLarge";

const QLoggingCategory& log(const char* name) {
    return logFor(QLatin1String(name));
}

LocalClientFailure badAnswer(const QString& why) {
    return LocalClientFailure(LocalClientFailure::Kind::badAnswer, why);
}

// A model reader's own failure becomes a failure of the call.
template <typename F>
auto reading(const char* what, F&& read) -> decltype(read()) {
    try {
        return read();
    } catch (const LocalClientFailure&) {
        throw;
    } catch (const std::exception& e) {
        throw badAnswer(QStringLiteral("Unreadable %1: %2").arg(QLatin1String(what),
                                                               QString::fromUtf8(e.what())));
    }
}

}  // namespace

LocalClientFailure::LocalClientFailure(Kind kind, QString message, int status,
                                       std::optional<Json> body)
    : kind(kind),
      message(std::move(message)),
      status(status),
      body(std::move(body)),
      utf8_(this->message.toStdString()) {}

QString LocalClientFailure::serverMessage() const {
    if (!body || !body->is_object()) return {};
    const auto it = body->find("message");
    if (it == body->end() || !it->is_string()) return {};
    return QString::fromStdString(it->get<std::string>());
}

namespace LocalClientReaders {

std::optional<Json> body(const QByteArray& raw) {
    if (raw.trimmed().isEmpty()) return std::nullopt;
    try {
        return parseJson(raw);
    } catch (const std::exception&) {
        throw badAnswer(QStringLiteral("The answer is not JSON"));
    }
}

QList<WaiterTableModel> tables(const QByteArray& raw) {
    const std::optional<Json> json = body(raw);
    if (!json) return {};
    if (!json->is_array()) throw badAnswer(QStringLiteral("The tables answer is not a list"));
    return reading("tables", [&] {
        QList<WaiterTableModel> list;
        for (const Json& entry : *json) {
            if (!entry.is_object()) throw badAnswer(QStringLiteral("A table entry is no object"));
            list.append(WaiterTableModel::fromJson(entry));
        }
        return list;
    });
}

std::optional<WaiterSessionModel> session(const QByteArray& raw) {
    const std::optional<Json> json = body(raw);
    if (!json) return std::nullopt;
    if (!json->is_object()) throw badAnswer(QStringLiteral("The session answer is no object"));
    return reading("session", [&] { return WaiterSessionModel::fromJson(*json); });
}

std::optional<TableOrderModel> optionalOrder(const QByteArray& raw) {
    const std::optional<Json> json = body(raw);
    if (!json || !json->is_object()) return std::nullopt;
    return reading("order", [&] { return TableOrderModel::fromJson(*json); });
}

TableOrderModel order(const QByteArray& raw) {
    const std::optional<Json> json = body(raw);
    if (!json) throw badAnswer(QStringLiteral("Empty answer"));
    if (!json->is_object()) throw badAnswer(QStringLiteral("The order answer is no object"));
    return reading("order", [&] { return TableOrderModel::fromJson(*json); });
}

QList<TableOrderModel> orders(const QByteArray& raw) {
    const std::optional<Json> json = body(raw);
    if (!json) return {};
    if (!json->is_array()) throw badAnswer(QStringLiteral("The orders answer is not a list"));
    return reading("orders", [&] {
        QList<TableOrderModel> list;
        for (const Json& entry : *json) {
            if (!entry.is_object()) throw badAnswer(QStringLiteral("An order entry is no object"));
            list.append(TableOrderModel::fromJson(entry));
        }
        return list;
    });
}

bool healthy(const QByteArray& raw) {
    const std::optional<Json> json = body(raw);
    if (!json || !json->is_object()) return false;
    const auto it = json->find("status");
    return it != json->end() && it->is_string() && it->get<std::string>() == "ok";
}

std::optional<QString> eventName(const QByteArray& frame) {
    Json json;
    try {
        json = parseJson(frame);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (!json.is_object()) return std::nullopt;
    QString name;
    if (const auto it = json.find("event"); it != json.end()) {
        if (!it->is_string()) return std::nullopt;
        name = QString::fromStdString(it->get<std::string>());
    }
    if (const auto it = json.find("data"); it != json.end() && !it->is_object()) return std::nullopt;
    return name;
}

}  // namespace LocalClientReaders

LocalClientService::LocalClientService(Options options, CredentialsSource credentials,
                                       QObject* parent)
    : QObject(parent),
      options_(options),
      credentials_(std::move(credentials)),
      network_(std::make_unique<QNetworkAccessManager>()) {
    network_->setProxy(QNetworkProxy::NoProxy);
    network_->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

LocalClientService::~LocalClientService() {
    dropWebSocket();
}

LocalClientService::CredentialsSource LocalClientService::registryCredentials() {
    return []() -> QCoro::Task<std::optional<LanCredentials>> {
        auto& r = getIt();
        if (!r.isRegistered<ConfigSource>() || !r.isRegistered<EmployeeLocalService>())
            co_return std::nullopt;
        auto config = r.get<ConfigSource>();
        auto employees = r.get<EmployeeLocalService>();
        const std::optional<qint64> id = config->localInstance().userLoggedInId;
        if (!id) co_return std::nullopt;
        const std::optional<EmployeeModel> employee = co_await employees->getById(*id);
        if (!employee || employee->password.isEmpty()) co_return std::nullopt;
        co_return LanCredentials{*id, employee->password};
    };
}

std::optional<QString> LocalClientService::ipv4Literal(const QString& text) {
    const QHostAddress address(text);
    if (address.protocol() != QAbstractSocket::IPv4Protocol) return std::nullopt;
    // "10.1" and "010.0.0.1" parse too; only the plain dotted form is taken,
    // so the address shown is the one reached.
    if (address.toString() != text) return std::nullopt;
    return text;
}

void LocalClientService::setState(LocalClientConnectionState state) {
    state_ = state;
    emit stateChanged(state);
}

bool LocalClientService::webSocketOpen() const {
    return socket_ && socket_->state() == QAbstractSocket::ConnectedState;
}

bool LocalClientService::healthTimerActive() const {
    return healthTimer_ && healthTimer_->isActive();
}

QCoro::Task<bool> LocalClientService::connect(QString address) {
    const QString trimmed = address.trimmed();
    address_ = trimmed;
    if (!ipv4Literal(trimmed)) {
        qCWarning(log("LocalClientService.connect")).noquote()
            << "Not an IPv4 address:" << (trimmed.isEmpty() ? QStringLiteral("(empty)") : trimmed);
        setState(LocalClientConnectionState::failed);
        co_return false;
    }
    setState(LocalClientConnectionState::connecting);
    try {
        const QByteArray answer = co_await request("GET", QStringLiteral("/local/health"), {});
        if (!LocalClientReaders::healthy(answer)) {
            qCWarning(log("LocalClientService.connect")).noquote()
                << "The main device is not healthy";
            setState(LocalClientConnectionState::failed);
            co_return false;
        }
    } catch (const std::exception& e) {
        qCWarning(log("LocalClientService.connect")).noquote() << e.what();
        setState(LocalClientConnectionState::failed);
        co_return false;
    }
    co_await openWebSocket();
    setState(LocalClientConnectionState::connected);
    scheduleHealthChecks();
    co_return true;
}

void LocalClientService::scheduleHealthChecks() {
    delete healthTimer_;
    healthTimer_ = new QTimer(this);
    healthTimer_->setInterval(options_.healthIntervalMs);
    QObject::connect(healthTimer_, &QTimer::timeout, this, [this] {
        detach(healthTick(), QStringLiteral("LocalClientService.health"));
    });
    healthTimer_->start();
}

QCoro::Task<> LocalClientService::healthTick() {
    if (!address_ || address_->isEmpty() || ticking_) co_return;
    const QPointer<LocalClientService> self(this);
    ticking_ = true;
    const TickEnd end{self};
    bool failed = false;
    QByteArray answer;
    try {
        answer = co_await request("GET", QStringLiteral("/local/health"), {});
    } catch (const std::exception& e) {
        qCWarning(log("LocalClientService.health")).noquote() << e.what();
        failed = true;
    }
    if (!self) co_return;
    if (failed) {
        setState(LocalClientConnectionState::failed);
        co_await openWebSocket();
    } else if (state_ == LocalClientConnectionState::failed && LocalClientReaders::healthy(answer)) {
        // The main device is back (restarted, or the network returned): a
        // state that says failed while every check succeeds would keep the
        // waiter without tables until someone connects by hand.
        qCInfo(log("LocalClientService.health")).noquote() << "The main device answers again";
        co_await resume();
    }
}

QCoro::Task<bool> LocalClientService::resume() {
    if (state_ == LocalClientConnectionState::connected) co_return true;
    // Never connected, or a connect under way that decides by itself.
    if (state_ != LocalClientConnectionState::failed) co_return false;
    const QPointer<LocalClientService> self(this);
    try {
        co_await openWebSocket(/*connectOnOpen=*/true);
    } catch (const std::exception& e) {
        qCWarning(log("LocalClientService.ws")).noquote() << e.what();
        co_return false;
    }
    if (!self) co_return false;
    if (!socket_ || state_ != LocalClientConnectionState::failed)
        co_return state_ == LocalClientConnectionState::connected;
    // The next state tells how the handshake ended: connected once the
    // stream is open, failed when it was refused or ended.
    const auto next = co_await qCoro(this, &LocalClientService::stateChanged,
                                     std::chrono::milliseconds(options_.answerHeadTimeoutMs));
    Q_UNUSED(next);
    co_return self && state_ == LocalClientConnectionState::connected;
}

void LocalClientService::dropWebSocket() {
    if (!socket_) return;
    QWebSocket* old = socket_;
    socket_.clear();
    // Its end must not change the state any more.
    QObject::disconnect(old, nullptr, this, nullptr);
    old->abort();
    old->deleteLater();
}

QCoro::Task<> LocalClientService::openWebSocket(bool connectOnOpen) {
    dropWebSocket();
    const std::optional<QString> host = address_ ? ipv4Literal(*address_) : std::nullopt;
    if (!host || !LanTargets::allows(*host)) {
        setState(LocalClientConnectionState::failed);
        co_return;
    }
    const std::optional<LanCredentials> who = co_await credentials_();
    if (!who) {
        setState(LocalClientConnectionState::failed);
        co_return;
    }
    QUrl url;
    url.setScheme(QStringLiteral("ws"));
    url.setHost(*host);
    url.setPort(options_.port);
    url.setPath(QStringLiteral("/local/events"));
    QNetworkRequest upgrade(url);
    const auto headers = LanAuth::sign("GET", "/local/events", {}, who->employeeId,
                                       who->passwordDigest, Clock::now());
    upgrade.setRawHeader(LanAuth::kEmployeeHeader, headers.employee);
    upgrade.setRawHeader(LanAuth::kTimestampHeader, headers.timestamp);
    upgrade.setRawHeader(LanAuth::kSignatureHeader, headers.signature);
    upgrade.setRawHeader(LanAuth::kNonceHeader, headers.nonce);

    // An empty origin: the upgrade carries no Origin header.
    auto* socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    socket->setProxy(QNetworkProxy::NoProxy);
    socket->setMaxAllowedIncomingMessageSize(1024 * 1024);
    socket_ = socket;
    QObject::connect(socket, &QWebSocket::textMessageReceived, this,
                     [this](const QString& text) { receiveFrame(text.toUtf8()); });
    QObject::connect(socket, &QWebSocket::binaryMessageReceived, this, [](const QByteArray&) {
        qCWarning(log("LocalClientService.ws")).noquote() << "Binary frame dropped";
    });
    QObject::connect(socket, QOverload<QAbstractSocket::SocketError>::of(&QWebSocket::error), this, [this, socket] {
        if (socket_ != socket) return;
        qCWarning(log("LocalClientService.ws")).noquote() << socket->errorString();
        setState(LocalClientConnectionState::failed);
    });
    QObject::connect(socket, &QWebSocket::disconnected, this, [this, socket] {
        if (socket_ != socket) return;
        setState(LocalClientConnectionState::failed);
    });
    if (connectOnOpen) {
        QObject::connect(socket, &QWebSocket::connected, this, [this, socket] {
            // A connect started meanwhile decides by itself.
            if (socket_ != socket || state_ != LocalClientConnectionState::failed) return;
            setState(LocalClientConnectionState::connected);
        });
    }
    socket->open(upgrade);
}

void LocalClientService::receiveFrame(const QByteArray& frame) {
    const std::optional<QString> name = LocalClientReaders::eventName(frame);
    if (!name) {
        qCWarning(log("LocalClientService.ws")).noquote()
            << "Frame dropped: not an event object, size" << frame.size();
        return;
    }
    emit eventReceived(LocalClientEvent{*name});
}

QCoro::Task<QByteArray> LocalClientService::request(QByteArray method, QString path,
                                                    std::optional<QByteArray> body) {
    using Kind = LocalClientFailure::Kind;
    const std::optional<QString> host = address_ ? ipv4Literal(*address_) : std::nullopt;
    if (!host) throw LocalClientFailure(Kind::badAddress, QStringLiteral("No main device address"));
    const std::optional<LanCredentials> who = co_await credentials_();
    if (!who) throw LocalClientFailure(Kind::notSignedIn, QStringLiteral("Nobody is signed in"));
    if (!LanTargets::allows(*host))
        throw LocalClientFailure(Kind::refusedTarget, QStringLiteral("Address not allowed"));

    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(*host);
    url.setPort(options_.port);
    url.setPath(path);
    QNetworkRequest req(url);
    req.setRawHeader("Accept", "application/json");
    req.setTransferTimeout(options_.transferTimeoutMs);
    const QByteArray payload = body.value_or(QByteArray());
    const auto headers = LanAuth::sign(method, url.path(QUrl::FullyEncoded).toUtf8(), payload,
                                       who->employeeId, who->passwordDigest, Clock::now());
    req.setRawHeader(LanAuth::kEmployeeHeader, headers.employee);
    req.setRawHeader(LanAuth::kTimestampHeader, headers.timestamp);
    req.setRawHeader(LanAuth::kSignatureHeader, headers.signature);
    req.setRawHeader(LanAuth::kNonceHeader, headers.nonce);
    if (method == "POST" || method == "PATCH")
        req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));

    QPointer<QNetworkReply> reply;
    if (method == "GET") {
        reply = network_->get(req);
    } else {
        reply = network_->sendCustomRequest(req, method, payload);
    }
    auto* head = new QTimer(reply);
    head->setSingleShot(true);
    QObject::connect(head, &QTimer::timeout, reply, [reply] {
        if (!reply || reply->isFinished()) return;
        reply->setProperty(kTimedOutProperty, true);
        reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::metaDataChanged, head, [head] { head->stop(); });
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                     [reply, cap = options_.maxAnswerBytes](qint64 received, qint64 total) {
                         if (!reply || reply->isFinished()) return;
                         if (received > cap || total > cap) {
                             reply->setProperty(kTooLargeProperty, true);
                             QTimer::singleShot(0, reply, [reply] {
                                 if (reply && !reply->isFinished()) reply->abort();
                             });
                         }
                     });
    head->start(options_.answerHeadTimeoutMs);
    co_await reply.get();
    if (!reply) throw LocalClientFailure(Kind::connection, QStringLiteral("Request lost"));
    reply->deleteLater();

    if (reply->property(kTooLargeProperty).toBool())
        throw badAnswer(QStringLiteral("The answer is too large"));
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QNetworkReply::NetworkError error = reply->error();
    const bool timedOut = reply->property(kTimedOutProperty).toBool() ||
                          error == QNetworkReply::TimeoutError ||
                          (error == QNetworkReply::OperationCanceledError && status == 0);
    const QByteArray raw = reply->read(options_.maxAnswerBytes + 1);
    if (raw.size() > options_.maxAnswerBytes)
        throw badAnswer(QStringLiteral("The answer is too large"));
    if (status == 0) {
        if (timedOut)
            throw LocalClientFailure(Kind::timeout,
                                     QStringLiteral("The main device did not answer in time"));
        throw LocalClientFailure(Kind::connection, reply->errorString());
    }
    if (status < 200 || status > 299) {
        std::optional<Json> errorBody;
        try {
            errorBody = LocalClientReaders::body(raw);
        } catch (const LocalClientFailure&) {
        }
        throw LocalClientFailure(Kind::status,
                                 QStringLiteral("%1 %2 answered %3")
                                     .arg(QString::fromLatin1(method), path)
                                     .arg(status),
                                 status, std::move(errorBody));
    }
    if (error != QNetworkReply::NoError) {
        if (timedOut)
            throw LocalClientFailure(Kind::timeout, QStringLiteral("The answer stalled"));
        throw LocalClientFailure(Kind::connection, reply->errorString());
    }
    co_return raw;
}

QCoro::Task<QList<WaiterTableModel>> LocalClientService::getTables() {
    const QByteArray raw = co_await request("GET", QStringLiteral("/local/tables"), {});
    co_return LocalClientReaders::tables(raw);
}

QCoro::Task<std::optional<WaiterSessionModel>> LocalClientService::getCurrentSession() {
    try {
        const QByteArray raw = co_await request("GET", QStringLiteral("/local/session/current"), {});
        co_return LocalClientReaders::session(raw);
    } catch (const LocalClientFailure& failure) {
        if (failure.kind == LocalClientFailure::Kind::status && failure.status == 404)
            co_return std::nullopt;
        throw;
    }
}

QCoro::Task<std::optional<TableOrderModel>> LocalClientService::getTableOrder(qint64 tableId) {
    const QByteArray raw =
        co_await request("GET", QStringLiteral("/local/tables/%1/order").arg(tableId), {});
    co_return LocalClientReaders::optionalOrder(raw);
}

QCoro::Task<TableOrderModel> LocalClientService::saveTableOrder(QList<CashierCartItem> lines,
                                                                qint64 tableId,
                                                                qint64 waiterEmployeeId) {
    Json items = Json::array();
    for (const CashierCartItem& line : lines) items.push_back(line.toJson());
    const QByteArray body = QByteArray::fromStdString(
        dumpJson(Json{{"waiter_employee_id", waiterEmployeeId}, {"items", std::move(items)}}));
    const QByteArray raw =
        co_await request("POST", QStringLiteral("/local/tables/%1/order").arg(tableId), body);
    co_return LocalClientReaders::order(raw);
}

QCoro::Task<TableOrderModel> LocalClientService::sendToKitchen(qint64 tableId) {
    const QByteArray raw = co_await request(
        "POST", QStringLiteral("/local/tables/%1/order/send-kitchen").arg(tableId), QByteArray());
    co_return LocalClientReaders::order(raw);
}

QCoro::Task<TableOrderModel> LocalClientService::updateOrderStatus(QString status, qint64 tableId,
                                                                   std::optional<qint64> orderId) {
    Json body{{"status", status}};
    if (orderId) body["order_id"] = *orderId;
    const QByteArray raw =
        co_await request("PATCH", QStringLiteral("/local/tables/%1/order/status").arg(tableId),
                         QByteArray::fromStdString(dumpJson(body)));
    co_return LocalClientReaders::order(raw);
}

QCoro::Task<QList<TableOrderModel>> LocalClientService::getKitchenOrders() {
    const QByteArray raw = co_await request("GET", QStringLiteral("/local/kitchen/orders"), {});
    co_return LocalClientReaders::orders(raw);
}
