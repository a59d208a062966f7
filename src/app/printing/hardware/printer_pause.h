#pragma once

#include <QCoroTask>
#include <functional>

// How the transports wait between chunks and attempts. Tests put in one that
// records the waits and returns at once.
using PrinterPause = std::function<QCoro::Task<>(int ms)>;

// The event loop's timer.
PrinterPause realPrinterPause();
