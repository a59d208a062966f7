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
    return logFor(QStringLiteral("PurchasePreviousReturnItem"));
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

QString remainingText(double n) {
    return t.remainingQuantity + QStringLiteral(": ") + realText(n);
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
    remaining_ = styledLabel({}, TextStyles::regular14SubText());
    remaining_->setObjectName(QStringLiteral("remainingQuantity"));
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
    remaining_ = styledLabel({}, TextStyles::regular14SubText());
    remaining_->setObjectName(QStringLiteral("remainingQuantity"));
    alignToStart(remaining_);
    column->addWidget(remaining_);
    auto* priceRow = new QHBoxLayout;
    auto* price = new PriceWithMoneyLogo(
        PriceWithMoneyLogoParams{0, TextStyles::semiBold16Primary()});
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
        column->setContentsMargins(0, 0, 0, 0);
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
    for (const PurchaseItemDto& line : controller->returnItems()) {
        auto* card = new PurchaseReturnQuantityCard(controller, controller->keyOf(line), mobile);
        cards_.append(card);
        layout->addWidget(card);
    }
    if (auto* column = qobject_cast<QVBoxLayout*>(layout)) column->addStretch(1);
    setWidget(inner);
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
    print_ = action(QStringLiteral("assets/svg/printer_icon.svg"), t.print, true,
                    [weak, invoice, self] {
                        if (auto c = weak.lock())
                            detach(print(self, c, invoice),
                                   QStringLiteral("PurchasePreviousReturnItem.print"));
                    });
    share_ = action(QStringLiteral("assets/svg/share_icon.svg"), t.share, !mobile,
                    [weak, invoice] {
                        if (auto c = weak.lock())
                            detach(share(c, invoice),
                                   QStringLiteral("PurchasePreviousReturnItem.share"));
                    });
    download_ = action(QStringLiteral("assets/svg/send_down_icon.svg"), t.download, !mobile,
                       [weak, invoice, self] {
                           if (auto c = weak.lock())
                               detach(download(c, invoice, self),
                                      QStringLiteral("PurchasePreviousReturnItem.download"));
                       });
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
        qCWarning(log()).noquote() << QStringLiteral("Error printing return invoice: ") + e.what();
        setErrorMassage(QString::fromUtf8(e.what()));
    }
}

QCoro::Task<> PurchaseReturnActions::share(std::shared_ptr<PurchaseReturnCubit> controller,
                                           PurchaseReturnInvoicesModel invoice) {
    try {
        auto build = PurchaseReturnInvoicePdfExporter::buildPdf(controller->branch(), invoice,
                                                                controller->supplierName());
        const QByteArray bytes = co_await std::move(build);
        auto sharing = shareService();
        const QString name =
            PurchaseReturnInvoicePdfExporter::fileNameFor(invoice) + QStringLiteral(".pdf");
        co_await sharing->shareFile(name, bytes);
    } catch (const std::exception& e) {
        qCWarning(log()).noquote() << QStringLiteral("Error sharing return invoice: ") + e.what();
        setErrorMassage(QString::fromUtf8(e.what()));
    }
}

QCoro::Task<> PurchaseReturnActions::download(std::shared_ptr<PurchaseReturnCubit> controller,
                                              PurchaseReturnInvoicesModel invoice,
                                              QPointer<QWidget> card) {
    QByteArray bytes;
    try {
        auto build = PurchaseReturnInvoicePdfExporter::buildPdf(controller->branch(), invoice,
                                                                controller->supplierName());
        bytes = co_await std::move(build);
    } catch (const std::exception& e) {
        qCWarning(log()).noquote() << QStringLiteral("Error building return invoice: ") + e.what();
        setErrorMassage(QString::fromUtf8(e.what()));
        co_return;
    }
    if (!card) co_return;
    co_await PdfPreviewDialog::show(PurchaseReturnInvoicePdfExporter::fileNameFor(invoice), bytes,
                                    false, true);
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
    auto* number = new InvoiceNumberItem(invoice_.returnCode, TextStyles::semiBold16Primary(), 20);
    number->setObjectName(QStringLiteral("returnNumber"));
    auto* date =
        new InvoiceDateItem(formatDateTime(invoice_.createdAt), TextStyles::regular14SubText(), 18);
    if (mobile) {
        auto* top = new QHBoxLayout;
        top->addWidget(number);
        top->addStretch(1);
        top->addWidget(actions_);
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
    for (const PurchaseItemDto& line : invoice_.returnItems) {
        auto* card = new QFrame;
        styleCard(card, QStringLiteral("returnedLineCard"), AppColors::bg);
        if (!mobile) card->setFixedWidth(kReturnedLineWidth);
        auto* c = new QVBoxLayout(card);
        c->setContentsMargins(12, 10, 12, 10);
        c->setSpacing(6);
        c->addWidget(startLabel(purchaseLineName(line), TextStyles::semiBold14PrimaryDark()));
        c->addWidget(startLabel(t.returnQuantity + QStringLiteral(": ") +
                                    realText(finiteOr0(line.quantity.toDouble())),
                                TextStyles::regular14SubText()));
        auto* divider = new QFrame;
        divider->setObjectName(QStringLiteral("returnedLineDivider"));
        divider->setFixedHeight(1);
        divider->setStyleSheet(QStringLiteral("background:%1;").arg(cssColor(AppColors::borders)));
        c->addWidget(divider);
        auto* amount = new QHBoxLayout;
        amount->addWidget(styledLabel(t.returnedAmount + u':', TextStyles::medium14MainText()));
        amount->addStretch(1);
        amount->addWidget(new PriceWithMoneyLogo(PriceWithMoneyLogoParams{
            finiteOr0((line.quantity * line.purchasePrice).toDouble()),
            TextStyles::semiBold14Primary()}));
        c->addLayout(amount);
        flow->addWidget(card);
    }
    column->addWidget(lines);
}

// ---- PurchasePreviousReturnsList ----

PurchasePreviousReturnsList::PurchasePreviousReturnsList(
    std::shared_ptr<PurchaseReturnCubit> controller, bool mobile, bool withTitle, QWidget* parent)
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
    for (const PurchaseReturnInvoicesModel& invoice : controller->returnHistory()) {
        auto* item = new PurchasePreviousReturnItem(controller, invoice, mobile);
        items_.append(item);
        column->addWidget(item);
    }
}
