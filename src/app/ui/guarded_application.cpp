/*
 * Keeps the event loop running when a handler throws, and leaves a log entry for exceptions that
 * end the process. Both paths report through logMainError; notify also logs a backtrace at debug
 * level.
 */
#include "app/ui/guarded_application.h"

#include <execinfo.h>

#include <exception>

#include "app/core/widgets/plain_text.h"
#include "helper/async.h"
#include "helper/logging.h"

namespace {
QString shortBacktrace() {
    void* frames[24];
    const int n = backtrace(frames, 24);
    char** symbols = backtrace_symbols(frames, n);
    QStringList lines;
    for (int i = 0; symbols && i < n; ++i) lines << QString::fromLocal8Bit(symbols[i]);
    // backtrace_symbols returns one allocated block that also holds the strings, so a single free
    // releases all of it.
    free(symbols);
    return lines.join(QLatin1Char('\n'));
}
}  // namespace

// Every program and test program runs on this application object, so the
// text guard holds wherever a widget is shown.
GuardedApplication::GuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {
    installPlainTextGuard(this);
}

bool GuardedApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        logMainError(receiver ? QString::fromLatin1(receiver->metaObject()->className())
                              : QStringLiteral("event"),
                     std::current_exception());
        qCDebug(logFor(QStringLiteral("Main Error"))).noquote() << shortBacktrace();
        // The event is reported as not handled.
        return false;
    }
}

void installTerminateLogger() {
    // A terminate handler must not return, hence the abort. When no exception is active,
    // logMainError receives null and writes "unknown error".
    std::set_terminate([] {
        logMainError(QStringLiteral("terminate"), std::current_exception());
        std::abort();
    });
}
