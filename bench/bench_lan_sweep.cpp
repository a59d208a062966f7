// A whole /24 sweep of main-device discovery where no host ever answers:
// every probe waits for its 700 ms time-out. The sweep must stay within
// eleven rounds of that time-out (goal: at most 8 s). Nothing touches the
// network: the prober only waits.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QCoroTask>
#include <QCoroTimer>
#include <chrono>

#include "bench_support.h"
#include "app/services/local_server/host_prober.h"
#include "app/services/local_server/local_address_provider.h"
#include "app/services/local_server/local_discovery_service.h"

namespace {

class SilentProber : public HostProber {
public:
    QCoro::Task<std::optional<QByteArray>> get(QString, quint16, QString, int timeoutMs) override {
        co_await QCoro::sleepFor(std::chrono::milliseconds(timeoutMs));
        co_return std::nullopt;
    }
};

class TextAddress : public LocalAddressProvider {
public:
    std::optional<QString> ipv4() override { return QStringLiteral("192.168.1.10"); }
    std::optional<QString> wifiIpv6() override { return std::nullopt; }
};

void BM_SilentSweep(benchmark::State& state) {
    LocalDiscoveryService service(std::make_shared<TextAddress>(), std::make_shared<SilentProber>(),
                                  nullptr);
    for (auto _ : state) {
        const auto found = QCoro::waitFor(service.scanMainDevices());
        benchmark::DoNotOptimize(found);
    }
}

}  // namespace

BENCHMARK(BM_SilentSweep)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    bench::GoalReporter reporter({{"BM_SilentSweep", 8000}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return bench::reportGoals();
}
