/*
 * Draws the sidebar menu from a static table and makes all its entries anew whenever the search
 * text, the language or the desktop screen stack changes. Those paths meet in rebuild, which
 * filters the table, adds the group headings and creates the entry widgets. A tap runs open, which
 * replaces the desktop stack or, in the mobile view, closes the drawer and pushes a route. The
 * stack is found late, by bind; until then no entry is highlighted and a desktop tap does nothing.
 */
#include "app/presentation/main/ui/admin_sidebar_view.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "app/core/i18n/locale_settings.h"
#include "app/core/theme/app_colors.h"
#include "app/core/theme/text_styles.h"
#include "app/core/utils/provider.h"
#include "app/core/widgets/app_bar/custom_scaffold.h"
#include "app/core/widgets/kit_style.h"
#include "app/core/widgets/plain_text.h"
#include "app/core/widgets/svg_icon.h"
#include "app/core/widgets/text_fields/custom_text_form_field.h"
#include "app/presentation/help_screens/help_screens_routes.h"
#include "app/presentation/main/controller/main_desktop_cubit.h"
#include "app/presentation/main/ui/desktop_screens.h"
#include "app/presentation/main/ui/main_screen.h"
#include "app/navigation/ui/navigation.h"
#include "app/navigation/ui/navigator.h"
#include "helper/async.h"
#include "helper/layout_tests.h"

namespace {

// Both tables are read once: the labels of the other language never change.
const QList<SidebarMenuDef>& menu() {
    // A function-local static: both locales are built at the first call, not at program start.
    static const QList<SidebarMenuDef> entries = sidebarMenu(
        AppLocaleUtils::buildSync(AppLocale::ar), AppLocaleUtils::buildSync(AppLocale::en));
    return entries;
}

bool arabic() { return LocaleSettings::currentLocale() == AppLocale::ar; }

}  // namespace

// Kinds without a case give nullopt, and open then stops once the drawer is closed. Because of the
// default label the compiler does not warn when a new kind is left out here.
std::optional<PageRoute> mobileRouteFor(ScreenKind kind) {
    using K = ScreenKind;
    switch (kind) {
        case K::syncData: return SyncDataRoute();
        case K::sessions: return SessionsRoute();
        case K::cashierInvoice: return CashierInvoiceRoute();
        case K::offersInvoice: return OffersInvoiceRoute();
        case K::purchaseInvoices: return PurchaseInvoicesRoute();
        case K::salesInvoices: return SalesInvoicesRoute();
        case K::expensesInvoices: return ExpensesInvoicesRoute();
        case K::products: return ProductsRoute();
        case K::inventory: return InventoryRoute();
        case K::stockTransfer: return StockTransferRoute();
        case K::printers: return PrintersRoute();
        case K::setting: return SettingRoute();
        case K::localConnectionsSetting: return LocalConnectionsSettingRoute();
        case K::helpScreens: return HelpRoutesRoute();
        default: return std::nullopt;
    }
}

// A soon entry passes an empty function to the base, so its action is dropped here. The selected
// and soon states are fixed for the life of the widget; a change of either needs a new item, which
// rebuild makes.
SidebarItem::SidebarItem(const QString& label, const QString& icon, bool selected, bool soon,
                         std::function<void()> action, QWidget* parent)
    : CustomInkWell(soon ? std::function<void()>() : std::move(action), new QWidget, parent),
      selected_(selected),
      soon_(soon) {
    setObjectName(QStringLiteral("sidebarItem"));
    setProperty("selected", selected);
    setProperty("soon", soon);
    const QColor ink = selected ? AppColors::primary : AppColors::white;
    auto* row = new QHBoxLayout(child());
    row_ = row;
    row->setSpacing(10);
    row->addWidget(new SvgLabel(icon, {24, 24}, ink));
    // A long label gives way to the badge, cut with an ellipsis.
    auto* text = new ElidedLabel(label);
    text->setFont(TextStyles::medium14().font);
    text->setStyleSheet(QStringLiteral("color:%1;").arg(ink.name()));
    // Ignored drops the label's own width hint, so a long text cannot widen the row; the stretch
    // of 1 below gives it what the icon and badge leave over.
    text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    label_ = text;
    label_->setObjectName(QStringLiteral("sidebarItemLabel"));
    row->addWidget(label_, 1);
    // Without the soon flag badge_ stays null, so users of badge() must check it.
    if (soon) {
        badge_ = styledLabel(t.sidebar.soon, TextStyles::medium12().withColor(AppColors::primary));
        badge_->setObjectName(QStringLiteral("sidebarSoonBadge"));
        badge_->setStyleSheet(QStringLiteral("background:%1;border-radius:6px;padding:2px 6px;")
                                  .arg(AppColors::secondaryLight3.name()));
        row->addWidget(badge_);
    }
    setCursor(soon ? Qt::ArrowCursor : Qt::PointingHandCursor);
    // Slides the content and its highlight, not the entry: the list's
    // layout and the tap area stay where they end.
    slide_ = new QVariantAnimation(this);
    slide_->setStartValue(-8);
    slide_->setEndValue(0);
    slide_->setDuration(250);
    slide_->setEasingCurve(QEasingCurve::OutCubic);
    connect(slide_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { setSlideOffset(v.toInt()); });
    // Sets the starting position by hand, so the first layout is already shifted. Since rebuild
    // makes new items, the slide plays again after each rebuild.
    setSlideOffset(-8);
    slide_->start();
}

// Moves the content without changing the row's height: what the top margin loses the bottom one
// gains. At -8 the margins are 2 and 18, at 0 they are 10 and 10, always 20 together. An offset
// beyond 10 either way would make one of them negative.
void SidebarItem::setSlideOffset(int offset) {
    offset_ = offset;
    row_->setContentsMargins(12, 10 + offset, 12, 10 - offset);
    update();
}

// The cast holds because the constructor stores an ElidedLabel in label_. The full text is
// returned even when the drawn one is cut, so item() can compare whole labels.
QString SidebarItem::text() const { return static_cast<ElidedLabel*>(label_)->fullText(); }

// The highlight uses the same offset as the margins, so it travels with the content. At -8 its top
// 8 pixels lie outside the widget and are clipped.
void SidebarItem::paintEvent(QPaintEvent*) {
    if (!selected_) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(AppColors::secondary);
    p.drawRoundedRect(rect().translated(0, offset_), 8, 8);
}

AdminSidebarView::AdminSidebarView(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("adminSidebar"));
    // This sets both the minimum and the maximum width; MainScreen has to lift both when it uses
    // the view as a drawer.
    setFixedWidth(kWidth);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, AppColors::primary);
    setPalette(pal);

    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(12, 16, 12, 16);
    col->setSpacing(12);
    auto* logo = new PlainLabel;
    logo->setObjectName(QStringLiteral("sidebarLogo"));
    logo->setPixmap(QPixmap(assetResource(QStringLiteral("assets/png/logo.png")))
                        .scaled(64, 64, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    logo->setFixedSize(64, 64);
    col->addWidget(logo, 0, Qt::AlignHCenter);

    // Typing and the clear icon both go through setSearchText, which keeps the field, searchText_
    // and the list in step.
    search_ = new CustomTextFormField(
        {.hint = t.sidebar.searchYourFeatures + QStringLiteral("..."),
         .onChanged = [this](const QString& text) { setSearchText(text); },
         .prefixIcon = QStringLiteral("assets/svg/search-icon.svg"),
         .suffixIcon = QStringLiteral("assets/svg/close.svg"),
         .onSuffixTap = [this] { setSearchText({}); },
         // The column is 235 wide: at 14 px the English hint would be cut.
         .hintStyle = TextStyles::medium12SubText()});
    search_->setObjectName(QStringLiteral("sidebarSearch"));
    col->addWidget(search_);

    list_ = new QWidget;
    list_->setAutoFillBackground(false);
    listLayout_ = new QVBoxLayout(list_);
    listLayout_->setContentsMargins(0, 0, 0, 0);
    listLayout_->setSpacing(4);
    auto* area = new QScrollArea;
    // Lets list_ follow the viewport's width and grow in height as rebuild adds entries.
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The menu is drawn on the dark sidebar whatever the application's
    // palette gives scroll areas.
    for (QWidget* w : {static_cast<QWidget*>(area), area->viewport(), list_}) {
        QPalette dark = w->palette();
        dark.setColor(QPalette::Window, AppColors::primary);
        dark.setColor(QPalette::Base, AppColors::primary);
        w->setPalette(dark);
        w->setAutoFillBackground(true);
    }
    area->setStyleSheet(QStringLiteral("QScrollArea{background:transparent;border:none;}"));
    // Taps on entries must not wait for a drag gesture to be ruled out; the
    // menu scrolls with the wheel.
    area->viewport()->setProperty("dragScroll", true);
    area->setWidget(list_);
    col->addWidget(area, 1);

    empty_ = styledLabel(t.main.noItemsFound, TextStyles::medium14().withColor(AppColors::white));
    empty_->setObjectName(QStringLiteral("sidebarEmpty"));
    empty_->setAlignment(Qt::AlignCenter);
    // The label is in the layout only while nothing matches, so list_ is made its parent here to
    // own it the rest of the time.
    empty_->setParent(list_);
    empty_->hide();
    // Must come last: it uses the search field, the list layout and the empty label made above.
    rebuild();
}

bool AdminSidebarView::event(QEvent* e) {
    // MainScreen makes the view without a parent, so the lookup waits for these later events. It
    // is tried again on each of them until a stack is found.
    if (!bound_ && (e->type() == QEvent::Polish || e->type() == QEvent::Show)) bind();
    // After the children: the search field resets its own hint on the change.
    if (e->type() == QEvent::LanguageChange)
        QMetaObject::invokeMethod(this, &AdminSidebarView::rebuild, Qt::QueuedConnection);
    return QFrame::event(e);
}

// Leaving bound_ false on a failed lookup lets the next event try again, and setting it on success
// keeps the signal from being connected twice. stack_ is a QPointer and does not keep the cubit
// alive, hence the null checks in rebuild and open.
void AdminSidebarView::bind() {
    const auto stack = lookup<MainDesktopCubit>(this);
    if (!stack) return;
    bound_ = true;
    stack_ = stack.get();
    connect(stack_, &Cubit::changed, this, &AdminSidebarView::rebuild);
    rebuild();
}

void AdminSidebarView::setSearchText(const QString& text) {
    // Should the field report this change through onChanged, the nested call finds the texts equal
    // and does not write again, so the recursion ends there.
    if (search_->text() != text) search_->lineEdit()->setText(text);
    searchText_ = text;
    rebuild();
}

// The desktop table decides for the mobile view too: a kind with a mobile route but no desktop
// builder still counts as soon.
bool AdminSidebarView::isSoon(const SidebarMenuDef& entry) const {
    return entry.alwaysSoon || !hasDesktopScreen(entry.kind);
}

// Pointers got earlier from items() or item() must not be kept across this call, as the entries
// behind them are discarded.
void AdminSidebarView::rebuild() {
    if (QAction* clear = search_->suffixAction()) clear->setVisible(!searchText_.isEmpty());
    empty_->setText(t.main.noItemsFound);
    search_->lineEdit()->setPlaceholderText(t.sidebar.searchYourFeatures + QStringLiteral("..."));
    // takeAt hands over the layout item but not its widget. The widget is deleted later because a
    // rebuild may start from a tap on one of these entries, while open still refers to the entry
    // held in that widget's callback. The empty label is spared for reuse.
    while (QLayoutItem* item = listLayout_->takeAt(0)) {
        if (QWidget* w = item->widget(); w && w != empty_) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    const bool ar = arabic();
    QString lastGroup;
    bool any = false;
    for (const SidebarMenuDef& entry : menu()) {
        if (!sidebarEntryMatches(entry, searchText_)) continue;
        // Compares with the last entry shown, not the last in the table, so a group filtered out
        // whole gets no heading. With groups A, A, B and the first entry filtered out, the result
        // is heading A, one entry, heading B, one entry. Testing any gives the first entry a
        // heading even if its key is empty.
        if (!any || entry.groupKey != lastGroup) {
            auto* heading = styledLabel(ar ? entry.groupAr : entry.groupEn,
                                        TextStyles::medium12().withColor(AppColors::placeholderText));
            heading->setObjectName(QStringLiteral("sidebarHeading"));
            heading->setContentsMargins(4, any ? 8 : 0, 4, 0);
            listLayout_->addWidget(heading);
        }
        lastGroup = entry.groupKey;
        any = true;
        const bool soon = isSoon(entry);
        // A soon entry is not highlighted, and a null stack_ ends the test before it is
        // dereferenced.
        const bool selected = !soon && stack_ && sidebarEntrySelected(entry, *stack_);
        listLayout_->addWidget(new SidebarItem(ar ? entry.labelAr : entry.labelEn, entry.icon,
                                               selected, soon, [this, entry] { open(entry); }));
    }
    if (!any) listLayout_->addWidget(empty_);
    empty_->setVisible(!any);
    // Takes up the spare height, so a short list stays at the top.
    listLayout_->addStretch();
}

void AdminSidebarView::open(const SidebarMenuDef& entry) {
    if (isSoon(entry)) return;
    if (!isMobileView()) {
        if (!stack_) return;
        // Cleared first, so the chosen screen does not pile up on those opened before it.
        stack_->resetScreens();
        stack_->setNewScreen(entry.kind == ScreenKind::cashierInvoice
                                 ? std::make_shared<CashierInvoiceScreenDesc>()
                                 : ScreenDesc::of(entry.kind));
        return;
    }
    // Scaffolds whose drawer is shut are passed over; the nearest ancestor with an open one is
    // closed.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* scaffold = qobject_cast<CustomScaffold*>(w); scaffold && scaffold->drawerOpen()) {
            scaffold->closeDrawer();
            break;
        }
    const auto route = mobileRouteFor(entry.kind);
    if (!route) return;
    Navigator* nav = ContextExtentions::navigator(this);
    // Remembered to tell whether the push has put up a new page. The push is not awaited, so if
    // the top page is still this one right after it, the focus step is skipped.
    const QWidget* below = nav ? nav->topPage() : nullptr;
    detach(ContextExtentions::push(this, *route), QStringLiteral("AdminSidebarView"));
    // The pushed page takes the keyboard by the desktop screens' rule, a turn
    // later as they do.
    if (!nav || !nav->topPage() || nav->topPage() == below) return;
    // With the page as the timer's context, the call is dropped if the page is destroyed before
    // the next turn.
    QPointer<QWidget> page = nav->topPage();
    QTimer::singleShot(0, page, [page] { MainScreen::focusPage(page); });
}

// Lists entries in the order shown. The cast skips headings and the empty label, and the stretch
// too, whose widget is null.
QList<SidebarItem*> AdminSidebarView::items() const {
    QList<SidebarItem*> out;
    for (int i = 0; i < listLayout_->count(); ++i)
        if (auto* item = qobject_cast<SidebarItem*>(listLayout_->itemAt(i)->widget()))
            out.append(item);
    return out;
}

// Headings are known by the object name rebuild gives them, so the two strings must stay the same.
QStringList AdminSidebarView::headings() const {
    QStringList out;
    for (int i = 0; i < listLayout_->count(); ++i)
        if (auto* w = listLayout_->itemAt(i)->widget();
            w && w->objectName() == QStringLiteral("sidebarHeading"))
            out.append(static_cast<QLabel*>(w)->text());
    return out;
}

// Finds only entries on show: one hidden by the search gives null. The match is exact, and of
// equal labels the first wins.
SidebarItem* AdminSidebarView::item(const QString& label) const {
    for (SidebarItem* item : items())
        if (item->text() == label) return item;
    return nullptr;
}
