/*
 * Carries a stock transfer and its item lines between database rows, models and upload bodies. For
 * each class toJson gives the row form with ids and upload flags, while toUploadJson leaves out
 * the record's own id and its flag. The two upload bodies do not refer to each other: the
 * transfer's holds no lines, and an item's does not name its transfer, so the caller has to keep
 * them together.
 */
#include "app/models/stock_transfer_model.h"

#include "app/models/document_fields.h"
#include "app/models/inventory_session_model.h"
#include "app/models/json_fields.h"
#include "helper/dates.h"

StockTransferModel StockTransferModel::fromDb(const Json& row) {
    StockTransferModel t;
    t.id = Field::integer(row, "id");
    t.employee = EmployeeModel::fromJson(Field::object(row, "employees"));
    t.fromBranch = BranchModel::fromJson(Field::object(row, "from_branches"));
    t.toBranch = BranchModel::fromJson(Field::object(row, "to_branches"));
    t.transferDate = DocField::dateTime(row, "transfer_date");
    // A row without a status is taken as a draft, so isDraft() holds for it.
    t.status = Field::textOr(row, "status", QStringLiteral("draft"));
    t.code = Field::textOr(row, "code", {});
    t.notes = Field::optText(row, "notes");
    t.remoteId = Field::optInteger(row, "remote_id");
    t.isSubmittedUploaded = DocField::isOne(row, "is_submitted_uploaded");
    return t;
}

Json StockTransferModel::toJson() const {
    return Json{{"id", id},
                {"employee_id", employee.id},
                {"from_branch_id", fromBranch.id},
                {"to_branch_id", toBranch.id},
                {"transfer_date", toIsoString(transferDate)},
                {"status", status},
                {"code", code},
                {"notes", optionalJson(notes)},
                {"remote_id", optionalJson(remoteId)},
                {"is_submitted_uploaded", isSubmittedUploaded ? 1 : 0}};
}

QString StockTransferModel::displayCode() const { return codeOrId(code, id); }

// The match is exact: "submitted" and a differently cased "Draft" both count as not a draft.
bool StockTransferModel::isDraft() const { return status == QLatin1String("draft"); }

// The date goes through toUploadDate here, not through the ISO form that the row uses. The status
// is not sent.
Json StockTransferModel::toUploadJson() const {
    Json body{{"code", code},
              {"from_branch_id", fromBranch.id},
              {"to_branch_id", toBranch.id},
              {"employee_id", employee.id},
              {"transfer_date", toUploadDate(transferDate)}};
    // Absent notes and empty notes are treated alike, so the body never carries an empty "notes".
    if (notes && !notes->isEmpty()) body["notes"] = *notes;
    return body;
}

StockTransferItemModel StockTransferItemModel::fromDb(const Json& row) {
    StockTransferItemModel item;
    item.id = Field::integer(row, "id");
    item.stockTransferId = Field::integer(row, "stock_transfer_id");
    item.productVariableId = Field::integer(row, "product_variable_id");
    item.quantity = Field::numberOr(row, "quantity", Num(0));
    item.isUploaded = DocField::isOne(row, "is_uploaded");
    // The id is read from its own column above, so productVariableId does not depend on a variable
    // being attached.
    item.productVariable = attachedVariable(row);
    return item;
}

Json StockTransferItemModel::toJson() const {
    return Json{{"id", id},
                {"stock_transfer_id", stockTransferId},
                {"product_variable_id", productVariableId},
                {"quantity", quantity},
                {"is_uploaded", isUploaded ? 1 : 0}};
}

// productVariableId is not adjusted. Attaching a variable with id 9 to an item that holds 7 leaves
// 7 in both JSON forms, so the caller must pass the matching variable.
StockTransferItemModel StockTransferItemModel::copyWith(
    const std::optional<ProductVariableModel>& variable) const {
    StockTransferItemModel item = *this;
    if (variable) item.productVariable = variable;
    return item;
}

Json StockTransferItemModel::toUploadJson() const {
    return Json{{"product_variable_id", productVariableId}, {"quantity", quantity}};
}
