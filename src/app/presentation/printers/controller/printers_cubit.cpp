/*
 * Holds the printer list and the state of the add/edit wizard, and turns the wizard's fields into
 * saved or tested printers. Setters pass partial changes to emitChanges, which swaps in a new
 * state and signals listeners, while the network form's name, address and port live in text
 * controllers outside that state. Saving checks the editor, builds a PrinterModel and hands the
 * repository a function that edits its list; afterwards the list is read back from the settings.
 * The editor is shared state, so initialize has to run before a wizard opens, either to blank it
 * or to load the printer being edited.
 */
#include "app/presentation/printers/controller/printers_cubit.h"

#include <QPointer>
#include <QRegularExpression>

#include "app/core/i18n/locale_settings.h"
#include "app/core/utils/toasts.h"
#include "app/printing/services/print_services.h"
#include "app/repository/config_repository.h"
#include "helper/async.h"
#include "helper/clock.h"
#include "helper/logging.h"

namespace {
const QLoggingCategory& printersLog() {
    return logFor(QStringLiteral("PrintersCubit"));
}

// Built on each call, so the name is whatever t.cashierPrinter holds at that moment. It is the
// scope a new printer starts with and the one editorAsModel falls back to.
PrinterItemModel cashierItem() {
    return PrinterItemModel{QStringLiteral("0"), t.cashierPrinter};
}

// A whole decimal port from 1 to 65535, blanks around it allowed.
std::optional<qint64> validPort(const QString& text) {
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,5}$"));
    const QString trimmed = text.trimmed();
    // At most five digits, so the conversion below cannot overflow: "100000" stops here, while
    // "70000" gets through and fails the range check. Leading zeros are accepted, so "00080" gives
    // 80.
    if (!digits.match(trimmed).hasMatch()) return std::nullopt;
    const qint64 port = trimmed.toLongLong();
    if (port < 1 || port > 65535) return std::nullopt;
    return port;
}

// Where the tickets go, which a typing slip must not leave pointing nowhere:
// four whole numbers from 0 to 255 joined by dots, or a host name (letters,
// digits and hyphens in dot-separated labels, as a printer may be known on
// its network). Text of digits and dots alone is an IP and must be a whole
// one; blanks around are allowed.
bool validPrinterAddress(const QString& text) {
    const QString address = text.trimmed();
    static const QRegularExpression digitsAndDots(QStringLiteral("^[0-9.]+$"));
    // Decides which rule applies. Without this split "192.168.1" would pass the host name pattern
    // below, since labels may consist of digits alone.
    if (digitsAndDots.match(address).hasMatch()) {
        static const QRegularExpression quad(
            QStringLiteral("^([0-9]{1,3})\\.([0-9]{1,3})\\.([0-9]{1,3})\\.([0-9]{1,3})$"));
        const QRegularExpressionMatch match = quad.match(address);
        if (!match.hasMatch()) return false;
        for (int i = 1; i <= 4; ++i)
            if (match.captured(i).toInt() > 255) return false;
        return true;
    }
    // The lookahead limits the whole name to 253 characters. Each label has 1 to 63 (one, up to 61
    // in the middle, one) and may not begin or end with a hyphen, so "printer-1.local" passes and
    // "-printer" does not. Empty text fails the lookahead.
    static const QRegularExpression hostName(QStringLiteral(
        "^(?=.{1,253}$)[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?"
        "(?:\\.[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?)*$"));
    return hostName.match(address).hasMatch();
}
}  // namespace

// These strings are stored in a printer's specify field and compared again by printerSpecifyLabel,
// so changing one would make printers already saved with it show the main label.
const QString PrintersCubit::kMainPrinters = QStringLiteral("MainPrinters");
const QString PrintersCubit::kCategoryPrinters = QStringLiteral("CategoryPrinters");
const QString PrintersCubit::kProductsPrinters = QStringLiteral("ProductsPrinters");

// The config must not be null, because refreshList reads it at once. Nothing can be connected to
// the signal yet, so that call only fills the state, and screens have to draw once by themselves.
PrintersCubit::PrintersCubit(std::shared_ptr<ConfigRepository> config,
                             std::shared_ptr<PrintServices> printServices)
    : portController(QString::fromLatin1(kDefaultPort)),
      config_(std::move(config)),
      printServices_(std::move(printServices)) {
    refreshList();
}

// Resolved on each call, so the shared instance is looked up only when a test needs it. The caller
// receives its own shared pointer and can hold it across an await.
std::shared_ptr<PrintServices> PrintersCubit::printServices() const {
    return printServices_ ? printServices_ : PrintServices::sharedInstance();
}

// The single place where state_ is replaced. The new state is in place before the signal goes out,
// so a listener that calls state() sees the change; after closing, changes are dropped.
void PrintersCubit::emitChanges(const PrintersState::Changes& changes) {
    if (isClosed()) return;
    state_ = state_.copyWith(changes);
    emit changed();
}

// These controllers are not part of PrintersState, so no Changes value can clear them and they
// need a reset of their own.
void PrintersCubit::resetNetworkFields() {
    nameController.clear();
    addressController.clear();
    portController.setText(QString::fromLatin1(kDefaultPort));
}

// Replaces only the saved list and leaves the editor fields alone, so it can run while a wizard is
// open. Settings that are not there give an empty list.
void PrintersCubit::refreshList() {
    const auto& settings = config_->localInstance().localeSettings;
    emitChanges({.printers = settings ? settings->printers : QList<PrinterModel>{}});
}

// Listeners are signalled more than once on the way: first with the common fields, then with the
// fields of the connection type, last with the new scan request.
void PrintersCubit::initialize(std::optional<PrinterModel> printer) {
    resetNetworkFields();
    if (!printer) {
        emitChanges({.printerSpecify = kMainPrinters,
                     .printerDeviceName = QString(),
                     .usbPrinterName = QString(),
                     .bluetoothPrinterUrl = QString(),
                     .selectedPrinterType = MyConnectionType::usb,
                     .printSize = PrintSize::mm80,
                     .printerItems = QList<PrinterItemModel>{cashierItem()},
                     .copies = 1,
                     .clearEditingId = true,
                     .clearUsbIds = true});
    } else {
        const PrinterModel& p = *printer;
        // The USB name, USB ids and bluetooth address start empty, so nothing from the printer
        // edited before stays behind; the switch below then fills in the ones this printer uses.
        PrintersState::Changes load{.editingPrinterId = p.id,
                                    .printerSpecify = p.specify,
                                    .printerDeviceName = p.deviceName,
                                    .usbPrinterName = QString(),
                                    .bluetoothPrinterUrl = QString(),
                                    .selectedPrinterType = p.connectionType,
                                    .printSize = p.printSize,
                                    .printerItems = p.items,
                                    .copies = p.copies,
                                    .clearUsbIds = true};
        emitChanges(load);
        // keyPrinter means something different for each connection type: the address for network,
        // the device address for bluetooth and the queue name for USB. This is the reverse of
        // keyPrinter().
        switch (p.connectionType) {
            case MyConnectionType::network:
                nameController.setText(p.deviceName);
                addressController.setText(p.keyPrinter);
                portController.setText(p.port ? QString::number(*p.port)
                                              : QString::fromLatin1(kDefaultPort));
                break;
            case MyConnectionType::bluetooth:
                emitChanges({.bluetoothPrinterUrl = p.keyPrinter});
                break;
            case MyConnectionType::usb:
                // The ids need a separate change after the one above, because clearUsbIds wins
                // over ids given in the same Changes. Ids the printer does not have stay cleared.
                emitChanges({.usbPrinterName = p.keyPrinter,
                             .usbVendorId = p.usbVendorId,
                             .usbProductId = p.usbProductId});
                break;
        }
    }
    // Comes last so that a listener which starts a scan on the higher number, say 4 to 5, finds
    // the text fields and the state already filled.
    PrintersState::Changes last{.scanRequestId = state_.scanRequestId + 1};
    if (printer)
        last.editingPrinterId = printer->id;
    else
        last.clearEditingId = true;
    emitChanges(last);
}

// Drops the values that belong to the other connection types, so a key chosen for one type cannot
// end up in a printer of another, and then asks for a new scan.
void PrintersCubit::selectPrinterType(MyConnectionType type) {
    // Picking the current type again keeps what was entered and starts no scan.
    if (type == state_.selectedPrinterType) return;
    PrintersState::Changes c;
    if (type == MyConnectionType::usb) {
        // Without a vendor id, a product id on its own is dropped too, so the two do not get out
        // of step.
        if (!state_.usbVendorId) c.clearUsbIds = true;
    } else {
        c.usbPrinterName = QString();
        c.clearUsbIds = true;
    }
    if (type != MyConnectionType::network) {
        nameController.clear();
        addressController.clear();
        portController.setText(QString::fromLatin1(kDefaultPort));
    } else {
        // A network printer takes its name from nameController, so the name picked from a device
        // list is cleared.
        c.printerDeviceName = QString();
    }
    if (type != MyConnectionType::bluetooth) c.bluetoothPrinterUrl = QString();
    c.selectedPrinterType = type;
    c.scanRequestId = state_.scanRequestId + 1;
    emitChanges(c);
}

void PrintersCubit::selectPrintSize(PrintSize size) {
    emitChanges({.printSize = size});
}

void PrintersCubit::setScope(QList<PrinterItemModel> items, QString specify) {
    emitChanges({.printerSpecify = std::move(specify), .printerItems = std::move(items)});
}

// For USB the queue name serves both as the display name and as the key that keyPrinter() returns.
void PrintersCubit::setUsbSelection(const QString& queueName) {
    emitChanges({.printerDeviceName = queueName, .usbPrinterName = queueName});
}

void PrintersCubit::setBluetoothSelection(const QString& address, const QString& name) {
    emitChanges({.printerDeviceName = name, .bluetoothPrinterUrl = address});
}

// Changes the address only; the device name stays as it was, unlike in setBluetoothSelection.
void PrintersCubit::setBluetoothMacManual(const QString& address) {
    emitChanges({.bluetoothPrinterUrl = address});
}

void PrintersCubit::setDeviceName(const QString& name) {
    emitChanges({.printerDeviceName = name});
}

void PrintersCubit::requestPrinterScan() {
    emitChanges({.scanRequestId = state_.scanRequestId + 1});
}

// The destination of the selected type, empty when nothing is chosen yet. Only the network address
// is trimmed here.
QString PrintersCubit::keyPrinter() const {
    switch (state_.selectedPrinterType) {
        case MyConnectionType::usb: return state_.usbPrinterName;
        case MyConnectionType::bluetooth: return state_.bluetoothPrinterUrl;
        case MyConnectionType::network: return addressController.text().trimmed();
    }
    return {};
}

// Builds a printer from the editor without checking it, so savePrinter calls validateEditor first.
// testEditor uses it unchecked, which is why the fallbacks below matter.
PrinterModel PrintersCubit::editorAsModel() const {
    PrinterModel m;
    const QList<PrinterItemModel> items = state_.printerItems.isEmpty()
                                              ? QList<PrinterItemModel>{cashierItem()}
                                              : state_.printerItems;
    // An edited printer keeps its id. A new one gets the current milliseconds and the id of its
    // first scope item, for example 1700000000000_0 for the cashier, so a new id is made on every
    // call.
    m.id = state_.editingPrinterId.value_or(
        QString::number(Clock::now().toMSecsSinceEpoch()) + QLatin1Char('_') +
        (state_.printerItems.isEmpty() ? QStringLiteral("0") : state_.printerItems.first().id));
    m.items = items;
    // items holds at least the cashier entry at this point, so first() is valid even when the
    // state has no scope.
    m.name = items.first().name;
    m.specify = state_.printerSpecify;
    const bool network = state_.selectedPrinterType == MyConnectionType::network;
    m.deviceName = network ? nameController.text().trimmed() : state_.printerDeviceName;
    m.keyPrinter = keyPrinter();
    // Ids are copied for USB only, so a network or bluetooth record carries none.
    if (state_.selectedPrinterType == MyConnectionType::usb) {
        m.usbVendorId = state_.usbVendorId;
        m.usbProductId = state_.usbProductId;
    }
    m.connectionType = state_.selectedPrinterType;
    m.printSize = state_.printSize;
    m.copies = state_.copies;
    // Text that is no valid port becomes an empty optional. selectPrinterType puts the field back
    // to 9100 for USB and bluetooth, so their records carry 9100 as well.
    m.port = validPort(portController.text());
    return m;
}

// Stops at the first rule that fails and shows its warning, so the user sees one message at a
// time. The connection is checked before the scope.
bool PrintersCubit::validateEditor() const {
    switch (state_.selectedPrinterType) {
        case MyConnectionType::network:
            if (nameController.text().trimmed().isEmpty() ||
                addressController.text().trimmed().isEmpty() ||
                portController.text().trimmed().isEmpty()) {
                setWarningMassage(t.pleaseCompletePrinterInfoFields);
                return false;
            }
            // Filled but not usable: the warning names the field, in the
            // form's order.
            if (!validPrinterAddress(addressController.text())) {
                setWarningMassage(t.printerIpNotValid);
                return false;
            }
            // A port that is not a whole number in range would be stored as
            // "no port" and print to 9100 without the user knowing.
            if (!validPort(portController.text())) {
                setWarningMassage(t.printerPortNotValid);
                return false;
            }
            break;
        case MyConnectionType::bluetooth:
            if (keyPrinter().isEmpty()) {
                setWarningMassage(t.pleaseSelectPrinter);
                return false;
            }
            break;
        case MyConnectionType::usb:
            // The queue name is where the tickets go; a display name alone
            // would store a printer that every ticket fails on.
            if (state_.usbPrinterName.trimmed().isEmpty()) {
                setWarningMassage(t.pleaseSelectPrinter);
                return false;
            }
            break;
    }
    if (state_.printerItems.isEmpty()) {
        setWarningMassage(t.pleaseSpecifyPrinterScope);
        return false;
    }
    return true;
}

// Returns false only when validation fails, in which case the warning has been shown; a failed
// write leaves as an exception.
QCoro::Task<bool> PrintersCubit::savePrinter() {
    if (!validateEditor()) co_return false;
    QPointer<PrintersCubit> self(this);
    // Copied before the await, so edits made in the wizard during the write do not reach the
    // record being saved.
    const PrinterModel record = editorAsModel();
    const std::optional<QString> editingId = state_.editingPrinterId;
    auto appended = std::make_shared<bool>(true);
    // The function is moved into the repository, so it reports through a shared flag whether it
    // appended or replaced. The flag is set anew at the start of each run and tells the result of
    // the latest one.
    ConfigRepository::PrintersChange change = [record, editingId,
                                               appended](QList<PrinterModel> list) {
        *appended = true;
        // An edited printer is replaced in its place, which keeps the list order. If its id is no
        // longer in the list, the loop finds nothing and the record is appended.
        if (editingId) {
            for (PrinterModel& p : list) {
                if (p.id != *editingId) continue;
                p = record.copyWith({.id = *editingId});
                *appended = false;
                return list;
            }
        }
        list.append(record);
        return list;
    };
    // The coroutine holds its own pointer to the repository, which keeps it alive during the write
    // even if this cubit is deleted.
    auto config = config_;
    co_await config->updatePrinters(std::move(change));
    // The write has succeeded by now, so the result is true even though there is no cubit left to
    // refresh.
    if (!self) co_return true;
    refreshList();
    setSuccessMassage(*appended ? t.printerAddedSuccessfully : t.printerUpdatedSuccessfully);
    co_return true;
}

// The id is taken by value because the coroutine may outlive the caller's string. An id that is
// not in the list removes nothing.
QCoro::Task<> PrintersCubit::removePrinter(QString id) {
    QPointer<PrintersCubit> self(this);
    ConfigRepository::PrintersChange change = [id](QList<PrinterModel> list) {
        list.removeIf([&id](const PrinterModel& p) { return p.id == id; });
        return list;
    };
    auto config = config_;
    co_await config->updatePrinters(std::move(change));
    if (self) refreshList();
}

QCoro::Task<> PrintersCubit::updateCopies(qint64 copies, QString id) {
    QPointer<PrintersCubit> self(this);
    const auto& settings = config_->localInstance().localeSettings;
    // A printer that is not in the local settings ends the call before any write.
    const bool known = settings && std::any_of(settings->printers.begin(), settings->printers.end(),
                                               [&id](const PrinterModel& p) { return p.id == id; });
    if (!known) co_return;
    // Looks the id up again in the list it is given, since that list may differ from the one
    // checked above. Only the copies change; the other fields stay.
    ConfigRepository::PrintersChange change = [id, copies](QList<PrinterModel> list) {
        for (PrinterModel& p : list) {
            if (p.id != id) continue;
            p = p.copyWith({.copies = copies});
            break;
        }
        return list;
    };
    auto config = config_;
    co_await config->updatePrinters(std::move(change));
    if (self) refreshList();
}

// Shared by both test paths. Exceptions end here as a log entry and an error message, so callers
// see no failure.
QCoro::Task<> PrintersCubit::reportTest(PrinterModel printer, QString logPrefix) {
    try {
        auto service = printServices();
        const PrintOutcome outcome = co_await service->printTest(std::move(printer));
        // A print dialog the user backed out of printed nothing, and a
        // printer that took no copy has had its failure shown already.
        if (outcome == PrintOutcome::printed) setSuccessMassage(t.testPrintedSuccessfully);
    } catch (...) {
        qCWarning(printersLog()).noquote() << logPrefix + exceptionText(std::current_exception());
        setErrorMassage(t.printErrorMessage);
    }
}

// Needs a key but does not run validateEditor, so a printer can be tried before its scope is
// chosen; editorAsModel then uses the cashier item.
QCoro::Task<> PrintersCubit::testEditor() {
    const QString key = keyPrinter();
    if (key.isEmpty()) {
        setWarningMassage(t.pleaseSelectPrinter);
        co_return;
    }
    const PrinterModel printer = editorAsModel();
    const QString prefix = QStringLiteral("test print error: ");
    // Bluetooth is connected before printing, so a printer out of reach gives "not connected"
    // instead of a print error. An exception and a plain false result lead to different messages.
    if (state_.selectedPrinterType == MyConnectionType::bluetooth) {
        bool connected = false;
        bool failed = false;
        try {
            auto service = printServices();
            connected = co_await service->connectBluetooth(key);
        } catch (...) {
            failed = true;
            qCWarning(printersLog()).noquote() << prefix + exceptionText(std::current_exception());
        }
        if (failed) {
            setErrorMassage(t.printErrorMessage);
            co_return;
        }
        if (!connected) {
            setWarningMassage(t.printerNotConnected);
            co_return;
        }
    }
    co_await reportTest(printer, prefix);
}

// Tests a saved printer as given, without touching the editor or connecting bluetooth first.
QCoro::Task<> PrintersCubit::testPrinter(PrinterModel printer) {
    co_await reportTest(std::move(printer), QStringLiteral("testPrinter error: "));
}
