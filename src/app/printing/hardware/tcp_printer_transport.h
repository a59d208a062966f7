#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include "app/printing/hardware/printer_pause.h"

class QTcpSocket;

// ESC/POS over a raw TCP port (9100 on most printers): three attempts, each
// sending the whole ticket in paced chunks.
class TcpPrinterTransport {
public:
    explicit TcpPrinterTransport(PrinterPause pause = realPrinterPause());

    // Limits on the socket: the connect (name lookup included) and any stretch
    // without write progress.
    void setConnectTimeoutMs(int ms) { connectTimeoutMs_ = ms; }
    void setWriteStallMs(int ms) { writeStallMs_ = ms; }

    // True when one attempt got the whole ticket out. Failures are logged and
    // end in the "Print failed" toast; nothing is thrown.
    QCoro::Task<bool> send(QString host, quint16 port, QByteArray bytes);

    // Writes the chunks in order, each flushed, with a pause after raster
    // chunks and after long plain ones. Throws std::runtime_error.
    QCoro::Task<> sendPayload(QTcpSocket* socket, QByteArray bytes);

private:
    QCoro::Task<> attempt(QString host, quint16 port, QByteArray bytes);

    PrinterPause pause_;
    int connectTimeoutMs_ = 5000;
    int writeStallMs_ = 15000;
};
