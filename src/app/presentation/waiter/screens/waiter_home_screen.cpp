/*
 * Builds the waiter's home screen: a header, a warning banner and a three-column grid of table
 * cards, plus a bottom sheet for finding and joining a main device. Two cubits hold the state;
 * their changed signal drives the refresh methods, which read the state again and set the widgets
 * from it. Taps go the other way, into detached coroutines that call a cubit, its repository or
 * the navigator. The header and the sheet use the same connection cubit as the screen, so a
 * connection made in the sheet also recolours the header's wifi icon. Coroutines that touch a
 * widget after a wait hold it by QPointer, since it may be gone by then.
 */
#include "app/presentation/waiter/screens/waiter_home_screen.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/core/i18n/locale_settings.h"
#include "app/core/theme/app_colors.h"
#include "app/core/theme/text_styles.h"
#include "app/core/utils/provider.h"
#include "app/core/widgets/app_bar/custom_scaffold.h"
#include "app/core/widgets/bottom_sheets/bottom_sheet.h"
#include "app/core/widgets/buttons/primary_button.h"
#include "app/core/widgets/circular_progress.h"
#include "app/core/widgets/dialog_host.h"
#include "app/core/widgets/kit_style.h"
#include "app/core/widgets/small_elements.h"
#include "app/core/widgets/svg_icon.h"
#include "app/presentation/sync/controller/sync_cubit.h"
#include "app/presentation/waiter/controller/waiter_cubits.h"
#include "app/presentation/waiter/waiter_routes.h"
#include "app/presentation/waiter/widgets/waiter_banner.h"
#include "app/repository/waiter_repository.h"
#include "app/navigation/ui/navigation.h"
#include "app/service_registry.h"
#include "helper/async.h"
#include "helper/text_forms.h"

namespace {

const QString kWaiterHomeScreenSource = QStringLiteral("WaiterHomeScreen");

// Gives the wifi icon its colour per connection state: grey, orange, green or red. There is no
// default case, so a compiler that warns about switches can point out a new state left without a
// colour; the return after the switch catches values outside the enum.
QColor wifiColorOf(LocalClientConnectionState state) {
    switch (state) {
        case LocalClientConnectionState::disconnected: return QColor::fromRgba(0xFF5A5D61);
        case LocalClientConnectionState::connecting: return QColor::fromRgba(0xFFF88F2D);
        case LocalClientConnectionState::connected: return QColor::fromRgba(0xFF10B981);
        case LocalClientConnectionState::failed: return QColor::fromRgba(0xFFE92727);
    }
    return QColor::fromRgba(0xFF5A5D61);
}

// Words for the sheet's state line. A value outside the enum gives an empty line instead of a
// wrong state.
QString stateText(LocalClientConnectionState state) {
    switch (state) {
        case LocalClientConnectionState::disconnected: return t.waiterNotConnected;
        case LocalClientConnectionState::connecting: return t.waiterConnecting;
        case LocalClientConnectionState::connected: return t.waiterConnected;
        case LocalClientConnectionState::failed: return t.waiterConnectionFailed;
    }
    return {};
}

}  // namespace

QString waiterNumber(double value) { return toPrice(value); }

// For text that comes from data, such as table, employee and device names. QLabel guesses the
// format by default, so a name like "<b>A</b>" would be drawn as bold markup; plain format shows
// it as typed.
QLabel* waiterPlainLabel(const QString& text, const TextStyle& style) {
    QLabel* label = styledLabel(text, style);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// ---- table card ----

const QColor WaiterTableCard::kFreeBorder = QColor::fromRgba(0xFFEEA26D);
const QColor WaiterTableCard::kBusyBorder = QColor::fromRgba(0xFFE7EAEC);

WaiterTableCard::WaiterTableCard(const WaiterTableModel& table, std::function<void()> onTap,
                                 QWidget* parent)
    : QFrame(parent), table_(table), onTap_(std::move(onTap)) {
    setObjectName(QStringLiteral("WaiterTableCard"));
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(110);
    // Only the empty status counts as free; every other status gets the white background, the busy
    // border and the muted status text.
    const bool free = table.status == TableOrderStatus::empty;
    setStyleSheet(QStringLiteral("#WaiterTableCard{background:%1;border:1.5px solid %2;"
                                 "border-radius:12px;}")
                      .arg(cssColor(free ? AppColors::secondaryLight2 : AppColors::white),
                           cssColor(borderColor())));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(6);
    name_ = waiterPlainLabel(table.table.nameAr, TextStyles::semiBold16PrimaryDark());
    name_->setAlignment(Qt::AlignCenter);
    status_ = waiterPlainLabel(table.status.label(),
                               free ? TextStyles::medium14Warning() : TextStyles::medium14SubText());
    status_->setAlignment(Qt::AlignCenter);
    column->addWidget(name_);
    column->addWidget(status_);
    // A table without a positive total gets no third label: a total of 0 leaves only name and
    // status, while 12.5 adds a price line.
    if (table.total.toDouble() > 0) {
        total_ = waiterPlainLabel(waiterNumber(table.total.toDouble()),
                                  TextStyles::semiBold14PrimaryDark());
        total_->setAlignment(Qt::AlignCenter);
        column->addWidget(total_);
    }
}

// Depends on table_, which the initialiser list has already set when the constructor body asks for
// this colour to build the style sheet.
QColor WaiterTableCard::borderColor() const {
    return table_.status == TableOrderStatus::empty ? kFreeBorder : kBusyBorder;
}

void WaiterTableCard::mousePressEvent(QMouseEvent* e) {
    // Taken, so that the release comes back here.
    e->accept();
}

void WaiterTableCard::mouseReleaseEvent(QMouseEvent* e) {
    QFrame::mouseReleaseEvent(e);
    // A tap counts only when the left button is let go inside the card, so sliding off cancels it.
    // The card is 110 pixels high and its rect covers y from 0 to 109, so a release at y = 110
    // does nothing.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && onTap_)
        onTap_();
}

// ---- header ----

WaiterHeader::WaiterHeader(WaiterHomeCubit* home, WaiterConnectionCubit* connection,
                           QWidget* parent)
    : QFrame(parent), home_(home), connection_(connection) {
    setObjectName(QStringLiteral("WaiterHeader"));
    setStyleSheet(QStringLiteral("#WaiterHeader{background:%1;}").arg(cssColor(AppColors::white)));
    setFixedHeight(60);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 8, 16, 8);
    row->setSpacing(8);
    name_ = waiterPlainLabel({}, TextStyles::semiBold18PrimaryDark());
    name_->setObjectName(QStringLiteral("waiterName"));
    name_->setMinimumWidth(40);
    // The label's own text width is ignored, so a long name cannot push the icons out or widen the
    // header. The stretch of 1 then gives the label the width the icons leave over, with 40 pixels
    // as the minimum.
    name_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(name_, 1);
    logout_ = new CustomIcon({.onTap = [this] {
                                  // The screen is looked up through the parents at tap time,
                                  // because the layout moves the header under another parent after
                                  // it is built. Without a screen above it the tap does nothing.
                                  QWidget* w = parentWidget();
                                  while (w && !qobject_cast<WaiterHomeScreen*>(w))
                                      w = w->parentWidget();
                                  if (auto* s = qobject_cast<WaiterHomeScreen*>(w)) s->logout();
                              },
                              .iconPath = QStringLiteral("assets/svg/logout.svg"),
                              .iconColor = AppColors::danger,
                              .size = 24});
    wifi_ = new CustomIcon({.onTap = [this] { showWaiterConnectionSheet(this); },
                            .iconPath = QStringLiteral("assets/svg/wifi.svg"),
                            .iconColor = wifiColorOf(LocalClientConnectionState::disconnected),
                            .size = 24});
    sync_ = new CustomIcon({.onTap =
                                [this] {
                                    // The sync cubit is looked up on each tap; where none is
                                    // provided the icon does nothing.
                                    if (const auto sync = lookup<SyncCubit>(this))
                                        detach(sync->startSyncData(/*byHand=*/true), kWaiterHomeScreenSource);
                                },
                            .iconPath = QStringLiteral("assets/svg/sync.svg"),
                            .iconColor = AppColors::primary,
                            .size = 24});
    row->addWidget(sync_);
    row->addWidget(wifi_);
    row->addWidget(logout_);
    // Both calls use the label and the three icons, so they must stay after the lines that create
    // them.
    retranslate();
    refresh();
}

// Runs on changes of either cubit: directly for the connection cubit, and through the screen's own
// refresh for the home cubit. Without an employee the name and its tooltip are empty.
void WaiterHeader::refresh() {
    const auto& employee = home_->state().employee;
    const QString name = employee ? employee->name : QString();
    // The name is cut to the label's width at this moment, with 40 pixels as the lower limit, and
    // the tooltip keeps it in full.
    name_->setText(fontMetrics().elidedText(name, Qt::ElideRight, qMax(40, name_->width())));
    name_->setToolTip(name);
    wifiColor_ = wifiColorOf(connection_->state().connectionState);
    // The parameters are passed as a fresh set in which a field left out falls back to its
    // default, so the tap handler, icon and size are repeated although only the colour changes.
    wifi_->setParams({.onTap = [this] { showWaiterConnectionSheet(this); },
                      .iconPath = QStringLiteral("assets/svg/wifi.svg"),
                      .iconColor = wifiColor_,
                      .size = 24});
}

void WaiterHeader::retranslate() {
    logout_->setToolTip(t.logout);
    wifi_->setToolTip(t.localConnection);
    sync_->setToolTip(t.syncData);
}

// ---- connection sheet ----

WaiterConnectionSheet::WaiterConnectionSheet(std::shared_ptr<WaiterConnectionCubit> cubit,
                                             QWidget* parent)
    : QWidget(parent), cubit_(std::move(cubit)) {
    setObjectName(QStringLiteral("WaiterConnectionSheet"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 8, 16, 8);
    column->setSpacing(12);
    title_ = styledLabel(t.waiterConnectToMain, TextStyles::semiBold18PrimaryDark());
    state_ = styledLabel({}, TextStyles::medium14SubText());
    state_->setObjectName(QStringLiteral("waiterConnectionState"));
    column->addWidget(title_);
    column->addWidget(state_);
    progress_ = new CircularProgress(AppColors::primary);
    column->addWidget(progress_, 0, Qt::AlignCenter);
    empty_ = styledLabel(t.noDataHasBeenAddedYet, TextStyles::medium14SubText());
    empty_->setAlignment(Qt::AlignCenter);
    column->addWidget(empty_);
    list_ = new QWidget;
    listColumn_ = new QVBoxLayout(list_);
    listColumn_->setContentsMargins(0, 0, 0, 0);
    listColumn_->setSpacing(8);
    column->addWidget(list_);
    rescan_ = new PrimaryButton({.text = t.rescanPrinters,
                                 .onTap = [this] { detach(cubit_->scan(), kWaiterHomeScreenSource); },
                                 .leadingIcon = QStringLiteral("assets/svg/rescan.svg")});
    column->addWidget(rescan_);
    reconnect_ = new PrimaryButton({.text = t.waiterConnected,
                                    .textColor = AppColors::primary,
                                    .backgroundColor = AppColors::white,
                                    .onTap =
                                        [this] {
                                            // The cubit is held by a shared pointer, so
                                            // reconnecting can finish after the sheet has been
                                            // closed; the sheet itself is only watched and is
                                            // checked before use.
                                            QPointer<WaiterConnectionSheet> self(this);
                                            auto cubit = cubit_;
                                            auto run = [](QPointer<WaiterConnectionSheet> self,
                                                          std::shared_ptr<WaiterConnectionCubit> c)
                                                -> QCoro::Task<> {
                                                co_await c->reconnect();
                                                // reconnect() reports no result, so the sheet closes
                                                // once it ends, whatever came of it.
                                                if (self) self->closeSheet();
                                            };
                                            detach(run(self, cubit), kWaiterHomeScreenSource);
                                        },
                                    .borderColor = AppColors::primary});
    column->addWidget(reconnect_);
    // Connected before the scan starts, because a coroutine runs up to its first wait at once and
    // may already emit changed there.
    connect(cubit_.get(), &Cubit::changed, this, &WaiterConnectionSheet::refresh);
    refresh();
    detach(cubit_->scan(), kWaiterHomeScreenSource);
}

// Shows exactly one of three things: the spinner while scanning, the empty text when a finished
// scan found nothing, or the list of devices. The reconnect button is separate and depends only on
// a known main device address.
void WaiterConnectionSheet::refresh() {
    const WaiterConnectionState& s = cubit_->state();
    state_->setText(stateText(s.connectionState));
    progress_->setVisible(s.isScanning);
    empty_->setVisible(!s.isScanning && s.discoveredDevices.isEmpty());
    list_->setVisible(!s.isScanning && !s.discoveredDevices.isEmpty());
    reconnect_->setVisible(!s.connectedMainIp.isEmpty());
    for (QWidget* row : rows_) {
        row->hide();
        // Deletion waits for the event loop because this refresh may run from inside a tap on one
        // of these rows; hiding takes the row off the screen at once.
        row->deleteLater();
    }
    rows_.clear();
    // Rows from the previous scan are already gone here, so none can be tapped while a new scan
    // runs.
    if (s.isScanning) return;
    for (const auto& device : s.discoveredDevices) {
        // QMap::value gives an empty string for a missing key, so a device without a name still
        // gets a row.
        const QString name = device.value(QStringLiteral("name"));
        const QString ip = device.value(QStringLiteral("ip"));
        auto* box = new QFrame;
        box->setObjectName(QStringLiteral("waiterDeviceRow"));
        // The selector names the frame, so the background and the rounded corners do not spread to
        // the labels inside it.
        box->setStyleSheet(QStringLiteral("#waiterDeviceRow{background:%1;border-radius:10px;}")
                               .arg(cssColor(AppColors::bg)));
        auto* line = new QHBoxLayout(box);
        line->setContentsMargins(12, 8, 12, 8);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(waiterPlainLabel(name, TextStyles::semiBold16PrimaryDark()));
        texts->addWidget(waiterPlainLabel(ip, TextStyles::medium14SubText()));
        line->addLayout(texts, 1);
        line->addWidget(new SvgLabel(QStringLiteral("assets/svg/link.svg"), {22, 22}, AppColors::primary));
        auto* row = new CustomInkWell([this, ip, name] { connectTo(ip, name); }, box);
        listColumn_->addWidget(row);
        row->show();
        rows_.append(row);
    }
}

// Address and name are taken by value, since the row whose handler holds them can be replaced
// while the connection is being made.
void WaiterConnectionSheet::connectTo(QString ip, QString name) {
    QPointer<WaiterConnectionSheet> self(this);
    // The lambda captures nothing on purpose: a coroutine keeps copies of its parameters, but
    // captures live in the lambda object, which is gone after this function returns while the
    // coroutine may still be waiting.
    auto run = [](QPointer<WaiterConnectionSheet> self, std::shared_ptr<WaiterConnectionCubit> c,
                  QString ip, QString name) -> QCoro::Task<> {
        const std::optional<QString> given = name;
        auto connecting = c->connect(ip, given);
        const bool ok = co_await std::move(connecting);
        // A failed attempt leaves the sheet open, so another device can be picked or the scan
        // repeated.
        if (ok && self) self->closeSheet();
    };
    detach(run(self, cubit_, ip, name), kWaiterHomeScreenSource);
}

// Handles both ways the sheet can be hosted: it is popped when a navigator is found for it,
// otherwise the dialog host closes its top entry. With neither, nothing happens.
void WaiterConnectionSheet::closeSheet() {
    if (ContextExtentions::navigator(this))
        ContextExtentions::pop(this);
    else if (DialogHost* host = DialogHost::instance())
        host->closeTop();
}

// ---- home ----

WaiterHomeScreen::WaiterHomeScreen(QWidget* parent)
    : QWidget(parent),
      home_(::find<WaiterHomeCubit>()),
      connection_(::find<WaiterConnectionCubit>()) {
    setObjectName(QStringLiteral("WaiterHomeScreen"));
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    header_ = new WaiterHeader(home_.get(), connection_.get(), this);
    column->addWidget(header_);
    banner_ = newWaiterBanner();
    column->addWidget(banner_);
    auto* inner = new QVBoxLayout;
    inner->setContentsMargins(16, 16, 16, 16);
    inner->setSpacing(12);
    title_ = styledLabel(t.waiterTables, TextStyles::semiBold20PrimaryDark());
    inner->addWidget(title_);
    progress_ = new CircularProgress(AppColors::primary);
    inner->addWidget(progress_, 0, Qt::AlignCenter);
    empty_ = styledLabel(t.noDataHasBeenAddedYet, TextStyles::medium16SubText());
    empty_->setAlignment(Qt::AlignCenter);
    inner->addWidget(empty_);
    grid_ = new QWidget;
    gridLayout_ = new QGridLayout(grid_);
    gridLayout_->setContentsMargins(0, 0, 0, 0);
    gridLayout_->setSpacing(12);
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("waiterTablesScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(grid_);
    scroll->viewport()->setAutoFillBackground(false);
    // Must follow setWidget(), which turns background filling on for the widget it receives. With
    // it off here and on the viewport, the scaffold's background shows between the cards.
    grid_->setAutoFillBackground(false);
    inner->addWidget(scroll, 1);
    column->addLayout(inner, 1);

    auto* scaffold = new CustomScaffold(
        {.body = body, .appBar = new NoAppBar, .backgroundColor = AppColors::bg}, this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scaffold);

    connect(home_.get(), &Cubit::changed, this, &WaiterHomeScreen::refresh);
    connect(connection_.get(), &Cubit::changed, header_, &WaiterHeader::refresh);
    // Draws the starting state first, then starts loading; the signals are already connected, so
    // changes made by initialize() reach the screen from the first one.
    refresh();
    detach(home_->initialize(), kWaiterHomeScreenSource);
}

WaiterHomeScreen::~WaiterHomeScreen() {
    // Running coroutines can keep the cubits alive beyond the screen. Once a cubit is closed, its
    // update() neither changes the state nor emits.
    home_->close();
    connection_->close();
}

// Sets visibility and banner text on every change, but rebuilds the cards only when the table list
// differs from the one last drawn.
void WaiterHomeScreen::refresh() {
    const WaiterHomeState& s = home_->state();
    header_->refresh();
    const bool noSession = s.isConnected && !s.hasActiveSession;
    banner_->setVisible(!s.isConnected || noSession || s.readFailed);
    // The first matching reason wins: no connection, then a failed read, then no open session.
    // Connected with both a failed read and no session, the banner therefore reports the failed
    // read.
    banner_->setText(!s.isConnected ? (s.isRetrying ? t.waiterMainRetrying : t.waiterMainDisconnected)
                     : s.readFailed ? t.waiterReadFailed
                                    : t.waiterNoActiveSession);
    const bool showTables = !s.isLoading && s.isConnected && s.hasActiveSession;
    progress_->setVisible(s.isLoading);
    // After a failed read no list is known: "no tables" would be a guess.
    empty_->setVisible(showTables && s.tables.isEmpty() && !s.readFailed);
    grid_->setVisible(showTables && !s.tables.isEmpty());
    // shown_ starts empty, so the first call gets past this even with no tables. The visibility
    // lines stand above it because loading or connection can change while the list stays equal.
    if (shown_ && *shown_ == s.tables) return;
    shown_ = s.tables;
    fillCards();
}

void WaiterHomeScreen::fillCards() {
    for (WaiterTableCard* card : cards_) {
        card->hide();
        // Deferred, as a card may still be handling the tap that led here.
        card->deleteLater();
    }
    cards_.clear();
    const QList<WaiterTableModel>& tables = home_->state().tables;
    for (int i = 0; i < tables.size(); ++i) {
        // Each card's handler keeps its own copy, because the list in the state can be replaced
        // before the card is tapped.
        const WaiterTableModel table = tables[i];
        QPointer<WaiterHomeScreen> self(this);
        auto* card = new WaiterTableCard(table, [self, table] {
            if (self) self->openTable(table);
        });
        // Fills rows of three from the left: index 4 lands in row 1, column 1, the middle of the
        // second row.
        gridLayout_->addWidget(card, i / 3, i % 3);
        card->show();
        cards_.append(card);
    }
    // Keeps the cards, which have a fixed height, packed at the top when the scroll area is taller
    // than the rows need.
    gridLayout_->setAlignment(Qt::AlignTop);
}

void WaiterHomeScreen::openTable(const WaiterTableModel& table) {
    const WaiterHomeState& s = home_->state();
    // The cards can outlive the state they were drawn from, so the conditions are checked again at
    // tap time. Session and employee are dereferenced just below and must both be set.
    if (!s.isConnected || !s.hasActiveSession || !s.session || !s.employee) return;
    detach(ContextExtentions::push(this, WaiterOrderRoute(table.table, s.session->branchId,
                                                          s.employee->id)),
           kWaiterHomeScreenSource);
}

void WaiterHomeScreen::logout() {
    QPointer<WaiterHomeScreen> self(this);
    auto run = [](QPointer<WaiterHomeScreen> self,
                  std::shared_ptr<WaiterHomeCubit> home) -> QCoro::Task<> {
        // The coroutine's own shared pointer keeps the home cubit, and so the repository reached
        // through it, alive during this wait.
        co_await home->repository().logout();
        // Navigation needs a living widget as its starting point, so if the screen went away
        // during the logout the coroutine ends here.
        if (!self) co_return;
        SignInRouteArgs args;
        args.isFirstTime = false;
        auto leaving = ContextExtentions::pushAndPopAll(self, SignInRoute(args));
        co_await std::move(leaving);
    };
    detach(run(self, home_), kWaiterHomeScreenSource);
}

void WaiterHomeScreen::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    if (e->type() != QEvent::LanguageChange) return;
    title_->setText(t.waiterTables);
    empty_->setText(t.noDataHasBeenAddedYet);
    header_->retranslate();
    // The cards hold their status text as it was when they were built. Forgetting the drawn list
    // makes refresh() rebuild them in the new language even though the tables are equal.
    shown_.reset();
    refresh();
}

// Works from any widget inside the home screen, such as the header, and does nothing elsewhere,
// because the sheet needs that screen's connection cubit.
void showWaiterConnectionSheet(QWidget* context) {
    QWidget* w = context;
    while (w && !qobject_cast<WaiterHomeScreen*>(w)) w = w->parentWidget();
    auto* home = qobject_cast<WaiterHomeScreen*>(w);
    if (!home) return;
    auto* sheet = new WaiterConnectionSheet(home->connectionCubitShared());
    home->rememberSheet(sheet);
    showBottomSheet(sheet);
}
