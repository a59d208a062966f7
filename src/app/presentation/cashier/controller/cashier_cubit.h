#pragma once

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

#include "app/core/utils/cubit.h"
#include "app/core/utils/text_controller.h"
#include "app/models/cashier_cart_model.h"
#include "app/models/product_list_item_model.h"
#include "app/models/product_model.h"
#include "app/presentation/cashier/controller/price_type_key_provider.h"

class CashierRepository;
class LocalSettingModel;

struct CashierInitial {};
struct CashierLoading {};
struct CashierError {};
struct CashierCategories {};
struct CashierProducts {};
struct CashierCarts {};
using CashierState = std::variant<CashierInitial, CashierLoading, CashierError, CashierCategories,
                                  CashierProducts, CashierCarts>;

// A key-down event as the cashier cares about it; the screen maps Qt's keys.
struct CashierKey {
    enum class Kind { digit, backspace, del, enter, keypadEnter, tab, other };
    Kind kind = Kind::other;
    int digit = 0;

    static CashierKey of(Kind k) { return {k, 0}; }
    static CashierKey digitKey(int d) { return {Kind::digit, d}; }
};

// One page of products: category id (none lists nothing), page from 1 and
// the trimmed search text. Tests hand in one that can hold an answer back.
using CashierProductPages =
    std::function<QCoro::Task<QList<ProductModel>>(std::optional<qint64>, int, QString)>;

// The point of sale's working data: the branch's categories, the products
// found so far, the search text typed or scanned and the open carts, saved
// to the carts file so they survive a restart.
class CashierCubit : public StateCubit<CashierState>, public PriceTypeKeyProvider {
    Q_OBJECT
public:
    static constexpr int kPageSize = 50;
    static constexpr std::chrono::milliseconds kAutoSaveInterval{180000};

    explicit CashierCubit(std::shared_ptr<CashierRepository> repository,
                          CashierProductPages pages = {},
                          std::chrono::milliseconds autoSaveInterval = kAutoSaveInterval);
    ~CashierCubit() override;

    void close() override;

    QCoro::Task<> init();
    QCoro::Task<> loadCategories();
    QCoro::Task<> loadCartTabs();
    QCoro::Task<> loadProducts(bool reset = true);
    QCoro::Task<> loadMoreProducts();
    // The changed text is not read: the search text is the controller's.
    QCoro::Task<> searchProducts(QString changed = {});
    void selectCategory(qint64 categoryId);

    // Whether the key was taken; a taken key must not reach a field.
    bool onKeyEvent(CashierKey key);

    void addCartTab();
    void sortCartsByDate();
    bool isSelectedCartTab(int index) const;
    void selectCartTab(int index);
    void removeCartTab(int index);
    void onDone(CashierCartModel cart);
    void addVarToCartItem(const ProductModel& product, const ProductVariableModel& variable,
                          qint64 quantity);
    void removeCartItem(int index);
    void updateCartItemQuantity(int index, qint64 quantity);
    bool isProductInCart(qint64 productId) const;
    void updateCartPriceType(const QString& key);
    QCoro::Task<> saveCarts();
    // The first page of the product search for a text, in the selected
    // category, leaving the listed products as they are (a pick list's own
    // search).
    QCoro::Task<QList<ProductModel>> findProducts(QString text);

    // The product a scanned code stands for, in whatever category, the
    // category strip loaded or not; none when no product has that barcode.
    QCoro::Task<std::optional<ProductModel>> findScanned(QString code);

    // The key a new line of the selected cart is priced under.
    QString effectivePriceTypeKey() const override;

    const QList<CategoryWithProductCount>& categories() const { return categories_; }
    const std::optional<CategoryWithProductCount>& selectedCategory() const {
        return selectedCategory_;
    }
    const QList<ProductModel>& products() const { return products_; }
    const QList<std::shared_ptr<CashierCartModel>>& carts() const { return carts_; }
    const std::shared_ptr<CashierCartModel>& selectedCart() const { return selectedCart_; }
    TextController& searchText() { return searchText_; }
    const TextController& searchText() const { return searchText_; }
    int page() const { return page_; }
    bool hasMore() const { return hasMore_; }
    bool isLoadingMore() const { return isLoadingMore_; }
    const QString& lastSearch() const { return lastSearch_; }
    std::optional<qint64> lastCategoryId() const { return lastCategoryId_; }
    bool isAutoSaveRunning() const { return autoSaveTimer_.isActive(); }

signals:
    // A product load finished; `fresh` when it replaced the list.
    void productsLoaded(bool fresh, int firstNewRow);
    // Enter, keypad Enter or Tab started a search: the supermarket view adds
    // the product scanned.
    void keySearchStarted();
    // The lines of the selected cart, one at a time, told before `changed`:
    // a line now stands at `row`, the line at `row` shows something else,
    // the line at `row` is gone; or another cart (or every line's price) is
    // shown.
    void cartLineInserted(int row);
    void cartLineChanged(int row);
    void cartLineRemoved(int row);
    void cartLinesReset();

private:
    static std::shared_ptr<CashierCartModel> newCart();
    void startSave();
    void selectFirstKeepingOne();
    void appendToSearch(int digit);
    void backspaceSearch();
    std::optional<qint64> searchedCategoryId() const;

    std::shared_ptr<CashierRepository> repository_;
    CashierProductPages pages_;
    QList<CategoryWithProductCount> categories_;
    std::optional<CategoryWithProductCount> selectedCategory_;
    QList<ProductModel> products_;
    QList<std::shared_ptr<CashierCartModel>> carts_;
    std::shared_ptr<CashierCartModel> selectedCart_;
    TextController searchText_;
    int page_ = 1;
    bool hasMore_ = true;
    bool isLoadingMore_ = false;
    QString lastSearch_;
    std::optional<qint64> lastCategoryId_;
    // Each fresh search takes a new number; a page of an older one is
    // dropped, so quick typing never ends on a stale list.
    quint64 generation_ = 0;
    // Until the categories arrived no category is selected, and none would
    // list nothing: a search typed meanwhile looks in every category, which
    // the screen selects first.
    bool categoriesLoaded_ = false;
    // Until the carts file was read, a save would replace the stored carts
    // with whatever this screen made (after a failed start: one new cart).
    bool cartsLoaded_ = false;
    QTimer autoSaveTimer_;
};
