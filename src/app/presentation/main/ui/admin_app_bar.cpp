/*
 * Draws the desktop shell's top bar and the notifications dialog it opens. The bar starts with
 * placeholder bars and a spinner while loadInto fetches the employee; its callback fills user_,
 * and refresh then swaps in the greeting and the logout button. refresh also sets the texts again
 * after a language change. Download progress arrives separately: event finds the SyncCubit once
 * and onSync copies its state into the chip. The load and the logout run as detached coroutines
 * that hold the bar through QPointer, because it may be gone when they resume.
 */
#include "app/presentation/main/ui/admin_app_bar.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/app_info.h"
#include "app/core/i18n/locale_settings.h"
#include "app/core/theme/app_colors.h"
#include "app/core/theme/text_styles.h"
#include "app/core/utils/links.h"
#include "app/core/utils/provider.h"
#include "app/core/widgets/circular_progress.h"
#include "app/core/widgets/dialog_host.h"
#include "app/core/widgets/dialogs/kit_dialogs.h"
#include "app/core/widgets/kit_style.h"
#include "app/core/widgets/small_elements.h"
#include "app/core/widgets/svg_icon.h"
#include "app/models/dashboard_models.h"
#include "app/presentation/main/controller/sidebar_menu.h"
#include "app/presentation/sync/controller/sync_cubit.h"
#include "app/repository/auth_repository.h"
#include "app/navigation/ui/navigation.h"
#include "app/service_registry.h"
#include "helper/async.h"
#include "helper/clock.h"
#include "helper/dates.h"

// A ring filled to the download's share.
class ProgressRing : public QWidget {
public:
    ProgressRing() { setFixedSize(18, 18); }
    void setValue(double v) {
        value_ = std::clamp(v, 0.0, 1.0);
        update();
    }
    double value() const { return value_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Half of the 3-pixel pen falls outside the path, so the 2-pixel inset keeps the stroke
        // inside the widget: 18 pixels leave a 14-pixel circle.
        const QRectF r = QRectF(rect()).adjusted(2, 2, -2, -2);
        p.setPen(QPen(AppColors::borders, 3));
        p.drawEllipse(r);
        p.setPen(QPen(AppColors::secondary, 3, Qt::SolidLine, Qt::RoundCap));
        // Qt counts arcs in sixteenths of a degree from three o'clock, counter-clockwise: 90 * 16
        // starts at the top and the negative span runs clockwise. A value of 0.25 gives -1440, a
        // quarter turn.
        p.drawArc(r, 90 * 16, -int(value_ * 360 * 16));
    }

private:
    double value_ = 0;
};

namespace {

const QString kAdminAppBarSource = QStringLiteral("AdminAppBar");

QToolButton* roundButton(const QString& icon, const QString& name) {
    auto* b = new QToolButton;
    b->setObjectName(name);
    b->setIcon(tintedSvgIcon(icon, {20, 20}, AppColors::primary));
    b->setIconSize({20, 20});
    b->setFixedSize(40, 40);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(QStringLiteral("QToolButton{background:%1;border-radius:20px;border:none;}")
                         .arg(AppColors::bg.name()));
    return b;
}

// The name serves as the style sheet selector too, so the background and radius apply to the chip
// and not to the widgets inside it. lead may be null for a chip of text alone.
QWidget* chip(QWidget* lead, QLabel* text, const QString& name) {
    auto* w = new QFrame;
    w->setObjectName(name);
    w->setStyleSheet(QStringLiteral("#%1{background:%2;border-radius:16px;}")
                         .arg(name, AppColors::bg.name()));
    auto* row = new QHBoxLayout(w);
    row->setContentsMargins(12, 6, 12, 6);
    row->setSpacing(6);
    if (lead) row->addWidget(lead);
    row->addWidget(text);
    return w;
}

QWidget* bar(int w, int h) {
    auto* b = new QFrame;
    b->setFixedSize(w, h);
    b->setStyleSheet(QStringLiteral("background:%1;border-radius:4px;").arg(AppColors::borders.name()));
    return b;
}

// A standard exception leaves info.employee empty but still reaches done, so a failed load ends
// the bar's loading state and greets without a name.
QCoro::Task<> loadInto(QPointer<AdminAppBar> bar, std::function<void(_LoggedInUserInfo)> done) {
    _LoggedInUserInfo info;
    try {
        const auto auth = find<AuthRepository>();
        info.employee = co_await auth->getLoggedInEmployee();
    } catch (const std::exception&) {
        // The greeting alone.
    }
    // The bar may be destroyed during the wait. done captures it as a raw pointer, so it must not
    // be called once the QPointer is null.
    if (bar) done(std::move(info));
}

QCoro::Task<> logoutThen(QPointer<QWidget> bar) {
    const auto auth = find<AuthRepository>();
    // Navigation waits for logout to finish: an exception from it ends the coroutine here, before
    // the sign-in route replaces the pages.
    co_await auth->logout();
    if (!bar) co_return;
    co_await ContextExtentions::pushAndPopAll(bar.data(), SignInRoute(SignInRouteArgs{}));
}

}  // namespace

AdminAppBar::AdminAppBar(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("adminAppBar"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, AppColors::white);
    setPalette(pal);
    setFixedHeight(72);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(24, 8, 24, 12);
    row->setSpacing(12);

    // placeholder_ and welcome_ are added with the same stretch and just one is visible at a time,
    // so the swap in refresh leaves the rest of the row in place.
    placeholder_ = new QWidget;
    {
        auto* r = new QHBoxLayout(placeholder_);
        r->setContentsMargins(0, 0, 0, 0);
        r->addWidget(bar(44, 44));
        auto* c = new QVBoxLayout;
        c->addWidget(bar(180, 14));
        c->addWidget(bar(120, 12));
        r->addLayout(c);
        r->addStretch();
    }
    welcome_ = new QWidget;
    {
        auto* r = new QHBoxLayout(welcome_);
        r->setContentsMargins(0, 0, 0, 0);
        auto* tile = new QFrame;
        tile->setFixedSize(44, 44);
        tile->setStyleSheet(QStringLiteral("background:%1;border-radius:10px;")
                                .arg(AppColors::secondaryLight1.name()));
        auto* tl = new QVBoxLayout(tile);
        tl->setContentsMargins(10, 10, 10, 10);
        tl->addWidget(new SvgLabel(QStringLiteral("assets/svg/clock.svg"), {24, 24},
                                   AppColors::secondary));
        r->addWidget(tile);
        auto* c = new QVBoxLayout;
        c->setSpacing(2);
        greeting_ = new ElidedLabel;
        greeting_->setObjectName(QStringLiteral("appBarGreeting"));
        greeting_->setFont(TextStyles::semiBold16().font);
        date_ = new ElidedLabel;
        date_->setObjectName(QStringLiteral("appBarDate"));
        date_->setFont(TextStyles::regular12().font);
        c->addWidget(greeting_);
        c->addWidget(date_);
        r->addLayout(c, 1);
    }
    welcome_->hide();
    row->addWidget(placeholder_, 1);
    row->addWidget(welcome_, 1);

    syncRing_ = new ProgressRing;
    syncLabel_ = styledLabel(t.updatingData, TextStyles::medium12Primary());
    syncChip_ = chip(syncRing_, syncLabel_, QStringLiteral("appBarSyncChip"));
    syncChip_->hide();
    row->addWidget(syncChip_);
    version_ = styledLabel(QStringLiteral("v") + appInfo().version, TextStyles::medium12Primary());
    version_->setObjectName(QStringLiteral("appBarVersion"));
    version_->setToolTip(version_->text());
    row->addWidget(chip(nullptr, version_, QStringLiteral("appBarVersionChip")));
    supportLabel_ = styledLabel(t.contactSupport, TextStyles::medium12Primary());
    auto* supportTap = new CustomInkWell(
        [] { detach(SupportWhatsApp::open(), kAdminAppBarSource); },
        chip(new SvgLabel(QStringLiteral("assets/svg/headphone_icon.svg"), {16, 16},
                          AppColors::primary),
             supportLabel_, QStringLiteral("appBarSupportChip")));
    support_ = supportTap;
    support_->setToolTip(t.contactSupport);
    row->addWidget(support_);

    dashboard_ = roundButton(QStringLiteral("assets/svg/global-search.svg"),
                             QStringLiteral("appBarDashboard"));
    dashboard_->setToolTip(t.openDashboardWeb);
    connect(dashboard_, &QToolButton::clicked, this, [] {
        // The address is read at each click, so the one opened is the one current then; without
        // one the click does nothing.
        if (const auto url = DashboardWebUrl::homeUrl()) detach(callLaunchUrl(*url), kAdminAppBarSource);
    });
    // Placed before it is shown: shown while it has no parent, the button
    // would open as a window of its own and take the activation from the
    // program's window, leaving the keyboard with no widget to go to.
    row->addWidget(dashboard_);
    dashboard_->setVisible(DashboardWebUrl::homeUrl().has_value());

    notifications_ = roundButton(QStringLiteral("assets/svg/notification_icon.svg"),
                                 QStringLiteral("appBarNotifications"));
    connect(notifications_, &QToolButton::clicked, this,
            [this] { NotificationsDialog::show(this, NotificationItemModel::builtIn()); });
    row->addWidget(notifications_);

    logout_ = roundButton(QStringLiteral("assets/svg/logout.svg"), QStringLiteral("appBarLogout"));
    logout_->setToolTip(t.logout);
    connect(logout_, &QToolButton::clicked, this, &AdminAppBar::logout);
    logout_->hide();
    row->addWidget(logout_);
    spinner_ = new CircularProgress(AppColors::primary, 10);
    spinner_->setObjectName(QStringLiteral("appBarSpinner"));
    row->addWidget(spinner_);

    // This has to come last: a QCoro task starts at once, so a load that completes without
    // suspending calls refresh from inside this constructor. refresh uses the labels, buttons and
    // spinner, whose pointers have no value until they are created above.
    loadEmployee();
}

void AdminAppBar::loadEmployee() {
    detach(loadInto(this,
                    [this](_LoggedInUserInfo info) {
                        user_ = std::move(info);
                        refresh();
                    }),
           kAdminAppBarSource);
}

bool AdminAppBar::event(QEvent* e) {
    // The cubit is looked up from this widget when it is polished or shown, not in the
    // constructor, and again at later such events until one is found. bound_ then prevents a
    // second connection, which would run onSync twice for each change.
    if (!bound_ && (e->type() == QEvent::Polish || e->type() == QEvent::Show)) {
        if (const auto sync = lookup<SyncCubit>(this)) {
            bound_ = true;
            sync_ = sync.get();
            connect(sync_, &Cubit::changed, this, &AdminAppBar::onSync);
            // A sync may already be running when the bar connects, so its state is read once
            // without waiting for a change.
            onSync();
        }
    }
    // Show is included so that the greeting and date are taken from the clock again when the bar
    // reappears.
    if (e->type() == QEvent::LanguageChange || e->type() == QEvent::Show) refresh();
    return QFrame::event(e);
}

void AdminAppBar::refresh() {
    const bool ready = user_.has_value();
    placeholder_->setVisible(!ready);
    welcome_->setVisible(ready);
    logout_->setVisible(ready);
    spinner_->setVisible(!ready);
    const QDateTime now = Clock::now();
    // Two separate conditions: user_ unset means still loading, user_ set without an employee
    // means greeting no one by name. The pointer refers into user_ and is used only within this
    // call.
    const QString* name = ready && user_->employee ? &user_->employee->name : nullptr;
    // The members are declared as QLabel, but the constructor creates ElidedLabel objects; both
    // casts rely on that.
    static_cast<ElidedLabel*>(greeting_)->setFullText(greetingLine(now.time().hour(), name, t));
    static_cast<ElidedLabel*>(date_)->setFullText(t.main.happyToSeeYou + QStringLiteral(" · ") +
                                                  formatDate(now));
    syncLabel_->setText(t.updatingData);
    supportLabel_->setText(t.contactSupport);
    support_->setToolTip(t.contactSupport);
    dashboard_->setToolTip(t.openDashboardWeb);
    logout_->setToolTip(t.logout);
}

void AdminAppBar::onSync() {
    if (!sync_) return;
    syncChip_->setVisible(sync_->isSyncing());
    // setValue takes a share of one: 0.5 draws half the ring, and 1 or more a full one.
    syncRing_->setValue(sync_->progressPercent());
}

void AdminAppBar::logout() { detach(logoutThen(this), kAdminAppBarSource); }

NotificationTile::NotificationTile(const NotificationItemModel& item, QWidget* parent)
    : QFrame(parent), item_(item) {
    setObjectName(QStringLiteral("notificationTile"));
    setProperty("read", item.read);
    // The selector names the tile alone, so its border is not repeated around the labels inside.
    setStyleSheet(
        QStringLiteral("#notificationTile{background:%1;border:1px solid %2;"
                       "border-radius:10px;}")
            .arg(item.read ? QStringLiteral("transparent") : AppColors::secondaryLight2.name(),
                 AppColors::borders.name()));
    auto* c = new QVBoxLayout(this);
    c->setContentsMargins(12, 10, 12, 10);
    auto* top = new QHBoxLayout;
    auto* title = styledLabel(item.title, TextStyles::semiBold14());
    title->setObjectName(QStringLiteral("notificationTitle"));
    // The fixed Arabic texts keep the reading direction's start, like the rest.
    alignToStart(title);
    top->addWidget(title, 1);
    auto* time = styledLabel(item.timeLabel, TextStyles::regular12SubText());
    time->setObjectName(QStringLiteral("notificationTime"));
    top->addWidget(time);
    c->addLayout(top);
    auto* text = styledLabel(item.text, TextStyles::regular12SubText());
    text->setWordWrap(true);
    alignToStart(text);
    c->addWidget(text);
}

// The header and tiles are built without a parent and handed over together; an empty item list
// leaves just the header.
void NotificationsDialog::show(const QWidget* context, const QList<NotificationItemModel>& items) {
    (void)context;
    QList<QWidget*> widgets;
    auto* header = new QWidget;
    header->setObjectName(QStringLiteral("notificationsHeader"));
    auto* hr = new QHBoxLayout(header);
    hr->setContentsMargins(0, 0, 0, 0);
    hr->addWidget(new SvgLabel(QStringLiteral("assets/svg/notification_icon.svg"), {24, 24},
                               AppColors::primary));
    hr->addWidget(styledLabel(t.notifications, TextStyles::semiBold18Primary()), 1);
    auto* close = new CustomIcon({.iconPath = QStringLiteral("assets/svg/Close-Dialog.svg"),
                                  .size = 24});
    close->setObjectName(QStringLiteral("notificationsClose"));
    // The button is both sender and context, so the connection ends with it and the captured
    // pointer is not used afterwards.
    QObject::connect(close, &QToolButton::clicked, close, [close] { popDialog(close); });
    hr->addWidget(close);
    widgets.append(header);
    for (const NotificationItemModel& item : items) widgets.append(new NotificationTile(item));
    detach(showListDialog(widgets), QStringLiteral("NotificationsDialog"));
}
