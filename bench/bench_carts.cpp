// How long the open-carts loader takes to set a hostile file aside: the goal
// is a second or two at most for any file, whatever it holds.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <random>

#include "bench_support.h"
#include "app/services/local/cart_local_service.h"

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

}  // namespace

BENCHMARK(BM_SetHostileCartsFileAside)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("CartLocalService.*=false"));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
