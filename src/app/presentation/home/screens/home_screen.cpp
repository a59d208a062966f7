/*
 * Shows the home dashboard: banners, a card that slides in while data is syncing, and the sales
 * figures. A desktop and a mobile body are both built up front and the scaffold switches between
 * them, so each has its own sync slot and figures section, while one statistics cubit feeds both
 * sections. The sync cubit is looked up once the screen is polished or shown; its changes drive
 * both slots and, after a finished sync, a re-read of the figures. Showing and hiding the screen
 * turns the following of stored changes on and off.
 */
#include "app/presentation/home/screens/home_screen.h"

#include <QConicalGradient>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "app/core/i18n/locale_settings.h"
#include "app/core/theme/app_colors.h"
#include "app/core/theme/text_styles.h"
#include "app/core/utils/provider.h"
#include "app/core/widgets/app_bar/custom_scaffold.h"
#include "app/core/widgets/headers.h"
#include "app/core/widgets/plain_text.h"
#include "app/core/widgets/small_elements.h"
#include "app/core/widgets/svg_icon.h"
#include "app/presentation/home/controller/home_statistics_cubit.h"
#include "app/presentation/home/widgets/home_statistics_widgets.h"
#include "app/presentation/sync/controller/sync_cubit.h"
#include "app/presentation/sync/widgets/loading_card.h"
#include "app/navigation/ui/navigation.h"
#include "app/service_registry.h"
#include "app/presentation/main/ui/open_screen.h"
#include "helper/async.h"

namespace {

const QString kHomeScreenSource = QStringLiteral("HomeScreen");
// Part of the slot's animated height rather than of a layout's spacing, so the gap opens and
// closes together with the card.
constexpr int kSlotGap = 16;

}  // namespace

// ---- HomeSyncCardSlot ----

HomeSyncCardSlot::HomeSyncCardSlot(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("homeSyncCardSlot"));
    // Starts collapsed: with no sync running the slot takes no height.
    setFixedHeight(0);
    card_ = new LoadingCard(0, t.updatingData, {}, this);
    card_->setObjectName(QStringLiteral("homeSyncCard"));
    opacity_ = new QGraphicsOpacityEffect(card_);
    opacity_->setOpacity(0);
    card_->setGraphicsEffect(opacity_);
    card_->hide();
    // The animations find their properties by name at run time. Renaming slotHeight or slide
    // without changing these strings still compiles, but nothing moves.
    heightAnim_ = new QPropertyAnimation(this, "slotHeight", this);
    heightAnim_->setDuration(kHeightMs);
    heightAnim_->setEasingCurve(QEasingCurve::OutCubic);
    fadeAnim_ = new QPropertyAnimation(opacity_, "opacity", this);
    fadeAnim_->setDuration(kFadeMs);
    fadeAnim_->setEasingCurve(QEasingCurve::OutCubic);
    slideAnim_ = new QPropertyAnimation(this, "slide", this);
    slideAnim_->setDuration(kFadeMs);
    slideAnim_->setEasingCurve(QEasingCurve::OutCubic);
    // Runs at the end of both the fade in and the fade out; shown_ tells them apart, so the card
    // is hidden once it has faded away and not before.
    connect(fadeAnim_, &QAbstractAnimation::finished, this, [this] {
        if (!shown_) card_->hide();
    });
}

void HomeSyncCardSlot::setSlotHeight(int h) {
    setFixedHeight(std::max(0, h));
    placeCard();
}

void HomeSyncCardSlot::setSlide(double s) {
    slide_ = s;
    placeCard();
}

// Switches the slot to the given cubit. The old connection is dropped first, so following the same
// cubit twice does not deliver its changes twice. A null cubit is allowed and counts as not
// syncing. The closing onSync() picks up a sync already under way, for which no change signal may
// come soon.
void HomeSyncCardSlot::follow(SyncCubit* cubit) {
    if (sync_) disconnect(sync_, nullptr, this, nullptr);
    bound_ = true;
    sync_ = cubit;
    if (sync_) connect(sync_, &Cubit::changed, this, &HomeSyncCardSlot::onSync);
    onSync();
}

bool HomeSyncCardSlot::event(QEvent* e) {
    // The slot is created without a parent, so the lookup waits until it sits in the widget tree.
    // When nothing is found, bound_ stays false and the next polish or show tries again.
    if (!bound_ && (e->type() == QEvent::Polish || e->type() == QEvent::Show)) {
        if (const auto sync = lookup<SyncCubit>(this)) follow(sync.get());
    }
    if (e->type() == QEvent::LanguageChange) card_->setLabel(t.updatingData);
    return QWidget::event(e);
}

void HomeSyncCardSlot::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    placeCard();
}

// The card keeps its full preferred height while the slot grows, so it is uncovered rather than
// squeezed; the slot clips what sticks out. The slide is a share of the card's height: at 80 px,
// -0.2 puts the card 16 px above its place.
void HomeSyncCardSlot::placeCard() {
    const int h = card_->sizeHint().height();
    card_->setGeometry(0, qRound(slide_ * h), width(), h);
}

void HomeSyncCardSlot::onSync() {
    const bool syncing = sync_ && sync_->isSyncing();
    card_->setLabel(t.updatingData);
    // Set during a sync only, so the card keeps its last percentage while it fades out.
    if (syncing) card_->setProgress(sync_->progressPercent());
    animateTo(syncing);
}

void HomeSyncCardSlot::animateTo(bool shown) {
    // Progress changes also arrive here through onSync(); without this check each of them would
    // restart the animations.
    if (shown == shown_) return;
    shown_ = shown;
    // A card 80 px high needs a slot of 96 px, gap included. The target is worked out once per
    // change of direction.
    const int target = shown ? card_->sizeHint().height() + kSlotGap : 0;
    heightAnim_->stop();
    // Height and opacity start from their present values, so a sync that ends while the card is
    // still opening turns back without a jump.
    heightAnim_->setStartValue(height());
    heightAnim_->setEndValue(target);
    fadeAnim_->stop();
    fadeAnim_->setStartValue(opacity_->opacity());
    fadeAnim_->setEndValue(shown ? 1.0 : 0.0);
    slideAnim_->stop();
    slideAnim_->setStartValue(shown ? -0.2 : slide_);
    slideAnim_->setEndValue(shown ? 0.0 : -0.2);
    // The card was hidden after its last fade out, and must be visible again for the fade in to be
    // seen.
    if (shown) card_->show();
    heightAnim_->start();
    fadeAnim_->start();
    slideAnim_->start();
}

// ---- HomeBanner ----

HomeBanner::HomeBanner(const QString& picture, QWidget* parent)
    : QWidget(parent), picture_(assetResource(picture)) {
    setObjectName(QStringLiteral("homeBanner"));
    setMinimumHeight(100);
    // Owned by the banner, so it stops and goes with it.
    rotation_ = new QVariantAnimation(this);
    rotation_->setStartValue(0.0);
    rotation_->setEndValue(360.0);
    rotation_->setDuration(kTurnMs);
    // Repeats without end. 0 and 360 degrees are the same angle, so the restart cannot be seen.
    // The first start is left to showEvent().
    rotation_->setLoopCount(-1);
    connect(rotation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        angle_ = v.toDouble();
        update();
    });
}

// Turns only while it can be seen: the body of the other layout keeps its
// banners hidden.
void HomeBanner::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    if (rotation_->state() == QAbstractAnimation::Paused)
        rotation_->resume();
    else if (rotation_->state() == QAbstractAnimation::Stopped)
        rotation_->start();
}

void HomeBanner::hideEvent(QHideEvent* e) {
    QWidget::hideEvent(e);
    // Paused rather than stopped, so that the next show goes on from the same angle.
    if (rotation_->state() == QAbstractAnimation::Running) rotation_->pause();
}

// Paints from back to front: the glow, a rounded box filled with the turning gradient, then the
// picture clipped to a smaller box. What stays uncovered of the gradient is the 2.5 px frame.
void HomeBanner::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    constexpr double kFrame = 2.5;
    constexpr double kGlow = 6;
    constexpr double kRadius = 16;
    // Leaves room on all sides for the glow, since a widget cannot paint outside its own
    // rectangle.
    const QRectF outer = QRectF(rect()).adjusted(kGlow, kGlow, -kGlow, -kGlow);
    // A soft orange glow: a few widening, fading outlines.
    for (int i = 1; i <= int(kGlow); ++i) {
        QColor glow = AppColors::secondary;
        // The opacity falls from about 0.086 at the innermost outline (i = 1) to about 0.014 at
        // the outermost (i = 6).
        glow.setAlphaF(0.10 * (1.0 - double(i) / (kGlow + 1)));
        p.setPen(QPen(glow, 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(outer.adjusted(-i, -i, i, i), kRadius + i, kRadius + i);
    }
    // Qt measures conical angles counter-clockwise, so the minus sign makes a growing angle_ turn
    // the colours clockwise.
    QConicalGradient sweep(outer.center(), -angle_);
    const QList<QColor> colours{AppColors::secondary, AppColors::secondaryMain, AppColors::primary,
                                AppColors::primaryMain, AppColors::secondary};
    // Five colours land at 0, 0.25, 0.5, 0.75 and 1. The first and last are the same, which hides
    // the seam where the sweep closes.
    for (int i = 0; i < colours.size(); ++i) sweep.setColorAt(double(i) / (colours.size() - 1), colours[i]);
    p.setPen(Qt::NoPen);
    p.setBrush(sweep);
    p.drawRoundedRect(outer, kRadius, kRadius);

    const QRectF inner = outer.adjusted(kFrame, kFrame, -kFrame, -kFrame);
    QPainterPath clip;
    clip.addRoundedRect(inner, kRadius - kFrame, kRadius - kFrame);
    p.setClipPath(clip);
    // A picture that did not load leaves a plain coloured box inside the frame.
    if (picture_.isNull()) {
        p.fillRect(inner, AppColors::primary);
        return;
    }
    // Cover: scaled to fill the box, centred, the overflow cut.
    const QSizeF scaled = QSizeF(picture_.size()).scaled(inner.size(), Qt::KeepAspectRatioByExpanding);
    // A 1000x500 picture in a 600x200 box is scaled to 600x300; centring it puts 50 px above and
    // 50 px below the box, where the clip cuts them off.
    const QRectF target(inner.center().x() - scaled.width() / 2, inner.center().y() - scaled.height() / 2,
                        scaled.width(), scaled.height());
    p.drawPixmap(target, picture_, QRectF(picture_.rect()));
}

// ---- HomeScreen ----

HomeScreen::HomeScreen(std::shared_ptr<HomeStatisticsCubit> cubit, QWidget* parent)
    : QWidget(parent), cubit_(cubit ? std::move(cubit) : getIt().get<HomeStatisticsCubit>()) {
    setObjectName(QStringLiteral("homeScreen"));
    provide<HomeStatisticsCubit>(this, cubit_);
    desktop_ = buildDesktop();
    mobile_ = buildMobile();
    scaffold_ = new CustomScaffold({.mobileBody = mobile_, .desktopBody = desktop_, .appBar = new NoAppBar});
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scaffold_);
    // A constructor cannot await, so the load runs detached and its outcome arrives as cubit
    // states. It starts after both sections have been given the cubit.
    detach(cubit_->loadStats(), kHomeScreenSource);
}

// Closing makes a load still waiting for the database drop its result. A cubit handed to the
// constructor is closed too, so it must not be shared with anything that outlives this screen.
HomeScreen::~HomeScreen() { cubit_->close(); }

HomeStatisticsSection* HomeScreen::section() const {
    // Any body other than the mobile one counts as desktop. The answer changes with the layout, so
    // callers should ask again rather than keep the pointer.
    return scaffold_->currentBody() == mobile_ ? mobileSection_ : desktopSection_;
}

HomeSyncCardSlot* HomeScreen::syncSlot() const {
    return scaffold_->currentBody() == mobile_ ? mobileSlot_ : desktopSlot_;
}

bool HomeScreen::event(QEvent* e) {
    if (!bound_ && (e->type() == QEvent::Polish || e->type() == QEvent::Show)) bind();
    // Hidden (another tab, a page above it, a minimised window), the
    // figures are not followed; shown again, they are read once.
    if (e->type() == QEvent::Show) cubit_->setShown(true);
    // setShown() ignores a value it already has. The cubit starts out as shown, so the first show
    // adds no second read to the load begun in the constructor.
    if (e->type() == QEvent::Hide) cubit_->setShown(false);
    return QWidget::event(e);
}

void HomeScreen::changeEvent(QEvent* e) {
    if (e->type() == QEvent::LanguageChange) {
        header_->title()->setText(t.home);
        syncLink_->label()->setFullText(t.syncData);
    }
    QWidget::changeEvent(e);
}

// Connects to the sync cubit once. Without one in reach bound_ stays false, and the next polish or
// show event calls this again.
void HomeScreen::bind() {
    const auto sync = lookup<SyncCubit>(this);
    if (!sync) return;
    bound_ = true;
    sync_ = sync.get();
    connect(sync_, &Cubit::changed, this, &HomeScreen::onSync);
    // The slot hidden in the other body is never polished: bind both now.
    desktopSlot_->follow(sync_);
    // follow() also marks the slot as bound, so its own lookup in event() no longer runs.
    mobileSlot_->follow(sync_);
}

void HomeScreen::onSync() {
    // Progress and failed syncs are passed over. refresh() in turn does nothing until a first load
    // has ended in figures or an error, so this cannot disturb the opening load.
    if (sync_ && sync_->is<SyncLoaded>()) cubit_->refresh();
}

QWidget* HomeScreen::buildDesktop() {
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("homeDesktop"));
    auto* col = new QVBoxLayout(body);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    MainScreenDesktopHeaderParams header;
    header.title = t.home;
    header.showBack = false;
    header_ = withShellBack(new MainScreenDesktopHeader(header));
    col->addWidget(header_);

    auto* inner = new QWidget;
    auto* innerCol = new QVBoxLayout(inner);
    innerCol->setContentsMargins(0, 0, 0, 0);
    innerCol->setSpacing(0);
    auto* banners = new QHBoxLayout;
    banners->setSpacing(12);
    for (const char* picture : {"assets/png/home_banner_sales_invoices.jpg", "assets/png/home_banner_pos_management.jpg"}) {
        auto* banner = new HomeBanner(QString::fromLatin1(picture));
        // Overrides the minimum of 100 set by the banner itself. Glow and frame come out of this
        // height: 8.5 px at the top and bottom leave 253 px for the picture.
        banner->setFixedHeight(270);
        banners->addWidget(banner, 1);
    }
    innerCol->addLayout(banners);
    innerCol->addSpacing(16);
    // This column has no spacing of its own, so the closed slot leaves no trace and the 16 px
    // under the open card come from kSlotGap.
    desktopSlot_ = new HomeSyncCardSlot;
    innerCol->addWidget(desktopSlot_);
    desktopSection_ = new HomeStatisticsSection(cubit_, true);
    innerCol->addWidget(desktopSection_);
    innerCol->addStretch(1);
    auto* panel = new CustomContainer({.color = Qt::white, .child = inner, .padding = 24});
    panel->setObjectName(QStringLiteral("homePanel"));
    auto* content = new QWidget;
    auto* contentCol = new QVBoxLayout(content);
    contentCol->setContentsMargins(24, 16, 24, 24);
    contentCol->addWidget(panel);
    contentCol->addStretch(1);
    // The header stays outside the scroll area and keeps its place while the content moves under
    // it.
    col->addWidget(transparentScrollArea(content, QStringLiteral("homeDesktopScroll")), 1);
    return body;
}

QWidget* HomeScreen::buildMobile() {
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("homeMobile"));
    auto* col = new QVBoxLayout(body);
    // No bottom margin here: the list reaches the lower edge while scrolling, and its own 16 px
    // margin keeps the last card clear of that edge.
    col->setContentsMargins(16, 12, 16, 0);
    col->setSpacing(12);
    auto* top = new QHBoxLayout;
    top->setSpacing(12);
    auto* logo = new PlainLabel;
    logo->setPixmap(QPixmap(assetResource(QStringLiteral("assets/png/logo.png")))
                        .scaled(48, 48, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    logo->setFixedSize(48, 48);
    top->addWidget(logo);
    top->addStretch(1);
    // Also kept in syncLink_, because changeEvent() has to set its text again after a change of
    // language.
    auto* sync = syncLink_ = new TextWithUnderline({.text = t.syncData,
                                        .style = TextStyles::medium14Primary(),
                                        .onTap = [this] {
                                            detach(ContextExtentions::push(this, SyncDataRoute()), kHomeScreenSource);
                                        }});
    sync->setObjectName(QStringLiteral("homeSyncDataLink"));
    top->addWidget(sync);
    auto* bell = new QFrame;
    bell->setObjectName(QStringLiteral("homeNotifications"));
    bell->setFixedSize(40, 40);
    // Limited to this object name, since the dot inside is a QFrame too and a plain QFrame rule
    // would reach it.
    bell->setStyleSheet(QStringLiteral("QFrame#homeNotifications { background: white; border-radius: 20px; }"));
    auto* bellLayout = new QHBoxLayout(bell);
    bellLayout->setContentsMargins(10, 10, 10, 10);
    bellLayout->addWidget(new SvgLabel(QStringLiteral("assets/svg/notification_icon.svg"), {20, 20}, AppColors::primary));
    auto* dot = new QFrame(bell);
    dot->setStyleSheet(QStringLiteral("background: %1; border-radius: 4px;").arg(AppColors::success.name()));
    // Placed by hand, outside bellLayout, so that it can overlap the icon, which fills 10 to 30 px
    // of the 40 px circle. Half of its 8 px side is the 4 px radius, which makes it round.
    dot->setGeometry(26, 8, 8, 8);
    top->addWidget(bell);
    col->addLayout(top);

    auto* list = new QWidget;
    auto* listCol = new QVBoxLayout(list);
    listCol->setContentsMargins(0, 0, 0, 16);
    listCol->setSpacing(16);
    auto* dark = new QFrame;
    dark->setObjectName(QStringLiteral("homeMobileBanner"));
    dark->setFixedHeight(175);
    dark->setStyleSheet(QStringLiteral("QFrame#homeMobileBanner { background: %1; border-radius: 16px; }")
                            .arg(AppColors::primary.name()));
    listCol->addWidget(dark);
    mobileSlot_ = new HomeSyncCardSlot;
    listCol->addWidget(mobileSlot_);
    // Shares the cubit with the desktop section, so a period chosen in one layout still holds
    // after a switch to the other.
    mobileSection_ = new HomeStatisticsSection(cubit_, false);
    auto* sectionBox = new CustomContainer({.color = Qt::white, .child = mobileSection_, .padding = 16});
    listCol->addWidget(sectionBox);
    listCol->addStretch(1);
    col->addWidget(transparentScrollArea(list, QStringLiteral("homeMobileScroll")), 1);
    return body;
}
