#include "app/presentation/splash/screens/splash_screen.h"

#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

#include "app/core/i18n/locale_settings.h"
#include "app/core/theme/app_colors.h"
#include "app/core/theme/text_styles.h"

SplashScreen::SplashScreen(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("splashScreen"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, AppColors::white);
    setPalette(pal);

    auto* logo = new QLabel;
    logo->setObjectName(QStringLiteral("splashLogo"));
    logo->setPixmap(QPixmap(QStringLiteral(":/png/logo.png"))
                        .scaled(160, 160, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    name_ = new QLabel;
    name_->setObjectName(QStringLiteral("splashName"));
    name_->setAlignment(Qt::AlignCenter);
    TextStyles::bold32Primary().apply(name_);

    auto* column = new QVBoxLayout(this);
    column->addStretch();
    column->addWidget(logo, 0, Qt::AlignHCenter);
    column->addSpacing(24);
    column->addWidget(name_, 0, Qt::AlignHCenter);
    column->addStretch();
    retranslate();
}

void SplashScreen::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) retranslate();
    QWidget::changeEvent(event);
}

void SplashScreen::retranslate() { name_->setText(t.tovan); }
