/*
 * Builds the screen on which a waiter fills one table's order: categories and product tiles on one
 * side, the cart with its send and retry buttons on the other. Control runs in a loop: taps and
 * typing call the cubit, the cubit emits changed, and refresh() redraws from its state, so the
 * widgets hold no order data of their own. Chips and tiles are rebuilt only when the ids they were
 * built from change, while the cart lines are rebuilt on each refresh. Work that has to wait runs
 * in detached coroutines that hold the cubit by shared pointer and the screen by QPointer, since
 * the screen may be closed in the meantime.
 */
#include "app/presentation/waiter/screens/waiter_order_screen.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/core/i18n/locale_settings.h"
#include "app/core/theme/app_colors.h"
#include "app/core/theme/text_styles.h"
#include "app/core/utils/toasts.h"
#include "app/core/widgets/app_bar/custom_scaffold.h"
#include "app/core/widgets/buttons/primary_button.h"
#include "app/core/widgets/cards.h"
#include "app/core/widgets/circular_progress.h"
#include "app/core/widgets/kit_style.h"
#include "app/core/widgets/small_elements.h"
#include "app/core/widgets/text_fields/custom_text_form_field.h"
#include "app/presentation/cashier/widgets/product_details_dialog.h"
#include "app/presentation/waiter/controller/waiter_cubits.h"
#include "app/presentation/waiter/screens/waiter_home_screen.h"
#include "app/presentation/waiter/widgets/waiter_banner.h"
#include "app/repository/waiter_repository.h"
#include "app/navigation/ui/navigation.h"
#include "app/service_registry.h"
#include "helper/async.h"

namespace {

// Passed to detach() with each coroutine started in this file.
const QString kWaiterOrderScreenSource = QStringLiteral("WaiterOrderScreen");

// The title names the table by its Arabic name; a name that already starts
// with the word the title puts before it ("طاولة 1" after "طاولة") is not
// given that word twice.
QString orderTitle(const QString& tableName) {
    // A local copy, because the replace at the end changes the string in place.
    QString title = t.waiterOrderTable;
    const qsizetype at = title.indexOf(QStringLiteral("@name"));
    QString name = tableName.trimmed();
    // With the placeholder absent (-1) or at the very start (0) there is no word before it to
    // compare with.
    if (at > 0) {
        const QString before = title.left(at).trimmed();
        const QString word = before.section(QLatin1Char(' '), -1);
        // With a title of "طاولة @name" and the name "طاولة 1", the word has 5 characters, the one
        // at index 5 is a space, and the rest trims to "1", which gives "طاولة 1". The space is
        // required so that a longer word that merely begins with the same letters stays whole. A
        // name equal to the word is kept too, since cutting it would leave nothing; the size test
        // also keeps at() in range.
        if (!word.isEmpty() && name.size() > word.size() &&
            name.startsWith(word, Qt::CaseInsensitive) && name.at(word.size()).isSpace())
            name = name.mid(word.size()).trimmed();
    }
    return title.replace(QStringLiteral("@name"), name);
}

// The chips name categories by their Arabic name; the all-categories row is
// the system's own, with a text in each language.
QString chipName(const CategoryWithProductCount& category) {
    // The id -1 marks the all-categories row. If it has no text in the current language, it falls
    // back to the Arabic name like the others.
    if (category.categoryId == -1 && !category.name().isEmpty()) return category.name();
    return category.nameAr;
}

// Wraps the content in a frameless scroll area. The content becomes a child of the viewport, which
// is a child of the area, so the refresh methods reach the area from the content by going up two
// parents; another wrapper in between would break that.
QScrollArea* scrolled(QWidget* content, Qt::ScrollBarPolicy horizontal = Qt::ScrollBarAlwaysOff) {
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(horizontal);
    scroll->setWidget(content);
    // Done after setWidget(), because that call turns the content's background filling on; both
    // are switched off so that the surface behind shows through.
    scroll->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    return scroll;
}

// The price of the product's first variable for the key; 0 without one.
double firstPrice(const ProductModel& product, const QString& key) {
    // first() needs a non-empty list.
    if (product.vars.isEmpty()) return 0;
    CashierCartItem line;
    line.quantity = 1;
    line.product = product;
    line.variable = product.vars.first();
    line.priceTypeKey = key;
    // A total that throws is shown as 0, so one product cannot stop the rest of the grid from
    // being filled.
    try {
        return line.total();
    } catch (const std::exception&) {
        return 0;
    }
}

QWidget* iconButton(const QString& icon, QColor color, std::function<void()> onTap) {
    // Made without a parent; the layout it is added to gives it one.
    return new CustomIcon({.onTap = std::move(onTap), .iconPath = icon, .iconColor = color, .size = 22});
}

}  // namespace

// ---- cart ----

WaiterOrderCart::WaiterOrderCart(WaiterOrderCubit* cubit, QWidget* parent)
    : QFrame(parent), cubit_(cubit) {
    // Only the fixed parts are built here. The header, the total and the lines stay empty until
    // the first refresh(), which the owner has to call.
    setObjectName(QStringLiteral("WaiterOrderCart"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);
    header_ = waiterPlainLabel({}, TextStyles::semiBold16PrimaryDark());
    column->addWidget(header_);
    empty_ = styledLabel(t.waiterEmptyCart, TextStyles::medium14SubText());
    empty_->setAlignment(Qt::AlignCenter);
    column->addWidget(empty_, 1);
    list_ = new QWidget;
    listColumn_ = new QVBoxLayout(list_);
    listColumn_->setContentsMargins(0, 0, 0, 0);
    listColumn_->setSpacing(8);
    // The stretch stays the last item of the column and pushes the rows to the top; refresh()
    // inserts each row just before it.
    listColumn_->addStretch(1);
    column->addWidget(scrolled(list_), 1);
    auto* footer = new QHBoxLayout;
    totalTitle_ = styledLabel(t.total, TextStyles::semiBold16PrimaryDark());
    total_ = waiterPlainLabel({}, TextStyles::semiBold16PrimaryDark());
    total_->setObjectName(QStringLiteral("waiterCartTotal"));
    footer->addWidget(totalTitle_);
    footer->addStretch(1);
    footer->addWidget(total_);
    column->addLayout(footer);
}

// Redraws the whole cart from the cubit's state. Old rows are dropped and new ones made, so widget
// pointers taken from lines() earlier must not be used after this call.
void WaiterOrderCart::refresh() {
    const WaiterOrderState& s = cubit_->state();
    // Without a table in the state, the title is built with an empty name.
    header_->setText(
        orderTitle(s.table ? s.table->nameAr : QString()));
    totalTitle_->setText(t.total);
    empty_->setText(t.waiterEmptyCart);
    // An order that could not be read is not known to be empty.
    empty_->setVisible(s.cartItems.isEmpty() && !s.orderReadFailed);
    // Two parents up from the list is its scroll area. Hiding the area and not just the list gives
    // its space to the empty text, which has the same stretch.
    list_->parentWidget()->parentWidget()->setVisible(!s.cartItems.isEmpty());
    total_->setText(waiterNumber(cubit_->cartTotal()));
    // Hidden at once but deleted later: this may run while a button in one of these rows is still
    // handling its tap, and deleting the row directly would destroy that button under its own
    // handler.
    for (QWidget* row : rows_) {
        row->hide();
        row->deleteLater();
    }
    rows_.clear();
    lines_.clear();
    // Read once, so that all rows of one pass are either editable or fixed.
    const bool editable = s.canEditCart();
    for (int i = 0; i < s.cartItems.size(); ++i) {
        const CashierCartItem& item = s.cartItems[i];
        auto* row = new QFrame;
        row->setObjectName(QStringLiteral("waiterCartLine"));
        row->setStyleSheet(QStringLiteral("#waiterCartLine{background:%1;border-radius:8px;}")
                               .arg(cssColor(AppColors::bg)));
        auto* rowColumn = new QVBoxLayout(row);
        rowColumn->setContentsMargins(8, 6, 8, 6);
        rowColumn->setSpacing(4);
        Line line;
        line.name = waiterPlainLabel(item.name(), TextStyles::medium14PrimaryDark());
        line.name->setWordWrap(true);
        // The line's own cents: the cart's total is their sum.
        const double lineTotal = TableOrderModel::linesTotal({item});
        line.total = waiterPlainLabel(waiterNumber(lineTotal), TextStyles::semiBold14PrimaryDark());
        auto* top = new QHBoxLayout;
        top->addWidget(line.name, 1);
        top->addWidget(line.total);
        rowColumn->addLayout(top);
        auto* controls = new QHBoxLayout;
        controls->setSpacing(8);
        if (editable) {
            // The handlers keep the line's index and its quantity as they are now, which holds
            // because the rows are rebuilt on each refresh. For a line of 3, minus asks for 2 and
            // plus for 4; for a line of 1, minus asks for 0 and leaves the meaning of that to the
            // cubit. The plain cubit pointer is copied so that the handlers do not capture the
            // cart.
            WaiterOrderCubit* c = cubit_;
            const qint64 quantity = item.quantity;
            line.minus = iconButton(QStringLiteral("assets/svg/minus_counter.svg"), AppColors::primary,
                                    [c, i, quantity] { c->updateQuantity(i, quantity - 1); });
            line.quantity = waiterPlainLabel(QString::number(quantity), TextStyles::semiBold14PrimaryDark());
            line.plus = iconButton(QStringLiteral("assets/svg/plus_counter.svg"), AppColors::primary,
                                   [c, i, quantity] { c->updateQuantity(i, quantity + 1); });
            line.remove = iconButton(QStringLiteral("assets/svg/delete_icon.svg"), AppColors::danger,
                                     [c, i] { c->removeItem(i); });
            controls->addWidget(line.minus);
            controls->addWidget(line.quantity);
            controls->addWidget(line.plus);
            controls->addStretch(1);
            controls->addWidget(line.remove);
        } else {
            // The fixed form shows, for example, "x3", and leaves the three button pointers of the
            // line null.
            line.quantity = waiterPlainLabel(QStringLiteral("x") + QString::number(item.quantity),
                                             TextStyles::semiBold14PrimaryDark());
            controls->addWidget(line.quantity);
            controls->addStretch(1);
        }
        rowColumn->addLayout(controls);
        // Before the trailing stretch, so the rows keep the order of the cart: with two rows in
        // place count() is 3 and the new one goes to index 2.
        listColumn_->insertWidget(listColumn_->count() - 1, row);
        // A child added to a parent that is already on screen is not shown at once by itself.
        row->show();
        // Both lists grow together, so the same index means the same cart line in each.
        rows_.append(row);
        lines_.append(line);
    }
}

// ---- product tile ----

WaiterProductTile::WaiterProductTile(const QString& name, const QString& price, bool several,
                                     std::function<void()> onTap, QWidget* parent)
    : QFrame(parent), onTap_(std::move(onTap)) {
    // The style sheet below selects by this name, so its border and background do not spread to
    // the labels inside.
    setObjectName(QStringLiteral("WaiterProductTile"));
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(96);
    setStyleSheet(QStringLiteral("#WaiterProductTile{background:%1;border:1px solid %2;"
                                 "border-radius:10px;}")
                      .arg(cssColor(AppColors::white), cssColor(AppColors::borders)));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(4);
    name_ = waiterPlainLabel(name, TextStyles::medium14PrimaryDark());
    name_->setWordWrap(true);
    // Room for two lines of text: a line spacing of 20 px gives 42 px. This keeps a long name from
    // pushing the price out of the fixed 96 px height.
    name_->setMaximumHeight(name_->fontMetrics().lineSpacing() * 2 + 2);
    column->addWidget(name_);
    column->addWidget(waiterPlainLabel(price, TextStyles::semiBold14SecondaryDark()));
    // Marks a product that has more than one variable, for which a tap opens a choice instead of
    // adding at once.
    if (several) column->addWidget(styledLabel(t.variable, TextStyles::regular12SubText()));
    column->addStretch(1);
}

void WaiterProductTile::mousePressEvent(QMouseEvent* e) {
    // Taken, so that the release comes back here.
    e->accept();
}

void WaiterProductTile::mouseReleaseEvent(QMouseEvent* e) {
    QFrame::mouseReleaseEvent(e);
    // Counts as a tap only when the left button is released inside the tile, so dragging off it
    // cancels. An empty callback is allowed and does nothing.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && onTap_)
        onTap_();
}

// ---- screen ----

WaiterOrderScreen::WaiterOrderScreen(TablesModel table, qint64 branchId, qint64 waiterEmployeeId,
                                     QWidget* parent)
    : QWidget(parent), cubit_(::find<WaiterOrderCubit>()), table_(table), branchId_(branchId) {
    setObjectName(QStringLiteral("WaiterOrderScreen"));
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    appBar_ = new CustomAppBar(
        orderTitle(table.nameAr), true);
    // The table's name is data, so the bar's label must not interpret markup in it.
    appBar_->title()->setTextFormat(Qt::PlainText);
    column->addWidget(appBar_);
    orderFailed_ = newWaiterBanner();
    column->addWidget(orderFailed_);
    loading_ = new CircularProgress(AppColors::primary);
    column->addWidget(loading_, 1, Qt::AlignCenter);

    panes_ = new QWidget;
    auto* row = new QHBoxLayout(panes_);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(12);
    auto* catalogue = new QWidget;
    auto* catColumn = new QVBoxLayout(catalogue);
    catColumn->setContentsMargins(0, 0, 0, 0);
    catColumn->setSpacing(8);
    // The field is bound to the cubit's own search controller, so the change handler ignores the
    // text it is given and only starts a new load. It runs for each change of the text.
    search_ = new CustomTextFormField(
        {.hint = t.main.search,
         .controller = &cubit_->searchController,
         .onChanged = [this](const QString&) { detach(cubit_->loadProducts(), kWaiterOrderScreenSource); },
         .prefixIcon = QStringLiteral("assets/svg/search-icon.svg")});
    catColumn->addWidget(search_);
    chipsRow_ = new QWidget;
    chipsLayout_ = new QHBoxLayout(chipsRow_);
    chipsLayout_->setContentsMargins(0, 0, 0, 0);
    chipsLayout_->setSpacing(8);
    // Keeps the chips together at the leading edge; fillChips() inserts before it.
    chipsLayout_->addStretch(1);
    // The one area here that may scroll sideways; its height is fixed, so a vertical bar would
    // only take up room.
    auto* chipsScroll = scrolled(chipsRow_, Qt::ScrollBarAsNeeded);
    chipsScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chipsScroll->setFixedHeight(56);
    catColumn->addWidget(chipsScroll);
    productsLoading_ = new CircularProgress(AppColors::primary);
    catColumn->addWidget(productsLoading_, 0, Qt::AlignCenter);
    grid_ = new QWidget;
    gridLayout_ = new QGridLayout(grid_);
    gridLayout_->setContentsMargins(0, 0, 0, 0);
    gridLayout_->setSpacing(8);
    catColumn->addWidget(scrolled(grid_), 1);
    row->addWidget(catalogue, 3);

    auto* cartPane = new QFrame;
    cartPane->setObjectName(QStringLiteral("WaiterCartPane"));
    cartPane->setStyleSheet(QStringLiteral("#WaiterCartPane{background:%1;border-radius:12px;}")
                                .arg(cssColor(AppColors::white)));
    auto* cartColumn = new QVBoxLayout(cartPane);
    cartColumn->setContentsMargins(0, 0, 0, 12);
    // The cart gets a plain pointer; the screen holds the shared one.
    cart_ = new WaiterOrderCart(cubit_.get());
    cartColumn->addWidget(cart_, 1);
    send_ = new PrimaryButton({.text = t.sendToKitchen, .onTap = [this] { send(); }});
    auto* sendRow = new QHBoxLayout;
    sendRow->setContentsMargins(12, 0, 12, 0);
    // Shown only when reading the order failed; it starts the reading again, while the send button
    // beside it stays in the layout.
    retry_ = new PrimaryButton({.text = t.main.tryAgain, .onTap = [this] {
                                    detach(cubit_->retryOrder(), kWaiterOrderScreenSource);
                                }});
    retry_->hide();
    sendRow->addWidget(retry_);
    sendRow->addWidget(send_);
    cartColumn->addLayout(sendRow);
    // The stretches are 3 for the catalogue and 2 for the cart: of 1000 px to share, about 600 and
    // 400.
    row->addWidget(cartPane, 2);
    column->addWidget(panes_, 1);

    // The real app bar is the first row of the body, with the banner right under it, so the
    // scaffold is given an empty one.
    auto* scaffold = new CustomScaffold(
        {.body = body, .appBar = new NoAppBar, .backgroundColor = AppColors::bg}, this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scaffold);

    // The order matters: connect first so that no change is missed, draw the initial state, and
    // only then start loading. A coroutine may run up to its first wait inside this call and emit
    // changed, so all widgets that refresh() touches must exist by now.
    connect(cubit_.get(), &Cubit::changed, this, &WaiterOrderScreen::refresh);
    refresh();
    detach(cubit_->init(branchId, table, waiterEmployeeId), kWaiterOrderScreenSource);
}

WaiterOrderScreen::~WaiterOrderScreen() {
    // A running coroutine may still hold a share of the cubit, so dropping the screen's pointer
    // alone need not end it; closing is therefore explicit.
    cubit_->close();
}

QLabel* WaiterOrderScreen::titleLabel() const {
    return appBar_->title();
}

// Runs on each change of the cubit and is cheap to repeat, because fillChips() and fillProducts()
// return early when their ids are unchanged.
void WaiterOrderScreen::refresh() {
    const WaiterOrderState& s = cubit_->state();
    loading_->setVisible(s.isLoading);
    // The spinner and the panes take turns, so a half-loaded order is not shown.
    panes_->setVisible(!s.isLoading);
    productsLoading_->setVisible(s.isLoadingProducts);
    // Hides the scroll area around the grid, two parents up, while the products load.
    grid_->parentWidget()->parentWidget()->setVisible(!s.isLoadingProducts);
    fillChips();
    fillProducts();
    cart_->refresh();
    // The same condition that decides whether the cart lines get buttons also decides whether the
    // order can be sent.
    send_->setDisabledState(!s.canEditCart());
    send_->setLoading(s.isSaving);
    orderFailed_->setText(t.waiterOrderReadFailed);
    orderFailed_->setVisible(s.orderReadFailed);
    // The banner and the retry button appear and go together.
    retry_->setVisible(s.orderReadFailed);
}

void WaiterOrderScreen::fillChips() {
    const WaiterOrderState& s = cubit_->state();
    QList<qint64> ids;
    for (const auto& c : s.categories) ids << c.categoryId;
    // 0 stands for no selection, which is also the starting value of shownSelected_.
    const qint64 selected = s.selectedCategory ? s.selectedCategory->categoryId : 0;
    // The selection is compared as well as the ids, because a chip gets its selected look only
    // when it is made.
    if (ids == shownChips_ && selected == shownSelected_ && !chips_.isEmpty()) return;
    shownChips_ = ids;
    shownSelected_ = selected;
    // A tap on a chip selects a category and can lead back here, so the chip is hidden now and
    // deleted once its handler has returned.
    for (CategoryItem* chip : chips_) {
        chip->hide();
        chip->deleteLater();
    }
    chips_.clear();
    for (const auto& category : s.categories) {
        WaiterOrderCubit* c = cubit_.get();
        // The handler keeps the id and not a reference to the category, which may be gone from the
        // state by the time of the tap.
        const qint64 id = category.categoryId;
        auto* chip = new CategoryItem({.name = chipName(category),
                                       .productCount = int(category.productCount),
                                       .isSelected = id == selected,
                                       .onTap = [c, id] { c->selectCategory(id); }});
        // The chip builds its labels itself, so they are set to plain text from outside; category
        // names are data.
        for (QLabel* label : chip->findChildren<QLabel*>()) label->setTextFormat(Qt::PlainText);
        chipsLayout_->insertWidget(chipsLayout_->count() - 1, chip);
        chip->show();
        chips_.append(chip);
    }
}

void WaiterOrderScreen::fillProducts() {
    const WaiterOrderState& s = cubit_->state();
    QList<qint64> ids;
    for (const auto& p : s.products) ids << p.id;
    // The grid is kept as long as the ids and their order are the same, so a cart change does not
    // rebuild the tiles. The count check makes sure that the tiles for those ids are really there.
    if (ids == shownProducts_ && tiles_.size() == ids.size()) return;
    shownProducts_ = ids;
    for (WaiterProductTile* tile : tiles_) {
        tile->hide();
        tile->deleteLater();
    }
    tiles_.clear();
    // Read once per fill, so all tiles show prices of the same type.
    const QString key = cubit_->priceTypeKey();
    for (int i = 0; i < s.products.size(); ++i) {
        const ProductModel& product = s.products[i];
        // The handler may be called when the screen is already gone; the guarded pointer then
        // reads as null and the tap is dropped.
        QPointer<WaiterOrderScreen> self(this);
        const qint64 id = product.id;
        auto* tile = new WaiterProductTile(
            product.name(), waiterNumber(firstPrice(product, key)), product.vars.size() > 1,
            [self, id] {
                if (!self) return;
                // A tap on an order the kitchen has is told, not swallowed.
                if (self->cubit_->state().canEditCart())
                    self->tapProduct(id);
                else
                    setWarningMassage(t.waiterOrderLocked);
            });
        // Three tiles to a row: index 7 goes to row 2, column 1, both counted from 0.
        gridLayout_->addWidget(tile, i / 3, i % 3);
        tile->show();
        tiles_.append(tile);
    }
    // Keeps a few rows at the top instead of spreading them over the whole height.
    gridLayout_->setAlignment(Qt::AlignTop);
}

// Reads the product again by id, with its variations, and then decides: several variables open the
// details dialog, a single one is added with quantity 1, and none adds nothing. The tile checks
// canEditCart() before calling; this method does not, so other callers have to.
void WaiterOrderScreen::tapProduct(qint64 productId) {
    QPointer<WaiterOrderScreen> self(this);
    // The lambda captures nothing and takes all it needs by value. Parameters are copied into the
    // coroutine's frame, whereas captures belong to the lambda object, which is gone when this
    // method returns while the coroutine may still be waiting.
    auto run = [](QPointer<WaiterOrderScreen> self, std::shared_ptr<WaiterOrderCubit> cubit,
                  qint64 branchId, qint64 productId) -> QCoro::Task<> {
        auto reading = ::find<WaiterRepository>()->getProductWithVariations(branchId, productId);
        const std::optional<ProductModel> product = co_await std::move(reading);
        // The screen may have been closed during the wait; nothing is added then, and there is no
        // parent for a dialog.
        if (!product || !self) co_return;
        if (product->vars.size() > 1) {
            const ProductModel chosen = *product;
            // Holds its own share of the cubit and a copy of the product, so the callback needs
            // neither the screen nor this coroutine's locals.
            AddVariableCallback onAdd = [cubit, chosen](const ProductVariableModel& variable,
                                                        qint64 quantity) {
                cubit->addVarToCart(chosen, variable, quantity);
            };
            auto showing = ProductDetailsDialog::show(self, chosen, onAdd, cubit->priceTypeKey());
            co_await std::move(showing);
            co_return;
        }
        if (product->vars.isEmpty()) co_return;
        cubit->addVarToCart(*product, product->vars.first(), 1);
    };
    detach(run(self, cubit_, branchId_, productId), kWaiterOrderScreenSource);
}

void WaiterOrderScreen::send() {
    // A second tap during a running send only shows a message, so the same order is not sent
    // twice.
    if (cubit_->state().isSaving) {
        setWarningMassage(t.main.pleaseWaitForProcessing);
        return;
    }
    QPointer<WaiterOrderScreen> self(this);
    // Values go in as parameters and not as captures, for the same reason as in tapProduct().
    auto run = [](QPointer<WaiterOrderScreen> self,
                  std::shared_ptr<WaiterOrderCubit> cubit) -> QCoro::Task<> {
        auto sending = cubit->sendToKitchen();
        const bool sent = co_await std::move(sending);
        // Leaves the screen only after a successful send; otherwise it stays open with its cart.
        // If it was closed during the wait, there is nothing to pop.
        if (sent && self) ContextExtentions::pop(self);
    };
    detach(run(self, cubit_), kWaiterOrderScreenSource);
}

void WaiterOrderScreen::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    if (e->type() != QEvent::LanguageChange) return;
    // Built again from the kept table, because the word that orderTitle() compares with comes from
    // the translated title.
    appBar_->title()->setText(orderTitle(table_.nameAr));
    send_->setLabelText(t.sendToKitchen);
    retry_->setLabelText(t.main.tryAgain);
    search_->lineEdit()->setPlaceholderText(t.main.search);
    // The ids do not change with the language, so without clearing them the early returns would
    // keep tiles and chips in the old one.
    shownProducts_.clear();
    shownChips_.clear();
    refresh();
}
