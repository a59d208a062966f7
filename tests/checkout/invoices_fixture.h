/*
 * Gives invoice list tests a real repository whose reads can be held back. SetUp puts a
 * GatedCashierRepository in the service locator in place of the CashierRepository, and the fixture
 * keeps the same instance in orders. A test sets holdNext, starts loads, then lets the answers go
 * one at a time with releaseFirst. TearDown opens the gates still queued before the base fixture
 * takes its own things down.
 */
#pragma once

#include <QFuture>
#include <QPromise>
#include <deque>

#include "app/presentation/cashier_invoice/controller/cashier_invoice_cubit.h"
#include "app/presentation/cashier_invoice/screens/cashier_invoice_screen.h"
#include "app/presentation/cashier_invoice/screens/display_cashier_invoice_screen.h"
#include "app/repository/cashier_repository.h"
#include "app/services/local/branches_local_service.h"
#include "app/services/local/cart_local_service.h"
#include "app/services/local/category_local_service.h"
#include "app/services/local/order_local_service.h"
#include "app/services/local/product_local_service.h"
#include "app/services/local/sessions_local_service.h"
#include "screen_fixture.h"

namespace checkouttest {

// The real repository, with every page read recorded and the next ones open
// to being held back until released.
class GatedCashierRepository : public CashierRepository {
public:
    using CashierRepository::CashierRepository;

    // The real read ends before the wait begins, so a held answer carries the rows as they were
    // then, not as they are when released.
    QCoro::Task<PaginationResultModel<CashierInvoiceModel>> fetchInvoices(
        std::optional<qint64> branchId, std::optional<QDateTime> from, qint64 page, QString search,
        std::optional<QDateTime> to, std::optional<qint64> sessionId) override {
        searches << search;
        pages << page;
        // Held by the order of the calls, not of the reads' ends: on a loaded
        // machine a later read can end first.
        const bool hold = holdNext > 0;
        // Counted down before the first co_await, so a second call made meanwhile sees the new
        // count.
        if (hold) --holdNext;
        auto read = CashierRepository::fetchInvoices(branchId, from, page, search, to, sessionId);
        PaginationResultModel<CashierInvoiceModel> result = co_await std::move(read);
        if (hold) {
            auto gate = std::make_shared<QPromise<void>>();
            gate->start();
            // Queued once its read has ended, so the gates stand in the order the reads ended. A
            // test has to wait for a gate to appear before releasing it.
            gates.push_back(gate);
            QFuture<void> opened = gate->future();
            co_await opened;
        }
        co_return result;
    }
    // Needs at least one gate queued. The local copy keeps the promise alive after the pop, until
    // finish has run.
    void releaseFirst() {
        auto gate = gates.front();
        gates.pop_front();
        gate->finish();
    }

    QStringList searches;
    QList<qint64> pages;
    // Counts calls still to be held: with 2, the next two wait and the third passes straight
    // through.
    int holdNext = 0;
    std::deque<std::shared_ptr<QPromise<void>>> gates;
};

class InvoicesTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        orders = std::make_shared<GatedCashierRepository>(
            get<SessionsLocalService>(), get<CategoryLocalService>(), get<ProductLocalService>(),
            get<CartLocalService>(), get<OrderLocalService>(), get<BranchesLocalService>(),
            config);
        getIt().replaceInstance<CashierRepository>(orders);
    }
    void TearDown() override {
        while (!orders->gates.empty()) orders->releaseFirst();
        // Lets the released reads run to their end while the services are still there.
        settle();
        ScreenTest::TearDown();
    }

    // A stored order of session 3 paid in cash, as the checkout saves it.
    CashierInvoiceModel addOrder(std::vector<double> prices = {100}) {
        return test::await(get<CheckoutRepository>()->saveOrder(
                               {method(1, "cash")}, {{1, QStringLiteral("1000")}}, *cartOf(prices)))
            .invoice;
    }
    void addReturnNaming(const QString& code) {
        sql(QStringLiteral("INSERT INTO cashier_invoice_returns (original_invoice_code, created_at,"
                           " return_items, total_return_amount, total_tax_amount,"
                           " creator_employee_id, branch_id, session_id) VALUES"
                           " (?, '2025-03-05T11:00:00.000', '[]', 10, 0, 1, 1, 3)"),
            {code});
    }
    std::shared_ptr<CashierInvoiceCubit> listCubit() {
        return getIt().get<CashierInvoiceCubit>();
    }
    // Keeps the order of the page's items, so a test can check sorting as well as content.
    QList<qint64> ids(const CashierInvoiceCubit& cubit) const {
        QList<qint64> out;
        for (const auto& o : cubit.page().items) out << o.id;
        return out;
    }

    std::shared_ptr<GatedCashierRepository> orders;
};

}  // namespace checkouttest
