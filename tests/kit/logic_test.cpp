/*
 * Tests input logic that needs no window: a keypad that builds a number key by key, the choice of
 * page numbers for a pagination bar, and a text holder that signals its changes. The first two run
 * tables of cases through one parameterised test each. The keypad is checked both for the text it
 * displays and for the number it submits.
 */
#include <gtest/gtest.h>

#include <QStringList>

#include "app/core/utils/keypad_input.h"
#include "app/core/utils/text_controller.h"

namespace {

struct KeypadCase {
    QStringList keys;
    QString display;
    Num submitted;
    // Tells whether the submitted number is real or integer. Typing "1." submits a real 1.0,
    // although no decimal was entered.
    bool real;
};

class KeypadRules : public ::testing::TestWithParam<KeypadCase> {};

TEST_P(KeypadRules, KeysGiveDisplayAndSubmittedNumber) {
    const auto& c = GetParam();
    KeypadInput input;
    for (const QString& key : c.keys) input.applyKey(key);
    EXPECT_EQ(input.display(), c.display);
    const Num n = input.submitValue();
    EXPECT_EQ(n, c.submitted);
    EXPECT_EQ(n.isReal(), c.real) << n.toString().toStdString();
}

// A point typed first gives "0." on a fresh keypad but is dropped after X, so X . 7 shows 7. The
// limit is 15 digits, and the point isn't counted: after fifteen nines the point is accepted and
// the 5 refused. Of sixteen fours the last is refused, the back key leaves fourteen, and the 1
// makes fifteen again.
INSTANTIATE_TEST_SUITE_P(
    FreshKeypad, KeypadRules,
    ::testing::Values(KeypadCase{{"5"}, "5", Num(5), false}, KeypadCase{{"0"}, "0", Num(0), false},
                      KeypadCase{{".", "5"}, "0.5", Num(0.5), true},
                      KeypadCase{{"X", ".", "7"}, "7", Num(7), false},
                      KeypadCase{{"1", "0", "0"}, "100", Num(100), false},
                      KeypadCase{{"1", ".", "5", "."}, "1.5", Num(1.5), true},
                      KeypadCase{{"7", "←"}, "0", Num(0), false}, KeypadCase{{"1", "."}, "1.", Num(1.0), true},
                      KeypadCase{{"0", "0", "3"}, "3", Num(3), false},
                      KeypadCase{{"X", "←", "←"}, "0", Num(0), false},
                      // Digits past what a double holds are refused, never read as 0.
                      KeypadCase{QStringList(20, "9"), "999999999999999", Num(qint64(999999999999999)), false},
                      KeypadCase{QStringList{"1", "."} + QStringList(20, "2"), "1.22222222222222",
                                 Num(1.22222222222222), true},
                      KeypadCase{QStringList(15, "9") + QStringList{".", "5"}, "999999999999999.",
                                 Num(999999999999999.0), true},
                      KeypadCase{QStringList(16, "4") + QStringList{"←", "1"}, "444444444444441",
                                 Num(qint64(444444444444441)), false}));

TEST(KeypadRules, EmptyTextAfterClearIsShownAsZeroAndSubmitsIntegerZero) {
    KeypadInput input;
    input.applyKey(KeypadInput::kClear);
    // The stored text and the displayed text differ here: the first is empty, the second "0".
    EXPECT_TRUE(input.text().isEmpty());
    EXPECT_EQ(input.display(), "0");
    EXPECT_TRUE(input.submitValue().isInt());
}

struct WindowCase {
    int n;
    int p;
    QList<int> numbers;
};

class PaginationWindow : public ::testing::TestWithParam<WindowCase> {};

TEST_P(PaginationWindow, ShowsAtMostFiveNumbersFromOneToN) {
    const auto& c = GetParam();
    // pageWindow takes p first, the reverse of the order in the case, so {7, 2} calls
    // pageWindow(2, 7).
    EXPECT_EQ(pageWindow(c.p, c.n), c.numbers);
}

// With more than five pages the result is the first, the last and three in a row between them,
// centred on p where possible. For 7 pages, p = 4 gives 3, 4, 5, while p = 7 is held back to 4, 5,
// 6. Up to five pages are all listed, and a count of zero or less gives an empty list.
INSTANTIATE_TEST_SUITE_P(Windows, PaginationWindow,
                         ::testing::Values(WindowCase{7, 2, {1, 2, 3, 4, 7}}, WindowCase{7, 4, {1, 3, 4, 5, 7}},
                                           WindowCase{7, 5, {1, 4, 5, 6, 7}}, WindowCase{7, 7, {1, 4, 5, 6, 7}},
                                           WindowCase{6, 4, {1, 3, 4, 5, 6}}, WindowCase{5, 1, {1, 2, 3, 4, 5}},
                                           WindowCase{5, 5, {1, 2, 3, 4, 5}}, WindowCase{0, 1, {}},
                                           WindowCase{-1, 1, {}}, WindowCase{1, 1, {1}},
                                           WindowCase{100, 50, {1, 49, 50, 51, 100}}));

TEST(TextController, ReportsOnlyRealChanges) {
    TextController c(QStringLiteral("ab"));
    // The cursor starts behind the initial text.
    EXPECT_EQ(c.cursor(), 2);
    int changes = 0;
    QObject::connect(&c, &TextController::changed, [&] { ++changes; });
    c.setText(QStringLiteral("ab"));
    EXPECT_EQ(changes, 0);
    // Text and cursor change together under one signal.
    c.setValue(QStringLiteral("abc"), 1);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(c.cursor(), 1);
}

}  // namespace
