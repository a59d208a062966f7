/*
 * Builds the widgets that show purchase return lines and earlier returns, filling shared card
 * templates with purchase data. Cards get functions that read their figures from the controller
 * anew, and counter changes go back through updateReturnQuantity, so the controller stays the one
 * holder of the quantities. For an earlier return, PreviousReturnSteps supplies the code, the line
 * figures and the actions to print, share or preview its PDF.
 */
#include "app/presentation/purchase_returns/widgets/purchase_return_widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <cmath>

#include "app/core/i18n/locale_settings.h"
#include "app/core/theme/text_styles.h"
#include "app/core/widgets/small_elements.h"
#include "app/presentation/purchase_returns/controller/purchase_return_cubit.h"
#include "app/presentation/returns_common/widgets/return_line_cards_impl.h"
#include "app/presentation/returns_common/widgets/return_widget_parts.h"
#include "app/printing/pdf/invoice_pdf_exporters.h"
#include "app/printing/ui/invoice_print_helper.h"
#include "helper/async.h"
#include "helper/text_forms.h"

using namespace return_parts;

namespace {

// Shared by the print, share and download actions, so their log entries carry one name.
const QString kPurchaseReturnLogName = QStringLiteral("PurchasePreviousReturnItem");

// Turns NaN and infinities into 0 before a value is shown or rounded.
double finiteOr0(double v) {
    return std::isfinite(v) ? v : 0;
}

// The counter never offers more than whole units of what remains.
qint64 counterMaximum(double remaining) {
    const double whole = std::floor(finiteOr0(remaining));
    // The upper limit is applied before the cast, which keeps the conversion in range. 3.7 left
    // gives a maximum of 3, 0.4 gives 0, and so does a negative or non-finite amount.
    return whole <= 0 ? 0 : whole >= 999999999 ? 999999999 : static_cast<qint64>(whole);
}

}  // namespace

QString purchaseLineName(const PurchaseItemDto& line) {
    return line.product.name() + QStringLiteral(" - ") + line.variable.name();
}

// ---- Cards ----

PurchaseReturnableItemCard* purchaseReturnableItemCard(
    std::shared_ptr<PurchaseReturnCubit> controller, const PurchaseItemDto& line, bool mobile) {
    auto* price = new PriceWithMoneyLogo(PriceWithMoneyLogoParams{
        .amount = finiteOr0(line.purchasePrice.toDouble()),
        .style = TextStyles::semiBold16Primary(),
        .kind = Figure::plain});
    price->amountLabel()->setObjectName(QStringLiteral("purchasePrice"));
    // The card gets a plain pointer to follow, while the lambda below holds the shared one and so
    // keeps the controller alive for as long as the lambda exists.
    Cubit* follows = controller.get();
    return new PurchaseReturnableItemCard(
        follows, purchaseLineName(line), price,
        [controller, line] { return figureText(controller->remainingOrBought(line), Figure::plain); }, mobile);
}

namespace {

std::optional<ReturnCardFigures> purchaseFigures(
    const std::shared_ptr<PurchaseReturnCubit>& controller, const QString& key) {
    // Looked up by key at each call and not kept, because a new start replaces the controller's
    // list and would leave an old pointer dangling.
    const PurchaseItemDto* line = controller->returnLine(key);
    // No figures when the key has no return line.
    if (!line) return std::nullopt;
    const double remaining = controller->remainingOrBought(*line);
    ReturnCardFigures f;
    f.remaining = figureText(remaining, Figure::plain);
    f.amount = toPrice(finiteOr0(line->lineTotal().toDouble()));
    f.counter.minValue = 0;
    // The maximum comes from the same remaining amount as the text above, rounded down: 2.5 left
    // is shown as 2.5 while the counter stops at 2.
    f.counter.maxValue = counterMaximum(remaining);
    f.counter.initialValue = line->quantity;
    // The counter callback holds the controller weakly, so it does not prolong its life, and a
    // change that comes after the controller is gone is dropped.
    std::weak_ptr<PurchaseReturnCubit> weak = controller;
    f.counter.onChanged = [weak, key](Num value) {
        if (auto c = weak.lock()) c->updateReturnQuantity(key, value);
    };
    return f;
}

PurchaseReturnQuantityCard* purchaseQuantityCard(
    const std::shared_ptr<PurchaseReturnCubit>& controller, const QString& key, bool mobile) {
    const PurchaseItemDto* line = controller->returnLine(key);
    // A copy, so later changes to the controller's list do not touch it. An unknown key gives an
    // empty line, which still lets the card be built.
    const PurchaseItemDto item = line ? *line : PurchaseItemDto{};
    // The amount starts at 0; purchaseFigures works out the line's real total.
    auto* price =
        new PriceWithMoneyLogo(PriceWithMoneyLogoParams{0, TextStyles::semiBold16Primary()});
    price->amountLabel()->setObjectName(QStringLiteral("returnAmount"));
    ReturnCardParts parts;
    parts.name = purchaseLineName(item);
    parts.price = price;
    // The label inside the price widget, handed over separately so the amount text can be changed
    // without rebuilding the widget.
    parts.amount = price->amountLabel();
    parts.counter.minValue = 0;
    parts.counter.maxValue = counterMaximum(controller->remainingOrBought(item));
    parts.counter.initialValue = item.quantity;
    return new PurchaseReturnQuantityCard(
        controller.get(), key, std::move(parts),
        [controller, key] { return purchaseFigures(controller, key); }, mobile);
}

}  // namespace

PurchaseReturnItemsList* purchaseReturnItemsList(std::shared_ptr<PurchaseReturnCubit> controller,
                                                 bool mobile) {
    // Passes purchaseQuantityCard as the function that makes a card from a key, which leaves the
    // handling of the list to the shared helper.
    return returnItemsListOf(controller, purchaseQuantityCard, mobile, QMargins(0, 0, 0, 0));
}

// ---- PurchasePreviousReturnItem ----

template <>
struct PreviousReturnSteps<PurchaseReturnCubit> {
    using Invoice = PurchaseReturnInvoicesModel;

    // The labelled print action keeps a fixed width on the phone.
    static constexpr bool narrowPrintOnPhone = true;
    static ReturnActionTaps taps(const std::shared_ptr<PurchaseReturnCubit>& controller,
                                 const Invoice& invoice, QPointer<QWidget> self);
    static QString code(const Invoice& invoice) { return invoice.returnCode; }
    static QList<ReturnedLineFigures> lines(const Invoice& invoice);
    static QString quantityName() { return {}; }

    static QCoro::Task<> print(QPointer<QWidget> screen,
                               std::shared_ptr<PurchaseReturnCubit> controller, Invoice invoice);
    static QCoro::Task<> share(std::shared_ptr<PurchaseReturnCubit> controller, Invoice invoice);
    static QCoro::Task<> download(std::shared_ptr<PurchaseReturnCubit> controller, Invoice invoice,
                                  QPointer<QWidget> card);
};

ReturnActionTaps PreviousReturnSteps<PurchaseReturnCubit>::taps(
    const std::shared_ptr<PurchaseReturnCubit>& controller, const Invoice& invoice,
    QPointer<QWidget> self) {
    // The taps hold the controller weakly. A tap locks it and passes the shared pointer by value
    // into the coroutine, so the controller then lives until the action has ended.
    std::weak_ptr<PurchaseReturnCubit> weak = controller;
    ReturnActionTaps taps;
    taps.print = [weak, invoice, self] {
        if (auto c = weak.lock())
            detach(print(self, c, invoice), QStringLiteral("PurchasePreviousReturnItem.print"));
    };
    taps.share = [weak, invoice] {
        if (auto c = weak.lock())
            detach(share(c, invoice), QStringLiteral("PurchasePreviousReturnItem.share"));
    };
    // Unlike share, this also passes the card's guarded pointer on to the preview.
    taps.download = [weak, invoice, self] {
        if (auto c = weak.lock())
            detach(download(c, invoice, self),
                   QStringLiteral("PurchasePreviousReturnItem.download"));
    };
    return taps;
}

QCoro::Task<> PreviousReturnSteps<PurchaseReturnCubit>::print(
    QPointer<QWidget> screen, std::shared_ptr<PurchaseReturnCubit> controller, Invoice invoice) {
    // Branch and supplier are copied at the tap, so the builder does not need the controller and
    // prints the values of that moment.
    const std::optional<BranchModel> branch = controller->branch();
    const std::optional<QString> supplier = controller->supplierName();
    // The paper format arrives as an argument, so the same builder can produce the A4 form or the
    // other one.
    InvoicePdfBuilder builder = [branch, supplier, invoice](bool useA4) {
        return PurchaseReturnInvoicePdfExporter::buildPdfWithFormat(branch, invoice, supplier,
                                                                    useA4);
    };
    auto printing = printReturnOnPaper(screen, std::move(builder),
                                       PurchaseReturnInvoicePdfExporter::fileNameFor(invoice),
                                       kPurchaseReturnLogName, std::nullopt);
    co_await std::move(printing);
}

QCoro::Task<> PreviousReturnSteps<PurchaseReturnCubit>::share(
    std::shared_ptr<PurchaseReturnCubit> controller, Invoice invoice) {
    // Keeps the controller itself and reads branch and supplier when the PDF is built, not when
    // the tap happens.
    PdfBuild build = [controller, invoice] {
        return PurchaseReturnInvoicePdfExporter::buildPdf(controller->branch(), invoice,
                                                          controller->supplierName());
    };
    auto sharing =
        sharePdf(std::move(build), PurchaseReturnInvoicePdfExporter::fileNameFor(invoice), kPurchaseReturnLogName,
                 std::nullopt);
    co_await std::move(sharing);
}

QCoro::Task<> PreviousReturnSteps<PurchaseReturnCubit>::download(
    std::shared_ptr<PurchaseReturnCubit> controller, Invoice invoice, QPointer<QWidget> card) {
    // The same document as for sharing; the difference lies in where it goes, here to a preview
    // tied to the card.
    PdfBuild build = [controller, invoice] {
        return PurchaseReturnInvoicePdfExporter::buildPdf(controller->branch(), invoice,
                                                          controller->supplierName());
    };
    auto previewing =
        previewPdf(std::move(build), PurchaseReturnInvoicePdfExporter::fileNameFor(invoice), card,
                   kPurchaseReturnLogName, std::nullopt);
    co_await std::move(previewing);
}

QList<ReturnedLineFigures> PreviousReturnSteps<PurchaseReturnCubit>::lines(const Invoice& invoice) {
    QList<ReturnedLineFigures> lines;
    // Quantity and total pass through finiteOr0 separately, so a broken value in one shows as 0
    // and leaves the other as it is.
    for (const PurchaseItemDto& line : invoice.returnItems)
        lines.append({purchaseLineName(line), figureText(finiteOr0(line.quantity.toDouble()), Figure::plain),
                      finiteOr0(line.lineTotal().toDouble())});
    return lines;
}

// Comes after the specialization of PreviousReturnSteps, which has to be declared before the
// shared item template is instantiated with this controller.
template class PreviousReturnItemOf<PurchaseReturnCubit, PurchaseReturnInvoicesModel>;
