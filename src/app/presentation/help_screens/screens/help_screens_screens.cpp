/*
 * Builds three pages: a list for picking a display type and a device, a page showing that choice,
 * and a board with two order trackers. The choice travels through the shared HelpScreensCubit: the
 * list writes the type on selection and the device on connect, then opens the second page, which
 * reads the type back and hands the cubit to its ConnectedScreen. Each page creates its whole
 * content in rebuild(), run by the constructor, by a switch between mobile and desktop layout and
 * by a language change. A rebuild discards the earlier widgets, so whatever must outlive one
 * belongs in the cubit.
 */
#include "app/presentation/help_screens/screens/help_screens_screens.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "app/core/i18n/locale_settings.h"
#include "app/core/theme/app_colors.h"
#include "app/core/theme/text_styles.h"
#include "app/core/utils/provider.h"
#include "app/core/widgets/app_bar/custom_scaffold.h"
#include "app/core/widgets/available_devices.h"
#include "app/core/widgets/buttons/primary_button.h"
#include "app/core/widgets/cards.h"
#include "app/core/widgets/headers.h"
#include "app/core/widgets/kit_style.h"
#include "app/core/widgets/small_elements.h"
#include "app/core/widgets/svg_icon.h"
#include "app/presentation/help_screens/controller/help_screens_cubit.h"
#include "app/presentation/help_screens/help_screens_routes.h"
#include "app/presentation/help_screens/widgets/help_screens_widgets.h"
#include "app/presentation/kitchen/kitchen_routes.h"
#include "app/presentation/main/controller/main_desktop_cubit.h"
#include "app/navigation/ui/navigation.h"
#include "app/service_registry.h"
#include "app/presentation/main/ui/open_screen.h"
#include "helper/async.h"
#include "helper/layout_tests.h"
#include "i18n/translations.h"

namespace {

// Fixed sample content: these screens read nothing from the network.
const QString kBoardName = QStringLiteral("OrderBoard_Main");

// Each entry uses the keys "name" and "ip", the same two that connectTo() stores in the cubit.
QList<DeviceEntry> sampleDevices() {
    const auto device = [](const char* name, const char* ip) {
        return DeviceEntry{{QStringLiteral("name"), QString::fromLatin1(name)},
                           {QStringLiteral("ip"), QString::fromLatin1(ip)}};
    };
    return {device("Canon PIXMA G3411", "192.168.12"), device("Canon PIXMA G3412", "192.168.13"),
            device("Canon PIXMA G3413", "192.168.14")};
}

// Swaps the screen's frame for a new one built for the current layout.
CustomScaffold* replaceScaffold(QWidget* screen, QPointer<CustomScaffold>& current,
                                CustomScaffoldParams params) {
    // On the first build there is no frame yet and this is skipped. Later, deleteLater() only
    // takes effect once the event loop runs, so the old frame is hidden and detached first;
    // otherwise it would share the layout with its successor for a while. The delay also lets a
    // handler that led to the rebuild finish before its widget is destroyed.
    if (current) {
        current->hide();
        current->setParent(nullptr);
        current->deleteLater();
    }
    auto* scaffold = new CustomScaffold(std::move(params));
    // A widget can hold only one layout, so the first call creates it and later rebuilds reuse it.
    if (!screen->layout()) {
        auto* layout = new QVBoxLayout(screen);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    // Adding the frame to the layout also makes the screen its parent, and so its owner.
    screen->layout()->addWidget(scaffold);
    current = scaffold;
    return scaffold;
}

// A page of the desktop shell: its header over the content.
QWidget* desktopPage(const QString& title, bool showBack, QWidget* content) {
    auto* page = new QWidget;
    auto* col = new QVBoxLayout(page);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(withShellBack(new MainScreenDesktopHeader({.title = title, .showBack = showBack})));
    // The stretch of 1 gives the content all the height left under the header.
    col->addWidget(content, 1);
    return page;
}

}  // namespace

// ---- the list -------------------------------------------------------------

HelpScreensScreen::HelpScreensScreen(QWidget* parent)
    : QWidget(parent), cubit_(::find<HelpScreensCubit>()) {
    setObjectName(QStringLiteral("HelpScreensScreen"));
    // Comparing with mobile_ skips notices that leave the answer unchanged, which would otherwise
    // recreate all the widgets for nothing.
    onLayoutAnswerChanged(this, [this] {
        if (isMobileView() != mobile_) rebuild();
    });
    rebuild();
}

// Records the layout answer first, since the sizes below and the later comparison depend on it.
// details_ and devices_ are replaced here, so pointers to them taken before a rebuild must not be
// kept.
void HelpScreensScreen::rebuild() {
    mobile_ = isMobileView();
    auto* content = new QWidget;
    auto* col = new QVBoxLayout(content);
    const int pad = mobile_ ? 16 : 24;
    col->setContentsMargins(pad, pad, pad, pad);
    col->setSpacing(pad);
    QList<DropItem> types;
    // The enum travels through the drop list as an int and is cast back in onTypeChanged: kitchen
    // goes in as 1 and returns as HelpScreenType(1).
    for (const auto& option : HelpScreensCubit::screenTypes())
        types.append({option.label, int(option.value)});
    // The handler captures this local copy, so it depends on the cubit and not on the screen.
    const auto cubit = cubit_;
    details_ = new ScreenDetails({.screenName = kBoardName,
                                  .address = QStringLiteral("0.0.0.0"),
                                  .typeLabel = t.screenType,
                                  .typeItems = types,
                                  .typeHint = cubit_->selectedScreenTypeLabel(),
                                  .onTypeChanged = [cubit](std::optional<DropItem> item) {
                                      // An empty selection leaves the earlier type in place.
                                      if (item)
                                          cubit->selectedScreenType = HelpScreenType(item->value);
                                  }});
    col->addWidget(details_);
    devices_ =
        new AvailableDevices({.onConnect =
                                  [this](std::optional<QString> name, std::optional<QString> ip) {
                                      // A missing name or address becomes an empty string, so the
                                      // stored device has both keys either way.
                                      connectTo(name.value_or(QString()), ip.value_or(QString()));
                                  },
                              .devices = sampleDevices()});
    col->addWidget(devices_, 1);
    if (mobile_)
        replaceScaffold(this, scaffold_,
                        {.body = content, .appBar = new CustomAppBar(t.helpScreens, false)});
    else
        replaceScaffold(this, scaffold_, {.body = desktopPage(t.helpScreens, false, content)});
}

void HelpScreensScreen::connectTo(const QString& name, const QString& ip) {
    // The device is stored before the page opens, because that page is built from the cubit.
    cubit_->selectedDevice = {{QStringLiteral("name"), name}, {QStringLiteral("ip"), ip}};
    // A list shown as a page (no shell around it) goes on by route.
    detach(openScreen(this, !isMobileView(), ScreenDesc::of(ScreenKind::displayHelpScreens),
                      DisplayHelpRoutesRoute()),
           QStringLiteral("HelpScreensScreen"));
}

void HelpScreensScreen::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    // Translated texts are copied into the widgets when they are built, so a new language needs a
    // rebuild. The scaffold_ test ignores events that arrive before the first frame exists.
    if (e->type() == QEvent::LanguageChange && scaffold_) rebuild();
}

// ---- the chosen display ------------------------------------------------------

DisplayHelpScreensScreen::DisplayHelpScreensScreen(QWidget* parent)
    : QWidget(parent), cubit_(::find<HelpScreensCubit>()) {
    setObjectName(QStringLiteral("DisplayHelpScreensScreen"));
    onLayoutAnswerChanged(this, [this] {
        if (isMobileView() != mobile_) rebuild();
    });
    rebuild();
}

// The type label is read once per build, so a type changed in the cubit while this page is open
// reaches the badge only at the next rebuild.
void DisplayHelpScreensScreen::rebuild() {
    mobile_ = isMobileView();
    auto* cardBody = new QWidget;
    auto* cardCol = new QVBoxLayout(cardBody);
    cardCol->setContentsMargins(0, 0, 0, 0);
    cardCol->setSpacing(12);

    auto* title = styledLabel(t.screenDetails, mobile_ ? TextStyles::semiBold16Primary()
                                                       : TextStyles::semiBold24PrimaryDark());
    // The badge starts with the Arabic word for screen in both languages. A
    // label takes its direction from its first letter: the mark makes it
    // read in the interface's direction, so that in English the word stays
    // before the type instead of the line turning right to left.
    const QChar mark = isArabic() ? QChar(0x200F) : QChar(0x200E);
    badge_ = styledLabel(mark + QStringLiteral("شاشة ") + cubit_->selectedScreenTypeLabel(),
                         TextStyles::medium14().withColor(AppColors::secondaryDark));
    // The style sheet below selects the badge by this name, so the two must change together.
    badge_->setObjectName(QStringLiteral("helpScreenBadge"));
    badge_->setContentsMargins(12, 4, 12, 4);
    badge_->setStyleSheet(
        QStringLiteral("QLabel#helpScreenBadge{background:%1;border-radius:14px;color:%2;}")
            .arg(cssColor(AppColors::secondaryLight1), cssColor(AppColors::secondaryDark)));
    // The width follows the translated text: a label measuring 90 pixels gives a button of 154.
    open_ = new PrimaryButton({.text = t.openScreen,
                               .width = fontMetrics().horizontalAdvance(t.openScreen) + 64,
                               .height = mobile_ ? 40 : 44,
                               .onTap = [this] { openScreen(); }});
    setWidgetKey(open_, QStringLiteral("openScreenButton"));
    auto* top = new QHBoxLayout;
    top->setSpacing(12);
    // On a phone the badge goes under the title, and the stretch on that column pushes the button
    // to the far edge. On the desktop the empty stretch after the badge does the same.
    if (mobile_) {
        auto* titles = new QVBoxLayout;
        titles->setSpacing(6);
        titles->addWidget(title);
        titles->addWidget(badge_, 0, Qt::AlignLeading);
        top->addLayout(titles, 1);
    } else {
        top->addWidget(title);
        top->addWidget(badge_);
        top->addStretch(1);
    }
    top->addWidget(open_, 0, Qt::AlignVCenter);
    cardCol->addLayout(top);

    auto* info = new QHBoxLayout;
    info->setSpacing(4);
    info->addWidget(new SvgLabel(QStringLiteral("assets/svg/mirroring-screen.svg"), {16, 16},
                                 AppColors::secondaryDark));
    info->addWidget(styledLabel(kBoardName, TextStyles::medium14PrimaryDark()));
    info->addSpacing(12);
    info->addWidget(new SvgLabel(QStringLiteral("assets/svg/global-search.svg"), {16, 16},
                                 AppColors::secondaryDark));
    // Fixed text like the board name beside it; it does not come from selectedDevice.
    info->addWidget(styledLabel(QStringLiteral("19.168.1.1"), TextStyles::medium14PrimaryDark()));
    info->addStretch(1);
    cardCol->addLayout(info);

    auto* content = new QWidget;
    auto* col = new QVBoxLayout(content);
    const int pad = mobile_ ? 16 : 24;
    col->setContentsMargins(pad, pad, pad, pad);
    col->setSpacing(pad);
    col->addWidget(new CustomContainer({.color = Qt::white, .child = cardBody}));
    connected_ = new ConnectedScreen(cubit_);
    col->addWidget(connected_);
    // Takes up the spare height, so the cards stay at the top.
    col->addStretch(1);
    if (mobile_)
        replaceScaffold(this, scaffold_,
                        {.body = content, .appBar = new CustomAppBar(t.helpScreens, true)});
    else
        replaceScaffold(this, scaffold_, {.body = desktopPage(t.helpScreens, true, content)});
}

// The type is read at the moment of the tap. Anything other than trackOrder opens the kitchen, so
// a new HelpScreenType needs its own branch here. Both routes are converted to PageRoute to give
// the conditional one type; that copy keeps only the base part, so a field added to a derived
// route would be lost.
void DisplayHelpScreensScreen::openScreen() {
    const PageRoute route =
        cubit_->isTrackOrder() ? PageRoute(TrackOrderRoute()) : PageRoute(KitchenRoute());
    detach(ContextExtentions::push(this, route), QStringLiteral("DisplayHelpScreensScreen"));
}

void DisplayHelpScreensScreen::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    // Also renews the badge's direction mark, which depends on the language.
    if (e->type() == QEvent::LanguageChange && scaffold_) rebuild();
}

// ---- the order tracker -------------------------------------------------------

TrackOrderScreen::TrackOrderScreen(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("TrackOrderScreen"));
    onLayoutAnswerChanged(this, [this] {
        if (isMobileView() != mobile_) rebuild();
    });
    rebuild();
}

// Unlike the other two pages, the board passes an app bar in both layouts and does not use
// desktopPage(); its desktop heading is the banner built below.
void TrackOrderScreen::rebuild() {
    mobile_ = isMobileView();
    auto* columns = new QHBoxLayout;
    columns->setSpacing(mobile_ ? 8 : 24);
    // Equal stretch factors keep the two columns the same width.
    columns->addWidget(new OrderTracker(OrderStatusEnum::inPreparation), 1);
    columns->addWidget(new OrderTracker(OrderStatusEnum::ready), 1);
    auto* content = new QWidget;
    auto* col = new QVBoxLayout(content);
    const int pad = mobile_ ? 8 : 24;
    col->setContentsMargins(pad, pad, pad, pad);
    col->setSpacing(24);
    if (!mobile_) {
        auto* banner = new QWidget;
        paintCard(banner, QStringLiteral("trackOrderBanner"), AppColors::white, AppColors::borders,
                  12);
        auto* row = new QHBoxLayout(banner);
        row->setContentsMargins(24, 16, 24, 16);
        row->setSpacing(12);
        row->addWidget(new SvgLabel(QStringLiteral("assets/svg/mirroring-screen.svg"), {32, 32},
                                    AppColors::secondaryDark));
        row->addWidget(styledLabel(t.trackOrder, TextStyles::bold32Primary()));
        row->addStretch(1);
        row->addWidget(
            styledLabel(QStringLiteral("IP: 192.168.1.1"), TextStyles::medium16SubText()));
        // Leaves the board by popping its route, the counterpart of the push in
        // DisplayHelpScreensScreen::openScreen().
        auto* leave = new CustomIcon({.onTap = [this] { ContextExtentions::pop(this); },
                                      .iconPath = QStringLiteral("assets/svg/logout.svg"),
                                      .iconColor = AppColors::danger,
                                      .size = 28});
        setWidgetKey(leave, QStringLiteral("trackOrderLeave"));
        row->addWidget(leave);
        col->addWidget(banner);
    }
    // The trackers take all the height the banner leaves, or the full height on a phone.
    col->addLayout(columns, 1);
    replaceScaffold(this, scaffold_,
                    {.body = content,
                     .appBar = new CustomAppBar(t.trackOrder, true),
                     .backgroundColor = AppColors::bg});
}

// Searches the live widget tree instead of keeping pointers, so the result matches the latest
// build. It relies on replaceScaffold() detaching the old frame at once: otherwise a call right
// after a rebuild would also return the trackers waiting for deletion.
QList<OrderTracker*> TrackOrderScreen::trackers() const {
    return findChildren<OrderTracker*>();
}

void TrackOrderScreen::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    // The rebuild creates new trackers as well, so a list taken earlier from trackers() is out of
    // date afterwards.
    if (e->type() == QEvent::LanguageChange && scaffold_) rebuild();
}
