#include "app/presentation/sales_returns/widgets/sales_return_widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "app/core/i18n/locale_settings.h"
#include "app/core/theme/app_colors.h"
#include "app/core/theme/text_styles.h"
#include "app/core/utils/toasts.h"
#include "app/core/widgets/bottom_sheets/bottom_sheet.h"
#include "app/core/widgets/buttons/primary_button.h"
#include "app/core/widgets/dialog_host.h"
#include "app/core/widgets/dialogs/kit_dialogs.h"
#include "app/core/widgets/dialogs/pdf_preview_dialog.h"
#include "app/core/widgets/drop_lists/flow_layout.h"
#include "app/core/widgets/headers.h"
#include "app/core/widgets/kit_style.h"
#include "app/core/widgets/small_elements.h"
#include "app/presentation/returns_common/widgets/return_widget_parts.h"
#include "app/presentation/sales_returns/controller/sales_return_cubit.h"
#include "app/printing/pdf/invoice_pdf_exporters.h"
#include "app/printing/ui/invoice_print_helper.h"
#include "helper/async.h"
#include "helper/dates.h"
#include "helper/logging.h"
#include "helper/text_forms.h"
#include "platform/pdf_printer.h"

using namespace return_parts;

namespace {

const QString kLogName = QStringLiteral("SalesPreviousReturnItem");

// A rate or amount read from a stored row, kept defined whatever it holds.
double finite(const Num& n) {
    const double v = n.toDouble();
    return std::isfinite(v) ? v : 0.0;
}

// "Tax 15 %" (or "Tax 15%" unspaced): the line's rate by its whole part.
QLabel* taxChip(const SalesItemDto& line, bool spaced) {
    const double raw = std::clamp(finite(line.taxPercentage), -1000.0, 1000.0);
    return return_parts::taxChip(static_cast<qint64>(std::trunc(raw)), spaced);
}

// Whole quantities without decimals, others with two.
QString counterCardQuantity(double q) {
    q = std::max(0.0, q);
    return q == std::floor(q) ? QString::number(static_cast<qint64>(q), 10)
                              : QString::number(q, 'f', 2);
}

const SalesItemDto* lineOf(const SalesReturnCubit& c, const QString& key) {
    for (const SalesItemDto& line : c.returnItems())
        if (c.keyOf(line) == key) return &line;
    return nullptr;
}

// Product, " - ", variable, and the SKU on a line of its own.
QString salesLineName(const SalesItemDto& line) {
    QString name = line.product.name();
    const QString variable = line.variable.name();
    if (!variable.isEmpty()) name += QStringLiteral(" - ") + variable;
    if (!line.product.sku.isEmpty()) name += u'\n' + line.product.sku;
    return name;
}

}  // namespace

QString salesReturnQuantityText(double quantity) {
    if (!std::isfinite(quantity)) return QStringLiteral("0");
    if (quantity == std::floor(quantity) && std::abs(quantity) < 1e15)
        return QString::number(static_cast<qint64>(quantity));
    return QString::number(quantity, 'g', 12);
}

// ---- SalesReturnableItemCard ----

SalesReturnableItemCard::SalesReturnableItemCard(std::shared_ptr<SalesReturnCubit> controller,
                                                 SalesItemDto line, bool mobile, QWidget* parent)
    : QFrame(parent), controller_(std::move(controller)), line_(std::move(line)) {
    styleCard(this, QStringLiteral("returnableItemCard"), AppColors::bg);
    if (!mobile) setFixedWidth(kItemCardWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);
    column->addWidget(startLabel(salesLineName(line_), TextStyles::semiBold16PrimaryDark()));
    auto* row = new QHBoxLayout;
    remaining_ = remainingQuantityLabel();
    row->addWidget(remaining_);
    row->addStretch(1);
    row->addWidget(taxChip(line_, true));
    column->addLayout(row);
    connect(controller_.get(), &Cubit::changed, this, &SalesReturnableItemCard::refresh);
    refresh();
}

void SalesReturnableItemCard::refresh() {
    remaining_->setText(
        remainingText(salesReturnQuantityText(controller_->remainingOrSold(line_))));
}

// ---- SalesReturnQuantityCard ----

SalesReturnQuantityCard::SalesReturnQuantityCard(std::shared_ptr<SalesReturnCubit> controller,
                                                 QString lineKey, bool mobile, QWidget* parent)
    : QFrame(parent), controller_(std::move(controller)), key_(std::move(lineKey)) {
    styleCard(this, QStringLiteral("returnQuantityCard"), AppColors::white);
    if (!mobile) setFixedWidth(kItemCardWidth);
    const SalesItemDto* line = lineOf(*controller_, key_);
    const SalesItemDto item = line ? *line : SalesItemDto{};
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);
    column->addWidget(startLabel(salesLineName(item), TextStyles::semiBold16PrimaryDark()));
    remaining_ = remainingQuantityLabel();
    alignToStart(remaining_);
    column->addWidget(remaining_);
    auto* priceRow = new QHBoxLayout;
    auto* unit = new PriceWithMoneyLogo(
        PriceWithMoneyLogoParams{finite(item.sellingPrice), TextStyles::semiBold16Primary()});
    unit->amountLabel()->setObjectName(QStringLiteral("unitPrice"));
    priceRow->addWidget(unit);
    priceRow->addStretch(1);
    priceRow->addWidget(taxChip(item, false));
    column->addLayout(priceRow);

    auto* counterRow = new QHBoxLayout;
    counterRow->addWidget(styledLabel(t.returnQuantity, TextStyles::medium14MainText()));
    counterRow->addStretch(1);
    counter_ = new UpdateCounter(UpdateCounterParams{});
    counter_->setObjectName(QStringLiteral("returnCounter"));
    counterRow->addWidget(counter_);
    column->addLayout(counterRow);

    auto* summary = returnSummary(&subAmount_, &tax_);
    column->addWidget(summary);
    connect(controller_.get(), &Cubit::changed, this, &SalesReturnQuantityCard::refresh);
    refresh();
}

void SalesReturnQuantityCard::refresh() {
    const SalesItemDto* line = lineOf(*controller_, key_);
    if (!line) return;
    const double remaining = controller_->remainingOrSold(*line);
    remaining_->setText(remainingText(counterCardQuantity(remaining)));
    subAmount_->setText(toPrice(finite(line->subtotal())));
    tax_->setText(toPrice(finite(line->taxAmount())));
    UpdateCounterParams params;
    params.minValue = 0;
    // The counter steps in whole units: of 2.5 left, 2 can be counted.
    params.maxValue = static_cast<qint64>(std::floor(std::clamp(remaining, 0.0, 1e12)));
    params.initialValue = line->quantity;
    std::weak_ptr<SalesReturnCubit> weak = controller_;
    const QString key = key_;
    params.onChanged = [weak, key](Num value) {
        if (auto c = weak.lock()) c->updateReturnQuantity(key, value.toDouble());
    };
    counter_->setParams(params);
}

// ---- SalesReturnItemsList ----

SalesReturnItemsList::SalesReturnItemsList(std::shared_ptr<SalesReturnCubit> controller,
                                           bool mobile, QWidget* parent)
    : QScrollArea(parent) {
    QLayout* layout = startItemsList(this, mobile, 16, 12);
    for (const SalesItemDto& line : controller->returnItems()) {
        auto* card = new SalesReturnQuantityCard(controller, controller->keyOf(line), mobile);
        cards_.append(card);
        layout->addWidget(card);
    }
    finishItemsList(this, layout);
}

// ---- SalesReturnActions ----

SalesReturnActions::SalesReturnActions(std::shared_ptr<SalesReturnCubit> controller,
                                       SalesReturnInvoicesModel invoice, bool mobile,
                                       QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("returnActions"));
    std::weak_ptr<SalesReturnCubit> weak = controller;
    QPointer<QWidget> self(this);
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
    const ReturnActionWidgets actions = returnActions(std::move(taps), mobile, true);
    print_ = actions.print;
    share_ = actions.share;
    download_ = actions.download;
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    for (QWidget* w : {print_, share_, download_}) row->addWidget(w);
}

QCoro::Task<> SalesReturnActions::print(std::shared_ptr<SalesReturnCubit> controller,
                                        SalesReturnInvoicesModel invoice,
                                        QPointer<QWidget> screen) {
    const std::optional<BranchModel> branch = controller->branch();
    const std::optional<QString> customer = controller->customerName();
    InvoicePdfBuilder builder = [branch, customer, invoice](bool useA4) {
        return SalesReturnInvoicePdfExporter::buildPdfWithFormat(branch, customer, invoice, useA4);
    };
    try {
        const QString name = SalesReturnInvoicePdfExporter::fileNameFor(invoice);
        co_await InvoicePrintHelper::printWithPaperSelection(screen, std::move(builder), name);
    } catch (const std::exception& e) {
        qCWarning(logFor(kLogName)).noquote()
            << QStringLiteral("Error printing return invoice: ") + e.what();
        setErrorMassage(t.main.somethingErrorTryAgain);
    }
}

QCoro::Task<> SalesReturnActions::share(std::shared_ptr<SalesReturnCubit> controller,
                                        SalesReturnInvoicesModel invoice) {
    PdfBuild build = [controller, invoice] {
        return SalesReturnInvoicePdfExporter::buildPdf(controller->branch(),
                                                       controller->customerName(), invoice);
    };
    auto sharing = sharePdf(std::move(build), SalesReturnInvoicePdfExporter::fileNameFor(invoice),
                            kLogName, t.main.somethingErrorTryAgain);
    co_await std::move(sharing);
}

QCoro::Task<> SalesReturnActions::download(std::shared_ptr<SalesReturnCubit> controller,
                                           SalesReturnInvoicesModel invoice,
                                           QPointer<QWidget> item) {
    PdfBuild build = [controller, invoice] {
        return SalesReturnInvoicePdfExporter::buildPdf(controller->branch(),
                                                       controller->customerName(), invoice);
    };
    auto previewing =
        previewPdf(std::move(build), SalesReturnInvoicePdfExporter::fileNameFor(invoice), item,
                   kLogName, t.main.somethingErrorTryAgain);
    co_await std::move(previewing);
}

// ---- SalesPreviousReturnItem ----

SalesPreviousReturnItem::SalesPreviousReturnItem(std::shared_ptr<SalesReturnCubit> controller,
                                                 SalesReturnInvoicesModel invoice, bool mobile,
                                                 QWidget* parent)
    : QFrame(parent), invoice_(std::move(invoice)) {
    styleCard(this, QStringLiteral("previousReturnItem"), AppColors::white);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(12);
    actions_ = new SalesReturnActions(controller, invoice_, mobile);
    addPreviousReturnHead(column, invoice_.displayCode(), invoice_.createdAt, mobile,
                          [this](QHBoxLayout* top) { top->addWidget(actions_); });

    auto* lines = new QWidget;
    QLayout* flow = returnedLines(lines, mobile);
    for (const SalesItemDto& line : invoice_.returnItems)
        flow->addWidget(
            returnedLineCard(salesLineName(line), salesReturnQuantityText(finite(line.quantity)),
                             finite(line.total()), mobile, QStringLiteral("returnedQuantity")));
    column->addWidget(lines);
}

// ---- SalesPreviousReturnsList ----

SalesPreviousReturnsList::SalesPreviousReturnsList(std::shared_ptr<SalesReturnCubit> controller,
                                                   bool mobile, bool withTitle, QWidget* parent)
    : QWidget(parent) {
    auto* column = previousReturnsColumn(this);
    if (!addPreviousReturnsHead(
            column, controller->returnHistory().isEmpty(),
            controller->historyFailed() ? t.failedToLoadReturnInvoices : t.noPreviousReturns,
            withTitle))
        return;
    for (const SalesReturnInvoicesModel& invoice : controller->returnHistory()) {
        auto* item = new SalesPreviousReturnItem(controller, invoice, mobile);
        items_.append(item);
        column->addWidget(item);
    }
}

// ---- SalesPreviousReturnsSheet ----

SalesPreviousReturnsSheet::SalesPreviousReturnsSheet(std::shared_ptr<SalesReturnCubit> controller,
                                                     int availableHeight, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("salesPreviousReturnsSheet"));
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
    column->addStretch(1);
}

SalesPreviousReturnsSheet* SalesPreviousReturnsSheet::open(
    std::shared_ptr<SalesReturnCubit> controller, QWidget* context) {
    if (!DialogHost::instance()) return nullptr;
    const int available = context && context->window() ? context->window()->height() : 800;
    auto* sheet = new SalesPreviousReturnsSheet(std::move(controller), available);
    showBottomSheet(sheet);
    return sheet;
}
