/*
 * Gives tests a real local database to work on: a factory for cart lines, and a fixture that opens
 * a new file for each test. SetUp opens the database before the test body runs, and the helpers
 * then send SQL through it and wait for the answer, so one statement has finished before the next
 * line starts. A derived fixture that overrides SetUp must call this one first, or db is still
 * null.
 */
#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <memory>

#include "app/data/database/app_database.h"
#include "app/data/database/database.h"
#include "app/models/cashier_cart_model.h"
#include "support/log_capture.h"
#include "support/test_helpers.h"

namespace localtest {

using test::LogCapture;

// A line of `quantity` untaxed units at `price` under the "retail" type.
inline CashierCartItem cartLine(qint64 productId, double price, qint64 quantity,
                                const QString& nameEn = QStringLiteral("Coffee"),
                                const QString& nameAr = QStringLiteral("قهوة")) {
    CashierCartItem item;
    item.productId = productId;
    item.varId = productId * 10;
    item.quantity = quantity;
    item.product.id = productId;
    item.product.nameAr = nameAr;
    item.product.nameEn = nameEn;
    item.variable.id = item.varId;
    item.variable.productId = productId;
    item.variable.nameAr = QStringLiteral("كبير");
    item.variable.nameEn = QStringLiteral("Large");
    VariablePriceDetail retail;
    retail.key = QStringLiteral("retail");
    retail.isDefault = true;
    retail.priceWithOutAnyTax = Num(price);
    item.variable.priceDetails = {retail};
    item.priceTypeKey = QStringLiteral("retail");
    return item;
}

// A fresh database file at the current schema in a folder of its own.
class LocalDbTest : public ::testing::Test {
protected:
    void SetUp() override { db = test::await(AppDatabase::openAt(dir.file("app_database.db"))); }

    void exec(const QString& sql, const Params& params = {}) {
        test::await(db->execute(sql, params));
    }
    void insert(const QString& table, const Json& row) { test::await(db->insert(table, row)); }
    Rows rows(const QString& sql, const Params& params = {}) {
        return test::await(db->query(sql, params));
    }

    // Declared before db and so destroyed after it: the fixture lets go of its database before the
    // folder goes.
    test::TempDir dir;
    std::shared_ptr<Database> db;
};

}  // namespace localtest
