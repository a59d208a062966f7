#include "app/navigation/ui/page_leaving.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>

#include "app/core/utils/layout_notifier.h"
#include "app/core/widgets/dialog_host.h"
#include "app/navigation/ui/navigator.h"
#include "helper/layout_tests.h"

namespace {

bool isEscape(const QKeyEvent* key) {
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    return key->key() == Qt::Key_Escape && mods == Qt::NoModifier;
}

// Keys that mean nothing but "back", like the mouse's back button: a
// focused button or list would take Alt+Left for a plain Left (moving the
// focus, or the current item) before it could come up.
bool isBackOnlyKey(const QKeyEvent* key) {
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    if (key->key() == Qt::Key_Back) return true;
    return key->key() == Qt::Key_Left && mods == Qt::AltModifier;
}

bool isOnTopPage(QWidget* page) {
    Navigator* nav = Navigator::of(page);
    QWidget* top = nav ? nav->topPage() : nullptr;
    return top && (top == page || top->isAncestorOf(page));
}

// Deferred: a resize or a show is still being handled for the page.
void leaveSoonIfDesktop(QWidget* page) {
    QPointer<QWidget> guard(page);
    QTimer::singleShot(0, page, [guard] {
        if (!guard || !guard->isVisible() || !isDesktopView() || !isOnTopPage(guard)) return;
        Navigator* nav = Navigator::of(guard);
        // An open dialog belongs to the page; the page stays with it.
        if (nav->dialogHost() && nav->dialogHost()->hasDialog()) return;
        nav->pop();
    });
}

class DesktopLeaver : public QObject {
public:
    explicit DesktopLeaver(QWidget* page) : QObject(page), page_(page) {
        page->installEventFilter(this);
        connect(&LayoutNotifier::instance(), &LayoutNotifier::layoutAnswerChanged, this,
                [this] { leaveSoonIfDesktop(page_); });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == page_ && event->type() == QEvent::Show) leaveSoonIfDesktop(page_);
        return false;
    }

private:
    QWidget* page_;
};

}  // namespace

PageBackStep::PageBackStep(QWidget* page, std::function<bool()> stepBack)
    : QObject(page), stepBack_(std::move(stepBack)) {}

QWidget* PageBackStep::page() const { return static_cast<QWidget*>(parent()); }

NavigatorBackKeys::NavigatorBackKeys(Navigator* navigator) : QObject(navigator), navigator_(navigator) {
    qApp->installEventFilter(this);
}

NavigatorBackKeys::~NavigatorBackKeys() { qApp->removeEventFilter(this); }

PageBackStep* NavigatorBackKeys::stepOfTopPage() const {
    QWidget* top = navigator_->topPage();
    if (!top) return nullptr;
    for (PageBackStep* step : top->findChildren<PageBackStep*>())
        if (step->page()->isVisible()) return step;
    return nullptr;
}

bool NavigatorBackKeys::goBack() {
    if (!navigator_) return false;
    // An open dialog goes first, as the navigator's own pop closes it.
    const DialogHost* dialogs = navigator_->dialogHost();
    const bool dialogOpen = dialogs && dialogs->hasDialog();
    if (PageBackStep* step = dialogOpen ? nullptr : stepOfTopPage()) return step->step();
    if (!navigator_->canPop()) return false;
    navigator_->pop();
    return true;
}

bool NavigatorBackKeys::eventFilter(QObject* watched, QEvent* event) {
    if (!navigator_ || !watched->isWidgetType() || !navigator_->isVisible()) return false;
    auto* widget = static_cast<QWidget*>(watched);
    if (event->type() == QEvent::MouseButtonPress) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::BackButton || widget->window() != navigator_->window()) return false;
        return goBack();
    }
    if (event->type() != QEvent::KeyPress) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->isAutoRepeat()) return false;
    if (isBackOnlyKey(key)) return widget->window() == navigator_->window() && goBack();
    if (!isEscape(key)) return false;
    // Only an Escape nothing inside the page took (an edit it cancels): it
    // has come up to the navigator, or it landed above it because no widget
    // of the page held the focus.
    if (widget != navigator_ && !widget->isAncestorOf(navigator_)) return false;
    return goBack();
}

void leaveOnDesktopLayout(QWidget* page) { new DesktopLeaver(page); }
