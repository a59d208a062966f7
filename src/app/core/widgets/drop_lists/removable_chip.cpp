/*
 * Builds one chip as a row of a label and a close button inside a rounded frame. The chip never
 * removes itself: a click just runs the caller's callback, which decides what happens to the item.
 */
#include "app/core/widgets/drop_lists/removable_chip.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

#include "app/core/i18n/locale_settings.h"
#include "app/core/theme/app_colors.h"
#include "app/core/theme/text_styles.h"
#include "app/core/widgets/kit_style.h"
#include "app/core/widgets/svg_icon.h"

RemovableChip::RemovableChip(const QString& label, std::function<void()> onRemove, QWidget* parent)
    : QFrame(parent) {
    setObjectName(QStringLiteral("removableChip"));
    setStyleSheet(QStringLiteral("QFrame#removableChip { background: %1; border-radius: 15px; }")
                      .arg(cssColor(AppColors::primaryLight)));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 5, 8, 5);
    row->setSpacing(6);
    QLabel* text = styledLabel(label, TextStyles::medium14Primary());
    text->setObjectName(QStringLiteral("chipLabel"));
    row->addWidget(text);
    close_ = new QToolButton;
    close_->setAutoRaise(true);
    close_->setIcon(tintedSvgIcon(QStringLiteral("assets/svg/Close-Dialog.svg"), {16, 16}));
    close_->setIconSize({16, 16});
    close_->setToolTip(t.removeThisItem);
    close_->setCursor(Qt::PointingHandCursor);
    // The callback is moved into the lambda, so it lives as long as the connection. It is tested
    // first because calling an empty std::function throws.
    connect(close_, &QToolButton::clicked, this, [onRemove = std::move(onRemove)] {
        if (onRemove) onRemove();
    });
    row->addWidget(close_);
}
