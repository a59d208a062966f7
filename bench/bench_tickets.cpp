/*
 * Times how long a long receipt takes to become printable: the customer's and the kitchen's 80 mm
 * ticket bytes, the customer's image wrapped in a PDF, and the cutting of finished ticket bytes
 * for the network. The benchmarks share one fixed order and prepare their input before the timed
 * loop, so only the conversion is measured. The exit code comes from the goals, and only the
 * customer's ticket has one here.
 */
#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include "bench_support.h"

#include "app/core/theme/app_theme.h"
#include "app/printing/escpos/esc_pos_bytes.h"
#include "app/printing/thermal/cashier_invoice_ticket.h"
#include "app/printing/thermal/kitchen_invoice_ticket.h"
#include "app/printing/thermal/thermal_pdf.h"

namespace {

// A thirty-line order with a branch, a client and a payment: a long receipt,
// the size the speed goal is set for.
CashierInvoiceModel order() {
    CashierInvoiceModel o;
    o.id = 42;
    o.code = QStringLiteral("INV-0042");
    o.createdAt = QDateTime(QDate(2025, 3, 5), QTime(16, 7, 9));
    o.employee = EmployeeModel{};
    o.employee->name = QStringLiteral("أحمد علي");
    o.client = ClientModel{};
    o.client->name = QStringLiteral("شركة النور");
    for (int i = 0; i < 30; ++i) {
        CashierCartItem item;
        item.productId = item.varId = i + 1;
        item.quantity = i + 1;
        item.product.nameAr = i % 3 == 0 ? QStringLiteral("Coca-Cola 330ml")
                                         : QStringLiteral("قهوة عربية بالهيل مع حليب");
        item.variable.isTaxable = true;
        item.variable.tax = Num(15);
        VariablePriceDetail retail;
        retail.key = QStringLiteral("retail");
        retail.isDefault = true;
        retail.priceWithOutAnyTax = Num(2.5 * (i + 1));
        item.variable.priceDetails = {retail};
        item.priceTypeKey = QStringLiteral("retail");
        o.items.append(item);
    }
    SelectedPaymentMethod cash;
    cash.model.nameAr = QStringLiteral("نقدي");
    // Quantity and price both grow with i: the sum of 2.5 * n * n for n from 1 to 30 is 23,637.5,
    // or about 27,183 with 15 percent tax, under the 30,000 paid.
    cash.amount = Num(qint64(30000));  // covers the thirty lines
    o.paymentMethods = {cash};
    return o;
}

BranchModel branch() {
    BranchModel b;
    b.name = QStringLiteral("مطعم الورد");
    b.address = QStringLiteral("الرياض - حي العليا");
    b.phone = QStringLiteral("0551234567");
    b.taxNumber = QStringLiteral("300000000000003");
    return b;
}

void BM_customerTicketBytes80mm(benchmark::State& state) {
    const CashierInvoiceModel o = order();
    const BranchModel b = branch();
    for (auto _ : state)
        benchmark::DoNotOptimize(buildCashierInvoiceTicketBytes(b, o, PrintSize::mm80));
}
BENCHMARK(BM_customerTicketBytes80mm)->Unit(benchmark::kMillisecond);

void BM_kitchenTicketBytes80mm(benchmark::State& state) {
    const CashierInvoiceModel o = order();
    for (auto _ : state)
        benchmark::DoNotOptimize(
            buildKitchenInvoiceTicketBytes(o, o.items, PrintSize::mm80, QStringLiteral("عامة")));
}
BENCHMARK(BM_kitchenTicketBytes80mm)->Unit(benchmark::kMillisecond);

void BM_customerImageAndPdf(benchmark::State& state) {
    const CashierInvoiceModel o = order();
    const BranchModel b = branch();
    for (auto _ : state)
        benchmark::DoNotOptimize(thermalImagesToPdf({buildCashierInvoiceImage(b, o)}));
}
BENCHMARK(BM_customerImageAndPdf)->Unit(benchmark::kMillisecond);

void BM_splitForNetwork(benchmark::State& state) {
    const QByteArray bytes = buildCashierInvoiceTicketBytes(branch(), order(), PrintSize::mm80);
    for (auto _ : state) benchmark::DoNotOptimize(splitEscPosPayloadForNetworkSend(bytes));
    // Total bytes over all iterations, from which the library reports a throughput beside the
    // time.
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_splitForNetwork);

}  // namespace

int main(int argc, char** argv) {
    // Must come before the application object, which picks its platform plugin as it is
    // constructed; offscreen needs no display, and a value already set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    registerBundledFonts();
    benchmark::Initialize(&argc, argv);
    // The key must match the registered benchmark's name exactly.
    bench::GoalReporter reporter({{"BM_customerTicketBytes80mm", 50}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return bench::reportGoals();
}
