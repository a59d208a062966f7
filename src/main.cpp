#include <QApplication>
#include <QMainWindow>

#include "app/core/theme/app_theme.h"
#include "helper/async.h"
#include "helper/logging.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tovan Cashier"));

    if (!registerBundledFonts())
        qCWarning(logFor(QStringLiteral("main"))) << "a bundled font could not be loaded";
    const AppTheme theme = AppTheme::lightTheme();
    QApplication::setStyle(QStringLiteral("Fusion"));
    QApplication::setPalette(theme.palette());
    QApplication::setFont(theme.defaultFont());
    app.setStyleSheet(theme.styleSheet());

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Tovan Cashier"));
    window.setMinimumSize(1024, 600);
    window.resize(1280, 800);
    window.show();

    try {
        return QApplication::exec();
    } catch (...) {
        logMainError(QStringLiteral("main"), std::current_exception());
        return 1;
    }
}
