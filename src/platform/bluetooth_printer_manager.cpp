#include "platform/bluetooth_printer_manager.h"

#ifdef TOVAN_QT_BLUETOOTH

#include <QBluetoothAddress>
#include <QBluetoothLocalDevice>
#include <QBluetoothSocket>
#include <QBluetoothUuid>
#include <QCoroIODevice>
#include <QCoroSignal>
#include <QLowEnergyController>
#include <QLowEnergyService>
#include <QPointer>
#include <stdexcept>

namespace {
constexpr std::chrono::milliseconds kConnectTimeout{10000};
constexpr std::chrono::milliseconds kWriteStall{15000};
// ATT header of a write: the payload of one write is the MTU minus 3.
constexpr int kAttHeader = 3;
constexpr int kDefaultLePayload = 20;
}  // namespace

struct QtBluetoothPrinterManager::State {
    QSet<QString> lowEnergy;
    std::unique_ptr<QBluetoothSocket> socket;
    std::unique_ptr<QLowEnergyController> controller;
    std::unique_ptr<QLowEnergyService> service;
    QLowEnergyCharacteristic characteristic;
    int lePayload = kDefaultLePayload;
};

QtBluetoothPrinterManager::QtBluetoothPrinterManager() : d_(std::make_unique<State>()) {}
QtBluetoothPrinterManager::~QtBluetoothPrinterManager() = default;

void QtBluetoothPrinterManager::setLowEnergyAddresses(QSet<QString> addresses) {
    d_->lowEnergy = std::move(addresses);
}

bool QtBluetoothPrinterManager::isConnected() const {
    if (d_->socket) return d_->socket->state() == QBluetoothSocket::SocketState::ConnectedState;
    return d_->service && d_->characteristic.isValid();
}

QCoro::Task<> QtBluetoothPrinterManager::connect(QString address) {
    co_await disconnect();
    if (QBluetoothLocalDevice::allDevices().isEmpty())
        throw std::runtime_error("no Bluetooth adapter");
    const QBluetoothAddress target(address);
    if (target.isNull()) throw std::runtime_error("not a Bluetooth address");

    if (!d_->lowEnergy.contains(address.toUpper())) {
        d_->socket = std::make_unique<QBluetoothSocket>(QBluetoothServiceInfo::RfcommProtocol);
        QBluetoothSocket* socket = d_->socket.get();
        socket->connectToService(target,
                                 QBluetoothUuid(QBluetoothUuid::ServiceClassUuid::SerialPort));
        using S = QBluetoothSocket::SocketState;
        while (socket->state() == S::ServiceLookupState || socket->state() == S::ConnectingState) {
            const auto changed =
                co_await qCoro(socket, &QBluetoothSocket::stateChanged, kConnectTimeout);
            if (!changed) break;
        }
        if (socket->state() != QBluetoothSocket::SocketState::ConnectedState) {
            const QString error = socket->errorString();
            d_->socket.reset();
            throw std::runtime_error(("Bluetooth connect failed: " + error).toStdString());
        }
        co_return;
    }

    d_->controller.reset(
        QLowEnergyController::createCentral(QBluetoothDeviceInfo(target, address, 0)));
    QLowEnergyController* controller = d_->controller.get();
    controller->connectToDevice();
    const auto connected =
        co_await qCoro(controller, &QLowEnergyController::connected, kConnectTimeout);
    if (!connected) throw std::runtime_error("Bluetooth LE connect failed");
    controller->discoverServices();
    const auto discovered =
        co_await qCoro(controller, &QLowEnergyController::discoveryFinished, kConnectTimeout);
    if (!discovered) throw std::runtime_error("Bluetooth LE services not found");
    for (const QBluetoothUuid& uuid : controller->services()) {
        std::unique_ptr<QLowEnergyService> service(controller->createServiceObject(uuid));
        if (!service) continue;
        service->discoverDetails();
        while (service->state() != QLowEnergyService::RemoteServiceDiscovered &&
               service->state() != QLowEnergyService::InvalidService) {
            const auto changed =
                co_await qCoro(service.get(), &QLowEnergyService::stateChanged, kConnectTimeout);
            if (!changed) break;
        }
        for (const QLowEnergyCharacteristic& c : service->characteristics()) {
            if (c.properties() &
                (QLowEnergyCharacteristic::Write | QLowEnergyCharacteristic::WriteNoResponse)) {
                d_->characteristic = c;
                d_->service = std::move(service);
                const int mtu = controller->mtu();
                d_->lePayload = mtu > kAttHeader ? mtu - kAttHeader : kDefaultLePayload;
                co_return;
            }
        }
    }
    throw std::runtime_error("no writable characteristic");
}

QCoro::Task<> QtBluetoothPrinterManager::write(QByteArray bytes) {
    if (!isConnected()) throw std::runtime_error("not connected");
    if (d_->socket) {
        QBluetoothSocket* socket = d_->socket.get();
        if (socket->write(bytes) != bytes.size()) throw std::runtime_error("write refused");
        while (socket->bytesToWrite() > 0) {
            const auto written = co_await qCoro(socket).waitForBytesWritten(kWriteStall);
            if (!written || *written <= 0) throw std::runtime_error("printer stopped taking data");
        }
        co_return;
    }
    const auto mode = d_->characteristic.properties() & QLowEnergyCharacteristic::WriteNoResponse
                          ? QLowEnergyService::WriteWithoutResponse
                          : QLowEnergyService::WriteWithResponse;
    for (qsizetype offset = 0; offset < bytes.size(); offset += d_->lePayload) {
        if (!d_->service) throw std::runtime_error("connection lost");
        d_->service->writeCharacteristic(d_->characteristic, bytes.mid(offset, d_->lePayload),
                                         mode);
        if (mode != QLowEnergyService::WriteWithResponse) continue;
        const auto written = co_await qCoro(d_->service.get(),
                                            &QLowEnergyService::characteristicWritten, kWriteStall);
        if (!written) throw std::runtime_error("printer stopped taking data");
    }
}

QCoro::Task<> QtBluetoothPrinterManager::disconnect() {
    if (d_->socket) {
        d_->socket->abort();
        d_->socket.reset();
    }
    d_->service.reset();
    d_->characteristic = {};
    if (d_->controller) {
        d_->controller->disconnectFromDevice();
        d_->controller.reset();
    }
    co_return;
}

#else

#include <stdexcept>

// Built with a Qt that has no Bluetooth module: as a machine without an
// adapter, every connect fails at once.
struct QtBluetoothPrinterManager::State {
    QSet<QString> lowEnergy;
};

QtBluetoothPrinterManager::QtBluetoothPrinterManager() : d_(std::make_unique<State>()) {}
QtBluetoothPrinterManager::~QtBluetoothPrinterManager() = default;

void QtBluetoothPrinterManager::setLowEnergyAddresses(QSet<QString> addresses) {
    d_->lowEnergy = std::move(addresses);
}

bool QtBluetoothPrinterManager::isConnected() const { return false; }

QCoro::Task<> QtBluetoothPrinterManager::connect(QString) {
    co_await disconnect();
    throw std::runtime_error("no Bluetooth adapter");
}

QCoro::Task<> QtBluetoothPrinterManager::write(QByteArray) {
    co_await disconnect();
    throw std::runtime_error("not connected");
}

QCoro::Task<> QtBluetoothPrinterManager::disconnect() { co_return; }

#endif
