#pragma once

#include <QString>
#include <QtGlobal>

class Num;

// Shortest digits that read back to the same double, with ".0" when whole
// (17.0 -> "17.0", 2.5 -> "2.5").
QString realText(double value);
QString intText(qint64 value);

// The one rule for writing amounts: a whole number without decimals, anything
// else with exactly two, exact ties rounded half away from zero.
QString toPrice(double value);
QString toPrice(const Num& value);

// What a figure is, for the number cell that shows it.
enum class Figure { plain, money, percent };
// The one rule for every figure shown (cells, cards, lists, displays): the
// value, 0 included. A plain figure (and a percent, with its sign) in the
// shortest decimal text that stands for it at the 15 significant digits a
// double holds, without an exponent or a ".0" (2, 2.5, 0.1, 0.125,
// 756143667296): a value stored with binary noise shows as it was typed
// (4.8999999999999995 as 4.9). Money as amounts are written (`toPrice`, to
// the cent).
QString figureText(double value, Figure kind);
QString figureText(const Num& value, Figure kind);

// value rounded to the given decimals, ties half away from zero, judged on the
// shortest decimal text of the double (so 0.125 is a tie, as a person reads it).
double roundHalfAwayFromZero(double value, int decimals);

// An amount as money changes hands: rounded to cents. Totals keep three
// decimals (a 15 % VAT on 8.50 is 1.275), but nobody pays half a cent.
double toCents(double value);
// An amount computed from prices and rates, in cents: judged on its value to
// six places first, so that binary noise (11.5 × 0.15 is 1.7249999…) does
// not decide the half cent a person computing it by hand would round up.
double computedCents(double value);
// What is still owed after `paid` against a `total`, both taken in cents:
// negative when more was paid. Paying the total as it is shown (44.28 for
// 44.275) leaves exactly 0.
double centsLeftToPay(double total, double paid);
// A running sum of money: `total` plus `amount`, each taken in cents as it
// changes hands, so that adding cents in binary leaves no noise (0.1 + 0.2
// gives 0.3).
double plusCents(double total, double amount);
