/*
 * Shows found devices as tiles, with buttons to rescan and to connect to the chosen one. The panel
 * holds its parameters and the index of the chosen device; a change of either, of the language or
 * of the layout goes through rebuild(), which replaces header and body with new ones. A tap on a
 * tile runs choose(), so a tile does not change its own chosen state. Connecting reads the entry
 * at the stored index and passes its name and ip to the caller's callback.
 */
#include "app/core/widgets/available_devices.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/core/i18n/locale_settings.h"
#include "app/core/theme/app_colors.h"
#include "app/core/theme/text_styles.h"
#include "app/core/widgets/buttons/primary_button.h"
#include "app/core/widgets/circular_progress.h"
#include "app/core/widgets/kit_style.h"
#include "app/core/widgets/plain_text.h"
#include "app/core/widgets/svg_icon.h"
#include "app/core/widgets/toast_layer.h"
#include "helper/layout_tests.h"

DeviceTile::DeviceTile(const DeviceEntry& entry, bool chosen, std::function<void()> onTap, QWidget* parent)
    : QFrame(parent), chosen_(chosen), onTap_(std::move(onTap)) {
    setObjectName(QStringLiteral("deviceTile"));
    setCursor(Qt::PointingHandCursor);
    // Read once at construction: a later layout change reaches the tiles through the panel's
    // rebuild(), which makes new ones.
    const bool mobile = isMobileView();
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(8);
    auto* badge = new PlainLabel;
    badge->setFixedSize(32, 32);
    badge->setAlignment(Qt::AlignCenter);
    // A radius of 16 on a badge of 32 by 32 makes a circle.
    badge->setStyleSheet(
        QStringLiteral("background: %1; border-radius: 16px;").arg(cssColor(AppColors::secondaryLight3)));
    badge->setPixmap(tintedSvg(QStringLiteral("assets/svg/mirroring-screen.svg"), {18, 18}, AppColors::secondaryDark));
    row->addWidget(badge, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addWidget(styledLabel(entry.value(QStringLiteral("name")),
                                 mobile ? TextStyles::medium14Primary() : TextStyles::medium18Primary()));
    texts->addWidget(styledLabel(entry.value(QStringLiteral("ip")),
                                 mobile ? TextStyles::regular12SubText() : TextStyles::regular14SubText()));
    row->addLayout(texts, 1);
}

QColor DeviceTile::borderColor() const { return chosen_ ? AppColors::secondaryLight : AppColors::primaryLight; }

void DeviceTile::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The inset leaves room for the shadow, which is moved down by 1, and for the border. A border
    // 1 wide centred on 1.5 covers exactly the pixel from 1 to 2, so straight edges stay sharp.
    // The shadow is drawn first, and the white box then covers all but its lower rim.
    const QRectF box = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 10));
    p.drawRoundedRect(box.translated(0, 1), 8, 8);
    p.setPen(QPen(borderColor(), 1));
    p.setBrush(Qt::white);
    p.drawRoundedRect(box, 8, 8);
}

void DeviceTile::mouseReleaseEvent(QMouseEvent* e) {
    // Qt sends the release to the widget that took the press even when the pointer has left it, so
    // the position is checked: dragging off the tile cancels the tap.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && onTap_) onTap_();
}

AvailableDevices::AvailableDevices(AvailableDevicesParams params, QWidget* parent)
    : QFrame(parent), params_(std::move(params)) {
    setObjectName(QStringLiteral("availableDevices"));
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(16, 16, 16, 16);
    column_->setSpacing(8);
    onLayoutAnswerChanged(this, [this] { rebuild(); });
    rebuild();
}

void AvailableDevices::setParams(AvailableDevicesParams params) {
    // The kept position would point at another device after a rescan.
    if (params.devices != params_.devices) chosen_ = -1;
    // The comparison above has to come before the old list is overwritten. When only the scanning
    // state or a callback differs, the choice is kept.
    params_ = std::move(params);
    rebuild();
}

// The search is recursive, as the tiles sit inside the scroll area. The list is empty while
// scanning and when there are no devices, and tiles of a replaced body are not found, since body_
// already points to the new one.
QList<DeviceTile*> AvailableDevices::tiles() const {
    return body_ ? body_->findChildren<DeviceTile*>() : QList<DeviceTile*>{};
}

// An index outside the list is ignored. Choosing the same device again keeps it chosen; a tap does
// not undo a choice.
void AvailableDevices::choose(int index) {
    if (index < 0 || index >= params_.devices.size()) return;
    chosen_ = index;
    rebuild();
}

void AvailableDevices::connectChosen() {
    if (chosen_ < 0 || chosen_ >= params_.devices.size()) {
        showCustomSnackBar(t.pleaseSelectDeviceToConnect);
        return;
    }
    // Copied, because the callback may lead to setParams(), which replaces the list this entry
    // comes from.
    const DeviceEntry entry = params_.devices[chosen_];
    // A missing key is passed as none rather than as an empty text, so the callback can tell the
    // two apart. An entry without "ip" still connects, with only its name given.
    const auto value = [&](const QString& key) {
        return entry.contains(key) ? std::optional<QString>(entry.value(key)) : std::nullopt;
    };
    // A copy runs: the screen that gave it redraws while it runs and gives
    // new parameters, which would free the one running.
    const auto onConnect = params_.onConnect;
    if (onConnect) onConnect(value(QStringLiteral("name")), value(QStringLiteral("ip")));
}

void AvailableDevices::rebuild() {
    // The tap that asked for this rebuild may still be running in a tile.
    for (QWidget* old : {header_, body_})
        if (old) {
            // The old part leaves the layout and the view at once but is deleted only when control
            // is back in the event loop, so old and new exist side by side for a while. On the
            // first call both pointers are null and nothing is removed.
            column_->removeWidget(old);
            old->hide();
            old->deleteLater();
        }
    const bool mobile = isMobileView();
    // Made without a parent; adding it to column_ below makes the panel its parent and owner. The
    // body is handled in the same way.
    header_ = new QWidget;
    rescan_ = new SecondaryButton({.text = t.rescan,
                                   .width = mobile ? std::nullopt : std::optional<int>(125),
                                   .height = mobile ? 40 : 48,
                                   .onTap = [this] {
                                       // A copy, for the same reason as the
                                       // connect's.
                                       const auto onRescan = params_.onRescan;
                                       if (onRescan) onRescan();
                                   },
                                   .leadingIcon = QStringLiteral("assets/svg/search-icon.svg")});
    connect_ = new PrimaryButton({.text = t.connect,
                                  .width = mobile ? std::nullopt : std::optional<int>(125),
                                  .height = mobile ? 40 : 48,
                                  .onTap = [this] { connectChosen(); },
                                  .leadingIcon = QStringLiteral("assets/svg/connect.svg")});
    QLabel* title = styledLabel(t.availableDevices,
                                mobile ? TextStyles::semiBold16Primary() : TextStyles::semiBold24Primary());
    title->setObjectName(QStringLiteral("availableDevicesTitle"));
    if (mobile) {
        auto* col = new QVBoxLayout(header_);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(8);
        col->addWidget(title);
        auto* row = new QHBoxLayout;
        row->setSpacing(16);
        // Equal stretch shares the row between the two buttons: a panel 360 wide has 328 inside
        // its margins, which gives each (328 - 16) / 2 = 156 if their size limits allow it.
        row->addWidget(rescan_, 1);
        row->addWidget(connect_, 1);
        col->addLayout(row);
    } else {
        auto* row = new QHBoxLayout(header_);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(16);
        // The title takes the spare width, which pushes both buttons to the end of the row.
        row->addWidget(title, 1);
        row->addWidget(rescan_);
        row->addWidget(connect_);
    }
    column_->addWidget(header_);

    body_ = new QWidget;
    body_->setObjectName(QStringLiteral("availableDevicesBody"));
    auto* bodyLayout = new QVBoxLayout(body_);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    // Scanning comes first, so devices already known are not shown during a rescan; their list and
    // the choice are kept for the next rebuild.
    if (params_.isScanning) {
        bodyLayout->addWidget(new CircularProgress(AppColors::primary, 16), 0, Qt::AlignCenter);
    } else if (!params_.devices.isEmpty()) {
        auto* list = new QWidget;
        list->setObjectName(QStringLiteral("availableDevicesList"));
        list->setStyleSheet(QStringLiteral("QWidget#availableDevicesList { background: white; border-radius: 8px; }"));
        auto* tiles = new QVBoxLayout(list);
        tiles->setContentsMargins(8, 8, 8, 8);
        tiles->setSpacing(16);
        // The index is captured by value and stays right for the life of the tile's body, because
        // setParams() rebuilds the tiles whenever it replaces the list.
        for (int i = 0; i < params_.devices.size(); ++i)
            tiles->addWidget(new DeviceTile(params_.devices[i], i == chosen_, [this, i] { choose(i); }));
        // The resizable scroll area stretches the list to at least the viewport's height; this
        // stretch takes the surplus, so a few tiles stay at the top at their own height.
        tiles->addStretch(1);
        auto* scroll = new QScrollArea;
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setWidget(list);
        bodyLayout->addWidget(scroll);
    } else {
        QLabel* empty = styledLabel(t.availableDevices, TextStyles::regular14SubText());
        empty->setObjectName(QStringLiteral("availableDevicesEmpty"));
        empty->setAlignment(Qt::AlignCenter);
        bodyLayout->addWidget(empty);
    }
    // The body gets the height the header leaves over.
    column_->addWidget(body_, 1);
}

void AvailableDevices::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(AppColors::bg);
    // The corners outside the rounding are left unpainted, so what lies behind the panel shows
    // there.
    p.drawRoundedRect(QRectF(rect()), 16, 16);
}

void AvailableDevices::changeEvent(QEvent* e) {
    // The button and title texts are read from the translations while the header is built, so a
    // new language needs new widgets.
    if (e->type() == QEvent::LanguageChange) rebuild();
    QFrame::changeEvent(e);
}
