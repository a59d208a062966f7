#pragma once

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

#include "app/services/local_server/local_event_notifier.h"
#include "helper/json.h"

class QWebSocket;

// One change on the main device as receivers see it: only its name
// ("order.updated" or "table.updated"); receivers reload what they show.
struct LocalClientEvent {
    QString event;
    bool operator==(const LocalClientEvent&) const = default;
};
Q_DECLARE_METATYPE(LocalClientEvent)

// The one fan-out point of table-order changes: in-process listeners and the
// WebSocket clients of the local server. One instance for the process, never
// disposed.
class LocalEventBus : public QObject, public LocalEventNotifier {
    Q_OBJECT
public:
    static std::shared_ptr<LocalEventBus> instance();

    // Adds an in-process listener. Delivery is queued, so a listener hears an
    // event after the step that raised it, and never one raised before it
    // was added.
    QMetaObject::Connection localEvents(QObject* context,
                                        std::function<void(const LocalClientEvent&)> listener);

    // Registers an open client connection; the bus keeps it until its
    // connection ends or a send to it fails.
    void subscribe(QWebSocket* channel);
    void broadcast(const QString& event, const Json& data);

    void notifyOrderUpdated(qint64 orderId, qint64 tableId, QString status) override;
    void notifyTableUpdated(qint64 tableId, qint64 branchId) override;

    // Open client connections, in the order they connected.
    int channelCount() const;

signals:
    void eventRaised(const LocalClientEvent& event);

private:
    LocalEventBus();
    void drop(QWebSocket* channel);

    QList<QPointer<QWebSocket>> channels_;
};

// The receiver of the event endpoint "/local/events": every upgraded
// connection joins the bus.
std::function<void(QWebSocket*)> buildWebSocketHandler();
