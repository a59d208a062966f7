// Inserting 100,000 product variables in one transaction: through the
// database worker (rows as ordered_json, statement built from the schema and
// prepared once) against one prepared SQLiteCpp statement bound from native
// values. The worker path should stay within 1.5 times the direct one.
#include <SQLiteCpp/SQLiteCpp.h>
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QCoroTask>
#include <QDir>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench_support.h"
#include "app/data/database/app_database.h"

namespace {

constexpr int kRows = 100000;

struct Variable {
    int64_t id;
    int64_t productId;
    int64_t branchId;
    std::string nameAr;
    std::string nameEn;
    std::string expiryDate;
    double stockQuantity;
    double minSalePrice;
    double purchasePrice;
    int isTaxable;
    int taxInclusive;
    int isTobaccoTaxable;
    double tax;
    double tobaccoTax;
    std::string minPriceDetails;
    std::string priceDetails;
};

std::string breakdown(double base) {
    const double tax = base * 0.15;
    return "{\"price_with_out_any_tax\":" + std::to_string(base) +
           ",\"tobacco_tax\":0.0,\"tax\":" + std::to_string(tax) +
           ",\"total_price\":" + std::to_string(base + tax) + "}";
}

const std::vector<Variable>& variables() {
    static const std::vector<Variable> rows = [] {
        std::vector<Variable> out;
        out.reserve(kRows);
        for (int i = 1; i <= kRows; ++i) {
            const double price = 5.0 + (i % 500) * 0.25;
            out.push_back({i, 1 + i / 3, 1 + i % 4, "منتج رقم " + std::to_string(i),
                           "Product " + std::to_string(i) + " 500 ml",
                           i % 7 == 0 ? "2027-06-30" : "", double(i % 120), price * 0.9,
                           price * 0.7, 1, i % 2, 0, 15.0, 0.0, breakdown(price * 0.9),
                           "{\"default_price\":" + breakdown(price) +
                               ",\"wholesale\":" + breakdown(price * 0.95) +
                               ",\"vip\":" + breakdown(price * 0.9) + "}"});
        }
        return out;
    }();
    return rows;
}

const std::vector<Json>& jsonRows() {
    static const std::vector<Json> rows = [] {
        std::vector<Json> out;
        out.reserve(kRows);
        for (const Variable& v : variables()) {
            Json row = Json::object();
            row["id"] = v.id;
            row["product_id"] = v.productId;
            row["branch_id"] = v.branchId;
            row["name_ar"] = v.nameAr;
            row["name_en"] = v.nameEn;
            row["expiry_date"] = v.expiryDate.empty() ? Json() : Json(v.expiryDate);
            row["stock_quantity"] = v.stockQuantity;
            row["min_sale_price"] = v.minSalePrice;
            row["purchase_price"] = v.purchasePrice;
            row["is_taxable"] = v.isTaxable;
            row["tax_inclusive"] = v.taxInclusive;
            row["is_tobacco_taxable"] = v.isTobaccoTaxable;
            row["tax"] = v.tax;
            row["tobacco_tax"] = v.tobaccoTax;
            row["min_price_details"] = v.minPriceDetails;
            row["price_details"] = v.priceDetails;
            out.push_back(std::move(row));
        }
        return out;
    }();
    return rows;
}

// A fresh file with all 38 tables, as the program makes it.
QString freshFile(QTemporaryDir& dir) {
    const QString path = dir.filePath(QStringLiteral("app_database.db"));
    QFile::remove(path);
    bench::settle(AppDatabase::openAt(path));
    return path;
}

void BM_InsertThroughWorker(benchmark::State& state) {
    const auto& rows = jsonRows();
    QTemporaryDir dir;
    for (auto _ : state) {
        state.PauseTiming();
        const QString path = freshFile(dir);
        auto db = bench::settle(AppDatabase::openAt(path));
        state.ResumeTiming();
        bench::settle(db->transaction([&rows](Tx& tx) {
            for (const Json& row : rows) tx.insert(QStringLiteral("product_variables"), row);
        }));
        state.PauseTiming();
        db.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_InsertDirect(benchmark::State& state) {
    const auto& rows = variables();
    QTemporaryDir dir;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string path = freshFile(dir).toStdString();
        state.ResumeTiming();
        SQLite::Database db(path, SQLite::OPEN_READWRITE);
        SQLite::Transaction transaction(db);
        SQLite::Statement insert(
            db,
            "INSERT INTO product_variables (id, product_id, branch_id, name_ar, name_en, "
            "expiry_date, "
            "stock_quantity, min_sale_price, purchase_price, is_taxable, tax_inclusive, "
            "is_tobacco_taxable, tax, tobacco_tax, min_price_details, price_details) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        for (const Variable& v : rows) {
            insert.bind(1, v.id);
            insert.bind(2, v.productId);
            insert.bind(3, v.branchId);
            insert.bindNoCopy(4, v.nameAr);
            insert.bindNoCopy(5, v.nameEn);
            if (v.expiryDate.empty())
                insert.bind(6);
            else
                insert.bindNoCopy(6, v.expiryDate);
            insert.bind(7, v.stockQuantity);
            insert.bind(8, v.minSalePrice);
            insert.bind(9, v.purchasePrice);
            insert.bind(10, v.isTaxable);
            insert.bind(11, v.taxInclusive);
            insert.bind(12, v.isTobaccoTaxable);
            insert.bind(13, v.tax);
            insert.bind(14, v.tobaccoTax);
            insert.bindNoCopy(15, v.minPriceDetails);
            insert.bindNoCopy(16, v.priceDetails);
            insert.exec();
            insert.reset();
        }
        transaction.commit();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

BENCHMARK(BM_InsertThroughWorker)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_InsertDirect)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

// Prints the usual table, then the worker time over the direct time.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration)
                times_[run.run_name.function_name] = run.GetAdjustedRealTime();
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        const auto worker = times_.find("BM_InsertThroughWorker");
        const auto direct = times_.find("BM_InsertDirect");
        if (worker == times_.end() || direct == times_.end() || direct->second <= 0) return;
        const double ratio = worker->second / direct->second;
        std::printf(
            "insert %d product_variables: worker %.1f ms, direct %.1f ms, ratio %.2f (goal <= "
            "1.50)\n",
            kRows, worker->second, direct->second, ratio);
        char text[128];
        std::snprintf(text, sizeof text, "insert through the worker: ratio %.2f (goal <= 1.50)", ratio);
        bench::noteGoal(text, ratio <= 1.5);
    }

private:
    std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
    // Results come back through the event loop of the calling thread.
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("AppDatabase.info=false"));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // Built before timing so that row making stays out of both figures.
    jsonRows();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return bench::reportGoals();
}
