/*
 * Checks how lists from the cloud become the choices of the product form and how a chosen unit is
 * written back on submit. `parseDropList` reads the raw JSON leniently, `LabelValue` picks the
 * name to show for the current interface language, and `formatProductDataForSubmit` writes both
 * names of the unit into the submitted variant.
 */
#include <gtest/gtest.h>

#include "app/core/i18n/locale_settings.h"
#include "app/repository/product_form_transform.h"
#include "support/test_helpers.h"

namespace {

TEST(ParseDropListTest, LabelsFallBackAndIdsReadLeniently) {
    const Json list = Json::parse(R"([
        {"id": 1, "name": "N", "name_ar": "ع", "name_en": "E"},
        {"id": "2", "name_ar": "ع", "name_en": "E"},
        {"id": 3, "name": null, "name_en": "E"},
        {"id": 4.5, "name": 7},
        {"name_en": ""},
        "not a map"
    ])");
    const QString ar = QStringLiteral("ع");
    const QString en = QStringLiteral("E");
    // The label is `name`, then `name_ar`, then `name_en`, then empty: the second record shows its
    // Arabic name, the third has a null `name` and falls to "E". The text "2" is read as id 2,
    // while 4.5 and a missing id give 0. An entry that is no object still keeps its place, as a
    // blank choice.
    EXPECT_EQ(parseDropList(list), (QList<LabelValue>{{QStringLiteral("N"), 1, ar, en},
                                                      {ar, 2, ar, en},
                                                      {en, 3, QString(), en},
                                                      {QStringLiteral("7"), 0},
                                                      {QString(), 0},
                                                      {QString(), 0}}));
    // Null, or an object where an array is expected, gives an empty list and no error.
    EXPECT_TRUE(parseDropList(Json()).isEmpty());
    EXPECT_TRUE(parseDropList(Json::object()).isEmpty());
}

// A choice shows the record's name in the interface language where it has
// one there, else its label; a product saved from it takes the unit's own
// name in each language, whichever the screen showed.
TEST(ParseDropListTest, NamesFollowTheInterfaceLanguageAndTheSavedRecordKeepsBoth) {
    const QList<LabelValue> units = parseDropList(Json::parse(R"([
        {"id": 1, "name_ar": "حبة", "name_en": "Piece"},
        {"id": 2, "name_ar": "كيلوغرام", "name_en": ""},
        {"id": 3, "name": "Box"}
    ])"));
    ASSERT_EQ(units.size(), 3);
    // The second unit has an empty English name, so the English screen falls back to its label,
    // the Arabic name.
    const struct {
        AppLocale locale;
        QStringList shown;
    } screens[] = {
        {AppLocale::en, {QStringLiteral("Piece"), QStringLiteral("كيلوغرام"), QStringLiteral("Box")}},
        {AppLocale::ar, {QStringLiteral("حبة"), QStringLiteral("كيلوغرام"), QStringLiteral("Box")}},
    };
    for (const auto& screen : screens) {
        SCOPED_TRACE(languageCode(screen.locale).toStdString());
        test::await(LocaleSettings::setLocale(screen.locale));
        QStringList shown;
        for (const LabelValue& unit : units) shown << unit.shown();
        EXPECT_EQ(shown, screen.shown);

        ProductFormData form;
        form.unit = units[0];
        // A new form already holds one variant, so index 0 exists.
        form.variants[0].branches = {{QStringLiteral("Main"), 1}};
        const Json body = formatProductDataForSubmit(form);
        ASSERT_EQ(body["variables"].size(), 1u);
        EXPECT_EQ(body["variables"][0]["name_ar"], "حبة");
        EXPECT_EQ(body["variables"][0]["name_en"], "Piece");
    }
    // The language is shared by the whole process, so it is put back for the tests that follow.
    test::await(LocaleSettings::setLocale(AppLocale::en));

    const std::optional<LabelValue> related =
        dropFromRelation(Json::parse(R"({"id": 1, "name_ar": "حبة", "name_en": "Piece"})"));
    ASSERT_TRUE(related);
    // nameFor takes the language as an argument, so the Arabic name is found although the
    // interface is now English.
    EXPECT_EQ(related->nameFor(AppLocale::ar), QStringLiteral("حبة"));
    EXPECT_EQ(related->nameFor(AppLocale::en), QStringLiteral("Piece"));
}

}  // namespace
