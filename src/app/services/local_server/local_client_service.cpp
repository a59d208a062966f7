/*
 * Talks to the main device: signed HTTP requests go through request(), and a WebSocket brings
 * event names to listeners. connect() stores the address, checks health once and starts the stream
 * and a timer of health checks. From then on the timer drives recovery: a failed check or an ended
 * stream sets the state to failed, and a later tick that finds the device healthy reopens the
 * stream through resume(), with growing gaps if the stream itself keeps failing. socket_ and
 * stream_ mark the current stream, so work begun for an older one recognises itself as outdated.
 */
#include "app/services/local_server/local_client_service.h"

#include <QCoroNetworkReply>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>
#include <QWebSocket>
#include <algorithm>

#include "app/service_registry.h"
#include "app/services/config_source.h"
#include "app/services/local/employee_local_service.h"
#include "app/services/local_server/lan_auth.h"
#include "app/services/local_server/lan_targets.h"
#include "helper/async.h"
#include "helper/clock.h"
#include "helper/logging.h"
#include "helper/wait_once.h"

namespace {

// What the network thread may hold of an answer not read yet: the bytes move
// only as fast as they are read here, so the cap acts where they arrive.
constexpr qint64 kReplyBuffer = 64 * 1024;
// Room in the stream's buffer beside its frames, for the handshake's head.
constexpr qint64 kStreamHeadroom = 64 * 1024;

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

// One answer as it comes, and what ended it.
struct PeerAnswer {
    QByteArray bytes;
    bool tooLarge = false;
    bool timedOut = false;

    // Reads what the reply holds, one byte past the cap at most. False once
    // past it: the bytes are let go and the rest is never read.
    bool take(QNetworkReply& reply, qint64 cap) {
        if (tooLarge) return false;
        // Aborted (its deadline, Qt's transfer timeout): closed, nothing to
        // read, and a read would only warn.
        if (!reply.isOpen()) return true;
        // With a cap of 100 and 90 bytes held, at most 11 are read: 100 in all still pass, while
        // the 101st proves the answer too large without reading further.
        bytes += reply.read(cap + 1 - bytes.size());
        if (bytes.size() <= cap) return true;
        tooLarge = true;
        bytes = QByteArray();
        return false;
    }
};

// Bounds one reply: its head by `headMs`, its end by `deadlineMs` however the
// bytes trickle, and its size by `cap`, read as it arrives.
void boundReply(QNetworkReply* reply, const std::shared_ptr<PeerAnswer>& answer, qint64 cap,
                int headMs, int deadlineMs) {
    reply->setReadBufferSize(kReplyBuffer);
    // Marked at once so that nothing more is read; the abort itself waits for
    // the event loop, never running inside the reply's own signal.
    const auto refuse = [reply, answer] {
        answer->tooLarge = true;
        answer->bytes = QByteArray();
        QTimer::singleShot(0, reply, [reply] {
            if (!reply->isFinished()) reply->abort();
        });
    };
    QObject::connect(reply, &QIODevice::readyRead, reply, [reply, answer, cap, refuse] {
        if (!answer->tooLarge && !answer->take(*reply, cap)) refuse();
    });
    // Refuses by the announced length, before the body has to be read. Without a usable
    // Content-Length known stays false and the byte count decides.
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, answer, cap, refuse] {
        bool known = false;
        const qint64 length =
            reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
        if (known && length > cap && !answer->tooLarge) refuse();
    });
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                     [answer, cap, refuse](qint64, qint64 total) {
                         if (total > cap && !answer->tooLarge) refuse();
                     });
    const auto timeOut = [reply, answer] {
        if (reply->isFinished()) return;
        // Set before the abort, which emits finished at once: the request waiting on it must find
        // the mark already there.
        answer->timedOut = true;
        reply->abort();
    };
    // Both timers are children of the reply and go with it. This one stops at the first head; the
    // other runs on, so an answer that trickles is still cut off at deadlineMs.
    auto* head = new QTimer(reply);
    head->setSingleShot(true);
    QObject::connect(head, &QTimer::timeout, reply, timeOut);
    QObject::connect(reply, &QNetworkReply::metaDataChanged, head, [head] { head->stop(); });
    head->start(headMs);
    auto* whole = new QTimer(reply);
    whole->setSingleShot(true);
    QObject::connect(whole, &QTimer::timeout, reply, timeOut);
    whole->start(deadlineMs);
}

}  // namespace

// utf8_ is built from the member, not the parameter, which has been moved from by then. This holds
// while the class declares message before utf8_, as members are initialised in declaration order.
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

// None means a blank body, not a JSON null, which comes back as a value. Each reader decides for
// itself what a blank body means: no entries, no session, no order, or a failure.
std::optional<Json> body(const QByteArray& raw) {
    if (raw.trimmed().isEmpty()) return std::nullopt;
    try {
        return parseJson(raw);
    } catch (const std::exception&) {
        throw badAnswer(QStringLiteral("The answer is not JSON"));
    }
}

// One entry that is no object or can't be read fails the whole list, rather than leaving out a
// table without notice.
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
    // A table without an order is a normal state, so a JSON null, or other JSON that is no object,
    // reads as none.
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

// A frame without an event still counts, with an empty name. So {"data": {}} gives an empty name,
// {"event": 5} gives none, and a data that is present must be an object.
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
    // A redirect is not followed, as its target would not have passed LanTargets::allows nor been
    // signed for; request() reports it as a status failure.
    network_->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

LocalClientService::~LocalClientService() {
    dropWebSocket();
}

// The registry, the signed-in id and the password are read anew at each call, so a change of
// employee takes effect with the next request. An employee without a password counts as nobody,
// since there is nothing to sign with.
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

// Stored before the signal, so a listener that asks sees the new state. The signal also goes out
// when the state is the same as before.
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

// The address is stored before it is checked, so after a bad one request() finds no valid address
// either instead of reaching the previous device. True means the health check passed; the event
// stream may still be opening.
QCoro::Task<bool> LocalClientService::connect(QString address) {
    const QString trimmed = address.trimmed();
    address_ = trimmed;
    // Asked for by hand: the stream is tried at once, whatever came before.
    streamFailures_ = {};
    streamTicksToSkip_ = 0;
    if (!ipv4Literal(trimmed)) {
        qCWarning(log("LocalClientService.connect")).noquote()
            << "Not an IPv4 address:" << (trimmed.isEmpty() ? QStringLiteral("(empty)") : trimmed);
        // Nothing to try again until another address is given.
        delete healthTimer_;
        healthTimer_ = nullptr;
        dropWebSocket();
        setState(LocalClientConnectionState::failed);
        co_return false;
    }
    setState(LocalClientConnectionState::connecting);
    // The service may be deleted while the check is awaited; self turns null then, and no member
    // may be touched.
    const QPointer<LocalClientService> self(this);
    std::optional<QString> failure;
    try {
        const QByteArray answer =
            co_await request("GET", QStringLiteral("/local/health"), {}, options_.healthDeadlineMs);
        if (!LocalClientReaders::healthy(answer))
            failure = QStringLiteral("The main device is not healthy");
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    if (!self) co_return false;
    if (failure) {
        qCWarning(log("LocalClientService.connect")).noquote() << *failure;
        // Not running yet, or starting: the health checks go on trying, and
        // the first one answered opens the stream (see healthTick).
        healthFailures_ = {};
        // Counted as the first of the row, so the tick that finds the device back sees a count
        // above 0 and clears the stream's back-off.
        healthFailures_.fail();
        // A stream to whatever answered before is not this address's.
        dropWebSocket();
        // Before the state, so that its listeners see the device trying.
        scheduleHealthChecks();
        setState(LocalClientConnectionState::failed);
        co_return false;
    }
    // Perhaps another address: the stream starts again.
    dropWebSocket();
    // Only starts the opening. The state rests on the health answer, and a stream that then fails
    // to open sets it to failed.
    openStream();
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
    // A check may outlast the interval; ticking_ then makes the next tick leave at once, so that
    // checks do not overlap.
    if (!address_ || address_->isEmpty() || ticking_) co_return;
    const QPointer<LocalClientService> self(this);
    ticking_ = true;
    const TickEnd end{self};
    std::optional<QString> failure;
    QByteArray answer;
    try {
        answer =
            co_await request("GET", QStringLiteral("/local/health"), {}, options_.healthDeadlineMs);
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    if (!self) co_return;
    if (failure) {
        if (healthFailures_.fail()) {
            qCWarning(log("LocalClientService.health")).noquote()
                << (healthFailures_.count == 1
                        ? *failure
                        : QStringLiteral("%1 health checks failed in a row, the last: %2")
                              .arg(healthFailures_.count)
                              .arg(*failure));
        }
        // A stream that outlived its main device's answers is not trusted:
        // the one opened when the checks pass again starts afresh.
        dropWebSocket();
        setState(LocalClientConnectionState::failed);
        co_return;
    }
    // JSON that does not say ok is neither a failure nor a recovery here: state and counters stay
    // as they are.
    if (!LocalClientReaders::healthy(answer)) co_return;
    if (healthFailures_.count > 0) {
        qCInfo(log("LocalClientService.health")).noquote()
            << QStringLiteral("The main device answers again after %1 failed checks")
                   .arg(healthFailures_.count);
        healthFailures_ = {};
        // Back (restarted, or started after this device): what the stream
        // met while it was away says nothing of it now, so it is tried at
        // once.
        streamFailures_ = {};
        streamTicksToSkip_ = 0;
    }
    if (state_ != LocalClientConnectionState::failed) {
        emit healthPassed();
        co_return;
    }
    // The main device is back (restarted, or the network returned): a state
    // that says failed while every check succeeds would keep the waiter
    // without tables until someone connects by hand. A main device that
    // answers but refuses the stream is asked less and less often.
    if (streamTicksToSkip_ > 0) {
        --streamTicksToSkip_;
        co_return;
    }
    co_await resume();
}

QCoro::Task<bool> LocalClientService::resume() {
    if (state_ == LocalClientConnectionState::connected) co_return true;
    // Never connected, or a connect under way that decides by itself.
    if (state_ != LocalClientConnectionState::failed) co_return false;
    const QPointer<LocalClientService> self(this);
    // Tells whether this call began the opening or joined one under way; only the one that began
    // it counts the failure, so that it counts once.
    bool started = false;
    // Waited for twice the handshake's limit below: with answerHeadTimeoutMs at 5000 that is 10000
    // ms, which leaves 5000 for reading the credentials, as the handshake's own timer starts after
    // them.
    const std::shared_ptr<Once<bool>> opening = openStream(&started);
    // The opening ends by itself (open, refused, or past its handshake
    // deadline); the wait has a bound of its own for the credentials read
    // before it.
    const std::optional<bool> opened =
        co_await opening->wait(std::chrono::milliseconds(2LL * options_.answerHeadTimeoutMs));
    if (!self) co_return false;
    // While this waited, a connect by hand may have changed the state or replaced the stream, and
    // the socket may have closed again; connected is set only if none of that happened.
    if (state_ == LocalClientConnectionState::failed && opened.value_or(false) &&
        stream_ == opening && webSocketOpen()) {
        // Its back-off starts over only once it proves steady (streamSteady).
        setState(LocalClientConnectionState::connected);
    } else if (started && state_ != LocalClientConnectionState::connected) {
        if (!opened) {
            // Past the bound: whatever it still does, it is not this client's stream.
            if (stream_ == opening) dropWebSocket();
            streamError_ = QStringLiteral("The event stream did not open in time");
        }
        streamFailed();
    }
    co_return state_ == LocalClientConnectionState::connected;
}

// Counts a failure and sets how many health ticks to let pass before the next try. With checks
// every 10000 ms and a longest gap of 300000 ms, longest is 30: failures 1, 2, 3 give gaps 1, 2, 4
// and skip 0, 1, 3 ticks; the sixth would give 32, is held to 30 and skips 29.
void LocalClientService::streamFailed() {
    if (streamFailures_.fail()) {
        qCWarning(log("LocalClientService.ws")).noquote()
            << (streamFailures_.count == 1
                    ? QStringLiteral("The event stream did not open: %1").arg(streamError_)
                    : QStringLiteral("The event stream failed %1 times in a row, the last: %2")
                          .arg(streamFailures_.count)
                          .arg(streamError_));
    }
    // 1, 2, 4… ticks apart, up to the longest gap.
    const qint64 interval = std::max(1, options_.healthIntervalMs);
    // The floor of 1 on both values matters: an interval of 0 would divide by zero, and a retry
    // gap shorter than one interval would make longest 0 and the skip -1.
    const qint64 longest = std::max<qint64>(1, options_.maxStreamRetryGapMs / interval);
    const qint64 gap =
        std::min<qint64>(qint64(1) << std::min(streamFailures_.count - 1, 30), longest);
    streamTicksToSkip_ = gap - 1;
}

// Used when this side gives the stream up. Settling the opening with false wakes a resume() that
// waits for it, so it need not run into its bound.
void LocalClientService::dropWebSocket() {
    if (stream_) {
        stream_->settle(false);
        stream_.reset();
    }
    if (!socket_) return;
    QWebSocket* old = socket_;
    socket_.clear();
    // Its end must not change the state any more.
    QObject::disconnect(old, nullptr, this, nullptr);
    old->abort();
    old->deleteLater();
}

void LocalClientService::streamEnded(QWebSocket* socket) {
    // Read before the opening is settled and released: a value of true means the stream had been
    // open, not just refused.
    const bool wasOpen = stream_ && stream_->value().value_or(false);
    if (stream_) {
        stream_->settle(false);
        stream_.reset();
    }
    socket_.clear();
    // Called from the socket's own signals: it is neither aborted nor
    // deleted under them, and whatever else it emits is not heard.
    QObject::disconnect(socket, nullptr, this, nullptr);
    socket->deleteLater();
    // An opening that never succeeded is not counted here, since the resume() that started it sees
    // false and counts it; counting both would double the gap.
    if (wasOpen && state_ == LocalClientConnectionState::connected) {
        if (streamSteady_) {
            qCWarning(log("LocalClientService.ws")).noquote()
                << QStringLiteral("The event stream ended: %1").arg(streamError_);
        } else {
            // Opened and closed at once: a failure of the stream like a
            // refusal, so that such a main device is asked less and less
            // often and logged at doublings only.
            streamError_ = QStringLiteral("ended as soon as it opened, %1").arg(streamError_);
            streamFailed();
        }
    }
    setState(LocalClientConnectionState::failed);
}

// Reached by the first text frame or by the steady timer, whichever comes first; the flag makes
// the second call do nothing. Clearing the back-off here, not at the opening, lets a stream that
// opens and closes at once keep its growing gaps.
void LocalClientService::streamSteady(QWebSocket* socket) {
    if (socket_ != socket || streamSteady_) return;
    streamSteady_ = true;
    if (streamFailures_.count > 0) {
        qCInfo(log("LocalClientService.ws")).noquote()
            << QStringLiteral("The event stream is open again after %1 failed tries")
                   .arg(streamFailures_.count);
    }
    streamFailures_ = {};
    streamTicksToSkip_ = 0;
}

std::shared_ptr<Once<bool>> LocalClientService::openStream(bool* started) {
    if (started) *started = false;
    // Joins an opening under way or a stream still open; one that settled and has since closed is
    // replaced.
    if (stream_ && (!stream_->settled() || webSocketOpen())) return stream_;
    dropWebSocket();
    stream_ = std::make_shared<Once<bool>>();
    if (started) *started = true;
    // Kept in a local because the task runs at once up to its first real wait and may fail before
    // that, which resets stream_; the caller still gets the opening with its result.
    const std::shared_ptr<Once<bool>> opening = stream_;
    detach(startStream(opening), QStringLiteral("LocalClientService.ws"));
    return opening;
}

QCoro::Task<> LocalClientService::startStream(std::shared_ptr<Once<bool>> opening) {
    const QPointer<LocalClientService> self(this);
    const std::optional<QString> host = address_ ? ipv4Literal(*address_) : std::nullopt;
    // Fails without throwing: nobody awaits this detached task, so the outcome goes out through
    // the state, streamError_ and the settled opening.
    if (!host || !LanTargets::allows(*host)) {
        streamError_ = QStringLiteral("Address not allowed");
        dropWebSocket();
        setState(LocalClientConnectionState::failed);
        co_return;
    }
    const std::optional<LanCredentials> who = co_await credentials_();
    // Replaced or dropped meanwhile: that opening has already ended.
    if (!self || stream_ != opening) co_return;
    if (!who) {
        streamError_ = QStringLiteral("Nobody is signed in");
        dropWebSocket();
        setState(LocalClientConnectionState::failed);
        co_return;
    }
    QUrl url;
    url.setScheme(QStringLiteral("ws"));
    url.setHost(*host);
    url.setPort(options_.port);
    url.setPath(QStringLiteral("/local/events"));
    QNetworkRequest upgrade(url);
    // The signature covers the method, this path and an empty body, so the path must be the one
    // set on the URL above. Timestamp and nonce belong to one try, which is why each opening signs
    // anew.
    const auto headers = LanAuth::sign("GET", "/local/events", {}, who->employeeId,
                                       who->passwordDigest, Clock::now());
    upgrade.setRawHeader(LanAuth::kEmployeeHeader, headers.employee);
    upgrade.setRawHeader(LanAuth::kTimestampHeader, headers.timestamp);
    upgrade.setRawHeader(LanAuth::kSignatureHeader, headers.signature);
    upgrade.setRawHeader(LanAuth::kNonceHeader, headers.nonce);

    // An empty origin: the upgrade carries no Origin header.
    auto* socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    socket->setProxy(QNetworkProxy::NoProxy);
    // A frame is refused by its header, before its bytes are read; the
    // socket buffers one whole frame at most, and a handshake answer that
    // never ends fills no more than that.
    socket->setMaxAllowedIncomingFrameSize(quint64(options_.maxEventBytes));
    socket->setMaxAllowedIncomingMessageSize(quint64(options_.maxEventBytes));
    socket->setReadBufferSize(2 * options_.maxEventBytes + kStreamHeadroom);
    // Set before the handlers are connected and the socket opened, since each handler compares its
    // own socket with this one and ignores the signal if another has taken its place.
    socket_ = socket;
    streamSteady_ = false;
    QObject::connect(socket, &QWebSocket::textMessageReceived, this,
                     [this, socket](const QString& text) {
                         if (socket_ != socket) return;
                         // Before the frame is passed on, because a listener may drop this stream
                         // in answer to it.
                         streamSteady(socket);
                         receiveFrame(text.toUtf8());
                     });
    QObject::connect(
        socket, &QWebSocket::binaryMessageReceived, this, [this, socket](const QByteArray&) {
            if (socket_ != socket) return;
            qCWarning(log("LocalClientService.ws")).noquote() << "Binary frame dropped";
        });
    QObject::connect(socket, QOverload<QAbstractSocket::SocketError>::of(&QWebSocket::error), this,
                     [this, socket] {
                         if (socket_ != socket) return;
                         streamError_ = socket->errorString();
                         streamEnded(socket);
                     });
    QObject::connect(socket, &QWebSocket::disconnected, this, [this, socket] {
        if (socket_ != socket) return;
        streamError_ = QStringLiteral("closed with %1").arg(int(socket->closeCode()));
        streamEnded(socket);
    });
    auto* handshake = new QTimer(socket);
    handshake->setSingleShot(true);
    QObject::connect(handshake, &QTimer::timeout, this, [this, socket] {
        if (socket_ != socket) return;
        streamError_ = QStringLiteral("The event stream did not open in time");
        streamEnded(socket);
    });
    auto* steady = new QTimer(socket);
    steady->setSingleShot(true);
    QObject::connect(steady, &QTimer::timeout, this, [this, socket] { streamSteady(socket); });
    QObject::connect(socket, &QWebSocket::connected, this,
                     [this, socket, handshake, steady, opening] {
                         if (socket_ != socket) return;
                         handshake->stop();
                         streamError_.clear();
                         steady->start(options_.streamSteadyMs);
                         // Settled last, as the waiting resume() may go on from here and needs the
                         // timers and error text already in order.
                         opening->settle(true);
                     });
    // Started before open(), so that it also covers the time to connect, not just the upgrade.
    handshake->start(options_.answerHeadTimeoutMs);
    socket->open(upgrade);
}

// Passes on the event's name alone; its data is checked for shape but not delivered, so listeners
// have to ask for what changed. An unreadable frame is dropped and the stream stays open.
void LocalClientService::receiveFrame(const QByteArray& frame) {
    const std::optional<QString> name = LocalClientReaders::eventName(frame);
    if (!name) {
        qCWarning(log("LocalClientService.ws")).noquote()
            << "Frame dropped: not an event object, size" << frame.size();
        return;
    }
    emit eventReceived(LocalClientEvent{*name});
}

// Sends one signed request and returns the body of a 2xx answer; otherwise it throws a
// LocalClientFailure whose kind tells the caller what went wrong. Results are judged in a fixed
// order: too large, no head, refused status, broken body.
QCoro::Task<QByteArray> LocalClientService::request(QByteArray method, QString path,
                                                    std::optional<QByteArray> body,
                                                    int deadlineMs) {
    using Kind = LocalClientFailure::Kind;
    // Copied before the first wait, so a connect to another address meanwhile does not redirect
    // this request.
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
    // Signs the encoded path and the very bytes sent as the body. A change to either after this
    // line would make the signature wrong.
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
    const auto answer = std::make_shared<PeerAnswer>();
    boundReply(reply.data(), answer, options_.maxAnswerBytes, options_.answerHeadTimeoutMs,
               deadlineMs);
    // A reply deleted unfinished (this service torn down) also ends the wait,
    // so the frame is not left suspended for ever.
    if (reply && !reply->isFinished()) {
        const bool finished = co_await waitForSignal(reply.data(), &QNetworkReply::finished);
        Q_UNUSED(finished);
    }
    if (!reply) throw LocalClientFailure(Kind::connection, QStringLiteral("Request lost"));
    // The reply is still read below; that works as long as no co_await follows, which would let
    // the event loop delete it.
    reply->deleteLater();

    // Collects what came after the last readyRead. These bytes may cross the cap too, hence the
    // second look at the flag.
    if (!answer->tooLarge) answer->take(*reply, options_.maxAnswerBytes);
    if (answer->tooLarge) throw badAnswer(QStringLiteral("The answer is too large"));
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QNetworkReply::NetworkError error = reply->error();
    // A cancel before any head is taken as a timeout: Qt's transfer timeout can show up as one,
    // and the cancel for size has been thrown above.
    const bool timedOut = answer->timedOut || error == QNetworkReply::TimeoutError ||
                          (error == QNetworkReply::OperationCanceledError && status == 0);
    const QByteArray& raw = answer->bytes;
    if (status == 0) {
        if (timedOut)
            throw LocalClientFailure(Kind::timeout,
                                     QStringLiteral("The main device did not answer in time"));
        throw LocalClientFailure(Kind::connection, reply->errorString());
    }
    // Looked at before the network error, because Qt also reports a 404 or 409 as an error, and
    // the caller needs the status and body.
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
    // The head said success but the body broke off; the bytes so far must not pass for a whole
    // answer.
    if (error != QNetworkReply::NoError) {
        if (timedOut)
            throw LocalClientFailure(Kind::timeout, QStringLiteral("The answer stalled"));
        throw LocalClientFailure(Kind::connection, reply->errorString());
    }
    co_return raw;
}

QCoro::Task<QList<WaiterTableModel>> LocalClientService::getTables() {
    const QByteArray raw = co_await get(QStringLiteral("/local/tables"));
    co_return LocalClientReaders::tables(raw);
}

QCoro::Task<std::optional<WaiterSessionModel>> LocalClientService::getCurrentSession() {
    try {
        const QByteArray raw = co_await get(QStringLiteral("/local/session/current"));
        co_return LocalClientReaders::session(raw);
    } catch (const LocalClientFailure& failure) {
        // 404 is the router's answer when no session is open, a normal state for the waiter; other
        // failures go on to the caller.
        if (failure.kind == LocalClientFailure::Kind::status && failure.status == 404)
            co_return std::nullopt;
        throw;
    }
}

QCoro::Task<std::optional<TableOrderModel>> LocalClientService::getTableOrder(qint64 tableId) {
    const QByteArray raw = co_await get(QStringLiteral("/local/tables/%1/order").arg(tableId));
    co_return LocalClientReaders::optionalOrder(raw);
}

// Sends the lines whole, though the router keeps only ids, quantity and price type and prices them
// itself, so the order returned may differ from the one sent. It refuses a waiterEmployeeId other
// than the signed-in employee's with 403 and an empty list with 400.
QCoro::Task<TableOrderModel> LocalClientService::saveTableOrder(QList<CashierCartItem> lines,
                                                                qint64 tableId,
                                                                qint64 waiterEmployeeId) {
    Json items = Json::array();
    for (const CashierCartItem& line : lines) items.push_back(line.toJson());
    const QByteArray body = QByteArray::fromStdString(
        dumpJson(Json{{"waiter_employee_id", waiterEmployeeId}, {"items", std::move(items)}}));
    const QByteArray raw =
        co_await request("POST", QStringLiteral("/local/tables/%1/order").arg(tableId), body,
                         options_.requestDeadlineMs);
    co_return LocalClientReaders::order(raw);
}

QCoro::Task<TableOrderModel> LocalClientService::sendToKitchen(qint64 tableId) {
    const QByteArray raw =
        co_await request("POST", QStringLiteral("/local/tables/%1/order/send-kitchen").arg(tableId),
                         QByteArray(), options_.requestDeadlineMs);
    co_return LocalClientReaders::order(raw);
}

QCoro::Task<TableOrderModel> LocalClientService::updateOrderStatus(QString status, qint64 tableId,
                                                                   std::optional<qint64> orderId) {
    Json body{{"status", status}};
    // Naming the order the caller saw lets the main device answer 409 if the table has a newer
    // one; without it the change goes to whichever order is active.
    if (orderId) body["order_id"] = *orderId;
    const QByteArray raw =
        co_await request("PATCH", QStringLiteral("/local/tables/%1/order/status").arg(tableId),
                         QByteArray::fromStdString(dumpJson(body)), options_.requestDeadlineMs);
    co_return LocalClientReaders::order(raw);
}

QCoro::Task<QList<TableOrderModel>> LocalClientService::getKitchenOrders() {
    // A blank body means no orders, while one unreadable entry fails the whole call.
    const QByteArray raw = co_await get(QStringLiteral("/local/kitchen/orders"));
    co_return LocalClientReaders::orders(raw);
}
