#pragma once

// Waits, for at most `timeoutMs`, until the worker of every open Database
// has run the jobs queued on it; false when time ran out. The program's end
// calls it after its event loop: a job cut short by the quit (a start-up
// step's open, a sale's write) ends before the process takes down what the
// job still uses.
bool waitForAllDatabaseWorkers(int timeoutMs);
