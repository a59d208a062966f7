/*
 * Collects Qt log messages for a test through a process-wide message handler. Nested captures form
 * a stack through outer_, and only the innermost one receives lines, so captures must be destroyed
 * in the reverse order of their creation.
 */
#include "support/log_capture.h"

namespace test {

namespace {
LogCapture* g_current = nullptr;
}

LogCapture::LogCapture() : outer_(g_current) {
    g_current = this;
    previous_ = qInstallMessageHandler(&LogCapture::handler);
}

LogCapture::~LogCapture() {
    qInstallMessageHandler(previous_);
    g_current = outer_;
}

void LogCapture::handler(QtMsgType, const QMessageLogContext& context, const QString& message) {
    LogCapture* self = g_current;
    if (!self) return;
    QMutexLocker lock(&self->mutex_);
    self->lines_ << QString::fromUtf8(context.category ? context.category : "default") +
                        QStringLiteral(": ") + message;
}

QStringList LogCapture::lines() const {
    QMutexLocker lock(&mutex_);
    return lines_;
}

// Counts on the copy that lines() takes under the lock; the mutex is not recursive, so don't hold
// it here.
int LogCapture::count(const QString& line) const { return static_cast<int>(lines().count(line)); }

int LogCapture::countStarting(const QString& prefix) const {
    int n = 0;
    for (const QString& line : lines())
        if (line.startsWith(prefix)) ++n;
    return n;
}

}  // namespace test
