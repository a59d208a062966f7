#include "app/models/cashier_cart_model.h"

#include <algorithm>
#include <stdexcept>

#include "app/models/json_fields.h"
#include "app/models/local_setting_model.h"
#include "helper/dates.h"
#include "helper/model_error.h"
#include "helper/parse.h"

CashierCartItem CashierCartItem::fromJson(const Json& map) {
    CashierCartItem item;
    item.localId = Field::integerOr(map, "localId", 0);
    item.productId = Field::integer(map, "productId");
    item.varId = Field::integer(map, "varId");
    item.quantity = Field::integer(map, "quantity");
    item.product = ProductModel::fromJson(Field::object(map, "product"));
    item.variable = ProductVariableModel::fromJson(Field::object(map, "variable"));
    item.price_type_key = Field::optText(map, "price_type_key");
    return item;
}

Json CashierCartItem::toJson() const {
    Json map{{"productId", productId},      {"quantity", quantity},          {"varId", varId},
             {"product", product.toJson()}, {"variable", variable.toJson()}, {"localId", localId}};
    if (price_type_key) map["price_type_key"] = *price_type_key;
    return map;
}

CashierCartItem CashierCartItem::copyWith(qint64 newQuantity) const {
    CashierCartItem out = *this;
    out.quantity = newQuantity;
    return out;
}

PriceDetailsModel CashierCartItem::price() const {
    if (!price_type_key) throw std::logic_error("cart line has no price-type key");
    return variable.priceByKey(*price_type_key);
}

double CashierCartItem::total() const {
    return quantity * price().total_price;
}
double CashierCartItem::tax() const {
    return quantity * price().price_tax;
}
double CashierCartItem::tobaccoTax() const {
    return quantity * price().price_tobacco_tax;
}
double CashierCartItem::totalWithoutTax() const {
    return quantity * price().price_with_out_tax;
}

QString CashierCartItem::name(AppLocale locale) const {
    if (!product.isMultivariate) return product.name(locale);
    return product.name(locale) + QStringLiteral(" - ") + variable.name(locale);
}

QString CashierCartItem::name() const {
    return name(currentAppLocale());
}

namespace {

template <typename Record>
std::optional<Record> nestedRecord(const Json& map, const char* key) {
    if (Parse::member(map, key).is_null()) return std::nullopt;
    return Record::fromJsonString(Field::text(map, key));
}

template <typename Record>
Json nestedText(const std::optional<Record>& record) {
    return record ? Json(record->toJsonString()) : Json();
}

template <typename Getter>
double sumOver(const QList<CashierCartItem>& items, Getter getter) {
    double sum = 0;
    for (const auto& item : items) sum += (item.*getter)();
    return sum;
}

}  // namespace

CashierCartModel CashierCartModel::fromJson(const Json& map, const LocalSettingModel& settings) {
    CashierCartModel cart;
    auto openAt = parseIsoDateTime(Field::text(map, "open_at"));
    if (!openAt) throw ModelTypeError("\"open_at\": not a date and time");
    cart.open_at = *openAt;
    const Json lines = parseJson(Field::text(map, "items"));
    if (!lines.is_array()) throw ModelTypeError("\"items\": expected a list");
    for (const Json& line : lines) {
        if (!line.is_object()) throw ModelTypeError("\"items\": expected maps");
        cart.items.append(CashierCartItem::fromJson(line));
    }
    cart.client = nestedRecord<ClientModel>(map, "client");
    cart.employee = nestedRecord<EmployeeModel>(map, "employee");
    cart.order_type = nestedRecord<OrderTypeModel>(map, "order_type");
    cart.discount_type = Field::text(map, "discount_type") == QLatin1String("percentage")
                             ? DiscountType::percentage
                             : DiscountType::amount;
    cart.discount_value = Field::numberOr(map, "discount_value", 0);
    cart.selected_price_type_key = Field::optText(map, "selected_price_type_key");
    cart.table_id = Field::optInteger(map, "table_id");
    cart._syncItemsPriceTypeKeys(settings);
    return cart;
}

Json CashierCartModel::toJson() const {
    Json map{{"open_at", toIsoString(open_at)}};
    if (created_at) map["created_at"] = toIsoString(*created_at);
    Json lines = Json::array();
    for (const auto& item : items) lines.push_back(item.toJson());
    map["items"] = dumpJson(lines);
    map["client"] = nestedText(client);
    map["employee"] = nestedText(employee);
    map["order_type"] = nestedText(order_type);
    map["discount_type"] = discount_type.toString();
    map["discount_value"] = discount_value;
    if (selected_price_type_key) map["selected_price_type_key"] = *selected_price_type_key;
    if (table_id) map["table_id"] = *table_id;
    return map;
}

double CashierCartModel::getTotal() const {
    return sumOver(items, &CashierCartItem::total);
}
double CashierCartModel::getTax() const {
    return sumOver(items, &CashierCartItem::tax);
}
double CashierCartModel::getTobaccoTax() const {
    return sumOver(items, &CashierCartItem::tobaccoTax);
}
double CashierCartModel::getTotalWithoutTax() const {
    return sumOver(items, &CashierCartItem::totalWithoutTax);
}

qint64 CashierCartModel::totalItemsCount() const {
    qint64 count = 0;
    for (const auto& item : items) count += item.quantity;
    return count;
}

double CashierCartModel::discountAmount() const {
    const double value = discount_value.toDouble();
    if (value == 0) return 0;
    const double total = getTotal();
    if (discount_type == DiscountType::percentage) return total * (value / 100);
    return std::max(0.0, std::min(value, total));
}

double CashierCartModel::totalAfterDiscount() const {
    const double total = getTotal();
    return std::max(0.0, std::min(total - discountAmount(), total));
}

bool CashierCartModel::canMakeDiscount(const Num& value) const {
    const double v = value.toDouble();
    if (v <= 0) return false;
    return discount_type == DiscountType::percentage ? v <= 100 : v <= getTotal();
}

QString CashierCartModel::effectivePriceTypeKey(const LocalSettingModel& settings) const {
    if (settings.priceMode == PriceMode::variable && selected_price_type_key)
        return *selected_price_type_key;
    return settings.selectedPriceTypeKey.value_or(kDefaultPriceKey);
}

void CashierCartModel::assignItemLocalIds() {
    qint64 next = 1;
    for (auto& item : items) item.localId = next++;
}

void CashierCartModel::_syncItemsPriceTypeKeys(const LocalSettingModel& settings) {
    if (selected_price_type_key) {
        for (auto& item : items) item.price_type_key = selected_price_type_key;
        return;
    }
    const QString key = effectivePriceTypeKey(settings);
    for (auto& item : items)
        if (!item.price_type_key) item.price_type_key = key;
}
