#include "helper/english_digits_validator.h"

#include "helper/dates.h"

QValidator::State EnglishDigitsInputFormatter::validate(QString& input, int& pos) const {
    input = toAsciiDigits(input);
    pos = static_cast<int>(input.size());
    return Acceptable;
}

void EnglishDigitsInputFormatter::fixup(QString& input) const { input = toAsciiDigits(input); }

namespace {
std::pair<QString, int> keptCharacters(const QString& text, int cursor, bool point) {
    const QString ascii = toAsciiDigits(text);
    QString out;
    int newCursor = 0;
    for (int i = 0; i < ascii.size(); ++i) {
        const QChar c = ascii[i];
        if (!((point && c == u'.') || (c >= u'0' && c <= u'9'))) continue;
        out += c;
        if (i < cursor) ++newCursor;
    }
    return {out, newCursor};
}
}  // namespace

std::pair<QString, int> decimalCharactersOnly(const QString& text, int cursor) {
    return keptCharacters(text, cursor, true);
}

std::pair<QString, int> digitCharactersOnly(const QString& text, int cursor) {
    return keptCharacters(text, cursor, false);
}
