/*
 * Converts one expense line between JSON and memory and works out its total on request. The stored
 * and the upload form differ only in the expense type: storage keeps the whole type as JSON text,
 * while the upload sends just its id. A line read back from the upload form therefore has a type
 * without names.
 */
#include "app/models/dto/expense_invoice_item_dto.h"

#include "app/models/document_fields.h"
#include "app/models/json_fields.h"
#include "helper/parse.h"
#include "helper/text_forms.h"

ExpenseInvoiceItemDto ExpenseInvoiceItemDto::fromJson(const Json& map) {
    ExpenseInvoiceItemDto line;
    if (auto type = DocField::nestedRecord(map, "expense_type")) {
        line.expenseType = ExpenseTypeModel::fromJson(*type);
    } else {
        // Only the id is known here, so the names stay empty and the type counts as active.
        line.expenseType.id = Parse::toNumOrZero(Parse::member(map, "expense_type_id")).toInt();
        line.expenseType.nameAr = QString();
        line.expenseType.nameEn = QString();
        line.expenseType.isActive = true;
        line.expenseType.sort = 0;
    }
    line.localId = Parse::toNumOrZero(Parse::member(map, "local_id")).toInt();
    line.name = Field::textOr(map, "name", {});
    // A quantity of 2.7 is held as 2, and the total is then based on 2.
    line.quantity = Parse::toNumOrZero(Parse::member(map, "quantity")).toInt();
    line.unitPrice = Parse::toNumOrZero(Parse::member(map, "unit_price")).toDouble();
    return line;
}

Json ExpenseInvoiceItemDto::toJson() const {
    return Json{{"local_id", localId},
                {"name", name},
                {"expense_type", dumpJsonText(expenseType.toJson())},
                {"quantity", quantity},
                {"unit_price", unitPrice}};
}

Json ExpenseInvoiceItemDto::toUploadJson() const {
    return Json{{"local_id", localId},
                {"name", name},
                {"expense_type_id", expenseType.id},
                {"quantity", quantity},
                {"unit_price", unitPrice}};
}

double ExpenseInvoiceItemDto::total() const {
    // Cents are settled on the product and not on the unit price: 3 at 0.335 is judged as 1.005,
    // not as 3 × 0.34.
    return computedCents(static_cast<double>(quantity) * unitPrice);
}
