/*
 * Shows and edits this device's role on the local network. The screen draws itself from the
 * controller's state: each change runs refresh(), which rebuilds the details card, fills the
 * labels and moves SlidingPages to the page the state asks for. Taps go the other way, as detached
 * controller calls whose results come back as new states. Handlers that can outlive a widget hold
 * a QPointer, and calls that would rebuild the details card are posted so that its own handler
 * returns first.
 */
#include "app/presentation/local_connections/screens/local_connections_setting_screen.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

#include "app/core/i18n/locale_settings.h"
#include "app/core/theme/app_colors.h"
#include "app/core/theme/text_styles.h"
#include "app/core/widgets/app_bar/custom_scaffold.h"
#include "app/core/widgets/available_devices.h"
#include "app/core/widgets/buttons/primary_button.h"
#include "app/core/widgets/cards.h"
#include "app/core/widgets/choice_elements.h"
#include "app/core/widgets/circular_progress.h"
#include "app/core/widgets/headers.h"
#include "app/core/widgets/kit_style.h"
#include "app/core/widgets/small_elements.h"
#include "app/presentation/local_connections/controller/local_connections_cubit.h"
#include "app/service_registry.h"
#include "app/services/local_server/local_server.h"
#include "helper/async.h"
#include "helper/layout_tests.h"

namespace {

const QColor kRunningDot = QColor::fromRgba(0xFF10B981);
const QColor kStoppedDot = QColor::fromRgba(0xFFC1C2C3);
const QString kLocalConnectionsSettingScreenSource = QStringLiteral("LocalConnectionsSettingScreen");

// Names come from data (this device, found devices): never rich text.
void plainTextLabels(QWidget* root) {
    // Reaches only the labels that exist at this moment, so it has to run again after each step
    // that may create new ones.
    for (QLabel* label : root->findChildren<QLabel*>()) label->setTextFormat(Qt::PlainText);
}

QLabel* localConnectionsSettingScreenPlainLabel(const QString& text, const TextStyle& style) {
    QLabel* label = styledLabel(text, style);
    label->setTextFormat(Qt::PlainText);
    return label;
}

}  // namespace

// The pages lie side by side on one wide strip, and sliding moves the strip behind this widget's
// frame. The strip becomes the parent of the pages and so owns them.
SlidingPages::SlidingPages(QList<QWidget*> pages, QWidget* parent)
    : QWidget(parent), strip_(new QWidget(this)), pages_(std::move(pages)) {
    for (QWidget* page : pages_) page->setParent(strip_);
    slide_.setTargetObject(strip_);
    slide_.setPropertyName("pos");
    slide_.setDuration(kDurationMs);
    slide_.setEasingCurve(QEasingCurve::InOutCubic);
    setMinimumHeight(320);
}

// Gives each page the full size of this widget. With three pages and a width of 400 the strip is
// 1200 wide and the pages start at 0, 400 and 800. It has to run again when the width changes and
// when a slide ends.
void SlidingPages::place() {
    const int w = width();
    const int h = height();
    strip_->resize(w * int(pages_.size()), h);
    for (int i = 0; i < pages_.size(); ++i) {
        pages_[i]->setGeometry(i * w, 0, w, h);
        // Only the page shown takes part: the others hold no focus or taps.
        pages_[i]->setVisible(i == index_ || slide_.state() == QAbstractAnimation::Running);
    }
}

void SlidingPages::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    // The target of a running slide was worked out from the old width, so the slide is dropped and
    // the strip jumps to its page: index 2 at a width of 500 puts it at -1000. Stopping comes
    // before place(), which would otherwise keep the neighbours visible.
    slide_.stop();
    strip_->move(-index_ * width(), 0);
    place();
}

void SlidingPages::moveTo(int index) {
    // refresh() asks for a page on each state, mostly the current one; returning here keeps a
    // running slide from starting over. An index outside the list is ignored.
    if (index == index_ || index < 0 || index >= pages_.size()) return;
    index_ = index;
    slide_.stop();
    // The pages passed on the way must be visible while the strip moves; place() hides them again
    // at the end.
    for (QWidget* page : pages_) page->setVisible(true);
    // Starts from where the strip is now, so a slide interrupted halfway goes on without a jump.
    // From page 0 to page 2 at a width of 400 it runs from 0 to -800.
    slide_.setStartValue(strip_->pos());
    slide_.setEndValue(QPoint(-index * width(), 0));
    // Removes the connection of the previous slide; without this each move would add one more call
    // of place() at the end.
    QObject::disconnect(&slide_, &QPropertyAnimation::finished, this, nullptr);
    connect(&slide_, &QPropertyAnimation::finished, this, [this] { place(); });
    slide_.start();
}

// Builds the whole widget tree before it listens to the controller, because refresh() writes to
// labels that the page builders create.
LocalConnectionsSettingScreen::LocalConnectionsSettingScreen(QWidget* parent)
    : QWidget(parent), cubit_(::find<LocalConnectionsCubit>()) {
    setObjectName(QStringLiteral("LocalConnectionsSettingScreen"));
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(24, 16, 24, 24);
    column->setSpacing(16);
    header_ = new MainScreenDesktopHeader({.title = t.localConnectionSettings, .showBack = false});
    column->addWidget(header_);

    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("LocalConnectionsCard"));
    card->setStyleSheet(QStringLiteral("#LocalConnectionsCard{background:%1;border-radius:16px;}")
                            .arg(cssColor(AppColors::white)));
    auto* inner = new QVBoxLayout(card);
    inner->setContentsMargins(20, 20, 20, 20);
    inner->setSpacing(16);
    loading_ = new CircularProgress(AppColors::primary);
    inner->addWidget(loading_, 0, Qt::AlignCenter);
    content_ = new QWidget;
    auto* contentColumn = new QVBoxLayout(content_);
    contentColumn->setContentsMargins(0, 0, 0, 0);
    contentColumn->setSpacing(16);
    // Holds the details card, which rebuildDetails() replaces on each loaded state; the slot keeps
    // its place above the error text.
    detailsSlot_ = new QVBoxLayout;
    contentColumn->addLayout(detailsSlot_);
    startError_ = styledLabel({}, TextStyles::medium14Danger());
    startError_->setObjectName(QStringLiteral("localServerStartError"));
    startError_->setWordWrap(true);
    contentColumn->addWidget(startError_);
    // The order must match rolePageIndex(): 0 this main device, 1 devices to choose from, 2 the
    // chosen one.
    pages_ = new SlidingPages({buildMainPage(), buildAvailablePage(), buildConnectedPage()});
    contentColumn->addWidget(pages_, 1);
    inner->addWidget(content_, 1);
    column->addWidget(card, 1);

    auto* appBar = new CustomAppBar(t.localConnectionSettings, true);
    appBarTitle_ = appBar->title();
    auto* scaffold = new CustomScaffold(
        {.body = body, .appBar = appBar, .backgroundColor = AppColors::bg}, this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scaffold);
    // The header shows only in the wide layout, and the narrow one also gets smaller margins.
    onLayoutAnswerChanged(this, [this, column] {
        const bool mobile = isMobileView();
        header_->setVisible(!mobile);
        column->setContentsMargins(mobile ? 12 : 24, mobile ? 12 : 16, mobile ? 12 : 24,
                                   mobile ? 12 : 24);
    });

    // Connected before initialize() starts, so no change is missed. The state begins as loading,
    // and the direct refresh() therefore shows the progress ring first.
    connect(cubit_.get(), &Cubit::changed, this, &LocalConnectionsSettingScreen::refresh);
    refresh();
    detach(cubit_->initialize(), kLocalConnectionsSettingScreenSource);
}

LocalConnectionsSettingScreen::~LocalConnectionsSettingScreen() {
    // Calls still waiting keep the controller alive through their own shared pointer. Closing it
    // makes their later state updates do nothing.
    cubit_->close();
}

// The labels start empty and get their text from refresh() once the state has loaded.
QWidget* LocalConnectionsSettingScreen::buildMainPage() {
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto* top = new QHBoxLayout;
    mainTitle_ = styledLabel(t.connectedDevices, TextStyles::semiBold18Primary());
    top->addWidget(mainTitle_);
    top->addStretch(1);
    refresh_ = new PrimaryButton({.text = t.refresh,
                                  .width = 140,
                                  .height = 40,
                                  .onTap = [this] {
                                      detach(cubit_->refreshMainStatus(), kLocalConnectionsSettingScreenSource);
                                  },
                                  .leadingIcon = QStringLiteral("assets/svg/refresh_icon.svg")});
    top->addWidget(refresh_);
    column->addLayout(top);

    auto* box = new QWidget;
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    dot_ = new QFrame;
    // The style sheet set in refresh() selects the dot by this name, so both must change together.
    dot_->setObjectName(QStringLiteral("serverStatusDot"));
    dot_->setFixedSize(12, 12);
    row->addWidget(dot_, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    deviceName_ = localConnectionsSettingScreenPlainLabel({}, TextStyles::semiBold16PrimaryDark());
    localIp_ = localConnectionsSettingScreenPlainLabel({}, TextStyles::medium14SubText());
    serverText_ = localConnectionsSettingScreenPlainLabel({}, TextStyles::medium14PrimaryDark());
    serverText_->setObjectName(QStringLiteral("serverStatusText"));
    texts->addWidget(deviceName_);
    texts->addWidget(localIp_);
    texts->addWidget(serverText_);
    row->addLayout(texts, 1);
    column->addWidget(new CustomContainer(
        {.color = AppColors::bg, .child = box, .borderColor = AppColors::borders}));
    column->addStretch(1);
    return page;
}

QWidget* LocalConnectionsSettingScreen::buildAvailablePage() {
    // Starts with empty parameters; refresh() supplies the devices and the handlers.
    available_ = new AvailableDevices(AvailableDevicesParams{});
    return available_;
}

QWidget* LocalConnectionsSettingScreen::buildConnectedPage() {
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    connectedTitle_ = styledLabel(t.connectedDevice, TextStyles::semiBold18Primary());
    column->addWidget(connectedTitle_);
    auto* box = new QWidget;
    auto* texts = new QVBoxLayout(box);
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(4);
    connectedName_ = localConnectionsSettingScreenPlainLabel({}, TextStyles::semiBold16PrimaryDark());
    connectedName_->setObjectName(QStringLiteral("connectedMainName"));
    connectedIp_ = localConnectionsSettingScreenPlainLabel({}, TextStyles::medium14SubText());
    texts->addWidget(connectedName_);
    texts->addWidget(connectedIp_);
    column->addWidget(new CustomContainer(
        {.color = AppColors::bg, .child = box, .borderColor = AppColors::borders}));
    disconnect_ = new PrimaryButton({.text = t.disconnect,
                                     .backgroundColor = AppColors::danger,
                                     .width = 200,
                                     .height = 44,
                                     .onTap = [this] {
                                         detach(cubit_->disconnect(), kLocalConnectionsSettingScreenSource);
                                         // Slides back without waiting for the write. The page is
                                         // only a first guess: the next refresh() sets it from the
                                         // state.
                                         pages_->moveTo(1);
                                     }});
    column->addWidget(disconnect_, 0, Qt::AlignLeading);
    column->addStretch(1);
    return page;
}

// Makes a new card for the current state instead of changing the old one. The order of use
// matters: the type list is filled and the labels are made plain before the card enters the slot.
void LocalConnectionsSettingScreen::rebuildDetails() {
    const LocalConnectionsState& s = cubit_->state();
    if (details_) {
        // deleteLater() removes the old card only after control is back in the event loop, so it
        // is hidden now to keep both cards from showing together.
        details_->hide();
        details_->deleteLater();
    }
    QList<DropItem> items;
    for (const auto& item : LocalConnectionsState::roleItems()) items.append({item.label, item.value});
    const bool main = s.role == LocalDeviceRole::main;
    QPointer<LocalConnectionsSettingScreen> self(this);
    ScreenDetailsParams params{
        .screenName = s.deviceName,
        // The card describes this device, whatever its role: the chosen main
        // device's address shows on its own page.
        .address = s.localIp,
        .showConnectionSwitch = main,
        .connectionEnabled = s.enabled,
        .onConnectionChanged =
            [self](bool on) {
                // The change of the switch leaves its own handler first.
                QTimer::singleShot(0, self, [self, on] {
                    if (self) detach(self->cubit_->setEnabled(on), kLocalConnectionsSettingScreenSource);
                });
            },
        .typeLabel = t.connectionType,
        .typeItems = items,
        .typeHint = s.roleLabel(),
    };
    details_ = new ScreenDetails(params);
    const auto onType = [self](std::optional<DropItem> item) {
        if (!item || !self) return;
        const LocalDeviceRole role = LocalConnectionsState::roleOfValue(item->value);
        // Choosing the current role again must stop here, because setRole() would clear the
        // connection to the main device and store that.
        if (role == self->cubit_->state().role) return;
        // setRole() changes the state before its first wait, which leads through refresh() back to
        // this method and replaces the card. Posting the call lets the list finish its handler
        // first.
        QTimer::singleShot(0, self, [self, role] {
            if (self) detach(self->cubit_->setRole(role), kLocalConnectionsSettingScreenSource);
        });
    };
    details_->typeList()->setParams({.label = t.connectionType,
                                     .items = items,
                                     .selectedValue = s.role.index(),
                                     .onChanged = onType,
                                     .hint = s.roleLabel()});
    plainTextLabels(details_);
    detailsSlot_->addWidget(details_);
}

// Runs on each state change and may be called any number of times; it reads everything from the
// state and keeps nothing of its own. While loading it shows only the ring and leaves the hidden
// content as it was.
void LocalConnectionsSettingScreen::refresh() {
    const LocalConnectionsState& s = cubit_->state();
    loading_->setVisible(s.isLoading);
    content_->setVisible(!s.isLoading);
    if (s.isLoading) return;
    rebuildDetails();

    startError_->setText(t.main.errorInServer);
    // The text needs all three: the main role, a server that is not running and a stored reason. A
    // server that was merely switched off has no reason and shows no error.
    startError_->setVisible(s.role == LocalDeviceRole::main && !s.serverRunning &&
                            !s.startError.isEmpty());

    deviceName_->setText(s.deviceName);
    localIp_->setText(s.localIp.isEmpty() ? QStringLiteral("-") : s.localIp);
    // The port appears only while the server runs; port 5000 would add • :5000 to the text.
    serverText_->setText(s.serverRunning ? t.enableLocalConnection + QStringLiteral(" • :") +
                                               QString::number(LocalServer::port())
                                         : t.enableLocalConnection);
    const QColor dot = s.serverRunning ? kRunningDot : kStoppedDot;
    dot_->setProperty("dotColor", dot);
    // The radius of 6 is half the dot's fixed side of 12, which makes it a circle.
    dot_->setStyleSheet(QStringLiteral("#serverStatusDot{background:%1;border-radius:6px;}")
                            .arg(cssColor(dot)));

    QPointer<LocalConnectionsSettingScreen> self(this);
    available_->setParams(
        {.onConnect =
             [self](std::optional<QString> name, std::optional<QString> ip) {
                 // A device without an address cannot be stored. One without a name takes its
                 // address as the name, since isConnectedToMain() needs both to be filled and
                 // would otherwise keep page 1.
                 if (!self || !ip) return;
                 detach(self->cubit_->connect(*ip, name.value_or(*ip)), kLocalConnectionsSettingScreenSource);
                 self->pages_->moveTo(2);
             },
         .devices = s.discoveredDevices,
         .onRescan = [self] { if (self) detach(self->cubit_->scan(), kLocalConnectionsSettingScreenSource); },
         .isScanning = s.isScanning});
    // Follows setParams(), so that labels made for newly found devices are covered as well.
    plainTextLabels(available_);

    connectedName_->setText(s.connectedMainName);
    connectedIp_->setText(s.connectedMainIp.isEmpty() ? QStringLiteral("-") : s.connectedMainIp);

    // After the frame is drawn, as the state's page asks.
    QTimer::singleShot(0, this, [self] {
        // Reads the state when the timer fires, not when it was set. If several changes came in
        // between, the first call moves to the latest page and the others find nothing to do.
        if (self) self->pages_->moveTo(self->cubit_->state().rolePageIndex());
    });
}

// Renews the texts that were set once during construction; refresh() then renews those that depend
// on the state. During loading refresh() returns early, and the first loaded state brings them in
// the new language.
void LocalConnectionsSettingScreen::retranslate() {
    header_->title()->setText(t.localConnectionSettings);
    appBarTitle_->setText(t.localConnectionSettings);
    mainTitle_->setText(t.connectedDevices);
    refresh_->setLabelText(t.refresh);
    connectedTitle_->setText(t.connectedDevice);
    disconnect_->setLabelText(t.disconnect);
    refresh();
}

void LocalConnectionsSettingScreen::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    // Qt delivers this event to widgets when a translator is installed or removed, so an open
    // screen changes its language in place.
    if (e->type() == QEvent::LanguageChange) retranslate();
}

QWidget* buildLocalConnectionsSettingScreen(const ScreenDesc&) {
    // Made without a parent, so the caller has to take ownership.
    return new LocalConnectionsSettingScreen;
}
