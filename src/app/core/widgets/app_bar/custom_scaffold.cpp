/*
 * Arranges a full screen by hand, without a Qt layout: relayout() picks the body for the window's
 * layout and places body, bar, floating button and drawer. It runs when the widget is resized,
 * when the layout answer changes and when the drawer opens. The mobile flag it stores decides
 * whether the drawer may open, and the bar's shown state moves both the body and the painted
 * picture down. The mobile top bar, with its optional back arrow, is built here too.
 */
#include "app/core/widgets/app_bar/custom_scaffold.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmapCache>
#include <algorithm>

#include "app/core/theme/app_colors.h"
#include "app/core/theme/text_styles.h"
#include "app/core/widgets/kit_style.h"
#include "app/core/widgets/small_elements.h"
#include "app/core/widgets/svg_icon.h"
#include "app/navigation/ui/navigation.h"
#include "helper/layout_tests.h"

// ---- CustomAppBar ----

CustomAppBar::CustomAppBar(const QString& title, bool showBack, QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("customAppBar"));
    setFixedHeight(kHeight);
    setStyleSheet(QStringLiteral("QFrame#customAppBar { background: white; border: none; }"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 0, 16, 0);
    row->setSpacing(16);
    // Without the arrow back_ stays null, and so does what backArrow() returns.
    if (showBack) {
        back_ = new CustomIcon({.onTap = [this] { ContextExtentions::pop(this); },
                                .iconPath = QStringLiteral("assets/svg/arrow-back.svg"),
                                .iconColor = std::nullopt,
                                .size = 24,
                                // Drawn pointing left; it points right in a right-to-left layout.
                                .drawnFor = Qt::LeftToRight});
        row->addWidget(back_);
    }
    title_ = styledLabel(title, TextStyles::bold14Primary());
    title_->setObjectName(QStringLiteral("appBarTitle"));
    row->addWidget(title_, 1);
}

// ---- CustomScaffold ----

CustomScaffold::CustomScaffold(CustomScaffoldParams params, QWidget* parent)
    : QWidget(parent), params_(std::move(params)) {
    setObjectName(QStringLiteral("customScaffold"));
    // The scaffold becomes the parent and so the owner of each part. The explicit hide() keeps the
    // parts from appearing together when the scaffold is shown; relayout() then shows those that
    // fit.
    for (QWidget* w : {params_.mobileBody, params_.desktopBody, params_.body, params_.appBar, params_.floatingButton}) {
        if (!w) continue;
        w->setParent(this);
        w->hide();
    }
    fallback_ = styledLabel({}, TextStyles::medium16Primary(), this);
    fallback_->setObjectName(QStringLiteral("scaffoldFallback"));
    fallback_->setAlignment(Qt::AlignCenter);
    fallback_->hide();
    scrim_ = new QWidget(this);
    scrim_->setObjectName(QStringLiteral("drawerScrim"));
    scrim_->setStyleSheet(QStringLiteral("QWidget#drawerScrim { background: rgba(0,0,0,138); }"));
    scrim_->setAttribute(Qt::WA_StyledBackground);
    scrim_->hide();
    if (params_.drawer) {
        params_.drawer->setParent(this);
        params_.drawer->hide();
    }
    scrim_->installEventFilter(this);
    onLayoutAnswerChanged(this, [this] { relayout(); });
}

QString CustomScaffold::backgroundPicture() const {
    if (params_.backgroundColor) return {};
    return isMobileView() ? QStringLiteral("assets/png/Bg-Mobile.png") : QStringLiteral("assets/png/Bg-Desktop.png");
}

// Asks for the explicit hidden state, because isVisible() is also false while a parent is not
// shown yet; the body would then be placed at the top, under the bar.
bool CustomScaffold::barShown() const { return params_.appBar && !params_.appBar->isHidden(); }
bool CustomScaffold::drawerPresent() const { return params_.drawer && mobile_; }
bool CustomScaffold::floatingButtonShown() const {
    return params_.floatingButton && !params_.floatingButton->isHidden();
}

// With a bar 50 high in a scaffold 800 high, the area starts at 50 and is 750 high.
QRect CustomScaffold::bodyArea() const {
    const int top = barShown() ? params_.appBar->height() : 0;
    return rect().adjusted(0, top, 0, 0);
}

void CustomScaffold::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    relayout();
}

void CustomScaffold::relayout() {
    const QSize window = layoutWindowSize();
    mobile_ = isMobileView(window);
    QWidget* chosen = nullptr;
    QString missing;
    // Mobile and desktop prefer their own body and fall back to the shared one, while tablet has
    // only the shared one. With neither, a label with the matching text stands in, so current_ is
    // not null after this.
    if (isDesktopView(window)) {
        chosen = params_.desktopBody ? params_.desktopBody : params_.body;
        missing = QStringLiteral("Desktop version not implemented yet");
    } else if (isTabletView(window)) {
        chosen = params_.body;
        missing = QStringLiteral("Tablet version not implemented yet");
    } else {
        chosen = params_.mobileBody ? params_.mobileBody : params_.body;
        missing = QStringLiteral("Mobile version not implemented yet");
    }
    if (!chosen) {
        fallback_->setText(missing);
        chosen = fallback_;
    }
    // The label is in the list too, so it goes away once a real body is chosen. The chosen widget
    // is skipped, which also keeps it shown if it was passed for two slots.
    for (QWidget* w : {params_.mobileBody, params_.desktopBody, params_.body, static_cast<QWidget*>(fallback_)})
        if (w && w != chosen) w->hide();
    current_ = chosen;

    if (params_.appBar) {
        params_.appBar->setVisible(mobile_);
        // Equal limits mean a fixed height, such as the 0 of NoAppBar, which has no layout and so
        // no valid size hint to ask. A bar without a fixed height gets the height of its hint.
        const int h = params_.appBar->minimumHeight() == params_.appBar->maximumHeight()
                          ? params_.appBar->maximumHeight()
                          : params_.appBar->sizeHint().height();
        params_.appBar->setGeometry(0, 0, width(), h);
    }
    // Must come after the bar got its visibility and height, since bodyArea() reads both.
    const QRect area = bodyArea();
    current_->setGeometry(area);
    current_->show();
    if (params_.floatingButton) {
        params_.floatingButton->setVisible(mobile_);
        QWidget* fab = params_.floatingButton;
        // The hint is raised to the minimum size and then capped at the maximum: a hint of 48 with
        // a minimum of 56 gives 56. In a scaffold 400 wide that button sits at 400 - 56 - 16 =
        // 328, or at 16 in a right-to-left layout.
        const QSize s = fab->sizeHint().expandedTo(fab->minimumSize()).boundedTo(fab->maximumSize());
        const int x = layoutDirection() == Qt::RightToLeft ? 16 : width() - s.width() - 16;
        params_.floatingButton->setGeometry(x, height() - s.height() - 16, s.width(), s.height());
        params_.floatingButton->raise();
    }
    // Leaving the mobile layout with an open drawer closes it, so it does not come back by itself
    // when the window gets narrow again.
    if (!mobile_ && drawerOpen_) closeDrawer();
    if (drawerOpen_ && params_.drawer) {
        scrim_->setGeometry(rect());
        // A drawer whose own limits refuse the slot's width still sits
        // against the start edge.
        QWidget* drawer = params_.drawer;
        // The drawer takes 304 but leaves 56 of the page uncovered: 304 at a width of 400, and 264
        // at 320. A minimum width of 280 would turn that 264 into 280. The upper bound is raised
        // to at least the minimum because std::clamp needs its bounds in order.
        const int w = std::clamp(std::min(304, width() - 56), drawer->minimumWidth(),
                                 std::max(drawer->minimumWidth(), drawer->maximumWidth()));
        const int x = layoutDirection() == Qt::RightToLeft ? width() - w : 0;
        drawer->setGeometry(x, 0, w, height());
    }
    update();
}

// Does nothing without a drawer or outside the mobile layout. The flag is set before relayout(),
// which places scrim and drawer only while it is true.
void CustomScaffold::openDrawer() {
    if (!drawerPresent()) return;
    drawerOpen_ = true;
    scrim_->show();
    scrim_->raise();
    params_.drawer->show();
    params_.drawer->raise();
    relayout();
}

// Leaves the geometry alone and does not call relayout(), which itself calls this. It may run with
// no drawer or with one already closed.
void CustomScaffold::closeDrawer() {
    drawerOpen_ = false;
    scrim_->hide();
    if (params_.drawer) params_.drawer->hide();
}

bool CustomScaffold::eventFilter(QObject* watched, QEvent* event) {
    // A tap on the dimmed page closes the drawer.
    if (watched == scrim_ && event->type() == QEvent::MouseButtonPress) {
        closeDrawer();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void CustomScaffold::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (params_.backgroundColor) {
        p.fillRect(rect(), *params_.backgroundColor);
        return;
    }
    // White shows behind the bar, which the picture does not cover, and through transparent parts
    // of the picture.
    p.fillRect(rect(), AppColors::white);
    const QString resource = assetResource(backgroundPicture());
    QPixmap pm;
    // The cache spares decoding the picture at each repaint. It may drop entries at any time, so a
    // miss simply loads the picture again.
    if (!QPixmapCache::find(resource, &pm)) {
        pm.load(resource);
        QPixmapCache::insert(resource, pm);
    }
    // Stretched, aspect not kept.
    p.drawPixmap(bodyArea(), pm);
}
