/*
 * Draws a card for the connected device, with a button that disconnects it, and a coloured column
 * of sample orders for one status. Both widgets choose their sizes from isMobileView() and read
 * their texts once, in the constructor, so a change of layout or language needs a new widget. The
 * card takes its device from the shared cubit's selectedDevice map; disconnecting closes the
 * screen first and then empties that map.
 */
#include "app/presentation/help_screens/widgets/help_screens_widgets.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/core/i18n/locale_settings.h"
#include "app/core/theme/app_colors.h"
#include "app/core/theme/text_styles.h"
#include "app/core/utils/provider.h"
#include "app/core/widgets/buttons/primary_button.h"
#include "app/core/widgets/kit_style.h"
#include "app/core/widgets/small_elements.h"
#include "app/core/widgets/svg_icon.h"
#include "app/presentation/help_screens/controller/help_screens_cubit.h"
#include "app/presentation/main/controller/main_desktop_cubit.h"
#include "app/navigation/ui/navigation.h"
#include "app/presentation/main/ui/open_screen.h"
#include "helper/layout_tests.h"
#include "i18n/translations.h"

namespace {

// Replaces the alpha with 10% whatever it was before, so the colour passed in should be an opaque
// one.
QColor faded(QColor c) {
    c.setAlphaF(0.1);
    return c;
}

}  // namespace

// The name and address are read from the cubit once, here. Later changes to selectedDevice do not
// reach the labels.
ConnectedScreen::ConnectedScreen(std::shared_ptr<HelpScreensCubit> cubit, QWidget* parent)
    : QFrame(parent), cubit_(std::move(cubit)) {
    setObjectName(QStringLiteral("connectedScreen"));
    const bool mobile = isMobileView();
    auto* content = new QWidget;
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(16);
    col->addWidget(styledLabel(t.connectedScreen, mobile ? TextStyles::semiBold16Primary()
                                                         : TextStyles::semiBold20PrimaryDark()));
    auto* box = new QWidget;
    paintCard(box, QStringLiteral("connectedScreenBox"), AppColors::white, AppColors::borders, 8);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(8);
    row->addWidget(new SvgLabel(QStringLiteral("assets/svg/mirroring-screen.svg"), {24, 24},
                                AppColors::secondaryDark));
    // Opened only after Connect, but a card without a device still reads.
    const auto valueOr = [this](const char* key) {
        // A missing key gives an empty string, so an absent value and an empty one both end up as
        // a dash.
        const QString value = cubit_->selectedDevice.value(QString::fromLatin1(key));
        return value.isEmpty() ? QStringLiteral("-") : value;
    };
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    name_ = styledLabel(valueOr("name"), TextStyles::medium14MainText());
    name_->setObjectName(QStringLiteral("connectedDeviceName"));
    address_ = styledLabel(valueOr("ip"), TextStyles::regular14SubText());
    address_->setObjectName(QStringLiteral("connectedDeviceAddress"));
    texts->addWidget(name_);
    texts->addWidget(address_);
    // The stretch gives the spare width to the texts and so keeps the button at the far end of the
    // row.
    row->addLayout(texts, 1);
    disconnect_ = new PrimaryButtonOutlined(
        {.text = t.disconnect, .height = 40, .onTap = [this] { disconnectDevice(); }});
    setWidgetKey(disconnect_, QStringLiteral("disconnectButton"));
    // Measured from the translated text, so that a longer language still fits: a text 70 px wide
    // gives a button of at least 118 px.
    disconnect_->setMinimumWidth(disconnect_->fontMetrics().horizontalAdvance(t.disconnect) + 48);
    row->addWidget(disconnect_);
    col->addWidget(box);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new CustomContainer({.color = Qt::white, .child = content}));
}

void ConnectedScreen::disconnectDevice() {
    // The screen may be gone once popped: keep what is needed beyond it.
    const auto cubit = cubit_;
    closeScreen(this, !isMobileView());
    // Goes through the local copy, because cubit_ is a member of this widget. No member may be
    // read after closeScreen().
    cubit->selectedDevice.clear();
}

OrderTracker::OrderTracker(OrderStatusEnum status, QWidget* parent)
    : QFrame(parent), status_(status) {
    setObjectName(QStringLiteral("orderTracker"));
    const QColor color = status.color();
    const bool mobile = isMobileView();
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(mobile ? 8 : 16, mobile ? 8 : 16, mobile ? 8 : 16, mobile ? 8 : 16);
    col->setSpacing(mobile ? 8 : 16);

    auto* header = new QWidget;
    paintCard(header, QStringLiteral("orderTrackerHeader"), faded(color), faded(color), 8);
    // Made without a parent, so that either of the two header layouts below can take it in.
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(6);
    titleRow->addWidget(new SvgLabel(QStringLiteral("assets/svg/clock.svg"), {20, 20}, color));
    title_ = styledLabel(
        status.label(),
        (mobile ? TextStyles::semiBold14() : TextStyles::semiBold18()).withColor(color));
    title_->setObjectName(QStringLiteral("orderTrackerTitle"));
    titleRow->addWidget(title_);
    titleRow->addStretch(1);
    // Fixed sample text like the entries; it is not worked out from kEntries.
    count_ = styledLabel(QStringLiteral("12 ") + t.order,
                         TextStyles::medium14().withColor(AppColors::white));
    count_->setObjectName(QStringLiteral("orderTrackerCount"));
    count_->setAlignment(Qt::AlignCenter);
    count_->setContentsMargins(12, 4, 12, 4);
    // The selector uses the object name set above, so the two must change together or the pill
    // loses its background.
    count_->setStyleSheet(
        QStringLiteral("QLabel#orderTrackerCount{background:%1;border-radius:12px;"
                       "color:white;}")
            .arg(cssColor(color)));
    if (mobile) {
        auto* stacked = new QVBoxLayout(header);
        stacked->setContentsMargins(8, 8, 8, 8);
        stacked->setSpacing(6);
        stacked->addLayout(titleRow);
        // Without an alignment the layout would stretch the pill across the whole header; this
        // keeps it at its own width on the leading side.
        stacked->addWidget(count_, 0, Qt::AlignLeading);
    } else {
        auto* row = new QHBoxLayout(header);
        row->setContentsMargins(16, 12, 16, 12);
        row->addLayout(titleRow, 1);
        row->addWidget(count_);
    }
    col->addWidget(header);

    auto* list = new QWidget;
    auto* listCol = new QVBoxLayout(list);
    listCol->setContentsMargins(0, 0, 0, 0);
    listCol->setSpacing(8);
    for (int i = 0; i < kEntries; ++i) {
        auto* entry = styledLabel(
            QStringLiteral("ORD-012"),
            (mobile ? TextStyles::medium14() : TextStyles::semiBold16()).withColor(color));
        entry->setObjectName(QStringLiteral("orderTrackerEntry"));
        entry->setAlignment(Qt::AlignCenter);
        entry->setMinimumHeight(mobile ? 36 : 48);
        // The first arg() fills %1 and %2 together and the second fills %3; %2 serves both the
        // border and the text. The radius is half the minimum height (18 of 36, 24 of 48), which
        // gives the rows round ends.
        entry->setStyleSheet(
            QStringLiteral("QLabel#orderTrackerEntry{background:%1;border:1px solid "
                           "%2;border-radius:%3px;color:%2;}")
                .arg(cssColor(faded(color)), cssColor(color))
                .arg(mobile ? 18 : 24));
        listCol->addWidget(entry);
    }
    // Takes up the height left over when the area is taller than the rows, so they keep their size
    // at the top.
    listCol->addStretch(1);
    col->addWidget(transparentScrollArea(list, QStringLiteral("orderTrackerList")), 1);
}

// The rows sit deep inside the scroll area; findChildren() searches all levels and finds them by
// the object name given in the constructor.
QList<QLabel*> OrderTracker::entries() const {
    return findChildren<QLabel*>(QStringLiteral("orderTrackerEntry"));
}

void OrderTracker::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(faded(status_.color()), 1));
    p.setBrush(Qt::white);
    // A 1 px pen is centred on its path, so the half pixel inset keeps the border whole: at a
    // width of 200 the path runs from 0.5 to 199.5 and the stroke covers the first and last pixel
    // columns.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}
