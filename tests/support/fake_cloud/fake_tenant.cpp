/*
 * Builds the tenant data that the fake cloud serves and keeps it in memory, along with the
 * tenant's devices. `demo` makes a small shop whose rows refer to each other by id, and
 * seedProducts can then enlarge its catalogue. Master rows live in `masterTables`, which the sync
 * routes page through, while `products` separately holds products in the shape of the product
 * form. productForForm joins the two: it prefers the form's copy and otherwise assembles one from
 * the master rows. Devices gain a token through `connect`, and connectedDeviceByToken later finds
 * them by it. Times come from `clock` through serverDateTime, so one clock governs every stamp.
 */
#include "fake_cloud/fake_tenant.h"

#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <algorithm>

#include "helper/parse.h"

namespace fake_cloud {

namespace {
// The shape of a form choice: an id and both names. productForForm builds its relations with the
// same three keys.
Json named(qint64 id, const char* ar, const char* en) {
    return Json{{"id", id}, {"name_ar", ar}, {"name_en", en}};
}
}  // namespace

// Returns a complete tenant by value. The key is only stored here; passwords are hashed with it
// when employee rows are built for a download, so every digest follows the key in force at that
// moment.
FakeTenant FakeTenant::demo(const QByteArray& digestKey) {
    FakeTenant tenant;
    tenant.digestKey = digestKey;
    // Passwords are kept as plain seed text, since `digest` needs them to make the downloaded
    // value. The number after each password is the job id, which must exist in job_employees: 1 is
    // the cashier job and 2 the waiter job. branch_employees refers to the employee ids 1 and 2.
    tenant.employees = {
        {1, QStringLiteral("cashier"), QStringLiteral("cashier@demo.test"), QStringLiteral("1234"),
         1, QStringLiteral("cashier")},
        {2, QStringLiteral("waiter"), QStringLiteral("waiter@demo.test"), QStringLiteral("1234"), 2,
         QStringLiteral("waiter")},
    };
    // The product form's lists hold what the tenant's tables hold (below).
    tenant.productLists = Json{
        {"categories", Json::array({named(1, "مشروبات", "Drinks"), named(2, "حلويات", "Sweets"),
                                    named(3, "مواد غذائية", "Groceries")})},
        {"brands", Json::array({named(1, "توفان", "Tovan"), named(2, "الواحة", "Oasis")})},
        {"unit_measures", Json::array({named(1, "حبة", "Piece"), named(2, "كيلوغرام", "Kilogram")})},
    };
    // Ids, names and the default must agree with the tenant_price_types table, because prices
    // refer to a type by id: 1 is retail and the default, 2 is wholesale.
    tenant.priceTypes = Json::array({
        Json{{"id", 1}, {"name_ar", "سعر التجزئة"}, {"name_en", "Retail"}, {"is_default", 1}},
        Json{{"id", 2}, {"name_ar", "سعر الجملة"}, {"name_en", "Wholesale"}, {"is_default", 0}},
    });
    tenant.productDefaults = Json{
        {"enable_product_tax", true}, {"enable_tobacco_tax", false}, {"bundle_units_count", 1}};
    // Read once so that both branches carry the same time. addDemoMasterData reads the clock again
    // for its own rows.
    const QString now = tenant.serverDateTime();
    // Branches 1 and 2 are named by id in the tables for employees, payment methods, order types,
    // dining tables and product variables. They have a single `name`, not one per language, which
    // is why productForForm copies only that. The settings row states their number, so a third
    // branch means a change there too.
    tenant.masterTables["branches"] = {
        Json{{"id", 1},
             {"name", "الفرع الرئيسي"},
             {"phone", "0110000001"},
             {"address", "الرياض"},
             {"tax_number", "300000000000003"},
             {"commercial_number", "1010000001"},
             {"active", 1},
             {"is_active", 1},
             {"updated_at", now}},
        Json{{"id", 2},
             {"name", "فرع المطار"},
             {"phone", "0110000002"},
             {"address", "مطار الرياض"},
             {"tax_number", "300000000000003"},
             {"commercial_number", "1010000002"},
             {"active", 1},
             {"is_active", 1},
             {"updated_at", now}},
    };
    // Fills the remaining tables. Products and variables are appended with fixed ids, so a second
    // call on the same tenant would repeat them.
    tenant.addDemoMasterData();
    // The form's own copy of product 1, which productForForm returns in preference to the master
    // row. The two are independent: this one covers branch 1 only, with stock 50 and minimum price
    // 8, while the master rows cover both branches with stock 41 and minimum price 7. The retail
    // price, 10, is the same in both.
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

// HMAC-SHA256 of the UTF-8 password under digestKey, as 64 lower-case hex digits. There is no salt
// per employee, so the two demo employees, who share a password, get equal digests.
QString FakeTenant::digest(const QString& password) const {
    return QString::fromLatin1(
        QMessageAuthenticationCode::hash(password.toUtf8(), digestKey, QCryptographicHash::Sha256)
            .toHex());
}

// Finds a device whatever its status. The result points into `devices`, so a change made through
// it, such as `connect`, lands in the tenant itself. Null means that the guid is unknown.
FakeDevice* FakeTenant::deviceByGuid(const QString& guid) {
    for (auto& device : devices) {
        if (device.guid == guid) return &device;
    }
    return nullptr;
}

const FakeDevice* FakeTenant::connectedDeviceByToken(const QString& token) const {
    for (const auto& device : devices) {
        // The status is checked because deviceByGuid and deviceState also deal with devices that
        // are not connected, and a token left on one of those must not match. The empty check
        // keeps a request with an empty token from matching a device that has none.
        if (device.status == QLatin1String("connected") && !device.token.isEmpty() &&
            device.token == token) {
            return &device;
        }
    }
    return nullptr;
}

// UTC with six decimals: the clock gives milliseconds and the pattern adds three literal zeros, so
// 5.678 seconds reads "05.678000". The same text stamps the rows' updated_at and the counters'
// timestamp, which lets changedSince compare the one with the other.
QString FakeTenant::serverDateTime() const {
    return clock().toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz000")) +
           QLatin1Char('Z');
}

Json FakeTenant::deviceState(const FakeDevice& device) const {
    Json state{{"status", device.status}, {"subdomain", subdomain}, {"device_id", device.id}};
    // The token is given only while the device is connected; in any other status the key is
    // absent, not null.
    if (device.status == QLatin1String("connected")) state["token"] = device.token;
    state["server_date_time"] = serverDateTime();
    return state;
}

// Connecting again draws a new token, so the previous one stops matching in
// connectedDeviceByToken.
void FakeTenant::connect(FakeDevice& device) {
    device.status = QStringLiteral("connected");
    // The 24 bytes start uninitialized, and the loop below writes each of them with a value from 0
    // to 255. In hex they make a token of 48 characters.
    QByteArray bytes(24, Qt::Uninitialized);
    for (auto& b : bytes) b = char(QRandomGenerator::system()->bounded(256));
    device.token = QString::fromLatin1(bytes.toHex());
}

// Appends n products with one variable each, continuing the ids already in use, so it can be
// called repeatedly. With n of 0 no rows are added, but both tables exist afterwards, and a page
// request gets an empty list instead of a refusal. Call it before prebuildPages, whose pages do
// not follow later changes.
void FakeTenant::seedProducts(int n) {
    // This local hides the member of the same name: below, `products` means the served rows and
    // `this->products` the form's products.
    auto& products = masterTables["products"];
    auto& variables = masterTables["product_variables"];
    // After the product form's products as well as the served rows.
    qint64 nextProduct = this->products.empty() ? 1 : this->products.rbegin()->first + 1;
    // The highest id is searched for instead of read from the last row, because the rows need not
    // be in id order: the demo list ends with 21 after 22. On the demo tenant the form's products
    // give 2, and the rows then raise it to 23.
    for (const Json& row : products) nextProduct = std::max(nextProduct, row.value("id", 0LL) + 1);
    qint64 nextVariable = 1;
    // Variables have their own id sequence. The demo tenant uses 1 to 44, so the first seeded
    // variable there is 45.
    for (const Json& row : variables) {
        nextVariable = std::max(nextVariable, row.value("id", 0LL) + 1);
    }
    // All rows of one call share this time, so a later download that names an earlier time picks
    // up every one of them.
    const QString now = serverDateTime();
    for (int i = 0; i < n; ++i) {
        const qint64 id = nextProduct++;
        // Spreads prices from 5.00 to 53.75 and repeats every 40 ids. Id 23 gives 5 + 23 * 1.25 =
        // 33.75, with wholesale 30.375, minimum 27 and purchase price 20.25. Deriving them from
        // the id keeps the prices the same from run to run.
        const double base = 5.0 + double(id % 40) * 1.25;
        // Numbers are padded: id 23 becomes SKU-000023 and barcode 620000000023. With 12 digits
        // the barcode cannot equal one of the demo products, which have 9 or 13. Category, unit
        // and brand 1 are rows of the demo tenant; a tenant without them still gets the products,
        // but productForForm then finds no relations.
        products.push_back(
            Json{{"id", id},
                 {"name_ar", QStringLiteral("منتج %1").arg(id)},
                 {"name_en", QStringLiteral("Product %1").arg(id)},
                 {"sku", QStringLiteral("SKU-%1").arg(id, 6, 10, QLatin1Char('0'))},
                 {"barcode", QStringLiteral("62%1").arg(id, 10, 10, QLatin1Char('0'))},
                 {"is_multivariate", 0},
                 {"is_available_for_purchase", 1},
                 {"type", "product"},
                 {"category_id", 1},
                 {"unit_measure_id", 1},
                 {"brand_id", 1},
                 {"is_taxable", 1},
                 {"tax", 15},
                 {"updated_at", now}});
        // Prices are before tax and name their type twice, by id and as an embedded object.
        // productForForm reads only the id and the amount.
        const Json prices = Json::array(
            {Json{{"tenant_price_type_id", 1},
                  {"price_type", Json{{"id", 1}, {"key", "retail"}, {"is_default", true}}},
                  {"price_with_out_any_tax", base}},
             Json{{"tenant_price_type_id", 2},
                  {"price_type", Json{{"id", 2}, {"key", "wholesale"}, {"is_default", false}}},
                  {"price_with_out_any_tax", base * 0.9}}});
        // One variable, in branch 1 only, so branch 2 has none of the seeded products. It repeats
        // the product's names because each variable carries its own.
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

// Gives a product in the shape the form reads. A product in `products` is returned unchanged;
// otherwise one is assembled from the master tables, and nothing is written back to them. Returns
// nothing when neither has the id.
std::optional<Json> FakeTenant::productForForm(qint64 id) const {
    if (const auto saved = products.find(id); saved != products.end()) return saved->second;
    const auto rowsOf = [this](const char* table) -> const std::vector<Json>& {
        // The lambda returns a reference, so a missing table needs an empty vector that outlives
        // the call.
        static const std::vector<Json> none;
        const auto it = masterTables.find(table);
        return it == masterTables.end() ? none : it->second;
    };
    // Ids go through toIntOrZero because rows may hold them as numbers or as text, as the
    // permission tables do. A row without the key hands it null.
    const auto rowId = [](const Json& row, const char* key) {
        return Parse::toIntOrZero(row.value(key, Json()));
    };
    const auto findRow = [&](const char* table, qint64 wanted) -> const Json* {
        for (const Json& row : rowsOf(table))
            if (rowId(row, "id") == wanted) return &row;
        return nullptr;
    };
    const Json* row = findRow("products", id);
    if (!row) return std::nullopt;
    // Works on a copy, so the served row keeps its updated_at and its id columns. Columns not
    // touched below, such as sku and barcode, pass through as they are.
    Json product = *row;
    product.erase("updated_at");
    // The form reads its choices as relations with both names.
    const auto relation = [&](const char* key, const char* table, const char* relationKey) {
        // Replaces an id column with the row it refers to. The column is erased from the copy, but
        // the id is then read from the original row, so the order does no harm. If the related row
        // is not found, the product has neither the column nor the relation.
        product.erase(key);
        const Json* found = findRow(table, rowId(*row, key));
        if (!found) return;
        // Only the id and names are taken over, so `sort` and `updated_at` stay out of the form.
        // For demo product 5, category_id 2 becomes `category` with id 2 and the name Sweets.
        product[relationKey] = Json{{"id", found->value("id", Json())},
                                    {"name_ar", found->value("name_ar", Json(""))},
                                    {"name_en", found->value("name_en", Json(""))}};
    };
    relation("category_id", "categories", "category");
    relation("unit_measure_id", "unit_measures", "unit_measure");
    relation("brand_id", "brands", "brand");
    Json variables = Json::array();
    // Collects the variables of every branch. Demo product 2 gives four entries, two sizes in each
    // of two branches, and product 21 gives none, which leaves an empty list rather than a missing
    // key.
    for (const Json& variable : rowsOf("product_variables")) {
        if (rowId(variable, "product_id") != id) continue;
        const qint64 branchId = rowId(variable, "branch_id");
        const Json* branch = findRow("branches", branchId);
        Json prices = Json::array();
        const Json details = variable.value("price_details", Json::array());
        // value() replaces only a missing key, so a price_details of another type would come
        // through as stored; hence the check. Whatever is not an object inside the list is
        // skipped.
        if (details.is_array())
            for (const Json& price : details)
                if (price.is_object())
                    prices.push_back(
                        Json{{"tenant_price_type_id", price.value("tenant_price_type_id", Json())},
                             {"price", price.value("price_with_out_any_tax", Json(0))}});
        // The variable's own id is left out, so the form sees a variable by its branch and names.
        // Missing amounts become 0, missing names empty text and a missing expiry date null. A
        // branch that is not in the table keeps its id and gets an empty name.
        variables.push_back(Json{
            {"branch_id", branchId},
            {"branch",
             Json{{"id", branchId}, {"name", branch ? branch->value("name", Json("")) : Json("")}}},
            {"name_ar", variable.value("name_ar", Json(""))},
            {"name_en", variable.value("name_en", Json(""))},
            {"stock_quantity", variable.value("stock_quantity", Json(0))},
            {"purchase_price", variable.value("purchase_price", Json(0))},
            {"min_sale_price", variable.value("min_sale_price", Json(0))},
            {"expiry_date", variable.value("expiry_date", Json(nullptr))},
            {"prices", prices}});
    }
    product["variables"] = variables;
    return product;
}

// Fills the tables that `demo` has not filled itself. Small tables are assigned whole, while
// products and variables are appended. The rows refer to each other by literal ids that nothing
// checks, so an id changed in one table must be changed wherever it is used.
void FakeTenant::addDemoMasterData() {
    const QString now = serverDateTime();
    // Adds the shared time to a row. Without updated_at, changedSince would leave the row out of
    // every download that names a time.
    auto stamped = [&now](Json row) {
        row["updated_at"] = now;
        return row;
    };
    // Stamps a whole table's rows, however many there are. Elements of an initializer_list are
    // const, so each is copied on its way into the vector.
    auto both = [&stamped](std::initializer_list<Json> rows) {
        std::vector<Json> out;
        for (const Json& row : rows) out.push_back(stamped(row));
        return out;
    };
    // subdomain and maxDevices are read at this moment; changing them on the tenant afterwards
    // does not alter this row. The 2 branches stand for the two rows `demo` puts into "branches".
    masterTables["settings"] = both({Json{{"id", 1},
                                          {"subdomain", subdomain},
                                          {"number_of_branches", 2},
                                          {"number_of_devices", maxDevices},
                                          {"type", "paid"},
                                          {"currency", "SAR"},
                                          {"status", "active"},
                                          {"expire_date", "2030-12-31"},
                                          {"product_type", "cashier"},
                                          {"system_type", "retail"}}});
    // Links the employees to their permissions: employees name a job by job_employee_id, and
    // tenant_permission_job_employees grants permissions to that job.
    masterTables["job_employees"] =
        both({Json{{"id", 1}, {"name_ar", "كاشير"}, {"name_en", "Cashier"}, {"active_all", 0}},
              Json{{"id", 2}, {"name_ar", "نادل"}, {"name_en", "Waiter"}, {"active_all", 0}}});
    // Both employees work in both branches, so there are 2 * 2 = 4 rows. A new employee or branch
    // needs rows here to be linked.
    masterTables["branch_employees"] =
        both({Json{{"id", 1}, {"branch_id", 1}, {"employee_id", 1}},
              Json{{"id", 2}, {"branch_id", 2}, {"employee_id", 1}},
              Json{{"id", 3}, {"branch_id", 1}, {"employee_id", 2}},
              Json{{"id", 4}, {"branch_id", 2}, {"employee_id", 2}}});
    // Ids and names are repeated in productLists for the product form, and category 1 once more in
    // the form's copy of product 1, so keep them the same.
    masterTables["categories"] =
        both({Json{{"id", 1}, {"name_ar", "مشروبات"}, {"name_en", "Drinks"}, {"sort", 1}},
              Json{{"id", 2}, {"name_ar", "حلويات"}, {"name_en", "Sweets"}, {"sort", 2}},
              Json{{"id", 3}, {"name_ar", "مواد غذائية"}, {"name_en", "Groceries"}, {"sort", 3}}});
    masterTables["brands"] = both({Json{{"id", 1}, {"name_ar", "توفان"}, {"name_en", "Tovan"}},
                                   Json{{"id", 2}, {"name_ar", "الواحة"}, {"name_en", "Oasis"}}});
    // Unit 2, the kilogram, is used by the one weighted product; every other product here is
    // counted in pieces.
    masterTables["unit_measures"] =
        both({Json{{"id", 1}, {"name_ar", "حبة"}, {"name_en", "Piece"}},
              Json{{"id", 2}, {"name_ar", "كيلوغرام"}, {"name_en", "Kilogram"}}});
    // The keys "retail" and "wholesale" reappear in the price_type objects inside price_details,
    // beside the same ids. There is_default is a boolean, while here it is 1 or 0.
    masterTables["tenant_price_types"] = both({Json{{"id", 1},
                                                    {"name_ar", "سعر التجزئة"},
                                                    {"name_en", "Retail"},
                                                    {"key", "retail"},
                                                    {"is_default", 1}},
                                               Json{{"id", 2},
                                                    {"name_ar", "سعر الجملة"},
                                                    {"name_en", "Wholesale"},
                                                    {"key", "wholesale"},
                                                    {"is_default", 0}}});
    masterTables["payment_methods"] = both({Json{{"id", 1},
                                                 {"name_ar", "نقدي"},
                                                 {"name_en", "Cash"},
                                                 {"key", "cash"},
                                                 {"is_active", 1}},
                                            Json{{"id", 2},
                                                 {"name_ar", "بطاقة"},
                                                 {"name_en", "Card"},
                                                 {"key", "card"},
                                                 {"is_active", 1}}});
    // Both payment methods are linked to both branches, which again makes four rows.
    masterTables["payment_methods_branches"] =
        both({Json{{"id", 1}, {"payment_method_id", 1}, {"branch_id", 1}},
              Json{{"id", 2}, {"payment_method_id", 2}, {"branch_id", 1}},
              Json{{"id", 3}, {"payment_method_id", 1}, {"branch_id", 2}},
              Json{{"id", 4}, {"payment_method_id", 2}, {"branch_id", 2}}});
    masterTables["order_types"] =
        both({Json{{"id", 1}, {"name_ar", "محلي"}, {"name_en", "Dine in"}, {"is_active", 1}},
              Json{{"id", 2}, {"name_ar", "سفري"}, {"name_en", "Takeaway"}, {"is_active", 1}}});
    // Dine in is linked to branch 1 only and takeaway to both, so the branches differ in what they
    // offer. The dining tables below all belong to branch 1 as well.
    masterTables["order_type_branches"] =
        both({Json{{"id", 1}, {"order_type_id", 1}, {"branch_id", 1}},
              Json{{"id", 2}, {"order_type_id", 2}, {"branch_id", 1}},
              Json{{"id", 3}, {"order_type_id", 2}, {"branch_id", 2}}});
    masterTables["tables"] = both({Json{{"id", 1},
                                        {"name_ar", "طاولة 1"},
                                        {"name_en", "Table 1"},
                                        {"branch_id", 1},
                                        {"is_active", 1},
                                        {"capacity", 4}},
                                   Json{{"id", 2},
                                        {"name_ar", "طاولة 2"},
                                        {"name_en", "Table 2"},
                                        {"branch_id", 1},
                                        {"is_active", 1},
                                        {"capacity", 4}},
                                   Json{{"id", 3},
                                        {"name_ar", "طاولة 3"},
                                        {"name_en", "Table 3"},
                                        {"branch_id", 1},
                                        {"is_active", 1},
                                        {"capacity", 6}},
                                   // Out of use: waiters never see it.
                                   Json{{"id", 4},
                                        {"name_ar", "طاولة 4"},
                                        {"name_en", "Table 4"},
                                        {"branch_id", 1},
                                        {"is_active", 0},
                                        {"capacity", 2}}});
    // Two individuals and one company. Only the company has a tax_number; for the others the key
    // is absent rather than empty, so a reader has to cope with its absence.
    masterTables["clients"] = both({Json{{"id", 1},
                                         {"name", "محمد أحمد"},
                                         {"phone", "0500000001"},
                                         {"active", 1},
                                         {"type", "individual"}},
                                    Json{{"id", 2},
                                         {"name", "شركة النخيل"},
                                         {"phone", "0500000002"},
                                         {"tax_number", "300000000000010"},
                                         {"active", 1},
                                         {"type", "company"}},
                                    Json{{"id", 3},
                                         {"name", "سارة علي"},
                                         {"phone", "0500000003"},
                                         {"active", 1},
                                         {"type", "individual"}}});
    masterTables["suppliers"] =
        both({Json{{"id", 1}, {"name", "مورد القهوة"}, {"phone", "0510000001"}},
              Json{{"id", 2}, {"name", "مورد الحلويات"}, {"phone", "0510000002"}}});
    masterTables["delegates"] =
        both({Json{{"id", 1}, {"name", "خالد"}, {"phone", "0520000001"}, {"commission_rate", 2.5}},
              Json{{"id", 2}, {"name", "فهد"}, {"phone", "0520000002"}, {"commission_rate", 1.0}}});
    masterTables["expense_types"] = both(
        {Json{{"id", 1},
              {"name_ar", "كهرباء"},
              {"name_en", "Electricity"},
              {"is_active", 1},
              {"sort", 1}},
         Json{{"id", 2}, {"name_ar", "إيجار"}, {"name_en", "Rent"}, {"is_active", 1}, {"sort", 2}},
         // Retired: stored, never offered for a new line.
         Json{{"id", 3},
              {"name_ar", "نظافة"},
              {"name_en", "Cleaning"},
              {"is_active", 0},
              {"sort", 3}}});
    // These ids are text, unlike those of the other tables here. The rows that grant them must use
    // the same text: a JSON "1" and a JSON 1 do not compare equal.
    masterTables["tenant_permissions"] =
        both({Json{{"id", "1"}, {"name_ar", "البيع"}, {"name_en", "Sell"}, {"key", "cashier.sell"}},
              Json{{"id", "2"},
                   {"name_ar", "المرتجعات"},
                   {"name_en", "Returns"},
                   {"key", "cashier.return"}},
              Json{{"id", "3"},
                   {"name_ar", "الطاولات"},
                   {"name_en", "Tables"},
                   {"key", "waiter.tables"}}});
    // The cashier job gets selling and returns, and the waiter job gets only the tables.
    // tenant_permission_id is text while job_employee_id is a number, each matching the table it
    // refers to.
    masterTables["tenant_permission_job_employees"] =
        both({Json{{"id", 1}, {"tenant_permission_id", "1"}, {"job_employee_id", 1}},
              Json{{"id", 2}, {"tenant_permission_id", "2"}, {"job_employee_id", 1}},
              Json{{"id", 3}, {"tenant_permission_id", "3"}, {"job_employee_id", 2}}});

    // Twenty products in both branches, and one without variables. The first
    // is the product form's seed product; one is sold by weight and one
    // comes in two sizes.
    auto& products = masterTables["products"];
    // References to the stored tables, so the rows pushed below land in the tenant directly.
    auto& variables = masterTables["product_variables"];
    // The position gives the id: product `id` uses names[id - 1]. The list must keep 20 entries
    // for the loop below, and its order matters to kWeighted, kSized and the category rule, which
    // all go by id.
    static const char* const names[][2] = {{"قهوة", "Coffee"},
                                           {"شاي", "Tea"},
                                           {"عصير برتقال", "Orange juice"},
                                           {"ماء", "Water"},
                                           {"كعكة", "Cake"},
                                           {"كرواسون", "Croissant"},
                                           {"تمر", "Dates"},
                                           {"قهوة عربية", "Arabic coffee"},
                                           {"حليب", "Milk"},
                                           {"بسكويت", "Biscuits"},
                                           {"شوكولاتة", "Chocolate"},
                                           {"أرز", "Rice"},
                                           {"سكر", "Sugar"},
                                           {"زيت زيتون", "Olive oil"},
                                           {"خبز", "Bread"},
                                           {"جبن", "Cheese"},
                                           {"عسل", "Honey"},
                                           {"لبن", "Laban"},
                                           {"مكسرات", "Nuts"},
                                           {"كوب", "Cup"}};
    constexpr qint64 kWeighted = 7;  // dates, by the kilogram
    constexpr qint64 kSized = 2;     // tea, small and large
    // Runs on across all products and branches, so a variable's id depends on how many came before
    // it. Coffee takes 1 and 2, tea 3 to 6, and orange juice starts at 7.
    qint64 nextVariable = 1;
    for (qint64 id = 1; id <= 20; ++id) {
        const char* ar = names[id - 1][0];
        const char* en = names[id - 1][1];
        // Drinks are 1 to 4 and also 8, 9 and 18, for Arabic coffee, milk and laban further down
        // the list. Of the rest, ids up to 11 are sweets and the others groceries: 7 falls into
        // category 2 and 12 into 3.
        const qint64 category = id <= 4 || id == 8 || id == 9 || id == 18 ? 1 : (id <= 11 ? 2 : 3);
        products.push_back(stamped(Json{{"id", id},
                                        {"name_ar", ar},
                                        {"is_available_for_purchase", 1},
                                        {"name_en", en},
                                        {"sku", QStringLiteral("SKU-%1").arg(id)},
                                        {"barcode", QString::number(100000000 + id)},
                                        {"is_multivariate", id == kSized ? 1 : 0},
                                        {"type", "product"},
                                        {"category_id", category},
                                        {"unit_measure_id", id == kWeighted ? 2 : 1},
                                        {"brand_id", id % 2 == 0 ? 2 : 1},
                                        {"is_weighted", id == kWeighted ? 1 : 0},
                                        {"is_stocked", 1},
                                        {"is_taxable", 1},
                                        {"tax", 15}}));
        // Coffee is fixed at 10 so that its retail price equals the one in the form's copy. The
        // others rise with the id: product 2 costs 4 + 2 * 1.5 = 7 and product 20 costs 34.
        const double base = id == 1 ? 10.0 : 4.0 + double(id) * 1.5;
        // One entry means one variable per branch, under the product's own names. fromUtf8 is
        // needed since the table above holds plain char strings with Arabic text.
        QList<std::pair<QString, QString>> sizes{{QString::fromUtf8(ar), QString::fromUtf8(en)}};
        if (id == kSized) {
            sizes = {{QStringLiteral("شاي صغير"), QStringLiteral("Tea small")},
                     {QStringLiteral("شاي كبير"), QStringLiteral("Tea large")}};
        }
        // The branch is the outer loop, so tea gets small and large for branch 1 as variables 3
        // and 4, then the same for branch 2 as 5 and 6. Names and prices do not differ between
        // branches.
        for (qint64 branch = 1; branch <= 2; ++branch) {
            for (qsizetype size = 0; size < sizes.size(); ++size) {
                // Each further size costs 3 more. Large tea is 7 + 3 = 10, with wholesale 8.5,
                // minimum 7 and purchase price 5.
                const double price = base + double(size) * 3.0;
                const Json prices = Json::array(
                    {Json{{"tenant_price_type_id", 1},
                          {"price_type", Json{{"id", 1}, {"key", "retail"}, {"is_default", true}}},
                          {"price_with_out_any_tax", price}},
                     Json{{"tenant_price_type_id", 2},
                          {"price_type",
                           Json{{"id", 2}, {"key", "wholesale"}, {"is_default", false}}},
                          {"price_with_out_any_tax", price * 0.85}}});
                // Stock goes by product, not by branch or size: each of the four tea variables has
                // 42. The minimum price appears twice, as a plain field and inside
                // min_price_details, and both must hold the same amount.
                variables.push_back(stamped(
                    Json{{"id", nextVariable++},
                         {"product_id", id},
                         {"branch_id", branch},
                         {"name_ar", sizes[size].first},
                         {"name_en", sizes[size].second},
                         {"stock_quantity", 40 + id},
                         {"min_sale_price", price * 0.7},
                         {"purchase_price", price * 0.5},
                         {"is_taxable", 1},
                         {"tax", 15},
                         {"min_price_details", Json{{"price_with_out_any_tax", price * 0.7}}},
                         {"price_details", prices}}));
            }
        }
    }
    // A purchasable product whose barcode is blank: purchase invoices take
    // it, and its barcode labels are skipped.
    products.push_back(stamped(Json{{"id", 22},
                                    {"name_ar", "ملح"},
                                    {"name_en", "Salt"},
                                    {"sku", "SKU-22"},
                                    {"barcode", ""},
                                    {"is_available_for_purchase", 1},
                                    {"is_multivariate", 0},
                                    {"type", "product"},
                                    {"category_id", 3},
                                    {"unit_measure_id", 1},
                                    {"brand_id", 1},
                                    {"is_stocked", 1},
                                    {"is_taxable", 0},
                                    {"tax", 0}}));
    // The ids continue from the loop above, giving 43 and 44. price_details is empty, so
    // productForForm returns these variables with an empty price list, and the minimum price of 2
    // is the only selling price the rows carry.
    for (qint64 branch = 1; branch <= 2; ++branch) {
        variables.push_back(stamped(Json{{"id", nextVariable++},
                                         {"product_id", 22},
                                         {"branch_id", branch},
                                         {"name_ar", "ملح"},
                                         {"name_en", "Salt"},
                                         {"stock_quantity", 30},
                                         {"min_sale_price", 2},
                                         {"purchase_price", 1.25},
                                         {"is_taxable", 0},
                                         {"tax", 0},
                                         {"min_price_details", Json{{"price_with_out_any_tax", 2}}},
                                         {"price_details", Json::array()}}));
    }
    // A product with a 13-digit barcode and no variables yet: the products
    // list shows it priced 0 with no stock.
    products.push_back(stamped(Json{{"id", 21},
                                    {"name_ar", "بطاقة هدية"},
                                    {"name_en", "Gift card"},
                                    {"sku", "SKU-21"},
                                    {"barcode", "6281000000219"},
                                    {"is_multivariate", 0},
                                    {"type", "product"},
                                    {"category_id", 3},
                                    {"unit_measure_id", 1},
                                    {"brand_id", 1},
                                    {"is_stocked", 0},
                                    {"is_taxable", 0},
                                    {"tax", 0}}));
}

}  // namespace fake_cloud
