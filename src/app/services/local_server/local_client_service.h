#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <algorithm>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/models/cashier_cart_model.h"
#include "app/models/table_order_model.h"
#include "app/models/waiter_models.h"
#include "app/services/local_server/local_event_bus.h"
#include "helper/json.h"

class QNetworkAccessManager;
class QTimer;
class QWebSocket;
template <typename T>
class Once;

// The order matters: screens colour and label by it.
enum class LocalClientConnectionState { disconnected, connecting, connected, failed };
Q_DECLARE_METATYPE(LocalClientConnectionState)

// Who signs the requests: the signed-in employee and that employee's stored
// password digest.
struct LanCredentials {
    qint64 employeeId = 0;
    QString passwordDigest;
};

// Why a call to the main device failed. `status` is the HTTP status when an
// answer came (0 otherwise) and `body` its JSON body when it had one.
class LocalClientFailure : public std::exception {
public:
    enum class Kind {
        badAddress,     // no main device address, or not an IPv4 literal
        notSignedIn,    // nobody signed in, or no stored digest
        refusedTarget,  // the outbound target check said no
        connection,     // refused, reset, unreachable
        timeout,        // no answer head in time, or a stalled transfer
        status,         // an answer outside 2xx
        badAnswer,      // an answer that does not read as the call expects
    };

    LocalClientFailure(Kind kind, QString message, int status = 0,
                       std::optional<Json> body = std::nullopt);
    const char* what() const noexcept override { return utf8_.c_str(); }

    Kind kind;
    QString message;
    int status = 0;
    std::optional<Json> body;

    // The server's own "message" of an error object; empty when none.
    QString serverMessage() const;
    // Could not reach the main device at all, or it did not answer in time.
    bool unreachable() const {
        return kind == Kind::connection || kind == Kind::timeout ||
               kind == Kind::refusedTarget || kind == Kind::badAddress;
    }

private:
    std::string utf8_;
};

// Readers of the main device's answers. Each throws LocalClientFailure of
// kind badAnswer for anything that does not read; none means "no data".
namespace LocalClientReaders {
// The body as JSON; an empty body (or only blanks) reads as none.
std::optional<Json> body(const QByteArray& raw);
QList<WaiterTableModel> tables(const QByteArray& raw);
std::optional<WaiterSessionModel> session(const QByteArray& raw);
// None when empty or not a JSON object.
std::optional<TableOrderModel> optionalOrder(const QByteArray& raw);
// An empty answer is a failure.
TableOrderModel order(const QByteArray& raw);
QList<TableOrderModel> orders(const QByteArray& raw);
// Whether a health answer says "ok".
bool healthy(const QByteArray& raw);
// The name of an event frame; none for a frame to drop.
std::optional<QString> eventName(const QByteArray& frame);
}  // namespace LocalClientReaders

// A read from the main device that failed is tried again at the client's
// next chances (a health check passed, an event), skipping more of them after
// each failure in a row: 0, 1, 3, 7, then 15 at most (four minutes at the
// health check's 15 s).
class LocalClientRetry {
public:
    // True when this failure is one to log: the first, then at doublings.
    bool failed() {
        ++failures_;
        skip_ = (1 << std::min(failures_ - 1, 4)) - 1;
        return (failures_ & (failures_ - 1)) == 0;
    }
    void succeeded() { failures_ = 0, skip_ = 0; }
    bool pending() const { return failures_ > 0; }
    int failures() const { return failures_; }
    // The log line of a failure `failed()` said to log: its own text the
    // first time, then with how many failed in a row.
    QString failureText(const QString& last) const {
        return failures_ == 1 ? last
                              : QStringLiteral("%1 reads failed in a row, the last: %2")
                                    .arg(failures_)
                                    .arg(last);
    }
    // At a chance: whether the read is due now.
    bool due() {
        if (failures_ == 0) return false;
        if (skip_ > 0) {
            --skip_;
            return false;
        }
        return true;
    }

private:
    int failures_ = 0;
    int skip_ = 0;
};

// How a waiter or kitchen device talks to the main device: a signed HTTP
// call per route of the local API, the event WebSocket and a health check.
// One instance for the process; it is never closed.
class LocalClientService : public QObject {
    Q_OBJECT
public:
    using CredentialsSource = std::function<QCoro::Task<std::optional<LanCredentials>>()>;

    struct Options {
        quint16 port = 8080;
        // Without reply headers by then a request is aborted: the network
        // manager has no connect phase of its own, so 3 s to connect and 5 s
        // to send and receive make one bound.
        int answerHeadTimeoutMs = 8000;
        // A transfer with no bytes moving for this long is aborted.
        int transferTimeoutMs = 5000;
        int healthIntervalMs = 15000;
        // Whole-request bounds, however slowly the bytes come: a health
        // check, and any other call (the largest answer under the cap over a
        // slow network).
        int healthDeadlineMs = 5000;
        int requestDeadlineMs = 60000;
        // Answers larger than this are failures; reading stops there.
        qint64 maxAnswerBytes = 8LL * 1024 * 1024;
        // An event frame or message larger than this ends the stream.
        qint64 maxEventBytes = 1024 * 1024;
        // A stream that did not open is tried again at the next health tick,
        // then at gaps doubling up to this.
        int maxStreamRetryGapMs = 4 * 60 * 1000;
        // A stream counts as open once it stayed open this long or carried
        // an event: one closed at once keeps the back-off growing.
        int streamSteadyMs = 5000;
    };

    LocalClientService(Options options, CredentialsSource credentials, QObject* parent = nullptr);
    ~LocalClientService() override;

    // The registry's credentials: the signed-in employee of ConfigSource
    // with the digest EmployeeLocalService holds for them.
    static CredentialsSource registryCredentials();

    // Never throws: every failure is logged and answers false with the state
    // failed. For any IPv4 address the health checks run from then on, so a
    // device started before its main device comes up once it answers.
    QCoro::Task<bool> connect(QString address);

    // The data calls throw LocalClientFailure; they do not look at the state.
    QCoro::Task<QList<WaiterTableModel>> getTables();
    // None when the main device has no open session.
    QCoro::Task<std::optional<WaiterSessionModel>> getCurrentSession();
    QCoro::Task<std::optional<TableOrderModel>> getTableOrder(qint64 tableId);
    QCoro::Task<TableOrderModel> saveTableOrder(QList<CashierCartItem> lines, qint64 tableId,
                                                qint64 waiterEmployeeId);
    QCoro::Task<TableOrderModel> sendToKitchen(qint64 tableId);
    // With an order id the main device refuses (409) when the table's
    // active order is another one by now.
    QCoro::Task<TableOrderModel> updateOrderStatus(QString status, qint64 tableId,
                                                   std::optional<qint64> orderId = std::nullopt);
    QCoro::Task<QList<TableOrderModel>> getKitchenOrders();

    LocalClientConnectionState state() const { return state_; }
    // The trimmed text of the last connect; none before the first.
    std::optional<QString> mainDeviceAddress() const { return address_; }
    quint16 port() const { return options_.port; }
    // Whether the event WebSocket exists and is open.
    bool webSocketOpen() const;
    bool healthTimerActive() const;
    // Not connected, but the health checks keep trying the main device.
    bool retrying() const {
        return state_ != LocalClientConnectionState::connected && healthTimerActive();
    }

    // One health check, as the timer runs it. A failed check sets the state
    // failed and opens the event stream again; a check answered "ok" while
    // failed brings the connection back (see resume).
    QCoro::Task<> healthTick();

    // When the state is failed: opens the event stream again (or joins the
    // opening under way) and, once it is open, sets the state connected
    // (every listener then reads afresh). True when connected at the end;
    // never throws. For a caller that just reached the main device (a health
    // check, an order sent).
    QCoro::Task<bool> resume();

    // An IPv4 literal in its plain dotted form, else none.
    static std::optional<QString> ipv4Literal(const QString& text);

signals:
    // Every change, repeats included.
    void stateChanged(LocalClientConnectionState state);
    void eventReceived(const LocalClientEvent& event);
    // A health check was answered "ok": a chance for a read that failed to
    // be tried again.
    void healthPassed();

private:
    // A run of failures, logged as it goes: the first one, then a count at
    // every doubling, so that a main device away for a day costs a dozen
    // lines instead of one per tick.
    struct FailureRun {
        int count = 0;
        // True when this failure is one to log.
        bool fail() {
            ++count;
            return (count & (count - 1)) == 0;
        }
    };

    QCoro::Task<QByteArray> request(QByteArray method, QString path, std::optional<QByteArray> body,
                                    int deadlineMs);
    QCoro::Task<QByteArray> get(QString path) {
        return request("GET", std::move(path), {}, options_.requestDeadlineMs);
    }
    // The stream's opening: the one under way or the open stream, else a new
    // one (`started` then). Settles true once open, false when it ends first.
    std::shared_ptr<Once<bool>> openStream(bool* started = nullptr);
    QCoro::Task<> startStream(std::shared_ptr<Once<bool>> opening);
    // The stream ended: its socket goes and nothing it emits after counts.
    void streamEnded(QWebSocket* socket);
    void streamFailed();
    // The stream stayed open or carried an event: its back-off starts over.
    void streamSteady(QWebSocket* socket);
    void dropWebSocket();
    void receiveFrame(const QByteArray& frame);
    void setState(LocalClientConnectionState state);
    void scheduleHealthChecks();

    Options options_;
    CredentialsSource credentials_;
    std::unique_ptr<QNetworkAccessManager> network_;
    std::optional<QString> address_;
    QPointer<QWebSocket> socket_;
    // The opening of socket_; none once it ended.
    std::shared_ptr<Once<bool>> stream_;
    QString streamError_;
    FailureRun streamFailures_;
    // Whether the current stream counts as open (see streamSteadyMs).
    bool streamSteady_ = false;
    FailureRun healthFailures_;
    // Health ticks that pass before the stream is tried again.
    qint64 streamTicksToSkip_ = 0;
    QTimer* healthTimer_ = nullptr;
    // A tick still waiting for its answer (or for the stream it opened)
    // lets the next ones pass.
    bool ticking_ = false;
    // Lets the next tick pass however this one ends.
    struct TickEnd {
        QPointer<LocalClientService> owner;
        ~TickEnd() {
            if (owner) owner->ticking_ = false;
        }
    };
    LocalClientConnectionState state_ = LocalClientConnectionState::disconnected;
};
