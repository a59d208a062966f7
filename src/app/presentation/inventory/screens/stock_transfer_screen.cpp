/*
 * Builds the stock transfer screens: a start panel with a paged list of stored transfers, the form
 * that fills one draft, and a read-only display of one transfer. The widgets hold no business
 * state; user actions go to the StockTransferCubit as detached tasks, and the refresh methods read
 * its state back into the widgets. Opening a list entry resumes it if it is a draft and shows it
 * read-only otherwise. The display works without the cubit, reading the items from the repository
 * itself. Item lists are painted from a model, so the delete icon is found by geometry shared
 * between painting and mouse handling.
 */
#include "app/presentation/inventory/screens/stock_transfer_screen.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "app/core/i18n/locale_settings.h"
#include "app/core/theme/app_colors.h"
#include "app/core/theme/text_styles.h"
#include "app/core/utils/provider.h"
#include "app/core/utils/text_controller.h"
#include "app/core/utils/toasts.h"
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
#include "app/presentation/inventory/controller/stock_transfer_cubit.h"
#include "app/presentation/inventory/stock_transfer_routes.h"
#include "app/presentation/inventory/widgets/counting_widgets.h"
#include "app/presentation/inventory/widgets/stock_document_parts.h"
#include "app/presentation/main/controller/main_desktop_cubit.h"
#include "app/repository/stock_transfer_repository.h"
#include "app/navigation/ui/navigation.h"
#include "app/service_registry.h"
#include "app/presentation/main/ui/open_screen.h"
#include "helper/async.h"
#include "helper/layout_tests.h"
#include "helper/logging.h"
#include "helper/text_forms.h"

namespace {

const QString kTransferIcon = QStringLiteral("assets/svg/sidebar/returns.svg");
// Height of both the table's own head and its pinned copy, so that the copy covers the same strip
// the real head took.
constexpr int kPinnedHeadHeight = 56;

QFrame* whiteCard(const QString& name) {
    auto* card = new QFrame;
    paintCard(card, name, AppColors::white, AppColors::borders);
    return card;
}

QWidget* noTransferItems() {
    auto* empty = new EmptyState(true);
    setWidgetKey(empty, QStringLiteral("transferItemsEmpty"));
    return empty;
}

// Counts as uploaded only when both hold: the transfer has a remote id and its submission has been
// uploaded. A transfer with a remote id but without the flag still shows as not uploaded, in the
// table row and in the pill of the display alike.
bool uploadedTransfer(const StockTransferModel& transfer) {
    return transfer.remoteId.has_value() && transfer.isSubmittedUploaded;
}

// The branch id becomes the item's value, and StartTransferCard::refresh() passes that value back
// to the cubit when the user picks a branch. The name is only what the list shows, so two branches
// with one name stay distinct.
QList<DropItem> branchItems(const QList<BranchModel>& branches) {
    QList<DropItem> items;
    for (const BranchModel& b : branches) items.append({b.name, int(b.id)});
    return items;
}

// One stored transfer on the mobile layout.
QWidget* transferSummaryCard(const StockTransferModel& transfer, qint64 itemsCount, std::function<void()> onTap) {
    StoredDocumentCardParams card;
    card.cardName = QStringLiteral("transferSummaryCard");
    card.title = t.transferNumber + u' ' + transfer.displayCode();
    card.status = new TransferStatusChip(transfer);
    card.details = {transfer.fromBranch.name + QStringLiteral(" → ") + transfer.toBranch.name,
                    transfer.employee.name + QStringLiteral(" • ") + inventoryDateText(transfer.transferDate)};
    card.itemsCount = itemsCount;
    card.onTap = std::move(onTap);
    return new StoredDocumentCard(std::move(card));
}

// The head of the stored transfers' table.
HeadTableParams transfersHead() {
    HeadTableParams head;
    // These seven titles must keep the order of the seven cells that transfersList() puts in each
    // row; a column added or moved here has to be added or moved there too. The real head and its
    // pinned copy are both made from this function, which keeps their columns the same.
    head.titles = {t.transferNumber, t.fromBranch, t.toBranch,     t.employee.employee,
                   t.transferDate,   t.status,     t.productsCount};
    head.showIndex = true;
    head.showStatus = true;
    head.showActions = true;
    return head;
}

QWidget* infoRow(const QString& label, const QString& value) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto* caption = startText(label, TextStyles::medium14SubText());
    // One fixed caption width makes the values of rows stacked under each other start at the same
    // position, whatever the length of the label.
    caption->setFixedWidth(120);
    layout->addWidget(caption);
    layout->addWidget(startText(value, TextStyles::medium14MainText()), 1);
    return row;
}

// Reads the items of a shown transfer; a screen that went away gets nothing.
QCoro::Task<> loadDisplayedItems(QPointer<DisplayStockTransferScreen> screen, qint64 transferId,
                                 std::function<void(QList<StockTransferItemModel>)> done) {
    // Declared outside the try block so that a failed read leaves it empty and still reaches the
    // last line. The error message and the empty list then arrive together.
    QList<StockTransferItemModel> items;
    try {
        auto read = find<StockTransferRepository>()->getTransferItems(transferId);
        items = co_await std::move(read);
    } catch (const std::exception& e) {
        // Nothing can be shown of the items; the screen shows none rather
        // than waiting for ever.
        qCWarning(logFor(QStringLiteral("DisplayStockTransferScreen.getTransferItems")))
            << e.what();
        if (screen) setErrorMassage(t.main.somethingErrorTryAgain);
    }
    // Runs after success and after failure, since this call is what ends the loading state. The
    // pointer is tested again here because the screen may have been destroyed while the read was
    // suspended.
    if (screen) done(std::move(items));
}

}  // namespace

// ---- Start card ----------------------------------------------------------------

StartTransferCard::StartTransferCard(std::shared_ptr<StockTransferCubit> cubit, bool mobile,
                                     QWidget* parent)
    : QFrame(parent), cubit_(std::move(cubit)) {
    paintCard(this, QStringLiteral("startTransferCard"), AppColors::white, AppColors::borders);
    // The card itself owns a share of the cubit, but its handlers hold it weakly: a stored handler
    // does not prolong the cubit's life, and a tap that comes after the cubit is gone does
    // nothing.
    std::weak_ptr<StockTransferCubit> weak = cubit_;
    // The lists get their branches at the first refresh.
    CustomDropListParams from;
    from.label = t.fromBranch;
    from_ = new CustomDropList(from);
    setWidgetKey(from_, QStringLiteral("transferFromBranch"));
    CustomDropListParams to;
    to.label = t.toBranch;
    to_ = new CustomDropList(to);
    setWidgetKey(to_, QStringLiteral("transferToBranch"));
    CustomTextFormFieldParams notes;
    notes.hint = t.notes;
    // The typed text lives in the cubit's controller rather than in the card. That is why
    // refresh() does not touch the notes field and why the start button has no text to pass on.
    notes.controller = cubit_->notesController();
    notes.minLines = 1;
    notes.maxLines = 2;
    notes.maxLength = 500;
    notes_ = new CustomTextFormField(notes);
    setWidgetKey(notes_, QStringLiteral("transferNotes"));
    PrimaryButtonParams start = startButtonParams(t.startStockTransfer, mobile);
    // startTransfer() takes no arguments: by the time of the tap the cubit already has both
    // branches, through the select handlers set in refresh(), and the notes, through the
    // controller.
    start.onTap = [weak] {
        if (auto c = weak.lock())
            detach(c->startTransfer(), QStringLiteral("StockTransferScreen.startTransfer"));
    };
    start_ = new PrimaryButton(start);
    setWidgetKey(start_, QStringLiteral("startStockTransfer"));
    layOutStartCard(this, {kTransferIcon, {}, t.startStockTransfer, t.stockTransferDescription, {from_, to_, notes_}, start_},
                    mobile);
}

// Gives both lists their branches and selection anew from the cubit, so the cubit's choice wins
// over whatever a list showed before. `busy` only drives the loading look of the start button; the
// lists are filled either way.
void StartTransferCard::refresh(bool busy) {
    const QList<DropItem> items = branchItems(cubit_->branches());
    std::weak_ptr<StockTransferCubit> weak = cubit_;
    // Both lists differ only in label, current branch and the cubit method to call, so the method
    // comes in as a member pointer. The handler outlives this call and therefore copies `weak` and
    // `select`, while the outer lambda may use references because it runs only here.
    auto fill = [&](CustomDropList* list, const QString& label, const std::optional<BranchModel>& branch,
                    void (StockTransferCubit::*select)(std::optional<qint64>)) {
        CustomDropListParams params;
        params.label = label;
        params.items = items;
        // With no branch chosen the selected value stays unset, so the list has no selection
        // instead of a made-up id such as 0.
        if (branch) params.selectedValue = int(branch->id);
        params.onChanged = [weak, select](std::optional<DropItem> item) {
            // A cleared list reports no item, which reaches the cubit as an empty optional and so
            // takes the branch back; a picked item is passed on as its branch id.
            if (auto c = weak.lock()) (c.get()->*select)(item ? std::optional<qint64>(item->value) : std::nullopt);
        };
        list->setParams(params);
    };
    fill(from_, t.fromBranch, cubit_->fromBranch(), &StockTransferCubit::selectFromBranch);
    fill(to_, t.toBranch, cubit_->toBranch(), &StockTransferCubit::selectToBranch);
    start_->setLoading(busy);
}

// ---- Form ------------------------------------------------------------------------

TransferFormBody::TransferFormBody(std::shared_ptr<StockTransferCubit> cubit, bool mobile,
                                   QWidget* parent)
    : StockDocumentForm(mobile, parent), cubit_(std::move(cubit)) {
    setObjectName(QStringLiteral("TransferFormBody"));
    items_ = new WidgetSlot;

    search_ = productSearchField(cubit_, t.main.search, QStringLiteral("transferProductSearch"),
                                 QStringLiteral("StockTransferScreen.searchProducts"));

    auto* products = whiteCard(QStringLiteral("transferProductsCard"));
    auto* productsColumn = new QVBoxLayout(products);
    productsColumn->setContentsMargins(16, 12, 16, 12);
    productsColumn->setSpacing(10);
    productsColumn->addWidget(
        startText(t.products, TextStyles::semiBold16().withColor(AppColors::primary)));
    productsColumn->addWidget(search_);
    // The slot for the quantity entry card sits between the search field and the product tiles;
    // refresh() fills it.
    productsColumn->addWidget(card_);

    if (mobile_) {
        // Two cards side by side leave no room on a phone: they stack, and
        // the whole form scrolls.
        // Only the phone layout has this slot: the desktop's tiles scroll in
        // an area of their own, and a slot nobody holds would outlive the form.
        tiles_ = new WidgetSlot;
        productsColumn->addWidget(tiles_);
        auto* area = plainScrollArea(QStringLiteral("transferFormScroll"));
        auto* inner = new QWidget;
        auto* column = new QVBoxLayout(inner);
        column->setContentsMargins(12, 12, 12, 16);
        column->setSpacing(12);
        column->addWidget(header_);
        column->addWidget(products);
        column->addWidget(items_);
        column->addStretch(1);
        area->setWidget(inner);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(area);
    } else {
        tilesArea_ = plainScrollArea(QStringLiteral("transferTiles"));
        productsColumn->addWidget(tilesArea_, 1);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(24, 16, 24, 16);
        layout->setSpacing(16);
        layout->addWidget(header_);
        auto* row = new QHBoxLayout;
        row->setSpacing(16);
        row->addWidget(products, 1);
        row->addWidget(items_, 1);
        layout->addLayout(row, 1);
    }
    // The items card is built once and before the first refresh(), because refreshItems() writes
    // to the title label that itemsCard() creates. The header, the entry card and the tiles are
    // instead made new at each refresh.
    items_->set(itemsCard());
    refresh();
}

// Looks the button up at each call, since refresh() replaces the header card and a kept pointer
// would go stale. Gives null while the header slot is empty, as it is before the first refresh
// with an active transfer.
PrimaryButton* TransferFormBody::submitButton() const {
    return header_->content() ? header_->content()->findChild<PrimaryButton*>(
                                    QStringLiteral("submitStockTransfer"))
                              : nullptr;
}

QWidget* TransferFormBody::headerCard() {
    // Needs an active transfer, because the optional value is dereferenced at once. refresh(), the
    // one caller, returns before this point when there is none.
    const StockTransferModel& transfer = *cubit_->activeTransfer();
    auto* card = whiteCard(QStringLiteral("transferHeaderCard"));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(6);
    auto* first = new QHBoxLayout;
    first->setSpacing(8);
    auto* title = styledLabel(t.transferNumber + u' ' + transfer.displayCode(),
                              TextStyles::semiBold18().withColor(AppColors::primary));
    title->setObjectName(QStringLiteral("transferTitle"));
    first->addWidget(title);
    first->addWidget(new TransferStatusChip(transfer));
    first->addStretch(1);
    column->addLayout(first);
    column->addWidget(startText(t.fromBranch + QStringLiteral(": ") + transfer.fromBranch.name,
                                TextStyles::regular14SubText()));
    column->addWidget(startText(t.toBranch + QStringLiteral(": ") + transfer.toBranch.name,
                                TextStyles::regular14SubText()));
    std::weak_ptr<StockTransferCubit> weak = cubit_;
    PrimaryButtonParams submit;
    submit.text = t.submitStockTransfer;
    submit.height = 48;
    submit.onTap = [weak] {
        if (auto c = weak.lock())
            detach(c->submitActiveTransfer(),
                   QStringLiteral("StockTransferScreen.submitActiveTransfer"));
    };
    auto* button = new PrimaryButton(submit);
    setWidgetKey(button, QStringLiteral("submitStockTransfer"));
    column->addWidget(button);
    return card;
}

QWidget* TransferFormBody::tiles() {
    auto* inner = new QWidget;
    auto* column = new QVBoxLayout(inner);
    // On the desktop the tiles scroll in their own area, and 4 pixels on the right keep them off
    // its edge; on a phone they lie in the page's scroll area and need no such gap.
    column->setContentsMargins(0, 0, mobile_ ? 0 : 4, 0);
    column->setSpacing(8);
    addProductTiles(column, cubit_);
    column->addStretch(1);
    return inner;
}

// `items` returns a reference and is called again whenever lines are read, so the list behind it
// must outlive each call. Changing that list does not by itself tell the model: the owner must
// refresh the lines, as refreshItems() does, or build a new view, as DisplayStockTransferScreen
// does.
LinesModel* makeTransferItemsModel(std::function<const QList<StockTransferItemModel>&()> items,
                                   QObject* parent) {
    using Item = StockTransferItemModel;
    const InventoryLines<Item> lines(std::move(items));
    // Only the quantity column is declared here; TransferItemDelegate reads the name from column 0
    // and this quantity from column 1, so a column put before it would shift what the tiles show.
    // The caption is a function, which lets it be asked for again in another language.
    return lines.model({lines.column([] { return t.transferQuantity; }, Qt::AlignCenter,
                                     [](const Item& i) { return QVariant(toPrice(i.quantity)); })},
                       parent);
}

namespace {

// Used both to paint a tile and to find its delete icon; the two must agree or clicks would miss
// the icon.
constexpr int kTransferTileHeight = 56;

// Gives the 22 by 22 icon square, 6 pixels from the trailing edge. For a row at 0,0 and 300 wide,
// right() is 299, so the left is 299 - 6 - 22 + 1 = 272 and the icon covers 272 to 293. From right
// to left it is mirrored to 0 + 299 - 293 = 6, covering 6 to 27.
QRect transferRemoveRect(const QRect& row, bool rtl) {
    // Only the top 56 pixels of the row count, so the result is the same whether the caller passes
    // the bare tile or a row that also includes a gap below it.
    const QRect card(row.left(), row.top(), row.width(), kTransferTileHeight);
    const QRect ltr(card.right() - 6 - 22 + 1, card.center().y() - 11, 22, 22);
    return rtl ? QRect(card.left() + card.right() - ltr.right(), ltr.top(), ltr.width(), ltr.height()) : ltr;
}

// Paints one item of the draft as its tile: name, quantity, delete icon.
class TransferItemDelegate : public LineTileDelegate {
public:
    TransferItemDelegate() : LineTileDelegate(kTransferTileHeight) {}

protected:
    void paintTile(QPainter* p, const QRect& card, const QAbstractItemModel& model, int row, bool rtl) const override {
        const QString name = model.index(row, 0).data().toString();
        const QString quantity = model.index(row, 1).data().toString();
        const QRect remove = transferRemoveRect(card, rtl);
        p->drawPixmap(remove, tintedSvg(QStringLiteral("assets/svg/delete_icon.svg"), remove.size(), AppColors::danger));
        const QFontMetrics nameMetrics(TextStyles::semiBold14().font);
        const QFontMetrics amountMetrics(TextStyles::regular12SubText().font);
        // What is left for text after the 10 pixel start margin, the icon with its 6 pixel margin,
        // and 8 pixels between text and icon. A tile 300 wide leaves 254, so the text covers 10 to
        // 263 and the icon starts at 272.
        const int width = card.width() - 10 - 6 - 22 - 8;
        // Centres the two lines of text as one block with 2 pixels between them. With line heights
        // of 18 and 14 in a 56 pixel tile the block is 34 high and starts 11 pixels down.
        const int top = card.top() + (card.height() - nameMetrics.height() - 2 - amountMetrics.height()) / 2;
        const QRect nameRect = placed(card, QRect(card.left() + 10, top, width, nameMetrics.height()), rtl);
        // QRect::bottom() is the last row inside the rectangle, so adding 3 leaves exactly the 2
        // free pixels counted in `top`. The left edge comes from the already placed name, so it
        // needs no mirroring of its own.
        const QRect amountRect(nameRect.left(), nameRect.bottom() + 3, width, amountMetrics.height());
        paintNameOverFigures(p, nameRect, amountRect, name, t.transferQuantity + QStringLiteral(": ") + quantity, rtl);
    }
};

}  // namespace

TransferItemsView::TransferItemsView(LinesModel* model, QWidget* parent)
    : LinesCardView(model, new TransferItemDelegate, parent) {
    setObjectName(QStringLiteral("transferItems"));
}

// The result is in viewport coordinates, the same as the positions of the mouse events, so the two
// can be compared directly. A row that does not exist gives an empty rectangle, which contains no
// point.
QRect TransferItemsView::removeRect(int row) const {
    const QModelIndex index = model()->index(row, 0);
    if (!index.isValid()) return {};
    return transferRemoveRect(visualRect(index), layoutDirection() == Qt::RightToLeft);
}

// The icon is painted and is no widget, so a click on it is recognised here from the release
// position. The view only announces the row; the removal itself is done by whoever listens, which
// in the form is the handler set in itemsCard().
void TransferItemsView::mouseReleaseEvent(QMouseEvent* e) {
    LinesCardView::mouseReleaseEvent(e);
    if (e->button() != Qt::LeftButton) return;
    const QModelIndex index = indexAt(e->position().toPoint());
    if (index.isValid() && removeRect(index.row()).contains(e->position().toPoint())) emit removeRequested(index.row());
}

void TransferItemsView::mouseMoveEvent(QMouseEvent* e) {
    LinesCardView::mouseMoveEvent(e);
    const QModelIndex index = indexAt(e->position().toPoint());
    const bool onRemove = index.isValid() && removeRect(index.row()).contains(e->position().toPoint());
    // The arrow is set back explicitly when the pointer is off the icon; otherwise the hand would
    // stay after the first icon it passed.
    viewport()->setCursor(onRemove ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

QWidget* TransferFormBody::itemsCard() {
    auto* card = whiteCard(QStringLiteral("transferItemsCard"));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(8);
    itemsTitle_ = startText({}, TextStyles::semiBold16().withColor(AppColors::primary));
    itemsTitle_->setObjectName(QStringLiteral("transferItemsTitle"));
    column->addWidget(itemsTitle_);
    QLabel* noItems = styledLabel(t.noProductsAddedYet, TextStyles::medium14SubText());
    noItems->setAlignment(Qt::AlignCenter);
    column->addWidget(noItems, 1);
    noLines_ = noItems;
    std::weak_ptr<StockTransferCubit> weak = cubit_;
    linesModel_ = makeTransferItemsModel(
        [weak]() -> const QList<StockTransferItemModel>& {
            // The model wants a reference, so the fallback for a cubit that is gone must outlive
            // the call. A local or temporary list would be destroyed on return, while this static
            // one stays.
            static const QList<StockTransferItemModel> none;
            auto c = weak.lock();
            return c ? c->transferItems() : none;
        },
        this);
    followLines(cubit_.get(), linesModel_);
    auto* view = new TransferItemsView(linesModel_);
    linesView_ = view;
    connect(view, &TransferItemsView::removeRequested, this, [weak](int row) {
        auto c = weak.lock();
        // The row number comes from the view and is checked against the cubit's present list
        // before it is used as an index, since that list may have become shorter than what the
        // view last showed.
        if (!c || row < 0 || row >= c->transferItems().size()) return;
        detach(c->removeItem(c->transferItems()[row]), QStringLiteral("StockTransferScreen.removeItem"));
    });
    // On a phone the whole form scrolls, so the list shows every card.
    if (mobile_) view->fitRows(100000);
    column->addWidget(view, 1);
    return card;
}

// Updates the title and the lines in place, so the view itself survives a refresh. The count
// stands in the title, as in "(3)" for three items.
void TransferFormBody::refreshItems() {
    itemsTitle_->setText(t.stockTransferItems + QStringLiteral(" (") + QString::number(cubit_->transferItems().size()) +
                         QStringLiteral(")"));
    refreshLines(cubit_->transferItems().size());
}

void TransferFormBody::refresh() {
    // Without an active transfer there is nothing to draw, and headerCard() could not run. The
    // form then keeps its last content.
    if (!cubit_->activeTransfer()) return;
    header_->set(headerCard());
    card_->set(selectedQuantityCard(cubit_, QStringLiteral("StockTransferScreen.saveTransferItem")));
    // Only one of the two holders exists: the constructor makes `tiles_` on a phone and
    // `tilesArea_` on the desktop, and the other stays null.
    if (mobile_) {
        tiles_->set(tiles());
    } else {
        replaceScrolled(tilesArea_, tiles());
    }
    refreshItems();
}

// ---- Transfer screen -------------------------------------------------------------

StockTransferScreen::StockTransferScreen(std::shared_ptr<StockTransferCubit> cubit, QWidget* parent)
    : StockDocumentScreenOf(std::move(cubit), QStringLiteral("stockTransferBody"), parent) {
    setObjectName(QStringLiteral("StockTransferScreen"));
    // Called from here and not left to the base constructor: while that one runs, virtual calls do
    // not yet reach this class's overrides. The loading starts afterwards, so its first changes
    // find the screen set up.
    begin();
    detach(cubit_->init(), QStringLiteral("StockTransferScreen.init"));
}

QString StockTransferScreen::title() const {
    return t.stockTransfer;
}

// Drops the plain pointers into the panel that is about to go. Each method that uses them tests
// `startCard_` or `page_` first, so a scroll, resize or refresh in between finds null and does
// nothing. The heads and the pagination are QPointers, which clear themselves when their widgets
// are destroyed.
void StockTransferScreen::aboutToRebuild() {
    startCard_ = nullptr;
    page_ = nullptr;
    heading_ = list_ = nullptr;
    search_ = nullptr;
}

QWidget* StockTransferScreen::buildStartPanel() {
    auto* panel = new QWidget;
    auto* outer = new QVBoxLayout(panel);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    page_ = plainScrollArea(QStringLiteral("stockTransferPage"));
    // The place of the pinned head depends on the viewport's size and layout as well as on
    // scrolling, so eventFilter() watches the viewport while the scroll bar signal covers the
    // rest.
    page_->viewport()->installEventFilter(this);
    connect(page_->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &StockTransferScreen::placePinnedHead);
    outer->addWidget(page_, 1);
    auto* inner = new QWidget;
    auto* column = new QVBoxLayout(inner);
    column->setContentsMargins(mobile_ ? 16 : 0, mobile_ ? 12 : 0, mobile_ ? 16 : 0, 16);
    column->setSpacing(16);
    // On a phone the column carries the side margins itself. On the desktop the header must reach
    // the full width, so the column has none and everything below the header goes into an inner
    // layout with 24 pixels on each side.
    QVBoxLayout* content = column;
    if (!mobile_) {
        MainScreenDesktopHeaderParams header;
        header.title = t.stockTransfer;
        header.showBack = false;
        column->addWidget(withShellBack(new MainScreenDesktopHeader(header)));
        content = new QVBoxLayout;
        content->setContentsMargins(24, 0, 24, 0);
        content->setSpacing(16);
        column->addLayout(content);
    }
    startCard_ = new StartTransferCard(cubit_, mobile_);
    content->addWidget(startCard_);
    heading_ = new WidgetSlot;
    content->addWidget(heading_);
    if (mobile_) {
        CustomTextFormFieldParams search;
        search.hint = t.main.search;
        search.controller = cubit_->transfersSearchController();
        search.prefixIcon = QStringLiteral("assets/svg/search-icon.svg");
        search.maxLength = 100;
        search_ = new CustomTextFormField(search);
        setWidgetKey(search_, QStringLiteral("transfersSearch"));
        content->addWidget(search_);
    } else {
        SearchBarMainScreenDesktopParams search;
        search.hint = t.main.search;
        search.controller = cubit_->transfersSearchController();
        auto* bar = new SearchBarMainScreenDesktop(search);
        setWidgetKey(bar, QStringLiteral("transfersSearchBar"));
        search_ = bar->field();
        content->addWidget(bar);
    }
    list_ = new WidgetSlot;
    content->addWidget(list_, 1);
    column->addStretch(1);
    page_->setWidget(inner);
    if (!mobile_) {
        // A child of the scroll area, not of the scrolled widget, so it stays in place while the
        // rows move. It starts hidden and placePinnedHead() decides when it shows. The phone
        // layout has no table, so `pinned_` stays null there.
        pinned_ = new HeadTable(transfersHead(), page_);
        setWidgetKey(pinned_, QStringLiteral("pinnedTransfersHead"));
        pinned_->setAutoFillBackground(true);
        pinned_->hide();
    }
    return panel;
}

QWidget* StockTransferScreen::transfersList() {
    const auto& page = cubit_->transfersPage();
    // Cleared before anything is built, because the phone layout makes no head and an empty list
    // makes neither head nor pagination. The accessors and placePinnedHead() would otherwise still
    // see the widgets of the previous list.
    head_ = nullptr;
    pagination_ = nullptr;
    // `count` is the number of all matching transfers across the pages, not just those on this
    // page; it also feeds the badge and the numbering below.
    if (page.count == 0) {
        auto* empty = new EmptyState(true);
        setWidgetKey(empty, QStringLiteral("transfersEmpty"));
        return empty;
    }
    QPointer<StockTransferScreen> self(this);
    std::weak_ptr<StockTransferCubit> weak = cubit_;
    // Shared by the phone cards and the table rows, so both open a transfer in the same way. The
    // screen and the cubit are each checked, since a handler can run after either is gone.
    auto open = [self, weak](const StockTransferModel& transfer) {
        auto c = weak.lock();
        if (!self || !c) return;
        if (transfer.isDraft()) {
            detach(c->resumeDraft(transfer), QStringLiteral("StockTransferScreen.resumeDraft"));
        } else {
            self->showTransfer(transfer);
        }
    };
    auto* inner = new QWidget;
    auto* column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(mobile_ ? 10 : 0);
    if (!mobile_) {
        head_ = new HeadTable(transfersHead());
        head_->setFixedHeight(kPinnedHeadHeight);
        column->addWidget(head_);
    }
    for (qsizetype i = 0; i < page.items.size(); ++i) {
        const StockTransferModel& transfer = page.items[i];
        // Numbers count down over all pages, so the first row of page 1 carries the total. With 23
        // transfers and 10 to a page, page 2 starts at 23 - 10 - 0 = 13 and ends at 23 - 10 - 9 =
        // 4.
        const qint64 number = page.count - (page.page - 1) * StockTransferCubit::kPageSize - i;
        if (mobile_) {
            // The handler takes its own copy of the transfer, because `transfer` refers into the
            // cubit's page, which may be replaced while the card still exists. The row handler
            // below does the same.
            column->addWidget(transferSummaryCard(transfer, cubit_->itemsCountOf(transfer.id),
                                                  [open, transfer] { open(transfer); }));
            continue;
        }
        RowTableParams row;
        row.leading = QVariant::fromValue(number);
        // One cell for each title of transfersHead(), in that order.
        row.cells = {
            RowTableItem{transfer.displayCode()},
            RowTableItem{transfer.fromBranch.name},
            RowTableItem{transfer.toBranch.name},
            RowTableItem{transfer.employee.name},
            RowTableItem{inventoryDateText(transfer.transferDate)},
            RowTableItem{transfer.isDraft() ? t.stockTransferDraft : t.stockTransferSubmitted},
            RowTableItem{QString::number(cubit_->itemsCountOf(transfer.id))}};
        row.isUploaded = uploadedTransfer(transfer);
        row.actions = QList<ActionTable>{ActionTable::show};
        row.onAction = [open, transfer](ActionTable action) {
            if (action == ActionTable::show) open(transfer);
        };
        auto* rowWidget = new RowTable(row);
        setWidgetKey(rowWidget, QStringLiteral("transferRow_%1").arg(transfer.id));
        column->addWidget(rowWidget);
    }
    pagination_ = documentsPagination(
        page.page, page.numberOfPages, page.count,
        [weak](int chosen) {
            if (auto c = weak.lock())
                detach(c->loadPage(chosen), QStringLiteral("StockTransferScreen.loadPage"));
        },
        QStringLiteral("transfersPagination"));
    column->addSpacing(12);
    column->addWidget(pagination_);
    return inner;
}

void StockTransferScreen::refreshStartPanel() {
    // The card is null when the start panel is not there, and then the slots below must not be
    // used either, as they belong to the same panel.
    if (!startCard_) return;
    // The card is only updated, never replaced, so the notes field keeps its focus and cursor; the
    // heading and the list are built anew.
    startCard_->refresh(cubit_->is<StockTransferActionLoading>() || cubit_->isActionRunning());
    heading_->set(headingWithBadge(t.previousStockTransfers, cubit_->transfersPage().count,
                                   QStringLiteral("transfersBadge")));
    list_->set(transfersList());
    // Has to come after the list is set, because the head that the pinned copy follows has just
    // been replaced or removed.
    placePinnedHead();
}

// Shows the pinned copy only while the real head is scrolled past the top of the viewport. With
// the real head at y = 12 or 0 the copy hides; at y = -30 it is laid over the top edge. It can be
// called at any time and in any number, since it works only from the present geometry.
void StockTransferScreen::placePinnedHead() {
    if (!pinned_ || !page_) return;
    // There is no head for an empty list, and an existing one is not visible while the screen is
    // hidden. In both cases a leftover copy would float over unrelated content.
    if (!head_ || !head_->isVisible()) {
        pinned_->hide();
        return;
    }
    const QPoint inViewport = head_->mapTo(page_->viewport(), QPoint(0, 0));
    if (inViewport.y() >= 0) {
        pinned_->hide();
        return;
    }
    // The rows scroll under a copy of the head held at the top, on the page's
    // background so that they stay hidden behind it.
    const QPoint topLeft = page_->viewport()->mapTo(page_, QPoint(inViewport.x(), 0));
    // Takes the real head's present width, so the columns stay lined up with the rows after a
    // resize.
    pinned_->setGeometry(topLeft.x(), topLeft.y(), head_->width(), kPinnedHeadHeight);
    QPalette palette = pinned_->palette();
    palette.setColor(QPalette::Window, AppColors::bg);
    pinned_->setPalette(palette);
    pinned_->show();
    pinned_->raise();
}

bool StockTransferScreen::eventFilter(QObject* watched, QEvent* event) {
    if (page_ && watched == page_->viewport() &&
        (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest)) {
        placePinnedHead();
    }
    // The event is only observed and goes on to the viewport as usual; returning true for it would
    // stop the scroll area from handling its own resize.
    return QWidget::eventFilter(watched, event);
}

void StockTransferScreen::showTransfer(const StockTransferModel& transfer) {
    detach(openScreen(this, !mobile_, std::make_shared<DisplayStockTransferScreenDesc>(transfer),
                      DisplayStockTransferRoute(transfer)),
           QStringLiteral("StockTransferScreen.showTransfer"));
}

void StockTransferScreen::resized() {
    placePinnedHead();
}

// ---- Display -----------------------------------------------------------------------

DisplayStockTransferScreen::DisplayStockTransferScreen(StockTransferModel transfer, QWidget* parent)
    : QWidget(parent), transfer_(std::move(transfer)) {
    setObjectName(QStringLiteral("DisplayStockTransferScreen"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The first build shows the progress circle, since `loading_` starts as true. It has to come
    // before the read: a QCoro task starts running at once, and a read that finishes without
    // suspending would call `done` during this constructor.
    rebuild();
    QPointer<DisplayStockTransferScreen> self(this);
    auto done = [self](QList<StockTransferItemModel> items) {
        if (!self) return;
        // The items and the flag are both set before rebuild(), which picks the circle, the empty
        // state or the list from them.
        self->items_ = std::move(items);
        self->loading_ = false;
        self->rebuild();
    };
    detach(loadDisplayedItems(self, transfer_.id, done),
           QStringLiteral("DisplayStockTransferScreen.load"));
}

QWidget* DisplayStockTransferScreen::infoCard() {
    auto* card = whiteCard(QStringLiteral("transferInfoCard"));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(8);
    auto* first = new QHBoxLayout;
    first->setSpacing(8);
    first->addWidget(styledLabel(t.transferNumber + u' ' + transfer_.displayCode(),
                                 TextStyles::semiBold18().withColor(AppColors::primary)));
    first->addWidget(new TransferStatusChip(transfer_));
    first->addStretch(1);
    column->addLayout(first);
    column->addWidget(infoRow(t.fromBranch, transfer_.fromBranch.name));
    column->addWidget(infoRow(t.toBranch, transfer_.toBranch.name));
    column->addWidget(infoRow(t.employee.employee, transfer_.employee.name));
    column->addWidget(infoRow(t.transferDate, inventoryDateText(transfer_.transferDate)));
    // Notes made only of spaces get no row. The trimming is just for this test; the row shows the
    // notes as they were entered.
    if (transfer_.notes && !transfer_.notes->trimmed().isEmpty()) {
        auto* notes = infoRow(t.notes, *transfer_.notes);
        notes->setObjectName(QStringLiteral("transferNotesRow"));
        column->addWidget(notes);
    }
    // The count comes from the items that were read, so this card is built only once loading is
    // over. After a failed read it says 0.
    column->addWidget(infoRow(t.productsCount, QString::number(items_.size())));
    auto* status = new QHBoxLayout;
    status->setSpacing(8);
    status->addWidget(styledLabel(t.status + QStringLiteral(":"), TextStyles::medium14SubText()));
    auto* pill = uploadStatusPill(uploadedTransfer(transfer_), QStringLiteral("2px 10px"));
    setWidgetKey(pill, QStringLiteral("transferUploadPill"));
    status->addWidget(pill);
    status->addStretch(1);
    column->addLayout(status);
    return card;
}

// Defined here and not in the header, which is enough because rebuild() below is the only user of
// both kinds.
template <typename View>
QWidget* DisplayStockTransferScreen::itemsIn(const QString& name) {
    // The view needs its model when it is constructed, so the model is made without a parent and
    // handed to the view afterwards. From then on it is deleted together with the view, and each
    // rebuild() does not leave an old model behind.
    auto* model = makeTransferItemsModel([this]() -> const QList<StockTransferItemModel>& { return items_; }, nullptr);
    auto* view = new View(model);
    model->setParent(view);
    view->setObjectName(name);
    view->fitRows(int(items_.size()));
    return view;
}

// Replaces the whole body instead of updating it, and serves loading, layout changes and language
// changes alike. `transfer_`, `items_` and `loading_` are kept outside the body, so nothing has to
// be read again.
void DisplayStockTransferScreen::rebuild() {
    retire(body_);
    // Stored before any child is built, because the parts below choose their margins and view kind
    // from it. resizeEvent() compares against it too, so a resize caused by this rebuild does not
    // start another one.
    mobile_ = isMobileView();
    auto* body = new QWidget(this);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (mobile_) {
        column->addWidget(new CustomAppBar(t.viewStockTransfer, true));
    } else {
        MainScreenDesktopHeaderParams header;
        header.title = t.viewStockTransfer;
        header.showBack = true;
        column->addWidget(withShellBack(new MainScreenDesktopHeader(header)));
    }
    if (loading_) {
        column->addWidget(new CircularProgress(AppColors::primary), 1, Qt::AlignCenter);
    } else {
        auto* area = plainScrollArea(QStringLiteral("transferDisplayScroll"));
        auto* inner = new QWidget;
        auto* content = new QVBoxLayout(inner);
        content->setContentsMargins(mobile_ ? 12 : 24, 16, mobile_ ? 12 : 24, 16);
        content->setSpacing(16);
        content->addWidget(infoCard());
        content->addWidget(startText(t.stockTransferItems,
                                     TextStyles::semiBold18().withColor(AppColors::primary)));
        content->addWidget(items_.isEmpty() ? noTransferItems()
                           : mobile_        ? itemsIn<LinesCardView>(QStringLiteral("transferItemCards"))
                                            : itemsIn<LinesTableView>(QStringLiteral("transferItemsTable")));
        content->addStretch(1);
        area->setWidget(inner);
        column->addWidget(area, 1);
    }
    layout()->addWidget(body);
    body_ = body;
}

void DisplayStockTransferScreen::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    // Rebuilds only when the width crosses between the phone and desktop layouts; other resizes
    // are left to the Qt layouts.
    if (isMobileView() != mobile_) rebuild();
}

void DisplayStockTransferScreen::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    // The texts are copied into the widgets when they are built, so a new language needs a new
    // body. Before the first build there is none, and the constructor will make it with the
    // current texts anyway.
    if (e->type() == QEvent::LanguageChange && body_) rebuild();
}
