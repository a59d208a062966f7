// The full master-data download of 100,000 products and 100,000 variables
// from the fake cloud (on its own thread, page bodies built before timing),
// through staging tables and the swap, into a fresh file; against a direct
// bulk insert of the same rows from native values with one prepared SQLiteCpp
// statement per table in one transaction. The goal: the download within three
// times the direct insert.
//
// The product form's save on the same catalogue (its products over the
// tenant's three categories, its variables over three branches): every
// product and variable downloaded again straight into their tables, page by
// page, with the cashier signed in and no branch's category counts kept in
// the file, then with three kept. The goals: the save with three kept within
// 1.2 times the save with none, and the first cashier screen of the cashier's
// branch after it (never counted before the save) under 30 ms.
#include <SQLiteCpp/SQLiteCpp.h>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_support.h"
#include "app/app_info.h"
#include "app/app_settings.h"
#include "app/data/api/dio_client.h"
#include "app/data/database/app_database.h"
#include "app/data/database/schemas.h"
#include "app/repository/config_repository.h"
#include "app/repository/product_repository.h"
#include "app/repository/sync_repository.h"
#include "app/data/api/device_config_source.h"
#include "app/service_registry.h"
#include "app/services/api/sync_api_service.h"
#include "app/services/local/category_local_service.h"
#include "app/services/local/price_type_local_service.h"
#include "app/services/local/product_local_service.h"
#include "app/services/sync/download_page.h"
#include "app/services/sync/post_sync_operations.h"
#include "fake_cloud/fake_cloud_server.h"

namespace {

// Seeds each table once, so a full run over both writes 200,000 rows. It is not a multiple of
// three, which makes the three branches uneven by one product.
constexpr int kProducts = 100000;
// Drives the download, the prebuilt pages and the direct insert alike, so that all of them handle
// the same tables in the same order.
const QStringList kTables{QStringLiteral("products"), QStringLiteral("product_variables")};

class FixedDevice : public DeviceConfigSource {
public:
    explicit FixedDevice(DeviceConfigSnapshot snapshot) : snapshot_(std::move(snapshot)) {}
    DeviceConfigSnapshot deviceConfig() const override { return snapshot_; }

private:
    DeviceConfigSnapshot snapshot_;
};

// One bound value as SQLite takes it.
struct Native {
    // A value starts as null and stays so until a kind is set; of i, d and s only the one matching
    // the kind is meaningful.
    enum Kind { null, integer, real, text } kind = null;
    int64_t i = 0;
    double d = 0;
    std::string s;
};
struct NativeTable {
    std::string insertSql;
    // Each inner row holds one value per column, in the order of the placeholders in insertSql.
    std::vector<std::vector<Native>> rows;
};

// The fake cloud, on a thread of its own, serving the two tables.
struct Cloud {
    QThread thread;
    // Lives on the cloud's thread and serves only as the target for calls that must run there.
    QObject context;
    fake_cloud::FakeCloudServer* server = nullptr;
    // Copies of the seeded rows, kept on the caller's side, so that nativeTables() and
    // pageBodies() never reach into the tenant the server owns.
    std::map<std::string, std::vector<Json>> tables;
    QString baseUrl;
    DeviceConfigSnapshot device;
    // Written on the cloud's thread while the constructor waits, and only read after that, so it
    // needs no lock.
    qint64 pageBytes = 0;

    Cloud() {
        fake_cloud::FakeTenant tenant = fake_cloud::FakeTenant::demo();
        // The demo rows go first, so that the tables hold only the seeded rows and the row counts
        // checked later come out exact.
        tenant.masterTables["products"].clear();
        tenant.masterTables["product_variables"].clear();
        tenant.seedProducts(kProducts);
        // As a shop's catalogue spreads: each product in one of the tenant's
        // three categories, its variable in one of three branches.
        for (Json& product : tenant.masterTables["products"])
            product["category_id"] = 1 + product["id"].get<qint64>() % 3;
        // The remainder of the id picks the branch: id 3 goes to branch 1, id 4 to branch 2, id 5
        // to branch 3.
        for (Json& variable : tenant.masterTables["product_variables"])
            variable["branch_id"] = 1 + variable["id"].get<qint64>() % 3;
        // The variables above refer to branch 3, so a branch with that id is added as a copy of
        // the last one. This needs at least one branch in the tenant. The copy is made before
        // push_back, which may move the vector's elements.
        Json third = tenant.masterTables["branches"].back();
        third["id"] = 3;
        tenant.masterTables["branches"].push_back(third);
        fake_cloud::FakeDevice d;
        d.guid = QStringLiteral("{BENCH}");
        d.id = 1;
        // Comes before the device is copied into the tenant and before its token is read, so that
        // both see whatever connect leaves in d.
        tenant.connect(d);
        tenant.devices.push_back(d);
        device = {tenant.subdomain, d.token, QString::number(d.id)};
        // These copies must be taken here, because the tenant is moved into the server below.
        tables["products"] = tenant.masterTables["products"];
        tables["product_variables"] = tenant.masterTables["product_variables"];
        thread.start();
        // The thread's event loop runs the queued call. Had the context stayed on the calling
        // thread, the blocking call below would wait for itself for ever.
        context.moveToThread(&thread);
        // The call blocks until the lambda has returned, which is why the local tenant can be
        // captured by reference and why baseUrl and pageBytes are set once the constructor ends.
        QMetaObject::invokeMethod(
            &context,
            [this, &tenant] {
                server = new fake_cloud::FakeCloudServer(std::move(tenant));
                // Pages are built before the server starts, with the page size pageBodies() also
                // cuts by, so that building them does not count in the download's time.
                pageBytes = server->prebuildPages(kTables, SyncApiService::kPageLimit);
                server->start();
                baseUrl = server->baseUrl();
            },
            Qt::BlockingQueuedConnection);
    }
    ~Cloud() {
        // The server is deleted on the thread that made it. This has to come before quit(): with
        // the event loop gone, nothing would run the lambda and the blocking call would not
        // return.
        QMetaObject::invokeMethod(
            &context, [this] { delete server; }, Qt::BlockingQueuedConnection);
        thread.quit();
        // Waits for the thread to finish, since destroying a QThread that is still running aborts
        // the program.
        thread.wait();
    }
};

// Made and ended by main, inside the application's lifetime.
Cloud* theCloud = nullptr;
// Does not check the pointer, so it may be called only between main's setting and clearing of
// theCloud; the benchmarks and the reporter's Finalize run inside that span.
Cloud& cloud() {
    return *theCloud;
}

// Gives the column names in the table's own order, or an empty list when the table does not exist.
std::vector<std::string> columnsOf(SQLite::Database& db, const std::string& table) {
    std::vector<std::string> names;
    SQLite::Statement info(db, "PRAGMA table_info(\"" + table + "\")");
    while (info.executeStep()) names.push_back(info.getColumn("name").getString());
    return names;
}

// The served rows as native values in column order, built before timing.
const std::vector<NativeTable>& nativeTables(const QString& schemaFile) {
    // Built on the first call and kept for the rest of the run; a later call gets the same rows
    // whatever file it names. The file supplies only the column names, the rows come from the
    // cloud's copies.
    static const std::vector<NativeTable> out = [&] {
        std::vector<NativeTable> tables;
        SQLite::Database db(schemaFile.toStdString(), SQLite::OPEN_READONLY);
        for (const QString& name : kTables) {
            const std::string table = name.toStdString();
            const std::vector<std::string> columns = columnsOf(db, table);
            NativeTable t;
            std::string names;
            std::string marks;
            for (const std::string& c : columns) {
                // The columns id and name give the list "id", "name" and the marks ?, ?, so names
                // and marks stay in step.
                names += (names.empty() ? "\"" : ", \"") + c + "\"";
                marks += marks.empty() ? "?" : ", ?";
            }
            t.insertSql = "INSERT INTO \"" + table + "\" (" + names + ") VALUES (" + marks + ")";
            for (const Json& row : cloud().tables[table]) {
                std::vector<Native> values;
                // Walks the table's columns rather than the row's keys: a key with no column is
                // dropped, and each row gets exactly as many values as there are marks.
                for (const std::string& c : columns) {
                    Native v;
                    const auto it = row.find(c);
                    // Nothing to do for a missing key or a JSON null, as the value already stands
                    // at null.
                    if (it == row.end() || it->is_null()) {
                    } else if (it->is_boolean()) {
                        // SQLite has no boolean type, so true is stored as 1 and false as 0.
                        v.kind = Native::integer;
                        v.i = it->get<bool>() ? 1 : 0;
                    } else if (it->is_number_integer()) {
                        v.kind = Native::integer;
                        v.i = it->get<int64_t>();
                    } else if (it->is_number_float()) {
                        v.kind = Native::real;
                        v.d = it->get<double>();
                    } else if (it->is_string()) {
                        v.kind = Native::text;
                        v.s = it->get<std::string>();
                    } else {
                        // What is left is an array or an object, stored as its JSON text.
                        v.kind = Native::text;
                        v.s = dumpJson(*it);
                    }
                    values.push_back(std::move(v));
                }
                t.rows.push_back(std::move(values));
            }
            tables.push_back(std::move(t));
        }
        return tables;
    }();
    return out;
}

// Removes an earlier database together with its -wal and -shm companions, since a log left behind
// does not belong to the new file. Opening it through AppDatabase then creates the file; the
// handle is not kept, and callers open the path themselves.
QString freshFile(QTemporaryDir& dir, const QString& name) {
    const QString path = dir.filePath(name);
    QFile::remove(path);
    QFile::remove(path + QStringLiteral("-wal"));
    QFile::remove(path + QStringLiteral("-shm"));
    bench::settle(AppDatabase::openAt(path));
    return path;
}

// The sync repository and its post-sync step share the one ConfigRepository, so both work from the
// same configuration object. Fields not set here keep their defaults.
SyncRepository::Services syncServices(const std::shared_ptr<Database>& db,
                                      const std::shared_ptr<ConfigRepository>& config) {
    SyncRepository::Services services;
    services.db = db;
    services.api = std::make_shared<SyncApiService>(std::make_shared<DioClient>());
    services.config = config;
    services.postSync = std::make_shared<PostSyncOperations>(config);
    return services;
}

void BM_FullDownload(benchmark::State& state) {
    QTemporaryDir dir;
    qint64 rows = 0;
    for (auto _ : state) {
        // Making the file, opening it and loading the configuration stay out of the measured time.
        state.PauseTiming();
        auto db =
            bench::settle(AppDatabase::openAt(freshFile(dir, QStringLiteral("download.db"))));
        auto config = std::make_shared<ConfigRepository>(db);
        bench::settle(config->init());
        SyncRepository repo(syncServices(db, config));
        rows = 0;
        // Adds up the counts reported along the way. It refers to rows, which outlives the
        // download because settle waits for its end.
        MasterDataDownload::OnProgress onProgress = [&rows](int n) { rows += n; };
        state.ResumeTiming();
        bench::settle(repo.fullDownload(kTables, nullptr, onProgress));
        state.PauseTiming();
        // A download that wrote fewer or more than 200,000 rows would make the ratio meaningless,
        // so its run is marked as an error.
        if (rows != 2 * kProducts) state.SkipWithError("not every row was written");
        db.reset();
        // The timer has to be running again before the next pass, which begins by pausing it.
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * 2 * kProducts);
}

void BM_DirectInsert(benchmark::State& state) {
    QTemporaryDir dir;
    // Fetched before the loop, so that turning JSON into native values is not measured.
    const auto& tables = nativeTables(freshFile(dir, QStringLiteral("schema.db")));
    for (auto _ : state) {
        state.PauseTiming();
        const std::string path = freshFile(dir, QStringLiteral("direct.db")).toStdString();
        state.ResumeTiming();
        // Opened without the create flag, as freshFile has already made the file and its tables.
        // Opening is part of the measured time.
        SQLite::Database db(path, SQLite::OPEN_READWRITE);
        // The engine's plain insert: the download writes these tables with
        // their triggers (which drop the kept category counts) set aside.
        sqlite3_db_config(db.getHandle(), SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
        // One transaction covers both tables, which spares a commit per row. It rolls back if an
        // insert throws before the commit.
        SQLite::Transaction transaction(db);
        for (const NativeTable& table : tables) {
            SQLite::Statement insert(db, table.insertSql);
            for (const auto& row : table.rows) {
                // SQLite numbers its parameters from 1, not 0.
                int index = 1;
                for (const Native& v : row) {
                    switch (v.kind) {
                        // Null has to be bound like any other value: reset() keeps earlier
                        // bindings, so a skipped column would repeat the value of the row before.
                        case Native::null: insert.bind(index); break;
                        case Native::integer: insert.bind(index, v.i); break;
                        case Native::real: insert.bind(index, v.d); break;
                        // SQLite reads the string in place, so it must stay unchanged until the
                        // statement is done with it. The rows live in a static vector, which
                        // outlasts the statement.
                        case Native::text: insert.bindNoCopy(index, v.s); break;
                    }
                    ++index;
                }
                insert.exec();
                // A statement that has run must be reset before it can take new values and run
                // again.
                insert.reset();
            }
        }
        // Inside the measured loop, so the cost of writing the transaction out counts.
        transaction.commit();
    }
    state.SetItemsProcessed(state.iterations() * 2 * kProducts);
}

// The page bodies the cloud serves, with the table each belongs to.
struct PageBody {
    std::string table;
    std::string body;
};
// Builds the bodies once and keeps them, so the parsing and the decoding benchmark work on
// identical text.
const std::vector<PageBody>& pageBodies() {
    static const std::vector<PageBody> bodies = [] {
        std::vector<PageBody> out;
        for (const QString& name : kTables) {
            const auto& rows = cloud().tables[name.toStdString()];
            // The <= adds a last empty page when the rows divide evenly. With a limit of 1,000,
            // say, 100,000 rows give starts 0 to 100,000, which is 101 bodies, the last with no
            // items.
            for (std::size_t first = 0; first <= rows.size();
                 first += SyncApiService::kPageLimit) {
                Json items = Json::array();
                for (std::size_t i = first;
                     i < rows.size() && i < first + SyncApiService::kPageLimit; ++i)
                    items.push_back(rows[i]);
                // Items sit under data.items, in the same envelope for both tables.
                out.push_back(
                    {name.toStdString(), dumpJson(Json{{"data", Json{{"items", items}}}})});
            }
        }
        return out;
    }();
    return bodies;
}

// Where the download's time goes: the page bodies parsed into JSON trees
// alone, as every other answer is read.
void BM_ParsePagesOnly(benchmark::State& state) {
    // Taken before the loop, so that building the text is not timed.
    const auto& bodies = pageBodies();
    for (auto _ : state) {
        for (const PageBody& page : bodies)
            benchmark::DoNotOptimize(parseJson(QByteArray::fromStdString(page.body)));
    }
    state.SetItemsProcessed(state.iterations() * 2 * kProducts);
}

// The same bodies read straight into their bound values, as the download
// reads them (on pool threads, beside the writes).
void BM_DecodePagesOnly(benchmark::State& state) {
    QTemporaryDir dir;
    SQLite::Database db(freshFile(dir, QStringLiteral("columns.db")).toStdString(),
                        SQLite::OPEN_READONLY);
    // Column lists are looked up once per table before timing; decodePage then gets the list that
    // belongs to each page.
    std::map<std::string, master_data::PageColumns> columns;
    for (const QString& name : kTables)
        columns.emplace(name.toStdString(), columnsOf(db, name.toStdString()));
    const auto& bodies = pageBodies();
    for (auto _ : state) {
        for (const PageBody& page : bodies)
            benchmark::DoNotOptimize(master_data::decodePage(page.body, columns.at(page.table)));
    }
    state.SetItemsProcessed(state.iterations() * 2 * kProducts);
}

// The demo tenant's cashier, who works in branches 1 and 2.
constexpr qint64 kCashier = 1;
// An odd number, so the median is one of the measured saves.
constexpr int kSaveRuns = 3;

// What the cashier screen's counts stand for, counted by the engine.
const QString kRecountSql = QStringLiteral(
    "SELECT p.category_id, COUNT(DISTINCT v.product_id) AS product_count FROM products p "
    "JOIN product_variables v ON v.product_id = p.id AND v.branch_id = ? "
    "WHERE typeof(p.category_id) = 'integer' GROUP BY p.category_id");

// A row with a null category_id marks a branch as kept, apart from the rows that hold its counts.
// A kept branch is therefore found even if it has no category with products.
std::vector<qint64> keptBranches(const std::shared_ptr<Database>& db) {
    std::vector<qint64> out;
    for (const Json& row : bench::settle(db->query(QStringLiteral(
             "SELECT branch_id FROM category_counts WHERE category_id IS NULL ORDER BY branch_id"))))
        out.push_back(row["branch_id"].get<qint64>());
    return out;
}

// Every branch the file keeps holds what a recount gives.
void checkKeptCounts(const std::shared_ptr<Database>& db) {
    // With no branch kept there is nothing to compare and the check passes.
    for (qint64 branch : keptBranches(db)) {
        // Maps keyed by category make the comparison independent of the order in which rows come
        // back.
        std::map<qint64, qint64> kept;
        // Rows with a count of zero are left out because the recount's GROUP BY gives no row for
        // an empty category; comparing them would report a false difference.
        for (const Json& row : bench::settle(db->query(
                 QStringLiteral("SELECT category_id, product_count FROM category_counts WHERE "
                                "branch_id = ? AND category_id IS NOT NULL AND product_count > 0"),
                 {branch})))
            kept[row["category_id"].get<qint64>()] = row["product_count"].get<qint64>();
        std::map<qint64, qint64> counted;
        for (const Json& row : bench::settle(db->query(kRecountSql, {branch})))
            counted[row["category_id"].get<qint64>()] = row["product_count"].get<qint64>();
        if (kept != counted) throw std::runtime_error("a kept branch's counts are not a recount");
    }
}

// The cashier screen of `branch` as a new run opens it: its categories with
// their counts, then the first page of "All Categories".
double firstCashierScreen(const QString& path, qint64 branch) {
    // Uses a connection of its own, opened before the timer starts, so only the two reads are
    // measured.
    auto db = bench::settle(AppDatabase::openAt(path));
    CategoryLocalService categories(db);
    ProductLocalService products(db);
    QElapsedTimer open;
    open.start();
    const auto counted = bench::settle(categories.getCategoriesWithProductCount(branch));
    // Here -1 asks for all categories and the last two arguments for page 1 of 50 rows.
    const auto page = bench::settle(products.getProductsByCategoryId(-1, QString(), branch, 1, 50));
    const double ms = open.nsecsElapsed() / 1e6;
    qint64 total = 0;
    for (const auto& category : counted) total += category.productCount;
    // Holds for branch 1 only: with ids 1 to 100,000 it gets the multiples of three, which is
    // 33,333, the same as 100,000 / 3 in whole numbers. Branch 2 would have 33,334 and throw.
    if (page.size() != 50 || total != kProducts / 3)
        throw std::runtime_error("the cashier screen read the wrong products");
    return ms;
}

void BM_ProductSave(benchmark::State& state) {
    const char* name = __func__;
    // The checks inside report by throwing, and guarded stands around the whole body, setup
    // included.
    bench::guarded(state, name, [&] {
        QTemporaryDir dir;
        const QString path = freshFile(dir, QStringLiteral("save.db"));
        auto db = bench::settle(AppDatabase::openAt(path));
        auto config = std::make_shared<ConfigRepository>(db);
        bench::settle(config->init());
        auto sync = std::make_shared<SyncRepository>(syncServices(db, config));
        // Takes all tables, not just the two of kTables, because the later steps also need the
        // categories, the branches and the cashier.
        bench::settle(sync->fullDownload(Schemas::downloadOrder(), nullptr, nullptr));
        ConfigModel::Changes signIn;
        signIn.userLoggedInId = kCashier;
        bench::settle(config->update(signIn));
        // Only the sync repository is supplied, so nothing that needs the other three may be
        // called on this object.
        ProductRepository products(nullptr, nullptr, nullptr, sync);
        for (auto _ : state) {
            std::map<int, std::vector<double>> saves;
            std::vector<double> firstScreens;
            // By turns, so that a change of the machine's load meets both.
            for (int run = 0; run < kSaveRuns; ++run) {
                for (const int kept : {0, 3}) {
                    // Each turn starts with no counts at all, so what the turn before kept cannot
                    // carry over.
                    bench::settle(db->execute(QStringLiteral("DELETE FROM category_counts")));
                    CategoryLocalService categories(db);
                    // Asking for a branch's categories with counts is what makes the file keep
                    // them. For kept = 0 the loop does not run; for 3 it covers branches 1 to 3.
                    for (qint64 branch = 1; branch <= kept; ++branch)
                        bench::settle(categories.getCategoriesWithProductCount(branch));
                    // Makes sure the two cases really differ before they are timed.
                    if (keptBranches(db).size() != std::size_t(kept))
                        throw std::runtime_error("the branches were not kept");
                    QElapsedTimer save;
                    save.start();
                    bench::settle(products.syncProductsAfterSave());
                    saves[kept].push_back(save.nsecsElapsed() / 1e6);
                    // Runs after the time is taken, so the recount does not lengthen the save.
                    checkKeptCounts(db);
                    // Tests for fewer, not for a different number, as a save may leave more
                    // branches kept than it found.
                    if (keptBranches(db).size() < std::size_t(kept))
                        throw std::runtime_error("the save forgot a kept branch");
                    // Only after a save that began with nothing kept; in the other case branch 1
                    // was counted beforehand and would not be a first screen.
                    if (kept == 0) firstScreens.push_back(firstCashierScreen(path, 1));
                }
            }
            const double none = bench::spreadOf(saves[0]).median;
            const double three = bench::spreadOf(saves[3]).median;
            // Pages over both tables, counted as pageBodies() cuts them: with a limit of 1,000,
            // say, 2 * (100 + 1) = 202.
            const double pages = 2.0 * (kProducts / SyncApiService::kPageLimit + 1);
            state.counters["none_ms"] = none;
            state.counters["three_kept_ms"] = three;
            state.counters["none_page_ms"] = none / pages;
            state.counters["three_kept_page_ms"] = three / pages;
            // The slowest of the runs is held to the goal, not the median. The list is never
            // empty, as each run adds one screen.
            const double screen = *std::max_element(firstScreens.begin(), firstScreens.end());
            state.counters["first_screen_max_ms"] = screen;
            std::printf("product save: none kept %.0f ms, three kept %.0f ms (%.1f / %.1f ms a "
                        "page); first cashier screen after it %.1f ms at most\n",
                        none, three, none / pages, three / pages, screen);
            // Compares the medians: 1,000 ms with none kept and 1,150 ms with three give 1.15,
            // which meets the goal.
            bench::checkGoal(state, name, "three_kept_over_none", three / none, 1.2);
            bench::checkGoal(state, name, "first_screen_max_ms", screen, 30);
        }
    });
}

// Real time is used because much of the work happens on other threads, which the calling thread's
// CPU time would not show.
BENCHMARK(BM_FullDownload)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DirectInsert)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ParsePagesOnly)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DecodePagesOnly)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
// One iteration is enough, since the function repeats and times the saves itself.
BENCHMARK(BM_ProductSave)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Prints the usual table, then the download time over the direct time.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Collects one time per benchmark under its function name, the key Finalize looks up.
    // Aggregate rows are passed over, and a repeated run replaces the time before it. The times
    // are in each benchmark's own unit, milliseconds for all of them here.
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration)
                times_[run.run_name.function_name] = run.GetAdjustedRealTime();
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        const auto download = times_.find("BM_FullDownload");
        const auto direct = times_.find("BM_DirectInsert");
        const auto parse = times_.find("BM_ParsePagesOnly");
        if (parse != times_.end())
            std::printf("parsing the page bodies alone: %.1f ms\n", parse->second);
        const auto decode = times_.find("BM_DecodePagesOnly");
        if (decode != times_.end())
            std::printf("reading the page bodies into bound values alone: %.1f ms\n",
                        decode->second);
        // A command-line filter may leave out either side; then no ratio is printed and no goal
        // noted. The last test avoids a division by zero.
        if (download == times_.end() || direct == times_.end() || direct->second <= 0) return;
        const double ratio = download->second / direct->second;
        std::printf(
            "full download of %d products + %d variables (%.1f MB of pages): download %.1f ms, "
            "direct insert %.1f ms, ratio %.2f (goal <= 3.00)\n",
            kProducts, kProducts, double(cloud().pageBytes) / 1e6, download->second, direct->second,
            ratio);
        char text[128];
        std::snprintf(text, sizeof text, "full download: ratio %.2f (goal <= 3.00)", ratio);
        // Judges the unrounded ratio, so 3.004 prints as 3.00 and still misses the goal.
        bench::noteGoal(text, ratio <= 3.0);
    }

private:
    std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
    // Results come back through the event loop of the calling thread.
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.info=false\n*.debug=false"));
    benchmark::Initialize(&argc, argv);
    // Leaves on a mistyped option before the costly building of the cloud.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    setAppInfo(AppInfo{QStringLiteral("1.0.0"), QStringLiteral("1")});
    // The fake and its page bodies, built before timing.
    auto made = std::make_unique<Cloud>();
    // Set before any benchmark runs, as they reach the cloud through cloud().
    theCloud = made.get();
    Cloud& c = *made;
    AppSettings::Values values = AppSettings::defaults();
    values.apiBaseUrl = c.baseUrl;
    // The address and the device must be registered before the benchmarks make their clients, so
    // that requests go to the fake cloud with its own token.
    getIt().replaceInstance(std::make_shared<AppSettings>(values));
    getIt().replaceInstance<DeviceConfigSource>(std::make_shared<FixedDevice>(c.device));
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // The registered services are let go while the cloud still stands; the cloud then ends its
    // thread while the application object still exists.
    getIt().reset();
    theCloud = nullptr;
    made.reset();
    // The exit code comes from the goals noted during the run, so it is read last.
    return bench::reportGoals();
}
