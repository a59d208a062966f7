/*
 * Drives the sales invoice form's controller without a screen: lines are added and edited, the
 * paid amount is set, the draft is saved, and the results are read back from text fields, toasts,
 * signals and stored rows. The tests that need a controller build it through form(), and
 * withTypicalLine puts on it the line whose total of 207 many checks rest on. What the form should
 * load, such as the price mode or earlier invoice numbers, has to be in place before form() is
 * called. The last tests cover numbering over random stored text, choosing a branch and the order
 * of line notices.
 */
#include <QRegularExpression>
#include <QSignalSpy>
#include <random>

#include "app/services/local/sales_invoice_local_service.h"
#include "helper/text_forms.h"
#include "sales_invoices/sales_fixture.h"
#include "support/worker_hold.h"

namespace salestest {

namespace {

class SalesForm : public SalesTest {};

// One line of product 5 (100 before VAT, 115 with it), quantity 2, discount 10 %.
std::shared_ptr<CreateSalesInvoicesCubit> withTypicalLine(
    std::shared_ptr<CreateSalesInvoicesCubit> c) {
    c->addProduct(salesProduct(5));
    c->updateProductQuantity(0, 2);
    c->updateProductDiscount(0, 10);
    return c;
}

TEST_F(SalesForm, InitializeSelectsFirstBranchAndMethodAndNumbersTheInvoice) {
    auto c = form();
    ASSERT_EQ(c->branches().size(), 2);
    EXPECT_EQ(c->selectedBranch()->id, 1);
    ASSERT_EQ(c->paymentMethods().size(), 3);
    EXPECT_EQ(c->selectedPaymentMethod()->id, 1);
    EXPECT_EQ(c->invoiceNumber.text(), "INV-2025-0001");
    EXPECT_TRUE(c->is<SalesInvoicesInitialState>());
}

TEST_F(SalesForm, NextNumberSkipsUnreadableSerialsAndOtherYears) {
    stored("INV-2025-0007");
    stored("INV-2025-abc");
    stored("INV-2024-0050");
    stored("X-INV-2025-0090");
    // 7 is the largest serial that counts: abc is no number, 2024 is another year and X- puts the
    // prefix out of place. So the next is 7 + 1, padded to four digits.
    EXPECT_EQ(form()->invoiceNumber.text(), "INV-2025-0008");
    // A serial past four digits keeps growing.
    stored("INV-2025-12345");
    EXPECT_EQ(form()->invoiceNumber.text(), "INV-2025-12346");
}

TEST_F(SalesForm, LineAmountsAndPaidAmountFollowTheTotal) {
    auto c = withTypicalLine(form());
    const SalesItemDto& line = c->items().first();
    // The price before VAT: the line adds its own 15 %.
    EXPECT_DOUBLE_EQ(line.sellingPrice.toDouble(), 100);
    EXPECT_EQ(line.priceTypeKey, "default_price");
    EXPECT_EQ(line.wholesalePrice.toDouble(), -1);
    EXPECT_EQ(line.purchasePrice.toDouble(), 40);
    EXPECT_EQ(line.taxPercentage.toDouble(), 15);
    // 2 x 100 = 200, less 10 % is 180, and 15 % of that is 27: the tax is taken after the
    // discount, giving 207.
    EXPECT_NEAR(c->totalBeforeTax(), 200, 1e-9);
    EXPECT_NEAR(c->totalDiscount(), 20, 1e-9);
    EXPECT_NEAR(c->totalTax(), 27, 1e-9);
    EXPECT_NEAR(c->totalAmount(), 207, 1e-9);
    EXPECT_EQ(c->paidAmountText.text(), "207");
    EXPECT_NEAR(c->customerAmountDue(), 0, 1e-9);

    // A quantity of 0 is kept; a negative one is refused with what is
    // allowed, and the line and the totals keep theirs.
    c->updateProductQuantity(0, 0);
    EXPECT_EQ(c->items().size(), 1);
    EXPECT_DOUBLE_EQ(c->totalAmount(), 0);
    EXPECT_EQ(c->paidAmountText.text(), "0");
    toasts.clear();
    c->updateProductQuantity(0, -1);
    // Still the 0 set above, now held as a double; the refused -1 did not replace it.
    EXPECT_EQ(c->items().first().quantity.toString(), "0.0");
    EXPECT_DOUBLE_EQ(c->totalAmount(), 0);
    EXPECT_EQ(c->paidAmountText.text(), "0");
    EXPECT_EQ(toasts, QStringList{"warning A quantity cannot be below 0"});
}

// Whatever hands the form a number past the keypad's 15 digits (a pasted
// sheet field, a caller), the line and the paid amount keep theirs.
TEST_F(SalesForm, NumbersPastFifteenDigitsLeaveTheLineAsItWas) {
    auto c = withTypicalLine(form());
    toasts.clear();
    // 1e15 is the first whole number with 16 digits, so it sits just past the limit. Each of the
    // four calls is refused on its own, which gives the four equal toasts below.
    c->updateProductQuantity(0, 1e15);
    c->updateProductSellingPrice(0, 1e20);
    c->updateProductDiscount(0, 1e16);
    c->updatePaidAmount(1e20);
    EXPECT_NEAR(c->totalAmount(), 207, 1e-9);
    EXPECT_EQ(c->paidAmountText.text(), "207");
    EXPECT_EQ(toasts,
              QStringList(4, QStringLiteral("warning A number can have at most 15 digits")));
}

TEST_F(SalesForm, PaidAmountIsCappedAtTheTotal) {
    struct Case {
        double typed;
        const char* text;
        double due;
        bool warned;
    };
    // The amount is judged in whole cents: 207.004 is 207.00 and passes without a word, while
    // 207.005 already counts as a cent too many. A negative amount is not capped, so -5 stays and
    // raises the amount due to 207 + 5 = 212.
    const Case cases[] = {{300, "207", 0, true},
                          {100, "100", 107, false},
                          {99.5, "99.50", 107.5, false},
                          // Half a cent over is the total as it is paid.
                          {207.004, "207", 0, false},
                          {207.005, "207", 0, true},
                          {-5, "-5", 212, false}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.typed);
        auto c = withTypicalLine(form());
        toasts.clear();
        c->updatePaidAmount(k.typed);
        EXPECT_EQ(c->paidAmountText.text(), k.text);
        EXPECT_NEAR(c->customerAmountDue(), k.due, 1e-9);
        EXPECT_EQ(toasts.contains("warning " + t.paidAmountCannotExceedTotalAmount), k.warned);
    }
}

TEST_F(SalesForm, PriceTypeKeyOfNewLines) {
    struct Case {
        PriceMode mode;
        std::optional<QString> selected;
        std::optional<QString> invoiceKey;
        const char* key;
    };
    // A selected key, once stored, stays: the cases without one come first.
    const Case cases[] = {
        {PriceMode::fixed, std::nullopt, std::nullopt, "default_price"},
        {PriceMode::variable, std::nullopt, std::nullopt, "default_price"},
        // The invoice's own key counts only in variable mode.
        {PriceMode::fixed, std::nullopt, QStringLiteral("vip"), "default_price"},
        {PriceMode::fixed, QStringLiteral("retail"), std::nullopt, "retail"},
        {PriceMode::variable, QStringLiteral("retail"), std::nullopt, "retail"},
        {PriceMode::variable, QStringLiteral("retail"), QStringLiteral("vip"), "vip"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.key));
        // The mode and the selected key are set before the form is built, and the invoice's own
        // key before the product is added, because a new line takes the key in force at that
        // moment.
        priceMode(k.mode, k.selected);
        auto c = form();
        if (k.invoiceKey) c->updateInvoicePriceType(*k.invoiceKey);
        c->addProduct(salesProduct(5));
        EXPECT_EQ(c->effectivePriceTypeKey(), k.key);
        EXPECT_EQ(c->items().first().priceTypeKey, k.key);
    }
}

TEST_F(SalesForm, ChangingThePriceTypeRepricesEveryLine) {
    priceMode(PriceMode::variable);
    auto c = withTypicalLine(form());
    c->addProduct(salesProduct(6, {200}));
    c->updateProductSellingPrice(0, 999);
    c->updatePaidAmount(10);
    c->updateInvoicePriceType("vip");
    ASSERT_EQ(c->items().size(), 2);
    EXPECT_DOUBLE_EQ(c->items()[0].sellingPrice.toDouble(), 50);
    EXPECT_DOUBLE_EQ(c->items()[1].sellingPrice.toDouble(), 100);
    for (const SalesItemDto& line : c->items()) EXPECT_EQ(line.priceTypeKey, "vip");
    // The first line is 2 x 50 less 10 %, 90, plus 13.50 VAT, so 103.50; the second is 100 + 15 =
    // 115. The typed price of 999 and the 10 paid are both gone, while quantity and discount stay.
    EXPECT_EQ(c->paidAmountText.text(), "218.50");
    EXPECT_EQ(c->paidAmountText.text(), toPrice(c->totalAmount()));
}

TEST_F(SalesForm, AddingProducts) {
    auto c = form();
    ProductModel tea = salesProduct(5, {100, 120});
    c->addProduct(tea);
    // The product is on a line already, whatever its variable.
    c->addProduct(tea);
    EXPECT_EQ(c->items().size(), 1);
    // A chosen variable always makes a line of its own.
    c->addProductWithVariable(tea, tea.vars[0]);
    c->addProductWithVariable(tea, tea.vars[1]);
    ASSERT_EQ(c->items().size(), 3);
    EXPECT_EQ(c->items()[2].variable.id, tea.vars[1].id);
    EXPECT_TRUE(toasts.isEmpty());

    // An empty price list gives a product with no variables, so there is nothing to make a line
    // from.
    ProductModel bare = salesProduct(7, {});
    c->addProduct(bare);
    EXPECT_EQ(c->items().size(), 3);
    EXPECT_EQ(toasts, QStringList{"warning " + t.productHasNoVariables});
}

TEST_F(SalesForm, PositionsOutsideTheLinesChangeNothing) {
    auto c = form();
    // Three lines make 0 to 2 the valid positions, so 3 below is the first one past the end.
    for (qint64 id : {5, 6, 7}) c->addProduct(salesProduct(id));
    test::LogCapture logs;
    // Attached after the lines are added, so that it counts only what the refused calls emit.
    QSignalSpy changes(c.get(), &Cubit::changed);
    c->removeProduct(5);
    c->updateProductQuantity(-1, 4);
    c->updateProductTax(3, 4);
    EXPECT_EQ(c->items().size(), 3);
    EXPECT_EQ(changes.count(), 0);
    EXPECT_TRUE(logs.has("Remove Product: Invalid index: 5"));
    EXPECT_TRUE(logs.has("Update Product Quantity: Invalid index: -1"));
    EXPECT_TRUE(logs.has("Update Product Tax: Invalid index: 3"));
    c->removeProduct(1);
    ASSERT_EQ(c->items().size(), 2);
    EXPECT_EQ(c->items()[1].product.id, 7);
}

TEST_F(SalesForm, ValidationReportsOnlyTheFirstProblem) {
    signOut();  // no branches then
    auto c = form();
    c->invoiceNumber.setText("");
    toasts.clear();
    // Two things are wrong here, the empty number and the missing branch; the number is checked
    // first and stops the rest.
    EXPECT_FALSE(c->validateInvoiceData());
    EXPECT_EQ(toasts, QStringList{"warning " + t.invoiceNumberWasNotAutomaticallyGenerated});
    toasts.clear();
    // Blanks are a number as far as validation goes.
    c->invoiceNumber.setText(" ");
    EXPECT_FALSE(c->validateInvoiceData());
    EXPECT_EQ(toasts, QStringList{"warning " + t.pleaseSelectBranch});
}

TEST_F(SalesForm, FailedSavesKeepTheDraftAndStoreNothing) {
    struct Case {
        const char* name;
        std::function<void(CreateSalesInvoicesCubit&)> arrange;
        QString toast;
    };
    const QList<Case> cases{
        {"no payment method", [](CreateSalesInvoicesCubit& c) { c.selectPaymentMethodById(99); },
         "error " + t.failedToAddSalesInvoice},
        {"nobody signed in", [this](CreateSalesInvoicesCubit&) { signOut(); },
         "error " + t.failedToAddSalesInvoice},
        {"no device id", [this](CreateSalesInvoicesCubit&) { setDeviceId(std::nullopt); },
         "error " + t.failedToAddSalesInvoice},
        {"number taken",
         [this](CreateSalesInvoicesCubit& c) {
             // The blanks around the number typed next show that they do not make a taken number
             // pass as a new one.
             stored("INV-TAKEN");
             c.invoiceNumber.setText(" INV-TAKEN ");
         },
         "warning " + t.invalidInvoiceNumber},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Earlier cases sign the user out and remove the device id, so both are put back, and the
        // table emptied, before the next form is built.
        sql("DELETE FROM sales_invoices");
        setDeviceId(QStringLiteral("7"));
        ConfigModel::Changes signIn;
        signIn.userLoggedInId = 1;
        test::await(config->update(signIn));
        auto c = withTypicalLine(form());
        // Arranged on a finished form, so the trouble arises between filling in the draft and
        // saving it.
        k.arrange(*c);
        // Counted after the arranging, as the taken-number case stores a row itself.
        const qint64 before = count("sales_invoices");
        toasts.clear();
        EXPECT_FALSE(test::await(c->saveInvoice()));
        EXPECT_TRUE(c->is<SalesInvoicesErrorState>());
        EXPECT_EQ(toasts, QStringList{k.toast});
        EXPECT_EQ(count("sales_invoices"), before);
        EXPECT_EQ(c->items().size(), 1);
        EXPECT_FALSE(c->isSaving());
    }
}

// The toasts name the sales invoice, in the language of the screen; a
// deferred payment has nothing to do with it.
TEST_F(SalesForm, SaveToastsNameTheSalesInvoiceInBothLanguages) {
    struct Case {
        AppLocale locale;
        const char* saved;
        const char* failed;
    };
    const Case cases[] = {
        {AppLocale::en, "success Sales invoice added successfully",
         "error Failed to add sales invoice"},
        {AppLocale::ar, "success تم إضافة فاتورة مبيعات بنجاح",
         "error فشل إضافة فاتورة المبيعات"},
    };
    for (const Case& k : cases) {
        test::await(LocaleSettings::setLocale(k.locale));
        auto c = withTypicalLine(form());
        toasts.clear();
        ASSERT_TRUE(test::await(c->saveInvoice()));
        EXPECT_EQ(toasts, QStringList{QString::fromUtf8(k.saved)});
        // The same form is used again after a good save; id 99 matches no payment method, which is
        // what makes this second save fail.
        c->selectPaymentMethodById(99);
        toasts.clear();
        EXPECT_FALSE(test::await(c->saveInvoice()));
        EXPECT_EQ(toasts, QStringList{QString::fromUtf8(k.failed)});
    }
    // The locale is shared by the whole process, so English is put back for the tests that follow.
    test::await(LocaleSettings::setLocale(AppLocale::en));
}

TEST_F(SalesForm, SavedInvoiceCarriesItsOwnIdAndCode) {
    // This row takes id 1, so the saved one becomes id 2 and gets number 0002, and the code SI-7-2
    // ends in that id.
    stored("INV-2025-0001");
    auto c = withTypicalLine(form());
    c->addProduct(salesProduct(6));
    c->selectedCustomer = ClientModel{};
    c->selectedCustomer->name = QStringLiteral("Nora");
    c->notes.setText("  pay later ");
    c->updatePaidAmount(100);
    ASSERT_TRUE(test::await(c->saveInvoice()));
    EXPECT_EQ(toasts.last(), "success " + t.salesInvoiceAddedSuccessfully);
    EXPECT_TRUE(c->is<SalesUpdatedState>());

    const Rows r = rows("SELECT * FROM sales_invoices WHERE id = 2");
    ASSERT_EQ(r.size(), 1u);
    const SalesInvoiceModel row = SalesInvoiceModel::fromJson(r.front());
    EXPECT_EQ(row.invoiceId, 2);
    EXPECT_EQ(row.code, "SI-7-2");
    EXPECT_EQ(row.invoiceNumber, "INV-2025-0002");
    EXPECT_EQ(row.countOfReturns, 0);
    EXPECT_FALSE(row.remoteId.has_value());
    EXPECT_EQ(row.invoiceNotes, "pay later");
    EXPECT_EQ(row.customer->name, "Nora");
    EXPECT_EQ(row.branchId, 1);
    EXPECT_EQ(row.employeeId, 1);
    EXPECT_DOUBLE_EQ(row.paidAmount.toDouble(), 100);
    // 207 + 115 = 322 in total, of which 100 is paid, so 222 is due.
    EXPECT_NEAR(row.customerAmountDue.toDouble(), c->totalAmount() - 100, 1e-9);
    ASSERT_EQ(row.items.size(), 2);
    EXPECT_EQ(row.items[0].localId, 1);
    EXPECT_EQ(row.items[1].localId, 2);
    // What the controller hands on for sharing is the stored row.
    ASSERT_TRUE(c->lastSavedInvoice());
    EXPECT_EQ(c->lastSavedInvoice()->toJson(), row.toJson());
    EXPECT_EQ(c->items()[1].localId, 2);
}

TEST_F(SalesForm, TwoSavesStartedTogetherStoreOneInvoice) {
    auto c = withTypicalLine(form());
    // Keeps the database worker busy, so the first save is certain to be pending when the second
    // is started.
    test::WorkerHold hold(*db);
    auto first = c->saveInvoice();
    EXPECT_TRUE(c->isSaving());
    auto second = c->saveInvoice();
    // Awaited while the worker is still held: the refusal has to come without the database, or
    // this would wait until the release that follows it.
    EXPECT_FALSE(test::await(std::move(second)));
    hold.release();
    EXPECT_TRUE(test::await(std::move(first)));
    EXPECT_EQ(count("sales_invoices"), 1);
    EXPECT_TRUE(toasts.contains("warning " + t.main.pleaseWaitForProcessing));

    // Two forms with the same number: the second is refused inside the insert.
    auto a = withTypicalLine(form());
    auto b = withTypicalLine(form());
    EXPECT_EQ(a->invoiceNumber.text(), b->invoiceNumber.text());
    auto saveA = a->saveInvoice();
    auto saveB = b->saveInvoice();
    EXPECT_TRUE(test::await(std::move(saveA)));
    EXPECT_FALSE(test::await(std::move(saveB)));
    EXPECT_EQ(count("sales_invoices"), 2);
    EXPECT_TRUE(toasts.contains("warning " + t.invalidInvoiceNumber));
}

TEST_F(SalesForm, AddedCustomerIsStoredAndSelected) {
    auto c = form();
    ClientModel nora;
    nora.name = QStringLiteral("Nora");
    nora.phone = QStringLiteral("0551234567");
    test::await(c->addCustomer(nora));
    ASSERT_TRUE(c->selectedCustomer);
    EXPECT_EQ(c->selectedCustomer->name, "Nora");
    EXPECT_EQ(toasts, QStringList{"success " + t.customerAddedSuccessfully});
    // The search shows that the customer was stored and not merely selected, and that a phone
    // number finds it.
    const auto found = test::await(c->searchCustomers("0551234567"));
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found.first().name, "Nora");
}

TEST_F(SalesForm, DirectFieldWritesEmitNothing) {
    auto c = form();
    // Attached once the form is built, so the count covers just the writes below. Code that sets
    // these fields itself must not rely on a state change to follow.
    QSignalSpy changes(c.get(), &Cubit::changed);
    c->invoiceType = InvoiceType::company;
    c->selectedCustomer = ClientModel{};
    c->creationDate = test::local(2025, 1, 1);
    c->invoiceNumber.setText("INV-X");
    c->notes.setText("n");
    EXPECT_EQ(changes.count(), 0);
}

}  // namespace

namespace {

// Whatever text the stored numbers hold, the next number is well formed and
// follows the largest readable serial.
TEST_F(SalesForm, NextNumberStandsAnyStoredText) {
    // A fixed seed gives the same texts on every run, so a failing round can be repeated.
    std::mt19937 random(20250305);
    // Prefixes right and wrong, the LIKE wildcards % and _, a quote, a digit that is not ASCII,
    // signs, a line break, the largest signed 64-bit integer and a number beyond it. One to four
    // of them are strung together.
    const QStringList pieces{"INV-2025-",
                             "inv-2025-",
                             "INV-2024-",
                             "-",
                             "0",
                             "7",
                             "9",
                             "%",
                             "_",
                             "'",
                             " ",
                             "٣",
                             "abc",
                             "9223372036854775807",
                             "99999999999999999999",
                             "+1",
                             "-5",
                             "\n"};
    for (int round = 0; round < 20; ++round) {
        sql("DELETE FROM sales_invoices");
        qint64 largest = 0;
        for (int n = 0; n < 8; ++n) {
            QString number;
            const int parts = int(random() % 4) + 1;
            for (int i = 0; i < parts; ++i) number += pieces[int(random() % pieces.size())];
            // The number and the x at the end make each text different and keep it from being a
            // plain serial, whatever pieces come before. Only the well formed row stored next
            // counts towards largest.
            stored(number + QString::number(round * 100 + n) + u'x');
            stored(QStringLiteral("INV-2025-") + QString::number(round * 10 + n));
            largest = std::max<qint64>(largest, round * 10 + n);
        }
        const QString next = test::await(sales()->generateNextInvoiceNumber(2025));
        SCOPED_TRACE(next.toStdString());
        // The digit class takes ASCII digits only here, so an Arabic digit carried over from
        // stored text would fail the match.
        EXPECT_TRUE(QRegularExpression("^INV-2025-\\d{4,}$").match(next).hasMatch());
        EXPECT_GT(next.mid(9).toLongLong(), largest);
    }
    sql("DELETE FROM sales_invoices");
    stored("INV-2025-9223372036854775807");
    // No signed 64-bit number follows this serial, so it is passed over like an unreadable one and
    // numbering starts at 1 instead of overflowing.
    EXPECT_EQ(test::await(sales()->generateNextInvoiceNumber(2025)), "INV-2025-0001");
}

// The branch list hands the form an id: another branch is taken with a new
// state, the chosen one again changes nothing, and an id that is not among
// the branches falls back on the first.
TEST_F(SalesForm, ChoosingABranchById) {
    struct Case {
        const char* name;
        int pick;  // index into the branches; -1 is an unknown id
        BranchChange result;
        int selected;
        int states;
    };
    for (const Case& k : {Case{"another", 1, BranchChange::changed, 1, 1},
                          Case{"the same", 0, BranchChange::none, 0, 0},
                          Case{"unknown", -1, BranchChange::changed, 0, 1}}) {
        SCOPED_TRACE(k.name);
        auto c = form();
        int states = 0;
        QObject::connect(c.get(), &Cubit::changed, [&states] { ++states; });
        // 999 is the id of no branch. The form then selects the first branch, and reports a change
        // with one state even though the first was selected already.
        const qint64 id = k.pick < 0 ? 999 : c->branches()[k.pick].id;
        EXPECT_EQ(c->chooseBranch(id), k.result);
        EXPECT_EQ(c->selectedBranch()->id, c->branches()[k.selected].id);
        EXPECT_EQ(states, k.states);
    }
}

// Each line operation tells which line it touched, before the new state;
// a price type applied to the draft touches every line.
TEST_F(SalesForm, LineOperationsTellWhichLineTheyTouched) {
    auto c = form();
    QStringList told;
    // Codes for the trace: +row x count for an insert, ~row for a change, -row for a removal, and
    // state for the controller's own signal. All go into one list, so their order is tested as
    // well.
    QObject::connect(c->lineNotices(), &LineNotices::inserted, [&told](int row, int count) {
        told << QStringLiteral("+%1x%2").arg(row).arg(count);
    });
    QObject::connect(c->lineNotices(), &LineNotices::changed,
                     [&told](int row) { told << QStringLiteral("~%1").arg(row); });
    QObject::connect(c->lineNotices(), &LineNotices::removed,
                     [&told](int row) { told << QStringLiteral("-%1").arg(row); });
    QObject::connect(c.get(), &Cubit::changed, [&told] { told << QStringLiteral("state"); });
    c->addProduct(salesProduct(5));
    c->addProduct(salesProduct(6, {100}, 15, QStringLiteral("Coffee")));
    c->updateProductQuantity(1, 3);
    c->updateProductSellingPrice(0, 90);
    c->updateProductDiscount(1, 5);
    c->updateProductTax(0, 0);
    c->removeProduct(0);
    // The key is the one in force already, yet the lines are still announced. Only Coffee is left
    // by now, moved up to row 0, hence a single ~0.
    c->updateInvoicePriceType(c->effectivePriceTypeKey());
    const int before = int(told.size());
    // Positions outside the lines give neither a notice nor a state.
    c->updateProductTax(7, 5);
    c->removeProduct(-1);
    EXPECT_EQ(told.size(), before);
    EXPECT_EQ(told, (QStringList{"+0x1", "state", "+1x1", "state", "~1", "state", "~0", "state",
                                 "~1", "state", "~0", "state", "-0", "state", "~0", "state"}));
}

}  // namespace

}  // namespace salestest
