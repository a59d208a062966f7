#pragma once

#include <gtest/gtest.h>

#include <QCoroTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "app/models/sales_invoice_model.h"
#include "platform/pdf_printer.h"
#include "support/test_helpers.h"
#include "support/ticket_fixtures.h"

namespace pdftest {

// Writes the bytes to a file in `dir` for an outside tool; gives its path.
inline QString writePdf(const QTemporaryDir& dir, const QByteArray& pdf,
                        const QString& name = QStringLiteral("doc.pdf")) {
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(pdf);
    file.close();
    return path;
}

// Runs an outside tool on the bytes written to a file; gives its output.
inline QString runTool(const QString& program, QStringList args, const QByteArray& pdf,
                       const QString& fileArgMarker = QStringLiteral("@")) {
    QTemporaryDir dir;
    const QString path = writePdf(dir, pdf);
    for (QString& a : args)
        if (a == fileArgMarker) a = path;
    QProcess p;
    p.start(program, args);
    EXPECT_TRUE(p.waitForFinished(60000)) << program.toStdString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// pdftotext output as it can be compared: presentation forms folded (NFKC)
// and the directional marks the runs come wrapped in removed.
inline QString normalised(QString text) {
    text = text.normalized(QString::NormalizationForm_KC);
    static const QRegularExpression marks(
        QStringLiteral("[\\x{200E}\\x{200F}\\x{202A}-\\x{202E}]"));
    return text.remove(marks);
}

// The text of one page (1-based), or of all pages with page 0.
inline QString pdfText(const QByteArray& pdf, int page = 0) {
    QStringList args;
    if (page > 0) args << "-f" << QString::number(page) << "-l" << QString::number(page);
    args << "@"
         << "-";
    return normalised(runTool(QStringLiteral("pdftotext"), args, pdf));
}

inline QString pdfInfo(const QByteArray& pdf, int lastPage = 0) {
    QStringList args;
    if (lastPage > 0)
        args << "-f"
             << "1"
             << "-l" << QString::number(lastPage);
    args << "@";
    return runTool(QStringLiteral("pdfinfo"), args, pdf);
}

inline int pdfPages(const QByteArray& pdf) {
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(pdfInfo(pdf));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// The "Page N size" lines of every page.
inline QStringList pageSizes(const QByteArray& pdf) {
    const int pages = pdfPages(pdf);
    QStringList sizes;
    const QString info = pdfInfo(pdf, pages);
    static const QRegularExpression line(QStringLiteral("Page\\s+\\d+ size:\\s+(.*)"));
    for (auto it = line.globalMatch(info); it.hasNext();)
        sizes.append(it.next().captured(1).trimmed());
    if (pages == 1 && sizes.isEmpty()) {
        const auto m = QRegularExpression(QStringLiteral("Page size:\\s+(.*)")).match(info);
        if (m.hasMatch()) sizes.append(m.captured(1).trimmed());
    }
    return sizes;
}

// Every page rendered at 600 dpi and its barcode decoded, in page order.
inline QStringList decodedBarcodes(const QByteArray& pdf) {
    QTemporaryDir dir;
    const QString path = writePdf(dir, pdf, QStringLiteral("labels.pdf"));
    QProcess render;
    render.start(QStringLiteral("pdftoppm"),
                 {"-r", "600", "-png", path, dir.filePath(QStringLiteral("lab"))});
    EXPECT_TRUE(render.waitForFinished(60000));
    QStringList values;
    QStringList pages =
        QDir(dir.path()).entryList({QStringLiteral("lab-*.png")}, QDir::Files, QDir::Name);
    for (const QString& png : pages) {
        QProcess zbar;
        zbar.start(QStringLiteral("zbarimg"), {"--nodbus", "--raw", "-q", dir.filePath(png)});
        EXPECT_TRUE(zbar.waitForFinished(60000));
        values.append(QString::fromUtf8(zbar.readAllStandardOutput()).trimmed());
    }
    return values;
}

// A print layer that records its calls and answers as scripted.
class FakePdfPrinter : public PdfPrinter {
public:
    enum class Mode { print, cancel, fail, hang };
    struct Call {
        QString kind;  // "dialog" or "direct"
        QString printer;
        QString jobName;
        QByteArray bytes;
        std::optional<PageFormat> format;
    };
    QList<Call> calls;
    Mode dialog = Mode::print;
    Mode direct = Mode::print;
    bool direct_supported = true;
    QString dialogError = QStringLiteral("boom");

    QCoro::Task<PrintOutcome> print(QString jobName, QByteArray pdf) override {
        return answer(jobName, pdf, std::nullopt);
    }
    QCoro::Task<PrintOutcome> printWithFormat(QString jobName, QByteArray pdf,
                                              PageFormat format) override {
        return answer(jobName, pdf, format);
    }
    bool supportsDirectPrint() const override { return direct_supported; }
    QCoro::Task<> printDirect(QString printerName, QString jobName, QByteArray pdf,
                              PageFormat format) override {
        calls.append({QStringLiteral("direct"), printerName, jobName, pdf, format});
        if (direct == Mode::fail) throw std::runtime_error("queue refused the job");
        if (direct == Mode::hang) {
            co_await QCoro::sleepFor(std::chrono::seconds(1));
            ++hangsEnded;
        }
    }
    // Hung jobs that answered at last; a test waits for them so that no
    // job is still pending when the program ends.
    int hangsEnded = 0;

private:
    QCoro::Task<PrintOutcome> answer(QString jobName, QByteArray pdf,
                                     std::optional<PageFormat> format) {
        calls.append({QStringLiteral("dialog"), {}, jobName, pdf, format});
        if (dialog == Mode::fail) throw std::runtime_error(dialogError.toStdString());
        co_return dialog == Mode::cancel ? PrintOutcome::cancelled : PrintOutcome::printed;
    }
};

inline SalesItemDto salesLine(const QString& name, double quantity, double price) {
    SalesItemDto item;
    item.product.nameAr = item.product.nameEn = name;
    item.variable.nameAr = item.variable.nameEn = QStringLiteral("كبير");
    item.quantity = quantity == qint64(quantity) ? Num(qint64(quantity)) : Num(quantity);
    item.sellingPrice = Num(price);
    item.taxPercentage = Num(qint64(15));
    return item;
}

// A sales invoice of `lines` lines at the ticket tests' instant.
inline SalesInvoiceModel sampleSalesInvoice(int lines = 2) {
    SalesInvoiceModel invoice;
    invoice.id = 12;
    invoice.invoiceNumber = QStringLiteral("S-120");
    invoice.creationDate = test::ticketTestTime();
    invoice.dueDate = test::ticketTestTime().addDays(30);
    invoice.branch = test::sampleBranch();
    invoice.paymentMethod.nameAr = QStringLiteral("نقدي");
    invoice.paymentMethod.nameEn = QStringLiteral("Cash");
    for (int i = 1; i <= lines; ++i)
        invoice.items.append(salesLine(QStringLiteral("صنف %1").arg(i), 2, 10));
    invoice.paidAmount = Num(qint64(20));
    invoice.customerAmountDue = Num(qint64(3));
    return invoice;
}

}  // namespace pdftest
