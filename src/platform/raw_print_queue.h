#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QString>

// Raw jobs on the system's print queues: the bytes reach the printer as they
// are (ESC/POS), without a filter.
class RawPrintQueue {
public:
    virtual ~RawPrintQueue() = default;
    // Completes when the job was handed to the spooler; throws
    // std::runtime_error when it was refused. longData marks jobs above 8 KiB,
    // which some Windows drivers only take in that mode.
    virtual QCoro::Task<> sendRaw(QString queueName, QByteArray bytes, bool longData) = 0;
};

// CUPS on Linux, winspool on Windows.
class SystemRawPrintQueue : public RawPrintQueue {
public:
    QCoro::Task<> sendRaw(QString queueName, QByteArray bytes, bool longData) override;
};

// An installed printer as the system lists it.
struct SystemPrinterInfo {
    QString name;
    QString url;
    QString location;
    bool operator==(const SystemPrinterInfo&) const = default;
};

class SystemPrinters {
public:
    virtual ~SystemPrinters() = default;
    virtual bool canList() const = 0;
    virtual QList<SystemPrinterInfo> list() const = 0;
};

// CUPS destinations ("device-uri", "printer-location") on Linux; EnumPrinters
// level 2 on Windows, with the port as url.
class PlatformSystemPrinters : public SystemPrinters {
public:
    bool canList() const override { return true; }
    QList<SystemPrinterInfo> list() const override;
};
