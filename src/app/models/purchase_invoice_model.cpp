/*
 * Maps purchase invoices and their credit notes between database rows, models and upload bodies.
 * In a row, nested objects and lists are held as JSON text, while the payment details lie flat
 * beside the invoice's own keys. Both documents share the line reader and make up a code from date
 * and id when they have none. The figures are not checked while reading or writing; figuresAgree
 * is a separate call.
 */
#include "app/models/purchase_invoice_model.h"

#include "app/models/document_fields.h"
#include "app/models/figure_rules.h"
#include "app/models/json_fields.h"
#include "helper/dates.h"
#include "helper/model_error.h"
#include "helper/parse.h"
#include "helper/text_forms.h"

namespace {

QList<PurchaseItemDto> readLines(const Json& list) {
    return readList<PurchaseItemDto>(list,
                                     [](const Json& m) { return PurchaseItemDto::fromJson(m); });
}

Json dateOrNull(const std::optional<QDateTime>& date) {
    return date ? Json(toIsoString(*date)) : Json();
}

// A null or empty value means no attachments. Any other text must hold a JSON array of strings; a
// wrong shape throws ModelTypeError, so the whole invoice fails to read instead of losing paths
// silently.
QStringList readAttachments(const Json& row) {
    const Json& value = Parse::member(row, "attachments");
    if (value.is_null()) return {};
    const QString text = Field::text(row, "attachments");
    if (text.isEmpty()) return {};
    const Json paths = parseJsonField(text);
    if (!paths.is_array()) throw ModelTypeError("\"attachments\": expected a list of paths");
    QStringList out;
    for (const Json& path : paths) {
        if (!path.is_string()) throw ModelTypeError("\"attachments\": expected a list of paths");
        out.append(QString::fromStdString(path.get<std::string>()));
    }
    return out;
}

// The inverse of readAttachments. The caller writes null for an empty list instead of calling
// this.
QString attachmentsText(const QStringList& paths) {
    Json list = Json::array();
    for (const QString& path : paths) list.push_back(path);
    return dumpJsonText(list);
}

}  // namespace

PaymentDetailsModel PaymentDetailsModel::fromJson(const Json& map) {
    PaymentDetailsModel d;
    d.paidAmount = Field::numberOr(map, "paidAmount", Num(0.0));
    d.supplierAmountDue = Field::numberOr(map, "supplierAmountDue", Num(0.0));
    d.paymentDueDate = DocField::lenientDateTime(map, "paymentDueDate");
    d.productDeliveryDate = DocField::lenientDateTime(map, "productDeliveryDate");
    return d;
}

Json PaymentDetailsModel::toJson() const {
    return Json{{"paidAmount", paidAmount},
                {"supplierAmountDue", supplierAmountDue},
                {"paymentDueDate", dateOrNull(paymentDueDate)},
                {"productDeliveryDate", dateOrNull(productDeliveryDate)}};
}

// The default for the supplier member, so a new invoice starts with id 0 and blank texts whatever
// SupplierModel's own defaults are.
SupplierModel PurchaseInvoiceModel::emptySupplier() {
    SupplierModel s;
    s.id = 0;
    s.name = QString();
    s.phone = QString();
    s.address = QString();
    s.taxNumber = QString();
    s.commercialNumber = QString();
    return s;
}

PurchaseInvoiceModel PurchaseInvoiceModel::fromJson(const Json& row) {
    PurchaseInvoiceModel p;
    p.id = Field::integerOr(row, "id", 0);
    // A row with no readable date takes the time of this read, and the fallback code built from
    // creationDate follows it.
    p.creationDate = DocField::lenientDateTime(row, "creationDate").value_or(Clock::now());
    p.supplierInvoiceNumber = Field::textOr(row, "supplierInvoiceNumber", {});
    p.supplier = SupplierModel::fromJson(DocField::objectText(row, "supplier"));
    p.branch = BranchModel::fromJson(DocField::objectText(row, "branch"));
    p.invoiceNotes = Field::textOr(row, "invoiceNotes", {});
    p.attachments = readAttachments(row);
    p.totalAmount = Field::numberOr(row, "totalAmount", Num(0));
    // Gets the whole row, because toJson merges the payment keys into it instead of nesting them.
    p.paymentDetails = PaymentDetailsModel::fromJson(row);
    p.items = readLines(DocField::optObjectListText(row, "items"));
    p.remoteId = Field::integerOr(row, "remoteId", 0);
    p.code = Field::textOr(row, "code", {});
    return p;
}

Json PurchaseInvoiceModel::toJson() const {
    Json row{{"creationDate", toIsoString(creationDate)},
             {"supplierInvoiceNumber", supplierInvoiceNumber},
             {"supplier", dumpJsonText(supplier.toJson())},
             {"branch", branch.toJsonString()},
             {"invoiceNotes", invoiceNotes},
             {"attachments", attachments.isEmpty() ? Json() : Json(attachmentsText(attachments))},
             {"totalAmount", totalAmount},
             {"remoteId", remoteId},
             {"code", code}};
    const Json payment = paymentDetails.toJson();
    // Assignment overwrites, so a payment key must not share its name with a key already set in
    // the row.
    for (const auto& [key, value] : payment.items()) row[key] = value;
    row["items"] = items.isEmpty() ? Json() : Json(dumpJsonText(writeList(items)));
    return row;
}

// A stored code always wins. Without one, id 7 and a date in 2025 give "SUP-2025-007", so the id
// must be assigned before this is called to get a number of its own.
QString PurchaseInvoiceModel::invoiceCode() const {
    return code.isEmpty() ? fallbackDocumentCode(QStringLiteral("SUP-"), creationDate, id) : code;
}

// Numbers the lines from 1 by position and overwrites earlier numbers. Credit notes point at
// invoice lines by these numbers, so reordering the lines and calling this again would make
// existing returns point at other lines.
void PurchaseInvoiceModel::assignItemLocalIds() {
    for (qsizetype i = 0; i < items.size(); ++i) items[i].localId = i + 1;
}

// Checks the lines first, then the range of the three amounts, and only then compares in cents. A
// line sum of 115, total 115, paid 40 and due 75 agree; a due amount of 74.99 does not.
bool PurchaseInvoiceModel::figuresAgree() const {
    if (!figure_rules::linesFit(items, [](const PurchaseItemDto& line) { return line.cents(); }))
        return false;
    const double total = totalAmount.toDouble();
    const double paid = paymentDetails.paidAmount.toDouble();
    const double due = paymentDetails.supplierAmountDue.toDouble();
    if (!figure_rules::fits(total) || !figure_rules::fits(paid) || !figure_rules::fits(due))
        return false;
    // The stored total is compared with a fresh sum of the lines, so changing a line without
    // updating totalAmount makes the check fail.
    if (total < 0 || toCents(total) != toCents(PurchaseItemDto::linesTotal(items).toDouble()))
        return false;
    // Overpayment is refused by its own test: paid 120 on a total of 115 fails before the due
    // amount is looked at.
    return toCents(paid) <= toCents(total) && centsLeftToPay(total, paid) == toCents(due);
}

// Sends supplier, branch and variables by id, not as nested objects. Line local ids go out as
// stored, so assignItemLocalIds has to run first on lines that have no number yet.
Json PurchaseInvoiceModel::toUploadJson() const {
    const auto uploadLine = [](const PurchaseItemDto& line) {
        return Json{{"local_id", line.localId},
                    {"product_variable_id", line.variable.id},
                    {"quantity", line.quantity},
                    {"purchase_price", line.purchasePrice}};
    };
    return Json{
        {"local_id", id},
        {"supplier_id", supplier.id},
        {"branch_id", branch.id},
        {"code", invoiceCode()},
        {"purchase_invoice_number", supplierInvoiceNumber},
        {"order_date", toUploadDate(creationDate)},
        {"due_date", toUploadDate(paymentDetails.paymentDueDate.value_or(creationDate))},
        {"received_date", toUploadDate(paymentDetails.productDeliveryDate.value_or(creationDate))},
        {"total_price", totalAmount},
        {"paid_amount", paymentDetails.paidAmount},
        {"items", writeList(items, uploadLine)},
        {"services", Json::array()}};
}

// The document's own id and the invoice's cloud id fall back to 0, while employee, branch, session
// and remote ids stay empty when absent, so "unknown" remains distinct from 0. A missing reason
// becomes "damaged", the same as the member's default.
PurchaseReturnInvoicesModel PurchaseReturnInvoicesModel::fromJson(const Json& row) {
    PurchaseReturnInvoicesModel r;
    r.returnItems = readLines(DocField::optObjectListText(row, "return_items"));
    r.id = Field::integerOr(row, "id", 0);
    r.orderRemoteId = Field::integerOr(row, "order_remote_id", 0);
    r.returnCode = Field::textOr(row, "return_code", {});
    r.code = Field::textOr(row, "code", {});
    r.originalInvoiceNumber = Field::textOr(row, "original_invoice_number", {});
    r.notes = Field::textOr(row, "notes", {});
    r.createdAt = DocField::lenientDateTime(row, "created_at").value_or(Clock::now());
    r.totalReturnAmount = Field::numberOr(row, "total_return_amount", Num(0));
    r.reason = Field::textOr(row, "reason", QStringLiteral("damaged"));
    r.creatorEmployeeId = Field::optInteger(row, "creator_employee_id");
    r.branchId = Field::optInteger(row, "branch_id");
    r.sessionId = Field::optInteger(row, "session_id");
    r.remoteId = Field::optInteger(row, "remote_id");
    return r;
}

// Differs from the invoice row in two ways: the id is included, and an empty line list is still
// written as JSON text and not as null.
Json PurchaseReturnInvoicesModel::toJson() const {
    return Json{{"id", id},
                {"return_code", returnCode},
                {"code", code},
                {"order_remote_id", orderRemoteId},
                {"original_invoice_number", originalInvoiceNumber},
                {"created_at", toIsoString(createdAt)},
                {"return_items", dumpJsonText(writeList(returnItems))},
                {"total_return_amount", totalReturnAmount},
                {"reason", reason},
                {"notes", notes},
                {"creator_employee_id", optionalJson(creatorEmployeeId)},
                {"branch_id", optionalJson(branchId)},
                {"session_id", optionalJson(sessionId)},
                {"remote_id", optionalJson(remoteId)}};
}

// Only code is considered; returnCode plays no part in the number sent. With no code, id 12 and a
// date in 2025 give "CN-2025-012".
QString PurchaseReturnInvoicesModel::creditNoteNumber() const {
    return code.isEmpty() ? fallbackDocumentCode(QStringLiteral("CN-"), createdAt, id) : code;
}

Json PurchaseReturnInvoicesModel::toUploadJson() const {
    Json lines = Json::array();
    for (const auto& line : returnItems)
        if (line.quantity > Num(0))
            lines.push_back(Json{{"local_id", line.localId}, {"quantity_returned", line.quantity}});
    return Json{{"supplier_invoice_id", orderRemoteId},
                {"credit_note_number", creditNoteNumber()},
                {"return_date", toUploadDate(createdAt)},
                {"reason", reason},
                {"notes", notes},
                {"items", std::move(lines)}};
}
