#include "app/presentation/settings/dialogs/barcode_printer_settings_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QPointer>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

#include "app/core/i18n/locale_settings.h"
#include "app/core/theme/app_colors.h"
#include "app/core/theme/text_styles.h"
#include "app/core/utils/text_controller.h"
#include "app/core/utils/toasts.h"
#include "app/core/widgets/buttons/primary_button.h"
#include "app/core/widgets/dialog_host.h"
#include "app/core/widgets/dialogs/kit_dialogs.h"
#include "app/core/widgets/dialogs/pdf_preview_dialog.h"
#include "app/core/widgets/kit_style.h"
#include "app/core/widgets/svg_icon.h"
#include "app/core/widgets/text_fields/custom_text_form_field.h"
#include "app/printing/pdf/barcode_labels.h"
#include "app/repository/config_repository.h"
#include "app/service_registry.h"
#include "helper/async.h"
#include "helper/dates.h"
#include "helper/layout_tests.h"

namespace {

const QString kSource = QStringLiteral("BarcodePrinterSettingsDialog");

std::optional<double> parseNumber(const QString& text) {
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v)) return std::nullopt;
    return v;
}

// Only 0 to 9 and ".", Arabic-Indic digits turned into ASCII first.
std::pair<QString, int> decimalOnly(const QString& text, int cursor) {
    const QString ascii = toAsciiDigits(text);
    QString out;
    int newCursor = 0;
    for (int i = 0; i < ascii.size(); ++i) {
        const QChar c = ascii[i];
        if (!(c == u'.' || (c >= u'0' && c <= u'9'))) continue;
        out += c;
        if (i < cursor) ++newCursor;
    }
    return {out, newCursor};
}

QCoro::Task<> writeSettings(LabelPdfTestSettings settings) {
    LocalSettingModel::Changes c;
    c.labelPdfTestSettings = std::move(settings);
    try {
        co_await ::find<ConfigRepository>()->updateSetting(std::move(c));
    } catch (const std::exception&) {
        // A failed write shows nothing here.
    }
}

QCoro::Task<> present(QPointer<BarcodePrinterSettingsDialog> dialog) {
    co_await customDialog(dialog.data(), 0.55);
    // The close hook: Cancel, a tap outside, or before a preview or print.
    if (dialog) dialog->finalSave();
}

QCoro::Task<> scan(QPointer<BarcodePrinterSettingsDialog> dialog) {
    QList<DiscoveredPrinterRow> rows;
    try {
        rows = co_await scanConnectedUsbPrinters();
    } catch (const std::exception&) {
        rows.clear();
    }
    if (dialog) dialog->scanDone(std::move(rows));
}

// The sample PDF, or none after the error toast.
QCoro::Task<std::optional<QByteArray>> buildPdf(LabelPdfTestSettings settings,
                                                QPointer<BarcodePrinterSettingsDialog> dialog) {
    co_await writeSettings(settings);
    if (dialog) dialog->setBusy(true);
    std::optional<QByteArray> pdf;
    QString error;
    try {
        pdf = co_await generateLabelPdf(settings);
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
    }
    if (dialog) dialog->setBusy(false);
    if (!pdf) {
        QString text = t.labelPdfGenerateFailed;
        setErrorMassage(text.replace(QStringLiteral("@error"), error));
    }
    co_return pdf;
}

QCoro::Task<> previewTask(LabelPdfTestSettings settings,
                          QPointer<BarcodePrinterSettingsDialog> dialog) {
    const std::optional<QByteArray> pdf = co_await buildPdf(settings, dialog);
    if (!pdf || !dialog) co_return;
    dialog->finalSave();
    popDialog(dialog.data());
    co_await PdfPreviewDialog::show(QStringLiteral("label_test"), *pdf, true, true);
}

QCoro::Task<> printTask(LabelPdfTestSettings settings,
                        QPointer<BarcodePrinterSettingsDialog> dialog) {
    const std::optional<QByteArray> pdf = co_await buildPdf(settings, dialog);
    if (!pdf || !dialog) co_return;
    dialog->finalSave();
    popDialog(dialog.data());
    const QString job = labelTestJobName(settings);
    co_await BarcodeLabelPrintService::sharedInstance()->printPdfBytes(job, *pdf, settings);
}

}  // namespace

QString _fmt(double value) {
    if (std::isfinite(value) && value == std::floor(value) && std::abs(value) < 1e15)
        return QString::number(qint64(value));
    return QString::number(value, 'g', 15);
}

PrinterDiscoveryTile::PrinterDiscoveryTile(QString title, QString detail, bool selected,
                                           std::function<void()> onTap, QWidget* parent)
    : QFrame(parent), title_(std::move(title)), selected_(selected), onTap_(std::move(onTap)) {
    setObjectName(QStringLiteral("printerDiscoveryTile"));
    setMinimumHeight(56);
    setCursor(Qt::PointingHandCursor);
    setStyleSheet(
        selected_ ? QStringLiteral("#printerDiscoveryTile{background:%1;border:2px solid %2;"
                                   "border-radius:12px;}")
                        .arg(AppColors::primaryLight.name(), AppColors::primary.name())
                  : QStringLiteral("#printerDiscoveryTile{background:#ffffff;border:1px solid %1;"
                                   "border-radius:12px;}")
                        .arg(AppColors::borders.name()));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(12);
    auto* iconBox = new QFrame;
    iconBox->setFixedSize(32, 32);
    iconBox->setStyleSheet(
        QStringLiteral("background:%1;border-radius:8px;border:none;").arg(AppColors::primaryLight.name()));
    auto* il = new QVBoxLayout(iconBox);
    il->setContentsMargins(6, 6, 6, 6);
    il->addWidget(new SvgLabel(QStringLiteral("assets/svg/printer_icon.svg"), {20, 20},
                               AppColors::primary));
    row->addWidget(iconBox);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* name = styledLabel(title_, TextStyles::medium14MainText());
    name->setStyleSheet(name->styleSheet() + QStringLiteral("border:none;background:transparent;"));
    name->setMinimumWidth(1);
    name->setText(name->fontMetrics().elidedText(title_, Qt::ElideRight, 400));
    texts->addWidget(name);
    if (!detail.isEmpty()) {
        auto* d = styledLabel(detail, TextStyles::regular14SubText());
        d->setStyleSheet(d->styleSheet() + QStringLiteral("border:none;background:transparent;"));
        d->setMinimumWidth(1);
        texts->addWidget(d);
    }
    row->addLayout(texts, 1);
    if (selected_) {
        auto* check = new SvgLabel(QStringLiteral("assets/svg/check_circle.svg"), {22, 22},
                                   AppColors::primary);
        check->setObjectName(QStringLiteral("printerTileCheck"));
        row->addWidget(check);
    }
}

void PrinterDiscoveryTile::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && onTap_)
        onTap_();
    QFrame::mouseReleaseEvent(e);
}

BarcodePrinterSettingsDialog::BarcodePrinterSettingsDialog(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("barcodePrinterSettingsDialog"));
    const LabelPdfTestSettings s =
        ::find<ConfigRepository>()->localInstance().localeSettings.value_or(LocalSettingModel{})
            .labelPdfTestSettings;
    printerName_ = s.usbPrinterName;
    vendorId_ = s.usbVendorId;
    productId_ = s.usbProductId;
    saveTimer_ = new QTimer(this);
    saveTimer_->setSingleShot(true);
    saveTimer_->setInterval(400);
    connect(saveTimer_, &QTimer::timeout, this, [this] { _saveSettings(); });

    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(24, 24, 24, 24);
    col->setSpacing(14);
    auto* title = styledLabel(t.labelPdfPrinterSettings, TextStyles::semiBold18Primary());
    title->setAlignment(Qt::AlignCenter);
    col->addWidget(title);
    auto* desc = styledLabel(t.labelPdfTestDesc, TextStyles::regular14SubText());
    desc->setAlignment(Qt::AlignCenter);
    desc->setWordWrap(true);
    col->addWidget(desc);

    const double values[6] = {s.widthMm,        s.heightMm,       s.marginTopMm,
                              s.marginBottomMm, s.marginLeftMm, s.marginRightMm};
    const QString labels[6] = {t.labelPdfWidthMm,    t.labelPdfHeightMm,  t.labelPdfMarginTop,
                               t.labelPdfMarginBottom, t.labelPdfMarginLeft, t.labelPdfMarginRight};
    for (int i = 0; i < 6; ++i) {
        auto* c = new TextController(_fmt(values[i]), this);
        controllers_ << c;
        CustomTextFormFieldParams p;
        p.label = labels[i];
        p.controller = c;
        p.keyboardType = Qt::ImhFormattedNumbersOnly;
        p.inputFormatters = {decimalOnly};
        p.onChanged = [this](const QString&) { _scheduleSave(); };
        auto* f = new CustomTextFormField(p);
        f->setProperty("labelField", i);
        fields_ << f;
    }
    auto pair = [](QWidget* a, QWidget* b) {
        auto* w = new QWidget;
        auto* r = new QHBoxLayout(w);
        r->setContentsMargins(0, 0, 0, 0);
        r->setSpacing(12);
        r->addWidget(a, 1);
        r->addWidget(b, 1);
        return w;
    };
    col->addWidget(pair(fields_[0], fields_[1]));
    col->addWidget(styledLabel(t.labelPdfMarginsMm, TextStyles::medium14MainText()));
    col->addWidget(pair(fields_[2], fields_[3]));
    col->addWidget(pair(fields_[4], fields_[5]));

    col->addWidget(styledLabel(t.usbPrinterName, TextStyles::medium14MainText()));
    scan_ = new PrimaryButtonOutlined({.text = t.searchAboutUsbPrinters,
                                       .onTap = [this] { _scanUsbPrinters(); }});
    scan_->setProperty("labelRole", QStringLiteral("scan"));
    col->addWidget(scan_);
    auto* usbBox = new QWidget;
    usb_ = new QVBoxLayout(usbBox);
    usb_->setContentsMargins(0, 0, 0, 0);
    usb_->setSpacing(8);
    col->addWidget(usbBox);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    cancel_ = new PrimaryButtonOutlined({.text = t.cancel, .onTap = [this] { popDialog(this); }});
    cancel_->setProperty("labelRole", QStringLiteral("cancel"));
    preview_ = new SecondaryButton({.text = t.labelPdfViewPdf, .onTap = [this] { _preview(); }});
    preview_->setProperty("labelRole", QStringLiteral("preview"));
    print_ = new PrimaryButton({.text = t.print, .onTap = [this] { _print(); }});
    print_->setProperty("labelRole", QStringLiteral("print"));
    buttons->addWidget(cancel_, 1);
    buttons->addWidget(preview_, 1);
    buttons->addWidget(print_, 1);
    col->addLayout(buttons);
    _buildUsbSection();
}

BarcodePrinterSettingsDialog::~BarcodePrinterSettingsDialog() {
    // Closed without the host's hook having run: the save still happens once.
    finalSave();
}

BarcodePrinterSettingsDialog* BarcodePrinterSettingsDialog::show(const QWidget* context) {
    (void)context;
    auto* dialog = new BarcodePrinterSettingsDialog;
    detach(present(QPointer<BarcodePrinterSettingsDialog>(dialog)), kSource);
    return dialog;
}

QList<PrinterDiscoveryTile*> BarcodePrinterSettingsDialog::tiles() const {
    QList<PrinterDiscoveryTile*> out;
    for (int i = 0; i < usb_->count(); ++i)
        if (auto* tile = qobject_cast<PrinterDiscoveryTile*>(usb_->itemAt(i)->widget())) out << tile;
    return out;
}

std::optional<LabelPdfTestSettings> BarcodePrinterSettingsDialog::_readSettings(
    bool showErrors) const {
    std::optional<double> v[6];
    for (int i = 0; i < 6; ++i) v[i] = parseNumber(controllers_[i]->text());
    if (!v[0] || !v[1] || *v[0] <= 0 || *v[1] <= 0) {
        if (showErrors) setWarningMassage(t.labelPdfInvalidSize);
        return std::nullopt;
    }
    double m[4];
    for (int i = 0; i < 4; ++i) m[i] = v[i + 2].value_or(0);
    if (m[0] < 0 || m[1] < 0 || m[2] < 0 || m[3] < 0) {
        if (showErrors) setWarningMassage(t.labelPdfNegativeMargins);
        return std::nullopt;
    }
    LabelPdfTestSettings s;
    s.widthMm = *v[0];
    s.heightMm = *v[1];
    s.marginTopMm = m[0];
    s.marginBottomMm = m[1];
    s.marginLeftMm = m[2];
    s.marginRightMm = m[3];
    s.usbPrinterName = printerName_;
    s.usbVendorId = vendorId_;
    s.usbProductId = productId_;
    return s;
}

void BarcodePrinterSettingsDialog::_scheduleSave() {
    if (closed_) return;
    saveTimer_->start();
}

void BarcodePrinterSettingsDialog::_saveSettings() {
    const auto s = _readSettings(false);
    if (s) detach(writeSettings(*s), kSource);
}

void BarcodePrinterSettingsDialog::finalSave() {
    if (closed_) return;
    closed_ = true;
    saveTimer_->stop();
    _saveSettings();
}

void BarcodePrinterSettingsDialog::_scanUsbPrinters() {
    if (scanning_) return;
    scanning_ = true;
    scanned_ = false;
    _buildUsbSection();
    detach(scan(QPointer<BarcodePrinterSettingsDialog>(this)), kSource);
}

void BarcodePrinterSettingsDialog::scanDone(QList<DiscoveredPrinterRow> rows) {
    found_ = std::move(rows);
    scanned_ = true;
    scanning_ = false;
    if (found_.isEmpty()) setWarningMassage(t.noPrintersFound);
    _buildUsbSection();
}

void BarcodePrinterSettingsDialog::_selectUsbPrinter(const DiscoveredPrinterRow& row) {
    printerName_ = row.name;
    vendorId_.reset();
    productId_.reset();
    _buildUsbSection();
    _scheduleSave();
}

void BarcodePrinterSettingsDialog::setBusy(bool busy) {
    busy_ = busy;
    preview_->setLoading(busy);
    print_->setLoading(busy);
}

void BarcodePrinterSettingsDialog::_preview() {
    if (busy_) return;
    const auto s = _readSettings();
    if (!s) return;
    saveTimer_->stop();
    detach(previewTask(*s, QPointer<BarcodePrinterSettingsDialog>(this)), kSource);
}

void BarcodePrinterSettingsDialog::_print() {
    if (busy_) return;
    const auto s = _readSettings();
    if (!s) return;
    if (printerName_.trimmed().isEmpty()) {
        setWarningMassage(t.labelPdfSelectUsbPrinter);
        return;
    }
    saveTimer_->stop();
    detach(printTask(*s, QPointer<BarcodePrinterSettingsDialog>(this)), kSource);
}

void BarcodePrinterSettingsDialog::_buildUsbSection() {
    while (QLayoutItem* item = usb_->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    scan_->setLabelText(scanning_ ? t.searchingForPrinters : t.searchAboutUsbPrinters);
    scan_->setLoading(scanning_);
    if (scanning_) {
        auto* spinner = new QProgressBar;
        spinner->setObjectName(QStringLiteral("labelScanSpinner"));
        spinner->setRange(0, 0);
        spinner->setTextVisible(false);
        spinner->setFixedHeight(6);
        usb_->addWidget(spinner);
    } else if (scanned_ && found_.isEmpty()) {
        auto* none = styledLabel(t.noPrintersFound, TextStyles::regular14SubText());
        none->setObjectName(QStringLiteral("labelNoPrinters"));
        none->setAlignment(Qt::AlignCenter);
        usb_->addWidget(none);
    } else if (!found_.isEmpty()) {
        for (const DiscoveredPrinterRow& row : found_) {
            usb_->addWidget(new PrinterDiscoveryTile(row.name, row.location.value_or(row.id),
                                                     row.name == printerName_,
                                                     [this, row] { _selectUsbPrinter(row); }));
        }
    } else if (!printerName_.isEmpty()) {
        usb_->addWidget(new PrinterDiscoveryTile(printerName_, t.rescanPrinters, true,
                                                 [this] { _scanUsbPrinters(); }));
    }
    // The host sized the frame for the rows it had: fit the new ones.
    DialogHost* host = DialogHost::instance();
    if (host && host->topPanel() && host->topPanel()->isAncestorOf(this)) {
        QResizeEvent relayout(host->size(), host->size());
        QCoreApplication::sendEvent(host, &relayout);
    }
}
