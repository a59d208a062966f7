#pragma once

#include <QCoroTask>

class ServiceRegistry;

// The one entry point through which features start automatic uploads: when
// the device's automatic upload is on, a fresh sync controller from the
// registry runs the upload (the run's gate keeps it to one at a time).
namespace SyncTriggers {

// Starts the run and returns at once; the controller lives until it ends.
void uploadIfAutomatic();
// The same, awaited (a count close or a transfer submit confirms after it).
QCoro::Task<> uploadIfAutomaticAndWait();

}  // namespace SyncTriggers
