#pragma once

#include <QString>
#include <QValidator>
#include <utility>

// Input filter for every text field: Arabic-Indic digits typed on an Arabic
// keyboard become ASCII digits, and the cursor moves to the end of the text.
// Persian digits are left alone.
class EnglishDigitsInputFormatter : public QValidator {
    Q_OBJECT
public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override;
    void fixup(QString& input) const override;
};

// Keeps only 0 to 9 and "." for quantity and measure fields, Arabic-Indic
// digits turned into ASCII first; returns the text and where the cursor
// lands once the dropped characters before it are gone.
std::pair<QString, int> decimalCharactersOnly(const QString& text, int cursor);
// The same without the point, for whole numbers (a counter, a count).
std::pair<QString, int> digitCharactersOnly(const QString& text, int cursor);
// The same keeping a minus sign (U+2212 as "-"), for a quantity whose sign
// is checked where it is taken: "-3" must be refused there, not turn into 3.
std::pair<QString, int> signedDecimalCharactersOnly(const QString& text, int cursor);
