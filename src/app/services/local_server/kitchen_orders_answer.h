#pragma once

#include <QCoroTask>
#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <memory>
#include <optional>

#include "app/services/local_server/local_http.h"
#include "helper/wait_once.h"

class SessionsLocalService;
class TableOrdersLocalService;

// How many answers of one kind each employee and each address may have on
// their way at once (from the request until its connection has ended); one
// more is refused. Like the shares of the nonce store, so that one device
// asking flat out cannot take the server's time from the others.
class PeerShares {
public:
    explicit PeerShares(int perPeer) : perPeer_(perPeer) {}
    // A share held until the value given goes; none when the employee or
    // the address holds all of its own.
    std::shared_ptr<const void> take(qint64 employeeId, const QHostAddress& peer);
    int held(qint64 employeeId) const { return counts_->employees.value(employeeId); }
    int held(const QHostAddress& peer) const { return counts_->addresses.value(peer); }

private:
    struct Counts {
        QHash<qint64, int> employees;
        QHash<QHostAddress, int> addresses;
    };
    struct Share;
    int perPeer_;
    std::shared_ptr<Counts> counts_ = std::make_shared<Counts>();
};

// The answer of GET /local/kitchen/orders, kept ready: built once per change
// of what it shows (the tables written are followed), its rows read into
// JSON text on the thread pool, never on the UI thread; every request until
// the next change takes the same bytes. Requests that come while it is
// being read take that reading's answer.
class KitchenOrdersAnswer : public QObject {
public:
    static constexpr int kReadsPerPeer = 2;

    KitchenOrdersAnswer(std::shared_ptr<SessionsLocalService> sessions,
                        std::shared_ptr<TableOrdersLocalService> tableOrders,
                        QObject* parent = nullptr);

    // The answer for the request, holding the peer's share until it has
    // been written; 429 beyond the share.
    QCoro::Task<LocalResponse> answer(LocalRequest request);
    // Builds so far, for tests.
    int builds() const { return builds_; }

private:
    std::shared_ptr<SessionsLocalService> sessions_;
    std::shared_ptr<TableOrdersLocalService> tableOrders_;
    PeerShares shares_{kReadsPerPeer};
    // Moves at each write to a table the answer reads.
    quint64 generation_ = 0;
    struct Ready {
        quint64 generation;
        LocalResponse response;
    };
    std::optional<Ready> ready_;
    // The change a request is reading the list for, if any, and the end of
    // that reading, which the requests that came meanwhile wait on.
    struct Building {
        quint64 generation;
        std::shared_ptr<Once<bool>> ended;
    };
    std::optional<Building> building_;
    int builds_ = 0;
};
