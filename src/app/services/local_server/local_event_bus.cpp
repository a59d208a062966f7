#include "app/services/local_server/local_event_bus.h"

#include <QWebSocket>

std::shared_ptr<LocalEventBus> LocalEventBus::instance() {
    // Held for the whole run: sockets may still be registered when the
    // process ends, and tearing them down after the event loop is unsafe.
    static LocalEventBus* const bus = new LocalEventBus;
    return std::shared_ptr<LocalEventBus>(bus, [](LocalEventBus*) {});
}

LocalEventBus::LocalEventBus() {
    qRegisterMetaType<LocalClientEvent>();
}

QMetaObject::Connection LocalEventBus::localEvents(
    QObject* context, std::function<void(const LocalClientEvent&)> listener) {
    return connect(this, &LocalEventBus::eventRaised, context, std::move(listener),
                   Qt::QueuedConnection);
}

void LocalEventBus::subscribe(QWebSocket* channel) {
    if (!channel) return;
    // The bus owns the connection from now on: stopping the server must not
    // cut clients that are still connected.
    channel->setParent(this);
    channels_.append(channel);
    // Incoming messages are read by the socket and ignored.
    connect(channel, &QWebSocket::disconnected, this, [this, channel] { drop(channel); });
    connect(channel, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
            [this, channel] { drop(channel); });
}

void LocalEventBus::drop(QWebSocket* channel) {
    for (qsizetype i = 0; i < channels_.size(); ++i) {
        if (channels_[i] == channel) {
            channels_.removeAt(i);
            channel->deleteLater();
            return;
        }
    }
}

void LocalEventBus::broadcast(const QString& event, const Json& data) {
    emit eventRaised(LocalClientEvent{event});
    const QString frame = dumpJsonText(Json{{"event", event}, {"data", data}});
    const auto targets = channels_;
    for (const QPointer<QWebSocket>& channel : targets) {
        if (!channel) {
            channels_.removeOne(channel);
            continue;
        }
        const bool open = channel->state() == QAbstractSocket::ConnectedState;
        if (!open || channel->sendTextMessage(frame) <= 0) drop(channel);
    }
}

void LocalEventBus::notifyOrderUpdated(qint64 orderId, qint64 tableId, QString status) {
    broadcast(QStringLiteral("order.updated"),
              Json{{"order_id", orderId}, {"table_id", tableId}, {"status", status}});
}

void LocalEventBus::notifyTableUpdated(qint64 tableId, qint64 branchId) {
    broadcast(QStringLiteral("table.updated"),
              Json{{"table_id", tableId}, {"branch_id", branchId}});
}

int LocalEventBus::channelCount() const {
    int n = 0;
    for (const auto& c : channels_)
        if (c) ++n;
    return n;
}

std::function<void(QWebSocket*)> buildWebSocketHandler() {
    return [](QWebSocket* channel) { LocalEventBus::instance()->subscribe(channel); };
}
