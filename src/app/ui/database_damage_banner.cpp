#include "app/ui/database_damage_banner.h"

#include <QBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QPainter>

#include "app/core/i18n/locale_settings.h"
#include "app/core/theme/app_colors.h"
#include "app/core/theme/text_styles.h"
#include "app/core/widgets/buttons/primary_button.h"
#include "app/core/widgets/kit_style.h"
#include "app/core/widgets/svg_icon.h"
#include "app/data/database/database_health.h"
#include "app/presentation/settings/dialogs/support_request_dialog.h"
#include "helper/layout_tests.h"

DatabaseDamageBanner::DatabaseDamageBanner(std::shared_ptr<DatabaseHealth> health, QWidget* parent)
    : QFrame(parent), health_(std::move(health)) {
    setObjectName(QStringLiteral("databaseDamageBanner"));
    // Side by side on a wide window; on a phone the button goes under the
    // text, which would otherwise be squeezed to a few words a line.
    layout_ = new QBoxLayout(QBoxLayout::LeftToRight, this);
    layout_->setContentsMargins(16, 10, 16, 10);
    layout_->setSpacing(12);
    auto* message = new QHBoxLayout;
    message->setSpacing(12);
    message->addWidget(
        new SvgLabel(QStringLiteral("assets/svg/warning.svg"), {24, 24}, AppColors::danger), 0,
        Qt::AlignVCenter);
    text_ = styledLabel({}, TextStyles::medium14Danger());
    text_->setObjectName(QStringLiteral("databaseDamageText"));
    text_->setWordWrap(true);
    message->addWidget(text_, 1);
    layout_->addLayout(message, 1);
    support_ = new PrimaryButton({.text = t.requestSupport,
                                  .backgroundColor = AppColors::danger,
                                  .width = 180,
                                  .height = 40,
                                  .onTap = [this] { SupportRequestDialog::show(this); }});
    // The object name stays the kit's: its style sheet paints the button by it.
    support_->setProperty("bannerRole", QStringLiteral("support"));
    layout_->addWidget(support_, 0, Qt::AlignVCenter);
    retranslate();
    if (health_) connect(health_.get(), &DatabaseHealth::changed, this, [this] { follow(); });
    follow();
}

void DatabaseDamageBanner::follow() {
    setVisible(health_ && health_->isDamaged());
}

void DatabaseDamageBanner::retranslate() {
    text_->setText(t.databaseDamaged);
    support_->setLabelText(t.requestSupport);
}

void DatabaseDamageBanner::paintEvent(QPaintEvent* event) {
    // Painted here rather than by a style sheet, which would take the
    // buttons inside out of the program's own button painting.
    QPainter painter(this);
    painter.fillRect(rect(), AppColors::dangerLight);
    painter.fillRect(QRect(0, height() - 1, width(), 1), AppColors::danger);
    QFrame::paintEvent(event);
}

void DatabaseDamageBanner::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    layout_->setDirection(isMobileView() ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
}

void DatabaseDamageBanner::changeEvent(QEvent* event) {
    QFrame::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) retranslate();
}
