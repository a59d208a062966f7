/*
 * Drives the purchase invoice controller against a real database file and checks what a user would
 * notice: toasts, states, stored rows and list pages. The draft tests take a controller from
 * form() or readyDraft(), change lines or amounts, and compare the totals and the recorded toasts.
 * The saving tests await saveInvoice() and read the row back through SQL, the local service or the
 * sqlite3 program. The list tests store invoices first, then call init() and wait for the loading
 * state to pass after a change. Toasts add up over a test, so a test clears them before the step
 * it wants to judge.
 */
#include <QProcess>
#include <functional>

#include "app/data/database/app_database.h"
#include "helper/text_forms.h"

#include "purchase_fixture.h"
#include "support/worker_hold.h"

namespace purchasetest {
namespace {

using Cubit_ = PurchaseInvoicesCubit;

// Matches a part of a line, so the level, time or operation text a log line may carry around the
// message does not matter.
bool logged(const test::LogCapture& log, const QString& text) {
    for (const QString& line : log.lines())
        if (line.contains(text)) return true;
    return false;
}

// Counts the signals sent before action returns. The connection is cut right after, so a state
// that follows later from awaited work is not counted; use it for operations that finish within
// the call.
int emissionsDuring(Cubit_& cubit, const std::function<void()>& action) {
    int n = 0;
    auto c = QObject::connect(&cubit, &Cubit::changed, &cubit, [&] { ++n; });
    action();
    QObject::disconnect(c);
    return n;
}

// ---- the draft ---------------------------------------------------------------

struct ValidationCase {
    // Becomes the suffix of the test name, so it must be unique within the suite and hold just
    // letters, digits or underscores.
    const char* name;
    // Takes the fixture as well as the controller because the lambdas are not members of the test,
    // yet need its lookups such as supplierNamed() and product().
    std::function<void(PurchaseTest&, Cubit_&)> prepare;
    QStringList toasts;
};

class ValidationTest : public PurchaseTest,
                       public ::testing::WithParamInterface<ValidationCase> {};

// saveInvoice() checks in a fixed order: supplier, branch, number, lines, delivery date. Each case
// fills the draft one step further, so the expected toast names the first check that still fails,
// although later ones would fail too.
TEST_P(ValidationTest, OnlyTheFirstFailingCheckSpeaks) {
    auto cubit = form();
    const ValidationCase& c = GetParam();
    c.prepare(*this, *cubit);
    // Drops whatever was recorded while the draft was prepared, so the comparison below covers the
    // save alone.
    toasts.clear();
    const bool stored = test::await(cubit->saveInvoice());
    EXPECT_EQ(toasts, c.toasts);
    // The expected result is read from the expected toast: a case is meant to store an invoice
    // exactly when its one toast is the success text.
    EXPECT_EQ(stored, c.toasts == QStringList{"Purchase invoice added successfully"});
    // The database is fresh for the test, so a refused save must leave the table at 0 rows and a
    // good one at 1.
    EXPECT_EQ(count(QStringLiteral("purchase_invoices")), stored ? 1 : 0);
}

// The three helpers build on each other, and each passes one more check than the one before. A
// change to this one therefore also reaches numbered, withLine and the cases made from them.
const auto supplierOnly = [](PurchaseTest& t, Cubit_& c) {
    c.selectedSupplier = t.supplierNamed(QStringLiteral("Sweet"));
};
const auto numbered = [](PurchaseTest& t, Cubit_& c) {
    supplierOnly(t, c);
    c.supplierInvoiceNumber = QStringLiteral("   ");
};
// The line has a product and a price but the draft still has no delivery date, which makes the
// date the first check to fail.
const auto withLine = [](PurchaseTest& t, Cubit_& c) {
    numbered(t, c);
    c.addProduct(t.product(QStringLiteral("Cake")));
};

INSTANTIATE_TEST_SUITE_P(
    Draft, ValidationTest,
    ::testing::Values(
        ValidationCase{"NothingChosen", [](PurchaseTest&, Cubit_&) {},
                       {"Please Select Supplier"}},
        ValidationCase{"NoBranch",
                       [](PurchaseTest& t, Cubit_& c) {
                           supplierOnly(t, c);
                           // initialize has already chosen the first branch, so it must be taken
                           // away here. The number is not filled in either, and the branch toast
                           // alone shows that the branch is checked before the number.
                           c.selectedBranch.reset();
                       },
                       {"Please select a branch"}},
        ValidationCase{"NoNumber", supplierOnly, {"Please Enter Supplier Invoice Number"}},
        // A number of spaces passes as typed.
        ValidationCase{"SpacesNumberNoLines", numbered, {"Please add at least one product"}},
        ValidationCase{"NoDeliveryDate", withLine, {"Please select product delivery date"}},
        ValidationCase{"Complete",
                       [](PurchaseTest& t, Cubit_& c) {
                           withLine(t, c);
                           // The last open check is met, so this draft is the one in the table
                           // that reaches the database.
                           c.productDeliveryDate = Clock::now();
                       },
                       {"Purchase invoice added successfully"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PurchaseTest, NobodySignedInLeavesNoBranchAndSavesStopAtTheBranch) {
    // Must come before form(), since initialize looks up the branches of the signed-in employee.
    signOut();
    auto cubit = form();
    EXPECT_TRUE(cubit->branches().isEmpty());
    EXPECT_FALSE(cubit->selectedBranch);
    // With nothing chosen the save stops at the supplier. The second save below has a supplier and
    // a number and gets as far as the branch, so the toasts, not cleared in between, hold the two
    // messages in that order.
    test::await(cubit->saveInvoice());
    cubit->selectedSupplier = supplierNamed(QStringLiteral("Coffee"));
    cubit->supplierInvoiceNumber = QStringLiteral("A");
    test::await(cubit->saveInvoice());
    EXPECT_EQ(toasts, (QStringList{"Please Select Supplier", "Please select a branch"}));
}

TEST_F(PurchaseTest, InitializeOffersTheEmployeesBranchesAndAnEmptyDraft) {
    auto cubit = form();
    ASSERT_EQ(cubit->branches().size(), 2);
    EXPECT_EQ(cubit->selectedBranch->name, "Main");
    EXPECT_TRUE(cubit->is<PurchaseInvoicesInitialState>());
    EXPECT_TRUE(cubit->draftItems().isEmpty());
    EXPECT_FALSE(cubit->productDeliveryDate);
    EXPECT_EQ(cubit->paidAmount(), Num(0));
    // Exact equality works because the fixture's clock stands still; with a running clock the two
    // readings would differ.
    EXPECT_EQ(cubit->creationDate(), Clock::now());
}

TEST_F(PurchaseTest, LinesComeFromTheChosenVariableWithItsPrices) {
    auto cubit = form();
    const ProductModel tea = product(QStringLiteral("Tea"));
    ASSERT_EQ(tea.vars.size(), 2);
    cubit->addProduct(tea);
    ASSERT_EQ(cubit->draftItems().size(), 1);
    // addProduct takes the first variable, here 11, and copies its purchase price 4 and minimum
    // sale price 6 into the line.
    EXPECT_EQ(cubit->draftItems()[0].variable.id, 11);
    EXPECT_EQ(cubit->draftItems()[0].quantity, Num(1));
    EXPECT_EQ(cubit->draftItems()[0].purchasePrice, Num(4.0));
    EXPECT_EQ(cubit->draftItems()[0].minSalePrice, Num(6.0));
    // A line has no number of its own until a save numbers the lines from 1.
    EXPECT_EQ(cubit->draftItems()[0].localId, 0);

    // The same product again, even with its other variable: nothing at all.
    ProductModel other = tea;
    // Puts variable 12 first, the one addProduct would now take. If the duplicate check compared
    // variables, this would become a second line; it compares products, so there is no line and no
    // signal.
    std::swap(other.vars[0], other.vars[1]);
    EXPECT_EQ(emissionsDuring(*cubit, [&] { cubit->addProduct(other); }), 0);
    EXPECT_EQ(cubit->draftItems().size(), 1);

    // Chosen by variable there is no such check: two lines of one variable.
    cubit->addProductWithVariable(tea, tea.vars[1]);
    cubit->addProductWithVariable(tea, tea.vars[1]);
    ASSERT_EQ(cubit->draftItems().size(), 3);
    EXPECT_EQ(cubit->draftItems()[1].variable.id, 12);
    EXPECT_EQ(cubit->draftItems()[2].variable.id, 12);
    EXPECT_EQ(cubit->draftItems()[2].quantity, Num(1));
    // One small tea at 4 and two large at 10 each: 4 + 10 + 10 = 24.
    EXPECT_EQ(cubit->totalAmount(), Num(24.0));

    ProductModel bare = product(QStringLiteral("Cake"));
    // The id belongs to no product of the draft, so the refusal below cannot come from the
    // duplicate check but must come from the empty variable list.
    bare.id = 99;
    bare.vars.clear();
    toasts.clear();
    cubit->addProduct(bare);
    EXPECT_EQ(toasts, QStringList{"This product has no variables"});
    EXPECT_EQ(cubit->draftItems().size(), 3);
}

TEST_F(PurchaseTest, SearchesFollowTheChosenBranch) {
    auto cubit = form();
    // Salt has variable 31 in branch 1 and 32 in branch 2. The search returns the product with the
    // variables of the chosen branch, hence one and not two.
    EXPECT_EQ(test::await(cubit->searchProducts(QStringLiteral("Salt"))).front().vars.size(), 1);
    EXPECT_EQ(test::await(cubit->searchProducts(QStringLiteral("B-CAKE"))).size(), 1);
    // Assigning the field is enough: the next search reads the branch when it is called.
    cubit->selectedBranch = cubit->branches()[1];
    const QList<ProductModel> north = test::await(cubit->searchProducts(QString()));
    // Tea and Cake have variables in branch 1 alone, so North offers just Salt, with its variable
    // 32.
    ASSERT_EQ(north.size(), 1);
    EXPECT_EQ(north.front().vars.front().id, 32);
    // Suppliers by any of their texts, the phone included.
    EXPECT_EQ(test::await(cubit->searchSuppliers(QStringLiteral("0510000001"))).size(), 1);
}

TEST_F(PurchaseTest, ThePaidAmountIsCappedAtTheTotal) {
    auto cubit = form();
    // The draft has no lines and a total of 0, so 5 is already above the cap. The refused amount
    // is dropped and not cut down to the total.
    cubit->updatePaidAmount(Num(5));
    EXPECT_EQ(toasts, QStringList{"Paid amount cannot exceed total amount"});
    EXPECT_EQ(cubit->paidAmount(), Num(0));
    EXPECT_EQ(cubit->totalAmount(), Num(0));

    cubit->addProduct(product(QStringLiteral("Tea")));
    toasts.clear();
    // 4 equals the total of one small tea; the cap refuses amounts above the total, not the total
    // itself.
    cubit->updatePaidAmount(Num(4));
    cubit->updatePaidAmount(Num(-2));
    EXPECT_TRUE(toasts.isEmpty());
    EXPECT_EQ(cubit->paidAmount(), Num(-2));
    // The amount due is the total less the paid amount: 4 - (-2) = 6.
    EXPECT_EQ(cubit->supplierAmountDue(), Num(6.0));
}

struct FollowCase {
    const char* name;
    std::function<void(PurchaseTest&, Cubit_&)> change;
    // The new total where the change moves the total, or the 1 entered before where it does not.
    double paidAfter;
};

class PaidFollowsTest : public PurchaseTest, public ::testing::WithParamInterface<FollowCase> {};

// Tea 4 + Cake 2.5 = 6.5, paid set to 1 before each change.
TEST_P(PaidFollowsTest, AChangeOfTheTotalPutsThePaidAmountBack) {
    auto cubit = form();
    cubit->addProduct(product(QStringLiteral("Tea")));
    cubit->addProduct(product(QStringLiteral("Cake")));
    // Sets an amount that differs from the total of 6.5; without it, a paid amount that follows
    // the total could not be told from one that was left alone.
    cubit->updatePaidAmount(Num(1));
    toasts.clear();
    GetParam().change(*this, *cubit);
    EXPECT_EQ(cubit->paidAmount(), Num(GetParam().paidAfter));
    // The paid amount is moved without a message, also when the total falls below what was entered
    // before.
    EXPECT_TRUE(toasts.isEmpty());
}

// Expected amounts: three teas give 3 × 4 + 2.5 = 14.5; Cake at price 0 leaves 4; Salt at 1 makes
// 6.5 + 1 = 7.5; without the tea 2.5 remains. The minimum sale price is no part of the total, so
// the paid amount stays 1. There are two lines, so position 2 is the first one past the end and -1
// lies before the start.
INSTANTIATE_TEST_SUITE_P(
    Draft, PaidFollowsTest,
    ::testing::Values(
        FollowCase{"Quantity", [](PurchaseTest&, Cubit_& c) { c.updateProductQuantity(0, Num(3)); },
                   14.5},
        FollowCase{"PurchasePrice",
                   [](PurchaseTest&, Cubit_& c) { c.updateProductPurchasePrice(1, Num(0)); }, 4},
        FollowCase{
            "AddedLine",
            [](PurchaseTest& t, Cubit_& c) { c.addProduct(t.product(QStringLiteral("Salt"))); },
            7.5},
        FollowCase{"RemovedLine", [](PurchaseTest&, Cubit_& c) { c.removeProduct(0); }, 2.5},
        FollowCase{"MinSalePrice",
                   [](PurchaseTest&, Cubit_& c) { c.updateProductMinSalePrice(0, Num(99)); }, 1},
        // Positions outside the list change nothing and only log.
        FollowCase{"QuantityOutside",
                   [](PurchaseTest&, Cubit_& c) { c.updateProductQuantity(2, Num(3)); }, 1},
        FollowCase{"RemoveOutside", [](PurchaseTest&, Cubit_& c) { c.removeProduct(-1); }, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// Whatever hands the draft a number past the keypad's 15 digits (a pasted
// sheet field, a caller), the lines and the paid amount keep theirs.
TEST_F(PurchaseTest, NumbersPastFifteenDigitsLeaveTheDraftAsItWas) {
    auto cubit = form();
    cubit->addProduct(product(QStringLiteral("Tea")));
    cubit->addProduct(product(QStringLiteral("Cake")));
    cubit->updatePaidAmount(Num(1));
    toasts.clear();
    // 1e15 is the smallest whole number with 16 digits. It is given here as a real and on the next
    // line as an integer, so the limit is tested for both kinds of Num.
    cubit->updateProductQuantity(0, Num(1e15));
    cubit->updateProductPurchasePrice(1, Num(qint64(1000000000000000)));
    cubit->updateProductMinSalePrice(0, Num(1e20));
    // This amount is also above the total of 6.5, yet the digits toast is expected, so the digit
    // rule is applied before the cap.
    cubit->updatePaidAmount(Num(1e16));
    EXPECT_EQ(cubit->draftItems()[0].quantity, Num(1));
    EXPECT_EQ(cubit->draftItems()[1].purchasePrice, Num(2.5));
    EXPECT_EQ(cubit->draftItems()[0].minSalePrice, Num(6.0));
    EXPECT_EQ(cubit->paidAmount(), Num(1));
    // One toast for each of the four refused entries; none is swallowed as a repeat.
    EXPECT_EQ(toasts, QStringList(4, QStringLiteral("A number can have at most 15 digits")));
}

// A negative quantity or price and a line total past 15 digits in cents are
// refused where they are typed, the line keeping its value; the largest line
// the rule takes is saved with figures that agree with it.
TEST_F(PurchaseTest, LineEntriesKeepTheFigureRules) {
    auto cubit = readyDraft();
    // The limits below are worked out for a price of 4, so the test stops here if the tea's price
    // in the fixture changes.
    ASSERT_EQ(cubit->draftItems()[0].purchasePrice, Num(4));
    // The last two quantities have at most 15 digits themselves but fail on the line total.
    // 2500000000000 × 4 = 10000000000000, which in cents is 1000000000000000, one digit too many.
    const struct {
        const char* what;
        std::function<void(Cubit_&)> enter;
        const char* toast;
    } entries[] = {
        {"quantity -1", [](Cubit_& c) { c.updateProductQuantity(0, Num(-1)); },
         "A quantity cannot be below 0"},
        {"purchase price -5", [](Cubit_& c) { c.updateProductPurchasePrice(0, Num(-5)); },
         "A price cannot be below 0"},
        {"min sale price -1", [](Cubit_& c) { c.updateProductMinSalePrice(0, Num(-1.0)); },
         "A price cannot be below 0"},
        {"quantity of 15 nines",
         [](Cubit_& c) { c.updateProductQuantity(0, Num(qint64{999999999999999})); },
         "A number can have at most 15 digits"},
        {"quantity 2500000000000",
         [](Cubit_& c) { c.updateProductQuantity(0, Num(qint64{2500000000000})); },
         "A number can have at most 15 digits"},
    };
    // A copy and not a reference, so that it keeps the values from before the entries.
    const PurchaseItemDto before = cubit->draftItems()[0];
    for (const auto& entry : entries) {
        // Names the entry in a failure message, as the loop runs the same checks for all of them.
        SCOPED_TRACE(entry.what);
        toasts.clear();
        entry.enter(*cubit);
        EXPECT_EQ(cubit->draftItems()[0].quantity, before.quantity);
        EXPECT_EQ(cubit->draftItems()[0].purchasePrice, before.purchasePrice);
        EXPECT_EQ(cubit->draftItems()[0].minSalePrice, before.minSalePrice);
        EXPECT_EQ(cubit->totalAmount(), Num(4));
        EXPECT_EQ(toasts, QStringList{entry.toast});
    }
    toasts.clear();
    // One less than the refused quantity: 2499999999999 × 4 = 9999999999996, in cents
    // 999999999999600, which is exactly 15 digits.
    cubit->updateProductQuantity(0, Num(qint64{2499999999999}));
    EXPECT_EQ(toPrice(cubit->totalAmount()), "9999999999996");
    EXPECT_TRUE(toasts.isEmpty());
    ASSERT_TRUE(test::await(cubit->saveInvoice()));
    const PurchaseInvoiceModel back =
        test::await(get<PurchaseInvoiceLocalService>()->getAllPurchaseInvoices()).front();
    // Read back from the database, so this also shows that storing such large figures loses no
    // digit that the agreement depends on.
    EXPECT_TRUE(back.figuresAgree());
    EXPECT_EQ(toPrice(back.totalAmount), "9999999999996");
    // The test never enters a paid amount; it followed the total when the quantity changed.
    EXPECT_EQ(toPrice(back.paymentDetails.paidAmount), "9999999999996");
}

TEST_F(PurchaseTest, InvalidPositionsAreLoggedUnderTheOperation) {
    auto cubit = form();
    test::LogCapture log;
    // The draft is empty, so even position 0 is outside. The operations log the position and
    // return without touching the lines.
    cubit->updateProductPurchasePrice(0, Num(2));
    cubit->removeProduct(4);
    EXPECT_TRUE(logged(log, QStringLiteral("Invalid index: 0")));
    EXPECT_TRUE(logged(log, QStringLiteral("Invalid index: 4")));
    EXPECT_TRUE(cubit->draftItems().isEmpty());
}

TEST_F(PurchaseTest, RemovingTheOnlyLineLeavesNothingToPay) {
    auto cubit = readyDraft();
    // The ready draft holds one tea at 4 with 4 as its paid amount; both figures must fall to 0
    // with the line.
    cubit->removeProduct(0);
    EXPECT_EQ(cubit->totalAmount(), Num(0));
    EXPECT_EQ(cubit->paidAmount(), Num(0));
}

// ---- saving ------------------------------------------------------------------

TEST_F(PurchaseTest, ASaveStoresTheRowWithItsCodeAndNumberedLines) {
    auto cubit = readyDraft();
    // The variable is named outright because addProduct would ignore a second line of the same
    // product. vars[1] is the large tea at 10.
    cubit->addProductWithVariable(product(QStringLiteral("Tea")), product(QStringLiteral("Tea")).vars[1]);
    cubit->updateProductQuantity(1, Num(3));  // 4 + 3 × 10
    // Must follow the line changes: a change of the total puts the paid amount back to the total,
    // here 34, and would undo the 30.
    cubit->updatePaidAmount(Num(30));
    cubit->invoiceNotes = QStringLiteral("by truck");
    cubit->paymentDueDate = test::local(2025, 4, 1, 9);
    toasts.clear();
    ASSERT_TRUE(test::await(cubit->saveInvoice()));
    EXPECT_EQ(toasts, QStringList{"Purchase invoice added successfully"});
    EXPECT_TRUE(cubit->is<PurchaseUpdatedState>());

    // Items, supplier and branch are stored as JSON inside the invoice row, so json_extract looks
    // at the text as it was written, without going through the model's own reading code.
    const Rows r = rows(QStringLiteral(
        "SELECT id, code, remoteId, totalAmount, paidAmount, supplierAmountDue, invoiceNotes, "
        "supplierInvoiceNumber, json_extract(items, '$[0].local_id') AS first, "
        "json_extract(items, '$[1].local_id') AS second, json_extract(supplier, '$.name') AS "
        "supplier, json_extract(branch, '$.id') AS branch FROM purchase_invoices"));
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0]["code"], "PI-7-1");
    EXPECT_EQ(r[0]["remoteId"], 0);
    EXPECT_EQ(r[0]["totalAmount"].get<double>(), 34);
    EXPECT_EQ(r[0]["paidAmount"].get<double>(), 30);
    // 34 - 30 = 4 is stored as a column of its own and must agree with the other two.
    EXPECT_EQ(r[0]["supplierAmountDue"].get<double>(), 4);
    EXPECT_EQ(r[0]["first"], 1);
    EXPECT_EQ(r[0]["second"], 2);
    EXPECT_EQ(r[0]["supplier"], "Coffee House");
    EXPECT_EQ(r[0]["branch"], 1);
    EXPECT_EQ(r[0]["invoiceNotes"], "by truck");

    // The stored invoice comes back as the insert wrote it, and the draft,
    // not emptied, carries the same line numbers.
    ASSERT_TRUE(cubit->savedInvoice());
    EXPECT_EQ(cubit->savedInvoice()->id, r[0]["id"].get<qint64>());
    EXPECT_EQ(cubit->savedInvoice()->code, "PI-7-1");
    ASSERT_EQ(cubit->draftItems().size(), 2);
    EXPECT_EQ(cubit->draftItems()[1].localId, 2);

    // The same row read through the service, which shows that the dates survive being written and
    // parsed again.
    const PurchaseInvoiceModel back =
        test::await(get<PurchaseInvoiceLocalService>()->getAllPurchaseInvoices()).front();
    EXPECT_EQ(back.paymentDetails.paymentDueDate, test::local(2025, 4, 1, 9));
    EXPECT_EQ(back.paymentDetails.productDeliveryDate, Clock::now());
    EXPECT_EQ(back.creationDate, Clock::now());
}

TEST_F(PurchaseTest, TwoSavesStartedTogetherStoreOneInvoice) {
    auto cubit = readyDraft();
    // Keeps the database worker busy so that the first save cannot finish before the second one
    // starts.
    test::WorkerHold hold(*db);
    // A QCoro task runs at once up to its first suspension, so the first save has marked the
    // controller as saving by the time the next line calls it again.
    QCoro::Task<bool> first = cubit->saveInvoice();
    QCoro::Task<bool> second = cubit->saveInvoice();
    // Awaited while the worker is still held, which shows that the second save is refused without
    // waiting for the database. Awaiting the first one here would never end, since release() comes
    // after.
    EXPECT_FALSE(test::await(std::move(second)));
    hold.release();
    EXPECT_TRUE(test::await(std::move(first)));
    EXPECT_EQ(count(QStringLiteral("purchase_invoices")), 1);
    EXPECT_EQ(toasts, (QStringList{"Please wait for processing", "Purchase invoice added successfully"}));
    // Once done, a save is possible again.
    EXPECT_FALSE(cubit->isSaving());
    // The draft is not emptied by a save, so the same draft passes the checks again and becomes a
    // second row.
    EXPECT_TRUE(test::await(cubit->saveInvoice()));
    EXPECT_EQ(count(QStringLiteral("purchase_invoices")), 2);
}

TEST_F(PurchaseTest, AFailedInsertKeepsTheDraftAndSaysSo) {
    auto cubit = readyDraft();
    // The draft itself passes the checks, so the save gets as far as the database and fails there.
    sql(QStringLiteral("DROP TABLE purchase_invoices"));
    test::LogCapture log;
    EXPECT_FALSE(test::await(cubit->saveInvoice()));
    EXPECT_EQ(toasts, QStringList{"Failed to add purchase invoice"});
    EXPECT_TRUE(cubit->is<PurchaseInvoicesErrorState>());
    EXPECT_TRUE(logged(log, QStringLiteral("Save Purchase Invoice")));
    EXPECT_EQ(cubit->draftItems().size(), 1);
    // The saving mark has to be cleared on failure too; otherwise each later attempt would be
    // answered with the request to wait.
    EXPECT_FALSE(cubit->isSaving());
}

TEST_F(PurchaseTest, TheStoredFileReadsTheSameToTheSqliteShell) {
    auto cubit = readyDraft();
    cubit->addProduct(product(QStringLiteral("Cake")));
    ASSERT_TRUE(test::await(cubit->saveInvoice()));
    // Runs the sqlite3 program, which must be on the path, as a second process on the same file.
    // It sees what the app has really committed, and not something held in the app's own
    // connection.
    auto shell = [&](const QString& statement) {
        QProcess p;
        p.start(QStringLiteral("sqlite3"),
                {dir.file(QStringLiteral("app_database.db")), statement});
        EXPECT_TRUE(p.waitForFinished(30000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    };
    // The shell puts a bar between columns: the code, the remote id 0, and line number 2 for the
    // second item.
    EXPECT_EQ(shell(QStringLiteral(
                  "SELECT code, remoteId, json_extract(items,'$[1].local_id') FROM purchase_invoices")),
              "PI-7-1|0|2");
    EXPECT_EQ(shell(QStringLiteral("PRAGMA user_version")), QString::number(AppDatabase::kVersion));
}

// ---- the list ----------------------------------------------------------------

class ListTest : public PurchaseTest {
protected:
    std::shared_ptr<Cubit_> list() {
        // Loads through init(), which fills the list, where the draft tests call initialize().
        // Invoices stored before this call are on the first page.
        auto cubit = ::find<PurchaseInvoicesCubit>();
        test::await(cubit->init());
        return cubit;
    }
    // Waits for the load the last change started.
    static void settled(Cubit_& cubit) {
        // Relies on the change having set the loading state before it returned; otherwise the wait
        // would end at once on the old page. The function returns void because ASSERT_TRUE leaves
        // it with a plain return.
        ASSERT_TRUE(test::waitUntil([&] { return !cubit.is<PurchaseInvoicesListLoading>(); }));
    }
};

TEST_F(ListTest, PagesOfTenNewestFirst) {
    // The 23 rows share one creation time, so the order has to come from a second rule: of equal
    // times, the row stored later comes first.
    for (int i = 1; i <= 23; ++i) stored(QStringLiteral("N%1").arg(i));
    auto cubit = list();
    EXPECT_TRUE(cubit->is<PurchaseInvoicesListLoaded>());
    EXPECT_EQ(cubit->pageResult().count, 23);
    EXPECT_EQ(cubit->pageResult().numberOfPages, 3);
    EXPECT_EQ(numbersOf(cubit->pageResult().items).first(), "N23");
    EXPECT_EQ(cubit->pageResult().items.size(), 10);
    EXPECT_EQ(cubit->filterBranches().size(), 2);
    cubit->onPageChanged(3);
    settled(*cubit);
    // Page 3 holds what is left after two pages of 10: 23 - 20 = 3 rows, the oldest ones.
    EXPECT_EQ(numbersOf(cubit->pageResult().items), (QStringList{"N3", "N2", "N1"}));
    EXPECT_EQ(cubit->pageResult().page, 3);
}

TEST_F(ListTest, NoInvoicesIsOnePageAndTheEmptyState) {
    auto cubit = list();
    EXPECT_TRUE(cubit->is<PurchaseInvoicesListEmpty>());
    // The number of pages does not fall to 0, so page 1 exists even without rows.
    EXPECT_EQ(cubit->pageResult().numberOfPages, 1);
    EXPECT_EQ(cubit->pageResult().count, 0);
}

struct FilterCase {
    const char* name;
    std::optional<qint64> branch;
    std::optional<QDateTime> from;
    std::optional<QDateTime> to;
    // The expected supplier invoice numbers in the order shown, newest first.
    QStringList numbers;
};

class FilterTest : public ListTest, public ::testing::WithParamInterface<FilterCase> {};

TEST_P(FilterTest, BranchAndDaysNarrowTheList) {
    // The rows sit on the edges of their days, midnight and 23:59, so a filter that compared
    // instants instead of days would lose one of them.
    stored("early", 1, 1, test::local(2025, 3, 1, 0, 0));
    stored("north", 2, 2, test::local(2025, 3, 2, 12));
    stored("late", 1, 1, test::local(2025, 3, 3, 23, 59));
    auto cubit = list();
    const FilterCase& c = GetParam();
    cubit->applyFilter(c.branch, c.from, c.to);
    settled(*cubit);
    EXPECT_EQ(numbersOf(cubit->pageResult().items), c.numbers);
    // The optionals are tested for being set, not for their value. Branch 0 therefore counts as an
    // active filter although it narrows nothing.
    EXPECT_EQ(cubit->isFilterActive(), c.branch || c.from || c.to);
}

// In BranchAndDay the two conditions work together: the day drops "early", the branch drops
// "north", and "late" is left.
INSTANTIATE_TEST_SUITE_P(
    List, FilterTest,
    ::testing::Values(
        FilterCase{"None", {}, {}, {}, {"late", "north", "early"}},
        FilterCase{"BranchZeroFiltersNothing", 0, {}, {}, {"late", "north", "early"}},
        FilterCase{"Branch2", 2, {}, {}, {"north"}},
        // Days, not instants: 23:59 on the to day is in, midnight of the
        // from day too.
        FilterCase{"ToDayTakesItsLastMinute", {}, {}, test::local(2025, 3, 3, 8), {"late", "north", "early"}},
        FilterCase{"FromDayTakesItsMidnight", {}, test::local(2025, 3, 1, 18), {}, {"late", "north", "early"}},
        FilterCase{"OneDay", {}, test::local(2025, 3, 2), test::local(2025, 3, 2), {"north"}},
        FilterCase{"BranchAndDay", 1, test::local(2025, 3, 2), {}, {"late"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ListTest, TheSearchCoversTheNumberAndTheStoredSupplier) {
    stored("A-100", 1);
    stored("B-200", 2, 2);
    auto cubit = list();
    // Connected after list(), so the first load is not counted; from here on one is added for each
    // signal that finds the list loading.
    int loads = 0;
    QObject::connect(cubit.get(), &Cubit::changed, cubit.get(),
                     [&] { loads += cubit->is<PurchaseInvoicesListLoading>(); });
    const std::pair<const char*, QStringList> cases[] = {
        {"0510000001", {"A-100"}}, {"Sweet", {"B-200"}}, {"-", {"B-200", "A-100"}}, {"zzz", {}}};
    for (const auto& [text, expected] : cases) {
        cubit->searchController()->setText(QString::fromUtf8(text));
        settled(*cubit);
        EXPECT_EQ(numbersOf(cubit->pageResult().items), expected) << text;
    }
    // Four different texts, four loads; a text does not set off a second load of its own.
    EXPECT_EQ(loads, 4);
    // Spaces around the same text start nothing.
    cubit->searchController()->setText(QStringLiteral("zzz "));
    cubit->searchController()->setText(QStringLiteral(" zzz"));
    // Gives a load that was merely queued the chance to start before the count is checked again.
    QCoreApplication::processEvents();
    EXPECT_EQ(loads, 4);
    EXPECT_EQ(cubit->searchQuery(), "zzz");
    // Clearing the filter reloads page 1 with only the search text.
    cubit->searchController()->setText(QString());
    // Waits for the unfiltered list first, so that the branch filter below is judged on its own
    // load.
    settled(*cubit);
    cubit->applyFilter(2, {}, {});
    settled(*cubit);
    EXPECT_EQ(numbersOf(cubit->pageResult().items), QStringList{"B-200"});
    cubit->applyFilter({}, {}, {});
    settled(*cubit);
    EXPECT_EQ(numbersOf(cubit->pageResult().items), (QStringList{"B-200", "A-100"}));
    EXPECT_FALSE(cubit->isFilterActive());
}

TEST_F(ListTest, AnOvertakenSearchNeverShowsItsRows) {
    stored("A-100", 1);
    stored("B-200", 2);
    auto cubit = list();
    // Records the rows of each finished load and not just the last, so a wrong page shown for a
    // moment would be caught too.
    QStringList landed;
    QObject::connect(cubit.get(), &Cubit::changed, cubit.get(), [&] {
        if (cubit->is<PurchaseInvoicesListLoaded>() || cubit->is<PurchaseInvoicesListEmpty>())
            landed << numbersOf(cubit->pageResult().items).join(',');
    });
    {
        // Both texts are set while the worker is blocked, so the first search cannot have ended
        // before the second replaces it. The end of the block releases the worker.
        DatabaseHold hold(db);
        cubit->searchController()->setText(QStringLiteral("A-"));
        cubit->searchController()->setText(QStringLiteral("B-"));
    }
    ASSERT_TRUE(test::waitUntil([&] { return !landed.isEmpty(); }));
    // Lets a late result of the first search arrive, if there were one, before the single landing
    // is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(landed, QStringList{"B-200"});
    EXPECT_EQ(numbersOf(cubit->pageResult().items), QStringList{"B-200"});
}

TEST_F(ListTest, AFailedLoadKeepsTheLastPageAndLogs) {
    stored("A-100", 1);
    auto cubit = list();
    // Comes after the first load, which has to succeed so that there is a page to keep.
    sql(QStringLiteral("DROP TABLE purchase_invoices"));
    test::LogCapture log;
    // Asking for the page already shown still starts a load, which now fails.
    cubit->onPageChanged(1);
    settled(*cubit);
    EXPECT_TRUE(cubit->is<PurchaseInvoicesListError>());
    EXPECT_EQ(numbersOf(cubit->pageResult().items), QStringList{"A-100"});
    EXPECT_TRUE(logged(log, QStringLiteral("Failed to load invoices: ")));
}

TEST_F(ListTest, EveryInvoiceNewestFirstForThePhone) {
    stored("A");
    stored("B");
    stored("C");
    auto cubit = ::find<PurchaseInvoicesCubit>();
    // Needs no init() before it: this load fills allInvoices(), a list apart from the page result.
    test::await(cubit->getAllInvoices());
    EXPECT_TRUE(cubit->is<InvoicesLoadedState>());
    EXPECT_EQ(numbersOf(cubit->allInvoices()), (QStringList{"C", "B", "A"}));
    sql(QStringLiteral("DROP TABLE purchase_invoices"));
    test::await(cubit->getAllInvoices());
    EXPECT_TRUE(cubit->is<PurchaseInvoicesErrorState>());
    // The failed second load leaves the three invoices of the first one in place.
    EXPECT_EQ(cubit->allInvoices().size(), 3);
}

}  // namespace

// The branch list hands the draft an id; one that is not among the branches
// takes the first, and only a change is a new state.
TEST_F(PurchaseTest, ChoosingABranchById) {
    auto cubit = form();
    ASSERT_EQ(cubit->branches().size(), 2);
    int states = 0;
    QObject::connect(cubit.get(), &Cubit::changed, [&states] { ++states; });
    // 999 matches no branch and falls back to the first, Main, which is already chosen, so nothing
    // changes and no signal is sent.
    EXPECT_EQ(cubit->chooseBranch(999), BranchChange::none);
    EXPECT_EQ(cubit->selectedBranch->name, "Main");
    EXPECT_EQ(cubit->chooseBranch(cubit->branches()[1].id), BranchChange::changed);
    EXPECT_EQ(cubit->selectedBranch->id, cubit->branches()[1].id);
    EXPECT_EQ(states, 1);
    EXPECT_EQ(cubit->chooseBranch(cubit->branches()[1].id), BranchChange::none);
    // The same unknown id now finds North chosen, so falling back to Main is a change and the
    // second signal.
    EXPECT_EQ(cubit->chooseBranch(999), BranchChange::changed);
    EXPECT_EQ(cubit->selectedBranch->name, "Main");
    EXPECT_EQ(states, 2);
}

}  // namespace purchasetest
