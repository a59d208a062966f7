/*
 * Drives the quotation list cubit through its public calls and reads back its state and result.
 * Most tests store rows in the fixture's database, await init() for the first page, then page,
 * search or refresh. Paging and typing return before their load has ended, so those tests poll
 * with waitUntil, while init() and refresh() are awaited. One test swaps the repository for a
 * loader whose answers it releases by hand, to fix the order in which overlapping searches end.
 */
#include <QCoroSignal>
#include <map>

#include "app/core/utils/text_controller.h"
#include "offers_fixture.h"
#include "support/test_gate.h"

namespace offerstest {
namespace {

class QuotationsListTest : public OffersTest {
protected:
    // Makes a new cubit on every call. Rows that a test expects in the first result have to be
    // stored before init() is awaited.
    std::shared_ptr<OffersInvoicesCubit> list() {
        return std::make_shared<OffersInvoicesCubit>(get<OffersInvoiceRepository>());
    }
    QStringList numbers(const OffersInvoicesCubit& cubit) {
        QStringList out;
        for (const OffersInvoiceModel& q : cubit.result().items) out << q.invoiceNumber;
        return out;
    }
};

TEST_F(QuotationsListTest, TwentyFiveQuotationsMakeThreePagesNewestFirst) {
    // Zero padding to three digits gives 001 to 025. The rows are stored in that order, so newest
    // first means 025 down to 001.
    for (int i = 1; i <= 25; ++i)
        storeNumber(QStringLiteral("QUO-2025-%1").arg(i, 3, 10, QChar(u'0')));
    auto cubit = list();
    test::await(cubit->init());
    EXPECT_TRUE(cubit->is<OffersInvoicesListLoaded>());
    EXPECT_EQ(cubit->result().count, 25);
    EXPECT_EQ(cubit->result().numberOfPages, 3);
    EXPECT_EQ(numbers(*cubit).first(), "QUO-2025-025");
    // Twenty-five rows on three pages with five on the last fits ten a page: 10 + 10 + 5.
    cubit->onPageChanged(3);
    ASSERT_TRUE(test::waitUntil([&] { return cubit->result().page == 3; }));
    EXPECT_EQ(numbers(*cubit), (QStringList{"QUO-2025-005", "QUO-2025-004", "QUO-2025-003",
                                            "QUO-2025-002", "QUO-2025-001"}));
    // A refresh reloads the page being shown and does not go back to the first.
    test::await(cubit->refresh());
    EXPECT_EQ(cubit->result().page, 3);
}

TEST_F(QuotationsListTest, TypingSearchesNumbersAndNotesAndIgnoresTrailingSpaces) {
    storeNumber(QStringLiteral("QUO-2025-001"));
    // The number of this row does not match the search below; its note does, so finding it proves
    // that notes are searched.
    storeNumber(QStringLiteral("QUO-2024-007"), QStringLiteral("follows QUO-2025 talks"));
    storeNumber(QStringLiteral("QUO-2024-008"), QStringLiteral("hotel"));
    auto cubit = list();
    test::await(cubit->init());
    int loads = 0;
    // Connected after init(), so the first load is not counted.
    QObject::connect(cubit.get(), &Cubit::changed, [&] {
        if (cubit->is<OffersInvoicesListLoading>()) ++loads;
    });
    cubit->searchController()->setText(QStringLiteral("QUO-2025"));
    // init() already reached the loaded state. The wait relies on setText having left it, or it
    // could end on the old list of three.
    ASSERT_TRUE(test::waitUntil([&] { return cubit->is<OffersInvoicesListLoaded>(); }));
    // QUO-2024-007 comes first because it was stored later, although its number sorts lower.
    EXPECT_EQ(numbers(*cubit), (QStringList{"QUO-2024-007", "QUO-2025-001"}));
    // Both texts trim to the search already loaded, so neither starts a load and the count stays
    // at 1.
    cubit->searchController()->setText(QStringLiteral("QUO-2025 "));
    cubit->searchController()->setText(QStringLiteral("  QUO-2025"));
    EXPECT_EQ(loads, 1);
    cubit->searchController()->setText(QStringLiteral("nothing like it"));
    ASSERT_TRUE(test::waitUntil([&] { return cubit->is<OffersInvoicesListEmpty>(); }));
    EXPECT_TRUE(cubit->result().items.isEmpty());
    // An empty result still reports one page, not zero.
    EXPECT_EQ(cubit->result().numberOfPages, 1);
}

// Each search's answer is held until the test lets it through.
TEST_F(QuotationsListTest, AnAnswerToAnOlderSearchNeverReplacesTheNewerOne) {
    std::map<QString, std::shared_ptr<test::Gate>> gates;
    for (const char* text : {"", "QUO", "QUO-2025"}) gates[text] = std::make_shared<test::Gate>();
    // The only item carries the search text as its number, so the list shows which search was
    // answered.
    const auto page = [](const QString& search) {
        PaginationResultModel<OffersInvoiceModel> r;
        OffersInvoiceModel q;
        q.invoiceNumber = search.isEmpty() ? QStringLiteral("all") : search;
        r.items = {q};
        r.count = 1;
        r.numberOfPages = 1;
        return r;
    };
    OffersInvoicesCubit::Loader loader =
        [&gates, page](qint64,
                       QString search) -> QCoro::Task<PaginationResultModel<OffersInvoiceModel>> {
        // Captures live in the closure, not in the coroutine frame, so the loader must still exist
        // when page is used after the wait.
        std::shared_ptr<test::Gate> gate = gates.at(search);
        co_await gate->passed();
        co_return page(search);
    };
    auto cubit = std::make_shared<OffersInvoicesCubit>(loader);
    // Kept unawaited: its gate is still shut, and awaiting it here would hang.
    auto init = cubit->init();
    cubit->searchController()->setText(QStringLiteral("QUO"));
    cubit->searchController()->setText(QStringLiteral("QUO-2025"));
    gates["QUO-2025"]->open();
    ASSERT_TRUE(test::waitUntil([&] { return cubit->is<OffersInvoicesListLoaded>(); }));
    gates["QUO"]->open();
    gates[""]->open();
    // The older answers have been let through after the newest. Awaiting init() and running the
    // event loop gives them their chance to replace the list before it is checked.
    test::await(std::move(init));
    QCoreApplication::processEvents();
    EXPECT_EQ(numbers(*cubit), QStringList{"QUO-2025"});
    EXPECT_TRUE(cubit->is<OffersInvoicesListLoaded>());
}

TEST_F(QuotationsListTest, AFailedLoadKeepsThePreviousResult) {
    storeNumber(QStringLiteral("QUO-2025-001"));
    auto cubit = list();
    test::await(cubit->init());
    // Makes the next query fail while the cubit still holds a good result.
    sql("DROP TABLE offers_invoices");
    test::LogCapture log;
    test::await(cubit->refresh());
    EXPECT_TRUE(cubit->is<OffersInvoicesListError>());
    EXPECT_EQ(numbers(*cubit), QStringList{"QUO-2025-001"});
    EXPECT_TRUE(log.has("OffersInvoicesListCubit.loadInvoices: Failed to load invoices: "));
    EXPECT_TRUE(
        log.has("OffersInvoiceRepository.getOffersInvoices: Failed to get offers invoices: "));
}

TEST_F(QuotationsListTest, SetInvoiceIsSeenBeforeItYields) {
    auto cubit = list();
    OffersInvoiceModel q;
    q.invoiceNumber = QStringLiteral("QUO-2025-004");
    // The task is held, not awaited, so the checks see what setInvoice() does before its first
    // suspension. It is awaited last to let it finish while the cubit exists.
    auto task = cubit->setInvoice(q);
    ASSERT_TRUE(cubit->selectedInvoice());
    EXPECT_EQ(cubit->selectedInvoice()->invoiceNumber, "QUO-2025-004");
    EXPECT_TRUE(cubit->is<OffersInvoiceSelected>());
    test::await(std::move(task));
}

}  // namespace
}  // namespace offerstest
