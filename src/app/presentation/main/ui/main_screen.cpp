#include "app/presentation/main/ui/main_screen.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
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
#include "app/core/widgets/small_elements.h"
#include "app/core/widgets/text_fields/custom_text_form_field.h"
#include "app/navigation/ui/page_leaving.h"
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
    connect(bottom_, &BottomNavigationScreen::pageChanged, this, [this] { focusContentSoon(); });
    focusWatch_ = connect(qApp, &QApplication::focusChanged, this, &MainScreen::focusMoved);
    qApp->installEventFilter(this);
    new PageBackStep(this, [this] { return stepBack(); });
    rebuildContent();
}

// The children leave after this body has run, and their going moves the
// focus: no report may reach the half-destroyed shell.
MainScreen::~MainScreen() {
    qApp->removeEventFilter(this);
    disconnect(focusWatch_);
}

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

bool MainScreen::stepBack() {
    // A root of the sidebar (or of the phone's bottom bar, whose screens are
    // pages of their own) stays where it is: the keys never leave the shell,
    // which would sign out.
    if (scaffold_->currentBody() == bottom_ || stack_->screens().size() < 2 || !content_)
        return true;
    // Through the screen's own arrow, so that whatever it does on the way
    // out is done; one that draws none leaves as closing it would.
    if (!tapBackControl(content_)) stack_->popScreen();
    return true;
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

// Whether a comes before b as the page is read: a row above first, then in
// one row the one nearer the start edge.
bool readsBefore(const QWidget* page, const QWidget* a, const QWidget* b) {
    const QRect ra(a->mapTo(page, QPoint()), a->size());
    const QRect rb(b->mapTo(page, QPoint()), b->size());
    if (ra.bottom() < rb.top()) return true;
    if (rb.bottom() < ra.top()) return false;
    return page->layoutDirection() == Qt::RightToLeft ? ra.right() > rb.right() : ra.left() < rb.left();
}

// The first such control of the page in reading order: the tab order follows
// the order the widgets were made, and a page may make a search of its lists
// before the field it exists for.
QWidget* firstTextInputOf(QWidget* page) {
    QWidget* first = nullptr;
    for (QWidget* w : page->findChildren<QWidget*>())
        if (w->isVisible() && w->isEnabled() && w->window() == page->window() &&
            (w->focusPolicy() & Qt::TabFocus) && takesTypedText(w) &&
            (!first || readsBefore(page, w, first)))
            first = w;
    return first;
}

// What a user last typed into the field the page rule focused.
constexpr char kTypedIntoPlacedField[] = "typedIntoPlacedField";
constexpr char kPlacedFieldWatched[] = "placedFieldWatched";

// A field the rule focuses for typing may hold a value (the opening balance's
// "0.0"): typed keys replace it rather than being appended to it. What the
// user typed there is kept as it is when the page rebuilds the field.
void offerForReplacing(QWidget* target, QWidget* page) {
    auto* line = qobject_cast<QLineEdit*>(target);
    if (!line) return;
    if (!line->property(kPlacedFieldWatched).toBool()) {
        line->setProperty(kPlacedFieldWatched, true);
        QObject::connect(line, &QLineEdit::textEdited, page, [page](const QString& text) {
            page->setProperty(kTypedIntoPlacedField, text);
        });
    }
    const QVariant typed = page->property(kTypedIntoPlacedField);
    if (line->text().isEmpty() || (typed.isValid() && typed.toString() == line->text())) return;
    line->selectAll();
}

}  // namespace

QWidget* MainScreen::currentPage() const {
    return scaffold_->currentBody() == bottom_ ? bottom_->page() : content_.data();
}

QWidget* MainScreen::focusPage(QWidget* page, bool holderLost) {
    if (!page || !page->isVisible()) return nullptr;
    QWidget* input = firstTextInputOf(page);
    QWidget* target = input ? input : page;
    if (DialogHost* host = DialogHost::instance(); host && host->hasDialog()) {
        // The dialog has the keys; the page's field takes them after it.
        if (!holderLost) return nullptr;
        host->setFocusAfterClose(target);
        // Selected now: the keys come back to it as the dialog closes.
        offerForReplacing(target, page);
        return target;
    }
    // The window's own focus: it holds even while another window is active.
    QWidget* focused = page->window()->focusWidget();
    if (!holderLost && focused && (focused == page || page->isAncestorOf(focused))) return nullptr;
    target->setFocus(Qt::OtherFocusReason);
    offerForReplacing(target, page);
    return target;
}

void MainScreen::focusContentSoon(bool holderLost) {
    // One turn later: a screen that picks its own focus when first shown
    // (the cashier screen keeps it on itself for the scanner) has done so.
    QPointer<QWidget> page = currentPage();
    QTimer::singleShot(0, this, [this, page, holderLost] {
        if (!page || page != currentPage()) return;
        if (QWidget* placed = focusPage(page, holderLost)) placedFocus_ = placed;
    });
}

void MainScreen::focusMoved(QWidget* old, QWidget* now) {
    // Hiding the widget that holds the focus hands it on along the tab
    // order, which wraps to the sidebar's search: typed or scanned text
    // would filter the menu. A screen that rebuilds its body (new data, a
    // language switch) does so, and so does a dialog that closes once its
    // holder is gone. A user's Tab or click leaves from a shown widget; a
    // drop list's popup is a window of its own.
    QWidget* page = currentPage();
    const DialogHost* dialogs = DialogHost::instance();
    // A dialog gave back the keys this rule placed, not a user's pick: the
    // page may have made a field before that one meanwhile (ending a session
    // brings back its balance field behind the reports dialog).
    if (old && now && now == placedFocus_ && dialogs && dialogs->isAncestorOf(old)) {
        QTimer::singleShot(0, this, [this] { focusContentSoon(true); });
        return;
    }
    if (!old || old->isVisible() || !page || !page->isVisible() || old->window() != window())
        return;
    if (!page->isAncestorOf(old) && !(dialogs && dialogs->isAncestorOf(old))) return;
    // A turn later: the widgets a layout adds to a shown screen are shown one
    // turn after the rebuild.
    QTimer::singleShot(0, this, [this] { focusContentSoon(true); });
}

bool MainScreen::eventFilter(QObject* watched, QEvent* event) {
    // A page that loads shows its fields in steps: one that appears while the
    // keys are still where the rule put them may come before it (the
    // sessions page's balance field after its branches).
    if (event->type() == QEvent::Show && placedFocus_ && watched != placedFocus_ &&
        watched->isWidgetType() && window()->focusWidget() == placedFocus_) {
        auto* shown = static_cast<QWidget*>(watched);
        QWidget* page = currentPage();
        if (page && page->isAncestorOf(shown) && takesTypedText(shown))
            QTimer::singleShot(0, this, [this] { focusContentSoon(true); });
    }
    return QWidget::eventFilter(watched, event);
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
