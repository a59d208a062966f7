#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QWidget>
#include <chrono>
#include <memory>

#include "app/core/enums/enums.h"
#include "app/core/utils/text_controller.h"
#include "app/printing/hardware/printer_discovery_filter.h"

class AvailablePrinters;
class BluetoothPrinterScan;
class CustomIcon;
class CustomTextFormField;
class PrintersCubit;
class QGridLayout;
class QLabel;
class QProgressBar;
class QToolButton;

// The wizard's last step: the USB or Bluetooth printers found, with a manual
// entry, or the network form. A scan runs whenever the controller asks for
// one; a request that comes while a scan runs is dropped.
class PrinterDiscoveryStep : public QWidget {
    Q_OBJECT
public:
    explicit PrinterDiscoveryStep(std::shared_ptr<PrintersCubit> cubit, QWidget* parent = nullptr);
    ~PrinterDiscoveryStep() override;

    // How long a Bluetooth scan is waited for before the step shows what it
    // has; the list keeps growing afterwards.
    static void setBluetoothWait(std::chrono::milliseconds wait);

    const QList<DiscoveredPrinterRow>& rows() const { return rows_; }
    bool isScanning() const { return scanning_; }
    bool isFinished() const { return finished_; }
    AvailablePrinters* list() const { return list_; }
    QLabel* statusText() const { return status_; }
    QLabel* locationText() const { return location_; }
    QToolButton* rescanButton() const { return rescan_; }
    QToolButton* manualToggle() const { return manualToggle_; }
    QWidget* networkForm() const { return network_; }
    QWidget* scanPanel() const { return scanPanel_; }
    CustomTextFormField* addressField() const { return addressField_; }
    CustomTextFormField* portField() const { return portField_; }
    CustomTextFormField* networkNameField() const { return networkName_; }
    CustomTextFormField* manualNameField() const { return manualName_; }
    CustomTextFormField* macField() const { return macField_; }
    CustomTextFormField* usbNameField() const { return usbName_; }
    // Whether address and port stand side by side.
    bool addressBesidePort() const { return beside_; }

protected:
    void changeEvent(QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    static QCoro::Task<> runScan(QPointer<PrinterDiscoveryStep> self, MyConnectionType type);
    void serve(qint64 requestId);
    void stopRunning();
    void choose(const QString& name);
    void refresh();
    void retranslate();
    void placeAddressAndPort();
    void setManualArrow(bool open);

    std::shared_ptr<PrintersCubit> cubit_;
    QList<DiscoveredPrinterRow> rows_;
    qint64 lastServed_ = -1;
    bool scanning_ = false;
    bool finished_ = false;
    bool busy_ = false;
    std::shared_ptr<BluetoothPrinterScan> bluetooth_;
    TextController printerName_;
    TextController macAddress_;
    TextController usbPrinterName_;

    QWidget* scanPanel_;
    QLabel* heading_;
    QToolButton* rescan_;
    QProgressBar* progress_;
    AvailablePrinters* list_;
    QWidget* listBox_;
    QLabel* status_;
    QToolButton* manualToggle_;
    QWidget* manual_;
    CustomTextFormField* manualName_;
    CustomTextFormField* macField_;
    CustomTextFormField* usbName_;
    QLabel* location_;

    QWidget* network_;
    QLabel* networkHeading_;
    CustomTextFormField* networkName_;
    CustomTextFormField* addressField_;
    CustomTextFormField* portField_;
    QGridLayout* addressGrid_;
    bool beside_ = true;
};
