// Product look-ups of the point of sale and the products list over a large
// catalogue: 100,000 products in 40 categories, 200,000 variables in two
// branches. Each benchmark runs at least 200 queries with varied texts
// through the service, awaited from this thread, and reports the median and
// the 95th percentile per query.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <algorithm>
#include <memory>
#include <vector>

#include "bench_support.h"
#include "app/data/database/app_database.h"
#include "app/services/local/product_local_service.h"
#include "app/services/local/product_search_index.h"

namespace {

// Measures searches through the product service against one shared, generated database. `main`
// fills it before the benchmarks start, and each benchmark then takes the same service or
// connection from `catalogue()`. The three look-up benchmarks pass a lambda to `measure`, which
// times it query by query and checks the p95 against 50 ms. The index benchmark has its own loop,
// because it must write to the products before each timed search, and it sets no goal. Query texts
// are computed from the loop counter, so every run asks the same ones.
constexpr int kProducts = 100000;
constexpr int kQueries = 200;

// Pads the id to 11 digits after the prefix 62, giving 13 digits: id 42 becomes 6200000000042.
QString barcodeOf(int id) {
    return QStringLiteral("62%1").arg(id, 11, 10, QLatin1Char('0'));
}

// The service works on `db`, whose file lies in `dir`, so the three are kept together for as long
// as queries run.
struct Catalogue {
    QTemporaryDir dir;
    std::shared_ptr<Database> db;
    std::shared_ptr<ProductLocalService> service;
};

// The first call builds the data and later calls return the same object. It is held by pointer and
// never replaced, so the reference stays valid for the whole run.
Catalogue& catalogue() {
    static Catalogue* c = [] {
        auto* made = new Catalogue;
        made->db = bench::settle(
            AppDatabase::openAt(made->dir.filePath(QStringLiteral("app_database.db"))));
        // One transaction covers all 300,040 inserts, which spares a commit per row.
        bench::settle(made->db->transaction([](Tx& tx) {
            for (int c = 1; c <= 40; ++c)
                tx.execute(
                    QStringLiteral("INSERT INTO categories (id, name_ar, name_en, sort) "
                                   "VALUES (?, ?, ?, ?)"),
                    {c, QStringLiteral("فئة %1").arg(c), QStringLiteral("Category %1").arg(c), c});
            const QString details = QStringLiteral(
                "[{\"tenant_price_type_id\":1,\"price_with_out_any_tax\":12.5,"
                "\"price_type\":{\"id\":1,\"key\":\"retail\",\"is_default\":1}},"
                "{\"tenant_price_type_id\":2,\"price_with_out_any_tax\":11.0,"
                "\"price_type\":{\"id\":2,\"key\":\"wholesale\",\"is_default\":0}}]");
            // The category is 1 + i % 40: product 39 goes to category 40 and product 40 to
            // category 1, which gives 2,500 products in each.
            for (int i = 1; i <= kProducts; ++i) {
                tx.execute(
                    QStringLiteral("INSERT INTO products (id, name_ar, name_en, sku, barcode, "
                                   "category_id, unit_measure_id) VALUES (?, ?, ?, ?, ?, ?, 1)"),
                    {i, QStringLiteral("منتج رقم %1").arg(i),
                     QStringLiteral("Product %1 500 ml").arg(i), QStringLiteral("SKU-%1").arg(i),
                     barcodeOf(i), 1 + i % 40});
                // Each product gets one variable per branch, both with the same price text. The
                // bar-code check relies on this.
                for (int branch = 1; branch <= 2; ++branch)
                    tx.execute(
                        QStringLiteral("INSERT INTO product_variables (product_id, branch_id, "
                                       "name_ar, name_en, price_details) VALUES (?, ?, ?, ?, ?)"),
                        {i, branch, QStringLiteral("حجم"), QStringLiteral("Size"), details});
            }
        }));
        made->service = std::make_shared<ProductLocalService>(made->db);
        return made;
    }();
    return *c;
}

// Runs `query(i)` kQueries times and reports the median and p95 in ms.
template <typename Query>
void measure(benchmark::State& state, const char* name, Query query) {
    // The timer spans the whole lambda, including building the text and checking the result.
    for (auto _ : state) {
        std::vector<double> ms;
        ms.reserve(kQueries);
        for (int i = 0; i < kQueries; ++i) {
            QElapsedTimer timer;
            timer.start();
            query(i);
            ms.push_back(timer.nsecsElapsed() / 1e6);
        }
        const bench::Spread spread = bench::spreadOf(ms);
        state.counters["median_ms"] = spread.median;
        state.counters["p95_ms"] = spread.p95;
        // With 200 figures the p95 is the 190th in order, so ten slower queries are tolerated. A
        // single slow one, such as a first search that has to build the index, does not decide the
        // result.
        bench::checkGoal(state, name, "p95_ms", spread.p95, 50);
    }
}

void BM_BarcodeLookup(benchmark::State& state) {
    auto service = catalogue().service;
    measure(state, __func__, [&](int i) {
        // 7919 shares no factor with 100,000, so the 200 ids all differ and are spread over the
        // catalogue: i = 0 gives 1, i = 1 gives 7920, i = 13 gives 2948.
        const int id = 1 + (i * 7919) % kProducts;
        // Categories run from 1 to 40, so -1 names none of them; a hit is still expected, so the
        // search is not tied to a category.
        auto page = bench::settle(service->getProductsByCategoryId(-1, barcodeOf(id), 1, 1, 50));
        // The product has two variables, one per branch, so finding exactly one also shows that
        // the result keeps to one branch.
        if (page.size() != 1 || page[0].vars.size() != 1) state.SkipWithError("wrong product");
    });
}

void BM_PointOfSaleNameSearch(benchmark::State& state) {
    auto service = catalogue().service;
    measure(state, __func__, [&](int i) {
        // Odd rounds search the English name and even ones the Arabic: i = 1 gives "Product 132",
        // i = 2 gives the number 75. Longer numbers contain these texts too, such as "Product 1320
        // 500 ml".
        const QString text = i % 2 ? QStringLiteral("Product %1").arg(1 + (i * 131) % 9999)
                                   : QStringLiteral("رقم %1").arg(1 + (i * 37) % 999);
        benchmark::DoNotOptimize(
            bench::settle(service->getProductsByCategoryId(-1, text, 1, 1, 50)));
    });
}

void BM_ProductsListSearch(benchmark::State& state) {
    auto service = catalogue().service;
    measure(state, __func__, [&](int i) {
        QString text;
        switch (i % 3) {
            case 0: text = QStringLiteral("SKU-%1").arg(1 + (i * 53) % 9999); break;
            // Cuts seven digits out of the middle, so neither the start nor the end of the bar
            // code is given. For i = 1, 6200000007920 yields 0000079, which the codes of products
            // 7900 to 7999 all contain.
            case 1: text = barcodeOf(1 + (i * 7919) % kProducts).mid(4, 7); break;
            default: text = QStringLiteral("Product %1").arg(1 + (i * 131) % 9999); break;
        }
        // The list and its count are fetched in the same timed step, so the 50 ms goal covers both
        // calls together.
        benchmark::DoNotOptimize(bench::settle(service->getAllProducts(1, text)));
        benchmark::DoNotOptimize(bench::settle(service->getProductsCount(text)));
    });
}

// What the search index costs: the first search after the products changed
// builds it again (the same as the first search after start), and it stays
// in memory beside the connection.
void BM_SearchIndexBuild(benchmark::State& state) {
    auto db = catalogue().db;
    auto service = catalogue().service;
    for (auto _ : state) {
        std::vector<double> ms;
        for (int i = 0; i < 5; ++i) {
            // Sets the name to itself: the data stays the same, but the write counts as a change
            // to the products, so the next search has to rebuild. It runs before the timer starts.
            bench::settle(db->execute(
                QStringLiteral("UPDATE products SET name_en = name_en WHERE id = ?"), {1 + i}));
            QElapsedTimer timer;
            timer.start();
            benchmark::DoNotOptimize(
                bench::settle(service->getProductsByCategoryId(-1, QStringLiteral("Product 7"), 1, 1, 50)));
            ms.push_back(timer.nsecsElapsed() / 1e6);
        }
        const bench::Spread spread = bench::spreadOf(ms);
        state.counters["first_search_median_ms"] = spread.median;
        // Read inside a database call because the index is looked up through the connection's
        // `Tx`. Without a current index the counter shows 0.
        const double bytes = bench::settle(db->run([](Tx& tx) {
            const ProductSearchIndex* index = ProductSearchIndex::current(tx);
            return index ? double(index->memoryBytes()) : 0.0;
        }));
        state.counters["index_MB"] = bytes / (1024.0 * 1024.0);
    }
}

// One iteration is enough, since each benchmark loops over its queries itself. They run in the
// order registered, so the index benchmark's writes come after the look-ups and force no rebuild
// within them.
BENCHMARK(BM_BarcodeLookup)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PointOfSaleNameSearch)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ProductsListSearch)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SearchIndexBuild)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    // Results come back through the event loop of the calling thread.
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("AppDatabase.info=false"));
    // The same statements as before the search index, to compare against.
    if (qEnvironmentVariable("TOVAN_BENCH_WITHOUT_SEARCH_INDEX") == QLatin1String("1"))
        ProductSearchIndex::setUsed(false);
    // Takes the library's own flags out of `argv`; anything left ends the program before the
    // costly catalogue is built.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    catalogue();  // built before timing
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return bench::reportGoals();
}
