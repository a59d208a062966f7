/*
 * Steps quantity texts up or down by one and reads the result back, which must give a finite
 * number that is not negative. Fixed edge texts come first, then random ones from a generator with
 * a constant seed, so the same sequence is requested on each run.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "app/presentation/inventory/controller/quantity_text.h"
#include "fuzz.h"

// Typed counting quantities, stepped and read: whatever the text, the result
// is a finite number of 0 or more, written so that it reads back.

namespace {

TEST(QuantityTextFuzz, SteppedTextsAlwaysReadBackAsFiniteAndNotNegative) {
    fuzz::Gen gen(20261215);
    const std::vector<std::string> edges = {"9223372036854775807",
                                            "-9223372036854775808",
                                            "1e308",
                                            "1e309",
                                            "-0",
                                            "0.0000001",
                                            ".5",
                                            "5.",
                                            "+3",
                                            "1.2.3",
                                            "",
                                            "   ",
                                            "٣",
                                            "nan"};
    for (int i = 0; i < 3000; ++i) {
        // Iterations 0 to 13 take the 14 edge texts; from 14 on the text is random.
        const std::string raw = i < int(edges.size()) ? edges[std::size_t(i)] : gen.nastyString();
        const QString text = QString::fromUtf8(raw.data(), qsizetype(raw.size()));
        const int step = gen.chance(50) ? 1 : -1;
        const QString stepped = steppedQuantityText(text, step);
        const std::optional<Num> back = readQuantityText(stepped);
        // An assertion, not an expectation, because the next lines dereference the value.
        ASSERT_TRUE(back.has_value()) << "iteration " << i << ": " << stepped.toStdString();
        EXPECT_TRUE(std::isfinite(back->toDouble())) << "iteration " << i;
        EXPECT_GE(back->toDouble(), 0.0) << "iteration " << i;
        // The raw text may be unreadable, and if it reads, only finiteness is required, not the
        // sign.
        if (const auto read = readQuantityText(text)) {
            EXPECT_TRUE(std::isfinite(read->toDouble())) << "iteration " << i;
        }
    }
}

}  // namespace
