// Inserting 100,000 product variables in one transaction: through the
// database worker (rows as ordered_json, statement built from the schema and
// prepared once) against one prepared SQLiteCpp statement bound from native
// values, on a connection made as the program makes its own. Both write
// plain rows (the table's triggers dropped), so that the ratio is the
// worker's own cost: the worker path should stay within 1.5 times the
// direct one. The rows with their triggers on are timed apart, per row and
// per kind of change.
#include <SQLiteCpp/SQLiteCpp.h>
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_support.h"
#include "app/data/database/app_database.h"
#include "app/data/database/category_counts.h"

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

// A fresh file whose product variables are plain rows: their triggers are
// gone until the file is opened by the program again.
QString plainRowsFile(QTemporaryDir& dir) {
    const QString path = freshFile(dir);
    SQLite::Database db = openConnection(path.toStdString(), SQLite::OPEN_READWRITE);
    for (const category_counts::Trigger& trigger : category_counts::triggers())
        db.exec(std::string("DROP TRIGGER ") + trigger.name);
    return path;
}

// Opens the plain-rows file without AppDatabase::openAt, which would make
// the triggers again.
std::shared_ptr<Database> openPlain(const QString& path) {
    return bench::settle(Database::open(path));
}

void BM_InsertThroughWorker(benchmark::State& state) {
    const auto& rows = jsonRows();
    QTemporaryDir dir;
    for (auto _ : state) {
        state.PauseTiming();
        auto db = openPlain(plainRowsFile(dir));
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
        const std::string path = plainRowsFile(dir).toStdString();
        state.ResumeTiming();
        SQLite::Database db =
            openConnection(path, SQLite::OPEN_READWRITE | SQLite::OPEN_NOMUTEX);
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

// Rows written through the worker with their triggers on, in a file that
// keeps the counts of four branches (so that every row changes them): each
// kind of change to the products and their variables in one transaction of
// its own, timed per row against a goal in microseconds. Each trigger needs
// a temporary table at every row: kept in a file, the engine would open and
// remove one per row (about 2 ms a row). A move is a row counted out and
// in again; measured at a machine load of 34: 110 to 140 us a row inserted
// or deleted, 260 to 470 moved.
constexpr int kTriggeredProducts = 10000;
constexpr int kBranches = 4;
constexpr int kTriggeredVariables = 2 * kTriggeredProducts;
constexpr int kCategories = 30;

struct TriggeredChange {
    const char* name;
    int rows;
    double goalUsPerRow;
    std::function<void(Tx&)> write;
};

std::vector<TriggeredChange> triggeredChanges() {
    const auto each = [](int rows, QString sql, std::function<Params(int)> params) {
        return [rows, sql, params](Tx& tx) {
            for (int i = 1; i <= rows; ++i) tx.execute(sql, params(i));
        };
    };
    return {
        {"products_insert", kTriggeredProducts, 250,
         each(kTriggeredProducts,
              QStringLiteral("INSERT INTO products (id, name_ar, name_en, barcode, category_id, "
                             "unit_measure_id) VALUES (?, 'منتج', 'Product', ?, ?, 1)"),
              [](int i) { return Params{i, "62" + std::to_string(i), 1 + i % kCategories}; })},
        {"variables_insert", kTriggeredVariables, 250,
         each(kTriggeredVariables,
              QStringLiteral("INSERT INTO product_variables (id, product_id, branch_id, name_ar, "
                             "name_en) VALUES (?, ?, ?, 'حجم', 'Size')"),
              [](int i) { return Params{i, 1 + (i - 1) / 2, 1 + i % kBranches}; })},
        {"products_update", kTriggeredProducts, 600,
         each(kTriggeredProducts,
              QStringLiteral("UPDATE products SET category_id = 1 + category_id % ? WHERE id = ?"),
              [](int i) { return Params{kCategories, i}; })},
        {"variables_update", kTriggeredVariables, 600,
         each(kTriggeredVariables,
              QStringLiteral("UPDATE product_variables SET branch_id = 1 + branch_id % ? WHERE id = ?"),
              [](int i) { return Params{kBranches, i}; })},
        {"variables_delete", kTriggeredVariables, 250,
         each(kTriggeredVariables, QStringLiteral("DELETE FROM product_variables WHERE id = ?"),
              [](int i) { return Params{i}; })},
        {"products_delete", kTriggeredProducts, 250,
         each(kTriggeredProducts, QStringLiteral("DELETE FROM products WHERE id = ?"),
              [](int i) { return Params{i}; })},
    };
}

void BM_RowsWithTriggers(benchmark::State& state) {
    const char* name = __func__;
    bench::guarded(state, name, [&] {
        QTemporaryDir dir;
        for (auto _ : state) {
            state.PauseTiming();
            auto db = bench::settle(AppDatabase::openAt(freshFile(dir)));
            bench::settle(db->transaction([](Tx& tx) {
                std::vector<qint64> branches;
                for (qint64 b = 1; b <= kBranches; ++b) branches.push_back(b);
                category_counts::keepCounted(tx, branches);
            }));
            state.ResumeTiming();
            for (const TriggeredChange& change : triggeredChanges()) {
                QElapsedTimer timer;
                timer.start();
                bench::settle(db->transaction(change.write));
                const double usPerRow = timer.nsecsElapsed() / 1e3 / change.rows;
                state.counters[std::string(change.name) + "_us"] = usPerRow;
                bench::checkGoal(state, name, std::string(change.name) + "_us_per_row", usPerRow,
                                 change.goalUsPerRow);
            }
            // The kept counts must have followed every row: no product is
            // left in a category.
            const Rows left = bench::settle(db->query(QStringLiteral(
                "SELECT count(*) AS n FROM category_counts WHERE category_id IS NOT NULL AND "
                "product_count <> 0")));
            if (left.at(0)["n"].get<qint64>() != 0)
                throw std::runtime_error("the kept counts did not follow the rows written");
        }
    });
}

BENCHMARK(BM_RowsWithTriggers)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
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
