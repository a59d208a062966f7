/*
 * Edits the label size, margins and USB printer, and previews or prints a sample label with them.
 * Edits restart a timer that stores the fields, while closing stores them at once through
 * finalSave(), which works a single time. Slow work runs in detached coroutines that take settings
 * by value and the dialog as a QPointer, so they can outlast it; they report back through
 * scanDone() and setBusy(). Preview and print share buildPdf() and close the dialog only once a
 * PDF exists. The USB rows are rebuilt from the scan state, after which the host is asked to fit
 * the dialog again.
 */
#include "app/presentation/settings/dialogs/barcode_printer_settings_dialog.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QResizeEvent>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>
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
#include "app/core/widgets/small_elements.h"
#include "app/core/widgets/svg_icon.h"
#include "app/core/widgets/text_fields/custom_text_form_field.h"
#include "app/printing/pdf/barcode_labels.h"
#include "app/repository/config_repository.h"
#include "app/service_registry.h"
#include "helper/async.h"
#include "helper/dates.h"
#include "helper/english_digits_validator.h"
#include "helper/layout_tests.h"

namespace {

const QString kBarcodePrinterSettingsDialogSource = QStringLiteral("BarcodePrinterSettingsDialog");

std::optional<double> parseNumber(const QString& text) {
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v)) return std::nullopt;
    return v;
}

// Takes the settings by value, since the coroutine may still be running after the dialog that
// started it is gone.
QCoro::Task<> writeSettings(LabelPdfTestSettings settings) {
    LocalSettingModel::Changes c;
    c.labelPdfTestSettings = std::move(settings);
    try {
        co_await ::find<ConfigRepository>()->updateSetting(std::move(c));
    } catch (const std::exception&) {
        // A failed write shows nothing here.
    }
}

// 55 % of the window, but never so narrow on a phone that the title and the
// buttons no longer fit: there it takes all but a margin, up to 360 px.
double dialogWidthShare() {
    const DialogHost* host = DialogHost::instance();
    const QWidget* window = host ? host->parentWidget() : nullptr;
    if (!window || window->width() <= 0) return 0.55;
    const double w = window->width();
    // In a 400 px window this is min(368, 360) = 360, a share of 0.9. In a 1000 px window 360 is
    // only 0.36, so the 0.55 wins.
    const double narrowest = std::min(w - 32, 360.0);
    return std::max(0.55, narrowest / w);
}

QCoro::Task<> present(QPointer<BarcodePrinterSettingsDialog> dialog) {
    // Resumes when the dialog has closed, by which time it may have been deleted; the guarded
    // pointer is checked for that reason. In that case the destructor has done the save.
    co_await customDialog(dialog.data(), dialogWidthShare());
    // The close hook: Cancel, a tap outside, or before a preview or print.
    if (dialog) dialog->finalSave();
}

QCoro::Task<> scan(QPointer<BarcodePrinterSettingsDialog> dialog) {
    QList<DiscoveredPrinterRow> rows;
    try {
        rows = co_await scanConnectedUsbPrinters();
    } catch (const std::exception&) {
        // A failed scan is reported as an empty list. scanDone() must run on this path too, or
        // scanning_ would stay set and block further scans.
        rows.clear();
    }
    if (dialog) dialog->scanDone(std::move(rows));
}

// The sample PDF, or none after the error toast.
QCoro::Task<std::optional<QByteArray>> buildPdf(LabelPdfTestSettings settings,
                                                QPointer<BarcodePrinterSettingsDialog> dialog) {
    // The caller has stopped the save timer, so this write takes the place of the pending one. It
    // comes first so that the entered values are kept even if the PDF cannot be built.
    co_await writeSettings(settings);
    if (dialog) dialog->setBusy(true);
    std::optional<QByteArray> pdf;
    QString error;
    try {
        pdf = co_await generateLabelPdf(settings);
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
    }
    // Reached after success and failure alike. Without it a failed build would leave both buttons
    // loading, and _preview() and _print() would keep returning early.
    if (dialog) dialog->setBusy(false);
    if (!pdf) {
        // A copy, because replace() edits the string in place and would otherwise use up the
        // placeholder in the shared translations.
        QString text = t.labelPdfGenerateFailed;
        setErrorMassage(text.replace(QStringLiteral("@error"), error));
    }
    co_return pdf;
}

QCoro::Task<> previewTask(LabelPdfTestSettings settings,
                          QPointer<BarcodePrinterSettingsDialog> dialog) {
    const std::optional<QByteArray> pdf = co_await buildPdf(settings, dialog);
    // If the dialog was closed while the PDF was being built, the result is dropped and no preview
    // opens.
    if (!pdf || !dialog) co_return;
    // Saving before the pop sets closed_, so the later calls from present() and the destructor do
    // nothing.
    dialog->finalSave();
    popDialog(dialog.data());
    co_await PdfPreviewDialog::show(QStringLiteral("label_test"), *pdf, true, true);
}

QCoro::Task<> printTask(LabelPdfTestSettings settings,
                        QPointer<BarcodePrinterSettingsDialog> dialog) {
    const std::optional<QByteArray> pdf = co_await buildPdf(settings, dialog);
    // As with the preview, closing the dialog during the build cancels the print. From here on the
    // job needs only the copied settings and the PDF bytes, not the dialog.
    if (!pdf || !dialog) co_return;
    dialog->finalSave();
    popDialog(dialog.data());
    const QString job = labelTestJobName(settings);
    co_await BarcodeLabelPrintService::sharedInstance()->printPdfBytes(job, *pdf, settings);
}

}  // namespace

QString _fmt(double value) {
    // The bound keeps the cast to qint64 in range and exact. 40.0 gives "40" and 2.5 falls through
    // to give "2.5"; 15 significant digits hide binary rounding, so 0.1 + 0.2 reads "0.3".
    if (std::isfinite(value) && value == std::floor(value) && std::abs(value) < 1e15)
        return QString::number(qint64(value));
    return QString::number(value, 'g', 15);
}

// look_ starts at its final value, so a tile created as selected is painted that way at once; only
// a later setSelected() animates.
PrinterDiscoveryTile::PrinterDiscoveryTile(QString title, QString detail, bool selected,
                                           std::function<void()> onTap, QWidget* parent)
    : QFrame(parent),
      title_(std::move(title)),
      selected_(selected),
      look_(selected ? 1 : 0),
      onTap_(std::move(onTap)) {
    setObjectName(QStringLiteral("printerDiscoveryTile"));
    setMinimumHeight(56);
    setCursor(Qt::PointingHandCursor);
    lookAnimation_ = new QVariantAnimation(this);
    lookAnimation_->setDuration(160);
    // Each animation step stores the new progress and requests a repaint; paintEvent() derives the
    // colours and border from it.
    connect(lookAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        look_ = v.toDouble();
        update();
    });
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
    auto* name = new ElidedLabel(title_);
    styleLabel(name, TextStyles::medium14MainText());
    name->setObjectName(QStringLiteral("printerTileTitle"));
    // The Ignored policy stops a long printer name from widening the tile. The label takes the
    // width the row gives it and shortens the text.
    name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    texts->addWidget(name);
    if (!detail.isEmpty()) {
        auto* d = new ElidedLabel(detail);
        styleLabel(d, TextStyles::regular14SubText());
        d->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        texts->addWidget(d);
    }
    row->addLayout(texts, 1);
    check_ =
        new SvgLabel(QStringLiteral("assets/svg/check_circle.svg"), {22, 22}, AppColors::primary);
    check_->setObjectName(QStringLiteral("printerTileCheck"));
    check_->setVisible(selected_);
    row->addWidget(check_);
}

// The animation starts from the current look_, not from 0 or 1, so a change made halfway does not
// jump: deselecting at 0.4 runs from 0.4 down to 0. The check mark switches at once.
void PrinterDiscoveryTile::setSelected(bool selected) {
    if (selected == selected_) return;
    selected_ = selected;
    check_->setVisible(selected);
    lookAnimation_->stop();
    lookAnimation_->setStartValue(look_);
    lookAnimation_->setEndValue(selected ? 1.0 : 0.0);
    lookAnimation_->start();
}

void PrinterDiscoveryTile::paintEvent(QPaintEvent*) {
    const auto mix = [this](const QColor& a, const QColor& b) {
        return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * look_,
                                a.greenF() + (b.greenF() - a.greenF()) * look_,
                                a.blueF() + (b.blueF() - a.blueF()) * look_);
    };
    // The border grows from 1 to 2 px with look_. A pen is centred on its path, so the rectangle
    // is inset by half the border, 1 px when selected, to keep the stroke inside the tile.
    const double border = 1 + look_;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(mix(AppColors::borders, AppColors::primary), border));
    p.setBrush(mix(AppColors::white, AppColors::primaryLight));
    p.drawRoundedRect(QRectF(rect()).adjusted(border / 2, border / 2, -border / 2, -border / 2), 12,
                      12);
}

void PrinterDiscoveryTile::mouseReleaseEvent(QMouseEvent* e) {
    // A release outside the tile does not count as a tap. The callback may rebuild the USB section
    // and discard this very tile, but deleteLater() keeps it alive until control is back in the
    // event loop, so the base call below still has an object.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && onTap_)
        onTap_();
    QFrame::mouseReleaseEvent(e);
}

BarcodePrinterSettingsDialog::BarcodePrinterSettingsDialog(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("barcodePrinterSettingsDialog"));
    // Without stored locale settings, a default LocalSettingModel supplies the first values.
    const LabelPdfTestSettings s =
        ::find<ConfigRepository>()->localInstance().localeSettings.value_or(LocalSettingModel{})
            .labelPdfTestSettings;
    printerName_ = s.usbPrinterName;
    vendorId_ = s.usbVendorId;
    productId_ = s.usbProductId;
    saveTimer_ = new QTimer(this);
    // Single shot with restart on every edit: the save runs 400 ms after typing pauses, not once
    // per key.
    saveTimer_->setSingleShot(true);
    saveTimer_->setInterval(400);
    connect(saveTimer_, &QTimer::timeout, this, [this] { _saveSettings(); });

    // One scrolling column: on a short window the rows scroll instead of
    // being squeezed.
    content_ = new QWidget;
    auto* scroll = transparentScrollArea(content_, QStringLiteral("labelDialogScroll"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);
    auto* col = new QVBoxLayout(content_);
    col->setContentsMargins(24, 24, 24, 24);
    col->setSpacing(14);
    title_ = styledLabel(t.labelPdfPrinterSettings, TextStyles::semiBold18Primary());
    title_->setAlignment(Qt::AlignCenter);
    title_->setWordWrap(true);
    col->addWidget(title_);
    desc_ = styledLabel(t.labelPdfTestDesc, TextStyles::regular14SubText());
    desc_->setAlignment(Qt::AlignCenter);
    desc_->setWordWrap(true);
    col->addWidget(desc_);

    // This order (width, height, top, bottom, left, right) is relied on by the labels here and in
    // retranslate(), by field() and by the indexes in _readSettings(). Change them together.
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
        p.inputFormatters = {decimalCharactersOnly};
        p.number = true;
        p.onChanged = [this](const QString&) { _scheduleSave(); };
        auto* f = new CustomTextFormField(p);
        f->setProperty("labelField", i);
        fields_ << f;
    }
    // Puts two fields side by side with equal stretch, so both columns keep the same width in
    // every row.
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
    margins_ = styledLabel(t.labelPdfMarginsMm, TextStyles::medium14MainText());
    col->addWidget(margins_);
    col->addWidget(pair(fields_[2], fields_[3]));
    col->addWidget(pair(fields_[4], fields_[5]));

    usbTitle_ = styledLabel(t.usbPrinterName, TextStyles::medium14MainText());
    col->addWidget(usbTitle_);
    scan_ = new PrimaryButtonOutlined({.text = t.searchAboutUsbPrinters,
                                       .onTap = [this] { _scanUsbPrinters(); }});
    scan_->setProperty("labelRole", QStringLiteral("scan"));
    col->addWidget(scan_);
    auto* usbBox = new QWidget;
    usb_ = new QVBoxLayout(usbBox);
    usb_->setContentsMargins(0, 0, 0, 0);
    usb_->setSpacing(8);
    col->addWidget(usbBox);

    buttons_ = new QGridLayout;
    buttons_->setSpacing(12);
    cancel_ = new PrimaryButtonOutlined({.text = t.cancel, .onTap = [this] { popDialog(this); }});
    cancel_->setProperty("labelRole", QStringLiteral("cancel"));
    preview_ = new SecondaryButton({.text = t.labelPdfViewPdf, .onTap = [this] { _preview(); }});
    preview_->setProperty("labelRole", QStringLiteral("preview"));
    print_ = new PrimaryButton({.text = t.print, .onTap = [this] { _print(); }});
    print_->setProperty("labelRole", QStringLiteral("print"));
    col->addLayout(buttons_);
    placeButtons();
    // Must come after scan_ and usb_ are created, as it uses both. It shows the stored printer, if
    // there is one, before a scan is made.
    _buildUsbSection();
}

// Side by side where the three fit; on a narrow dialog Print takes its own
// row so no label is cut.
void BarcodePrinterSettingsDialog::placeButtons() {
    // At 479 px the buttons are stacked, at 480 px they share one row.
    const bool stacked = width() > 0 && width() < 480;
    // The count check lets the first call through: stacked_ already starts as false, yet the grid
    // is still empty.
    if (stacked == stacked_ && buttons_->count() == 3) return;
    stacked_ = stacked;
    for (QWidget* b : {static_cast<QWidget*>(cancel_), static_cast<QWidget*>(preview_),
                       static_cast<QWidget*>(print_)})
        buttons_->removeWidget(b);
    // A grid remembers the stretch of a column even when it is empty. Without the reset, column 2
    // would still claim a third of the width after a change to the stacked form.
    for (int c = 0; c < 3; ++c) buttons_->setColumnStretch(c, 0);
    if (stacked) {
        buttons_->addWidget(cancel_, 0, 0);
        buttons_->addWidget(preview_, 0, 1);
        buttons_->addWidget(print_, 1, 0, 1, 2);
        buttons_->setColumnStretch(0, 1);
        buttons_->setColumnStretch(1, 1);
    } else {
        buttons_->addWidget(cancel_, 0, 0);
        buttons_->addWidget(preview_, 0, 1);
        buttons_->addWidget(print_, 0, 2);
        for (int c = 0; c < 3; ++c) buttons_->setColumnStretch(c, 1);
    }
}

// Taken from the content rather than the scroll area, whose own hint does not follow the full
// height of the rows.
QSize BarcodePrinterSettingsDialog::sizeHint() const {
    return content_->sizeHint();
}

void BarcodePrinterSettingsDialog::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    const bool wasStacked = stacked_;
    placeButtons();
    // Moving Print to or from its own row changes the height needed, so the host is asked to fit
    // again only on that switch and not on each resize.
    if (stacked_ != wasStacked) relayoutHost();
}

void BarcodePrinterSettingsDialog::changeEvent(QEvent* e) {
    // After the fields, which put back their first texts on the change.
    if (e->type() == QEvent::LanguageChange)
        QMetaObject::invokeMethod(this, &BarcodePrinterSettingsDialog::retranslate,
                                  Qt::QueuedConnection);
    QWidget::changeEvent(e);
}

// Typed numbers and the chosen printer are left alone. The scan button and the USB rows get their
// new texts from _buildUsbSection(), which therefore has to run here as well.
void BarcodePrinterSettingsDialog::retranslate() {
    title_->setText(t.labelPdfPrinterSettings);
    desc_->setText(t.labelPdfTestDesc);
    const QString labels[6] = {t.labelPdfWidthMm,      t.labelPdfHeightMm,   t.labelPdfMarginTop,
                               t.labelPdfMarginBottom, t.labelPdfMarginLeft, t.labelPdfMarginRight};
    for (int i = 0; i < 6; ++i)
        if (QLabel* label = fields_[i]->labelWidget()) label->setText(labels[i]);
    margins_->setText(t.labelPdfMarginsMm);
    usbTitle_->setText(t.usbPrinterName);
    cancel_->setLabelText(t.cancel);
    preview_->setLabelText(t.labelPdfViewPdf);
    print_->setLabelText(t.print);
    _buildUsbSection();
}

void BarcodePrinterSettingsDialog::relayoutHost() {
    DialogHost* host = DialogHost::instance();
    // Does nothing while this dialog is not inside the host's top panel, as during construction by
    // show() or when another panel lies above it.
    if (!host || !host->topPanel() || !host->topPanel()->isAncestorOf(this)) return;
    // The scroll area keeps its content's growth from its parents' layouts:
    // they must ask for the new size before the host fits the frame.
    for (QWidget* w = content_; w && w != host; w = w->parentWidget()) {
        if (w->layout()) w->layout()->invalidate();
        w->updateGeometry();
    }
    host->relayout();
}

// The fields and the timer are child objects that QWidget deletes only after this body, so they
// can still be read here.
BarcodePrinterSettingsDialog::~BarcodePrinterSettingsDialog() {
    // Closed without the host's hook having run: the save still happens once.
    finalSave();
}

BarcodePrinterSettingsDialog* BarcodePrinterSettingsDialog::show(const QWidget* context) {
    (void)context;
    auto* dialog = new BarcodePrinterSettingsDialog;
    // show() does not wait for the dialog to close. The detached present() does, and then runs the
    // final save.
    detach(present(QPointer<BarcodePrinterSettingsDialog>(dialog)), kBarcodePrinterSettingsDialogSource);
    return dialog;
}

// The section may hold the progress bar or the "no printers" label instead of tiles; the cast
// leaves those out.
QList<PrinterDiscoveryTile*> BarcodePrinterSettingsDialog::tiles() const {
    QList<PrinterDiscoveryTile*> out;
    for (int i = 0; i < usb_->count(); ++i)
        if (auto* tile = qobject_cast<PrinterDiscoveryTile*>(usb_->itemAt(i)->widget())) out << tile;
    return out;
}

// Width and height must parse and be above 0. A margin that is empty or does not parse counts as
// 0, but a negative one is refused. The timed and final saves pass false, so half-typed input
// raises no toasts.
std::optional<LabelPdfTestSettings> BarcodePrinterSettingsDialog::_readSettings(
    bool showErrors) const {
    std::optional<double> v[6];
    for (int i = 0; i < 6; ++i) v[i] = parseNumber(controllers_[i]->text());
    if (!v[0] || !v[1] || *v[0] <= 0 || *v[1] <= 0) {
        if (showErrors) setWarningMassage(t.labelPdfInvalidSize);
        return std::nullopt;
    }
    double m[4];
    // Fields 2 to 5 become margins 0 to 3: top, bottom, left, right.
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
    // The printer does not come from a text field but from the members set at construction or by
    // _selectUsbPrinter().
    s.usbPrinterName = printerName_;
    s.usbVendorId = vendorId_;
    s.usbProductId = productId_;
    return s;
}

void BarcodePrinterSettingsDialog::_scheduleSave() {
    if (closed_) return;
    // Starting a running timer restarts it, which pushes the save back to 400 ms after the latest
    // edit. After closing, no new save may be queued.
    saveTimer_->start();
}

void BarcodePrinterSettingsDialog::_saveSettings() {
    const auto s = _readSettings(false);
    // Invalid fields write nothing, so the last valid settings stay stored.
    if (s) detach(writeSettings(*s), kBarcodePrinterSettingsDialogSource);
}

void BarcodePrinterSettingsDialog::finalSave() {
    if (closed_) return;
    // Set before the save, so whichever of the close paths comes first does the work and the
    // others return.
    closed_ = true;
    saveTimer_->stop();
    _saveSettings();
}

void BarcodePrinterSettingsDialog::_scanUsbPrinters() {
    if (scanning_) return;
    scanning_ = true;
    // Clears the outcome of the previous scan. found_ keeps its old rows, but they are not shown,
    // since _buildUsbSection() tests scanning_ first.
    scanned_ = false;
    _buildUsbSection();
    detach(scan(QPointer<BarcodePrinterSettingsDialog>(this)), kBarcodePrinterSettingsDialogSource);
}

void BarcodePrinterSettingsDialog::scanDone(QList<DiscoveredPrinterRow> rows) {
    found_ = std::move(rows);
    scanned_ = true;
    // Both flags must be up to date before the rebuild, or it would show the progress bar again
    // instead of the result.
    scanning_ = false;
    if (found_.isEmpty()) setWarningMassage(t.noPrintersFound);
    _buildUsbSection();
}

void BarcodePrinterSettingsDialog::_selectUsbPrinter(const DiscoveredPrinterRow& row) {
    printerName_ = row.name;
    // The stored ids belong to the printer chosen before, so they must not be saved along with the
    // new name.
    vendorId_.reset();
    productId_.reset();
    // The rows stay: only their look changes, so the change can be seen.
    for (PrinterDiscoveryTile* tile : tiles()) tile->setSelected(tile->title() == printerName_);
    _scheduleSave();
}

void BarcodePrinterSettingsDialog::setBusy(bool busy) {
    busy_ = busy;
    preview_->setLoading(busy);
    print_->setLoading(busy);
}

// Needs valid sizes but no printer. The pending save is stopped because buildPdf() stores the same
// settings as its first step.
void BarcodePrinterSettingsDialog::_preview() {
    if (busy_) return;
    const auto s = _readSettings();
    if (!s) return;
    saveTimer_->stop();
    detach(previewTask(*s, QPointer<BarcodePrinterSettingsDialog>(this)), kBarcodePrinterSettingsDialogSource);
}

void BarcodePrinterSettingsDialog::_print() {
    if (busy_) return;
    const auto s = _readSettings();
    if (!s) return;
    // Checked after the fields, so a wrong size is reported before a missing printer.
    if (printerName_.trimmed().isEmpty()) {
        setWarningMassage(t.labelPdfSelectUsbPrinter);
        return;
    }
    saveTimer_->stop();
    detach(printTask(*s, QPointer<BarcodePrinterSettingsDialog>(this)), kBarcodePrinterSettingsDialogSource);
}

// Rebuilds the section from the state, in this order: progress bar while scanning, a note when a
// finished scan found nothing, the found rows, or the stored printer alone. With no scan and no
// stored printer it stays empty.
void BarcodePrinterSettingsDialog::_buildUsbSection() {
    while (QLayoutItem* item = usb_->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            // Deleting a layout item does not delete its widget. The widget is hidden now and
            // deleted later, because this can run from the tap handler of one of these tiles.
            w->deleteLater();
        }
        delete item;
    }
    scan_->setLabelText(scanning_ ? t.searchingForPrinters : t.searchAboutUsbPrinters);
    scan_->setLoading(scanning_);
    if (scanning_) {
        auto* spinner = new QProgressBar;
        spinner->setObjectName(QStringLiteral("labelScanSpinner"));
        // An equal minimum and maximum makes the bar show endless activity, as the scan reports no
        // progress.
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
            // The detail line is the location, or the id when there is none. The callback keeps
            // its own copy of the row, as found_ is replaced by the next scan.
            usb_->addWidget(new PrinterDiscoveryTile(row.name, row.location.value_or(row.id),
                                                     row.name == printerName_,
                                                     [this, row] { _selectUsbPrinter(row); }));
        }
    } else if (!printerName_.isEmpty()) {
        // Only the name is known before a scan, so tapping this tile starts one instead of
        // selecting.
        usb_->addWidget(new PrinterDiscoveryTile(printerName_, t.rescanPrinters, true,
                                                 [this] { _scanUsbPrinters(); }));
    }
    // Shown now rather than by the layout's later pass, so that they count
    // when the host fits the frame, which it sized for the rows it had.
    for (int i = 0; i < usb_->count(); ++i)
        if (QWidget* w = usb_->itemAt(i)->widget()) w->show();
    relayoutHost();
}
