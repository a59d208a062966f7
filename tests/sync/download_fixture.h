/*
 * Runs real downloads through a SyncRepository that writes to the test database and reads from the
 * fake cloud, and lets tests look at both ends. SetUp enrols the device, then builds the config
 * repository, the post-sync step and the repository, each needing the one before. Tests then
 * change the tenant's rows or clock, call full or incremental, which wait for the end and return
 * what the callbacks reported, and read the tables back. The rows, the clock and the counts shaper
 * live in the server, so a change holds for later requests too.
 */
#pragma once

#include <QDateTime>
#include <map>
#include <memory>
#include <vector>

#include "app/data/database/schemas.h"
#include "app/repository/auth_repository.h"
#include "app/repository/sync_repository.h"
#include "app/services/api/sync_api_service.h"
#include "app/services/local/employee_local_service.h"
#include "app/services/local/price_type_local_service.h"
#include "app/services/sync/post_sync_operations.h"
#include "cloud/repository_fixture.h"
#include "helper/clock.h"

namespace test {

// The sync repository's download over a real database file, against the fake
// cloud's demo tenant. The tenant's clock stands at 2025-03-06T09:30:00Z
// (12:30 in Riyadh) and every row it serves was last changed before that.
class DownloadTest : public RepositoryTest {
protected:
    static QDateTime utc(int y, int mo, int d, int h, int mi) {
        return QDateTime(QDate(y, mo, d), QTime(h, mi), Qt::UTC);
    }

    // The device clock is pinned to 15:00 on 5 March, a day before the tenant's clock. A stored
    // time of 2025-03-06T12:30 can therefore only come from the cloud's answer, not from the
    // device.
    void SetUp() override {
        Clock::fix(QDateTime(QDate(2025, 3, 5), QTime(15, 0)));
        RepositoryTest::SetUp();
        enrolDevice();
        setTenantTime(utc(2025, 3, 6, 9, 30));
        ageRows("2025-03-01T00:00:00.000000Z");
        configRepo = std::make_shared<ConfigRepository>(db);
        test::await(configRepo->init());
        // Registered under both types, so that code asking for either one gets this same instance.
        getIt().replaceInstance(configRepo);
        getIt().replaceInstance<ConfigSource>(configRepo);
        postSync = std::make_shared<PostSyncOperations>(configRepo);
        // Comes last because it hands configRepo and postSync to the repository; earlier they
        // would still be null.
        useClient(fastOptions());
    }

    // The repository talks to the cloud through a client with these bounds.
    void useClient(const DioClient::Options& options) {
        // A second call replaces the client, the API service and the repository but reuses the
        // database and config, so rows and time already stored stay.
        api = std::make_shared<SyncApiService>(std::make_shared<DioClient>(options));
        SyncRepository::Services services;
        services.db = db;
        services.api = api;
        services.config = configRepo;
        services.postSync = postSync;
        repo = std::make_shared<SyncRepository>(std::move(services));
    }

    void setTenantTime(const QDateTime& at) {
        // The time is captured by value: the tenant's clock stands still until the next call.
        server.tenant().clock = [at] { return at; };
    }
    // Every served row changed at `at` (the fake's "updated_at" text).
    void ageRows(const char* at) {
        // Reaches masterTables only; the tenant holds its employees in a list of their own.
        for (auto& [name, rows] : server.tenant().masterTables)
            for (Json& row : rows) row["updated_at"] = at;
    }

    // What the callbacks reported. total() adds up the announced counts, not the rows written,
    // which are in pages.
    struct Outcome {
        TableCounts counts;
        std::vector<int> pages;  // rows of each written page, in order
        qint64 total() const {
            qint64 sum = 0;
            for (const auto& c : counts) sum += c.count;
            return sum;
        }
    };
    // The callbacks write into a local by reference, which works because await returns only when
    // the download has ended. A failed download throws here, so no Outcome comes back.
    Outcome full(QStringList tables = Schemas::downloadOrder()) {
        Outcome out;
        SyncRepository::OnCounts onCounts = [&out](const TableCounts& c) { out.counts = c; };
        MasterDataDownload::OnProgress onProgress = [&out](int rows) { out.pages.push_back(rows); };
        test::await(repo->fullDownload(std::move(tables), onCounts, onProgress));
        return out;
    }
    Outcome incremental(QStringList tables = Schemas::downloadOrder()) {
        Outcome out;
        SyncRepository::OnCounts onCounts = [&out](const TableCounts& c) { out.counts = c; };
        MasterDataDownload::OnProgress onProgress = [&out](int rows) { out.pages.push_back(rows); };
        test::await(repo->incrementalDownload(std::move(tables), onCounts, onProgress));
        return out;
    }

    // "table:page" of every page request, in order.
    QStringList pagesRequested() const {
        QStringList out;
        for (const auto& r : server.requestsTo("GET", QStringLiteral("/mobile/get-pagination")))
            out << r.queryValue(QStringLiteral("table")).value_or(QString()) + u':' +
                       r.queryValue(QStringLiteral("page")).value_or(QString());
        return out;
    }

    // Ordering by rowid gives the rows a fixed order, so snapshots can be compared and front or
    // back picked out. The name is quoted because SQL can't bind an identifier.
    Rows rowsOf(const QString& table) {
        return test::await(db->query(QStringLiteral("SELECT * FROM ") + quoteIdentifier(table) +
                                     QStringLiteral(" ORDER BY rowid")));
    }
    qint64 countOf(const QString& table) { return qint64(rowsOf(table).size()); }
    std::map<QString, Rows> snapshot() {
        std::map<QString, Rows> out;
        for (const QString& table : Schemas::downloadOrder()) out[table] = rowsOf(table);
        return out;
    }
    // Needs a stored time: get<std::string> throws on a null column.
    QString lastUpdated() {
        return QString::fromStdString(configRow()["last_date_time_updated"].get<std::string>());
    }
    // Returned as Json, so that a key that isn't set reads as null instead of throwing.
    Json selectedKey() {
        return test::await(db->query(QStringLiteral(
                               "SELECT json_extract(local_setting, '$.selected_price_type_key') "
                               "AS k FROM config")))
            .at(0)["k"];
    }
    // sqlite_temp_master lists the temp tables of the connection that is asked, here the one
    // behind db.
    QStringList stagingTables() {
        QStringList out;
        for (const Json& row : test::await(db->query(
                 QStringLiteral("SELECT name FROM sqlite_temp_master WHERE type = 'table'"))))
            out << QString::fromStdString(row["name"].get<std::string>());
        return out;
    }
    bool signsIn(const QString& user, const QString& password) {
        EmployeeLocalService employees(db);
        const QString digest =
            AuthRepository::hashPassword(password, QString::fromUtf8(server.tenant().digestKey));
        return test::await(employees.login(user, digest)).has_value();
    }
    // Answers the next matching request (after `skip` others) with the body.
    void answerOnce(const QString& path, int status, const Json& body, int skip = 0) {
        // Only GET requests match. With skip 1 the first page request is served as usual and the
        // second gets this answer.
        auto rule = fake_cloud::FaultRule::answer(
            "GET", path, status, QByteArray::fromStdString(dumpJson(body)), "application/json", 1);
        rule.skip = skip;
        server.addFault(rule);
    }
    // The counts answer gives `table` as `count`, every other table as counted:
    // a page answered by hand must bring as many rows as its count says.
    void announceCount(const std::string& table, qint64 count) {
        // Shares one slot with countFirst: the later call wins, and it stays in force until
        // replaced.
        server.shapeCounters = [table, count](Json counters) {
            counters[table] = count;
            return counters;
        };
    }
    // The counts answer lists `first` before every other table.
    void countFirst(const std::string& first) {
        server.shapeCounters = [first](Json counters) {
            // Relies on Json keeping keys in insertion order. The loop passes over `first`,
            // already added, and leaves the others in their own order.
            Json out = Json::object();
            if (counters.contains(first)) out[first] = counters[first];
            for (const auto& item : counters.items())
                if (item.key() != first) out[item.key()] = item.value();
            return out;
        };
    }
    // The tenant's live rows, not a copy: an edit is served from the next request on.
    std::vector<Json>& served(const char* table) { return server.tenant().masterTables[table]; }

    std::shared_ptr<ConfigRepository> configRepo;
    std::shared_ptr<SyncApiService> api;
    std::shared_ptr<PostSyncOperations> postSync;
    std::shared_ptr<SyncRepository> repo;
};

}  // namespace test
