#include "app/services/sync/sync_triggers.h"

#include <memory>

#include "app/presentation/sync/controller/sync_cubit.h"
#include "app/repository/config_repository.h"
#include "app/service_registry.h"
#include "helper/async.h"

namespace {

// Read afresh each time, so the switch on the sync screen takes effect at
// the next trigger.
bool automaticUploadOn() {
    const ConfigModel& config = find<ConfigRepository>()->localInstance();
    return config.localeSettings.value_or(LocalSettingModel{}).autoUploadToApi;
}

// The controller is owned by this frame until its run ends.
QCoro::Task<> runOn(std::shared_ptr<SyncCubit> controller) {
    co_await controller->sendCasherData();
    controller->close();
}

}  // namespace

namespace SyncTriggers {

void uploadIfAutomatic() {
    if (!automaticUploadOn()) return;
    detach(runOn(find<SyncCubit>()), QStringLiteral("SyncTriggers.uploadIfAutomatic"));
}

QCoro::Task<> uploadIfAutomaticAndWait() {
    if (!automaticUploadOn()) co_return;
    co_await runOn(find<SyncCubit>());
}

}  // namespace SyncTriggers
