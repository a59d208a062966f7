#pragma once

#include <QCoroTask>

// Fills the service registry: reads the package information, opens the
// database and registers every service. Builds nothing else. Called once by
// the start-up sequence.
QCoro::Task<> setupDependencies();
