#include "app/ui/cashier_program.h"

#include <QMainWindow>
#include <QMessageBox>
#include <QStandardPaths>
#include <QTimer>
#include <algorithm>

#include "app/presentation/sync/controller/sync_cubit.h"
#include "app/service_registry.h"
#include "app/startup.h"
#include "app/ui/app_root.h"
#include "app/ui/application_theme.h"
#include "app/ui/bootstrap_widget.h"
#include "app/ui/guarded_application.h"
#include "helper/logging.h"
#include "platform/quit_signals.h"
#include "platform/ui/qt_window_frame.h"
#include "platform/ui/system_pdf_printer.h"

int runCashierProgram(int& argc, char** argv, const ProgramHooks& hooks) {
    installTerminateLogger();
    GuardedApplication app(argc, argv);
    // A shutdown, a `kill`, Ctrl+C or a closed terminal ends the run as
    // closing the window does: the event loop returns and the end below
    // runs (marker removed, lock released). Open dialogs close too, and the
    // quit leaves every nested loop a dialog may run.
    QuitSignals quitSignals;
    QObject::connect(&quitSignals, &QuitSignals::received, &app, [] {
        QApplication::closeAllWindows();
        QCoreApplication::quit();
    });
    // Decides the data folders; the window title is set on the window itself.
    QApplication::setApplicationName(QStringLiteral("Tovan Cashier"));

    if (!applyApplicationTheme())
        qCWarning(logFor(QStringLiteral("main"))) << "a bundled font could not be loaded";

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Tovan Cashier"));
    std::unique_ptr<QtWindowFrame> frame;
    QList<BootstrapStep> steps = startupSteps([&]() -> WindowFrame* {
        frame = std::make_unique<QtWindowFrame>(&window);
        return frame.get();
    });
    // Taken once the language is set, before anything opens the database: a
    // second start says so and ends without touching it.
    auto instanceLock = std::make_shared<std::unique_ptr<InstanceLock>>();
    const auto language = std::find_if(steps.begin(), steps.end(), [](const BootstrapStep& s) {
        return s.name == QStringLiteral("setInitialLang");
    });
    steps.insert(language == steps.end() ? steps.begin() : language + 1,
                 instanceLockStep(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation),
                                  instanceLock, [&window](const QString& text) {
                                      // The text names the data folder, which may hold anything.
                                      QMessageBox box(QMessageBox::Critical,
                                                      QStringLiteral("Tovan Cashier"), text,
                                                      QMessageBox::Ok, &window);
                                      box.setTextFormat(Qt::PlainText);
                                      box.exec();
                                      // Queued: the event loop may not run yet.
                                      QTimer::singleShot(0, [] { QCoreApplication::exit(3); });
                                  }));
    // Right after the lock, so only the run that holds the folder takes it;
    // removed after the window closes (below), so it is found at the next
    // start only when this run ended without closing.
    auto runMarker = std::make_shared<std::unique_ptr<RunMarker>>();
    const auto locked = std::find_if(steps.begin(), steps.end(), [](const BootstrapStep& s) {
        return s.name == QStringLiteral("InstanceLock");
    });
    steps.insert(locked == steps.end() ? steps.begin() : locked + 1,
                 runMarkerStep(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation),
                               runMarker));
    // The print dialog and the save-a-copy layer need widgets; core code (the
    // printer test page) finds them in the registry.
    const auto registered = std::find_if(steps.begin(), steps.end(), [](const BootstrapStep& s) {
        return s.name == QStringLiteral("setupDependencies");
    });
    steps.insert(registered == steps.end() ? steps.end() : registered + 1,
                 BootstrapStep{QStringLiteral("registerUiLayers"), []() -> QCoro::Task<void> {
                                   getIt().registerSingleton<PdfPrinter>(
                                       [] { return std::make_shared<SystemPdfPrinter>(); });
                                   getIt().registerSingleton<ShareService>(
                                       [] { return std::make_shared<SaveCopyShareService>(); });
                                   co_return;
                               }});
    // The database is open and the health registered once the dependencies
    // are set up; the check itself runs in the background.
    const auto withDependencies = std::find_if(steps.begin(), steps.end(), [](const BootstrapStep& s) {
        return s.name == QStringLiteral("setupDependencies");
    });
    steps.insert(withDependencies == steps.end() ? steps.end() : withDependencies + 1,
                 databaseCheckStep(runMarker));
    // The root's sync controller comes from the registry, built when a page
    // first reads it.
    const AppRoot::SyncFactory makeSync = [] { return getIt().get<SyncCubit>(); };
    auto* bootstrap = new BootstrapWidget(std::move(steps), [makeSync] { return new AppRoot(makeSync); });
    window.setCentralWidget(bootstrap);
    window.resize(1280, 800);
    if (hooks.beforeShow) hooks.beforeShow(window);
    window.show();
    bootstrap->initialize();
    const int code = QApplication::exec();
    finishQueuedWork();
    if (*runMarker) (*runMarker)->endCleanly();
    // Services go before the application object they may hold Qt objects of.
    getIt().reset();
    return code;
}
