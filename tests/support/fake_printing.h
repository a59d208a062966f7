#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QCoroTimer>
#include <QList>
#include <QString>
#include <QStringList>
#include <stdexcept>

#include "app/core/utils/toasts.h"
#include "app/printing/hardware/printer_pause.h"
#include "platform/bluetooth_printer_manager.h"
#include "platform/raw_print_queue.h"

namespace test {

inline QCoro::Task<> completedTask() {
    co_return;
}

// Waits that are recorded and return at once.
struct RecordedPauses {
    QList<int> ms;
    PrinterPause pause() {
        return [this](int wait) {
            ms.append(wait);
            return completedTask();
        };
    }
};

// Toasts shown while it lives, in order.
class ToastRecorder {
public:
    ToastRecorder() {
        setToastSink([this](ToastKind kind, const QString& text) { toasts.append({kind, text}); });
    }
    ~ToastRecorder() { setToastSink({}); }
    struct Toast {
        ToastKind kind;
        QString text;
        bool operator==(const Toast&) const = default;
    };
    QList<Toast> toasts;
};

class FakeRawPrintQueue : public RawPrintQueue {
public:
    struct Job {
        QString queue;
        QByteArray bytes;
        bool longData = false;
    };
    QList<Job> jobs;
    // Jobs from this one on are refused (-1: none).
    int failFromJob = -1;

    QCoro::Task<> sendRaw(QString queueName, QByteArray bytes, bool longData) override {
        if (failFromJob >= 0 && jobs.size() >= failFromJob) {
            jobs.append({queueName, bytes, longData});
            throw std::runtime_error("queue refused the job");
        }
        jobs.append({queueName, bytes, longData});
        co_return;
    }
};

class FakeSystemPrinters : public SystemPrinters {
public:
    QList<SystemPrinterInfo> printers;
    bool canList() const override { return true; }
    QList<SystemPrinterInfo> list() const override { return printers; }
};

// A scripted Bluetooth manager: connects succeed unless the address is listed
// as unreachable; writes fail while failWrites is above 0 (one per write).
class FakeBluetoothPrinterManager : public BluetoothPrinterManager {
public:
    QStringList unreachable;
    int failWrites = 0;
    QStringList log;  // "connect A", "write A 12", "disconnect"
    QList<QByteArray> written;

    QCoro::Task<> connect(QString address) override {
        log.append(QStringLiteral("connect ") + address);
        if (unreachable.contains(address)) throw std::runtime_error("unreachable");
        connected_ = address;
        co_return;
    }
    QCoro::Task<> write(QByteArray bytes) override {
        log.append(QStringLiteral("write %1 %2").arg(connected_).arg(bytes.size()));
        if (connected_.isEmpty()) throw std::runtime_error("not connected");
        if (failWrites > 0) {
            --failWrites;
            throw std::runtime_error("write failed");
        }
        // A real write takes time: let other tasks run in between.
        co_await QCoro::sleepFor(std::chrono::milliseconds(5));
        written.append(bytes);
    }
    QCoro::Task<> disconnect() override {
        log.append(QStringLiteral("disconnect"));
        connected_.clear();
        co_return;
    }
    bool isConnected() const override { return !connected_.isEmpty(); }

private:
    QString connected_;
};

}  // namespace test
