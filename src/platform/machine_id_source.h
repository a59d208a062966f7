#pragma once

#include <QString>

// The machine's hardware identifier as the platform gives it.
class MachineIdSource {
public:
    virtual ~MachineIdSource() = default;
    // The identifier, or the empty text when the machine has none; throws
    // when it cannot be read.
    virtual QString machineId() = 0;
};

// Windows: the SQM client's MachineId, read through the 64-bit registry view.
// Elsewhere: an application-specific id derived from the OS machine id.
class SystemMachineIdSource : public MachineIdSource {
public:
    QString machineId() override;
};

// The Linux form: the first 16 bytes of HMAC-SHA256 over the raw machine id
// under this application's key, written like a Windows GUID in braces. The raw
// id never leaves the machine. Empty input gives the empty text.
QString applicationMachineId(const QByteArray& rawMachineId);
