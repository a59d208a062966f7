/*
 * Drives the expense invoice controller against a real database file: loading the form, checking
 * and editing draft lines, saving, and searching the stored list. A draft needs initialize first,
 * since that loads the expense types and picks the branch; saveInvoice then validates, stores the
 * invoice and leaves the upload to a later push. Failures are provoked by dropping tables and
 * observed through toasts, controller states and row counts. The later tests cover the signals by
 * which views learn which line or branch changed.
 */
#include <functional>

#include "app/core/utils/text_controller.h"

#include "expenses_fixture.h"
#include "support/worker_hold.h"

namespace expensestest {
namespace {

using Lines = QList<std::tuple<QString, qint64, double>>;

TEST_F(ExpensesTest, InitializeOffersTheActiveTypesInSortOrderAndTheFirstBranch) {
    auto c = cubit();
    test::await(c->initialize());
    // The fixture stores three types, with Electricity before Rent by id. Getting two with Rent
    // first shows that the retired one is left out and that sort, not id, sets the order.
    ASSERT_EQ(c->expenseTypes().size(), 2);
    EXPECT_EQ(c->expenseTypes()[0].nameEn, "Rent");
    EXPECT_EQ(c->expenseTypes()[1].nameEn, "Electricity");
    ASSERT_TRUE(c->selectedBranch());
    EXPECT_EQ(c->selectedBranch()->name, "Main");
    EXPECT_TRUE(c->is<ExpensesInvoicesInitialState>());
}

TEST_F(ExpensesTest, AFailedInitializeIsToldAndTheFormStaysUsable) {
    sql("DROP TABLE expense_types");
    auto c = cubit();
    test::await(c->initialize());
    EXPECT_TRUE(toasts.has(t.main.somethingErrorTryAgain));
    EXPECT_TRUE(c->expenseTypes().isEmpty());
    // The type is built by hand because the failed load left none to pick; addItem does not
    // require it to be in the loaded list.
    ExpenseTypeModel type;
    type.id = 9;
    c->addItem(type);
    EXPECT_EQ(c->items().size(), 1);
}

// The checks run in a fixed order: branch, then presence of lines, then line by line the name
// before the price. Only the first fault is told, so each case lists the single warning expected.
TEST_F(ExpensesTest, ValidationStopsAtTheFirstFaultInOrder) {
    const struct {
        const char* what;
        std::function<void(ExpensesInvoicesCubit&)> setUp;
        QString warning;
        bool withoutBranches = false;
    } cases[] = {
        {"no branch, no lines", [](ExpensesInvoicesCubit&) {}, t.pleaseSelectBranch, true},
        {"no lines", [](ExpensesInvoicesCubit&) {}, t.noExpensesAddedYet},
        {"a name of spaces",
         [](ExpensesInvoicesCubit& c) {
             c.addItem(c.expenseTypes().first());
             c.updateItemName(0, QStringLiteral("   "));
             c.updateItemUnitPrice(0, 5);
         },
         t.expenseName},
        {"a named line priced 0",
         [](ExpensesInvoicesCubit& c) {
             c.addItem(c.expenseTypes().first());
             c.updateItemName(0, QStringLiteral("Rent"));
         },
         t.unitPrice},
        {"first line priced 0, second unnamed",
         [](ExpensesInvoicesCubit& c) {
             // The first line has a name but price 0, the second has price 3 but no name. The
             // price warning proves that line one is checked in full before line two; a pass over
             // all names first would complain about the name.
             c.addItem(c.expenseTypes().first());
             c.addItem(c.expenseTypes().first());
             c.updateItemName(0, QStringLiteral("Rent"));
             c.updateItemUnitPrice(1, 3);
         },
         t.unitPrice},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        // The links must go before initialize, which picks the branch from them. They are put back
        // once this controller has loaded, so that the later cases find branches again.
        if (k.withoutBranches) sql("DELETE FROM branch_employees");
        auto c = cubit();
        test::await(c->initialize());
        if (k.withoutBranches) {
            link(1, 1);
            link(1, 2);
        }
        k.setUp(*c);
        // Cleared here so that the comparison below sees only what validation tells, and proves it
        // is exactly one toast.
        toasts.shown.clear();
        EXPECT_FALSE(c->validateInvoiceData());
        EXPECT_EQ(toasts.shown,
                  QStringList{QStringLiteral("%1:%2").arg(int(ToastKind::warning)).arg(k.warning)});
        // Saving a faulty draft gives no invoice; the count after the loop confirms that none of
        // the cases wrote a row.
        EXPECT_FALSE(test::await(c->saveInvoice()).has_value());
    }
    EXPECT_EQ(count(QStringLiteral("expense_invoices")), 0);
}

TEST_F(ExpensesTest, LineEditsKeepQuantityAndPriceInRangeAndIgnoreOtherPositions) {
    // A quantity below 1 is lifted to 1 and a negative price to 0: (0, -5) is kept as (1, 0).
    // Values already in range pass unchanged, fractions of a price included.
    const struct {
        qint64 quantity;
        double price;
        qint64 storedQuantity;
        double storedPrice;
    } cases[] = {{0, -5, 1, 0}, {-3, 0.5, 1, 0.5}, {7, 12.25, 7, 12.25}};
    auto c = draft({{QStringLiteral("a"), 1, 1}});
    for (const auto& k : cases) {
        c->updateItemQuantity(0, k.quantity);
        c->updateItemUnitPrice(0, k.price);
        EXPECT_EQ(c->items()[0].quantity, k.storedQuantity) << k.quantity;
        EXPECT_EQ(c->items()[0].unitPrice, k.storedPrice) << k.price;
    }
    // NaN compares false with every number, so it needs handling of its own besides the lower
    // bound; it ends up as 0.
    c->updateItemUnitPrice(0, std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(c->items()[0].unitPrice, 0);
    // Past the keypad's 15 digits, infinity included, the price stays.
    c->updateItemUnitPrice(0, 3);
    // 1e15 has 16 digits. It is refused rather than cut down to the largest allowed price, so the
    // 3 set before remains.
    c->updateItemUnitPrice(0, 1e15);
    c->updateItemUnitPrice(0, std::numeric_limits<double>::infinity());
    EXPECT_EQ(c->items()[0].unitPrice, 3);

    int emitted = 0;
    QObject::connect(c.get(), &Cubit::changed, [&] { ++emitted; });
    // The draft has one line, so -1 and 1 are the positions just outside it on either side. Such a
    // call must change nothing and also send no changed signal.
    for (int bad : {-1, 1}) {
        c->updateItemName(bad, QStringLiteral("x"));
        c->updateItemQuantity(bad, 4);
        c->updateItemUnitPrice(bad, 4);
        c->updateItemExpenseType(bad, c->expenseTypes().last());
        c->removeItem(bad);
    }
    EXPECT_EQ(emitted, 0);
    EXPECT_EQ(c->items().size(), 1);
}

TEST_F(ExpensesTest, RemovingALineRenumbersTheRestAndKeepsEachLinesKey) {
    auto c = draft({{QStringLiteral("a"), 1, 1}, {QStringLiteral("b"), 1, 2},
                    {QStringLiteral("c"), 1, 3}});
    // A line carries two numbers: localId is its position counted from 1 and moves when lines are
    // removed, while the key stays with the line for its life.
    const QList<quint64> keys = c->itemKeys();
    c->removeItem(0);
    ASSERT_EQ(c->items().size(), 2);
    // With "a" gone, "b" moves from 2 to 1 and "c" from 3 to 2, but both keep their keys.
    EXPECT_EQ(c->items()[0].localId, 1);
    EXPECT_EQ(c->items()[1].localId, 2);
    EXPECT_EQ(c->items()[0].name, "b");
    EXPECT_EQ(c->itemKeys(), (QList<quint64>{keys[1], keys[2]}));
    // A new line never takes a key a removed line had.
    c->addItem(c->expenseTypes().first());
    EXPECT_FALSE(keys.contains(c->itemKeys().last()));
    EXPECT_EQ(c->items().last().localId, 3);
}

TEST_F(ExpensesTest, TheTotalIsQuantityTimesPriceOverTheLines) {
    auto c = draft({{QStringLiteral("a"), 2, 10.5}, {QStringLiteral("b"), 1, 4}});
    // 2 x 10.5 + 1 x 4 = 25.
    EXPECT_EQ(c->totalPrice(), 25.0);
}

TEST_F(ExpensesTest, ASaveStoresTrimmedTextsAndReturnsTheStoredInvoice) {
    const struct {
        QString payee;
        QString stored;  // as sqlite3 prints it; NULL prints nothing
    } cases[] = {{QStringLiteral("  Ali  "), QStringLiteral("Ali")},
                 {QStringLiteral("   "), QString()}};
    // Each pass stores one invoice in a fresh database, so the expected id just counts up, and the
    // code follows from it: EXP-7-1, then EXP-7-2.
    qint64 id = 0;
    for (const auto& k : cases) {
        auto c = draft({{QStringLiteral("Rent"), 2, 10.5}, {QStringLiteral("Ink"), 1, 4}});
        c->setPayee(k.payee);
        // Notes made of spaces are stored as NULL, like the blank payee in the second case.
        c->setNotes(QStringLiteral("  "));
        toasts.shown.clear();
        const std::optional<ExpenseInvoiceModel> saved = test::await(c->saveInvoice());
        ASSERT_TRUE(saved);
        ++id;
        EXPECT_EQ(saved->id, id);
        EXPECT_EQ(saved->code, QStringLiteral("EXP-7-%1").arg(id));
        EXPECT_TRUE(toasts.has(t.expensesInvoiceAddedSuccessfully));
        EXPECT_EQ(c->currentInvoice()->code, saved->code);
        EXPECT_TRUE(c->is<ExpensesUpdatedState>());
        // The draft stays for another save.
        EXPECT_EQ(c->items().size(), 2);
        // Read with the sqlite3 program, so the check sees what is really in the file and does not
        // lean on the model's own reader. coalesce spells out NULL, which would otherwise print as
        // nothing and look like an empty text.
        EXPECT_EQ(sqlite(QStringLiteral("SELECT coalesce(payee, 'NULL') || '|' || "
                                        "coalesce(notes, 'NULL') || '|' || total_price FROM "
                                        "expense_invoices WHERE id = %1")
                             .arg(id)),
                  (k.stored.isEmpty() ? QStringLiteral("NULL") : k.stored) +
                      QStringLiteral("|NULL|25.0"));
    }
    EXPECT_EQ(sqlite(QStringLiteral(
                  "SELECT group_concat(local_id) FROM expense_invoice_items WHERE invoice_local_id = 1")),
              "1,2");
}

TEST_F(ExpensesTest, AStoreThatFailsIsToldAndKeepsTheDraft) {
    auto c = draft({{QStringLiteral("Rent"), 1, 100}});
    // The invoice table itself is still there; only the lines have nowhere to go. The count of 0
    // at the end shows that no invoice row is left behind without its lines.
    sql("DROP TABLE expense_invoice_items");
    test::LogCapture log;
    EXPECT_FALSE(test::await(c->saveInvoice()).has_value());
    EXPECT_TRUE(toasts.has(t.failedToUpload));
    EXPECT_TRUE(c->is<ExpensesInvoicesErrorState>());
    EXPECT_EQ(c->items().size(), 1);
    EXPECT_FALSE(c->isSaving());
    EXPECT_EQ(count(QStringLiteral("expense_invoices")), 0);
}

TEST_F(ExpensesTest, TwoSavesStartedTogetherStoreOneInvoice) {
    auto c = draft({{QStringLiteral("Rent"), 1, 100}});
    // Holding the database worker keeps the first save unfinished while the second is tried.
    // Without it the first could be done already, and the second would rightly store another
    // invoice.
    test::WorkerHold hold(*db);
    auto first = c->saveInvoice();
    EXPECT_TRUE(c->isSaving());
    auto second = c->saveInvoice();
    // Awaited before the hold is released, so the refusal has to come without any turn of the
    // database worker.
    EXPECT_FALSE(test::await(std::move(second)).has_value());
    EXPECT_TRUE(toasts.has(t.main.pleaseWaitForProcessing));
    hold.release();
    EXPECT_TRUE(test::await(std::move(first)).has_value());
    EXPECT_FALSE(c->isSaving());
    EXPECT_EQ(count(QStringLiteral("expense_invoices")), 1);
    // Once the first is done, the same draft may be stored again.
    EXPECT_TRUE(test::await(c->saveInvoice()).has_value());
    EXPECT_EQ(count(QStringLiteral("expense_invoices")), 2);
}

TEST_F(ExpensesTest, AnOfflineSaveSucceedsAndTheRowStaysNotUploaded) {
    auto c = draft({{QStringLiteral("Rent"), 1, 100}});
    const std::optional<ExpenseInvoiceModel> saved = test::await(c->saveInvoice());
    ASSERT_TRUE(saved);
    EXPECT_TRUE(toasts.has(t.expensesInvoiceAddedSuccessfully));
    EXPECT_FALSE(toasts.has(t.failedToUpload));
    // The save returns before the push has ended, so the columns can be read only after the push
    // has left a remote id or an error and the gate is free again.
    ASSERT_TRUE(test::waitUntil([&] { return pushSettled(saved->id); }));
    // No remote id together with a recorded error is how a row shows that its push was tried and
    // failed.
    EXPECT_TRUE(value("SELECT remoteId FROM expense_invoices").is_null());
    EXPECT_FALSE(value("SELECT sync_error FROM expense_invoices").is_null());
}

// ---- List -----------------------------------------------------------------------------

class ExpensesListTest : public ExpensesTest {
protected:
    // The order of these calls fixes the codes EXP-7-1 to EXP-7-4. "Main" occurs once in a payee
    // and once, in capitals, in a branch name, so that one search word can match through two
    // fields.
    void SetUp() override {
        ExpensesTest::SetUp();
        branch(3, "MAIN Store");
        branch(4, "Airport");
        store(1, "North", "Main street lab");
        store(3, "MAIN Store", "");
        store(4, "Airport", "Omar");
        store(2, "North", "Ali");
    }
    // Stores through the repository, without a controller or its validation. The clock is fixed,
    // so the four expense dates are equal and the list order cannot rest on them.
    void store(qint64 branchId, const char* branchName, const char* payee) {
        ExpenseInvoiceModel e;
        BranchModel b;
        b.id = branchId;
        b.name = QString::fromUtf8(branchName);
        e.branch = b;
        e.payee = QString::fromUtf8(payee);
        e.expenseDate = Clock::now();
        ExpenseInvoiceItemDto line;
        line.name = QStringLiteral("x");
        line.quantity = 1;
        line.unitPrice = 1;
        e.items = {line};
        test::await(get<ExpenseInvoiceRepository>()->saveExpenseInvoice(e));
    }
    static QStringList codes(const QList<ExpenseInvoiceModel>& list) {
        QStringList out;
        for (const auto& e : list) out << e.code;
        return out;
    }
};

TEST_F(ExpensesListTest, TheSearchMatchesCodePayeeOrBranchInAnyCase) {
    auto c = cubit();
    test::await(c->initList());
    ASSERT_TRUE(c->is<ExpensesInvoicesListLoaded>());
    // The newest invoice comes first.
    EXPECT_EQ(codes(c->filteredInvoices()),
              (QStringList{"EXP-7-4", "EXP-7-3", "EXP-7-2", "EXP-7-1"}));
    const struct {
        const char* text;
        QStringList found;
    } cases[] = {
        {"main", {"EXP-7-2", "EXP-7-1"}},
        {"  OMAR ", {"EXP-7-3"}},
        {"exp-7-4", {"EXP-7-4"}},
        {"   ", {"EXP-7-4", "EXP-7-3", "EXP-7-2", "EXP-7-1"}},
        {"nobody", {}},
    };
    for (const auto& k : cases) {
        // Setting the text is enough to filter, and the result is read at once, so the search must
        // run within this call and not after a delay.
        c->searchController()->setText(QString::fromUtf8(k.text));
        EXPECT_EQ(codes(c->filteredInvoices()), k.found) << k.text;
        EXPECT_EQ(c->is<ExpensesInvoicesListEmpty>(), k.found.isEmpty()) << k.text;
    }
}

TEST_F(ExpensesListTest, AFailedLoadKeepsTheEarlierListAndClosingStopsTheSearch) {
    auto c = cubit();
    test::await(c->initList());
    sql("DROP TABLE expense_invoice_items");
    test::LogCapture log;
    test::await(c->loadInvoices());
    EXPECT_TRUE(c->is<ExpensesInvoicesListError>());
    // The failed reload leaves the four invoices loaded before in place. It is shown by the error
    // state alone; unlike a failed initialize it raises no toast.
    EXPECT_EQ(c->invoices().size(), 4);
    EXPECT_TRUE(toasts.shown.isEmpty());

    c->close();
    // The text field can still change after close, but the controller no longer listens, so its
    // own search text stays empty.
    c->searchController()->setText(QStringLiteral("main"));
    EXPECT_TRUE(c->searchText().isEmpty());
}

TEST_F(ExpensesTest, SetInvoiceHoldsTheShownInvoice) {
    auto c = cubit();
    ExpenseInvoiceModel e;
    e.code = QStringLiteral("EXP-7-9");
    c->setInvoice(e);
    EXPECT_TRUE(c->is<ExpensesInvoiceSelectedState>());
    EXPECT_EQ(c->currentInvoice()->code, "EXP-7-9");
}

}  // namespace

// An id the list does not know leaves the draft's branch as it was.
TEST_F(ExpensesTest, ChoosingABranchById) {
    auto c = cubit();
    test::await(c->initialize());
    ASSERT_EQ(c->branches().size(), 2);
    // Connected after initialize, so the states sent while loading are not counted.
    int states = 0;
    QObject::connect(c.get(), &Cubit::changed, [&states] { ++states; });
    EXPECT_EQ(c->chooseBranch(999), BranchChange::none);
    EXPECT_EQ(c->selectedBranch()->id, c->branches()[0].id);
    EXPECT_EQ(states, 0);
    EXPECT_EQ(c->chooseBranch(c->branches()[1].id), BranchChange::changed);
    EXPECT_EQ(c->selectedBranch()->id, c->branches()[1].id);
    EXPECT_EQ(states, 1);
}

// Each line operation tells which line it touched; a refused position tells
// nothing.
TEST_F(ExpensesTest, LineOperationsTellWhichLineTheyTouched) {
    auto c = cubit();
    test::await(c->initialize());
    // Notices are noted as short text: "+0x1" is one line inserted at row 0, "~1" a change in row
    // 1, "-0" the removal of row 0.
    QStringList told;
    QObject::connect(c->lineNotices(), &LineNotices::inserted,
                     [&told](int row, int count) { told << QStringLiteral("+%1x%2").arg(row).arg(count); });
    QObject::connect(c->lineNotices(), &LineNotices::changed,
                     [&told](int row) { told << QStringLiteral("~%1").arg(row); });
    QObject::connect(c->lineNotices(), &LineNotices::removed,
                     [&told](int row) { told << QStringLiteral("-%1").arg(row); });
    c->addItem(c->expenseTypes()[0]);
    c->addItem(c->expenseTypes()[1]);
    c->updateItemName(1, QStringLiteral("Power"));
    // The 0 is lifted to 1, which the line already had, yet the row is still told as changed.
    c->updateItemQuantity(0, 0);
    c->updateItemUnitPrice(1, 12.5);
    c->updateItemExpenseType(0, c->expenseTypes()[1]);
    c->removeItem(0);
    // One line is left by now, so 4 and -1 both lie outside the draft and add nothing to the list.
    c->updateItemName(4, QStringLiteral("nowhere"));
    c->removeItem(-1);
    EXPECT_EQ(told, (QStringList{"+0x1", "+1x1", "~1", "~0", "~1", "~0", "-0"}));
}

}  // namespace expensestest
