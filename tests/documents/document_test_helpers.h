#pragma once

#include <QDateTime>

#include "helper/json.h"
#include "models/model_test_helpers.h"

namespace test {

// A local wall-clock time (the tests run with a fixed time zone).
inline QDateTime local(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::LocalTime);
}

// A copy of the map with one key replaced, or removed when value is absent.
inline Json with(Json map, const char* key, const Json& value) {
    map[key] = value;
    return map;
}

inline Json without(Json map, const char* key) {
    map.erase(key);
    return map;
}

}  // namespace test

namespace test {

// A product and a variable whose "retail" price is `base` without any tax
// (or 100 / 15 tax / 115 when taxed), so line totals are plain to read.
inline Json productMap(bool multivariate = false) {
    Json p = Json::parse(
        R"({"id":12,"name_ar":"منتج","name_en":"Prod","sku":"SKU1","barcode":" 6281 ","is_multivariate":false})");
    p["is_multivariate"] = multivariate;
    return p;
}

inline Json variableMap(double base = 100, bool taxed = false) {
    Json v = Json::parse(
        R"({"id":40,"product_id":12,"branch_id":1,"name_ar":"متغير","name_en":"Var","is_taxable":false,"tax":15,
            "price_details":[{"tenant_price_type_id":1,"price_type":{"id":1,"key":"retail","is_default":true},"price_with_out_any_tax":0}],
            "min_price_details":{"price_with_out_any_tax":1}})");
    v["is_taxable"] = taxed;
    v["price_details"][0]["price_with_out_any_tax"] = base;
    return v;
}

// A cart line of `quantity` units priced under "retail".
inline Json cartLineMap(qint64 quantity, double base = 100) {
    Json line{{"productId", 12}, {"quantity", quantity}, {"varId", 40}};
    line["product"] = productMap();
    line["variable"] = variableMap(base);
    line["localId"] = 1;
    line["price_type_key"] = "retail";
    return line;
}

}  // namespace test
