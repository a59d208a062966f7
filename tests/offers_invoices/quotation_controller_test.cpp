/*
 * Tests the draft of a quotation from its first number to its stored row. Most tests take a draft
 * from the fixture, change it through the cubit as the form would, and then check three places:
 * the cubit's own figures, the toasts shown and, after a save, the database. Input that breaks a
 * rule must leave the draft as it was and show one warning. Saving runs asynchronously, so its
 * tests also check the busy flag and what a second save does meanwhile.
 */
#include <QProcess>
#include <functional>

#include "app/core/utils/text_controller.h"
#include "app/models/local_setting_model.h"
#include "offers_fixture.h"
#include "support/test_gate.h"
#include "support/worker_hold.h"

namespace offerstest {
namespace {

// ---- Number -------------------------------------------------------------------------

struct NumberCase {
    // Numbers already in the database before the draft is made.
    QStringList stored;
    const char* next;
};

class QuotationNumberTest : public OffersTest, public ::testing::WithParamInterface<NumberCase> {};

TEST_P(QuotationNumberTest, FollowsTheLargestSerialOfTheYear) {
    // The rows must be stored before initialized() runs, because the draft takes its number during
    // initialize.
    for (const QString& number : GetParam().stored) storeNumber(number);
    auto cubit = initialized();
    EXPECT_EQ(cubit->invoiceNumber, GetParam().next);
}

// The largest serial plus one is padded to at least three digits: 7 gives "008", while 999 grows
// to "1000" and is not cut. An ending that is no number, such as "abc", is skipped and does not
// stop the count.
INSTANTIATE_TEST_SUITE_P(
    Serials, QuotationNumberTest,
    ::testing::Values(NumberCase{{}, "QUO-2025-001"},
                      NumberCase{{"QUO-2025-007", "QUO-2025-abc"}, "QUO-2025-008"},
                      NumberCase{{"QUO-2025-999"}, "QUO-2025-1000"},
                      // Another year's serials and a lower-case look-alike count nothing.
                      NumberCase{{"QUO-2024-050", "quo-2025-040"}, "QUO-2025-001"}));

TEST_F(OffersTest, InitializeFillsTheDraftOnceAndKeepsTheNumberWhenTheYearChanges) {
    auto cubit = newCubit();
    // Before initialize the number is empty; branch, payment method and number are all filled by
    // that one call.
    EXPECT_TRUE(cubit->is<OffersInvoiceInitialState>());
    EXPECT_TRUE(cubit->invoiceNumber.isEmpty());
    test::await(cubit->initialize());
    EXPECT_TRUE(cubit->is<OffersInvoiceUpdatedState>());
    ASSERT_EQ(cubit->branches.size(), 2);
    EXPECT_EQ(cubit->selectedBranch->name, "Main");
    ASSERT_EQ(cubit->paymentMethods.size(), 3);
    EXPECT_EQ(cubit->selectedPaymentMethod->id, 1);
    EXPECT_EQ(cubit->invoiceNumber, "QUO-2025-001");

    // Moves the release date into another year. The number is given once, so neither the new date
    // nor a later change of the draft may turn it into a 2026 number.
    cubit->releaseDate = test::local(2026, 1, 2, 9);
    cubit->addProduct(tea());
    EXPECT_EQ(cubit->invoiceNumber, "QUO-2025-001");
}

// ---- Amounts ---------------------------------------------------------------------------

TEST_F(OffersTest, TheDiscountCoversOneUnitAndNotTheQuantity) {
    auto cubit = initialized();
    cubit->addProduct(tea());
    cubit->updateItemQuantity(0, Num(3));
    cubit->updateItemDiscount(0, 10);
    // Worked through: the subtotal is 3 x 100 = 300, the discount is 10 % of one unit = 10, and
    // the tax is 3 x 15 = 45, not lowered by the discount. The total is 300 - 10 + 45 = 335.
    EXPECT_EQ(cubit->getTotalSubtotal(), Num(300));
    EXPECT_EQ(cubit->totalDiscount(), Num(10));
    EXPECT_EQ(cubit->totalTaxAmount(), Num(45));
    EXPECT_EQ(cubit->totalAmount(), Num(335));

    // A quantity of 0 is accepted. Subtotal and tax become 0 while the discount of one unit stays,
    // so the line falls to -10.
    cubit->updateItemQuantity(0, Num(0));
    EXPECT_EQ(cubit->items[0].total(), Num(-10));
    EXPECT_EQ(cubit->totalAmount(), Num(-10));
}

TEST_F(OffersTest, DiscountsOutsideZeroToOneHundredAreRefusedWithAWarning) {
    auto cubit = initialized();
    cubit->addProduct(tea());
    const QString warning = QStringLiteral("warning: A discount must be between 0 and 100 %");
    // The cases share one line and run in order, so the kept value of a refused entry is the one
    // the last accepted case left: -5 and 250 both keep 12.5. The bounds 0 and 100 themselves are
    // accepted.
    const struct {
        double given;
        double kept;
        bool warned;
    } cases[] = {{100, 100, false}, {100.5, 100, true}, {12.5, 12.5, false},
                 {-5, 12.5, true},  {250, 12.5, true},  {0, 0, false}};
    for (const auto& c : cases) {
        toasts.clear();
        cubit->updateItemDiscount(0, c.given);
        EXPECT_EQ(cubit->items[0].discountPercentage, Num(c.kept)) << c.given;
        EXPECT_EQ(toasts.contains(warning), c.warned) << c.given;
    }
    toasts.clear();
    // A row that doesn't exist is ignored without a toast, even though the discount itself would
    // be valid.
    cubit->updateItemDiscount(7, 10);
    EXPECT_TRUE(toasts.isEmpty()) << toasts.join(", ").toStdString();
}

TEST_F(OffersTest, ATypedUnitPriceOutlivesAChangeOfPriceType) {
    auto cubit = initialized();
    cubit->addProduct(tea());
    EXPECT_EQ(cubit->items[0].price().priceWithOutTax, 100);
    // Typing a price also changes the line's key to "custom_price"; the tax is then worked out on
    // the typed price: 50 + 7.50 = 57.50.
    cubit->updateProductUnitPrice(0, Num(50));
    EXPECT_EQ(cubit->items[0].priceTypeKey, "custom_price");
    EXPECT_EQ(cubit->items[0].price().priceWithOutTax, 50);
    EXPECT_EQ(cubit->items[0].price().totalPrice, 57.5);

    // The new type reaches the line's key, but the price stays at the typed 50 and does not become
    // the 80 that Tea costs under "vip".
    cubit->updateInvoicePriceType(QStringLiteral("vip"));
    EXPECT_EQ(cubit->items[0].priceTypeKey, "vip");
    EXPECT_EQ(cubit->items[0].price().priceWithOutTax, 50);
    // A line added after the change is priced under the invoice's key once
    // the device lets the cashier choose it.
    LocalSettingModel::Changes c;
    c.priceMode = PriceMode::variable;
    // The setting must be stored before the coffee is added, since the line takes its key when it
    // is created. Small then costs its "vip" price of 80.
    test::await(config->updateSetting(c));
    cubit->addProductWithVariable(coffee(), coffee().vars[0]);
    EXPECT_EQ(cubit->items[1].priceTypeKey, "vip");
    EXPECT_EQ(cubit->items[1].price().priceWithOutTax, 80);
}

// One combination of device mode, device key and invoice key, with the key that must win. An
// absent key is never set, which differs from setting an empty one.
struct KeyCase {
    PriceMode mode;
    std::optional<QString> settingsKey;
    std::optional<QString> invoiceKey;
    const char* effective;
};

class EffectiveKeyTest : public OffersTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(EffectiveKeyTest, FollowsThePriceMode) {
    const KeyCase& k = GetParam();
    LocalSettingModel::Changes c;
    c.priceMode = k.mode;
    if (k.settingsKey) c.selectedPriceTypeKey = *k.settingsKey;
    test::await(config->updateSetting(c));
    // The cubit is not initialized: the effective key depends only on the settings and the key
    // chosen for the invoice.
    auto cubit = newCubit();
    if (k.invoiceKey) cubit->updateInvoicePriceType(*k.invoiceKey);
    EXPECT_EQ(cubit->effectivePriceTypeKey(), k.effective);
}

// In variable mode the invoice's key wins, then the device's, then "default_price". In fixed mode
// the invoice's key is ignored, so "vip" loses even when the device has no key of its own.
INSTANTIATE_TEST_SUITE_P(
    Modes, EffectiveKeyTest,
    ::testing::Values(KeyCase{PriceMode::variable, "wholesale", "vip", "vip"},
                      KeyCase{PriceMode::variable, "wholesale", std::nullopt, "wholesale"},
                      KeyCase{PriceMode::variable, std::nullopt, std::nullopt, "default_price"},
                      KeyCase{PriceMode::fixed, "wholesale", "vip", "wholesale"},
                      KeyCase{PriceMode::fixed, std::nullopt, "vip", "default_price"}));

// ---- Lines -----------------------------------------------------------------------------------

TEST_F(OffersTest, LinesAreOnePerProductOrPerChosenVariable) {
    auto cubit = initialized();
    cubit->addProduct(tea());
    // The quantity is raised to 4 so that the second addition shows what it does: the line is
    // neither doubled nor counted up to 5.
    cubit->updateItemQuantity(0, Num(4));
    cubit->addProduct(tea());
    ASSERT_EQ(cubit->items.size(), 1);
    EXPECT_EQ(cubit->items[0].quantity, Num(4));

    // Two variables of one product make two lines, while choosing the first again adds nothing.
    // The toast check below shows that repeats are dropped silently.
    cubit->addProductWithVariable(coffee(), coffee().vars[0]);
    cubit->addProductWithVariable(coffee(), coffee().vars[1]);
    cubit->addProductWithVariable(coffee(), coffee().vars[0]);
    ASSERT_EQ(cubit->items.size(), 3);
    EXPECT_EQ(cubit->items[1].variable.id, 2001);
    EXPECT_EQ(cubit->items[2].variable.id, 2002);
    EXPECT_EQ(cubit->items[2].name(), "Coffee \nSKU-2");
    EXPECT_EQ(cubit->items[0].name(), "Tea - Tea \nSKU-1");

    EXPECT_TRUE(toasts.isEmpty());
    // A product without variables has nothing to price, so it is refused with a warning and the
    // lines stay as they are.
    cubit->addProduct(offerstest::product(9, QStringLiteral("Empty"), {}));
    EXPECT_EQ(cubit->items.size(), 3);
    EXPECT_EQ(takeToasts(), QStringList{"warning: " + t.productHasNoVariables});

    // Index 1 is the Small coffee, so Large moves up into its place. Index 5 is past the end and
    // must leave the lines untouched.
    cubit->removeProduct(1);
    cubit->removeProduct(5);
    ASSERT_EQ(cubit->items.size(), 2);
    EXPECT_EQ(cubit->items[1].variable.id, 2002);
}

TEST_F(OffersTest, ChoosingTheSelectedBranchAgainChangesNothing) {
    auto cubit = initialized();
    cubit->addProduct(tea());
    int emitted = 0;
    // Connected after the draft is set up, so the counter sees only what the branch calls emit.
    QObject::connect(cubit.get(), &Cubit::changed, [&emitted] { ++emitted; });
    // The same branch is passed with the flag that clears the lines, yet the line must survive:
    // the comparison with the current branch comes before any clearing.
    cubit->updateSelectedBranch(cubit->branches[0], true);
    EXPECT_EQ(emitted, 0);
    EXPECT_EQ(cubit->items.size(), 1);
    cubit->updateSelectedBranch(cubit->branches[1], true);
    EXPECT_EQ(cubit->selectedBranch->name, "North");
    EXPECT_TRUE(cubit->items.isEmpty());
}

// ---- Validation --------------------------------------------------------------------------------

TEST_F(OffersTest, AnEmptyDraftReportsOnlyTheMissingBranch) {
    // Without initialize there is no branch, no line and no customer. The single toast shows that
    // validation stops at its first failure, and that the branch is checked first.
    auto cubit = newCubit();
    EXPECT_FALSE(cubit->validateInvoiceData());
    EXPECT_EQ(takeToasts(), QStringList{"warning: " + t.pleaseSelectBranch});
}

struct DateCase {
    qint64 releaseOffset;  // seconds from now
    qint64 expiryOffset;   // seconds from the release date
    const char* failure;   // empty: passes
};

class ReleaseDateTest : public OffersTest, public ::testing::WithParamInterface<DateCase> {};

TEST_P(ReleaseDateTest, DatesAreComparedToTheSecond) {
    auto cubit = validDraft();
    // Drops the toasts from building the draft, so the list holds only what validation says.
    takeToasts();
    cubit->releaseDate = Clock::now().addSecs(GetParam().releaseOffset);
    // The expiry is counted from the release date and not from now, so each case can break one
    // rule without touching the other.
    cubit->expiryDate = cubit->releaseDate.addSecs(GetParam().expiryOffset);
    const QString failure = QString::fromLatin1(GetParam().failure);
    EXPECT_EQ(cubit->validateInvoiceData(), failure.isEmpty());
    if (failure == "release")
        EXPECT_EQ(takeToasts(), QStringList{"warning: " + t.pleaseSelectValidReleaseDate});
    else if (failure == "expiry")
        EXPECT_EQ(takeToasts(), QStringList{"warning: " + t.pleaseSelectAValidExpiryDate});
    else
        EXPECT_TRUE(takeToasts().isEmpty());
}

// A release date may lie exactly one day back (86400 seconds), and one second more is refused. An
// expiry equal to the release passes, while one second earlier fails.
INSTANTIATE_TEST_SUITE_P(Bounds, ReleaseDateTest,
                         ::testing::Values(DateCase{-86400, 0, ""}, DateCase{-86401, 0, "release"},
                                           DateCase{0, -1, "expiry"}, DateCase{3600, 86400, ""}));

TEST_F(OffersTest, ChecksRunInOrderOneMessageAtATime) {
    auto cubit = initialized();
    // Each call expects exactly one toast, so a draft with several gaps must name only the first.
    // Repairing that gap brings up the next check.
    const auto failsWith = [&](const QString& message) {
        takeToasts();
        EXPECT_FALSE(cubit->validateInvoiceData());
        EXPECT_EQ(takeToasts(), QStringList{"warning: " + message});
    };
    failsWith(t.pleaseAddAtLeastOneProduct);
    cubit->addProduct(tea());
    failsWith(t.pleaseSelectCustomer);
    // Customer 2 has no phone number, which must not count as a missing customer.
    cubit->selectedCustomer = customer(2);
    // The number is kept aside and put back, because the later checks are reached only with a
    // valid one.
    const QString number = cubit->invoiceNumber;
    cubit->invoiceNumber.clear();
    failsWith(t.invalidInvoiceNumber);
    cubit->invoiceNumber = number;
    failsWith(t.selectDelegate);
    cubit->updateSelectedDelegate(delegate(2));
    // initialize had already chosen a payment method, so it is removed here to reach the last
    // check.
    cubit->selectedPaymentMethod.reset();
    failsWith(t.pleaseSelectPaymentMethod);
    cubit->setSelectedPaymentMethod(cubit->paymentMethods[1]);
    EXPECT_TRUE(cubit->validateInvoiceData());
}

// ---- Save
// --------------------------------------------------------------------------------------------

TEST_F(OffersTest, ASavedQuotationComesBackWithItsIdAndCode) {
    auto cubit = validDraft();
    cubit->updateItemQuantity(0, Num(3));
    cubit->updateItemDiscount(0, 10);
    cubit->notes = QStringLiteral("valid for the hotel");
    takeToasts();
    EXPECT_TRUE(test::await(cubit->saveInvoice()));
    EXPECT_EQ(takeToasts(), QStringList{"success: " + t.offerInvoiceAddedSuccessfully});
    // savedInvoice is filled only by a successful save; the code in it is a separate value from
    // the draft's own number "QUO-2025-001".
    ASSERT_TRUE(cubit->savedInvoice());
    EXPECT_EQ(cubit->savedInvoice()->id, 1);
    EXPECT_EQ(cubit->savedInvoice()->code, "QT-7-1");
    EXPECT_EQ(cubit->savedInvoice()->quotationCode(), "QT-7-1");
    // The draft stays as it was; the screen leaves on its own.
    EXPECT_EQ(cubit->items.size(), 1);
    EXPECT_FALSE(cubit->isSaving());

    // Reads the row directly from the table and not through the repository, so a mistake shared by
    // its writing and reading can't hide.
    const Rows stored = rows(QStringLiteral(
        "SELECT invoiceNumber, code, totalAmount, totalDiscount, finalAmount, totalTaxAmount, "
        "invoiceNotes FROM offers_invoices"));
    ASSERT_EQ(stored.size(), 1u);
    // Both totals are after discount and tax: 300 - 10 + 45 = 335.
    EXPECT_EQ(stored[0]["totalAmount"].get<double>(), 335);
    EXPECT_EQ(stored[0]["finalAmount"].get<double>(), 335);
    EXPECT_EQ(stored[0]["totalDiscount"].get<double>(), 10);
    EXPECT_EQ(stored[0]["totalTaxAmount"].get<double>(), 45);

    // The file as another program reads it.
    QProcess sqlite;
    // Needs the sqlite3 command on the path. A separate process sees only what has been committed
    // to the file, not what this connection still holds. The tool joins the two columns with "|".
    sqlite.start(QStringLiteral("sqlite3"),
                 {dir.file(QStringLiteral("app_database.db")),
                  QStringLiteral("SELECT invoiceNumber, code FROM offers_invoices")});
    // Fails if the program can't be started or takes longer than 20 seconds.
    ASSERT_TRUE(sqlite.waitForFinished(20000));
    EXPECT_EQ(QString::fromUtf8(sqlite.readAllStandardOutput()).trimmed(), "QUO-2025-001|QT-7-1");

    // The next draft continues the serial.
    EXPECT_EQ(initialized()->invoiceNumber, "QUO-2025-002");
}

// A negative quantity or price and a line past 15 digits in cents are refused
// where they are typed; a quotation whose total is below 0 (a discount on a
// quantity of 0) is not saved.
TEST_F(OffersTest, LineEntriesKeepTheFigureRulesAndANegativeTotalIsNotSaved) {
    auto cubit = validDraft();
    // Each entry runs on the same line, one after the other. None may change it, so the quantity
    // of 1 and the first total hold for all of them.
    const struct {
        const char* what;
        std::function<void()> enter;
        const char* toast;
    } entries[] = {
        {"quantity -1", [&] { cubit->updateItemQuantity(0, Num(-1)); },
         "warning: A quantity cannot be below 0"},
        {"price -5", [&] { cubit->updateProductUnitPrice(0, Num(-5)); },
         "warning: A price cannot be below 0"},
        {"quantity of 15 nines",
         [&] { cubit->updateItemQuantity(0, Num(qint64{999999999999999})); },
         "warning: A number can have at most 15 digits"},
    };
    const Num total = cubit->totalAmount();
    for (const auto& entry : entries) {
        SCOPED_TRACE(entry.what);
        takeToasts();
        entry.enter();
        EXPECT_EQ(cubit->items[0].quantity, Num(1));
        EXPECT_EQ(cubit->totalAmount(), total);
        EXPECT_EQ(takeToasts(), QStringList{entry.toast});
    }
    // Each of these entries is valid alone, so the negative total can't be caught while typing and
    // is refused by the save, before a row is written.
    cubit->updateItemDiscount(0, 10);
    cubit->updateItemQuantity(0, Num(0));
    ASSERT_EQ(cubit->totalAmount(), Num(-10));
    takeToasts();
    EXPECT_FALSE(test::await(cubit->saveInvoice()));
    EXPECT_EQ(takeToasts(), QStringList{"warning: A document's total cannot be below 0"});
    EXPECT_EQ(count(QStringLiteral("offers_invoices")), 0);
}

TEST_F(OffersTest, AFailedSaveKeepsTheDraftAndStoresNothing) {
    auto cubit = validDraft();
    // Cleared only after the draft is complete, so validation still passes and the failure comes
    // from storing. That is why the toast is an error and not a warning.
    setDeviceId(QString());
    takeToasts();
    // Records the busy flag at every change signal. Exactly two are expected: one when the save
    // begins and one when it has ended.
    QList<bool> busyAtEachState;
    QObject::connect(cubit.get(), &Cubit::changed, [&] { busyAtEachState << cubit->isSaving(); });
    test::LogCapture log;
    EXPECT_FALSE(test::await(cubit->saveInvoice()));
    // The screens redraw on the last state: it must find the save over.
    EXPECT_EQ(busyAtEachState, (QList<bool>{true, false}));
    EXPECT_EQ(takeToasts(), QStringList{"error: Failed to save offer invoice"});
    EXPECT_TRUE(log.has("OffersInvoiceCubit.saveInvoice: Failed to save offers invoice: "))
        << log.lines().join("\n").toStdString();
    EXPECT_EQ(count(QStringLiteral("offers_invoices")), 0);
    EXPECT_EQ(cubit->items.size(), 1);
    // With no saved invoice and the lines still present, the user can try again with the same
    // draft.
    EXPECT_FALSE(cubit->savedInvoice());
    EXPECT_FALSE(cubit->isSaving());
}

TEST_F(OffersTest, ASecondSaveWhileTheFirstRunsIsRefused) {
    auto cubit = validDraft();
    takeToasts();
    // Holds the database worker so that the first save can't finish. Without it the first might be
    // done before the second starts, and the refusal would never be met.
    test::WorkerHold hold(*db);
    auto first = cubit->saveInvoice();
    EXPECT_TRUE(cubit->isSaving());
    // This call must answer while the worker is still held, so the refusal can't depend on any
    // database work.
    EXPECT_FALSE(test::await(cubit->saveInvoice()));
    EXPECT_EQ(takeToasts(), QStringList{"warning: " + t.main.pleaseWaitForProcessing});
    hold.release();
    // The first save was not disturbed by the refused one: it succeeds and is the only row so far.
    EXPECT_TRUE(test::await(std::move(first)));
    EXPECT_EQ(count(QStringLiteral("offers_invoices")), 1);
    // Once it is done a new save may start again.
    EXPECT_TRUE(test::await(cubit->saveInvoice()));
    EXPECT_EQ(count(QStringLiteral("offers_invoices")), 2);
}

TEST_F(OffersTest, SearchesAnswerTheFormFields) {
    storeProducts();
    auto cubit = initialized();
    // The digits match Ali Hassan's phone. Mona has none stored and must not appear.
    const QList<ClientModel> clients = test::await(cubit->searchCustomers(QStringLiteral("050")));
    ASSERT_EQ(clients.size(), 1);
    EXPECT_EQ(clients[0].name, "Ali Hassan");
    // An empty search text lists all delegates.
    EXPECT_EQ(test::await(cubit->searchDelegates(QString())).size(), 2);
    const QList<ProductModel> found = test::await(cubit->searchProducts(QStringLiteral("Cof")));
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0].vars.size(), 2);
    // Products are searched in the selected branch only.
    cubit->updateSelectedBranch(cubit->branches[1]);
    EXPECT_TRUE(test::await(cubit->searchProducts(QStringLiteral("Cof"))).isEmpty());

    ClientModel added;
    added.id = -1;
    added.name = QStringLiteral("Walk-in Hotel");
    added.phone = QStringLiteral("0590000000");
    // The call gives nothing to wait on here, so the search below is repeated until the new
    // customer appears or the wait runs out.
    cubit->addCustomer(added);
    // Stored, and not chosen for the draft.
    EXPECT_TRUE(test::waitUntil(
        [&] { return !test::await(cubit->searchCustomers(QStringLiteral("Walk-in"))).isEmpty(); }));
    EXPECT_FALSE(cubit->selectedCustomer);
}

// What the branch list's pick does with the draft: with lines, a change
// only asks first and a confirmation drops them; the phone's list falls back
// on the first branch for an id it does not know.
TEST_F(OffersTest, ChoosingABranchById) {
    // selected is the branch expected after the call, which for needsConfirmation is still the old
    // one.
    struct Case {
        const char* name;
        bool lines;
        int pick;  // index into the branches; -1 is an unknown id
        bool firstWhenUnknown;
        BranchChange result;
        const char* selected;
    };
    for (const Case& k : {Case{"empty, another", false, 1, false, BranchChange::changed, "North"},
                          Case{"empty, the same", false, 0, false, BranchChange::none, "Main"},
                          Case{"lines, another", true, 1, false,
                               BranchChange::needsConfirmation, "Main"},
                          Case{"lines, the same", true, 0, false, BranchChange::none, "Main"},
                          Case{"unknown", false, -1, false, BranchChange::none, "Main"},
                          Case{"unknown on the phone, from another", false, -1, true,
                               BranchChange::changed, "Main"}}) {
        SCOPED_TRACE(k.name);
        auto cubit = initialized();
        // Starts from North, so that falling back on the first branch is a real change and can be
        // told apart from doing nothing.
        if (k.firstWhenUnknown) cubit->updateSelectedBranch(cubit->branches[1]);
        if (k.lines) cubit->addProduct(tea());
        // 999 belongs to neither of the two branches.
        const qint64 id = k.pick < 0 ? 999 : cubit->branches[k.pick].id;
        EXPECT_EQ(cubit->chooseBranch(id, k.firstWhenUnknown), k.result);
        EXPECT_EQ(cubit->selectedBranch->name, k.selected);
        // No case here drops a line: when lines exist, chooseBranch only asks, and the draft waits
        // for confirmBranchChange.
        EXPECT_EQ(cubit->items.size(), k.lines ? 1 : 0);
    }
    auto cubit = initialized();
    cubit->addProduct(tea());
    // The confirmation makes the switch that chooseBranch held back, and only then are the lines
    // dropped.
    cubit->confirmBranchChange(cubit->branches[1].id, false);
    EXPECT_EQ(cubit->selectedBranch->name, "North");
    EXPECT_TRUE(cubit->items.isEmpty());
}

}  // namespace
}  // namespace offerstest
