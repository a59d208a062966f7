/*
 * Offers to print, download or share a session's reports, with one switch for the session report
 * and one for the sales report. The switches write to two flags that the handlers read when a
 * button is tapped. Each handler is a detached coroutine that refuses to start while busy_ is set,
 * locks the controls through setBusy, does its work and closes the dialog. Since the dialog can be
 * destroyed during a wait, handlers receive a QPointer and test it again after awaiting. Printing
 * closes the dialog even on failure, whereas a failed download or share leaves it open.
 */
#include "app/presentation/sessions/dialogs/session_close_print_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "app/core/i18n/locale_settings.h"
#include "app/core/theme/app_colors.h"
#include "app/core/theme/text_styles.h"
#include "app/core/widgets/buttons/primary_button.h"
#include "app/core/widgets/choice_elements.h"
#include "app/core/widgets/dialog_host.h"
#include "app/core/widgets/dialogs/kit_dialogs.h"
#include "app/core/widgets/dialogs/pdf_preview_dialog.h"
#include "app/core/widgets/kit_style.h"
#include "app/core/widgets/svg_icon.h"
#include "app/printing/pdf/invoice_pdf_exporters.h"
#include "app/printing/services/print_services.h"
#include "helper/async.h"
#include "helper/layout_tests.h"
#include "platform/pdf_printer.h"

namespace {

// A label and its switch.
QWidget* printOptionRow(const QString& label, SwitchButton* toggle) {
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("printOptionRow"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 4, 0, 4);
    auto* text = styledLabel(label, TextStyles::medium16MainText());
    alignToStart(text);
    // The stretch gives the text the spare width, which pushes the switch to the far edge.
    layout->addWidget(text, 1);
    layout->addWidget(toggle);
    return row;
}

}  // namespace

// On mobile the width follows the window, so 400 pixels give 360; elsewhere it is fixed at 440.
int SessionClosePrintDialog::dialogWidth() {
    return isMobileView() ? qRound(layoutWindowSize().width() * 0.9) : 440;
}

SessionClosePrintDialog::SessionClosePrintDialog(QList<CashierInvoiceModel> orders,
                                                 SessionModel session, QWidget* parent)
    : QWidget(parent), orders_(std::move(orders)), session_(std::move(session)) {
    setObjectName(QStringLiteral("SessionClosePrintDialog"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(12);

    auto* badge = new QFrame;
    badge->setObjectName(QStringLiteral("sessionPrintBadge"));
    badge->setFixedSize(64, 64);
    // A radius of 32 on a 64-pixel square draws a full circle. The id selector keeps the style off
    // the icon inside.
    badge->setStyleSheet(QStringLiteral("#sessionPrintBadge{background:%1;border-radius:32px;}")
                             .arg(cssColor(AppColors::successLight)));
    auto* badgeLayout = new QHBoxLayout(badge);
    badgeLayout->setContentsMargins(0, 0, 0, 0);
    badgeLayout->addWidget(new SvgLabel(QStringLiteral("assets/svg/check_success.svg"), {32, 32}),
                           0, Qt::AlignCenter);
    column->addWidget(badge, 0, Qt::AlignHCenter);

    auto* title = styledLabel(t.sessionClosePrintTitle, TextStyles::semiBold20PrimaryDark());
    title->setAlignment(Qt::AlignCenter);
    title->setWordWrap(true);
    column->addWidget(title);
    auto* message = styledLabel(t.sessionClosePrintMessage, TextStyles::regular14SubText());
    message->setAlignment(Qt::AlignCenter);
    message->setWordWrap(true);
    column->addWidget(message);

    // The callbacks capture this guarded pointer instead of this, so one that runs after the
    // dialog is gone does nothing.
    QPointer<SessionClosePrintDialog> self(this);
    sessionSwitch_ = new SwitchButton({true, [self](bool on) {
                                           if (self) self->includeSession_ = on;
                                       }});
    sessionSwitch_->setProperty("key", QStringLiteral("sessionReportSwitch"));
    salesSwitch_ = new SwitchButton({true, [self](bool on) {
                                         if (self) self->includeSales_ = on;
                                     }});
    salesSwitch_->setProperty("key", QStringLiteral("salesReportSwitch"));
    column->addWidget(printOptionRow(t.printSessionReport, sessionSwitch_));
    column->addWidget(printOptionRow(t.printSalesReport, salesSwitch_));
    column->addSpacing(4);

    // Builds either button style with the same height and tags it with a key property. The
    // parameter types differ, so each branch fills its own.
    auto button = [](const QString& text, const char* key, std::function<void()> onTap,
                     bool outlined) -> PrimaryButton* {
        PrimaryButton* b;
        if (outlined) {
            PrimaryButtonOutlinedParams p;
            p.text = text;
            p.height = 44;
            p.onTap = std::move(onTap);
            b = new PrimaryButtonOutlined(p);
        } else {
            PrimaryButtonParams p;
            p.text = text;
            p.height = 44;
            p.onTap = std::move(onTap);
            b = new PrimaryButton(p);
        }
        b->setProperty("key", QString::fromLatin1(key));
        return b;
    };
    // self is copied into the coroutine's own frame, so the handler can still test it after the
    // dialog is destroyed.
    print_ = button(
        t.print, "sessionPrintButton",
        [self] { detach(handlePrint(self), QStringLiteral("SessionClosePrintDialog")); }, false);
    skip_ = button(
        t.skipPrint, "sessionSkipButton",
        [self] {
            if (self) self->closeDialog();
        },
        true);
    download_ = button(
        t.download, "sessionDownloadButton",
        [self] { detach(handleDownload(self), QStringLiteral("SessionClosePrintDialog")); }, true);
    share_ = button(
        t.share, "sessionShareButton",
        [self] { detach(handleShare(self), QStringLiteral("SessionClosePrintDialog")); }, true);
    // Makes two rows, print beside skip and download beside share; equal stretch gives both
    // buttons of a row the same share of the width.
    for (const auto& pair : {std::pair{print_, skip_}, std::pair{download_, share_}}) {
        auto* row = new QHBoxLayout;
        row->setSpacing(12);
        row->addWidget(pair.first, 1);
        row->addWidget(pair.second, 1);
        column->addLayout(row);
    }
}

// Finishes when the awaited alert dialog call does. The width is fixed beforehand, and the screen
// argument plays no part.
QCoro::Task<> SessionClosePrintDialog::show(QWidget* screen, QList<CashierInvoiceModel> orders,
                                            SessionModel session) {
    Q_UNUSED(screen);
    auto* dialog = new SessionClosePrintDialog(std::move(orders), std::move(session));
    dialog->setFixedWidth(dialogWidth());
    co_await showCustomAlertDialog(dialog);
}

// Locks or frees all the controls together, so the choices cannot change while a report is being
// made. The working buttons show loading, while skip is merely disabled.
void SessionClosePrintDialog::setBusy(bool busy) {
    busy_ = busy;
    sessionSwitch_->setEnabled(!busy);
    salesSwitch_->setEnabled(!busy);
    print_->setLoading(busy);
    download_->setLoading(busy);
    share_->setLoading(busy);
    skip_->setDisabledState(busy);
}

void SessionClosePrintDialog::closeDialog() {
    popDialog(this);
}

QCoro::Task<> SessionClosePrintDialog::handlePrint(QPointer<SessionClosePrintDialog> self) {
    if (!self || self->busy_) co_return;
    // With both switches off there is nothing to print, so the button acts like skip.
    if (!self->includeSession_ && !self->includeSales_) {
        self->closeDialog();
        co_return;
    }
    self->setBusy(true);
    // The choices, record and orders are copied because the second report may start after the
    // dialog is gone; the shared pointer keeps the print services alive as long.
    const bool session = self->includeSession_;
    const bool sales = self->includeSales_;
    const SessionModel record = self->session_;
    const QList<CashierInvoiceModel> orders = self->orders_;
    std::shared_ptr<PrintServices> printing = PrintServices::sharedInstance();
    try {
        // The reports print one after the other, session first; if the first throws, the second is
        // not tried.
        if (session) co_await printing->printSessionReport(record, orders);
        if (sales) co_await printing->printSessionSalesReport(record, orders);
    } catch (...) {
        if (self) {
            self->setBusy(false);
            self->closeDialog();
        }
        // Passed on after the dialog is closed, so the failure still reaches the detached task.
        throw;
    }
    if (!self) co_return;
    self->setBusy(false);
    self->closeDialog();
}

QCoro::Task<> SessionClosePrintDialog::handleShare(QPointer<SessionClosePrintDialog> self) {
    if (!self || self->busy_) co_return;
    // With both switches off this does nothing and the dialog stays open, unlike print.
    if (!self->includeSession_ && !self->includeSales_) co_return;
    self->setBusy(true);
    const SessionModel record = self->session_;
    try {
        QByteArray pdf = co_await SessionReportsPdfExporter::buildPdf(
            self->orders_, record, self->includeSession_, self->includeSales_);
        co_await shareService()->shareFile(
            SessionReportsPdfExporter::fileNameFor(record) + QStringLiteral(".pdf"), pdf);
    } catch (...) {
        // Unlocks the dialog but keeps it open, so the user can try again or pick another action.
        if (self) self->setBusy(false);
        throw;
    }
    if (!self) co_return;
    self->closeDialog();
    // Closing may already have destroyed the dialog, so the pointer is tested once more.
    if (self) self->setBusy(false);
}

QCoro::Task<> SessionClosePrintDialog::handleDownload(QPointer<SessionClosePrintDialog> self) {
    if (!self || self->busy_) co_return;
    if (!self->includeSession_ && !self->includeSales_) co_return;
    self->setBusy(true);
    const SessionModel record = self->session_;
    QByteArray pdf;
    try {
        // Only building the file is inside the try: a failure here unlocks the dialog and is
        // passed on, and no preview opens.
        pdf = co_await SessionReportsPdfExporter::buildPdf(
            self->orders_, record, self->includeSession_, self->includeSales_);
    } catch (...) {
        if (self) self->setBusy(false);
        throw;
    }
    if (!self) co_return;
    // The dialog closes before the preview opens. The preview needs only the local record and pdf,
    // so it works without the dialog; if the dialog vanished during the build, the check above has
    // already ended the download.
    self->closeDialog();
    co_await PdfPreviewDialog::show(SessionReportsPdfExporter::fileNameFor(record), pdf, false,
                                    true);
    if (self) self->setBusy(false);
}
