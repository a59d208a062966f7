/*
 * Exercises the return of goods from a stored sales invoice, from the controller's quantities down
 * to the database rows and the printed ticket. A typical test stores an invoice and perhaps
 * earlier returns, awaits initialize so that the history is read and the lines are built, changes
 * quantities by line key, then awaits saveReturnInvoice and checks rows, toasts and state. The
 * fixture's database, toast list, event log and stub printer are shared by the steps of a test, so
 * toasts are cleared before a second action is judged. Two tests bypass the controller and call
 * the service or the repository directly, to show that the write makes its own checks.
 */
#include <QProcess>
#include <QSignalSpy>
#include <cmath>
#include <limits>

#include "app/repository/sessions_repository.h"
#include "app/services/local/sales_return_local_service.h"
#include "sales_return_fixture.h"
#include "support/escpos_ticket_parser.h"
#include "support/worker_hold.h"

namespace {

using sales_returns_test::Line;
using sales_returns_test::SalesReturnTest;

// Legacy rows are tied to their invoice by this text alone, so it has to equal the number the
// fixture gives an invoice when none is passed.
const QString kNumber = QStringLiteral("INV-2025-0001");

struct Earlier {
    // A row written before returns carried the invoice's row id: the old
    // constant 233 and lines without their position.
    bool legacy;
    qint64 sessionId;
    qint64 branchId;
    // The second value is the position of the sold line, counted from 1, which is stored with the
    // returned goods. Legacy rows use 0 because they carry no position.
    QList<std::pair<Line, qint64>> lines;
};

struct RemainingCase {
    // Becomes the suffix of the gtest name, so it must be unique in its suite and hold only
    // letters, digits and underscores.
    const char* name;
    QList<Line> sold;
    QList<Earlier> earlier;
    // Passed to initialize: true starts each line at what is left to return, false starts each
    // line at 0. What is left is the same either way.
    bool full;
    // Runs parallel to sold, as does startsAt; the test reads both by the index of the sold line,
    // so a case needs one value per line in each.
    QList<double> remaining;
    QList<double> startsAt;
};

class SalesRemainingQuantities : public SalesReturnTest,
                                 public ::testing::WithParamInterface<RemainingCase> {};

TEST_P(SalesRemainingQuantities, EveryEarlierReturnOfTheInvoiceCounts) {
    const RemainingCase& c = GetParam();
    // Cases file earlier returns under session 2 as well as session 3, so a return made in another
    // session or branch has to count too.
    session(2, 2, 1, false);
    const SalesInvoiceModel inv = invoice(c.sold);
    // The id must not be 233, or the legacy rows would match by id and the case could no longer
    // show that they are found by invoice number.
    ASSERT_EQ(inv.id, 1);
    // Returns of other invoices never count: one stored here with the same
    // goods, and an old row of another number.
    const SalesInvoiceModel other = invoice(c.sold, QStringLiteral("INV-2025-0002"));
    earlierReturn(other.id, other.invoiceNumber, 3, 1, {{c.sold.first(), 1}});
    earlierReturn(233, QStringLiteral("INV-2025-0099"), 3, 1, {{c.sold.first(), 0}});
    for (const Earlier& e : c.earlier)
        earlierReturn(e.legacy ? 233 : inv.id, kNumber, e.sessionId, e.branchId, e.lines);

    auto cubit = controller();
    QList<int> kinds;
    // Connected before initialize so that both emissions are caught. The numbers are indexes of
    // the state variant, so reordering its alternatives changes the expected values here and in
    // the save test.
    QObject::connect(cubit.get(), &Cubit::changed,
                     [&] { kinds << static_cast<int>(cubit->state().index()); });
    test::await(cubit->initialize(inv, c.full));

    EXPECT_EQ(kinds, (QList<int>{2, 1})) << "history loaded, then lines built";
    // Stops the test on a mismatch, since the loop below indexes returnItems by the position of
    // the sold line.
    ASSERT_EQ(cubit->returnItems().size(), c.sold.size());
    for (int i = 0; i < c.sold.size(); ++i) {
        EXPECT_DOUBLE_EQ(cubit->remainingQuantity(keyOf(*cubit, inv, i)), c.remaining[i]) << i;
        EXPECT_DOUBLE_EQ(cubit->returnItems()[i].quantity.toDouble(), c.startsAt[i]) << i;
        EXPECT_EQ(cubit->returnItems()[i].sellingPrice, inv.items[i].sellingPrice) << i;
    }
    // Equal sizes show that legacy rows are part of the history, while the two rows of other
    // invoices stored above are not.
    EXPECT_EQ(cubit->returnHistory().size(), c.earlier.size());
    EXPECT_EQ(cubit->invoiceId(), inv.id);
    EXPECT_TRUE(toasts.isEmpty());
}

// The third value is the quantity sold: 3 here and 2 for kB. The price and tax left out take the
// defaults of Line, and the totals used further down, 11.5 with 1.5 tax for one unit, rest on
// those.
const Line kA{1, 11, 3};
const Line kB{2, 21, 2};

// Each expectation is sold less returned, per line and never below 0. In
// moreReturnedThanSoldStopsAtZero the first line sold 3 and has 3 + 2 returned, which gives 0 and
// not -2. In the last case the return names position 2, so the second line drops from 2 to 1 while
// its twin keeps 3.
INSTANTIATE_TEST_SUITE_P(SalesReturns, SalesRemainingQuantities,
                         ::testing::Values(RemainingCase{"earlierSessionAndBranchFull",
                                                         {kA, kB},
                                                         {{false, 2, 2, {{Line{1, 11, 1}, 1}}}},
                                                         true,
                                                         {2, 2},
                                                         {2, 2}},
                                           RemainingCase{"earlierSessionAndBranchPartial",
                                                         {kA, kB},
                                                         {{false, 2, 2, {{Line{1, 11, 1}, 1}}}},
                                                         false,
                                                         {2, 2},
                                                         {0, 0}},
                                           RemainingCase{"legacyRowOfTheNumberIsSubtracted",
                                                         {kA, kB},
                                                         {{true, 2, 1, {{Line{2, 21, 1}, 0}}}},
                                                         true,
                                                         {3, 1},
                                                         {3, 1}},
                                           RemainingCase{"moreReturnedThanSoldStopsAtZero",
                                                         {kA, kB},
                                                         {{false, 3, 1, {{kA, 1}, {kB, 2}}},
                                                          {true, 2, 1, {{Line{1, 11, 2}, 0}}}},
                                                         true,
                                                         {0, 0},
                                                         {0, 0}},
                                           RemainingCase{"fractionalRemainder",
                                                         {Line{1, 11, 4.5}},
                                                         {{false, 3, 1, {{Line{1, 11, 2}, 1}}}},
                                                         true,
                                                         {2.5},
                                                         {2.5}},
                                           RemainingCase{"twoLinesOfOneVariableKeepTheirOwn",
                                                         {Line{1, 11, 3, 10}, Line{1, 11, 2, 12}},
                                                         {{false, 3, 1, {{Line{1, 11, 1, 12}, 2}}}},
                                                         true,
                                                         {3, 1},
                                                         {3, 1}}),
                         [](const auto& info) { return std::string(info.param.name); });

struct QuantityCase {
    const char* name;
    // Tried against a line that sold 3.5, so 3.5 itself is the upper bound and is still accepted.
    double quantity;
    bool accepted;
};

class QuantityChanges : public SalesReturnTest,
                        public ::testing::WithParamInterface<QuantityCase> {};

TEST_P(QuantityChanges, OnlyBetweenZeroAndWhatIsLeft) {
    const QuantityCase& c = GetParam();
    const SalesInvoiceModel inv = invoice({Line{1, 11, 3.5}, kB});
    auto cubit = controller();
    test::await(cubit->initialize(inv, false));
    const QString key = keyOf(*cubit, inv, 0);
    // Starting from 1 makes a refusal visible: the line must still hold 1, not 0 and not the
    // refused value. It also makes the accepted zero a real change that emits a signal.
    cubit->updateReturnQuantity(key, 1);
    toasts.clear();
    // Created after the first update so that it counts only the emission of the change under test.
    QSignalSpy changed(cubit.get(), &Cubit::changed);
    cubit->updateReturnQuantity(key, c.quantity);
    if (c.accepted) {
        EXPECT_DOUBLE_EQ(cubit->returnItems()[0].quantity.toDouble(), c.quantity);
        EXPECT_EQ(changed.size(), 1);
        EXPECT_TRUE(toasts.isEmpty());
    } else {
        EXPECT_EQ(cubit->returnItems()[0].quantity, Num(1)) << "unchanged";
        EXPECT_EQ(changed.size(), 0);
        EXPECT_EQ(toasts, QStringList{"Invalid return quantity"});
    }
    EXPECT_EQ(cubit->returnItems()[1].quantity, Num(0)) << "the other line is never touched";
}

// NaN has a case of its own because every ordered comparison with it is false, so a check that
// only looks for values below 0 or above the limit would let it through.
INSTANTIATE_TEST_SUITE_P(
    SalesReturns, QuantityChanges,
    ::testing::Values(QuantityCase{"zero", 0, true}, QuantityCase{"whole", 3, true},
                      QuantityCase{"allThatIsLeft", 3.5, true},
                      QuantityCase{"aboveWhatIsLeft", 4, false},
                      QuantityCase{"negative", -1, false},
                      QuantityCase{"notANumber", std::numeric_limits<double>::quiet_NaN(), false},
                      QuantityCase{"infinite", std::numeric_limits<double>::infinity(), false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SalesReturnTest, AnUnknownKeyChangesNothing) {
    const SalesInvoiceModel inv = invoice({kA});
    auto cubit = controller();
    test::await(cubit->initialize(inv, false));
    QSignalSpy changed(cubit.get(), &Cubit::changed);
    // This key names the goods but no position, so it matches no line. The call is ignored without
    // a toast, unlike a bad quantity for a known line.
    cubit->updateReturnQuantity(QStringLiteral("1_11"), 1);
    EXPECT_EQ(changed.size(), 0) << "the key of a stored invoice carries the line's position";
    EXPECT_TRUE(toasts.isEmpty());
}

TEST_F(SalesReturnTest, NothingToReturnStoresNothing) {
    const SalesInvoiceModel inv = invoice({kA, kB});
    auto cubit = controller();
    // With false every line starts at 0, which leaves the save with nothing to store; it has to
    // stop before any state change.
    test::await(cubit->initialize(inv, false));
    QSignalSpy changed(cubit.get(), &Cubit::changed);
    EXPECT_FALSE(test::await(cubit->saveReturnInvoice(kNumber)));
    EXPECT_EQ(toasts, QStringList{"No products to return"});
    EXPECT_EQ(changed.size(), 0);
    EXPECT_EQ(count(QStringLiteral("sales_return_invoices")), 0);
}

TEST_F(SalesReturnTest, SaveStoresTheReturnInTheSessionThenPrintsIt) {
    const SalesInvoiceModel inv = invoice({Line{1, 11, 6, 25, 10, 15}, kB});
    auto cubit = controller();
    test::await(cubit->initialize(inv, false));
    cubit->updateReturnQuantity(keyOf(*cubit, inv, 0), 4);
    // Four units at 25 make 100, the 10 brings that to 90, and 15% tax adds 13.5, which gives
    // 103.5. Only the 4 units being returned count, not the 6 sold.
    EXPECT_DOUBLE_EQ(cubit->totalReturnAmount(), 103.5);
    EXPECT_DOUBLE_EQ(cubit->totalTaxAmount(), 13.5);
    QList<int> kinds;
    // Connected after the quantity change, so the list holds only what the save itself emits.
    QObject::connect(cubit.get(), &Cubit::changed,
                     [&] { kinds << static_cast<int>(cubit->state().index()); });

    EXPECT_TRUE(test::await(cubit->saveReturnInvoice(kNumber)));

    const Rows r = rows(QStringLiteral("SELECT * FROM sales_return_invoices"));
    ASSERT_EQ(r.size(), 1u);
    const qint64 id = r[0]["id"].get<qint64>();
    // The code ends in the id of the row, so the expected text can only be built from the row read
    // back. Both code columns must hold the same text.
    const QString code = QStringLiteral("SR-7-%1").arg(id);
    EXPECT_EQ(r[0]["code"], code.toStdString());
    EXPECT_EQ(r[0]["return_code"], code.toStdString());
    EXPECT_EQ(r[0]["invoice_id"], inv.id);
    EXPECT_EQ(r[0]["original_invoice_number"], kNumber.toStdString());
    EXPECT_DOUBLE_EQ(r[0]["total_return_amount"].get<double>(), 103.5);
    EXPECT_DOUBLE_EQ(r[0]["total_tax_amount"].get<double>(), 13.5);
    EXPECT_EQ(r[0]["session_id"], 3);
    EXPECT_EQ(r[0]["branch_id"], 1);
    EXPECT_EQ(r[0]["creator_employee_id"], 1);
    EXPECT_TRUE(r[0]["remote_id"].is_null());
    // The lines are kept as JSON text inside one column, so they need a parse of their own.
    const Json items = Json::parse(r[0]["return_items"].get<std::string>());
    ASSERT_EQ(items.size(), 1u) << "the line at 0 is left out";
    EXPECT_EQ(items[0]["quantity"], 4);
    EXPECT_EQ(items[0]["local_id"], 1);
    EXPECT_TRUE(session3().isEmpty()) << "the drawer never held the sale's money";

    // The save reloads the history, so the 4 units just returned are already taken off the 6 sold
    // without another initialize.
    EXPECT_DOUBLE_EQ(cubit->remainingQuantity(keyOf(*cubit, inv, 0)), 2);
    ASSERT_EQ(cubit->returnHistory().size(), 1);
    EXPECT_EQ(cubit->returnHistory().first().id, id);
    EXPECT_EQ(kinds, (QList<int>{2, 3})) << "history loaded, then success";
    // The log keeps prints and toasts in one list, so this also fixes their order: the ticket is
    // handed to printing before the success toast appears.
    EXPECT_EQ(events, (QStringList{"print " + code, "toast Return invoice created successfully"}));
    EXPECT_EQ(printedFor, QStringList{"Main/Huda"});

    // Copies 2 on the 80 mm printer: two jobs, each an image of the ticket.
    ASSERT_TRUE(test::waitUntil([&] { return stub.jobs().size() == 2; }));
    for (const QByteArray& ticket : stub.jobs()) {
        EXPECT_TRUE(ticket.contains(QByteArray::fromHex("1D763000")));
        EXPECT_GT(test::parseEscPosTicket(ticket).count(test::ParsedTicket::Block::raster), 0);
    }

    // The file as another program reads it.
    QProcess sqlite;
    // Needs the sqlite3 command line tool on the path. A separate process sees only committed
    // data, so this shows that the row reached the file. The leading 1 in the expected output is
    // the result of comparing the two code columns.
    sqlite.start(QStringLiteral("sqlite3"),
                 {db->path(), QStringLiteral("SELECT code = return_code, total_return_amount, "
                                             "total_tax_amount, invoice_id FROM "
                                             "sales_return_invoices")});
    ASSERT_TRUE(sqlite.waitForFinished());
    EXPECT_EQ(QString::fromUtf8(sqlite.readAllStandardOutput()).trimmed(),
              QStringLiteral("1|103.5|13.5|1"));

    // A new start of the same invoice sees what the save left.
    auto next = controller();
    // The second controller shares nothing with the first but the database: 6 sold less 4 returned
    // leaves 2, and the untouched line still has its 2.
    test::await(next->initialize(inv, true));
    EXPECT_EQ(next->returnItems()[0].quantity, Num(2));
    EXPECT_EQ(next->returnItems()[1].quantity, Num(2));
}

// A back-office sale is paid outside the cashier drawer, so its return takes
// nothing out of it: the session's figures and its closing balance stay those
// of the cashier orders, while the return still names the session.
TEST_F(SalesReturnTest, ASalesReturnLeavesTheCashierDrawerAlone) {
    InformationSession drawer;
    drawer.totalSales = Num(45.26);
    drawer.totalPaymentCash = Num(45.26);
    drawer.numberOfInvoices = 2;
    // Puts figures of cashier orders into the open session, so that any change made by the return
    // would show up in the comparisons with drawer below.
    sql(QStringLiteral(
            "UPDATE sessions SET start_balance = 100, information_session = ? WHERE id = 3"),
        {drawer.toJsonString()});
    const SalesInvoiceModel inv = invoice({Line{1, 11, 2, 11.5, 0, 15}});
    auto cubit = controller();
    test::await(cubit->initialize(inv, false));
    cubit->updateReturnQuantity(keyOf(*cubit, inv, 0), 1);
    ASSERT_TRUE(test::await(cubit->saveReturnInvoice(kNumber)));

    const Rows r =
        rows(QStringLiteral("SELECT session_id, total_return_amount FROM sales_return_invoices"));
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0]["session_id"], 3);
    // One unit is 11.5 × 1.15 = 13.225. The tolerance of 0.006 accepts that value as well as 13.23
    // rounded to two decimals.
    EXPECT_NEAR(r[0]["total_return_amount"].get<double>(), 13.23, 0.006);
    EXPECT_EQ(session3().info, drawer);

    // Only the id is filled in, so the figures and the end balance checked below have to come from
    // the stored session and not from this model.
    SessionModel open;
    open.id = 3;
    const SessionModel closed = test::await(get<SessionsRepository>()->closeSession(open));
    EXPECT_EQ(closed.info, drawer);
    ASSERT_TRUE(closed.endBalance);
    EXPECT_DOUBLE_EQ(closed.endBalance->toDouble(), 145.26) << "opening 100 + cash 45.26";
    // The balance is read from the table as well, because the returned model alone would not prove
    // that it was stored.
    EXPECT_DOUBLE_EQ(
        value(QStringLiteral("SELECT end_balance FROM sessions WHERE id = 3")).get<double>(),
        145.26);

    // With the session closed the next return is refused.
    toasts.clear();
    auto next = controller();
    test::await(next->initialize(inv, false));
    next->updateReturnQuantity(keyOf(*next, inv, 0), 1);
    EXPECT_FALSE(test::await(next->saveReturnInvoice(kNumber)));
    EXPECT_EQ(toasts, QStringList{"No active session, please start a new session."});
    EXPECT_EQ(count(QStringLiteral("sales_return_invoices")), 1);
}

// The session found open before the save may be closed, or deleted, before
// the write; the write then refuses rather than file the return under it.
TEST_F(SalesReturnTest, TheStoreRefusesAReturnForASessionNoLongerOpen) {
    const SalesInvoiceModel inv = invoice({kA});
    closeSession(3);
    // Session 3 exists but is closed, and 99 has no row; both must end in the same exception.
    for (const qint64 sessionId : {qint64(3), qint64(99)}) {
        // Handed straight to the service, past the controller and its own look for an open
        // session. The rest of the row is in order, 1 of the 3 units sold for 11.5 with 1.5 tax,
        // so the session is what gets it refused.
        const Json row{{"invoice_id", inv.id},
                       {"original_invoice_number", kNumber},
                       {"created_at", "2025-03-05T12:00:00.000"},
                       {"return_items", dumpJsonText(sales_returns_test::returnLines({{kA, 1}}))},
                       {"total_return_amount", 11.5},
                       {"total_tax_amount", 1.5},
                       {"branch_id", 1},
                       {"session_id", sessionId},
                       {"creator_employee_id", 1}};
        EXPECT_THROW(test::await(get<SalesReturnLocalService>()->createCheckedReturnInvoice(
                         row, SalesReturnLines(inv.items), {}, inv.id, kNumber)),
                     SalesReturnSessionClosed)
            << sessionId;
    }
    EXPECT_EQ(count(QStringLiteral("sales_return_invoices")), 0);
}

struct PrinterCase {
    const char* name;
    QList<PrintSize> sizes;
    bool refused;
    // Tells whether a print is started, not whether paper comes out: the case with the refused
    // connection expects true.
    bool printed;
};

class ReturnTickets : public SalesReturnTest, public ::testing::WithParamInterface<PrinterCase> {};

TEST_P(ReturnTickets, ASaveSucceedsWhateverThePrintersDo) {
    const PrinterCase& c = GetParam();
    QList<PrinterModel> printers;
    for (const PrintSize& size : c.sizes) {
        PrinterModel p = printer(size, 1);
        // Nothing accepts connections on this port, so the print starts and then fails at the
        // connection.
        if (c.refused) p.port = test::refusedLoopbackPort();
        printers << p;
    }
    usePrinters(printers);
    const SalesInvoiceModel inv = invoice({kA});
    auto cubit = controller();
    // With true the lines start at their full remainder, so there is something to save without
    // setting a quantity.
    test::await(cubit->initialize(inv, true));
    EXPECT_TRUE(test::await(cubit->saveReturnInvoice(kNumber)));
    EXPECT_EQ(count(QStringLiteral("sales_return_invoices")), 1);
    EXPECT_TRUE(toasts.contains(QStringLiteral("Return invoice created successfully")));
    // The toast and the row are checked above for every case; only the number of print events
    // depends on the printers.
    EXPECT_EQ(events.filter(QStringLiteral("print ")).size(), c.printed ? 1 : 0) << events.join('|').toStdString();
    if (!c.printed) {
        EXPECT_TRUE(stub.jobs().isEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    SalesReturns, ReturnTickets,
    ::testing::Values(PrinterCase{"a4PrinterOfTheRoleGetsNothing", {PrintSize::a4}, false, false},
                      PrinterCase{"noPrinter", {}, false, false},
                      PrinterCase{"printerRefusesTheConnection", {PrintSize::mm80}, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SalesReturnTest, WithoutAnOpenSessionTheScreenOpensButNothingIsStored) {
    const SalesInvoiceModel inv = invoice({kA});
    // Closed before initialize, to show that reading the history and building the lines need no
    // open session, while saving does.
    closeSession(3);
    auto cubit = controller();
    test::await(cubit->initialize(inv, true));
    EXPECT_DOUBLE_EQ(cubit->remainingQuantity(keyOf(*cubit, inv, 0)), 3);
    EXPECT_FALSE(test::await(cubit->saveReturnInvoice(kNumber)));
    EXPECT_EQ(toasts, QStringList{"No active session, please start a new session."});
    EXPECT_TRUE(cubit->is<SalesReturnError>());
    EXPECT_EQ(count(QStringLiteral("sales_return_invoices")), 0);
    EXPECT_EQ(cubit->returnItems()[0].quantity, Num(3)) << "the quantities stay for another try";
    EXPECT_FALSE(events.join('|').contains(QStringLiteral("print")));
}

TEST_F(SalesReturnTest, TheHistoryIsReadWithNobodySignedIn) {
    const SalesInvoiceModel inv = invoice({kA});
    earlierReturn(inv.id, kNumber, 3, 1, {{Line{1, 11, 2}, 1}});
    // The earlier return is stored first, so the history has something to show: 3 sold less 2
    // returned leaves 1. The save then fails, and the count stays at that one earlier row.
    test::await(config->clearLoggedInUser());
    auto cubit = controller();
    test::await(cubit->initialize(inv, true));
    EXPECT_EQ(cubit->returnHistory().size(), 1);
    EXPECT_EQ(cubit->returnItems()[0].quantity, Num(1));
    EXPECT_FALSE(test::await(cubit->saveReturnInvoice(kNumber)));
    EXPECT_EQ(toasts, QStringList{"Failed to create return invoice"});
    EXPECT_EQ(count(QStringLiteral("sales_return_invoices")), 1);
}

TEST_F(SalesReturnTest, AnInvoiceNeverStoredCannotBeReturned) {
    // Built by hand and never stored, so there is no invoice row for a return to refer to. The
    // screen still opens, and the save is what fails.
    SalesInvoiceModel inv;
    inv.invoiceNumber = kNumber;
    inv.items = {sales_returns_test::item(kA, 1)};
    auto cubit = controller();
    test::await(cubit->initialize(inv, true));
    EXPECT_FALSE(test::await(cubit->saveReturnInvoice(kNumber)));
    EXPECT_EQ(toasts, QStringList{"Failed to create return invoice"});
    EXPECT_EQ(count(QStringLiteral("sales_return_invoices")), 0);
}

TEST_F(SalesReturnTest, TwoSavesRacingForTheLastUnitsStoreOne) {
    const SalesInvoiceModel inv = invoice({Line{1, 11, 5}});
    // Leaves 2 of the 5 units, so one full return fits and a second does not.
    earlierReturn(inv.id, kNumber, 2, 2, {{Line{1, 11, 3}, 1}});
    auto first = controller();
    auto second = controller();
    // Both controllers load before either saves, so each believes that the last 2 units are its
    // own. Loading the second one after a save would remove the race.
    test::await(first->initialize(inv, true));
    test::await(second->initialize(inv, true));
    ASSERT_EQ(first->returnItems()[0].quantity, Num(2));
    ASSERT_EQ(second->returnItems()[0].quantity, Num(2));

    auto a = first->saveReturnInvoice(kNumber);
    auto b = second->saveReturnInvoice(kNumber);
    // Both saves are already started when the first await runs. Which one wins is not fixed, so
    // the checks below hold for either outcome.
    const bool savedA = test::await(std::move(a));
    const bool savedB = test::await(std::move(b));

    EXPECT_NE(savedA, savedB) << "exactly one of them stores";
    EXPECT_EQ(count(QStringLiteral("sales_return_invoices")), 2);
    // The earlier 3 and the winner's 2 add up to the 5 sold; a second stored return would make it
    // 7.
    EXPECT_EQ(value(QStringLiteral("SELECT sum(json_extract(return_items,'$[0].quantity')) FROM "
                                   "sales_return_invoices")),
              5);
    EXPECT_TRUE(toasts.contains(QStringLiteral("Invalid return quantity")));
    // The loser has to reload the history after its refusal: it now shows 0 left and its line
    // drops from 2 to 0, so trying again cannot ask for the same units.
    const auto& loser = savedA ? second : first;
    EXPECT_TRUE(loser->is<SalesReturnError>());
    EXPECT_DOUBLE_EQ(loser->remainingQuantity(keyOf(*loser, inv, 0)), 0)
        << "the loser shows what is left now";
    EXPECT_EQ(loser->returnItems()[0].quantity, Num(0));
}

TEST_F(SalesReturnTest, ASecondSaveWhileOneRunsIsRefused) {
    const SalesInvoiceModel inv = invoice({kA});
    auto cubit = controller();
    test::await(cubit->initialize(inv, false));
    cubit->updateReturnQuantity(keyOf(*cubit, inv, 0), 1);
    // Keeps the database worker busy so that the first save cannot finish before the second call
    // is made. The hold comes after initialize, which needs the database itself.
    test::WorkerHold hold(*db);
    auto a = cubit->saveReturnInvoice(kNumber);
    EXPECT_TRUE(cubit->isSaving());
    auto b = cubit->saveReturnInvoice(kNumber);
    // Awaited while the worker is still held, so the refusal must come without touching the
    // database. The hold is released before the first save is awaited, or that await could not
    // end.
    EXPECT_FALSE(test::await(std::move(b)));
    hold.release();
    EXPECT_TRUE(test::await(std::move(a)));
    EXPECT_FALSE(cubit->isSaving());
    EXPECT_EQ(count(QStringLiteral("sales_return_invoices")), 1);
    EXPECT_EQ(toasts.first(), QStringLiteral("Please wait for processing"));
}

TEST_F(SalesReturnTest, AnUnreadableHistoryRefusesEveryReturn) {
    const SalesInvoiceModel inv = invoice({kA});
    auto cubit = controller();
    test::await(cubit->initialize(inv, false));
    cubit->updateReturnQuantity(keyOf(*cubit, inv, 0), 1);

    // Moving the table away makes the next read of the history fail. It is moved back at the end,
    // because the final count needs it.
    sql(QStringLiteral("ALTER TABLE sales_return_invoices RENAME TO sales_return_invoices_away"));
    test::await(cubit->fetchReturnInvoices());
    EXPECT_EQ(toasts, QStringList{"Failed to load return invoices"});
    EXPECT_TRUE(cubit->historyFailed());
    // An unknown history counts as nothing left, not as nothing returned: the line shows 0
    // although 3 were sold and none came back.
    EXPECT_DOUBLE_EQ(cubit->remainingQuantity(keyOf(*cubit, inv, 0)), 0);

    toasts.clear();
    EXPECT_FALSE(test::await(cubit->saveReturnInvoice(kNumber)));
    EXPECT_EQ(toasts, QStringList{"Failed to load return invoices"});

    // A fresh start reads the same failure: every line starts at 0.
    toasts.clear();
    auto fresh = controller();
    test::await(fresh->initialize(inv, true));
    EXPECT_EQ(fresh->returnItems()[0].quantity, Num(0));
    EXPECT_EQ(toasts, QStringList{"Failed to load return invoices"});
    sql(QStringLiteral("ALTER TABLE sales_return_invoices_away RENAME TO sales_return_invoices"));
    EXPECT_EQ(count(QStringLiteral("sales_return_invoices")), 0);
}

TEST_F(SalesReturnTest, TwoLinesOfOneVariableAreReturnedSeparately) {
    const SalesInvoiceModel inv = invoice({Line{1, 11, 3, 10}, Line{1, 11, 2, 12}});
    auto cubit = controller();
    test::await(cubit->initialize(inv, false));
    const QString second = keyOf(*cubit, inv, 1);
    // Both lines hold the same goods, so only the position keeps their keys apart; equal keys
    // would make the rest of the test meaningless.
    ASSERT_NE(keyOf(*cubit, inv, 0), second);
    cubit->updateReturnQuantity(second, 2);
    EXPECT_EQ(cubit->returnItems()[0].quantity, Num(0));
    // Only the second line counts, at its own price of 12: 2 × 12 × 1.15 = 27.6.
    EXPECT_DOUBLE_EQ(cubit->totalReturnAmount(), 2 * 12 * 1.15);
    ASSERT_TRUE(test::await(cubit->saveReturnInvoice(kNumber)));
    EXPECT_EQ(value(QStringLiteral(
                  "SELECT json_extract(return_items,'$[0].local_id') FROM sales_return_invoices")),
              2);
    EXPECT_DOUBLE_EQ(cubit->remainingQuantity(keyOf(*cubit, inv, 0)), 3);
    EXPECT_DOUBLE_EQ(cubit->remainingQuantity(second), 0);
    // The line that is gone cannot go again through its twin.
    toasts.clear();
    // The twin still has 3 units left, but the limit belongs to the line, so one more unit of the
    // second line is refused.
    cubit->updateReturnQuantity(second, 1);
    EXPECT_EQ(toasts, QStringList{"Invalid return quantity"});
}

TEST_F(SalesReturnTest, AReturnPastWhatWasSoldIsRefusedByTheStoreItself) {
    const SalesInvoiceModel inv = invoice({kA});
    const SalesReturnLines sold(inv.items);
    // One unit more than the 3 sold. The amounts passed below fit 4 units, 40 plus 6 tax, so the
    // quantity is the only thing to refuse.
    QList<SalesItemDto> lines = sales_returns_test::returnItems({{Line{1, 11, 4}, 1}});
    EXPECT_EQ(repotest::failureOf(get<SalesInvoiceRepository>()->createReturnInvoice(
                  inv.id, kNumber, lines, 46, 6, sold)),
              "Invalid return quantity");
    // A line the invoice never had.
    lines = sales_returns_test::returnItems({{Line{9, 99, 1}, 1}});
    EXPECT_EQ(repotest::failureOf(get<SalesInvoiceRepository>()->createReturnInvoice(
                  inv.id, kNumber, lines, 11.5, 1.5, sold)),
              "Invalid return quantity");
    EXPECT_EQ(count(QStringLiteral("sales_return_invoices")), 0);
    // Neither refused attempt may leave a trace in the open session, just as neither left a row.
    EXPECT_EQ(session3().info.numberOfReturnInvoices, 0);
}

}  // namespace
