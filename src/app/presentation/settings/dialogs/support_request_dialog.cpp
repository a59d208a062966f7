/*
 * Asks for optional notes, then sends a support request and shows the upload progress. The dialog
 * holds two panels in one column, and showStep() derives the visible one, the bar and the percent
 * text from step_ and progress_. submit() switches to the upload panel and starts the detached
 * upload(), which feeds setProgress() as it goes. Success closes the dialog with a toast, while
 * failure returns to the input panel.
 */
#include "app/presentation/settings/dialogs/support_request_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QVBoxLayout>
#include <cmath>

#include "app/core/i18n/locale_settings.h"
#include "app/core/theme/app_colors.h"
#include "app/core/theme/text_styles.h"
#include "app/core/utils/toasts.h"
#include "app/core/widgets/buttons/primary_button.h"
#include "app/core/widgets/dialog_host.h"
#include "app/core/widgets/dialogs/kit_dialogs.h"
#include "app/core/widgets/kit_style.h"
#include "app/core/widgets/svg_icon.h"
#include "app/core/widgets/text_fields/custom_text_form_field.h"
#include "app/repository/data_support_repository.h"
#include "app/service_registry.h"
#include "helper/async.h"
#include "helper/layout_tests.h"

namespace {

const QString kSupportRequestDialogSource = QStringLiteral("SupportRequestDialog");

// Holds only the repository and a guarded pointer: a dialog closed during
// the upload lets it finish and then hears nothing.
QCoro::Task<> upload(std::shared_ptr<DataSupportRepository> repository, QString notes,
                     QPointer<SupportRequestDialog> dialog) {
    bool ok = true;
    // The callback captures the guarded pointer by value, so it can be called after the dialog is
    // gone and then does nothing.
    const ProgressCallback onProgress = [dialog](qint64 sent, qint64 total) {
        if (dialog) dialog->setProgress(sent, total);
    };
    try {
        co_await repository->submitSupportRequest(std::move(notes), onProgress);
    } catch (const std::exception&) {
        // The outcome is only noted here; both results are handled below, after the check that the
        // dialog still exists.
        ok = false;
    }
    if (!dialog) co_return;
    if (ok) {
        // The dialog is closed before the toast is raised. On failure it stays open, so the user
        // can try again.
        popDialog(dialog.data());
        setSuccessMassage(t.supportRequestSentSuccessfully);
    } else {
        dialog->returnToInput();
        setErrorMassage(t.supportRequestFailed);
    }
}

}  // namespace

SupportRequestDialog::SupportRequestDialog(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("supportRequestDialog"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(24, 24, 24, 24);
    col->setSpacing(16);
    auto* badge = new QFrame;
    badge->setFixedSize(56, 56);
    badge->setStyleSheet(
        QStringLiteral("background:%1;border-radius:28px;").arg(AppColors::primary.name()));
    auto* bl = new QVBoxLayout(badge);
    bl->setContentsMargins(16, 16, 16, 16);
    bl->addWidget(new SvgLabel(QStringLiteral("assets/svg/headphone_icon.svg"), {24, 24},
                               AppColors::white));
    col->addWidget(badge, 0, Qt::AlignHCenter);
    auto* title = styledLabel(t.requestSupport, TextStyles::semiBold18Primary());
    title->setAlignment(Qt::AlignCenter);
    col->addWidget(title);

    // The input and upload panels are both built once and share the column; hiding one leaves its
    // space to the other.
    input_ = new QWidget;
    auto* in = new QVBoxLayout(input_);
    in->setContentsMargins(0, 0, 0, 0);
    in->setSpacing(12);
    auto* text = styledLabel(t.allYourDataWillBeSentToTheSupportTeam, TextStyles::regular14SubText());
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignCenter);
    in->addWidget(text);
    notes_ = new CustomTextFormField(
        {.label = t.yourNotes, .hint = t.enterYourNotes, .minLines = 3, .maxLines = 5});
    notes_->setObjectName(QStringLiteral("supportNotes"));
    in->addWidget(notes_);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    confirm_ = new PrimaryButton({.text = t.main.confirm, .onTap = [this] { submit(); }});
    confirm_->setProperty("dialogRole", QStringLiteral("confirm"));
    close_ = new PrimaryButtonOutlined({.text = t.main.close, .onTap = [this] { popDialog(this); }});
    close_->setProperty("dialogRole", QStringLiteral("close"));
    buttons->addWidget(confirm_, 1);
    buttons->addWidget(close_, 1);
    in->addLayout(buttons);
    col->addWidget(input_);

    uploading_ = new QWidget;
    auto* up = new QVBoxLayout(uploading_);
    up->setContentsMargins(0, 0, 0, 0);
    up->setSpacing(12);
    auto* upText = styledLabel(t.uploadingSupportData, TextStyles::medium14MainText());
    upText->setAlignment(Qt::AlignCenter);
    up->addWidget(upText);
    bar_ = new QProgressBar;
    bar_->setObjectName(QStringLiteral("supportProgress"));
    bar_->setTextVisible(false);
    bar_->setFixedHeight(8);
    bar_->setStyleSheet(QStringLiteral("QProgressBar{background:%1;border:none;border-radius:4px;}"
                                       "QProgressBar::chunk{background:%2;border-radius:4px;}")
                            .arg(AppColors::borders.name(), AppColors::secondary.name()));
    up->addWidget(bar_);
    percent_ = styledLabel({}, TextStyles::medium14MainText());
    percent_->setObjectName(QStringLiteral("supportPercent"));
    percent_->setAlignment(Qt::AlignCenter);
    up->addWidget(percent_);
    col->addWidget(uploading_);
    // Applies the initial step, so that the upload panel is hidden before the dialog is first
    // seen.
    showStep();
}

SupportRequestDialog* SupportRequestDialog::show(const QWidget* context) {
    (void)context;
    auto* dialog = new SupportRequestDialog;
    const QSize window = layoutWindowSize();
    // On mobile the width is 90 % of the window, cut to whole pixels: 375 px gives 337. Elsewhere
    // it is fixed at 400 px.
    dialog->setFixedWidth(isMobileView() ? int(window.width() * 0.9) : 400);
    detach(showCustomAlertDialog(dialog), kSupportRequestDialogSource);
    return dialog;
}

void SupportRequestDialog::setProgress(qint64 sent, qint64 total) {
    // An unknown or zero total counts as no progress, which also avoids a division by zero.
    // Otherwise 512 of 2048 gives 0.25, and the clamp keeps odd reports within 0 to 1.
    progress_ = total > 0 ? std::clamp(double(sent) / double(total), 0.0, 1.0) : 0.0;
    showStep();
}

// The notes field is not touched, so the text is still there for another attempt. Progress is
// reset so the next upload does not start from the old value.
void SupportRequestDialog::returnToInput() {
    step_ = _DialogStep::input;
    progress_ = 0;
    showStep();
}

void SupportRequestDialog::submit() {
    step_ = _DialogStep::uploading;
    progress_ = 0;
    // Shown before the upload starts. This hides the panel with the confirm button, so it cannot
    // be pressed again while data is being sent.
    showStep();
    QPointer<SupportRequestDialog> self(this);
    // The notes are read now and handed over as a string, so the upload does not need the field
    // later.
    detach(upload(::find<DataSupportRepository>(), notes_->text(), self), kSupportRequestDialogSource);
}

void SupportRequestDialog::showStep() {
    input_->setVisible(step_ == _DialogStep::input);
    uploading_->setVisible(step_ == _DialogStep::uploading);
    if (progress_ <= 0) {
        // Until the first progress arrives the bar has an empty range and shows endless activity
        // instead of standing at zero.
        bar_->setRange(0, 0);
    } else {
        bar_->setRange(0, 1000);
        // The bar counts in thousandths, which moves more smoothly than whole percents.
        bar_->setValue(int(progress_ * 1000));
    }
    // Rounded down, so 100 appears only when everything is sent: 2047 of 2048 gives 99, with the
    // bar at 999.
    percent_->setText(t.uploadProgress(int(std::floor(progress_ * 100))));
}
