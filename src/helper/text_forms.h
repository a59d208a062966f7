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

// value rounded to the given decimals, ties half away from zero, judged on the
// shortest decimal text of the double (so 0.125 is a tie, as a person reads it).
double roundHalfAwayFromZero(double value, int decimals);
