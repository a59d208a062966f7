#include "app/startup.h"

#include "app/core/i18n/locale_settings.h"
#include "platform/window_frame.h"

namespace {
QCoro::Task<void> nothing() { co_return; }
}  // namespace

QList<BootstrapStep> startupSteps(std::function<WindowFrame*()> frame) {
    return {
        {QStringLiteral("Prefs.init"), nothing},
        {QStringLiteral("setInitialLang"), setInitialLang},
        {QStringLiteral("prepareSqliteEngine"), nothing},
        {QStringLiteral("setupDependencies"), nothing},
        {QStringLiteral("ConfigRepository.init"), nothing},
        {QStringLiteral("LocalServer.bootstrap"), nothing},
        {QStringLiteral("setScreenSize"),
         [frame]() -> QCoro::Task<void> {
             if (WindowFrame* f = frame()) setScreenSize(*f);
             co_return;
         }},
    };
}
