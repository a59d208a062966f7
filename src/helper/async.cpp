#include "helper/async.h"

#include <stdexcept>

#include "helper/logging.h"

void logMainError(const QString& source, std::exception_ptr error) {
    QString what = QStringLiteral("unknown error");
    try {
        if (error) std::rethrow_exception(error);
    } catch (const std::exception& e) {
        what = QString::fromUtf8(e.what());
    } catch (...) {
    }
    qCCritical(logFor(QStringLiteral("Main Error"))).noquote() << source << ":" << what;
}
