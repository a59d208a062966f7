/*
 * Maps sales invoices and sales returns between database rows, models and upload bodies, with
 * nested objects and lists stored as JSON text inside a row. The invoice total is never stored: it
 * is summed from the lines whenever it is needed, and the agreement check, the amount left to pay
 * and the upload all use that sum. A return, by contrast, carries its total and tax as stored
 * amounts.
 */
#include "app/models/sales_invoice_model.h"

#include "app/models/document_fields.h"
#include "app/models/figure_rules.h"
#include "app/models/json_fields.h"
#include "helper/dates.h"
#include "helper/parse.h"
#include "helper/text_forms.h"

namespace {

QList<SalesItemDto> readSalesLines(const Json& list) {
    return readList<SalesItemDto>(list, [](const Json& m) { return SalesItemDto::fromJson(m); });
}

}  // namespace

// Stricter than the purchase invoice reader: only code and countOfReturns have a fallback value
// here, and only customer and remoteId are read as optional. A new column that older rows lack
// needs one of those two kinds of reader.
SalesInvoiceModel SalesInvoiceModel::fromJson(const Json& row) {
    SalesInvoiceModel s;
    s.id = Field::integer(row, "id");
    s.employeeId = Field::integer(row, "employeeId");
    s.branchId = Field::integer(row, "branchId");
    s.invoiceId = Field::integer(row, "invoiceId");
    s.invoiceNumber = Field::text(row, "invoiceNumber");
    s.code = Field::textOr(row, "code", {});
    s.invoiceType = InvoiceType::fromString(Field::textForm(row, "invoiceType"));
    if (auto customer = DocField::optObjectText(row, "customer"))
        s.customer = ClientModel::fromJson(*customer);
    s.branch = BranchModel::fromJson(DocField::objectText(row, "branch"));
    s.creationDate = DocField::dateTime(row, "creationDate");
    s.dueDate = DocField::dateTime(row, "dueDate");
    s.items = readSalesLines(DocField::objectListText(row, "items"));
    s.paymentMethod = PaymentMethodModel::fromJson(DocField::objectText(row, "paymentMethod"));
    s.paidAmount = Field::number(row, "paidAmount");
    s.customerAmountDue = Field::number(row, "customerAmountDue");
    s.invoiceNotes = Field::text(row, "invoiceNotes");
    s.remoteId = Field::optInteger(row, "remoteId");
    s.countOfReturns = Field::integerOr(row, "countOfReturns", 0);
    return s;
}

Json SalesInvoiceModel::toJson() const {
    Json row;
    // An id of -1 is left out of the row. Since fromJson reads "id" without a fallback, such a row
    // needs an id before it can be read back.
    if (id != -1) row["id"] = id;
    row["employeeId"] = employeeId;
    row["branchId"] = branchId;
    row["invoiceId"] = invoiceId;
    row["invoiceNumber"] = invoiceNumber;
    row["code"] = code;
    row["invoiceType"] = invoiceType.toString();
    row["customer"] = jsonTextOrNull(customer);
    row["branch"] = branch.toJsonString();
    row["creationDate"] = toIsoString(creationDate);
    row["dueDate"] = toIsoString(dueDate);
    row["items"] = dumpJsonText(writeList(items));
    row["paymentMethod"] = paymentMethod.toJsonString();
    row["paidAmount"] = paidAmount;
    row["customerAmountDue"] = customerAmountDue;
    row["invoiceNotes"] = invoiceNotes;
    row["remoteId"] = optionalJson(remoteId);
    row["countOfReturns"] = countOfReturns;
    return row;
}

// Adds up the cents of each line, so the invoice total is the sum of line figures and not a
// separate calculation on the whole.
LineCents SalesInvoiceModel::figures() const {
    return LineCents::sum(items, [](const SalesItemDto& line) { return line.cents(); });
}

Num SalesInvoiceModel::getTotal() const {
    // No lines: the integer 0 the upload always sent.
    return items.isEmpty() ? Num(0) : Num(figures().total);
}

// The total comes from the lines, so it needs no comparison with them and no conversion to cents,
// unlike paid and due. Lines summing to 230 with 100 paid and 130 due agree; 240 paid fails the
// first comparison, whatever the due amount is.
bool SalesInvoiceModel::figuresAgree() const {
    if (!figure_rules::linesFit(items, [](const SalesItemDto& line) { return line.cents(); }))
        return false;
    const double total = getTotal().toDouble();
    const double paid = paidAmount.toDouble();
    const double due = customerAmountDue.toDouble();
    if (!figure_rules::fits(paid) || !figure_rules::fits(due) || total < 0) return false;
    return toCents(paid) <= total && centsLeftToPay(total, paid) == toCents(due);
}

// Worked out from the lines and the paid amount; the stored customerAmountDue is not used and can
// differ until figuresAgree holds.
double SalesInvoiceModel::amountLeftToPay() const {
    return centsLeftToPay(getTotal().toDouble(), paidAmount.toDouble());
}

// Without a stored code, id 7 and a creation date in 2025 give "SAL-2025-007". The upload sends
// this same result.
QString SalesInvoiceModel::invoiceCode() const {
    return code.isEmpty() ? fallbackDocumentCode(QStringLiteral("SAL-"), creationDate, id) : code;
}

// Numbers follow the position, starting at 1, and replace earlier ones. Calling it again after
// lines were moved or removed changes which line a number stands for.
void SalesInvoiceModel::assignItemLocalIds() {
    for (qsizetype i = 0; i < items.size(); ++i) items[i].localId = i + 1;
}

Json SalesInvoiceModel::toUploadJson() const {
    Json lines = Json::array();
    for (qsizetype i = 0; i < items.size(); ++i) {
        const SalesItemDto& line = items[i];
        const PriceDetailsModel unit = line.unitPriceDetails();
        // Lines without a local id are sent under their position, so two lines with id 0 go out as
        // 1 and 2. The model itself is not changed. The line's "total_price" comes from
        // unitPriceDetails, while the body's is the invoice total.
        lines.push_back(Json{{"local_id", line.localId >= 1 ? line.localId : i + 1},
                             {"product_variable_id", line.variable.id},
                             {"quantity", line.quantity},
                             {"unit_price", line.sellingPrice},
                             {"price_with_out_tax", unit.priceWithOutTax},
                             {"price_tax", unit.priceTax},
                             {"price_tobacco_tax", unit.priceTobaccoTax},
                             {"total_price", unit.totalPrice}});
    }
    Json body{{"local_id", id}, {"code", invoiceCode()}};
    // Without a customer the key is absent, not null.
    if (customer) body["client_id"] = customer->id;
    body["branch_id"] = branchId;
    body["sales_invoice_number"] = invoiceNumber;
    body["invoice_date"] = toUploadDate(creationDate);
    body["due_date"] = toUploadDate(dueDate);
    body["total_price"] = getTotal();
    body["paid_amount"] = paidAmount;
    body["notes"] = invoiceNotes;
    body["items"] = std::move(lines);
    body["services"] = Json::array();
    return body;
}

// Amounts and codes have fallbacks, but "created_at" has none, whereas a purchase return takes the
// current time. The invoice, employee, branch, session and remote ids stay empty when the row
// lacks them.
SalesReturnInvoicesModel SalesReturnInvoicesModel::fromJson(const Json& row) {
    SalesReturnInvoicesModel r;
    r.returnItems = readSalesLines(DocField::optObjectListText(row, "return_items"));
    r.id = Field::integerOr(row, "id", 0);
    r.returnCode = Field::textOr(row, "return_code", {});
    r.code = Field::textOr(row, "code", {});
    r.originalInvoiceNumber = Field::textOr(row, "original_invoice_number", {});
    r.invoiceId = Field::optInteger(row, "invoice_id");
    r.createdAt = DocField::dateTime(row, "created_at");
    r.totalReturnAmount = Field::numberOr(row, "total_return_amount", Num(0));
    r.totalTaxAmount = Field::numberOr(row, "total_tax_amount", Num(0));
    r.creatorEmployeeId = Field::optInteger(row, "creator_employee_id");
    r.branchId = Field::optInteger(row, "branch_id");
    r.sessionId = Field::optInteger(row, "session_id");
    r.remoteId = Field::optInteger(row, "remote_id");
    return r;
}

// The id is written whatever its value, unlike the invoice row, which omits -1. Empty optional ids
// are passed through optionalJson, so their keys stay in the row.
Json SalesReturnInvoicesModel::toJson() const {
    return Json{{"id", id},
                {"return_code", returnCode},
                {"code", code},
                {"invoice_id", optionalJson(invoiceId)},
                {"original_invoice_number", originalInvoiceNumber},
                {"created_at", toIsoString(createdAt)},
                {"return_items", dumpJsonText(writeList(returnItems))},
                {"total_return_amount", totalReturnAmount},
                {"total_tax_amount", totalTaxAmount},
                {"creator_employee_id", optionalJson(creatorEmployeeId)},
                {"branch_id", optionalJson(branchId)},
                {"session_id", optionalJson(sessionId)},
                {"remote_id", optionalJson(remoteId)}};
}

// Tries code first, then lets codeOrId choose between returnCode and the id.
QString SalesReturnInvoicesModel::displayCode() const {
    if (!code.isEmpty()) return code;
    return codeOrId(returnCode, id);
}

// The stored return amount already includes tax, so nothing is added.
Num SalesReturnInvoicesModel::totalAmountWithTax() const { return totalReturnAmount; }

// With 115 returned, of which 15 is tax, this gives 100.
Num SalesReturnInvoicesModel::totalWithoutTax() const {
    return totalReturnAmount - totalTaxAmount;
}
