/*
 * Supplies the machine identifier, in a different way on each platform. On Windows it reads a
 * registry value and returns its text unhashed; elsewhere the OS id passes through a keyed hash
 * first. Changing the key or the formatting changes the id of non-Windows machines.
 */
#include "platform/machine_id_source.h"

#include <QByteArray>
#include <QMessageAuthenticationCode>
#include <QSysInfo>
#include <stdexcept>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {
// Fixed per application, so other programs on the machine cannot correlate
// their ids with ours. Not a secret.
constexpr char kApplicationKey[] = "tovan-cashier/device-id/1";
}  // namespace

QString applicationMachineId(const QByteArray& rawMachineId) {
    if (rawMachineId.isEmpty()) return QString();
    const QByteArray mac = QMessageAuthenticationCode::hash(
        rawMachineId, QByteArray(kApplicationKey), QCryptographicHash::Sha256);
    // 16 bytes give 32 hex digits, cut below into groups of 8, 4, 4, 4 and 12.
    const QString hex = QString::fromLatin1(mac.left(16).toHex()).toUpper();
    return QStringLiteral("{%1-%2-%3-%4-%5}")
        .arg(hex.mid(0, 8), hex.mid(8, 4), hex.mid(12, 4), hex.mid(16, 4), hex.mid(20, 12));
}

#ifdef Q_OS_WIN
QString SystemMachineIdSource::machineId() {
    HKEY key = nullptr;
    const LONG opened = RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\SQMClient", 0,
                                      KEY_QUERY_VALUE | KEY_WOW64_64KEY, &key);
    if (opened != ERROR_SUCCESS) {
        throw std::runtime_error("The machine id registry key cannot be opened");
    }
    wchar_t buffer[256];
    DWORD size = sizeof(buffer);
    DWORD type = 0;
    const LONG read = RegQueryValueExW(key, L"MachineId", nullptr, &type,
                                       reinterpret_cast<LPBYTE>(buffer), &size);
    // Closed before the result is looked at, so no exit below leaks the handle.
    RegCloseKey(key);
    if (read == ERROR_FILE_NOT_FOUND) return QString();
    if (read != ERROR_SUCCESS || type != REG_SZ) {
        throw std::runtime_error("The machine id registry value cannot be read");
    }
    // size counts bytes and includes a stored terminator: 78 bytes are 39 characters, of which the
    // loop drops the final null.
    QString value = QString::fromWCharArray(buffer, int(size / sizeof(wchar_t)));
    while (value.endsWith(QChar(u'\0'))) value.chop(1);
    return value;
}
#else
QString SystemMachineIdSource::machineId() {
    return applicationMachineId(QSysInfo::machineUniqueId());
}
#endif
