/*
 * Tests CashierRepository, which serves the selling screen: category rows with product counts,
 * product pages, the carts kept in a JSON file, the employee's branches and the invoice list. The
 * tests start with session 3 open and a signed-in employee, and close the session or sign out
 * where the behaviour without them matters. Carts live in a file under the fixture's folder and
 * the rest in the database, so the cart tests work on the file directly. Invoices are made through
 * CheckoutRepository, which files them under the session open at that time.
 */
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileDevice>

#include "app/repository/cashier_repository.h"
#include "app/repository/checkout_repository.h"
#include "app/services/local/branches_local_service.h"
#include "app/services/local/category_local_service.h"
#include "app/services/local/order_local_service.h"
#include "app/services/local/product_local_service.h"
#include "app/services/local/sessions_local_service.h"
#include "repo_fixture.h"

namespace {

using repotest::failureOf;

class Cashier : public repotest::RepoTest {
protected:
    std::shared_ptr<CashierRepository> repo() { return get<CashierRepository>(); }

    // Categories 1, 2 and 3 with 4, 0 and 6 products in branch 1.
    void threeCategories() {
        category(1, "Drinks", 1);
        category(2, "Empty", 2);
        category(3, "Sweets", 3);
        for (int i = 1; i <= 4; ++i) product(i, 1, 1);
        for (int i = 5; i <= 10; ++i) product(i, 3, 1);
    }
    // The file getCarts and saveCarts work on; tests write or read it directly to set up or check
    // its bytes.
    QString cartsFile() const { return dir.file(QStringLiteral("carts.json")); }
};

TEST_F(Cashier, AllCategoriesLeadsAndEmptyCategoriesAreLeftOut) {
    threeCategories();
    const auto rows = test::await(repo()->getCategoriesWithProductCount());
    ASSERT_EQ(rows.size(), 3);
    // Id -1 marks the row for all categories. Its count is the sum 4 + 0 + 6 = 10, and category 2
    // is missing because it has no products.
    EXPECT_EQ(rows[0].categoryId, -1);
    EXPECT_EQ(rows[0].nameAr, "كل الفئات");
    EXPECT_EQ(rows[0].nameEn, "All Categories");
    EXPECT_EQ(rows[0].productCount, 10);
    EXPECT_EQ(rows[1].categoryId, 1);
    EXPECT_EQ(rows[2].categoryId, 3);
}

TEST_F(Cashier, ABranchWithoutProductsGivesOnlyTheAllRow) {
    category(1, "Drinks", 1);
    const auto rows = test::await(repo()->getCategoriesWithProductCount());
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].categoryId, -1);
    EXPECT_EQ(rows[0].productCount, 0);
}

TEST_F(Cashier, AGivenBranchIsUsedWithOrWithoutASession) {
    category(1, "Drinks", 1);
    // The product is in branch 2 only, while session 3 belongs to branch 1, so a count of 1 can
    // come only from the branch passed in.
    product(1, 1, 2);
    EXPECT_EQ(test::await(repo()->getCategoriesWithProductCount(2)).front().productCount, 1);
    closeSession(3);
    EXPECT_EQ(test::await(repo()->getCategoriesWithProductCount(2)).front().productCount, 1);
    EXPECT_EQ(test::await(repo()->getProducts(-1, 1, {}, 2)).size(), 1);
}

TEST_F(Cashier, WithoutBranchAndSessionCategoriesFailAndProductsAreUnfiltered) {
    category(1, "Drinks", 1);
    product(1, 1, 1);
    product(2, 1, 2);
    closeSession(3);
    test::LogCapture log;
    EXPECT_EQ(failureOf(repo()->getCategoriesWithProductCount()), "Session not found");
    EXPECT_TRUE(
        log.has("SessionsRepository.getCategoriesWithProductCount: Error fetching current "
                "session for categories: Session not found"));
    // One product is in each branch, so getting both shows that no branch filter was applied,
    // while the category call above fails.
    EXPECT_EQ(test::await(repo()->getProducts(-1, 1, {})).size(), 2);
}

TEST_F(Cashier, ProductsComeInPagesOfFifty) {
    category(1, "Drinks", 1);
    for (int i = 1; i <= 120; ++i) product(i, 1, 1);
    EXPECT_EQ(test::await(repo()->getProducts(-1, 1, {})).size(), 50);
    // 120 products fill pages of 50, 50 and 20, so page 3 holds the last 20. Category -1 means no
    // category filter.
    EXPECT_EQ(test::await(repo()->getProducts(-1, 3, {})).size(), 20);
}

TEST_F(Cashier, CartsAreNeverEmpty) {
    // The null entry stands for no file at all, the other for JSON cut off in the middle. Both
    // must give one fresh cart.
    const QList<QByteArray> files{QByteArray(), QByteArray("[{\"open_at\": \"2025-03")};
    for (const QByteArray& content : files) {
        if (!content.isNull()) {
            // f is destroyed at the end of this block, which closes the file and flushes the bytes
            // before getCarts reads it.
            QFile f(cartsFile());
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        const QList<CashierCartModel> carts = test::await(repo()->getCarts());
        ASSERT_EQ(carts.size(), 1);
        // Noon on this day is the fixture's fixed current time, so the new cart is stamped as
        // opened now.
        EXPECT_EQ(carts[0].openAt, test::local(2025, 3, 5, 12));
        EXPECT_TRUE(carts[0].items.isEmpty());
        EXPECT_EQ(carts[0].discountType, DiscountType::amount);
        EXPECT_EQ(carts[0].discountValue, Num(0));
    }
}

TEST_F(Cashier, StoredCartsComeBackInTheirOrder) {
    CashierCartModel first;
    first.openAt = test::local(2025, 3, 5, 9);
    CashierCartModel second;
    // Opened an hour before the first cart, so sorting by opening time would swap the two and be
    // noticed.
    second.openAt = test::local(2025, 3, 5, 8);
    second.items = {localtest::cartLine(1, 5, 2)};
    test::await(repo()->saveCarts({first, second}));
    const auto carts = test::await(repo()->getCarts());
    ASSERT_EQ(carts.size(), 2);
    EXPECT_EQ(carts[0].openAt, first.openAt);
    EXPECT_EQ(carts[1].openAt, second.openAt);
    EXPECT_EQ(carts[1].items.size(), 1);
}

TEST_F(Cashier, AFailedCartsSaveIsLoggedAndLeavesTheFile) {
    CashierCartModel kept;
    kept.openAt = test::local(2025, 3, 5, 9);
    test::await(repo()->saveCarts({kept}));
    QFile f(cartsFile());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray before = f.readAll();
    // Closed here because the same QFile is opened again at the end, and opening an open file
    // fails.
    f.close();

    // A read-only folder stops everyone but root; root is stopped by a
    // folder whose parent is a plain file.
    const bool root = ::geteuid() == 0;
    const QFileDevice::Permissions old = QFile::permissions(dir.path());
    auto carts = get<CartLocalService>();
    if (root) {
        QFile blocker(dir.file(QStringLiteral("blocker")));
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        // No folder can be created below a plain file, so the save fails for root too.
        carts = std::make_shared<CartLocalService>(blocker.fileName() + "/sub");
    } else {
        QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    }
    // Built by hand so that the cart service can be replaced; the other services come from the
    // fixture.
    CashierRepository failing(get<SessionsLocalService>(), get<CategoryLocalService>(),
                              get<ProductLocalService>(), carts, get<OrderLocalService>(),
                              get<BranchesLocalService>(), config);
    test::LogCapture log;
    // Two carts instead of the one kept, so a write that got through would change the file's
    // bytes.
    test::await(failing.saveCarts({CashierCartModel{}, CashierCartModel{}}));
    // Restored before the checks, since a failing ASSERT returns at once and would leave the
    // folder read-only.
    if (!root) QFile::setPermissions(dir.path(), old);

    EXPECT_TRUE(log.has("CashierRepository.saveCarts: Error saving carts: "));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
}

TEST_F(Cashier, OnlyActiveBranchesOfTheSignedInEmployee) {
    branch(3, "Closed", false);
    link(1, 3);
    QList<qint64> ids;
    for (const auto& b : test::await(repo()->getBranchesForEmployee())) ids << b.id;
    EXPECT_EQ(ids, (QList<qint64>{1, 2}));
    signOut();
    EXPECT_TRUE(test::await(repo()->getBranchesForEmployee()).isEmpty());
}

TEST_F(Cashier, SessionInvoicesListOnlyThatSession) {
    auto checkout = get<CheckoutRepository>();
    CashierCartModel cart;
    cart.items = {localtest::cartLine(1, 5, 1)};
    test::await(checkout->saveOrder({}, {}, cart));
    // Session 3 is closed before session 4 opens, so the next two sales belong to session 4: one
    // sale against two, three in all.
    closeSession(3);
    session(4, 1, 1);
    test::await(checkout->saveOrder({}, {}, cart));
    test::await(checkout->saveOrder({}, {}, cart));

    const auto page = test::await(
        repo()->fetchInvoices(std::nullopt, std::nullopt, 1, {}, std::nullopt, qint64{3}));
    ASSERT_EQ(page.items.size(), 1);
    EXPECT_EQ(page.items[0].sessionId, 3);
    const auto all =
        test::await(repo()->fetchInvoices(std::nullopt, std::nullopt, 1, {}, std::nullopt));
    EXPECT_EQ(all.items.size(), 3);
}

}  // namespace
