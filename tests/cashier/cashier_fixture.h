/*
 * Supplies the cashier tests with a started controller over real repositories, and with recorders
 * for toasts and product page requests. CashierTest seeds two categories, tests add products with
 * sellable(), and start() then builds the controller with its page loader routed through
 * RecordingPages. Each request is noted there before the repository answers it. The recorders are
 * called through a captured `this`, so they must stay in place for as long as their callbacks can
 * run.
 */
#pragma once

#include <QFile>
#include <QFuture>
#include <QPromise>
#include <QSignalSpy>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "app/core/utils/toasts.h"
#include "app/presentation/cashier/controller/cashier_cubit.h"
#include "app/repository/cashier_repository.h"
#include "repositories/repo_fixture.h"

namespace cashier_test {

// Toasts in the order shown.
struct ToastLog {
    ToastLog() {
        setToastSink([this](ToastKind kind, const QString& text) { shown.emplace_back(kind, text); });
    }
    // Removes the sink while `shown` still exists. It leaves no sink rather than putting an
    // earlier one back, so two logs should not overlap.
    ~ToastLog() { setToastSink({}); }
    bool has(ToastKind kind, const QString& text) const {
        for (const auto& [k, t] : shown)
            if (k == kind && t == text) return true;
        return false;
    }
    std::vector<std::pair<ToastKind, QString>> shown;
};

// The repository's product pages, every request recorded; a request for a
// held text waits until the gate opens.
struct RecordingPages {
    struct Request {
        std::optional<qint64> categoryId;
        int page;
        QString search;
    };
    std::vector<Request> requests;
    std::optional<QString> heldSearch;
    // Opens once and for good: after finish(), later held requests pass straight through. Each
    // waiting answer shares ownership of it.
    std::shared_ptr<QPromise<void>> gate = std::make_shared<QPromise<void>>();

    CashierProductPages pages(std::shared_ptr<CashierRepository> repo) {
        return [this, repo](std::optional<qint64> categoryId, int page, QString search) {
            requests.push_back({categoryId, page, search});
            // An empty heldSearch equals no text, not even an empty one, so by default nothing is
            // held.
            return answer(repo, categoryId, page, search, heldSearch == search, gate);
        };
    }
    QStringList searches() const {
        QStringList out;
        for (const Request& r : requests) out << r.search;
        return out;
    }

private:
    // Static, with its arguments by value, so the coroutine owns what it uses while suspended and
    // doesn't depend on the recorder.
    static QCoro::Task<QList<ProductModel>> answer(std::shared_ptr<CashierRepository> repo,
                                                   std::optional<qint64> categoryId, int page,
                                                   QString search, bool held,
                                                   std::shared_ptr<QPromise<void>> gate) {
        QList<ProductModel> rows;
        // Without a category the page is empty and the repository isn't asked. Rows are read
        // before the wait below, so a held answer delivers what was found at the time of the
        // request.
        if (categoryId) rows = co_await repo->getProducts(*categoryId, page, search);
        if (held) {
            QFuture<void> opened = gate->future();
            co_await opened;
        }
        co_return rows;
    }
};

// The real repositories over a fresh database with employee 1 in open
// session 3 of branch 1; products are added per test.
class CashierTest : public repotest::RepoTest {
protected:
    void SetUp() override {
        RepoTest::SetUp();
        category(1, "Drinks", 1);
        category(2, "Sweets", 2);
    }
    void TearDown() override {
        // A test that never called start() has no controller. Otherwise it is closed and let go
        // before the base fixture is torn down beneath it.
        if (cubit) cubit->close();
        cubit.reset();
        RepoTest::TearDown();
    }

    // A product of branch 1 with `variables` variables (ids 1000 * id + n),
    // each with a retail (default) and a wholesale price.
    void sellable(qint64 id, const QString& name, const QString& barcode, double stock = 10,
                  double retail = 10, double wholesale = 8, int variables = 1,
                  bool multivariate = false, qint64 categoryId = 1) {
        test::await(db->insert(QStringLiteral("products"),
                               Json{{"id", id},
                                    {"name_ar", name},
                                    {"name_en", name},
                                    {"barcode", barcode},
                                    {"category_id", categoryId},
                                    {"is_multivariate", multivariate ? 1 : 0},
                                    {"unit_measure_id", 1}}));
        for (int n = 1; n <= variables; ++n) {
            const Json prices = Json::array(
                {Json{{"price_type", Json{{"key", "retail"}, {"is_default", true}}},
                      {"price_with_out_any_tax", retail}},
                 Json{{"price_type", Json{{"key", "wholesale"}, {"is_default", false}}},
                      {"price_with_out_any_tax", wholesale}}});
            // Product 7 gets variables 7001, 7002 and so on; the first is named Small and each
            // later one Large. The prices go into their column as JSON text.
            test::await(db->insert(QStringLiteral("product_variables"),
                                   Json{{"id", id * 1000 + n},
                                        {"product_id", id},
                                        {"branch_id", 1},
                                        {"name_ar", n == 1 ? "Small" : "Large"},
                                        {"name_en", n == 1 ? "Small" : "Large"},
                                        {"stock_quantity", stock},
                                        {"is_taxable", variablesTaxable ? 1 : 0},
                                        {"price_details", prices.dump()}}));
        }
    }
    // Item 1 gets id 101 and barcode 91, Item 60 id 160 and barcode 960, which keeps clear of the
    // small ids that tests use.
    void manyProducts(int n) {
        for (int i = 1; i <= n; ++i)
            sellable(100 + i, QStringLiteral("Item %1").arg(i), QStringLiteral("9%1").arg(i));
    }

    // A started controller whose product pages are recorded.
    CashierCubit& start(std::chrono::milliseconds autoSave = CashierCubit::kAutoSaveInterval) {
        auto repo = get<CashierRepository>();
        cubit = std::make_shared<CashierCubit>(repo, recorder.pages(repo), autoSave);
        // Waits for init() to end, so the caller finds either loaded carts and products or the
        // error state.
        test::await(cubit->init());
        return *cubit;
    }
    // Lets the detached work of the last call finish.
    void settleSaves() { test::await(cubit->saveCarts()); }

    QString cartsFile() const { return dir.file(QStringLiteral("carts.json")); }
    Json cartsOnDisk() const {
        QFile f(cartsFile());
        if (!f.open(QIODevice::ReadOnly)) return Json();
        // With exceptions off, broken text gives a discarded value instead of a throw; a file that
        // can't be opened gives null above. Neither equals a proper list of carts.
        return Json::parse(f.readAll().toStdString(), nullptr, false);
    }
    // Carts made here differ only in their opening time, which is how the tests tell them apart.
    CashierCartModel cartAt(int hour) {
        CashierCartModel c;
        c.openAt = test::local(2025, 3, 5, hour);
        return c;
    }
    // Looks only through the products the controller lists now, so call start() first and mind the
    // current search and page. A missing id marks the test as failed but lets it run on with an
    // empty product.
    ProductModel productOf(qint64 id) {
        for (const ProductModel& p : cubit->products())
            if (p.id == id) return p;
        ADD_FAILURE() << "product " << id << " not listed";
        return {};
    }

    // Declared before the controller, whose page loader points to it, so it is also destroyed
    // after it.
    RecordingPages recorder;
    std::shared_ptr<CashierCubit> cubit;
    // Variables made by `sellable` carry the default tax.
    bool variablesTaxable = true;
};

}  // namespace cashier_test
