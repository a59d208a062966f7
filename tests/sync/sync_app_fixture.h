#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <chrono>
#include <memory>
#include <vector>

#include "app/core/utils/toasts.h"
#include "app/data/database/app_database.h"
#include "app/data/database/schemas.h"
#include "app/dependencies.h"
#include "app/presentation/sync/controller/sync_cubit.h"
#include "app/repository/config_repository.h"
#include "app/repository/sync_repository.h"
#include "app/services/local/order_local_service.h"
#include "app/services/local/sessions_local_service.h"
#include "app/services/sync/post_sync_operations.h"
#include "app/services/sync/upload_gate.h"
#include "app/ui/application_theme.h"
#include "cloud/cloud_fixture.h"
#include "document_services/services_fixture.h"
#include "support/log_capture.h"

namespace synctest {

struct Toast {
    ToastKind kind;
    QString text;
    bool operator==(const Toast&) const = default;
};

inline QCoro::Task<> recordPause(std::vector<std::chrono::milliseconds>* pauses,
                                 std::chrono::milliseconds duration) {
    pauses->push_back(duration);
    co_return;
}

// The program's registry over a fresh database file, pointed at the fake
// cloud with a device of its demo tenant enrolled; toasts are recorded.
class SyncAppTest : public test::CloudTest {
protected:
    void SetUp() override {
        static const bool themed = applyApplicationTheme();
        (void)themed;
        getIt().reset();
        DioClient::resetTransport();
        test::useLocale(AppLocale::en);
        test::await(setupDependencies());
        ASSERT_NE(server.start(), 0);
        useSettings(server.baseUrl());
        getIt().replaceInstance<MachineIdSource>(machine);
        getIt().replaceInstance<UrlOpener>(opener);
        db = test::await(AppDatabase::openAt(dir.file(QStringLiteral("app_database.db"))));
        getIt().replaceInstance(db);
        configRepo = std::make_shared<ConfigRepository>(db);
        test::await(configRepo->init());
        getIt().replaceInstance(configRepo);
        getIt().replaceInstance<ConfigSource>(configRepo);
        // Roomy enough that a slow (sanitizer) run never turns an answer
        // into a time-out; the one test that waits one out pays it twice.
        DioClient::Options options = fastOptions();
        options.inactivityTimeout = std::chrono::milliseconds(3000);
        getIt().replaceInstance(std::make_shared<DioClient>(options));
        enrol();
        setToastSink([this](ToastKind kind, const QString& text) {
            toasts.push_back({kind, text});
        });
    }
    void TearDown() override {
        // A load the test left running (an overtaken page, say) still holds
        // its service: let each of its steps on the worker finish before the
        // services are released under it.
        if (db) {
            for (int i = 0; i < 3; ++i) {
                test::await(db->execute(QStringLiteral("SELECT 1")));
                QCoreApplication::processEvents();
            }
        }
        setToastSink(nullptr);
        DioClient::resetTransport();
        getIt().reset();
        setAppInfo(std::nullopt);
        test::useLocale(AppLocale::en);
    }

    void enrol() {
        fake_cloud::FakeDevice device;
        device.guid = QStringLiteral("{DEVICE-UI}");
        device.id = qint64(server.tenant().devices.size()) + 1;
        server.tenant().connect(device);
        server.tenant().devices.push_back(device);
        ConfigModel::Changes changes;
        changes.subdomain = server.tenant().subdomain;
        changes.deviceToken = device.token;
        changes.deviceId = QString::number(device.id);
        test::await(configRepo->update(changes));
    }

    // A controller whose pauses are recorded instead of waited for.
    std::shared_ptr<SyncCubit> makeController() {
        return std::make_shared<SyncCubit>(
            find<SyncRepository>(), find<UploadGate>(), find<PostSyncOperations>(),
            [this](std::chrono::milliseconds d) { return recordPause(&pauses, d); });
    }

    qint64 rowCount(const QString& table) {
        const Rows rows =
            test::await(db->query(QStringLiteral("SELECT COUNT(*) AS n FROM ") + table));
        return rows.empty() ? -1 : rows.front()["n"].get<qint64>();
    }
    qint64 masterRows() {
        qint64 total = 0;
        for (const QString& table : Schemas::downloadOrder()) total += rowCount(table);
        return total;
    }
    std::size_t pageReads() {
        return server.requestsTo("GET", QStringLiteral("/mobile/get-pagination")).size();
    }

    // A closed session of employee 9 in branch 1 with `orders` orders.
    qint64 closedSessionWithOrders(int orders) {
        // The session's lists join its employee and branch; a download may
        // have brought them already.
        test::await(db->execute(QStringLiteral(
            "INSERT OR IGNORE INTO employees (id, name, email, password, job_employee_id) "
            "VALUES (9, 'Sara', 'sara@x', 'digest', 1)")));
        test::await(db->execute(
            QStringLiteral("INSERT OR IGNORE INTO branches (id, name) VALUES (1, 'Main')")));
        auto sessions = find<SessionsLocalService>();
        test::await(sessions->startNewSession(1, 9, 100.0));
        const qint64 id =
            test::await(db->query(QStringLiteral("SELECT MAX(id) AS id FROM sessions")))
                .front()["id"]
                .get<qint64>();
        for (int i = 0; i < orders; ++i) addOrder(id, i + 1);
        test::await(sessions->closeSession(id, 150.0, QDateTime::currentDateTime()));
        return id;
    }
    void addOrder(qint64 sessionId, int number) {
        test::await(find<OrderLocalService>()->createNewOrder(
            docservices::orderRow(sessionId, 1, QString::number(number))));
    }

    // The kinds of the states the controller emits, by index of SyncState.
    struct StateLog {
        explicit StateLog(SyncCubit* cubit) {
            QObject::connect(cubit, &Cubit::changed, cubit, [this, cubit] {
                kinds.push_back(int(cubit->state().index()));
                if (const auto* e = std::get_if<SyncError>(&cubit->state()))
                    errors.push_back(e->message);
                download.push_back(cubit->progressPercent());
            });
        }
        std::vector<int> kinds;
        QStringList errors;
        std::vector<double> download;
    };
    static constexpr int kLoading = 1, kLoaded = 2, kUploading = 3, kError = 4;

    test::TempDir dir;
    std::shared_ptr<Database> db;
    std::shared_ptr<ConfigRepository> configRepo;
    std::vector<Toast> toasts;
    std::vector<std::chrono::milliseconds> pauses;
};

}  // namespace synctest
