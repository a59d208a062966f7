/*
 * Turns a sales session and its running totals into database rows, JSON and log text, and reads
 * the rows back. SessionModel::fromDb hands the totals column to InformationSession as text, and
 * toJson writes it as text again, so the totals are JSON held inside a row that is itself JSON.
 * The reader and the writer use different row shapes: reading needs the employee and the branch as
 * nested objects, writing gives only their ids. Both copyWith methods return a changed copy and
 * leave the object they are called on untouched.
 */
#include "app/models/session_model.h"

#include "app/models/document_fields.h"
#include "app/models/json_fields.h"
#include "helper/dates.h"
#include "helper/model_error.h"

// The keys here must match those in toJson, because text saved in a session row by one is read
// back by the other.
InformationSession InformationSession::fromJson(const Json& map) {
    InformationSession s;
    s.openingBoxBalance = Field::number(map, "openingBoxBalance");
    s.totalSales = Field::number(map, "totalSales");
    s.totalReturns = Field::number(map, "totalReturns");
    s.totalDiscounts = Field::number(map, "totalDiscounts");
    s.numberOfInvoices = Field::integer(map, "numberOfInvoices");
    s.numberOfReturnInvoices = Field::integer(map, "numberOfReturnInvoices");
    s.totalPaymentCash = Field::number(map, "totalPaymentCash");
    s.totalVisaPayment = Field::number(map, "totalVisaPayment");
    return s;
}

InformationSession InformationSession::fromJsonString(const QString& text) {
    return fromJson(parseJsonObject(text));
}

Json InformationSession::toJson() const {
    return Json{{"openingBoxBalance", openingBoxBalance},
                {"totalSales", totalSales},
                {"totalReturns", totalReturns},
                {"totalDiscounts", totalDiscounts},
                {"numberOfInvoices", numberOfInvoices},
                {"numberOfReturnInvoices", numberOfReturnInvoices},
                {"totalPaymentCash", totalPaymentCash},
                {"totalVisaPayment", totalVisaPayment}};
}

QString InformationSession::toJsonString() const { return dumpJsonText(toJson()); }

// The given values replace the totals; they are not added to them. To record a sale of 20 on
// totalSales 100, the caller passes 120. An explicit 0 does replace the old value, because only an
// unset field falls back to the current one.
InformationSession InformationSession::copyWith(const Changes& c) const {
    // Copying the whole object first is what carries openingBoxBalance over, as no line below sets
    // it.
    InformationSession s = *this;
    s.numberOfInvoices = c.numberOfInvoices.value_or(numberOfInvoices);
    s.numberOfReturnInvoices = c.numberOfReturnInvoices.value_or(numberOfReturnInvoices);
    s.totalDiscounts = c.totalDiscounts.value_or(totalDiscounts);
    s.totalPaymentCash = c.totalPaymentCash.value_or(totalPaymentCash);
    s.totalReturns = c.totalReturns.value_or(totalReturns);
    s.totalSales = c.totalSales.value_or(totalSales);
    s.totalVisaPayment = c.totalVisaPayment.value_or(totalVisaPayment);
    return s;
}

// The output of toJson cannot be fed back in here, since it has no "employees" or "branches"
// object.
SessionModel SessionModel::fromDb(const Json& row) {
    SessionModel s;
    s.id = Field::integer(row, "id");
    s.employee = EmployeeModel::fromJson(Field::object(row, "employees"));
    s.branch = BranchModel::fromJson(Field::object(row, "branches"));
    s.startBalance = Field::number(row, "start_balance");
    s.endBalance = Field::optNumber(row, "end_balance");
    s.startDate = DocField::dateTime(row, "start_date");
    s.info = InformationSession::fromJsonString(Field::text(row, "information_session"));
    // This value alone decides isOpen(): left empty, the session counts as open.
    s.endDate = DocField::optDateTime(row, "end_date");
    s.remoteId = Field::optInteger(row, "remote_id");
    s.code = Field::textOr(row, "code", {});
    s.isClosedUploaded = DocField::isOne(row, "is_closed_uploaded");
    return s;
}

// The id is written as it stands, 0 included. The closed-upload flag is stored as 1 or 0, the form
// fromDb tests for.
Json SessionModel::toJson() const {
    return Json{{"id", id},
                {"employee_id", employee.id},
                {"branch_id", branch.id},
                {"start_balance", startBalance},
                {"end_balance", optionalJson(endBalance)},
                {"start_date", toIsoString(startDate)},
                {"end_date", endDate ? Json(toIsoString(*endDate)) : Json()},
                {"information_session", info.toJsonString()},
                {"code", code},
                {"remote_id", optionalJson(remoteId)},
                {"is_closed_uploaded", isClosedUploaded ? 1 : 0}};
}

SessionModel SessionModel::copyWith(const Changes& c) const {
    SessionModel s = *this;
    if (c.endBalance) s.endBalance = c.endBalance;
    // isOpen() only asks whether a date is present, so an invalid one let through here would close
    // the session without a usable end date.
    if (c.endDate && c.endDate->isValid()) s.endDate = c.endDate;
    // The totals are swapped as a whole. To change one of them, build the new value with
    // InformationSession::copyWith and pass the result.
    if (c.info) s.info = *c.info;
    if (c.isClosedUploaded) s.isClosedUploaded = *c.isClosedUploaded;
    if (c.remoteId) s.remoteId = c.remoteId;
    return s;
}

QString SessionModel::displayCode() const { return codeOrId(code, id); }

// Counts are tested as well as amounts, so a session with one invoice of total 0 is not empty,
// while one with an opening box balance of 200 and nothing else is.
bool SessionModel::isEmpty() const {
    return info.totalSales == Num(0) && info.totalReturns == Num(0) &&
           info.totalDiscounts == Num(0) && info.numberOfInvoices == 0 &&
           info.numberOfReturnInvoices == 0 && info.totalPaymentCash == Num(0) &&
           info.totalVisaPayment == Num(0);
}

namespace {

// The text function runs only when there is a value, so the callables passed in need no case for
// an empty one.
template <typename T, typename Text>
QString orNull(const std::optional<T>& value, Text text) {
    return value ? text(*value) : QStringLiteral("null");
}

}  // namespace

QString SessionModel::toString() const {
    // orNull calls text(*value), which a member function such as Num::toString does not fit, hence
    // the small wrapper.
    const auto numText = [](const Num& n) { return n.toString(); };
    const auto dateText = [](const QDateTime& d) { return toIsoString(d); };
    // EmployeeModel::toJson carries no password digest.
    return QStringLiteral("SessionModel(id: ") + QString::number(id) +
           QStringLiteral(", employee: ") + employee.toJsonString() +
           QStringLiteral(", branch: ") + branch.toJsonString() +
           QStringLiteral(", startBalance: ") + startBalance.toString() +
           QStringLiteral(", endBalance: ") + orNull(endBalance, numText) +
           QStringLiteral(", startDate: ") + toIsoString(startDate) +
           QStringLiteral(", endDate: ") + orNull(endDate, dateText) +
           QStringLiteral(", info: ") + info.toJsonString() + QStringLiteral(", remoteId: ") +
           orNull(remoteId, [](qint64 v) { return QString::number(v); }) +
           QStringLiteral(", isClosedUploaded: ") +
           (isClosedUploaded ? QStringLiteral("true") : QStringLiteral("false")) +
           QLatin1Char(')');
}
