#include <gtest/gtest.h>

#include <QDateTime>
#include <QString>

#include "fuzz.h"
#include "helper/dates.h"

// Every date the reader accepts is written as a text that reads back to the
// same instant. The tests run in Asia/Riyadh (UTC+3, and +3:06:52 before 1947).

namespace {

std::string twoDigits(fuzz::Gen& gen, int lo, int hi) {
    const auto v = gen.range(lo, hi);
    return (v < 10 ? "0" : "") + std::to_string(v);
}

// A date text near the forms the reader takes, often at the edges of the
// calendar and of the fields' ranges.
std::string dateText(fuzz::Gen& gen) {
    std::string text = gen.chance(5) ? " " : "";
    if (gen.chance(25)) {
        // The first and last days, where an offset moves the local date out of
        // the calendar.
        text += gen.pick(std::vector<std::string>{"9999-12-31", "0001-01-01", "0000-12-31",
                                                  "9999-12-30", "0001-01-02"});
    } else {
        text += gen.chance(30)
                    ? gen.pick(std::vector<std::string>{"0001", "9999", "1900", "1947", "2038"})
                    : std::to_string(gen.range(1000, 9999));
        text += "-" + (gen.chance(80) ? twoDigits(gen, 1, 12) : twoDigits(gen, 0, 13)) + "-" +
                (gen.chance(80) ? twoDigits(gen, 1, 28) : twoDigits(gen, 0, 32));
    }
    if (gen.chance(90)) {
        text += gen.chance(70) ? "T" : " ";
        text += (gen.chance(90) ? twoDigits(gen, 0, 23) : twoDigits(gen, 0, 25)) + ":" +
                twoDigits(gen, 0, 59);
        if (gen.chance(85)) {
            text += ":" + (gen.chance(90) ? twoDigits(gen, 0, 59) : twoDigits(gen, 0, 61));
            if (gen.chance(50)) {
                text += ".";
                const auto digits = gen.range(1, 7);
                for (std::int64_t i = 0; i < digits; ++i) text += char('0' + gen.range(0, 9));
            }
        }
    }
    switch (gen.range(0, 3)) {
        case 0: break;
        case 1: text += "Z"; break;
        default:
            text += gen.chance(50) ? "+" : "-";
            text += gen.chance(85) ? twoDigits(gen, 0, 14) : twoDigits(gen, 15, 25);
            if (gen.chance(70)) text += ":";
            text += gen.chance(85) ? gen.pick(std::vector<std::string>{"00", "30", "45"})
                                   : twoDigits(gen, 0, 99);
            break;
    }
    if (gen.chance(5)) text += " ";
    // Now and then a text that is only close.
    if (gen.chance(10))
        text[std::size_t(gen.range(0, std::int64_t(text.size()) - 1))] =
            gen.pick(std::vector<char>{'-', ':', 'T', '9', '0', '+', 'x', '\xd9'});
    return text;
}

TEST(DatesFuzz, AcceptedDatesReadBackToTheSameInstant) {
    int accepted = 0;
    fuzz::run("parseIsoDateTime", 11, 6000, [&](fuzz::Gen& gen, int) {
        const QString text = QString::fromStdString(dateText(gen));
        const auto read = parseIsoDateTime(text);
        if (!read) return;
        ++accepted;
        ASSERT_TRUE(read->isValid()) << text.toStdString();
        const QString written = toIsoString(*read);
        const auto again = parseIsoDateTime(written);
        ASSERT_TRUE(again) << text.toStdString() << " -> " << written.toStdString();
        ASSERT_EQ(again->toMSecsSinceEpoch(), read->toMSecsSinceEpoch())
            << text.toStdString() << " -> " << written.toStdString();
        ASSERT_EQ(toIsoString(*again), written);
    });
    // The generator must reach the accepted forms, not only the refused ones.
    EXPECT_GT(accepted, 2000);
}

TEST(Dates, LocalYearsOutsideTheCalendarAreRefused) {
    struct Case {
        const char* text;
        const char* written;  // nullptr: refused
    };
    const Case cases[] = {
        {"9999-12-31T23:59:59Z", nullptr},
        {"9999-12-31T20:59:59.999Z", "9999-12-31T23:59:59.999"},
        {"9999-12-31T23:59:59.999", "9999-12-31T23:59:59.999"},
        {"9999-12-31T23:59:59+03:00", "9999-12-31T23:59:59.000"},
        {"0001-01-01T00:00:00", "0001-01-01T00:00:00.000"},
        {"0001-01-01T00:00:00+05:00", nullptr},
        {"0001-01-01T00:00:00-05:00", "0001-01-01T08:06:52.000"},
        {"0000-12-31T23:00:00Z", nullptr},
        {"2025-03-05T10:00:00+18:00", "2025-03-04T19:00:00.000"},
        {"2025-03-05T10:00:00+18:01", nullptr},
        {"2025-03-05T10:00:00+99:99", nullptr},
        {"2025-03-05T10:00:00+0360", nullptr},
    };
    for (const Case& c : cases) {
        const auto read = parseIsoDateTime(QString::fromLatin1(c.text));
        if (!c.written) {
            EXPECT_FALSE(read) << c.text << " read as " << toIsoString(*read).toStdString();
            continue;
        }
        ASSERT_TRUE(read) << c.text;
        EXPECT_EQ(toIsoString(*read), QString::fromLatin1(c.written)) << c.text;
    }
}

}  // namespace
