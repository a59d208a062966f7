/*
 * Chooses printers from the device's settings, renders a ticket for each one's paper size and
 * passes the bytes to the shared sender. Receipts, returns and session reports go through
 * printOnCashierPrinters, which serves one printer after another. Kitchen tickets are routed by
 * printer role, category and product, and are all started before the first is awaited. Rendering
 * goes through a table of functions, so it can be replaced without touching the routing. When the
 * application becomes active again, the sender's Bluetooth connection is dropped.
 */
#include "app/printing/services/print_services.h"

#include <QSet>
#include <vector>

#include "app/printing/thermal/back_office_tickets.h"
#include "app/printing/thermal/cashier_invoice_ticket.h"
#include "app/printing/thermal/cashier_return_invoice_ticket.h"
#include "app/printing/thermal/kitchen_invoice_ticket.h"
#include "app/printing/thermal/session_report_ticket.h"
#include "app/printing/thermal/session_sales_report_ticket.h"
#include "app/printing/thermal/test_ticket.h"
#include "app/repository/config_repository.h"
#include "app/service_registry.h"
#include "helper/async.h"

namespace {
// These are compared with the specify value in the printer settings, so a changed spelling here
// would stop stored printers from matching.
const QString kMainPrinters = QStringLiteral("MainPrinters");
const QString kCategoryPrinters = QStringLiteral("CategoryPrinters");
const QString kProductsPrinters = QStringLiteral("ProductsPrinters");
// Milliseconds between awaiting one kitchen ticket and the next; the tickets themselves have all
// been started by then.
constexpr int kKitchenSpacingMs = 500;

// Only the first item decides the role: callers ask for "0" to find cashier printers and "1" for
// the general kitchen ones. A main printer with items "5", "1" is neither.
bool isMainWithItem(const PrinterModel& p, const QString& itemId) {
    return p.specify == kMainPrinters && !p.items.isEmpty() && p.items.first().id == itemId;
}

// Item ids that are whole numbers; the others serve nothing.
QSet<qint64> numericItemIds(const PrinterModel& p) {
    QSet<qint64> ids;
    for (const PrinterItemModel& item : p.items) {
        // toLongLong returns 0 for text it cannot read. Without this flag a bad id would match
        // lines whose category or product id is 0.
        bool ok = false;
        const qint64 id = item.id.toLongLong(&ok);
        if (ok) ids.insert(id);
    }
    return ids;
}
}  // namespace

// These words go to the kitchen ticket builder and tell the three routes apart: general, category
// and product.
const QString PrintServices::kKitchenWord = QStringLiteral("عامة");
const QString PrintServices::kCategoryWord = QStringLiteral("قسم");
const QString PrintServices::kProductWord = QStringLiteral("منتج");

// Each lambda adapts one signature to a template function, whose parameters often stand in another
// order. Check the order on both sides when adding an entry.
PrintTicketBuilders PrintTicketBuilders::templates() {
    PrintTicketBuilders b;
    b.cashierInvoice = [](const CashierInvoiceModel& order,
                          const std::optional<BranchModel>& branch, PrintSize size) {
        return buildCashierInvoiceTicketBytes(branch, order, size);
    };
    b.kitchenInvoice = [](const CashierInvoiceModel& order, const QList<CashierCartItem>& lines,
                          PrintSize size, const QString& word) {
        return buildKitchenInvoiceTicketBytes(order, lines, size, word);
    };
    b.cashierReturnInvoice = [](const CashierReturnInvoiceModel& invoice,
                                const std::optional<BranchModel>& branch, PrintSize size) {
        return buildCashierReturnInvoiceTicketBytes(branch, size, invoice);
    };
    b.salesReturnInvoice = [](const SalesReturnInvoicesModel& invoice,
                              const std::optional<BranchModel>& branch,
                              const std::optional<QString>& customer, PrintSize size) {
        return buildSalesReturnInvoiceTicketBytes(branch, customer, size, invoice);
    };
    b.purchaseReturnInvoice = [](const PurchaseReturnInvoicesModel& invoice,
                                 const std::optional<BranchModel>& branch,
                                 const std::optional<QString>& supplier, PrintSize size) {
        return buildPurchaseReturnInvoiceTicketBytes(branch, size, invoice, supplier);
    };
    b.sessionReport = [](const SessionModel& session, const QList<CashierInvoiceModel>& orders,
                         PrintSize size) {
        return buildSessionReportTicketBytes(orders, size, session);
    };
    b.sessionSalesReport = [](const SessionModel& session, const QList<CashierInvoiceModel>& orders,
                              PrintSize size) {
        return buildSessionSalesReportTicketBytes(orders, size, session);
    };
    b.thermalTest = [](PrintSize size) { return buildThermalTestTicketBytes(size); };
    // This entry returns a task rather than bytes, because the A4 test is printed by the system
    // and not through the sender.
    b.a4Test = [] { return printA4TestViaSystem(); };
    return b;
}

PrintServices::PrintServices(std::shared_ptr<ConfigRepository> config,
                             std::shared_ptr<EscPosSender> sender, PrintTicketBuilders builders,
                             PrinterPause pause, AppLifecycle* lifecycle)
    : config_(std::move(config)),
      sender_(std::move(sender)),
      builders_(std::move(builders)),
      pause_(std::move(pause)) {
    // Without a lifecycle object there is no Bluetooth reset on resume. Using this as receiver
    // ends the connection with the service.
    if (lifecycle)
        connect(lifecycle, &AppLifecycle::stateChanged, this, &PrintServices::onLifecycle);
}

std::shared_ptr<PrintServices> PrintServices::sharedInstance() {
    return getIt().get<PrintServices>();
}

// Returns a copy, so callers can loop over it across awaits while the settings change. A device
// without settings is an error here, not an empty list.
QList<PrinterModel> PrintServices::printers() const {
    const auto& settings = config_->localInstance().localeSettings;
    if (!settings) throw std::runtime_error("the device has no local settings");
    return settings->printers;
}

QList<PrinterModel> PrintServices::_mainCashierPrinters() const {
    QList<PrinterModel> out;
    for (const PrinterModel& p : printers())
        if (isMainWithItem(p, QStringLiteral("0"))) out.append(p);
    return out;
}

// Each ticket is built just before it is sent, in the printer's own size. A printer that reports
// no delivery does not stop the next one, but an exception ends the loop. A4 printers are passed
// over, as this path sends ESC/POS bytes.
QCoro::Task<> PrintServices::printOnCashierPrinters(Build build) {
    const QList<PrinterModel> targets = _mainCashierPrinters();
    for (const PrinterModel& printer : targets) {
        if (printer.printSize == PrintSize::a4) continue;
        const QByteArray bytes = build(printer.printSize);
        co_await _printEscPosBytes(printer, bytes);
    }
}

QCoro::Task<> PrintServices::printCashierInvoice(CashierInvoiceModel order,
                                                 std::optional<BranchModel> branch) {
    // The lambda refers to the parameters, which live in this coroutine's frame. That holds
    // because the print is awaited below; handing the task on without awaiting it would leave the
    // references dangling. The other print methods that use a Build rely on the same rule.
    Build build = [this, &order, &branch](PrintSize size) {
        return builders_.cashierInvoice(order, branch, size);
    };
    co_await printOnCashierPrinters(std::move(build));
}

QCoro::Task<> PrintServices::printCashierReturnInvoice(CashierReturnInvoiceModel invoice,
                                                       std::optional<BranchModel> branch) {
    Build build = [this, &invoice, &branch](PrintSize size) {
        return builders_.cashierReturnInvoice(invoice, branch, size);
    };
    co_await printOnCashierPrinters(std::move(build));
}

QCoro::Task<> PrintServices::printSalesReturnInvoice(SalesReturnInvoicesModel invoice,
                                                     std::optional<BranchModel> branch,
                                                     std::optional<QString> customerName) {
    Build build = [this, &invoice, &branch, &customerName](PrintSize size) {
        return builders_.salesReturnInvoice(invoice, branch, customerName, size);
    };
    co_await printOnCashierPrinters(std::move(build));
}

QCoro::Task<> PrintServices::printPurchaseReturnInvoice(PurchaseReturnInvoicesModel invoice,
                                                        std::optional<BranchModel> branch,
                                                        std::optional<QString> supplierName) {
    Build build = [this, &invoice, &branch, &supplierName](PrintSize size) {
        return builders_.purchaseReturnInvoice(invoice, branch, supplierName, size);
    };
    co_await printOnCashierPrinters(std::move(build));
}

QCoro::Task<> PrintServices::printSessionReport(SessionModel session,
                                                QList<CashierInvoiceModel> orders) {
    Build build = [this, &session, &orders](PrintSize size) {
        return builders_.sessionReport(session, orders, size);
    };
    co_await printOnCashierPrinters(std::move(build));
}

QCoro::Task<> PrintServices::printSessionSalesReport(SessionModel session,
                                                     QList<CashierInvoiceModel> orders) {
    Build build = [this, &session, &orders](PrintSize size) {
        return builders_.sessionSalesReport(session, orders, size);
    };
    co_await printOnCashierPrinters(std::move(build));
}

// A line may appear on several tickets: on each general kitchen printer, on each printer for its
// category and on each for its product. The list of jobs is complete before the first await.
QCoro::Task<> PrintServices::printKitchenInvoice(CashierInvoiceModel order) {
    const QList<PrinterModel> all = printers();
    if (all.isEmpty() || order.items.isEmpty()) co_return;

    // Every job builds and sends from the moment it starts, so the tickets
    // of one order go out together; only the completions are awaited in turn.
    std::vector<QCoro::Task<>> jobs;
    // The job receives its own copies of printer, order and lines. It needs them because a
    // detached job can outlive this coroutine.
    for (const PrinterModel& p : all)
        if (isMainWithItem(p, QStringLiteral("1")) && p.printSize != PrintSize::a4)
            jobs.push_back(_printKitchenTicket(p, order, order.items, kKitchenWord));
    // Keeps the lines in the order's sequence, repeated products included. With ids 3 and 5, a
    // category printer gets the lines whose categoryId is 3 or 5.
    const auto filtered = [&order](const QSet<qint64>& ids, bool byCategory) {
        QList<CashierCartItem> lines;
        for (const CashierCartItem& line : order.items)
            if (ids.contains(byCategory ? line.product.categoryId : line.productId))
                lines.append(line);
        return lines;
    };
    // Category printers first, then product printers, each in list order.
    for (const bool byCategory : {true, false}) {
        const QString& specify = byCategory ? kCategoryPrinters : kProductsPrinters;
        for (const PrinterModel& p : all) {
            if (p.specify != specify) continue;
            const QSet<qint64> ids = numericItemIds(p);
            if (ids.isEmpty()) continue;
            const QList<CashierCartItem> lines = filtered(ids, byCategory);
            // A printer that serves nothing in this order gets no ticket, rather than an empty
            // one.
            if (!lines.isEmpty())
                jobs.push_back(_printKitchenTicket(p, order, lines,
                                                   byCategory ? kCategoryWord : kProductWord));
        }
    }

    // Holds the first failure, so the remaining jobs can be handed over before it is thrown to the
    // caller.
    std::exception_ptr failure;
    size_t next = 0;
    for (; next < jobs.size(); ++next) {
        try {
            co_await std::move(jobs[next]);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) break;
        // The pause stands only between jobs: three tickets mean two pauses, and the last one adds
        // no delay.
        if (next + 1 < jobs.size()) co_await pause_(kKitchenSpacingMs);
    }
    // The job at next has already been consumed, so the hand-over begins after it. If the second
    // of four fails, next is 1 and jobs 2 and 3 are detached.
    if (failure) {
        // The jobs already started go on by themselves; their failures are
        // logged rather than lost.
        for (size_t i = next + 1; i < jobs.size(); ++i)
            detach(std::move(jobs[i]), QStringLiteral("PrintServices.printKitchenInvoice"));
        std::rethrow_exception(failure);
    }
}

// Runs as soon as it is called, up to the first real suspension in the sender. An exception from
// the builder is stored in the task and shows up when the job is awaited.
QCoro::Task<> PrintServices::_printKitchenTicket(PrinterModel printer, CashierInvoiceModel order,
                                                 QList<CashierCartItem> lines, QString titleWord) {
    const QByteArray bytes = builders_.kitchenInvoice(order, lines, printer.printSize, titleWord);
    co_await _printEscPosBytes(printer, bytes);
}

QCoro::Task<bool> PrintServices::_printEscPosBytes(PrinterModel printer, QByteArray bytes) {
    const bool delivered = co_await sender_->send(std::move(printer), std::move(bytes));
    co_return delivered;
}

// An A4 printer is tested through the system and its outcome is passed on. The thermal test knows
// only delivered or not, so it yields printed or failed and never cancelled.
QCoro::Task<PrintOutcome> PrintServices::printTest(PrinterModel printer) {
    if (printer.printSize == PrintSize::a4) {
        const PrintOutcome outcome = co_await builders_.a4Test();
        co_return outcome;
    }
    const QByteArray bytes = builders_.thermalTest(printer.printSize);
    const bool delivered = co_await _printEscPosBytes(printer, bytes);
    co_return delivered ? PrintOutcome::printed : PrintOutcome::failed;
}

QCoro::Task<bool> PrintServices::connectBluetooth(QString address) {
    const bool connected = co_await sender_->connectBluetooth(address);
    co_return connected;
}

// Does nothing when the sender has no Bluetooth address. Otherwise it only disconnects; no new
// connection is opened here.
QCoro::Task<> PrintServices::_resetBluetoothOnResume() {
    if (sender_->bluetoothAddress().isEmpty()) co_return;
    co_await sender_->disconnectBluetooth();
}

// Acts on the change to active, not on the state itself: inactive to active resets the connection,
// while a repeated active does not. The reset is detached because a slot cannot await it.
void PrintServices::onLifecycle(Qt::ApplicationState state) {
    const bool resumed = state == Qt::ApplicationActive && lastState_ != Qt::ApplicationActive;
    lastState_ = state;
    if (resumed) detach(_resetBluetoothOnResume(), QStringLiteral("PrintServices.resume"));
}
