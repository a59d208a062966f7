// 1,000 saves of a realistic cashier order (three lines, two payments, a
// customer) into one open session, each one transaction with insert, code and
// session totals, awaited from the caller's thread on a file in a temporary
// folder. Reports the median and the 95th percentile per save.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <algorithm>
#include <vector>

#include "bench_support.h"
#include "app/data/database/app_database.h"
#include "app/models/cashier_invoice_model.h"
#include "app/data/api/device_config_source.h"
#include "app/service_registry.h"
#include "app/services/local/order_local_service.h"
#include "app/services/local/sessions_local_service.h"

namespace {

// Times the write path of the cashier against a fresh database file. The benchmark puts its own
// device configuration into the registry, opens the file, starts a session and hands both to a
// coroutine that saves the orders one after another. Only the save call is timed; building the
// JSON and the session delta stays outside the figure. The durations collect in one vector owned
// by the benchmark, whose p95 decides through the shared goal list whether the program exits with
// 0 or 1.
constexpr int kSaves = 1000;

class BenchDeviceConfig : public DeviceConfigSource {
public:
    DeviceConfigSnapshot deviceConfig() const override {
        return {std::nullopt, std::nullopt, QStringLiteral("7")};
    }
};

// `id` serves as the line's local id and as the variable's id, so lines of one order need
// different ids. `base` replaces the 0 in the retail price entry of the template.
Json line(qint64 id, qint64 quantity, double base) {
    Json variable = Json::parse(
        R"({"product_id":12,"branch_id":1,"name_ar":"متغير","name_en":"Var","is_taxable":true,"tax":15,
            "price_details":[{"tenant_price_type_id":1,"price_type":{"id":1,"key":"retail","is_default":true},"price_with_out_any_tax":0}],
            "min_price_details":{"price_with_out_any_tax":1}})");
    variable["id"] = id;
    variable["price_details"][0]["price_with_out_any_tax"] = base;
    Json product = Json::parse(
        R"({"id":12,"name_ar":"منتج","name_en":"Product","sku":"SKU1","barcode":"6281","is_multivariate":false})");
    return Json{{"localId", id},
                {"productId", 12},
                {"varId", id},
                {"quantity", quantity},
                {"product", product},
                {"variable", variable},
                {"price_type_key", "retail"}};
}

// The method travels as JSON text inside `model`, not as a nested object, while `amount` stays a
// number.
Json payment(const char* key, qint64 id, double amount) {
    const Json method{
        {"id", id}, {"name_ar", "طريقة"}, {"name_en", key}, {"key", key}, {"is_active", true}};
    return Json{{"model", dumpJsonText(method)}, {"amount", amount}};
}

Json orderRow(qint64 sessionId, int number) {
    Json row{{"invoice_number", QString::number(number)},
             {"open_at", "2025-03-05T10:00:00.000"},
             {"created_at", "2025-03-05T10:05:00.000"},
             {"client", R"({"id":3,"name":"Huda","phone":"0551234","type":"individual"})"},
             {"employee",
              R"({"id":9,"name":"Sara","email":"s@x","job_employee_id":1,"type":"cashier"})"},
             {"order_type", nullptr},
             {"discount_type", "percentage"},
             {"discount_value", 5},
             {"creator_employee_id", 9},
             {"branch_id", 1},
             {"session_id", sessionId}};
    // Lines and payments are stored as text, like `client` and `employee` above, so `line` and
    // `payment` results are serialised here.
    row["items"] =
        dumpJsonText(Json::array({line(40, 2, 12.5), line(41, 1, 30), line(42, 3, 4.75)}));
    row["payment_methods"] =
        dumpJsonText(Json::array({payment("cash", 1, 40), payment("card", 2, 32.6)}));
    return row;
}

// The database pointer is taken by value so that the coroutine frame keeps it alive across each
// suspension. `ms` must outlive the coroutine.
QCoro::Task<> saveAll(std::shared_ptr<Database> db, qint64 sessionId, std::vector<double>* ms) {
    OrderLocalService orders(db);
    for (int i = 1; i <= kSaves; ++i) {
        Json row = orderRow(sessionId, i);
        // The model is read from a copy with a placeholder id and code, so the row to be inserted
        // carries neither.
        Json stored = row;
        stored["id"] = 0;
        stored["code"] = "";
        const auto delta = SessionTotalsDelta::forOrder(CashierInvoiceModel::fromJson(stored));
        QElapsedTimer timer;
        timer.start();
        // The row is moved away, which is why each round builds a new one.
        co_await orders.createNewOrder(std::move(row), delta);
        ms->push_back(timer.nsecsElapsed() / 1e6);
    }
}

void BM_CashierOrderSave(benchmark::State& state) {
    getIt().replaceInstance<DeviceConfigSource>(std::make_shared<BenchDeviceConfig>());
    for (auto _ : state) {
        // Declared before `db`, so the folder is removed only after the local database handles are
        // released.
        QTemporaryDir dir;
        auto db = bench::settle(AppDatabase::openAt(dir.filePath("app_database.db")));
        SessionsLocalService sessions(db);
        bench::settle(sessions.startNewSession(1, 9, 100.0));
        std::vector<double> ms;
        ms.reserve(kSaves);
        // Session 1 is the one just started, the first in a new file. `settle` blocks until the
        // coroutine ends, so the pointer to the local vector stays valid.
        bench::settle(saveAll(db, 1, &ms));
        const bench::Spread spread = bench::spreadOf(ms);
        state.counters["median_ms"] = spread.median;
        state.counters["p95_ms"] = spread.p95;
        // Of 1,000 figures the p95 is the 950th in order, so up to 50 saves may take longer than
        // 10 ms without missing the goal.
        bench::checkGoal(state, __func__, "p95_ms", spread.p95, 10);
    }
}

}  // namespace

BENCHMARK(BM_CashierOrderSave)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    // Results come back through the event loop of the calling thread.
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("AppDatabase.info=false"));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return bench::reportGoals();
}
