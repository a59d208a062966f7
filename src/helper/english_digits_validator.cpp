/*
 * Turns Arabic-Indic digits into ASCII and filters typed text down to the characters a number
 * field takes. The validator rewrites the text and accepts the result, while the three free
 * functions share keptCharacters and differ only in whether they let a point and a minus sign
 * through.
 */
#include "helper/english_digits_validator.h"

#include "helper/dates.h"

QValidator::State EnglishDigitsInputFormatter::validate(QString& input, int& pos) const {
    input = toAsciiDigits(input);
    pos = static_cast<int>(input.size());
    return Acceptable;
}

void EnglishDigitsInputFormatter::fixup(QString& input) const { input = toAsciiDigits(input); }

namespace {
// The digit conversion swaps one character for one, so cursor still fits the converted text. With
// point set, "1a2.5" and cursor 3 give "12.5" and cursor 2, as the dropped "a" stood before the
// cursor.
std::pair<QString, int> keptCharacters(const QString& text, int cursor, bool point, bool sign = false) {
    const QString ascii = toAsciiDigits(text);
    QString out;
    int newCursor = 0;
    for (int i = 0; i < ascii.size(); ++i) {
        QChar c = ascii[i];
        // Must come before the filter below, which knows only the ASCII minus.
        if (sign && c == u'\u2212') c = u'-';
        if (!((point && c == u'.') || (sign && c == u'-') || (c >= u'0' && c <= u'9'))) continue;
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

std::pair<QString, int> signedDecimalCharactersOnly(const QString& text, int cursor) {
    return keptCharacters(text, cursor, true, true);
}
