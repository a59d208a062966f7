/*
 * Builds the widgets of the sales return screens: the cards of returnable lines, the quantity
 * cards with their counters, and the earlier returns with print, share and download. Cards read
 * their changing figures from the cubit through callbacks, and a counter change goes back through
 * updateReturnQuantity, addressed by the line's key. PreviousReturnSteps supplies the sales part
 * of the shared earlier-return item, which is instantiated after it. Tax rates, prices and amounts
 * pass through finite before they are shown.
 */
#include "app/presentation/sales_returns/widgets/sales_return_widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "app/core/i18n/locale_settings.h"
#include "app/core/theme/text_styles.h"
#include "app/core/widgets/bottom_sheets/bottom_sheet.h"
#include "app/core/widgets/dialog_host.h"
#include "app/core/widgets/small_elements.h"
#include "app/presentation/returns_common/widgets/return_line_cards_impl.h"
#include "app/presentation/returns_common/widgets/return_widget_parts.h"
#include "app/presentation/sales_returns/controller/sales_return_cubit.h"
#include "app/printing/pdf/invoice_pdf_exporters.h"
#include "app/printing/ui/invoice_print_helper.h"
#include "helper/async.h"
#include "helper/text_forms.h"

using namespace return_parts;

namespace {

const QString kSalesReturnLogName = QStringLiteral("SalesPreviousReturnItem");

// A rate or amount read from a stored row, kept defined whatever it holds.
double finite(const Num& n) {
    // NaN and the infinities become 0; any other value passes unchanged, negative ones included.
    const double v = n.toDouble();
    return std::isfinite(v) ? v : 0.0;
}

// "Tax 15 %" (or "Tax 15%" unspaced): the line's rate by its whole part.
QLabel* taxChip(const SalesItemDto& line, bool spaced) {
    // The clamp comes before the cast because converting a double outside the range of qint64 is
    // undefined. The fraction is dropped toward zero: 14.5 shows as 14, and 1500 as 1000.
    const double raw = std::clamp(finite(line.taxPercentage), -1000.0, 1000.0);
    return return_parts::taxChip(static_cast<qint64>(std::trunc(raw)), spaced);
}

// A quantity as it was sold (2, 0.125), never below 0.
QString counterCardQuantity(double q) { return figureText(std::max(0.0, q), Figure::plain); }

// Product, " - ", variable, and the SKU on a line of its own.
QString salesLineName(const SalesItemDto& line) {
    // Product "Shirt", variable "Red" and SKU "A1" give "Shirt - Red" with "A1" below it. An empty
    // variable or SKU leaves out its separator too.
    QString name = line.product.name();
    const QString variable = line.variable.name();
    if (!variable.isEmpty()) name += QStringLiteral(" - ") + variable;
    if (!line.product.sku.isEmpty()) name += u'\n' + line.product.sku;
    return name;
}

}  // namespace

// NaN and the infinities give "0". A negative quantity is passed on as it is, unlike in
// counterCardQuantity, which raises it to 0.
QString salesReturnQuantityText(double quantity) {
    if (!std::isfinite(quantity)) return QStringLiteral("0");
    return figureText(quantity, Figure::plain);
}

// ---- Cards ----

SalesReturnableItemCard* salesReturnableItemCard(std::shared_ptr<SalesReturnCubit> controller,
                                                 const SalesItemDto& line, bool mobile) {
    Cubit* follows = controller.get();
    // The callback asks the controller for the remaining quantity at each call instead of fixing
    // it now. It owns a copy of the line and a share of the controller, so both last as long as
    // the callback does.
    return new SalesReturnableItemCard(
        follows, salesLineName(line), taxChip(line, true),
        [controller, line] { return salesReturnQuantityText(controller->remainingOrSold(line)); },
        mobile);
}

namespace {

// Works the figures out afresh at each call, and gives nullopt when the key names no return line.
std::optional<ReturnCardFigures> salesFigures(const std::shared_ptr<SalesReturnCubit>& controller,
                                              const QString& key) {
    const SalesItemDto* line = controller->returnLine(key);
    if (!line) return std::nullopt;
    const double remaining = controller->remainingOrSold(*line);
    ReturnCardFigures f;
    f.remaining = counterCardQuantity(remaining);
    // The line is the cubit's return line, so these amounts are for the quantity being returned,
    // not for the one sold.
    f.subAmount = toPrice(finite(line->subtotal()));
    f.tax = toPrice(finite(line->taxAmount()));
    // The counter runs from 0 to the remaining quantity. Clamping that quantity before the cast
    // turns -1 into 0 and keeps a huge value within qint64.
    f.counter.minValue = 0;
    // The counter steps in whole units: of 2.5 left, 2 can be counted.
    f.counter.maxValue = static_cast<qint64>(std::floor(std::clamp(remaining, 0.0, 1e12)));
    f.counter.initialValue = line->quantity;
    // The counter holds the controller weakly and adds no owner; a change that arrives after the
    // controller is gone is dropped.
    std::weak_ptr<SalesReturnCubit> weak = controller;
    f.counter.onChanged = [weak, key](Num value) {
        if (auto c = weak.lock()) c->updateReturnQuantity(key, value.toDouble());
    };
    return f;
}

// The name, unit price and tax chip are fixed when the card is made, while the remaining quantity,
// the amounts and the counter's range come from salesFigures.
SalesReturnQuantityCard* salesQuantityCard(const std::shared_ptr<SalesReturnCubit>& controller,
                                           const QString& key, bool mobile) {
    const SalesItemDto* line = controller->returnLine(key);
    // A key without a line gives an empty item, so the card can still be built; salesFigures then
    // has no figures for it.
    const SalesItemDto item = line ? *line : SalesItemDto{};
    auto* unit = new PriceWithMoneyLogo(PriceWithMoneyLogoParams{.amount = finite(item.sellingPrice),
                                                                 .style = TextStyles::semiBold16Primary(),
                                                                 .kind = Figure::plain});
    unit->amountLabel()->setObjectName(QStringLiteral("unitPrice"));
    ReturnCardParts parts;
    parts.name = salesLineName(item);
    parts.price = unit;
    parts.taxChip = taxChip(item, false);
    parts.summary = true;
    return new SalesReturnQuantityCard(
        controller.get(), key, std::move(parts),
        [controller, key] { return salesFigures(controller, key); }, mobile);
}

}  // namespace

SalesReturnItemsList* salesReturnItemsList(std::shared_ptr<SalesReturnCubit> controller,
                                           bool mobile) {
    // The shared list takes salesQuantityCard as the maker of its cards, so only the card is
    // particular to sales.
    return returnItemsListOf(controller, salesQuantityCard, mobile, QMargins(16, 12, 16, 12));
}

// ---- SalesPreviousReturnItem ----

template <>
struct PreviousReturnSteps<SalesReturnCubit> {
    using Invoice = SalesReturnInvoicesModel;

    static constexpr bool narrowPrintOnPhone = false;
    static ReturnActionTaps taps(const std::shared_ptr<SalesReturnCubit>& controller,
                                 const Invoice& invoice, QPointer<QWidget> self);
    static QString code(const Invoice& invoice) { return invoice.displayCode(); }
    static QList<ReturnedLineFigures> lines(const Invoice& invoice);
    // Tests read a returned line's quantity by this name.
    static QString quantityName() { return QStringLiteral("returnedQuantity"); }

    static QCoro::Task<> print(std::shared_ptr<SalesReturnCubit> controller, Invoice invoice,
                               QPointer<QWidget> screen);
    static QCoro::Task<> share(std::shared_ptr<SalesReturnCubit> controller, Invoice invoice);
    static QCoro::Task<> download(std::shared_ptr<SalesReturnCubit> controller, Invoice invoice,
                                  QPointer<QWidget> item);
};

ReturnActionTaps PreviousReturnSteps<SalesReturnCubit>::taps(
    const std::shared_ptr<SalesReturnCubit>& controller, const Invoice& invoice,
    QPointer<QWidget> self) {
    // Each tap locks the weak pointer and does nothing if the controller is gone. Otherwise the
    // strong pointer is passed by value into the coroutine, which keeps the controller alive until
    // its work ends.
    std::weak_ptr<SalesReturnCubit> weak = controller;
    ReturnActionTaps taps;
    taps.print = [weak, invoice, self] {
        if (auto c = weak.lock())
            detach(print(c, invoice, self), QStringLiteral("SalesPreviousReturnItem.print"));
    };
    taps.share = [weak, invoice] {
        if (auto c = weak.lock())
            detach(share(c, invoice), QStringLiteral("SalesPreviousReturnItem.share"));
    };
    taps.download = [weak, invoice, self] {
        if (auto c = weak.lock())
            detach(download(c, invoice, self), QStringLiteral("SalesPreviousReturnItem.download"));
    };
    return taps;
}

QCoro::Task<> PreviousReturnSteps<SalesReturnCubit>::print(
    std::shared_ptr<SalesReturnCubit> controller, Invoice invoice, QPointer<QWidget> screen) {
    // Branch and customer are copied out first, so the builder needs no controller and prints the
    // values held when printing began. In share and download the builder keeps the controller and
    // reads both when the PDF is built.
    const std::optional<BranchModel> branch = controller->branch();
    const std::optional<QString> customer = controller->customerName();
    // The page format is a parameter, so one builder serves both A4 and the other format.
    InvoicePdfBuilder builder = [branch, customer, invoice](bool useA4) {
        return SalesReturnInvoicePdfExporter::buildPdfWithFormat(branch, customer, invoice, useA4);
    };
    auto printing = printReturnOnPaper(screen, std::move(builder),
                                       SalesReturnInvoicePdfExporter::fileNameFor(invoice),
                                       kSalesReturnLogName, t.main.somethingErrorTryAgain);
    co_await std::move(printing);
}

QCoro::Task<> PreviousReturnSteps<SalesReturnCubit>::share(
    std::shared_ptr<SalesReturnCubit> controller, Invoice invoice) {
    PdfBuild build = [controller, invoice] {
        return SalesReturnInvoicePdfExporter::buildPdf(controller->branch(),
                                                       controller->customerName(), invoice);
    };
    auto sharing = sharePdf(std::move(build), SalesReturnInvoicePdfExporter::fileNameFor(invoice),
                            kSalesReturnLogName, t.main.somethingErrorTryAgain);
    co_await std::move(sharing);
}

QCoro::Task<> PreviousReturnSteps<SalesReturnCubit>::download(
    std::shared_ptr<SalesReturnCubit> controller, Invoice invoice, QPointer<QWidget> item) {
    // Builds the same PDF as share does; the difference is that it goes to a preview, which also
    // gets the guarded item.
    PdfBuild build = [controller, invoice] {
        return SalesReturnInvoicePdfExporter::buildPdf(controller->branch(),
                                                       controller->customerName(), invoice);
    };
    auto previewing =
        previewPdf(std::move(build), SalesReturnInvoicePdfExporter::fileNameFor(invoice), item,
                   kSalesReturnLogName, t.main.somethingErrorTryAgain);
    co_await std::move(previewing);
}

QList<ReturnedLineFigures> PreviousReturnSteps<SalesReturnCubit>::lines(const Invoice& invoice) {
    QList<ReturnedLineFigures> lines;
    // A quantity or total that is not finite becomes 0, so the line still gets its tile.
    for (const SalesItemDto& line : invoice.returnItems)
        lines.append({salesLineName(line), salesReturnQuantityText(finite(line.quantity)),
                      finite(line.total())});
    return lines;
}

// This has to follow the specialization above: the item's members use its steps, and a
// specialization must be declared before its first use.
template class PreviousReturnItemOf<SalesReturnCubit, SalesReturnInvoicesModel>;

// ---- SalesPreviousReturnsSheet ----

SalesPreviousReturnsSheet::SalesPreviousReturnsSheet(std::shared_ptr<SalesReturnCubit> controller,
                                                     int availableHeight, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("salesPreviousReturnsSheet"));
    // Heights below 200 count as 200, so the sheet stays usable: 200 gives a range of 80 to 180,
    // starting at 140, and 800 gives 320 to 720, starting at 560.
    const int available = std::max(availableHeight, 200);
    setMinimumHeight(static_cast<int>(available * 0.4));
    setMaximumHeight(static_cast<int>(available * 0.9));
    resize(width(), static_cast<int>(available * 0.7));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 0, 16, 8);
    column->setSpacing(12);
    auto* title = startLabel(t.previousReturnsForInvoice, TextStyles::semiBold18PrimaryDark());
    title->setObjectName(QStringLiteral("previousReturnsTitle"));
    column->addWidget(title);
    list_ = new SalesPreviousReturnsList(std::move(controller), true, false);
    column->addWidget(list_);
    // The stretch takes the spare height, so a short list stays right under the title.
    column->addStretch(1);
}

SalesPreviousReturnsSheet* SalesPreviousReturnsSheet::open(
    std::shared_ptr<SalesReturnCubit> controller, QWidget* context) {
    // Checked before the sheet is made, so no sheet is left without a host to show it; callers
    // must expect null.
    if (!DialogHost::instance()) return nullptr;
    // Without a context the sheet is sized as for a window 800 high.
    const int available = context && context->window() ? context->window()->height() : 800;
    auto* sheet = new SalesPreviousReturnsSheet(std::move(controller), available);
    showBottomSheet(sheet);
    return sheet;
}
