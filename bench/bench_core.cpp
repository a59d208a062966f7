/*
 * Times two small conversions, each on one fixed input: a double through toPrice, and a JSON
 * string through Parse::toNumOrZero.
 */
#include <benchmark/benchmark.h>

#include "helper/parse.h"
#include "helper/text_forms.h"

static void BM_toPrice(benchmark::State& state) {
    double v = 1234.567;
    for (auto _ : state) benchmark::DoNotOptimize(toPrice(v));
}
BENCHMARK(BM_toPrice);

static void BM_parseNumText(benchmark::State& state) {
    const Json value("12345.75");
    for (auto _ : state) benchmark::DoNotOptimize(Parse::toNumOrZero(value));
}
BENCHMARK(BM_parseNumText);

BENCHMARK_MAIN();
