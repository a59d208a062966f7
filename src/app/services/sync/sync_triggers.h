#pragma once

#include <QCoroTask>

// The one entry point through which features start automatic uploads: when
// the device's automatic upload is on, a runner from the registry sends the
// pending documents (the upload gate keeps it to one run at a time) and a
// toast tells how it went.
namespace SyncTriggers {

// Starts the run and returns at once; the runner lives until it ends.
void uploadIfAutomatic();
// The same, awaited (a count close or a transfer submit confirms after it).
QCoro::Task<> uploadIfAutomaticAndWait();

}  // namespace SyncTriggers
