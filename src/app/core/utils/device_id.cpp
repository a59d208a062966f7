/*
 * Gives the same id on every call: a stored one wins, even if the machine's id changes later, and
 * a new one is saved before it is returned.
 */
#include "app/core/utils/device_id.h"

#include <QUuid>

#include "app/data/preferences/prefs.h"
#include "app/service_registry.h"
#include "platform/machine_id_source.h"

QCoro::Task<QString> getDeviceId() {
    Prefs* prefs = co_await Prefs::init();
    const QString key = QStringLiteral("device_id");
    if (auto stored = prefs->getString(key)) co_return *stored;

    QString id = find<MachineIdSource>()->machineId();
    if (id.isEmpty()) id = QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
    co_await prefs->setString(key, id);
    co_return id;
}
