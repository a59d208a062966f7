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
#include "app/printing/pdf/invoice_pdf_exporters.h"
#include "helper/async.h"
#include "helper/dates.h"
#include "helper/logging.h"
#include "helper/text_forms.h"
#include "platform/pdf_printer.h"

namespace {

constexpr int kItemCardWidth = 290;
constexpr int kReturnedLineWidth = 280;

const QLoggingCategory& log() {
    return logFor(QStringLiteral("CashierPreviousReturnItem"));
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

QString remainingText(qint64 n) {
    return t.remainingQuantity + QStringLiteral(": ") + QString::number(n);
}

// Amount label and currency mark side by side; the label is handed back so
// its amount can change in place.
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

const CashierCartItem* lineOf(const CashierReturnCubit& c, const QString& key) {
    for (const CashierCartItem& line : c.returnItems())
        if (returnLineKey(line) == key) return &line;
    return nullptr;
}

QWidget* action(const QString& icon, const QString& label, bool withLabel,
                std::function<void()> onTap, const QString& name) {
    QWidget* w;
    if (withLabel) {
        SecondaryButtonParams p;
        p.text = label;
        p.leadingIcon = icon;
        p.height = 36;
        p.width = 120;
        p.onTap = std::move(onTap);
        w = new SecondaryButton(p);
    } else {
        CustomIconParams p;
        p.iconPath = icon;
        p.iconColor = AppColors::primary;
        p.size = 22;
        p.onTap = std::move(onTap);
        auto* icon = new CustomIcon(p);
        icon->setToolTip(label);
        w = icon;
    }
    // The object name stays the kit's own: its style rules select on it.
    Q_UNUSED(name);
    return w;
}

}  // namespace

QLabel* cashierReturnTaxChip(const CashierCartItem& line, bool spaced) {
    // The rate comes from downloaded data: keep the text defined whatever it holds.
    const double raw = line.product.tax.toDouble();
    const qint64 rate = std::isfinite(raw) ? std::llround(std::clamp(raw, -1000.0, 1000.0)) : 0;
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
    remaining_ = styledLabel({}, TextStyles::regular14SubText());
    remaining_->setObjectName(QStringLiteral("remainingQuantity"));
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
    remaining_ = styledLabel({}, TextStyles::regular14SubText());
    remaining_->setObjectName(QStringLiteral("remainingQuantity"));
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
    for (const CashierCartItem& line : controller->returnItems()) {
        auto* card = new CashierReturnQuantityCard(controller, returnLineKey(line), mobile);
        cards_.append(card);
        layout->addWidget(card);
    }
    if (auto* column = qobject_cast<QVBoxLayout*>(layout)) column->addStretch(1);
    setWidget(inner);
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
    print_ = action(
        QStringLiteral("assets/svg/printer_icon.svg"), t.print, !mobile,
        [weak, shown] {
            if (auto c = weak.lock())
                detach(keepingAlive(c, c->printReturnInvoice(shown)),
                       QStringLiteral("CashierPreviousReturnItem.print"));
        },
        QStringLiteral("returnPrint"));
    share_ = action(
        QStringLiteral("assets/svg/share_icon.svg"), t.share, !mobile,
        [weak, shown] {
            if (auto c = weak.lock())
                detach(share(c, shown), QStringLiteral("CashierPreviousReturnItem.share"));
        },
        QStringLiteral("returnShare"));
    download_ = action(
        QStringLiteral("assets/svg/send_down_icon.svg"), t.download, !mobile,
        [weak, shown, self] {
            if (auto c = weak.lock())
                detach(download(c, shown, self),
                       QStringLiteral("CashierPreviousReturnItem.download"));
        },
        QStringLiteral("returnDownload"));

    auto* number =
        new InvoiceNumberItem(invoice_.displayCode(), TextStyles::semiBold16Primary(), 20);
    number->setObjectName(QStringLiteral("returnNumber"));
    auto* date =
        new InvoiceDateItem(formatDateTime(invoice_.createdAt), TextStyles::regular14SubText(), 18);
    auto* actions = new QHBoxLayout;
    actions->setSpacing(8);
    for (QWidget* w : {print_, share_, download_}) actions->addWidget(w);
    if (mobile) {
        auto* top = new QHBoxLayout;
        top->addWidget(number);
        top->addStretch(1);
        top->addLayout(actions);
        column->addLayout(top);
        auto* dateRow = new QHBoxLayout;
        dateRow->addWidget(date);
        dateRow->addStretch(1);
        column->addLayout(dateRow);
    } else {
        auto* top = new QHBoxLayout;
        top->setSpacing(24);
        top->addWidget(number);
        top->addWidget(date);
        top->addStretch(1);
        top->addLayout(actions);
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
    for (const CashierCartItem& line : invoice_.returnItems) {
        auto* card = new QFrame;
        styleCard(card, QStringLiteral("returnedLineCard"), AppColors::bg);
        if (!mobile) card->setFixedWidth(kReturnedLineWidth);
        auto* c = new QVBoxLayout(card);
        c->setContentsMargins(12, 10, 12, 10);
        c->setSpacing(6);
        c->addWidget(startLabel(line.name(), TextStyles::semiBold14PrimaryDark()));
        c->addWidget(
            startLabel(t.returnQuantity + QStringLiteral(": ") + QString::number(line.quantity),
                       TextStyles::regular14SubText()));
        auto* divider = new QFrame;
        divider->setObjectName(QStringLiteral("returnedLineDivider"));
        divider->setFixedHeight(1);
        divider->setStyleSheet(QStringLiteral("background:%1;").arg(cssColor(AppColors::borders)));
        c->addWidget(divider);
        double total = 0;
        try {
            total = line.total();
        } catch (const std::exception&) {
        }
        auto* amount = new QHBoxLayout;
        amount->addWidget(styledLabel(t.returnedAmount + u':', TextStyles::medium14MainText()));
        amount->addStretch(1);
        amount->addWidget(new PriceWithMoneyLogo(
            PriceWithMoneyLogoParams{total, TextStyles::semiBold14Primary()}));
        c->addLayout(amount);
        flow->addWidget(card);
    }
    column->addWidget(lines);
}

QCoro::Task<> CashierPreviousReturnItem::share(std::shared_ptr<CashierReturnCubit> controller,
                                               CashierReturnInvoiceModel invoice) {
    try {
        auto build = CashierReturnInvoicePdfExporter::buildPdf(controller->branchForReturn(invoice),
                                                               invoice);
        const QByteArray bytes = co_await std::move(build);
        auto sharing = shareService();
        const QString name =
            CashierReturnInvoicePdfExporter::fileNameFor(invoice) + QStringLiteral(".pdf");
        co_await sharing->shareFile(name, bytes);
    } catch (const std::exception& e) {
        qCWarning(log()).noquote() << QStringLiteral("Error sharing return invoice: ") + e.what();
        setErrorMassage(QString::fromUtf8(e.what()));
    }
}

QCoro::Task<> CashierPreviousReturnItem::download(std::shared_ptr<CashierReturnCubit> controller,
                                                  CashierReturnInvoiceModel invoice,
                                                  QPointer<CashierPreviousReturnItem> item) {
    QByteArray bytes;
    try {
        auto build = CashierReturnInvoicePdfExporter::buildPdf(controller->branchForReturn(invoice),
                                                               invoice);
        bytes = co_await std::move(build);
    } catch (const std::exception& e) {
        qCWarning(log()).noquote() << QStringLiteral("Error building return invoice: ") + e.what();
        setErrorMassage(QString::fromUtf8(e.what()));
        co_return;
    }
    if (!item) co_return;
    co_await PdfPreviewDialog::show(CashierReturnInvoicePdfExporter::fileNameFor(invoice), bytes,
                                    false, true);
}

// ---- CashierPreviousReturnsList ----

CashierPreviousReturnsList::CashierPreviousReturnsList(
    std::shared_ptr<CashierReturnCubit> controller, bool mobile, bool withTitle, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("previousReturnsList"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    if (controller->returnHistory().isEmpty()) {
        auto* none = styledLabel(t.noPreviousReturns, TextStyles::medium16SubText());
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
    for (const CashierReturnInvoiceModel& invoice : controller->returnHistory()) {
        auto* item = new CashierPreviousReturnItem(controller, invoice, mobile);
        items_.append(item);
        column->addWidget(item);
    }
}
