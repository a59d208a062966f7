/*
 * Builds the widget that holds the running application: the navigator fills a column, under a
 * damage banner when DatabaseHealth is registered, while the dialog and toast layers are children
 * outside that layout and get their geometry in resizeEvent. Pages find the sync controller
 * through the provider, which makes it on demand. Two event filters on the application add
 * unfocusing and drag scrolling; both return false, so the events still reach their widgets.
 */
#include "app/ui/app_root.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScroller>
#include <QTextEdit>
#include <QVBoxLayout>

#include "app/core/utils/cubit.h"
#include "app/core/utils/layout_notifier.h"
#include "app/core/utils/provider.h"
#include "app/core/widgets/dialog_host.h"
#include "app/core/widgets/toast_layer.h"
#include "app/presentation/sync/controller/sync_cubit.h"
#include "app/ui/app_router.h"
#include "app/navigation/ui/navigator.h"
#include "app/service_registry.h"
#include "app/ui/database_damage_banner.h"
#include "app/data/database/database_health.h"
#include "helper/async.h"
#include "helper/layout_tests.h"

AppRoot::AppRoot(SyncFactory makeSync, QWidget* parent)
    : QWidget(parent), makeSync_(std::move(makeSync)) {
    setObjectName(QStringLiteral("appRoot"));
    // The cast gives null when the factory made some other kind of Cubit.
    provideLazily<SyncCubit>(this, [this] {
        return std::dynamic_pointer_cast<SyncCubit>(syncController());
    });
    navigator_ = new Navigator(&AppRouter::buildPage, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Hidden until a check finds the database file damaged.
    if (getIt().isRegistered<DatabaseHealth>()) {
        damageBanner_ = new DatabaseDamageBanner(getIt().get<DatabaseHealth>(), this);
        layout->addWidget(damageBanner_);
    }
    layout->addWidget(navigator_, 1);
    // Qt stacks later siblings higher, so making the toast layer last puts it above the dialogs,
    // and both above the navigator.
    dialogs_ = new DialogHost(this);
    navigator_->setDialogHost(dialogs_);
    toasts_ = new ToastLayer(this);

    // The layout tests read this window's size from now on.
    setLayoutWindowSizeSource([self = QPointer<AppRoot>(this)] {
        // The source may be asked after the root is gone; the QPointer then gives an invalid
        // QSize.
        return self ? self->window()->size() : QSize();
    });

    // As children of the root, both filters are deleted with it, which also takes them off the
    // application.
    qApp->installEventFilter(new TapToUnfocusFilter(this));
    qApp->installEventFilter(new DragScrollFilter(this));

    // Pushed last, so the first page finds the provider, the dialog host and the filters in place.
    detach(navigator_->push(AppRouter::initialRoute()), QStringLiteral("AppRoot"));
}

AppRoot::~AppRoot() {
    // Null when nobody asked for the controller.
    if (sync_) sync_->close();
}

std::shared_ptr<Cubit> AppRoot::syncController() {
    // Without a factory the result stays null.
    if (!sync_ && makeSync_) sync_ = makeSync_();
    return sync_;
}

void AppRoot::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (dialogs_->isVisible()) dialogs_->setGeometry(rect());
    toasts_->setGeometry(rect());
    LayoutNotifier::instance().windowResized(window()->size());
}

bool TapToUnfocusFilter::eventFilter(QObject* watched, QEvent* event) {
    // An application filter also sees objects that are not widgets; this test makes the cast below
    // valid.
    if (event->type() != QEvent::MouseButtonPress || !watched->isWidgetType()) return false;
    auto* widget = static_cast<QWidget*>(watched);
    if (!(widget->focusPolicy() & Qt::ClickFocus)) {
        // A text box pressed on its viewport: Qt has already given the focus
        // to the box, which keeps it so that the typing reaches it. Any other
        // ancestor that took the click (a scroll area) gives it up as before.
        if (QWidget* focused = QApplication::focusWidget()) {
            const bool typingInto = focused->isAncestorOf(widget) &&
                                    focused->testAttribute(Qt::WA_InputMethodEnabled);
            // A press in another window leaves the focus alone.
            if (focused != widget && !typingInto && widget->window() == focused->window())
                focused->clearFocus();
        }
    }
    return false;
}

bool DragScrollFilter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::Polish) return false;
    auto* area = qobject_cast<QAbstractScrollArea*>(watched);
    // Text editors keep the mouse for selecting text.
    if (!area || qobject_cast<QTextEdit*>(area) || qobject_cast<QPlainTextEdit*>(area)) return false;
    // A widget can be polished again; the property keeps the gesture from being grabbed twice.
    if (!area->viewport()->property("dragScroll").toBool()) {
        QScroller::grabGesture(area->viewport(), QScroller::LeftMouseButtonGesture);
        area->viewport()->setProperty("dragScroll", true);
    }
    return false;
}
