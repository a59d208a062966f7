/*
 * Answers whether an address may be contacted, from a process-wide switch and a list of refusals
 * that share one mutex, so calls may come from different threads.
 */
#include "app/services/local_server/lan_targets.h"

#include <QMutex>

namespace {
QMutex mutex;
bool loopbackOnly = false;
QStringList refusedList;
}  // namespace

namespace LanTargets {

void restrictToLoopback(bool on) {
    QMutexLocker lock(&mutex);
    loopbackOnly = on;
}

bool allows(const QString& address) {
    QMutexLocker lock(&mutex);
    const QHostAddress host(address);
    // Text that is no IP address, a host name included, is refused even with the switch off.
    if (host.isNull()) {
        refusedList << address;
        return false;
    }
    if (!loopbackOnly) return true;
    // 127.0.0.0/8 only: IPv6 loopback is not used by the LAN code.
    if (host.protocol() == QAbstractSocket::IPv4Protocol && (host.toIPv4Address() >> 24) == 127)
        return true;
    refusedList << address;
    return false;
}

QStringList refused() {
    QMutexLocker lock(&mutex);
    return refusedList;
}

void clearRefused() {
    QMutexLocker lock(&mutex);
    refusedList.clear();
}

}  // namespace LanTargets
