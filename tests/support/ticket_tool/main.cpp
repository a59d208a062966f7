// ticket-tool: looks at thermal tickets without a printer.
//
//   ticket-tool samples DIR      every template on every paper, as .bin and .png
//   ticket-tool png IN OUT       decodes ESC/POS ticket bytes into a PNG
//   ticket-tool listen PORT DIR  a stub network printer on 127.0.0.1; each
//                                connection is saved as job-N.bin and job-N.png
//   ticket-tool send PORT IN     sends a ticket file to 127.0.0.1:PORT
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTextStream>
#include <cstdio>
#include <functional>

#include "app/core/i18n/locale_settings.h"
#include "app/core/theme/app_theme.h"
#include "app/printing/hardware/tcp_printer_transport.h"
#include "app/printing/thermal/cashier_invoice_ticket.h"
#include "app/printing/thermal/cashier_return_invoice_ticket.h"
#include "app/printing/thermal/kitchen_invoice_ticket.h"
#include "app/printing/thermal/session_sales_report_ticket.h"
#include "app/printing/thermal/test_ticket.h"
#include "helper/app_locale.h"
#include "helper/clock.h"
#include "support/escpos_ticket_parser.h"
#include "support/stub_printer.h"
#include "support/test_helpers.h"
#include "support/ticket_fixtures.h"

namespace {

int usage() {
    std::fputs("usage: ticket-tool samples DIR | png IN OUT | listen PORT DIR | send PORT IN\n",
               stderr);
    return 2;
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Decodes and saves; prints the parser's complaint when the bytes are not a
// ticket of ours.
bool savePng(const QByteArray& bytes, const QString& out) {
    try {
        return test::decodeTicketImage(test::parseEscPosTicket(bytes)).save(out, "PNG");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return false;
    }
}

int samples(const QString& dir) {
    QDir().mkpath(dir);
    const BranchModel branch = test::sampleBranch();
    const CashierInvoiceModel order = test::sampleOrder();
    const CashierReturnInvoiceModel cashierReturn = test::sampleReturn();
    const SessionModel session = test::sampleSession();
    using Build = std::function<QByteArray(PrintSize)>;
    const QList<std::pair<QString, Build>> templates = {
        {QStringLiteral("customer"),
         [&](PrintSize s) { return buildCashierInvoiceTicketBytes(branch, order, s); }},
        {QStringLiteral("kitchen"),
         [&](PrintSize s) {
             return buildKitchenInvoiceTicketBytes(order, order.items, s, QStringLiteral("عامة"));
         }},
        {QStringLiteral("cashier-return"),
         [&](PrintSize s) {
             return buildCashierReturnInvoiceTicketBytes(branch, s, cashierReturn);
         }},
        {QStringLiteral("session-report"),
         [&](PrintSize s) { return buildSessionReportTicketBytes({order}, s, session); }},
        {QStringLiteral("sales-report"),
         [&](PrintSize s) {
             return buildSessionSalesReportTicketBytes({order, order}, s, session);
         }},
        {QStringLiteral("test"), [](PrintSize s) { return buildThermalTestTicketBytes(s); }},
    };
    bool ok = true;
    for (const auto& [name, build] : templates) {
        for (const auto& [size, mm] :
             {std::pair{PrintSize(PrintSize::mm58), 58}, std::pair{PrintSize(PrintSize::mm72), 72},
              std::pair{PrintSize(PrintSize::mm80), 80}}) {
            const QString base = QStringLiteral("%1/%2-%3mm").arg(dir, name).arg(mm);
            const QByteArray bytes = build(size);
            ok = writeFile(base + ".bin", bytes) && savePng(bytes, base + ".png") && ok;
        }
    }
    ok = buildCashierInvoiceImage(branch, order).save(dir + "/customer-image.png", "PNG") && ok;
    ok = buildCashierReturnInvoiceImage(branch, cashierReturn)
             .save(dir + "/cashier-return-image.png", "PNG") &&
         ok;
    return ok ? 0 : 1;
}

int png(const QString& in, const QString& out) {
    QFile file(in);
    if (!file.open(QIODevice::ReadOnly)) return usage();
    return savePng(file.readAll(), out) ? 0 : 1;
}

int listen(quint16 port, const QString& dir) {
    QDir().mkpath(dir);
    auto* printer = new test::StubPrinter(qApp);
    if (!printer->listen(port)) {
        std::fprintf(stderr, "port %u is taken\n", port);
        return 1;
    }
    int n = 0;
    printer->onJob = [&n, dir](const QByteArray& bytes) {
        const QString base = QStringLiteral("%1/job-%2").arg(dir).arg(++n);
        writeFile(base + ".bin", bytes);
        savePng(bytes, base + ".png");
        std::printf("%s.bin (%lld bytes)\n", qPrintable(base),
                    static_cast<long long>(bytes.size()));
        std::fflush(stdout);
    };
    std::printf("listening on 127.0.0.1:%u\n", printer->port());
    std::fflush(stdout);
    return qApp->exec();
}

int send(quint16 port, const QString& in) {
    QFile file(in);
    if (!file.open(QIODevice::ReadOnly)) return usage();
    TcpPrinterTransport transport;
    const bool sent =
        test::await(transport.send(QStringLiteral("127.0.0.1"), port, file.readAll()));
    return sent ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    registerBundledFonts();
    test::await(LocaleSettings::setLocale(AppLocale::ar));  // as the program starts
    const QStringList args = app.arguments().mid(1);
    if (args.size() != 2 && args.size() != 3) return usage();
    const QString command = args[0];
    bool portOk = false;
    if (command == "samples" && args.size() == 2) {
        Clock::fix(test::ticketTestTime());  // the same samples on every run
        return samples(args[1]);
    }
    if (command == "png" && args.size() == 3) return png(args[1], args[2]);
    if (command == "listen" && args.size() == 3) {
        const uint port = args[1].toUInt(&portOk);
        return portOk && port <= 65535 ? listen(static_cast<quint16>(port), args[2]) : usage();
    }
    if (command == "send" && args.size() == 3) {
        const uint port = args[1].toUInt(&portOk);
        return portOk && port > 0 && port <= 65535 ? send(static_cast<quint16>(port), args[2])
                                                   : usage();
    }
    return usage();
}
