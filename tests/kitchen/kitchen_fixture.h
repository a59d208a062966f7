#pragma once

#include <QNetworkRequest>
#include <QSignalSpy>
#include <QTest>

#include "app/presentation/kitchen/controller/kitchen_cubit.h"
#include "app/repository/tables_repository.h"
#include "app/services/local_server/local_client_service.h"
#include "helper/layout_tests.h"
#include "local_server/lan_fixture.h"
#include "support/test_helpers.h"

namespace kitchentest {

// A WebSocket client of the main device's event endpoint that keeps the
// name of every event frame, signed as waiter 2.
struct EventNames {
    QWebSocket socket{QString(), QWebSocketProtocol::VersionLatest};
    QStringList names;

    explicit EventNames(quint16 port) {
        QObject::connect(&socket, &QWebSocket::textMessageReceived, [this](const QString& frame) {
            const Json event = parseJson(frame.toUtf8());
            names << QString::fromStdString(event.value("event", std::string()));
            if (event.contains("data") && event["data"].contains("branch_id"))
                branches << event["data"]["branch_id"].get<qint64>();
        });
        QNetworkRequest request(QUrl(QStringLiteral("ws://127.0.0.1:%1/local/events").arg(port)));
        const auto h =
            LanAuth::sign("GET", "/local/events", {}, 2, lantest::kDigest2, Clock::now());
        request.setRawHeader("X-Tovan-Employee", h.employee);
        request.setRawHeader("X-Tovan-Timestamp", h.timestamp);
        request.setRawHeader("X-Tovan-Signature", h.signature);
        request.setRawHeader("X-Tovan-Nonce", h.nonce);
        socket.open(request);
    }
    bool connected() {
        return test::waitUntil([&] { return socket.state() == QAbstractSocket::ConnectedState; });
    }
    QList<qint64> branches;
};

// The main device's data of the LAN fixture (an open session of branch 1,
// tables 4 and 7) with helpers that place orders at a given time.
class KitchenTest : public lantest::LanServerTest {
protected:
    void SetUp() override {
        LanServerTest::SetUp();
        setLayoutWindowSizeSource([this] { return windowSize; });
    }
    void TearDown() override {
        cubits.clear();
        client_.reset();
        settle();
        setLayoutWindowSizeSource({});
        LanServerTest::TearDown();
    }

    static void settle() {
        QCoreApplication::processEvents();
        QTest::qWait(20);
    }

    std::shared_ptr<TableOrdersLocalService> orders() { return find<TableOrdersLocalService>(); }

    // An order for the table, sent to the kitchen at hh:mm.
    TableOrderModel sendAt(qint64 tableId, int hour, int minute, qint64 quantity = 2) {
        Clock::fix(QDateTime(QDate(2026, 3, 1), QTime(hour, minute)));
        TableOrderDraft draft;
        draft.branchId = 1;
        draft.sessionId = 1;
        draft.tableId = tableId;
        draft.waiterEmployeeId = 2;
        draft.items = {CashierCartItem::fromJson(line(10, quantity))};
        test::await(orders()->upsertDraft(draft));
        return test::await(orders()->sendToKitchen(tableId));
    }

    // A cubit built as the registry builds it; kept until the test ends.
    std::shared_ptr<KitchenCubit> makeCubit() {
        auto cubit = std::make_shared<KitchenCubit>(client(), find<TableOrdersLocalService>(),
                                                    find<SessionsLocalService>());
        cubits.push_back(cubit);
        return cubit;
    }
    std::shared_ptr<LocalClientService> client() {
        if (!client_) client_ = makeClient(0);
        return client_;
    }

    // This device's own client of the main device, signing as waiter 2; its
    // limits are the scaled wait, as a busy machine answers slowly.
    static std::shared_ptr<LocalClientService> makeClient(quint16 port) {
        LocalClientService::Options o;
        o.port = port;
        o.answerHeadTimeoutMs = 5000 * test::timeScale();
        o.transferTimeoutMs = 5000 * test::timeScale();
        return std::make_shared<LocalClientService>(
            o, []() -> QCoro::Task<std::optional<LanCredentials>> {
                co_return LanCredentials{2, lantest::kDigest2};
            });
    }

    // Makes this device a kitchen display on the network: another role, or
    // main while disabled, and the main device stored at the address.
    void becomeClient(quint16 port, LocalDeviceRole role = LocalDeviceRole::waiter,
                      QString address = QStringLiteral("127.0.0.1")) {
        client_ = makeClient(port);
        test::await(config()->updateLocalConnection(
            {.enabled = role != LocalDeviceRole::main, .mainDeviceIp = address, .role = role}));
    }

    static QList<qint64> ids(const KitchenCubit& cubit) {
        QList<qint64> out;
        for (const TableOrderModel& o : cubit.state().orders) out << o.id;
        return out;
    }
    QString statusOf(qint64 orderId) {
        const Rows r = test::await(
            db->query(QStringLiteral("SELECT status FROM table_orders WHERE id = ?"), {orderId}));
        return r.empty() ? QString()
                         : QString::fromStdString(r.front()["status"].get<std::string>());
    }

    std::vector<std::shared_ptr<KitchenCubit>> cubits;
    std::shared_ptr<LocalClientService> client_;
    QSize windowSize{1920, 1080};
};

}  // namespace kitchentest
