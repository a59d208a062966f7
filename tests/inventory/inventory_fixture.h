#pragma once

#include <gtest/gtest.h>

#include <QSemaphore>
#include <QStringList>
#include <memory>

#include "app/core/utils/text_controller.h"
#include "app/models/local_setting_model.h"
#include "app/presentation/inventory/controller/inventory_cubit.h"
#include "app/presentation/inventory/controller/stock_transfer_cubit.h"
#include "helper/clock.h"
#include "sync/sync_app_fixture.h"

namespace inventorytest {

// The control named with setWidgetKey, or null.
template <typename W>
W* byKey(const QObject* root, const QString& key) {
    for (W* w : root->findChildren<W*>())
        if (w->property("key").toString() == key) return w;
    return nullptr;
}

using synctest::Toast;

// The variable of that id among the products a counting or transfer
// controller loaded; a failure of the test when it has none.
template <typename Controller>
ProductVariableModel variableOf(const Controller& controller, qint64 id) {
    for (const ProductModel& p : controller.products()) {
        for (const ProductVariableModel& v : p.vars) {
            if (v.id == id) return v;
        }
    }
    ADD_FAILURE() << "no variable " << id;
    return {};
}

// Holds the database worker until released, so that answers queued behind it
// all arrive after the calls that asked for them; released at the latest
// when it goes.
class DatabaseHold {
public:
    explicit DatabaseHold(const std::shared_ptr<Database>& db)
        : gate_(std::make_shared<QSemaphore>(0)),
          job_(db->run([gate = gate_](Tx&) { gate->acquire(); })) {}
    ~DatabaseHold() { release(); }
    void release() {
        if (released_) return;
        released_ = true;
        gate_->release();
        test::await(std::move(job_));
    }

private:
    std::shared_ptr<QSemaphore> gate_;
    QCoro::Task<> job_;
    bool released_ = false;
};

// A product search for "Coffee" overtaken by one for "Tea": both are asked
// while the database is held, so both answers come after both questions.
template <typename Controller>
void searchOvertaken(const std::shared_ptr<Database>& db, Controller& controller) {
    DatabaseHold hold(db);
    auto older = controller.searchProducts(QStringLiteral("Coffee"));
    auto newer = controller.searchProducts(QStringLiteral("Tea"));
    hold.release();
    test::await(std::move(older));
    test::await(std::move(newer));
}

// The program's registry over a fresh database file and the fake cloud on
// loopback: device "7", employee 1 signed in with active branches 1 "Main"
// and 2 "North" (3 is inactive), the clock fixed, toasts recorded.
class InventoryTest : public synctest::SyncAppTest {
protected:
    void SetUp() override {
        SyncAppTest::SetUp();
        Clock::fix(QDateTime(QDate(2025, 3, 5), QTime(12, 0)));
        ConfigModel::Changes c;
        c.userLoggedInId = 1;
        c.deviceId = QStringLiteral("7");
        test::await(configRepo->update(c));
        setAutoUpload(false);
        employee(1, "Sara");
        employee(2, "Omar");
        sql("INSERT INTO branches (id, name, active) VALUES (1, 'Main', 1), (2, 'North', 1), "
            "(3, 'Closed', 0)");
        sql("INSERT INTO branch_employees (branch_id, employee_id) VALUES (1, 1), (2, 1), "
            "(3, 1), (1, 2), (2, 2)");
    }
    void TearDown() override {
        if (getIt().isBuilt<UploadGate>()) {
            EXPECT_TRUE(test::waitUntil([] { return !getIt().get<UploadGate>()->isHeld(); }));
        }
        Clock::reset();
        SyncAppTest::TearDown();
    }

public:
    void sql(const QString& statement, const Params& params = {}) {
        test::await(db->execute(statement, params));
    }

protected:
    Rows rows(const QString& statement, const Params& params = {}) {
        return test::await(db->query(statement, params));
    }
    // The rows as "a|b|c" lines, the way sqlite3 prints them.
    QStringList lines(const QString& statement) {
        QStringList out;
        for (const Json& row : rows(statement)) {
            QStringList cells;
            for (const auto& [key, value] : row.items()) {
                (void)key;
                cells << (value.is_string() ? QString::fromStdString(value.get<std::string>())
                                            : QString::fromStdString(value.dump()));
            }
            out << cells.join(u'|');
        }
        return out;
    }
    void employee(qint64 id, const char* name) {
        sql("INSERT INTO employees (id, name, email, password, job_employee_id) "
            "VALUES (?, ?, ?, 'digest', 1)",
            {id, name, QStringLiteral("e%1@x.test").arg(id)});
    }
    // A product on sale for purchase with one variable per given branch and
    // stock; variable ids are product id × 10 + position.
    void product(qint64 id, const QString& name, QList<std::pair<qint64, double>> variables,
                 const QStringList& variableNames = {}) {
        sql("INSERT INTO products (id, name_ar, name_en, barcode, category_id, unit_measure_id, "
            "is_available_for_purchase) VALUES (?, ?, ?, ?, 1, 1, 1)",
            {id, name + QStringLiteral(" ع"), name, QStringLiteral("B%1").arg(id)});
        for (qsizetype i = 0; i < variables.size(); ++i) {
            const QString vName = i < variableNames.size()
                                      ? variableNames[i]
                                      : name + QStringLiteral(" %1").arg(i + 1);
            sql("INSERT INTO product_variables (id, product_id, branch_id, name_ar, name_en, "
                "stock_quantity, price_details) VALUES (?, ?, ?, ?, ?, ?, '[]')",
                {id * 10 + i + 1, id, variables[i].first, vName + QStringLiteral(" ع"), vName,
                 variables[i].second});
        }
    }
    void setAutoUpload(bool on) {
        LocalSettingModel::Changes changes;
        changes.autoUploadToApi = on;
        test::await(configRepo->updateSetting(changes));
    }
    void signInAs(qint64 employeeId) {
        ConfigModel::Changes c;
        c.userLoggedInId = employeeId;
        test::await(configRepo->update(c));
    }
    QStringList toastTexts() const {
        QStringList out;
        for (const Toast& toast : toasts) out << toast.text;
        return out;
    }
    std::shared_ptr<InventoryCubit> inventory() { return getIt().get<InventoryCubit>(); }
    std::shared_ptr<StockTransferCubit> transfers() { return getIt().get<StockTransferCubit>(); }
};

}  // namespace inventorytest
