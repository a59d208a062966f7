#include <QMainWindow>

#include "app/service_registry.h"
#include "app/startup.h"
#include "app/ui/app_root.h"
#include "app/ui/application_theme.h"
#include "app/ui/bootstrap_widget.h"
#include "app/ui/guarded_application.h"
#include "helper/logging.h"
#include "platform/ui/qt_window_frame.h"

int main(int argc, char* argv[]) {
    installTerminateLogger();
    GuardedApplication app(argc, argv);
    // Decides the data folders; the window title is set on the window itself.
    QApplication::setApplicationName(QStringLiteral("Tovan Cashier"));

    if (!applyApplicationTheme())
        qCWarning(logFor(QStringLiteral("main"))) << "a bundled font could not be loaded";

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Tovan Cashier"));
    std::unique_ptr<QtWindowFrame> frame;
    auto* bootstrap = new BootstrapWidget(
        startupSteps([&]() -> WindowFrame* {
            frame = std::make_unique<QtWindowFrame>(&window);
            return frame.get();
        }),
        [] { return new AppRoot(nullptr); });
    window.setCentralWidget(bootstrap);
    window.resize(1280, 800);
    window.show();
    bootstrap->initialize();
    const int code = QApplication::exec();
    // Services go before the application object they may hold Qt objects of.
    getIt().reset();
    return code;
}
