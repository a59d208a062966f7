/*
 * Builds document codes and writes them to the document's row. Both save forms build the code
 * before they touch the database; they differ in where the device id comes from, the registry or
 * the caller.
 */
#include "app/core/utils/document_code.h"

#include "app/data/api/device_config_source.h"
#include "app/data/database/database.h"
#include "app/service_registry.h"
#include "helper/json.h"

QString registeredDeviceId() {
    // Asked first, so that a missing source gives DeviceIdNotRegistered like a missing or empty id
    // does.
    if (!getIt().isRegistered<DeviceConfigSource>()) throw DeviceIdNotRegistered();
    const std::optional<QString> id = find<DeviceConfigSource>()->deviceConfig().deviceId;
    if (!id || id->isEmpty()) throw DeviceIdNotRegistered();
    return *id;
}

QString buildDocumentCode(DocumentCodePrefix kind, qint64 id) {
    return buildDocumentCode(kind, id, registeredDeviceId());
}

QString buildDocumentCode(DocumentCodePrefix kind, qint64 id, const QString& deviceId) {
    if (deviceId.isEmpty()) throw DeviceIdNotRegistered();
    return kind.prefix() + QLatin1Char('-') + deviceId + QLatin1Char('-') + QString::number(id);
}

// The database and table name are taken by value because the coroutine may outlive the caller's
// variables while the update is pending.
QCoro::Task<QString> saveDocumentCode(std::shared_ptr<Database> db, qint64 id,
                                      DocumentCodePrefix kind, QString table) {
    const QString code = buildDocumentCode(kind, id);
    Json changes{{"code", code}};
    co_await db->update(std::move(table), std::move(changes), Json(id));
    co_return code;
}

QString saveDocumentCode(Tx& tx, qint64 id, DocumentCodePrefix kind, const QString& table,
                         const QString& deviceId) {
    const QString code = buildDocumentCode(kind, id, deviceId);
    tx.update(table, Json{{"code", code}}, Json(id));
    return code;
}
