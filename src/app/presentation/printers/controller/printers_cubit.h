#pragma once

#include <QCoroTask>
#include <memory>
#include <optional>

#include "app/core/utils/cubit.h"
#include "app/core/utils/text_controller.h"
#include "app/presentation/printers/controller/printers_state.h"

class ConfigRepository;
class PrintServices;

// The printer configuration: the saved list and the wizard's editor. One
// instance for the whole run, shared by the list and the wizard.
class PrintersCubit : public Cubit {
    Q_OBJECT
public:
    static const QString kMainPrinters;
    static const QString kCategoryPrinters;
    static const QString kProductsPrinters;
    static constexpr const char* kDefaultPort = "9100";

    // Without a print service the registry's shared one is used.
    explicit PrintersCubit(std::shared_ptr<ConfigRepository> config,
                           std::shared_ptr<PrintServices> printServices = nullptr);

    const PrintersState& state() const { return state_; }

    // The network form's fields.
    TextController nameController;
    TextController addressController;
    TextController portController;

    void initialize(std::optional<PrinterModel> printer = std::nullopt);
    void refreshList();
    void selectPrinterType(MyConnectionType type);
    void selectPrintSize(PrintSize size);
    void setScope(QList<PrinterItemModel> items, QString specify);
    void setUsbSelection(const QString& queueName);
    void setBluetoothSelection(const QString& address, const QString& name);
    void setBluetoothMacManual(const QString& address);
    void setDeviceName(const QString& name);
    void requestPrinterScan();

    QString keyPrinter() const;
    PrinterModel editorAsModel() const;
    bool validateEditor() const;

    // Settings-write failures pass through: the caller's detach logs them.
    QCoro::Task<bool> savePrinter();
    QCoro::Task<> removePrinter(QString id);
    QCoro::Task<> updateCopies(qint64 copies, QString id);
    QCoro::Task<> testEditor();
    QCoro::Task<> testPrinter(PrinterModel printer);

private:
    void emitChanges(const PrintersState::Changes& changes);
    void resetNetworkFields();
    std::shared_ptr<PrintServices> printServices() const;
    QCoro::Task<> reportTest(PrinterModel printer, QString logPrefix);

    std::shared_ptr<ConfigRepository> config_;
    std::shared_ptr<PrintServices> printServices_;
    PrintersState state_;
};
