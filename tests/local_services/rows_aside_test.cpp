// Rows with long texts are read on the thread pool, in parts at once; the
// list, its order, the rows set aside and the error thrown are those of the
// reading in place, wherever the unreadable rows fall among the parts.
#include <gtest/gtest.h>

#include <QThread>
#include <algorithm>
#include <atomic>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/models/cashier_invoice_model.h"
#include "app/services/local/local_service_helpers.h"
#include "app/services/local/order_local_service.h"
#include "local_db.h"

namespace localtest {

namespace {

struct AsideCase {
    const char* name;
    int rows;
    // Bytes of text each row holds: below the bound the rows are read in place.
    int textBytes;
    // Rows whose reader throws.
    std::vector<int> unreadable;
    bool setAside;
};

std::vector<AsideCase> asideCases() {
    return {
        {"ShortRowsReadInPlace", 6, 100, {}, false},
        {"ShortRowsWithOneSetAside", 6, 100, {3}, true},
        {"LongRows", 40, 4000, {}, false},
        {"LongRowsOneSetAsideInEachPart", 40, 4000, {0, 11, 22, 39}, true},
        {"LongRowsFirstErrorInALaterPart", 40, 4000, {25, 37}, false},
        {"LongRowsFirstErrorInTheFirstPart", 40, 4000, {2, 30}, false},
        {"TwoLongRows", 2, 40000, {1}, true},
    };
}

class RowsAside : public ::testing::TestWithParam<AsideCase> {};

Rows rowsOf(const AsideCase& c) {
    Rows rows;
    for (int i = 0; i < c.rows; ++i) {
        Json row = Json::object();
        row["id"] = i + 1;
        row["code"] = "R-" + std::to_string(i + 1);
        row["text"] = std::string(static_cast<std::size_t>(c.textBytes), 'x');
        row["bad"] = std::find(c.unreadable.begin(), c.unreadable.end(), i) != c.unreadable.end();
        rows.push_back(std::move(row));
    }
    return rows;
}

qint64 readRow(const Json& row) {
    if (row["bad"].get<bool>())
        throw std::runtime_error("row " + std::to_string(row["id"].get<qint64>()) + " does not read");
    return row["id"].get<qint64>() * 10;
}

// What a reading gave: the list or the error, and the rows set aside.
struct Outcome {
    QList<qint64> read;
    QList<UnreadableRow> aside;
    std::string error;
    bool operator==(const Outcome&) const = default;
};

template <typename Reading>
Outcome outcomeOf(bool setAside, Reading reading) {
    Outcome out;
    UnreadableRows aside = setAside ? std::make_shared<QList<UnreadableRow>>() : nullptr;
    try {
        out.read = reading(aside);
    } catch (const std::exception& e) {
        out.error = e.what();
    }
    if (aside) out.aside = *aside;
    return out;
}

TEST_P(RowsAside, GiveWhatTheReadingInPlaceGives) {
    const AsideCase& c = GetParam();
    const Rows rows = rowsOf(c);
    const Outcome inPlace = outcomeOf(c.setAside, [&](const UnreadableRows& aside) {
        return readRows<qint64>(rows, &readRow, aside, "code");
    });
    const Outcome aside = outcomeOf(c.setAside, [&](const UnreadableRows& setAside) {
        return test::await(readRowsAside<qint64>(rows, &readRow, setAside, "code"));
    });
    EXPECT_EQ(aside, inPlace);
    // The cases say what the reading in place gives, so a reader that reads
    // nothing cannot pass by agreeing with itself.
    if (c.setAside) {
        EXPECT_EQ(inPlace.read.size() + inPlace.aside.size(), c.rows);
        EXPECT_EQ(inPlace.aside.size(), static_cast<qsizetype>(c.unreadable.size()));
    } else if (!c.unreadable.empty()) {
        EXPECT_EQ(inPlace.error, "row " + std::to_string(c.unreadable.front() + 1) + " does not read");
    } else {
        EXPECT_EQ(inPlace.read.size(), c.rows);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, RowsAside, ::testing::ValuesIn(asideCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// The long rows are not read on the thread that asked (the screen's).
TEST(RowsAsideThreads, LongRowsAreReadOffTheAskingThread) {
    const Rows rows = rowsOf({"", 40, 4000, {}, false});
    std::atomic<int> onAsker{0};
    QThread* const asker = QThread::currentThread();
    const auto read = [&onAsker, asker](const Json& row) {
        if (QThread::currentThread() == asker) ++onAsker;
        return row["id"].get<qint64>();
    };
    const QList<qint64> read_ = test::await(readRowsAside<qint64>(rows, read));
    EXPECT_EQ(read_.size(), 40);
    EXPECT_EQ(onAsker.load(), 0);
}

// The sync's list of orders not yet uploaded, long enough to be read in
// parts, keeps its newest-first order and sets aside the order that does not
// read.
class NotUploadedOrdersAside : public LocalDbTest {};

TEST_F(NotUploadedOrdersAside, KeepTheListsOrderAndSetAsideTheUnreadableOrder) {
    constexpr int kOrders = 30;
    for (int i = 1; i <= kOrders; ++i) {
        CashierInvoiceModel o;
        o.id = i;
        o.invoiceNumber = QString::number(i);
        o.openAt = QDateTime(QDate(2026, 3, 1), QTime(10, 0));
        o.createdAt = o.openAt;
        for (int line = 0; line < 8; ++line)
            o.items.append(cartLine(i * 100 + line, 1.5, 1, QStringLiteral("Product ") +
                                                               QString(200, QLatin1Char('p'))));
        insert(QStringLiteral("cashier_invoices"), o.toJson());
    }
    exec(QStringLiteral("UPDATE cashier_invoices SET created_at = 'soon' WHERE id = 17"));

    OrderLocalService orders(db);
    auto aside = std::make_shared<QList<UnreadableRow>>();
    const QList<CashierInvoiceModel> listed = test::await(orders.getAllNotCreatedOnline(aside));
    QList<qint64> ids;
    for (const auto& order : listed) ids.append(order.id);
    QList<qint64> expected;
    for (int i = kOrders; i >= 1; --i)
        if (i != 17) expected.append(i);
    EXPECT_EQ(ids, expected);
    ASSERT_EQ(aside->size(), 1);
    EXPECT_EQ(aside->front().id, 17);
    EXPECT_EQ(aside->front().code, QStringLiteral("17"));
    EXPECT_EQ(listed.front().items.size(), 8);
}

}  // namespace

}  // namespace localtest
