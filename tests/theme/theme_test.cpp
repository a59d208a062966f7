/*
 * Checks the theme's colours, text styles and fonts at two levels: the values a style asks for,
 * and the font Qt really picks for it. The fixture registers the bundled fonts before its tests
 * run, because the family and glyph checks need them loaded. The parameterized cases reuse that
 * fixture and compare only the requested values.
 */
#include <gtest/gtest.h>

#include <QFontInfo>
#include <QLabel>
#include <QRawFont>
#include <QTextLayout>

#include "app/core/theme/ui/text_style_apply.h"
#include "app/core/theme/app_colors.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/text_styles.h"

namespace {

class Theme : public ::testing::Test {
protected:
    // Runs once per suite, and Atoms inherits it, so registerBundledFonts() must also return true
    // on a second call in the same process.
    static void SetUpTestSuite() { ASSERT_TRUE(registerBundledFonts()); }
};

TEST_F(Theme, PaletteValues) {
    EXPECT_EQ(AppColors::bg.rgba(), 0xFFF8F8F8u);
    EXPECT_EQ(AppColors::primaryDark.rgba(), 0xFF0E2532u);
    // The top byte is alpha: 0x80112233 must keep 0x80, whereas a plain QColor(QRgb) would drop it
    // and give 255.
    EXPECT_EQ(AppColors::colorByTheme(0x80112233).alpha(), 0x80);
    EXPECT_EQ(AppTextFieldBorderStyles::errorBorder().color, AppColors::danger);
    EXPECT_EQ(AppTextFieldBorderStyles::unselect().width, 1.5);
    EXPECT_EQ(AppTheme::lightTheme().secondary.rgba(), 0xFF10B981u);
}

struct AtomCase {
    TextStyle style;
    int weight, size;
    quint32 color;
};

class Atoms : public Theme, public ::testing::WithParamInterface<AtomCase> {};

TEST_P(Atoms, WeightSizeColourFamily) {
    const auto& c = GetParam();
    EXPECT_EQ(c.style.font.weight(), c.weight);
    EXPECT_EQ(c.style.font.pixelSize(), c.size);
    EXPECT_EQ(c.style.color.rgba(), c.color);
    // This is the requested name; value(0) yields an empty string, not an assertion, when no
    // family is set.
    EXPECT_EQ(c.style.font.families().value(0), "IBMPlexSansArabic");
}

INSTANTIATE_TEST_SUITE_P(
    Named, Atoms,
    ::testing::Values(AtomCase{TextStyles::regular14White(), 400, 14, 0xFFFFFFFF},
                      AtomCase{TextStyles::bold40Secondary(), 700, 40, 0xFFEEA26D},
                      AtomCase{TextStyles::medium16(), 500, 16, 0xFF1A1A1A},
                      AtomCase{TextStyles::semiBold18Success(), 600, 18, 0xFF10B981}));

TEST_F(Theme, EveryListedAtomExists) { EXPECT_EQ(TextStyles::kAtomCount, 151); }

TEST_F(Theme, BundledFamiliesResolveWithTheirWeights) {
    for (int weight : {400, 500, 600, 700}) {
        QFont atom = TextStyle::atom(weight, 16).font;
        // QFontInfo reports the matched font, so a missing weight or family shows up here as a
        // substitute.
        QFontInfo info(atom);
        EXPECT_EQ(info.family(), "IBM Plex Sans Arabic") << weight;
        EXPECT_EQ(info.weight(), weight);
    }
    QFontInfo plain(AppTheme::lightTheme().defaultFont());
    EXPECT_EQ(plain.family(), "Cairo");
}

TEST_F(Theme, ArabicGlyphsComeFromTheBundledFont) {
    QTextLayout layout(QStringLiteral("توفان"), AppTheme::lightTheme().defaultFont());
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    const auto runs = layout.glyphRuns();
    // Without runs the loop below would pass having checked nothing.
    ASSERT_FALSE(runs.isEmpty());
    for (const auto& run : runs) {
        EXPECT_EQ(run.rawFont().familyName().toLower(), "cairo");
        // Glyph index 0 is the font's missing-glyph box.
        for (quint32 index : run.glyphIndexes()) EXPECT_NE(index, 0u);
    }
}

TEST_F(Theme, ApplySetsFontAndColour) {
    QLabel label;
    applyTextStyle(&label, TextStyles::medium14Danger());
    EXPECT_EQ(label.font().pixelSize(), 14);
    EXPECT_EQ(label.palette().color(QPalette::WindowText), AppColors::danger);
}

}  // namespace
