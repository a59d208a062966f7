#pragma once

#include "app/repository/sync_repository.h"
#include "app/services/sync/upload_gate.h"

// What the master-data download keeps between calls.
struct SyncRepository::DownloadState {
    // The two download operations pass one at a time, first in first out: a
    // swap must not overwrite what an overlapping download wrote, and the
    // stored download time must never go back. The product reload does not
    // pass it. The upload gate's class is that very FIFO gate.
    UploadGate gate;
};
