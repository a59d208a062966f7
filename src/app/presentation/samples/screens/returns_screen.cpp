/*
 * Builds the sample returns list and its details screen from constants and translated labels. Both
 * screens work alike: one outer layout holds a scaffold with a mobile and a desktop body, and
 * rebuild() swaps in a new scaffold at construction and after a language change, so the texts from
 * t are read again. The show action of a table row or a mobile card ends in showDetails(), which
 * asks openScreen for the details. Pointers from rows(), cardActions() and filterButton() go with
 * one scaffold, so they must be fetched again after a rebuild.
 */
#include "app/presentation/samples/screens/returns_screen.h"

#include <QEvent>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/core/i18n/locale_settings.h"
#include "app/core/theme/app_colors.h"
#include "app/core/theme/text_styles.h"
#include "app/core/utils/provider.h"
#include "app/core/widgets/app_bar/custom_scaffold.h"
#include "app/core/widgets/buttons/primary_button.h"
#include "app/core/widgets/headers.h"
#include "app/core/widgets/kit_style.h"
#include "app/core/widgets/small_elements.h"
#include "app/core/widgets/table/table_elements.h"
#include "app/presentation/main/controller/main_desktop_cubit.h"
#include "app/presentation/samples/samples_routes.h"
#include "app/presentation/samples/widgets/sample_parts.h"
#include "app/navigation/ui/navigation.h"
#include "app/presentation/main/ui/open_screen.h"
#include "helper/async.h"

namespace {

constexpr int kRows = 20;
// These two stay in Arabic whatever the language, since they don't come from t; the table and the
// cards share them.
const QString kCustomer = QStringLiteral("محمد أحمد");
const QString kReturnTime = QStringLiteral("1 يونيو 2025 - 9:24 م");

// The sample rows alternate their upload status, the first uploaded.
bool uploadedAt(int index) {
    return index % 2 == 0;
}

}  // namespace

ReturnsScreen::ReturnsScreen(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("returnsScreen"));
    outer_ = new QVBoxLayout(this);
    outer_->setContentsMargins(0, 0, 0, 0);
    rebuild();
}

// The rebuild is queued, so the widgets are replaced from the event loop and not while the
// language event is still being delivered. The screen is the call's context object, so the call is
// dropped if the screen is destroyed before then.
void ReturnsScreen::changeEvent(QEvent* e) {
    if (e->type() == QEvent::LanguageChange)
        QMetaObject::invokeMethod(this, &ReturnsScreen::rebuild, Qt::QueuedConnection);
    QWidget::changeEvent(e);
}

void ReturnsScreen::rebuild() {
    // Null on the first run. Later the old scaffold is hidden at once, so it takes no room beside
    // the new one in outer_, and its deletion waits for the event loop.
    if (scaffold_) {
        scaffold_->hide();
        scaffold_->deleteLater();
    }
    scaffold_ = new CustomScaffold({.mobileBody = buildMobile(),
                                    .desktopBody = buildDesktop(),
                                    .appBar = new CustomAppBar(t.returns, true),
                                    .backgroundColor = AppColors::bg});
    outer_->addWidget(scaffold_);
}

// Hands over both forms of the destination: samplesFeaturePages() maps the desktop screen kind and
// the route to the same ReturnDetailsScreen. The result of opening isn't waited for here.
void ReturnsScreen::showDetails() {
    detach(openScreen(this, true, ScreenDesc::of(ScreenKind::returnDetails), ReturnDetailsRoute()),
           QStringLiteral("ReturnsScreen"));
}

// The head of the table sits outside the scroll area, so it stays in place while the rows scroll
// under it. The stretch of 1 on the scroll area and on the card gives them the height that is
// left.
QWidget* ReturnsScreen::buildDesktop() {
    // A sample: the filter opens nothing.
    filter_ = new PrimaryButton({.text = t.filter,
                                 .textColor = AppColors::primary,
                                 .backgroundColor = AppColors::white,
                                 .width = 127,
                                 .height = 44,
                                 .leadingIcon = QStringLiteral("assets/svg/filter-search.svg"),
                                 .borderColor = AppColors::borders,
                                 .leadingIconColor = AppColors::primary});
    filter_->setProperty("sampleRole", QStringLiteral("returnsFilter"));
    auto* header =
        new MainScreenDesktopHeader({.title = t.returns, .showBack = false, .actions = {filter_}});

    auto* table = new QWidget;
    auto* tc = new QVBoxLayout(table);
    tc->setContentsMargins(0, 0, 0, 0);
    tc->setSpacing(0);
    // Titles and row cells match by position, six of each in the same order. A column added, moved
    // or dropped here needs the same change in the cells below.
    tc->addWidget(new HeadTable({.titles = {t.invoiceNumber, t.customerName, t.totalPrice,
                                            t.orderNumber, t.sessionNumber, t.returnTime},
                                 .showIndex = true,
                                 .showStatus = true,
                                 .showActions = true}));
    auto* rows = new QWidget;
    auto* rc = new QVBoxLayout(rows);
    rc->setContentsMargins(0, 0, 0, 0);
    rc->setSpacing(0);
    for (int i = 0; i < kRows; ++i) {
        // The leading number counts down: 20 + 1 - 0 = 21 on the first row, and 2 on the last,
        // where i is 19.
        auto* row =
            new RowTable({.leading = kRows + 1 - i,
                          .isUploaded = uploadedAt(i),
                          .cells = {{.text = QStringLiteral("INV-1-2025-1055"), .isCopyable = true},
                                    {.text = kCustomer},
                                    {.text = QStringLiteral("224"), .isPrice = true},
                                    {.text = QStringLiteral("122")},
                                    {.text = QStringLiteral("12")},
                                    {.text = kReturnTime}},
                          .actions = QList<ActionTable>{ActionTable::show, ActionTable::print,
                                                        ActionTable::returns, ActionTable::share,
                                                        ActionTable::save},
                          .onAction = [this](ActionTable action) {
                              if (action == ActionTable::show) showDetails();
                          }});
        // The sample's copy icon copies nothing.
        if (auto* copy = row->findChild<CustomIcon*>(QStringLiteral("copyIcon")))
            copy->setParams({.iconPath = copy->iconPath()});
        rc->addWidget(row);
    }
    // Takes up spare height, so that the rows stay together at the top.
    rc->addStretch();
    tc->addWidget(transparentScrollArea(rows), 1);

    auto* body = new QWidget;
    auto* col = new QVBoxLayout(body);
    col->setContentsMargins(24, 0, 24, 24);
    col->setSpacing(16);
    col->addWidget(header);
    col->addWidget(new CustomContainer({.child = table, .padding = 16}), 1);
    return body;
}

// Three cards in a scrolled column, each a header with its action menu over five labelled lines.
// The menu offers three of the desktop rows' five actions and handles show the same way.
QWidget* ReturnsScreen::buildMobile() {
    auto* list = new QWidget;
    auto* col = new QVBoxLayout(list);
    col->setContentsMargins(12, 12, 12, 12);
    col->setSpacing(12);
    for (int i = 0; i < 3; ++i) {
        auto* actions =
            new BuildActionsCell({ActionTable::show, ActionTable::print, ActionTable::share},
                                 [this](ActionTable action) {
                                     if (action == ActionTable::show) showDetails();
                                 });
        auto* card = new QWidget;
        auto* cc = new QVBoxLayout(card);
        cc->setContentsMargins(0, 0, 0, 0);
        cc->setSpacing(10);
        // With i from 0 to 2, the first and third cards count as uploaded and the second doesn't.
        cc->addWidget(
            new InvoicesResultHeader(QStringLiteral("INv-000123"), uploadedAt(i), actions));
        cc->addWidget(sampleDivider());
        // Built here and not as a constant beside kCustomer, because the labels come from t and
        // change with the language. The array's order is the order on the card.
        const OverviewItemParams lines[] = {
            {.label = t.customerName,
             .value = kCustomer,
             .iconPath = QStringLiteral("assets/svg/group_icon.svg")},
            {.label = t.totalPrice,
             .value = QStringLiteral("123"),
             .iconPath = QStringLiteral("assets/svg/money_logo.svg"),
             .isPrice = true},
            {.label = t.orderNumber,
             .value = QStringLiteral("12"),
             .iconPath = QStringLiteral("assets/svg/bill_icon.svg")},
            {.label = t.sessionNumber,
             .value = QStringLiteral("56"),
             .iconPath = QStringLiteral("assets/svg/clock.svg")},
            {.label = t.invoiceCreationDate,
             .value = kReturnTime,
             .iconPath = QStringLiteral("assets/svg/calender_icon.svg")},
        };
        for (const OverviewItemParams& line : lines) cc->addWidget(new OverviewItem(line));
        col->addWidget(new CustomContainer({.child = card, .padding = 12}));
    }
    col->addStretch();
    return transparentScrollArea(list);
}

// isVisible() also needs every parent to be visible, so the list is empty until the screen is
// shown, and on the mobile body, which is built without a RowTable. Rows merely scrolled out of
// view still count.
QList<RowTable*> ReturnsScreen::rows() const {
    QList<RowTable*> out;
    if (!scaffold_ || !scaffold_->currentBody()) return out;
    for (RowTable* row : scaffold_->currentBody()->findChildren<RowTable*>())
        if (row->isVisible()) out.append(row);
    return out;
}

// Leaves out a cell whose parent is a RowTable, as that is a table row's menu and not a card's.
// Only the direct parent is tested, so a wrapper put between row and cell would let it through.
QList<BuildActionsCell*> ReturnsScreen::cardActions() const {
    QList<BuildActionsCell*> out;
    if (!scaffold_ || !scaffold_->currentBody()) return out;
    for (BuildActionsCell* cell : scaffold_->currentBody()->findChildren<BuildActionsCell*>())
        if (cell->isVisible() && !qobject_cast<RowTable*>(cell->parentWidget())) out.append(cell);
    return out;
}

ReturnDetailsScreen::ReturnDetailsScreen(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("returnDetailsScreen"));
    outer_ = new QVBoxLayout(this);
    outer_->setContentsMargins(0, 0, 0, 0);
    rebuild();
}

void ReturnDetailsScreen::changeEvent(QEvent* e) {
    if (e->type() == QEvent::LanguageChange)
        QMetaObject::invokeMethod(this, &ReturnDetailsScreen::rebuild, Qt::QueuedConnection);
    QWidget::changeEvent(e);
}

// Puts both bodies together in place, with the same sample number in each; only the desktop one
// gets the header with the back arrow.
void ReturnDetailsScreen::rebuild() {
    if (scaffold_) {
        scaffold_->hide();
        scaffold_->deleteLater();
    }
    const QString number = QStringLiteral("INV 1/ 10986");
    auto* header = new MainScreenDesktopHeader({.title = t.returns, .showBack = true});
    // In the shell the arrow pops its stack; as a route, the route.
    if (CustomInkWell* back = header->backArrow())
        back->setOnTap([header] {
            // The header itself is the context, so the lambda needs nothing of the screen; the
            // arrow that runs it belongs to that header.
            closeScreen(header, true);
        });
    auto* desktop = new QWidget;
    auto* dc = new QVBoxLayout(desktop);
    dc->setContentsMargins(24, 0, 24, 24);
    dc->setSpacing(16);
    dc->addWidget(header);
    dc->addWidget(new InvoiceNumberItem(number, TextStyles::semiBold18Primary(), 24));
    // An empty card, which the stretch makes fill the height under the number.
    dc->addWidget(new CustomContainer({.child = new QWidget, .padding = 16}), 1);

    auto* mobile = new QWidget;
    auto* mc = new QVBoxLayout(mobile);
    mc->setContentsMargins(12, 12, 12, 12);
    mc->addWidget(new CustomContainer(
        {.child = new InvoiceNumberItem(number, TextStyles::semiBold16Primary(), 20),
         .padding = 16}));
    mc->addStretch();

    scaffold_ = new CustomScaffold({.mobileBody = mobile,
                                    .desktopBody = desktop,
                                    .appBar = new CustomAppBar(t.returns, true),
                                    .backgroundColor = AppColors::bg});
    outer_->addWidget(scaffold_);
}
