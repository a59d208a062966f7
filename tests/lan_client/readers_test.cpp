/*
 * Feeds literal JSON bodies to the static readers of LocalClientReaders and checks both outcomes:
 * values filled with defaults, or a LocalClientFailure of kind badAnswer. The plain tests cover
 * bodies that must be read, including empty ones. The refusals are table-driven: a BadBody pairs a
 * test name with a closure that makes the call, and one parameterised test runs each closure
 * through the helper that recognises the failure. No server or connection is involved.
 */
#include <gtest/gtest.h>

#include "app/services/local_server/local_client_service.h"

// What the client makes of the main device's answers: lenient where the
// server may leave a value out, a typed failure where a required one is
// missing or of another type.

namespace {

// True only when the reader throws a LocalClientFailure of kind badAnswer. A normal return or
// another kind gives false, and an exception of another type passes through and fails the test
// itself.
bool fails(const std::function<void()>& read) {
    try {
        read();
    } catch (const LocalClientFailure& failure) {
        return failure.kind == LocalClientFailure::Kind::badAnswer;
    }
    return false;
}

// Holds no capacity and no active flag, so a table read from it shows the defaults for both.
const char* kTable = R"({"id":4,"name_ar":"أ","name_en":"A","branch_id":1})";

}  // namespace

TEST(ClientReaders, MissingOptionalValuesTakeTheirDefaults) {
    const auto tables = LocalClientReaders::tables(
        QByteArray(R"([{"table":)") + kTable + R"(,"status":"open"}])");
    ASSERT_EQ(tables.size(), 1);
    EXPECT_FALSE(tables[0].orderId.has_value());
    EXPECT_EQ(tables[0].total, Num(0));
    EXPECT_TRUE(tables[0].table.isActive);
    EXPECT_EQ(tables[0].table.capacity, 0);
    EXPECT_EQ(tables[0].status, TableOrderStatus::open);

    const auto session = LocalClientReaders::session(R"({"session_id":3,"branch_id":1})");
    ASSERT_TRUE(session);
    EXPECT_EQ(session->status, QStringLiteral("open"));

    // The items arrive as a string that itself holds JSON, here "[]". The id, total and creation
    // time are left out: the first two become 0, while the time must still be valid.
    const auto order = LocalClientReaders::order(
        R"({"table_id":4,"session_id":3,"branch_id":1,"waiter_employee_id":2,"items":"[]"})");
    EXPECT_EQ(order.id, 0);
    EXPECT_EQ(order.total, Num(0));
    EXPECT_TRUE(order.items.isEmpty());
    EXPECT_TRUE(order.createdAt.isValid());
    // A number in place of the items text is tolerated and gives an empty list, unlike a required
    // field of the wrong type, which is refused.
    const auto oddItems = LocalClientReaders::order(
        R"({"table_id":4,"session_id":3,"branch_id":1,"waiter_employee_id":2,"items":7})");
    EXPECT_TRUE(oddItems.items.isEmpty());
}

TEST(ClientReaders, EmptyBodiesReadAsNoData) {
    EXPECT_TRUE(LocalClientReaders::tables("").isEmpty());
    EXPECT_TRUE(LocalClientReaders::orders("  ").isEmpty());
    EXPECT_FALSE(LocalClientReaders::session("").has_value());
    EXPECT_FALSE(LocalClientReaders::optionalOrder("").has_value());
    // Where an order is optional, a list or a JSON null counts as no order. The strict reader
    // below refuses an empty body, and "[]" is refused in the table of bad bodies.
    EXPECT_FALSE(LocalClientReaders::optionalOrder("[1]").has_value());
    EXPECT_FALSE(LocalClientReaders::optionalOrder("null").has_value());
    EXPECT_TRUE(fails([] { LocalClientReaders::order(""); }));
}

// The name becomes part of the generated test's name, so it must be unique in the list and hold
// only letters, digits or underscores.
struct BadBody {
    const char* name;
    std::function<void()> read;
};

class ClientReadersRefuse : public ::testing::TestWithParam<BadBody> {};

TEST_P(ClientReadersRefuse, WithATypedFailure) {
    EXPECT_TRUE(fails(GetParam().read));
}

// Required values fail both when absent and when of another type: a session id of "3" is not
// converted to 3. The last body nests 5000 lists, which must end in the same typed failure as
// plain non-JSON text.
INSTANTIATE_TEST_SUITE_P(
    Client, ClientReadersRefuse,
    ::testing::Values(
        BadBody{"TablesNotAList", [] { LocalClientReaders::tables(R"({"a":1})"); }},
        BadBody{"TableEntryNotAnObject", [] { LocalClientReaders::tables("[1]"); }},
        BadBody{"TableWithoutId",
                [] {
                    LocalClientReaders::tables(
                        R"([{"table":{"name_ar":"a","name_en":"b","branch_id":1}}])");
                }},
        BadBody{"TableNameNotText",
                [] {
                    LocalClientReaders::tables(
                        R"([{"table":{"id":1,"name_ar":5,"name_en":"b","branch_id":1}}])");
                }},
        BadBody{"SessionWithoutBranch",
                [] { LocalClientReaders::session(R"({"session_id":3})"); }},
        BadBody{"SessionIdAsText",
                [] { LocalClientReaders::session(R"({"session_id":"3","branch_id":1})"); }},
        BadBody{"OrderWithoutWaiter",
                [] { LocalClientReaders::order(R"({"table_id":4,"session_id":3,"branch_id":1})"); }},
        BadBody{"OrderNotAnObject", [] { LocalClientReaders::order("[]"); }},
        BadBody{"NotJson", [] { LocalClientReaders::tables("<html>"); }},
        BadBody{"TooDeep",
                [] { LocalClientReaders::orders(QByteArray(5000, '[') + QByteArray(5000, ']')); }}),
    [](const auto& info) { return std::string(info.param.name); });
