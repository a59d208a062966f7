/*
 * Previews a PDF held in memory and prints, shares or saves it. The constructor loads the bytes
 * through buffer_ into the document that the view draws, and a resize moves the close button and
 * refits the zoom. The buttons start detached coroutines, which hold a guarded pointer to the
 * dialog and copy the name and bytes before they first wait, so the dialog may close while they
 * run. They reach the platform through the three accessors, and their exceptions end in
 * reportFailure.
 */
#include "app/core/widgets/dialogs/pdf_preview_dialog.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QHBoxLayout>
#include <QPdfDocument>
#include <QPdfView>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <exception>

#include "app/core/i18n/locale_settings.h"
#include "app/core/theme/app_colors.h"
#include "app/core/utils/toasts.h"
#include "app/core/widgets/buttons/primary_button.h"
#include "app/core/widgets/dialog_host.h"
#include "app/core/widgets/svg_icon.h"
#include "app/core/widgets/toast_layer.h"
#include "app/service_registry.h"
#include "helper/app_locale.h"
#include "helper/async.h"
#include "helper/clock.h"
#include "helper/logging.h"
#include "platform/app_paths.h"
#include "platform/file_names.h"
#include "platform/pdf_printer.h"
#include "platform/ui/system_pdf_printer.h"

namespace {

const QString kPdfPreviewDialogSource = QStringLiteral("PdfPreviewDialog");

// The registry is asked on each call, so an implementation registered later takes over from the
// fallback. The fallback is built on first need, once per pair of types, and then shared until the
// program ends.
template <typename T, typename System>
std::shared_ptr<T> layer() {
    if (getIt().isRegistered<T>()) return find<T>();
    static const auto system = std::make_shared<System>();
    return system;
}

// The exception's text goes to the log only; the user sees the general translated message.
void reportFailure(const char* what, std::exception_ptr error) {
    qCWarning(logFor(kPdfPreviewDialogSource)).noquote() << what << "failed:" << exceptionText(error);
    setErrorMassage(t.main.somethingErrorTryAgain);
}

}  // namespace

std::shared_ptr<PdfPrinter> pdfPrinter() { return layer<PdfPrinter, SystemPdfPrinter>(); }
std::shared_ptr<ShareService> shareService() { return layer<ShareService, SaveCopyShareService>(); }
std::shared_ptr<AppPaths> appPaths() { return layer<AppPaths, SystemAppPaths>(); }

PdfPreviewDialog::PdfPreviewDialog(PdfPreviewDialogParams params, QWidget* parent)
    : QWidget(parent), params_(std::move(params)) {
    setObjectName(QStringLiteral("pdfPreviewDialog"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(24, 16, 24, 24);
    col->setSpacing(0);

    // The icon is placed by hand: its corner follows the language, not the
    // layout's mirroring.
    top_ = new QWidget;
    top_->setFixedHeight(32);
    close_ = new QToolButton(top_);
    close_->setObjectName(QStringLiteral("pdfPreviewClose"));
    close_->setAutoRaise(true);
    close_->setIcon(tintedSvgIcon(QStringLiteral("assets/svg/Close-Dialog.svg"), {24, 24}));
    close_->setIconSize({24, 24});
    close_->setFixedSize(32, 32);
    close_->setCursor(Qt::PointingHandCursor);
    connect(close_, &QToolButton::clicked, this, [] {
        if (DialogHost* host = DialogHost::instance()) host->closeTop();
    });
    col->addWidget(top_);
    col->addSpacing(16);

    // QBuffer ignores setData while it is open, so the bytes go in before open().
    buffer_.setData(params_.bytes);
    buffer_.open(QIODevice::ReadOnly);
    document_ = new QPdfDocument(this);
    document_->load(&buffer_);
    view_ = new QPdfView;
    view_->setObjectName(QStringLiteral("pdfPreviewView"));
    view_->setDocument(document_);
    view_->setPageMode(QPdfView::PageMode::MultiPage);
    // A document reads the same in either interface language.
    view_->setLayoutDirection(Qt::LeftToRight);
    // The view obeys setZoomFactor only in Custom mode, and fitZoom relies on that.
    view_->setZoomMode(QPdfView::ZoomMode::Custom);
    view_->setStyleSheet(QStringLiteral("QPdfView#pdfPreviewView { border: 1px solid %1; border-radius: 8px;"
                                        " background: white; }")
                             .arg(AppColors::borders.name()));
    // QPdfView paints the area round the pages with the Dark role, so that role has to be white
    // along with the usual background roles.
    QPalette pal = view_->viewport()->palette();
    pal.setColor(QPalette::Window, Qt::white);
    pal.setColor(QPalette::Base, Qt::white);
    pal.setColor(QPalette::Dark, Qt::white);
    view_->viewport()->setPalette(pal);
    view_->setPalette(pal);
    col->addWidget(view_, 1);
    col->addSpacing(24);

    auto* row = new QHBoxLayout;
    row->setSpacing(16);
    row->addStretch(1);
    // The buttons' coroutines can outlast the dialog; this pointer turns null when it is
    // destroyed.
    const QPointer<PdfPreviewDialog> self(this);
    // Appends to buttons_ in the order shown, so an index depends on the flags: download is at 0
    // without the print button and at 1 with it.
    const auto add = [&](const QString& text, const QString& icon, std::function<void()> onTap) {
        auto* b = new SecondaryButton({.text = text, .width = 180, .height = 48, .onTap = std::move(onTap),
                                       .leadingIcon = icon});
        buttons_.append(b);
        row->addWidget(b);
    };
    if (params_.showPrintButton)
        add(t.print, QStringLiteral("assets/svg/printer_icon.svg"),
            [self] { detach(handlePrint(self), kPdfPreviewDialogSource); });
    add(t.download, QStringLiteral("assets/svg/double_save_icon.svg"), [self] { detach(handleSave(self), kPdfPreviewDialogSource); });
    if (params_.showShareButton)
        add(t.share, QStringLiteral("assets/svg/share_icon.svg"), [self] { detach(handleShare(self), kPdfPreviewDialogSource); });
    row->addStretch(1);
    col->addLayout(row);
}

// The view and the document are children, which QWidget's destructor deletes only after the member
// buffer_ is gone. They must therefore let go of it here.
PdfPreviewDialog::~PdfPreviewDialog() {
    // The document reads from the buffer until it is closed.
    view_->setDocument(nullptr);
    document_->close();
}

QCoro::Task<> PdfPreviewDialog::show(QString name, QByteArray bytes, bool showPrintButton,
                                     bool showShareButton) {
    auto* dialog = new PdfPreviewDialog({bytes, name, showPrintButton, showShareButton});
    if (const DialogHost* host = DialogHost::instance(); host && host->parentWidget()) {
        // A window of 1280 x 800 gives a dialog 680 high and min(1248, 700 + 48 + 48) = 796 wide.
        // The 2 * 24 is the layout's side margins. Without a host the dialog keeps its natural
        // size.
        const QSize window = host->parentWidget()->size();
        dialog->setFixedHeight(static_cast<int>(window.height() * 0.85));
        dialog->setFixedWidth(std::min(window.width() - 32, kMaxPageWidth + 2 * 24 + 48));
    }
    co_await customDialog(dialog);
}

// Page sizes are in points, 72 to the inch: 600 points at 96 dpi and zoom 0.875 come to 700
// pixels. Gives 0 when the document has no pages.
int PdfPreviewDialog::pageWidth() const {
    if (document_->pageCount() == 0) return 0;
    const double points = document_->pagePointSize(0).width();
    return static_cast<int>(points * view_->logicalDpiX() / 72.0 * view_->zoomFactor());
}

// Picks the zoom at which the first page fills the free width, up to kMaxPageWidth; the other
// pages share it. A page of 600 points at 96 dpi is 800 pixels wide, so a target of 700 gives
// 0.875.
void PdfPreviewDialog::fitZoom() {
    if (document_->pageCount() == 0) return;
    const double pagePixels = document_->pagePointSize(0).width() * view_->logicalDpiX() / 72.0;
    if (pagePixels <= 0) return;
    const QMargins m = view_->documentMargins();
    // The scroll bar's width is set aside whether or not it is showing, so its appearance does not
    // cover the page.
    const int room = view_->width() - m.left() - m.right() - view_->verticalScrollBar()->sizeHint().width() - 4;
    // A view narrower than its margins makes room negative; the lower bound of 1 keeps the zoom
    // factor above zero.
    const int target = std::max(1, std::min(kMaxPageWidth, room));
    view_->setZoomFactor(target / pagePixels);
}

// The x position depends on the width of top_, so this has to run again after each resize: at 700
// wide the 32 pixel button sits at 668, or at 0 in Arabic.
void PdfPreviewDialog::placeCloseButton() {
    close_->move(isArabic() ? 0 : top_->width() - close_->width(), 0);
}

void PdfPreviewDialog::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    placeCloseButton();
    fitZoom();
}

void PdfPreviewDialog::changeEvent(QEvent* e) {
    if (e->type() == QEvent::LanguageChange) placeCloseButton();
    QWidget::changeEvent(e);
}

// Name and bytes are copied before the wait, because self may be null once printing returns.
QCoro::Task<> PdfPreviewDialog::handlePrint(QPointer<PdfPreviewDialog> self) {
    if (!self) co_return;
    const QString job = sanitizeFileName(self->params_.name);
    const QByteArray bytes = self->params_.bytes;
    // The task is detached and has no caller to catch for it, so the lookup of the printer stands
    // inside the try as well.
    try {
        co_await pdfPrinter()->print(job, bytes);
    } catch (...) {
        reportFailure("print", std::current_exception());
    }
}

QCoro::Task<> PdfPreviewDialog::handleShare(QPointer<PdfPreviewDialog> self) {
    if (!self) co_return;
    const QString file = sanitizeFileName(self->params_.name) + QStringLiteral(".pdf");
    const QByteArray bytes = self->params_.bytes;
    try {
        co_await shareService()->shareFile(file, bytes);
    } catch (...) {
        reportFailure("share", std::current_exception());
    }
}

// There is no co_await in here, so the folder, the file and the toast are all dealt with in one go
// on the calling thread.
QCoro::Task<> PdfPreviewDialog::handleSave(QPointer<PdfPreviewDialog> self) {
    if (!self) co_return;
    const QString name = sanitizeFileName(self->params_.name);
    const QByteArray bytes = self->params_.bytes;
    QString path;
    try {
        const QString folder = appPaths()->documentsFolder();
        // mkpath also succeeds when the folder already exists.
        if (!QDir().mkpath(folder)) throw std::runtime_error("cannot create " + folder.toStdString());
        // The time in milliseconds keeps repeated downloads apart: the name bill at 1700000000000
        // becomes bill_1700000000000.pdf.
        const QString file = name + QLatin1Char('_') + QString::number(Clock::now().toMSecsSinceEpoch()) +
                             QStringLiteral(".pdf");
        // An empty result becomes an exception, so it is reported the same way as a failed write.
        const std::optional<QString> target = pathDirectlyIn(folder, file);
        if (!target) throw std::runtime_error("file name leaves the folder");
        path = *target;
        writeFileAtomically(path, bytes);
    } catch (...) {
        reportFailure("save", std::current_exception());
        co_return;
    }
    qCInfo(logFor(kPdfPreviewDialogSource)).noquote() << QStringLiteral("PDF saved at: ") + path;
    if (self) showCustomSnackBar(t.downloadedSuccessfully + QStringLiteral(": ") + path, AppColors::success);
    co_return;
}
