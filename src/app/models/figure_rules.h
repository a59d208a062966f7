#pragma once

#include <QList>
#include <QString>

#include "app/models/line_cents.h"
#include "helper/num.h"

// The keypad's 15-digit rule for what a document or a cart computes, not only
// for what is typed: every figure (quantity × price, a discount, a tax, a
// line's total, a document's sums, a payment and the change) holds at most
// 15 digits counted in cents, so at most 9,999,999,999,999.99. A double holds
// every such amount exactly to the cent, so each figure reads back, prints and
// adds up as it was computed. The one bound every form, cart and checkout uses.
namespace figure_rules {

// The first amount past the bound: 10^13, whose cents have 16 digits.
inline constexpr double kLimit = 1e13;

// Finite and below the bound either side of 0.
bool fits(double amount);
// Every figure of the line and its amount before tax.
bool fits(const LineCents& line);
// Each line's figures and the document's sums of them.
bool fits(const QList<LineCents>& lines);
template <typename Line, typename CentsOf>
bool linesFit(const QList<Line>& lines, CentsOf centsOf) {
    QList<LineCents> cents;
    cents.reserve(lines.size());
    for (const Line& line : lines) cents.append(centsOf(line));
    return fits(cents);
}

// The same, with the keypad's warning when not: where an entry changes a
// line, so that the entry is refused and the line keeps its value.
bool accept(double amount);
bool accept(const QList<LineCents>& lines);
template <typename Line, typename CentsOf>
bool acceptLines(const QList<Line>& lines, CentsOf centsOf) {
    if (linesFit(lines, centsOf)) return true;
    return accept(kLimit);
}

// What a document line takes: a discount of 0 to 100 %, a quantity, a price
// and a tax rate of 0 or more. A sale of a negative amount is no sale (a
// return is its own document).
enum class LineEntry { quantity, price, discount, tax };
bool allowed(LineEntry entry, double value);
// allowed, with a warning that says what is allowed when not.
bool acceptEntry(LineEntry entry, double value);

// Money a user types as it changes hands: an amount paid, received or
// counted (a document's paid amount, the checkout's payments, a session's
// opening balance). Nobody hands over half a cent, so it is taken in whole
// cents where it is typed, half away from zero on its decimal value (1.005 is
// 1.01), and the screen, the stored row, the ticket and the upload all hold
// that one amount. Prices are not such money: they keep the decimals typed.
double enteredMoney(double typed);
// The same keeping a whole number whole (5 stays the integer 5).
Num enteredMoney(const Num& typed);
// A typed text as the field shows it once taken: "1.005" is "1.01"; a text
// already in whole cents ("12.5") stays as typed, as does one that reads as
// no number or breaks the digit rule, for the save to refuse.
QString enteredMoneyText(const QString& typed);

// Save: a document's total of 0 or more, with a warning when not.
bool acceptTotal(double total);
// Save: the error for a document whose figures disagree with its lines.
void refuseDisagreeingFigures();

}  // namespace figure_rules
