// ticket-tool: looks at thermal tickets without a printer.
//
//   ticket-tool samples DIR      every template on every paper, as .bin and .png
//                                (customer_80.bin, kitchen_58.png, …), the six
//                                A4 documents, a 100-line sales invoice and a
//                                label sheet as PDFs (a4_sales.pdf, labels.pdf)
//   ticket-tool png IN OUT       decodes ESC/POS ticket bytes into a PNG
//   ticket-tool listen PORT OUT  a stub network printer on 127.0.0.1; the first
//                                connection's bytes go to the file OUT, later
//                                ones to OUT-2, OUT-3 …, each with a PNG beside
//                                it; an existing folder OUT gets job-N.bin
//   ticket-tool send PORT IN     sends a ticket file to 127.0.0.1:PORT
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTextStream>
#include <cstdio>
#include <functional>

#include "app/core/i18n/locale_settings.h"
#include "app/core/theme/app_theme.h"
#include "app/printing/a4/a4_invoice_documents.h"
#include "app/printing/hardware/tcp_printer_transport.h"
#include "app/printing/pdf/barcode_labels.h"
#include "app/printing/thermal/back_office_tickets.h"
#include "app/printing/thermal/cashier_invoice_ticket.h"
#include "app/printing/thermal/cashier_return_invoice_ticket.h"
#include "app/printing/thermal/kitchen_invoice_ticket.h"
#include "app/printing/thermal/session_sales_report_ticket.h"
#include "app/printing/thermal/test_ticket.h"
#include "helper/app_locale.h"
#include "helper/clock.h"
#include "helper/text_forms.h"
#include "support/escpos_ticket_parser.h"
#include "support/stub_printer.h"
#include "support/test_helpers.h"
#include "support/ticket_fixtures.h"

namespace {

// Returns 2, which callers pass on as the exit status; 1 is left for a command that was understood
// but failed.
int usage() {
    std::fputs("usage: ticket-tool samples DIR | png IN OUT | listen PORT OUT | send PORT IN\n",
               stderr);
    return 2;
}

// WriteOnly empties an existing file first. A short write counts as failure, and a missing parent
// folder is not created.
bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Decodes and saves; prints the parser's complaint when the bytes are not a
// ticket of ours.
bool savePng(const QByteArray& bytes, const QString& out) {
    try {
        // A failed save gives false without a message; only an exception from parsing or decoding
        // prints one.
        return test::decodeTicketImage(test::parseEscPosTicket(bytes)).save(out, "PNG");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return false;
    }
}

// The back-office documents, each with two lines of the sample order.
struct BackOffice {
    SalesInvoiceModel sales;
    SalesReturnInvoicesModel salesReturn;
    PurchaseInvoiceModel purchase;
    PurchaseReturnInvoicesModel purchaseReturn;
    OffersInvoiceModel quotation;
    ExpenseInvoiceModel expense;
};

// The order needs at least one payment method, because the first is taken without a check. Its
// client and employee are copied as they are. Several totals below are plain numbers worked out
// from the first two lines (2 at 10 and 3 at 2.5), so they have to be redone when those lines
// change.
BackOffice backOffice(const BranchModel& branch, const CashierInvoiceModel& order) {
    BackOffice d;
    const QDateTime at = test::ticketTestTime();
    // mid() stops at the end of the list, so an order with fewer than two lines gives shorter
    // documents rather than an error.
    for (const CashierCartItem& line : order.items.mid(0, 2)) {
        SalesItemDto s;
        s.product = line.product;
        s.variable = line.variable;
        s.quantity = Num(line.quantity);
        s.sellingPrice = Num(line.price().priceWithOutTax);
        s.taxPercentage = Num(qint64(15));
        d.sales.items.append(s);
        PurchaseItemDto p;
        p.product = line.product;
        p.variable = line.variable;
        p.quantity = Num(line.quantity);
        // Cost is set at 60 % of the selling price: 6 for the coffee and 1.5 for the cola.
        p.purchasePrice = Num(line.price().priceWithOutTax * 0.6);
        d.purchase.items.append(p);
        OffersItemDto o;
        o.product = line.product;
        o.variable = line.variable;
        o.quantity = Num(line.quantity);
        o.priceTypeKey = QStringLiteral("retail");
        d.quotation.items.append(o);
    }
    d.sales.id = 12;
    d.sales.invoiceNumber = QStringLiteral("S-120");
    d.sales.creationDate = at;
    d.sales.branch = branch;
    d.sales.customer = order.client;
    d.sales.paymentMethod = order.paymentMethods.first().model;
    d.sales.paidAmount = Num(qint64(20));
    // Has to follow the loop, since the total is asked of an invoice that already holds its items.
    d.sales.customerAmountDue = d.sales.getTotal() - Num(qint64(20));
    d.salesReturn.id = 3;
    d.salesReturn.createdAt = at;
    d.salesReturn.originalInvoiceNumber = QStringLiteral("S-120");
    d.salesReturn.returnItems = d.sales.items;
    // 2 x 10 + 3 x 2.5 = 27.5 before tax; 15 % of that is 4.125, written below as 4.13.
    d.salesReturn.totalReturnAmount = Num(27.5);
    d.salesReturn.totalTaxAmount = Num(4.13);
    d.purchase.id = 8;
    d.purchase.creationDate = at;
    d.purchase.supplierInvoiceNumber = QStringLiteral("SUP-77");
    d.purchase.supplier.name = QStringLiteral("مؤسسة التوريد");
    d.purchase.branch = branch;
    // 2 x 6 + 3 x 1.5 = 16.5, from the purchase prices set in the loop; the purchase return below
    // gives back the same items for the same amount.
    d.purchase.totalAmount = Num(16.5);
    d.purchase.invoiceNotes = QStringLiteral("التسليم صباحاً");
    d.purchaseReturn.id = 9;
    d.purchaseReturn.createdAt = at;
    d.purchaseReturn.originalInvoiceNumber = QStringLiteral("SUP-77");
    d.purchaseReturn.returnItems = d.purchase.items;
    d.purchaseReturn.totalReturnAmount = Num(16.5);
    d.quotation.id = 4;
    d.quotation.invoiceNumber = QStringLiteral("Q-4");
    d.quotation.branch = branch;
    d.quotation.releaseDate = at;
    d.quotation.expiryDate = at.addDays(14);
    // Here only the coffee carries tax, as in the order: 2 x 11.5 + 3 x 2.5 = 30.5.
    d.quotation.finalAmount = Num(30.5);
    d.expense.code = QStringLiteral("EXP-5");
    d.expense.branch = branch;
    d.expense.payee = QStringLiteral("شركة الكهرباء");
    d.expense.expenseDate = at;
    d.expense.employee = order.employee;
    ExpenseInvoiceItemDto power;
    power.name = QStringLiteral("فاتورة الكهرباء");
    power.expenseType.nameAr = QStringLiteral("خدمات");
    power.quantity = 1;
    power.unitPrice = 450;
    d.expense.items = {power};
    // One item of quantity 1 at 450; the total is entered separately and must be kept in step with
    // it.
    d.expense.totalPrice = 450;
    return d;
}

// The A4 documents and labels, for pdftotext, pdffonts and zbarimg.
bool pdfSamples(const QString& dir, const BranchModel& branch, const CashierInvoiceModel& order,
                const BackOffice& docs) {
    // A copy keeps the header, branch and customer of the short invoice, and only the lines are
    // replaced. All 100 repeat the first line's quantity and price under numbered names, which
    // makes the table long enough to test page breaks.
    SalesInvoiceModel longInvoice = docs.sales;
    longInvoice.items.clear();
    for (int i = 1; i <= 100; ++i) {
        SalesItemDto line = docs.sales.items.first();
        line.product.nameAr = QStringLiteral("صنف رقم %1").arg(i);
        line.product.nameEn = QStringLiteral("Item %1").arg(i);
        longInvoice.items.append(line);
    }
    longInvoice.invoiceNotes = QStringLiteral("يرجى مراجعة الكميات عند الاستلام");
    SalesInvoiceModel walkIn = docs.sales;  // no customer: "—"
    // Only this copy loses its customer, so a4_sales shows the empty case while a4_sales_100_lines
    // still names one.
    walkIn.customer.reset();
    // The list's size before each append numbers the barcode: the three order lines get 621000011,
    // 621000012 and 621000013.
    QList<LabelPdfPageData> labels;
    for (const CashierCartItem& line : order.items)
        labels.append(LabelPdfPageData{line.product.name() + QStringLiteral(" - ") + line.variable.name(),
                       QStringLiteral("62%1").arg(labels.size() + 1000011),
                       toPrice(line.price().totalPrice) + QStringLiteral(" ر.س")});
    try {
        // Every PDF is built before the first one is written. If one builder throws, or await()
        // gives up on it, control goes to the catch below and no PDF of this run reaches the
        // folder.
        const QList<std::pair<QString, QByteArray>> files = {
            {QStringLiteral("a4_sales"), test::await(buildSalesInvoiceA4Pdf(walkIn))},
            {QStringLiteral("a4_sales_100_lines"), test::await(buildSalesInvoiceA4Pdf(longInvoice))},
            {QStringLiteral("a4_sales_return"),
             test::await(buildSalesReturnInvoiceA4Pdf(branch, order.client->name, docs.salesReturn))},
            {QStringLiteral("a4_purchase"), test::await(buildPurchaseInvoiceA4Pdf(docs.purchase))},
            {QStringLiteral("a4_purchase_return"),
             test::await(buildPurchaseReturnInvoiceA4Pdf(std::nullopt, docs.purchaseReturn,
                                                         docs.purchase.supplier.name))},
            {QStringLiteral("a4_quotation"), test::await(buildOffersInvoiceA4Pdf(docs.quotation))},
            {QStringLiteral("a4_expense"), test::await(buildExpenseInvoiceA4Pdf(docs.expense))},
            {QStringLiteral("labels"), test::await(generateLabelsPdf(labels, LabelPdfTestSettings{}))},
            {QStringLiteral("label_test"), test::await(generateLabelPdf(LabelPdfTestSettings{}))},
        };
        bool ok = true;
        // The write stands before "&& ok", so one failed file is remembered but does not stop the
        // ones after it.
        for (const auto& [name, bytes] : files)
            ok = writeFile(QStringLiteral("%1/%2.pdf").arg(dir, name), bytes) && ok;
        return ok;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return false;
    }
}

// Runs every step even after a failure and reports it once, through the exit status: 0 when all
// files were written, else 1. The thermal tickets come first, then the images, then the PDFs.
int samples(const QString& dir) {
    // Makes missing parent folders as well, and an existing folder is fine; writeFile() itself
    // creates none.
    QDir().mkpath(dir);
    const BranchModel branch = test::sampleBranch();
    const CashierInvoiceModel order = test::sampleOrder();
    const CashierReturnInvoiceModel cashierReturn = test::sampleReturn();
    const SessionModel session = test::sampleSession();
    const BackOffice docs = backOffice(branch, order);
    using Build = std::function<QByteArray(PrintSize)>;
    // The builders capture the models above by reference, which holds only because they are called
    // before this function returns. A template added here gets its files on all three papers
    // without further code.
    const QList<std::pair<QString, Build>> templates = {
        {QStringLiteral("customer"),
         [&](PrintSize s) { return buildCashierInvoiceTicketBytes(branch, order, s); }},
        {QStringLiteral("kitchen"),
         [&](PrintSize s) {
             return buildKitchenInvoiceTicketBytes(order, order.items, s, QStringLiteral("عامة"));
         }},
        {QStringLiteral("cashier_return"),
         [&](PrintSize s) {
             return buildCashierReturnInvoiceTicketBytes(branch, s, cashierReturn);
         }},
        {QStringLiteral("session_report"),
         [&](PrintSize s) { return buildSessionReportTicketBytes({order}, s, session); }},
        {QStringLiteral("sales_report"),
         [&](PrintSize s) {
             return buildSessionSalesReportTicketBytes({order, order}, s, session);
         }},
        {QStringLiteral("test"), [](PrintSize s) { return buildThermalTestTicketBytes(s); }},
        {QStringLiteral("sales_return"),
         [&](PrintSize s) {
             return buildSalesReturnInvoiceTicketBytes(branch, order.client->name, s,
                                                       docs.salesReturn);
         }},
        {QStringLiteral("purchase_return"),
         [&](PrintSize s) {
             return buildPurchaseReturnInvoiceTicketBytes(std::nullopt, s, docs.purchaseReturn,
                                                          docs.purchase.supplier.name);
         }},
    };
    bool ok = true;
    for (const auto& [name, build] : templates) {
        // Each size is paired with its number for the file name, as in customer_58.bin and
        // customer_58.png. Eight templates on three papers give 24 tickets.
        for (const auto& [size, mm] :
             {std::pair{PrintSize(PrintSize::mm58), 58}, std::pair{PrintSize(PrintSize::mm72), 72},
              std::pair{PrintSize(PrintSize::mm80), 80}}) {
            const QString base = QStringLiteral("%1/%2_%3").arg(dir, name).arg(mm);
            const QByteArray bytes = build(size);
            // The PNG is decoded from the very bytes in the .bin, so it shows what the ticket data
            // says and not a separate drawing. When the .bin cannot be written its PNG is skipped,
            // but the loop goes on.
            ok = writeFile(base + ".bin", bytes) && savePng(bytes, base + ".png") && ok;
        }
    }
    // From here on the pictures come straight from the image builders, without ESC/POS bytes
    // between. The "_image" ending keeps them apart from the decoded tickets.
    ok = buildCashierInvoiceImage(branch, order).save(dir + "/customer_image.png", "PNG") && ok;
    const QList<std::pair<QString, QImage>> images = {
        {QStringLiteral("sales"), buildSalesInvoiceImage(docs.sales)},
        {QStringLiteral("purchase"), buildPurchaseInvoiceImage(docs.purchase)},
        {QStringLiteral("quotation"), buildOffersInvoiceImage(docs.quotation)},
        {QStringLiteral("expense"), buildExpenseInvoiceImage(docs.expense)},
        {QStringLiteral("session_report"), buildSessionReportImage({order}, session)},
        {QStringLiteral("sales_report"), buildSessionSalesReportImage({order, order}, session)},
    };
    for (const auto& [name, image] : images)
        ok = image.save(QStringLiteral("%1/%2_image.png").arg(dir, name), "PNG") && ok;
    ok = buildCashierReturnInvoiceImage(branch, cashierReturn)
             .save(dir + "/cashier_return_image.png", "PNG") &&
         ok;
    // pdfSamples() stands first in the condition so that the PDFs are made even when an earlier
    // file failed.
    return pdfSamples(dir, branch, order, docs) && ok ? 0 : 1;
}

// An input that cannot be opened counts as wrong usage (2); one that opens but cannot be decoded
// or saved gives 1.
int png(const QString& in, const QString& out) {
    QFile file(in);
    if (!file.open(QIODevice::ReadOnly)) return usage();
    return savePng(file.readAll(), out) ? 0 : 1;
}

// Where the n-th received ticket goes, without its suffix: job-n in a folder,
// else the named file for the first and "-n" added before its suffix after.
QString jobBase(const QString& out, bool folder, int n) {
    if (folder) return QStringLiteral("%1/job-%2").arg(out).arg(n);
    // completeBaseName() drops the last suffix only: "out/a.b.bin" becomes "out/a.b" for the first
    // ticket and "out/a.b-2" for the second. A bare file name has the path ".", which is left out
    // so that the printed name stays as it was typed.
    const QFileInfo info(out);
    const QString stem = info.path() == QStringLiteral(".")
                             ? info.completeBaseName()
                             : info.path() + QLatin1Char('/') + info.completeBaseName();
    return n == 1 ? stem : QStringLiteral("%1-%2").arg(stem).arg(n);
}

int listen(quint16 port, const QString& out) {
    // Decided once, before the first ticket: an OUT that does not exist yet is taken as a file
    // name, even if a folder of that name appears later.
    const bool folder = QFileInfo(out).isDir();
    // Without a suffix on OUT, the first ticket goes to OUT itself and later ones take .bin:
    // "got", then "got-2.bin". With "t.prn" they are "t.prn" and "t-2.prn".
    const QString suffix = folder || QFileInfo(out).suffix().isEmpty()
                               ? QStringLiteral(".bin")
                               : QLatin1Char('.') + QFileInfo(out).suffix();
    auto* printer = new test::StubPrinter(qApp);
    if (!printer->listen(port)) {
        std::fprintf(stderr, "port %u is taken\n", port);
        return 1;
    }
    int n = 0;
    // The counter is captured by reference and lives in this function's frame, which stays in
    // place while exec() below runs the handler.
    printer->onJob = [&n, out, folder, suffix](const QByteArray& bytes) {
        // Counts the ticket as well, so this line must come before the path is chosen from n.
        const QString base = jobBase(out, folder, ++n);
        const QString path = n == 1 && !folder ? out : base + suffix;
        if (!writeFile(path, bytes)) std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        // The result is not used: bytes that cannot be decoded leave their file and a message, and
        // the tool keeps listening.
        savePng(bytes, base + ".png");
        std::printf("%s (%lld bytes)\n", qPrintable(path), static_cast<long long>(bytes.size()));
        // Output to a pipe or file is held in a buffer; flushing lets a script that waits for this
        // line see it at once.
        std::fflush(stdout);
    };
    // Prints the port the printer reports rather than the one asked for, since main() lets 0
    // through to here.
    std::printf("listening on 127.0.0.1:%u\n", printer->port());
    std::fflush(stdout);
    return qApp->exec();
}

// The whole file goes out in one send. A file that cannot be opened shows the usage, and a send
// that reports failure gives 1.
int send(quint16 port, const QString& in) {
    QFile file(in);
    if (!file.open(QIODevice::ReadOnly)) return usage();
    // Has to outlive the send; await() holds this function until the task is done.
    TcpPrinterTransport transport;
    const bool sent =
        test::await(transport.send(QStringLiteral("127.0.0.1"), port, file.readAll()));
    return sent ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    // Must come before the application object, which picks its platform plugin while it is
    // constructed. A value already set by the caller wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    registerBundledFonts();
    // await() runs the event loop, so it needs the application object above. The language has to
    // be set before a command draws anything.
    test::await(LocaleSettings::setLocale(AppLocale::ar));  // as the program starts
    // Taken from Qt and not from argv, so options Qt handles itself, such as -platform, are
    // already gone. Without the program name, "samples DIR" counts two and the other commands
    // three.
    const QStringList args = app.arguments().mid(1);
    if (args.size() != 2 && args.size() != 3) return usage();
    const QString command = args[0];
    bool portOk = false;
    if (command == "samples" && args.size() == 2) {
        // Only this command fixes the clock; the others run on real time.
        Clock::fix(test::ticketTestTime());  // the same samples on every run
        return samples(args[1]);
    }
    if (command == "png" && args.size() == 3) return png(args[1], args[2]);
    if (command == "listen" && args.size() == 3) {
        const uint port = args[1].toUInt(&portOk);
        // Text that is not a number clears portOk. The range is checked before the cast, which
        // would otherwise wrap: 70000 would turn into 4464.
        return portOk && port <= 65535 ? listen(static_cast<quint16>(port), args[2]) : usage();
    }
    if (command == "send" && args.size() == 3) {
        const uint port = args[1].toUInt(&portOk);
        // Unlike listen, port 0 is refused here, as it names no port to connect to.
        return portOk && port > 0 && port <= 65535 ? send(static_cast<quint16>(port), args[2])
                                                   : usage();
    }
    // Reached by an unknown command and by a known one with the wrong number of arguments.
    return usage();
}
