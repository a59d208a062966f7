#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "app/models/branch_model.h"
#include "app/models/cashier_invoice_model.h"
#include "app/models/printer_model.h"
#include "app/models/purchase_invoice_model.h"
#include "app/models/sales_invoice_model.h"
#include "app/models/session_model.h"
#include "app/printing/hardware/esc_pos_sender.h"
#include "app/printing/hardware/printer_pause.h"
#include "platform/app_lifecycle.h"
#include "platform/pdf_printer.h"

class ConfigRepository;

// The ticket builders: each gives the finished ESC/POS bytes for one paper.
struct PrintTicketBuilders {
    std::function<QByteArray(const CashierInvoiceModel&, const std::optional<BranchModel>&,
                             PrintSize)>
        cashierInvoice;
    std::function<QByteArray(const CashierInvoiceModel&, const QList<CashierCartItem>&, PrintSize,
                             const QString& titleWord)>
        kitchenInvoice;
    std::function<QByteArray(const CashierReturnInvoiceModel&, const std::optional<BranchModel>&,
                             PrintSize)>
        cashierReturnInvoice;
    std::function<QByteArray(const SalesReturnInvoicesModel&, const std::optional<BranchModel>&,
                             const std::optional<QString>& customerName, PrintSize)>
        salesReturnInvoice;
    std::function<QByteArray(const PurchaseReturnInvoicesModel&, const std::optional<BranchModel>&,
                             const std::optional<QString>& supplierName, PrintSize)>
        purchaseReturnInvoice;
    std::function<QByteArray(const SessionModel&, const QList<CashierInvoiceModel>&, PrintSize)>
        sessionReport;
    std::function<QByteArray(const SessionModel&, const QList<CashierInvoiceModel>&, PrintSize)>
        sessionSalesReport;
    std::function<QByteArray(PrintSize)> thermalTest;
    // The A4 test page through the system print dialog.
    std::function<QCoro::Task<PrintOutcome>()> a4Test;

    // The thermal templates and the system print dialog.
    static PrintTicketBuilders templates();
};

// Where every thermal ticket meets the printers of its role. The printer list
// is read afresh on every call; transport failures never reach the caller
// (the sender reports them), but a builder's failure ends the operation.
class PrintServices : public QObject {
    Q_OBJECT
public:
    PrintServices(std::shared_ptr<ConfigRepository> config, std::shared_ptr<EscPosSender> sender,
                  PrintTicketBuilders builders, PrinterPause pause, AppLifecycle* lifecycle);

    // The registry's one instance.
    static std::shared_ptr<PrintServices> sharedInstance();

    QCoro::Task<> printCashierInvoice(CashierInvoiceModel order, std::optional<BranchModel> branch);
    QCoro::Task<> printKitchenInvoice(CashierInvoiceModel order);
    QCoro::Task<> printCashierReturnInvoice(CashierReturnInvoiceModel invoice,
                                            std::optional<BranchModel> branch);
    QCoro::Task<> printSalesReturnInvoice(SalesReturnInvoicesModel invoice,
                                          std::optional<BranchModel> branch,
                                          std::optional<QString> customerName);
    QCoro::Task<> printPurchaseReturnInvoice(PurchaseReturnInvoicesModel invoice,
                                             std::optional<BranchModel> branch,
                                             std::optional<QString> supplierName);
    QCoro::Task<> printSessionReport(SessionModel session, QList<CashierInvoiceModel> orders);
    QCoro::Task<> printSessionSalesReport(SessionModel session, QList<CashierInvoiceModel> orders);
    // A thermal paper counts as printed only when a copy reached the printer
    // (failed otherwise, the sender having shown why); A4 gives the dialog's
    // outcome.
    QCoro::Task<PrintOutcome> printTest(PrinterModel printer);
    QCoro::Task<bool> connectBluetooth(QString address);

    // Title words of the kitchen tickets.
    static const QString kKitchenWord;
    static const QString kCategoryWord;
    static const QString kProductWord;

private:
    using Build = std::function<QByteArray(PrintSize)>;

    QList<PrinterModel> printers() const;
    QList<PrinterModel> _mainCashierPrinters() const;
    // One printer after another: the next ticket is built only when the
    // previous printer's copies have all been sent.
    QCoro::Task<> printOnCashierPrinters(Build build);
    QCoro::Task<> _printKitchenTicket(PrinterModel printer, CashierInvoiceModel order,
                                      QList<CashierCartItem> lines, QString titleWord);
    // True when a copy reached the printer.
    QCoro::Task<bool> _printEscPosBytes(PrinterModel printer, QByteArray bytes);
    QCoro::Task<> _resetBluetoothOnResume();
    void onLifecycle(Qt::ApplicationState state);

    std::shared_ptr<ConfigRepository> config_;
    std::shared_ptr<EscPosSender> sender_;
    PrintTicketBuilders builders_;
    PrinterPause pause_;
    Qt::ApplicationState lastState_ = Qt::ApplicationActive;
};
