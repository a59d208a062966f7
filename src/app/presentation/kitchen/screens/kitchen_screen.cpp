/*
 * Lays out the kitchen page: an app bar, a connection banner, a refresh button and the orders
 * below. The constructor builds this frame and then starts the cubit, whose changes redraw the
 * body and the banner. A language change builds the frame again on the same cubit, so the loaded
 * orders stay.
 */
#include "app/presentation/kitchen/screens/kitchen_screen.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "app/core/i18n/locale_settings.h"
#include "app/core/theme/app_colors.h"
#include "app/core/utils/provider.h"
#include "app/core/widgets/app_bar/custom_scaffold.h"
#include "app/core/widgets/kit_style.h"
#include "app/core/widgets/small_elements.h"
#include "app/presentation/kitchen/controller/kitchen_cubit.h"
#include "app/presentation/kitchen/widgets/kitchen_widgets.h"
#include "app/presentation/waiter/widgets/waiter_banner.h"
#include "app/service_registry.h"
#include "helper/async.h"
#include "i18n/translations.h"

KitchenScreen::KitchenScreen(std::shared_ptr<KitchenCubit> cubit, QWidget* parent)
    : QWidget(parent), cubit_(cubit ? std::move(cubit) : ::find<KitchenCubit>()) {
    setObjectName(QStringLiteral("KitchenScreen"));
    provide<KitchenCubit>(this, cubit_);
    // A plain child widget does not paint its palette's window colour without this.
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, AppColors::bg);
    setPalette(p);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    rebuild();
    // Started after rebuild(), so that the body and the banner are already connected when the
    // loading state is emitted.
    detach(cubit_->initialize(), QStringLiteral("KitchenScreen.initialize"));
}

KitchenScreen::~KitchenScreen() {
    // The cubit is shared and may outlive this pointer, so it is closed explicitly to end its
    // subscriptions with the page.
    cubit_->close();
}

void KitchenScreen::rebuild() {
    if (frame_) {
        frame_->hide();
        frame_->setParent(nullptr);
        frame_->deleteLater();
    }
    frame_ = new QWidget;
    auto* col = new QVBoxLayout(frame_);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    // The desktop shows the same bar: a full page needs its way back there too.
    appBar_ = new CustomAppBar(t.kitchen, true);
    col->addWidget(appBar_);
    banner_ = newWaiterBanner();
    col->addWidget(banner_);
    auto* tools = new QHBoxLayout;
    tools->setContentsMargins(16, 8, 16, 0);
    tools->addStretch(1);
    refresh_ = new CustomIcon(
        {.onTap = [this] { detach(cubit_->refresh(), QStringLiteral("KitchenScreen.refresh")); },
         .iconPath = QStringLiteral("assets/svg/refresh_icon.svg"),
         .iconColor = AppColors::primary,
         .size = 28});
    setWidgetKey(refresh_, QStringLiteral("kitchenRefresh"));
    tools->addWidget(refresh_);
    col->addLayout(tools);
    body_ = new KitchenBody(cubit_);
    col->addWidget(body_, 1);
    // The receivers are the body and the banner, not the screen: both connections end with the old
    // frame, and rebuilds do not pile up handlers.
    connect(cubit_.get(), &Cubit::changed, body_, &KitchenBody::redraw);
    connect(cubit_.get(), &Cubit::changed, banner_, [this] { showConnection(); });
    showConnection();
    layout()->addWidget(frame_);
}

void KitchenScreen::showConnection() {
    const KitchenState& s = cubit_->state();
    // An unreachable main device outranks a failed read, so with both flags set only the
    // connection text is shown.
    banner_->setText(s.mainAway    ? (s.retrying ? t.waiterMainRetrying : t.waiterMainDisconnected)
                     : s.readFailed ? t.waiterReadFailed
                                    : QString());
    banner_->setVisible(s.mainAway || s.readFailed);
}

void KitchenScreen::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    if (e->type() == QEvent::LanguageChange && frame_) rebuild();
}
