/*
 * Keeps one printer connection, either a serial socket or an LE controller with one writable
 * characteristic, and sends bytes over whichever is open. connect drops the old link, chooses the
 * path by the set of LE addresses, which must be given before, and fills State; write and
 * isConnected then go by whether State holds a socket. The waits return to the event loop, so
 * other calls can change State meanwhile. Without TOVAN_QT_BLUETOOTH no link is kept, and connect
 * and write fail.
 */
#include "platform/bluetooth_printer_manager.h"

#ifdef TOVAN_QT_BLUETOOTH

#include <QBluetoothAddress>
#include <QBluetoothLocalDevice>
#include <QBluetoothSocket>
#include <QBluetoothUuid>
#include <QLowEnergyController>
#include <QLowEnergyService>
#include <QPointer>
#include <stdexcept>

#include "helper/wait_once.h"

namespace {
// Limits each wait of connect, not the whole: an LE connect may take 10 s for the link, 10 s for
// the services and 10 s more for each service it looks into.
constexpr std::chrono::milliseconds kConnectTimeout{10000};
// The longest a single wait for progress may last. Each new wait starts the count again, so a long
// job may take far more than 15 s.
constexpr std::chrono::milliseconds kWriteStall{15000};
// ATT header of a write: the payload of one write is the MTU minus 3.
constexpr int kAttHeader = 3;
// The default ATT MTU of 23 minus the 3 header bytes, used while no larger MTU is known.
constexpr int kDefaultLePayload = 20;

class QtSerialLink : public BluetoothSerialLink {
public:
    QtSerialLink() : socket_(QBluetoothServiceInfo::RfcommProtocol) {
        QObject::connect(&socket_, &QBluetoothSocket::stateChanged, this,
                         &BluetoothSerialLink::stateChanged);
        QObject::connect(&socket_, &QIODevice::bytesWritten, this,
                         &BluetoothSerialLink::bytesWritten);
    }
    void connectTo(const QString& address) override {
        socket_.connectToService(QBluetoothAddress(address),
                                 QBluetoothUuid(QBluetoothUuid::ServiceClassUuid::SerialPort));
    }
    State state() const override {
        using S = QBluetoothSocket::SocketState;
        // The service lookup precedes the connection and counts as connecting, or connect would
        // take it for a failure. States such as closing count as unconnected.
        switch (socket_.state()) {
            case S::ServiceLookupState:
            case S::ConnectingState: return State::connecting;
            case S::ConnectedState: return State::connected;
            default: return State::unconnected;
        }
    }
    QString errorString() const override { return socket_.errorString(); }
    qint64 write(const QByteArray& bytes) override { return socket_.write(bytes); }
    qint64 bytesToWrite() const override { return socket_.bytesToWrite(); }
    void abort() override { socket_.abort(); }

private:
    QBluetoothSocket socket_;
};

std::runtime_error superseded() {
    return std::runtime_error("Bluetooth connect ended by another connect or a disconnect");
}
}  // namespace

// Holds either a socket or the LE members, since connect empties both before it fills one. The
// service is declared after the controller and so destroyed before it, the order disconnect keeps
// too. The lowEnergy set outlives a disconnect.
struct QtBluetoothPrinterManager::State {
    BluetoothLinks links;
    QSet<QString> lowEnergy;
    std::unique_ptr<BluetoothSerialLink> socket;
    std::unique_ptr<QLowEnergyController> controller;
    std::unique_ptr<QLowEnergyService> service;
    QLowEnergyCharacteristic characteristic;
    int lePayload = kDefaultLePayload;
};

QtBluetoothPrinterManager::QtBluetoothPrinterManager(BluetoothLinks links)
    : d_(std::make_unique<State>()) {
    // An empty std::function throws when called, so both members are filled here. The check runs
    // at each connect, so an adapter plugged in later is found.
    if (!links.adapterPresent)
        links.adapterPresent = [] { return !QBluetoothLocalDevice::allDevices().isEmpty(); };
    if (!links.openSerial)
        links.openSerial = []() -> std::unique_ptr<BluetoothSerialLink> {
            return std::make_unique<QtSerialLink>();
        };
    d_->links = std::move(links);
}
QtBluetoothPrinterManager::~QtBluetoothPrinterManager() = default;

// connect looks an address up in upper case, so the set must hold upper case too; an address
// missing from it is treated as a classic printer.
void QtBluetoothPrinterManager::setLowEnergyAddresses(QSet<QString> addresses) {
    d_->lowEnergy = std::move(addresses);
}

bool QtBluetoothPrinterManager::isConnected() const {
    if (d_->socket) return d_->socket->state() == BluetoothSerialLink::State::connected;
    return d_->service && d_->characteristic.isValid();
}

QCoro::Task<> QtBluetoothPrinterManager::connect(QString address) {
    // Comes before the checks, so a connect that fails on a bad address has still ended the
    // earlier connection.
    co_await disconnect();
    if (!d_->links.adapterPresent()) throw std::runtime_error("no Bluetooth adapter");
    const QBluetoothAddress target(address);
    if (target.isNull()) throw std::runtime_error("not a Bluetooth address");

    // A second connect or a disconnect during a wait below deletes what the
    // wait was on (the wait then ends): each wait is followed by a check that
    // its object still exists, and what replaced it is left alone.
    if (!d_->lowEnergy.contains(address.toUpper())) {
        d_->socket = d_->links.openSerial();
        QPointer<BluetoothSerialLink> socket = d_->socket.get();
        socket->connectTo(address);
        using S = BluetoothSerialLink::State;
        BluetoothSerialLink* asked = socket.data();
        // Asked at an emission of the socket, so while it exists.
        const auto settled = [asked] { return asked->state() != S::connecting; };
        // Ends at the first settled state, however many follow in one pass.
        if (!settled())
            co_await waitForSignal(asked, &BluetoothSerialLink::stateChanged, kConnectTimeout,
                                   settled);
        if (!socket) throw superseded();
        if (socket->state() != S::connected) {
            // Also reached after a timeout, with the state still connecting. The text is read
            // before the reset, which deletes the socket.
            const QString error = socket->errorString();
            d_->socket.reset();
            throw std::runtime_error(("Bluetooth connect failed: " + error).toStdString());
        }
        co_return;
    }

    d_->controller.reset(
        QLowEnergyController::createCentral(QBluetoothDeviceInfo(target, address, 0)));
    QPointer<QLowEnergyController> controller = d_->controller.get();
    controller->connectToDevice();
    const bool connected = co_await waitForSignal(controller.data(),
                                                  &QLowEnergyController::connected, kConnectTimeout);
    // The wait gives false both for a timeout and for a deleted controller, so the pointer is
    // checked first to tell them apart.
    if (!controller) throw superseded();
    if (!connected) throw std::runtime_error("Bluetooth LE connect failed");
    controller->discoverServices();
    const bool discovered = co_await waitForSignal(
        controller.data(), &QLowEnergyController::discoveryFinished, kConnectTimeout);
    if (!controller) throw superseded();
    if (!discovered) throw std::runtime_error("Bluetooth LE services not found");
    for (const QBluetoothUuid& uuid : controller->services()) {
        // The local pointer owns the service during the wait. A service with nothing writable is
        // deleted at the end of its turn, before the next is tried.
        std::unique_ptr<QLowEnergyService> service(controller->createServiceObject(uuid));
        if (!service) continue;
        QLowEnergyService* pending = service.get();
        const auto discoveredDetails = [pending] {
            return pending->state() == QLowEnergyService::RemoteServiceDiscovered ||
                   pending->state() == QLowEnergyService::InvalidService;
        };
        service->discoverDetails();
        // waitForSignal hears only later emissions, so a state already settled is checked first;
        // otherwise the wait could sit out the whole timeout.
        if (!discoveredDetails())
            co_await waitForSignal(pending, &QLowEnergyService::stateChanged, kConnectTimeout,
                                   discoveredDetails);
        if (!controller) throw superseded();
        for (const QLowEnergyCharacteristic& c : service->characteristics()) {
            if (c.properties() &
                (QLowEnergyCharacteristic::Write | QLowEnergyCharacteristic::WriteNoResponse)) {
                d_->characteristic = c;
                // The local pointer is empty after this move, so the loop has to end here, with
                // the first writable characteristic found.
                d_->service = std::move(service);
                const int mtu = controller->mtu();
                // An MTU of 185 gives 182 bytes a write; an unknown one, which Qt reports as -1,
                // gives 20.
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
        QPointer<BluetoothSerialLink> socket = d_->socket.get();
        if (socket->write(bytes) != bytes.size()) throw std::runtime_error("write refused");
        // Accepted bytes may still sit in the socket's buffer, so the write is over only when that
        // is empty. After each wait the pointer is checked first, to tell a deleted socket from a
        // stall.
        while (socket->bytesToWrite() > 0) {
            const bool written = co_await waitForSignal(
                socket.data(), &BluetoothSerialLink::bytesWritten, kWriteStall);
            if (!socket) throw std::runtime_error("connection lost");
            if (!written) throw std::runtime_error("printer stopped taking data");
        }
        co_return;
    }
    // Writing without response is preferred where offered. Qt emits no characteristicWritten for
    // it, so the loop below must not wait for one.
    const auto mode = d_->characteristic.properties() & QLowEnergyCharacteristic::WriteNoResponse
                          ? QLowEnergyService::WriteWithoutResponse
                          : QLowEnergyService::WriteWithResponse;
    // With a payload of 20, 45 bytes go as 20, 20 and 5, since mid shortens the last piece. Empty
    // input sends nothing.
    for (qsizetype offset = 0; offset < bytes.size(); offset += d_->lePayload) {
        if (!d_->service) throw std::runtime_error("connection lost");
        d_->service->writeCharacteristic(d_->characteristic, bytes.mid(offset, d_->lePayload),
                                         mode);
        if (mode != QLowEnergyService::WriteWithResponse) continue;
        const bool written = co_await waitForSignal(
            d_->service.get(), &QLowEnergyService::characteristicWritten, kWriteStall);
        if (!written) throw std::runtime_error("printer stopped taking data");
    }
}

QCoro::Task<> QtBluetoothPrinterManager::disconnect() {
    if (d_->socket) {
        // Closes at once and drops bytes still queued; a write waiting on this socket then ends
        // with an error.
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

QtBluetoothPrinterManager::QtBluetoothPrinterManager(BluetoothLinks)
    : d_(std::make_unique<State>()) {}
QtBluetoothPrinterManager::~QtBluetoothPrinterManager() = default;

void QtBluetoothPrinterManager::setLowEnergyAddresses(QSet<QString> addresses) {
    d_->lowEnergy = std::move(addresses);
}

bool QtBluetoothPrinterManager::isConnected() const { return false; }

QCoro::Task<> QtBluetoothPrinterManager::connect(QString) {
    // The co_await makes this a coroutine, so the exception reaches the caller through the awaited
    // task, not from the call itself.
    co_await disconnect();
    throw std::runtime_error("no Bluetooth adapter");
}

QCoro::Task<> QtBluetoothPrinterManager::write(QByteArray) {
    co_await disconnect();
    throw std::runtime_error("not connected");
}

QCoro::Task<> QtBluetoothPrinterManager::disconnect() { co_return; }

#endif
