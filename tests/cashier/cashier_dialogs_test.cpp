/*
 * Drives the cashier's widgets with clicks and keys: the variable dialog alone, the price type
 * selector in the cart, and one sale from scan to checkout. The dialog tests start a coroutine
 * through open(), act on the widgets, then wait for `done` before they read `result`. The other
 * tests seed products, price types or stored carts before openCashier(), since the screen loads
 * from them. They compare what the widgets show with the cart the controller holds, as the two may
 * differ on purpose.
 */
#include <QApplication>

#include "app/core/utils/provider.h"
#include "app/core/widgets/buttons/primary_button.h"
#include "app/core/widgets/dialogs/kit_dialogs.h"
#include "app/presentation/common/widgets/invoice_price_type_selector.h"
#include "app/core/widgets/small_elements.h"
#include "helper/text_forms.h"
#include "app/presentation/cashier/dialogs/select_variable_dialog.h"
#include "app/presentation/cashier/widgets/cart_views.h"
#include "app/presentation/cashier/widgets/products_grid_view.h"
#include "cashier_screen_fixture.h"
#include "support/log_capture.h"

namespace cashier_test {
namespace {

// A product of three variables with stocks 8, 2 and 0.
ProductModel threeSizes() {
    ProductModel p;
    p.id = 40;
    p.nameEn = p.nameAr = QStringLiteral("Shirt");
    p.isMultivariate = true;
    const QList<std::pair<const char*, double>> sizes{{"Small", 8}, {"Large", 2}, {"Huge", 0}};
    qint64 id = 40;
    // The id is raised before use, so Small is 41, Large 42 and Huge 43, beside the product's own
    // 40.
    for (const auto& [name, stock] : sizes) {
        ProductVariableModel v;
        v.id = ++id;
        v.productId = 40;
        v.nameEn = v.nameAr = QString::fromLatin1(name);
        v.stockQuantity = Num(stock);
        VariablePriceDetail retail;
        retail.key = QStringLiteral("retail");
        retail.isDefault = true;
        retail.priceWithOutAnyTax = Num(10.0);
        VariablePriceDetail wholesale;
        wholesale.key = QStringLiteral("wholesale");
        // Wholesale costs 6 against 10 for retail, so a shown price tells which key was used.
        wholesale.priceWithOutAnyTax = Num(6.0);
        v.priceDetails = {retail, wholesale};
        p.vars.append(v);
    }
    return p;
}

// Provides a fixed key as a screen's controller would.
struct FixedKey : PriceTypeKeyProvider {
    QString key;
    explicit FixedKey(QString k) : key(std::move(k)) {}
    QString effectivePriceTypeKey() const override { return key; }
};

// Runs the dialog as a caller would and keeps its outcome: `done` says that it has ended, and
// `result` stays empty when it was closed without a choice.
class VariableChoiceTest : public CashierScreenTest {
protected:
    // Opens the choice over a plain page and gives back the dialog.
    SelectVariableDialog* open(ProductModel product, std::optional<QString> key = std::nullopt,
                               bool counter = true) {
        // A test may open the dialog twice, so an earlier outcome must not pass for the new one.
        result.reset();
        done = false;
        // Takes all it needs as parameters and captures nothing. Parameters are copied into the
        // coroutine's frame and last while the dialog is open, whereas captures would live in the
        // lambda object and die with it.
        auto run = [](VariableChoiceTest* self, QPointer<QWidget> ctx, ProductModel p,
                      std::optional<QString> k, bool c) -> QCoro::Task<> {
            self->result = co_await SelectVariableDialog::show(ctx, p, k, c);
            self->done = true;
        };
        // Held in a member so that the callable outlives this method, which returns while the
        // dialog is still waiting.
        runner = run;
        detach(runner(this, page, std::move(product), std::move(key), counter), QStringLiteral("test"));
        settle();
        QWidget* panel = root->dialogs()->topPanel();
        if (!panel) return nullptr;
        // The top panel may be the dialog itself or a widget around it, so both are tried. Null
        // means that no dialog opened, which the tests assert against before use.
        if (auto* d = qobject_cast<SelectVariableDialog*>(panel)) return d;
        return panel->findChild<SelectVariableDialog*>();
    }
    void SetUp() override {
        // The base goes first because the page is made as a child of `root`.
        CashierScreenTest::SetUp();
        page = new QWidget(root);
        page->setGeometry(root->rect());
    }
    QPointer<QWidget> page;
    std::optional<VariableChoice> result;
    bool done = false;
    std::function<QCoro::Task<>(VariableChoiceTest*, QPointer<QWidget>, ProductModel,
                                std::optional<QString>, bool)>
        runner;
};

TEST_F(VariableChoiceTest, TheFirstVariableAndOneAreTheStart) {
    auto* d = open(threeSizes(), QStringLiteral("retail"));
    ASSERT_TRUE(d);
    EXPECT_TRUE(d->chips()[0]->isSelected());
    // Capture begins before the click, since the choice is logged on saving.
    test::LogCapture log;
    click(d->saveButton());
    ASSERT_TRUE(test::waitUntil([&] { return done; }));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->first.id, 41);
    EXPECT_EQ(result->second, 1);
    EXPECT_TRUE(log.has("SelectVariableDialog: Selected variable: Small, Id: 41"));
}

TEST_F(VariableChoiceTest, TheCounterKeepsWithinTheChosenStockOnlyWhenRaised) {
    auto* d = open(threeSizes(), QStringLiteral("retail"));
    ASSERT_TRUE(d);
    // Huge has a stock of 0, so raising the count from 1 is refused with a warning and it stays at
    // 1. Choosing Huge is allowed all the same.
    click(d->chips()[2]);
    click(d->counter()->plusButton());
    EXPECT_TRUE(toasted(ToastKind::warning, "Quantity cannot be greater than 0"));
    click(d->chips()[0]);
    // Four raises within Small's stock of 8 take the count from 1 to 5.
    for (int i = 0; i < 4; ++i) click(d->counter()->plusButton());
    // Large has a stock of 2, but the change of variable neither lowers the 5 nor blocks the save.
    // The stock limit acts on a raise, not on a switch.
    click(d->chips()[1]);
    EXPECT_TRUE(d->chips()[1]->isSelected());
    click(d->saveButton());
    ASSERT_TRUE(test::waitUntil([&] { return done; }));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->first.id, 42);
    EXPECT_EQ(result->second, 5);
}

TEST_F(VariableChoiceTest, WithoutTheCounterTheQuantityIsOneAndClosingGivesNothing) {
    auto* d = open(threeSizes(), QStringLiteral("retail"), false);
    ASSERT_TRUE(d);
    EXPECT_FALSE(d->counter());
    click(d->saveButton());
    ASSERT_TRUE(test::waitUntil([&] { return done; }));
    EXPECT_EQ(result->second, 1);

    // The second run ends without a choice: `done` turns true while `result` stays empty, and
    // open() had cleared the value left by the first run.
    ASSERT_TRUE(open(threeSizes(), QStringLiteral("retail")));
    root->dialogs()->closeTop();
    ASSERT_TRUE(test::waitUntil([&] { return done; }));
    EXPECT_FALSE(result);
}

TEST_F(VariableChoiceTest, TheKeyComesFromTheCallerTheControllerTheDeviceOrTheDefault) {
    // Walks the order of precedence by adding one source at a time. The caller's key wins and is
    // taken as it is, even "x", which no price type has; with no source at all the answer is
    // "default_price".
    EXPECT_EQ(SelectVariableDialog::resolvePriceTypeKey(page, QStringLiteral("x")), "x");
    EXPECT_EQ(SelectVariableDialog::resolvePriceTypeKey(page), "default_price");
    LocalSettingModel::Changes device;
    device.selectedPriceTypeKey = QStringLiteral("retail");
    test::await(config->updateSetting(device));
    EXPECT_EQ(SelectVariableDialog::resolvePriceTypeKey(page), "retail");
    // The device setting still says retail, so wholesale here shows that a provider on the page
    // outranks it.
    provide<PriceTypeKeyProvider>(page, std::make_shared<FixedKey>(QStringLiteral("wholesale")));
    EXPECT_EQ(SelectVariableDialog::resolvePriceTypeKey(page), "wholesale");

    // The chips show the prices of the key in force.
    auto* d = open(threeSizes());
    // open() passed no key this time, so the dialog has to find the provider's wholesale key
    // through its page.
    ASSERT_TRUE(d);
    const auto* price = d->chips()[0]->findChild<PriceWithMoneyLogo*>();
    ASSERT_TRUE(price);
    EXPECT_EQ(price->amountLabel()->text(),
              toPrice(threeSizes().vars[0].priceByKey(QStringLiteral("wholesale")).totalPrice));
}

class PriceTypeSelectorTest : public CashierScreenTest {
protected:
    void SetUp() override {
        CashierScreenTest::SetUp();
        test::await(db->insert(QStringLiteral("tenant_price_types"),
                               Json{{"id", 1}, {"name_ar", "تجزئة"}, {"name_en", "Retail"}, {"key", "retail"},
                                    {"is_default", 1}}));
        test::await(db->insert(QStringLiteral("tenant_price_types"),
                               Json{{"id", 2}, {"name_ar", "جملة"}, {"name_en", "Wholesale"}, {"key", "wholesale"},
                                    {"is_default", 0}}));
        sellable(1, "Tea", "100000001");
    }
    // Searches the desktop cart's children on each call and gives null when there is no selector
    // among them.
    CartInvoicePriceTypeSelector* selector() const {
        return screen->desktopCart()->findChild<CartInvoicePriceTypeSelector*>();
    }
};

TEST_F(PriceTypeSelectorTest, ItAppearsInVariableModeAndFollowsTheSelectedCart) {
    CashierCartModel stale = cartAt(9);
    // No seeded price type has the key "gone", as happens when a stored cart outlives its type.
    stale.selectedPriceTypeKey = QStringLiteral("gone");
    CashierCartModel wholesale = cartAt(10);
    wholesale.selectedPriceTypeKey = QStringLiteral("wholesale");
    test::await(get<CashierRepository>()->saveCarts({stale, wholesale}));
    ASSERT_TRUE(openCashier());
    ASSERT_TRUE(selector());
    // Outside variable mode the selector exists but is hidden, so finding it proves nothing about
    // its being shown.
    EXPECT_FALSE(selector()->isVisible());

    LocalSettingModel::Changes mode;
    mode.priceMode = PriceMode::variable;
    test::await(config->updateSetting(mode));
    c().selectCartTab(0);
    // The price types load after the selector appears or beside it, so both conditions are awaited
    // before the selection is read.
    ASSERT_TRUE(test::waitUntil([&] { return selector()->isVisible() && selector()->selector()->loaded(); }));
    ASSERT_TRUE(selector()->selector()->selected());
    EXPECT_EQ(selector()->selector()->selected()->key, "retail");
    // The selector falls back to the default type for display only; the cart keeps its unknown
    // key.
    EXPECT_EQ(c().selectedCart()->selectedPriceTypeKey, "gone");

    c().selectCartTab(1);
    settle();
    ASSERT_TRUE(selector()->selector()->selected());
    EXPECT_EQ(selector()->selector()->selected()->key, "wholesale");

    const auto found = InvoicePriceTypeSelector::search(selector()->selector()->priceTypes(), QStringLiteral("WHOLE"));
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0].key, "wholesale");
    // "WHOLE" above shows that case is ignored. "tai" sits inside "Retail", so a match may begin
    // anywhere in the name.
    EXPECT_EQ(InvoicePriceTypeSelector::search(selector()->selector()->priceTypes(), QStringLiteral("tai")).size(), 1);
}

// The road of a sale through the real widgets: a scan, a tile, a variable
// choice, a counter and Continue.
class CashierMainPath : public CashierScreenTest {};

TEST_F(CashierMainPath, AScanATileAVariableAndContinue) {
    sellable(1, "Tea", "100000001", 10, 5);
    // Two variables, 7001 and 7002, with a stock of 8 each, make this the product that needs the
    // dialog.
    sellable(7, "Shirt", "700000007", 8, 25, 20, 2, true);
    ASSERT_TRUE(openCashier());
    keys(QStringLiteral("100000001"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(waitForSearch(QStringLiteral("100000001")));
    settle();
    ProductsGridView* grid = screen->desktopGrid();
    ASSERT_EQ(grid->model()->rowCount(), 1);
    // Tiles are rows of a view and not widgets, so the click goes to the viewport at the place of
    // the row's add button. Tea isn't multivariate and lands in the cart without a dialog.
    click(grid->viewport(), grid->addButtonRect(0).center());
    ASSERT_EQ(c().selectedCart()->items.size(), 1);

    // Back to every product by clearing the search with Backspace.
    for (int i = 0; i < 9; ++i) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
    // The nine Backspaces match the nine digits scanned, so this Return searches an empty text and
    // both products are listed again.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(waitForSearch(QString()));
    settle();
    ASSERT_EQ(grid->model()->rowCount(), 2);
    click(grid->viewport(), grid->addButtonRect(1).center());
    QWidget* panel = root->dialogs()->topPanel();
    ASSERT_TRUE(panel);
    auto* choice = panel->findChild<SelectVariableDialog*>();
    if (!choice) choice = qobject_cast<SelectVariableDialog*>(panel);
    ASSERT_TRUE(choice);
    click(choice->chips()[1]);
    // The count starts at 1, so one raise gives the 2 expected in the cart for the second
    // variable, 7002.
    click(choice->counter()->plusButton());
    click(choice->saveButton());
    ASSERT_TRUE(test::waitUntil([&] { return c().selectedCart()->items.size() == 2; }));
    settle();
    EXPECT_EQ(c().selectedCart()->items[1].varId, 7002);
    EXPECT_EQ(c().selectedCart()->items[1].quantity, 2);

    ASSERT_EQ(screen->desktopCart()->linesView()->count(), 2);
    clickLine(screen->desktopCart(), 0, CartLinePart::plus);
    EXPECT_EQ(c().selectedCart()->items[0].quantity, 2);

    click(screen->desktopCart()->continueButton());
    ASSERT_TRUE(test::waitUntil([&] { return checkout.opened == 1; }));
    ASSERT_TRUE(checkout.cart);
    // Compares addresses: checkout receives the selected cart itself and not a copy, so both sides
    // see the same lines.
    EXPECT_EQ(checkout.cart.get(), c().selectedCart().get());
    ASSERT_EQ(checkout.cart->items.size(), 2);
    EXPECT_EQ(checkout.cart->items[0].quantity, 2);
    EXPECT_EQ(checkout.cart->items[1].quantity, 2);
}

}  // namespace
}  // namespace cashier_test
