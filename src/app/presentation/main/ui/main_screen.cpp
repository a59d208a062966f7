#include "app/presentation/main/ui/main_screen.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

#include "app/core/theme/app_colors.h"
#include "app/core/utils/provider.h"
#include "app/core/widgets/app_bar/custom_scaffold.h"
#include "app/core/widgets/dialog_host.h"
#include "app/core/widgets/text_fields/custom_text_form_field.h"
#include "app/presentation/main/controller/main_desktop_cubit.h"
#include "app/presentation/main/ui/admin_app_bar.h"
#include "app/presentation/main/ui/admin_sidebar_view.h"
#include "app/presentation/main/ui/bottom_navigation_screen.h"
#include "app/presentation/main/ui/desktop_screens.h"
#include "app/presentation/sync/controller/sync_cubit.h"
#include "app/repository/config_repository.h"
#include "app/service_registry.h"
#include "helper/async.h"

MainScreen::MainScreen(std::shared_ptr<MainDesktopCubit> stack, QWidget* parent)
    : QWidget(parent), stack_(std::move(stack)) {
    setObjectName(QStringLiteral("mainScreen"));
    provide(this, stack_);

    auto* desktop = new QWidget;
    desktop->setObjectName(QStringLiteral("mainDesktopBody"));
    auto* row = new QHBoxLayout(desktop);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    sidebar_ = new AdminSidebarView;
    row->addWidget(sidebar_);
    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* strip = new QWidget;
    strip->setFixedHeight(8);
    strip->setAutoFillBackground(true);
    QPalette pal = strip->palette();
    pal.setColor(QPalette::Window, AppColors::white);
    strip->setPalette(pal);
    column->addWidget(strip);
    appBar_ = new AdminAppBar;
    column->addWidget(appBar_);
    contentLayout_ = new QVBoxLayout;
    contentLayout_->setContentsMargins(0, 0, 0, 0);
    column->addLayout(contentLayout_, 1);
    row->addLayout(column, 1);

    bottom_ = new BottomNavigationScreen;
    drawer_ = new AdminSidebarView;
    drawer_->setObjectName(QStringLiteral("drawerSidebar"));
    // As a drawer it fills the scaffold's drawer slot, not the desktop's
    // fixed column.
    drawer_->setMinimumWidth(0);
    drawer_->setMaximumWidth(QWIDGETSIZE_MAX);
    scaffold_ = new CustomScaffold({.mobileBody = bottom_,
                                    .desktopBody = desktop,
                                    .appBar = new NoAppBar,
                                    .drawer = drawer_});
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scaffold_);

    connect(stack_.get(), &Cubit::changed, this, &MainScreen::rebuildContent);
    focusWatch_ = connect(qApp, &QApplication::focusChanged, this, &MainScreen::focusMoved);
    rebuildContent();
}

// The children leave after this body has run, and their going moves the
// focus: no report may reach the half-destroyed shell.
MainScreen::~MainScreen() { disconnect(focusWatch_); }

void MainScreen::rebuildContent() {
    if (content_) {
        content_->hide();
        content_->deleteLater();
    }
    QWidget* screen = buildDesktopScreen(*stack_->currentScreen());
    if (!screen) {
        screen = new QWidget;
        screen->setObjectName(QStringLiteral("emptyScreen"));
    }
    content_ = screen;
    contentLayout_->addWidget(screen);
    screen->show();
    focusContentSoon();
}

namespace {

// A control that takes typed (or scanned) text.
bool takesTypedText(const QWidget* w) {
    if (const auto* e = qobject_cast<const QLineEdit*>(w)) return !e->isReadOnly();
    if (const auto* e = qobject_cast<const QPlainTextEdit*>(w)) return !e->isReadOnly();
    if (const auto* e = qobject_cast<const QTextEdit*>(w)) return !e->isReadOnly();
    if (const auto* e = qobject_cast<const QAbstractSpinBox*>(w)) return !e->isReadOnly();
    if (const auto* e = qobject_cast<const QComboBox*>(w)) return e->isEditable();
    return false;
}

// The first such control of the page in the window's tab order.
QWidget* firstTextInputOf(QWidget* page) {
    QWidget* start = page->window();
    for (QWidget* w = start->nextInFocusChain(); w && w != start; w = w->nextInFocusChain())
        if (page->isAncestorOf(w) && w->isVisible() && w->isEnabled() &&
            (w->focusPolicy() & Qt::TabFocus) && takesTypedText(w))
            return w;
    return nullptr;
}

}  // namespace

void MainScreen::focusContentSoon() {
    // One turn later: a screen that picks its own focus when first shown
    // (the cashier screen keeps it on itself for the scanner) has done so.
    QPointer<QWidget> page = content_;
    QTimer::singleShot(0, this, [this, page] {
        if (page && page == content_) focusContent();
    });
}

void MainScreen::focusContent() {
    QWidget* page = content_;
    if (!page || !page->isVisible()) return;
    // The window's own focus: it holds even while another window is active.
    QWidget* focused = window()->focusWidget();
    if (focused && (focused == page || page->isAncestorOf(focused))) return;
    if (DialogHost* host = DialogHost::instance(); host && host->hasDialog()) return;
    // Hiding the old screen moved the focus along the tab order, which wraps
    // to the sidebar's search: typed or scanned text would filter the menu.
    QWidget* input = firstTextInputOf(page);
    (input ? input : page)->setFocus(Qt::OtherFocusReason);
}

void MainScreen::focusMoved(QWidget* old, QWidget* now) {
    // A screen that rebuilds its body (a language switch, a new layout)
    // hides the widget holding the focus, and the tab order wraps it to the
    // sidebar's search; a user's Tab or click leaves from a shown widget.
    if (!old || !now || old->isVisible() || !content_ || !content_->isVisible() ||
        !content_->isAncestorOf(old))
        return;
    for (const AdminSidebarView* side : {sidebar_, drawer_})
        if (now == side->searchField()->lineEdit()) {
            // A turn later: the widgets a layout adds to a shown screen are
            // shown one turn after the rebuild.
            QTimer::singleShot(0, this, &MainScreen::focusContentSoon);
            return;
        }
}

void MainScreen::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    focusContentSoon();
    if (shown_) return;
    shown_ = true;
    QTimer::singleShot(0, this, &MainScreen::firstFrame);
}

namespace {
// Holds the controller until the download ends, whatever happens to the shell.
QCoro::Task<> downloadKeeping(std::shared_ptr<SyncCubit> sync) {
    co_await sync->startSyncData();
}
}  // namespace

void MainScreen::firstFrame() {
    const auto config = getIt().get<ConfigRepository>();
    if (!config) return;
    const auto& settings = config->localInstance().localeSettings;
    if (!settings || !settings->autoUpdateFromApi) return;
    if (const auto sync = lookup<SyncCubit>(this))
        detach(downloadKeeping(sync), QStringLiteral("MainScreen"));
}
