// sync-runner: one sync command on the program's own database, for trying
// the sync by hand and for the tests that kill it half-way.
//
//   sync-runner enrol CODE | full-download | incremental-download | upload
//
// Settings and data folders come from XDG_CONFIG_HOME / XDG_DATA_HOME, as in
// the program. The result is printed as one JSON object; exit code 0 on
// success, 1 on failure, 2 on a wrong command line, 3 when the program or
// another sync-runner already uses the data folder (nothing is touched then),
// 4 when a TERM, INT or HUP signal stopped the command: the run then ends as
// any other does (its marker removed, its lock released). A signal that comes
// once a download has begun writing its tables waits for the download to end,
// which then reports as usual.
//
// A signal once the result is printed changes nothing: the run is done and
// exits with its code; a second one ends it at once, with that code.
//
// For the tests, TOVAN_SYNC_RUNNER_TERM_AT=TEXT makes the runner send itself
// a TERM at the first log line holding TEXT, so the signal lands at a step
// of the run's own choosing rather than whenever the test gets to it.
// TOVAN_SYNC_RUNNER_KILL_AT=TEXT with TOVAN_SYNC_RUNNER_KILL_AFTER_US=N does
// the same with a KILL, N microseconds after that line.
#include <QCoreApplication>
#include <QStandardPaths>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <thread>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

#include "app/data/database/schemas.h"
#include "app/models/device_state_model.h"
#include "app/repository/auth_repository.h"
#include "app/repository/sync_repository.h"
#include "app/service_registry.h"
#include "app/services/sync/upload_gate.h"
#include "app/startup.h"
#include "platform/quit_signals.h"

namespace {

using ordered = nlohmann::ordered_json;

QByteArray termAtText;
std::atomic<bool> termSent{false};
QByteArray killAtText;
long long killAfterUs = 0;
std::atomic<bool> killArmed{false};
QtMessageHandler previousMessageHandler = nullptr;

void signalAtLogLine(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (!termAtText.isEmpty() && !termSent && message.contains(QString::fromUtf8(termAtText)) &&
        !termSent.exchange(true))
        ::raise(SIGTERM);
#ifdef Q_OS_UNIX
    if (!killAtText.isEmpty() && !killArmed && message.contains(QString::fromUtf8(killAtText)) &&
        !killArmed.exchange(true)) {
        // The line's own thread goes on with the run meanwhile.
        std::thread([] {
            std::this_thread::sleep_for(std::chrono::microseconds(killAfterUs));
            ::kill(::getpid(), SIGKILL);
        }).detach();
    }
#endif
    if (previousMessageHandler) previousMessageHandler(type, context, message);
}

void print(const ordered& result) {
    std::fputs((result.dump(2) + "\n").c_str(), stdout);
    std::fflush(stdout);
}

// The run's exit code once it has ended; -1 before.
std::atomic<int> endedWithCode{-1};
std::atomic<int> signalsAfterEnd{0};
// Until the result is out, no signal ends the process.
std::atomic<bool> resultPrinted{false};

#ifdef Q_OS_UNIX
constexpr int kRunnerQuitSignals[] = {SIGTERM, SIGINT, SIGHUP};

// Only async-signal-safe calls here.
void onSignalAfterEnd(int signalNumber) {
    const int code = endedWithCode.load();
    if (code < 0) {
        // No run has ended: as the signal would have without this handler.
        ::signal(signalNumber, SIG_DFL);
        ::raise(signalNumber);
        return;
    }
    if (signalsAfterEnd.fetch_add(1) > 0 && resultPrinted) ::_exit(code);
}

void handleSignalsAfterEnd() {
    struct sigaction action = {};
    action.sa_handler = &onSignalAfterEnd;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signalNumber : kRunnerQuitSignals) ::sigaction(signalNumber, &action, nullptr);
}
#else
void handleSignalsAfterEnd() {}
#endif

// Prints the result; from before it is out, a quit signal leaves the exit
// code as it is. `bySignal`: a quit signal ended the run, so the next one
// is the second.
void endRun(const ordered& result, int code, bool bySignal) {
    signalsAfterEnd = bySignal ? 1 : 0;
    endedWithCode = code;
    handleSignalsAfterEnd();
    print(result);
    resultPrinted = true;
}

std::string text(const QString& s) { return s.toStdString(); }

QCoro::Task<ordered> runCommand(QStringList args) {
    for (const BootstrapStep& step : startupSteps([] { return nullptr; })) co_await step.run();
    const QString command = args.value(0);
    ordered result;
    result["command"] = text(command);
    if (command == QStringLiteral("enrol")) {
        auto auth = getIt().get<AuthRepository>();
        co_await auth->registerDevice(args.value(1));
        co_await auth->updateEmployees();
        result["ok"] = true;
    } else if (command == QStringLiteral("full-download") ||
               command == QStringLiteral("incremental-download")) {
        auto sync = getIt().get<SyncRepository>();
        ordered counts = ordered::object();
        qint64 written = 0;
        const auto onCounts = [&counts](const TableCounts& tables) {
            for (const TableCount& t : tables) counts[text(t.table)] = t.count;
        };
        const auto onProgress = [&written](int rows) { written += rows; };
        if (command == QStringLiteral("full-download"))
            co_await sync->fullDownload(Schemas::downloadOrder(), onCounts, onProgress);
        else
            co_await sync->incrementalDownload(Schemas::downloadOrder(), onCounts, onProgress);
        result["ok"] = true;
        result["counts"] = counts;
        result["rows_written"] = written;
    } else if (command == QStringLiteral("upload")) {
        auto sync = getIt().get<SyncRepository>();
        auto guard = getIt().get<UploadGate>()->tryEnter();
        if (!guard) throw std::runtime_error("another upload holds the gate");
        int done = 0;
        int total = 0;
        // Named, never a temporary inside the co_await (g++ 12 loses its captures).
        const SyncRepository::OnUploadProgress onProgress = [&done, &total](int d, int t) {
            done = d;
            total = t;
        };
        const QList<SyncFailure> failures = co_await sync->uploadCasherData(*guard, onProgress);
        ordered list = ordered::array();
        for (const SyncFailure& f : failures)
            list.push_back({{"kind", text(f.kind)},
                            {"reference", text(f.reference)},
                            {"error", text(f.error)}});
        result["ok"] = true;
        result["done"] = done;
        result["total"] = total;
        result["failures"] = list;
    }
    co_return result;
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Tovan Cashier"));
    const QStringList args = app.arguments().mid(1);
    static const QStringList commands{QStringLiteral("enrol"), QStringLiteral("full-download"),
                                      QStringLiteral("incremental-download"),
                                      QStringLiteral("upload")};
    if (args.isEmpty() || !commands.contains(args.front()) ||
        (args.front() == QStringLiteral("enrol")) != (args.size() == 2) || args.size() > 2) {
        std::fputs("usage: sync-runner enrol CODE | full-download | incremental-download | upload\n",
                   stderr);
        return 2;
    }
    // Put back by QuitSignals when it goes, so that a signal after the end
    // finds it rather than the default action, which would end the process
    // with the signal in place of its code.
    handleSignalsAfterEnd();
    // Before the lock and the marker, so that no signal finds them taken
    // without the handler that gives them back.
    QuitSignals quitSignals;
    termAtText = qgetenv("TOVAN_SYNC_RUNNER_TERM_AT");
    killAtText = qgetenv("TOVAN_SYNC_RUNNER_KILL_AT");
    killAfterUs = qEnvironmentVariableIntValue("TOVAN_SYNC_RUNNER_KILL_AFTER_US");
    if (!termAtText.isEmpty() || !killAtText.isEmpty())
        previousMessageHandler = qInstallMessageHandler(&signalAtLogLine);
    // The program's own lock: a run beside the program (or another runner)
    // would write the same database under its feet.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    const InstanceLock lock(folder);
    if (lock.outcome() == InstanceLock::Outcome::heldByAnother) {
        std::fputs(
            ("sync-runner: Tovan Cashier or another sync-runner is using " + folder.toStdString() +
             " (" + lock.detail().toStdString() + "); nothing was done\n")
                .c_str(),
            stderr);
        return 3;
    }
    // As the program does: a run killed half-way leaves it, and the
    // program's next start checks the database file.
    RunMarker marker(folder);
    int code = 1;
    bool ended = false;
    QTimer::singleShot(0, [&] {
        [](QStringList args, int& code, bool& ended) -> QCoro::Task<> {
            ordered result;
            try {
                result = co_await runCommand(args);
                code = 0;
            } catch (const std::exception& e) {
                result = {{"command", text(args.front())}, {"ok", false}, {"error", e.what()}};
            }
            if (ended) co_return;
            ended = true;
            endRun(result, code, false);
            QCoreApplication::exit(code);
        }(args, code, ended);
    });
    QObject::connect(&quitSignals, &QuitSignals::received, [&](int signalNumber) {
        if (ended) return;
        ended = true;
        code = 4;
        endRun({{"command", text(args.front())},
                {"ok", false},
                {"error", "stopped by " + text(QuitSignals::nameOf(signalNumber))}},
               code, true);
        QCoreApplication::exit(code);
    });
    QCoreApplication::exec();
    finishQueuedWork();
    getIt().reset();
    marker.endCleanly();
    return code;
}
