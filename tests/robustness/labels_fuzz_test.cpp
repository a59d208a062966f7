/*
 * Runs the label PDF generator on 120 seeded draws of up to three labels, with the default sizes
 * or four drawn ones. What comes back has to open like a PDF and hold one page object per label;
 * std::invalid_argument is the one failure accepted. The two generators below supply the texts and
 * the millimetre values.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/core/theme/app_theme.h"
#include "app/printing/pdf/barcode_labels.h"
#include "fuzz.h"

// Label data comes from product records and typed settings: any name, any
// barcode value and any numbers either give one page per label or a typed
// failure, never a crash or a hang.

namespace {

QString anyText(fuzz::Gen& g) {
    switch (g.range(0, 5)) {
        case 0: return QString();
        case 1: return QString::fromStdString(g.nastyString());
        // Random bytes are seldom valid UTF-8; Qt puts replacement characters where they do not
        // decode.
        case 2: return QString::fromUtf8(g.bytes(60));
        // One printable ASCII character repeated up to 400 times, so the text can run on without a
        // space to break at.
        case 3: return QString(int(g.range(0, 400)), QChar(char16_t(g.range(0x20, 0x7e))));
        // Right-to-left text with a left-to-right number inside, so both directions meet in one
        // line.
        case 4: return QStringLiteral("منتج %1 - علبة").arg(g.next());
        default: return QString::number(g.next());
    }
}

double anyMm(fuzz::Gen& g) {
    // NaN is here because it answers false to every ordering comparison: a check such as "too
    // small or too large" lets it through.
    static const std::vector<double> edges = {0,
                                              -1,
                                              0.5,
                                              1,
                                              2,
                                              40,
                                              22,
                                              999.9,
                                              1000,
                                              1001,
                                              1e12,
                                              -1e12,
                                              std::numeric_limits<double>::infinity(),
                                              std::numeric_limits<double>::quiet_NaN()};
    // The ordinary values are tenths of a millimetre from 0 to 300: a draw of 1234 gives 123.4.
    return g.chance(50) ? g.pick(edges) : double(g.range(0, 3000)) / 10.0;
}

TEST(LabelsFuzz, AnyLabelsAndSettingsGivePagesOrATypedFailure) {
    static const bool fonts = registerBundledFonts();
    ASSERT_TRUE(fonts);
    for (std::uint64_t seed = 1; seed <= 120; ++seed) {
        // The generator is rebuilt from the seed, so a seed named in a failure replays without the
        // ones before it.
        fuzz::Gen g(seed);
        QList<LabelPdfPageData> labels;
        const int count = int(g.range(0, 3));
        for (int i = 0; i < count; ++i) labels.append({anyText(g), anyText(g), anyText(g)});
        LabelPdfTestSettings s;
        if (g.chance(60)) {
            s.widthMm = anyMm(g);
            s.heightMm = anyMm(g);
            s.marginTopMm = anyMm(g);
            s.marginLeftMm = anyMm(g);
        }
        try {
            const QByteArray pdf = generateLabelsPdfNow(labels, s);
            EXPECT_TRUE(pdf.startsWith("%PDF")) << "seed " << seed;
            // "/Type /Page" alone would also match the page tree's "/Type /Pages", hence the two
            // spellings with the character that follows. An empty list has to give no page
            // objects.
            EXPECT_EQ(pdf.count("/Type /Page\n") + pdf.count("/Type /Page "), labels.size())
                << "seed " << seed;
        } catch (const std::invalid_argument&) {
        } catch (const std::exception& e) {
            // std::invalid_argument is itself a std::exception, so its handler has to stay first
            // or accepted failures would land here.
            ADD_FAILURE() << "seed " << seed << ": untyped failure " << e.what();
        }
    }
}

}  // namespace
