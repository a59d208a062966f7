/*
 * Builds an expense invoice from its stored row and from lines read separately, and writes the
 * body sent to the cloud. Reading fills gaps with zeros, empty texts or records that hold only an
 * id, and the upload then leaves out most of those placeholders. The stored total is carried as it
 * is; the total of the lines is a separate calculation that the caller has to ask for.
 */
#include "app/models/expense_invoice_model.h"

#include "app/models/document_fields.h"
#include "app/models/json_fields.h"
#include "helper/dates.h"
#include "helper/model_error.h"
#include "helper/parse.h"
#include "helper/text_forms.h"

namespace {

// Reads through Num and cuts the fraction, so 7.9 gives 7 and a missing number gives 0.
qint64 wholeNumber(const Json& row, const char* key) {
    return Parse::toNumOrZero(Parse::member(row, key)).toInt();
}

// Null becomes an empty text, and a number stored in a text column still comes out as its text
// form.
QString textOrEmpty(const Json& row, const char* key) {
    const Json& value = Parse::member(row, key);
    return value.is_null() ? QString() : Field::textForm(value);
}

}  // namespace

ExpenseInvoiceModel ExpenseInvoiceModel::fromHeaderJson(const Json& row,
                                                        const QList<ExpenseInvoiceItemDto>& items) {
    ExpenseInvoiceModel e;
    e.id = wholeNumber(row, "id");
    e.deviceId = wholeNumber(row, "device_id");
    e.code = textOrEmpty(row, "code");
    // A nested record wins over the bare id, and with neither the branch stays unset. An id of 0
    // still makes a record here; toUploadJson drops it later.
    if (auto branch = DocField::nestedRecord(row, "branch")) {
        e.branch = BranchModel::fromJson(*branch);
    } else if (!Parse::member(row, "branch_id").is_null()) {
        BranchModel b;
        b.id = wholeNumber(row, "branch_id");
        b.name = QString();
        b.active = true;
        e.branch = b;
    }
    e.payee = textOrEmpty(row, "payee");
    e.receiptFile = textOrEmpty(row, "receipt_file");
    e.notes = textOrEmpty(row, "notes");
    e.syncError = textOrEmpty(row, "sync_error");
    // The date has no fallback. It is taken as text first so that the error can quote what was
    // found.
    const QString date = Field::textForm(row, "expense_date");
    auto parsed = parseIsoDateTime(date);
    if (!parsed) throw ModelTypeError("\"expense_date\": not a date: " + date.toStdString());
    e.expenseDate = *parsed;
    e.totalPrice = Parse::toNumOrZero(Parse::member(row, "total_price")).toDouble();
    if (auto employee = DocField::nestedRecord(row, "employee")) {
        e.employee = EmployeeModel::fromJson(*employee);
    } else if (!Parse::member(row, "employee_id").is_null()) {
        EmployeeModel m;
        m.id = wholeNumber(row, "employee_id");
        m.name = QString();
        m.email = QString();
        m.password = QString();
        m.jobEmployeeId = 0;
        m.type = QStringLiteral("cashier");
        e.employee = m;
    }
    const Json& remote = Parse::member(row, "remoteId");
    // "remoteId" wins when it is not null; otherwise "remote_id" is read. With no usable number
    // the invoice has no remote id.
    e.remoteId = Parse::toIntOrNull(remote.is_null() ? Parse::member(row, "remote_id") : remote);
    e.items = items;
    return e;
}

Json ExpenseInvoiceModel::toUploadJson() const {
    Json body{{"device_id", deviceId}, {"code", code}};
    // Ids that are not positive stand for an unknown branch or employee and are not sent. Payee
    // and notes are skipped when empty, whereas receipt_file is sent even then.
    if (branch && branch->id > 0) body["branch_id"] = branch->id;
    if (!payee.isEmpty()) body["payee"] = payee;
    body["expense_date"] = formatDate(expenseDate);
    body["total_price"] = totalPrice;
    if (employee && employee->id > 0) body["employee_id"] = employee->id;
    body["receipt_file"] = receiptFile;
    if (!notes.isEmpty()) body["notes"] = notes;
    body["items"] = writeList(items, [](const ExpenseInvoiceItemDto& l) { return l.toUploadJson(); });
    return body;
}

ExpenseInvoiceModel ExpenseInvoiceModel::copyWith(const Changes& c) const {
    ExpenseInvoiceModel e = *this;
    if (c.code) e.code = *c.code;
    if (c.deviceId) e.deviceId = *c.deviceId;
    // An unset change means keep, so an employee can be replaced here but not removed.
    if (c.employee) e.employee = c.employee;
    if (c.id) e.id = *c.id;
    // New items do not touch totalPrice; a caller that changes the lines must pass the matching
    // total as well.
    if (c.items) e.items = *c.items;
    if (c.totalPrice) e.totalPrice = *c.totalPrice;
    return e;
}

double ExpenseInvoiceModel::calculatedTotalPrice() const {
    return linesTotal(items);
}

double ExpenseInvoiceModel::linesTotal(const QList<ExpenseInvoiceItemDto>& lines) {
    double sum = 0.0;
    // Rounding after each addition keeps binary remainders from building up over many lines. No
    // lines give 0.
    for (const auto& line : lines) sum = toCents(sum + line.total());
    return sum;
}

QString ExpenseInvoiceModel::formatDate(const QDateTime& date) { return toUploadDate(date); }
