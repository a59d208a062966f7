/*
 * Runs the master-data download against a local HTTP server whose answers are drawn from a seeded
 * generator, and checks what each outcome leaves behind. The counts test needs neither server nor
 * database: it hands generated data straight to master_data::readCounts and checks the rules of
 * the result. The download test uses the fixture, where a script answers the counts request with
 * one answer fixed for the iteration and draws a new answer for each other request. One database
 * serves all the iterations, so what a failure must leave unchanged is a snapshot taken just
 * before each download.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>

#include "app/app_info.h"
#include "app/app_settings.h"
#include "app/data/api/device_config_source.h"
#include "app/data/api/dio_client.h"
#include "app/data/api/exceptions.h"
#include "app/data/database/app_database.h"
#include "app/data/database/schemas.h"
#include "app/repository/config_repository.h"
#include "app/repository/sync_repository.h"
#include "app/service_registry.h"
#include "app/services/api/sync_api_service.h"
#include "app/services/local/price_type_local_service.h"
#include "app/services/sync/master_data_writer.h"
#include "app/services/sync/post_sync_operations.h"
#include "cloud_client_setup.h"
#include "fuzz.h"
#include "support/log_capture.h"
#include "support/raw_http_server.h"
#include "support/test_helpers.h"

// The master-data download against a cloud that answers anything: counts and
// pages of every shape, hostile values in the rows, pages that never end.
// Every download ends with a typed error or a result, and a failed one, full
// or incremental, leaves the live tables exactly as they were.

namespace {

using namespace std::chrono_literals;

const QStringList kRequested{QStringLiteral("brands"), QStringLiteral("products"),
                             QStringLiteral("tenant_price_types")};

// Carries the NOT NULL columns of all three tables, so that a row is valid
// for whichever table asks until the mutation breaks it.
const Json kGoodRow{{"id", 1},          {"name_ar", "أ"},     {"name_en", "a"},
                    {"barcode", "627"}, {"category_id", 1},   {"unit_measure_id", 1},
                    {"key", "retail"},  {"is_default", true}, {"price_details", Json::array()}};

// Mostly counts the pages below can bring in full (a page brings fewer rows
// than its count announced fails the download), else any up to past a page.
Json goodCounts(fuzz::Gen& gen) {
    Json counters = Json::object();
    // Drawn once for all the tables, so an answer is either small throughout (0 to 3 each) or free
    // to go up to 150 for each table.
    const bool reachable = gen.chance(75);
    for (const QString& table : kRequested)
        counters[table.toStdString()] = reachable ? gen.range(0, 3) : gen.range(0, 150);
    return Json{{"counters", counters}, {"timestamp", "2025-03-06T09:30:00.000000Z"}};
}

QByteArray body(const Json& value) {
    return QByteArray::fromStdString(dumpJson(value));
}

test::RawAnswer countsAnswer(fuzz::Gen& gen) {
    // Four draws in eight give well-formed counts, two a mutated form, one a hostile value as the
    // data and one an error status. The large share of good answers lets enough downloads get as
    // far as their pages.
    switch (gen.range(0, 7)) {
        case 0:
        case 1:
        case 2:
        case 3:
            return test::RawAnswer::http(200, "application/json",
                                         body(Json{{"data", goodCounts(gen)}}));
        case 4:
        case 5:
            return test::RawAnswer::http(
                200, "application/json",
                body(Json{{"data", fuzz::mutateDeep(gen, goodCounts(gen))}}));
        case 6:
            return test::RawAnswer::http(200, "application/json",
                                         body(Json{{"data", fuzz::hostile(gen)}}));
        default:
            return test::RawAnswer::http(gen.chance(50) ? 500 : 422, "application/json",
                                         body(Json{{"message", gen.nastyString()}}));
    }
}

Json cleanRow(fuzz::Gen& gen) {
    Json row = kGoodRow;
    // Only 40 ids exist, so a page of 100 rows must repeat some, and ids 1 to 3 meet the rows
    // SetUp stored.
    row["id"] = gen.range(1, 40);
    return row;
}

QByteArray pageBody(const Json& items) {
    // The inner braces become an object, not an array, because their one element is a pair that
    // starts with a string: the text is {"data":{"items":[...]}}.
    return body(Json{{"data", {{"items", items}}}});
}

test::RawAnswer pageAnswer(fuzz::Gen& gen, bool endless) {
    Json items = Json::array();
    // An endless answer always has 100 rows, so no page in that mode comes back short or empty.
    // Otherwise one page in ten is that long and the rest have 0 to 20 rows.
    const int rows = endless || gen.chance(10) ? 100 : int(gen.range(0, 20));
    for (int i = 0; i < rows; ++i) items.push_back(cleanRow(gen));
    const auto ok = [](const QByteArray& bytes) {
        return test::RawAnswer::http(200, "application/json", bytes);
    };
    // Returns ahead of the damage below, so in endless mode the pages themselves stay well formed
    // and only their number is abnormal.
    if (endless) return ok(pageBody(items));
    // Draws 0 to 6 damage the page or replace it with an error, and the other 13 of 20 send it as
    // it is. A download reads several pages, so a higher share of damage would leave few
    // successes.
    switch (gen.range(0, 19)) {
        case 0:
        case 1:
        case 2:  // one row changed at any depth
            // With no rows the upper bound of the draw would be -1, so an empty page goes out
            // unchanged.
            if (!items.empty()) {
                Json& row = items[std::size_t(gen.range(0, std::int64_t(items.size()) - 1))];
                row = fuzz::mutateDeep(gen, row);
            }
            return ok(pageBody(items));
        case 3:  // one hostile value in a row
            if (!items.empty())
                items[0][gen.chance(50) ? "name_en" : "price_details"] = fuzz::hostile(gen);
            return ok(pageBody(items));
        case 4: return ok(pageBody(Json::array({fuzz::hostile(gen)})));
        // Mutates the object around the rows too, so "items" itself can be changed and not just
        // what is inside it.
        case 5: return ok(body(Json{{"data", fuzz::mutateDeep(gen, Json{{"items", items}})}}));
        case 6:
            return test::RawAnswer::http(gen.chance(50) ? 500 : 422, "application/json",
                                         body(Json{{"message", "x"}}));
        default: return ok(pageBody(items));
    }
}

class DownloadAnswersFuzz : public ::testing::Test {
protected:
    void SetUp() override {
        // The server has to be listening before its base URL is handed on, and the script is set
        // later, by each iteration.
        ASSERT_NE(server.start(), 0);
        fuzz::useCloudAt(server.baseUrl());
        db = test::await(AppDatabase::openAt(dir.file(QStringLiteral("app_database.db"))));
        config = std::make_shared<ConfigRepository>(db);
        test::await(config->init());
        DioClient::Options options;
        // Short limits keep a request that gets no proper answer from holding up the 120
        // iterations.
        options.inactivityTimeout = 300ms;
        options.requestDeadline = 1000ms;
        options.probeTimeout = 100ms;
        // A clean page of 100 rows, at roughly 140 bytes a row, stays far below this cap.
        options.maxAnswerBytes = 512 * 1024;
        SyncRepository::Services services;
        services.db = db;
        services.api = std::make_shared<SyncApiService>(std::make_shared<DioClient>(options));
        services.config = config;
        services.postSync = std::make_shared<PostSyncOperations>(config);
        // Only the local struct is moved from. The fixture keeps its own shared pointers to db and
        // config, which the snapshots go on using.
        repo = std::make_shared<SyncRepository>(std::move(services));
        // Some master data to lose.
        for (int id = 1; id <= 3; ++id) {
            Json row = kGoodRow;
            row["id"] = id;
            row.erase("price_details");
            Json brand{{"id", id}, {"name_ar", "ب"}, {"name_en", "b"}};
            test::await(db->insert(QStringLiteral("brands"), brand));
            row.erase("key");
            row.erase("is_default");
            test::await(db->insert(QStringLiteral("products"), row));
        }
    }
    // This state is reached through static and free functions, not through the fixture's members,
    // so it would outlive the test if it were not reset here.
    void TearDown() override {
        DioClient::resetTransport();
        getIt().reset();
        setAppInfo(std::nullopt);
    }

    // Reads every table of the download order, not just the requested ones, so a change to a table
    // nobody asked for shows as well. Ordering by rowid makes two snapshots comparable with a
    // plain equality.
    std::map<QString, Rows> snapshot() {
        std::map<QString, Rows> out;
        for (const QString& table : Schemas::downloadOrder())
            out[table] =
                test::await(db->query(QStringLiteral("SELECT * FROM ") + quoteIdentifier(table) +
                                      QStringLiteral(" ORDER BY rowid")));
        // Kept in the same map, so the one comparison also catches a failed download that moved
        // the stored update time.
        out[QStringLiteral("config")] =
            test::await(db->query(QStringLiteral("SELECT last_date_time_updated FROM config")));
        return out;
    }
    // SQLite lists temporary tables in sqlite_temp_master, apart from the main schema, and only
    // for the connection that asks. A count always gives one row, so at(0) is there even when the
    // answer is 0.
    qint64 stagingTables() {
        return test::await(
                   db->query(QStringLiteral(
                       "SELECT count(*) AS n FROM sqlite_temp_master WHERE type = 'table'")))
            .at(0)["n"]
            .get<qint64>();
    }

    // Members are destroyed in reverse order, so the repository, config and database let go before
    // the server and the directory that holds the database file.
    test::TempDir dir;
    test::RawHttpServer server{{}};
    std::shared_ptr<Database> db;
    std::shared_ptr<ConfigRepository> config;
    std::shared_ptr<SyncRepository> repo;
};

TEST(DownloadCountsFuzz, ReadsOrFailsTypedAndKeepsOnlyRequestedNames) {
    const std::uint64_t seed = 41;
    int read = 0;
    int refused = 0;
    int uncounted = 0;
    test::LogCapture quiet;
    fuzz::run("download.counts", seed, 3000, [&](fuzz::Gen& gen, int i) {
        const std::string where = fuzz::where("download.counts", seed, i);
        Json data = Json::object();
        switch (gen.range(0, 3)) {
            case 0: data = fuzz::mutateDeep(gen, goodCounts(gen)); break;
            case 1: data = fuzz::hostile(gen); break;
            case 2: data = gen.value(4); break;
            default: data = goodCounts(gen); break;
        }
        if (data.is_object() && gen.chance(30)) {
            // Indexing adds a null "counters" when the member is absent, and the string key below
            // turns that null into an object. On another type, such as a number, the same indexing
            // would throw, hence the check.
            Json& counters = data["counters"];
            if (counters.is_null() || counters.is_object())
                counters[gen.nastyString()] = gen.scalar();
        }
        // Only ApiExceptionMessage counts as a refusal. Another exception type leaves this body
        // uncaught instead of being tallied.
        try {
            const auto counts = master_data::readCounts(data, kRequested);
            ++read;
            for (const auto& c : counts.tables) {
                EXPECT_TRUE(kRequested.contains(c.table)) << where;
                EXPECT_GE(c.count, 0) << where;
                EXPECT_LE(c.count, master_data::kMaxCount) << where;
            }
            EXPECT_TRUE(counts.timestamp.isValid()) << where;
            // Each requested table is either counted or listed as uncounted,
            // once: a full download refuses an answer with any uncounted.
            for (const QString& table : kRequested) {
                const auto counted =
                    std::count_if(counts.tables.cbegin(), counts.tables.cend(),
                                  [&](const TableCount& c) { return c.table == table; });
                // Counted once and not listed gives 1 + 0, listed and not counted gives 0 + 1. A
                // sum of 0 is a table lost without notice and 2 is one reported twice.
                EXPECT_EQ(counted + counts.uncounted.count(table), 1)
                    << where << " " << table.toStdString();
            }
            if (!counts.uncounted.isEmpty()) {
                ++uncounted;
                EXPECT_THROW(master_data::requireEveryCount(counts), ApiExceptionMessage) << where;
            } else {
                EXPECT_NO_THROW(master_data::requireEveryCount(counts)) << where;
            }
            // These names come from the answer, so their length must stay bounded however long the
            // key was.
            for (const QString& name : counts.ignored) EXPECT_LE(name.size(), 81) << where;
        } catch (const ApiExceptionMessage&) {
            ++refused;
        }
    });
    // Without these floors the test could pass while the generator reached only one of the
    // outcomes.
    EXPECT_GT(read, 100);
    EXPECT_GT(refused, 100);
    EXPECT_GT(uncounted, 10);
}

TEST_F(DownloadAnswersFuzz, EveryDownloadEndsTypedAndAFailureLeavesTheTablesWhole) {
    const std::uint64_t seed = 43;
    int succeeded = 0;
    int failed = 0;
    test::LogCapture quiet;
    fuzz::run("download.answers", seed, 120, [&](fuzz::Gen& gen, int i) {
        const std::string where = fuzz::where("download.answers", seed, i);
        const bool endless = gen.chance(5);
        const test::RawAnswer counts = countsAnswer(gen);
        // Each page request draws its own answer.
        auto pages = std::make_shared<fuzz::Gen>(gen.next());
        // Holds copies of counts and endless and shares the page generator, so the script stays
        // usable after this iteration's locals are gone. The page generator has its own seed, so
        // the number of page requests does not shift what the main generator draws next.
        server.setScript([counts, pages, endless](const QByteArray&, const QByteArray& path) {
            if (path.contains("get-all-count")) return counts;
            return pageAnswer(*pages, endless);
        });
        // Taken anew each time, because an earlier successful download has changed the tables.
        const auto before = snapshot();
        const bool full = gen.chance(70);
        try {
            if (full)
                test::await(repo->fullDownload(kRequested, nullptr, nullptr));
            else
                test::await(repo->incrementalDownload(kRequested, nullptr, nullptr));
            ++succeeded;
            // Pages that never end must end in an error, so a success in that mode is a fault.
            EXPECT_FALSE(endless) << where;
        } catch (const ApiException&) {
            ++failed;
            EXPECT_EQ(snapshot(), before) << where;
        } catch (const DatabaseError&) {
            ++failed;
            EXPECT_EQ(snapshot(), before) << where;
        } catch (const std::exception& e) {
            // The first matching handler wins, so the typed ones have to stand above this one.
            ADD_FAILURE() << where << ": not a typed failure: " << e.what();
        }
        // Reached after success and failure alike, since the handlers above do not leave the
        // iteration.
        EXPECT_EQ(stagingTables(), 0) << where;
    });
    EXPECT_GT(succeeded, 10);
    EXPECT_GT(failed, 10);
    // SQLite answers with a single row holding "ok" when it finds no damage. Asked once, after all
    // the downloads have run on this file.
    const Rows check = test::await(db->query(QStringLiteral("PRAGMA integrity_check")));
    EXPECT_EQ(check.at(0)["integrity_check"], "ok");
}

}  // namespace
