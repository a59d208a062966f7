#include "fake_cloud/fake_tenant.h"

#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <algorithm>

namespace fake_cloud {

namespace {
Json named(qint64 id, const char* ar, const char* en) {
    return Json{{"id", id}, {"name_ar", ar}, {"name_en", en}};
}
}  // namespace

FakeTenant FakeTenant::demo(const QByteArray& digestKey) {
    FakeTenant tenant;
    tenant.digestKey = digestKey;
    tenant.employees = {
        {1, QStringLiteral("cashier"), QStringLiteral("cashier@demo.test"), QStringLiteral("1234"),
         1, QStringLiteral("cashier")},
        {2, QStringLiteral("waiter"), QStringLiteral("waiter@demo.test"), QStringLiteral("1234"), 2,
         QStringLiteral("waiter")},
    };
    tenant.productLists = Json{
        {"categories", Json::array({named(1, "مشروبات", "Drinks"), named(2, "حلويات", "Sweets")})},
        {"brands", Json::array({named(1, "توفان", "Tovan")})},
        {"unit_measures", Json::array({named(1, "حبة", "Piece")})},
    };
    tenant.priceTypes = Json::array({
        Json{{"id", 1}, {"name_ar", "سعر التجزئة"}, {"name_en", "Retail"}, {"is_default", 1}},
        Json{{"id", 2}, {"name_ar", "سعر الجملة"}, {"name_en", "Wholesale"}, {"is_default", 0}},
    });
    tenant.productDefaults = Json{
        {"enable_product_tax", true}, {"enable_tobacco_tax", false}, {"bundle_units_count", 1}};
    const QString now = tenant.serverDateTime();
    tenant.masterTables["branches"] = {
        Json{{"id", 1}, {"name", "الفرع الرئيسي"}, {"is_active", 1}, {"updated_at", now}},
        Json{{"id", 2}, {"name", "فرع المطار"}, {"is_active", 1}, {"updated_at", now}},
    };
    tenant.products[1] = Json{
        {"id", 1},
        {"name_ar", "قهوة"},
        {"name_en", "Coffee"},
        {"sku", "SKU-1"},
        {"barcode", "100000001"},
        {"category", named(1, "مشروبات", "Drinks")},
        {"unit_measure", named(1, "حبة", "Piece")},
        {"brand", named(1, "توفان", "Tovan")},
        {"variables",
         Json::array(
             {Json{{"branch_id", 1},
                   {"branch", Json{{"id", 1}, {"name", "الفرع الرئيسي"}}},
                   {"name_ar", "قهوة"},
                   {"name_en", "Coffee"},
                   {"stock_quantity", 50},
                   {"purchase_price", 5},
                   {"min_sale_price", 8},
                   {"expiry_date", nullptr},
                   {"prices", Json::array({Json{{"tenant_price_type_id", 1}, {"price", 10}}})}}})},
    };
    return tenant;
}

QString FakeTenant::digest(const QString& password) const {
    return QString::fromLatin1(
        QMessageAuthenticationCode::hash(password.toUtf8(), digestKey, QCryptographicHash::Sha256)
            .toHex());
}

FakeDevice* FakeTenant::deviceByGuid(const QString& guid) {
    for (auto& device : devices) {
        if (device.guid == guid) return &device;
    }
    return nullptr;
}

const FakeDevice* FakeTenant::connectedDeviceByToken(const QString& token) const {
    for (const auto& device : devices) {
        if (device.status == QLatin1String("connected") && !device.token.isEmpty() &&
            device.token == token) {
            return &device;
        }
    }
    return nullptr;
}

QString FakeTenant::serverDateTime() const {
    return clock().toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz000")) +
           QLatin1Char('Z');
}

Json FakeTenant::deviceState(const FakeDevice& device) const {
    Json state{{"status", device.status}, {"subdomain", subdomain}, {"device_id", device.id}};
    if (device.status == QLatin1String("connected")) state["token"] = device.token;
    state["server_date_time"] = serverDateTime();
    return state;
}

void FakeTenant::connect(FakeDevice& device) {
    device.status = QStringLiteral("connected");
    QByteArray bytes(24, Qt::Uninitialized);
    for (auto& b : bytes) b = char(QRandomGenerator::system()->bounded(256));
    device.token = QString::fromLatin1(bytes.toHex());
}

void FakeTenant::seedProducts(int n) {
    auto& products = masterTables["products"];
    auto& variables = masterTables["product_variables"];
    qint64 nextProduct = 1;
    for (const Json& row : products) nextProduct = std::max(nextProduct, row.value("id", 0LL) + 1);
    qint64 nextVariable = 1;
    for (const Json& row : variables) {
        nextVariable = std::max(nextVariable, row.value("id", 0LL) + 1);
    }
    const QString now = serverDateTime();
    for (int i = 0; i < n; ++i) {
        const qint64 id = nextProduct++;
        const double base = 5.0 + double(id % 40) * 1.25;
        products.push_back(
            Json{{"id", id},
                 {"name_ar", QStringLiteral("منتج %1").arg(id)},
                 {"name_en", QStringLiteral("Product %1").arg(id)},
                 {"sku", QStringLiteral("SKU-%1").arg(id, 6, 10, QLatin1Char('0'))},
                 {"barcode", QStringLiteral("62%1").arg(id, 10, 10, QLatin1Char('0'))},
                 {"is_multivariate", 0},
                 {"type", "product"},
                 {"category_id", 1},
                 {"unit_measure_id", 1},
                 {"brand_id", 1},
                 {"is_taxable", 1},
                 {"tax", 15},
                 {"updated_at", now}});
        const Json prices = Json::array(
            {Json{{"tenant_price_type_id", 1},
                  {"price_type", Json{{"id", 1}, {"key", "retail"}, {"is_default", true}}},
                  {"price_with_out_any_tax", base}},
             Json{{"tenant_price_type_id", 2},
                  {"price_type", Json{{"id", 2}, {"key", "wholesale"}, {"is_default", false}}},
                  {"price_with_out_any_tax", base * 0.9}}});
        variables.push_back(
            Json{{"id", nextVariable++},
                 {"product_id", id},
                 {"branch_id", 1},
                 {"name_ar", QStringLiteral("منتج %1").arg(id)},
                 {"name_en", QStringLiteral("Product %1").arg(id)},
                 {"stock_quantity", 100},
                 {"purchase_price", base * 0.6},
                 {"min_sale_price", base * 0.8},
                 {"is_taxable", 1},
                 {"tax", 15},
                 {"min_price_details", Json{{"price_with_out_any_tax", base * 0.8}}},
                 {"price_details", prices},
                 {"updated_at", now}});
    }
}

}  // namespace fake_cloud
