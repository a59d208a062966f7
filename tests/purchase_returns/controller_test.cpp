/*
 * Tests returning bought goods to a supplier against a real database and a stub cashier printer. A
 * typical test builds an invoice, stores earlier returns for its supplier number, lets a
 * controller load that history through initialize, sets quantities by line key and saves. The
 * results are read back from the controller's state, the recorded toasts, the stored rows and the
 * print jobs. What can still be returned depends on the stored returns, so those have to be in
 * place before a controller is initialized. One test calls the repository directly to show that it
 * checks the quantities itself.
 */
#include "app/services/local/purchase_return_local_service.h"
#include "purchase_return_fixture.h"
#include "support/escpos_ticket_parser.h"
#include "support/worker_hold.h"

namespace {

using preturns::item;
using preturns::Line;
using preturns::PurchaseReturnTest;

// The ids are fixed and only quantity and price vary, so two calls of A give two lines of variable
// 11. The cases with duplicate lines rely on that.
Line A(double q, double price = 4) {
    return {1, 11, q, price, QStringLiteral("6281000000011")};
}
Line B(double q, double price = 10) {
    return {2, 21, q, price, QStringLiteral("6281000000021")};
}

// ---- Remaining quantities ----

struct EarlierLine {
    // The line as the earlier return stored it. Its local id may name a line of the invoice under
    // test, a line of another product, or no line at all, as 9 and 0 do in the cases below.
    Line line;
    qint64 localId;
};
// One invoice with its history and the quantities expected from it. The bought lines get local ids
// 1, 2, 3 in list order, and both result lists hold one value per bought line in that same order.
struct RemainingCase {
    const char* name;
    QList<Line> bought;
    // Earlier returns of the same supplier number, one line each.
    QList<EarlierLine> earlier;
    // What the return screen reports as still returnable, against what a full return proposes. The
    // two come from different calls on the controller and are therefore listed apart.
    QList<double> remaining;
    QList<double> full;
};

class Remaining : public PurchaseReturnTest, public ::testing::WithParamInterface<RemainingCase> {};

// Runs each case through both ways of opening a return: initForInvoice, which only loads the
// history, and initialize, which also builds the lines to return.
TEST_P(Remaining, EveryEarlierReturnOfTheSupplierNumberCounts) {
    const RemainingCase& c = GetParam();
    const PurchaseInvoiceModel inv = invoice(c.bought);
    // Numbers the earlier returns so that each gets a code of its own: RET-INV-7-1, RET-INV-7-2
    // and so on.
    int n = 0;
    for (const EarlierLine& e : c.earlier)
        earlierReturn(inv.supplierInvoiceNumber, QStringLiteral("RET-INV-7-%1").arg(++n),
                      {item(e.line, e.localId)});
    // Another supplier number's return never counts.
    earlierReturn(QStringLiteral("INV-8"), QStringLiteral("RET-INV-8-1"), {item(A(5), 1)});

    // The return screen: remaining quantities without lines to return.
    auto screen = controller();
    // Loading only the history must leave the list of return lines empty, yet the remaining
    // quantities have to be answerable from it.
    test::await(screen->initForInvoice(inv));
    EXPECT_TRUE(screen->is<PurchaseReturnHistoryLoaded>());
    EXPECT_TRUE(screen->returnItems().isEmpty());
    for (qsizetype i = 0; i < inv.items.size(); ++i)
        EXPECT_EQ(screen->remainingOrBought(inv.items[i]), c.remaining[i]) << i;

    // A full return starts each line at what remains, a partial one starts it at 0. Each pass
    // takes a new controller so that no state carries over.
    for (bool full : {true, false}) {
        auto cubit = controller();
        QList<int> kinds;
        // Connected before initialize, otherwise the first state change would be missed. The
        // recorded numbers are positions among the state's alternatives, so reordering those
        // alternatives changes the expected list.
        QObject::connect(cubit.get(), &Cubit::changed,
                         [&] { kinds << static_cast<int>(cubit->state().index()); });
        test::await(cubit->initialize(inv, full));
        EXPECT_EQ(kinds, (QList<int>{2, 1})) << "history loaded, then lines built";
        // The loop below indexes both lists together, so a wrong size has to end the test here.
        ASSERT_EQ(cubit->returnItems().size(), inv.items.size());
        for (qsizetype i = 0; i < inv.items.size(); ++i) {
            EXPECT_EQ(cubit->returnItems()[i].quantity.toDouble(), full ? c.full[i] : 0.0)
                << c.name << " line " << i << (full ? " full" : " partial");
            EXPECT_EQ(cubit->returnItems()[i].localId, i + 1);
        }
        // The INV-8 return stored above must be absent from the history as well as from the
        // quantities.
        EXPECT_EQ(cubit->returnHistory().size(), c.earlier.size());
    }
    EXPECT_TRUE(toasts.isEmpty());
}

// An earlier line counts against the invoice line that matches both its variable and its local id,
// otherwise against the first line of its variable. In twoLinesOfOneVariable, 1 with local id 2
// leaves 2 - 1 = 1 on the second line, and 2 with local id 0 leaves 5 - 2 = 3 on the first.
// Returns beyond the bought amount stop at 0: 4 + 4 against 5 gives 0, not -3.
INSTANTIATE_TEST_SUITE_P(
    Cases, Remaining,
    ::testing::Values(
        RemainingCase{"earlierReturnOfTwoA", {A(5), B(3)}, {{A(2), 1}}, {3, 3}, {3, 3}},
        // Made from another invoice with the same supplier number: its line
        // names no line here and counts against the first of its variable.
        RemainingCase{"sharedNumberOtherLocalId", {A(5), B(3)}, {{A(2), 9}}, {3, 3}, {3, 3}},
        RemainingCase{"sharedNumberLocalIdOfAnotherProduct",
                      {A(5), B(3)},
                      {{A(1), 2}},
                      {4, 3},
                      {4, 3}},
        RemainingCase{"earlierReturnsExceedWhatWasBought",
                      {A(5), B(3)},
                      {{A(4), 1}, {A(4), 7}},
                      {0, 3},
                      {0, 3}},
        // Two lines of one variable keep their own quantities.
        RemainingCase{"twoLinesOfOneVariable",
                      {A(5), A(2), B(1)},
                      {{A(1), 2}, {A(2), 0}},
                      {3, 1, 1},
                      {3, 1, 1}}),
    [](const auto& info) { return std::string(info.param.name); });

// With 5 bought and 2 already returned, a quantity of A is accepted from 0 up to and including 3,
// fractions too. Anything else keeps the old quantity and raises one toast.
TEST_F(PurchaseReturnTest, QuantityChangesStayWithinWhatRemains) {
    const PurchaseInvoiceModel inv = invoice({A(5), B(3)});
    earlierReturn("INV-7", "RET-INV-7-1", {item(A(2), 1)});
    auto cubit = controller();
    test::await(cubit->initialize(inv, false));
    const QString a = cubit->keyOf(inv.items[0]);
    // Stored lines keep the variable's id, the local id tells lines apart.
    EXPECT_EQ(a, QStringLiteral("0_11_1"));

    // Counting starts after initialize, so only the changes made by the updates below are counted.
    int emitted = 0;
    QObject::connect(cubit.get(), &Cubit::changed, [&] { ++emitted; });
    struct Case {
        Num quantity;
        bool accepted;
    };
    // 3 and 0 are the two inclusive limits. NaN needs a case of its own because it compares false
    // with everything, so a plain range comparison can let it through.
    for (const Case& c : {Case{Num(3), true}, Case{Num(0), true}, Case{Num(2.5), true},
                          Case{Num(4), false}, Case{Num(-1), false}, Case{Num(std::nan("")), false}}) {
        toasts.clear();
        // The cases build on each other: the refused ones come last and must all leave the 2.5 set
        // by the third case.
        const Num before = cubit->returnItems()[0].quantity;
        cubit->updateReturnQuantity(a, c.quantity);
        EXPECT_EQ(cubit->returnItems()[0].quantity == (c.accepted ? c.quantity : before), true)
            << c.quantity.toDouble();
        EXPECT_EQ(toasts, c.accepted ? QStringList{} : QStringList{"Invalid return quantity"});
    }
    // One change for each of the three accepted quantities and none for the refused ones.
    EXPECT_EQ(emitted, 3);
    cubit->updateReturnQuantity(QStringLiteral("9_9"), Num(1));
    EXPECT_EQ(emitted, 3) << "an unknown key changes nothing";
    // 2.5 of A at 4 gives 10. B stays at 0 and so is not among the valid lines.
    EXPECT_EQ(cubit->totalReturnAmount(), 10);
    EXPECT_EQ(cubit->validReturnItems().size(), 1);
}

// ---- Saving ----

TEST_F(PurchaseReturnTest, SaveStoresTheRowLeavesTheSessionAndPrintsTwoCopies) {
    // The third line is never given a quantity, which lets the stored row show that lines at 0 are
    // left out.
    const PurchaseInvoiceModel inv = invoice({A(5, 4), B(3, 10), {3, 31, 2, 7}});
    // Taken before the save for comparison afterwards: a purchase return must not alter the
    // session's stored information.
    const Json sessionBefore = value("SELECT information_session FROM sessions WHERE id = 3");
    auto cubit = controller();
    test::await(cubit->initialize(inv, false));
    cubit->updateReturnQuantity(cubit->keyOf(inv.items[0]), Num(3));
    cubit->updateReturnQuantity(cubit->keyOf(inv.items[1]), Num(1));
    // 3 at 4 plus 1 at 10.
    EXPECT_EQ(cubit->totalReturnAmount(), 22);

    EXPECT_TRUE(test::await(cubit->saveReturnInvoice(inv.supplierInvoiceNumber)));

    EXPECT_TRUE(cubit->is<PurchaseReturnSuccess>());
    EXPECT_EQ(toasts, QStringList{"Return invoice created successfully"}) << toasts.join('|').toStdString();
    const Rows stored = rows(QStringLiteral("SELECT * FROM purchase_return_invoices"));
    ASSERT_EQ(stored.size(), 1u);
    const Json& row = stored[0];
    EXPECT_EQ(row["return_code"], "RET-INV-7-1");
    EXPECT_EQ(row["code"], "PR-7-1");
    EXPECT_EQ(row["total_return_amount"], 22);
    EXPECT_EQ(row["order_remote_id"], 0);
    EXPECT_EQ(row["original_invoice_number"], "INV-7");
    EXPECT_EQ(row["branch_id"], 1);
    EXPECT_EQ(row["session_id"], 3);
    EXPECT_EQ(row["creator_employee_id"], 1);
    EXPECT_EQ(row["created_at"], "2025-03-05T12:00:00.000");
    EXPECT_EQ(row["reason"], "damaged") << "the column's default";
    // The tax total is stored as null, not as 0.
    EXPECT_TRUE(row["total_tax_amount"].is_null());
    // The column holds the lines as JSON text, so they need a second parse after the row itself is
    // read.
    const Json lines = Json::parse(row["return_items"].get<std::string>());
    ASSERT_EQ(lines.size(), 2u) << "only lines with something returned";
    EXPECT_EQ(lines[0]["local_id"], 1);
    EXPECT_EQ(lines[0]["quantity"], 3);
    EXPECT_EQ(lines[1]["local_id"], 2);
    EXPECT_EQ(lines[1]["quantity"], 1);
    EXPECT_EQ(value("SELECT information_session FROM sessions WHERE id = 3"), sessionBefore);

    // What was saved is no longer returnable, and it is the newest return.
    EXPECT_EQ(cubit->remainingQuantity(cubit->keyOf(inv.items[0])), 2);
    // 3 bought less 1 returned, as 5 - 3 = 2 for the line above. The same controller answers
    // without a second initialize, so a save has to bring its history up to date.
    EXPECT_EQ(cubit->remainingQuantity(cubit->keyOf(inv.items[1])), 2);
    ASSERT_EQ(cubit->returnHistory().size(), 1);

    // The ticket on the 80 mm cashier printer, once per copy.
    ASSERT_TRUE(test::waitUntil([&] { return stub.jobs().size() == 2; }));
    for (const QByteArray& job : stub.jobs()) {
        const test::ParsedTicket ticket = test::parseEscPosTicket(job);
        ASSERT_FALSE(ticket.blocks.isEmpty());
        // A raster row packs eight dots into a byte: 576 / 8 = 72.
        EXPECT_EQ(ticket.blocks.first().widthBytes, 72) << "576 dots of 80 mm paper";
    }
}

// The next code is the largest numeric ending plus one, not the number of rows plus one: endings
// 4, x and 2 give 5. Codes without a numeric ending are passed over, so x or legacy alone still
// gives 1.
TEST_F(PurchaseReturnTest, ReturnCodesCountOnFromTheLargestNumber) {
    struct Case {
        QStringList stored;
        QString next;
    };
    const QList<Case> cases{{{}, "RET-INV-7-1"},
                            {{"RET-INV-7-1"}, "RET-INV-7-2"},
                            {{"RET-INV-7-x"}, "RET-INV-7-1"},
                            {{"RET-INV-7-4", "RET-INV-7-x", "RET-INV-7-2"}, "RET-INV-7-5"},
                            {{"legacy"}, "RET-INV-7-1"}};
    const PurchaseInvoiceModel inv = invoice({A(100)});
    for (const Case& c : cases) {
        // The cases share one database, so the rows of the case before would otherwise raise the
        // number.
        sql(QStringLiteral("DELETE FROM purchase_return_invoices"));
        // Stored without lines, these returns take up codes but use up no quantity.
        for (const QString& code : c.stored) earlierReturn("INV-7", code, {});
        auto cubit = controller();
        test::await(cubit->initialize(inv, false));
        cubit->updateReturnQuantity(cubit->keyOf(inv.items[0]), Num(1));
        ASSERT_TRUE(test::await(cubit->saveReturnInvoice("INV-7")));
        // The newest id is the row just saved; the planted codes come before it.
        EXPECT_EQ(value("SELECT return_code FROM purchase_return_invoices ORDER BY id DESC LIMIT 1"),
                  c.next.toStdString())
            << c.stored.join(',').toStdString();
    }
}

// Both lines are of variable 11, one with local id 2 and one with 0. The unnumbered line is
// counted and stored under the 2 of its neighbour, so both share one key with 1 + 1 = 2 bought.
TEST_F(PurchaseReturnTest, ALineWithoutLocalIdTakesTheInvoiceLinesOne) {
    // An invoice from before local ids: two lines of one variable, the first
    // numbered, the second not.
    PurchaseInvoiceModel inv;
    inv.supplierInvoiceNumber = QStringLiteral("OLD-1");
    inv.items = {item(A(1), 2), item(A(1), 0)};
    auto cubit = controller();
    // The full return has to split the shared 2 as 1 and 1. Proposing the key's whole remainder on
    // both lines would return 4 of 2.
    test::await(cubit->initialize(inv, true));
    EXPECT_EQ(cubit->returnItems()[0].quantity.toDouble(), 1);
    EXPECT_EQ(cubit->returnItems()[1].quantity.toDouble(), 1) << "the two share the key's 2";
    ASSERT_TRUE(test::await(cubit->saveReturnInvoice(inv.supplierInvoiceNumber)));
    const Json lines = Json::parse(
        value("SELECT return_items FROM purchase_return_invoices").get<std::string>());
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]["local_id"], 2);
    EXPECT_EQ(lines[1]["local_id"], 2);
}

// The save looks up the session and the signed-in employee itself, so losing either after the
// screen was loaded must still stop it, with the lines kept for another try.
TEST_F(PurchaseReturnTest, WithoutSessionSignInOrInvoiceNothingIsStored) {
    const PurchaseInvoiceModel inv = invoice({A(5)});
    const struct {
        const char* name;
        // Run after initialize, so that loading succeeds and only the save meets the missing
        // state. Nothing here reopens the session between the two cases.
        std::function<void()> breakIt;
        const char* told;
    } cases[] = {
        {"no open session", [&] { closeSession(3); },
         "No active session, please start a new session."},
        {"nobody signed in", [&] { signOut(); }, "Failed to create return invoice"},
    };
    for (const auto& [name, breakIt, told] : cases) {
        auto cubit = controller();
        test::await(cubit->initialize(inv, true));
        breakIt();
        // Drops whatever was shown before the save, so that the comparison sees the save's own
        // message alone.
        toasts.clear();
        EXPECT_FALSE(test::await(cubit->saveReturnInvoice("INV-7"))) << name;
        EXPECT_EQ(toasts, QStringList{told}) << name;
        EXPECT_TRUE(cubit->is<PurchaseReturnError>()) << name;
        EXPECT_EQ(cubit->returnItems()[0].quantity.toDouble(), 5) << "the screen keeps its lines";
    }
    EXPECT_EQ(count("purchase_return_invoices"), 0);

    // A controller that was never given its invoice.
    auto bare = controller();
    toasts.clear();
    EXPECT_FALSE(test::await(bare->saveReturnInvoice("INV-7")));
    EXPECT_EQ(toasts, QStringList{"No products to return"});
    // No failed save may print a ticket either.
    EXPECT_TRUE(stub.jobs().isEmpty());
}

// A partial return starts with every quantity at 0, which is why the first save has nothing to
// store. That refusal must leave the controller usable for the save that follows.
TEST_F(PurchaseReturnTest, NothingToReturnAndASecondTapWhileSaving) {
    const PurchaseInvoiceModel inv = invoice({A(5)});
    auto cubit = controller();
    test::await(cubit->initialize(inv, false));
    EXPECT_FALSE(test::await(cubit->saveReturnInvoice("INV-7")));
    EXPECT_EQ(toasts, QStringList{"No products to return"});

    cubit->updateReturnQuantity(cubit->keyOf(inv.items[0]), Num(1));
    toasts.clear();
    // Keeps the database worker from finishing the first save, so the saving state can be observed
    // without depending on timing. It has to be in place before that save starts.
    test::WorkerHold hold(*db);
    auto first = cubit->saveReturnInvoice("INV-7");
    EXPECT_TRUE(cubit->isSaving());
    // This answer arrives while the worker is still held, so the refusal cannot depend on the
    // database.
    EXPECT_FALSE(test::await(cubit->saveReturnInvoice("INV-7")));
    EXPECT_EQ(toasts, QStringList{"Please wait for processing"});
    // The first save can only complete once the worker runs again, so the release comes before
    // waiting for it.
    hold.release();
    EXPECT_TRUE(test::await(std::move(first)));
    EXPECT_FALSE(cubit->isSaving());
    EXPECT_EQ(count("purchase_return_invoices"), 1);
}

// Both screens load before either saves, so both propose the same 3 of A and 3 of B. The second
// must be refused by a check made at saving time, since its own loaded history still shows the
// units as free.
TEST_F(PurchaseReturnTest, TwoScreensSavingTheLastUnitsStoreOneReturn) {
    const PurchaseInvoiceModel inv = invoice({A(5), B(3)});
    earlierReturn("INV-7", "RET-INV-7-1", {item(A(2), 1)});
    auto one = controller();
    auto two = controller();
    test::await(one->initialize(inv, true));
    test::await(two->initialize(inv, true));
    // Both saves are started before either is awaited, so they overlap. The one started first is
    // expected to win.
    auto first = one->saveReturnInvoice("INV-7");
    auto second = two->saveReturnInvoice("INV-7");
    const bool a = test::await(std::move(first));
    const bool b = test::await(std::move(second));
    EXPECT_TRUE(a);
    EXPECT_FALSE(b);
    EXPECT_TRUE(two->is<PurchaseReturnError>());
    EXPECT_TRUE(toasts.contains("Invalid return quantity")) << toasts.join('|').toStdString();
    // The earlier return and the first screen's.
    EXPECT_EQ(count("purchase_return_invoices"), 2);
    // Every unit of each line went back exactly once.
    double a1 = 0, b1 = 0;
    // Adds up the stored lines by variable: A gives 2 + 3 = 5, B gives 3.
    for (const Json& r : rows(QStringLiteral("SELECT return_items FROM purchase_return_invoices")))
        for (const Json& l : Json::parse(r["return_items"].get<std::string>()))
            (l["variable"]["id"] == 11 ? a1 : b1) += l["quantity"].get<double>();
    EXPECT_EQ(a1, 5);
    EXPECT_EQ(b1, 3);
}

// Calls the repository without a controller, so the quantity checks of the screen cannot hide a
// missing one here. The earlier 4 of A leave 5 - 4 = 1 to return.
TEST_F(PurchaseReturnTest, RepositoryRefusesMoreThanBoughtCountingSharedReturns) {
    const PurchaseInvoiceModel inv = invoice({A(5), B(3)});
    // From another invoice of the same supplier number: its local id names
    // nothing here, so it counts against the first line of the variable.
    earlierReturn("INV-7", "RET-INV-7-1", {item(A(4), 8)});
    auto repo = get<PurchaseReturnInvoiceRepository>();
    const PurchaseReturnLineKeys keys(inv.items);
    // Copies an invoice line with only its quantity changed, so the line keeps the ids by which
    // its key is found.
    const auto returning = [&](int line, double q) {
        PurchaseItemDto::Changes c;
        c.quantity = Num(q);
        return inv.items[line].copyWith(c);
    };
    // 2 of A exceed the 1 that remains, although they are within the 5 bought.
    EXPECT_EQ(repotest::failureOf(repo->createReturnInvoice("INV-7", 0, {returning(0, 2)}, 8, keys)),
              "Invalid return quantity");
    // Within one return, lines of one key add up.
    EXPECT_EQ(repotest::failureOf(repo->createReturnInvoice(
                  "INV-7", 0, {returning(1, 2), returning(1, 2)}, 40, keys)),
              "Invalid return quantity");
    // A variable the invoice never bought is refused too.
    EXPECT_EQ(repotest::failureOf(repo->createReturnInvoice(
                  "INV-7", 0, {item({9, 99, 1, 1}, 1)}, 1, keys)),
              "Invalid return quantity");
    // Still only the earlier return: the three refusals stored nothing.
    EXPECT_EQ(count("purchase_return_invoices"), 1);
    // Exactly what remains is accepted: 1 of A at 4 and 3 of B at 10 make 34.
    test::await(repo->createReturnInvoice("INV-7", 0, {returning(0, 1), returning(1, 3)}, 34, keys));
    EXPECT_EQ(count("purchase_return_invoices"), 2);
}

// Printing comes after the save and must not affect its result, whether the printer refuses
// connections or none is set up.
TEST_F(PurchaseReturnTest, APrinterThatIsMissingOrFailsNeverUndoesTheSave) {
    const PurchaseInvoiceModel inv = invoice({A(5)});
    // The order matters: the first pass needs the configured printer that the second one removes.
    // Each pass returns 1 of the 5, so the second still has enough left.
    for (bool configured : {true, false}) {
        if (configured)
            stub.close();  // configured but refusing connections
        else
            noPrinters();
        auto cubit = controller();
        test::await(cubit->initialize(inv, false));
        cubit->updateReturnQuantity(cubit->keyOf(inv.items[0]), Num(1));
        toasts.clear();
        EXPECT_TRUE(test::await(cubit->saveReturnInvoice("INV-7"))) << configured;
        // Checks for the message among the toasts, which leaves room for one about the failed
        // print.
        EXPECT_TRUE(toasts.contains("Return invoice created successfully"));
        EXPECT_TRUE(cubit->is<PurchaseReturnSuccess>());
    }
    EXPECT_EQ(count("purchase_return_invoices"), 2);
}

}  // namespace
