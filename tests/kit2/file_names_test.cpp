/*
 * Runs sanitizeFileName over a table of raw and expected names, and checks that pathDirectlyIn
 * gives a path only for a name placed straight in the folder, in the last case with the first
 * helper's output as its input.
 */
#include <QDir>
#include <gtest/gtest.h>

#include "platform/file_names.h"
#include "support/test_helpers.h"

namespace {

struct NameCase {
    QString name;
    QString expected;
};

class SanitizeFileName : public ::testing::TestWithParam<NameCase> {};

TEST_P(SanitizeFileName, GivesASafeComponent) {
    EXPECT_EQ(sanitizeFileName(GetParam().name), GetParam().expected);
}

// In "../x" the slash becomes an underscore and the leading dots go, leaving "_x"; a name with
// nothing left becomes "document".
INSTANTIATE_TEST_SUITE_P(
    Names, SanitizeFileName,
    ::testing::Values(NameCase{"invoice_CI-7-42", "invoice_CI-7-42"}, NameCase{"a/b\\c", "a_b_c"},
                      NameCase{"../x", "_x"}, NameCase{"  .hidden. ", "hidden"}, NameCase{"", "document"},
                      NameCase{"...", "document"}, NameCase{"CON", "_CON"}, NameCase{"lpt9.pdf", "_lpt9.pdf"},
                      NameCase{"CONSOLE", "CONSOLE"}, NameCase{QStringLiteral("فاتورة 5"), QStringLiteral("فاتورة 5")},
                      NameCase{"a:b*c?d\"e<f>g|h\ti", "a_b_c_d_e_f_g_h_i"}, NameCase{QString(300, 'a'), QString(100, 'a')}));

TEST(PathDirectlyIn, AcceptsOnlyNamesInsideTheFolder) {
    test::TempDir dir;
    const QString folder = dir.path();
    EXPECT_EQ(pathDirectlyIn(folder, "x.pdf"), QDir(folder).absoluteFilePath("x.pdf"));
    EXPECT_FALSE(pathDirectlyIn(folder, "../x.pdf"));
    EXPECT_FALSE(pathDirectlyIn(folder, "sub/x.pdf"));
    EXPECT_FALSE(pathDirectlyIn(folder, ".."));
    EXPECT_TRUE(pathDirectlyIn(folder, sanitizeFileName("../../x") + ".pdf"));
}

TEST(SanitizeFileName, NeverSplitsACharacterOutsideTheBasicPlane) {
    const QString emoji = QStringLiteral("😀");
    // The emoji takes two UTF-16 units, so the name has 101. A plain cut at 100 would keep half of
    // the pair, so the whole character has to go.
    const QString name = QString(99, 'a') + emoji;
    EXPECT_EQ(sanitizeFileName(name), QString(99, 'a'));
}

}  // namespace
