/*
 * Drives the controller of a return screen through loading, choosing quantities and saving,
 * against a test database and a stub printer. An order's stored returns are read first, and what
 * they took back is subtracted from what was sold; that remainder bounds each quantity the
 * controller accepts. Saving writes one row, adds to the totals of the open session, reloads the
 * history, then prints and shows a toast. Tests therefore place earlier returns before
 * `initialize`, and check rows, state changes and the recorded `events`, `toasts` and printer jobs
 * afterwards.
 */
#include <QSignalSpy>

#include "app/app_settings.h"
#include "app/services/local/cashier_return_local_service.h"
#include "helper/text_forms.h"
#include "return_fixture.h"
#include "support/escpos_ticket_parser.h"
#include "support/worker_hold.h"

namespace {

using returns_test::Line;
using returns_test::ReturnTest;

// A return already stored before the controller starts. Its session and branch vary between cases
// because what remains must not depend on where the goods were handed back.
struct EarlierReturn {
    qint64 sessionId;
    qint64 branchId;
    QList<Line> lines;
};

// One order with its earlier returns and the expected outcome. `remaining` and `startsAt` run
// parallel to `order`: entry i describes line i, so the three lists need the same length.
struct RemainingCase {
    const char* name;
    QList<Line> order;
    QList<EarlierReturn> earlier;
    // Passed to `initialize`: true starts each line at everything still returnable, false starts
    // it at 0 for the cashier to fill in.
    bool full;
    QList<qint64> remaining;
    // The quantity a line shows right after loading. It equals `remaining` for a full return and 0
    // for a partial one.
    QList<qint64> startsAt;
};

// Joins the shared return fixture with the parameter, so each case gets a freshly set up fixture
// of its own.
class RemainingQuantities : public ReturnTest,
                            public ::testing::WithParamInterface<RemainingCase> {};

// Stores the earlier returns under the order's code, loads the controller once and compares every
// line by position. This also pins that the return lines come in the order's own sequence.
TEST_P(RemainingQuantities, EveryEarlierReturnOfTheOrderCounts) {
    const RemainingCase& c = GetParam();
    // Cases refer to sessions 4 and 5 by id, the first in branch 2 and the second in branch 1, so
    // both must exist before the returns are stored.
    session(4, 2, 1, false);
    session(5, 1, 1, false);
    const CashierInvoiceModel o = order(c.order);
    for (const EarlierReturn& r : c.earlier)
        earlierReturn(o.code, r.sessionId, r.branchId, r.lines);
    // Another order's return never counts against this one.
    earlierReturn(QStringLiteral("CI-7-99"), 3, 1, {{1, 10, 5}});

    auto cubit = controller();
    QList<int> kinds;
    // Connected before `initialize` so that its first state is recorded too. The number kept is
    // the position of the active alternative in the state variant.
    QObject::connect(cubit.get(), &Cubit::changed,
                     [&] { kinds << static_cast<int>(cubit->state().index()); });
    test::await(cubit->initialize(o, c.full));

    // The whole list is compared, so an extra or repeated state change fails as well. History has
    // to come first because the lines take their limits from it.
    EXPECT_EQ(kinds, (QList<int>{1, 2})) << "history loaded, then lines built";
    ASSERT_EQ(cubit->returnItems().size(), c.order.size());
    for (qsizetype i = 0; i < c.order.size(); ++i) {
        const CashierCartItem& line = cubit->returnItems()[i];
        EXPECT_EQ(cubit->remainingQuantity(returnLineKey(line)), c.remaining[i]) << i;
        EXPECT_EQ(line.quantity, c.startsAt[i]) << i;
        EXPECT_EQ(line.varId, c.order[i].varId);
        EXPECT_EQ(line.priceTypeKey, QStringLiteral("retail"));
    }
    EXPECT_EQ(cubit->returnHistory().size(), c.earlier.size());
    EXPECT_EQ(cubit->invoiceCode(), o.code);
    EXPECT_TRUE(toasts.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RemainingQuantities,
    ::testing::Values(
        RemainingCase{
            "fullAfterReturnInThisSession", {{1, 10, 5}}, {{3, 1, {{1, 10, 2}}}}, true, {3}, {3}},
        RemainingCase{"partialAfterReturnInThisSession",
                      {{1, 10, 5}},
                      {{3, 1, {{1, 10, 2}}}},
                      false,
                      {3},
                      {0}},
        RemainingCase{
            "returnInAnEarlierSession", {{1, 10, 5}}, {{5, 1, {{1, 10, 2}}}}, true, {3}, {3}},
        RemainingCase{
            "returnInAnotherBranch", {{1, 10, 5}}, {{4, 2, {{1, 10, 2}}}}, true, {3}, {3}},
        RemainingCase{"twoVariablesOfOneProduct",
                      {{1, 10, 4}, {1, 11, 2}},
                      {{3, 1, {{1, 10, 1}}}},
                      false,
                      {3, 2},
                      {0, 0}},
        RemainingCase{"returnsAcrossSessionsAddUp",
                      {{1, 10, 5}, {2, 20, 1}},
                      {{5, 1, {{1, 10, 2}}}, {4, 2, {{1, 10, 1}, {2, 20, 1}}}},
                      true,
                      {2, 0},
                      {2, 0}},
        // Rows written before returns were bounded must not make more
        // returnable than was sold, nor less than nothing.
        RemainingCase{
            "overReturnedNeverBelowZero", {{1, 10, 2}}, {{5, 1, {{1, 10, 3}}}}, true, {0}, {0}},
        RemainingCase{"everyLineFullyReturned",
                      {{1, 10, 2}, {2, 20, 1}},
                      {{3, 1, {{1, 10, 2}, {2, 20, 1}}}},
                      true,
                      {0, 0},
                      {0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

// With 5 sold and 2 returned, the accepted range is 0 to 3, both ends included. A refused value is
// not clamped to the nearest limit: the line keeps its former quantity.
TEST_F(ReturnTest, QuantitiesOutsideWhatRemainsAreRefused) {
    const CashierInvoiceModel o = order({{1, 10, 5}});
    earlierReturn(o.code, 3, 1, {{1, 10, 2}});
    auto cubit = controller();
    test::await(cubit->initialize(o, false));
    const QString key = QStringLiteral("1-10");
    // Created after loading, so it counts the changes made by the quantity updates alone.
    QSignalSpy changed(cubit.get(), &Cubit::changed);

    struct Step {
        qint64 set;
        qint64 expected;
        bool refused;
    };
    // The steps build on each other: 4 and −1 are refused while the line stands at 2, which is why
    // both expect 2. Ending at 0 leaves no line to return for the check after the loop.
    for (const Step& s : {Step{2, 2, false}, Step{4, 2, true}, Step{-1, 2, true}, Step{3, 3, false},
                          Step{0, 0, false}}) {
        toasts.clear();
        const qsizetype before = changed.size();
        cubit->updateReturnQuantity(key, s.set);
        EXPECT_EQ(cubit->returnItems()[0].quantity, s.expected) << s.set;
        EXPECT_EQ(toasts, s.refused ? QStringList{"Invalid return quantity"} : QStringList{})
            << s.set;
        // An accepted quantity signals exactly one change, a refused one none.
        EXPECT_EQ(changed.size() - before, s.refused ? 0 : 1) << s.set;
    }
    // An unknown line is no error and changes nothing.
    cubit->updateReturnQuantity(QStringLiteral("9-9"), 1);
    EXPECT_TRUE(toasts.isEmpty());
    EXPECT_TRUE(cubit->validReturnItems().isEmpty());
}

// Follows one partial return from the chosen quantity to the stored row, the session totals, the
// refreshed limits and the printed ticket.
TEST_F(ReturnTest, SaveStoresInTheCurrentSessionPrintsThenReports) {
    const CashierInvoiceModel o = order({{1, 10, 5}, {2, 20, 3}});
    auto cubit = controller();
    test::await(cubit->initialize(o, false));
    cubit->updateReturnQuantity(QStringLiteral("1-10"), 2);
    // A unit costs 10 plus 15 % tax, 11.50: two units make 23, of which 2 × 1.50 = 3 is tax.
    EXPECT_DOUBLE_EQ(cubit->totalReturnAmount(), 23);
    EXPECT_DOUBLE_EQ(cubit->totalTaxAmount(), 3);
    QList<int> kinds;
    // Connected after the quantity update, whose own state change would otherwise head the list.
    QObject::connect(cubit.get(), &Cubit::changed,
                     [&] { kinds << static_cast<int>(cubit->state().index()); });

    EXPECT_TRUE(test::await(cubit->saveReturnInvoice()));

    const Rows r = rows(QStringLiteral("SELECT * FROM cashier_invoice_returns"));
    ASSERT_EQ(r.size(), 1u);
    const qint64 id = r[0]["id"].get<qint64>();
    EXPECT_EQ(r[0]["original_invoice_code"], "CI-7-1");
    // The code ends in the row's own id, so the expected text can be built only once the row has
    // been read.
    EXPECT_EQ(r[0]["code"], QStringLiteral("CR-7-%1").arg(id).toStdString());
    EXPECT_EQ(r[0]["total_return_amount"], 23.0);
    EXPECT_EQ(r[0]["total_tax_amount"], 3.0);
    EXPECT_EQ(r[0]["branch_id"], 1);
    EXPECT_EQ(r[0]["session_id"], 3);
    EXPECT_EQ(r[0]["creator_employee_id"], 1);
    // The lines are stored as JSON text inside one column and have to be parsed before they can be
    // checked.
    const Json items = Json::parse(r[0]["return_items"].get<std::string>());
    ASSERT_EQ(items.size(), 1u) << "the zero line is left out";
    EXPECT_EQ(items[0]["quantity"], 2);
    EXPECT_EQ(items[0]["varId"], 10);
    EXPECT_EQ(items[0]["price_type_key"], "retail");
    EXPECT_EQ(value(QStringLiteral("SELECT json_extract(information_session,'$.totalReturns') "
                                   "FROM sessions WHERE id = 3")),
              23.0);
    EXPECT_EQ(value(QStringLiteral("SELECT json_extract(information_session,"
                                   "'$.numberOfReturnInvoices') FROM sessions WHERE id = 3")),
              1);

    // The limits already include the new return: 5 − 2 = 3 for the first line, while the untouched
    // second line stays at 3.
    EXPECT_EQ(cubit->remainingQuantity(QStringLiteral("1-10")), 3);
    EXPECT_EQ(cubit->remainingQuantity(QStringLiteral("2-20")), 3);
    EXPECT_EQ(cubit->returnItems()[0].quantity, 2) << "the lines keep their quantities";
    ASSERT_EQ(cubit->returnHistory().size(), 1);
    EXPECT_EQ(cubit->returnHistory().first().id, id);
    EXPECT_EQ(kinds, (QList<int>{1, 3})) << "history loaded, then success";
    const QString code = QStringLiteral("CR-7-%1").arg(id);
    // `events` records prints and toasts in one list, which is what makes their order testable.
    EXPECT_EQ(events, (QStringList{"print " + code, "toast Return invoice created successfully"}));
    EXPECT_EQ(printedBranches, QStringList{"Main"});
    // The job can reach the stub printer after the save has finished, hence the wait.
    ASSERT_TRUE(test::waitUntil([&] { return stub.jobs().size() == 1; }));
    const QByteArray ticket = stub.jobs().first();
    // 1B 40 is the ESC/POS command that initialises the printer, so the ticket does not inherit
    // settings from an earlier job.
    EXPECT_TRUE(ticket.startsWith(QByteArray::fromHex("1B40")));
    EXPECT_GT(test::parseEscPosTicket(ticket).count(test::ParsedTicket::Block::raster), 0);

    // A new start of the same order sees what the save left.
    auto next = controller();
    test::await(next->initialize(o, true));
    EXPECT_EQ(next->returnItems()[0].quantity, 3);
    EXPECT_EQ(next->returnHistory().size(), 1);
}

// Rounding happens per unit and not again on the sum. Here 7 × 1.1385 + 3 × 0.38333 = 9.11949 is
// stored as it is, whereas the session total takes the amount rounded to cents, 9.12.
TEST_F(ReturnTest, AmountsAreQuantityTimesTheRoundedUnitBreakdown) {
    // 0.99 + 15 %: the tax 0.1485 and the total 1.1385 are already at five
    // decimals; the sums are taken as they are.
    const CashierInvoiceModel o = order({{1, 10, 7, 0.99}, {2, 20, 3, 1.0 / 3}});
    auto cubit = controller();
    test::await(cubit->initialize(o, true));
    const PriceDetailsModel a = o.items[0].price();
    const PriceDetailsModel b = o.items[1].price();
    EXPECT_DOUBLE_EQ(a.totalPrice, 1.1385);
    EXPECT_DOUBLE_EQ(b.priceWithOutTax, 0.33333);
    const double amount = 7 * a.totalPrice + 3 * b.totalPrice;
    const double tax = 7 * a.priceTax + 3 * b.priceTax;
    EXPECT_DOUBLE_EQ(cubit->totalReturnAmount(), amount);
    EXPECT_DOUBLE_EQ(cubit->totalTaxAmount(), tax);
    ASSERT_TRUE(test::await(cubit->saveReturnInvoice()));
    const Rows r = rows(QStringLiteral("SELECT * FROM cashier_invoice_returns"));
    EXPECT_DOUBLE_EQ(r[0]["total_return_amount"].get<double>(), amount);
    EXPECT_DOUBLE_EQ(r[0]["total_tax_amount"].get<double>(), tax);
    // The drawer paid back the amount in cents.
    EXPECT_DOUBLE_EQ(session3().info.totalReturns.toDouble(), toCents(amount));
}

// The full return starts at 0 because both units went back earlier. Saving stops before any state
// change, and the single row counted at the end is that earlier return.
TEST_F(ReturnTest, NothingToReturnSavesNothing) {
    const CashierInvoiceModel o = order({{1, 10, 2}});
    earlierReturn(o.code, 5, 1, {{1, 10, 2}});
    auto cubit = controller();
    test::await(cubit->initialize(o, true));
    QSignalSpy changed(cubit.get(), &Cubit::changed);
    EXPECT_FALSE(test::await(cubit->saveReturnInvoice()));
    EXPECT_EQ(toasts, QStringList{"No products to return"});
    EXPECT_EQ(changed.size(), 0);
    EXPECT_EQ(count(QStringLiteral("cashier_invoice_returns")), 1);
}

// The session is closed after loading, so the failure arises in the save itself. Limits and chosen
// quantities survive it, and nothing is printed for a return that was not stored.
TEST_F(ReturnTest, SaveWithoutAnOpenSessionFailsAndKeepsEverything) {
    const CashierInvoiceModel o = order({{1, 10, 5}});
    auto cubit = controller();
    test::await(cubit->initialize(o, true));
    closeSession(3);
    EXPECT_FALSE(test::await(cubit->saveReturnInvoice()));
    EXPECT_EQ(toasts, QStringList{"Failed to create return invoice"});
    EXPECT_TRUE(cubit->is<CashierReturnError>());
    EXPECT_EQ(count(QStringLiteral("cashier_invoice_returns")), 0);
    EXPECT_EQ(cubit->remainingQuantity(QStringLiteral("1-10")), 5);
    EXPECT_EQ(cubit->returnItems()[0].quantity, 5);
    EXPECT_TRUE(stub.jobs().isEmpty());
}

// When the earlier returns cannot be read, what remains is unknown; the controller treats it as 0
// rather than as the full quantity sold, which could pay the same goods back twice.
TEST_F(ReturnTest, AnUnreadableHistoryLeavesNothingReturnable) {
    const CashierInvoiceModel o = order({{1, 10, 5}});
    auto cubit = controller();
    test::await(cubit->initialize(o, true));
    ASSERT_EQ(cubit->returnItems()[0].quantity, 5);

    // A damaged row of this order: its lines cannot be read.
    test::await(db->insert(QStringLiteral("cashier_invoice_returns"),
                           Json{{"original_invoice_code", o.code},
                                {"return_items", "{not json"},
                                {"total_return_amount", 1},
                                {"total_tax_amount", 0},
                                {"created_at", "2025-03-05T11:00:00.000"},
                                {"branch_id", 1},
                                {"session_id", 3},
                                {"creator_employee_id", 1}}));
    // Reloads the history alone, on a controller whose lines were built from a good read.
    test::await(cubit->fetchReturnInvoices(o.code));
    EXPECT_EQ(toasts, QStringList{"Failed to load return invoices"});
    EXPECT_TRUE(cubit->historyFailed());
    EXPECT_EQ(cubit->remainingQuantity(QStringLiteral("1-10")), 0);
    EXPECT_TRUE(cubit->returnHistory().isEmpty());

    toasts.clear();
    // The save is refused with the loading error, not with "No products to return", so the cashier
    // learns the real cause. The one row counted is the damaged one.
    EXPECT_FALSE(test::await(cubit->saveReturnInvoice()));
    EXPECT_EQ(toasts, QStringList{"Failed to load return invoices"});
    EXPECT_EQ(count(QStringLiteral("cashier_invoice_returns")), 1);

    // A fresh start reads the same damage: every line starts at 0.
    toasts.clear();
    auto fresh = controller();
    test::await(fresh->initialize(o, true));
    EXPECT_EQ(fresh->returnItems()[0].quantity, 0);
    EXPECT_EQ(toasts, QStringList{"Failed to load return invoices"});
}

// Without a code the invoice number serves as the key for storing, finding and marking returns.
// The full return of order 13 shows that two code-less orders do not share a history.
TEST_F(ReturnTest, AnOrderWithoutCodeIsReturnedUnderItsInvoiceNumber) {
    const CashierInvoiceModel o = order({{1, 10, 3}}, QStringLiteral("12"), false);
    ASSERT_TRUE(o.code.isEmpty());
    // A code-less order of another number, returned in full.
    const CashierInvoiceModel other = order({{1, 10, 3}}, QStringLiteral("13"), false);
    earlierReturn(QStringLiteral("13"), 3, 1, {{1, 10, 3}});
    auto cubit = controller();
    test::await(cubit->initialize(o, false));
    EXPECT_EQ(cubit->invoiceCode(), "12");
    EXPECT_EQ(cubit->remainingQuantity(QStringLiteral("1-10")), 3);
    cubit->updateReturnQuantity(QStringLiteral("1-10"), 1);
    ASSERT_TRUE(test::await(cubit->saveReturnInvoice()));
    // Order 13's return is in the table too, so the newest id picks the row just saved.
    EXPECT_EQ(value(QStringLiteral("SELECT original_invoice_code FROM cashier_invoice_returns "
                                   "ORDER BY id DESC LIMIT 1")),
              "12");
    ASSERT_EQ(cubit->returnHistory().size(), 1);
    EXPECT_EQ(cubit->remainingQuantity(QStringLiteral("1-10")), 2);
    // Asks for several orders at once and gets back those with a return; 14 has none and is
    // absent.
    const QSet<QString> marked =
        test::await(get<CashierReturnInvoiceRepository>()->getInvoiceCodesWithReturns(
            {cashierInvoiceLookupCode(o), cashierInvoiceLookupCode(other), QStringLiteral("14")}));
    EXPECT_EQ(marked, (QSet<QString>{"12", "13"}));

    auto previous = controller();
    // `initForInvoice` loads the history for a code without an order, so there are no lines to
    // build and the state stays at the loaded history.
    test::await(previous->initForInvoice(QStringLiteral("12")));
    EXPECT_EQ(previous->returnHistory().size(), 1);
    EXPECT_TRUE(previous->returnItems().isEmpty());
    EXPECT_TRUE(previous->is<CashierReturnHistoryLoaded>());
}

TEST_F(ReturnTest, ASecondTapDuringASaveStoresNothingMore) {
    const CashierInvoiceModel o = order({{1, 10, 5}});
    auto cubit = controller();
    test::await(cubit->initialize(o, true));
    // Holds up the database worker so that the first save is still pending when the second begins.
    // It comes after `initialize`, which needs the database itself.
    test::WorkerHold hold(*db);
    auto first = cubit->saveReturnInvoice();
    EXPECT_TRUE(cubit->isSaving());
    auto second = cubit->saveReturnInvoice();
    // Awaited before the hold is released: the second call must answer without the database,
    // otherwise it would be stuck behind the first.
    EXPECT_FALSE(test::await(std::move(second)));
    hold.release();
    EXPECT_TRUE(test::await(std::move(first)));
    EXPECT_FALSE(cubit->isSaving());
    EXPECT_EQ(count(QStringLiteral("cashier_invoice_returns")), 1);
    EXPECT_EQ(session3().info.numberOfReturnInvoices, 1);
    // Everything is returned now: nothing more can be chosen.
    cubit->updateReturnQuantity(QStringLiteral("1-10"), 1);
    EXPECT_EQ(toasts.last(), "Invalid return quantity");
}

// Branch 9 is linked to the employee but inactive, so it is not found, while branch 2 is. A
// missing branch is an empty result, not an error.
TEST_F(ReturnTest, BranchOfAReturnComesFromTheEmployeesActiveBranches) {
    const CashierInvoiceModel o = order({{1, 10, 5}});
    branch(9, "Shut", false);
    link(1, 9);
    auto cubit = controller();
    test::await(cubit->initForInvoice(o.code));
    CashierReturnInvoiceModel r;
    r.branchId = 2;
    ASSERT_TRUE(cubit->branchForReturn(r).has_value());
    EXPECT_EQ(cubit->branchForReturn(r)->name, "North");
    r.branchId = 9;
    EXPECT_FALSE(cubit->branchForReturn(r).has_value());
    // Printing a return without a branch still reaches the printer.
    test::await(cubit->printReturnInvoice(r));
    EXPECT_EQ(printedBranches, QStringList{"none"});
}

// The older return is inserted first, so insertion order would put session 5 on top; the expected
// order can come only from the dates.
TEST_F(ReturnTest, NewestReturnFirstAcrossSessions) {
    const CashierInvoiceModel o = order({{1, 10, 5}});
    session(5, 1, 1, false);
    earlierReturn(o.code, 5, 1, {{1, 10, 1}}, "2025-03-04T09:00:00.000");
    earlierReturn(o.code, 3, 1, {{1, 10, 1}}, "2025-03-05T11:30:00.000");
    const auto all =
        test::await(get<CashierReturnLocalService>()->getAllReturnInvoicesForInvoice(o.code));
    ASSERT_EQ(all.size(), 2);
    EXPECT_EQ(all[0].sessionId, 3);
    EXPECT_EQ(all[1].sessionId, 5);
    // A blank code gives an empty list.
    EXPECT_TRUE(test::await(get<CashierReturnLocalService>()->getAllReturnInvoicesForInvoice("  "))
                    .isEmpty());
}

}  // namespace

namespace {

// Neither code nor invoice number is set. Loading still works, and the refusal comes at the save,
// with the general failure message.
TEST_F(ReturnTest, AnOrderWithoutAnyKeyIsNeverReturned) {
    // Stored under "" its returns would mix with every such order and never
    // lower what remains.
    const CashierInvoiceModel o = order({{1, 10, 3}}, QString(), false);
    auto cubit = controller();
    test::await(cubit->initialize(o, true));
    EXPECT_FALSE(test::await(cubit->saveReturnInvoice()));
    EXPECT_EQ(toasts, QStringList{"Failed to create return invoice"});
    EXPECT_EQ(count(QStringLiteral("cashier_invoice_returns")), 0);
}

}  // namespace

namespace {

// The history is sorted by date, so its first entry here is the earlier return and not the new
// one. The ticket has to be picked by the id of the row just stored.
TEST_F(ReturnTest, TheTicketIsTheReturnJustSavedEvenWhenTheClockWentBack) {
    const CashierInvoiceModel o = order({{1, 10, 5}});
    // An earlier return dated after "now": the device's clock was later then.
    earlierReturn(o.code, 3, 1, {{1, 10, 1}}, "2025-03-06T09:00:00.000");
    auto cubit = controller();
    test::await(cubit->initialize(o, false));
    cubit->updateReturnQuantity(QStringLiteral("1-10"), 2);
    ASSERT_TRUE(test::await(cubit->saveReturnInvoice()));
    // Ids grow with each insert whatever the clock says, so the highest one belongs to the return
    // just saved.
    const qint64 saved =
        value(QStringLiteral("SELECT max(id) FROM cashier_invoice_returns")).get<qint64>();
    EXPECT_EQ(events.first(), QStringLiteral("print CR-7-%1").arg(saved));
    EXPECT_EQ(cubit->returnHistory().first().createdAt.date(), QDate(2025, 3, 6))
        << "listed by date";
}

}  // namespace

