/*
 * Checks the generated string table as a whole, in English and Arabic, against the JSON files. A
 * lookup by full key gives a variant: a QString, a function of one int for a text with a
 * parameter, or std::monostate for an unknown key; textOf turns all three into a string so that
 * they can be compared alike. Adding or removing a text means changing the totals here: 764 root
 * keys and 111 in groups make 875.
 */
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "app/core/i18n/locale_settings.h"
#include "table_files.h"

namespace {

// Works in both directions: a key listed here must hold a function and any other key must hold a
// plain string, so a new text with a parameter has to be added.
const QStringList kParameterised = {QStringLiteral("maxSelectionReached"), QStringLiteral("numberTooLong"),
                                    QStringLiteral("someDataFailedToUpload"),
                                    QStringLiteral("uploadProgress")};

// The text a lookup value stands for; a parameterised one is shown with 7.
QString textOf(const Translations::Value& value) {
    // An unknown key holds neither type and falls through to an empty string, which the tests see
    // as a missing text.
    if (const auto* text = std::get_if<QString>(&value)) return *text;
    if (const auto* fn = std::get_if<std::function<QString(int)>>(&value)) return (*fn)(7);
    return {};
}

TEST(StringTable, HasTheKeysOfEveryGroup) {
    const auto keys = Translations::keys();
    ASSERT_EQ(keys.size(), 875u);
    // Finds the first neighbours whose left key is greater than or equal to the right one: greater
    // means unsorted, equal means a duplicate. Reaching the end proves a strictly ascending list.
    EXPECT_TRUE(std::adjacent_find(keys.begin(), keys.end(), std::greater_equal<>()) == keys.end())
        << "keys must be sorted and unique";

    std::map<QString, int> perGroup;
    for (QStringView key : keys) {
        // "main.save" is counted under main; a key without a dot gives -1 and goes to (root).
        const auto dot = key.indexOf(u'.');
        ++perGroup[dot < 0 ? QStringLiteral("(root)") : key.left(dot).toString()];
    }
    const std::map<QString, int> expected = {
        {QStringLiteral("(root)"), 764}, {QStringLiteral("main"), 48},         {QStringLiteral("sidebar"), 25},
        {QStringLiteral("imageUploader"), 14}, {QStringLiteral("employee"), 8}, {QStringLiteral("job"), 8},
        {QStringLiteral("onboarding"), 6},     {QStringLiteral("sync"), 2}};
    EXPECT_EQ(perGroup, expected);
}

TEST(StringTable, EveryKeyHasATextInBothLanguages) {
    // Covers both blocks of Arabic digits, since Arabic texts are to show numbers as 0 to 9.
    // Parameterised texts are checked with their 7 already filled in.
    static const QRegularExpression arabicIndicDigit(QStringLiteral("[\\x{0660}-\\x{0669}\\x{06F0}-\\x{06F9}]"));
    for (AppLocale locale : {AppLocale::en, AppLocale::ar}) {
        const Translations table = AppLocaleUtils::buildSync(locale);
        EXPECT_EQ(table.locale, locale);
        for (QStringView key : Translations::keys()) {
            const auto value = table[key];
            const QString text = textOf(value);
            EXPECT_FALSE(text.isEmpty()) << toString(locale).toStdString() << " " << key.toString().toStdString();
            EXPECT_EQ(std::holds_alternative<std::function<QString(int)>>(value),
                      kParameterised.contains(key.toString()))
                << key.toString().toStdString();
            if (locale == AppLocale::ar) {
                EXPECT_FALSE(text.contains(arabicIndicDigit)) << key.toString().toStdString();
            }
        }
    }
}

// The generated members and the lookup both come from the files; every key of
// both files must come out with the file's text.
TEST(StringTable, LookupGivesTheTextOfTheSourceFile) {
    for (AppLocale locale : {AppLocale::en, AppLocale::ar}) {
        const Json file = readTableFile(languageCode(locale));
        ASSERT_TRUE(file.is_object());
        const Translations table = AppLocaleUtils::buildSync(locale);
        int count = 0;
        forEachText(file, [&](const QString& key, const QString& text) {
            ++count;
            const auto value = table[key];
            if (kParameterised.contains(key)) {
                // The file's placeholder is replaced by the same 7 that textOf passes:
                // "${percent}%" becomes "7%".
                EXPECT_EQ(textOf(value), QString(text).replace(QRegularExpression(QStringLiteral("\\$\\{\\w+\\}")),
                                                               QStringLiteral("7")));
            } else {
                EXPECT_EQ(textOf(value), text) << key.toStdString();
                // A plain text that still has "${" would be a parameter the generator did not turn
                // into a function.
                EXPECT_FALSE(text.contains(QStringLiteral("${"))) << key.toStdString();
            }
        });
        // Without the total, a file with entries missing would pass, as only the entries present
        // are visited.
        EXPECT_EQ(count, 875);
    }
}

TEST(StringTable, LookupTakesOnlyExactFullKeys) {
    const Translations en = AppLocaleUtils::buildSync(AppLocale::en);
    EXPECT_EQ(textOf(en[u"main.save"]), QStringLiteral("Save"));
    EXPECT_EQ(textOf(en[u"job.addJob"]), QStringLiteral("Add Job"));
    EXPECT_EQ(textOf(en[u"small"]), QStringLiteral("Small"));
    EXPECT_EQ(textOf(en[u"main.delete"]), en.main.delete_);

    const auto progress = en[u"uploadProgress"];
    ASSERT_TRUE(std::holds_alternative<std::function<QString(int)>>(progress));
    EXPECT_EQ(std::get<std::function<QString(int)>>(progress)(7), QStringLiteral("7%"));

    // Keys are case-sensitive, a group name alone is no key, and the member spellings delete_ and
    // small_ are not accepted in place of the keys main.delete and small.
    for (const char16_t* key : {u"main", u"Main.save", u"", u"main.", u".save", u"main.delete_", u"small_"})
        EXPECT_TRUE(std::holds_alternative<std::monostate>(en[QStringView(key)])) << QStringView(key).toString().toStdString();
}

}  // namespace
