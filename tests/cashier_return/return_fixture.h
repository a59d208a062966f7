/*
 * Sets up what the return tests run against: a database with an open session, a stub printer
 * listening on a port, and recorders for toasts and printed returns. A test stores an order, may
 * add earlier returns to it, then drives a controller or a screen and compares the recorded lists,
 * the printer's jobs and the table rows. Session questions are answered from that same database,
 * so a change to a session's row changes the answer. The base fixture has to be set up first and
 * torn down last, because the session source holds its database.
 */
#pragma once

#include <gtest/gtest.h>

#include <QStringList>
#include <memory>

#include "app/core/i18n/locale_settings.h"
#include "app/repository/session_guard.h"
#include "app/core/utils/toasts.h"
#include "app/models/local_setting_model.h"
#include "app/presentation/cashier_return/controller/cashier_return_cubit.h"
#include "app/printing/hardware/esc_pos_sender.h"
#include "app/printing/hardware/tcp_printer_transport.h"
#include "app/printing/services/print_services.h"
#include "app/repository/cashier_return_invoice_repository.h"
#include "app/services/local/order_local_service.h"
#include "app/services/local/sessions_local_service.h"
#include "local_services/local_db.h"
#include "repositories/repo_fixture.h"
#include "support/return_printing_support.h"
#include "support/stub_printer.h"

namespace returns_test {

// One order line: product, variable, quantity; 11.5 a unit (10 + 15 % VAT)
// unless a base is given.
struct Line {
    qint64 productId;
    qint64 varId;
    qint64 quantity;
    double base = 10;
};

// The variable id is set on the line and on its nested variable, and the 15 % on both variable and
// product, so the two places agree whichever one is read. The name carries the product id, so
// lines can be told apart.
inline CashierCartItem cartItem(const Line& l) {
    CashierCartItem item = localtest::cartLine(l.productId, l.base, l.quantity,
                                               QStringLiteral("Tea %1").arg(l.productId),
                                               QStringLiteral("شاي %1").arg(l.productId));
    item.varId = l.varId;
    item.variable.id = l.varId;
    item.variable.isTaxable = true;
    item.variable.tax = Num(15);
    item.product.tax = Num(15);
    return item;
}

// Local ids restart at 1 on each call. An order's second line has local id 2, but the same line
// returned alone has 1, so a return can't be matched to its order by local id.
inline Json linesJson(const QList<Line>& lines) {
    Json out = Json::array();
    qint64 localId = 0;
    for (const Line& l : lines) {
        CashierCartItem item = cartItem(l);
        item.localId = ++localId;
        out.push_back(item.toJson());
    }
    return out;
}

// What navigation asks about sessions, answered from the database: is there
// an open session of employee 1.
class DatabaseSessionSource : public ActiveSessionSource {
public:
    explicit DatabaseSessionSource(std::shared_ptr<Database> db) : db_(std::move(db)) {}
    QCoro::Task<bool> hasActiveSession() override {
        // Counted afresh on each call, so a session that ends in the middle of a test is noticed
        // at the next check.
        const Rows rows = co_await db_->query(QStringLiteral(
            "SELECT count(*) AS n FROM sessions WHERE employee_id = 1 AND end_date IS NULL"));
        co_return !rows.empty() && rows.front()["n"].get<qint64>() > 0;
    }
    QCoro::Task<std::optional<SessionModel>> getCurrentSession() override {
        // The temporary service lives until the awaited call has finished, since the whole
        // expression is kept in the coroutine's frame.
        co_return co_await SessionsLocalService(db_).getCurrentSession(1);
    }

private:
    std::shared_ptr<Database> db_;
};

// The registry's services on a fresh database (device "7", employee 1 with
// open session 3 of branch 1), a network cashier printer on a loopback stub,
// and every toast and printed return recorded in one event list.
class ReturnTest : public repotest::RepoTest {
protected:
    void SetUp() override {
        RepoTest::SetUp();
        // The tests compare English texts, so the language is fixed here and not left to an
        // earlier test.
        test::await(LocaleSettings::setLocale(AppLocale::en));
        setToastSink([this](ToastKind, const QString& text) {
            toasts << text;
            events << QStringLiteral("toast ") + text;
        });
        setActiveSessionSource(std::make_shared<DatabaseSessionSource>(db));
        // The stub has to listen before its port goes into the printer settings below. If it
        // can't, the set-up stops here and the test body is not run.
        ASSERT_TRUE(stub.listen());
        return_printing::usePrinters(*config, {return_printing::cashierPrinter(stub.port(), 1)});
        PrintTicketBuilders builders = PrintTicketBuilders::templates();
        // Copied before the builder is replaced: the recording version calls this copy, and would
        // call itself if it looked the builder up again.
        auto real = builders.cashierReturnInvoice;
        builders.cashierReturnInvoice = [this, real](const CashierReturnInvoiceModel& r,
                                                     const std::optional<BranchModel>& b,
                                                     PrintSize size) {
            // Noted when the ticket is built, before its bytes reach the stub. The event list
            // therefore shows the order of toasts and prints, while the stub's jobs show what
            // arrived.
            events << QStringLiteral("print ") + r.code;
            printedBranches << (b ? b->name : QStringLiteral("none"));
            return real(r, b, size);
        };
        return_printing::usePrintServices(config, builders);
    }
    void TearDown() override {
        // The sink holds a pointer to this fixture, so it must be gone before the fixture is.
        setToastSink({});
        setActiveSessionSource(nullptr);
        RepoTest::TearDown();
    }

    // A stored order of session 3 in branch 1, read back as the list shows it;
    // its discount "amount" or "percentage" of that value.
    CashierInvoiceModel order(const QList<Line>& lines, const QString& number = "1",
                              bool withCode = true, const char* discountType = "amount",
                              double discountValue = 0) {
        Json row{{"invoice_number", number},
                 {"open_at", "2025-03-05T10:00:00.000"},
                 {"created_at", "2025-03-05T10:05:00.000"},
                 {"client", nullptr},
                 {"employee", nullptr},
                 {"order_type", nullptr},
                 {"discount_type", discountType},
                 {"discount_value", discountValue},
                 {"creator_employee_id", 1},
                 {"branch_id", 1},
                 {"session_id", 3}};
        // Payment methods and items go into the row as JSON text, not as nested JSON.
        row["payment_methods"] = dumpJsonText(Json::array());
        row["items"] = dumpJsonText(linesJson(lines));
        CashierInvoiceModel stored = test::await(get<OrderLocalService>()->createNewOrder(row));
        if (!withCode) {
            // The code is removed from the row and from the returned copy, so a test sees the same
            // order without a code on either side.
            sql(QStringLiteral("UPDATE cashier_invoices SET code = NULL WHERE id = ?"),
                {stored.id});
            stored.code.clear();
        }
        return stored;
    }
    // An earlier return stored as another session would have stored it.
    void earlierReturn(const QString& key, qint64 sessionId, qint64 branchId,
                       const QList<Line>& lines,
                       const QString& createdAt = "2025-03-05T11:00:00.000") {
        // Written straight to the table, so it raises no toast and prints nothing. The totals are
        // 0: a test about amounts needs a return made another way.
        test::await(db->insert(QStringLiteral("cashier_invoice_returns"),
                               Json{{"original_invoice_code", key},
                                    {"return_items", dumpJsonText(linesJson(lines))},
                                    {"total_return_amount", 0},
                                    {"total_tax_amount", 0},
                                    {"created_at", createdAt},
                                    {"branch_id", branchId},
                                    {"session_id", sessionId},
                                    {"creator_employee_id", 1}}));
    }
    std::shared_ptr<CashierReturnCubit> controller() { return find<CashierReturnCubit>(); }

    QStringList toasts;
    QStringList events;
    QStringList printedBranches;
    test::StubPrinter stub;
};

}  // namespace returns_test
