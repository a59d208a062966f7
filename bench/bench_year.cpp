// A year of a busy shop: 100,000 products with one variable each, 200,000
// cashier orders (three lines each, every line keeping its whole product, as
// the point of sale saves them) in 10,000 sessions over two branches, 20,000
// sales invoices, 4,000 cashier returns and 2,000 sales returns. The file is
// filled once in bulk and kept under the build tree; a second file has ten
// times fewer orders, sessions and documents and the same catalogue, so the
// cost of each call can be seen to follow the rows it asks for rather than
// the shop's history (the "ratio" counter: year file over small file).
//
// Every call goes through the program's own services, awaited from this
// thread, and each benchmark reports the median and the 95th percentile per
// call and fails the program when it misses its goal.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/data/database/app_database.h"
#include "app/models/cashier_invoice_model.h"
#include "app/models/sales_invoice_model.h"
#include "app/models/session_model.h"
#include "app/repository/device_config_source.h"
#include "app/service_registry.h"
#include "app/services/local/cashier_return_local_service.h"
#include "app/services/local/home_statistics_local_service.h"
#include "app/services/local/order_local_service.h"
#include "app/services/local/product_local_service.h"
#include "app/services/local/product_search_index.h"
#include "app/services/local/sales_invoice_local_service.h"
#include "app/services/local/sessions_local_service.h"
#include "bench_support.h"

#ifndef TOVAN_BENCH_DATA_DIR
#define TOVAN_BENCH_DATA_DIR "bench-data"
#endif

namespace {

constexpr int kYearProducts = 100000;
constexpr int kOrdersPerSession = 20;
constexpr int kNotUploaded = 30;

struct Shape {
    int orders;
    int sales;
    int cashierReturns;
    int salesReturns;
    int sessions() const { return orders / kOrdersPerSession; }
};

const Shape kYear{200000, 20000, 4000, 2000};
const Shape kSmall{20000, 2000, 400, 200};

QString yearBarcode(int id) {
    return QStringLiteral("62%1").arg(id, 11, 10, QLatin1Char('0'));
}

// About 550 orders a day, each session a run of 20, the last on the last day
// of 2025: the year file holds a year of them, the small file the last
// tenth of that year, so a day or a month holds as many orders in both.
QDateTime orderTime(const Shape& shape, int index) {
    const qint64 before = static_cast<qint64>(shape.orders - index) * 365 * 86400 / kYear.orders;
    return QDateTime(QDate(2025, 12, 31), QTime(22, 0)).addSecs(-before);
}

QString isoText(const QDateTime& at) {
    return at.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

Json yearLine(qint64 productId, qint64 quantity, double base) {
    Json variable = Json::parse(
        R"({"branch_id":1,"name_ar":"متغير","name_en":"Var","is_taxable":true,"tax":15,
            "price_details":[{"tenant_price_type_id":1,"price_type":{"id":1,"key":"retail","is_default":true},"price_with_out_any_tax":0}],
            "min_price_details":{"price_with_out_any_tax":1}})");
    variable["id"] = productId;
    variable["product_id"] = productId;
    variable["price_details"][0]["price_with_out_any_tax"] = base;
    // A downloaded product carries its description and picture address: the
    // saved line keeps all of it, which is what makes a year of orders large.
    Json product{{"id", productId},
                 {"name_ar", QStringLiteral("منتج رقم %1").arg(productId)},
                 {"name_en", QStringLiteral("Product %1 500 ml").arg(productId)},
                 {"sku", QStringLiteral("SKU-%1").arg(productId)},
                 {"barcode", yearBarcode(static_cast<int>(productId))},
                 {"is_multivariate", false},
                 {"image", "https://cdn.example/products/large/picture-of-the-product.png"},
                 {"description", std::string(1300, 'd')}};
    return Json{{"localId", productId},  {"productId", productId}, {"varId", productId},
                {"quantity", quantity},  {"product", product},     {"variable", variable},
                {"price_type_key", "retail"}};
}

Json yearPayment(const char* key, qint64 id, double amount) {
    const Json method{
        {"id", id}, {"name_ar", "طريقة"}, {"name_en", key}, {"key", key}, {"is_active", true}};
    return Json{{"model", dumpJsonText(method)}, {"amount", amount}};
}

Json yearOrder(const Shape& shape, int index, qint64 sessionId, qint64 branchId) {
    const QString at = isoText(orderTime(shape, index));
    const qint64 p = 1 + (static_cast<qint64>(index) * 7919) % kYearProducts;
    Json row{{"code", QStringLiteral("7-%1").arg(index)},
             {"invoice_number", QString::number(1 + (index - 1) % kOrdersPerSession)},
             {"open_at", at},
             {"created_at", at},
             {"client", index % 4 ? Json(nullptr)
                                  : Json(QStringLiteral(R"({"id":%1,"name":"Client %1","phone":"05%1","type":"individual"})")
                                             .arg(index % 900))},
             {"employee", R"({"id":1,"name":"Sara","email":"s@x","job_employee_id":1,"type":"cashier"})"},
             {"order_type", nullptr},
             {"discount_type", "percentage"},
             {"discount_value", index % 5},
             {"creator_employee_id", 1},
             {"branch_id", branchId},
             {"session_id", sessionId},
             {"remote_id", index > shape.orders - kNotUploaded ? Json(nullptr) : Json(index)}};
    row["items"] = dumpJsonText(Json::array(
        {yearLine(p, 2, 12.5), yearLine(1 + (p + 17) % kYearProducts, 1, 30),
         yearLine(1 + (p + 4111) % kYearProducts, 3, 4.75)}));
    row["payment_methods"] =
        dumpJsonText(Json::array({yearPayment("cash", 1, 40), yearPayment("card", 2, 32.6)}));
    return row;
}

Json yearSale(const Shape& shape, int index) {
    SalesInvoiceModel s;
    s.creationDate = orderTime(shape, index * (shape.orders / shape.sales));
    s.dueDate = s.creationDate;
    s.invoiceNumber = QStringLiteral("INV-%1").arg(index);
    s.branchId = 1 + index % 2;
    SalesItemDto line;
    line.product.id = 1 + index % kYearProducts;
    line.product.nameEn = QStringLiteral("Product %1").arg(line.product.id);
    line.product.nameAr = QStringLiteral("منتج %1").arg(line.product.id);
    line.variable.id = line.product.id;
    line.variable.productId = line.product.id;
    line.quantity = Num(2);
    line.sellingPrice = Num(25);
    line.taxPercentage = Num(15);
    s.items = {line};
    Json row = s.toJson();
    row.erase("id");
    row["remoteId"] = index > shape.sales - 5 ? Json(nullptr) : Json(index);
    return row;
}

void fillYear(Tx& tx, const Shape& shape) {
    tx.insert(QStringLiteral("branches"), Json{{"id", 1}, {"name", "Main"}});
    tx.insert(QStringLiteral("branches"), Json{{"id", 2}, {"name", "Second"}});
    tx.insert(QStringLiteral("employees"), Json{{"id", 1},
                                                {"name", "Sara"},
                                                {"email", "s@x"},
                                                {"password", ""},
                                                {"job_employee_id", 1}});
    tx.insert(QStringLiteral("categories"), Json{{"id", 1}, {"name_ar", "فئة"}, {"name_en", "Cat"}});
    const std::string details =
        R"([{"tenant_price_type_id":1,"price_with_out_any_tax":12.5,"price_type":{"id":1,"key":"retail","is_default":1}}])";
    for (int i = 1; i <= kYearProducts; ++i) {
        tx.insert(QStringLiteral("products"),
                  Json{{"id", i},
                       {"name_ar", QStringLiteral("منتج رقم %1").arg(i)},
                       {"name_en", QStringLiteral("Product %1 500 ml").arg(i)},
                       {"sku", QStringLiteral("SKU-%1").arg(i)},
                       {"barcode", yearBarcode(i)},
                       {"category_id", 1},
                       {"unit_measure_id", 1}});
        tx.insert(QStringLiteral("product_variables"), Json{{"id", i},
                                                            {"product_id", i},
                                                            {"branch_id", 1},
                                                            {"name_ar", "حجم"},
                                                            {"name_en", "Size"},
                                                            {"price_details", details}});
    }
    const int sessions = shape.sessions();
    for (int s = 1; s <= sessions; ++s) {
        const qint64 branch = 1 + s % 2;
        const QDateTime start = orderTime(shape, (s - 1) * kOrdersPerSession + 1);
        Json session{{"id", s},
                     {"code", QStringLiteral("S-%1").arg(s)},
                     {"branch_id", branch},
                     {"employee_id", 1},
                     {"start_balance", 100.0},
                     {"start_date", isoText(start)},
                     {"information_session", InformationSession{}.toJsonString()},
                     {"remote_id", s}};
        // The last session is the open one.
        if (s < sessions) {
            session["end_date"] = isoText(start.addSecs(3600));
            session["end_balance"] = 500.0;
            session["is_closed_uploaded"] = 1;
        }
        tx.insert(QStringLiteral("sessions"), session);
        for (int k = 1; k <= kOrdersPerSession; ++k) {
            const int index = (s - 1) * kOrdersPerSession + k;
            Json order = yearOrder(shape, index, s, branch);
            order["id"] = index;
            tx.insert(QStringLiteral("cashier_invoices"), order);
        }
    }
    for (int i = 1; i <= shape.sales; ++i) tx.insert(QStringLiteral("sales_invoices"), yearSale(shape, i));
    for (int i = 1; i <= shape.cashierReturns; ++i) {
        const int order = i * (shape.orders / shape.cashierReturns);
        tx.insert(QStringLiteral("cashier_invoice_returns"),
                  Json{{"code", QStringLiteral("R-%1").arg(i)},
                       {"original_invoice_code", QStringLiteral("7-%1").arg(order)},
                       {"created_at", isoText(orderTime(shape, order))},
                       {"return_items", "[]"},
                       {"total_return_amount", 10.0},
                       {"total_tax_amount", 1.5},
                       {"creator_employee_id", 1},
                       {"branch_id", 1},
                       {"session_id", 1 + (order - 1) / kOrdersPerSession},
                       {"remote_id", i}});
    }
    for (int i = 1; i <= shape.salesReturns; ++i) {
        const int invoice = i * (shape.sales / shape.salesReturns);
        tx.insert(QStringLiteral("sales_return_invoices"),
                  Json{{"code", QStringLiteral("SR-%1").arg(i)},
                       {"invoice_id", invoice},
                       {"original_invoice_number", QStringLiteral("INV-%1").arg(invoice)},
                       {"created_at", isoText(orderTime(shape, invoice))},
                       {"return_items", "[]"},
                       {"total_return_amount", 10.0},
                       {"total_tax_amount", 1.5},
                       {"creator_employee_id", 1},
                       {"branch_id", 1},
                       {"session_id", 1},
                       {"remote_id", i}});
    }
}

// The file for `shape`, filled once and kept; a fill that stopped halfway
// leaves only its ".part" file, which the next run starts over.
QString filledFile(const Shape& shape) {
    const QString folder = QStringLiteral(TOVAN_BENCH_DATA_DIR);
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(QStringLiteral("year_%1_orders.db").arg(shape.orders));
    if (QFile::exists(path)) return path;
    const QString part = path + QStringLiteral(".part");
    QFile::remove(part);
    std::fprintf(stderr, "bench: filling %s (once)\n", qPrintable(path));
    {
        auto db = bench::settle(AppDatabase::openAt(part));
        bench::settle(db->transaction([shape](Tx& tx) { fillYear(tx, shape); }));
    }
    if (!QFile::rename(part, path)) throw std::runtime_error("cannot keep the filled file");
    return path;
}

struct YearFile {
    std::shared_ptr<Database> db;
    qint64 openSession = 0;
    qint64 openBranch = 0;
};

YearFile& yearFile(bool small) {
    static std::map<bool, YearFile> files;
    auto found = files.find(small);
    if (found != files.end()) return found->second;
    const Shape& shape = small ? kSmall : kYear;
    YearFile f;
    f.db = bench::settle(AppDatabase::openAt(filledFile(shape)));
    f.openSession = shape.sessions();
    f.openBranch = 1 + f.openSession % 2;
    return files.emplace(small, std::move(f)).first->second;
}

constexpr int kCalls = 40;
// The month's figures read every order of the month: fewer calls.
constexpr int kFewCalls = 5;

using Call = std::function<void(YearFile&, int)>;

// Runs the call kCalls times on both files, reports the year file's median
// and p95, the ratio of the year file's median over the small file's, and
// checks the year p95 against `goalMs`.
void measureYear(benchmark::State& state, const char* name, double goalMs, const Call& call,
                 int calls = kCalls) {
    bench::guarded(state, name, [&] {
        for (auto _ : state) {
            std::map<bool, bench::Spread> spreads;
            for (bool small : {false, true}) {
                YearFile& file = yearFile(small);
                call(file, -1);  // warm the page cache, as a running program has it
                std::vector<double> ms;
                for (int i = 0; i < calls; ++i) {
                    QElapsedTimer timer;
                    timer.start();
                    call(file, i);
                    ms.push_back(timer.nsecsElapsed() / 1e6);
                }
                spreads[small] = bench::spreadOf(ms);
            }
            state.counters["median_ms"] = spreads[false].median;
            state.counters["p95_ms"] = spreads[false].p95;
            state.counters["small_median_ms"] = spreads[true].median;
            state.counters["ratio"] =
                spreads[true].median > 0 ? spreads[false].median / spreads[true].median : 0;
            bench::checkGoal(state, name, "p95_ms", spreads[false].p95, goalMs);
        }
    });
}

QDateTime lastDay() {
    return QDateTime(QDate(2025, 12, 31), QTime(12, 0));
}

void BM_NextOrderNumber(benchmark::State& state) {
    measureYear(state, __func__, 10, [](YearFile& f, int) {
        OrderLocalService orders(f.db);
        benchmark::DoNotOptimize(bench::settle(orders.getMaxOrderNumber(f.openBranch, f.openSession)));
        benchmark::DoNotOptimize(bench::settle(orders.hasOrders(f.openBranch, f.openSession)));
    });
}

void dashboard(YearFile& f, const QDateTime& from, const QDateTime& to) {
    HomeStatisticsLocalService statistics(f.db);
    benchmark::DoNotOptimize(bench::settle(statistics.getCashierMetrics(from, to)));
    benchmark::DoNotOptimize(bench::settle(statistics.getSalesMetrics(from, to)));
    benchmark::DoNotOptimize(bench::settle(statistics.getPaymentMethodsBreakdown(from, to)));
}

void BM_DashboardDay(benchmark::State& state) {
    measureYear(state, __func__, 50, [](YearFile& f, int) { dashboard(f, lastDay(), lastDay()); },
                kFewCalls);
}

void BM_DashboardEmptyDay(benchmark::State& state) {
    const QDateTime empty(QDate(2026, 6, 1), QTime(12, 0));
    measureYear(state, __func__, 50, [empty](YearFile& f, int) { dashboard(f, empty, empty); });
}

void BM_DashboardWeek(benchmark::State& state) {
    measureYear(state, __func__, 300, [](YearFile& f, int) { dashboard(f, lastDay().addDays(-6), lastDay()); },
                kFewCalls);
}

void BM_DashboardMonth(benchmark::State& state) {
    measureYear(state, __func__, 300, [](YearFile& f, int) { dashboard(f, lastDay().addDays(-30), lastDay()); },
                kFewCalls);
}

void BM_DashboardTopProductsMonth(benchmark::State& state) {
    measureYear(state, __func__, 300, [](YearFile& f, int) {
        HomeStatisticsLocalService statistics(f.db);
        benchmark::DoNotOptimize(
            bench::settle(statistics.getTopSellingProducts(lastDay().addDays(-30), lastDay())));
    }, kFewCalls);
}

void BM_OrdersListPage(benchmark::State& state) {
    measureYear(state, __func__, 50, [](YearFile& f, int) {
        OrderLocalService orders(f.db);
        benchmark::DoNotOptimize(bench::settle(
            orders.getOrdersPaginated(1, std::nullopt, 1, QString(), std::nullopt, std::nullopt)));
    });
}

void BM_OrdersListSearch(benchmark::State& state) {
    measureYear(state, __func__, 50, [](YearFile& f, int i) {
        OrderLocalService orders(f.db);
        const QString text = QStringLiteral("Client %1").arg(100 + (i < 0 ? 0 : i) * 7 % 800);
        benchmark::DoNotOptimize(bench::settle(
            orders.getOrdersPaginated(1, std::nullopt, 1, text, std::nullopt, std::nullopt)));
    });
}

void BM_OrdersListDated(benchmark::State& state) {
    measureYear(state, __func__, 50, [](YearFile& f, int i) {
        OrderLocalService orders(f.db);
        const QDateTime from = QDateTime(QDate(2025, 12, 1), QTime(0, 0)).addDays(i < 0 ? 0 : i % 24);
        benchmark::DoNotOptimize(bench::settle(
            orders.getOrdersPaginated(1, from, 1, QString(), from.addDays(6), std::nullopt)));
    });
}

void BM_SalesInvoicesListPage(benchmark::State& state) {
    measureYear(state, __func__, 50, [](YearFile& f, int) {
        SalesInvoiceLocalService sales(f.db);
        benchmark::DoNotOptimize(
            bench::settle(sales.getInvoicesPaginated(1, QString(), 1, std::nullopt, std::nullopt)));
    });
}

void BM_SalesInvoicesListSearchDated(benchmark::State& state) {
    measureYear(state, __func__, 50, [](YearFile& f, int i) {
        SalesInvoiceLocalService sales(f.db);
        const QDateTime from = QDateTime(QDate(2025, 12, 1), QTime(0, 0)).addDays(i < 0 ? 0 : i % 20);
        benchmark::DoNotOptimize(bench::settle(sales.getInvoicesPaginated(
            1, QStringLiteral("INV-1"), 1, from, from.addDays(10))));
    });
}

void BM_NotUploadedLists(benchmark::State& state) {
    measureYear(state, __func__, 20, [](YearFile& f, int) {
        OrderLocalService orders(f.db);
        SalesInvoiceLocalService sales(f.db);
        CashierReturnLocalService returns(f.db);
        SessionsLocalService sessions(f.db);
        benchmark::DoNotOptimize(bench::settle(orders.getAllNotCreatedOnline()));
        benchmark::DoNotOptimize(bench::settle(orders.getNotUploadedBySession(f.openSession)));
        benchmark::DoNotOptimize(bench::settle(sales.getAllNotUploaded()));
        benchmark::DoNotOptimize(bench::settle(returns.getAllNotCreatedOnline()));
        benchmark::DoNotOptimize(bench::settle(sessions.getAllPendingSync()));
    });
}

void BM_OpenSessionOrders(benchmark::State& state) {
    measureYear(state, __func__, 20, [](YearFile& f, int) {
        OrderLocalService orders(f.db);
        benchmark::DoNotOptimize(bench::settle(orders.getOrdersBySession(f.openSession)));
    });
}

void BM_BarcodeLookup(benchmark::State& state) {
    measureYear(state, __func__, 1, [](YearFile& f, int i) {
        ProductLocalService products(f.db);
        const int id = 1 + ((i < 0 ? 0 : i) * 7919) % kYearProducts;
        const auto found = bench::settle(products.getProductsByCategoryId(-1, yearBarcode(id), 1, 1, 50));
        if (found.size() != 1) throw std::runtime_error("barcode look-up found the wrong products");
    });
}

void BM_NameSearch(benchmark::State& state) {
    measureYear(state, __func__, 50, [](YearFile& f, int i) {
        ProductLocalService products(f.db);
        const QString text = QStringLiteral("Product %1").arg(1 + ((i < 0 ? 0 : i) * 131) % 9999);
        benchmark::DoNotOptimize(bench::settle(products.getProductsByCategoryId(-1, text, 1, 1, 50)));
    });
}

class BenchYearDevice : public DeviceConfigSource {
public:
    DeviceConfigSnapshot deviceConfig() const override {
        return {std::nullopt, std::nullopt, QStringLiteral("7")};
    }
};

// Saves into the open session; the saved orders and the session's totals
// are put back afterwards, so the kept file stays as filled.
void BM_OrderSave(benchmark::State& state) {
    getIt().replaceInstance<DeviceConfigSource>(std::make_shared<BenchYearDevice>());
    measureYear(state, __func__, 10, [](YearFile& f, int i) {
        OrderLocalService orders(f.db);
        const Shape& shape = f.openSession == kYear.sessions() ? kYear : kSmall;
        static std::map<Database*, Rows> sessionBefore;
        if (!sessionBefore.count(f.db.get()))
            sessionBefore[f.db.get()] = bench::settle(
                f.db->query(QStringLiteral("SELECT * FROM sessions WHERE id = ?"), {f.openSession}));
        Json row = yearOrder(shape, shape.orders, f.openSession, f.openBranch);
        row.erase("remote_id");
        Json stored = row;
        stored["id"] = 0;
        const auto delta = SessionTotalsDelta::forOrder(CashierInvoiceModel::fromJson(stored));
        benchmark::DoNotOptimize(bench::settle(orders.createNewOrder(std::move(row), delta)));
        if (i == kCalls - 1) {
            bench::settle(f.db->execute(QStringLiteral("DELETE FROM cashier_invoices WHERE id > ?"),
                                        {shape.orders}));
            bench::settle(f.db->execute(QStringLiteral("DELETE FROM sessions WHERE id = ?"),
                                        {f.openSession}));
            bench::settle(f.db->insert(QStringLiteral("sessions"),
                                       sessionBefore[f.db.get()].front()));
        }
    });
}

}  // namespace

BENCHMARK(BM_NextOrderNumber)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OrderSave)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DashboardDay)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DashboardEmptyDay)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DashboardWeek)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DashboardMonth)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DashboardTopProductsMonth)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OrdersListPage)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OrdersListSearch)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OrdersListDated)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SalesInvoicesListPage)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SalesInvoicesListSearchDated)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_NotUploadedLists)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenSessionOrders)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BarcodeLookup)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_NameSearch)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    // Results come back through the event loop of the calling thread.
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.info=false\n*.debug=false"));
    // The same statements as before the search index, to compare against.
    if (qEnvironmentVariable("TOVAN_BENCH_WITHOUT_SEARCH_INDEX") == QLatin1String("1"))
        ProductSearchIndex::setUsed(false);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    try {
        yearFile(false);  // filled (once) and opened before timing
        yearFile(true);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench: cannot prepare the year files: %s\n", e.what());
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return bench::reportGoals();
}
