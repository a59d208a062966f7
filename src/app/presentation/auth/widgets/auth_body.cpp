/*
 * Builds a content pane beside a brand pane inside a scaffold and keeps both in step with the
 * window and the language. Resizes of the frame and the layout notifier's signal lead to relayout,
 * which shows or hides the brand pane and renders its picture. Texts are set apart from that, by
 * retranslate, once at construction and again on each language change.
 */
#include "app/presentation/auth/widgets/auth_body.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "app/core/i18n/locale_settings.h"
#include "app/core/theme/app_colors.h"
#include "app/core/theme/text_styles.h"
#include "app/core/utils/layout_notifier.h"
#include "app/core/utils/links.h"
#include "app/core/widgets/app_bar/custom_scaffold.h"
#include "app/core/widgets/kit_style.h"
#include "app/core/widgets/plain_text.h"
#include "app/core/widgets/small_elements.h"
#include "app/core/widgets/svg_icon.h"
#include "helper/async.h"
#include "helper/layout_tests.h"

AuthBody::AuthBody(QWidget* content, bool showSupport, QWidget* parent)
    : QWidget(parent), content_(content) {
    setObjectName(QStringLiteral("authBody"));
    auto* frame = new QWidget;
    frame->setObjectName(QStringLiteral("authFrame"));
    auto* row = new QHBoxLayout(frame);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    auto* contentPane = new QWidget;
    contentPane->setObjectName(QStringLiteral("authContentPane"));
    auto* contentCol = new QVBoxLayout(contentPane);
    contentCol->setContentsMargins(24, 24, 24, 24);
    contentCol->addWidget(content_, 0, Qt::AlignHCenter | Qt::AlignVCenter);

    brand_ = new QWidget;
    brand_->setObjectName(QStringLiteral("authBrandPane"));
    auto* brandCol = new QVBoxLayout(brand_);
    brandCol->setContentsMargins(24, 24, 24, 24);
    brandCol->setSpacing(16);
    welcome_ = new PlainLabel;
    welcome_->setObjectName(QStringLiteral("authWelcome"));
    allowMarkup(welcome_);
    welcome_->setAlignment(Qt::AlignCenter);
    welcome_->setFont(TextStyles::bold32Primary().font);
    slogan_ = styledLabel({}, TextStyles::medium18SubText());
    slogan_->setObjectName(QStringLiteral("authSlogan"));
    slogan_->setAlignment(Qt::AlignCenter);
    slogan_->setWordWrap(true);
    picture_ = new PlainLabel;
    picture_->setObjectName(QStringLiteral("authPicture"));
    brandCol->addStretch();
    brandCol->addWidget(welcome_);
    brandCol->addWidget(slogan_);
    brandCol->addSpacing(8);
    brandCol->addWidget(picture_, 0, Qt::AlignHCenter);
    brandCol->addStretch();

    // The stretch factors share the width 3 to 4: 1400 pixels give about 600 to the content and
    // 800 to the brand, and a hidden brand pane leaves the whole row to the content.
    row->addWidget(contentPane, 3);
    row->addWidget(brand_, 4);

    if (showSupport) {
        support_ = new CustomIcon(
            {.onTap = [] { detach(SupportWhatsApp::open(), QStringLiteral("AuthBody")); },
             .iconPath = QStringLiteral("assets/svg/whatsapp.svg"),
             .iconColor = AppColors::white,
             .size = 28});
        support_->setObjectName(QStringLiteral("authSupport"));
        support_->setFixedSize(56, 56);
        support_->setStyleSheet(QStringLiteral(
            "QToolButton { border: none; border-radius: 28px; background: rgb(16,185,129); }"));
    }
    scaffold_ = new CustomScaffold({.body = frame, .floatingButton = support_});
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scaffold_);
    // The constructor does not call relayout itself, so the picture has no pixmap until the
    // frame's first resize or a layout signal.
    frame->installEventFilter(this);
    connect(&LayoutNotifier::instance(), &LayoutNotifier::layoutAnswerChanged, this,
            &AuthBody::relayout);
    retranslate();
}

bool AuthBody::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize) relayout();
    return QWidget::eventFilter(watched, event);
}

void AuthBody::changeEvent(QEvent* e) {
    if (e->type() == QEvent::LanguageChange) retranslate();
    QWidget::changeEvent(e);
}

void AuthBody::relayout() {
    // On the other layouts the pane is hidden and the picture keeps its last size, ready for a
    // return to the desktop.
    const bool desktop = isDesktopView();
    brand_->setVisible(desktop);
    if (!desktop) return;
    // The picture takes 30 % of the screen's width, its shape kept.
    const int width = std::max(120, int(layoutWindowSize().width() * 0.3));
    // Spares a new SVG rendering when a resize leaves the computed width as it was, for instance
    // when just the height changes.
    if (width == pictureWidth_) return;
    pictureWidth_ = width;
    // Measured at a height of 300 to learn the proportions: a natural 600 x 300 at width 384 gives
    // 384 * 300 / 600 = 192. Without a natural width the shape falls back to 4:3, so 288.
    const QSize natural = svgSizeForHeight(QString::fromLatin1(kPicture), 300);
    const int height =
        natural.width() > 0 ? width * natural.height() / natural.width() : width * 3 / 4;
    picture_->setFixedSize(width, height);
    picture_->setPixmap(tintedSvg(QString::fromLatin1(kPicture), {width, height}));
}

void AuthBody::retranslate() {
    // The translations are escaped because they go into HTML. All four values go into one arg
    // call, so a percent marker inside a translation is not replaced in turn.
    welcome_->setText(
        QStringLiteral("<span style=\"color:%1\">%2 </span><span style=\"color:%3\">%4</span>")
            .arg(AppColors::primary.name(), t.main.welcomeTo.toHtmlEscaped(),
                 AppColors::secondary.name(), t.tovan.toHtmlEscaped()));
    slogan_->setText(t.tovanTextLogo);
}
