#pragma once

#include <QString>

#include "app/data/database/database.h"
#include "app/models/session_model.h"
#include "app/models/variable_price_detail.h"
#include "helper/json.h"

namespace test {

inline const QString kLanDigest2 = QStringLiteral("stored-digest-of-two");
inline const QString kLanDigest5 = QStringLiteral("stored-digest-of-five");

// A price list of one "retail" price without tax.
inline QString retailPriceDetails(double price) {
    VariablePriceDetail retail;
    retail.key = QStringLiteral("retail");
    retail.isDefault = true;
    retail.priceWithOutAnyTax = Num(price);
    return dumpJsonText(Json::array({retail.toJson()}));
}

// A main device's data: an open session of branch 1, active tables 4 and 7
// of branch 1, table 9 of branch 2, product 1 with variable 10 of branch 1
// (price 25) and variable 20 of branch 2 (price 30), employees 2 and 5 with
// digests, 6 without, and 8 with the digest of 2 (the same password).
inline void seedLanFixture(Tx& tx) {
    tx.execute("INSERT INTO branches (id, name) VALUES (1, 'Main'), (2, 'North')");
    tx.execute(
        "INSERT INTO employees (id, name, email, password, job_employee_id) VALUES "
        "(2, 'waiter', 'w@x', ?, 1), (5, 'other', 'o@x', ?, 1), (6, 'nodigest', 'n@x', '', 1), "
        "(8, 'cashier', 'c@x', ?, 1)",
        {kLanDigest2, kLanDigest5, kLanDigest2});
    tx.execute(
        "INSERT INTO sessions (branch_id, employee_id, start_balance, start_date, "
        "information_session) VALUES (1, 2, 0, '2026-03-01T08:00:00.000', ?)",
        {InformationSession{}.toJsonString()});
    tx.execute(
        "INSERT INTO tables (id, name_ar, name_en, branch_id, is_active, capacity) VALUES "
        "(4, 'أ', 'A', 1, 1, 4), (7, 'ب', 'B', 1, 1, 2), (9, 'ج', 'C', 2, 1, 2)");
    tx.execute(
        "INSERT INTO products (id, name_ar, name_en, barcode, category_id, unit_measure_id) "
        "VALUES (1, 'قهوة', 'Coffee', '111', 1, 1)");
    tx.execute(
        "INSERT INTO product_variables (id, product_id, branch_id, name_ar, name_en, "
        "is_taxable, price_details) VALUES (10, 1, 1, 'كبير', 'Large', 0, ?), "
        "(20, 1, 2, 'كبير', 'Large', 0, ?)",
        {retailPriceDetails(25), retailPriceDetails(30)});
}

}  // namespace test
