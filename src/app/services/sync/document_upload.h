#pragma once

#include <QCoroTask>
#include <QList>
#include <functional>

#include "app/models/sync_failure.h"
#include "app/services/sync/upload_gate.h"

// Sends every document made on the device to the cloud. The sync repository
// provides it; the upload runner drives it.
class DocumentUpload {
public:
    using OnUploadProgress = std::function<void(int done, int total)>;
    // How many documents the run found pending, told once before it sends.
    using OnPending = std::function<void(int pending)>;

    virtual ~DocumentUpload() = default;
    // Sends every pending document in the fixed order; returns the failures.
    // Throws only when the opening reads of pending rows fail.
    virtual QCoro::Task<QList<SyncFailure>> uploadCasherData(const UploadGate::Guard& guard,
                                                             OnUploadProgress onProgress,
                                                             OnPending onPending = {}) = 0;
};
