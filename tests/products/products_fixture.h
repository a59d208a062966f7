/*
 * Sets up product tests in which a real repository reads a local database filled from the fake
 * cloud tenant. The fixture signs an employee in, builds the repository over local, API and branch
 * services plus a table-copying download, and registers it in the service locator. Seeding changes
 * the tenant first and then copies its tables into the same database the repository reads. Tests
 * steer outcomes through public fields: a countdown of failing downloads, a switch for failing
 * reads and a gate that delays one search.
 */
#pragma once

#include <QFuture>
#include <QPromise>
#include <QSignalSpy>
#include <utility>
#include <vector>

#include "app/core/utils/toasts.h"
#include "app/repository/master_data_download.h"
#include "app/repository/product_repository.h"
#include "app/services/api/product_api_service.h"
#include "app/services/local/branches_local_service.h"
#include "app/services/local/product_local_service.h"
#include "cloud/repository_fixture.h"

namespace products_test {

using fake_cloud::FaultRule;

// Brings the fake tenant's product tables into the database as they are, the
// way the master-data download leaves them; can be made to fail.
class TableCopyDownload : public MasterDataDownload {
public:
    TableCopyDownload(fake_cloud::FakeCloudServer& server, std::shared_ptr<Database> db)
        : server_(server), db_(std::move(db)) {}

    QCoro::Task<> syncAllTables(QStringList tables, OnProgress onProgress) override {
        ++calls;
        // The failure comes before any table is touched, so existing rows survive it. With
        // failures at 2, the first two calls throw and the third copies, leaving calls at 3.
        if (failures > 0) {
            --failures;
            throw std::runtime_error("download answered 500");
        }
        for (const QString& table : tables) {
            // The local schema decides what is copied: a cloud field without a matching column is
            // dropped.
            const Rows columns =
                co_await db_->query(QStringLiteral("PRAGMA table_info(%1)").arg(table));
            co_await db_->execute(QStringLiteral("DELETE FROM %1").arg(table));
            for (const Json& row : server_.tenant().masterTables[table.toStdString()]) {
                QStringList names;
                Params values;
                for (const Json& column : columns) {
                    const std::string name = column["name"].get<std::string>();
                    // An absent field is left out of the INSERT, so the column takes its default,
                    // not an explicit NULL.
                    if (!row.contains(name)) continue;
                    names << QString::fromStdString(name);
                    const Json& v = row[name];
                    // Arrays and objects are bound as JSON text, so a list of 1 and 2 becomes the
                    // string [1,2].
                    values.push_back(v.is_structured() ? Json(v.dump()) : v);
                }
                QStringList marks;
                for (qsizetype i = 0; i < names.size(); ++i) marks << QStringLiteral("?");
                co_await db_->execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                          .arg(table, names.join(u','), marks.join(u',')),
                                      values);
            }
            // The callback may be empty, as when seedCatalogue passes {}.
            if (onProgress) onProgress(0);
        }
    }
    int calls = 0;
    int failures = 0;

private:
    fake_cloud::FakeCloudServer& server_;
    std::shared_ptr<Database> db_;
};

// Toasts in the order shown.
struct ToastLog {
    ToastLog() {
        // The sink captures this, so the log must stay at the same address while toasts can
        // arrive.
        setToastSink(
            [this](ToastKind kind, const QString& text) { shown.emplace_back(kind, text); });
    }
    ~ToastLog() { setToastSink({}); }
    std::vector<std::pair<ToastKind, QString>> shown;
};

// The repository with the list reads open to holding an answer back.
class GatedProductRepository : public ProductRepository {
public:
    using ProductRepository::ProductRepository;

    QCoro::Task<QList<ProductListItemModel>> getProducts(int page, QString search) override {
        // The database is read before any waiting, so a held answer carries the rows from before
        // the hold, even if the tables change meanwhile.
        auto read = ProductRepository::getProducts(page, search);
        QList<ProductListItemModel> items = co_await std::move(read);
        // An unset heldSearch holds nothing; otherwise only an exact match waits, on any page.
        if (heldSearch && *heldSearch == search) {
            QFuture<void> opened = gate.future();
            co_await opened;
        }
        // Checked after the hold, so a test can set failReads while an answer is held and make
        // that answer fail.
        if (failReads) throw std::runtime_error("database failed");
        co_return items;
    }
    QCoro::Task<qint64> getProductsCount(QString search) override {
        if (failReads) throw std::runtime_error("database failed");
        co_return co_await ProductRepository::getProductsCount(search);
    }

    std::optional<QString> heldSearch;
    QPromise<void> gate;
    bool failReads = false;
};

// A database with employee 1 signed in and active branches 1 and 2, the
// fake cloud behind the product calls.
class ProductsTest : public test::RepositoryTest {
protected:
    void SetUp() override {
        RepositoryTest::SetUp();
        test::useLocale(AppLocale::en);
        configRepo = makeConfig();
        getIt().replaceInstance<DeviceConfigSource>(config);
        enrolDevice();
        sql(
            QStringLiteral("INSERT INTO branches (id, name, active) VALUES (1, 'Main', 1), "
                           "(2, 'North', 1), (3, 'Closed', 0)"));
        // The employee is linked to the closed branch too, so only the active flag sets branch 3
        // apart.
        sql(
            QStringLiteral("INSERT INTO branch_employees (branch_id, employee_id) VALUES "
                           "(1, 1), (2, 1), (3, 1)"));
        ConfigModel::Changes signIn;
        signIn.userLoggedInId = 1;
        test::await(configRepo->update(signIn));
        download = std::make_shared<TableCopyDownload>(server, db);
        repo = std::make_shared<GatedProductRepository>(
            std::make_shared<ProductLocalService>(db),
            std::make_shared<ProductApiService>(std::make_shared<DioClient>()),
            std::make_shared<BranchesLocalService>(db), download);
        // Registers the same object the tests hold, so setting heldSearch or failReads also
        // affects code that resolves the repository from here.
        getIt().replaceInstance<ProductRepository>(repo);
    }
    void TearDown() override {
        repo.reset();
        download.reset();
        RepositoryTest::TearDown();
    }

    // Only n seeded products in the cloud, downloaded.
    void seedCatalogue(int n) {
        server.tenant().masterTables["products"].clear();
        server.tenant().masterTables["product_variables"].clear();
        server.tenant().seedProducts(n);
        test::await(
            download->syncAllTables({QStringLiteral("categories"), QStringLiteral("unit_measures"),
                                     QStringLiteral("tenant_price_types")},
                                    {}));
        // Restarts the count so the lookup-table copy above is left out.
        download->calls = 0;
        test::await(repo->syncProductsAfterSave());
    }

    std::shared_ptr<ConfigRepository> configRepo;
    std::shared_ptr<TableCopyDownload> download;
    std::shared_ptr<GatedProductRepository> repo;
};

}  // namespace products_test
