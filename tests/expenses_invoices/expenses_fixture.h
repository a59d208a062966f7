#pragma once

#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>

#include "app/app_settings.h"
#include "app/core/i18n/locale_settings.h"
#include "app/core/utils/toasts.h"
#include "app/data/api/dio_client.h"
#include "app/presentation/expenses_invoices/controller/expenses_invoices_cubit.h"
#include "app/repository/expense_invoice_repository.h"
#include "app/services/api/sync_api_service.h"
#include "fake_cloud/fake_cloud_server.h"
#include "repositories/repo_fixture.h"

namespace expensestest {

// Every toast shown while the fixture lives, as "kind:text".
struct Toasts {
    QStringList shown;
    void install() {
        setToastSink([this](ToastKind kind, const QString& text) {
            shown << QStringLiteral("%1:%2").arg(int(kind)).arg(text);
        });
    }
    bool has(const QString& text) const {
        for (const QString& s : shown)
            if (s.section(u':', 1) == text) return true;
        return false;
    }
    QString last() const { return shown.isEmpty() ? QString() : shown.last().section(u':', 1); }
};

// The registry's real services over a fresh database file: device "7",
// employee 1 signed in with branches 1 "Main" and 2 "North", the clock at
// 2025-03-05 12:00, a scripted uploader that is offline unless told, and
// three expense types: "Rent" (sort 1), "Electricity" (sort 2) and the
// retired "Cleaning".
class ExpensesTest : public repotest::RepoTest {
protected:
    void SetUp() override {
        RepoTest::SetUp();
        test::await(LocaleSettings::setLocale(AppLocale::en));
        sql("INSERT INTO expense_types (id, name_ar, name_en, is_active, sort) VALUES "
            "(1, 'كهرباء', 'Electricity', 1, 2), (2, 'إيجار', 'Rent', 1, 1), "
            "(3, 'نظافة', 'Cleaning', 0, 3)");
        toasts.install();
    }
    void TearDown() override {
        setToastSink(nullptr);
        RepoTest::TearDown();
        DioClient::resetTransport();
    }

    std::shared_ptr<ExpensesInvoicesCubit> cubit() { return get<ExpensesInvoicesCubit>(); }

    // An initialized draft with one line per (name, quantity, price).
    std::shared_ptr<ExpensesInvoicesCubit> draft(
        const QList<std::tuple<QString, qint64, double>>& lines) {
        auto c = cubit();
        test::await(c->initialize());
        for (const auto& [name, quantity, price] : lines) {
            c->addItem(c->expenseTypes().first());
            const int at = int(c->items().size()) - 1;
            c->updateItemName(at, name);
            c->updateItemQuantity(at, quantity);
            c->updateItemUnitPrice(at, price);
        }
        return c;
    }

    // What the sqlite3 program prints for a query on the database file.
    QString sqlite(const QString& query) {
        QProcess p;
        p.start(QStringLiteral("sqlite3"), {dir.file(QStringLiteral("app_database.db")), query});
        if (!p.waitForFinished(30000)) return QStringLiteral("<sqlite3 did not finish>");
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    }

    // Pushes go to the fake cloud on loopback through the program's client.
    void useFakeCloud() {
        DioClient::resetTransport();
        ASSERT_NE(server.start(), 0);
        pointCloudAt(server.baseUrl());
        fake_cloud::FakeDevice device;
        device.guid = QStringLiteral("{DEVICE-7}");
        device.id = 7;
        server.tenant().connect(device);
        server.tenant().devices.push_back(device);
        ConfigModel::Changes c;
        c.subdomain = server.tenant().subdomain;
        c.deviceToken = device.token;
        test::await(config->update(c));
        getIt().replaceSingleton<ExpenseInvoiceUploader>(
            [] { return getIt().get<SyncApiService>(); });
    }
    void pointCloudAt(const QString& baseUrl) {
        AppSettings::Values values = AppSettings::defaults();
        values.apiBaseUrl = baseUrl;
        getIt().replaceInstance(std::make_shared<AppSettings>(values));
    }
    bool pushSettled(qint64 id) {
        const Json row = rows("SELECT remoteId, sync_error FROM expense_invoices WHERE id = ?",
                              {id})
                             .front();
        return (!row["remoteId"].is_null() || !row["sync_error"].is_null()) &&
               !get<UploadGate>()->isHeld();
    }

    Toasts toasts;
    fake_cloud::FakeCloudServer server;
};

}  // namespace expensestest
