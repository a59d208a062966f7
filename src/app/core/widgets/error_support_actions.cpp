/*
 * Stacks a retry button over a support button and keeps both labels in the current language. The
 * constructor sets up looks and actions without any text, then retranslate() fills in the labels,
 * and changeEvent() calls it again on a language change.
 */
#include "app/core/widgets/error_support_actions.h"

#include <QEvent>
#include <QVBoxLayout>

#include "app/core/i18n/locale_settings.h"
#include "app/core/theme/app_colors.h"
#include "app/core/utils/links.h"
#include "app/core/widgets/buttons/primary_button.h"
#include "helper/async.h"

namespace {
// The colour comes in by value, so the caller's green stays as it was for the text and icon while
// the fill gets 8 % and the border 35 %.
QColor withAlpha(QColor c, double alpha) {
    c.setAlphaF(alpha);
    return c;
}
}  // namespace

ErrorSupportActions::ErrorSupportActions(QString errorMessage, QString screen, std::function<void()> onRetry,
                                         QWidget* parent)
    : QWidget(parent), errorMessage_(std::move(errorMessage)), screen_(std::move(screen)) {
    setObjectName(QStringLiteral("errorSupportActions"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(12);
    PrimaryButtonParams retry;
    retry.textColor = AppColors::white;
    retry.borderColor = Qt::transparent;
    retry.onTap = std::move(onRetry);
    retry_ = new PrimaryButton(retry);
    const QColor green = AppColors::colorByTheme(0xFF10B981);
    SecondaryButtonParams support;
    support.leadingIcon = QStringLiteral("assets/svg/whatsapp.svg");
    support.textColor = green;
    support.leadingIconColor = green;
    support.backgroundColor = withAlpha(green, 0.08);
    support.borderColor = withAlpha(green, 0.35);
    // The message and screen are read from the members at the click. Capturing this holds because
    // the layout makes the button a child of this widget.
    support.onTap = [this] {
        detach(SupportWhatsApp::open(errorMessage_, screen_), QStringLiteral("ErrorSupportActions"));
    };
    support_ = new SecondaryButton(support);
    col->addWidget(retry_);
    col->addWidget(support_);
    retranslate();
}

void ErrorSupportActions::changeEvent(QEvent* e) {
    if (e->type() == QEvent::LanguageChange) retranslate();
    QWidget::changeEvent(e);
}

void ErrorSupportActions::retranslate() {
    retry_->setLabelText(t.main.tryAgain);
    support_->setLabelText(t.main.sendProblemToSupport);
}
