/*
 * Builds the two containers that frame the checkout. The desktop bar comes complete with its logo
 * and Close button, while the mobile column gets just margins and spacing and is left for its
 * creator to fill through layout().
 */
#include "app/presentation/checkout/widgets/checkout_bars.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

#include "app/core/i18n/locale_settings.h"
#include "app/core/theme/app_colors.h"
#include "app/core/widgets/buttons/primary_button.h"
#include "app/core/widgets/plain_text.h"

CheckoutDesktopTopBar::CheckoutDesktopTopBar(std::function<void()> onClose, QWidget* parent)
    : QFrame(parent) {
    // The stylesheet selects by this name, so change both together; the # selector keeps the white
    // off child widgets.
    setObjectName(QStringLiteral("CheckoutDesktopTopBar"));
    setStyleSheet(QStringLiteral("#CheckoutDesktopTopBar{background:white;}"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(24, 10, 24, 10);
    auto* logo = new PlainLabel;
    // Scaling keeps the proportions: a 120 by 60 image becomes 60 by 30, inside a slot fixed at 60
    // by 60.
    logo->setPixmap(QPixmap(QStringLiteral(":/png/logo.png"))
                        .scaled(60, 60, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    logo->setFixedSize(60, 60);
    row->addWidget(logo);
    row->addStretch(1);
    PrimaryButtonParams close;
    close.text = t.main.close;
    close.textColor = AppColors::danger;
    close.backgroundColor = AppColors::white;
    close.borderColor = AppColors::danger;
    close.width = 120;
    close.height = 44;
    close.onTap = std::move(onClose);
    close_ = new PrimaryButton(close);
    row->addWidget(close_);
}

CheckoutTextFieldsMobile::CheckoutTextFieldsMobile(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("CheckoutTextFieldsMobile"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 16);
    column->setSpacing(14);
}
