#pragma once

#include <QCoroTask>
#include <QString>

// The device's hardware identifier: the stored "device_id" preference, or
// the machine's id, stored on first use. A machine without an id gets a
// random v4 UUID once, so enrolment never sends an empty identifier.
QCoro::Task<QString> getDeviceId();
