/*
 * Converts a table's order between the model, its database row and the JSON sent over the LAN. The
 * row stores the lines as text, while the JSON form holds them as a list. fromDb expects integer
 * ids and both dates, whereas fromJson also takes ids with a fraction, lines in either form and
 * missing dates. toDbJson starts from toJson, so a field added there reaches the row too.
 */
#include "app/models/table_order_model.h"

#include <stdexcept>

#include "app/models/document_fields.h"
#include "app/models/json_fields.h"
#include "helper/clock.h"
#include "helper/dates.h"
#include "helper/parse.h"

namespace {

QList<CashierCartItem> readItems(const Json& list) {
    return readList<CashierCartItem>(list,
                                     [](const Json& m) { return CashierCartItem::fromJson(m); });
}

TableOrderStatus readStatus(const Json& map) {
    return TableOrderStatus::fromValue(Field::textOr(map, "status", {}));
}

// A LAN number cut to its integer part.
qint64 wholeNumber(const Json& map, const char* key) { return Field::number(map, key).toInt(); }

// A text is decoded first; anything that is not a list gives no lines.
QList<CashierCartItem> lanItems(const Json& map) {
    Json value = Parse::member(map, "items");
    if (value.is_string()) {
        const QString text = QString::fromStdString(value.get<std::string>());
        // Empty text becomes null without reaching the parser, and the list test below then gives
        // no lines.
        value = text.isEmpty() ? Json() : parseJsonField(text);
    }
    if (!value.is_array()) return {};
    return readItems(DocField::objects("items", value));
}

// The clock is asked on each call, so when both dates are missing, createdAt and updatedAt may
// differ slightly.
QDateTime lanDate(const Json& map, const char* key) {
    return DocField::optDateTime(map, key).value_or(Clock::now());
}

}  // namespace

TableOrderModel TableOrderModel::fromDb(const Json& row) {
    TableOrderModel o;
    o.items = readItems(DocField::objectListText(row, "items"));
    o.id = Field::integer(row, "id");
    o.tableId = Field::integer(row, "table_id");
    o.sessionId = Field::integer(row, "session_id");
    o.branchId = Field::integer(row, "branch_id");
    o.waiterEmployeeId = Field::integer(row, "waiter_employee_id");
    o.status = readStatus(row);
    o.total = Field::numberOr(row, "total", Num(0));
    o.createdAt = DocField::dateTime(row, "created_at");
    o.updatedAt = DocField::dateTime(row, "updated_at");
    return o;
}

Json TableOrderModel::itemsJson() const { return writeList(items); }

// An id of 0 or less is dropped so that an insert does not store it; an id of 7 stays in the row.
// The list from toJson is then replaced with text, the form fromDb reads.
Json TableOrderModel::toDbJson() const {
    Json row = toJson();
    if (id <= 0) row.erase("id");
    row["items"] = dumpJsonText(itemsJson());
    return row;
}

TableOrderModel TableOrderModel::fromJson(const Json& map) {
    TableOrderModel o;
    o.items = lanItems(map);
    // An order may arrive without an id and then keeps the model's default; the four numbers below
    // have no such fallback.
    if (auto id = Field::optNumber(map, "id")) o.id = id->toInt();
    o.tableId = wholeNumber(map, "table_id");
    o.sessionId = wholeNumber(map, "session_id");
    o.branchId = wholeNumber(map, "branch_id");
    o.waiterEmployeeId = wholeNumber(map, "waiter_employee_id");
    o.status = readStatus(map);
    o.total = Field::numberOr(map, "total", Num(0));
    o.createdAt = lanDate(map, "created_at");
    o.updatedAt = lanDate(map, "updated_at");
    return o;
}

Json TableOrderModel::toJson() const {
    return Json{{"id", id},
                {"table_id", tableId},
                {"session_id", sessionId},
                {"branch_id", branchId},
                {"waiter_employee_id", waiterEmployeeId},
                {"items", itemsJson()},
                {"status", status.value()},
                {"total", total},
                {"created_at", toIsoString(createdAt)},
                {"updated_at", toIsoString(updatedAt)}};
}

// A line whose cents() throws a logic_error counts as zero instead of failing the whole sum: lines
// worth 10, a throwing one and 5 give 15. Exceptions of other kinds still reach the caller.
double TableOrderModel::linesTotal(const QList<CashierCartItem>& items) {
    return LineCents::sum(items, [](const CashierCartItem& item) {
        try {
            return item.cents();
        } catch (const std::logic_error&) {
            return LineCents{};
        }
    }).total;
}

// New items do not update total or updatedAt, so a caller changing the lines passes those as well,
// with the total taken from linesTotal, for example. The table, session, branch and creation date
// are carried over unchanged.
TableOrderModel TableOrderModel::copyWith(const Changes& c) const {
    TableOrderModel o = *this;
    if (c.id) o.id = *c.id;
    if (c.items) o.items = *c.items;
    if (c.status) o.status = *c.status;
    if (c.total) o.total = *c.total;
    if (c.updatedAt) o.updatedAt = *c.updatedAt;
    if (c.waiterEmployeeId) o.waiterEmployeeId = *c.waiterEmployeeId;
    return o;
}
