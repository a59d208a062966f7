/*
 * Checks the local services for cashier sessions, orders and cashier returns against a real
 * database. Orders and returns can carry a totals delta that is added to their session's stored
 * totals in the same save, and the tests look at both the result and what remains after a failure.
 * Further tests cover which session counts as open, how lists are paged, searched and filtered by
 * date, and which rows still wait for upload. Most steps go through the services, while direct SQL
 * sets up states the services would not write themselves and reads back single columns. Row ids
 * and codes are predictable because the database starts empty for each test.
 */
#include <gtest/gtest.h>

#include "app/core/i18n/locale_settings.h"
#include "app/core/utils/my_exception.h"
#include "app/core/utils/document_code.h"
#include "app/models/cashier_invoice_model.h"
#include "app/services/local/cashier_return_local_service.h"
#include "app/services/local/order_local_service.h"
#include "app/services/local/sales_return_local_service.h"
#include "app/services/local/sessions_local_service.h"
#include "services_fixture.h"

namespace docservices {

// Adds the people and branches before any session exists, since a session whose employee row is
// missing isn't returned by the lookups. The two services work on the same database handle, so one
// sees what the other wrote.
class SessionsAndOrders : public ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        addPeople();
        sessions = std::make_shared<SessionsLocalService>(db);
        orders = std::make_shared<OrderLocalService>(db);
    }

    // Opens a session of the employee at the given local time; gives its id.
    qint64 openSession(qint64 employeeId = 9, qint64 branchId = 1,
                       QDateTime at = test::local(2025, 3, 5, 8)) {
        // The start time comes from the clock, so the clock is moved first. It stays at that time
        // after the call, which matters to later steps that read it.
        Clock::fix(at);
        test::await(sessions->startNewSession(branchId, employeeId, 100.0));
        // The highest id is the session just inserted, as ids grow with each start.
        return query("SELECT MAX(id) as id FROM sessions").front()["id"].get<qint64>();
    }
    InformationSession totals(qint64 sessionId) {
        // Totals live as JSON text in one column, so they are parsed back into the model for
        // comparison.
        return InformationSession::fromJsonString(
            row("sessions", sessionId)["information_session"].get<QString>());
    }
    // Saves without a totals delta, so the session's totals aren't touched and the session need
    // not exist. Several tests use this to group orders under made-up session ids.
    qint64 addOrder(Json orderRow) {
        return test::await(orders->createNewOrder(std::move(orderRow))).id;
    }

    std::shared_ptr<SessionsLocalService> sessions;
    std::shared_ptr<OrderLocalService> orders;
};

// --- session totals ---

TEST_F(SessionsAndOrders, NewSessionHoldsTheEightTotalsAtZero) {
    const qint64 id = openSession();
    // The whole text is compared, which also fixes the key order and the plain 0 for whole
    // numbers. The 100 passed by openSession does not appear in openingBoxBalance.
    EXPECT_EQ(row("sessions", id)["information_session"],
              R"({"openingBoxBalance":0,"totalSales":0,"totalReturns":0,"totalDiscounts":0,)"
              R"("numberOfInvoices":0,"numberOfReturnInvoices":0,"totalPaymentCash":0,)"
              R"("totalVisaPayment":0})");
    EXPECT_EQ(row("sessions", id)["is_closed_uploaded"], 0);
    EXPECT_TRUE(row("sessions", id)["end_date"].is_null());
}

// One order and what it should add to the session. The goods always total 200, so only the
// discount and the payments differ between cases.
struct OrderTotalsCase {
    const char* name;
    Json discountType;
    Json discountValue;
    Json payments;
    // Discounts, cash and card are the amounts credited to the session, which can be lower than
    // what was entered.
    double sales, discounts, cash, card;
};

class OrderTotals : public SessionsAndOrders,
                    public ::testing::WithParamInterface<OrderTotalsCase> {};

TEST_P(OrderTotals, AddToTheSessionInTheSaveTransaction) {
    const auto& c = GetParam();
    const qint64 sessionId = openSession();
    Json order = orderRow(sessionId, 1, "1", "2025-03-05T10:05:00.000", c.payments);
    order["discount_type"] = c.discountType;
    order["discount_value"] = c.discountValue;
    // The row has no id or code before the save, but the model is parsed from a complete row, so 0
    // and an empty code fill in. The delta depends on the prices, discount and payments.
    const auto delta = SessionTotalsDelta::forOrder(
        CashierInvoiceModel::fromJson(test::with(test::with(order, "id", 0), "code", "")));
    test::await(orders->createNewOrder(order, delta));

    const InformationSession info = totals(sessionId);
    EXPECT_EQ(info.totalSales, Num(c.sales));
    EXPECT_EQ(info.totalDiscounts, Num(c.discounts));
    EXPECT_EQ(info.totalPaymentCash, Num(c.cash));
    EXPECT_EQ(info.totalVisaPayment, Num(c.card));
    EXPECT_EQ(info.numberOfInvoices, 1);
    EXPECT_EQ(info.totalReturns, Num(0));
    EXPECT_EQ(info.openingBoxBalance, Num(0));
    // Still an integer in the stored text.
    EXPECT_NE(row("sessions", sessionId)["information_session"].get<std::string>().find(
                  "\"numberOfInvoices\":1,"),
              std::string::npos);
}

// A 10 percent discount takes 20 off 200, leaving 180 due. An amount of 250 is cut to the 200
// total. A voucher counts as neither cash nor card. Change is taken from cash: 250 paid for 180
// records 180, and 150 cash with 40 card is 10 too much, so cash becomes 140. With 190 by card the
// due sum is already passed, so cash stops at 0 and the card amount stays 190. The last argument
// names each test after its case.
INSTANTIATE_TEST_SUITE_P(
    Cases, OrderTotals,
    ::testing::Values(
        OrderTotalsCase{"percentage", "percentage", 10,
                        Json::array({payment("cash", 30), payment("card", 20)}), 200, 20, 30, 20},
        OrderTotalsCase{"amountAboveTotal", "amount", 250, Json::array(), 200, 200, 0, 0},
        OrderTotalsCase{"voucher", nullptr, nullptr,
                        Json::array({payment("voucher", 50), payment("cash", 5)}), 200, 0, 5, 0},
        // The change handed back never counts as cash taken.
        OrderTotalsCase{"cashWithChange", "amount", 20, Json::array({payment("cash", 250)}), 200,
                        20, 180, 0},
        OrderTotalsCase{"cashAndCardWithChange", "amount", 20,
                        Json::array({payment("cash", 150), payment("card", 40)}), 200, 20, 140,
                        40},
        OrderTotalsCase{"cardAboveTotal", "amount", 20,
                        Json::array({payment("card", 190), payment("cash", 10)}), 200, 20, 0,
                        190}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SessionsAndOrders, ReturnAddsToReturnTotalsOnly) {
    const qint64 sessionId = openSession();
    InformationSession start = InformationSession::defaults();
    // The totals start above zero so that adding can be told from overwriting: 100 + 57.5 gives
    // 157.5, and the count goes from 2 to 3. Sales begin at 500 to show that a return doesn't
    // lower them.
    start.totalReturns = Num(100);
    start.numberOfReturnInvoices = 2;
    start.totalSales = Num(500);
    test::await(db->update("sessions", Json{{"information_session", start.toJsonString()}},
                           Json(sessionId)));

    test::await(CashierReturnLocalService(db).createReturnInvoice(
        cashierReturnRow(sessionId, "CI-7-1"), SessionTotalsDelta::forReturn(Num(57.5))));
    InformationSession info = totals(sessionId);
    EXPECT_EQ(info.totalReturns, Num(157.5));
    EXPECT_EQ(info.numberOfReturnInvoices, 3);
    EXPECT_EQ(info.totalSales, Num(500));
    EXPECT_EQ(info.numberOfInvoices, 0);

    // A sales return names the session but leaves its totals.
    test::await(SalesReturnLocalService(db).createReturnInvoice(salesReturnRow(sessionId, "S-1")));
    // Comparing the whole model catches a change in any of its totals, not just the return ones.
    EXPECT_EQ(totals(sessionId), info);
}

// The drawer moves by whole cents: a refund counts as it was handed over,
// and sums of cents keep no binary noise in the stored text.
TEST_F(SessionsAndOrders, ReturnTotalsAreKeptInCents) {
    const qint64 sessionId = openSession();
    CashierReturnLocalService returns(db);
    // The refund 9.11949 counts as 9.12, so the total is 0.10 + 0.20 + 9.12 = 9.42. Added as plain
    // doubles, 0.1 and 0.2 alone already give 0.30000000000000004.
    for (const double amount : {0.1, 0.2, 9.11949}) {
        test::await(returns.createReturnInvoice(cashierReturnRow(sessionId, "CI-7-1"),
                                                SessionTotalsDelta::forReturn(Num(amount))));
    }
    EXPECT_EQ(totals(sessionId).totalReturns.toDouble(), 9.42);
    const std::string stored = row("sessions", sessionId)["information_session"].get<std::string>();
    EXPECT_NE(stored.find("\"totalReturns\":9.42"), std::string::npos) << stored;
}

TEST_F(SessionsAndOrders, TargetedWritesKeepWhatWasSavedMeanwhile) {
    const qint64 sessionId = openSession();
    // The upload run holds this copy across its network await.
    const SessionModel held = *test::await(sessions->getCurrentSession(9));
    Json order = orderRow(sessionId);
    test::await(
        orders->createNewOrder(order, SessionTotalsDelta::forOrder(CashierInvoiceModel::fromJson(
                                          test::with(test::with(order, "id", 0), "code", "")))));
    // Only the id is taken from the old copy; the service writes the one column and leaves the
    // newer totals in place.
    test::await(sessions->setRemoteId(held.id, 501));

    EXPECT_EQ(totals(sessionId).totalSales, Num(200.0));
    EXPECT_EQ(totals(sessionId).numberOfInvoices, 1);
    EXPECT_TRUE(row("sessions", sessionId)["end_date"].is_null());
    EXPECT_EQ(row("sessions", sessionId)["remote_id"], 501);

    test::await(sessions->closeSession(sessionId, 250.0, test::local(2025, 3, 5, 18)));
    // The same rule after a close: storing a remote id late must not reopen the session or drop
    // its end balance.
    test::await(sessions->setRemoteId(sessionId, 502));
    EXPECT_EQ(row("sessions", sessionId)["end_date"], "2025-03-05T18:00:00.000");
    EXPECT_EQ(row("sessions", sessionId)["end_balance"], 250.0);
    EXPECT_EQ(test::await(sessions->getCurrentSession(9)), std::nullopt);
}

TEST_F(SessionsAndOrders, FailedOrderSaveLeavesTotalsAndTableAlone) {
    const qint64 sessionId = openSession();
    const QString before = row("sessions", sessionId)["information_session"].get<QString>();
    // Without a device id no order code can be made, so the save throws. The order row and the
    // totals belong to one transaction, and neither may remain changed.
    setDeviceId(std::nullopt);
    Json order = orderRow(sessionId);
    EXPECT_THROW(test::await(orders->createNewOrder(
                     order, SessionTotalsDelta::forOrder(CashierInvoiceModel::fromJson(
                                test::with(test::with(order, "id", 0), "code", ""))))),
                 DeviceIdNotRegistered);
    EXPECT_EQ(count("cashier_invoices"), 0);
    EXPECT_EQ(row("sessions", sessionId)["information_session"].get<QString>(), before);
}

// No session 404 exists, so the totals have nothing to be added to. A delta of any kind would do
// here; what matters is that the order doesn't stay behind without its totals.
TEST_F(SessionsAndOrders, TotalsOfAMissingSessionFailTheWholeSave) {
    EXPECT_THROW(
        test::await(orders->createNewOrder(orderRow(404), SessionTotalsDelta::forReturn(1))),
        std::runtime_error);
    EXPECT_EQ(count("cashier_invoices"), 0);
}

// --- sessions ---

TEST_F(SessionsAndOrders, CurrentAndActiveOpenSessions) {
    const qint64 early = openSession(9, 1, test::local(2025, 3, 5, 8));
    // The first session has to be closed before the second start, because an employee with an open
    // session is refused another one.
    test::await(sessions->closeSession(early, 0, test::local(2025, 3, 5, 8, 30)));
    const qint64 late = openSession(9, 1, test::local(2025, 3, 5, 9));
    // A file written before starts were limited to one open session per
    // employee may hold two: the later start is the current one.
    exec("UPDATE sessions SET end_date = NULL, end_balance = NULL WHERE id = ?", {early});
    // This is the latest start of all, so it is the active session overall, while
    // getCurrentSession still answers for the given employee only.
    const qint64 omar = openSession(10, 2, test::local(2025, 3, 5, 10));
    EXPECT_NE(early, late);
    EXPECT_EQ(test::await(sessions->getCurrentSession(9))->id, late);
    EXPECT_EQ(test::await(sessions->getActiveOpenSession())->id, omar);
    const auto current = *test::await(sessions->getCurrentSession(10));
    EXPECT_EQ(current.employee.name, "Omar");
    EXPECT_EQ(current.branch.name, "Harbour");
    // The code is built from the device id and the session's own row id.
    EXPECT_EQ(current.code, "CS-7-" + QString::number(omar));

    // With the employee row gone, Omar's session is left out of both lookups although it is still
    // open. The active one falls back to the latest open session that remains, the one from 9:00.
    exec("DELETE FROM employees WHERE id = 10");
    EXPECT_EQ(test::await(sessions->getCurrentSession(10)), std::nullopt);
    EXPECT_EQ(test::await(sessions->getActiveOpenSession())->id, late);
}

TEST_F(SessionsAndOrders, ClosedSessionsList) {
    auto page = test::await(
        sessions->getAllSessionsForEmployee(std::nullopt, 9, std::nullopt, 1, "", std::nullopt));
    EXPECT_TRUE(page.items.isEmpty());
    EXPECT_EQ(page.count, 0);
    // An empty session list reports 0 pages, unlike the order list, which reports 1.
    EXPECT_EQ(page.numberOfPages, 0);

    const qint64 main = openSession(9, 1, test::local(2025, 3, 5, 8));
    test::await(sessions->closeSession(main, 0, test::local(2025, 3, 5, 12)));
    const qint64 harbour = openSession(9, 2, test::local(2025, 3, 5, 9));
    test::await(sessions->closeSession(harbour, 0, test::local(2025, 3, 5, 12)));
    // Left open on purpose: the list holds closed sessions only, so this one must not appear even
    // though it is the newest.
    const qint64 open = openSession(9, 1, test::local(2025, 3, 5, 10));

    page = test::await(
        sessions->getAllSessionsForEmployee(std::nullopt, 9, std::nullopt, 1, "", std::nullopt));
    ASSERT_EQ(page.items.size(), 2);
    // The later start comes first, so the Harbour session from 9:00 is ahead of the one from 8:00.
    EXPECT_EQ(page.items[0].id, harbour);
    EXPECT_EQ(page.numberOfPages, 1);
    for (const auto& s : page.items) EXPECT_NE(s.id, open);

    auto ids = [&](const QString& search) {
        QList<qint64> out;
        for (const auto& s :
             test::await(sessions->getAllSessionsForEmployee(std::nullopt, 9, std::nullopt, 1,
                                                             search, std::nullopt))
                 .items)
            out << s.id;
        return out;
    };
    // The search text is trimmed, ignores case and matches part of the branch name. Employee names
    // and session codes are searched as well.
    EXPECT_EQ(ids(" harb "), QList<qint64>{harbour});
    EXPECT_EQ(ids("Sara"), (QList<qint64>{harbour, main}));
    EXPECT_EQ(ids("CS-7-" + QString::number(main)), QList<qint64>{main});
    // The first argument limits the list to one branch. Of the two closed sessions just one
    // belongs to branch 2.
    EXPECT_EQ(
        test::await(sessions->getAllSessionsForEmployee(2, 9, std::nullopt, 1, "", std::nullopt))
            .count,
        1);
}

TEST_F(SessionsAndOrders, UploadListsFollowTheSessionsStates) {
    const qint64 id = openSession();
    auto in = [&](const QList<SessionModel>& list) {
        return std::any_of(list.begin(), list.end(), [&](const auto& s) { return s.id == id; });
    };
    // Without a remote id the session still has to be created on the server.
    EXPECT_TRUE(in(test::await(sessions->getAllNotCreatedOnline())));
    test::await(sessions->setRemoteId(id, 77));
    // An open session that has its remote id stays pending, but there is no close to send yet, so
    // it is missing from the not-closed list.
    EXPECT_TRUE(in(test::await(sessions->getAllPendingSync())));
    EXPECT_FALSE(in(test::await(sessions->getAllNotClosedOnline())));
    EXPECT_FALSE(in(test::await(sessions->getAllNotCreatedOnline())));

    test::await(sessions->closeSession(id, 10, test::local(2025, 3, 5, 18)));
    EXPECT_TRUE(in(test::await(sessions->getAllPendingSync())));
    // Closing gives the upload something to send again: the session is now in the list of closes
    // that haven't gone out.
    EXPECT_TRUE(in(test::await(sessions->getAllNotClosedOnline())));

    // Storing the remote id and sending the close are tracked apart. The session leaves the
    // pending list once both are done.
    test::await(sessions->markClosedUploaded(id));
    EXPECT_FALSE(in(test::await(sessions->getAllPendingSync())));
    EXPECT_FALSE(in(test::await(sessions->getAllNotClosedOnline())));
}

// A double tap queues two starts before either has run: the check and the
// insert must be one unit, or the older session stays open for good.
TEST_F(SessionsAndOrders, TwoStartsBackToBackOpenOneSession) {
    Clock::fix(test::local(2025, 3, 5, 8));
    auto first = sessions->startNewSession(1, 9, 100.0);
    // Queued without waiting for the first. An await between the two calls would let the first
    // finish and the test would no longer cover the overlap.
    auto second = sessions->startNewSession(1, 9, 100.0);
    test::await(std::move(first));
    try {
        test::await(std::move(second));
        // Records the failure but goes on, so the row count below is still checked.
        ADD_FAILURE() << "the second start passed";
    } catch (const MyException& e) {
        EXPECT_EQ(e.message, t.sessionAlreadyStarted);
    }
    EXPECT_EQ(count("sessions"), 1);
    const qint64 id = test::await(sessions->getCurrentSession(9))->id;

    // Another employee may start meanwhile; after the close, Sara may again.
    EXPECT_NO_THROW(test::await(sessions->startNewSession(2, 10, 0.0)));
    test::await(sessions->closeSession(id, 100, test::local(2025, 3, 5, 12)));
    EXPECT_NO_THROW(test::await(sessions->startNewSession(1, 9, 0.0)));
    // Sara's first session, Omar's, and the one Sara started after closing hers.
    EXPECT_EQ(count("sessions"), 3);
}

TEST_F(SessionsAndOrders, DeletingAnUnknownSessionChangesNothing) {
    openSession();
    // An id that matches no row counts as done, not as an error.
    EXPECT_NO_THROW(test::await(sessions->deleteOne(999)));
    EXPECT_EQ(count("sessions"), 1);
}

// --- orders ---

TEST_F(SessionsAndOrders, MaxOrderNumberCountsNumericNumbersOfTheBranchAndSession) {
    EXPECT_EQ(test::await(orders->getMaxOrderNumber(1, 4)), Num(0));
    // "A12" and "12A" aren't numbers and are skipped. "0012" counts as 12 and beats "9", which
    // would win if the numbers were compared as text.
    for (const char* n : {"A12", "12A", "0012", "9"}) addOrder(orderRow(4, 1, n));
    // The higher numbers 40 and 50 belong to another session and another branch, so they must not
    // raise the result of branch 1 in session 4.
    addOrder(orderRow(5, 1, "40"));
    addOrder(orderRow(4, 2, "50"));
    EXPECT_EQ(test::await(orders->getMaxOrderNumber(1, 4)), Num(12));
    EXPECT_EQ(test::await(orders->getMaxOrderNumber(3, 4)), Num(0));

    // A session whose only number isn't numeric gives 0, the same as a session with no orders.
    addOrder(orderRow(6, 1, "B7"));
    EXPECT_EQ(test::await(orders->getMaxOrderNumber(1, 6)), Num(0));
}

TEST_F(SessionsAndOrders, OrderPagesFollowRuleA) {
    auto page =
        test::await(orders->getOrdersPaginated(std::nullopt, std::nullopt, 1, "", std::nullopt));
    EXPECT_TRUE(page.items.isEmpty());
    EXPECT_EQ(page.count, 0);
    // An empty result still has one page here.
    EXPECT_EQ(page.numberOfPages, 1);

    for (int i = 0; i < 25; ++i) addOrder(orderRow(1));
    // Branch 0 works like no branch, and a search of blanks like no search. At 10 orders a page,
    // 25 orders make 3 pages, and the last one holds ids 5 to 1.
    page = test::await(orders->getOrdersPaginated(0, std::nullopt, 3, "  ", std::nullopt));
    EXPECT_EQ(page.count, 25);
    EXPECT_EQ(page.numberOfPages, 3);
    EXPECT_EQ(page.page, 3);
    ASSERT_EQ(page.items.size(), 5);
    EXPECT_EQ(page.items.first().id, 5);  // newest id first
    // A page past the end is empty, yet it still reports the real count and page number total.
    page = test::await(orders->getOrdersPaginated(std::nullopt, std::nullopt, 4, "", std::nullopt));
    EXPECT_TRUE(page.items.isEmpty());
    EXPECT_EQ(page.count, 25);
    EXPECT_EQ(page.numberOfPages, 3);
}

TEST_F(SessionsAndOrders, OrderSearchAndFilters) {
    // Ids 1..3 of session 1 fill the table up to the fixture rows.
    auto add = [&](qint64 id, Json r) {
        // A row that brings its own id keeps it, which lets the test choose ids that do or don't
        // contain the searched digits.
        r["id"] = id;
        return addOrder(std::move(r));
    };
    add(112, orderRow(1, 1, "7"));
    add(113, orderRow(12, 1, "8"));
    add(114, orderRow(1, 1, "A-12"));
    const qint64 remote = add(115, orderRow(1, 1, "9"));
    // The remote id is set by SQL because new orders are stored without one. 1200 contains the
    // searched "12", while the order's own id and number don't.
    exec("UPDATE cashier_invoices SET remote_id = 1200 WHERE id = ?", {remote});
    Json withPhone = orderRow(1, 1, "10");
    withPhone["client"] = R"({"id":3,"name":"Huda","phone":"0551234","type":"individual"})";
    add(116, withPhone);
    add(117, orderRow(1, 1, "3"));
    add(118, orderRow(1, 2, "4", "2025-03-05T23:59:00.000"));
    add(119, orderRow(1, 2, "5", "2025-03-06T00:00:00.000"));

    auto ids = [&](std::optional<qint64> branch, const QString& search,
                   std::optional<QDateTime> from, std::optional<QDateTime> to,
                   std::optional<qint64> session = std::nullopt) {
        QList<qint64> out;
        for (const auto& o :
             test::await(orders->getOrdersPaginated(branch, from, 1, search, to, session)).items)
            out << o.id;
        return out;
    };
    // Each hit has its own reason: 112 by its own number in the table, 113 by session 12, 114 by
    // the invoice number "A-12", 115 by remote id 1200 and 116 by the phone 0551234. Orders 117 to
    // 119 contain no "12" in those places.
    EXPECT_EQ(ids(std::nullopt, " 12 ", std::nullopt, std::nullopt),
              (QList<qint64>{116, 115, 114, 113, 112}));
    EXPECT_EQ(ids(2, "", std::nullopt, std::nullopt), (QList<qint64>{119, 118}));
    EXPECT_EQ(ids(0, "", std::nullopt, std::nullopt).size(), 8);
    EXPECT_EQ(ids(std::nullopt, "", std::nullopt, std::nullopt, 12), QList<qint64>{113});
    // The end date covers its whole day although it is given as midnight: 23:59 on the 5th is in,
    // 00:00 on the 6th is out.
    EXPECT_EQ(ids(2, "", std::nullopt, test::local(2025, 3, 5)), QList<qint64>{118});
    // The start date is taken from the beginning of its day, so noon on the 6th still finds the
    // order from midnight.
    EXPECT_EQ(ids(2, "", test::local(2025, 3, 6, 12), std::nullopt), QList<qint64>{119});
}

// Africa/Cairo, 25 April 2025: the clock jumps from 00:00 to 01:00. A date
// filter on that day finds its orders, whether the day came from the picker
// (its first instant) or as a hand-made midnight that does not exist.
TEST_F(SessionsAndOrders, DateFilterOnADayWithoutMidnight) {
    // The zone has to be switched before the dates below are made, because they are read in local
    // time.
    test::ScopedLocalZone cairo("Africa/Cairo");
    const QDate jump(2025, 4, 25);
    const QDateTime handMade(jump, QTime(0, 0), Qt::LocalTime);
    // Stops the test if midnight exists after all, since it would then pass without covering the
    // jump.
    ASSERT_FALSE(handMade.isValid()) << "the zone did not switch";
    // The neighbours lie one millisecond before the day and exactly at the start of the next, so a
    // bound that is off on either side brings in a second order.
    addOrder(orderRow(1, 3, "1", "2025-04-24T23:59:59.999"));
    const qint64 onTheDay = addOrder(orderRow(1, 3, "2", "2025-04-25T01:00:00.000"));
    addOrder(orderRow(1, 3, "3", "2025-04-26T00:00:00.000"));

    // The same value is used as start and end, so the filter covers that single day.
    for (const QDateTime& day : {jump.startOfDay(), handMade}) {
        const auto page = test::await(orders->getOrdersPaginated(3, day, 1, "", day));
        ASSERT_EQ(page.items.size(), 1) << day.toString(Qt::ISODateWithMs).toStdString();
        EXPECT_EQ(page.items.first().id, onTheDay);
    }
}

TEST_F(SessionsAndOrders, NotUploadedOrdersAndUpdates) {
    const qint64 zero = addOrder(orderRow(3));
    const qint64 none = addOrder(orderRow(3));
    const qint64 sent = addOrder(orderRow(3));
    // A remote id of 0 is treated like a missing one: both mean the order hasn't been uploaded.
    exec("UPDATE cashier_invoices SET remote_id = 0 WHERE id = ?", {zero});
    exec("UPDATE cashier_invoices SET remote_id = 9 WHERE id = ?", {sent});

    auto idsOf = [](const QList<CashierInvoiceModel>& list) {
        QList<qint64> out;
        for (const auto& o : list) out << o.id;
        return out;
    };
    // The two lists run in opposite directions: oldest first within a session, newest first across
    // sessions.
    EXPECT_EQ(idsOf(test::await(orders->getNotUploadedBySession(3))), (QList<qint64>{zero, none}));
    EXPECT_EQ(idsOf(test::await(orders->getAllNotCreatedOnline())), (QList<qint64>{none, zero}));
    EXPECT_EQ(test::await(orders->getOrdersBySession(3)).size(), 3);

    // The first order is copied out of the temporary list, so it can be changed after the list is
    // gone.
    CashierInvoiceModel order = *test::await(orders->getNotUploadedBySession(3)).begin();
    order.remoteId = 44;
    test::await(orders->updateOrderItem(order));
    EXPECT_EQ(row("cashier_invoices", order.id)["remote_id"], 44);

    order.id = 7;
    // Makes sure that no row has id 7, so the update matches nothing. That has to be reported as a
    // failure, with the id in the message, and not pass silently.
    exec("DELETE FROM cashier_invoices WHERE id = 7");
    try {
        test::await(orders->updateOrderItem(order));
        FAIL() << "expected a failure";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Failed to update order: No order found with id 7");
    }
}

// --- cashier returns ---

TEST_F(SessionsAndOrders, CodesWithReturns) {
    CashierReturnLocalService returns(db);
    // The job counter shows whether the database was used. An empty list, or one with blanks only,
    // must be answered without a query.
    const qint64 jobs = db->jobsRun();
    EXPECT_TRUE(test::await(returns.getOriginalInvoiceCodesWithReturns({})).isEmpty());
    EXPECT_TRUE(test::await(returns.getOriginalInvoiceCodesWithReturns({" ", ""})).isEmpty());
    EXPECT_EQ(db->jobsRun(), jobs);

    test::await(returns.createReturnInvoice(cashierReturnRow(1, "CI-7-1")));
    // Two returns of the same order must give its code once. "CI-7-3" has a return too, but isn't
    // asked for in the first lookup.
    test::await(returns.createReturnInvoice(cashierReturnRow(2, "CI-7-1")));
    test::await(returns.createReturnInvoice(cashierReturnRow(2, "CI-7-3")));
    const auto found = test::await(
        returns.getOriginalInvoiceCodesWithReturns({"CI-7-1", "CI-7-1", "CI-7-2", " "}));
    EXPECT_EQ(found, (QSet<QString>{"CI-7-1"}));

    // More codes than one IN list may bind.
    QStringList many;
    for (int i = 0; i < 1200; ++i) many << QStringLiteral("X-%1").arg(i);
    // The one code that has a return comes last, so it is found only if the codes beyond the first
    // portion are looked up too.
    many << "CI-7-3";
    EXPECT_EQ(test::await(returns.getOriginalInvoiceCodesWithReturns(many)),
              (QSet<QString>{"CI-7-3"}));
}

TEST_F(SessionsAndOrders, ReturnsOfAnOrderInTheCurrentSession) {
    CashierReturnLocalService returns(db);
    test::await(returns.createReturnInvoice(cashierReturnRow(1, "CI-7-1")));
    // The arguments are branch, order code and session. The only return so far is in branch 1 and
    // session 1, so asking for session 2 and then for branch 2 both find nothing.
    EXPECT_TRUE(test::await(returns.getReturnInvoicesForInvoice(1, "CI-7-1", 2)).isEmpty());
    EXPECT_TRUE(test::await(returns.getReturnInvoicesForInvoice(2, "CI-7-1", 1)).isEmpty());
    test::await(
        returns.createReturnInvoice(cashierReturnRow(2, "CI-7-1", 1, "2025-03-05T12:00:00.000")));
    test::await(
        returns.createReturnInvoice(cashierReturnRow(2, "CI-7-1", 1, "2025-03-05T13:00:00.000")));
    const auto list = test::await(returns.getReturnInvoicesForInvoice(1, "CI-7-1", 2));
    // The return made in session 1 stays out, which leaves the two of session 2.
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0].id, 3);  // newest first
    EXPECT_EQ(list[0].code, "CR-7-3");
}

TEST_F(SessionsAndOrders, NotUploadedReturnsAndUpdates) {
    CashierReturnLocalService returns(db);
    test::await(returns.createReturnInvoice(cashierReturnRow(1, "CI-7-1")));
    test::await(returns.createReturnInvoice(cashierReturnRow(1, "CI-7-2")));
    // As with orders, remote id 0 still means not uploaded, while 5 means done.
    exec("UPDATE cashier_invoice_returns SET remote_id = 0 WHERE id = 1");
    exec("UPDATE cashier_invoice_returns SET remote_id = 5 WHERE id = 2");
    ASSERT_EQ(test::await(returns.getNotUploadedBySession(1)).size(), 1);
    EXPECT_EQ(test::await(returns.getAllNotCreatedOnline()).size(), 1);

    auto r = test::await(returns.getNotUploadedBySession(1)).first();
    r.remoteId = 8;
    // Storing a real remote id takes the return off the upload list.
    test::await(returns.updateReturnInvoice(r));
    EXPECT_TRUE(test::await(returns.getAllNotCreatedOnline()).isEmpty());

    // Only two returns exist, so id 42 matches no row and the update has to fail.
    r.id = 42;
    try {
        test::await(returns.updateReturnInvoice(r));
        FAIL() << "expected a failure";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(),
                     "Failed to update return invoice: No return invoice found with id 42");
    }
}

}  // namespace docservices
