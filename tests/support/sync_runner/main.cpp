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
// For the tests, TOVAN_SYNC_RUNNER_TERM_AT=TEXT makes the runner send itself
// a TERM at the first log line holding TEXT, so the signal lands at a step
// of the run's own choosing rather than whenever the test gets to it.
#include <QCoreApplication>
#include <QStandardPaths>
#include <QTimer>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <nlohmann/json.hpp>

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
QtMessageHandler previousMessageHandler = nullptr;

void termAtLogLine(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (!termSent && message.contains(QString::fromUtf8(termAtText)) && !termSent.exchange(true))
        ::raise(SIGTERM);
    if (previousMessageHandler) previousMessageHandler(type, context, message);
}

void print(const ordered& result) {
    std::fputs((result.dump(2) + "\n").c_str(), stdout);
    std::fflush(stdout);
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
    // Before the lock and the marker, so that no signal finds them taken
    // without the handler that gives them back.
    QuitSignals quitSignals;
    termAtText = qgetenv("TOVAN_SYNC_RUNNER_TERM_AT");
    if (!termAtText.isEmpty()) previousMessageHandler = qInstallMessageHandler(&termAtLogLine);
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
            print(result);
            QCoreApplication::exit(code);
        }(args, code, ended);
    });
    QObject::connect(&quitSignals, &QuitSignals::received, [&](int signalNumber) {
        if (ended) return;
        ended = true;
        code = 4;
        print({{"command", text(args.front())},
               {"ok", false},
               {"error", "stopped by " + text(QuitSignals::nameOf(signalNumber))}});
        QCoreApplication::exit(code);
    });
    QCoreApplication::exec();
    finishQueuedWork();
    getIt().reset();
    marker.endCleanly();
    return code;
}
