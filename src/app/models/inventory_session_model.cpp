/*
 * Reads stock-count rows into records, writes them back as rows and builds the smaller JSON for
 * upload. Reading is nested while writing is flat: fromDb needs the employee and branch as maps,
 * but toJson writes only their ids, so its result cannot be passed back to fromDb of the session.
 * The item's product variable is likewise read when the row carries it and never written.
 */
#include "app/models/inventory_session_model.h"

#include "app/models/document_fields.h"
#include "app/models/json_fields.h"
#include "helper/dates.h"
#include "helper/parse.h"

// Null is tested first because Field::object throws on a missing member. A present value that is
// not a map still throws ModelTypeError instead of counting as none.
std::optional<ProductVariableModel> attachedVariable(const Json& row) {
    if (Parse::member(row, "product_variable").is_null()) return std::nullopt;
    return ProductVariableModel::fromJson(Field::object(row, "product_variable"));
}

// The id and both nested maps are required, so a query without the joined employee or branch
// columns throws here. A missing status reads as "open" and a missing code as the empty text.
InventorySessionModel InventorySessionModel::fromDb(const Json& row) {
    InventorySessionModel s;
    s.id = Field::integer(row, "id");
    s.employee = EmployeeModel::fromJson(Field::object(row, "employees"));
    s.branch = BranchModel::fromJson(Field::object(row, "branches"));
    s.startDate = DocField::dateTime(row, "start_date");
    s.endDate = DocField::optDateTime(row, "end_date");
    s.status = Field::textOr(row, "status", QStringLiteral("open"));
    s.code = Field::textOr(row, "code", {});
    s.remoteId = Field::optInteger(row, "remote_id");
    s.isClosedUploaded = DocField::isOne(row, "is_closed_uploaded");
    return s;
}

// An unset end date keeps its key with a null value, so the set of keys is the same for an open
// and an ended session.
Json InventorySessionModel::toJson() const {
    return Json{{"id", id},
                {"employee_id", employee.id},
                {"branch_id", branch.id},
                {"start_date", toIsoString(startDate)},
                {"end_date", endDate ? Json(toIsoString(*endDate)) : Json()},
                {"status", status},
                {"code", code},
                {"remote_id", optionalJson(remoteId)},
                {"is_closed_uploaded", isClosedUploaded ? 1 : 0}};
}

QString InventorySessionModel::displayCode() const { return codeOrId(code, id); }

// Both tests are needed: a row without a status reads as "open", and then the end date alone tells
// that the session has ended.
bool InventorySessionModel::isOpen() const {
    return status == QLatin1String("open") && !endDate.has_value();
}

// Status, end date and remote id stay out, and the start date goes through toUploadDate, not the
// toIsoString used for the row.
Json InventorySessionModel::toUploadJson() const {
    return Json{{"code", code},
                {"branch_id", branch.id},
                {"employee_id", employee.id},
                {"start_date", toUploadDate(startDate)}};
}

// The difference is taken from the row and not worked out again: old 5 and new 8 with no stored
// difference gives 0, not 3.
InventorySessionItemModel InventorySessionItemModel::fromDb(const Json& row) {
    InventorySessionItemModel item;
    item.id = Field::integer(row, "id");
    item.inventorySessionId = Field::integer(row, "inventory_session_id");
    item.productVariableId = Field::integer(row, "product_variable_id");
    item.oldQuantity = Field::numberOr(row, "old_quantity", Num(0));
    item.newQuantity = Field::numberOr(row, "new_quantity", Num(0));
    item.difference = Field::numberOr(row, "difference", Num(0));
    item.isUploaded = DocField::isOne(row, "is_uploaded");
    item.productVariable = attachedVariable(row);
    return item;
}

Json InventorySessionItemModel::toJson() const {
    return Json{{"id", id},
                {"inventory_session_id", inventorySessionId},
                {"product_variable_id", productVariableId},
                {"old_quantity", oldQuantity},
                {"new_quantity", newQuantity},
                {"difference", difference},
                {"is_uploaded", isUploaded ? 1 : 0}};
}

// Only the attached record changes. productVariableId stays as it was, so the caller must pass the
// variable that belongs to this item.
InventorySessionItemModel InventorySessionItemModel::copyWith(
    const std::optional<ProductVariableModel>& variable) const {
    InventorySessionItemModel item = *this;
    if (variable) item.productVariable = variable;
    return item;
}

// Holds no session id, so an item's JSON alone does not tell which count it belongs to.
Json InventorySessionItemModel::toUploadJson() const {
    return Json{{"product_variable_id", productVariableId},
                {"old_quantity", oldQuantity},
                {"new_quantity", newQuantity}};
}
