#pragma once

#include <QValidator>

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
