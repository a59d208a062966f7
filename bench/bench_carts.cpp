// How long the open-carts loader takes to set a hostile file aside: the goal
// is a second or two at most for any file, whatever it holds. And how long
// the cart panel takes to show one change to a cart of 200 lines: adding a
// line or changing a quantity must be on screen within one frame (16 ms at
// the 95th percentile), the panel laid out and painted.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <random>

#include "bench_support.h"
#include "app/presentation/cashier/controller/cashier_cubit.h"
#include "app/repository/price_mode_source.h"
#include "app/services/local/price_type_source.h"
#include "app/service_registry.h"
#include "app/presentation/cashier/widgets/cart_views.h"
#include "app/services/local/cart_local_service.h"
#include "app/ui/application_theme.h"

namespace {

QByteArray hostile(int kind) {
    switch (kind) {
    case 0: {  // 32 MB of noise: past the size cap, never read
        std::mt19937 rng(7);
        QByteArray noise(32 << 20, Qt::Uninitialized);
        for (char& c : noise) c = char(rng());
        return noise;
    }
    case 1: {  // a list of 4 MB less a little, cut short: parsed to its end
        QByteArray list = "[";
        while (list.size() < (4 << 20) - 64) list += "{\"a\":[1,2],\"b\":\"x\"},";
        return list;
    }
    default:  // nesting far past the bound
        return QByteArray(100000, '[') + QByteArray(100000, ']');
    }
}

void BM_SetHostileCartsFileAside(benchmark::State& state) {
    const QByteArray bytes = hostile(int(state.range(0)));
    QTemporaryDir dir;
    CartLocalService service(dir.path());
    const QString path = QDir(dir.path()).filePath(QStringLiteral("carts.json"));
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(path + QStringLiteral(".bad"));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        file.close();
        state.ResumeTiming();
        benchmark::DoNotOptimize(bench::settle(service.loadCarts()));
    }
}

// Fixed prices, as a till without price types sells.
class BenchCartPriceMode : public PriceModeSource {
public:
    PriceMode priceMode() const override { return PriceMode::fixed; }
};

class BenchCartPriceTypes : public PriceTypeSource {
public:
    QCoro::Task<QList<PriceTypeModel>> getAll() override { co_return {}; }
};

ProductModel benchCartProduct(int n) {
    ProductVariableModel variable;
    variable.id = 500000 + n;
    variable.productId = n;
    variable.stockQuantity = Num(1000);
    variable.minPrice = Num(10 + n % 7);
    ProductModel product;
    product.id = n;
    product.nameAr = QStringLiteral("منتج رقم %1").arg(n);
    product.nameEn = QStringLiteral("Product number %1").arg(n);
    product.vars = {variable};
    return product;
}

// Everything a change to the cart leads to before the next frame: the
// controller's notices, posted layout and deletion work, and a paint of the
// whole panel.
void showCartChange(QWidget& window) {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    window.repaint();
}

enum class CartChange { addLine, changeQuantity };

void BM_CartOf200LinesShowsAChange(benchmark::State& state) {
    const auto change = CartChange(state.range(0));
    const bool mobile = state.range(1) != 0;
    constexpr int kLines = 200;
    getIt().replaceInstance<PriceModeSource>(std::make_shared<BenchCartPriceMode>());
    getIt().replaceInstance<PriceTypeSource>(std::make_shared<BenchCartPriceTypes>());
    auto cubit = std::make_shared<CashierCubit>(
        nullptr, [](std::optional<qint64>, int, QString) -> QCoro::Task<QList<ProductModel>> { co_return {}; });
    QList<ProductModel> products;
    for (int n = 1; n <= kLines; ++n) products.append(benchCartProduct(n));
    const int startLines = change == CartChange::addLine ? kLines - 1 : kLines;
    for (int n = 0; n < startLines; ++n) cubit->addVarToCartItem(products[n], products[n].vars[0], 1);
    CartPanel panel(cubit, mobile ? CartPanel::Form::mobile : CartPanel::Form::desktop);
    panel.resize(mobile ? QSize(400, 800) : QSize(340, 1000));
    panel.show();
    showCartChange(panel);
    std::vector<double> ms;
    qint64 quantity = 1;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        if (change == CartChange::addLine) {
            cubit->addVarToCartItem(products[kLines - 1], products[kLines - 1].vars[0], 1);
        } else {
            quantity = quantity == 1 ? 2 : 1;
            cubit->updateCartItemQuantity(0, quantity);
        }
        showCartChange(panel);
        ms.push_back(timer.nsecsElapsed() / 1e6);
        state.SetIterationTime(ms.back() / 1e3);
        if (change == CartChange::addLine) {
            state.PauseTiming();
            cubit->removeCartItem(kLines - 1);
            showCartChange(panel);
            state.ResumeTiming();
        }
    }
    if (cubit->selectedCart()->items.size() != startLines) state.SkipWithError("the cart lost lines");
    const bench::Spread spread = bench::spreadOf(ms);
    state.counters["median_ms"] = spread.median;
    state.counters["p95_ms"] = spread.p95;
    const std::string run = "BM_CartOf200LinesShowsAChange/change:" + std::to_string(state.range(0)) +
                            "/mobile:" + std::to_string(state.range(1));
    bench::checkGoal(state, run, "p95_ms", spread.p95, 16);
    cubit->close();
}

}  // namespace

BENCHMARK(BM_CartOf200LinesShowsAChange)
    ->ArgsProduct({{int(CartChange::addLine), int(CartChange::changeQuantity)}, {0, 1}})
    ->ArgNames({"change", "mobile"})
    ->Iterations(60)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

BENCHMARK(BM_SetHostileCartsFileAside)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    applyApplicationTheme();
    QLoggingCategory::setFilterRules(QStringLiteral("CartLocalService.*=false\nCashierCubit.*=false"));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // A hostile file is set aside within two seconds, whatever it holds.
    bench::GoalReporter reporter({{"BM_SetHostileCartsFileAside", 2000}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return bench::reportGoals();
}
