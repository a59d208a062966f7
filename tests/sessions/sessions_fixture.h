#pragma once

#include <QHash>
#include <QList>
#include <QPair>

#include "app/core/i18n/locale_settings.h"
#include "app/core/utils/toasts.h"
#include "app/models/payment_method_model.h"
#include "app/presentation/sessions/controller/sessions_cubit.h"
#include "app/presentation/sync/controller/sync_cubit.h"
#include "app/repository/checkout_repository.h"
#include "app/repository/sessions_repository.h"
#include "app/repository/sync_repository.h"
#include "app/services/local/sessions_local_service.h"
#include "app/services/sync/post_sync_operations.h"
#include "app/services/sync/upload_gate.h"
#include "app/services/sync/upload_runner.h"
#include "repositories/repo_fixture.h"

namespace sessionstest {

using ::repotest::failureOf;

// Every toast shown while it lives.
struct ToastRecorder {
    QList<QPair<ToastKind, QString>> shown;
    ToastRecorder() { install(); }
    // Again after a window's toast layer took the sink.
    void install() {
        setToastSink([this](ToastKind k, const QString& s) { shown.append({k, s}); });
    }
    ~ToastRecorder() { setToastSink(nullptr); }
    bool has(ToastKind kind, const QString& text) const { return shown.contains({kind, text}); }
};

// The registry's real services over a fresh database: device id "7",
// employees 1 and 2, branches 1 "Main", 2 "Airport" (both active) and 3
// (inactive) linked to employee 1, employee 2 linked to branch 1, nobody's
// session yet, employee 1 signed in. Automatic uploads are counted, never
// run: each makes a controller whose gate the test holds.
class SessionsTest : public repotest::RepoTest {
protected:
    void SetUp() override {
        RepoTest::SetUp();
        test::await(LocaleSettings::setLocale(AppLocale::en));
        sql(QStringLiteral("DELETE FROM sessions"));
        sql(QStringLiteral("UPDATE branches SET name = 'Airport' WHERE id = 2"));
        employee(2, "Omar");
        branch(3, "Closed Kiosk", false);
        link(1, 3);
        link(2, 1);
        heldGate = std::make_shared<UploadGate>();
        heldGuard.emplace(*heldGate->tryEnter());
        getIt().replaceFactory<UploadRunner>([this] {
            ++uploadsStarted;
            return std::make_shared<UploadRunner>(find<SyncRepository>(), heldGate);
        });
        autoUpload(false);
    }
    void TearDown() override {
        heldGuard.reset();
        RepoTest::TearDown();
    }

    std::shared_ptr<SessionsRepository> repo() { return get<SessionsRepository>(); }
    std::shared_ptr<SessionsLocalService> local() { return get<SessionsLocalService>(); }

    void autoUpload(bool on) {
        LocalSettingModel::Changes c;
        c.autoUploadToApi = on;
        test::await(config->updateSetting(c));
    }
    void signInAs(qint64 employeeId) {
        ConfigModel::Changes c;
        c.userLoggedInId = employeeId;
        test::await(config->update(c));
    }
    // Starts a session of the signed-in employee and gives its id.
    qint64 start(qint64 branchId = 1, double balance = 0) {
        test::await(repo()->startSession(branchId, balance));
        return test::await(repo()->getCurrentSession())->id;
    }
    // A closed session of `employeeId` written directly, for the list reads.
    void closedSession(qint64 id, qint64 branchId, qint64 employeeId, const QString& startDate,
                       const QString& code = {}) {
        test::await(db->insert(
            QStringLiteral("sessions"),
            Json{{"id", id},
                 {"code", code.isEmpty() ? QStringLiteral("CS-7-%1").arg(id) : code},
                 {"branch_id", branchId},
                 {"employee_id", employeeId},
                 {"start_balance", 10},
                 {"end_balance", 10},
                 {"start_date", startDate},
                 {"end_date", startDate},
                 {"information_session", InformationSession::defaults().toJsonString()}}));
    }
    // An order of one unit at `amount` paid in cash, saved into the current
    // session through the checkout.
    CashierInvoiceModel sellForCash(double amount) {
        PaymentMethodModel cash;
        cash.id = 1;
        cash.nameAr = cash.nameEn = cash.key = QStringLiteral("cash");
        CashierCartModel cart;
        cart.openAt = test::local(2025, 3, 5, 11, 30);
        cart.items = {localtest::cartLine(12, amount, 1)};
        QHash<qint64, QString> amounts{{1, QString::number(amount)}};
        return test::await(get<CheckoutRepository>()->saveOrder({cash}, amounts, cart)).invoice;
    }
    void addTotals(qint64 sessionId, double cash, double visa, double returns) {
        SessionTotalsDelta d;
        d.totalPaymentCash = Num(cash);
        d.totalVisaPayment = Num(visa);
        d.totalSales = Num(cash + visa);
        d.totalReturns = Num(returns);
        d.numberOfInvoices = 1;
        test::await(local()->addToTotals(sessionId, d));
    }
    qint64 sessionCount() { return count(QStringLiteral("sessions")); }

    std::shared_ptr<SessionsCubit> makeCubit(SessionsCubit::Delay delay = {}) {
        if (!delay) delay = [](std::chrono::milliseconds) -> QCoro::Task<> { co_return; };
        return std::make_shared<SessionsCubit>(repo(), std::move(delay));
    }

    ToastRecorder toasts;
    std::shared_ptr<UploadGate> heldGate;
    std::optional<UploadGate::Guard> heldGuard;
    int uploadsStarted = 0;
};

}  // namespace sessionstest
