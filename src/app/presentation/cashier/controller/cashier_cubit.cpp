/*
 * Keeps the state of a cashier screen: categories, a paged product list and several open carts,
 * one of them selected. init loads categories, carts and products in that order, because the
 * product query depends on the selected category. Product loads carry a generation number, so a
 * late answer to an older query is dropped. Quantity and price changes are tested on a copy of the
 * lines before the cart is touched, then announced by a signal and a state. saveCarts writes all
 * carts, run by a timer or right after many of the changes.
 */
#include "app/presentation/cashier/controller/cashier_cubit.h"

#include <QPointer>
#include <algorithm>

#include "app/core/i18n/locale_settings.h"
#include "app/core/utils/keypad_input.h"
#include "app/core/utils/toasts.h"
#include "app/models/figure_rules.h"
#include "app/models/local_setting_model.h"
#include "app/repository/cashier_repository.h"
#include "app/repository/config_repository.h"
#include "app/services/local/cart_local_service.h"
#include "helper/async.h"
#include "helper/clock.h"
#include "helper/logging.h"

namespace {

// Handed to every acceptLines call below, so merging, adding, editing and repricing judge a line
// by the same amount.
const auto kCartLineCents = [](const CashierCartItem& line) { return line.cents(); };

const QLoggingCategory& cashierLog() { return logFor(QStringLiteral("CashierCubit")); }

// An empty page with the same task type as getProducts, so both branches of the default page
// function fit together.
QCoro::Task<QList<ProductModel>> noProducts() { co_return {}; }

// Only the kind is logged: the values typed here are barcodes and search
// texts, which have no place in a log.
QString keyKindName(CashierKey::Kind kind) {
    switch (kind) {
        case CashierKey::Kind::digit: return QStringLiteral("digit");
        case CashierKey::Kind::backspace: return QStringLiteral("backspace");
        case CashierKey::Kind::del: return QStringLiteral("delete");
        case CashierKey::Kind::enter:
        case CashierKey::Kind::keypadEnter: return QStringLiteral("enter");
        case CashierKey::Kind::tab: return QStringLiteral("tab");
        case CashierKey::Kind::other: break;
    }
    return QStringLiteral("other");
}

}  // namespace

CashierCubit::CashierCubit(std::shared_ptr<CashierRepository> repository,
                           CashierProductPages pages, std::chrono::milliseconds autoSaveInterval)
    : repository_(std::move(repository)), pages_(std::move(pages)), selectedCart_(newCart()) {
    // A page function passed in wins. The default one captures the repository and not the cubit,
    // so a copy of it can still be called after the cubit is gone.
    if (!pages_) {
        pages_ = [repo = repository_](std::optional<qint64> categoryId, int page, QString search) {
            // No category lists nothing: the repository is only asked for one.
            return categoryId ? repo->getProducts(*categoryId, page, std::move(search)) : noProducts();
        };
    }
    // Sets the interval alone; loadCartTabs starts the timer once the carts have been read.
    autoSaveTimer_.setInterval(autoSaveInterval);
    connect(&autoSaveTimer_, &QTimer::timeout, this, [this] {
        if (!isClosed()) detach(saveCarts(), QStringLiteral("CashierCubit.autoSave"));
    });
    emitState(CashierInitial{});
}

CashierCubit::~CashierCubit() = default;

void CashierCubit::close() {
    autoSaveTimer_.stop();
    StateCubit::close();
}

// openAt is more than a date: it orders the tabs, and isSelectedCartTab and onDone treat carts
// with an equal openAt as the same cart.
std::shared_ptr<CashierCartModel> CashierCubit::newCart() {
    auto cart = std::make_shared<CashierCartModel>();
    cart->openAt = Clock::now();
    cart->discountType = DiscountType::amount;
    cart->discountValue = Num(0);
    return cart;
}

// An exception ends the remaining steps. If the categories fail, the carts are not read either,
// cartsLoaded_ stays false and saveCarts refuses to write.
QCoro::Task<> CashierCubit::init() {
    QPointer<CashierCubit> self(this);
    emitState(CashierLoading{});
    try {
        co_await loadCategories();
        if (!self) co_return;
        co_await loadCartTabs();
        if (!self) co_return;
        co_await loadProducts(true);
    } catch (const std::exception& e) {
        if (!self) co_return;
        qCWarning(cashierLog()) << "init failed:" << e.what();
        // No strip will come: without a session nothing is listed.
        categoriesLoaded_ = true;
        emitState(CashierError{});
    }
    // After the first page, so the screen shows no later for it: the first
    // scan or name search then finds the search index made.
    if (self && !isClosed())
        detach(repository_->prepareProductSearch(), QStringLiteral("CashierCubit.prepareSearch"));
}

QCoro::Task<> CashierCubit::loadCategories() {
    QPointer<CashierCubit> self(this);
    QList<CategoryWithProductCount> rows = co_await repository_->getCategoriesWithProductCount();
    if (!self) co_return;
    categories_ = std::move(rows);
    categoriesLoaded_ = true;
    // The first row is preselected. With no rows the selection is empty, and searchedCategoryId
    // then yields no category.
    selectedCategory_ = categories_.isEmpty()
                            ? std::nullopt
                            : std::optional<CategoryWithProductCount>(categories_.front());
    emitState(CashierCategories{});
}

QCoro::Task<> CashierCubit::loadCartTabs() {
    QPointer<CashierCubit> self(this);
    QList<CashierCartModel> loaded = co_await repository_->getCarts();
    if (!self) co_return;
    // Lines scanned before the file was read stay, in their own cart.
    std::shared_ptr<CashierCartModel> early;
    // Applies to the first load alone: on a later reload the carts in memory are replaced by those
    // from the repository.
    if (!cartsLoaded_ && selectedCart_ && !selectedCart_->items.isEmpty()) early = selectedCart_;
    carts_.clear();
    for (CashierCartModel& cart : loaded)
        carts_.append(std::make_shared<CashierCartModel>(std::move(cart)));
    if (early) {
        carts_.append(early);
        sortCartsByDate();
    }
    if (carts_.isEmpty()) carts_.append(newCart());
    selectedCart_ = early ? early : carts_.front();
    cartsLoaded_ = true;
    // Saves asked for before this point were refused, so the early lines are written now.
    // cartsLoaded_ must already be true here.
    if (early) startSave();
    autoSaveTimer_.stop();
    if (!isClosed()) autoSaveTimer_.start();
    emit cartLinesReset();
    emitState(CashierCarts{});
}

// Either starts a list afresh or appends the next page. A changed search text or category counts
// as fresh even when reset is false, so pages of two different queries are not mixed.
QCoro::Task<> CashierCubit::loadProducts(bool reset) {
    QPointer<CashierCubit> self(this);
    const QString text = searchText_.text().trimmed();
    const std::optional<qint64> categoryId = searchedCategoryId();
    const bool fresh = reset || text != lastSearch_ || categoryId != lastCategoryId_;
    if (fresh) {
        // Marks requests still under way as outdated: if request 5 is waiting and a new search
        // makes this 6, the answer to 5 finds 5 != 6 below and is thrown away.
        ++generation_;
        page_ = 1;
        hasMore_ = true;
        products_.clear();
    } else {
        // One append at a time; a second call would otherwise ask for a further page before the
        // first has arrived.
        if (isLoadingMore_ || !hasMore_) co_return;
        ++page_;
        isLoadingMore_ = true;
    }
    const quint64 generation = generation_;
    QList<ProductModel> page = co_await pages_(categoryId, page_, text);
    if (!self || generation != generation_) co_return;
    // A full page means there may be more. When the total is an exact multiple of the page size,
    // one extra request returns an empty page and ends the paging.
    hasMore_ = page.size() == kPageSize;
    lastSearch_ = text;
    lastCategoryId_ = categoryId;
    // Must be read before the append: with 50 products held, the new rows start at 50.
    const int firstNewRow = fresh ? 0 : int(products_.size());
    if (fresh) {
        products_ = std::move(page);
    } else {
        products_.append(page);
    }
    // Also clears the flag of an append that a fresh load has overtaken, as that append returned
    // early without doing so.
    isLoadingMore_ = false;
    if (isClosed()) co_return;
    emit productsLoaded(fresh, firstNewRow);
    emitState(CashierProducts{});
}

// Before the categories are known the search covers all of them; once they are loaded, or init has
// failed, no selection means no category.
std::optional<qint64> CashierCubit::searchedCategoryId() const {
    if (selectedCategory_) return selectedCategory_->categoryId;
    if (!categoriesLoaded_) return CashierRepository::kAllCategoriesId;
    return std::nullopt;
}

QCoro::Task<std::optional<ProductModel>> CashierCubit::findScanned(QString code) {
    // Held here too: the controller may go meanwhile.
    std::shared_ptr<CashierRepository> repository = repository_;
    co_return co_await repository->getScannedProduct(code.trimmed());
}

// Fetches a first page for the caller and leaves page_, products_ and the generation alone, so the
// visible list is not disturbed.
QCoro::Task<QList<ProductModel>> CashierCubit::findProducts(QString text) {
    const std::optional<qint64> categoryId = searchedCategoryId();
    // The pages function is held here too: the controller may go meanwhile.
    CashierProductPages pages = pages_;
    co_return co_await pages(categoryId, 1, text.trimmed());
}

QCoro::Task<> CashierCubit::loadMoreProducts() {
    if (!hasMore_ || isLoadingMore_) co_return;
    co_await loadProducts(false);
}

// The argument is not used: loadProducts reads searchText_, which must hold the new text before
// this call.
QCoro::Task<> CashierCubit::searchProducts(QString) { co_await loadProducts(true); }

void CashierCubit::selectCategory(qint64 categoryId) {
    if (categories_.isEmpty()) return;
    // The first row is the fallback, both for the id of all categories and for an id that is not
    // in the list.
    selectedCategory_ = categories_.front();
    if (categoryId != CashierRepository::kAllCategoriesId) {
        const auto found = std::find_if(categories_.begin(), categories_.end(),
                                        [categoryId](const CategoryWithProductCount& row) {
                                            return row.categoryId == categoryId;
                                        });
        if (found != categories_.end()) selectedCategory_ = *found;
    }
    detach(loadProducts(true), QStringLiteral("CashierCubit.selectCategory"));
    emitState(CashierCategories{});
}

// Returns true when the key was used and false when the caller may treat it otherwise. Digits and
// deletions edit the search text here; enter and tab start the product load.
bool CashierCubit::onKeyEvent(CashierKey key) {
    switch (key.kind) {
        case CashierKey::Kind::digit:
            if (key.digit < 0 || key.digit > 9) return false;
            appendToSearch(key.digit);
            break;
        case CashierKey::Kind::backspace:
        case CashierKey::Kind::del:
            backspaceSearch();
            break;
        case CashierKey::Kind::enter:
        case CashierKey::Kind::keypadEnter:
        case CashierKey::Kind::tab:
            emit keySearchStarted();
            detach(loadProducts(true), QStringLiteral("CashierCubit.onKeyEvent"));
            break;
        case CashierKey::Kind::other:
            return false;
    }
    qCInfo(cashierLog()).noquote() << "Key handled:" << keyKindName(key.kind);
    return true;
}

void CashierCubit::appendToSearch(int digit) {
    // Turns 7 into the character '7'; this holds for 0 to 9, which onKeyEvent checks beforehand.
    const QString text = searchText_.text() + QChar(u'0' + digit);
    searchText_.setValue(text, int(text.size()));
}

void CashierCubit::backspaceSearch() {
    if (searchText_.text().isEmpty()) return;
    // Takes the last character wherever the cursor stands, and the delete key does the same.
    const QString text = searchText_.text().chopped(1);
    searchText_.setValue(text, int(text.size()));
}

void CashierCubit::addCartTab() {
    selectedCart_ = newCart();
    carts_.append(selectedCart_);
    sortCartsByDate();
    startSave();
    emit cartLinesReset();
    emitState(CashierCarts{});
}

void CashierCubit::sortCartsByDate() {
    // Newest first; the stable sort keeps carts with the same openAt in their present order.
    std::stable_sort(carts_.begin(), carts_.end(),
                     [](const auto& a, const auto& b) { return a->openAt > b->openAt; });
}

bool CashierCubit::isSelectedCartTab(int index) const {
    if (index < 0 || index >= carts_.size() || !selectedCart_) return false;
    return carts_[index]->openAt == selectedCart_->openAt;
}

void CashierCubit::selectCartTab(int index) {
    if (index < 0 || index >= carts_.size()) return;
    selectedCart_ = carts_[index];
    startSave();
    emit cartLinesReset();
    emitState(CashierCarts{});
    // The products are announced too, because isProductInCart and the effective price type are
    // read from the selected cart.
    emitState(CashierProducts{});
}

// Keeps at least one cart open and a valid selection, so the line methods can use selectedCart_
// without a null check.
void CashierCubit::selectFirstKeepingOne() {
    if (carts_.isEmpty()) carts_.append(newCart());
    selectedCart_ = carts_.front();
}

// Whichever tab is removed, the first remaining cart becomes the selected one.
void CashierCubit::removeCartTab(int index) {
    if (index < 0 || index >= carts_.size()) return;
    carts_.removeAt(index);
    selectFirstKeepingOne();
    startSave();
    emit cartLinesReset();
    emitState(CashierCarts{});
}

// Receives a copy of the cart, so the open one is found by openAt and not by pointer.
void CashierCubit::onDone(CashierCartModel cart) {
    carts_.removeIf([&cart](const auto& c) { return c->openAt == cart.openAt; });
    selectFirstKeepingOne();
    startSave();
    emit cartLinesReset();
    emitState(CashierCarts{});
}

// A line is identified by product and variable together: adding 3 to a matching line of 2 makes it
// 5, while another variable of the same product gets its own line.
void CashierCubit::addVarToCartItem(const ProductModel& product,
                                    const ProductVariableModel& variable, qint64 quantity) {
    QList<CashierCartItem>& items = selectedCart_->items;
    const auto same = std::find_if(items.begin(), items.end(), [&](const CashierCartItem& line) {
        return line.productId == product.id && line.varId == variable.id;
    });
    const bool merged = same != items.end();
    // The index a new line will take at the end; a merge overwrites it with the row found.
    int row = int(items.size());
    if (merged) {
        // A quantity × price past the figure rule is refused: the line keeps
        // the quantity it had.
        row = int(same - items.begin());
        QList<CashierCartItem> next = items;
        next[row].quantity = (Num(next[row].quantity) + Num(quantity)).toInt();
        if (!acceptNumberDigits(Num(next[row].quantity)) ||
            !figure_rules::acceptLines(next, kCartLineCents))
            return;
        items[row].quantity = next[row].quantity;
    } else {
        CashierCartItem line;
        line.localId = 0;
        line.productId = product.id;
        line.varId = variable.id;
        line.quantity = quantity;
        line.product = product;
        // The line stores its own copy of the product; the list of variables is dropped as the
        // chosen one is kept beside it.
        line.product.vars.clear();
        line.variable = variable;
        line.priceTypeKey = effectivePriceTypeKey();
        QList<CashierCartItem> next = items;
        next.append(line);
        if (!figure_rules::acceptLines(next, kCartLineCents)) return;
        items.append(line);
    }
    startSave();
    if (merged) {
        emit cartLineChanged(row);
    } else {
        emit cartLineInserted(row);
    }
    emitState(CashierCarts{});
}

// Starts no save of its own: the removal reaches the file with the autosave or the next change
// that saves.
void CashierCubit::removeCartItem(int index) {
    if (index < 0 || index >= selectedCart_->items.size()) return;
    selectedCart_->items.removeAt(index);
    emit cartLineRemoved(index);
    emitState(CashierCarts{});
}

// Sets the quantity outright instead of adding to it. A refused value returns without a signal, so
// the view must restore its own display.
void CashierCubit::updateCartItemQuantity(int index, qint64 quantity) {
    if (index < 0 || index >= selectedCart_->items.size()) return;
    QList<CashierCartItem> next = selectedCart_->items;
    next[index].quantity = quantity;
    if (!acceptNumberDigits(Num(quantity)) || !figure_rules::acceptLines(next, kCartLineCents))
        return;
    selectedCart_->items[index].quantity = quantity;
    emit cartLineChanged(index);
    emitState(CashierCarts{});
}

bool CashierCubit::isProductInCart(qint64 productId) const {
    return std::any_of(selectedCart_->items.begin(), selectedCart_->items.end(),
                       [productId](const CashierCartItem& l) { return l.productId == productId; });
}

void CashierCubit::updateCartPriceType(const QString& key) {
    // Another price type reprices every line: refused, with the lines kept,
    // when a line or the total would then pass the figure rule.
    QList<CashierCartItem> next = selectedCart_->items;
    for (CashierCartItem& line : next) line.priceTypeKey = key;
    if (!figure_rules::acceptLines(next, kCartLineCents)) return;
    selectedCart_->selectedPriceTypeKey = key;
    selectedCart_->items = std::move(next);
    startSave();
    // A full reset rather than a signal per row, since the price type of every line has changed.
    emit cartLinesReset();
    emitState(CashierCarts{});
    emitState(CashierProducts{});
}

QString CashierCubit::effectivePriceTypeKey() const {
    return selectedCart_->effectivePriceTypeKey(localSettingOrDefault());
}

void CashierCubit::startSave() { detach(saveCarts(), QStringLiteral("CashierCubit.saveCarts")); }

QCoro::Task<> CashierCubit::saveCarts() {
    QPointer<CashierCubit> self(this);
    // Writing before the file was read would replace the stored carts with an incomplete list.
    if (!cartsLoaded_) {
        qCWarning(cashierLog()) << "Carts not saved: the carts file was not read";
        co_return;
    }
    // Copied by value, so edits made while the write is awaited do not alter what is being
    // written.
    QList<CashierCartModel> snapshot;
    snapshot.reserve(carts_.size());
    for (const auto& cart : carts_) snapshot.append(*cart);
    // The repository is held here too: the controller may go while it writes.
    std::shared_ptr<CashierRepository> repository = repository_;
    bool tooLarge = false;
    try {
        co_await repository->saveCarts(std::move(snapshot));
    } catch (const CartsTooLarge&) {
        tooLarge = true;  // the last good file stays
    }
    // Just the size error is handled here; other exceptions pass on to whoever runs the task.
    if (tooLarge) setErrorMassage(t.cartsTooLargeToSave);
    if (!self || isClosed()) co_return;
    emitState(CashierCarts{});
}
