#pragma once

#include <gtest/gtest.h>

#include <QCoroTimer>
#include <QLabel>
#include <QTest>
#include <chrono>
#include <memory>
#include <vector>

#include "app/app_info.h"
#include "app/core/utils/toasts.h"
#include "app/data/database/app_database.h"
#include "app/dependencies.h"
#include "app/presentation/auth/controller/auth_cubit.h"
#include "app/presentation/splash/screens/splash_screen.h"
#include "app/presentation/sync/controller/sync_cubit.h"
#include "app/repository/auth_repository.h"
#include "app/repository/config_repository.h"
#include "app/ui/app_router.h"
#include "app/ui/application_theme.h"
#include "cloud/cloud_fixture.h"
#include "support/log_capture.h"

namespace authtest {

struct Toast {
    ToastKind kind;
    QString text;
    bool operator==(const Toast&) const = default;
};

// A wait that tests hold: every duration asked for is recorded, and the
// waits end only once the test releases them.
// A wait still held when its test ends stops polling instead of reading
// the fixture that is gone.
struct HeldDelay {
    std::vector<std::chrono::milliseconds> asked;
    bool released = false;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
    ~HeldDelay() { *alive = false; }
    std::function<QCoro::Task<>(std::chrono::milliseconds)> fn() {
        // The wait is a plain function: a coroutine lambda's captures live in
        // the closure, which goes when the delay is replaced mid-wait.
        return [this, alive = alive](std::chrono::milliseconds d) { return hold(this, alive, d); };
    }
    static QCoro::Task<> hold(HeldDelay* self, std::shared_ptr<bool> alive,
                              std::chrono::milliseconds d) {
        self->asked.push_back(d);
        while (*alive && !self->released) co_await QCoro::sleepFor(std::chrono::milliseconds(5));
    }
};

inline QCoro::Task<> recordOnly(std::vector<std::chrono::milliseconds>* waits,
                                std::chrono::milliseconds d) {
    waits->push_back(d);
    co_return;
}

inline void settle() {
    for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
}

// The program's registry over a fresh database file, pointed at the fake
// cloud's demo tenant with no device enrolled; toasts and the sign-in waits
// are recorded.
class AuthAppTest : public test::CloudTest {
protected:
    void SetUp() override {
        static const bool themed = applyApplicationTheme();
        (void)themed;
        getIt().reset();
        DioClient::resetTransport();
        test::useLocale(AppLocale::en);
        test::await(setupDependencies());
        setAppInfo(AppInfo{QStringLiteral("1.2.3"), QStringLiteral("45")});
        ASSERT_NE(server.start(), 0);
        AppSettings::Values values = AppSettings::defaults();
        values.apiBaseUrl = server.baseUrl();
        values.dashboardHost = QStringLiteral("dash.example.test");
        values.supportPhone = QStringLiteral("966500000000");
        values.passwordDigestKey = QString::fromUtf8(server.tenant().digestKey);
        getIt().replaceInstance(std::make_shared<AppSettings>(values));
        getIt().replaceInstance<MachineIdSource>(machine);
        getIt().replaceInstance<UrlOpener>(opener);
        db = test::await(AppDatabase::openAt(dir.file(QStringLiteral("app_database.db"))));
        getIt().replaceInstance(db);
        configRepo = std::make_shared<ConfigRepository>(db);
        test::await(configRepo->init());
        getIt().replaceInstance(configRepo);
        getIt().replaceInstance<ConfigSource>(configRepo);
        // No test here waits out a silent cloud, and the screens' requests
        // pass through delay faults: a roomy inactivity limit keeps slow
        // (sanitizer) runs from turning a delay into a time-out.
        DioClient::Options options = fastOptions();
        options.inactivityTimeout = std::chrono::milliseconds(3000);
        getIt().replaceInstance(std::make_shared<DioClient>(options));
        auth = find<AuthRepository>();
        auth->setDelay([this](std::chrono::milliseconds d) { return recordOnly(&signInWaits, d); });
        setToastSink([this](ToastKind kind, const QString& text) {
            toasts.push_back({kind, text});
        });
    }
    void TearDown() override {
        AppRouter::setPageOverride(nullptr);
        SplashScreen::setDelay(nullptr);
        setToastSink(nullptr);
        // A request a screen left in flight is aborted with the transport and
        // ends its task now, not never (its frame would outlive the program).
        DioClient::resetTransport();
        QTest::qWait(50);
        getIt().reset();
        setAppInfo(std::nullopt);
        test::useLocale(AppLocale::en);
    }

    std::shared_ptr<AuthCubit> makeController() { return find<AuthCubit>(); }

    qint64 scalar(const QString& sql) {
        const Rows rows = test::await(db->query(sql));
        return rows.empty() ? -1 : rows.front()["n"].get<qint64>();
    }
    QString text(const QString& sql) {
        const Rows rows = test::await(db->query(sql));
        if (rows.empty() || rows.front()["v"].is_null()) return QString();
        const auto& v = rows.front()["v"];
        return v.is_string() ? QString::fromStdString(v.get<std::string>())
                             : QString::fromStdString(v.dump());
    }
    std::size_t setupRequests() {
        return server.requestsTo("POST", QStringLiteral("/admin/setup")).size();
    }
    std::size_t statusRequests() {
        return server.requestsTo("POST", QStringLiteral("/admin/setup/status")).size();
    }
    void downloadEmployees() { test::await(auth->updateEmployees()); }

    // A new device of the demo tenant: enrolled, every master table
    // downloaded, the cashier signed in.
    void enrolDownloadAndSignIn() {
        auto authCubit = find<AuthCubit>();
        test::await(authCubit->registerDevice(QStringLiteral("123456789")));
        auto sync = find<SyncCubit>();
        test::await(sync->startSyncAllData());
        ASSERT_TRUE(sync->is<SyncLoaded>());
        test::await(authCubit->login(QStringLiteral("cashier"), QStringLiteral("1234")));
    }

    // The kinds of the states a controller emits, with their messages.
    struct StateLog {
        explicit StateLog(AuthCubit* cubit) {
            QObject::connect(cubit, &Cubit::changed, cubit, [this, cubit] {
                kinds.push_back(int(cubit->state().index()));
                if (const auto* e = std::get_if<AuthError>(&cubit->state()))
                    messages.push_back(e->message);
                if (const auto* e = std::get_if<AuthInvalid>(&cubit->state()))
                    messages.push_back(e->message);
            });
        }
        std::vector<int> kinds;
        QStringList messages;
    };
    template <typename S>
    static int kind() {
        return int(AuthState(S{}).index());
    }

    test::TempDir dir;
    std::shared_ptr<Database> db;
    std::shared_ptr<ConfigRepository> configRepo;
    std::shared_ptr<AuthRepository> auth;
    std::vector<Toast> toasts;
    std::vector<std::chrono::milliseconds> signInWaits;
};

}  // namespace authtest
