/*
 * Lets the user find a USB or Bluetooth printer by scanning, type its details by hand, or enter a
 * network address. A new scanRequestId in the cubit makes refresh post serve, which starts
 * runScan; the scan fills rows_, and refresh shows them in the list. A tapped name comes back
 * through choose, which writes the selection to the cubit. The flags busy_, scanning_ and
 * finished_ drive the progress bar and status text, and refresh derives the visible parts from
 * them and the cubit's state, so it can be called at any time after construction.
 */
#include "app/presentation/printers/widgets/printer_discovery_step.h"

#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/core/i18n/locale_settings.h"
#include "app/core/theme/app_colors.h"
#include "app/core/theme/text_styles.h"
#include "app/core/widgets/kit_style.h"
#include "app/core/widgets/svg_icon.h"
#include "app/core/widgets/text_fields/custom_text_form_field.h"
#include "app/presentation/printers/controller/printers_cubit.h"
#include "app/presentation/printers/widgets/available_printers.h"
#include "app/printing/hardware/unified_bluetooth_escpos.h"
#include "helper/async.h"
#include "helper/wait_once.h"

namespace {
// Returns a reference to one value shared by all steps, which is what lets setBluetoothWait change
// it. The default is 9000 ms, or 9 seconds.
std::chrono::milliseconds& bluetoothWait() {
    static std::chrono::milliseconds wait{9000};
    return wait;
}
constexpr int kListHeight = 220;
constexpr int kBesideFromWidth = 400;
}  // namespace

// Applies to waits begun after the call; one already running keeps its time.
void PrinterDiscoveryStep::setBluetoothWait(std::chrono::milliseconds wait) {
    bluetoothWait() = wait;
}

PrinterDiscoveryStep::PrinterDiscoveryStep(std::shared_ptr<PrintersCubit> cubit, QWidget* parent)
    : QWidget(parent), cubit_(std::move(cubit)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    // USB and Bluetooth.
    scanPanel_ = new QWidget(this);
    auto* scan = new QVBoxLayout(scanPanel_);
    scan->setContentsMargins(0, 0, 0, 0);
    scan->setSpacing(10);
    auto* headRow = new QHBoxLayout;
    heading_ =
        styledLabel(QString(), TextStyles::medium14().withColor(AppColors::mainText), scanPanel_);
    alignToStart(heading_);
    rescan_ = new QToolButton(scanPanel_);
    rescan_->setAutoRaise(true);
    rescan_->setIcon(
        tintedSvgIcon(QStringLiteral("assets/svg/rescan.svg"), {20, 20}, AppColors::primary));
    rescan_->setIconSize({20, 20});
    // The handlers below capture this plain pointer, while cubit_ holds the share that keeps the
    // cubit alive.
    PrintersCubit* c = cubit_.get();
    connect(rescan_, &QToolButton::clicked, this, [c] { c->requestPrinterScan(); });
    headRow->addWidget(heading_, 1);
    headRow->addWidget(rescan_);
    scan->addLayout(headRow);
    progress_ = new QProgressBar(scanPanel_);
    // An empty range makes the bar show endless motion, since a scan has no known length.
    progress_->setRange(0, 0);
    progress_->setTextVisible(false);
    progress_->setFixedHeight(3);
    scan->addWidget(progress_);
    list_ = new AvailablePrinters([this](const QString& name) { choose(name); }, scanPanel_);
    // The same widget as list_; refresh hides and shows the list through this pointer.
    listBox_ = list_;
    list_->setFixedHeight(kListHeight);
    scan->addWidget(list_);
    status_ =
        styledLabel(QString(), TextStyles::regular14().withColor(AppColors::subText), scanPanel_);
    status_->setAlignment(Qt::AlignCenter);
    status_->setMinimumHeight(60);
    scan->addWidget(status_);

    manualToggle_ = new QToolButton(scanPanel_);
    manualToggle_->setCheckable(true);
    manualToggle_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    manualToggle_->setIconSize({16, 16});
    manualToggle_->setAutoRaise(true);
    manualToggle_->setFont(TextStyles::medium14().font);
    scan->addWidget(manualToggle_, 0, Qt::AlignLeading);
    manual_ = new QWidget(scanPanel_);
    auto* manual = new QVBoxLayout(manual_);
    manual->setContentsMargins(0, 0, 0, 0);
    manual->setSpacing(10);
    // Typing in these three fields goes straight to the cubit, with no confirm step. Their
    // controllers belong to this step, so choose can fill them too.
    manualName_ =
        new CustomTextFormField({.label = t.printerName,
                                 .controller = &printerName_,
                                 .onChanged = [c](const QString& text) { c->setDeviceName(text); }},
                                manual_);
    macField_ = new CustomTextFormField(
        {.label = t.bluetoothMacAddress,
         .hint = QStringLiteral("XX:XX:XX:XX:XX:XX"),
         .controller = &macAddress_,
         .onChanged = [c](const QString& text) { c->setBluetoothMacManual(text); }},
        manual_);
    usbName_ = new CustomTextFormField(
        {.label = t.usbPrinterName,
         .controller = &usbPrinterName_,
         .onChanged = [c](const QString& text) { c->setUsbSelection(text); }},
        manual_);
    manual->addWidget(manualName_);
    manual->addWidget(macField_);
    manual->addWidget(usbName_);
    // Hidden to match the unchecked toggle, because toggled is not emitted for the initial state.
    manual_->setVisible(false);
    scan->addWidget(manual_);
    connect(manualToggle_, &QToolButton::toggled, this, [this](bool open) {
        manual_->setVisible(open);
        setManualArrow(open);
    });
    setManualArrow(false);
    location_ =
        styledLabel(QString(), TextStyles::regular12().withColor(AppColors::subText), scanPanel_);
    alignToStart(location_);
    scan->addWidget(location_);
    column->addWidget(scanPanel_);

    // Network: the controller's own fields, read when it saves.
    network_ = new QWidget(this);
    auto* net = new QVBoxLayout(network_);
    net->setContentsMargins(0, 0, 0, 0);
    net->setSpacing(12);
    networkHeading_ =
        styledLabel(QString(), TextStyles::medium14().withColor(AppColors::mainText), network_);
    alignToStart(networkHeading_);
    net->addWidget(networkHeading_);
    networkName_ = new CustomTextFormField(
        {.label = t.printerName, .controller = &c->nameController}, network_);
    net->addWidget(networkName_);
    addressField_ = new CustomTextFormField(
        {.label = t.printerIp, .controller = &c->addressController}, network_);
    portField_ = new CustomTextFormField({.label = t.printerPort,
                                          .controller = &c->portController,
                                          .keyboardType = Qt::ImhDigitsOnly,
                                          .number = true},
                                         network_);
    addressGrid_ = new QGridLayout;
    addressGrid_->setContentsMargins(0, 0, 0, 0);
    addressGrid_->setSpacing(12);
    net->addLayout(addressGrid_);
    // The grid is still empty here, so the count check lets this first placement through whatever
    // beside_ holds.
    placeAddressAndPort();
    column->addWidget(network_);
    column->addStretch(1);

    // Connected after all widgets exist, because refresh touches nearly all of them.
    connect(cubit_.get(), &Cubit::changed, this, &PrinterDiscoveryStep::refresh);
    retranslate();
    refresh();
    // The first scan waits for the first frame.
    QPointer<PrinterDiscoveryStep> self(this);
    // showEvent posts the same call. Whichever comes second finds the id already in lastServed_
    // and does nothing.
    QTimer::singleShot(0, this, [self] {
        if (self) self->serve(self->cubit_->state().scanRequestId);
    });
}

PrinterDiscoveryStep::~PrinterDiscoveryStep() {
    // Only its own scan: another step may be scanning now.
    if (bluetooth_) bluetooth_->cancel();
}

// Cancels this step's own scan through its handle. Without a handle it starts the general
// stopScan, detached, so the caller goes on without waiting for it to finish.
void PrinterDiscoveryStep::stopRunning() {
    if (bluetooth_) {
        bluetooth_->cancel();
        bluetooth_.reset();
    } else {
        detach(UnifiedBluetoothEscpos::stopScan(), QStringLiteral("PrinterDiscoveryStep"));
    }
}

void PrinterDiscoveryStep::setManualArrow(bool open) {
    QPixmap arrow =
        tintedSvg(QStringLiteral("assets/svg/arrow-down.svg"), {16, 16}, AppColors::mainText);
    // Flipped top to bottom, so the down arrow points up while the manual fields are open.
    if (open) arrow = QPixmap::fromImage(arrow.toImage().mirrored(false, true));
    manualToggle_->setIcon(QIcon(arrow));
}

// Starts at most one scan per request id. A hidden step returns before recording the id, so
// showEvent can still serve that request once the step appears.
void PrinterDiscoveryStep::serve(qint64 requestId) {
    // A screen holds a step per layout; only the one shown scans.
    if (!isVisible() || requestId == lastServed_) return;
    // Recorded ahead of the busy check, or refresh would keep posting serve for the same id on
    // every update during a scan.
    lastServed_ = requestId;
    if (busy_) return;
    detach(runScan(this, cubit_->state().selectedPrinterType),
           QStringLiteral("PrinterDiscoveryStep"));
}

// Works through a QPointer because the step may be destroyed while the coroutine is suspended;
// after each co_await self must be checked before it is used. The type is passed by value, so one
// run keeps to a single kind of printer even if the selection changes meanwhile.
QCoro::Task<> PrinterDiscoveryStep::runScan(QPointer<PrinterDiscoveryStep> self,
                                            MyConnectionType type) {
    self->busy_ = true;
    self->stopRunning();
    self->rows_.clear();
    // A network printer is typed in, not searched for, so that case skips both branches and just
    // resets the list and flags.
    const bool scans = type != MyConnectionType::network;
    self->scanning_ = scans;
    self->finished_ = false;
    self->refresh();
    if (type == MyConnectionType::usb) {
        // The result lands in a local first, since rows_ may no longer exist when the wait ends.
        QList<DiscoveredPrinterRow> rows = co_await scanWindowsUsbPrinters();
        if (!self) co_return;
        self->rows_ = std::move(rows);
    } else if (type == MyConnectionType::bluetooth) {
        // The local share keeps the scan object alive through the wait, even if the step drops
        // bluetooth_ or is destroyed.
        std::shared_ptr<BluetoothPrinterScan> scan = UnifiedBluetoothEscpos::scanPrinters();
        self->bluetooth_ = scan;
        PrinterDiscoveryStep* step = self.data();
        // With the step as context, Qt drops the connection when the step is destroyed, so the
        // lambda can use the plain pointer.
        connect(scan.get(), &BluetoothPrinterScan::devices, step,
                [step](const QList<UnifiedBluetoothPrinter>& printers) {
                    // Each signal replaces the rows instead of adding to them. Devices lacking a
                    // name or an address are left out: the name is what the list shows and choose
                    // looks up, and the address identifies the device.
                    step->rows_.clear();
                    for (const UnifiedBluetoothPrinter& p : printers)
                        if (!p.name.isEmpty() && !p.address.isEmpty())
                            step->rows_.append(bluetoothPrinterToRow(p.address, p.name));
                    step->refresh();
                });
        // A scan that has already closed may not signal again, and waiting for it could take the
        // full time.
        if (!scan->isClosed()) {
            const bool ended =
                co_await waitForSignal(scan.get(), &BluetoothPrinterScan::settled, bluetoothWait());
            (void)ended;
        }
        if (!self) co_return;
    }
    self->busy_ = false;
    self->scanning_ = false;
    // Stays false for network, so the "no printers" text appears just after a real scan.
    self->finished_ = scans;
    self->refresh();
}

// Turns the tapped name back into its row. If two rows share a name, the first is taken; a name
// that is gone is ignored.
void PrinterDiscoveryStep::choose(const QString& name) {
    const auto row =
        std::find_if(rows_.begin(), rows_.end(),
                     [&name](const DiscoveredPrinterRow& r) { return r.name == name; });
    if (row == rows_.end()) return;
    // Copied because the cubit calls below can set off listeners, and the values must not depend
    // on rows_ staying unchanged.
    const DiscoveredPrinterRow chosen = *row;
    switch (cubit_->state().selectedPrinterType) {
        case MyConnectionType::usb:
            cubit_->setUsbSelection(chosen.name);
            usbPrinterName_.setText(chosen.name);
            break;
        case MyConnectionType::bluetooth:
            // Bluetooth is stored by id as well as name, and the id is also shown in the address
            // field; USB is stored by name alone.
            cubit_->setBluetoothSelection(chosen.id, chosen.name);
            macAddress_.setText(chosen.id);
            break;
        case MyConnectionType::network: return;
    }
    printerName_.setText(chosen.name);
}

// Ends in refresh because the heading and status texts depend on the state as well as the
// language.
void PrinterDiscoveryStep::retranslate() {
    rescan_->setToolTip(t.rescanPrinters);
    manualToggle_->setText(t.manualPrinterEntry);
    networkHeading_->setText(t.printerDiscovery);
    manualName_->labelWidget()->setText(t.printerName);
    macField_->labelWidget()->setText(t.bluetoothMacAddress);
    usbName_->labelWidget()->setText(t.usbPrinterName);
    networkName_->labelWidget()->setText(t.printerName);
    addressField_->labelWidget()->setText(t.printerIp);
    portField_->labelWidget()->setText(t.printerPort);
    refresh();
}

void PrinterDiscoveryStep::refresh() {
    const PrintersState& s = cubit_->state();
    // Requests are picked up here once a first one has been served; before that the constructor
    // and showEvent take care of it.
    if (lastServed_ >= 0 && s.scanRequestId != lastServed_) {
        // After this emission has reached every listener.
        QPointer<PrinterDiscoveryStep> self(this);
        const qint64 id = s.scanRequestId;
        QTimer::singleShot(0, this, [self, id] {
            if (self) self->serve(id);
        });
    }
    const bool network = s.selectedPrinterType == MyConnectionType::network;
    const bool bluetooth = s.selectedPrinterType == MyConnectionType::bluetooth;
    network_->setVisible(network);
    scanPanel_->setVisible(!network);
    heading_->setText(bluetooth ? t.searchAboutBluetoothPrinters : t.searchAboutUsbPrinters);
    rescan_->setEnabled(!scanning_);
    progress_->setVisible(scanning_);
    QStringList names;
    for (const DiscoveredPrinterRow& r : rows_) names.append(r.name);
    // A tap changes the cubit and so leads back here, but the names are the same and the list
    // keeps its chosen tile.
    list_->setNames(names);
    listBox_->setVisible(!rows_.isEmpty());
    // Rows hide this text. With none, it reads as searching during a scan and as nothing found
    // after it; before the first scan it stays hidden.
    status_->setVisible(rows_.isEmpty() && (scanning_ || finished_));
    status_->setText(scanning_ ? t.searchingForPrinters : t.noPrintersFound);
    macField_->setVisible(bluetooth);
    usbName_->setVisible(!bluetooth);

    // Looks for the row that is the current selection, to show its location. Bluetooth compares
    // ids, USB accepts either of the two stored names. The pointer leads into rows_ and must not
    // be kept past this call.
    const DiscoveredPrinterRow* match = nullptr;
    for (const DiscoveredPrinterRow& r : rows_) {
        const bool hit = bluetooth ? r.id == s.bluetoothPrinterUrl
                                   : (r.name == s.printerDeviceName || r.name == s.usbPrinterName);
        if (hit) {
            match = &r;
            break;
        }
    }
    location_->setVisible(match != nullptr);
    location_->setText(match ? match->location.value_or(QString()) : QString());
}

// Places the address and port fields side by side from a width of 400, and stacked below that: 399
// gives two rows. It returns early when both are placed and the arrangement still fits, so
// frequent resizes cost little.
void PrinterDiscoveryStep::placeAddressAndPort() {
    const bool beside = width() >= kBesideFromWidth;
    if (beside == beside_ && addressGrid_->count() == 2) return;
    beside_ = beside;
    addressGrid_->removeWidget(addressField_);
    addressGrid_->removeWidget(portField_);
    // Stretch belongs to the column, not the widget, so without this reset an empty second column
    // could still claim width when stacked.
    addressGrid_->setColumnStretch(0, 0);
    addressGrid_->setColumnStretch(1, 0);
    if (beside) {
        addressGrid_->addWidget(addressField_, 0, 0);
        addressGrid_->addWidget(portField_, 0, 1);
        // The address gets three parts to the port's one: at width 400 less the 12 gap, 388 splits
        // into about 291 and 97.
        addressGrid_->setColumnStretch(0, 3);
        addressGrid_->setColumnStretch(1, 1);
    } else {
        addressGrid_->addWidget(addressField_, 0, 0);
        addressGrid_->addWidget(portField_, 1, 0);
    }
}

void PrinterDiscoveryStep::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    placeAddressAndPort();
}

// Catches up on a request made while this step was hidden. It is posted so that the scan starts
// after the show event has been handled.
void PrinterDiscoveryStep::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    QPointer<PrinterDiscoveryStep> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self) self->serve(self->cubit_->state().scanRequestId);
    });
}

void PrinterDiscoveryStep::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    if (e->type() == QEvent::LanguageChange) retranslate();
}
