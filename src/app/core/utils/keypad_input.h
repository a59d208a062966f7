#pragma once

#include <QString>
#include <optional>

#include "helper/num.h"

// The number keypad's entered text and its key rules, apart from any widget.
class KeypadInput {
public:
    static inline const QString kClear = QStringLiteral("X");
    static inline const QString kBackspace = QStringLiteral("←");
    static inline const QString kEnter = QStringLiteral("→");

    // The digits a typed number may have: every keypad field keeps its
    // number as a double, which holds 15 digits exactly; a longer text would
    // not read back as what was typed.
    static constexpr int kMaxDigits = 15;

    explicit KeypadInput(const QString& initial = QStringLiteral("0")) : text_(initial) {}
    // False when the key is refused: a digit beyond kMaxDigits.
    bool applyKey(const QString& key);
    const QString& text() const { return text_; }
    // What the display shows: "0" for an empty text.
    QString display() const { return text_.isEmpty() ? QStringLiteral("0") : text_; }
    // An integer without a ".", a real with one; 0 only for a text no keys
    // could make.
    Num submitValue() const { return parse(text_); }
    static Num parse(const QString& text);

private:
    QString text_;
};

// The keypad's digit rule, for every number a person types, on the keypad or
// by keyboard: at most KeypadInput::kMaxDigits digits (a digit of any script
// counts; the signs and the decimal point do not).
int numberDigitCount(const QString& text);
bool fitsNumberDigits(const QString& text);
// A number already read: its whole part holds at most kMaxDigits digits and
// it is finite. A larger one cannot have come from a text the rule let pass,
// so a save refuses it however it arrived (a paste, a programmatic set).
bool fitsNumberDigits(double value);
bool fitsNumberDigits(const Num& value);
// A number typed where whole units are counted: its value when it has no
// fraction (3, and 3.0 as a keypad may give it), none otherwise (3.5, a
// value no integer holds), so that a fraction is refused, never cut.
std::optional<qint64> wholeNumber(const Num& value);
// The keypad's warning for a refused number.
void warnNumberTooLong();
// fitsNumberDigits, warning when it does not: where a controller takes a
// number, so that no value over the rule reaches a draft or a save.
bool acceptNumberDigits(const QString& text);
bool acceptNumberDigits(const Num& value);

// The page numbers the pagination shows for page p of n: at most five, from
// 1 to n, with no marker in a gap.
QList<int> pageWindow(int p, int n);
