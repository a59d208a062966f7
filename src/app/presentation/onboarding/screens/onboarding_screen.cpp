/*
 * Shows the introduction one page at a time in a single set of widgets that the constructor
 * creates once. The buttons change page_ and then call showPage, which refills the texts, picture,
 * indicator bars and button labels from that number. A language change or a new picture size goes
 * through showPage as well, so it has to work when repeated on the same page. From the last page,
 * the next button pushes the setup route instead.
 */
#include "app/presentation/onboarding/screens/onboarding_screen.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QVBoxLayout>

#include "app/core/i18n/locale_settings.h"
#include "app/core/theme/app_colors.h"
#include "app/core/theme/text_styles.h"
#include "app/core/widgets/buttons/primary_button.h"
#include "app/core/widgets/kit_style.h"
#include "app/core/widgets/plain_text.h"
#include "app/core/widgets/svg_icon.h"
#include "app/presentation/onboarding/controller/onboarding_item.h"
#include "app/navigation/ui/navigation.h"
#include "helper/async.h"

OnboardingScreen::OnboardingScreen(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("onboardingScreen"));
    // A plain child widget does not paint its palette's window colour by itself; without this flag
    // the primary colour set below would not fill the screen.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, AppColors::primary);
    setPalette(pal);

    auto centred = [](const TextStyle& style, const char* name) {
        auto* l = styledLabel({}, style);
        l->setObjectName(QString::fromLatin1(name));
        l->setAlignment(Qt::AlignCenter);
        l->setWordWrap(true);
        return l;
    };
    welcome_ = centred(TextStyles::bold32().withColor(AppColors::white), "onboardingWelcome");
    slogan_ = centred(TextStyles::medium18().withColor(AppColors::white), "onboardingSlogan");
    picture_ = new PlainLabel;
    picture_->setObjectName(QStringLiteral("onboardingPicture"));
    picture_->setAlignment(Qt::AlignCenter);
    title_ = centred(TextStyles::bold24().withColor(AppColors::secondary), "onboardingTitle");
    description_ =
        centred(TextStyles::regular16().withColor(AppColors::white), "onboardingDescription");
    description_->setMaximumWidth(720);
    indicator_ = new QWidget;
    indicator_->setObjectName(QStringLiteral("onboardingIndicator"));
    new QHBoxLayout(indicator_);
    indicator_->layout()->setContentsMargins(0, 0, 0, 0);
    indicator_->layout()->setSpacing(6);

    next_ = new PrimaryButton({.textColor = AppColors::primary,
                               .backgroundColor = AppColors::secondary,
                               .onTap = [this] { goNext(); }});
    next_->setProperty("onboardingAction", QStringLiteral("next"));
    previous_ = new PrimaryButtonOutlined({.textColor = AppColors::white,
                                           .onTap =
                                               [this] {
                                                   if (page_ > 0) --page_, showPage();
                                               },
                                           .borderColor = AppColors::white});
    previous_->setProperty("onboardingAction", QStringLiteral("previous"));

    auto* page = new QVBoxLayout;
    page->setSpacing(12);
    page->addStretch();
    page->addWidget(welcome_);
    page->addWidget(slogan_);
    page->addWidget(picture_, 0, Qt::AlignHCenter);
    page->addWidget(title_);
    page->addWidget(description_, 0, Qt::AlignHCenter);
    page->addWidget(indicator_, 0, Qt::AlignHCenter);
    page->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(16);
    buttons->addWidget(previous_, 1);
    buttons->addWidget(next_, 1);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 24, 24, 24);
    outer->addLayout(page, 1);
    outer->addLayout(buttons);
    // Comes last because showPage writes to the labels, the indicator's layout and both buttons,
    // which must all exist by now.
    showPage();
}

void OnboardingScreen::goNext() {
    if (page_ < kPages - 1) {
        ++page_;
        showPage();
        return;
    }
    // page_ stays at 2 here, so this screen still stands on its last page underneath the pushed
    // route.
    detach(ContextExtentions::push(this, SetupRoute()), QStringLiteral("OnboardingScreen"));
}

// Sets the welcome and slogan texts too, although they are the same on each page, because this is
// also how a language change reaches them.
void OnboardingScreen::showPage() {
    const OnboardingItem item = getOnboardingItem(page_);
    welcome_->setText(t.welcomeToTovan);
    slogan_->setText(t.tovanTextLogo);
    title_->setText(item.title);
    description_->setText(item.description);
    picturePath_ = item.picture;
    // The picture is 40 % of the screen's height on each side.
    const int side = std::max(80, int(height() * 0.4));
    // Kept for resizeEvent to compare with. A height of 600 gives a side of 240; a height of 150
    // would give 60 and is raised to 80.
    pictureSide_ = side;
    picture_->setFixedSize(side, side);
    const QSize natural = svgSizeForHeight(item.picture, side);
    // Fits the picture into the square without distorting it: with a side of 240, a natural size
    // of 480 by 240 becomes 240 by 120. Without a valid natural size the full square is used.
    const QSize fit =
        natural.isValid() ? natural.scaled(side, side, Qt::KeepAspectRatio) : QSize(side, side);
    picture_->setPixmap(tintedSvg(item.picture, fit));

    QLayout* bars = indicator_->layout();
    // takeAt only detaches an item, so the bar and its item are both deleted here; otherwise old
    // bars would pile up with each call.
    while (QLayoutItem* old = bars->takeAt(0)) {
        delete old->widget();
        delete old;
    }
    for (int i = 0; i < kPages; ++i) {
        auto* bar = new QWidget;
        bar->setObjectName(QStringLiteral("onboardingBar"));
        // The current page's bar is twice as wide as the others, so on page 1 the widths are 16,
        // 32 and 16.
        bar->setFixedSize(i == page_ ? 32 : 16, 6);
        bar->setStyleSheet(QStringLiteral("background: %1; border-radius: 3px;")
                               .arg(i == page_ ? AppColors::secondary.name()
                                               : QStringLiteral("rgba(255,255,255,0.5)")));
        bars->addWidget(bar);
    }
    // A hidden widget takes no room in the layout, so on the first page the next button spans the
    // whole row.
    previous_->setVisible(page_ > 0);
    previous_->setLabelText(t.main.previous);
    next_->setLabelText(page_ == kPages - 1 ? t.startYourJourney : t.main.next);
}

void OnboardingScreen::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    // Must use the same formula as showPage, or the picture would go stale or be redrawn
    // needlessly. Changes in width alone do nothing.
    if (std::max(80, int(height() * 0.4)) != pictureSide_) showPage();
}

void OnboardingScreen::changeEvent(QEvent* e) {
    if (e->type() == QEvent::LanguageChange) showPage();
    QWidget::changeEvent(e);
}
