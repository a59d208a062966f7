/*
 * Shows short messages in a see-through layer laid over a window, one box at a time at the bottom
 * end corner. Both showToast and showSnackBar build a box, mark whether it must hold its time, and
 * hand it to present, which either shows it through replaceWith or parks it in a single waiting
 * slot. The timer removes the current box and brings in the waiting one, or hides the layer. Free
 * callers reach the layer through a global guarded pointer, set by the constructor.
 */
#include "app/core/theme/ui/text_style_apply.h"
#include "app/core/widgets/plain_text.h"
#include "app/core/widgets/toast_layer.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include "app/core/theme/app_colors.h"
#include "app/core/theme/text_styles.h"
#include "helper/layout_tests.h"

namespace {

// Becomes null by itself when the layer is destroyed, so instance() cannot return a dangling
// pointer.
QPointer<ToastLayer> g_layer;

// Errors and warnings must be read: a success coming right after (an upload
// finishing a second after a failed print) would otherwise wipe them at once.
const char* const kHoldsItsTime = "toastHoldsItsTime";

// The toast's icon, drawn in once when shown: a check, an exclamation or a cross.
class ToastIcon : public QWidget {
public:
    ToastIcon(ToastKind kind, QWidget* parent) : QWidget(parent), kind_(kind) {
        setFixedSize(45, 45);
        auto* anim = new QVariantAnimation(this);
        anim->setStartValue(0.0);
        anim->setEndValue(1.0);
        anim->setDuration(400);
        connect(anim, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            progress_ = v.toDouble();
            update();
        });
        // The animation runs once and then deletes itself; progress_ stays at its end value, so
        // later repaints draw the full mark.
        anim->start(QAbstractAnimation::DeleteWhenStopped);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        const QRectF r = QRectF(rect()).adjusted(4, 4, -4, -4);
        // The ring is painted with the solid pen, so it is whole from the first frame while the
        // mark is still growing.
        p.drawEllipse(r);
        QPainterPath mark;
        // The 45-pixel widget less 4 on each side gives a circle 37 across, so s is 9.25 and the
        // marks stay well inside it.
        const double cx = r.center().x(), cy = r.center().y(), s = r.width() / 4;
        switch (kind_) {
        case ToastKind::success:
            mark.moveTo(cx - s, cy);
            mark.lineTo(cx - s / 3, cy + s * 0.7);
            mark.lineTo(cx + s, cy - s * 0.6);
            break;
        case ToastKind::warning:
            mark.moveTo(cx, cy - s);
            mark.lineTo(cx, cy + s * 0.3);
            // This segment is under half a pixel long; the round caps of the 3-pixel pen turn it
            // into the dot.
            mark.moveTo(cx, cy + s * 0.8);
            mark.lineTo(cx, cy + s * 0.85);
            break;
        case ToastKind::error:
            mark.moveTo(cx - s * 0.8, cy - s * 0.8);
            mark.lineTo(cx + s * 0.8, cy + s * 0.8);
            mark.moveTo(cx + s * 0.8, cy - s * 0.8);
            mark.lineTo(cx - s * 0.8, cy + s * 0.8);
            break;
        }
        // Drawn in progressively: a dash as long as the part drawn so far.
        if (progress_ < 1.0) {
            QPen pen = p.pen();
            const double unit = pen.widthF();
            // Dash lengths are counted in pen widths, hence the division. A mark 30 long with a
            // pen of 3 at progress 0.5 gets a dash of 5 widths, or 15 pixels. The lower bound
            // keeps the dash above zero at the start.
            const double drawn = std::max(0.01, mark.length() * progress_ / unit);
            // The gap is longer than the whole mark, so no second dash can appear further along.
            pen.setDashPattern({drawn, mark.length() / unit + 1});
            p.setPen(pen);
        }
        p.drawPath(mark);
    }

private:
    ToastKind kind_;
    double progress_ = 0;
};

QColor colourOf(ToastKind kind) {
    switch (kind) {
    case ToastKind::success: return AppColors::success;
    case ToastKind::warning: return AppColors::warning;
    case ToastKind::error: return AppColors::danger;
    }
    // Reached just by a value outside the three kinds.
    return AppColors::danger;
}

}  // namespace

int toastWidthFor(QSize window) {
    // A window judged mobile and 360 wide gives 336, which leaves 12 on each side; otherwise a
    // quarter is taken, so 1600 gives 400.
    return isMobileView(window) ? window.width() - 24 : window.width() / 4;
}

ToastLayer::ToastLayer(QWidget* window) : QWidget(window) {
    setObjectName(QStringLiteral("toastLayer"));
    // The layer covers the whole window, so without this it would swallow clicks meant for the
    // widgets beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    timer_.setSingleShot(true);
    timer_.setInterval(4000);
    connect(&timer_, &QTimer::timeout, this, [this] {
        if (current_) current_->deleteLater();
        current_ = nullptr;
        if (waiting_) {
            QWidget* next = waiting_;
            // The slot is emptied first, or the next timeout would find the same box waiting
            // again.
            waiting_ = nullptr;
            replaceWith(next);
            return;
        }
        hide();
    });
    window->installEventFilter(this);
    g_layer = this;
    // The sink captures this layer, which is why the destructor has to withdraw it.
    setToastSink([this](ToastKind kind, const QString& text) { showToast(kind, text); });
    hide();
}

ToastLayer::~ToastLayer() {
    // If a newer layer has taken over, the sink belongs to that one and must stay.
    if (g_layer == this) setToastSink(nullptr);
}

ToastLayer* ToastLayer::instance() { return g_layer; }

void ToastLayer::present(QWidget* box) {
    const bool holds = box->property(kHoldsItsTime).toBool();
    // A success arriving 1 second after an error waits and appears when the error's 4 seconds are
    // over. Another error replaces the current box at once, and a success already waiting stays in
    // its slot.
    if (!holds && current_ && current_->property(kHoldsItsTime).toBool() && timer_.isActive()) {
        // One box can wait; a newer one takes the place of the older, which is then not shown.
        if (waiting_) delete waiting_.data();
        waiting_ = box;
        box->setParent(this);
        box->hide();
        return;
    }
    replaceWith(box);
}

void ToastLayer::replaceWith(QWidget* box) {
    if (current_) delete current_.data();
    current_ = box;
    box->setParent(this);
    setGeometry(parentWidget()->rect());
    show();
    raise();
    box->show();
    place();
    // Restarts the full interval, so time used up by the previous box is not deducted from this
    // one.
    timer_.start();
}

void ToastLayer::showToast(ToastKind kind, const QString& text) {
    auto* box = new QFrame;
    box->setObjectName(QStringLiteral("toastBox"));
    box->setProperty("toastKind", static_cast<int>(kind));
    // The selector names the object, so the background and rounding do not spread to the label and
    // icon inside.
    box->setStyleSheet(QStringLiteral("QFrame#toastBox { background: %1; border-radius: 8px; }")
                           .arg(colourOf(kind).name()));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(12);
    row->addWidget(new ToastIcon(kind, box), 0, Qt::AlignTop);
    auto* label = new PlainLabel(text, box);
    label->setObjectName(QStringLiteral("toastText"));
    label->setWordWrap(true);
    applyTextStyle(label, TextStyles::regular14White());
    row->addWidget(label, 1);
    // Must be set before present, which reads it to choose between showing and waiting.
    box->setProperty(kHoldsItsTime, kind != ToastKind::success);
    present(box);
}

void ToastLayer::showSnackBar(const QString& text, std::optional<QColor> background) {
    auto* bar = new QFrame;
    bar->setObjectName(QStringLiteral("snackBar"));
    bar->setStyleSheet(QStringLiteral("QFrame#snackBar { background: %1; border-radius: 4px; }")
                           .arg(background.value_or(AppColors::danger).name()));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 14, 16, 14);
    auto* label = new PlainLabel(text, bar);
    label->setWordWrap(true);
    QFont font;
    font.setFamilies({QStringLiteral("Cairo")});
    font.setPixelSize(14);
    font.setWeight(QFont::Normal);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: white;"));
    row->addWidget(label);
    // Read by place(), which gives a snack bar the window's width less 24 in wide windows too.
    bar->setProperty("snackBar", true);
    // No colour given means danger, so such a bar holds its time like an error; a bar of another
    // colour gives way.
    bar->setProperty(kHoldsItsTime, background.value_or(AppColors::danger) == AppColors::danger);
    present(bar);
}

void ToastLayer::place() {
    if (!current_ || !parentWidget()) return;
    const QSize window = parentWidget()->size();
    setGeometry(QRect(QPoint(0, 0), window));
    int width;
    if (current_->property("snackBar").toBool())
        width = window.width() - 24;
    else
        width = toastWidthFor(window);
    current_->setFixedWidth(width);
    current_->adjustSize();
    // The width is fixed first because wrapped text gets its height from it. heightForWidth
    // returns -1 when height does not depend on width, and the size hint is used then.
    const int h = current_->heightForWidth(width) > 0 ? current_->heightForWidth(width)
                                                       : current_->sizeHint().height();
    current_->setFixedHeight(h);
    // The end edge: the right in English, the left in Arabic.
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // With a window 1600 wide and a box of 400, x is 1188 from left to right and 12 from right to
    // left.
    const int x = rtl ? 12 : window.width() - 12 - width;
    current_->move(x, window.height() - 12 - h);
}

bool ToastLayer::eventFilter(QObject* watched, QEvent* event) {
    // The box is placed again when the window changes size. With no box showing, place() returns
    // at once and replaceWith sets the geometry later.
    if (watched == parentWidget() && event->type() == QEvent::Resize) place();
    // Returning false lets the window handle its own event.
    return false;
}

void showCustomSnackBar(const QString& text, std::optional<QColor> background) {
    // With no layer alive the message is dropped silently.
    if (auto* layer = ToastLayer::instance()) layer->showSnackBar(text, background);
}
