#include "app/startup.h"

#include <sqlite3.h>

#include <stdexcept>

#include "app/core/i18n/locale_settings.h"
#include "app/data/preferences/prefs.h"
#include "app/dependencies.h"
#include "app/repository/config_repository.h"
#include "app/services/local_server/local_server.h"
#include "platform/window_frame.h"

namespace {
// The engine is linked in; initialising it here makes a broken engine fail
// start-up with its own message rather than at the first query.
QCoro::Task<void> prepareSqliteEngine() {
    const int rc = sqlite3_initialize();
    if (rc != SQLITE_OK)
        throw std::runtime_error(std::string("SQLite engine: ") + sqlite3_errstr(rc));
    co_return;
}
}  // namespace

QList<BootstrapStep> startupSteps(std::function<WindowFrame*()> frame) {
    return {
        {QStringLiteral("Prefs.init"), []() -> QCoro::Task<void> { co_await Prefs::init(); }},
        {QStringLiteral("setInitialLang"), setInitialLang},
        {QStringLiteral("prepareSqliteEngine"), prepareSqliteEngine},
        {QStringLiteral("setupDependencies"), setupDependencies},
        {QStringLiteral("ConfigRepository.init"),
         []() -> QCoro::Task<void> { co_await config()->init(); }},
        {QStringLiteral("LocalServer.bootstrap"), LocalServer::bootstrap},
        {QStringLiteral("setScreenSize"),
         [frame]() -> QCoro::Task<void> {
             if (WindowFrame* f = frame()) setScreenSize(*f);
             co_return;
         }},
    };
}
