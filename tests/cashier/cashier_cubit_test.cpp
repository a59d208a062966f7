/*
 * Runs the cashier controller against a real repository and database and checks its carts, product
 * pages, key handling and saves. A test seeds its products or a carts file first, because start()
 * awaits init(), which does the loading. It then calls the controller and reads its state, the
 * pages it asked for or the carts on disk. Cart edits are saved by detached work, so settleSaves()
 * has to come before a read of the file. Calls that give back no task, such as a category change,
 * are polled with waitUntil().
 */
#include "app/core/i18n/locale_settings.h"
#include "app/core/utils/toasts.h"
#include "app/models/local_setting_model.h"
#include "app/data/database/database.h"
#include "app/services/local/cart_local_service.h"
#include "app/services/local/product_search_index.h"
#include "cashier_fixture.h"
#include "support/log_capture.h"

#include <QThread>
#include <atomic>
#include <memory>

namespace {

using cashier_test::CashierTest;
using Kind = CashierKey::Kind;

class CashierCubitTest : public CashierTest {};

TEST_F(CashierCubitTest, WithoutACartsFileOneEmptyCartIsSelected) {
    sellable(1, "Tea", "100000001");
    CashierCubit& c = start();
    ASSERT_EQ(c.carts().size(), 1);
    EXPECT_TRUE(c.carts()[0]->items.isEmpty());
    EXPECT_EQ(c.selectedCart(), c.carts()[0]);
    EXPECT_TRUE(c.isSelectedCartTab(0));
    EXPECT_FALSE(c.isSelectedCartTab(1));
    EXPECT_FALSE(c.isSelectedCartTab(-1));
    // The two categories come from the fixture's SetUp. The selected -1 is neither of them: it
    // lists products of every category.
    ASSERT_EQ(c.categories().size(), 2);
    EXPECT_EQ(c.selectedCategory()->categoryId, -1);
    EXPECT_EQ(c.products().size(), 1);
    EXPECT_TRUE(c.isAutoSaveRunning());
}

// The first scan of the day finds the search index made: opening the point
// of sale makes it in the background, before any search.
TEST_F(CashierCubitTest, OpeningMakesTheSearchIndexBeforeAnySearch) {
    sellable(1, "Tea", "100000001");
    const auto indexed = [this] {
        return test::await(db->run([](Tx& tx) { return ProductSearchIndex::isCurrent(tx); }));
    };
    EXPECT_FALSE(indexed());
    start();
    // The end of init() doesn't promise a finished index, so this polls, with a new transaction
    // for each look.
    EXPECT_TRUE(test::waitUntil(indexed));
}

TEST_F(CashierCubitTest, StoredCartsComeBackInFileOrderAndTheTimerWritesThemAgain) {
    // The hours 9, 11, 10 neither rise nor fall, so sorting the carts by time in either direction
    // would fail the checks below.
    test::await(get<CashierRepository>()->saveCarts({cartAt(9), cartAt(11), cartAt(10)}));
    const Json before = cartsOnDisk();
    // With a 1 ms interval the save timer fires within the test instead of after the normal wait.
    CashierCubit& c = start(std::chrono::milliseconds(1));
    QSignalSpy saved(&c, &Cubit::changed);
    ASSERT_EQ(c.carts().size(), 3);
    EXPECT_EQ(c.carts()[0]->openAt, test::local(2025, 3, 5, 9));
    EXPECT_EQ(c.carts()[1]->openAt, test::local(2025, 3, 5, 11));
    EXPECT_EQ(c.carts()[2]->openAt, test::local(2025, 3, 5, 10));
    EXPECT_EQ(c.selectedCart(), c.carts()[0]);
    // Only a finished save announces anything once the controller is idle.
    ASSERT_TRUE(test::waitUntil([&] { return saved.count() > 0 && c.is<CashierCarts>(); }));
    // Closing stops the timer, so no further timed write gets in the way when the file is read
    // back.
    c.close();
    settleSaves();
    EXPECT_EQ(cartsOnDisk(), before);
}

TEST_F(CashierCubitTest, LinesMergeByProductAndVariable) {
    // Makes product 1 multivariate with two variables, 1001 and 1002, each with a stock of 10.
    sellable(1, "Tea", "100000001", 10, 10, 8, 2, true);
    CashierCubit& c = start();
    const ProductModel tea = productOf(1);
    ASSERT_EQ(tea.vars.size(), 2);
    c.addVarToCartItem(tea, tea.vars[0], 1);
    c.addVarToCartItem(tea, tea.vars[0], 2);
    // The first two calls share product and variable, so they give one line of 1 + 2 = 3. This
    // other variable of the same product gets a line of its own.
    c.addVarToCartItem(tea, tea.vars[1], 1);
    const auto& items = c.selectedCart()->items;
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].quantity, 3);
    EXPECT_EQ(items[0].varId, 1001);
    EXPECT_EQ(items[1].varId, 1002);
    EXPECT_EQ(items[0].priceTypeKey, "default_price");
    EXPECT_TRUE(c.isProductInCart(1));
    EXPECT_FALSE(c.isProductInCart(2));
    settleSaves();
    ASSERT_TRUE(cartsOnDisk().is_array());
    // A cart's items are stored as a JSON string inside the cart's object, so they need a second
    // parse.
    const Json lines = Json::parse(cartsOnDisk()[0]["items"].get<std::string>());
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]["quantity"], 3);
}

TEST_F(CashierCubitTest, LineEditsIgnoreIndicesOutsideTheCart) {
    sellable(1, "Tea", "100000001");
    CashierCubit& c = start();
    c.addVarToCartItem(productOf(1), productOf(1).vars[0], 1);
    QSignalSpy spy(&c, &Cubit::changed);
    // The cart has one line, so 0 is the sole valid index: -1 lies below it, 1 is just past the
    // end and 7 far past.
    for (int index : {-1, 1, 7}) {
        c.updateCartItemQuantity(index, 4);
        c.removeCartItem(index);
    }
    EXPECT_EQ(spy.count(), 0);
    c.updateCartItemQuantity(0, 4);
    EXPECT_EQ(c.selectedCart()->items[0].quantity, 4);
    c.removeCartItem(0);
    EXPECT_TRUE(c.selectedCart()->items.isEmpty());
    // The spy saw nothing from the six ignored calls, so these two signals belong to the one valid
    // update and the one valid removal.
    EXPECT_EQ(spy.count(), 2);
}

TEST_F(CashierCubitTest, RemovingAndCompletingCartsKeepsOneAndSelectsTheFirst) {
    test::await(get<CashierRepository>()->saveCarts({cartAt(9), cartAt(10), cartAt(11)}));
    CashierCubit& c = start();
    c.selectCartTab(2);
    EXPECT_EQ(c.selectedCart()->openAt, test::local(2025, 3, 5, 11));
    // Takes away the 10 o'clock cart while the 11 o'clock one is selected. The selected cart
    // survives, yet the selection still moves to the first tab.
    c.removeCartTab(1);
    ASSERT_EQ(c.carts().size(), 2);
    EXPECT_EQ(c.selectedCart(), c.carts()[0]);
    c.removeCartTab(5);
    EXPECT_EQ(c.carts().size(), 2);

    // This is a new object with the same opening time as a stored cart, so the finished cart must
    // be found by its content and not by its pointer. The cart of 15 o'clock below matches none
    // and removes nothing.
    c.onDone(cartAt(9));
    ASSERT_EQ(c.carts().size(), 1);
    EXPECT_EQ(c.carts()[0]->openAt, test::local(2025, 3, 5, 11));
    c.onDone(cartAt(15));
    EXPECT_EQ(c.carts().size(), 1);

    // Removing the last tab puts a new empty cart in its place, opened at 12 and not at the 11 of
    // the removed one. Completing the last cart also leaves one, so a selected cart is there in
    // both cases.
    c.removeCartTab(0);
    ASSERT_EQ(c.carts().size(), 1);
    EXPECT_TRUE(c.carts()[0]->items.isEmpty());
    EXPECT_EQ(c.carts()[0]->openAt, test::local(2025, 3, 5, 12));
    EXPECT_EQ(c.selectedCart(), c.carts()[0]);
    c.onDone(*c.selectedCart());
    EXPECT_EQ(c.carts().size(), 1);
    EXPECT_EQ(c.selectedCart(), c.carts()[0]);
    settleSaves();
    EXPECT_EQ(cartsOnDisk().size(), 1u);
}

TEST_F(CashierCubitTest, ANewCartLeadsTheTabs) {
    test::await(get<CashierRepository>()->saveCarts({cartAt(9), cartAt(10)}));
    CashierCubit& c = start();
    // Moves the clock on, so that the new cart can be told from the stored ones by its time.
    Clock::fix(test::local(2025, 3, 5, 12, 30));
    c.addCartTab();
    ASSERT_EQ(c.carts().size(), 3);
    EXPECT_EQ(c.carts()[0]->openAt, test::local(2025, 3, 5, 12, 30));
    // The file held 9 then 10, yet 10 now stands second. The tabs read 12:30, 10, 9, so adding a
    // cart doesn't simply put it before the file order.
    EXPECT_EQ(c.carts()[1]->openAt, test::local(2025, 3, 5, 10));
    EXPECT_EQ(c.selectedCart(), c.carts()[0]);
    EXPECT_EQ(c.selectedCart()->discountType, DiscountType::amount);
}

TEST_F(CashierCubitTest, DigitsCollectUntilEnterOrTab) {
    CashierCubit& c = start();
    // Drops the requests made by start(), leaving just those caused by keys.
    recorder.requests.clear();
    for (int d : {1, 2, 3}) EXPECT_TRUE(c.onKeyEvent(CashierKey::digitKey(d)));
    EXPECT_TRUE(recorder.requests.empty());
    EXPECT_TRUE(c.onKeyEvent(CashierKey::of(Kind::enter)));
    EXPECT_TRUE(c.onKeyEvent(CashierKey::digitKey(4)));
    EXPECT_TRUE(c.onKeyEvent(CashierKey::of(Kind::keypadEnter)));
    // Del takes the 4 off "1234" again, so Tab searches "123" a second time. A search leaves the
    // text in place, which is why the 4 was added to "123" and didn't begin a new text.
    EXPECT_TRUE(c.onKeyEvent(CashierKey::of(Kind::del)));
    EXPECT_TRUE(c.onKeyEvent(CashierKey::of(Kind::tab)));
    settleSaves();
    EXPECT_EQ(recorder.searches(), QStringList({"123", "1234", "123"}));
    EXPECT_EQ(c.searchText().text(), "123");
    EXPECT_EQ(c.searchText().cursor(), 3);
    // False tells the caller that the key was not taken. That holds for an unhandled kind and for
    // a digit key outside 0 to 9, such as 12.
    EXPECT_FALSE(c.onKeyEvent(CashierKey::of(Kind::other)));
    EXPECT_FALSE(c.onKeyEvent(CashierKey::digitKey(12)));
}

TEST_F(CashierCubitTest, BackspaceOnAnEmptyTextDoesNothing) {
    CashierCubit& c = start();
    QSignalSpy text(&c.searchText(), &TextController::changed);
    EXPECT_TRUE(c.onKeyEvent(CashierKey::of(Kind::backspace)));
    EXPECT_EQ(text.count(), 0);
    // The cursor stands after the "t", but Backspace removes the last letter and not the one
    // before the cursor: "tea" becomes "te", not "ea", and the cursor goes to the end.
    c.searchText().setValue(QStringLiteral("tea"), 1);
    EXPECT_TRUE(c.onKeyEvent(CashierKey::of(Kind::backspace)));
    EXPECT_EQ(c.searchText().text(), "te");
    EXPECT_EQ(c.searchText().cursor(), 2);
}

TEST_F(CashierCubitTest, KeysAreLoggedByKindOnly) {
    CashierCubit& c = start();
    test::LogCapture log;
    for (QChar ch : QStringLiteral("4006381333931")) c.onKeyEvent(CashierKey::digitKey(ch.digitValue()));
    c.onKeyEvent(CashierKey::of(Kind::enter));
    settleSaves();
    const QString all = log.lines().join(u'\n');
    EXPECT_FALSE(all.contains(QStringLiteral("4006381333931")));
    EXPECT_FALSE(all.contains(QStringLiteral("Key handled: 4")));
    // One entry for each of the 13 digits shows that keys are logged, while the checks above show
    // that neither the whole code nor a single digit can be read from them.
    EXPECT_EQ(log.count(QStringLiteral("CashierCubit: Key handled: digit")), 13);
    EXPECT_EQ(log.count(QStringLiteral("CashierCubit: Key handled: enter")), 1);
}

TEST_F(CashierCubitTest, PagesOfFiftyUntilAShortPage) {
    // 100 products fill exactly two pages of 50, so the second page can't show that it is the
    // last. It takes a third, empty page to turn hasMore() off, which leaves page() at 3.
    manyProducts(100);
    CashierCubit& c = start();
    EXPECT_EQ(c.products().size(), 50);
    EXPECT_TRUE(c.hasMore());
    test::await(c.loadMoreProducts());
    EXPECT_EQ(c.products().size(), 100);
    EXPECT_TRUE(c.hasMore());
    test::await(c.loadMoreProducts());
    EXPECT_EQ(c.products().size(), 100);
    EXPECT_FALSE(c.hasMore());
    EXPECT_EQ(c.page(), 3);
    // Once hasMore() is false, a further call must end without asking the repository again.
    const size_t asked = recorder.requests.size();
    test::await(c.loadMoreProducts());
    EXPECT_EQ(recorder.requests.size(), asked);
    EXPECT_FALSE(c.isLoadingMore());
}

TEST_F(CashierCubitTest, AChangedTextTurnsTheScrollIntoAFreshSearch) {
    manyProducts(60);
    CashierCubit& c = start();
    c.searchText().setText(QStringLiteral("Item 1"));
    test::await(c.loadMoreProducts());
    ASSERT_FALSE(recorder.requests.empty());
    EXPECT_EQ(recorder.requests.back().page, 1);
    EXPECT_EQ(recorder.requests.back().search, "Item 1");
    EXPECT_EQ(c.lastSearch(), "Item 1");
    // "Item 1" matches Item 1 and Item 10 to Item 19, which makes 11. That is short of a page of
    // 50, so hasMore() is false at once.
    EXPECT_EQ(c.products().size(), 11);
    EXPECT_FALSE(c.hasMore());
}

TEST_F(CashierCubitTest, AnOlderSearchAnsweringLastIsDropped) {
    sellable(1, "Tea", "100000001");
    sellable(2, "Coffee", "100000002");
    CashierCubit& c = start();
    recorder.heldSearch = QStringLiteral("Tea");
    c.searchText().setText(QStringLiteral("Tea"));
    auto older = c.searchProducts();
    // The recorder compares the text with heldSearch as each request arrives, so clearing it lets
    // later requests through but doesn't release one already held.
    recorder.heldSearch.reset();
    c.searchText().setText(QStringLiteral("Coffee"));
    test::await(c.searchProducts());
    // Tea answers only now, when Coffee is already on show. Its rows must not replace the newer
    // ones.
    recorder.gate->finish();
    test::await(std::move(older));
    ASSERT_EQ(c.products().size(), 1);
    EXPECT_EQ(c.products()[0].id, 2);
    EXPECT_EQ(c.lastSearch(), "Coffee");
}

TEST_F(CashierCubitTest, CategoriesNarrowAndUnknownIdsFallBackToAll) {
    sellable(1, "Tea", "1", 10, 10, 8, 1, false, 1);
    sellable(2, "Cake", "2", 10, 10, 8, 1, false, 2);
    CashierCubit& c = start();
    c.selectCategory(2);
    ASSERT_TRUE(test::waitUntil([&] { return c.lastCategoryId() == 2; }));
    EXPECT_EQ(c.selectedCategory()->categoryId, 2);
    ASSERT_EQ(c.products().size(), 1);
    EXPECT_EQ(c.products()[0].id, 2);
    // No category has the id 77.
    c.selectCategory(77);
    ASSERT_TRUE(test::waitUntil([&] { return c.lastCategoryId() == -1; }));
    EXPECT_EQ(c.selectedCategory()->categoryId, -1);
    EXPECT_EQ(c.products().size(), 2);
}

TEST_F(CashierCubitTest, APriceTypeReKeysOnlyTheSelectedCart) {
    sellable(1, "Tea", "100000001");
    test::await(config->updateSetting([] {
        LocalSettingModel::Changes ch;
        ch.priceMode = PriceMode::variable;
        return ch;
    }()));
    test::await(get<CashierRepository>()->saveCarts({cartAt(9), cartAt(10)}));
    CashierCubit& c = start();
    c.addVarToCartItem(productOf(1), productOf(1).vars[0], 2);
    c.selectCartTab(1);
    c.addVarToCartItem(productOf(1), productOf(1).vars[0], 1);
    settleSaves();
    QSignalSpy spy(&c, &Cubit::changed);
    c.updateCartPriceType(QStringLiteral("wholesale"));
    EXPECT_TRUE(c.is<CashierProducts>());
    EXPECT_EQ(c.effectivePriceTypeKey(), "wholesale");
    EXPECT_DOUBLE_EQ(c.selectedCart()->getTotal(),
                     productOf(1).vars[0].priceByKey(QStringLiteral("wholesale")).totalPrice);
    // Before tax, cart 0 holds two teas at 10 and this cart one at 8, and 8 < 20 / 2. The strict
    // comparison fails if this cart kept retail (10 < 10) or if cart 0 was re-keyed as well (8 <
    // 16 / 2).
    EXPECT_LT(c.selectedCart()->getTotal(), c.carts()[0]->getTotal() / 2);
    EXPECT_EQ(c.carts()[0]->selectedPriceTypeKey, std::nullopt);
    EXPECT_EQ(c.carts()[0]->items[0].priceTypeKey, "default_price");
    settleSaves();
    const Json file = cartsOnDisk();
    ASSERT_EQ(file.size(), 2u);
    EXPECT_EQ(file[1]["selected_price_type_key"], "wholesale");
    for (const Json& line : Json::parse(file[1]["items"].get<std::string>()))
        EXPECT_EQ(line["price_type_key"], "wholesale");
}

TEST_F(CashierCubitTest, WithoutAnOpenSessionNothingLoads) {
    sellable(1, "Tea", "100000001");
    closeSession(3);
    cashier_test::ToastLog toasts;
    CashierCubit& c = start();
    EXPECT_TRUE(c.is<CashierError>());
    EXPECT_TRUE(c.categories().isEmpty());
    EXPECT_TRUE(c.products().isEmpty());
    // Even the empty cart that a normal start makes is left out here, and no timer runs that could
    // save an empty list.
    EXPECT_TRUE(c.carts().isEmpty());
    EXPECT_FALSE(c.isAutoSaveRunning());
    EXPECT_TRUE(toasts.shown.empty());
}

TEST_F(CashierCubitTest, EveryScreenGetsAControllerOfItsOwn) {
    EXPECT_NE(getIt().get<CashierCubit>(), getIt().get<CashierCubit>());
}

TEST_F(CashierCubitTest, AFailedStartNeverOverwritesTheStoredCarts) {
    test::await(get<CashierRepository>()->saveCarts({cartAt(9), cartAt(10)}));
    const Json stored = cartsOnDisk();
    closeSession(3);
    CashierCubit& c = start();
    ASSERT_TRUE(c.is<CashierError>());
    c.addCartTab();
    c.selectCartTab(0);
    // settleSaves() calls saveCarts() itself, so a direct save after the failed start is covered
    // too, along with those of the two calls above.
    settleSaves();
    EXPECT_EQ(cartsOnDisk(), stored);
}

// Carts too large for their file would be set aside whole at the next start:
// the save is refused with the error toast and the last good file stays.
TEST_F(CashierCubitTest, CartsTooLargeForTheFileShowTheErrorAndKeepTheLastGoodFile) {
    test::await(get<CashierRepository>()->saveCarts({cartAt(9), cartAt(10)}));
    CashierCubit& c = start();
    // Lets the saves of the start end first, so that the copy taken next is a settled file.
    settleSaves();
    const Json stored = cartsOnDisk();
    ASSERT_EQ(stored.size(), 2u);
    cashier_test::ToastLog toasts;
    // The controller's own cart, grown past the cap behind its back.
    CashierCartItem line;
    // The name alone has as many characters as the file may have bytes, so the JSON around it
    // takes the carts past the cap.
    line.product.nameEn = QString(int(CartLocalService::kMaxCartsFileBytes), QLatin1Char('x'));
    c.carts()[0]->items.append(line);

    test::await(c.saveCarts());

    EXPECT_TRUE(toasts.has(ToastKind::error, t.cartsTooLargeToSave));
    EXPECT_EQ(cartsOnDisk(), stored);
}

TEST_F(CashierCubitTest, ASaveEndingAfterCloseAnnouncesNothing) {
    CashierCubit& c = start();
    QSignalSpy spy(&c, &Cubit::changed);
    // The file queue is held, so the save surely ends after the close.
    const auto held = std::make_shared<std::atomic<bool>>(true);
    // The job shares ownership of the flag, so the flag stays valid for as long as the job runs on
    // the queue's side.
    CartLocalService::queueFileWork([held] {
        while (held->load()) QThread::msleep(1);
    });
    auto save = c.saveCarts();
    c.close();
    // Released only after close(), which puts the end of the save behind it. The spy then shows
    // that neither the close nor the late save emits a change.
    held->store(false);
    test::await(std::move(save));
    EXPECT_EQ(spy.count(), 0);
    EXPECT_FALSE(c.isAutoSaveRunning());
}

}  // namespace
