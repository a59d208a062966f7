/*
 * Checks the limit of 15 digits on number fields, for typing, pasting and plain values. The edit
 * cases drive a real line edit with key events and the clipboard, then compare the field, its
 * controller and the warnings that the KitTest fixture recorded as toasts. A further test puts the
 * digit rule around another validator, and the last one checks the rule's function directly at its
 * limits.
 */
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QRegularExpressionValidator>

#include "app/core/utils/keypad_input.h"
#include "app/core/utils/text_controller.h"
#include "app/core/widgets/text_fields/custom_text_form_field.h"
#include "kit_test_support.h"

namespace {

using kit::KitTest;

// The English wording, which matches because the fixture sets the language to English before each
// test.
const QString kTooLong = QStringLiteral("A number can have at most 15 digits");

// One edit of an amount field and what the cashier then sees.
struct NumberEditCase {
    const char* name;
    const char* start;
    const char* typed;   // key by key
    const char* pasted;  // with Ctrl+V, after the typing
    const char* shown;
    // One warning is expected for each refused key, and one for a refused paste however long it
    // is.
    int warnings;
};

class NumberFieldEdits : public KitTest, public ::testing::WithParamInterface<NumberEditCase> {};

// Twenty nines typed one at a time leave fifteen in the field and raise five warnings, one per
// refused key. A paste is taken or refused as a whole: twenty nines pasted after "12" leave "12"
// and raise one warning. Seventeen Arabic-Indic digits count like Latin ones, are shown as Latin,
// and raise two.
TEST_P(NumberFieldEdits, KeepTheKeypadsDigitRule) {
    const NumberEditCase& c = GetParam();
    TextController controller(QString::fromUtf8(c.start));
    auto* f = put(new CustomTextFormField({.controller = &controller, .number = true}));
    f->lineEdit()->setFocus();
    // Puts the cursor behind the starting text with nothing selected, so that typing and pasting
    // add to it instead of replacing it.
    f->lineEdit()->end(false);
    kit::typeText(f->lineEdit(), QString::fromUtf8(c.typed));
    // An empty string means the case has no paste step.
    if (*c.pasted) {
        QGuiApplication::clipboard()->setText(QString::fromUtf8(c.pasted));
        QTest::keyClick(f->lineEdit(), Qt::Key_V, Qt::ControlModifier);
        settle();
    }
    EXPECT_EQ(f->lineEdit()->text(), QString::fromUtf8(c.shown));
    // The controller must hold the same text as the field, also after a refused edit.
    EXPECT_EQ(controller.text(), QString::fromUtf8(c.shown));
    QStringList seen;
    for (const kit::Toast& toast : toasts) {
        EXPECT_EQ(toast.kind, ToastKind::warning);
        seen << toast.text;
    }
    // Builds a list of as many copies of the message as warnings are expected, so one comparison
    // covers both count and wording.
    EXPECT_EQ(seen, QStringList(c.warnings, kTooLong));
}

// clang-format off
const NumberEditCase kNumberEdits[] = {
    // name                               start  typed                                 pasted                    shown               warnings
    {"TwentyNinesStopAtFifteen",          "",    "99999999999999999999",               "",                       "999999999999999",  5},
    {"FifteenDigitsWithAPointPass",       "",    "1234567890.12345",                   "",                       "1234567890.12345", 0},
    {"ASixteenthDecimalIsRefused",        "",    "1234567890.123456",                  "",                       "1234567890.12345", 1},
    {"ArabicIndicDigitsCountToo",         "",    "١٢٣٤٥٦٧٨٩٠١٢٣٤٥٦٧",                  "",                       "123456789012345",  2},
    {"APasteOverTheRuleIsRefusedWhole",   "12",  "",                                   "99999999999999999999",   "12",               1},
    {"APasteWithinTheRulePasses",         "12",  "",                                   "3456",                   "123456",           0},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Edits, NumberFieldEdits, ::testing::ValuesIn(kNumberEdits),
                         [](const auto& info) { return std::string(info.param.name); });

// A field with a shape rule of its own (digits and one point) refuses a
// second point without the digits warning, and a sixteenth digit with it.
TEST_F(KitTest, AnInnerRuleRefusesSilentlyAndTheDigitRuleWarns) {
    auto* f = put(new CustomTextFormField({}));
    // The field is created without the number option, so the digit rule comes from this call
    // alone, with the expression as the inner rule.
    NumberFieldValidator::install(
        f->lineEdit(),
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^\\d*\\.?\\d*$"))));
    f->lineEdit()->setFocus();
    // The second point and the letter fail the expression and are dropped without a toast.
    kit::typeText(f->lineEdit(), QStringLiteral("12.5.a"));
    EXPECT_EQ(f->lineEdit()->text(), "12.5");
    EXPECT_TRUE(toasts.empty());
    // "12.5" already has three digits, so twelve of these thirteen nines fit and the last one
    // raises the single warning.
    kit::typeText(f->lineEdit(), QStringLiteral("9999999999999"));
    EXPECT_EQ(f->lineEdit()->text(), "12.5999999999999");
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts.front().text, kTooLong);
}

TEST(NumberDigitRule, ValuesOverTheRuleAreRefused) {
    // The largest number with 15 digits passes and 1e15, the first with 16, does not. The minus
    // sign isn't counted.
    EXPECT_TRUE(fitsNumberDigits(999999999999999.0));
    EXPECT_TRUE(fitsNumberDigits(-999999999999999.0));
    EXPECT_FALSE(fitsNumberDigits(1e15));
    EXPECT_FALSE(fitsNumberDigits(1e20));
    EXPECT_FALSE(fitsNumberDigits(std::numeric_limits<double>::quiet_NaN()));
    EXPECT_FALSE(fitsNumberDigits(std::numeric_limits<double>::infinity()));
    EXPECT_TRUE(fitsNumberDigits(Num(qint64(999999999999999))));
    EXPECT_FALSE(fitsNumberDigits(Num(qint64(1000000000000000))));
    // This smallest value has no positive counterpart in 64 bits, so a check that simply negated
    // it would overflow.
    EXPECT_FALSE(fitsNumberDigits(Num(std::numeric_limits<qint64>::min())));
}

}  // namespace
