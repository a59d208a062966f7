/*
 * Prices an open cart and carries it into and out of JSON. A line's money is its quantity times
 * the unit price found under its price-type key; the cart sums its lines, and the discount, the
 * charged amount and the tax split are worked out from those sums on demand, with nothing cached.
 * Lines therefore need a key before a price is asked for, and reading a cart ends by filling in
 * missing keys. The discount and charge rules also exist as static functions over bare numbers,
 * for callers that have just a total.
 */
#include "app/models/cashier_cart_model.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "app/models/json_fields.h"
#include "app/models/local_setting_model.h"
#include "helper/dates.h"
#include "helper/model_error.h"
#include "helper/parse.h"
#include "helper/text_forms.h"

CashierCartItem CashierCartItem::fromJson(const Json& map) {
    CashierCartItem item;
    item.localId = Field::integerOr(map, "localId", 0);
    item.productId = Field::integer(map, "productId");
    item.varId = Field::integer(map, "varId");
    item.quantity = Field::integer(map, "quantity");
    item.product = ProductModel::fromJson(Field::object(map, "product"));
    item.variable = ProductVariableModel::fromJson(Field::object(map, "variable"));
    item.priceTypeKey = Field::optText(map, "price_type_key");
    return item;
}

Json CashierCartItem::toJson() const {
    Json map{{"productId", productId},      {"quantity", quantity},          {"varId", varId},
             {"product", product.toJson()}, {"variable", variable.toJson()}, {"localId", localId}};
    if (priceTypeKey) map["price_type_key"] = *priceTypeKey;
    return map;
}

CashierCartItem CashierCartItem::copyWith(qint64 newQuantity) const {
    CashierCartItem out = *this;
    out.quantity = newQuantity;
    return out;
}

PriceDetailsModel CashierCartItem::price() const {
    if (!priceTypeKey) throw std::logic_error("cart line has no price-type key");
    return variable.priceByKey(*priceTypeKey);
}

double CashierCartItem::total() const {
    return quantity * price().totalPrice;
}
double CashierCartItem::tax() const {
    return quantity * price().priceTax;
}
double CashierCartItem::tobaccoTax() const {
    return quantity * price().priceTobaccoTax;
}
double CashierCartItem::totalWithoutTax() const {
    return quantity * price().priceWithOutTax;
}

// Each figure is converted on its own from the unrounded product, so the three parts can differ
// from the total by a cent.
LineCents CashierCartItem::cents() const {
    LineCents line;
    line.subtotal = computedCents(totalWithoutTax());
    line.tax = computedCents(tax());
    line.otherTax = computedCents(tobaccoTax());
    line.total = computedCents(total());
    return line;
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
    // A null member means no record; anything else is read as JSON text, the form nestedText
    // writes.
    if (Parse::member(map, key).is_null()) return std::nullopt;
    return Record::fromJsonString(Field::text(map, key));
}

template <typename Record>
Json nestedText(const std::optional<Record>& record) {
    return record ? Json(record->toJsonString()) : Json();
}

// Calls the getter on each line in turn, so one line without a price-type key makes the whole sum
// throw. An empty cart sums to 0.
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
    cart.openAt = *openAt;
    // The lines are a JSON text inside the map, as toJson writes them, so they need a parse of
    // their own before the list and its elements can be checked.
    const Json lines = parseJsonField(Field::text(map, "items"));
    if (!lines.is_array()) throw ModelTypeError("\"items\": expected a list");
    for (const Json& line : lines) {
        if (!line.is_object()) throw ModelTypeError("\"items\": expected maps");
        cart.items.append(CashierCartItem::fromJson(line));
    }
    cart.client = nestedRecord<ClientModel>(map, "client");
    cart.employee = nestedRecord<EmployeeModel>(map, "employee");
    cart.orderType = nestedRecord<OrderTypeModel>(map, "order_type");
    // Text other than "percentage" is taken as an amount, not rejected.
    cart.discountType = Field::text(map, "discount_type") == QLatin1String("percentage")
                            ? DiscountType::percentage
                            : DiscountType::amount;
    cart.discountValue = Field::numberOr(map, "discount_value", 0);
    cart.selectedPriceTypeKey = Field::optText(map, "selected_price_type_key");
    cart.tableId = Field::optInteger(map, "table_id");
    // Must come after the lines and the cart's key are read, since it works on both; without it a
    // line stored without a key would throw when priced.
    cart._syncItemsPriceTypeKeys(settings);
    return cart;
}

Json CashierCartModel::toJson() const {
    Json map{{"open_at", toIsoString(openAt)}};
    if (createdAt) map["created_at"] = toIsoString(*createdAt);
    Json lines = Json::array();
    for (const auto& item : items) lines.push_back(item.toJson());
    map["items"] = dumpJson(lines);
    map["client"] = nestedText(client);
    map["employee"] = nestedText(employee);
    map["order_type"] = nestedText(orderType);
    map["discount_type"] = discountType.toString();
    map["discount_value"] = discountValue;
    if (selectedPriceTypeKey) map["selected_price_type_key"] = *selectedPriceTypeKey;
    if (tableId) map["table_id"] = *tableId;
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
    // Counted as a Num so that quantities read from the carts file cannot
    // overflow; a count past 64 bits stops at the bound.
    Num count;
    for (const auto& item : items) count += Num(item.quantity);
    return count.toInt();
}

namespace {

// The lines' total as the receipt prints it; what a discount is taken from.
// Judged on its decimal value: a sum of line totals carries binary noise
// (11.50 + 14.95 + 3.795 comes out as 30.244999…, which is 30.25).
double printedLinesTotal(double total) {
    // With 0.0 as the first argument, std::max returns 0 for a NaN as well as for a negative sum,
    // so callers get a lower bound they can rely on.
    return std::max(0.0, computedCents(total));
}

}  // namespace

double CashierCartModel::discountAmount() const {
    return discountOn(getTotal(), discountType, discountValue.toDouble());
}

// For lines of 30.25, a 12.5 percent discount is 3.78125 and comes off as 3.78; an amount of 50 is
// held to 30.25, and a negative value gives 0.
double CashierCartModel::discountOn(double total, DiscountType type, double value) {
    // NaN and infinity count as no discount. The clamp below could not catch a NaN, because
    // std::clamp returns it unchanged.
    if (value == 0 || !std::isfinite(value)) return 0;
    const double lines = printedLinesTotal(total);
    // Rounded to the cent before it is taken off, so the receipt's rows
    // (lines − discount = total) add up to what the drawer receives.
    const double discount = computedCents(type == DiscountType::percentage ? lines * (value / 100)
                                                                         : value);
    return std::clamp(discount, 0.0, lines);
}

// Starts from the printed total, the same base discountOn uses, and brings the difference back to
// cents because subtracting two cent values in binary can leave noise: 30.25 less 3.78 is charged
// as 26.47.
double CashierCartModel::chargedOn(double total, DiscountType type, double value) {
    return std::max(0.0, toCents(printedLinesTotal(total) - discountOn(total, type, value)));
}

double CashierCartModel::totalAfterDiscount() const {
    return chargedOn(getTotal(), discountType, discountValue.toDouble());
}

// Lines of 230 holding 30 VAT and 100 tobacco tax, charged at 207, have a share of 0.9: VAT 27,
// tobacco tax 90, and the remaining 90 without tax.
ChargedTaxSplit ChargedTaxSplit::of(double linesTotal, double linesTax, double linesTobaccoTax,
                                    double charged) {
    ChargedTaxSplit split;
    // Nothing charged, or lines whose sums are not amounts at all: every
    // figure is 0 rather than a share of nothing.
    if (!(linesTotal > 0) || !std::isfinite(linesTotal) || !(charged > 0) ||
        !std::isfinite(charged))
        return split;
    split.total = toCents(std::min(charged, linesTotal));
    // A charge above the lines' total is held to that total, so the share never exceeds 1 and the
    // taxes are never scaled up.
    const double share = std::min(charged, linesTotal) / linesTotal;
    const auto part = [&](double lines) {
        if (!(lines > 0) || !std::isfinite(lines)) return 0.0;
        // Without a discount the share is exactly 1 and the sum is kept as is.
        return computedCents(share == 1 ? lines : lines * share);
    };
    // The order decides which part gives way when rounding overshoots: VAT is held to the total,
    // tobacco tax to what VAT leaves, and the without-tax amount takes the rest.
    split.tax = std::min(part(linesTax), split.total);
    split.tobaccoTax = std::min(part(linesTobaccoTax), toCents(split.total - split.tax));
    split.withoutTax = std::max(0.0, toCents(split.total - split.tax - split.tobaccoTax));
    return split;
}

// Passes the lines' total as printed because the charge is taken from that figure; with no
// discount the two match and the share is 1, which the unrounded sum could miss. The tax sums go
// in unrounded.
ChargedTaxSplit CashierCartModel::chargedTaxSplit() const {
    return ChargedTaxSplit::of(printedLinesTotal(getTotal()), getTax(), getTobaccoTax(),
                               totalAfterDiscount());
}

// Judged by the cart's current discount type, so the type must be set first: 100 is accepted as a
// percentage but refused as an amount on lines totalling 80. Zero and negative values are refused.
bool CashierCartModel::canMakeDiscount(const Num& value) const {
    const double v = value.toDouble();
    if (v <= 0) return false;
    return discountType == DiscountType::percentage ? v <= 100 : v <= getTotal();
}

// The cart's own key counts only in variable price mode; otherwise the settings' key applies, and
// the default key when the settings have none.
QString CashierCartModel::effectivePriceTypeKey(const LocalSettingModel& settings) const {
    if (settings.priceMode == PriceMode::variable && selectedPriceTypeKey)
        return *selectedPriceTypeKey;
    return settings.selectedPriceTypeKey.value_or(kDefaultPriceKey);
}

// Starts at 1 because 0 marks a line not yet numbered. Numbers follow list position, so calling
// this again after a removal renumbers the later lines.
void CashierCartModel::assignItemLocalIds() {
    qint64 next = 1;
    for (auto& item : items) item.localId = next++;
}

void CashierCartModel::_syncItemsPriceTypeKeys(const LocalSettingModel& settings) {
    // This branch replaces keys that lines already have and does not look at the price mode.
    if (selectedPriceTypeKey) {
        for (auto& item : items) item.priceTypeKey = selectedPriceTypeKey;
        return;
    }
    // The cart has no key of its own at this point, so this is the settings' key or the default in
    // either price mode.
    const QString key = effectivePriceTypeKey(settings);
    for (auto& item : items)
        if (!item.priceTypeKey) item.priceTypeKey = key;
}
