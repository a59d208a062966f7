#pragma once

#include <QCoroTask>
#include <QString>
#include <memory>
#include <stdexcept>

#include "app/core/enums/enums.h"

class Database;
class Tx;

// A document cannot get its code before the device is enrolled.
class DeviceIdNotRegistered : public std::logic_error {
public:
    DeviceIdNotRegistered() : std::logic_error("Device ID is not registered") {}
};

// The device id of the configuration the registry holds (its
// DeviceConfigSource). Missing, empty or nobody registered: throws
// DeviceIdNotRegistered. UI thread only, like every registry lookup, so
// services read it before they queue a job.
QString registeredDeviceId();

// "<prefix>-<device id>-<id>", e.g. CI-7-42.
QString buildDocumentCode(DocumentCodePrefix kind, qint64 id);
// The same with a device id read earlier; an empty one throws as above.
QString buildDocumentCode(DocumentCodePrefix kind, qint64 id, const QString& deviceId);

// Writes the code into `code` of row `id` of `table` and gives it. The code
// is built before anything is queued, so a missing device id writes nothing.
QCoro::Task<QString> saveDocumentCode(std::shared_ptr<Database> db, qint64 id,
                                      DocumentCodePrefix kind, QString table);
// The transaction form, for a job that inserted the row on `tx`; the device id
// was read on the caller's thread with registeredDeviceId().
QString saveDocumentCode(Tx& tx, qint64 id, DocumentCodePrefix kind, const QString& table,
                         const QString& deviceId);
