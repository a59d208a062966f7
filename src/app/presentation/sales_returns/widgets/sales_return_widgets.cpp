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
#include "app/presentation/sales_returns/controller/sales_return_cubit.h"
#include "app/printing/pdf/invoice_pdf_exporters.h"
#include "app/printing/ui/invoice_print_helper.h"
#include "helper/async.h"
#include "helper/dates.h"
#include "helper/logging.h"
#include "helper/text_forms.h"
#include "platform/pdf_printer.h"

namespace {

constexpr int kItemCardWidth = 290;
constexpr int kReturnedLineWidth = 280;

const QLoggingCategory& log() {
    return logFor(QStringLiteral("SalesPreviousReturnItem"));
}

void styleCard(QFrame* card, const QString& name, const QColor& background) {
    card->setObjectName(name);
    card->setStyleSheet(QStringLiteral("QFrame#%1{background:%2;border:1px solid %3;"
                                       "border-radius:12px;}")
                            .arg(name, cssColor(background), cssColor(AppColors::borders)));
}

QLabel* startLabel(const QString& text, const TextStyle& style) {
    QLabel* label = styledLabel(text, style);
    label->setWordWrap(true);
    alignToStart(label);
    return label;
}

// A rate or amount read from a stored row, kept defined whatever it holds.
double finite(const Num& n) {
    const double v = n.toDouble();
    return std::isfinite(v) ? v : 0.0;
}

// "Tax 15 %" (or "Tax 15%" unspaced): the line's rate by its whole part.
QLabel* taxChip(const SalesItemDto& line, bool spaced) {
    const double raw = std::clamp(finite(line.taxPercentage), -1000.0, 1000.0);
    const qint64 rate = static_cast<qint64>(std::trunc(raw));
    auto* chip = styledLabel(t.tax + u' ' + QString::number(rate) +
                                 (spaced ? QStringLiteral(" %") : QStringLiteral("%")),
                             TextStyles::medium12Primary());
    chip->setObjectName(QStringLiteral("taxChip"));
    chip->setStyleSheet(
        QStringLiteral("color:%1;background:%2;border-radius:10px;padding:2px 10px;")
            .arg(cssColor(AppColors::primary), cssColor(AppColors::primaryLight)));
    chip->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return chip;
}

// Whole quantities without decimals, others with two.
QString counterCardQuantity(double q) {
    q = std::max(0.0, q);
    return q == std::floor(q) ? QString::number(static_cast<qint64>(q), 10)
                              : QString::number(q, 'f', 2);
}

QString remainingText(const QString& quantity) {
    return t.remainingQuantity + QStringLiteral(": ") + quantity;
}

QWidget* amountLine(const QString& caption, QLabel** amount) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(styledLabel(caption + QStringLiteral(" :"), TextStyles::regular14SubText()));
    auto* price =
        new PriceWithMoneyLogo(PriceWithMoneyLogoParams{0, TextStyles::medium14MainText()});
    *amount = price->amountLabel();
    layout->addWidget(price);
    layout->addStretch(1);
    return row;
}

const SalesItemDto* lineOf(const SalesReturnCubit& c, const QString& key) {
    for (const SalesItemDto& line : c.returnItems())
        if (c.keyOf(line) == key) return &line;
    return nullptr;
}

QWidget* action(const QString& icon, const QString& label, bool withLabel,
                std::function<void()> onTap) {
    if (withLabel) {
        SecondaryButtonParams p;
        p.text = label;
        p.leadingIcon = icon;
        p.height = 36;
        p.width = 120;
        p.onTap = std::move(onTap);
        return new SecondaryButton(p);
    }
    CustomIconParams p;
    p.iconPath = icon;
    p.iconColor = AppColors::primary;
    p.size = 22;
    p.onTap = std::move(onTap);
    auto* w = new CustomIcon(p);
    w->setToolTip(label);
    return w;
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
    remaining_ = styledLabel({}, TextStyles::regular14SubText());
    remaining_->setObjectName(QStringLiteral("remainingQuantity"));
    row->addWidget(remaining_);
    row->addStretch(1);
    row->addWidget(taxChip(line_, true));
    column->addLayout(row);
    connect(controller_.get(), &Cubit::changed, this, &SalesReturnableItemCard::refresh);
    refresh();
}

void SalesReturnableItemCard::refresh() {
    remaining_->setText(remainingText(salesReturnQuantityText(controller_->remainingOrSold(line_))));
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
    remaining_ = styledLabel({}, TextStyles::regular14SubText());
    remaining_->setObjectName(QStringLiteral("remainingQuantity"));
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

    auto* summary = new QFrame;
    summary->setObjectName(QStringLiteral("returnSummary"));
    summary->setStyleSheet(QStringLiteral("QFrame#returnSummary{background:%1;border-radius:8px;}")
                               .arg(cssColor(AppColors::bg)));
    auto* sums = new QVBoxLayout(summary);
    sums->setContentsMargins(10, 8, 10, 8);
    sums->setSpacing(4);
    sums->addWidget(amountLine(t.subAmount, &subAmount_));
    sums->addWidget(amountLine(t.tax, &tax_));
    subAmount_->setObjectName(QStringLiteral("subAmount"));
    tax_->setObjectName(QStringLiteral("lineTax"));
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
    setObjectName(QStringLiteral("returnItemsList"));
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    auto* inner = new QWidget;
    inner->setAutoFillBackground(false);
    QLayout* layout;
    if (mobile) {
        auto* column = new QVBoxLayout(inner);
        column->setContentsMargins(16, 12, 16, 12);
        column->setSpacing(12);
        layout = column;
    } else {
        // The margins sit on a plain column around the flow: the flow places
        // its items from the reading edge without them.
        auto* column = new QVBoxLayout(inner);
        column->setContentsMargins(24, 16, 24, 16);
        auto* holder = new QWidget;
        auto* flow = new FlowLayout(holder, 16);
        flow->setContentsMargins(0, 0, 0, 0);
        column->addWidget(holder);
        column->addStretch(1);
        layout = flow;
    }
    for (const SalesItemDto& line : controller->returnItems()) {
        auto* card = new SalesReturnQuantityCard(controller, controller->keyOf(line), mobile);
        cards_.append(card);
        layout->addWidget(card);
    }
    if (auto* column = qobject_cast<QVBoxLayout*>(layout)) column->addStretch(1);
    setWidget(inner);
}

// ---- SalesReturnActions ----

SalesReturnActions::SalesReturnActions(std::shared_ptr<SalesReturnCubit> controller,
                                       SalesReturnInvoicesModel invoice, bool mobile,
                                       QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("returnActions"));
    std::weak_ptr<SalesReturnCubit> weak = controller;
    QPointer<QWidget> self(this);
    print_ = action(QStringLiteral("assets/svg/printer_icon.svg"), t.print, true,
                    [weak, invoice, self] {
                        if (auto c = weak.lock())
                            detach(print(c, invoice, self),
                                   QStringLiteral("SalesPreviousReturnItem.print"));
                    });
    share_ = action(QStringLiteral("assets/svg/share_icon.svg"), t.share, !mobile,
                    [weak, invoice] {
                        if (auto c = weak.lock())
                            detach(share(c, invoice),
                                   QStringLiteral("SalesPreviousReturnItem.share"));
                    });
    download_ = action(QStringLiteral("assets/svg/send_down_icon.svg"), t.download, !mobile,
                       [weak, invoice, self] {
                           if (auto c = weak.lock())
                               detach(download(c, invoice, self),
                                      QStringLiteral("SalesPreviousReturnItem.download"));
                       });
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
        qCWarning(log()).noquote() << QStringLiteral("Error printing return invoice: ") + e.what();
        setErrorMassage(t.main.somethingErrorTryAgain);
    }
}

QCoro::Task<> SalesReturnActions::share(std::shared_ptr<SalesReturnCubit> controller,
                                        SalesReturnInvoicesModel invoice) {
    try {
        auto build = SalesReturnInvoicePdfExporter::buildPdf(controller->branch(),
                                                             controller->customerName(), invoice);
        const QByteArray bytes = co_await std::move(build);
        auto sharing = shareService();
        const QString name =
            SalesReturnInvoicePdfExporter::fileNameFor(invoice) + QStringLiteral(".pdf");
        co_await sharing->shareFile(name, bytes);
    } catch (const std::exception& e) {
        qCWarning(log()).noquote() << QStringLiteral("Error sharing return invoice: ") + e.what();
        setErrorMassage(t.main.somethingErrorTryAgain);
    }
}

QCoro::Task<> SalesReturnActions::download(std::shared_ptr<SalesReturnCubit> controller,
                                           SalesReturnInvoicesModel invoice,
                                           QPointer<QWidget> item) {
    QByteArray bytes;
    try {
        auto build = SalesReturnInvoicePdfExporter::buildPdf(controller->branch(),
                                                             controller->customerName(), invoice);
        bytes = co_await std::move(build);
    } catch (const std::exception& e) {
        qCWarning(log()).noquote() << QStringLiteral("Error building return invoice: ") + e.what();
        setErrorMassage(t.main.somethingErrorTryAgain);
        co_return;
    }
    if (!item) co_return;
    co_await PdfPreviewDialog::show(SalesReturnInvoicePdfExporter::fileNameFor(invoice), bytes,
                                    false, true);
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
    auto* number =
        new InvoiceNumberItem(invoice_.displayCode(), TextStyles::semiBold16Primary(), 20);
    number->setObjectName(QStringLiteral("returnNumber"));
    auto* date =
        new InvoiceDateItem(formatDateTime(invoice_.createdAt), TextStyles::regular14SubText(), 18);
    auto* top = new QHBoxLayout;
    if (mobile) {
        top->addWidget(number);
        top->addStretch(1);
        top->addWidget(actions_);
        column->addLayout(top);
        auto* dateRow = new QHBoxLayout;
        dateRow->addWidget(date);
        dateRow->addStretch(1);
        column->addLayout(dateRow);
    } else {
        top->setSpacing(24);
        top->addWidget(number);
        top->addWidget(date);
        top->addStretch(1);
        top->addWidget(actions_);
        column->addLayout(top);
    }

    auto* lines = new QWidget;
    QLayout* flow;
    if (mobile)
        flow = new QVBoxLayout(lines);
    else
        flow = new FlowLayout(lines, 16);
    flow->setSpacing(mobile ? 8 : 16);
    flow->setContentsMargins(0, 0, 0, 0);
    for (const SalesItemDto& line : invoice_.returnItems) {
        auto* card = new QFrame;
        styleCard(card, QStringLiteral("returnedLineCard"), AppColors::bg);
        if (!mobile) card->setFixedWidth(kReturnedLineWidth);
        auto* c = new QVBoxLayout(card);
        c->setContentsMargins(12, 10, 12, 10);
        c->setSpacing(6);
        c->addWidget(startLabel(salesLineName(line), TextStyles::semiBold14PrimaryDark()));
        auto* quantity = startLabel(t.returnQuantity + QStringLiteral(": ") +
                                        salesReturnQuantityText(finite(line.quantity)),
                                    TextStyles::regular14SubText());
        quantity->setObjectName(QStringLiteral("returnedQuantity"));
        c->addWidget(quantity);
        auto* divider = new QFrame;
        divider->setObjectName(QStringLiteral("returnedLineDivider"));
        divider->setFixedHeight(1);
        divider->setStyleSheet(QStringLiteral("background:%1;").arg(cssColor(AppColors::borders)));
        c->addWidget(divider);
        auto* amount = new QHBoxLayout;
        amount->addWidget(styledLabel(t.returnedAmount + u':', TextStyles::medium14MainText()));
        amount->addStretch(1);
        amount->addWidget(new PriceWithMoneyLogo(
            PriceWithMoneyLogoParams{finite(line.total()), TextStyles::semiBold14Primary()}));
        c->addLayout(amount);
        flow->addWidget(card);
    }
    column->addWidget(lines);
}

// ---- SalesPreviousReturnsList ----

SalesPreviousReturnsList::SalesPreviousReturnsList(std::shared_ptr<SalesReturnCubit> controller,
                                                   bool mobile, bool withTitle, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("previousReturnsList"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    if (controller->returnHistory().isEmpty()) {
        auto* none = styledLabel(controller->historyFailed() ? t.failedToLoadReturnInvoices
                                                             : t.noPreviousReturns,
                                 TextStyles::medium16SubText());
        none->setObjectName(QStringLiteral("noPreviousReturns"));
        none->setAlignment(Qt::AlignCenter);
        column->addWidget(none);
        return;
    }
    if (withTitle) {
        auto* title = startLabel(t.previousReturnsForInvoice, TextStyles::semiBold18PrimaryDark());
        title->setObjectName(QStringLiteral("previousReturnsTitle"));
        column->addWidget(title);
    }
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
