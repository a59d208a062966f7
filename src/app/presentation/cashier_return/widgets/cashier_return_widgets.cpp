#include "app/presentation/cashier_return/widgets/cashier_return_widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>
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
#include "app/presentation/cashier_return/controller/cashier_return_cubit.h"
#include "app/presentation/returns_common/widgets/return_widget_parts.h"
#include "app/printing/pdf/invoice_pdf_exporters.h"
#include "helper/async.h"
#include "helper/dates.h"
#include "helper/logging.h"
#include "helper/text_forms.h"
#include "platform/pdf_printer.h"

using namespace return_parts;

namespace {

QString remainingText(qint64 n) {
    return return_parts::remainingText(QString::number(n));
}

const CashierCartItem* lineOf(const CashierReturnCubit& c, const QString& key) {
    for (const CashierCartItem& line : c.returnItems())
        if (returnLineKey(line) == key) return &line;
    return nullptr;
}

const QString kLogName = QStringLiteral("CashierPreviousReturnItem");

}  // namespace

QLabel* cashierReturnTaxChip(const CashierCartItem& line, bool spaced) {
    // The rate comes from downloaded data: keep the text defined whatever it holds.
    const double raw = line.product.tax.toDouble();
    const qint64 rate = std::isfinite(raw) ? std::llround(std::clamp(raw, -1000.0, 1000.0)) : 0;
    return taxChip(rate, spaced);
}

// ---- CashierReturnableItemCard ----

CashierReturnableItemCard::CashierReturnableItemCard(std::shared_ptr<CashierReturnCubit> controller,
                                                     CashierCartItem line, bool mobile,
                                                     QWidget* parent)
    : QFrame(parent), controller_(std::move(controller)), line_(std::move(line)) {
    styleCard(this, QStringLiteral("returnableItemCard"), AppColors::bg);
    if (!mobile) setFixedWidth(kItemCardWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);
    column->addWidget(startLabel(line_.name(), TextStyles::semiBold16PrimaryDark()));
    auto* row = new QHBoxLayout;
    remaining_ = remainingQuantityLabel();
    row->addWidget(remaining_);
    row->addStretch(1);
    row->addWidget(cashierReturnTaxChip(line_));
    column->addLayout(row);
    connect(controller_.get(), &Cubit::changed, this, &CashierReturnableItemCard::refresh);
    refresh();
}

void CashierReturnableItemCard::refresh() {
    remaining_->setText(remainingText(controller_->remainingOrSold(line_)));
}

// ---- CashierReturnQuantityCard ----

CashierReturnQuantityCard::CashierReturnQuantityCard(std::shared_ptr<CashierReturnCubit> controller,
                                                     QString lineKey, bool mobile, QWidget* parent)
    : QFrame(parent), controller_(std::move(controller)), key_(std::move(lineKey)) {
    styleCard(this, QStringLiteral("returnQuantityCard"), AppColors::white);
    if (!mobile) setFixedWidth(kItemCardWidth);
    const CashierCartItem* line = lineOf(*controller_, key_);
    const CashierCartItem item = line ? *line : CashierCartItem{};
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);
    column->addWidget(startLabel(item.name(), TextStyles::semiBold16PrimaryDark()));
    remaining_ = remainingQuantityLabel();
    alignToStart(remaining_);
    column->addWidget(remaining_);
    auto* priceRow = new QHBoxLayout;
    double unit = 0;
    try {
        unit = item.price().totalPrice;
    } catch (const std::exception&) {
    }
    priceRow->addWidget(
        new PriceWithMoneyLogo(PriceWithMoneyLogoParams{unit, TextStyles::semiBold16Primary()}));
    priceRow->addStretch(1);
    priceRow->addWidget(cashierReturnTaxChip(item, false));
    column->addLayout(priceRow);

    auto* counterRow = new QHBoxLayout;
    counterRow->addWidget(styledLabel(t.returnQuantity, TextStyles::medium14MainText()));
    counterRow->addStretch(1);
    UpdateCounterParams params;
    params.minValue = 0;
    params.maxValue = controller_->remainingOrSold(item);
    params.initialValue = Num(item.quantity);
    std::weak_ptr<CashierReturnCubit> weak = controller_;
    const QString key = key_;
    params.onChanged = [weak, key](Num value) {
        if (auto c = weak.lock()) c->updateReturnQuantity(key, value.toInt());
    };
    counter_ = new UpdateCounter(params);
    counter_->setObjectName(QStringLiteral("returnCounter"));
    counterRow->addWidget(counter_);
    column->addLayout(counterRow);

    auto* summary = returnSummary(&subAmount_, &tax_);
    column->addWidget(summary);
    connect(controller_.get(), &Cubit::changed, this, &CashierReturnQuantityCard::refresh);
    refresh();
}

void CashierReturnQuantityCard::refresh() {
    const CashierCartItem* line = lineOf(*controller_, key_);
    if (!line) return;
    const qint64 remaining = controller_->remainingOrSold(*line);
    remaining_->setText(remainingText(remaining));
    double withoutTax = 0;
    double tax = 0;
    try {
        withoutTax = line->totalWithoutTax();
        tax = line->tax();
    } catch (const std::exception&) {
    }
    subAmount_->setText(toPrice(withoutTax));
    tax_->setText(toPrice(tax));
    UpdateCounterParams params;
    params.minValue = 0;
    params.maxValue = remaining;
    params.initialValue = Num(line->quantity);
    std::weak_ptr<CashierReturnCubit> weak = controller_;
    const QString key = key_;
    params.onChanged = [weak, key](Num value) {
        if (auto c = weak.lock()) c->updateReturnQuantity(key, value.toInt());
    };
    counter_->setParams(params);
}

// ---- CashierReturnItemsList ----

CashierReturnItemsList::CashierReturnItemsList(std::shared_ptr<CashierReturnCubit> controller,
                                               bool mobile, QWidget* parent)
    : QScrollArea(parent) {
    QLayout* layout = startItemsList(this, mobile, 16, 12);
    for (const CashierCartItem& line : controller->returnItems()) {
        auto* card = new CashierReturnQuantityCard(controller, returnLineKey(line), mobile);
        cards_.append(card);
        layout->addWidget(card);
    }
    finishItemsList(this, layout);
}

// ---- CashierPreviousReturnItem ----

CashierPreviousReturnItem::CashierPreviousReturnItem(std::shared_ptr<CashierReturnCubit> controller,
                                                     CashierReturnInvoiceModel invoice, bool mobile,
                                                     QWidget* parent)
    : QFrame(parent), controller_(std::move(controller)), invoice_(std::move(invoice)) {
    styleCard(this, QStringLiteral("previousReturnItem"), AppColors::white);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(12);

    std::weak_ptr<CashierReturnCubit> weak = controller_;
    const CashierReturnInvoiceModel shown = invoice_;
    QPointer<CashierPreviousReturnItem> self(this);
    ReturnActionTaps taps;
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
    print_ = actions.print;
    share_ = actions.share;
    download_ = actions.download;
    addPreviousReturnHead(column, invoice_.displayCode(), invoice_.createdAt, mobile,
                          [this](QHBoxLayout* top) {
                              auto* row = new QHBoxLayout;
                              row->setSpacing(8);
                              for (QWidget* w : {print_, share_, download_}) row->addWidget(w);
                              top->addLayout(row);
                          });

    auto* lines = new QWidget;
    QLayout* flow = returnedLines(lines, mobile);
    for (const CashierCartItem& line : invoice_.returnItems) {
        double total = 0;
        try {
            total = line.total();
        } catch (const std::exception&) {
        }
        flow->addWidget(
            returnedLineCard(line.name(), QString::number(line.quantity), total, mobile));
    }
    column->addWidget(lines);
}

QCoro::Task<> CashierPreviousReturnItem::share(std::shared_ptr<CashierReturnCubit> controller,
                                               CashierReturnInvoiceModel invoice) {
    PdfBuild build = [controller, invoice] {
        return CashierReturnInvoicePdfExporter::buildPdf(controller->branchForReturn(invoice),
                                                         invoice);
    };
    auto sharing = sharePdf(std::move(build), CashierReturnInvoicePdfExporter::fileNameFor(invoice),
                            kLogName, std::nullopt);
    co_await std::move(sharing);
}

QCoro::Task<> CashierPreviousReturnItem::download(std::shared_ptr<CashierReturnCubit> controller,
                                                  CashierReturnInvoiceModel invoice,
                                                  QPointer<CashierPreviousReturnItem> item) {
    PdfBuild build = [controller, invoice] {
        return CashierReturnInvoicePdfExporter::buildPdf(controller->branchForReturn(invoice),
                                                         invoice);
    };
    auto previewing =
        previewPdf(std::move(build), CashierReturnInvoicePdfExporter::fileNameFor(invoice),
                   QPointer<QWidget>(item.data()), kLogName, std::nullopt);
    co_await std::move(previewing);
}

// ---- CashierPreviousReturnsList ----

CashierPreviousReturnsList::CashierPreviousReturnsList(
    std::shared_ptr<CashierReturnCubit> controller, bool mobile, bool withTitle, QWidget* parent)
    : QWidget(parent) {
    auto* column = previousReturnsColumn(this);
    if (!addPreviousReturnsHead(column, controller->returnHistory().isEmpty(), t.noPreviousReturns,
                                withTitle))
        return;
    for (const CashierReturnInvoiceModel& invoice : controller->returnHistory()) {
        auto* item = new CashierPreviousReturnItem(controller, invoice, mobile);
        items_.append(item);
        column->addWidget(item);
    }
}
