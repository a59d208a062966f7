/*
 * Sends the three kinds of toast through one shared sink and falls back to the log while none is
 * installed; a new sink replaces the earlier one, and an empty one brings back the log.
 */
#include "app/core/utils/toasts.h"

#include "helper/logging.h"

namespace {
ToastSink& sink() {
    static ToastSink s;
    return s;
}

void show(ToastKind kind, const QString& text) {
    if (sink()) {
        sink()(kind, text);
        return;
    }
    // Before the window exists the outcome still reaches the log.
    qCInfo(logFor(QStringLiteral("Toast"))) << text;
}
}  // namespace

void setSuccessMassage(const QString& text) { show(ToastKind::success, text); }
void setWarningMassage(const QString& text) { show(ToastKind::warning, text); }
void setErrorMassage(const QString& text) { show(ToastKind::error, text); }
void setToastSink(ToastSink s) { sink() = std::move(s); }
