/*
 * Shows a widget in a white panel that slides up from the bottom of the dialog host.
 * showBottomSheet wraps the content in a frame and passes it to the host, and the first show
 * starts the slide. Resizes, layout changes inside the content and drags on the handle all place
 * the panel relative to restingGeometry. A press beside the panel and a long enough drag both end
 * in close().
 */
#include "app/core/widgets/bottom_sheets/bottom_sheet.h"

#include <QGuiApplication>
#include <QInputMethod>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScroller>
#include <QVBoxLayout>

#include "app/core/theme/app_colors.h"
#include "app/core/widgets/dialog_host.h"
#include "helper/async.h"

namespace {

// White with the two top corners rounded.
class SheetPanel : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillPath(shape(), Qt::white);
    }
    // The scrolling content is clipped to the rounded top too.
    void resizeEvent(QResizeEvent* e) override {
        QWidget::resizeEvent(e);
        // The mask cuts child widgets as well, which the rounded fill alone cannot do; it is a
        // fixed region, so a new size needs a new one.
        setMask(QRegion(shape().toFillPolygon().toPolygon()));
    }

private:
    // The rounded rectangle reaches 16 px below the panel and is then cut at its bottom edge: for
    // a height of 300 the lower corners curve between 300 and 316 and fall away, leaving a square
    // bottom.
    QPainterPath shape() const {
        QPainterPath path;
        const QRectF r = rect();
        path.addRoundedRect(r.adjusted(0, 0, 0, 16), 16, 16);
        return path.intersected([&] {
            QPainterPath box;
            box.addRect(r);
            return box;
        }());
    }
};

class HandleBar : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(AppColors::primary);
        p.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    }
};

}  // namespace

// slide_ starts without a target because panel_ does not exist yet in the initialiser list. The
// layout takes over content, so the frame owns it from here on.
BottomSheetFrame::BottomSheetFrame(QWidget* content, QWidget* parent)
    : QWidget(parent), content_(content), slide_(nullptr, "geometry") {
    setObjectName(QStringLiteral("bottomSheet"));
    setAttribute(Qt::WA_NoSystemBackground);
    panel_ = new SheetPanel(this);
    panel_->setObjectName(QStringLiteral("bottomSheetPanel"));
    auto* col = new QVBoxLayout(panel_);
    col->setContentsMargins(0, 0, 0, kBottomSpace);
    col->setSpacing(0);
    scroll_ = new QScrollArea;
    scroll_->setObjectName(QStringLiteral("bottomSheetScroll"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setStyleSheet(QStringLiteral("QScrollArea#bottomSheetScroll, QWidget#bottomSheetColumn"
                                          " { background: white; }"));
    QScroller::grabGesture(scroll_->viewport(), QScroller::TouchGesture);
    auto* column = new QWidget;
    column->setObjectName(QStringLiteral("bottomSheetColumn"));
    auto* inner = new QVBoxLayout(column);
    inner->setContentsMargins(16, kHandleGap, 16, 0);
    inner->setSpacing(0);
    handle_ = new HandleBar;
    handle_->setObjectName(QStringLiteral("bottomSheetHandle"));
    handle_->setFixedHeight(kHandleHeight);
    handle_->setCursor(Qt::SizeVerCursor);
    handle_->installEventFilter(this);
    inner->addWidget(handle_, 0, Qt::AlignHCenter);
    inner->addSpacing(kHandleGap);
    inner->addWidget(content_);
    inner->addStretch(1);
    // Content that grows or shrinks after the sheet opened (a list filled
    // by a scan) takes the panel's height with it.
    content_->installEventFilter(this);
    scroll_->setWidget(column);
    col->addWidget(scroll_);
    slide_.setTargetObject(panel_);
    slide_.setDuration(200);
    slide_.setEasingCurve(QEasingCurve::OutCubic);
}

int BottomSheetFrame::keyboardInset() {
    // Desktop keyboards take no room; a virtual one reports its rectangle.
    const QInputMethod* im = QGuiApplication::inputMethod();
    return im && im->isVisible() ? static_cast<int>(im->keyboardRectangle().height()) : 0;
}

QSize BottomSheetFrame::sizeHint() const {
    return parentWidget() ? parentWidget()->size() : QSize(400, 600);
}

// Adds up what the two layouts put around the content: 300 px of content gives 20 + 6 + 20 + 300 +
// 24 = 370. With less room above the keyboard the panel stops there and the content scrolls.
int BottomSheetFrame::panelHeight() const {
    const int natural = kHandleGap + kHandleHeight + kHandleGap +
                        content_->sizeHint().expandedTo(content_->minimumSize()).height() + kBottomSpace;
    return std::min(natural, height() - keyboardInset());
}

QRect BottomSheetFrame::restingGeometry() const {
    const int h = panelHeight();
    return {0, height() - keyboardInset() - h, width(), h};
}

void BottomSheetFrame::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    handle_->setFixedWidth(static_cast<int>(width() * 0.3));
    // A running slide still aims at the rectangle of the old size and would overwrite the geometry
    // set next.
    if (slide_.state() == QAbstractAnimation::Running) slide_.stop();
    panel_->setGeometry(restingGeometry());
}

// Slides in once; a later show finds slid_ set and leaves the panel where it is.
void BottomSheetFrame::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    if (slid_) return;
    slid_ = true;
    const QRect end = restingGeometry();
    slide_.setStartValue(end.translated(0, end.height()));
    slide_.setEndValue(end);
    slide_.start();
}

// closeTop closes whatever is on top, so a dialog opened over this sheet must not be closed in its
// place.
void BottomSheetFrame::close() {
    if (DialogHost* host = DialogHost::instance(); host && host->topPanel() == this) host->closeTop();
}

// Presses that the panel's children leave unhandled arrive here too, hence the test against the
// panel's rectangle.
void BottomSheetFrame::mousePressEvent(QMouseEvent* e) {
    if (!panel_->geometry().contains(e->position().toPoint())) close();
}

bool BottomSheetFrame::eventFilter(QObject* watched, QEvent* event) {
    // During a drag the panel follows the pointer, so a new content height waits for the next move
    // or the release, which read restingGeometry afresh.
    if (watched == content_ && event->type() == QEvent::LayoutRequest && slid_ && dragStartY_ < 0) {
        if (slide_.state() == QAbstractAnimation::Running)
            slide_.setEndValue(restingGeometry());
        else
            panel_->setGeometry(restingGeometry());
    }
    if (watched != handle_) return QWidget::eventFilter(watched, event);
    // Global, because the handle moves with the panel and a local position would shift along with
    // it.
    const auto globalY = [event] { return static_cast<QMouseEvent*>(event)->globalPosition().toPoint().y(); };
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        dragStartY_ = globalY();
        return true;
    case QEvent::MouseMove:
        if (dragStartY_ >= 0) {
            // Upward drags count as 0, so the panel never rises above its resting place.
            const int dy = std::max(0, globalY() - dragStartY_);
            panel_->setGeometry(restingGeometry().translated(0, dy));
        }
        return true;
    case QEvent::MouseButtonRelease:
        if (dragStartY_ >= 0) {
            const int dy = globalY() - dragStartY_;
            dragStartY_ = -1;
            // For a panel 370 px high the limit is 123: a drag of 124 closes, one of 123 springs
            // back.
            if (dy > panel_->height() / 3)
                close();
            else
                panel_->setGeometry(restingGeometry());
        }
        return true;
    default:
        return QWidget::eventFilter(watched, event);
    }
}

void showBottomSheet(QWidget* content) {
    DialogHost* host = DialogHost::instance();
    if (!host) {
        // The caller has given the content away, so with no host to hold it, it is deleted here.
        delete content;
        return;
    }
    detach(host->show(new BottomSheetFrame(content)), QStringLiteral("showBottomSheet"));
}
