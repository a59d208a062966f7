#include "app/services/sync/sync_triggers.h"

#include <memory>

#include "app/service_registry.h"
#include "app/services/config_source.h"
#include "app/services/sync/upload_runner.h"
#include "helper/async.h"
#include "helper/logging.h"

namespace {

// Read afresh each time, so the switch on the sync screen takes effect at
// the next trigger.
bool automaticUploadOn() {
    const ConfigModel& config = find<ConfigSource>()->localInstance();
    return config.localeSettings.value_or(LocalSettingModel{}).autoUploadToApi;
}

// The runner is owned by this frame until its run ends; a run that finds
// another sender at work tells nothing.
QCoro::Task<> runOn(std::shared_ptr<UploadRunner> runner) {
    const std::optional<UploadOutcome> outcome = co_await runner->run();
    if (!outcome) co_return;
    if (outcome->error)
        qCWarning(logFor(QStringLiteral("SyncTriggers.upload"))).noquote()
            << QStringLiteral("Error during upload: ") + exceptionText(outcome->error);
    announceUploadOutcome(*outcome);
}

}  // namespace

namespace SyncTriggers {

void uploadIfAutomatic() {
    if (!automaticUploadOn()) return;
    detach(runOn(find<UploadRunner>()), QStringLiteral("SyncTriggers.uploadIfAutomatic"));
}

QCoro::Task<> uploadIfAutomaticAndWait() {
    if (!automaticUploadOn()) co_return;
    co_await runOn(find<UploadRunner>());
}

}  // namespace SyncTriggers
