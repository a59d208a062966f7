// The support copy of the year file beside a till that goes on selling: an
// order is saved on the program's worker every 20 ms for as long as the copy
// runs. Reported: each save's time (median, p95, slowest), the same selling
// with no copy beside it just before, the copy's time and size. The goals
// compare the two in the same run, so a slower disk or a busier machine
// moves both: the p95 beside the copy at most three times the p95 alone, and
// no sale above 100 ms. The program fails when a goal is missed.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QThread>
#include <algorithm>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/data/api/device_config_source.h"
#include "app/data/database/app_database.h"
#include "app/models/cashier_invoice_model.h"
#include "app/models/session_model.h"
#include "app/service_registry.h"
#include "app/services/local/order_local_service.h"
#include "bench_support.h"

#include "year_file.h"

namespace {

using namespace benchyear;

constexpr double kSaleP95RatioGoal = 3;
constexpr double kSaleMaxGoalMs = 100;
constexpr int kSaleEveryMs = 20;
constexpr int kSalesAlone = 100;

class BenchCopyDevice : public DeviceConfigSource {
public:
    DeviceConfigSnapshot deviceConfig() const override {
        return {std::nullopt, std::nullopt, QStringLiteral("7")};
    }
};

struct Till {
    std::shared_ptr<Database> db;
    qint64 session = 0;
    qint64 branch = 0;
};

// Saves one order every 20 ms while `goOn` says so; gives each save's time
// and prints the slow ones with when they came.
std::vector<double> sell(const Till& till, const char* while_, const std::function<bool(int)>& goOn) {
    OrderLocalService orders(till.db);
    std::vector<double> saves;
    QElapsedTimer since;
    since.start();
    for (int i = 0; goOn(i); ++i) {
        Json row = yearOrder(kYear, kYear.orders, till.session, till.branch);
        row.erase("remote_id");
        Json stored = row;
        stored["id"] = 0;
        const auto delta = SessionTotalsDelta::forOrder(CashierInvoiceModel::fromJson(stored));
        const qint64 at = since.elapsed();
        QElapsedTimer save;
        save.start();
        bench::settle(orders.createNewOrder(std::move(row), delta));
        saves.push_back(save.nsecsElapsed() / 1e6);
        if (saves.back() > kSaleMaxGoalMs)
            std::fprintf(stderr, "bench: %s: save %d at %lld ms took %.1f ms\n", while_, i,
                         static_cast<long long>(at), saves.back());
        QThread::msleep(kSaleEveryMs);
    }
    return saves;
}

// Parameters rather than a lambda's captures: the coroutine outlives the
// expression that starts it.
QCoro::Task<> copySupportFile(std::shared_ptr<Database> db, std::optional<BackupFile>* copy,
                              std::exception_ptr* failure, bool* done) {
    try {
        *copy = co_await AppDatabase::exportBackupFile(db, db->path());
    } catch (...) {
        *failure = std::current_exception();
    }
    *done = true;
}

double slowestOf(const std::vector<double>& ms) {
    return ms.empty() ? 0 : *std::max_element(ms.begin(), ms.end());
}

void BM_SupportCopyBesideSales(benchmark::State& state) {
    getIt().replaceInstance<DeviceConfigSource>(std::make_shared<BenchCopyDevice>());
    const char* name = __func__;
    bench::guarded(state, name, [&] {
        Till till;
        till.db = bench::settle(AppDatabase::openAt(filledFile(kYear)));
        till.session = kYear.sessions();
        till.branch = 1 + till.session % 2;
        const Rows sessionBefore = bench::settle(
            till.db->query(QStringLiteral("SELECT * FROM sessions WHERE id = ?"), {till.session}));
        for (auto _ : state) {
            // What the disk and the machine give with no copy beside.
            const std::vector<double> alone = sell(till, "no copy", [](int i) { return i < kSalesAlone; });

            bool done = false;
            std::optional<BackupFile> copy;
            std::exception_ptr failure;
            QElapsedTimer copyTimer;
            copyTimer.start();
            QCoro::Task<> copying = copySupportFile(till.db, &copy, &failure, &done);
            const std::vector<double> saves = sell(till, "copy", [&done](int) { return !done; });
            const double copyMs = copyTimer.nsecsElapsed() / 1e6;
            bench::settle(std::move(copying));

            bench::settle(till.db->execute(QStringLiteral("DELETE FROM cashier_invoices WHERE id > ?"),
                                           {kYear.orders}));
            bench::settle(till.db->execute(QStringLiteral("DELETE FROM sessions WHERE id = ?"),
                                           {till.session}));
            bench::settle(till.db->insert(QStringLiteral("sessions"), sessionBefore.front()));
            if (failure) std::rethrow_exception(failure);

            const bench::Spread spread = bench::spreadOf(saves);
            const bench::Spread aloneSpread = bench::spreadOf(alone);
            const double slowest = slowestOf(saves);
            const double ratio = aloneSpread.p95 > 0 ? spread.p95 / aloneSpread.p95 : 0;
            state.counters["copy_ms"] = copyMs;
            state.counters["copy_mb"] = QFileInfo(copy->path()).size() / 1e6;
            state.counters["live_mb"] = QFileInfo(till.db->path()).size() / 1e6;
            state.counters["alone_median_ms"] = aloneSpread.median;
            state.counters["alone_p95_ms"] = aloneSpread.p95;
            state.counters["alone_max_ms"] = slowestOf(alone);
            state.counters["sales_during_copy"] = double(saves.size());
            state.counters["sale_median_ms"] = spread.median;
            state.counters["sale_p95_ms"] = spread.p95;
            state.counters["sale_max_ms"] = slowest;
            state.counters["sale_p95_ratio"] = ratio;
            std::fprintf(stderr,
                         "bench: support copy %.0f ms, %zu sales beside it: median %.2f ms, "
                         "p95 %.2f ms (%.2f times the %.2f ms alone, goal %.0f), max %.2f ms "
                         "(goal %.0f)\n",
                         copyMs, saves.size(), spread.median, spread.p95, ratio, aloneSpread.p95,
                         kSaleP95RatioGoal, slowest, kSaleMaxGoalMs);
            copy.reset();
            // A copy that ends before a second sale measures nothing.
            if (saves.size() < 2) throw std::runtime_error("the copy ended before the sales began");
            bench::checkGoal(state, name, "sale_p95_ratio", ratio, kSaleP95RatioGoal);
            bench::checkGoal(state, name, "sale_max_ms", slowest, kSaleMaxGoalMs);
        }
    });
}

}  // namespace

BENCHMARK(BM_SupportCopyBesideSales)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    // Results come back through the event loop of the calling thread.
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.info=false\n*.debug=false"));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    try {
        filledFile(kYear);  // filled (once) before timing
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench: cannot prepare the year file: %s\n", e.what());
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return bench::reportGoals();
}
