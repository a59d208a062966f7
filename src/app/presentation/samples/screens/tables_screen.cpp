/*
 * Shows a sample choice of tables: a scrolled list of sections with three tiles each, in a mobile
 * and a desktop body. rebuild() makes both bodies at construction and again after a language
 * change, and tiles() reads back the tiles of the current one. A left click on a tile, or Close in
 * the desktop bar, pops the page, and no table is handed back. The screen holds a share of its
 * cubit, which therefore lives at least as long as the screen.
 */
#include "app/presentation/samples/screens/tables_screen.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/core/i18n/locale_settings.h"
#include "app/core/theme/app_colors.h"
#include "app/core/theme/text_styles.h"
#include "app/core/widgets/app_bar/custom_scaffold.h"
#include "app/core/widgets/buttons/primary_button.h"
#include "app/core/widgets/drop_lists/flow_layout.h"
#include "app/core/widgets/kit_style.h"
#include "app/core/widgets/plain_text.h"
#include "app/core/widgets/small_elements.h"
#include "app/core/widgets/svg_icon.h"
#include "app/core/widgets/text_fields/custom_text_form_field.h"
#include "app/presentation/samples/controller/tables_cubit.h"
#include "app/presentation/samples/widgets/sample_parts.h"
#include "app/navigation/ui/navigation.h"

namespace {

// Six sections of three tiles make 18 per body; rebuild() creates 36, as it builds both bodies.
constexpr int kSections = 6;
const QString kTableName = QStringLiteral("ط-٢٣ علوي");

// "3 Individuals" in a small bordered box, then the section's three tables,
// the middle one with an order.
QWidget* tableSection(bool narrow) {
    auto* w = new QWidget;
    auto* col = new QVBoxLayout(w);
    col->setContentsMargins(0, 8, 0, 8);
    col->setSpacing(12);
    auto* seats = styledLabel(QStringLiteral("3 ") + t.individuals, TextStyles::medium14MainText());
    seats->setObjectName(QStringLiteral("tablesSeats"));
    // setStyleSheet() replaces the whole sheet, so the border is appended to what the label
    // already has. arg() applies to the literal alone, before the two are joined.
    seats->setStyleSheet(seats->styleSheet() +
                         QStringLiteral("border:1px solid %1;border-radius:8px;padding:4px 10px;")
                             .arg(AppColors::borders.name()));
    // The alignment keeps the box as wide as its text instead of the column; leading means the
    // right edge in a right-to-left layout.
    col->addWidget(seats, 0, Qt::AlignLeading);
    auto* tiles = new QWidget;
    auto* flow = new FlowLayout(tiles, narrow ? 8 : 12);
    flow->setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < 3; ++i) {
        // Only i == 1 gets an order; the empty lists make the other two tiles free. The phone
        // width of 100 replaces the constructor's 150: 3 x 100 + 2 x 8 = 316 for a row, where 150
        // would need 466.
        auto* tile = new TablesItem(i == 1 ? QStringList{QStringLiteral("1")} : QStringList{});
        // Three side by side on a phone too.
        if (narrow) tile->setFixedWidth(100);
        flow->addWidget(tile);
    }
    col->addWidget(tiles);
    return w;
}

QWidget* sectionsList(bool narrow) {
    auto* list = new QWidget;
    auto* col = new QVBoxLayout(list);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    for (int i = 0; i < kSections; ++i) {
        // Dividers go between sections only: five for six sections.
        if (i > 0) col->addWidget(sampleDivider());
        col->addWidget(tableSection(narrow));
    }
    col->addStretch();
    return transparentScrollArea(list);
}

// Makes a new field on each call, since a widget can stand in one place only and both bodies need
// one.
CustomTextFormField* makeSearchField() {
    auto* field = new CustomTextFormField(
        {.hint = t.searchForTable, .prefixIcon = QStringLiteral("assets/svg/search-icon.svg")});
    field->setObjectName(QStringLiteral("tablesSearch"));
    return field;
}

}  // namespace

// Colours and count are settled here from orders_ and nothing updates them later, so a change in
// orders needs a new tile. The parameter has been moved from, so the body must read orders_ and
// not orders.
TablesItem::TablesItem(QStringList orders, QWidget* parent)
    : QFrame(parent), orders_(std::move(orders)) {
    setObjectName(QStringLiteral("tablesItem"));
    setCursor(Qt::PointingHandCursor);
    setFixedWidth(150);
    const bool free = orders_.isEmpty();
    // The id selector limits the background to this frame; a rule without it would reach the
    // labels inside too. It has to match the object name set above.
    setStyleSheet(QStringLiteral("#tablesItem{background:%1;border-radius:12px;}")
                      .arg(free ? AppColors::secondaryLight1.name() : AppColors::bg.name()));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(8, 12, 8, 12);
    col->setSpacing(8);
    pill_ = styledLabel(kTableName,
                        free ? TextStyles::medium14White() : TextStyles::medium14MainText());
    pill_->setObjectName(QStringLiteral("tablesItemName"));
    pill_->setAlignment(Qt::AlignCenter);
    pill_->setStyleSheet(
        pill_->styleSheet() +
        QStringLiteral("background:%1;border-radius:10px;padding:4px 8px;")
            .arg(free ? AppColors::secondary.name() : AppColors::primaryLight.name()));
    col->addWidget(pill_);
    count_ =
        styledLabel(t.ordersCount + QStringLiteral(": ") + QString::number(orders_.size()),
                    free ? TextStyles::medium12SecondaryDark() : TextStyles::medium12SubText());
    count_->setObjectName(QStringLiteral("tablesItemOrders"));
    count_->setAlignment(Qt::AlignCenter);
    col->addWidget(count_);
    auto* time = styledLabel(QStringLiteral("00:00"), TextStyles::regular12SubText());
    time->setAlignment(Qt::AlignCenter);
    col->addWidget(time);
}

// The widget that took the press also gets the release, wherever the pointer is by then, so the
// rect() test lets a user cancel by dragging off the tile. The queued call is dropped if the tile
// is gone before it runs.
void TablesItem::mouseReleaseEvent(QMouseEvent* e) {
    QFrame::mouseReleaseEvent(e);
    // After the event: popping deletes the page, this tile with it.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
        QMetaObject::invokeMethod(
            this, [this] { ContextExtentions::pop(this); }, Qt::QueuedConnection);
}

TabletDesktopTopBar::TabletDesktopTopBar(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("tabletDesktopTopBar"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    auto* logo = new PlainLabel;
    // Keeps the logo's proportions within 45 x 45; the fixed size below holds that space even
    // where one side comes out shorter.
    logo->setPixmap(QPixmap(assetResource(QStringLiteral("assets/png/logo.png")))
                        .scaled(45, 45, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    logo->setFixedSize(45, 45);
    row->addWidget(logo);
    search_ = makeSearchField();
    row->addWidget(search_);
    row->addStretch(1);
    close_ =
        new PrimaryButtonOutlined({.text = t.main.close,
                                   .textColor = AppColors::danger,
                                   .width = 130,
                                   .height = 44,
                                   .onTap = [this] { ContextExtentions::pop(this); },
                                   .leadingIcon = QStringLiteral("assets/svg/shortcut_icon.svg"),
                                   .borderColor = AppColors::danger,
                                   .leadingIconColor = AppColors::danger});
    close_->setProperty("sampleRole", QStringLiteral("tablesClose"));
    row->addWidget(close_);
}

// Measures the window, not the bar, in whole numbers: a window 1000 wide gives 250, and from 1120
// up the cap of 280 holds. A field that already has the wanted width is left alone.
void TabletDesktopTopBar::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    // A quarter of the window, at most 280.
    const int wanted = std::min(280, window()->width() / 4);
    if (search_->width() != wanted) search_->setFixedWidth(wanted);
}

TablesScreen::TablesScreen(std::shared_ptr<TablesCubit> cubit, QWidget* parent)
    : QWidget(parent), cubit_(std::move(cubit)) {
    setObjectName(QStringLiteral("tablesScreen"));
    outer_ = new QVBoxLayout(this);
    outer_->setContentsMargins(0, 0, 0, 0);
    rebuild();
}

// Waits for the event to finish, because rebuild() replaces the child widgets.
void TablesScreen::changeEvent(QEvent* e) {
    if (e->type() == QEvent::LanguageChange)
        QMetaObject::invokeMethod(this, &TablesScreen::rebuild, Qt::QueuedConnection);
    QWidget::changeEvent(e);
}

// A new scaffold brings new search fields too, so they start empty after a language change. The
// old scaffold is hidden first, so the two don't share the layout's room while it waits for
// deletion.
void TablesScreen::rebuild() {
    if (scaffold_) {
        scaffold_->hide();
        scaffold_->deleteLater();
    }
    scaffold_ = new CustomScaffold({.mobileBody = buildMobile(),
                                    .desktopBody = buildDesktop(),
                                    .appBar = new CustomAppBar(t.waiterTables, true),
                                    .backgroundColor = AppColors::bg});
    outer_->addWidget(scaffold_);
}

QWidget* TablesScreen::buildDesktop() {
    auto* body = new QWidget;
    auto* col = new QVBoxLayout(body);
    col->setContentsMargins(24, 16, 24, 24);
    col->setSpacing(16);
    col->addWidget(new TabletDesktopTopBar);
    auto* card = new QWidget;
    auto* cc = new QVBoxLayout(card);
    cc->setContentsMargins(0, 0, 0, 0);
    cc->setSpacing(12);
    cc->addWidget(styledLabel(t.chooseTableForOrder, TextStyles::semiBold18Primary()));
    cc->addWidget(sectionsList(false), 1);
    col->addWidget(new CustomContainer({.child = card, .padding = 24}), 1);
    return body;
}

// The search field sits inside the card here, as the bar with logo, search and Close belongs to
// the desktop body. Only the sections scroll; field and heading stay above them.
QWidget* TablesScreen::buildMobile() {
    auto* card = new QWidget;
    auto* cc = new QVBoxLayout(card);
    cc->setContentsMargins(0, 0, 0, 0);
    cc->setSpacing(12);
    cc->addWidget(makeSearchField());
    cc->addWidget(styledLabel(t.chooseTableForOrder, TextStyles::semiBold16Primary()));
    cc->addWidget(sectionsList(true), 1);
    auto* body = new QWidget;
    auto* col = new QVBoxLayout(body);
    col->setContentsMargins(12, 12, 12, 12);
    col->addWidget(new CustomContainer({.child = card, .padding = 12}), 1);
    return body;
}

// Tiles scrolled out of view still count as visible to Qt, so a shown screen gives all 18 of its
// current body; before it is shown the list is empty.
QList<TablesItem*> TablesScreen::tiles() const {
    QList<TablesItem*> out;
    if (!scaffold_ || !scaffold_->currentBody()) return out;
    for (TablesItem* tile : scaffold_->currentBody()->findChildren<TablesItem*>())
        if (tile->isVisible()) out.append(tile);
    return out;
}
