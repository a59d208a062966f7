/*
 * Shows the progress of a job as a badge, label, percentage and bar, all driven by setProgress().
 * Below 1 a looping animation feeds the badge a turn fraction; on reaching 1 it stops and a
 * single-run animation feeds the check amount instead. The badge chooses its picture from the
 * check amount alone, so that must go back to 0 before the loading icon can appear again. A change
 * between mobile and desktop layout goes through restyle(), which sets the badge radius and the
 * text styles.
 */
#include "app/presentation/sync/widgets/loading_card.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <cmath>

#include "app/core/theme/ui/text_style_apply.h"
#include "app/core/theme/app_colors.h"
#include "app/core/theme/text_styles.h"
#include "app/core/utils/layout_notifier.h"
#include "app/core/widgets/plain_text.h"
#include "app/core/widgets/small_elements.h"
#include "app/core/widgets/svg_icon.h"
#include "helper/layout_tests.h"

namespace {

constexpr double kPi = 3.14159;
const QString kIcon = QStringLiteral("assets/svg/loading_icon.svg");

// The rounded bar under the label, filled from the reading start.
class ProgressBarLine : public QWidget {
public:
    explicit ProgressBarLine(QWidget* parent = nullptr) : QWidget(parent) {
        setObjectName(QStringLiteral("loadingCardBar"));
        setFixedHeight(6);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    void setValue(double v) {
        // Clamped for the bar only. A progress of 1.2 fills the bar, while the percentage text
        // still reads 120.
        value_ = std::clamp(v, 0.0, 1.0);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(AppColors::primaryLight);
        p.drawRoundedRect(rect(), 3, 3);
        // At a width of 200, a value of 0.333 fills 67 pixels, and 0.002 rounds to 0 and leaves
        // the bare track.
        const int filled = int(std::round(width() * value_));
        if (filled <= 0) return;
        QRect fill(0, 0, filled, height());
        // Right-to-left text fills from the right edge. QRect counts its right edge as the last
        // pixel inside, hence the minus 1: with width 200 and 50 filled, the fill covers pixels
        // 150 to 199.
        if (layoutDirection() == Qt::RightToLeft) fill.moveRight(width() - 1);
        p.setBrush(value_ >= 1.0 ? AppColors::success : AppColors::warning);
        p.drawRoundedRect(fill, 3, 3);
    }

private:
    double value_ = 0;
};

}  // namespace

LoadingCardBadge::LoadingCardBadge(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("loadingCardBadge"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void LoadingCardBadge::setRadius(int radius) {
    if (radius == radius_) return;
    radius_ = radius;
    // The size hint is twice the radius and the size policy is fixed, so the layout must ask for
    // the hint again; a repaint alone would leave the old size.
    updateGeometry();
    update();
}

void LoadingCardBadge::setTurn(double turn) {
    turn_ = turn;
    update();
}

void LoadingCardBadge::setCheck(double amount) {
    check_ = amount;
    update();
}

void LoadingCardBadge::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QPointF centre = QRectF(rect()).center();
    // Any amount above 0 selects the finished look, however little of the mark is drawn yet.
    const bool done = check_ > 0;
    p.setPen(Qt::NoPen);
    p.setBrush(done ? AppColors::successLight : AppColors::warningLight);
    p.drawEllipse(centre, radius_, radius_);
    if (!done) {
        const int side = radius_ >= 24 ? 20 : 16;
        const QPixmap icon =
            tintedSvg(kIcon, {side, side}, AppColors::warning, devicePixelRatioF());
        p.save();
        // The origin moves to the centre and the icon is drawn from minus half its side, so it
        // turns about its own middle.
        p.translate(centre);
        // The turn fraction goes to radians and then to the degrees QPainter expects: 0.25 gives
        // about 90.
        p.rotate(turn_ * 2.0 * kPi * 180.0 / M_PI);
        p.drawPixmap(QPointF(-side / 2.0, -side / 2.0), icon);
        p.restore();
        return;
    }
    // The check mark, 35 across at most, drawn in along its path.
    const double size = std::min(35.0, 2.0 * radius_ - 6.0);
    const QRectF box(centre.x() - size / 2, centre.y() - size / 2, size, size);
    QPainterPath path;
    path.moveTo(box.left() + size * 0.22, box.top() + size * 0.52);
    path.lineTo(box.left() + size * 0.42, box.top() + size * 0.72);
    path.lineTo(box.left() + size * 0.78, box.top() + size * 0.32);
    QPen pen(AppColors::success, std::max(2.5, size / 10.0), Qt::SolidLine, Qt::RoundCap,
             Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    const double length = path.length() * std::clamp(check_, 0.0, 1.0);
    QPainterPath partial;
    partial.moveTo(path.pointAtPercent(0));
    const int steps = 24;
    // The visible part is rebuilt from 24 pieces of equal length, so the mark grows evenly through
    // its corner. At an amount of 0.5 each piece is 1/48 of the whole path.
    for (int i = 1; i <= steps; ++i) {
        const double at = path.percentAtLength(length * i / steps);
        partial.lineTo(path.pointAtPercent(at));
    }
    p.drawPath(partial);
}

LoadingCard::LoadingCard(double progress, QString label, std::function<void()> onComplete,
                         QWidget* parent)
    : QWidget(parent), progress_(progress), onComplete_(std::move(onComplete)) {
    setObjectName(QStringLiteral("loadingCard"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    badge_ = new LoadingCardBadge;
    label_ = new PlainLabel(std::move(label));
    label_->setObjectName(QStringLiteral("loadingCardLabel"));
    percent_ = new PlainLabel;
    percent_->setObjectName(QStringLiteral("loadingCardPercent"));
    row->addWidget(badge_);
    row->addWidget(label_, 1);
    row->addWidget(percent_);
    column->addLayout(row);
    bar_ = new ProgressBarLine;
    column->addWidget(bar_);
    box_ = new CustomContainer(
        {.color = Qt::white, .child = content, .padding = 16, .borderColor = AppColors::borders});
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(box_);

    rotation_ = new QVariantAnimation(this);
    rotation_->setStartValue(0.0);
    rotation_->setEndValue(1.0);
    rotation_->setDuration(kTurnMs);
    // A loop count of -1 repeats until stop() is called.
    rotation_->setLoopCount(-1);
    connect(rotation_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { badge_->setTurn(v.toDouble()); });
    checkIn_ = new QVariantAnimation(this);
    // Starts just above 0, since the badge takes 0 as still running and would paint the loading
    // icon.
    checkIn_->setStartValue(0.01);
    checkIn_->setEndValue(1.0);
    checkIn_->setDuration(400);
    connect(checkIn_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { badge_->setCheck(v.toDouble()); });

    connect(&LayoutNotifier::instance(), &LayoutNotifier::layoutAnswerChanged, this,
            &LoadingCard::restyle);
    restyle();
    // A card built at 1 or more shows the whole check at once, without the drawing animation and
    // without calling onComplete_.
    if (progress_ >= 1.0)
        badge_->setCheck(1.0);
    else
        rotation_->start();
    applyProgress();
}

LoadingCard::~LoadingCard() {
    // Both animations write to badge_, so they stop here, before the QWidget destructor deletes
    // the children.
    rotation_->stop();
    checkIn_->stop();
}

void LoadingCard::setProgress(double progress) {
    if (progress == progress_) return;
    const bool wasDone = progress_ >= 1.0;
    progress_ = progress;
    if (progress_ >= 1.0) {
        rotation_->stop();
        applyProgress();
        // Once per completion: a progress moving on past 1 is the same end.
        if (wasDone) return;
        // Reached only when the progress crosses from below 1. The callback runs last, when the
        // text, bar and animations are already in their finished state.
        checkIn_->start();
        if (onComplete_) onComplete_();
        return;
    }
    // Going back below 1 starts a new run. The check animation must stop before the amount is
    // reset, or its next step would bring the mark back.
    checkIn_->stop();
    badge_->setCheck(0);
    if (rotation_->state() != QAbstractAnimation::Running) rotation_->start();
    applyProgress();
}

void LoadingCard::setLabel(const QString& label) {
    label_->setText(label);
}

QString LoadingCard::percentText() const {
    return QString::number(qRound(progress_ * 100.0)) + QStringLiteral("% ");
}

bool LoadingCard::isTurning() const {
    return rotation_->state() == QAbstractAnimation::Running;
}

void LoadingCard::applyProgress() {
    percent_->setText(percentText());
    // The header knows bar_ only as a QWidget because ProgressBarLine is local to this source. The
    // constructor assigns no other type, which is what makes the cast valid.
    static_cast<ProgressBarLine*>(bar_)->setValue(progress_);
}

void LoadingCard::restyle() {
    const bool mobile = isMobileView();
    badge_->setRadius(mobile ? 18 : 24);
    const TextStyle style =
        mobile ? TextStyles::medium14MainText() : TextStyles::medium16MainText();
    applyTextStyle(label_, style);
    applyTextStyle(percent_, TextStyles::semiBold16Primary());
}

void LoadingCard::changeEvent(QEvent* e) {
    // The bar picks its fill side while painting, so a new direction needs a repaint.
    if (e->type() == QEvent::LayoutDirectionChange) bar_->update();
    QWidget::changeEvent(e);
}
