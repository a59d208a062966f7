// The statements behind the sale's numbering, the document lists, the
// upload run and the dashboard, as the services send them: each is answered
// through an index rather than a walk over a whole document table, and
// returns the same rows in the same order as without the indexes.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <SQLiteCpp/SQLiteCpp.h>

#include <QHash>
#include <QMutex>
#include <QRegularExpression>
#include <algorithm>
#include <functional>
#include <ostream>

#include "app/models/cashier_invoice_model.h"
#include "app/models/sales_invoice_model.h"
#include "app/services/local/cashier_return_local_service.h"
#include "app/services/local/document_service_helpers.h"
#include "app/services/local/home_statistics_local_service.h"
#include "app/services/local/order_local_service.h"
#include "app/services/local/product_local_service.h"
#include "app/services/local/sales_invoice_local_service.h"
#include "app/services/local/sales_return_local_service.h"
#include "app/services/local/sessions_local_service.h"
#include "local_db.h"
#include "support/statement_log.h"

namespace localtest {

namespace {

QDateTime lookupDay(int d, int hour = 12) {
    return QDateTime(QDate(2026, 5, d), QTime(hour, 0));
}

using ServiceCall = std::function<void(std::shared_ptr<Database>)>;

// One case of the parameterised tests: the name becomes part of the test's name, and the call is
// run against the filled database while its statements are logged.
struct ListedQuery {
    const char* name;
    ServiceCall call;
    // Called once before its statements are looked at: what the call builds
    // once per change of the tables (the products' search index) is not the
    // statement of every call.
    bool warm = false;
};

// Service is named by the caller and Call is deduced from the lambda. Each run builds a new
// service on the database it is given, so nothing kept inside a service object passes from one run
// to the next.
template <typename Service, typename Call>
ServiceCall through(Call call) {
    return [call](std::shared_ptr<Database> db) {
        auto service = std::make_shared<Service>(db);
        // A row the fixture left short may not read back as a record: the
        // statement has already been sent, which is what is looked at here.
        try {
            call(*service);
        } catch (const std::exception&) {
        }
    };
}

// The call with every read on the worker, whose statements are the ones
// looked at: the dashboard reads on connections of its own only beside a
// write-ahead log, and the same statements on the worker without one.
ServiceCall onWorker(ServiceCall call) {
    return [call](std::shared_ptr<Database> db) {
        test::await(db->query(QStringLiteral("PRAGMA journal_mode = DELETE")));
        call(db);
        test::await(db->query(QStringLiteral("PRAGMA journal_mode = WAL")));
    };
}

// GoogleTest finds this by its name and argument type, and prints a failing case by its name
// instead of the bytes of the struct.
void PrintTo(const ListedQuery& query, std::ostream* out) {
    *out << query.name;
}

// The list is built once and returned by reference, so begin() and end() taken from two separate
// calls belong to the same vector, as the find_if below needs.
const std::vector<ListedQuery>& listedQueries() {
    static const std::vector<ListedQuery> list{
        {"NextOrderNumber", through<OrderLocalService>([](OrderLocalService& s) {
             test::await(s.getMaxOrderNumber(1, 3));
         })},
        {"SessionHasOrders",
         through<OrderLocalService>([](OrderLocalService& s) { test::await(s.hasOrders(1, 3)); })},
        {"OrdersPage", through<OrderLocalService>([](OrderLocalService& s) {
             test::await(s.getOrdersPaginated(1, std::nullopt, 1, QString(), std::nullopt,
                                              std::nullopt));
         })},
        {"OrdersPageSearched", through<OrderLocalService>([](OrderLocalService& s) {
             test::await(s.getOrdersPaginated(1, std::nullopt, 1, QStringLiteral("1"),
                                              std::nullopt, std::nullopt));
         })},
        // Searched pages come from the connection's search copy: its build
        // reads an index that holds the searched columns, and only the
        // page's rows are read, by key.
        {"OrdersPageSearchedInSession", through<OrderLocalService>([](OrderLocalService& s) {
             test::await(s.getOrdersPaginated(std::nullopt, std::nullopt, 1, QStringLiteral("C-1"),
                                              std::nullopt, 3));
             // The second search has no session but a branch, and its text has a lower case letter
             // and a percent sign, which LIKE reads as a wildcard unless it is escaped.
             test::await(s.getOrdersPaginated(2, std::nullopt, 1, QStringLiteral("c%1"),
                                              std::nullopt, std::nullopt));
         })},
        {"OrdersPageDated", through<OrderLocalService>([](OrderLocalService& s) {
             test::await(s.getOrdersPaginated(1, lookupDay(3), 1, QString(), lookupDay(9),
                                              std::nullopt));
         })},
        {"OrdersPageDatedAndSearched", through<OrderLocalService>([](OrderLocalService& s) {
             test::await(s.getOrdersPaginated(std::nullopt, lookupDay(3), 2, QStringLiteral("C"),
                                              lookupDay(9), std::nullopt));
         })},
        {"OrdersPageDatedAnyBranch", through<OrderLocalService>([](OrderLocalService& s) {
             test::await(s.getOrdersPaginated(std::nullopt, lookupDay(3), 1, QString(),
                                              lookupDay(9), std::nullopt));
             // The same day at both ends: the range is a single day, the narrowest the list can be
             // asked for.
             test::await(s.getOrdersPaginated(std::nullopt, lookupDay(4), 1, QString(),
                                              lookupDay(4), std::nullopt));
         })},
        {"OrdersOfSession", through<OrderLocalService>([](OrderLocalService& s) {
             test::await(s.getOrdersBySession(3));
         })},
        {"OrdersNotUploadedOfSession", through<OrderLocalService>([](OrderLocalService& s) {
             test::await(s.getNotUploadedBySession(3));
         })},
        {"OrdersNotUploaded", through<OrderLocalService>([](OrderLocalService& s) {
             test::await(s.getAllNotCreatedOnline());
         })},
        {"SalesPage", through<SalesInvoiceLocalService>([](SalesInvoiceLocalService& s) {
             test::await(s.getInvoicesPaginated(1, QString(), 1, std::nullopt, std::nullopt));
         })},
        {"SalesPageSearchedAndDated",
         through<SalesInvoiceLocalService>([](SalesInvoiceLocalService& s) {
             test::await(
                 s.getInvoicesPaginated(1, QStringLiteral("2"), 1, lookupDay(2), lookupDay(8)));
         })},
        {"SalesNotUploaded", through<SalesInvoiceLocalService>([](SalesInvoiceLocalService& s) {
             test::await(s.getAllNotUploaded());
             test::await(s.getNotUploadedCount());
         })},
        {"CashierReturnsNotUploaded",
         through<CashierReturnLocalService>([](CashierReturnLocalService& s) {
             // Session 3 holds the returns whose i leaves 2 when divided by 5, and those with an
             // odd i have no remote id: 7, 17, 27 and 37 are pending there.
             test::await(s.getNotUploadedBySession(3));
             test::await(s.getAllNotCreatedOnline());
         })},
        {"CashierReturnsOfOrder",
         through<CashierReturnLocalService>([](CashierReturnLocalService& s) {
             test::await(s.getAllReturnInvoicesForInvoice(QStringLiteral("C-2")));
         })},
        {"SalesReturnsOfInvoice", through<SalesReturnLocalService>([](SalesReturnLocalService& s) {
             test::await(s.getReturnInvoicesForInvoice(1, QStringLiteral("2"), 3));
             test::await(s.getAllReturnInvoicesForInvoice(2, QStringLiteral("2")));
         })},
        {"SessionsNotUploaded", through<SessionsLocalService>([](SessionsLocalService& s) {
             test::await(s.getAllPendingSync());
             test::await(s.getAllNotCreatedOnline());
         })},
        {"DashboardDay",
         onWorker(through<HomeStatisticsLocalService>([](HomeStatisticsLocalService& s) {
             // In the fixture day 4 has four orders (3, 13, 23 and 33) and five sales invoices (3,
             // 12, 21, 30 and 39), so the one-day range has rows of both kinds to find.
             test::await(s.getCashierMetrics(lookupDay(4), lookupDay(4)));
             test::await(s.getSalesMetrics(lookupDay(4), lookupDay(4)));
             test::await(s.getPaymentMethodsBreakdown(lookupDay(4), lookupDay(4)));
         }))},
        {"DashboardMonth",
         onWorker(through<HomeStatisticsLocalService>([](HomeStatisticsLocalService& s) {
             test::await(s.getCashierMetrics(lookupDay(1), lookupDay(31)));
             test::await(s.getSalesMetrics(lookupDay(1), lookupDay(31)));
             test::await(s.getPaymentMethodsBreakdown(lookupDay(1), lookupDay(31)));
         }))},
        {"DashboardTopProducts",
         through<HomeStatisticsLocalService>([](HomeStatisticsLocalService& s) {
             test::await(s.getTopSellingProducts(lookupDay(1), lookupDay(31)));
         })},
        {"DashboardCashierAndTopProducts",
         onWorker(through<HomeStatisticsLocalService>([](HomeStatisticsLocalService& s) {
             test::await(s.getCashierMetricsAndTopSelling(lookupDay(1), lookupDay(31)));
         }))},
        {"BarcodeLookup", through<ProductLocalService>([](ProductLocalService& s) {
             // The full barcode of product 7 as fill() writes it.
             test::await(s.getProductsByCategoryId(-1, QStringLiteral("6280000000007"), 1, 1, 50));
         }),
         true},
        {"SaleNameSearch", through<ProductLocalService>([](ProductLocalService& s) {
             test::await(s.getProductsByCategoryId(2, QStringLiteral("Item 1"), 1, 1, 50));
             test::await(s.getProductsByCategoryId(-1, QString(), std::nullopt, 2, 10));
         }),
         true},
        {"ProductsListSearch", through<ProductLocalService>([](ProductLocalService& s) {
             // This text stands inside the barcodes of products 1 and 10 to 19, not at their
             // start, so a range over a barcode's first characters cannot find it.
             test::await(s.getAllProducts(1, QStringLiteral("0000001")));
             test::await(s.getProductsCount(QStringLiteral("0000001")));
             test::await(s.getAllProducts(2, QString()));
         }),
         true},
    };
    return list;
}

// The tables for which a full walk counts as a failure. walksWholeTable lets a walk over a table
// not named here pass, so a new document table is checked only once it is added.
const QStringList kDocumentTables{
    QStringLiteral("cashier_invoices"),      QStringLiteral("cashier_invoice_returns"),
    QStringLiteral("sales_invoices"),        QStringLiteral("sales_return_invoices"),
    QStringLiteral("sessions"),              QStringLiteral("products"),
    QStringLiteral("product_variables")};

// Opens and fills a database, then logs the statements its connection runs. The parameterised
// tests take their call from GetParam(); the class derived from it below picks its calls itself.
class LookupIndexTest : public LocalDbTest, public ::testing::WithParamInterface<ListedQuery> {
protected:
    void SetUp() override {
        LocalDbTest::SetUp();
        fill();
        // The hook is set through run() so that it sits on the connection the tasks use, and after
        // fill() so that the inserts are not logged. SQLite keeps the bare pointer to log and
        // passes it to onTrace whenever a statement starts.
        test::await(db->run([this](Tx& tx) {
            sqlite3_trace_v2(tx.connection().getHandle(), SQLITE_TRACE_STMT, &test::StatementLog::onTrace,
                             &log);
        }));
    }
    // An empty mask and a null callback end the tracing. It must happen here: log is a member of
    // this class and is destroyed before the base class's db, so a connection still tracing would
    // write to a log that is gone.
    void TearDown() override {
        test::await(db->run([](Tx& tx) {
            sqlite3_trace_v2(tx.connection().getHandle(), 0, nullptr, nullptr);
        }));
    }

    // A few of each document over several days, sessions and branches;
    // some uploaded, some not. One transaction: the rows, not the syncs.
    void fill() {
        std::vector<std::pair<QString, Json>> made;
        // Hides the fixture's own insert within fill(): rows are only gathered here and written
        // together at the end, where the member would send each one by itself.
        auto insert = [&made](const QString& table, const Json& row) {
            made.emplace_back(table, row);
        };
        // The remainders spread the rows so that the filters overlap only in part. Order 12, for
        // one, has code C-12, number 6 (1 + 5), day 3, hour 8, branch 1 and session 3, and no
        // remote id because 12 divides by 3. With order 27 it makes up the orders of session 3
        // that are still to be uploaded.
        for (int i = 1; i <= 40; ++i) {
            CashierInvoiceModel o;
            o.id = i;
            o.code = QStringLiteral("C-%1").arg(i);
            o.invoiceNumber = QString::number(1 + i % 7);
            o.openAt = lookupDay(1 + i % 10, 8 + i % 12);
            o.createdAt = o.openAt;
            o.items = {cartLine(1 + i % 4, 5 + i, 1 + i % 3)};
            o.branchId = 1 + i % 2;
            o.sessionId = 1 + i % 5;
            Json row = o.toJson();
            // Set on the row rather than on the model. Every third order stays without a remote
            // id, which leaves 13 of the 40 pending; the others get 1001, 1002, 1004 and so on.
            row["remote_id"] = i % 3 == 0 ? Json(nullptr) : Json(1000 + i);
            insert(QStringLiteral("cashier_invoices"), row);

            SalesInvoiceModel s;
            s.creationDate = lookupDay(1 + i % 9);
            s.dueDate = s.creationDate;
            s.invoiceNumber = QString::number(i);
            s.branchId = 1 + i % 2;
            insert(QStringLiteral("sales_invoices"), s.toJson());

            // The returns point at codes C-1 to C-6, so an order has several of them: C-2 is the
            // original of returns 1, 7, 13, 19, 25, 31 and 37.
            insert(QStringLiteral("cashier_invoice_returns"),
                   Json{{"code", QStringLiteral("R-%1").arg(i)},
                        {"original_invoice_code", QStringLiteral("C-%1").arg(1 + i % 6)},
                        {"created_at", lookupDay(1 + i % 9).toString(Qt::ISODate)},
                        {"return_items", "[]"},
                        {"branch_id", 1},
                        {"session_id", 1 + i % 5},
                        {"remote_id", i % 2 ? Json(nullptr) : Json(i)}});
            // The invoice is given both by id and by number, and the two agree in every row:
            // return 9 has invoice_id 2 and number "2". Invoice 2 has five returns: 1, 9, 17, 25
            // and 33.
            insert(QStringLiteral("sales_return_invoices"),
                   Json{{"code", QStringLiteral("SR-%1").arg(i)},
                        {"invoice_id", 1 + i % 8},
                        {"original_invoice_number", QString::number(1 + i % 8)},
                        {"created_at", lookupDay(1 + i % 9).toString(Qt::ISODate)},
                        {"return_items", "[]"},
                        {"branch_id", 1},
                        {"session_id", 1 + i % 5},
                        {"remote_id", i % 2 ? Json(nullptr) : Json(i)}});
            // The barcode is 628 followed by i padded with zeros to ten digits, so product 7 gets
            // 6280000000007. Products with an i divisible by 9 are not available for purchase.
            insert(QStringLiteral("products"),
                   Json{{"id", i},
                        {"name_ar", QStringLiteral("صنف %1").arg(i)},
                        {"name_en", QStringLiteral("Item %1").arg(i)},
                        {"sku", QStringLiteral("SKU-%1").arg(i)},
                        {"barcode", QStringLiteral("628%1").arg(i, 10, 10, QLatin1Char('0'))},
                        {"category_id", 1 + i % 2},
                        {"unit_measure_id", 1},
                        {"is_available_for_purchase", i % 9 ? 1 : 0}});
            // One variable for each product, under the same id. It is gathered after its product,
            // so the product's row is already there when the variable is inserted.
            insert(QStringLiteral("product_variables"),
                   Json{{"id", i},
                        {"product_id", i},
                        {"branch_id", 1 + i % 3},
                        {"name_ar", "حجم"},
                        {"name_en", "Size"}});
            // The two upload marks are missing independently: session 4 has no remote id, session
            // 3 has one but its closing is not marked as uploaded, and session 12 lacks both. Note
            // that here a remainder other than 0 means uploaded, while in the returns above an odd
            // i means pending.
            insert(QStringLiteral("sessions"),
                   Json{{"code", QStringLiteral("S-%1").arg(i)},
                        {"branch_id", 1},
                        {"employee_id", 1},
                        {"start_balance", 0},
                        {"start_date", lookupDay(1 + i % 9).toString(Qt::ISODate)},
                        {"remote_id", i % 4 ? Json(i) : Json(nullptr)},
                        {"is_closed_uploaded", i % 3 ? 1 : 0}});
        }
        // The lambda holds a copy of the gathered rows, so the task does not depend on the local
        // vector. The rows go in in the order they were gathered.
        test::await(db->transaction([made](Tx& tx) {
            for (const auto& [table, row] : made) tx.insert(table, row);
        }));
    }

    // The reading statements the call sent.
    QStringList statementsOf(const ServiceCall& call, bool warm = false) {
        // The warming run comes before the log is emptied, so what it builds once is not among the
        // statements returned.
        if (warm) call(db);
        // Drops what was logged so far, such as the statements of the warming run or of an earlier
        // call in the same test.
        log.take();
        call(db);
        QStringList reads;
        for (const QString& sql : log.take())
            if (sql.trimmed().startsWith(QStringLiteral("SELECT"), Qt::CaseInsensitive))
                reads << sql;
        return reads;
    }

    // The prefix picks out the named lookup indexes. The ones SQLite makes for UNIQUE and PRIMARY
    // KEY constraints are called sqlite_autoindex_... and cannot be dropped, so they stay. rows()
    // has returned the full list of names before the first drop, so the catalogue is not being
    // read while it changes.
    void dropLookupIndexes() {
        for (const Json& row : rows(QStringLiteral(
                 "SELECT name FROM sqlite_master WHERE type='index' AND name LIKE 'idx_%'")))
            exec(QStringLiteral("DROP INDEX ") +
                 quoteIdentifier(QString::fromStdString(row["name"].get<std::string>())));
    }

    // Whether the engine's plan walks every row of a document table: "SCAN
    // t" alone does, and so does "SEARCH t" without an index (a GLOB prefix
    // is shown so); "SCAN t USING COVERING INDEX" walks an index of a few
    // columns, and "SEARCH t USING ..." reads a range.
    bool walksWholeTable(const QString& sql, QString* plan) {
        // The end anchor does the work: "SCAN p" matches, while "SCAN p USING COVERING INDEX ..."
        // has more text after the table and does not.
        static const QRegularExpression wholeTable(
            QStringLiteral("^(?:SCAN|SEARCH) (\\w+)(?: AS \\w+)?$"));
        // The plan names a table by its alias ("SCAN p").
        static const QRegularExpression aliased(
            QStringLiteral("\\b(?:FROM|JOIN)\\s+(\\w+)\\s+(?:AS\\s+)?(\\w+)"),
            QRegularExpression::CaseInsensitiveOption);
        // The pattern above takes whatever word follows the table, which without an alias is the
        // next keyword: "FROM products WHERE" would make WHERE an alias of products. Such words
        // are skipped.
        static const QStringList notAliases{QStringLiteral("WHERE"), QStringLiteral("LEFT"),
                                            QStringLiteral("JOIN"),  QStringLiteral("INNER"),
                                            QStringLiteral("ON"),    QStringLiteral("ORDER"),
                                            QStringLiteral("GROUP"), QStringLiteral("LIMIT")};
        // From alias to table: "FROM products p" stores p under products' name, so a plan line
        // "SCAN p" can be traced back to a document table.
        QHash<QString, QString> tableOf;
        for (auto it = aliased.globalMatch(sql); it.hasNext();) {
            const auto m = it.next();
            if (!notAliases.contains(m.captured(2), Qt::CaseInsensitive))
                tableOf.insert(m.captured(2), m.captured(1));
        }
        bool walks = false;
        // EXPLAIN QUERY PLAN does not run the statement; it returns one row per step of the plan,
        // with the text in detail. All steps are gathered into plan, so a failing test can show
        // the whole of it.
        for (const Json& row : rows(QStringLiteral("EXPLAIN QUERY PLAN ") + sql)) {
            const QString detail = QString::fromStdString(row["detail"].get<std::string>());
            *plan += detail + u'\n';
            const auto m = wholeTable.match(detail.trimmed());
            // A name that is no known alias stands for itself, which covers tables used without
            // one.
            if (m.hasMatch() && kDocumentTables.contains(tableOf.value(m.captured(1), m.captured(1))))
                walks = true;
        }
        return walks;
    }

    test::StatementLog log;
};

// The check above sees a walk: without the indexes the sale's number and the
// upload run read every order.
class LookupIndexWalkTest : public LookupIndexTest {};

// Guards walksWholeTable itself: if it could not recognise a walk, the tests that expect none
// would pass whatever the plans were. The derived fixture is used with TEST_F, so no parameter is
// set and the calls are looked up by name.
TEST_F(LookupIndexWalkTest, WithoutTheIndexesTheNumberAndTheUploadWalkTheOrders) {
    dropLookupIndexes();
    for (const char* name : {"NextOrderNumber", "OrdersNotUploaded", "DashboardDay"}) {
        const auto listed = std::find_if(listedQueries().begin(), listedQueries().end(),
                                         [name](const ListedQuery& q) { return q.name == std::string(name); });
        // A case renamed in the list fails here with a message instead of reading past the end of
        // the vector below.
        ASSERT_NE(listed, listedQueries().end());
        bool walks = false;
        for (const QString& sql : statementsOf(listed->call)) {
            QString plan;
            // A call may send several statements and one walk among them is enough; once one is
            // found, the remaining plans are not asked for.
            walks = walks || walksWholeTable(sql, &plan);
        }
        EXPECT_TRUE(walks) << name;
    }
}

// The list of every branch with a date range reads the range of its days
// from the index on the creation (the column its filter tests), never a walk
// over an index of every order: a year of orders is 200,000 entries.
TEST_F(LookupIndexWalkTest, TheDatedListOfEveryBranchReadsOnlyItsDays) {
    // The calls differ in what bounds them: both days given, both days with a search on page 2,
    // and a first day with no last one. They do not go through through(), so an exception from the
    // service fails this test.
    const QStringList statements = statementsOf([](std::shared_ptr<Database> db) {
        OrderLocalService s(db);
        test::await(s.getOrdersPaginated(std::nullopt, lookupDay(3), 1, QString(), lookupDay(9),
                                         std::nullopt));
        test::await(s.getOrdersPaginated(std::nullopt, lookupDay(3), 2, QStringLiteral("C-1"),
                                         lookupDay(9), std::nullopt));
        test::await(s.getOrdersPaginated(std::nullopt, lookupDay(3), 1, QString(), std::nullopt,
                                         std::nullopt));
    });
    ASSERT_FALSE(statements.isEmpty());
    static const QRegularExpression ordersRead(
        QStringLiteral("^(SCAN|SEARCH) cashier_invoices\\b(.*)$"));
    for (const QString& sql : statements) {
        // Plan steps on other tables, or for sorting, do not match the pattern and are passed over
        // below.
        for (const Json& row : rows(QStringLiteral("EXPLAIN QUERY PLAN ") + sql)) {
            const QString detail = QString::fromStdString(row["detail"].get<std::string>()).trimmed();
            const auto m = ordersRead.match(detail);
            if (!m.hasMatch()) continue;
            // Rows fetched by their id are allowed too: that is how a page's own rows are read
            // once their ids are known.
            const bool byKey = m.captured(2).contains(QStringLiteral("INTEGER PRIMARY KEY"));
            // SQLite lists the columns it restricts in brackets after the index. A bracket that
            // opens with created_at> shows that the lower day bounds the read; the text stops
            // there, so a range with no last day matches as well.
            const bool dayRange =
                m.captured(2).contains(QStringLiteral("INDEX idx_cashier_invoices_created (created_at>"));
            EXPECT_TRUE(m.captured(1) == QStringLiteral("SEARCH") && (byKey || dayRange))
                << sql.toStdString() << "\n" << detail.toStdString();
        }
    }
}

// A period's orders with their stored figures and tallies are read from the
// day index alone (it holds the figures and the tallies' mark) and their
// lines from the tallies: no statement visits an order's row or reads its
// lines.
TEST_F(LookupIndexWalkTest, TheDashboardVisitsNoRowOfAnOrderWithItsFigures) {
    // The figures and tallies are stored first, and the check that follows makes sure no order was
    // left without them. An order without stored data would have to be read from its row, which is
    // not the case tested here.
    test::await(db->run([](Tx& tx) { HomeStatisticsLocalService::fillOrderData(tx); }));
    ASSERT_EQ(rows(QStringLiteral("SELECT id FROM cashier_invoices WHERE lines_tallied IS NULL "
                                  "OR charged_amount IS NULL")),
              Rows{});
    const QStringList statements = statementsOf(onWorker([](std::shared_ptr<Database> db) {
        HomeStatisticsLocalService s(db);
        test::await(s.getCashierMetricsAndTopSelling(lookupDay(1), lookupDay(31)));
        test::await(s.getCashierMetrics(lookupDay(1), lookupDay(31)));
        test::await(s.getPaymentMethodsBreakdown(lookupDay(4), lookupDay(4)));
        test::await(s.getTopSellingProducts(lookupDay(1), lookupDay(31)));
    }));
    static const QRegularExpression ordersRead(
        QStringLiteral("^(SCAN|SEARCH) cashier_invoices\\b(.*)$"));
    int indexReads = 0;
    for (const QString& sql : statements) {
        // The sales invoices' own statements are set aside, since the claim is about orders. The
        // name cashier_invoices does not contain this text, so no statement that reads orders
        // alone is skipped.
        if (sql.contains(QStringLiteral("sales_invoices"))) continue;
        EXPECT_FALSE(sql.contains(QStringLiteral("items"))) << sql.toStdString();
        for (const Json& row : rows(QStringLiteral("EXPLAIN QUERY PLAN ") + sql)) {
            const QString detail = QString::fromStdString(row["detail"].get<std::string>()).trimmed();
            const auto m = ordersRead.match(detail);
            if (!m.hasMatch()) continue;
            ++indexReads;
            // SEARCH shows a bounded range rather than a walk, and COVERING shows that the index
            // entries held every column needed, so the order's row was not visited.
            EXPECT_TRUE(m.captured(1) == QStringLiteral("SEARCH") &&
                        m.captured(2).startsWith(
                            QStringLiteral(" USING COVERING INDEX idx_cashier_invoices_day_figures")))
                << sql.toStdString() << "\n" << detail.toStdString();
        }
    }
    // Without this the test would pass if no plan step matched the pattern at all. The floor
    // equals the number of service calls above.
    EXPECT_GE(indexReads, 4);
}

// Looks at the plan of each statement a call sends. through() swallows exceptions, so the check
// for an empty list is what catches a call that failed before it sent anything.
TEST_P(LookupIndexTest, NoStatementWalksAWholeDocumentTable) {
    const QStringList statements = statementsOf(GetParam().call, GetParam().warm);
    ASSERT_FALSE(statements.isEmpty());
    for (const QString& sql : statements) {
        QString plan;
        EXPECT_FALSE(walksWholeTable(sql, &plan)) << sql.toStdString() << "\n" << plan.toStdString();
    }
}

// Runs the logged statements themselves a second time without the indexes. SQLite gives no promise
// of order without a complete ORDER BY, so a statement that leaned on an index for its order could
// return its rows differently here.
TEST_P(LookupIndexTest, RowsAndOrderAreThoseWithoutTheIndexes) {
    const QStringList statements = statementsOf(GetParam().call, GetParam().warm);
    ASSERT_FALSE(statements.isEmpty());
    std::vector<Rows> indexed;
    // Every result is collected before any index is dropped; the data does not change in between,
    // so a difference can only come from the plan.
    for (const QString& sql : statements) indexed.push_back(rows(sql));
    dropLookupIndexes();
    for (qsizetype i = 0; i < statements.size(); ++i)
        EXPECT_EQ(rows(statements[i]), indexed[static_cast<size_t>(i)])
            << statements[i].toStdString();
}

// GoogleTest accepts only letters, digits and underscores in these names and wants each to be
// unique, which the names in the list must keep to.
INSTANTIATE_TEST_SUITE_P(ListedQueries, LookupIndexTest, ::testing::ValuesIn(listedQueries()),
                         [](const auto& info) { return std::string(info.param.name); });

// The lists and the dashboard used to test date(column) against the day;
// the range that replaced it keeps the same rows for every way a time can be
// written, an offset from UTC moving the day included.
class DayRangeTest : public LocalDbTest {};

// The date() condition serves as the measure: for each range the list must give the same ids in
// the same order, and the dashboard the same count.
TEST_F(DayRangeTest, ListsAndDashboardKeepTheRowsOfTheDateTest) {
    // date() moves a time with an offset to UTC before it takes the day: 01:00+03:00 on the 11th
    // is 22:00 on the 10th, and 22:00-05:00 on the 9th is 03:00 on the 10th. For "garbage" and the
    // empty text it gives null, which no range matches.
    const std::vector<Json> writtenTimes{
        "2026-05-10T12:00:00.000", "2026-05-10 23:59",          "2026-05-10",
        "2026-05-09T23:59:59.999", "2026-05-11T00:00:00.000",   "2026-05-11T01:00:00+03:00",
        "2026-05-09T22:00:00-05:00", "2026-05-12T02:00:00+05:00", "2026-05-08T20:00:00-06:00",
        "2026-05-10T00:00:00Z",    "garbage",                   "",
        nullptr,                   "2026-05-12T00:00:00.000",   "2026-05-07T23:00:00.000"};
    qint64 id = 0;
    for (const Json& at : writtenTimes) {
        CashierInvoiceModel o;
        o.id = ++id;
        o.openAt = lookupDay(10);
        o.createdAt = o.openAt;
        o.items = {cartLine(1, 1, 1)};
        o.branchId = 1;
        Json row = o.toJson();
        // Written over the model's own value, so the column gets the text exactly as listed above,
        // in forms the model would not produce.
        row["created_at"] = at;
        // Undated orders fall back to the opening on the dashboard.
        if (at.is_null()) row["open_at"] = "2026-05-11T09:00:00.000";
        insert(QStringLiteral("cashier_invoices"), row);
    }
    // The single days test the edges. On the 12th the row written as midnight belongs, but the one
    // written 02:00+05:00 on that day does not: in UTC it is 21:00 on the 11th.
    const std::vector<std::pair<QDateTime, QDateTime>> ranges{
        {lookupDay(10), lookupDay(10)}, {lookupDay(9), lookupDay(10)},
        {lookupDay(11), lookupDay(11)}, {lookupDay(8), lookupDay(12)},
        {lookupDay(12), lookupDay(12)}};
    OrderLocalService orders(db);
    HomeStatisticsLocalService statistics(db);
    for (const auto& [from, to] : ranges) {
        const Params days{from.date().toString(Qt::ISODate), to.date().toString(Qt::ISODate)};
        Json before = Json::array();
        // The list returns one page, so the comparison takes a page size as its third value, in
        // the order of the placeholders.
        Params firstPage = days;
        firstPage.push_back(docs::kPageSize);
        for (const Json& row :
             rows(QStringLiteral("SELECT id FROM cashier_invoices WHERE date(created_at) >= date(?) "
                                 "AND date(created_at) <= date(?) ORDER BY id DESC LIMIT ?"),
                  firstPage))
            before.push_back(row["id"]);
        // Both sides are arrays of ids, so comparing them checks the order, newest id first, as
        // well as the set.
        Json after = Json::array();
        const auto page = test::await(
            orders.getOrdersPaginated(std::nullopt, from, 1, QString(), to, std::nullopt));
        for (const CashierInvoiceModel& o : page.items) after.push_back(o.id);
        EXPECT_EQ(after, before) << days[0] << " .. " << days[1];

        // COALESCE replaces only a null: the undated row counts by its opening on the 11th, while
        // "garbage" and the empty text stay as they are and count nowhere, although those orders
        // were opened on the 10th. For the 11th alone this makes three orders, where the list has
        // two.
        const qint64 dashboardBefore = docs::firstInt(rows(
            QStringLiteral("SELECT COUNT(*) FROM cashier_invoices WHERE "
                           "date(COALESCE(created_at, open_at)) >= date(?) AND "
                           "date(COALESCE(created_at, open_at)) <= date(?)"),
            days));
        EXPECT_EQ(test::await(statistics.getCashierMetrics(from, to)).count, dashboardBefore)
            << days[0] << " .. " << days[1];
    }
}

}  // namespace

}  // namespace localtest
