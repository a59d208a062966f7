/*
 * Checks the local services for master data, from payment methods to customers, against the
 * database handle that the LocalDbTest fixture supplies. The lookup tests fill tables with plain
 * SQL through exec, build a service on the same handle, await its calls and compare what comes
 * back. The customer tests instead write through the service and read the table directly, so the
 * stored rows are checked too. Rows are chosen so that a missing filter, limit or sort changes the
 * result. The failure tests drop a table or repeat a phone, and start capturing the log before the
 * call that should fail.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "app/services/local/branches_local_service.h"
#include "app/services/local/category_local_service.h"
#include "app/services/local/client_local_service.h"
#include "app/services/local/delegates_local_service.h"
#include "app/services/local/expense_type_local_service.h"
#include "app/services/local/order_type_local_service.h"
#include "app/services/local/payment_method_local_service.h"
#include "app/services/local/price_type_local_service.h"
#include "app/services/local/suppliers_local_service.h"
#include "local_db.h"

namespace localtest {

namespace {

// Sorting makes the comparison independent of the order the service returns. Repeated ids are
// kept, which the test of a branch linked twice relies on; tests where order matters index the
// list instead.
template <typename T>
QList<qint64> sortedIds(const QList<T>& list) {
    QList<qint64> out;
    for (const auto& x : list) out.append(x.id);
    std::sort(out.begin(), out.end());
    return out;
}

using MasterData = LocalDbTest;

}  // namespace

// Method 2 is linked to branch 1 but inactive, so only 1 is left there, while branch 2 gets only
// its own link, 3. The unfiltered list at the end still includes the inactive method.
TEST_F(MasterData, PaymentMethodsOfABranchAreTheActiveLinkedOnes) {
    exec(
        "INSERT INTO payment_methods (id, name_ar, name_en, key, is_active) VALUES "
        "(1, 'نقد', 'Cash', 'cash', 1), (2, 'شبكة', 'Card', 'card', 0), "
        "(3, 'تحويل', 'Transfer', 'bank_transfer', 1)");
    exec(
        "INSERT INTO payment_methods_branches (payment_method_id, branch_id) VALUES "
        "(1, 1), (2, 1), (3, 2)");
    PaymentMethodLocalService service(db);
    EXPECT_EQ(sortedIds(test::await(service.getActivePaymentMethodsByBranch(1))),
              (QList<qint64>{1}));
    EXPECT_EQ(sortedIds(test::await(service.getActivePaymentMethodsByBranch(2))),
              (QList<qint64>{3}));
    EXPECT_EQ(sortedIds(test::await(service.getPaymentMethods())), (QList<qint64>{1, 2, 3}));
}

TEST_F(MasterData, DefaultPriceTypeIsOneOfTheMarkedOnes) {
    PriceTypeLocalService service(db);
    exec(
        "INSERT INTO tenant_price_types (id, name_ar, name_en, key, is_default) VALUES "
        "(1, 'قطاعي', 'Retail', 'retail', 0)");
    // The only row so far is unmarked, so the result must be empty rather than fall back to the
    // first price type.
    EXPECT_FALSE(test::await(service.getDefault()));
    exec(
        "INSERT INTO tenant_price_types (id, name_ar, name_en, key, is_default) VALUES "
        "(2, 'جملة', 'Wholesale', 'wholesale', 1), (3, 'خاص', 'Special', 'special', 1)");
    auto def = test::await(service.getDefault());
    ASSERT_TRUE(def);
    // Two rows are marked, and either is accepted: callers can't rely on which one they get.
    EXPECT_TRUE(def->id == 2 || def->id == 3);
    EXPECT_TRUE(def->isDefault);
    EXPECT_EQ(sortedIds(test::await(service.getAll())), (QList<qint64>{1, 2, 3}));
}

// The result has one entry per link row, with no removal of duplicates: employee 7 has two links
// to branch 1 and one to branch 2, giving 1, 1, 2. An employee without links gets an empty list.
TEST_F(MasterData, BranchLinkedTwiceComesTwice) {
    exec("INSERT INTO branches (id, name) VALUES (1, 'Main'), (2, 'North'), (3, 'South')");
    exec(
        "INSERT INTO branch_employees (branch_id, employee_id) VALUES (1, 7), (1, 7), (2, 7), "
        "(3, 8)");
    BranchesLocalService service(db);
    EXPECT_EQ(sortedIds(test::await(service.getBranchesForEmployee(7))), (QList<qint64>{1, 1, 2}));
    EXPECT_TRUE(test::await(service.getBranchesForEmployee(9)).isEmpty());
}

TEST_F(MasterData, SuppliersSearchEveryTextColumnAtMostTen) {
    // Twelve rows overrun the limit of ten. Suppliers 5, 6 and 7 each hold a distinct value in one
    // column, so a search that finds them proves that column is covered. The phone is padded to
    // eight digits after "05", so supplier 12 has 0500000012.
    for (int i = 1; i <= 12; ++i)
        exec(
            "INSERT INTO suppliers (id, name, phone, address, tax_number, commercial_number) "
            "VALUES (?, ?, ?, ?, ?, ?)",
            {i, QString("Supplier %1").arg(i), QString("05%1").arg(i, 8, 10, QChar('0')),
             i == 5 ? "Riyadh" : "Jeddah", i == 6 ? "TX-777" : "", i == 7 ? "CR-42" : ""});
    SuppliersLocalService service(db);
    EXPECT_EQ(test::await(service.searchSuppliers("")).size(), 10);
    // The stored text is "Riyadh", so this also shows that the case of Latin letters is ignored.
    EXPECT_EQ(sortedIds(test::await(service.searchSuppliers("riyadh"))), (QList<qint64>{5}));
    EXPECT_EQ(sortedIds(test::await(service.searchSuppliers("777"))), (QList<qint64>{6}));
    EXPECT_EQ(sortedIds(test::await(service.searchSuppliers("CR-4"))), (QList<qint64>{7}));
    EXPECT_EQ(sortedIds(test::await(service.searchSuppliers("00000012"))), (QList<qint64>{12}));
}

// With the table gone the caller sees an empty list, the same as for no match, and only the log
// tells them apart. The customer service differs: it logs and throws.
TEST_F(MasterData, SupplierSearchFailureIsLoggedAndGivesNothing) {
    exec("DROP TABLE suppliers");
    LogCapture log;
    SuppliersLocalService service(db);
    EXPECT_TRUE(test::await(service.searchSuppliers("x")).isEmpty());
    EXPECT_EQ(log.countStarting("SuppliersLocalService: no such table"), 1);
}

TEST_F(MasterData, DelegatesSearchNameAndPhone) {
    // The number is appended without padding, so "05661" is found in the phones of 1 (05661), 10
    // (056610) and 11 (056611).
    for (int i = 1; i <= 11; ++i)
        exec("INSERT INTO delegates (id, name, phone) VALUES (?, ?, ?)",
             {i, i == 3 ? "Ahmed" : QString("Delegate %1").arg(i), QString("0566%1").arg(i)});
    DelegatesLocalService service(db);
    EXPECT_EQ(test::await(service.getDelegates()).size(), 10);
    EXPECT_EQ(sortedIds(test::await(service.getDelegates("ahmed"))), (QList<qint64>{3}));
    EXPECT_EQ(sortedIds(test::await(service.getDelegates("05661"))), (QList<qint64>{1, 10, 11}));
}

TEST_F(MasterData, OrderTypesOfABranchAreActiveLinkedAndMatchEitherName) {
    // Each row tests one condition: 3 is inactive, 4 has "take" only in its Arabic name, and 5 is
    // linked to another branch.
    exec(
        "INSERT INTO order_types (id, name_ar, name_en, is_active) VALUES "
        "(1, 'سفري', 'Take away', 1), (2, 'محلي', 'Dine in', 1), "
        "(3, 'سفري قديم', 'Old take away', 0), (4, 'توصيل take', 'Delivery', 1), "
        "(5, 'سفري 2', 'Take out', 1)");
    exec(
        "INSERT INTO order_type_branches (order_type_id, branch_id) VALUES "
        "(1, 1), (2, 1), (3, 1), (4, 1), (5, 2)");
    OrderTypeLocalService service(db);
    EXPECT_EQ(sortedIds(test::await(service.getOrderTypesByBranch(1, "take"))),
              (QList<qint64>{1, 4}));
    EXPECT_EQ(sortedIds(test::await(service.getOrderTypesByBranch(1))), (QList<qint64>{1, 2, 4}));
    // The word is in the Arabic names of 1, 3 and 5, but 3 is inactive and 5 belongs to branch 2.
    EXPECT_EQ(sortedIds(test::await(service.getOrderTypesByBranch(1, "سفري"))), (QList<qint64>{1}));
    // Ids 10 to 24 add fifteen matches to the two already there, so seventeen rows meet the limit
    // of ten.
    for (int i = 10; i < 25; ++i) {
        exec("INSERT INTO order_types (id, name_ar, name_en, is_active) VALUES (?, 'x', 'take', 1)",
             {i});
        exec("INSERT INTO order_type_branches (order_type_id, branch_id) VALUES (?, 1)", {i});
    }
    EXPECT_EQ(test::await(service.getOrderTypesByBranch(1, "take")).size(), 10);
}

// The sort values run against the ids, so a list in id order would fail: Rent (2) comes before
// Power (3). Water has the lowest sort but is inactive, so it must not appear.
TEST_F(MasterData, ActiveExpenseTypesBySort) {
    exec(
        "INSERT INTO expense_types (id, name_ar, name_en, is_active, sort) VALUES "
        "(1, 'كهرباء', 'Power', 1, 3), (2, 'ماء', 'Water', 0, 1), (3, 'إيجار', 'Rent', 1, 2)");
    ExpenseTypeLocalService service(db);
    auto types = test::await(service.getActiveExpenseTypes());
    ASSERT_EQ(types.size(), 2);
    EXPECT_EQ(types[0].id, 3);
    EXPECT_EQ(types[1].id, 1);
}

TEST_F(MasterData, CategoryCountsOnlyProductsWithVariablesInTheBranch) {
    exec(
        "INSERT INTO categories (id, name_ar, name_en, sort) VALUES "
        "(1, 'مشروبات', 'Drinks', 3), (2, 'حلويات', 'Sweets', 1), (3, 'فارغ', 'Empty', 2)");
    exec(
        "INSERT INTO products (id, name_ar, name_en, barcode, category_id, unit_measure_id) "
        "VALUES (1, 'ا', 'a', '1', 1, 1), (2, 'ب', 'b', '2', 1, 1), (3, 'ج', 'c', '3', 2, 1)");
    // Product 1 has two variables in branch 1; the sweets only in branch 2.
    exec(
        "INSERT INTO product_variables (id, product_id, branch_id, name_ar, name_en) VALUES "
        "(1, 1, 1, 'x', 'x'), (2, 1, 1, 'y', 'y'), (3, 2, 1, 'x', 'x'), (4, 3, 2, 'x', 'x')");
    CategoryLocalService service(db);

    // Rows come by sort, and categories with a count of zero stay in the list. Drinks counts 2:
    // product 1 counts once despite its two variables, and product 2 adds one.
    auto counted = test::await(service.getCategoriesWithProductCount(1));
    ASSERT_EQ(counted.size(), 3);
    EXPECT_EQ(counted[0], (CategoryWithProductCount{2, "حلويات", "Sweets", 0}));
    EXPECT_EQ(counted[1], (CategoryWithProductCount{3, "فارغ", "Empty", 0}));
    EXPECT_EQ(counted[2], (CategoryWithProductCount{1, "مشروبات", "Drinks", 2}));
    // Sweets is still first by sort, and its product 3 has a variable in branch 2, so the count
    // there is 1.
    EXPECT_EQ(test::await(service.getCategoriesWithProductCount(2))[0].productCount, 1);

    auto all = test::await(service.getAllCategories());
    ASSERT_EQ(all.size(), 3);
    EXPECT_EQ(all[0].categoryId, 2);
    // The plain list leaves the count at 0 even for categories that do have products, so it can't
    // be used to tell whether a category is empty.
    for (const auto& c : all) EXPECT_EQ(c.productCount, 0);
}

namespace {

class Customers : public LocalDbTest {
protected:
    void SetUp() override {
        // The base setup comes first because the service is built from the fixture's db.
        LocalDbTest::SetUp();
        service = std::make_shared<ClientLocalService>(db);
    }
    // An empty phone ends up as NULL in the table. Several tests pass the id -1 for more than one
    // customer, so there the id does not identify a row.
    static ClientModel client(qint64 id, const QString& name, std::optional<QString> phone) {
        ClientModel c;
        c.id = id;
        c.name = name;
        c.phone = std::move(phone);
        return c;
    }
    // Reads the table without going through the service. SQLite sorts NULL first, so customers
    // without a phone lead, shown as "-", and the id settles their order.
    QStringList namesByPhone() {
        QStringList out;
        for (const Json& r : rows("SELECT name, phone FROM clients ORDER BY phone, id"))
            out.append(jsonString(r, "name") + "/" +
                       (r["phone"].is_null() ? QString("-") : jsonString(r, "phone")));
        return out;
    }
    std::shared_ptr<ClientLocalService> service;
};

}  // namespace

TEST_F(Customers, ListsTenWithoutKeywordAndSearchesNameAndPhone) {
    // Customer 4 has the only Latin name and customer 9 the only phone with 0555. The keyword
    // ending in 1 used below fits customer 1 and customers 10 to 15, seven in all.
    for (int i = 1; i <= 15; ++i)
        test::await(service->addCustomer(
            client(i, i == 4 ? "Ahmed" : QString("عميل %1").arg(i),
                   i == 9 ? QString("0555123") : QString("0500%1").arg(i, 3, 10, QChar('0')))));
    EXPECT_EQ(test::await(service->getCustomers()).size(), 10);
    // A keyword that is present but null acts like no keyword at all.
    EXPECT_EQ(test::await(service->getCustomers(QString())).size(), 10);
    EXPECT_EQ(sortedIds(test::await(service->getCustomers(QString("0555")))), (QList<qint64>{9}));
    EXPECT_EQ(sortedIds(test::await(service->getCustomers(QString("ahmed")))), (QList<qint64>{4}));
    // Arabic letters are matched exactly; "_" stands for any one character.
    EXPECT_EQ(test::await(service->getCustomers(QString("عميل 1"))).size(), 7);
    EXPECT_EQ(sortedIds(test::await(service->getCustomers(QString("A_med")))), (QList<qint64>{4}));
    // "%" reaches the search as a wildcard too: it matches all fifteen customers, cut to ten.
    EXPECT_EQ(test::await(service->getCustomers(QString("%"))).size(), 10);
}

// Both customers have the id -1, so it is the phone alone that clashes. The error is logged once
// and still reaches the caller, and the first row stays as it was.
TEST_F(Customers, AddingAStoredPhoneFailsAndIsLogged) {
    test::await(service->addCustomer(client(-1, "First", "0500")));
    LogCapture log;
    EXPECT_THROW(test::await(service->addCustomer(client(-1, "Second", "0500"))), DatabaseError);
    EXPECT_EQ(
        log.countStarting(
            "ClientLocalService: Error adding customer: UNIQUE constraint failed: clients.phone"),
        1);
    EXPECT_EQ(namesByPhone(), (QStringList{"First/0500"}));
}

TEST_F(Customers, EditAndDeleteTouchOnlyTheChosenDeviceCustomer) {
    test::await(service->addCustomer(client(-1, "Ali", "0501")));
    test::await(service->addCustomer(client(-1, "Omar", "0502")));
    test::await(service->addCustomer(client(-1, "Sara", "0503")));
    auto listed = test::await(service->getCustomers(QString("Ali")));
    ASSERT_EQ(listed.size(), 1);

    ClientModel edited = listed[0];
    edited.name = "Ali Hassan";
    edited.phone = "0509";
    // The key comes from the customer as listed, with the old phone 0501. A key made from the
    // edited copy would carry 0509, which no row has yet.
    test::await(service->updateCustomer(ClientRowKey::of(listed[0]), edited));
    // The key can be made from any model with the right phone and id; the customer need not have
    // been listed first.
    test::await(service->deleteCustomer(ClientRowKey::of(client(-1, "Omar", "0502"))));
    EXPECT_EQ(namesByPhone(), (QStringList{"Sara/0503", "Ali Hassan/0509"}));

    LogCapture log;
    // The row is now found by 0509, and its new phone is Sara's. The update must fail as a whole
    // and leave both rows unchanged.
    ClientModel clash = edited;
    clash.phone = "0503";
    EXPECT_THROW(test::await(service->updateCustomer(ClientRowKey::of(edited), clash)),
                 DatabaseError);
    EXPECT_EQ(log.countStarting("ClientLocalService: Error updating customer: "), 1);
    EXPECT_EQ(namesByPhone(), (QStringList{"Sara/0503", "Ali Hassan/0509"}));
}

// Id 11 is stored twice, once without a phone and once with 0700, and NULL phones do not clash
// under the unique constraint. A key without a phone must therefore reach only the row whose phone
// is NULL, or the edit would also rename "Has phone".
TEST_F(Customers, DownloadedClientsWithoutPhoneAreNamedById) {
    test::await(service->addCustomer(client(11, "No phone A", std::nullopt)));
    test::await(service->addCustomer(client(12, "No phone B", std::nullopt)));
    test::await(service->addCustomer(client(11, "Has phone", "0700")));

    ClientModel edited = client(11, "Renamed", std::nullopt);
    test::await(
        service->updateCustomer(ClientRowKey::of(client(11, "No phone A", std::nullopt)), edited));
    EXPECT_EQ(namesByPhone(), (QStringList{"Renamed/-", "No phone B/-", "Has phone/0700"}));
    test::await(service->deleteCustomer(ClientRowKey{std::nullopt, 12}));
    EXPECT_EQ(namesByPhone(), (QStringList{"Renamed/-", "Has phone/0700"}));
}

// Both a write and a read must throw when the table is missing, and each must leave exactly one
// log line of its own.
TEST_F(Customers, DeleteFailureIsLoggedAndPassedOn) {
    exec("DROP TABLE clients");
    LogCapture log;
    EXPECT_THROW(test::await(service->deleteCustomer(ClientRowKey{QString("1"), 0})),
                 DatabaseError);
    EXPECT_THROW(test::await(service->getCustomers()), DatabaseError);
    EXPECT_EQ(log.countStarting("ClientLocalService: Error deleting customer: no such table"), 1);
    EXPECT_EQ(log.countStarting("ClientLocalService: Error getting all customers: "), 1);
}

}  // namespace localtest
