/*
 * Connects the shared return widgets to one cashier-return controller. The cards for lines still
 * to be returned read their figures through closures that look the line up by its key, and a
 * changed counter writes the new quantity back to the controller. The card of an earlier return
 * takes its figures once, at construction, from its own copy of the invoice. Its print, share and
 * download taps start detached coroutines that hold the controller themselves, so they do not
 * depend on the card still being there.
 */
#include "app/presentation/cashier_return/widgets/cashier_return_widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <algorithm>
#include <cmath>

#include "app/core/i18n/locale_settings.h"
#include "app/core/theme/text_styles.h"
#include "app/core/widgets/small_elements.h"
#include "app/presentation/cashier_return/controller/cashier_return_cubit.h"
#include "app/presentation/returns_common/widgets/return_widget_parts.h"
#include "app/printing/pdf/invoice_pdf_exporters.h"
#include "helper/async.h"
#include "helper/text_forms.h"

using namespace return_parts;

namespace {

const QString kCashierReturnLogName = QStringLiteral("CashierPreviousReturnItem");

}  // namespace

QLabel* cashierReturnTaxChip(const CashierCartItem& line, bool spaced) {
    // The rate comes from downloaded data: keep the text defined whatever it holds.
    const double raw = line.product.tax.toDouble();
    // The finite check comes first because std::clamp hands NaN through, and the clamp comes
    // before std::llround, whose result is unspecified outside the integer range. So 15.4 gives
    // 15, 1e300 gives 1000 and NaN gives 0.
    const qint64 rate = std::isfinite(raw) ? std::llround(std::clamp(raw, -1000.0, 1000.0)) : 0;
    return taxChip(rate, spaced);
}

// ---- Cards ----

CashierReturnableItemCard* cashierReturnableItemCard(std::shared_ptr<CashierReturnCubit> controller,
                                                     const CashierCartItem& line, bool mobile) {
    Cubit* follows = controller.get();
    // The card gets a plain pointer to follow, while the text closure shares ownership of the
    // controller and holds its own copy of the line. The number is asked for again whenever the
    // closure runs.
    return new CashierReturnableItemCard(
        follows, line.name(), cashierReturnTaxChip(line),
        [controller, line] { return QString::number(controller->remainingOrSold(line)); }, mobile);
}

namespace {

// The counter runs from 0 to what the controller says can still be returned and starts at the
// line's current quantity. Both are read once, so parameters built earlier do not follow later
// changes.
UpdateCounterParams cashierCounter(const std::shared_ptr<CashierReturnCubit>& controller,
                                   const CashierCartItem& line, const QString& key) {
    UpdateCounterParams params;
    params.minValue = 0;
    params.maxValue = controller->remainingOrSold(line);
    params.initialValue = Num(line.quantity);
    // The callback holds the controller weakly: a change arriving after the controller is gone is
    // dropped, and the counter does not extend its life.
    std::weak_ptr<CashierReturnCubit> weak = controller;
    params.onChanged = [weak, key](Num value) {
        if (auto c = weak.lock()) c->updateReturnQuantity(key, value.toInt());
    };
    return params;
}

// Reads a line's figures afresh by key. The counter parameters are rebuilt too, so their limit and
// value match the controller at that moment. No value means that the key has no return line any
// more.
std::optional<ReturnCardFigures> cashierFigures(
    const std::shared_ptr<CashierReturnCubit>& controller, const QString& key) {
    const CashierCartItem* line = controller->returnLine(key);
    if (!line) return std::nullopt;
    const CashierReturnLineAmount amount = controller->lineAmount(key);
    ReturnCardFigures f;
    f.remaining = QString::number(controller->remainingOrSold(*line));
    f.subAmount = toPrice(amount.withoutTax);
    f.tax = toPrice(amount.tax);
    f.counter = cashierCounter(controller, *line, key);
    return f;
}

CashierReturnQuantityCard* cashierQuantityCard(
    const std::shared_ptr<CashierReturnCubit>& controller, const QString& key, bool mobile) {
    const CashierCartItem* line = controller->returnLine(key);
    // A key without a line falls back to a default item, so the card can still be built. The line
    // is copied because the rest of the function needs a value in both cases.
    const CashierCartItem item = line ? *line : CashierCartItem{};
    double unit = 0;
    // Working out the price may throw; the unit price then stays 0 and the card is shown all the
    // same.
    try {
        unit = item.price().totalPrice;
    } catch (const std::exception&) {
    }
    ReturnCardParts parts;
    parts.name = item.name();
    parts.price =
        new PriceWithMoneyLogo(PriceWithMoneyLogoParams{unit, TextStyles::semiBold16Primary()});
    parts.taxChip = cashierReturnTaxChip(item, false);
    parts.summary = true;
    parts.counter = cashierCounter(controller, item, key);
    // The last closure owns a share of the controller and a copy of the key, so it never touches
    // the references this function was called with.
    return new CashierReturnQuantityCard(
        controller.get(), key, std::move(parts),
        [controller, key] { return cashierFigures(controller, key); }, mobile);
}

}  // namespace

CashierReturnItemsList* cashierReturnItemsList(std::shared_ptr<CashierReturnCubit> controller,
                                               bool mobile) {
    return returnItemsListOf(controller, cashierQuantityCard, mobile, QMargins(16, 12, 16, 12));
}

// ---- CashierPreviousReturnItem ----

CashierPreviousReturnItem::CashierPreviousReturnItem(std::shared_ptr<CashierReturnCubit> controller,
                                                     CashierReturnInvoiceModel invoice, bool mobile,
                                                     QWidget* parent)
    : PreviousReturnCardBase(parent),
      controller_(std::move(controller)),
      invoice_(std::move(invoice)) {
    // The taps capture a weak controller and a copy of the invoice instead of this card. Each one
    // takes a full share when tapped and does nothing if the controller is gone.
    std::weak_ptr<CashierReturnCubit> weak = controller_;
    const CashierReturnInvoiceModel shown = invoice_;
    QPointer<CashierPreviousReturnItem> self(this);
    ReturnActionTaps taps;
    // The print task is passed on together with the locked controller. Share and download need no
    // such wrapper, since their coroutines take the controller as a parameter and so keep it in
    // their own frames.
    taps.print = [weak, shown] {
        if (auto c = weak.lock())
            detach(keepingAlive(c, c->printReturnInvoice(shown)),
                   QStringLiteral("CashierPreviousReturnItem.print"));
    };
    taps.share = [weak, shown] {
        if (auto c = weak.lock())
            detach(share(c, shown), QStringLiteral("CashierPreviousReturnItem.share"));
    };
    taps.download = [weak, shown, self] {
        if (auto c = weak.lock())
            detach(download(c, shown, self), QStringLiteral("CashierPreviousReturnItem.download"));
    };
    const ReturnActionWidgets actions = returnActions(std::move(taps), mobile, !mobile);
    // The three actions are assigned before build() receives the callback that reads them to fill
    // the top row.
    print_ = actions.print;
    share_ = actions.share;
    download_ = actions.download;
    QList<ReturnedLineFigures> lines;
    const QList<CashierReturnLineAmount> paid = controller_->returnedLines(invoice_);
    // Amounts belong to the returned items by position. QList::value gives a default amount past
    // the end, so a shorter list of amounts never leads to a read out of bounds.
    for (qsizetype i = 0; i < invoice_.returnItems.size(); ++i) {
        const CashierCartItem& line = invoice_.returnItems[i];
        lines.append({line.name(), QString::number(line.quantity), paid.value(i).total});
    }
    build(
        invoice_.displayCode(), invoice_.createdAt, mobile,
        [this](QHBoxLayout* top) {
            auto* row = new QHBoxLayout;
            row->setSpacing(8);
            for (QWidget* w : {print_, share_, download_}) row->addWidget(w);
            top->addLayout(row);
        },
        lines);
}

// Static and with parameters by value: the coroutine frame owns the controller and the invoice, so
// the card may be deleted while the PDF is still being shared. The branch is looked up when the
// build closure runs.
QCoro::Task<> CashierPreviousReturnItem::share(std::shared_ptr<CashierReturnCubit> controller,
                                               CashierReturnInvoiceModel invoice) {
    PdfBuild build = [controller, invoice] {
        return CashierReturnInvoicePdfExporter::buildPdf(controller->branchForReturn(invoice),
                                                         invoice);
    };
    auto sharing = sharePdf(std::move(build), CashierReturnInvoicePdfExporter::fileNameFor(invoice),
                            kCashierReturnLogName, std::nullopt);
    co_await std::move(sharing);
}

QCoro::Task<> CashierPreviousReturnItem::download(std::shared_ptr<CashierReturnCubit> controller,
                                                  CashierReturnInvoiceModel invoice,
                                                  QPointer<CashierPreviousReturnItem> item) {
    PdfBuild build = [controller, invoice] {
        return CashierReturnInvoicePdfExporter::buildPdf(controller->branchForReturn(invoice),
                                                         invoice);
    };
    // The card is passed on as a guarded pointer, which is null if the card was already deleted.
    // The document itself needs nothing from the card.
    auto previewing =
        previewPdf(std::move(build), CashierReturnInvoicePdfExporter::fileNameFor(invoice),
                   QPointer<QWidget>(item.data()), kCashierReturnLogName, std::nullopt);
    co_await std::move(previewing);
}

