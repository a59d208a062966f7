/*
 * Runs the invoice list cubit against the real repository and database: paging, search, filters,
 * selection and answers that arrive out of order. Tests store rows through the fixture, drive the
 * cubit and compare the invoice numbers of the page it holds. A search or filter change starts a
 * load that the caller does not await, so those tests poll the state or count before they read
 * rows.
 */
#include <QCoroSignal>
#include <QSignalSpy>

#include "app/services/local/branches_local_service.h"
#include "app/services/local/client_local_service.h"
#include "app/services/local/payment_method_local_service.h"
#include "app/services/local/product_local_service.h"
#include "app/services/local/sales_invoice_local_service.h"
#include "app/services/local/sales_return_local_service.h"
#include "app/services/local/sessions_local_service.h"
#include "sales_invoices/sales_fixture.h"
#include "support/test_gate.h"

namespace salestest {

namespace {

class SalesList : public SalesTest {
protected:
    // Awaits the first load, so rows have to be stored before this call to show up in it.
    std::shared_ptr<SalesInvoicesCubit> list() {
        auto c = find<SalesInvoicesCubit>();
        test::await(c->init());
        return c;
    }
    // Keeps the order of the page, so comparing the list checks sorting as well as membership.
    static QStringList numbers(const SalesInvoicesCubit& c) {
        QStringList out;
        for (const auto& i : c.result().items) out << i.invoiceNumber;
        return out;
    }
};

// Holds back the answer of the first list read until the gate opens.
class HeldFirstAnswer : public SalesInvoiceRepository {
public:
    using SalesInvoiceRepository::SalesInvoiceRepository;
    QCoro::Task<PaginationResultModel<SalesInvoiceModel>> getSalesInvoices(
        qint64 page, QString search, std::optional<qint64> branchId, std::optional<QDateTime> from,
        std::optional<QDateTime> to) override {
        // Settled before the first suspension, so a later read that overtakes this one is still
        // told apart from it.
        const bool hold = ++calls == 1;
        auto answer = co_await SalesInvoiceRepository::getSalesInvoices(page, std::move(search),
                                                                        branchId, from, to);
        // The real read has finished by now, so the held answer carries the rows of its own query,
        // however late it is delivered.
        if (hold) co_await gate.passed();
        if (fail && !hold) throw std::runtime_error("disk gone");
        co_return answer;
    }
    int calls = 0;
    bool fail = false;
    test::Gate gate;
};

TEST_F(SalesList, PagesNewestFirst) {
    // All of them share the default creation time, so N23 coming first cannot be due to the date.
    for (int i = 1; i <= 23; ++i) stored(QStringLiteral("N%1").arg(i));
    auto c = list();
    EXPECT_TRUE(c->is<SalesInvoicesLoaded>());
    EXPECT_EQ(c->result().count, 23);
    // Ten to a page: N23 to N14, N13 to N4, then the three left over.
    EXPECT_EQ(c->result().numberOfPages, 3);
    EXPECT_EQ(numbers(*c).first(), "N23");
    EXPECT_EQ(numbers(*c).last(), "N14");
    test::await(c->loadInvoices(3));
    EXPECT_EQ(numbers(*c), (QStringList{"N3", "N2", "N1"}));
    EXPECT_EQ(c->result().page, 3);
    // Refresh stays on the page it is on.
    stored("N24");
    test::await(c->refresh());
    EXPECT_EQ(c->result().page, 3);
    EXPECT_EQ(c->result().count, 24);
}

TEST_F(SalesList, NothingStoredIsEmptyWithOnePage) {
    auto c = list();
    EXPECT_TRUE(c->is<SalesInvoicesEmpty>());
    EXPECT_EQ(c->result().count, 0);
    // Zero rows still make one page, not zero.
    EXPECT_EQ(c->result().numberOfPages, 1);
}

TEST_F(SalesList, SearchFollowsTheTrimmedText) {
    ClientModel nora;
    nora.name = QStringLiteral("Nora");
    nora.phone = QStringLiteral("0551234567");
    stored("INV-2025-0001", 1, test::local(2025, 3, 5, 10), nora);
    stored("INV-2025-0002");
    stored("INV-2025-0003", 1, test::local(2025, 3, 5, 10), nora);
    auto c = list();
    c->searchController().setText("0551234567");
    ASSERT_TRUE(test::waitUntil([&] { return c->result().count == 2; }));
    EXPECT_EQ(numbers(*c), (QStringList{"INV-2025-0003", "INV-2025-0001"}));

    // A trailing blank leaves the applied text as it is: no load starts.
    QSignalSpy changes(c.get(), &Cubit::changed);
    c->searchController().setText("0551234567 ");
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(c->searchText(), "0551234567");

    c->searchController().setText("0002");
    ASSERT_TRUE(test::waitUntil([&] { return c->result().count == 1; }));
    c->searchController().clear();
    ASSERT_TRUE(test::waitUntil([&] { return c->result().count == 3; }));
}

TEST_F(SalesList, AnOlderSlowAnswerIsDropped) {
    stored("A-1");
    stored("B-2");
    auto held = std::make_shared<HeldFirstAnswer>(
        get<BranchesLocalService>(), get<ClientLocalService>(), get<ProductLocalService>(),
        get<SalesInvoiceLocalService>(), get<PaymentMethodLocalService>(),
        get<SalesReturnLocalService>(), get<SessionsLocalService>(), config);
    auto c = std::make_shared<SalesInvoicesCubit>(held);
    auto first = c->init();  // its read is held
    // Without this wait the search below could be the first read and be held in its place.
    ASSERT_TRUE(test::waitUntil([&] { return held->calls == 1; }));
    c->searchController().setText("B-");
    // The first answer is still behind the gate, so these rows can only come from the search.
    ASSERT_TRUE(test::waitUntil([&] { return c->is<SalesInvoicesLoaded>(); }));
    held->gate.open();
    // Awaited so that the late answer, which holds both invoices, has been delivered before the
    // rows are checked.
    test::await(std::move(first));
    EXPECT_EQ(numbers(*c), QStringList{"B-2"});
    EXPECT_TRUE(c->is<SalesInvoicesLoaded>());

    // A failed load keeps the rows it had.
    held->fail = true;
    test::LogCapture logs;
    test::await(c->loadInvoices(1));
    EXPECT_TRUE(c->is<SalesInvoicesError>());
    EXPECT_EQ(numbers(*c), QStringList{"B-2"});
    EXPECT_TRUE(logs.has("SalesInvoicesCubit.loadInvoices: Failed to load invoices: disk gone"));
}

TEST_F(SalesList, FilterByBranchAndCreationDay) {
    stored("B1-early", 1, test::local(2025, 3, 1, 9));
    stored("B2-late", 2, test::local(2025, 3, 4, 23, 59));
    stored("B2-next", 2, test::local(2025, 3, 5, 0, 0));
    auto c = list();
    EXPECT_FALSE(c->isFilterActive());
    struct Case {
        std::optional<qint64> branch;
        std::optional<QDateTime> from, to;
        QStringList expected;
    };
    // `to` covers its whole day: 4 March 00:00 takes in the row of 23:59 that day but not the one
    // of 5 March 00:00. The fourth case matches nothing, as the one row of branch 1 is from 1
    // March.
    const QList<Case> cases{
        {2, {}, {}, {"B2-next", "B2-late"}},
        {{}, {}, test::local(2025, 3, 4), {"B2-late", "B1-early"}},
        {{}, test::local(2025, 3, 4, 12), {}, {"B2-next", "B2-late"}},
        {1, test::local(2025, 3, 2), {}, {}},
        // 0 is the dialog's "all branches".
        {0, {}, {}, {"B2-next", "B2-late", "B1-early"}},
    };
    for (const Case& k : cases) {
        c->applyFilter(k.branch, k.from, k.to);
        // Needs applyFilter to have left the former settled state when it returns, or the wait
        // would end on the previous case's rows.
        ASSERT_TRUE(test::waitUntil(
            [&] { return c->is<SalesInvoicesLoaded>() || c->is<SalesInvoicesEmpty>(); }));
        EXPECT_EQ(numbers(*c), k.expected);
    }
    EXPECT_FALSE(c->isFilterActive());
    c->applyFilter(2, {}, {});
    EXPECT_TRUE(c->isFilterActive());
}

TEST_F(SalesList, SetInvoiceSelectsWithoutLoading) {
    auto c = find<SalesInvoicesCubit>();
    // Read before stored() runs, so the insert is part of the difference checked below.
    const qint64 jobs = db->jobsRun();
    test::await(c->setInvoice(stored("S-1")));
    EXPECT_TRUE(c->is<SalesInvoiceSelected>());
    EXPECT_EQ(c->selectedInvoice()->invoiceNumber, "S-1");
    // Only the insert above touched the database.
    EXPECT_LE(db->jobsRun() - jobs, 1);
}

}  // namespace

}  // namespace salestest
