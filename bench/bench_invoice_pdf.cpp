/*
 * Times the building of two kinds of PDF in memory: a sales invoice of 100 lines and 20 labels.
 * The input of each is made before its timed loop, so that only the building counts. Only the
 * invoice has a goal, which main hands to the reporter; bench::reportGoals then gives the exit
 * code.
 */
#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include "bench_support.h"

#include "app/core/theme/app_theme.h"
#include "app/printing/a4/a4_invoice_documents.h"
#include "app/printing/pdf/barcode_labels.h"

namespace {

// A back-office sales invoice of a hundred lines: six A4 pages, the size the
// speed goal (under 300 ms) is set for.
SalesInvoiceModel invoice() {
    SalesInvoiceModel s;
    s.id = 12;
    s.creationDate = s.dueDate = QDateTime(QDate(2025, 3, 5), QTime(16, 7, 9));
    s.branch.name = QStringLiteral("مطعم الورد");
    s.branch.address = QStringLiteral("الرياض - حي العليا");
    s.branch.phone = QStringLiteral("0551234567");
    s.branch.taxNumber = QStringLiteral("300000000000003");
    s.paymentMethod.nameAr = QStringLiteral("نقدي");
    for (int i = 0; i < 100; ++i) {
        SalesItemDto item;
        item.product.nameAr = i % 3 == 0 ? QStringLiteral("Coca-Cola 330ml")
                                         : QStringLiteral("قهوة عربية بالهيل مع حليب %1").arg(i);
        item.variable.nameAr = QStringLiteral("كبير");
        item.quantity = Num(qint64(i % 7 + 1));
        item.sellingPrice = Num(12.5);
        item.taxPercentage = Num(qint64(15));
        s.items.append(item);
    }
    s.paidAmount = Num(qint64(100));
    s.invoiceNotes = QStringLiteral("يرجى مراجعة الكميات عند الاستلام");
    return s;
}

QByteArray build(const SalesInvoiceModel& s) {
    QCoro::Task<QByteArray> task = buildSalesInvoiceA4Pdf(s);
    // The build does not suspend: its result is ready when the call returns.
    QByteArray out;
    // Holds out by reference, so it works only while the awaited task finishes within the call: a
    // build that suspended would leave out empty and write later to a local that is gone.
    auto take = [&out](QCoro::Task<QByteArray> t) -> QCoro::Task<> { out = co_await std::move(t); };
    take(std::move(task));
    return out;
}

void BM_salesInvoiceA4Pdf100Lines(benchmark::State& state) {
    const SalesInvoiceModel s = invoice();
    for (auto _ : state) benchmark::DoNotOptimize(build(s));
}
BENCHMARK(BM_salesInvoiceA4Pdf100Lines)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(15)
    ->ReportAggregatesOnly(false);

void BM_labels20(benchmark::State& state) {
    QList<LabelPdfPageData> labels;
    for (int i = 0; i < 20; ++i)
        labels.append({QStringLiteral("قهوة عربية - كبير"), QStringLiteral("62810%1").arg(i),
                       QStringLiteral("20 ر.س")});
    for (auto _ : state)
        benchmark::DoNotOptimize(generateLabelsPdfNow(labels, LabelPdfTestSettings{}));
}
BENCHMARK(BM_labels20)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Must come before the application object, which picks its platform when made. A platform
    // already set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    registerBundledFonts();
    benchmark::Initialize(&argc, argv);
    bench::GoalReporter reporter({{"BM_salesInvoiceA4Pdf100Lines", 300}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return bench::reportGoals();
}
