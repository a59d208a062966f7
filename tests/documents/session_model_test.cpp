/*
 * Checks cash sessions and the totals kept inside them. A session is read from a joined row that
 * nests the employee and the branch and holds the totals as JSON text; it is written back as a
 * flat row with ids only. Counts, required fields and the start date are read strictly, while the
 * code, the end date and the uploaded flag tolerate missing values. Copies made with copyWith
 * change just the fields that are named.
 */
#include <gtest/gtest.h>

#include "app/models/session_model.h"
#include "document_test_helpers.h"
#include "helper/model_error.h"

using test::j;
using test::with;
using test::without;

namespace {

const char* kTotalsText =
    R"({"openingBoxBalance":0,"totalSales":57.5,"totalReturns":0,"totalDiscounts":3,"numberOfInvoices":2,"numberOfReturnInvoices":0,"totalPaymentCash":57.5,"totalVisaPayment":0})";

Json sessionRow() {
    Json row = j(R"({"id":4,"code":"CS-7-4","branch_id":2,"employee_id":9,"start_balance":500.0,
        "start_date":"2025-03-05T08:00:00.000","end_balance":null,"end_date":null,
        "remote_id":null,"is_closed_uploaded":0,
        "employees":{"id":9,"name":"Sara","email":"s@x","password":"digest-abc","job_employee_id":1,"type":"cashier"},
        "branches":{"id":2,"name":"Main","phone":null,"address":null,"tax_number":null,"commercial_number":null,"active":1}})");
    row["information_session"] = kTotalsText;
    return row;
}

// The zeros must be written as 0; a total held as a floating value would come out as 0.0.
TEST(InformationSession, DefaultsAreEightIntegerZeros) {
    EXPECT_EQ(
        InformationSession::defaults().toJsonString(),
        R"({"openingBoxBalance":0,"totalSales":0,"totalReturns":0,"totalDiscounts":0,"numberOfInvoices":0,"numberOfReturnInvoices":0,"totalPaymentCash":0,"totalVisaPayment":0})");
}

TEST(InformationSession, TotalsWriteBackAsHeld) {
    auto info = InformationSession::fromJsonString(kTotalsText);
    EXPECT_EQ(info.toJsonString(), kTotalsText);
    // C++ wants designated fields in declaration order, so numberOfInvoices has to stay ahead of
    // totalSales here.
    auto more = info.copyWith({.numberOfInvoices = 3, .totalSales = Num(60)});
    EXPECT_EQ(more.numberOfInvoices, 3);
    EXPECT_EQ(more.totalSales.toJson().dump(), "60");
    EXPECT_EQ(more.totalDiscounts, info.totalDiscounts);
}

// A count of 1.0 is refused even though it equals 1, and numbers given as text are refused too.
// Valid JSON that is not an object and broken JSON both end in the same error type.
TEST(InformationSession, StrictReaderRejectsWrongShapes) {
    const Json good = j(kTotalsText);
    EXPECT_THROW(InformationSession::fromJson(with(good, "numberOfInvoices", 1.0)), ModelTypeError);
    EXPECT_THROW(InformationSession::fromJson(without(good, "totalVisaPayment")), ModelTypeError);
    EXPECT_THROW(InformationSession::fromJson(with(good, "totalSales", "5")), ModelTypeError);
    EXPECT_THROW(InformationSession::fromJsonString("[]"), ModelTypeError);
    EXPECT_THROW(InformationSession::fromJsonString("{"), ModelTypeError);
}

TEST(SessionModel, ReadsJoinedRowAndWritesRowForm) {
    auto s = SessionModel::fromDb(sessionRow());
    EXPECT_EQ(s.id, 4);
    EXPECT_EQ(s.employee.id, 9);
    EXPECT_EQ(s.branch.name, "Main");
    EXPECT_TRUE(s.isOpen());
    EXPECT_EQ(s.displayCode(), "CS-7-4");
    Json expected = j(
        R"({"id":4,"employee_id":9,"branch_id":2,"start_balance":500.0,"end_balance":null,"start_date":"2025-03-05T08:00:00.000","end_date":null,"information_session":null,"code":"CS-7-4","remote_id":null,"is_closed_uploaded":0})");
    // The null in the expected text holds this key's place, since assigning to an existing key
    // keeps its position and the comparison depends on order.
    expected["information_session"] = kTotalsText;
    EXPECT_EQ(dumpJson(s.toJson()), dumpJson(expected));
}

// Just the value 1 means uploaded; 2 or a missing column reads as false.
TEST(SessionModel, ClosedUploadedIsTrueOnlyForOne) {
    const Json row = sessionRow();
    EXPECT_TRUE(SessionModel::fromDb(with(row, "is_closed_uploaded", 1)).isClosedUploaded);
    EXPECT_FALSE(SessionModel::fromDb(with(row, "is_closed_uploaded", 2)).isClosedUploaded);
    EXPECT_FALSE(SessionModel::fromDb(without(row, "is_closed_uploaded")).isClosedUploaded);
    auto closed = SessionModel::fromDb(with(row, "is_closed_uploaded", 1));
    EXPECT_EQ(closed.toJson()["is_closed_uploaded"], 1);
}

// A null, empty or missing code reads as empty text and the id is shown instead. A missing or
// empty end date, like a null one, means the session is still open.
TEST(SessionModel, EmptyCodeAndEndDate) {
    for (const Json& code : {Json(), Json("")}) {
        auto s = SessionModel::fromDb(with(sessionRow(), "code", code));
        EXPECT_EQ(s.code, "");
        EXPECT_EQ(s.displayCode(), "4");
    }
    EXPECT_EQ(SessionModel::fromDb(without(sessionRow(), "code")).displayCode(), "4");
    EXPECT_TRUE(SessionModel::fromDb(without(sessionRow(), "end_date")).isOpen());
    EXPECT_TRUE(SessionModel::fromDb(with(sessionRow(), "end_date", "")).isOpen());
    auto closed = SessionModel::fromDb(with(sessionRow(), "end_date", "2025-03-05T20:00:00.000"));
    EXPECT_FALSE(closed.isOpen());
    EXPECT_EQ(*closed.endDate, test::local(2025, 3, 5, 20));
}

// A null date in the patch means no change, so copyWith cannot reopen a closed session. Fields not
// named, such as the code, carry over.
TEST(SessionModel, CopyWithNeverClears) {
    auto closed = SessionModel::fromDb(with(sessionRow(), "end_date", "2025-03-05T20:00:00.000"));
    auto same = closed.copyWith({.endDate = QDateTime()});
    EXPECT_EQ(same.endDate, closed.endDate);
    auto uploaded = closed.copyWith({.isClosedUploaded = true, .remoteId = 88});
    EXPECT_TRUE(uploaded.isClosedUploaded);
    EXPECT_EQ(uploaded.remoteId, 88);
    EXPECT_EQ(uploaded.endDate, closed.endDate);
    EXPECT_EQ(uploaded.code, closed.code);
}

TEST(SessionModel, IsEmptyLooksAtTotalsAndCounts) {
    auto s = SessionModel::fromDb(sessionRow());
    // The row's totals are not zero, so they are replaced first. The start balance of 500 stays
    // and does not stop the session from being empty.
    s.info = InformationSession::defaults();
    EXPECT_TRUE(s.isEmpty());
    // One nonzero figure is enough, be it an invoice count, a return count or a total as small as
    // 0.5.
    EXPECT_FALSE(s.copyWith({.info = s.info.copyWith({.numberOfInvoices = 1})}).isEmpty());
    EXPECT_FALSE(s.copyWith({.info = s.info.copyWith({.numberOfReturnInvoices = 1})}).isEmpty());
    EXPECT_FALSE(s.copyWith({.info = s.info.copyWith({.totalReturns = Num(0.5)})}).isEmpty());
}

TEST(SessionModel, StrictRowReader) {
    const Json row = sessionRow();
    EXPECT_THROW(SessionModel::fromDb(with(row, "start_date", "x")), ModelTypeError);
    EXPECT_THROW(SessionModel::fromDb(without(row, "branches")), ModelTypeError);
    EXPECT_THROW(SessionModel::fromDb(with(row, "id", 4.0)), ModelTypeError);
    // Empty text is accepted for the end date but not for the totals, which have to be a full
    // object.
    EXPECT_THROW(SessionModel::fromDb(with(row, "information_session", "")), ModelTypeError);
    Json badTotals = j(kTotalsText);
    badTotals["numberOfInvoices"] = 1.0;
    EXPECT_THROW(SessionModel::fromDb(with(row, "information_session", dumpJson(badTotals))),
                 ModelTypeError);
    // The count is put back as an integer, so the missing totalVisaPayment is the only thing left
    // to cause the error.
    badTotals.erase("numberOfInvoices");
    badTotals["numberOfInvoices"] = 1;
    badTotals.erase("totalVisaPayment");
    EXPECT_THROW(SessionModel::fromDb(with(row, "information_session", dumpJson(badTotals))),
                 ModelTypeError);
}

// The text form must not show the session's code or the employee's password digest, both of which
// the row does contain.
TEST(SessionModel, TextFormLeavesOutCodeAndDigest) {
    auto text = SessionModel::fromDb(sessionRow()).toString();
    EXPECT_TRUE(text.startsWith("SessionModel(id: 4, employee: "));
    EXPECT_FALSE(text.contains("CS-7-4"));
    EXPECT_FALSE(text.contains("digest-abc"));
    EXPECT_FALSE(text.contains("password"));
    EXPECT_TRUE(text.endsWith("isClosedUploaded: false)"));
}

}  // namespace
