/*
 * Draws the stock counts: the stored ones with a card to start another, and the counting screen of
 * the open one. State lives in InventoryCubit; a change there reaches InventoryScreen through its
 * base, which either rebuilds the body or calls a refresh that makes new cards and lists from the
 * cubit and puts them into slots and scroll areas that stay. Taps go the other way, as cubit
 * coroutines started with detach. The two layouts create different members, so a refresh relies on
 * the build function of the same layout having run first.
 */
#include "app/presentation/inventory/screens/inventory_screen.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <functional>
#include <utility>

#include "app/core/i18n/locale_settings.h"
#include "app/core/theme/app_colors.h"
#include "app/core/theme/text_styles.h"
#include "app/core/utils/provider.h"
#include "app/core/utils/text_controller.h"
#include "app/core/widgets/app_bar/custom_scaffold.h"
#include "app/core/widgets/buttons/primary_button.h"
#include "app/core/widgets/choice_elements.h"
#include "app/core/widgets/circular_progress.h"
#include "app/core/widgets/headers.h"
#include "app/core/widgets/kit_style.h"
#include "app/core/widgets/small_elements.h"
#include "app/core/widgets/svg_icon.h"
#include "app/core/widgets/table/table_elements.h"
#include "app/core/widgets/text_fields/custom_text_form_field.h"
#include "app/presentation/inventory/controller/inventory_cubit.h"
#include "app/presentation/inventory/widgets/counting_widgets.h"
#include "app/presentation/inventory/widgets/stock_document_parts.h"
#include "app/service_registry.h"
#include "app/presentation/main/ui/open_screen.h"
#include "helper/async.h"
#include "helper/layout_tests.h"
#include "helper/text_forms.h"

namespace {

const QString kInventoryIcon = QStringLiteral("assets/svg/sidebar/inventory_icon.svg");

// One stored count on the mobile layout; a closed count's card does nothing.
QWidget* sessionSummaryCard(const InventorySessionModel& session, qint64 itemsCount, std::function<void()> onTap) {
    // The texts are composed here once, so a changed count shows only when sessionsList makes a
    // new card.
    StoredDocumentCardParams card;
    card.cardName = QStringLiteral("sessionSummaryCard");
    card.title = t.sessionNumber + u' ' + session.displayCode();
    card.status = new SessionStatusChip(session.isOpen());
    card.details = {session.branch.name + QStringLiteral(" • ") + session.employee.name,
                    inventoryDateText(session.startDate)};
    card.itemsCount = itemsCount;
    // Empty for a closed count: sessionsList fills it only when the count is open.
    card.onTap = std::move(onTap);
    card.viewName = QStringLiteral("sessionCardView");
    return new StoredDocumentCard(std::move(card));
}

}  // namespace

// ---- Header card -------------------------------------------------------------

InventorySessionHeaderCard::InventorySessionHeaderCard(const InventorySessionModel& session,
                                                       int countedItems, int differences,
                                                       std::function<void()> onEnd, bool compact,
                                                       QWidget* parent)
    : QFrame(parent) {
    // The parts are made first and laid out last: identity and stats have no parent layout until
    // the compact or wide branch below adopts them.
    paintCard(this, QStringLiteral("inventorySessionHeaderCard"), AppColors::white,
              AppColors::borders);
    auto* identity = new QHBoxLayout;
    identity->setSpacing(12);
    identity->addWidget(new IconBox(kInventoryIcon, AppColors::primary, 44), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    auto* title = styledLabel(t.sessionNumber + u' ' + session.displayCode(),
                              TextStyles::semiBold18().withColor(AppColors::primary));
    title->setObjectName(QStringLiteral("sessionTitle"));
    titleRow->addWidget(title);
    titleRow->addWidget(new SessionStatusChip(session.isOpen()));
    titleRow->addStretch(1);
    texts->addLayout(titleRow);
    texts->addWidget(startText(session.branch.name + QStringLiteral(" • ") + session.employee.name +
                                   QStringLiteral(" • ") + inventoryDateText(session.startDate),
                               TextStyles::regular14SubText()));
    identity->addLayout(texts, 1);

    auto* stats = new QHBoxLayout;
    stats->setSpacing(12);
    auto* counted = new InventoryStatTile(kInventoryIcon, t.countedProducts,
                                          QString::number(countedItems), AppColors::primary);
    counted->setObjectName(QStringLiteral("countedStat"));
    auto* diffs =
        new InventoryStatTile(QStringLiteral("assets/svg/sidebar/returns.svg"), t.differencesCount,
                              QString::number(differences), AppColors::warning);
    diffs->setObjectName(QStringLiteral("differencesStat"));
    // Stretch 1 on both lets the tiles share the full width evenly in the compact column; 0 in the
    // wide row leaves them at their own width beside the identity part, which takes the rest.
    stats->addWidget(counted, compact ? 1 : 0);
    stats->addWidget(diffs, compact ? 1 : 0);

    PrimaryButtonParams end;
    end.text = t.endSession;
    end.textColor = AppColors::danger;
    end.backgroundColor = AppColors::dangerLight;
    end.height = 48;
    // The fixed width is for the wide row only; in the compact column the button has a line to
    // itself.
    if (!compact) end.width = 160;
    end.onTap = std::move(onEnd);
    end_ = new PrimaryButton(end);
    setWidgetKey(end_, QStringLiteral("endSession"));

    // Just one branch may run, since each installs its layout on this widget and a QWidget holds a
    // single layout.
    if (compact) {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(12, 12, 12, 12);
        column->setSpacing(10);
        column->addLayout(identity);
        column->addLayout(stats);
        column->addWidget(end_);
    } else {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(16, 12, 16, 12);
        row->setSpacing(16);
        row->addLayout(identity, 1);
        row->addLayout(stats);
        row->addWidget(end_, 0, Qt::AlignVCenter);
    }
}

// ---- Counting screen ---------------------------------------------------------

InventorySessionScreen::InventorySessionScreen(std::shared_ptr<InventoryCubit> cubit, bool mobile, QWidget* parent)
    : StockDocumentForm(mobile, parent), session_(*cubit->activeSession()), cubit_(std::move(cubit)) {
    // The cubit must have an open count here, because the initializer list dereferences
    // activeSession(). The order of the members matters as well: session_ is declared before
    // cubit_, so it is read from the parameter before that pointer is moved away. Swapping the two
    // declarations would dereference a null pointer.
    setObjectName(QStringLiteral("InventorySessionScreen"));
    // The model's reader holds the cubit weakly, so the model alone does not keep the controller
    // alive.
    std::weak_ptr<InventoryCubit> weak = cubit_;
    linesModel_ = makeCountedItemsModel(
        [weak]() -> const QList<InventorySessionItemModel>& {
            // Static because the reader returns a reference: a local empty list would be gone by
            // the time the model looks at it.
            static const QList<InventorySessionItemModel> none;
            auto cubit = weak.lock();
            return cubit ? cubit->sessionItems() : none;
        },
        this);
    followLines(cubit_.get(), linesModel_);
    // The model has to exist by now, since both builders call countedItemsList, which hands it to
    // the view.
    if (mobile_) {
        buildMobile();
    } else {
        buildDesktop();
    }
    // Comes last: it fills the header and card slots, the product area and the tab titles or
    // badge, which the builders leave blank.
    refresh();
}

// Looked up on each call rather than stored, because refresh() puts a new header card with a new
// button into the slot. Callers should ask again after a refresh instead of keeping the pointer.
PrimaryButton* InventorySessionScreen::endButton() const {
    auto* card = header_ ? qobject_cast<InventorySessionHeaderCard*>(header_->content()) : nullptr;
    return card ? card->endButton() : nullptr;
}

// Called once per form, by either builder. The search field sits outside the part that refresh()
// replaces, so typing goes on undisturbed while the product tiles below it change.
QWidget* InventorySessionScreen::productsColumn() {
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    search_ = productSearchField(cubit_, t.productNameOrSKU, QStringLiteral("inventoryProductSearch"),
                                 QStringLiteral("InventoryScreen.searchProducts"));
    layout->addWidget(search_);
    layout->addWidget(card_);
    // Starts without tiles; refresh() puts the result of productsList into it.
    products_ = plainScrollArea(QStringLiteral("inventoryProducts"));
    layout->addWidget(products_, 1);
    return column;
}

void InventorySessionScreen::buildDesktop() {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 16, 24, 16);
    column->setSpacing(16);
    column->addWidget(header_);
    auto* panels = new QHBoxLayout;
    panels->setSpacing(16);
    auto* productsPanel = new InventorySectionPanel(t.products, productsColumn(), std::nullopt);
    setWidgetKey(productsPanel, QStringLiteral("productsPanel"));
    // The stretch factors split the width 5 to 4: with 900 pixels to share, about 500 go to the
    // products and 400 to the counted items, as far as their minimum sizes allow.
    panels->addWidget(productsPanel, 5);
    // The 0 gives this panel a badge, which refresh() overwrites with the current number; the
    // products panel passes nullopt, and its badge is never touched here.
    countedPanel_ = new InventorySectionPanel(t.countedProducts, countedItemsList(), 0);
    setWidgetKey(countedPanel_, QStringLiteral("countedPanel"));
    panels->addWidget(countedPanel_, 4);
    column->addLayout(panels, 1);
}

void InventorySessionScreen::buildMobile() {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 0);
    column->setSpacing(10);
    column->addWidget(header_);
    auto* tabRow = new QHBoxLayout;
    tabRow->setSpacing(8);
    tabs_ = new QStackedWidget;
    // The index ties three things together: button i opens page i of the stack and takes title i
    // in refresh(). Adding or moving a tab means changing the pages below and the titles there in
    // the same order.
    for (int i = 0; i < 2; ++i) {
        PrimaryButtonParams p;
        p.height = 40;
        const QPointer<QStackedWidget> stack = tabs_;
        QPointer<InventorySessionScreen> self(this);
        // The pointer to the screen is guarded, so a tap delivered after its deletion does
        // nothing. Switching tabs is no change in the cubit and brings no notice, hence the direct
        // refresh(), which recolours the buttons.
        p.onTap = [self, i] {
            if (!self) return;
            self->tabs_->setCurrentIndex(i);
            self->refresh();
        };
        auto* tab = new PrimaryButton(p);
        setWidgetKey(tab, QStringLiteral("inventoryTab%1").arg(i));
        tabButtons_ << tab;
        tabRow->addWidget(tab, 1);
    }
    column->addLayout(tabRow);
    auto* first = new QWidget;
    auto* firstLayout = new QVBoxLayout(first);
    firstLayout->setContentsMargins(0, 0, 0, 0);
    firstLayout->addWidget(productsColumn());
    // The products become page 0 and the counted items page 1, matching the button indexes above;
    // the stack starts on page 0.
    tabs_->addWidget(first);
    tabs_->addWidget(countedItemsList());
    column->addWidget(tabs_, 1);
}

QWidget* InventorySessionScreen::productsList() {
    auto* inner = new QWidget;
    auto* column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 4, 0);
    column->setSpacing(8);
    // The tiles are added as a side effect of the test. With none added, the hint takes the whole
    // height, and the early return skips the trailing stretch that would otherwise share it.
    if (addProductTiles(column, cubit_) == 0) {
        column->addWidget(new InventoryEmptyHint(t.noSearchResults, t.searchToStartCounting), 1);
        return inner;
    }
    // Takes up the spare height, so that a few tiles stay at the top instead of spreading out.
    column->addStretch(1);
    return inner;
}

QWidget* InventorySessionScreen::countedItemsList() {
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 4, 0);
    column->setSpacing(0);
    // The hint and the lines view share this box, and refreshLines shows one and hides the other,
    // so both can have stretch 1 and fill it.
    noLines_ = new InventoryEmptyHint(t.noProductsAddedYet, t.searchToStartCounting);
    column->addWidget(noLines_, 1);
    linesView_ = new LinesCardView(linesModel_, new CountedItemDelegate);
    linesView_->setObjectName(QStringLiteral("inventoryCounted"));
    column->addWidget(linesView_, 1);
    return box;
}

void InventorySessionScreen::refresh() {
    // Without an open count the last copy stays, so the header can still be drawn, for instance
    // between the end of a count and the rebuild that removes this form.
    if (cubit_->activeSession()) session_ = *cubit_->activeSession();
    // The end button's callback keeps only a weak reference and does nothing once the controller
    // is gone.
    std::weak_ptr<InventoryCubit> weak = cubit_;
    auto onEnd = [weak] {
        if (auto cubit = weak.lock())
            detach(cubit->closeActiveSession(),
                   QStringLiteral("InventoryScreen.closeActiveSession"));
    };
    header_->set(new InventorySessionHeaderCard(session_, cubit_->countedItemsCount(),
                                                cubit_->differencesCount(), onEnd, mobile_));
    // Made anew like the header, from whatever the cubit holds as its selection now, whereas the
    // counted lines below are only told their number.
    card_->set(selectedQuantityCard(cubit_, QStringLiteral("InventoryScreen.saveCountedItem")));
    replaceScrolled(products_, productsList());
    refreshLines(cubit_->sessionItems().size());
    if (mobile_) {
        // Only the second title carries a number: with three counted items it ends in "(3)". It is
        // composed again at each refresh, as the tabs have no badge like the desktop panel's.
        const QStringList titles{t.products, t.countedProducts + QStringLiteral(" (") +
                                                 QString::number(cubit_->countedItemsCount()) +
                                                 QStringLiteral(")")};
        for (int i = 0; i < tabButtons_.size(); ++i) {
            // The list is typed as plain widgets, but buildMobile puts only PrimaryButtons into
            // it, which this cast depends on.
            auto* tab = static_cast<PrimaryButton*>(tabButtons_[i]);
            // Starts from the button's present parameters, so the height and tap handler set in
            // buildMobile survive; a fresh set would lose them.
            PrimaryButtonParams p = tab->params();
            const bool current = tabs_->currentIndex() == i;
            p.text = titles[i];
            p.backgroundColor = current ? AppColors::primary : AppColors::white;
            p.textColor = current ? AppColors::white : AppColors::primary;
            p.borderColor = current ? AppColors::primary : AppColors::borders;
            tab->setParams(p);
        }
    } else {
        // countedPanel_ exists only in the desktop layout, just as tabs_ exists only in the mobile
        // one.
        countedPanel_->badge()->setText(QString::number(cubit_->countedItemsCount()));
    }
}

// ---- Inventory screen --------------------------------------------------------

InventoryScreen::InventoryScreen(std::shared_ptr<InventoryCubit> cubit, QWidget* parent)
    : StockDocumentScreenOf(std::move(cubit), QStringLiteral("inventoryBody"), parent),
      sessionSearch_(new TextController({}, this)) {
    setObjectName(QStringLiteral("InventoryScreen"));
    // The list answers the search when its page arrives.
    connect(sessionSearch_, &TextController::changed, this, [this] {
        // The layout is tested when the text changes, not when the connection is made, so one
        // connection serves both layouts across rebuilds.
        if (!mobile_)
            detach(cubit_->searchSessions(sessionSearch_->text()),
                   QStringLiteral("InventoryScreen.searchSessions"));
    });
    // Has to run in this constructor's body: it calls the virtual title and panel builders, which
    // would not reach this class from the base constructor. It also sets mobile_.
    begin();
    // Started after the first body is in place, so changes made by the load have something to
    // refresh.
    detach(cubit_->init(), QStringLiteral("InventoryScreen.init"));
}

QString InventoryScreen::title() const {
    return t.inventory;
}

void InventoryScreen::aboutToRebuild() {
    // The phone layout has no search field, so it lists every count; the
    // desktop one takes its typed text back.
    detach(cubit_->searchSessions(mobile_ ? QString() : sessionSearch_->text()),
           QStringLiteral("InventoryScreen.searchSessions"));
    // Only buildStartPanel sets it again, so startPanel() stays null when the rebuild ends in the
    // form or the spinner.
    start_ = nullptr;
}

QWidget* InventoryScreen::buildStartPanel() {
    auto* panel = new QWidget;
    panel->setObjectName(QStringLiteral("inventoryStartPanel"));
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // These still point into the previous body. Clearing them lets refreshStartPanel tell which
    // parts the present layout has.
    startCard_ = heading_ = list_ = nullptr;
    mobileArea_ = nullptr;
    start_ = panel;
    if (mobile_) {
        mobileArea_ = plainScrollArea(QStringLiteral("inventoryStartScroll"));
        column->addWidget(mobileArea_, 1);
        return panel;
    }
    MainScreenDesktopHeaderParams header;
    header.title = t.inventory;
    header.showBack = false;
    column->addWidget(withShellBack(new MainScreenDesktopHeader(header)));
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(24, 16, 24, 16);
    layout->setSpacing(16);
    // The three slots are blank until refreshStartPanel runs, which the base does right after
    // adding this panel.
    startCard_ = new WidgetSlot;
    layout->addWidget(startCard_);
    heading_ = new WidgetSlot;
    layout->addWidget(heading_);
    SearchBarMainScreenDesktopParams search;
    search.hint = t.main.search;
    // The text belongs to the screen's controller rather than to the bar, so it outlives a bar
    // thrown away in a rebuild.
    search.controller = sessionSearch_;
    auto* bar = new SearchBarMainScreenDesktop(search);
    setWidgetKey(bar, QStringLiteral("inventorySessionSearch"));
    layout->addWidget(bar);
    list_ = new WidgetSlot;
    layout->addWidget(list_, 1);
    // Below the header the page scrolls: in a short window (1366 x 768 less
    // the shell's bars) the start card and the list keep the height they
    // need instead of being pressed together, which cut the Branch field.
    column->addWidget(transparentScrollArea(content, QStringLiteral("inventoryStartDesktopScroll")), 1);
    return panel;
}

QWidget* InventoryScreen::startCard() {
    // Either sign of work under way turns the start button into its loading state.
    const bool busy = cubit_->is<InventoryActionLoading>() || cubit_->isActionRunning();
    std::weak_ptr<InventoryCubit> weak = cubit_;
    auto* inner = new QWidget;
    CustomDropListParams drop;
    drop.label = t.branch;
    for (const BranchModel& b : cubit_->branches()) drop.items.append({b.name, int(b.id)});
    // The drop list is new at each refresh, so the choice has to come back from the cubit or it
    // would vanish with the next change.
    if (cubit_->selectedBranch()) drop.selectedValue = int(cubit_->selectedBranch()->id);
    drop.onChanged = [weak](std::optional<DropItem> item) {
        auto cubit = weak.lock();
        if (!cubit) return;
        // A cleared choice is passed on as nullopt, which unselects the branch.
        cubit->selectBranch(item ? std::optional<qint64>(item->value) : std::nullopt);
    };
    auto* branches = new CustomDropList(drop);
    setWidgetKey(branches, QStringLiteral("inventoryBranch"));
    PrimaryButtonParams start = startButtonParams(t.startInventorySession, mobile_);
    start.isLoading = busy;
    start.onTap = [weak] {
        if (auto cubit = weak.lock())
            detach(cubit->startSession(), QStringLiteral("InventoryScreen.startSession"));
    };
    auto* button = new PrimaryButton(start);
    setWidgetKey(button, QStringLiteral("startInventorySession"));
    layOutStartCard(inner,
                    {kInventoryIcon, QStringLiteral("inventoryIllustration"), t.startInventorySession,
                     t.sessionsNoActiveSession, {branches}, button},
                    mobile_);
    inner->setAttribute(Qt::WA_StyledBackground);
    paintCard(inner, QStringLiteral("startSessionCard"), AppColors::white, AppColors::borders);
    return inner;
}

QWidget* InventoryScreen::sessionsList() {
    const QList<InventorySessionModel>& shown = cubit_->sessions();
    std::weak_ptr<InventoryCubit> weak = cubit_;
    // Shared by the mobile cards and the desktop rows; each handler keeps its own copy.
    auto resume = [weak](const InventorySessionModel& session) {
        if (auto cubit = weak.lock())
            detach(cubit->resumeSession(session), QStringLiteral("InventoryScreen.resumeSession"));
    };
    if (shown.isEmpty()) {
        auto* empty = new EmptyState(true);
        setWidgetKey(empty, QStringLiteral("inventoryEmpty"));
        return empty;
    }
    if (mobile_) {
        auto* inner = new QWidget;
        auto* column = new QVBoxLayout(inner);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(10);
        for (const InventorySessionModel& session : shown) {
            std::function<void()> tap;
            // The count is captured by value, because the loop variable refers into the cubit's
            // list, which may have changed by the time of the tap.
            if (session.isOpen()) tap = [resume, session] { resume(session); };
            column->addWidget(
                sessionSummaryCard(session, cubit_->itemsCountOf(session.id), tap));
        }
        if (QWidget* pages = sessionsPagination()) column->addWidget(pages);
        return inner;
    }
    auto* table = new QWidget;
    auto* column = new QVBoxLayout(table);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    HeadTableParams head;
    head.titles = {t.sessionNumber, t.branch, t.employee.employee, t.startTime,
                   t.endTime,       t.status, t.productsCount};
    // These add columns beside the seven titles; the rows match them with leading, isUploaded and
    // actions.
    head.showIndex = true;
    head.showStatus = true;
    head.showActions = true;
    column->addWidget(new HeadTable(head));
    // Only the rows scroll; the head above and the page buttons below stay in view.
    auto* area = plainScrollArea(QStringLiteral("inventorySessionRows"));
    auto* rows = new QWidget;
    auto* rowsLayout = new QVBoxLayout(rows);
    rowsLayout->setContentsMargins(0, 0, 0, 0);
    rowsLayout->setSpacing(0);
    for (const InventorySessionModel& session : shown) {
        RowTableParams row;
        // Numbers belong to the count, not to its place in a searched list.
        row.leading = QVariant::fromValue(cubit_->numberOf(session.id));
        // Seven cells in the order of the seven head titles; a column added to one must be added
        // to the other. A count without an end date shows a dash.
        row.cells = {RowTableItem{session.displayCode()},
                     RowTableItem{session.branch.name},
                     RowTableItem{session.employee.name},
                     RowTableItem{inventoryDateText(session.startDate)},
                     RowTableItem{session.endDate ? inventoryDateText(*session.endDate)
                                                  : QStringLiteral("-")},
                     RowTableItem{session.isOpen() ? t.sessionOpen : t.sessionClosed},
                     RowTableItem{QString::number(cubit_->itemsCountOf(session.id))}};
        // Needs both conditions: a count that has a remote id but whose closing has not been
        // uploaded still shows as not uploaded.
        row.isUploaded = session.remoteId.has_value() && session.isClosedUploaded;
        row.actions = QList<ActionTable>{ActionTable::show};
        // The show action is offered on closed counts too, but only an open one is resumed.
        row.onAction = [resume, session](ActionTable action) {
            if (action == ActionTable::show && session.isOpen()) resume(session);
        };
        auto* rowWidget = new RowTable(row);
        setWidgetKey(rowWidget, QStringLiteral("sessionRow_%1").arg(session.id));
        rowsLayout->addWidget(rowWidget);
    }
    rowsLayout->addStretch(1);
    area->setWidget(rows);
    column->addWidget(area, 1);
    if (QWidget* pages = sessionsPagination()) {
        column->addSpacing(12);
        column->addWidget(pages);
    }
    return table;
}

// Both layouts of sessionsList test the result for null, which also covers a list with zero pages.
QWidget* InventoryScreen::sessionsPagination() {
    const auto& page = cubit_->sessionsPage();
    // One page needs no buttons: the list then looks as it always has.
    if (page.numberOfPages <= 1) return nullptr;
    std::weak_ptr<InventoryCubit> weak = cubit_;
    return documentsPagination(
        page.page, page.numberOfPages, page.count,
        [weak](int chosen) {
            if (auto cubit = weak.lock())
                detach(cubit->loadPage(chosen), QStringLiteral("InventoryScreen.loadPage"));
        },
        QStringLiteral("inventorySessionsPagination"));
}

// The phone layout swaps its whole scrolled content, while the desktop one fills three slots and
// leaves the search bar between them alone, so the field keeps its focus as results arrive.
void InventoryScreen::refreshStartPanel() {
    if (mobile_) {
        if (!mobileArea_) return;
        auto* inner = new QWidget;
        auto* column = new QVBoxLayout(inner);
        column->setContentsMargins(16, 12, 16, 16);
        column->setSpacing(16);
        column->addWidget(startCard());
        column->addWidget(headingWithBadge(t.previousSessions, cubit_->sessionsTotal(),
                                           QStringLiteral("sessionsBadge")));
        column->addWidget(sessionsList());
        column->addStretch(1);
        replaceScrolled(mobileArea_, inner);
        return;
    }
    if (!startCard_) return;
    startCard_->set(startCard());
    heading_->set(headingWithBadge(t.previousSessions, cubit_->sessionsTotal(),
                                   QStringLiteral("sessionsBadge")));
    list_->set(sessionsList());
}
