#pragma once

#include "helper/await_task.h"
// What the benchmark programs share: a wait for a coroutine that carries its
// exception out and gives up after a time limit (QCoro::waitFor never
// returns when the awaited code throws), percentiles, and the goals a run
// must meet for the program to succeed.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QCoroTask>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <map>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

namespace bench {

// The longest one awaited call may take before the program stops: a call
// that never finishes must fail the run rather than hold it forever.
inline constexpr int kCallLimitMs = 10 * 60 * 1000;

template <typename T>
T settle(QCoro::Task<T>&& task, int limitMs = kCallLimitMs) {
    try {
        return awaitTask(std::move(task), limitMs);
    } catch (const AwaitTimeout&) {
        // The suspended call still points into the waiting frame: nothing
        // can safely continue, so the program ends with a failure.
        std::fprintf(stderr, "bench: an awaited call did not finish within %d ms\n", limitMs);
        std::fflush(stderr);
        std::_Exit(3);
    }
}

struct Spread {
    double median = 0;
    double p95 = 0;
};

// The p95 by nearest rank: the smallest figure that at least 95 in 100 of
// the calls are at or below, that is the ceil(0.95 n)-th of n in order.
inline size_t p95Index(size_t n) {
    return n == 0 ? 0 : (95 * n + 99) / 100 - 1;
}

inline Spread spreadOf(std::vector<double> ms) {
    if (ms.empty()) return {};
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms[p95Index(ms.size())]};
}

inline std::vector<std::string>& missedGoals() {
    static std::vector<std::string> missed;
    return missed;
}

// Every goal checked in this run with its figure, met or not, printed at the
// end so that a run shows what it measured against what.
inline std::vector<std::string>& checkedGoals() {
    static std::vector<std::string> checked;
    return checked;
}

// Records one checked goal: `text` names the figure and the goal; a missed
// one also fails the run.
inline void noteGoal(const std::string& text, bool met) {
    checkedGoals().push_back((met ? "met:    " : "MISSED: ") + text);
    if (!met) missedGoals().push_back(text);
}

// Records `value` against its goal (value must stay below or at `goal`),
// shows both as counters, and marks the run failed when it is missed.
inline void checkGoal(benchmark::State& state, const std::string& benchmark,
                      const std::string& what, double value, double goal) {
    state.counters[what + "_goal"] = goal;
    char text[256];
    std::snprintf(text, sizeof text, "%s: %s %.3f (goal <= %.3f)", benchmark.c_str(),
                  what.c_str(), value, goal);
    noteGoal(text, value <= goal);
}

// Records a figure that is measured and shown beside a target, but does not
// fail the run: for a figure that is watched rather than promised.
inline void reportFigure(benchmark::State& state, const std::string& benchmark,
                         const std::string& what, double value, double target) {
    state.counters[what + "_target"] = target;
    char text[256];
    std::snprintf(text, sizeof text, "%s: %s %.3f (target %.3f, reported only)", benchmark.c_str(),
                  what.c_str(), value, target);
    checkedGoals().push_back(std::string(value <= target ? "report: " : "REPORT: ") + text);
}

// The machine's load over the last minute (0 where the system does not
// tell it): a figure measured on a busy machine is read beside it.
inline double loadAverage() {
    double load = 0;
    if (std::FILE* file = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(file, "%lf", &load) != 1) load = 0;
        std::fclose(file);
    }
    return load;
}

// A benchmark that throws fails the program instead of ending it unseen.
template <typename Body>
void guarded(benchmark::State& state, const std::string& benchmark, Body body) {
    try {
        body();
    } catch (const std::exception& e) {
        missedGoals().push_back(benchmark + ": " + e.what());
        state.SkipWithError(e.what());
    }
}

// The console table, and each named benchmark's time per iteration (the
// median when it repeats) against its goal in milliseconds.
class GoalReporter : public benchmark::ConsoleReporter {
public:
    explicit GoalReporter(std::map<std::string, double> goalsMs) : goals_(std::move(goalsMs)) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const auto goal = goals_.find(run.run_name.function_name);
            if (goal == goals_.end()) continue;
            const bool repeated = run.repetitions > 1;
            if (run.run_type == Run::RT_Iteration && repeated) continue;
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
            const double ms = run.GetAdjustedRealTime() * toMs(run.time_unit);
            char text[256];
            std::snprintf(text, sizeof text, "%s: %.3f ms (goal <= %.3f ms)",
                          run.benchmark_name().c_str(), ms, goal->second);
            noteGoal(text, ms <= goal->second);
        }
    }

private:
    static double toMs(benchmark::TimeUnit unit) {
        switch (unit) {
            case benchmark::kNanosecond: return 1e-6;
            case benchmark::kMicrosecond: return 1e-3;
            case benchmark::kMillisecond: return 1;
            case benchmark::kSecond: return 1e3;
        }
        return 1;
    }
    std::map<std::string, double> goals_;
};

// Exit status after the runs: 1 when a goal was missed or a benchmark failed.
inline int reportGoals() {
    if (!checkedGoals().empty()) std::printf("goals (load %.2f):\n", loadAverage());
    for (const std::string& line : checkedGoals()) std::printf("  %s\n", line.c_str());
    std::fflush(stdout);
    for (const std::string& missed : missedGoals()) std::fprintf(stderr, "missed: %s\n", missed.c_str());
    return missedGoals().empty() ? 0 : 1;
}

}  // namespace bench
