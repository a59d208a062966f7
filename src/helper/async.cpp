/*
 * Turns exceptions into log text and makes single-thread pools.
 */
#include "helper/async.h"

#include <QThreadPool>
#include <stdexcept>

#include "helper/logging.h"

QString exceptionText(std::exception_ptr error) {
    try {
        // Rethrowing is the only way to see the exception's type; a null pointer must not be
        // rethrown, so it falls through to "unknown error".
        if (error) std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
    }
    return QStringLiteral("unknown error");
}

void logMainError(const QString& source, std::exception_ptr error) {
    qCCritical(logFor(QStringLiteral("Main Error"))).noquote()
        << source << ":" << exceptionText(error);
}

QThreadPool* newOneThreadPool() {
    auto* pool = new QThreadPool;
    pool->setMaxThreadCount(1);
    return pool;
}
