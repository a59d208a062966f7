/*
 * Shows the label counts of a purchase invoice and prints the labels. The constructor builds the
 * rows from the model's invoice, and buildRow() appends one entry to counters_ for each, so that
 * row, counter and invoice line share an index. A changed counter writes its count into model_,
 * the one place the print reads counts from. onPrint() starts print(), which checks the counts,
 * builds the labels, waits for the print service and then closes the dialog. While that runs,
 * printing_ refuses a second print.
 */
#include "app/presentation/purchase_invoices/dialogs/purchase_barcode_print_dialog.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/core/i18n/locale_settings.h"
#include "app/core/theme/app_colors.h"
#include "app/core/theme/text_styles.h"
#include "app/core/utils/toasts.h"
#include "app/core/widgets/buttons/primary_button.h"
#include "app/core/widgets/dialog_host.h"
#include "app/core/widgets/dialogs/kit_dialogs.h"
#include "app/core/widgets/kit_style.h"
#include "app/printing/pdf/barcode_labels.h"
#include "app/repository/config_repository.h"
#include "helper/async.h"
#include "helper/logging.h"

namespace {

constexpr int kListMaxHeight = 420;

const QLoggingCategory& barcodePrintLog() {
    return logFor(QStringLiteral("PurchaseBarcodePrintDialog"));
}

// 60 % of the window, but on a phone all of it but a margin (up to 360 px),
// so that a row's name and its counter still fit side by side.
double dialogWidthShare() {
    // The phone rule wins on windows narrower than 600 px: at 400 px it gives 360 / 400 = 0.9, at
    // 1000 px only 0.36, so 0.6 stays. Without a host or with a width of zero there is nothing to
    // divide by, and 0.6 is used.
    const DialogHost* host = DialogHost::instance();
    const QWidget* window = host ? host->parentWidget() : nullptr;
    if (!window || window->width() <= 0) return 0.6;
    const double w = window->width();
    return std::max(0.6, std::min(w - 32, 360.0) / w);
}

// Empty when reading the remote settings throws, so that the labels are still built, only without
// a currency.
QString tenantCurrency() {
    try {
        return remoteSetting().currency;
    } catch (const std::exception&) {
        return {};
    }
}

}  // namespace

void PurchaseBarcodePrintDialog::show(QWidget* context, PurchaseInvoiceModel invoice) {
    detach(showAndWait(context, std::move(invoice)),
           QStringLiteral("PurchaseBarcodePrintDialog.show"));
}

QCoro::Task<> PurchaseBarcodePrintDialog::showAndWait(QWidget* context,
                                                      PurchaseInvoiceModel invoice) {
    Q_UNUSED(context);
    auto* content = new PurchaseBarcodePrintDialogState(std::move(invoice));
    co_await customDialog(content, dialogWidthShare());
}

PurchaseBarcodePrintDialogState::PurchaseBarcodePrintDialogState(PurchaseInvoiceModel invoice,
                                                                 QWidget* parent)
    : QWidget(parent), model_(std::move(invoice)) {
    setObjectName(QStringLiteral("purchaseBarcodePrintDialog"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(12);
    auto* title = styledLabel(t.purchaseBarcodePrintTitle, TextStyles::semiBold18PrimaryDark());
    title->setAlignment(Qt::AlignCenter);
    title->setWordWrap(true);
    column->addWidget(title);
    auto* hint = styledLabel(t.purchaseBarcodePrintDesc, TextStyles::regular14SubText());
    hint->setAlignment(Qt::AlignCenter);
    hint->setWordWrap(true);
    column->addWidget(hint);

    auto* inner = new QWidget;
    auto* list = new QVBoxLayout(inner);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(8);
    // Lines without a barcode get a row too. Skipping one here would shift rows_ and counters_
    // against the invoice's items.
    for (const PurchaseItemDto& line : model_.invoice().items) {
        QWidget* row = buildRow(line);
        rows_.append(row);
        list->addWidget(row);
    }
    list->addStretch(1);
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("labelRows"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setWidget(inner);
    scroll->setMaximumHeight(kListMaxHeight);
    // A short list takes its full height without scrolling, a long one stops at the maximum: a
    // content height of 150 gives a minimum of 150, one of 900 gives 420.
    scroll->setMinimumHeight(std::min(kListMaxHeight, inner->sizeHint().height()));
    column->addWidget(scroll);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    QPointer<PurchaseBarcodePrintDialogState> self(this);
    SecondaryButtonParams cancel;
    cancel.text = t.cancel;
    // Cancel does not look at printing_, so the dialog can close while a print is still running;
    // print() therefore tests its pointer again after the wait.
    cancel.onTap = [self] {
        if (self) popDialog(self.data());
    };
    cancel_ = new SecondaryButton(cancel);
    PrimaryButtonParams print;
    print.text = t.print;
    print.onTap = [self] {
        if (self) self->onPrint();
    };
    print_ = new PrimaryButton(print);
    buttons->addWidget(cancel_, 1);
    buttons->addWidget(print_, 1);
    column->addLayout(buttons);
}

QWidget* PurchaseBarcodePrintDialogState::buildRow(const PurchaseItemDto& line) {
    auto* row = new QFrame;
    row->setObjectName(QStringLiteral("labelRow"));
    row->setStyleSheet(QStringLiteral("QFrame#labelRow{background:%1;border-radius:10px;}")
                           .arg(cssColor(AppColors::bg)));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(12, 8, 12, 8);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto* name = styledLabel(PurchaseBarcodePrintModel::rowName(line),
                             TextStyles::semiBold14PrimaryDark());
    name->setWordWrap(true);
    alignToStart(name);
    texts->addWidget(name);
    const bool withBarcode = PurchaseBarcodePrintModel::hasBarcode(line);
    auto* barcode = styledLabel(withBarcode ? t.barcode + QStringLiteral(": ") + line.product.barcode
                                            : t.barcodeIsNotRegistered,
                                TextStyles::regular14SubText());
    barcode->setObjectName(QStringLiteral("labelRowBarcode"));
    barcode->setWordWrap(true);
    alignToStart(barcode);
    texts->addWidget(barcode);
    layout->addLayout(texts, 1);
    if (!withBarcode) {
        // Dimmed: it yields no label.
        auto* dim = new QGraphicsOpacityEffect(row);
        dim->setOpacity(0.5);
        row->setGraphicsEffect(dim);
        row->setProperty("dimmed", true);
        // The null holds this row's place, since the counter callback below looks up items by the
        // position in counters_.
        counters_.append(nullptr);
        return row;
    }
    UpdateCounterParams params;
    params.minValue = 0;
    params.maxValue = PurchaseBarcodePrintModel::kMaxCount;
    const QString key = line.id();
    params.initialValue = Num(model_.count(key));
    QPointer<PurchaseBarcodePrintDialogState> self(this);
    params.onChanged = [self, key](Num value) {
        if (!self) return;
        // The model rounds and clamps what was entered, so the stored count can differ from value:
        // 2.5 is kept as 3. The loop below therefore compares with the stored count and not with
        // value.
        self->model_.setCount(key, value);
        // Rows of one key share their count.
        for (int i = 0; i < self->counters_.size(); ++i) {
            UpdateCounter* c = self->counters_[i];
            if (c && self->model_.invoice().items[i].id() == key &&
                c->value() != Num(self->model_.count(key))) {
                UpdateCounterParams p;
                p.minValue = 0;
                p.maxValue = PurchaseBarcodePrintModel::kMaxCount;
                p.initialValue = Num(self->model_.count(key));
                c->setParams(p);
            }
        }
    };
    auto* counter = new UpdateCounter(params);
    counter->setObjectName(QStringLiteral("labelCounter"));
    counters_.append(counter);
    layout->addWidget(counter);
    return row;
}

void PurchaseBarcodePrintDialogState::setPrinting(bool printing) {
    // The flag and the button's busy look change only here, which keeps them in step.
    printing_ = printing;
    print_->setLoading(printing);
}

void PurchaseBarcodePrintDialogState::onPrint() {
    // The busy button itself answers a tap with the wait warning.
    if (printing_) return;
    detach(print(QPointer<PurchaseBarcodePrintDialogState>(this)),
           QStringLiteral("PurchaseBarcodePrintDialog.print"));
}

// Static with a guarded pointer, because the dialog may be destroyed while the print is awaited
// and a plain this would then dangle. The busy test is repeated for callers that do not come
// through onPrint().
QCoro::Task<> PurchaseBarcodePrintDialogState::print(QPointer<PurchaseBarcodePrintDialogState> self) {
    if (!self || self->printing_) co_return;
    // The checks run before the busy state is set, so their early returns have nothing to undo.
    const PurchaseBarcodePrintModel::Verdict verdict = self->model_.check();
    if (verdict.check == PurchaseBarcodePrintModel::Check::noBarcodeLines) {
        setWarningMassage(t.noBarcodeProductsInInvoice);
        co_return;
    }
    if (verdict.check == PurchaseBarcodePrintModel::Check::nothingToPrint) {
        setWarningMassage(t.labelPdfInvalidCount);
        co_return;
    }
    // Skipped lines only warn; the print goes on with the rest. With three lines, one of them
    // without a barcode, the message counts 1 and the other two are printed.
    if (verdict.skipped > 0)
        setWarningMassage(PurchaseBarcodePrintModel::skippedMessage(verdict.skipped));
    // Set before the first wait, so that a tap arriving during the print already finds printing_
    // true.
    self->setPrinting(true);
    try {
        const PurchaseBarcodeLabelsResult labels =
            self->model_.labels(tenantCurrency(), localSettingOrDefault());
        if (labels.isEmpty()) {
            setWarningMassage(t.noBarcodeProductsInInvoice);
            if (self) self->setPrinting(false);
            co_return;
        }
        // The job name and the labels are taken from the model before the wait and live in the
        // coroutine, so printing does not need the dialog to stay open.
        const QString job = self->model_.jobName();
        auto service = BarcodeLabelPrintService::sharedInstance();
        co_await service->printLabelPages(job, labels.pages);
    } catch (const std::exception& e) {
        qCWarning(barcodePrintLog()).noquote() << QStringLiteral("Error printing labels: ") + e.what();
        // The button is released before the error goes on to whoever runs the task, so an open
        // dialog can try again with its counts kept.
        if (self) self->setPrinting(false);
        throw;
    }
    // A dialog closed during the print has nothing left to pop. The pointer is tested once more
    // after popDialog(), as closing may already have destroyed the widget.
    if (!self) co_return;
    popDialog(self.data());
    if (self) self->setPrinting(false);
}
