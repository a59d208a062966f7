#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "app/data/database/app_database.h"
#include "app/data/database/database.h"
#include "app/repository/device_config_source.h"
#include "app/service_registry.h"
#include "documents/document_test_helpers.h"
#include "helper/clock.h"
#include "support/test_helpers.h"

namespace docservices {

// A payment entry of the order's "payment_methods" list.
inline Json payment(const char* key, double amount) {
    const Json method{{"id", 1}, {"name_ar", "طريقة"}, {"name_en", key}, {"key", key},
                      {"is_active", true}};
    return Json{{"model", dumpJsonText(method)}, {"amount", amount}};
}

// A new order's row of two units at 100 (total 200), in the form checkout
// writes it: no id, no code.
inline Json orderRow(qint64 sessionId, qint64 branchId = 1, const QString& number = "1",
                     const QString& createdAt = "2025-03-05T10:05:00.000",
                     Json payments = Json::array()) {
    Json row{{"invoice_number", number},
             {"open_at", "2025-03-05T10:00:00.000"},
             {"created_at", createdAt},
             {"client", nullptr},
             {"employee", nullptr},
             {"order_type", nullptr},
             {"discount_type", nullptr},
             {"discount_value", nullptr},
             {"creator_employee_id", 9},
             {"branch_id", branchId},
             {"session_id", sessionId}};
    row["payment_methods"] = dumpJsonText(payments);
    row["items"] = dumpJsonText(Json::array({test::cartLineMap(2)}));
    return row;
}

// A cashier return's row: no id, no code.
inline Json cashierReturnRow(qint64 sessionId, const QString& originalCode, qint64 branchId = 1,
                             const QString& createdAt = "2025-03-05T11:00:00.000") {
    return Json{{"original_invoice_code", originalCode},
                {"created_at", createdAt},
                {"return_items", dumpJsonText(Json::array({test::cartLineMap(1)}))},
                {"total_return_amount", 57.5},
                {"total_tax_amount", 7.5},
                {"creator_employee_id", 9},
                {"branch_id", branchId},
                {"session_id", sessionId}};
}

inline Json salesReturnRow(qint64 sessionId, const QString& invoiceNumber, qint64 branchId = 1) {
    return Json{{"invoice_id", 1},
                {"original_invoice_number", invoiceNumber},
                {"created_at", "2025-03-05T11:00:00.000"},
                {"return_items", "[]"},
                {"total_return_amount", 57.5},
                {"total_tax_amount", 7.5},
                {"creator_employee_id", 9},
                {"branch_id", branchId},
                {"session_id", sessionId}};
}

class FixedDeviceConfig : public DeviceConfigSource {
public:
    DeviceConfigSnapshot deviceConfig() const override { return snapshot; }
    DeviceConfigSnapshot snapshot;
};

// A fresh database file with device id "7" registered and the clock fixed at
// 2025-03-05 10:00 local time.
class ServicesTest : public ::testing::Test {
protected:
    void SetUp() override {
        db = test::await(AppDatabase::openAt(dir.file(QStringLiteral("app_database.db"))));
        config->snapshot.deviceId = QStringLiteral("7");
        getIt().replaceInstance<DeviceConfigSource>(config);
        Clock::fix(test::local(2025, 3, 5, 10));
    }
    void TearDown() override { getIt().reset(); }

    void setDeviceId(std::optional<QString> id) { config->snapshot.deviceId = std::move(id); }

    Rows query(const QString& sql, const Params& params = {}) {
        return test::await(db->query(sql, params));
    }
    void exec(const QString& sql, const Params& params = {}) {
        test::await(db->execute(sql, params));
    }
    qint64 count(const QString& table) {
        return query(QStringLiteral("SELECT COUNT(*) as n FROM ") + table).front()["n"].get<qint64>();
    }
    Json row(const QString& table, qint64 id) {
        const Rows rows = query(QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" WHERE id = ?"),
                                {id});
        return rows.empty() ? Json() : rows.front();
    }
    void addEmployee(qint64 id, const QString& name) {
        test::await(db->insert(QStringLiteral("employees"),
                               Json{{"id", id},
                                    {"name", name},
                                    {"email", name + QStringLiteral("@x")},
                                    {"password", "digest"},
                                    {"job_employee_id", 1}}));
    }
    void addBranch(qint64 id, const QString& name) {
        test::await(db->insert(QStringLiteral("branches"), Json{{"id", id}, {"name", name}}));
    }
    void addVariable(qint64 id) {
        test::await(db->insert(QStringLiteral("product_variables"),
                               Json{{"id", id},
                                    {"product_id", 12},
                                    {"branch_id", 1},
                                    {"name_ar", "متغير"},
                                    {"name_en", "Var"}}));
    }

    test::TempDir dir;
    std::shared_ptr<Database> db;
    std::shared_ptr<FixedDeviceConfig> config = std::make_shared<FixedDeviceConfig>();
};

}  // namespace docservices
