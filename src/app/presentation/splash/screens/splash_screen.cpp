/*
 * Draws an animated start page and then replaces it with the set-up, sign-in or signed-in page.
 * The first showEvent() starts the entrance animation and, beside it, the wait that ends in
 * navigateNext(); the two run independently, so navigation doesn't wait for the animation to
 * finish. Entrance and pulse both feed onTick(), which works out the fades, scale, turn and slide
 * from their current values. The loader's dots run on an endless animation of their own.
 */
#include "app/presentation/splash/screens/splash_screen.h"

#include <QEasingCurve>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <cmath>

#include "app/app_info.h"
#include "app/core/theme/ui/text_style_apply.h"
#include "app/core/i18n/locale_settings.h"
#include "app/core/theme/app_colors.h"
#include "app/core/theme/text_styles.h"
#include "app/core/widgets/plain_text.h"
#include "app/presentation/auth/ui/auth_navigation.h"
#include "app/repository/config_repository.h"
#include "app/navigation/ui/navigation.h"
#include "helper/async.h"

namespace {

// Empty unless a test sets its own wait: the screen then waits on a timer it
// owns, so a splash that goes before the wait ends leaves nothing suspended.
SplashScreen::Delay& decisionDelay() {
    // A function-local static is created on first use and shared by all splash screens in the
    // process.
    static SplashScreen::Delay delay;
    return delay;
}

// The value of `curve` over the sub-interval [begin, end] of t in [0, 1].
double interval(double t, double begin, double end, QEasingCurve::Type curve) {
    // Gives 0 before `begin` and 1 after `end`, which must be the larger of the two. For t = 0.55
    // in [0.35, 0.75] the local progress is 0.5, and OutQuad makes 0.75 of it. Elastic and back
    // curves may pass 1 on the way.
    const double local = std::clamp((t - begin) / (end - begin), 0.0, 1.0);
    return QEasingCurve(curve).valueForProgress(local);
}

// `k` isn't clamped, so a curve's overshoot carries through: from 0.55 to 1.0 with k = 1.1 gives
// 1.045.
double lerp(double from, double to, double k) {
    return from + (to - from) * k;
}

}  // namespace

// Each dot runs 0.2 of a cycle ahead of the one before. Dropping the whole part wraps the phase:
// index 2 at 0.7 gives 1.1, then 0.1, so k is about 0.31 and the results about 0.62 and 0.72. The
// sine is 0 at both ends of the cycle, so the wrap causes no jump.
SplashDot splashLoaderDot(int index, double value) {
    double t = value + 0.2 * index;
    t -= std::floor(t);
    const double k = std::sin(M_PI * t);
    return {0.45 + 0.55 * k, 0.6 + 0.4 * k};
}

SplashBadge::SplashBadge(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("splashBadge"));
    setFixedSize(200, 200);
    logo_ = QPixmap(QStringLiteral(":/png/logo.png"));
}

// Takes the turn in radians; update() only schedules the repaint.
void SplashBadge::setFrame(double fade, double scale, double rotate, double glow, double pulse) {
    fade_ = fade, scale_ = scale, rotate_ = rotate, glow_ = glow, pulse_ = pulse;
    update();
}

void SplashBadge::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setOpacity(std::clamp(fade_, 0.0, 1.0));
    // Moves the origin to the centre, so that the turn and the scaling below act around the middle
    // of the badge.
    p.translate(width() / 2.0, height() / 2.0);
    p.rotate(rotate_ * 180.0 / M_PI);
    // Without a pulse the badge rests at 92 % of its scale and reaches the full scale at the
    // pulse's peak.
    const double badgeScale = scale_ * (0.92 + 0.08 * pulse_);
    p.scale(badgeScale, badgeScale);
    const double radius = 70;
    // The glow breathes with the pulse once the entrance has lit it.
    const double glow = glow_ * (0.6 + 0.4 * pulse_);
    // Draws from the largest ring inwards, with radii 94, 86 and 78. At full glow their alphas are
    // 0.06, 0.12 and 0.18, and as the discs overlap the light grows stronger towards the badge.
    for (int ring = 3; ring >= 1; --ring) {
        QColor c = QColor(255, 255, 255);
        c.setAlphaF(0.06 * glow * (4 - ring));
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawEllipse(QPointF(0, 0), radius + ring * 8, radius + ring * 8);
    }
    QColor fill(255, 255, 255);
    fill.setAlphaF(0.92);
    QColor border(255, 255, 255);
    border.setAlphaF(0.3 + 0.6 * glow);
    p.setBrush(fill);
    p.setPen(QPen(border, 2 + 3 * glow));
    p.drawEllipse(QPointF(0, 0), radius, radius);
    if (!logo_.isNull()) {
        // Fits the logo into a 96 px square without distorting it: a 200 x 100 picture becomes 96
        // x 48.
        const QSize s = logo_.size().scaled(96, 96, Qt::KeepAspectRatio);
        p.drawPixmap(QRectF(-s.width() / 2.0, -s.height() / 2.0, s.width(), s.height()), logo_,
                     logo_.rect());
    }
}

SplashLoader::SplashLoader(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("splashLoader"));
    setFixedSize(64, 20);
    controller_ = new QVariantAnimation(this);
    controller_->setStartValue(0.0);
    controller_->setEndValue(1.0);
    controller_->setDuration(1200);
    controller_->setLoopCount(-1);
    connect(controller_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        value_ = v.toDouble();
        update();
    });
    controller_->start();
}

SplashLoader::~SplashLoader() {
    // The animation is a child object and is deleted after this body has run, so it is stopped
    // while the members its ticks write to still exist.
    controller_->stop();
}

void SplashLoader::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const double step = 20;
    // Centres the three dots, 20 px apart: at a width of 64 they sit at 12, 32 and 52.
    const double x0 = width() / 2.0 - step;
    for (int i = 0; i < 3; ++i) {
        const SplashDot dot = splashLoaderDot(i, value_);
        QColor c(255, 255, 255);
        c.setAlphaF(dot.opacity);
        p.setBrush(c);
        const double r = 5 * dot.scale;
        p.drawEllipse(QPointF(x0 + i * step, height() / 2.0), r, r);
    }
}

void SplashScreen::setDelay(Delay delay) {
    decisionDelay() = std::move(delay);
}

SplashScreen::SplashScreen(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("splashScreen"));
    badge_ = new SplashBadge;
    tagline_ = new PlainLabel;
    tagline_->setObjectName(QStringLiteral("splashTagline"));
    tagline_->setAlignment(Qt::AlignCenter);
    tagline_->setWordWrap(true);
    // Fixed, so that the wrapped lines get their height.
    tagline_->setFixedWidth(300);
    applyTextStyle(tagline_, TextStyles::medium18().withColor(AppColors::white));
    version_ = new PlainLabel;
    version_->setObjectName(QStringLiteral("splashVersion"));
    version_->setAlignment(Qt::AlignCenter);
    applyTextStyle(version_, TextStyles::regular14White());
    loader_ = new SplashLoader;

    // One effect per label, because a graphics effect can be installed on a single widget only.
    // Each widget owns the effect set on it.
    taglineFade_ = new QGraphicsOpacityEffect(tagline_);
    tagline_->setGraphicsEffect(taglineFade_);
    versionFade_ = new QGraphicsOpacityEffect(version_);
    version_->setGraphicsEffect(versionFade_);
    loaderFade_ = new QGraphicsOpacityEffect(loader_);
    loader_->setGraphicsEffect(loaderFade_);

    auto* column = new QVBoxLayout(this);
    column->addStretch();
    column->addWidget(badge_, 0, Qt::AlignHCenter);
    column->addSpacing(24);
    column->addWidget(tagline_, 0, Qt::AlignHCenter);
    column->addSpacing(8);
    column->addWidget(version_, 0, Qt::AlignHCenter);
    column->addSpacing(16);
    column->addWidget(loader_, 0, Qt::AlignHCenter);
    column->addStretch();

    entrance_ = new QVariantAnimation(this);
    entrance_->setStartValue(0.0);
    entrance_->setEndValue(1.0);
    entrance_->setDuration(kEntranceMs);
    pulse_ = new QVariantAnimation(this);
    pulse_->setStartValue(0.0);
    pulse_->setKeyValueAt(0.5, 1.0);
    pulse_->setEndValue(0.0);
    // Forward then back: one loop is two of the pulse's 2200 ms strokes.
    pulse_->setDuration(2 * kPulseMs);
    pulse_->setLoopCount(-1);
    connect(entrance_, &QVariantAnimation::valueChanged, this, &SplashScreen::onTick);
    connect(pulse_, &QVariantAnimation::valueChanged, this, &SplashScreen::onTick);
    // The pulse starts from 0, the value onTick() uses during the entrance, so the badge goes over
    // into it without a jump.
    connect(entrance_, &QVariantAnimation::finished, this, [this] { pulse_->start(); });
    retranslate();
    // Applies the first frame by hand; otherwise the texts would appear at full opacity until the
    // entrance starts.
    onTick();
}

SplashScreen::~SplashScreen() {
    // Stopping doesn't emit finished(), so ending the entrance here can't start the pulse.
    entrance_->stop();
    pulse_->stop();
}

void SplashScreen::onTick() {
    const double t =
        entrance_->currentValue().isValid() ? entrance_->currentValue().toDouble() : 0.0;
    const double pulse =
        pulse_->state() == QAbstractAnimation::Running ? pulse_->currentValue().toDouble() : 0.0;
    // The windows overlap on one clock: the logo leads, the glow follows from 0.35 and the texts
    // from 0.42. At t = 0.45 the logo is fully opaque while the texts are at about 0.12.
    const double logoFade = interval(t, 0.0, 0.45, QEasingCurve::OutQuad);
    const double logoScale = lerp(0.55, 1.0, interval(t, 0.0, 0.55, QEasingCurve::OutElastic));
    const double logoRotate = lerp(-0.08, 0.0, interval(t, 0.0, 0.55, QEasingCurve::OutBack));
    const double logoGlow = interval(t, 0.35, 0.75, QEasingCurve::OutQuad);
    const double textFade = interval(t, 0.42, 0.9, QEasingCurve::OutQuad);
    // Runs from 0.22 down to 0; a tagline 50 px high starts with a top margin of 11 px.
    const double textSlide = 0.22 * (1.0 - interval(t, 0.42, 0.95, QEasingCurve::OutCubic));
    badge_->setFrame(logoFade, logoScale, logoRotate, logoGlow, pulse);
    taglineFade_->setOpacity(textFade);
    versionFade_->setOpacity(textFade);
    loaderFade_->setOpacity(textFade);
    // The slide is a fraction of the tagline's own height, drawn as a shift
    // of its contents so that the layout stays put.
    const int shift = int(std::round(textSlide * tagline_->height()));
    tagline_->setContentsMargins(0, shift, 0, 0);
}

void SplashScreen::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // A widget can be shown more than once, but the entrance and the wait for navigation must
    // start a single time.
    if (started_) return;
    started_ = true;
    entrance_->start();
    // The first frame is drawn once the event loop runs again.
    QPointer<SplashScreen> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self) return;
        if (decisionDelay()) {
            detach(self->waitThenNavigate(), QStringLiteral("SplashScreen"));
            // Without this return both waits would run and navigate twice.
            return;
        }
        QTimer::singleShot(kDecisionDelay, self.data(), [self] {
            if (self) detach(self->navigateNext(), QStringLiteral("SplashScreen"));
        });
    });
}

QCoro::Task<> SplashScreen::waitThenNavigate() {
    QPointer<SplashScreen> self(this);
    // Keeps its own copy, so a later setDelay() can't replace the function while its task is
    // suspended.
    const Delay delay = decisionDelay();
    co_await delay(kDecisionDelay);
    // The screen may have been destroyed during the wait; members must not be touched before this
    // test.
    if (!self) co_return;
    co_await self->navigateNext();
}

// Registration is tested before the user, so an unregistered device goes to set-up whether or not
// a user id is stored. The first two routes are started without waiting for them.
QCoro::Task<> SplashScreen::navigateNext() {
    QPointer<SplashScreen> self(this);
    const auto configuration = config();
    if (!configuration->isRegistered()) {
        detach(ContextExtentions::pushAndPopAll(self.data(), SetupRoute()),
               QStringLiteral("SplashScreen"));
        co_return;
    }
    if (!configuration->localInstance().userLoggedInId) {
        detach(ContextExtentions::pushAndPopAll(self.data(), SignInRoute(SignInRouteArgs{})),
               QStringLiteral("SplashScreen"));
        co_return;
    }
    co_await navigateAfterSplashIfLoggedIn(self.data());
}

void SplashScreen::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient gradient(rect().topLeft(), rect().bottomRight());
    gradient.setColorAt(0, AppColors::primaryDark);
    gradient.setColorAt(1, AppColors::primary);
    p.fillRect(rect(), gradient);
    p.setPen(Qt::NoPen);
    // Radii follow the longer side, centres follow width and height. In a 1000 x 800 window the
    // first circle sits at (50, 80) with a radius of 280; the third is centred on the bottom edge,
    // so its upper half shows.
    const double side = std::max(width(), height());
    const struct {
        double x, y, r, alpha;
    } circles[] = {{0.05, 0.1, 0.28, 0.06}, {0.95, 0.3, 0.22, 0.05}, {0.3, 1.0, 0.32, 0.04}};
    for (const auto& c : circles) {
        QColor fill(255, 255, 255);
        fill.setAlphaF(c.alpha);
        p.setBrush(fill);
        p.drawEllipse(QPointF(c.x * width(), c.y * height()), c.r * side, c.r * side);
    }
}

void SplashScreen::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) retranslate();
    QWidget::changeEvent(event);
}

// Serves the constructor and later language changes alike, reading the version again each time.
void SplashScreen::retranslate() {
    tagline_->setText(t.tovanTextLogo);
    QString version;
    try {
        version = appInfo().version;
    } catch (const std::logic_error&) {
        // No package information in this run: the line stays bare.
    }
    version_->setText(QStringLiteral("v") + version);
}
