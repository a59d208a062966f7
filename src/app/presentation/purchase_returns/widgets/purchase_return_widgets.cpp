#include "app/presentation/purchase_returns/widgets/purchase_return_widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <cmath>

#include "app/core/i18n/locale_settings.h"
#include "app/core/theme/app_colors.h"
#include "app/core/theme/text_styles.h"
#include "app/core/utils/toasts.h"
#include "app/core/widgets/buttons/primary_button.h"
#include "app/core/widgets/dialogs/kit_dialogs.h"
#include "app/core/widgets/dialogs/pdf_preview_dialog.h"
#include "app/core/widgets/drop_lists/flow_layout.h"
#include "app/core/widgets/headers.h"
#include "app/core/widgets/kit_style.h"
#include "app/core/widgets/small_elements.h"
#include "app/presentation/purchase_returns/controller/purchase_return_cubit.h"
#include "app/presentation/returns_common/widgets/return_widget_parts.h"
#include "app/printing/pdf/invoice_pdf_exporters.h"
#include "app/printing/ui/invoice_print_helper.h"
#include "helper/async.h"
#include "helper/dates.h"
#include "helper/logging.h"
#include "helper/text_forms.h"
#include "platform/pdf_printer.h"

using namespace return_parts;

namespace {

const QString kLogName = QStringLiteral("PurchasePreviousReturnItem");

QString remainingText(double n) {
    return return_parts::remainingText(realText(n));
}

double finiteOr0(double v) {
    return std::isfinite(v) ? v : 0;
}

const PurchaseItemDto* lineOf(const PurchaseReturnCubit& c, const QString& key) {
    for (const PurchaseItemDto& line : c.returnItems())
        if (c.keyOf(line) == key) return &line;
    return nullptr;
}

// The counter never offers more than whole units of what remains.
qint64 counterMaximum(double remaining) {
    const double whole = std::floor(finiteOr0(remaining));
    return whole <= 0 ? 0 : whole >= 999999999 ? 999999999 : static_cast<qint64>(whole);
}

}  // namespace

QString purchaseLineName(const PurchaseItemDto& line) {
    return line.product.name() + QStringLiteral(" - ") + line.variable.name();
}

// ---- PurchaseReturnableItemCard ----

PurchaseReturnableItemCard::PurchaseReturnableItemCard(
    std::shared_ptr<PurchaseReturnCubit> controller, PurchaseItemDto line, bool mobile,
    QWidget* parent)
    : QFrame(parent), controller_(std::move(controller)), line_(std::move(line)) {
    styleCard(this, QStringLiteral("returnableItemCard"), AppColors::bg);
    if (!mobile) setFixedWidth(kItemCardWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);
    column->addWidget(startLabel(purchaseLineName(line_), TextStyles::semiBold16PrimaryDark()));
    auto* row = new QHBoxLayout;
    remaining_ = remainingQuantityLabel();
    row->addWidget(remaining_);
    row->addStretch(1);
    auto* price = new PriceWithMoneyLogo(PriceWithMoneyLogoParams{
        finiteOr0(line_.purchasePrice.toDouble()), TextStyles::semiBold16Primary()});
    price->amountLabel()->setObjectName(QStringLiteral("purchasePrice"));
    row->addWidget(price);
    column->addLayout(row);
    connect(controller_.get(), &Cubit::changed, this, &PurchaseReturnableItemCard::refresh);
    refresh();
}

void PurchaseReturnableItemCard::refresh() {
    remaining_->setText(remainingText(controller_->remainingOrBought(line_)));
}

// ---- PurchaseReturnQuantityCard ----

PurchaseReturnQuantityCard::PurchaseReturnQuantityCard(
    std::shared_ptr<PurchaseReturnCubit> controller, QString lineKey, bool mobile, QWidget* parent)
    : QFrame(parent), controller_(std::move(controller)), key_(std::move(lineKey)) {
    styleCard(this, QStringLiteral("returnQuantityCard"), AppColors::white);
    if (!mobile) setFixedWidth(kItemCardWidth);
    const PurchaseItemDto* line = lineOf(*controller_, key_);
    const PurchaseItemDto item = line ? *line : PurchaseItemDto{};
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);
    column->addWidget(startLabel(purchaseLineName(item), TextStyles::semiBold16PrimaryDark()));
    remaining_ = remainingQuantityLabel();
    alignToStart(remaining_);
    column->addWidget(remaining_);
    auto* priceRow = new QHBoxLayout;
    auto* price =
        new PriceWithMoneyLogo(PriceWithMoneyLogoParams{0, TextStyles::semiBold16Primary()});
    amount_ = price->amountLabel();
    amount_->setObjectName(QStringLiteral("returnAmount"));
    priceRow->addWidget(price);
    priceRow->addStretch(1);
    column->addLayout(priceRow);

    auto* counterRow = new QHBoxLayout;
    counterRow->addWidget(styledLabel(t.returnQuantity, TextStyles::medium14MainText()));
    counterRow->addStretch(1);
    UpdateCounterParams params;
    params.minValue = 0;
    params.maxValue = counterMaximum(controller_->remainingOrBought(item));
    params.initialValue = item.quantity;
    counter_ = new UpdateCounter(params);
    counter_->setObjectName(QStringLiteral("returnCounter"));
    counterRow->addWidget(counter_);
    column->addLayout(counterRow);
    connect(controller_.get(), &Cubit::changed, this, &PurchaseReturnQuantityCard::refresh);
    refresh();
}

void PurchaseReturnQuantityCard::refresh() {
    const PurchaseItemDto* line = lineOf(*controller_, key_);
    if (!line) return;
    const double remaining = controller_->remainingOrBought(*line);
    remaining_->setText(remainingText(remaining));
    amount_->setText(toPrice(finiteOr0((line->purchasePrice * line->quantity).toDouble())));
    UpdateCounterParams params;
    params.minValue = 0;
    params.maxValue = counterMaximum(remaining);
    params.initialValue = line->quantity;
    std::weak_ptr<PurchaseReturnCubit> weak = controller_;
    const QString key = key_;
    params.onChanged = [weak, key](Num value) {
        if (auto c = weak.lock()) c->updateReturnQuantity(key, value);
    };
    counter_->setParams(params);
}

// ---- PurchaseReturnItemsList ----

PurchaseReturnItemsList::PurchaseReturnItemsList(std::shared_ptr<PurchaseReturnCubit> controller,
                                                 bool mobile, QWidget* parent)
    : QScrollArea(parent) {
    QLayout* layout = startItemsList(this, mobile, 0, 0);
    for (const PurchaseItemDto& line : controller->returnItems()) {
        auto* card = new PurchaseReturnQuantityCard(controller, controller->keyOf(line), mobile);
        cards_.append(card);
        layout->addWidget(card);
    }
    finishItemsList(this, layout);
}

// ---- PurchaseReturnActions ----

PurchaseReturnActions::PurchaseReturnActions(std::shared_ptr<PurchaseReturnCubit> controller,
                                             PurchaseReturnInvoicesModel invoice, bool mobile,
                                             QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("returnActions"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    std::weak_ptr<PurchaseReturnCubit> weak = controller;
    QPointer<QWidget> self(this);
    ReturnActionTaps taps;
    taps.print = [weak, invoice, self] {
        if (auto c = weak.lock())
            detach(print(self, c, invoice), QStringLiteral("PurchasePreviousReturnItem.print"));
    };
    taps.share = [weak, invoice] {
        if (auto c = weak.lock())
            detach(share(c, invoice), QStringLiteral("PurchasePreviousReturnItem.share"));
    };
    taps.download = [weak, invoice, self] {
        if (auto c = weak.lock())
            detach(download(c, invoice, self),
                   QStringLiteral("PurchasePreviousReturnItem.download"));
    };
    const ReturnActionWidgets actions = returnActions(std::move(taps), mobile, true);
    print_ = actions.print;
    share_ = actions.share;
    download_ = actions.download;
    if (mobile) {
        // Only share and download shrink to their icons on the phone.
        if (auto* b = qobject_cast<SecondaryButton*>(print_)) b->setFixedWidth(100);
    }
    for (QWidget* w : {print_, share_, download_}) row->addWidget(w);
}

QCoro::Task<> PurchaseReturnActions::print(QPointer<QWidget> screen,
                                           std::shared_ptr<PurchaseReturnCubit> controller,
                                           PurchaseReturnInvoicesModel invoice) {
    const std::optional<BranchModel> branch = controller->branch();
    const std::optional<QString> supplier = controller->supplierName();
    InvoicePdfBuilder builder = [branch, supplier, invoice](bool useA4) {
        return PurchaseReturnInvoicePdfExporter::buildPdfWithFormat(branch, invoice, supplier,
                                                                    useA4);
    };
    try {
        auto printing = InvoicePrintHelper::printWithPaperSelection(
            screen, std::move(builder), PurchaseReturnInvoicePdfExporter::fileNameFor(invoice));
        co_await std::move(printing);
    } catch (const std::exception& e) {
        qCWarning(logFor(kLogName)).noquote()
            << QStringLiteral("Error printing return invoice: ") + e.what();
        setErrorMassage(QString::fromUtf8(e.what()));
    }
}

QCoro::Task<> PurchaseReturnActions::share(std::shared_ptr<PurchaseReturnCubit> controller,
                                           PurchaseReturnInvoicesModel invoice) {
    PdfBuild build = [controller, invoice] {
        return PurchaseReturnInvoicePdfExporter::buildPdf(controller->branch(), invoice,
                                                          controller->supplierName());
    };
    auto sharing =
        sharePdf(std::move(build), PurchaseReturnInvoicePdfExporter::fileNameFor(invoice), kLogName,
                 std::nullopt);
    co_await std::move(sharing);
}

QCoro::Task<> PurchaseReturnActions::download(std::shared_ptr<PurchaseReturnCubit> controller,
                                              PurchaseReturnInvoicesModel invoice,
                                              QPointer<QWidget> card) {
    PdfBuild build = [controller, invoice] {
        return PurchaseReturnInvoicePdfExporter::buildPdf(controller->branch(), invoice,
                                                          controller->supplierName());
    };
    auto previewing =
        previewPdf(std::move(build), PurchaseReturnInvoicePdfExporter::fileNameFor(invoice), card,
                   kLogName, std::nullopt);
    co_await std::move(previewing);
}

// ---- PurchasePreviousReturnItem ----

PurchasePreviousReturnItem::PurchasePreviousReturnItem(
    std::shared_ptr<PurchaseReturnCubit> controller, PurchaseReturnInvoicesModel invoice,
    bool mobile, QWidget* parent)
    : QFrame(parent), invoice_(std::move(invoice)) {
    styleCard(this, QStringLiteral("previousReturnItem"), AppColors::white);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(12);
    actions_ = new PurchaseReturnActions(controller, invoice_, mobile);
    addPreviousReturnHead(column, invoice_.returnCode, invoice_.createdAt, mobile,
                          [this](QHBoxLayout* top) { top->addWidget(actions_); });

    auto* lines = new QWidget;
    QLayout* flow = returnedLines(lines, mobile);
    for (const PurchaseItemDto& line : invoice_.returnItems)
        flow->addWidget(
            returnedLineCard(purchaseLineName(line), realText(finiteOr0(line.quantity.toDouble())),
                             finiteOr0((line.quantity * line.purchasePrice).toDouble()), mobile));
    column->addWidget(lines);
}

// ---- PurchasePreviousReturnsList ----

PurchasePreviousReturnsList::PurchasePreviousReturnsList(
    std::shared_ptr<PurchaseReturnCubit> controller, bool mobile, bool withTitle, QWidget* parent)
    : QWidget(parent) {
    auto* column = previousReturnsColumn(this);
    if (!addPreviousReturnsHead(column, controller->returnHistory().isEmpty(), t.noPreviousReturns,
                                withTitle))
        return;
    for (const PurchaseReturnInvoicesModel& invoice : controller->returnHistory()) {
        auto* item = new PurchasePreviousReturnItem(controller, invoice, mobile);
        items_.append(item);
        column->addWidget(item);
    }
}
