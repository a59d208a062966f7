#include <QApplication>
#include <QMainWindow>

#include "app/core/i18n/locale_settings.h"
#include "helper/async.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tovan Cashier"));

    // Every start is in Arabic; the switch completes at once, before the first window.
    QCoro::waitFor(setInitialLang());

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
