/*
 * Keeps one process-wide session source and asks it before a cashier return.
 */
#include "app/repository/session_guard.h"

#include "app/core/i18n/locale_settings.h"
#include "app/core/utils/toasts.h"

namespace {
std::shared_ptr<ActiveSessionSource>& source() {
    static std::shared_ptr<ActiveSessionSource> s;
    return s;
}
}  // namespace

void setActiveSessionSource(std::shared_ptr<ActiveSessionSource> s) { source() = std::move(s); }
std::shared_ptr<ActiveSessionSource> activeSessionSource() { return source(); }

QCoro::Task<bool> ensureActiveSessionForCashierReturn() {
    bool active = false;
    // With no source set the answer stays false. `s` is a copy, so the source outlives the wait
    // even if replaced meanwhile.
    if (auto s = activeSessionSource()) active = co_await s->hasActiveSession();
    if (!active) setWarningMassage(t.sessionsNoActiveSession);
    co_return active;
}
