/*
 * Checks that screens already open in the shell follow writes made straight to the database. The
 * table of document lists feeds two parameterised suites: one stands on a list's page, the other
 * on a document's display opened from such a list. Both store documents, note what is shown, run
 * an UPDATE and wait for the visible labels to change without navigating again. The last two tests
 * need no shell: they drive StoredReload through gated re-reads and LoadGenerations through fixed
 * sequences of loads.
 */
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <vector>

#include "app/core/utils/cubit.h"
#include "app/core/widgets/table/table_elements.h"
#include "app/data/database/database.h"
#include "app/data/database/table_changes.h"
#include "app/presentation/common/controller/stored_reload.h"
#include "app/repository/checkout_repository.h"
#include "app/services/local/sessions_local_service.h"
#include "local_services/local_db.h"
#include "shell/shell_fixture.h"
#include "support/test_gate.h"

namespace {


// A stored document list of the sidebar: how to store `n` documents none of
// which is uploaded, and the write that marks them all uploaded, as an
// upload or a download would, made behind the screen's back.
struct FollowedList {
    // The sidebar entry's text. It is also what finds the entry to click and, with its spaces
    // removed, what names the test.
    const char* entry;
    // Rows a page holds: one more makes a second page. 0: no pages.
    int pageSize;
    // Called after sign-in and after branches 1 and 2 are stored, since the rows refer to that
    // employee and those branches.
    std::function<void(Database& db, qint64 employee, int n)> store;
    // Run with no WHERE, so each stored row is marked. The remote id is derived from the row's
    // own, so row 5 gets 705 and no two rows share one.
    const char* markUploaded;
};

void PrintTo(const FollowedList& list, std::ostream* out) { *out << list.entry; }

// Calls params with 1 to n, not from 0, and awaits each insert before the next, so the rows are
// stored in the order of their dates.
void rawRows(Database& db, int n, const QString& statement, std::function<Params(int)> params) {
    for (int i = 1; i <= n; ++i) test::await(db.execute(statement, params(i)));
}

// Pads the day to two digits: 5 gives 2025-02-05T10:00:00.000. It makes a real date only for 1 to
// 28; the longest list here stores 22 rows.
QString day(int i) { return QStringLiteral("2025-02-%1T10:00:00.000").arg(i, 2, 10, QChar(u'0')); }

// Orders go through the repository's own save instead of a raw INSERT. The employee is tied to
// branch 1 and a session is started there before the first order is saved.
void storeOrders(Database& db, qint64 employee, int n) {
    test::await(db.execute(
        QStringLiteral("INSERT INTO branch_employees (branch_id, employee_id) VALUES (1, ?)"), {employee}));
    test::await(find<SessionsLocalService>()->startNewSession(1, employee, 100));
    for (int i = 0; i < n; ++i) {
        CashierCartModel cart;
        // The second argument grows with i, 25 for the first order and 26 for the next, so the
        // carts differ and a row can be told from its neighbour.
        cart.items = {localtest::cartLine(12, 25 + i, 1)};
        test::await(find<CheckoutRepository>()->saveOrder({}, {}, cart));
    }
}

// The displays further down pick their lists by index, 0 to 4, so a new entry belongs at the end;
// moving one would pair a display with another table's UPDATE.
const FollowedList kFollowedLists[] = {
    {"Cashier Invoices", 10, storeOrders, "UPDATE cashier_invoices SET remote_id = 700 + id"},
    {"Sales Invoices", 10,
     [](Database& db, qint64, int n) {
         rawRows(db, n,
                 QStringLiteral(
                     "INSERT INTO sales_invoices (employeeId, branchId, invoiceId, invoiceNumber, invoiceType, "
                     "branch, creationDate, dueDate, items, paymentMethod, paidAmount, customerAmountDue, "
                     "invoiceNotes) VALUES (1, 1, ?, ?, 'individual', '{\"id\":1,\"name\":\"Main\"}', ?, ?, "
                     "'[]', '{\"id\":1,\"name_en\":\"cash\",\"name_ar\":\"نقدي\"}', 0, 0, '')"),
                 [](int i) {
                     return Params{i, QStringLiteral("INV-%1").arg(i), day(i), day(i)};
                 });
     },
     "UPDATE sales_invoices SET remoteId = 700 + id"},
    {"Purchase Invoices", 10,
     [](Database& db, qint64, int n) {
         rawRows(db, n,
                 QStringLiteral("INSERT INTO purchase_invoices (creationDate, supplierInvoiceNumber, supplier, branch) "
                                "VALUES (?, ?, '{\"id\":1,\"name\":\"Acme\"}', '{\"id\":1,\"name\":\"Main\"}')"),
                 [](int i) {
                     return Params{day(i), QStringLiteral("SUP-%1").arg(i)};
                 });
     },
     "UPDATE purchase_invoices SET remoteId = 700 + id"},
    {"Quotations", 10,
     [](Database& db, qint64, int n) {
         rawRows(db, n,
                 QStringLiteral("INSERT INTO offers_invoices (invoiceNumber, branch, releaseDate, expiryDate, "
                                "invoiceNotes, totalAmount) VALUES (?, '{\"id\":1,\"name\":\"Main\"}', ?, "
                                "'2025-03-20T10:00:00.000', '', 115)"),
                 [](int i) {
                     // The release dates run through February, ahead of the fixed expiry date in
                     // March.
                     return Params{QStringLiteral("Q-%1").arg(i), day(i)};
                 });
     },
     "UPDATE offers_invoices SET remote_id = 700 + id"},
    {"Expenses Invoices", 0,
     [](Database& db, qint64, int n) {
         rawRows(db, n,
                 QStringLiteral("INSERT INTO expense_invoices (code, device_id, expense_date, total_price) "
                                "VALUES (?, 1, ?, 10)"),
                 [](int i) {
                     // Keeps only the date part: 2025-02-05T10:00:00.000 becomes 2025-02-05.
                     return Params{QStringLiteral("EX-%1").arg(i), day(i).left(10)};
                 });
     },
     "UPDATE expense_invoices SET remoteId = 700 + id"},
    {"Inventory", 20,
     [](Database& db, qint64 employee, int n) {
         rawRows(db, n,
                 QStringLiteral("INSERT INTO inventory_sessions (employee_id, branch_id, start_date, end_date, "
                                "status, code) VALUES (?, 1, ?, ?, 'closed', ?)"),
                 [employee](int i) {
                     // The running number makes each session's code different, as the transfers'
                     // codes below are.
                     return Params{employee, day(i), day(i), QStringLiteral("IS-7-%1").arg(i)};
                 });
     },
     "UPDATE inventory_sessions SET remote_id = 700 + id, is_closed_uploaded = 1"},
    {"Stock Transfer", 10,
     [](Database& db, qint64 employee, int n) {
         rawRows(db, n,
                 QStringLiteral("INSERT INTO stock_transfers (employee_id, from_branch_id, to_branch_id, "
                                "transfer_date, status, code) VALUES (?, 2, 1, ?, 'submitted', ?)"),
                 [employee](int i) {
                     // Transfers go from branch 2 to branch 1, the two branches the test stores
                     // first.
                     return Params{employee, day(i), QStringLiteral("ST-7-%1").arg(i)};
                 });
     },
     "UPDATE stock_transfers SET remote_id = 700 + id, is_submitted_uploaded = 1"},
};

// What a row shows: its texts in order, the upload pill's apart.
struct ShownRow {
    // Kept apart from the pill so that a test can ask for the texts to stay equal while the pill
    // changes.
    QStringList texts;
    QString pill;
    // Compares texts and pill together; the paging step relies on it to tell the second page's
    // rows from the first's.
    bool operator==(const ShownRow&) const = default;
};

// Gives an empty list for a null content, so it can be polled while the shell has no screen. A row
// without a pill comes back with an empty pill text, which fails a check for either upload state.
QList<ShownRow> shownRows(QWidget* content) {
    QList<ShownRow> rows;
    if (!content) return rows;
    for (RowTable* row : content->findChildren<RowTable*>()) {
        // findChildren also returns hidden widgets, which the user doesn't see and which would
        // upset the row counts.
        if (!row->isVisible()) continue;
        ShownRow shown;
        if (row->statusPill()) shown.pill = row->statusPill()->text();
        for (QLabel* label : row->findChildren<QLabel*>())
            if (label != row->statusPill() && label->isVisible()) shown.texts << label->text();
        rows << shown;
    }
    return rows;
}

// No rows counts as a failure. Otherwise a wait on this would end at once on a list that has not
// loaded yet.
bool allPills(const QList<ShownRow>& rows, const QString& pill) {
    if (rows.isEmpty()) return false;
    for (const ShownRow& row : rows)
        if (row.pill != pill) return false;
    return true;
}

// Null when no visible page button is marked current, as is expected of a list without pages.
QToolButton* currentPageButton(QWidget* content) {
    for (QToolButton* b : content->findChildren<QToolButton*>(QStringLiteral("pageNumber")))
        if (b->property("current").toBool() && b->isVisible()) return b;
    return nullptr;
}

class ShellFollow : public shelltest::ShellTest, public ::testing::WithParamInterface<FollowedList> {};

// A write made behind an open list's back (an upload marking what it sent)
// shows on the page the user stands on, without opening the list again.
TEST_P(ShellFollow, TheOpenListShowsTheStoredUploadStateOnItsPage) {
    const FollowedList& list = GetParam();
    signIn();
    sql("INSERT INTO branches (id, name, active) VALUES (1, 'Main', 1), (2, 'North', 1)");
    // Two documents more than a page holds: a page size of 10 stores 12 and leaves 2 on the second
    // page, and 20 stores 22. A list without pages gets 12. The employee id is dereferenced, so
    // signIn must come first.
    list.store(*db, *configRepo->localInstance().userLoggedInId, (list.pageSize ? list.pageSize : 10) + 2);
    shelltest::click(entry(QString::fromLatin1(list.entry)));
    QWidget* content = shell->content();
    ASSERT_TRUE(content);
    // The content is asked for again at each poll, so the check looks at whatever screen the shell
    // holds at that moment.
    ASSERT_TRUE(test::waitUntil([&] { return allPills(shownRows(shell->content()), t.isNotUploaded); }));
    if (list.pageSize) {
        auto* next = shell->content()->findChild<QToolButton*>(QStringLiteral("paginationNext"));
        ASSERT_TRUE(next && next->isVisible());
        // Kept to recognise the page change: a full first page is compared with what shows after
        // the click.
        const QList<ShownRow> first = shownRows(shell->content());
        ASSERT_EQ(first.size(), list.pageSize);
        // A page that scrolls as a whole (the inventory's) may lay out its
        // list again once scrolled to the buttons: the user presses the one shown.
        shelltest::scrollIntoView(next);
        next = shell->content()->findChild<QToolButton*>(QStringLiteral("paginationNext"));
        shelltest::click(next);
        // An empty list doesn't count as the second page, since the rows may be gone for a moment
        // while it loads.
        ASSERT_TRUE(test::waitUntil([&] {
            const QList<ShownRow> rows = shownRows(shell->content());
            return !rows.isEmpty() && rows != first;
        }));
    }
    shelltest::settle();
    // Taken only after things have settled, as this is what the rows are compared with after the
    // write.
    const QList<ShownRow> before = shownRows(shell->content());
    ASSERT_TRUE(allPills(before, t.isNotUploaded));
    QToolButton* page = currentPageButton(shell->content());
    const QString pageBefore = page ? page->text() : QString();
    // The second page for a list with pages, and no number at all for one without.
    EXPECT_EQ(pageBefore, list.pageSize ? "2" : "");

    // Written through the database alone: nothing here tells the screen, so the rows can only
    // change if the list notices the write itself.
    test::await(db->execute(QString::fromLatin1(list.markUploaded)));

    ASSERT_TRUE(test::waitUntil([&] { return allPills(shownRows(shell->content()), t.isUploaded); }));
    const QList<ShownRow> after = shownRows(shell->content());
    // Must stop the test on a mismatch, because the loop below indexes both lists with the same i.
    ASSERT_EQ(after.size(), before.size());
    for (qsizetype i = 0; i < after.size(); ++i) {
        // Equal texts at each position show that the same documents are still there in the same
        // order, not those of the first page.
        EXPECT_EQ(after[i].texts, before[i].texts);
        EXPECT_EQ(after[i].pill, "Is Uploaded");
    }
    // Looked up again, as the reload may have built new buttons and left the old pointer dangling.
    page = currentPageButton(shell->content());
    EXPECT_EQ(page ? page->text() : QString(), pageBefore);
}

INSTANTIATE_TEST_SUITE_P(Lists, ShellFollow, ::testing::ValuesIn(kFollowedLists),
                         [](const ::testing::TestParamInfo<FollowedList>& info) {
                             // GoogleTest takes no spaces in a parameter's name, so "Cashier
                             // Invoices" becomes CashierInvoices.
                             QString name = QString::fromLatin1(info.param.entry);
                             return name.remove(u' ').toStdString();
                         });

// The visible labels of the shell's screen that read `text`, whole.
int labelsReading(QWidget* content, const QString& text) {
    int n = 0;
    if (!content) return n;
    // Counts exact matches only, so a longer label that contains the text is left out. The tests
    // use the count to tell one label from none or several.
    for (const QLabel* label : content->findChildren<QLabel*>())
        if (label->isVisible() && label->text() == text) ++n;
    return n;
}

// A stored document's display, and a write behind its back that changes
// what it shows: an upload marking it, or for an order (whose display shows
// no upload state) a change of its discount type.
struct FollowedDisplay {
    // A reference into kFollowedLists, which lives as long as the program, so the copies
    // GoogleTest makes of this struct stay valid.
    const FollowedList& list;
    const char* change;
    const char* before;
    const char* after;
};

void PrintTo(const FollowedDisplay& display, std::ostream* out) { *out << display.list.entry; }

// Reads markUploaded out of kFollowedLists while being initialised, so it has to stay below that
// array in this file.
const FollowedDisplay kFollowedDisplays[] = {
    {kFollowedLists[0], "UPDATE cashier_invoices SET discount_type = 'percentage'", "Fixed Amount", "Percentage"},
    {kFollowedLists[1], kFollowedLists[1].markUploaded, "Is Not Uploaded", "Is Uploaded"},
    {kFollowedLists[2], kFollowedLists[2].markUploaded, "Is Not Uploaded", "Is Uploaded"},
    {kFollowedLists[3], kFollowedLists[3].markUploaded, "Is Not Uploaded", "Is Uploaded"},
    {kFollowedLists[4], kFollowedLists[4].markUploaded, "Is Not Uploaded", "Is Uploaded"},
};

class ShellDisplayFollow : public shelltest::ShellTest, public ::testing::WithParamInterface<FollowedDisplay> {};

// A document's display opened from its list follows its stored row as the
// list does: a write made behind its back shows there without opening it
// again.
TEST_P(ShellDisplayFollow, TheOpenDisplayShowsItsStoredRow) {
    const FollowedDisplay& display = GetParam();
    const QString before = QString::fromUtf8(display.before);
    const QString after = QString::fromUtf8(display.after);
    signIn();
    sql("INSERT INTO branches (id, name, active) VALUES (1, 'Main', 1), (2, 'North', 1)");
    // One document is enough, and it leaves no doubt about which row to open or whose labels are
    // counted.
    display.list.store(*db, *configRepo->localInstance().userLoggedInId, 1);
    shelltest::click(entry(QString::fromLatin1(display.list.entry)));
    ASSERT_TRUE(test::waitUntil([&] { return shownRows(shell->content()).size() == 1; }));
    shelltest::settle();
    RowTable* row = nullptr;
    // Takes a row that is both visible and has an actions cell, since its menu is the way to the
    // display.
    for (RowTable* r : shell->content()->findChildren<RowTable*>())
        if (r->isVisible() && r->actionsCell()) row = r;
    ASSERT_TRUE(row);
    QAction* view = nullptr;
    // The action is found by its label, the same one ActionTable gives for show, so the order of
    // the menu's items doesn't matter.
    for (QAction* action : row->actionsCell()->menu()->actions())
        if (action->text() == ActionTable(ActionTable::show).label()) view = action;
    ASSERT_TRUE(view);
    // Triggers the action directly; the menu itself is never opened.
    view->trigger();
    // The title reading exactly once is the sign that the display has taken the list's place.
    ASSERT_TRUE(test::waitUntil([&] { return labelsReading(shell->content(), t.viewInvoice) == 1; }));
    shelltest::settle();
    EXPECT_EQ(labelsReading(shell->content(), before), 1);
    // The new text must be absent before the write, or the wait after it would pass without any
    // update.
    EXPECT_EQ(labelsReading(shell->content(), after), 0);

    test::await(db->execute(QString::fromLatin1(display.change)));

    ASSERT_TRUE(test::waitUntil([&] { return labelsReading(shell->content(), after) == 1; }));
    EXPECT_EQ(labelsReading(shell->content(), before), 0);
    // The title is still there, so the new text was read off the display and not off the list
    // after a jump back.
    EXPECT_EQ(labelsReading(shell->content(), t.viewInvoice), 1);
}

INSTANTIATE_TEST_SUITE_P(Documents, ShellDisplayFollow, ::testing::ValuesIn(kFollowedDisplays),
                         [](const ::testing::TestParamInfo<FollowedDisplay>& info) {
                             QString name = QString::fromLatin1(info.param.list.entry);
                             return name.remove(u' ').toStdString();
                         });

// Counts the run as soon as it is called, since a QCoro task starts at once, then stays unfinished
// until its gate opens. So runs tells how many re-reads were started, not how many ended.
QCoro::Task<> heldReread(test::Gate* gate, int* runs) {
    ++*runs;
    co_await gate->passed();
}

// However many writes come while a re-read runs, one more follows it; none
// before the first load, none while paused until resumed, none once closed.
TEST(StoredReloadTest, OneRereadAtATimeAndOneMoreForWhatCameMeanwhile) {
    Cubit owner;
    int runs = 0;
    std::vector<std::unique_ptr<test::Gate>> gates;
    auto* reload = new StoredReload(
        &owner, {QStringLiteral("followed_table")},
        [&] {
            // Each run gets a gate of its own. They are held by pointer, so the vector can grow
            // without moving a gate that a run is still waiting on.
            gates.push_back(std::make_unique<test::Gate>());
            return heldReread(gates.back().get(), &runs);
        },
        0);
    // Opens the newest gate and waits for idle. Use it only when no further re-read is queued: a
    // queued one would start behind a fresh closed gate and the wait would fail.
    const auto finish = [&] {
        gates.back()->open();
        return test::waitUntil([&] { return !reload->isRunning(); });
    };

    // Asked before start, so nothing may run yet.
    reload->request();
    EXPECT_EQ(runs, 0);
    reload->start();
    // Differs from the watched name only in case, and is still expected to set off the re-read.
    TableChanges::post({QStringLiteral("FOLLOWED_TABLE")});
    ASSERT_TRUE(test::waitUntil([&] { return runs == 1; }));
    // Five requests during the first run are folded into one: the count ends at 2, not at 6.
    for (int i = 0; i < 5; ++i) reload->request();
    EXPECT_EQ(runs, 1);
    // Opened by hand instead of with finish, because a second run is due right after this one.
    gates.back()->open();
    ASSERT_TRUE(test::waitUntil([&] { return runs == 2; }));
    ASSERT_TRUE(finish());
    // Checked again once idle, to show that no third run was left over from the five requests.
    EXPECT_EQ(runs, 2);

    reload->setPaused(true);
    reload->request();
    EXPECT_EQ(runs, 2);
    reload->setPaused(false);
    // The request made while paused was remembered, and resuming starts it within the call, with
    // no wait in between.
    EXPECT_EQ(runs, 3);
    ASSERT_TRUE(finish());

    // After the owner closes, neither a new request nor a resume may start a run, so the count
    // stays at 3.
    owner.close();
    reload->request();
    reload->setPaused(false);
    EXPECT_EQ(runs, 3);
}

// Loads begun one after another, none answered yet: whose answer may land
// once they all have begun, and the page a re-read would read.
struct BegunLoad {
    qint64 page;
    // True for a re-read the program makes by itself, false for a page the user asked for.
    bool quiet;
    // Whether the answer still counts after the whole sequence has begun, not just after this
    // load.
    bool lands;
};
struct LoadGenerationsCase {
    const char* what;
    std::vector<BegunLoad> loads;
    qint64 rereadPage;
};

// A load the user asks for outdates those begun before it, while a quiet one outdates none. With
// page 2 asked, page 2 re-read and then page 4 asked, only the last may land and a re-read would
// take page 4. With page 3 asked and re-read twice, all three may land.
TEST(StoredReloadTest, AQuietRereadNeverOvertakesALoadTheUserAsked) {
    const LoadGenerationsCase cases[] = {
        {"nothing asked yet", {{1, true, true}}, 1},
        {"a re-read after a page asked", {{3, false, true}, {3, true, true}, {3, true, true}}, 3},
        {"a page asked after a re-read",
         {{2, false, false}, {2, true, false}, {4, false, true}},
         4},
        {"pages asked one after another",
         {{1, false, false}, {5, false, false}, {2, false, true}},
         2},
        {"re-reads between pages asked",
         {{1, false, false}, {1, true, false}, {6, false, true}, {6, true, true}},
         6},
    };
    for (const LoadGenerationsCase& c : cases) {
        SCOPED_TRACE(c.what);
        LoadGenerations loads;
        std::vector<quint64> carried;
        // All the loads are begun before any is checked, since a later one decides whether an
        // earlier one is still current.
        for (const BegunLoad& load : c.loads) carried.push_back(loads.begin(load.page, load.quiet));
        for (std::size_t i = 0; i < c.loads.size(); ++i)
            EXPECT_EQ(loads.current(carried[i]), c.loads[i].lands) << "load " << i + 1;
        // With nothing asked yet the expected page is 1, as the first case shows.
        EXPECT_EQ(loads.askedPage(), c.rereadPage);
    }
}

}  // namespace
