#include "app/services/local_server/kitchen_orders_answer.h"

#include <QCoroFuture>
#include <QPointer>
#include <QScopeGuard>
#include <QStringList>
#include <QtConcurrent/QtConcurrentRun>
#include <exception>
#include <stdexcept>

#include "app/data/database/table_changes.h"
#include "app/models/session_model.h"
#include "app/models/table_order_model.h"
#include "app/services/local/sessions_local_service.h"
#include "app/services/local/table_orders_local_service.h"
#include "helper/async.h"
#include "helper/logging.h"

namespace {

const QString kKitchenAnswerSource = QStringLiteral("LocalKitchenOrdersHandler");

// What the answer shows: the orders, and the open session whose branch
// picks them.
const QStringList& kitchenTables() {
    static const QStringList tables{QStringLiteral("table_orders"), QStringLiteral("sessions"),
                                    QStringLiteral("branches")};
    return tables;
}

struct KitchenJson {
    QByteArray text;
    QString failure;
};

// The rows as the peer reads them, made on a pool thread: a thousand lines
// with their products cost far more to read and write than to send.
KitchenJson kitchenJson(const Rows& rows) {
    try {
        Json out = Json::array();
        for (const Json& row : rows) out.push_back(TableOrderModel::fromDb(row).toJson());
        return {QByteArray::fromStdString(dumpJson(out)), {}};
    } catch (const std::exception& e) {
        return {{}, QString::fromUtf8(e.what())};
    }
}

QCoro::Task<LocalResponse> readKitchenOrders(std::shared_ptr<SessionsLocalService> sessions,
                                             std::shared_ptr<TableOrdersLocalService> tableOrders) {
    QString failure;
    try {
        const std::optional<SessionModel> session = co_await sessions->getActiveOpenSession();
        if (!session) co_return localErrorResponse(QStringLiteral("No active session"), 404);
        Rows rows = co_await tableOrders->getKitchenOrderRowsByBranch(session->branch.id);
        auto job = [rows = std::move(rows)] { return kitchenJson(rows); };
        QFuture<KitchenJson> making = QtConcurrent::run(std::move(job));
        const KitchenJson made = co_await making;
        if (made.failure.isEmpty())
            co_return LocalResponse{
                .status = 200, .contentType = kLocalJsonContentType, .body = made.text};
        failure = made.failure;
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    } catch (...) {
        failure = QStringLiteral("unknown failure");
    }
    qCWarning(logFor(kKitchenAnswerSource)).noquote() << failure;
    co_return localErrorResponse(QStringLiteral("Internal server error"), 500);
}

}  // namespace

struct PeerShares::Share {
    Share(std::weak_ptr<Counts> counts, qint64 employeeId, QHostAddress peer)
        : counts(std::move(counts)), employeeId(employeeId), peer(std::move(peer)) {}
    Share(const Share&) = delete;
    Share& operator=(const Share&) = delete;
    ~Share() {
        const std::shared_ptr<Counts> c = counts.lock();
        if (!c) return;
        if (--c->employees[employeeId] <= 0) c->employees.remove(employeeId);
        if (--c->addresses[peer] <= 0) c->addresses.remove(peer);
    }

    std::weak_ptr<Counts> counts;
    qint64 employeeId;
    QHostAddress peer;
};

std::shared_ptr<const void> PeerShares::take(qint64 employeeId, const QHostAddress& peer) {
    if (counts_->employees.value(employeeId) >= perPeer_ ||
        counts_->addresses.value(peer) >= perPeer_)
        return nullptr;
    ++counts_->employees[employeeId];
    ++counts_->addresses[peer];
    return std::make_shared<const Share>(counts_, employeeId, peer);
}

KitchenOrdersAnswer::KitchenOrdersAnswer(std::shared_ptr<SessionsLocalService> sessions,
                                         std::shared_ptr<TableOrdersLocalService> tableOrders,
                                         QObject* parent)
    : QObject(parent), sessions_(std::move(sessions)), tableOrders_(std::move(tableOrders)) {
    // The notice of a write comes before its writer goes on, so a request
    // that follows a change never takes the answer from before it.
    connect(&TableChanges::instance(), &TableChanges::tablesChanged, this,
            [this](const QStringList& written) {
                for (const QString& name : written)
                    if (kitchenTables().contains(name, Qt::CaseInsensitive)) {
                        ++generation_;
                        return;
                    }
            });
}

QCoro::Task<LocalResponse> KitchenOrdersAnswer::answer(LocalRequest request) {
    std::shared_ptr<const void> share = shares_.take(request.employeeId, request.peer);
    if (!share) co_return localErrorResponse(QStringLiteral("Too many requests"), 429);
    const QPointer<KitchenOrdersAnswer> self(this);
    const std::shared_ptr<SessionsLocalService> sessions = sessions_;
    const std::shared_ptr<TableOrdersLocalService> tableOrders = tableOrders_;
    LocalResponse response;
    for (;;) {
        if (ready_ && ready_->generation == generation_) {
            response = ready_->response;
            break;
        }
        if (!building_ || building_->generation != generation_) {
            const quint64 generation = generation_;
            const auto ended = std::make_shared<Once<bool>>();
            // However this frame ends, the requests waiting on it go on.
            const auto ending = qScopeGuard([ended] { ended->settle(true); });
            building_ = Building{generation, ended};
            ++builds_;
            auto reading = readKitchenOrders(sessions, tableOrders);
            response = co_await std::move(reading);
            if (self) {
                // A failure is not kept: the next request tries again.
                if (response.status != 500 && (!ready_ || ready_->generation <= generation))
                    ready_ = Ready{generation, response};
                if (building_ && building_->ended == ended) building_.reset();
            }
            break;
        }
        // Another request is reading this very change: its answer is taken
        // once it ends (or read again, when it failed).
        const std::shared_ptr<Once<bool>> ended = building_->ended;
        co_await ended->wait();
        if (!self) co_return localErrorResponse(QStringLiteral("Internal server error"), 500);
        // A reading whose frame went without an answer is awaited no more.
        if (building_ && building_->ended == ended) building_.reset();
    }
    response.hold = std::move(share);
    co_return response;
}
