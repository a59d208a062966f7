#include "helper/english_digits_validator.h"

#include "helper/dates.h"

QValidator::State EnglishDigitsInputFormatter::validate(QString& input, int& pos) const {
    input = toAsciiDigits(input);
    pos = static_cast<int>(input.size());
    return Acceptable;
}

void EnglishDigitsInputFormatter::fixup(QString& input) const { input = toAsciiDigits(input); }
