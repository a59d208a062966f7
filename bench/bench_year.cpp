// A year of a busy shop: 100,000 products with one variable each, 200,000
// cashier orders (5 to 15 lines, about 7 kB of line text each, every line
// keeping its whole product and variable, as the point of sale saves them)
// in 10,000 sessions over two branches, 20,000 sales invoices, 4,000 cashier
// returns and 2,000 sales returns. The file is filled once in bulk and kept
// under the build tree; a second file has ten
// times fewer orders, sessions and documents and the same catalogue, so the
// cost of each call can be seen to follow the rows it asks for rather than
// the shop's history (the "ratio" counter: year file over small file).
//
// Every call goes through the program's own services, awaited from this
// thread, and each benchmark reports the median and the 95th percentile per
// call and fails the program when it misses its goal.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/data/api/device_config_source.h"
#include "app/data/database/app_database.h"
#include "app/data/database/database_check.h"
#include "app/models/cashier_invoice_model.h"
#include "app/models/sales_invoice_model.h"
#include "app/models/session_model.h"
#include "app/service_registry.h"
#include "app/services/local/cashier_return_local_service.h"
#include "app/services/local/category_local_service.h"
#include "app/services/local/home_statistics_local_service.h"
#include "app/services/local/order_local_service.h"
#include "app/services/local/product_local_service.h"
#include "app/services/local/product_search_index.h"
#include "app/services/local/sales_invoice_local_service.h"
#include "app/services/local/sessions_local_service.h"
#include "bench_support.h"

#include "year_file.h"

namespace {

using namespace benchyear;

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
    const QString path = filledFile(shape);
    QElapsedTimer opening;
    opening.start();
    f.db = bench::settle(AppDatabase::openAt(path));
    // The first open by a newer version upgrades the file: seen, not timed.
    std::fprintf(stderr, "bench: %s opened in %.1f s\n", qPrintable(QFileInfo(path).fileName()),
                 opening.nsecsElapsed() / 1e9);
    f.openSession = shape.sessions();
    f.openBranch = 1 + f.openSession % 2;
    return files.emplace(small, std::move(f)).first->second;
}

constexpr int kCalls = 40;
// The dashboard's periods read every order of the period: fewer calls, but
// enough that their p95 is not simply the slowest call.
constexpr int kFewCalls = 20;

using Call = std::function<void(YearFile&, int)>;

// Runs the call kCalls times on both files, reports the year file's median
// and p95, the ratio of the year file's median over the small file's, and
// checks the year p95 against `goalMs`.
enum class Check { Goal, ReportOnly };

// `untimed`, when given, runs before each timed call, outside the time.
void measureYear(benchmark::State& state, const char* name, double goalMs, const Call& call,
                 int calls = kCalls, Check check = Check::Goal, const Call& untimed = {}) {
    bench::guarded(state, name, [&] {
        for (auto _ : state) {
            std::map<bool, bench::Spread> spreads;
            for (bool small : {false, true}) {
                YearFile& file = yearFile(small);
                call(file, -1);  // warm the page cache, as a running program has it
                std::vector<double> ms;
                for (int i = 0; i < calls; ++i) {
                    if (untimed) untimed(file, i);
                    QElapsedTimer timer;
                    timer.start();
                    call(file, i);
                    ms.push_back(timer.nsecsElapsed() / 1e6);
                }
                spreads[small] = bench::spreadOf(ms);
            }
            state.counters["median_ms"] = spreads[false].median;
            state.counters["p95_ms"] = spreads[false].p95;
            state.counters["load"] = bench::loadAverage();
            state.counters["small_median_ms"] = spreads[true].median;
            state.counters["ratio"] =
                spreads[true].median > 0 ? spreads[false].median / spreads[true].median : 0;
            if (check == Check::Goal)
                bench::checkGoal(state, name, "p95_ms", spreads[false].p95, goalMs);
            else
                bench::reportFigure(state, name, "p95_ms", spreads[false].p95, goalMs);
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

// The period's figures as the home screen asks for them, all four queued
// before the first is awaited: its orders' totals, payments and best sellers
// from one read of their lines, the previous period's orders to compare
// with, then the sales of both.
void dashboard(YearFile& f, const QDateTime& from, const QDateTime& to) {
    HomeStatisticsLocalService statistics(f.db);
    const qint64 days = from.date().daysTo(to.date()) + 1;
    const QDateTime beforeFrom = from.addDays(-days);
    const QDateTime beforeTo = from.addDays(-1);
    auto cashierNow = statistics.getCashierMetricsAndTopSelling(from, to);
    auto cashierBefore = statistics.getCashierMetrics(beforeFrom, beforeTo);
    auto salesNow = statistics.getSalesMetrics(from, to);
    auto salesBefore = statistics.getSalesMetrics(beforeFrom, beforeTo);
    benchmark::DoNotOptimize(bench::settle(std::move(cashierNow)));
    benchmark::DoNotOptimize(bench::settle(std::move(cashierBefore)));
    benchmark::DoNotOptimize(bench::settle(std::move(salesNow)));
    benchmark::DoNotOptimize(bench::settle(std::move(salesBefore)));
}

void BM_DashboardDay(benchmark::State& state) {
    measureYear(state, __func__, 20, [](YearFile& f, int) { dashboard(f, lastDay(), lastDay()); },
                kFewCalls);
}

void BM_DashboardEmptyDay(benchmark::State& state) {
    const QDateTime empty(QDate(2026, 6, 1), QTime(12, 0));
    measureYear(state, __func__, 50, [empty](YearFile& f, int) { dashboard(f, empty, empty); });
}

void BM_DashboardWeek(benchmark::State& state) {
    measureYear(state, __func__, 40, [](YearFile& f, int) { dashboard(f, lastDay().addDays(-6), lastDay()); },
                kFewCalls);
}

// A month of a shop's orders is about 115 MB of line text: the amounts and
// payments come from the figures stored with each order, and only the best
// sellers read the lines.
void BM_DashboardMonth(benchmark::State& state) {
    measureYear(state, __func__, 60, [](YearFile& f, int) { dashboard(f, lastDay().addDays(-30), lastDay()); },
                kFewCalls);
}

// The month's best sellers read the same line text as its totals: watched
// with them, not promised.
void BM_DashboardTopProductsMonth(benchmark::State& state) {
    measureYear(state, __func__, 300, [](YearFile& f, int) {
        HomeStatisticsLocalService statistics(f.db);
        benchmark::DoNotOptimize(
            bench::settle(statistics.getTopSellingProducts(lastDay().addDays(-30), lastDay())));
    }, kFewCalls, Check::ReportOnly);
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

// The list of every branch with a date range: one day, then a week.
void BM_OrdersListDayAnyBranch(benchmark::State& state) {
    measureYear(state, __func__, 50, [](YearFile& f, int i) {
        OrderLocalService orders(f.db);
        const QDateTime day = QDateTime(QDate(2025, 12, 1), QTime(12, 0)).addDays(i < 0 ? 0 : i % 30);
        benchmark::DoNotOptimize(bench::settle(
            orders.getOrdersPaginated(std::nullopt, day, 1, QString(), day, std::nullopt)));
    });
}

void BM_OrdersListWeekAnyBranch(benchmark::State& state) {
    measureYear(state, __func__, 50, [](YearFile& f, int i) {
        OrderLocalService orders(f.db);
        const QDateTime from = QDateTime(QDate(2025, 12, 1), QTime(0, 0)).addDays(i < 0 ? 0 : i % 24);
        benchmark::DoNotOptimize(bench::settle(
            orders.getOrdersPaginated(std::nullopt, from, 1, QString(), from.addDays(6), std::nullopt)));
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

// One product's category moved (`back`: moved back) or its variable moved
// to branch 2, by the cashier's own write or by a download's, by turns.
void changeCategoryOrBranch(const std::shared_ptr<Database>& db, int run, qint64 id, bool back) {
    const bool category = run % 2 == 0;
    const bool download = run % 4 >= 2;
    const QString sql =
        category ? (back ? QStringLiteral("UPDATE products SET category_id = 1 + (category_id + 28) "
                                          "% 30 WHERE id = ?")
                         : QStringLiteral("UPDATE products SET category_id = 1 + category_id % 30 "
                                          "WHERE id = ?"))
                 : QStringLiteral("UPDATE product_variables SET branch_id = %1 WHERE id = ?")
                       .arg(back ? 1 : 2);
    if (!download) {
        bench::settle(db->execute(sql, {id}));
        return;
    }
    bench::settle(db->transaction([sql, id](Tx& tx) {
        AppDatabase::writeDownloadedRows(tx, [&] { tx.execute(sql, {id}); });
    }));
}

// The cashier screen as it opens in a new process (no search index in
// memory), on the catalogue of 30 categories: the categories with their
// product counts in the branch, then the first page of "All Categories",
// the row the screen selects. Each run opens the file anew, untimed.
constexpr int kOpenRuns = 20;

void BM_CashierScreenOpen(benchmark::State& state) {
    const char* name = __func__;
    bench::guarded(state, name, [&] {
        const QString path = filledCatalogueFile();
        for (auto _ : state) {
            std::vector<double> opens;
            for (int run = 0; run < kOpenRuns; ++run) {
                auto db = bench::settle(AppDatabase::openAt(path));
                CategoryLocalService categories(db);
                ProductLocalService products(db);
                QElapsedTimer open;
                open.start();
                const auto counted = bench::settle(categories.getCategoriesWithProductCount(1));
                const auto page =
                    bench::settle(products.getProductsByCategoryId(-1, QString(), 1, 1, 50));
                opens.push_back(open.nsecsElapsed() / 1e6);
                if (counted.size() != kCatalogueCategories || page.size() != 50)
                    throw std::runtime_error("the opening read the wrong categories or products");
                qint64 counts = 0;
                for (const auto& category : counted) {
                    if (std::abs(category.productCount * kCatalogueCategories - kYearProducts) >=
                        kCatalogueCategories)
                        throw std::runtime_error("a category counted the wrong products");
                    counts += category.productCount;
                }
                if (counts != kYearProducts) throw std::runtime_error("the counts miss products");
            }
            const bench::Spread spread = bench::spreadOf(opens);
            state.counters["median_ms"] = spread.median;
            state.counters["p95_ms"] = spread.p95;
            // The first open after a change of the products' categories or
            // branches, by the cashier's own write (the triggers change the
            // kept counts by its rows) or by a download (which counts the
            // kept branches again before it ends): each run writes on one
            // connection, then opens the screen on another, as a new
            // process would.
            std::vector<double> afterChange;
            for (int run = 0; run < kOpenRuns; ++run) {
                const qint64 id = 1 + (static_cast<qint64>(run) * 4111) % kYearProducts;
                {
                    auto db = bench::settle(AppDatabase::openAt(path));
                    changeCategoryOrBranch(db, run, id, false);
                }
                auto db = bench::settle(AppDatabase::openAt(path));
                CategoryLocalService categories(db);
                ProductLocalService products(db);
                QElapsedTimer open;
                open.start();
                const auto counted = bench::settle(categories.getCategoriesWithProductCount(1));
                const auto page =
                    bench::settle(products.getProductsByCategoryId(-1, QString(), 1, 1, 50));
                afterChange.push_back(open.nsecsElapsed() / 1e6);
                changeCategoryOrBranch(db, run, id, true);
                qint64 counts = 0;
                for (const auto& category : counted) counts += category.productCount;
                // A variable moved away takes its product out of the branch.
                if (counted.size() != kCatalogueCategories || page.size() != 50 ||
                    counts != kYearProducts - (run % 2 == 1 ? 1 : 0))
                    throw std::runtime_error("the opening after a change counted the wrong products");
            }
            const bench::Spread changed = bench::spreadOf(afterChange);
            state.counters["after_change_median_ms"] = changed.median;
            state.counters["after_change_p95_ms"] = changed.p95;
            bench::checkGoal(state, name, "p95_ms", spread.p95, 30);
            bench::checkGoal(state, name, "after_change_p95_ms", changed.p95, 30);
        }
    });
}

// Branches that sell a share of the big catalogue, beside branch 1 that
// sells all of it: 22 products in branch 5, 1,000 in branch 6, their
// variables added for the benchmark (ids past the catalogue's) and taken
// out again after it, so the kept file stays as filled.
struct SharedBranch {
    qint64 id;
    int products;
};
const std::vector<SharedBranch> kSharedBranches{{5, 22}, {6, 1000}, {1, kYearProducts}};

template <typename Body>
void withSharedBranches(const QString& path, Body body) {
    auto db = bench::settle(AppDatabase::openAt(path));
    const auto write = [&db](bool add) {
        bench::settle(db->transaction([add](Tx& tx) {
            qint64 variable = 3LL * kYearProducts;
            for (const SharedBranch& branch : kSharedBranches) {
                if (branch.products == kYearProducts) continue;
                const qint64 step = kYearProducts / branch.products;
                for (int i = 0; i < branch.products; ++i) {
                    ++variable;
                    if (!add) {
                        tx.execute(QStringLiteral("DELETE FROM product_variables WHERE id = ?"), {variable});
                        continue;
                    }
                    tx.execute(QStringLiteral("INSERT INTO product_variables (id, product_id, branch_id, "
                                              "name_ar, name_en) VALUES (?, ?, ?, 'حجم', 'Size')"),
                               {variable, 7 + i * step, branch.id});
                }
                tx.execute(QStringLiteral("DELETE FROM category_counts WHERE branch_id = ?"), {branch.id});
            }
        }));
    };
    write(true);
    try {
        body();
    } catch (...) {
        write(false);
        throw;
    }
    write(false);
}

// The cashier's first page of a branch with no text, on a connection opened
// anew (no search copy in memory), whatever share of the catalogue the
// branch sells: the page is read from the branch's variables, not found by
// reading every product.
void BM_BranchFirstPage(benchmark::State& state) {
    const char* name = __func__;
    bench::guarded(state, name, [&] {
        const QString path = filledCatalogueFile();
        withSharedBranches(path, [&] {
            for (auto _ : state) {
                std::vector<double> all;
                std::map<qint64, std::vector<double>> byBranch;
                for (int run = 0; run < kOpenRuns; ++run) {
                    for (const SharedBranch& branch : kSharedBranches) {
                        auto db = bench::settle(AppDatabase::openAt(path));
                        ProductLocalService products(db);
                        QElapsedTimer timer;
                        timer.start();
                        const auto page = bench::settle(
                            products.getProductsByCategoryId(-1, QString(), branch.id, 1, 50));
                        const double ms = timer.nsecsElapsed() / 1e6;
                        all.push_back(ms);
                        byBranch[branch.id].push_back(ms);
                        if (page.size() != std::min(branch.products, 50))
                            throw std::runtime_error("a branch's first page is not its products");
                    }
                }
                const bench::Spread spread = bench::spreadOf(all);
                state.counters["median_ms"] = spread.median;
                state.counters["p95_ms"] = spread.p95;
                for (const SharedBranch& branch : kSharedBranches)
                    state.counters["products_" + std::to_string(branch.products) + "_p95_ms"] =
                        bench::spreadOf(byBranch[branch.id]).p95;
                bench::checkGoal(state, name, "p95_ms", spread.p95, 30);
            }
        });
    });
}

// The cashier screen opening on a branch the file keeps no counts for (a
// branch never opened on this device, or whose counts a write dropped): its
// categories counted, then its first page, on a connection opened anew.
void BM_NeverCountedBranchOpen(benchmark::State& state) {
    const char* name = __func__;
    bench::guarded(state, name, [&] {
        const QString path = filledCatalogueFile();
        withSharedBranches(path, [&] {
            for (auto _ : state) {
                std::vector<double> opens;
                for (int run = 0; run < kOpenRuns; ++run) {
                    for (const SharedBranch& branch : kSharedBranches) {
                        auto db = bench::settle(AppDatabase::openAt(path));
                        bench::settle(db->execute(
                            QStringLiteral("DELETE FROM category_counts WHERE branch_id = ?"), {branch.id}));
                        CategoryLocalService categories(db);
                        ProductLocalService products(db);
                        QElapsedTimer timer;
                        timer.start();
                        const auto counted = bench::settle(categories.getCategoriesWithProductCount(branch.id));
                        const auto page = bench::settle(
                            products.getProductsByCategoryId(-1, QString(), branch.id, 1, 50));
                        opens.push_back(timer.nsecsElapsed() / 1e6);
                        qint64 counts = 0;
                        for (const auto& category : counted) counts += category.productCount;
                        if (counts != branch.products || page.size() != std::min(branch.products, 50))
                            throw std::runtime_error("a never-counted branch opened with the wrong products");
                    }
                }
                const bench::Spread spread = bench::spreadOf(opens);
                state.counters["median_ms"] = spread.median;
                state.counters["p95_ms"] = spread.p95;
                bench::checkGoal(state, name, "p95_ms", spread.p95, 100);
            }
        });
    });
}

// The cashier screen's category counts between the pages of a product
// save's download, which rewrites every variable in pages of 10,000 rows,
// each in a transaction of its own, straight into the live table: each
// request is answered from counts (those before the download, then the new
// ones), never by counting every product. Timed after each page and after
// the download's last transaction.
void BM_CountsDuringDownload(benchmark::State& state) {
    const char* name = __func__;
    bench::guarded(state, name, [&] {
        const QString path = filledCatalogueFile();
        constexpr int kPageRows = 10000;
        for (auto _ : state) {
            std::vector<double> requests;
            for (int run = 0; run < 2; ++run) {
                auto db = bench::settle(AppDatabase::openAt(path));
                CategoryLocalService categories(db);
                const auto request = [&] {
                    QElapsedTimer timer;
                    timer.start();
                    const auto counted = bench::settle(categories.getCategoriesWithProductCount(1));
                    requests.push_back(timer.nsecsElapsed() / 1e6);
                    qint64 counts = 0;
                    for (const auto& category : counted) counts += category.productCount;
                    if (counts != kYearProducts) throw std::runtime_error("the counts miss products");
                };
                request();
                auto counts = std::make_shared<AppDatabase::DownloadedCounts>();
                for (qint64 first = 1; first <= kYearProducts; first += kPageRows) {
                    bench::settle(db->transaction([counts, first](Tx& tx) {
                        counts->write(tx, [&tx, first] {
                            tx.execute(QStringLiteral("INSERT OR REPLACE INTO product_variables SELECT * "
                                                      "FROM product_variables WHERE id BETWEEN ? AND ?"),
                                       {first, first + kPageRows - 1});
                        });
                    }));
                    request();
                }
                bench::settle(db->transaction([counts](Tx& tx) { counts->finish(tx); }));
                request();
            }
            const bench::Spread spread = bench::spreadOf(requests);
            const double slowest = *std::max_element(requests.begin(), requests.end());
            state.counters["median_ms"] = spread.median;
            state.counters["p95_ms"] = spread.p95;
            state.counters["max_ms"] = slowest;
            bench::checkGoal(state, name, "max_ms", slowest, 30);
        }
    });
}

// The writes a scan or a count may come right after, each undone by the
// function it gives back (the kept file stays as filled): one variable's
// stock, one product's name, one product's barcode, 1,000 products' stock.
enum class CatalogueWrite { Stock, Name, Barcode, ManyStocks, Kinds };

std::function<void()> writeCatalogue(const std::shared_ptr<Database>& db, CatalogueWrite kind,
                                     qint64 id) {
    const auto set = [db](const char* sql, const Params& params) {
        bench::settle(db->execute(QString::fromLatin1(sql), params));
    };
    switch (kind) {
        case CatalogueWrite::Stock:
        case CatalogueWrite::ManyStocks: {
            const qint64 last = kind == CatalogueWrite::Stock ? id : std::min<qint64>(id + 999, kYearProducts);
            const qint64 first = last - (kind == CatalogueWrite::Stock ? 0 : 999);
            set("UPDATE product_variables SET stock_quantity = stock_quantity + 1 WHERE id BETWEEN ? AND ?",
                {first, last});
            return [set, first, last] {
                set("UPDATE product_variables SET stock_quantity = stock_quantity - 1 WHERE id BETWEEN ? AND ?",
                    {first, last});
            };
        }
        case CatalogueWrite::Name:
            set("UPDATE products SET name_en = name_en || ' new' WHERE id = ?", {id});
            return [set, id] {
                set("UPDATE products SET name_en = substr(name_en, 1, length(name_en) - 4) WHERE id = ?", {id});
            };
        case CatalogueWrite::Barcode:
            set("UPDATE products SET barcode = barcode || '9' WHERE id = ?", {id});
            return [set, id] {
                set("UPDATE products SET barcode = substr(barcode, 1, length(barcode) - 1) WHERE id = ?", {id});
            };
        case CatalogueWrite::Kinds: break;
    }
    return [] {};
}

qint64 writtenProduct(int i) {
    return 1 + (static_cast<qint64>(i < 0 ? 0 : i) * 4111) % kYearProducts;
}

QString codeAfter(CatalogueWrite kind, qint64 id) {
    return yearBarcode(static_cast<int>(id)) + (kind == CatalogueWrite::Barcode ? QStringLiteral("9") : QString());
}

// The supermarket view's scan: the product of the code, through the barcode
// index, whatever the search index is doing.
void scanCode(const std::shared_ptr<Database>& db, const QString& code, qint64 id) {
    ProductLocalService products(db);
    const auto found = bench::settle(products.getProductByBarcode(code, 1));
    if (!found || found->id != id) throw std::runtime_error("the scan found the wrong product");
}

// A scan at any moment of the screen's life, on a connection opened anew
// each run: first thing, behind the opening's category count, while the
// search index is made aside, and right after each kind of write.
void BM_ScanAtAnyMoment(benchmark::State& state) {
    const char* name = __func__;
    bench::guarded(state, name, [&] {
        const QString path = filledCatalogueFile();
        for (auto _ : state) {
            std::map<std::string, std::vector<double>> byMoment;
            std::vector<double> all;
            auto timed = [&](const std::string& moment, const std::function<void()>& scan) {
                QElapsedTimer timer;
                timer.start();
                scan();
                const double ms = timer.nsecsElapsed() / 1e6;
                byMoment[moment].push_back(ms);
                all.push_back(ms);
            };
            for (int run = 0; run < kOpenRuns; ++run) {
                auto db = bench::settle(AppDatabase::openAt(path));
                const qint64 id = writtenProduct(run);
                const QString code = yearBarcode(static_cast<int>(id));
                timed("cold", [&] { scanCode(db, code, id); });
                {
                    CategoryLocalService categories(db);
                    auto counting = categories.getCategoriesWithProductCount(1);
                    timed("opening", [&] { scanCode(db, code, id); });
                    bench::settle(std::move(counting));
                }
                {
                    ProductLocalService products(db);
                    auto warming = products.prepareSearch();
                    timed("warm_up", [&] { scanCode(db, code, id); });
                    if (!bench::settle(std::move(warming))) throw std::runtime_error("the warm-up failed");
                }
                for (int kind = 0; kind < int(CatalogueWrite::Kinds); ++kind) {
                    const auto write = CatalogueWrite(kind);
                    const std::function<void()> undo = writeCatalogue(db, write, id);
                    timed("after_write", [&] { scanCode(db, codeAfter(write, id), id); });
                    undo();
                }
            }
            const bench::Spread spread = bench::spreadOf(all);
            state.counters["median_ms"] = spread.median;
            state.counters["p95_ms"] = spread.p95;
            for (const auto& [moment, ms] : byMoment)
                state.counters[moment + "_p95_ms"] = bench::spreadOf(ms).p95;
            bench::checkGoal(state, name, "p95_ms", spread.p95, 20);
        }
    });
}

// The catalogue opened once in this run, its search index made.
std::shared_ptr<Database> preparedCatalogue() {
    static std::shared_ptr<Database> db;
    if (db) return db;
    db = bench::settle(AppDatabase::openAt(filledCatalogueFile()));
    if (!bench::settle(ProductLocalService(db).prepareSearch()))
        throw std::runtime_error("the search index was not made");
    return db;
}

// The writes that change what the search index holds of a product beyond
// its texts: its category, its branches, a variable or the product itself
// added or deleted. Each is done and undone like writeCatalogue's (a row
// deleted is added first, untimed, and the index patched for it); the code
// the default view then lists, and the product it finds (0: none).
enum class RowWrite { Category, Branch, VariableAdded, VariableDeleted, ProductAdded, ProductDeleted, Kinds };

struct RowWritten {
    std::function<void()> undo;
    QString code;
    qint64 found = 0;
};

RowWritten writeRows(const std::shared_ptr<Database>& db, RowWrite kind, qint64 id, int call) {
    const auto set = [db](const char* sql, const Params& params) {
        bench::settle(db->execute(QString::fromLatin1(sql), params));
    };
    const std::string details =
        R"([{"tenant_price_type_id":1,"price_with_out_any_tax":12.5,"price_type":{"id":1,"key":"retail","is_default":1}}])";
    const auto addVariable = [set, details](qint64 variable, qint64 product, qint64 branch) {
        set("INSERT INTO product_variables (id, product_id, branch_id, name_ar, name_en, "
            "price_details) VALUES (?, ?, ?, 'حجم', 'Size', ?)",
            {variable, product, branch, details});
    };
    // Rows added for this call take ids past the catalogue's.
    const qint64 extra = kYearProducts + 1 + call;
    const QString extraCode = QStringLiteral("N%1").arg(extra);
    const auto addProduct = [set, addVariable, extra, extraCode] {
        set("INSERT INTO products (id, name_ar, name_en, sku, barcode, category_id, "
            "unit_measure_id) VALUES (?, 'منتج', 'Product', ?, ?, 1, 1)",
            {extra, extraCode.toStdString(), extraCode.toStdString()});
        addVariable(extra, extra, 1);
    };
    const auto removeProduct = [set, extra] {
        set("DELETE FROM product_variables WHERE id = ?", {extra});
        set("DELETE FROM products WHERE id = ?", {extra});
    };
    const auto patched = [db](const QString& code) {
        ProductLocalService products(db);
        bench::settle(products.getProductsByCategoryId(-1, code, 1, 1, 50));
    };
    const QString code = yearBarcode(static_cast<int>(id));
    switch (kind) {
        case RowWrite::Category:
            set("UPDATE products SET category_id = 1 + category_id % 30 WHERE id = ?", {id});
            return {[set, id] {
                        set("UPDATE products SET category_id = 1 + (category_id + 28) % 30 WHERE id = ?",
                            {id});
                    },
                    code, id};
        case RowWrite::Branch:
            set("UPDATE product_variables SET branch_id = 2 WHERE id = ?", {id});
            return {[set, id] { set("UPDATE product_variables SET branch_id = 1 WHERE id = ?", {id}); },
                    code, 0};
        case RowWrite::VariableAdded:
            addVariable(extra, id, 2);
            return {[set, extra] { set("DELETE FROM product_variables WHERE id = ?", {extra}); }, code,
                    id};
        case RowWrite::VariableDeleted:
            addVariable(extra, id, 1);
            patched(code);
            set("DELETE FROM product_variables WHERE id = ?", {extra});
            return {[] {}, code, id};
        case RowWrite::ProductAdded:
            addProduct();
            return {removeProduct, extraCode, extra};
        case RowWrite::ProductDeleted:
            addProduct();
            patched(extraCode);
            removeProduct();
            return {[] {}, extraCode, 0};
        case RowWrite::Kinds: break;
    }
    return {[] {}, code, id};
}

// An order of the year's shape saved as the cashier saves one: its row,
// figures and line tallies (a table without rowid) in one transaction.
void saveOrder(const std::shared_ptr<Database>& db, int call) {
    getIt().replaceInstance<DeviceConfigSource>(std::make_shared<BenchYearDevice>());
    OrderLocalService orders(db);
    Json row = yearOrder(kYear, 1 + call, 1, 1);
    row.erase("code");
    row.erase("remote_id");
    benchmark::DoNotOptimize(bench::settle(orders.createNewOrder(std::move(row))));
}

// The orders saved on the catalogue file are taken out again, their tallies
// with them (by the orders' trigger): the kept file stays as filled.
void forgetSavedOrders(const std::shared_ptr<Database>& db) {
    bench::settle(db->execute(QStringLiteral("DELETE FROM cashier_invoices")));
}

// The code's page as the default view lists a scan right after each kind of
// write, each followed by a saved order, the search index made before: it
// is patched for the rows written rather than made again ("builds" 0), the
// order's tallies in a table the update hook does not report included.
void BM_SearchAfterWrites(benchmark::State& state) {
    const char* name = __func__;
    bench::guarded(state, name, [&] {
        const std::shared_ptr<Database> db = preparedCatalogue();
        ProductLocalService products(db);
        constexpr int kKinds = int(CatalogueWrite::Kinds) + int(RowWrite::Kinds);
        for (auto _ : state) {
            std::vector<double> searches;
            std::map<int, std::vector<double>> byKind;
            const int buildsBefore = ProductSearchIndex::builds();
            for (int i = 0; i < kCalls * 2; ++i) {
                const int kind = i % kKinds;
                const qint64 id = writtenProduct(i);
                std::function<void()> undo;
                QString code;
                qint64 expected = 0;
                if (kind < int(CatalogueWrite::Kinds)) {
                    const auto write = CatalogueWrite(kind);
                    undo = writeCatalogue(db, write, id);
                    code = codeAfter(write, id);
                    expected = id;
                } else {
                    RowWritten written = writeRows(db, RowWrite(kind - int(CatalogueWrite::Kinds)), id, i);
                    undo = std::move(written.undo);
                    code = written.code;
                    expected = written.found;
                }
                saveOrder(db, i);
                QElapsedTimer timer;
                timer.start();
                const auto found = bench::settle(products.getProductsByCategoryId(-1, code, 1, 1, 50));
                const double ms = timer.nsecsElapsed() / 1e6;
                searches.push_back(ms);
                byKind[kind].push_back(ms);
                undo();
                if (expected ? (found.size() != 1 || found.front().id != expected) : !found.isEmpty())
                    throw std::runtime_error("the code's page found the wrong products");
            }
            forgetSavedOrders(db);
            const bench::Spread spread = bench::spreadOf(searches);
            state.counters["median_ms"] = spread.median;
            state.counters["p95_ms"] = spread.p95;
            static const char* const kinds[kKinds] = {
                "stock", "name", "barcode", "many_stocks", "category", "branch",
                "variable_added", "variable_deleted", "product_added", "product_deleted"};
            for (const auto& [kind, ms] : byKind)
                state.counters[std::string(kinds[kind]) + "_max_ms"] =
                    *std::max_element(ms.begin(), ms.end());
            const int builds = ProductSearchIndex::builds() - buildsBefore;
            state.counters["builds"] = builds;
            bench::checkGoal(state, name, "p95_ms", spread.p95, 20);
            bench::checkGoal(state, name, "builds", builds, 0);
        }
    });
}

// The category counts right after each kind of write that may change them
// (or not): a name, one product's category moved, a category's own row
// written, one variable replaced as a download page writes it. Each undone
// after the count.
enum class CountWrite { Name, CategoryMove, CategoryRow, VariableReplaced, Kinds };

std::function<void()> writeForCount(const std::shared_ptr<Database>& db, CountWrite kind, qint64 id) {
    const auto set = [db](const char* sql, const Params& params) {
        bench::settle(db->execute(QString::fromLatin1(sql), params));
    };
    switch (kind) {
        case CountWrite::Name: return writeCatalogue(db, CatalogueWrite::Name, id);
        case CountWrite::CategoryMove:
            set("UPDATE products SET category_id = 1 + category_id % 30 WHERE id = ?", {id});
            return [set, id] {
                set("UPDATE products SET category_id = 1 + (category_id + 28) % 30 WHERE id = ?", {id});
            };
        case CountWrite::CategoryRow: {
            const qint64 category = 1 + id % kCatalogueCategories;
            set("UPDATE categories SET name_en = name_en || ' new' WHERE id = ?", {category});
            return [set, category] {
                set("UPDATE categories SET name_en = substr(name_en, 1, length(name_en) - 4) WHERE id = ?",
                    {category});
            };
        }
        case CountWrite::VariableReplaced:
            set("INSERT OR REPLACE INTO product_variables SELECT * FROM product_variables WHERE id = ?",
                {id});
            return [] {};
        case CountWrite::Kinds: break;
    }
    return [] {};
}

void BM_CategoryCountAfterEdit(benchmark::State& state) {
    const char* name = __func__;
    bench::guarded(state, name, [&] {
        const std::shared_ptr<Database> db = preparedCatalogue();
        CategoryLocalService categories(db);
        for (auto _ : state) {
            std::vector<double> counts;
            std::map<int, std::vector<double>> byKind;
            for (int i = 0; i < kCalls * 2; ++i) {
                const int kind = i % int(CountWrite::Kinds);
                const std::function<void()> undo = writeForCount(db, CountWrite(kind), writtenProduct(i));
                QElapsedTimer timer;
                timer.start();
                const auto counted = bench::settle(categories.getCategoriesWithProductCount(1));
                const double ms = timer.nsecsElapsed() / 1e6;
                counts.push_back(ms);
                byKind[kind].push_back(ms);
                undo();
                if (counted.size() != kCatalogueCategories)
                    throw std::runtime_error("the count read the wrong categories");
            }
            const bench::Spread spread = bench::spreadOf(counts);
            state.counters["median_ms"] = spread.median;
            state.counters["p95_ms"] = spread.p95;
            static const char* const kinds[] = {"name", "category_move", "category_row",
                                                "variable_replaced"};
            for (const auto& [kind, ms] : byKind)
                state.counters[std::string(kinds[kind]) + "_p95_ms"] = bench::spreadOf(ms).p95;
            bench::checkGoal(state, name, "p95_ms", spread.p95, 20);
            for (const auto& [kind, ms] : byKind)
                bench::checkGoal(state, name, std::string(kinds[kind]) + "_p95_ms",
                                 bench::spreadOf(ms).p95, 20);
        }
    });
}

// What the searching screens warm up as they open, and the first searches
// their users type; both ways of timing a first search ask these.
using Warm = std::function<QCoro::Task<bool>(std::shared_ptr<Database>)>;
using FirstSearch = std::function<void(std::shared_ptr<Database>, int)>;

QCoro::Task<bool> warmOrders(std::shared_ptr<Database> db) {
    return OrderLocalService(db).prepareSearch();
}

QCoro::Task<bool> warmProducts(std::shared_ptr<Database> db) {
    return ProductLocalService(db).prepareSearch();
}

void searchInvoices(std::shared_ptr<Database> db, int run) {
    OrderLocalService orders(db);
    benchmark::DoNotOptimize(bench::settle(orders.getOrdersPaginated(
        std::nullopt, std::nullopt, 1, QStringLiteral("Client %1").arg(100 + run * 37),
        std::nullopt, std::nullopt)));
}

void scanBarcode(std::shared_ptr<Database> db, int run) {
    ProductLocalService products(db);
    const auto found = bench::settle(products.getProductsByCategoryId(
        -1, yearBarcode(1 + (run * 7919) % kYearProducts), 1, 1, 50));
    if (found.size() != 1) throw std::runtime_error("barcode look-up found the wrong products");
}

void searchName(std::shared_ptr<Database> db, int run) {
    ProductLocalService products(db);
    benchmark::DoNotOptimize(bench::settle(products.getProductsByCategoryId(
        -1, QStringLiteral("Product %1").arg(1 + run * 131), 1, 1, 50)));
}

// A search typed as soon as the screen opens, its warm-up just started, on a
// connection opened anew: it waits for the warm-up rather than making the
// same copy again on the worker, so its answer comes a search's time after
// the warm-up ends. Timed from that end, as the program sees it (the
// warm-up's task completing), to the answer: "after_warm_up_p95_ms" is
// checked, and so is the time from the key press ("typed_p95_ms"), which
// holds the warm-up; the warm-up's own ("warm_up_p95_ms", the same runs) is
// shown beside them.
constexpr int kAtOnceRuns = 20;
constexpr double kAfterWarmUpGoalMs = 20;
constexpr double kTypedGoalMs = 100;

// Parameters rather than a lambda's captures: the coroutine outlives the
// expression that starts it.
QCoro::Task<> noteWarmUpEnd(QCoro::Task<bool> warming, const QElapsedTimer* clock, bool* warmed,
                            std::optional<qint64>* endedNs) {
    *warmed = co_await std::move(warming);
    *endedNs = clock->nsecsElapsed();
}

void measureSearchAtOnce(benchmark::State& state, const char* name, const Warm& warm,
                         const FirstSearch& search) {
    bench::guarded(state, name, [&] {
        const QString path = yearFile(false).db->path();
        for (auto _ : state) {
            std::vector<double> afterWarmUps;
            std::vector<double> typed;
            std::vector<double> warmUps;
            for (int run = 0; run < kAtOnceRuns; ++run) {
                auto db = bench::settle(AppDatabase::openAt(path));
                bool warmed = false;
                std::optional<qint64> warmUpEnd;
                QElapsedTimer clock;
                clock.start();
                QCoro::Task<> warming = noteWarmUpEnd(warm(db), &clock, &warmed, &warmUpEnd);
                const qint64 typedAt = clock.nsecsElapsed();
                search(db, run);
                const qint64 answeredAt = clock.nsecsElapsed();
                bench::settle(std::move(warming));
                if (!warmed) throw std::runtime_error("the search copy could not be made aside");
                afterWarmUps.push_back((answeredAt - *warmUpEnd) / 1e6);
                typed.push_back((answeredAt - typedAt) / 1e6);
                warmUps.push_back(*warmUpEnd / 1e6);
            }
            const bench::Spread after = bench::spreadOf(afterWarmUps);
            state.counters["after_warm_up_median_ms"] = after.median;
            state.counters["after_warm_up_p95_ms"] = after.p95;
            const double typedP95 = bench::spreadOf(typed).p95;
            state.counters["typed_p95_ms"] = typedP95;
            state.counters["warm_up_p95_ms"] = bench::spreadOf(warmUps).p95;
            bench::checkGoal(state, name, "after_warm_up_p95_ms", after.p95, kAfterWarmUpGoalMs);
            bench::checkGoal(state, name, "typed_p95_ms", typedP95, kTypedGoalMs);
        }
    });
}

void BM_InvoicesSearchTypedAtOnce(benchmark::State& state) {
    measureSearchAtOnce(state, __func__, warmOrders, searchInvoices);
}

void BM_BarcodeScanTypedAtOnce(benchmark::State& state) {
    measureSearchAtOnce(state, __func__, warmProducts, scanBarcode);
}

void BM_NameSearchTypedAtOnce(benchmark::State& state) {
    measureSearchAtOnce(state, __func__, warmProducts, searchName);
}

// The first search of a run, on a connection opened anew (no search copy
// in memory), as a screen that searches meets it: the screen's warm-up is
// started as it opens, the screen stays open 2 s, then the first search is
// timed. While the warm-up runs, a one-row query goes to the worker every
// 10 ms: the longest it waited ("worker_wait_max_ms") is what a sale would
// have waited behind the warm-up. The same search on a fresh connection
// without the warm-up is "cold_first_ms", the wait before it.
constexpr int kFirstSearchRuns = 5;
constexpr int kScreenOpenMs = 2000;

void measureFirstSearch(benchmark::State& state, const char* name, const Warm& warm,
                        const FirstSearch& search) {
    bench::guarded(state, name, [&] {
        const QString path = yearFile(false).db->path();
        for (auto _ : state) {
            std::vector<double> firsts;
            std::vector<double> coldFirsts;
            std::vector<double> waits;
            for (int run = 0; run < kFirstSearchRuns; ++run) {
                {
                    auto db = bench::settle(AppDatabase::openAt(path));
                    QElapsedTimer cold;
                    cold.start();
                    search(db, run);
                    coldFirsts.push_back(cold.nsecsElapsed() / 1e6);
                }
                auto db = bench::settle(AppDatabase::openAt(path));
                bool warmed = false;
                bool done = false;
                auto watch = [](QCoro::Task<bool> task, bool* out, bool* finished) -> QCoro::Task<> {
                    *out = co_await std::move(task);
                    *finished = true;
                };
                QCoro::Task<> warming = watch(warm(db), &warmed, &done);
                QElapsedTimer open;
                open.start();
                while (open.elapsed() < kScreenOpenMs) {
                    QElapsedTimer wait;
                    wait.start();
                    bench::settle(db->query(QStringLiteral("SELECT 1")));
                    waits.push_back(wait.nsecsElapsed() / 1e6);
                    if (waits.back() > 50)
                        std::fprintf(stderr, "bench: %s: the worker answered in %.1f ms at %lld ms (%s)\n",
                                     name, waits.back(), static_cast<long long>(open.elapsed()),
                                     done ? "after the warm-up" : "during the warm-up");
                    // The screen idles 10 ms, its events served.
                    QEventLoop idle;
                    QTimer::singleShot(10, &idle, &QEventLoop::quit);
                    idle.exec();
                }
                if (!done) {
                    bench::settle(std::move(warming));
                    throw std::runtime_error("the search copy was not made within the screen's 2 s");
                }
                if (!warmed) throw std::runtime_error("the search copy could not be made aside");
                QElapsedTimer first;
                first.start();
                search(db, run);
                firsts.push_back(first.nsecsElapsed() / 1e6);
            }
            const bench::Spread spread = bench::spreadOf(firsts);
            const bench::Spread cold = bench::spreadOf(coldFirsts);
            state.counters["median_ms"] = spread.median;
            state.counters["p95_ms"] = spread.p95;
            state.counters["cold_first_median_ms"] = cold.median;
            state.counters["cold_first_p95_ms"] = cold.p95;
            state.counters["worker_wait_max_ms"] = *std::max_element(waits.begin(), waits.end());
            bench::checkGoal(state, name, "p95_ms", spread.p95, 100);
            bench::checkGoal(state, name, "worker_wait_max_ms",
                             *std::max_element(waits.begin(), waits.end()), 100);
        }
    });
}

void BM_FirstInvoicesSearchAfterOpen(benchmark::State& state) {
    measureFirstSearch(state, __func__, warmOrders, searchInvoices);
}

void BM_FirstBarcodeScanAfterOpen(benchmark::State& state) {
    measureFirstSearch(state, __func__, warmProducts, scanBarcode);
}

void BM_FirstNameSearchAfterOpen(benchmark::State& state) {
    measureFirstSearch(state, __func__, warmProducts, searchName);
}

// The point of sale's first page as it opens, on a connection opened anew:
// no search copy is in memory yet, and the page must not wait for one.
void BM_FirstProductPageOnOpen(benchmark::State& state) {
    const char* name = __func__;
    bench::guarded(state, name, [&] {
        const QString path = yearFile(false).db->path();
        for (auto _ : state) {
            std::vector<double> firsts;
            for (int run = 0; run < kFirstSearchRuns; ++run) {
                auto db = bench::settle(AppDatabase::openAt(path));
                ProductLocalService products(db);
                QElapsedTimer first;
                first.start();
                const auto page = bench::settle(
                    products.getProductsByCategoryId(-1, QString(), std::nullopt, 1, 50));
                firsts.push_back(first.nsecsElapsed() / 1e6);
                if (page.size() != 50) throw std::runtime_error("the first page is not full");
            }
            const bench::Spread spread = bench::spreadOf(firsts);
            state.counters["median_ms"] = spread.median;
            state.counters["p95_ms"] = spread.p95;
            bench::checkGoal(state, name, "p95_ms", spread.p95, 100);
        }
    });
}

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

// The damage check of the year file on its own read-only connection while
// the till goes on selling: orders are saved on the program's worker one
// after another for as long as the check reads. Reported: the check's time
// (the file read once before, so the page cache is warm as in a running
// program; the first read is the "cold_check_ms" counter, cold only as far
// as the machine's cache is), the orders saved meanwhile and the slowest of
// them, against the 100 ms a sale may wait at most.
void BM_DamageCheckBesideSales(benchmark::State& state) {
    getIt().replaceInstance<DeviceConfigSource>(std::make_shared<BenchYearDevice>());
    const char* name = __func__;
    bench::guarded(state, name, [&] {
        YearFile& f = yearFile(false);
        const QString path = f.db->path();
        const Rows sessionBefore = bench::settle(
            f.db->query(QStringLiteral("SELECT * FROM sessions WHERE id = ?"), {f.openSession}));
        for (auto _ : state) {
            QElapsedTimer cold;
            cold.start();
            const DatabaseCheckReport first = DatabaseCheck::runNow(path);
            state.counters["cold_check_ms"] = cold.nsecsElapsed() / 1e6;
            if (first.outcome != DatabaseCheckReport::Outcome::whole)
                throw std::runtime_error("the year file does not check whole: " +
                                         first.details.join(QStringLiteral("; ")).toStdString());

            OrderLocalService orders(f.db);
            // Saves one order every 20 ms while `goOn` says so; gives each
            // save's time and prints the slow ones with when they came.
            const auto sell = [&](const char* while_, const std::function<bool(int)>& goOn) {
                std::vector<double> saves;
                QElapsedTimer since;
                since.start();
                for (int i = 0; goOn(i); ++i) {
                    Json row = yearOrder(kYear, kYear.orders, f.openSession, f.openBranch);
                    row.erase("remote_id");
                    Json stored = row;
                    stored["id"] = 0;
                    const auto delta =
                        SessionTotalsDelta::forOrder(CashierInvoiceModel::fromJson(stored));
                    const qint64 at = since.elapsed();
                    QElapsedTimer save;
                    save.start();
                    bench::settle(orders.createNewOrder(std::move(row), delta));
                    saves.push_back(save.nsecsElapsed() / 1e6);
                    if (saves.back() > 100)
                        std::fprintf(stderr,
                                     "bench: %s: save %d at %lld ms took %.1f ms (log %lld pages)\n",
                                     while_, i, static_cast<long long>(at), saves.back(),
                                     QFileInfo(path + QStringLiteral("-wal")).size() / 4096);
                    QThread::msleep(20);
                }
                return saves;
            };
            // The same selling with no check beside it: what the disk and the
            // machine give anyway.
            const std::vector<double> alone = sell("no check", [](int i) { return i < 90; });

            QElapsedTimer checkTimer;
            checkTimer.start();
            QFuture<DatabaseCheckReport> checking = DatabaseCheck::start(path);
            const std::vector<double> saves =
                sell("check", [&checking](int) { return !checking.isFinished(); });
            checking.waitForFinished();
            const double checkMs = checkTimer.nsecsElapsed() / 1e6;
            if (checking.result().outcome != DatabaseCheckReport::Outcome::whole)
                throw std::runtime_error("the check beside the sales did not end whole");
            bench::settle(f.db->execute(QStringLiteral("DELETE FROM cashier_invoices WHERE id > ?"),
                                        {kYear.orders}));
            bench::settle(f.db->execute(QStringLiteral("DELETE FROM sessions WHERE id = ?"),
                                        {f.openSession}));
            bench::settle(f.db->insert(QStringLiteral("sessions"), sessionBefore.front()));

            const double slowest = saves.empty() ? 0 : *std::max_element(saves.begin(), saves.end());
            state.counters["alone_save_max_ms"] = *std::max_element(alone.begin(), alone.end());
            state.counters["alone_save_p95_ms"] = bench::spreadOf(alone).p95;
            state.counters["check_ms"] = checkMs;
            state.counters["saves_during_check"] = double(saves.size());
            state.counters["save_median_ms"] = bench::spreadOf(saves).median;
            state.counters["save_p95_ms"] = bench::spreadOf(saves).p95;
            state.counters["save_max_ms"] = slowest;
            bench::checkGoal(state, name, "save_max_ms", slowest, 100);
        }
    });
}

}  // namespace

BENCHMARK(BM_DamageCheckBesideSales)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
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
BENCHMARK(BM_OrdersListDayAnyBranch)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OrdersListWeekAnyBranch)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SalesInvoicesListPage)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SalesInvoicesListSearchDated)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_NotUploadedLists)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenSessionOrders)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BarcodeLookup)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_NameSearch)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FirstInvoicesSearchAfterOpen)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FirstBarcodeScanAfterOpen)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FirstNameSearchAfterOpen)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CashierScreenOpen)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BranchFirstPage)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_NeverCountedBranchOpen)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CountsDuringDownload)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ScanAtAnyMoment)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SearchAfterWrites)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CategoryCountAfterEdit)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_InvoicesSearchTypedAtOnce)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_BarcodeScanTypedAtOnce)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_NameSearchTypedAtOnce)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FirstProductPageOnOpen)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    // Results come back through the event loop of the calling thread.
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.info=false\n*.debug=false"));
    // The same statements as before the search index, to compare against.
    if (qEnvironmentVariable("TOVAN_BENCH_WITHOUT_SEARCH_INDEX") == QLatin1String("1"))
        ProductSearchIndex::setUsed(false);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // A file of an older version is upgraded, as the program does it.
    AppDatabase::setOrderDataFill(&HomeStatisticsLocalService::fillOrderData);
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
