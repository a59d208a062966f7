// The main device's LAN server on loopback under four waiter devices, each
// taking its own tables through the whole road of a table order (save, send
// to the kitchen, kitchen list, preparing, table overview, the table's order,
// paid) over signed requests, one connection each as the clients make them.
// Run once on a fresh file and once on a file holding 30,000 older paid
// orders; reports the median and the 99th percentile per request. Goal: the
// p99 with the older orders at most twice the p99 without. A third run drops
// the table-order indexes after the open, for the figures without them.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "bench_support.h"
#include "app/app_settings.h"
#include "app/data/database/app_database.h"
#include "app/repository/config_repository.h"
#include "app/service_registry.h"
#include "app/services/local/employee_local_service.h"
#include "app/services/local/product_local_service.h"
#include "app/services/local/sessions_local_service.h"
#include "app/services/local/table_orders_local_service.h"
#include "app/services/local/tables_local_service.h"
#include "app/services/local_server/lan_auth.h"
#include "app/services/local_server/local_address_provider.h"
#include "app/services/local_server/local_server.h"
#include "support/lan_seed.h"

namespace {

// Four waiters with three tables each take ids 101 to 112. A round makes seven requests, so a run
// makes 4 * 150 * 7 = 4200.
constexpr int kWaiters = 4;
constexpr int kTablesPerWaiter = 3;
constexpr int kRoundsPerWaiter = 150;
constexpr qint64 kFirstTable = 101;

// Gives fixed answers in place of the machine's own addresses, so that a run does not depend on
// the network it is on.
class NoAddress : public LocalAddressProvider {
public:
    std::optional<QString> ipv4() override { return QStringLiteral("127.0.0.1"); }
    std::optional<QString> wifiIpv6() override { return std::nullopt; }
};

// Twelve more active tables of branch 1 for the waiters, and `older` paid
// orders of earlier months spread over every table, each with the lines of
// a real four-line order.
void seed(Tx& tx, int older) {
    test::seedLanFixture(tx);
    for (qint64 id = kFirstTable; id < kFirstTable + kWaiters * kTablesPerWaiter; ++id)
        tx.execute(
            "INSERT INTO tables (id, name_ar, name_en, branch_id, is_active, capacity) "
            "VALUES (?, ?, ?, 1, 1, 4)",
            {id, QStringLiteral("ط%1").arg(id), QStringLiteral("T%1").arg(id)});
    // Needed for a fresh file: the recursive query yields its row 0 before it tests the limit, so
    // a count of 0 would still insert one order.
    if (older == 0) return;
    // The remainder of i by 14 picks the table: 0 gives table 4, 1 gives table 7, and 2 to 13 give
    // 101 to 112. For i = 301 the remainder is 7, so table 106; the order is created two days
    // before 2026-02-28 plus 301 seconds, at 00:05:01 on 26 February, and updated 900 seconds
    // later. The items are only a placeholder until BM_LanTableOrderRoad copies real lines in.
    tx.execute(
        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < ?) "
        "INSERT INTO table_orders (table_id, session_id, branch_id, waiter_employee_id, items, "
        "status, total, created_at, updated_at) "
        "SELECT CASE i % 14 WHEN 0 THEN 4 WHEN 1 THEN 7 ELSE ? + i % 14 - 2 END, 1, 1, 2, ?, "
        "'paid', 100, strftime('%Y-%m-%dT%H:%M:%f', '2026-02-28', '-' || (1 + i % 300) || ' "
        "days', '+' || (i % 50000) || ' seconds'), strftime('%Y-%m-%dT%H:%M:%f', '2026-02-28', "
        "'-' || (1 + i % 300) || ' days', '+' || (i % 50000 + 900) || ' seconds') FROM n",
        {older, kFirstTable, QString()});
}

// One request on its own connection from a client thread; the status, or 0
// when no answer came.
int exchange(quint16 port, const QByteArray& method, const QByteArray& path,
             const QByteArray& body, QByteArray* answerBody) {
    // Signed anew for each request, with the current time, over the same method, path and body
    // that are sent below. Whatever changes one of them must do so before this line.
    const auto h = LanAuth::sign(method, path, body, 2, test::kLanDigest2,
                                 QDateTime::currentDateTime());
    QByteArray request = method + ' ' + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" +
                         "X-Tovan-Employee: " + h.employee + "\r\nX-Tovan-Timestamp: " +
                         h.timestamp + "\r\nX-Tovan-Nonce: " + h.nonce +
                         "\r\nX-Tovan-Signature: " + h.signature + "\r\n";
    if (method != "GET") request += "Content-Type: application/json\r\n";
    request += "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
    QTcpSocket socket;
    socket.connectToHost(QHostAddress(QHostAddress::LocalHost), port);
    // The blocking waits let a client thread do without an event loop of its own.
    if (!socket.waitForConnected(5000)) return 0;
    socket.write(request);
    QByteArray in;
    // Reads until the server closes the connection or ten seconds pass without data. The answer's
    // length is not looked at, so a connection left open would add those ten seconds to the
    // measured time. The read after the loop takes what arrived together with the close.
    while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(10000))
        in += socket.readAll();
    in += socket.readAll();
    // Without a whole header block there is no status to trust, so a cut answer counts as none.
    const qsizetype end = in.indexOf("\r\n\r\n");
    if (end < 0 || !in.startsWith("HTTP/1.1 ")) return 0;
    if (answerBody) *answerBody = in.mid(end + 4);
    // "HTTP/1.1 " is nine characters long, so the three after it are the status: "HTTP/1.1 200 OK"
    // gives 200.
    return in.mid(9, 3).toInt();
}

// The quantity serves as the localId too, so lines of one order need different quantities to stay
// apart.
QByteArray lineJson(qint64 quantity) {
    // The main device prices the line from its own catalogue; the peer's
    // product and variable only need to read.
    const Json variable{{"id", 10},
                        {"product_id", 1},
                        {"branch_id", 1},
                        {"name_ar", "كبير"},
                        {"name_en", "Large"},
                        {"price_details", parseJson(test::retailPriceDetails(25).toUtf8())}};
    const Json product{{"id", 1}, {"name_ar", "قهوة"}, {"name_en", "Coffee"}};
    return QByteArray::fromStdString(dumpJson(Json{{"localId", quantity},
                                                   {"productId", 1},
                                                   {"varId", 10},
                                                   {"quantity", quantity},
                                                   {"product", product},
                                                   {"variable", variable},
                                                   {"price_type_key", "retail"}}));
}

// Shared by all waiter threads: ms is written under the lock, while failures is atomic and needs
// none. The benchmark reads both only after joining the threads.
struct Timings {
    std::mutex lock;
    std::vector<double> ms;
    std::atomic<int> failures{0};
};

// The body of one client thread. It gathers its times in a vector of its own and adds them to the
// shared one once at the end, so that waiters do not hold each other up on the lock between
// requests.
void waiter(quint16 port, int index, Timings* timings) {
    const QByteArray order = "{\"waiter_employee_id\":2,\"items\":[" + lineJson(1) + ',' +
                             lineJson(2) + ',' + lineJson(3) + "]}";
    std::vector<double> mine;
    for (int round = 0; round < kRoundsPerWaiter; ++round) {
        // Each waiter goes round its own three tables, so no two share an order: index 2 in round
        // 4 takes 101 + 6 + 1 = 108.
        const qint64 table = kFirstTable + index * kTablesPerWaiter + round % kTablesPerWaiter;
        const QByteArray base = "/local/tables/" + QByteArray::number(table) + "/order";
        QByteArray saved;
        // The time covers signing, connecting and reading the answer. A request that fails is
        // counted, and its time is kept among the others.
        const auto timed = [&](const QByteArray& method, const QByteArray& path,
                               const QByteArray& body, QByteArray* answer = nullptr) {
            QElapsedTimer timer;
            timer.start();
            const int status = exchange(port, method, path, body, answer);
            mine.push_back(timer.nsecsElapsed() / 1e6);
            if (status != 200) ++timings->failures;
        };
        timed("POST", base, order, &saved);
        qint64 orderId = 0;
        // An answer that is missing or not readable leaves the id at 0 and the round goes on. An
        // exception that left the thread's function would end the whole program.
        try {
            orderId = parseJson(saved).value("id", qint64(0));
        } catch (...) {
        }
        timed("POST", base + "/send-kitchen", {});
        timed("GET", "/local/kitchen/orders", {});
        timed("PATCH", base + "/status",
              "{\"status\":\"preparing\",\"order_id\":" + QByteArray::number(orderId) + '}');
        timed("GET", "/local/tables", {});
        timed("GET", base, {});
        // Pays the order before the same table has its next turn, three rounds later.
        timed("PATCH", base + "/status", R"({"status":"paid"})");
    }
    std::lock_guard guard(timings->lock);
    timings->ms.insert(timings->ms.end(), mine.begin(), mine.end());
}

// Starts from an empty registry, since every run has its own database. The factories hold the
// database by shared pointer, so it can stay open until the registry is reset after the run.
void registerServices(std::shared_ptr<Database> db) {
    auto& r = getIt();
    r.reset();
    r.registerSingleton<Database>([db] { return db; });
    r.registerSingleton<ConfigRepository>([db] { return std::make_shared<ConfigRepository>(db); });
    r.registerSingleton<ConfigSource>([] { return find<ConfigRepository>(); });
    AppSettings::Values values = AppSettings::defaults();
    values.lanBindAddress = QStringLiteral("127.0.0.1");
    // Port 0 lets the system choose a free port; the benchmark asks LocalServer::port() for the
    // real one once the server is open.
    values.lanPort = 0;
    r.registerSingleton<AppSettings>([values] { return std::make_shared<AppSettings>(values); });
    r.registerSingleton<LocalAddressProvider>([] { return std::make_shared<NoAddress>(); });
    r.registerSingleton<EmployeeLocalService>(
        [db] { return std::make_shared<EmployeeLocalService>(db); });
    r.registerSingleton<SessionsLocalService>(
        [db] { return std::make_shared<SessionsLocalService>(db); });
    r.registerSingleton<TablesLocalService>(
        [db] { return std::make_shared<TablesLocalService>(db); });
    r.registerSingleton<TableOrdersLocalService>([&r, db] {
        return std::make_shared<TableOrdersLocalService>(db, r.get<TablesLocalService>());
    });
    r.registerSingleton<ProductLocalService>(
        [db] { return std::make_shared<ProductLocalService>(db); });
}

// Prepares a file and a server with the clock paused, then times the four waiters together. The
// server lives on this thread, so every wait for a client has to keep the event loop running; the
// clients block and therefore need threads of their own.
void BM_LanTableOrderRoad(benchmark::State& state) {
    const int older = int(state.range(0));
    const bool indexes = state.range(1) != 0;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("app_database.db"));
        auto db = QCoro::waitFor(AppDatabase::openAt(path));
        QCoro::waitFor(db->transaction([older](Tx& tx) { seed(tx, older); }));
        if (!indexes) {
            QCoro::waitFor(db->execute(QStringLiteral("DROP INDEX idx_table_orders_active")));
            QCoro::waitFor(db->execute(QStringLiteral("DROP INDEX idx_table_orders_branch_status")));
        }
        // The older orders need a real order's lines: the first save gives
        // them, copied into every older row.
        registerServices(db);
        // The order matters here: the services are registered, the settings loaded, the device
        // given the main role, and only then is the server opened.
        QCoro::waitFor(config()->init());
        LocalConnectionModel::Changes changes;
        changes.enabled = true;
        changes.role = LocalDeviceRole::main;
        QCoro::waitFor(config()->updateLocalConnection(changes));
        QCoro::waitFor(LocalServer::open(QStringLiteral("Bench")));
        const quint16 port = LocalServer::port();
        if (older > 0) {
            std::atomic<bool> done{false};
            QByteArray answer;
            // Run on this thread, the blocking client would stop the loop that has to answer it,
            // and both would wait until the timeout.
            std::thread first([&] {
                const QByteArray body = "{\"waiter_employee_id\":2,\"items\":[" + lineJson(1) +
                                        ',' + lineJson(2) + ',' + lineJson(3) + ',' +
                                        lineJson(4) + "]}";
                exchange(port, "POST", "/local/tables/4/order", body, &answer);
                exchange(port, "PATCH", "/local/tables/4/order/status", R"({"status":"paid"})",
                         nullptr);
                done = true;
            });
            while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            first.join();
            // The order just saved has the highest id, because the older ones were inserted during
            // seeding, so the subquery finds its four lines. It was paid as well, and simply gets
            // its own lines back.
            QCoro::waitFor(db->execute(
                QStringLiteral("UPDATE table_orders SET items = (SELECT items FROM table_orders "
                               "ORDER BY id DESC LIMIT 1) WHERE status = 'paid'")));
        }
        const Rows count = QCoro::waitFor(db->query(QStringLiteral(
            "SELECT COUNT(*) AS n, COALESCE(SUM(LENGTH(items)), 0) AS bytes FROM table_orders")));
        // Counted before the waiters start, so their orders are not in the figure.
        state.counters["older_orders"] = double(count[0]["n"].get<qint64>());
        state.counters["file_MB"] = double(QFileInfo(path).size()) / (1024 * 1024);
        state.ResumeTiming();

        Timings timings;
        std::atomic<int> finished{0};
        std::vector<std::thread> waiters;
        // The index is captured by value: the loop goes on changing i while the threads start.
        for (int i = 0; i < kWaiters; ++i)
            waiters.emplace_back([&, i] {
                waiter(port, i, &timings);
                ++finished;
            });
        while (finished < kWaiters) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        for (auto& t : waiters) t.join();

        state.PauseTiming();
        // The server closes first, while the services are still registered.
        QCoro::waitFor(LocalServer::close());
        getIt().reset();
        std::vector<double>& ms = timings.ms;
        std::sort(ms.begin(), ms.end());
        state.counters["requests"] = double(ms.size());
        state.counters["failures"] = timings.failures.load();
        state.counters["p50_ms"] = ms[ms.size() / 2];
        // With 4200 sorted times this is index 4158, which leaves 41 slower requests above it. The
        // list cannot be empty, since failed requests are timed too.
        const double p99 = ms[static_cast<size_t>(ms.size() * 0.99)];
        state.counters["p99_ms"] = p99;
        state.counters["max_ms"] = ms.back();
        // The runs go in their listed order: the fresh file's first.
        static double freshP99 = 0;
        // The static value outlives this call, so that the later run with older orders can be held
        // against it.
        if (indexes && older == 0) freshP99 = p99;
        // The run without indexes is never judged. When a filter leaves out the fresh run,
        // freshP99 stays 0 and no goal is noted, which also avoids dividing by zero.
        if (indexes && older > 0 && freshP99 > 0) {
            char text[160];
            std::snprintf(text, sizeof text,
                          "BM_LanTableOrderRoad: p99 %.2f ms with %d older orders, %.2f ms without, "
                          "ratio %.2f (goal <= 2.00)",
                          p99, older, freshP99, p99 / freshP99);
            bench::noteGoal(text, p99 <= 2 * freshP99);
        }
        state.ResumeTiming();
    }
}

}  // namespace

// One iteration is enough, as it already holds thousands of requests; the figures that matter are
// the counters, not the iteration's time.
BENCHMARK(BM_LanTableOrderRoad)
    ->ArgNames({"older", "indexes"})
    ->Args({0, 1})
    ->Args({30000, 1})
    ->Args({30000, 0})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

int main(int argc, char** argv) {
    // Database results and the server's sockets run on this thread's loop.
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(
        QStringLiteral("AppDatabase.info=false\nLocalServer.info=false\nLocalServer.debug=false"));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // The usual reporter will do: the goal compares two runs, so the benchmark notes it itself and
    // bench::reportGoals picks it up below.
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return bench::reportGoals();
}
