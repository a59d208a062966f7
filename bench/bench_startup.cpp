// Start-up on a year of data. Each start is a process of its own that runs
// the program's own start path (the function the installed program's main
// calls: application, window, start-up steps, splash, sign-in decision, home
// screen) on a copy of the year file, signed in as a cashier, on Qt's
// offscreen platform. Two figures per start, from the moment this program
// started the process (fork and exec, loading and static set-up included):
//   first window - the main window's first frame;
//   home         - the home screen shown, its statistics still loading;
//   statistics   - the home dashboard's statistics drawn. The splash
//                  screen's fixed two-second pause is a timer by design,
//                  not work: the child sets it to no wait, so this figure
//                  is the work alone (a user sees it two seconds later).
// The child's clock is fixed on the last evening of the year file, so the
// dashboard's period holds the orders of the year's last days rather than an
// empty range. The cloud address is a closed loopback port and the local
// server stays off: nothing leaves the machine.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QLoggingCategory>
#include <QMainWindow>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <cstdio>
#include <vector>

#include "app/presentation/splash/screens/splash_screen.h"
#include "app/ui/cashier_program.h"
#include "helper/clock.h"
#include "year_file.h"

namespace {

constexpr const char* kChildFlag = "--start-child";
constexpr int kStarts = 20;
constexpr int kChildLimitMs = 120 * 1000;
constexpr double kFirstWindowGoalMs = 1000;
constexpr double kStatisticsGoalMs = 1000;

qint64 monotonicNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// ---- the started process ----

// Watches the window: its first painted frame, then the statistics section
// once its loaded figures are on screen.
class StartWatch : public QObject {
public:
    explicit StartWatch(QMainWindow& window) : QObject(&window), window_(&window) {
        // Any widget's first paint: the window's first frame is being drawn.
        QCoreApplication::instance()->installEventFilter(this);
        poll_.setInterval(5);
        connect(&poll_, &QTimer::timeout, this, &StartWatch::lookForStatistics);
        poll_.start();
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!painted_ && event->type() == QEvent::Paint && watched->isWidgetType()) {
            painted_ = true;
            // After this frame is drawn and handed to the platform.
            QTimer::singleShot(0, this, [this] {
                std::printf("first_window_ns=%lld\n", static_cast<long long>(monotonicNs()));
                std::fflush(stdout);
                QCoreApplication::instance()->removeEventFilter(this);
            });
        }
        return false;
    }

private:
    void lookForStatistics() {
        if (!window_) return;
        if (!homeShown_) {
            auto* home = window_->findChild<QWidget*>(QStringLiteral("homeScreen"));
            if (home && home->isVisible()) {
                homeShown_ = true;
                std::printf("home_ns=%lld\n", static_cast<long long>(monotonicNs()));
                std::fflush(stdout);
            }
        }
        auto* loaded = window_->findChild<QWidget*>(QStringLiteral("homeStatisticsLoaded"));
        if (!loaded || !loaded->isVisible()) return;
        poll_.stop();
        loaded->repaint();
        std::printf("statistics_ns=%lld\n", static_cast<long long>(monotonicNs()));
        std::fflush(stdout);
        QCoreApplication::exit(0);
    }

    QPointer<QMainWindow> window_;
    QTimer poll_;
    bool painted_ = false;
    bool homeShown_ = false;
};

int runChild(int argc, char** argv) {
    Clock::fix(QDateTime(QDate(2025, 12, 31), QTime(20, 0)));
    SplashScreen::setDelay([](std::chrono::milliseconds) -> QCoro::Task<> { co_return; });
    ProgramHooks hooks;
    hooks.beforeShow = [](QMainWindow& window) {
        new StartWatch(window);
        // A start that never shows its statistics ends rather than hangs.
        QTimer::singleShot(kChildLimitMs / 2, [] { QCoreApplication::exit(4); });
    };
    int programArgc = 1;
    (void)argc;
    return runCashierProgram(programArgc, argv, hooks);
}

// ---- the benchmark ----

struct Folders {
    QTemporaryDir root;
    QString data;
    QString config;
};

// Where a program named "Tovan Cashier" keeps its files under `root`.
void locate(Folders& f) {
    const QString before = QCoreApplication::applicationName();
    qputenv("XDG_DATA_HOME", QFile::encodeName(f.root.filePath(QStringLiteral("data"))));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(f.root.filePath(QStringLiteral("config"))));
    QCoreApplication::setApplicationName(QStringLiteral("Tovan Cashier"));
    f.data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    f.config = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    QCoreApplication::setApplicationName(before);
}

// A copy of the year file in the program's data folder, enrolled and signed
// in as its cashier, and settings that keep every address on this machine.
void prepare(Folders& f) {
    locate(f);
    QDir().mkpath(f.data);
    QDir().mkpath(f.config);
    const QString year = benchyear::filledFile(benchyear::kYear);
    const QString copy = QDir(f.data).filePath(QStringLiteral("app_database.db"));
    if (!QFile::copy(year, copy)) throw std::runtime_error("cannot copy the year file");
    QFile::setPermissions(copy, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    {
        auto db = bench::settle(AppDatabase::openAt(copy));
        bench::settle(db->execute(QStringLiteral("DELETE FROM config")));
        bench::settle(
            db->insert(QStringLiteral("config"), Json{{"device_token", "bench-device-token"},
                                                      {"device_id", "7"},
                                                      {"subdomain", "bench"},
                                                      {"user_logged_in_id", 1}}));
    }
    QFile settings(QDir(f.config).filePath(QStringLiteral("settings.ini")));
    if (!settings.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot write the settings file");
    settings.write("[cloud]\napi_base_url=http://127.0.0.1:9/api\n[lan]\nbind_address=127.0.0.1\n");
}

struct StartFigures {
    double firstWindowMs = 0;
    double homeMs = 0;
    double statisticsMs = 0;
};

StartFigures startOnce(const Folders& f) {
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), f.root.path());
    env.insert(QStringLiteral("XDG_DATA_HOME"), f.root.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), f.root.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), f.root.filePath(QStringLiteral("cache")));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("*.debug=false\n*.info=false"));
    // No keystore of this machine's user is asked.
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::SeparateChannels);
    const qint64 started = monotonicNs();
    child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kChildFlag)});
    if (!child.waitForFinished(kChildLimitMs)) {
        child.kill();
        child.waitForFinished(5000);
        throw std::runtime_error("a start did not end within its limit");
    }
    const QByteArray out = child.readAllStandardOutput();
    StartFigures figures;
    bool window = false;
    bool statistics = false;
    for (const QByteArray& line : out.split('\n')) {
        const int eq = line.indexOf('=');
        if (eq < 0) continue;
        const double ms = (line.mid(eq + 1).trimmed().toLongLong() - started) / 1e6;
        if (line.startsWith("first_window_ns")) {
            figures.firstWindowMs = ms;
            window = true;
        } else if (line.startsWith("home_ns")) {
            figures.homeMs = ms;
        } else if (line.startsWith("statistics_ns")) {
            figures.statisticsMs = ms;
            statistics = true;
        }
    }
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0 || !window ||
        !statistics) {
        const QByteArray errors = child.readAllStandardError().right(2000);
        throw std::runtime_error("a start ended without its figures (exit " +
                                 std::to_string(child.exitCode()) + "): " + errors.toStdString());
    }
    return figures;
}

void BM_StartUpYearFile(benchmark::State& state) {
    const std::string name = __func__;
    bench::guarded(state, name, [&] {
        for (auto _ : state) {
            Folders folders;
            prepare(folders);
            // The first start on the copy also makes any look-up index the
            // file lacks, as the first start after an update does.
            const StartFigures first = startOnce(folders);
            std::vector<double> window;
            std::vector<double> home;
            std::vector<double> statistics;
            for (int i = 0; i < kStarts; ++i) {
                const StartFigures f = startOnce(folders);
                window.push_back(f.firstWindowMs);
                home.push_back(f.homeMs);
                statistics.push_back(f.statisticsMs);
            }
            const bench::Spread w = bench::spreadOf(window);
            const bench::Spread h = bench::spreadOf(home);
            const bench::Spread s = bench::spreadOf(statistics);
            state.counters["first_start_window_ms"] = first.firstWindowMs;
            state.counters["first_start_statistics_ms"] = first.statisticsMs;
            state.counters["window_median_ms"] = w.median;
            state.counters["window_p95_ms"] = w.p95;
            // The home screen on the window, its statistics still loading:
            // what of the statistics figure is the start path, not queries.
            state.counters["home_median_ms"] = h.median;
            state.counters["statistics_median_ms"] = s.median;
            state.counters["statistics_p95_ms"] = s.p95;
            bench::checkGoal(state, name, "window_p95_ms", w.p95, kFirstWindowGoalMs);
            bench::checkGoal(state, name, "statistics_p95_ms", s.p95, kStatisticsGoalMs);
        }
    });
}

}  // namespace

BENCHMARK(BM_StartUpYearFile)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    if (argc >= 2 && std::string(argv[1]) == kChildFlag) return runChild(argc, argv);
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.info=false\n*.debug=false"));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return bench::reportGoals();
}
