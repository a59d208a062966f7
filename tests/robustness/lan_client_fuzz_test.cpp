/*
 * Makes up the bytes of an answer, sound in shape or not, and hands the same bytes to all the
 * LocalClientReaders calls in the test. The sample table, order and session are the starting
 * points that get changed; the helper around a reader decides which failures count as proper ones.
 * The values read are not checked, only how the reading ends.
 */
#include <gtest/gtest.h>

#include "app/services/local_server/local_client_service.h"
#include "fuzz.h"

// Whatever a main device (or something posing as one) answers a waiter or
// kitchen device: each reader gives data or a typed failure, never anything
// else.

namespace {

const Json kTable{{"table", {{"id", 4}, {"name_ar", "أ"}, {"name_en", "A"}, {"branch_id", 1}}},
                  {"status", "open"},
                  {"order_id", 3},
                  {"total", 12.5}};
const Json kOrder{{"id", 3},
                  {"table_id", 4},
                  {"session_id", 1},
                  {"branch_id", 1},
                  {"waiter_employee_id", 2},
                  {"status", "sent_to_kitchen"},
                  {"total", 50},
                  {"items", Json::array()},
                  {"created_at", "2026-03-01T12:00:00.000"}};
const Json kSession{{"session_id", 1}, {"branch_id", 1}, {"status", "open"}};

QByteArray answer(fuzz::Gen& gen) {
    // The cases go from raw bytes, through JSON-like text and very deep nesting, to well-formed
    // JSON with odd values, then to samples changed in places. The last kind gets furthest into a
    // reader, since much of its shape can still be right.
    switch (gen.range(0, 6)) {
        case 0: return gen.bytes(300);
        case 1: return QByteArray::fromStdString(gen.jsonishText(300));
        case 2: return QByteArray::fromStdString(fuzz::deepArray(int(gen.range(100, 5000))));
        case 3: return QByteArray::fromStdString(dumpJson(fuzz::hostile(gen)));
        case 4:
            // The two entries are changed independently, so a sound table can stand beside a
            // broken one in the same list.
            return QByteArray::fromStdString(
                dumpJson(Json::array({fuzz::mutateDeep(gen, kTable), fuzz::mutateDeep(gen, kTable)})));
        case 5: return QByteArray::fromStdString(dumpJson(fuzz::mutateDeep(gen, kOrder)));
        default: return QByteArray::fromStdString(dumpJson(fuzz::mutateDeep(gen, kSession)));
    }
}

template <typename F>
void readsOrFailsTyped(F&& read) {
    // Only LocalClientFailure is caught; another exception type passes out of this helper instead
    // of being counted as a refusal.
    try {
        read();
    } catch (const LocalClientFailure& failure) {
        // The kind matters as well: bytes that arrived but cannot be read must be reported as a
        // bad answer, not as some other client failure.
        EXPECT_EQ(failure.kind, LocalClientFailure::Kind::badAnswer);
    }
}

}  // namespace

TEST(LanClientFuzz, AnswersReadOrFailTyped) {
    fuzz::run("LocalClientReaders", 35, 3000, [](fuzz::Gen& gen, int) {
        // One answer goes to all the readers, so a changed session also reaches the readers of
        // tables and orders, where even an unchanged one would have the wrong shape.
        const QByteArray raw = answer(gen);
        readsOrFailsTyped([&] { LocalClientReaders::tables(raw); });
        readsOrFailsTyped([&] { LocalClientReaders::session(raw); });
        readsOrFailsTyped([&] { LocalClientReaders::optionalOrder(raw); });
        readsOrFailsTyped([&] { LocalClientReaders::order(raw); });
        readsOrFailsTyped([&] { LocalClientReaders::orders(raw); });
        readsOrFailsTyped([&] { LocalClientReaders::healthy(raw); });
        // Never throws: a frame reads as a name or is dropped.
        LocalClientReaders::eventName(raw);
    });
}
