/*
 * Lays out the logo, texts, progress ring and a hidden error box in one centred column, then
 * redraws the changing part from the controller's state. Each change signal leads to onState,
 * which shows either the error box or the ring and opens sign-in the first time it sees a loaded
 * state. The controller is held weakly, so this screen doesn't keep it alive and onState does
 * nothing once it is gone.
 */
#include "app/presentation/sync/screens/init_sync_screen.h"

#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

#include "app/core/theme/ui/text_style_apply.h"
#include "app/core/i18n/locale_settings.h"
#include "app/core/theme/app_colors.h"
#include "app/core/theme/text_styles.h"
#include "app/core/widgets/error_support_actions.h"
#include "app/core/widgets/kit_style.h"
#include "app/core/widgets/plain_text.h"
#include "app/presentation/auth/widgets/auth_body.h"
#include "app/presentation/sync/controller/sync_cubit.h"
#include "app/presentation/sync/widgets/sync_paint.h"
#include "app/navigation/ui/navigation.h"
#include "helper/async.h"

namespace {
constexpr int kContentWidth = 460;
}

InitSyncScreen::InitSyncScreen(std::shared_ptr<SyncCubit> controller, QWidget* parent)
    : QWidget(parent), controller_(controller) {
    setObjectName(QStringLiteral("initSyncScreen"));
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("initSyncContent"));
    content->setMaximumWidth(kContentWidth);
    content->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(16);

    auto* logo = new PlainLabel;
    logo->setObjectName(QStringLiteral("initSyncLogo"));
    logo->setPixmap(QPixmap(QStringLiteral(":/png/logo.png"))
                        .scaled(130, 130, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    // Scaling keeps the aspect ratio, so the picture may fill only part of the square: 260 by 130
    // becomes 130 by 65. The fixed size keeps the layout the same either way.
    logo->setFixedSize(130, 130);
    logo->setAlignment(Qt::AlignCenter);
    title_ = styledLabel({}, TextStyles::bold32Primary());
    title_->setObjectName(QStringLiteral("initSyncTitle"));
    title_->setAlignment(Qt::AlignCenter);
    title_->setWordWrap(true);
    description_ = styledLabel({}, TextStyles::regular16SubText());
    description_->setObjectName(QStringLiteral("initSyncDescription"));
    description_->setAlignment(Qt::AlignCenter);
    description_->setWordWrap(true);
    ring_ = new SyncProgressRing;

    errorBox_ = new QWidget;
    errorBox_->setObjectName(QStringLiteral("initSyncError"));
    auto* errorCol = new QVBoxLayout(errorBox_);
    errorCol->setContentsMargins(0, 0, 0, 0);
    errorCol->setSpacing(16);
    // The cloud's own text: shown as plain text and cut after a few lines,
    // however long it comes.
    error_ = new ClampedLabel(5);
    applyTextStyle(error_, TextStyles::regular16Danger());
    error_->setObjectName(QStringLiteral("initSyncErrorText"));
    error_->setAlignment(Qt::AlignCenter);
    errorCol->addWidget(error_);
    errorBox_->hide();

    // The stretches split the spare height 2 to 3, so the block sits a little above the middle: of
    // 100 spare pixels, 40 go above and 60 below.
    col->addStretch(2);
    col->addWidget(logo, 0, Qt::AlignHCenter);
    col->addWidget(title_);
    col->addWidget(description_);
    col->addSpacing(8);
    col->addWidget(ring_, 0, Qt::AlignHCenter);
    col->addWidget(errorBox_);
    col->addStretch(3);

    body_ = new AuthBody(content, false);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(body_);

    if (controller) connect(controller.get(), &Cubit::changed, this, &InitSyncScreen::onState);
    retranslate();
    // The signal only tells of later changes, so the state the controller is already in has to be
    // drawn once by hand.
    onState();
}

void InitSyncScreen::onState() {
    // The locked pointer also keeps the controller, and with it the state `error` points into,
    // alive until this method returns.
    auto controller = controller_.lock();
    if (!controller) return;
    if (const auto* error = std::get_if<SyncError>(&controller->state())) {
        ring_->hide();
        error_->setFullText(error->message);
        // The actions carry the message they report, so a new error gets new
        // actions.
        if (!actions_ || shownError_ != error->message) {
            // Deleting a widget also takes it out of its layout, so the box never holds two sets
            // of actions. The pointer is null the first time, which delete accepts.
            delete actions_;
            // The retry holds the controller weakly, so the button doesn't prolong its life; a
            // click after it has gone does nothing.
            std::weak_ptr<SyncCubit> weak = controller_;
            actions_ = new ErrorSupportActions(error->message, t.sync.loadingData, [weak] {
                if (auto c = weak.lock())
                    detach(c->startSyncAllData(), QStringLiteral("InitSyncScreen"));
            });
            errorBox_->layout()->addWidget(actions_);
            shownError_ = error->message;
        }
        errorBox_->show();
        return;
    }
    errorBox_->hide();
    ring_->show();
    ring_->setProgress(controller->progressPercent());
    if (controller->is<SyncLoaded>() && !signInOpened_) {
        // SyncLoaded can be emitted many times, for instance after each recount of pending
        // uploads. Setting the flag before the push keeps a further change from opening sign-in
        // twice.
        signInOpened_ = true;
        detach(ContextExtentions::push(this, SignInRoute(SignInRouteArgs{})),
               QStringLiteral("InitSyncScreen"));
    }
}

void InitSyncScreen::changeEvent(QEvent* e) {
    if (e->type() == QEvent::LanguageChange) retranslate();
    QWidget::changeEvent(e);
}

// The constructor calls this as well, because both labels are created empty.
void InitSyncScreen::retranslate() {
    title_->setText(t.sync.loadingData);
    description_->setText(t.sync.loadingDataDescription);
}
