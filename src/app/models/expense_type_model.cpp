/*
 * Reads and writes an expense type and picks its name for a language. Equality and hash look at
 * the id and the two names only.
 */
#include "app/models/expense_type_model.h"

#include "app/models/display_names.h"
#include "app/models/json_fields.h"
#include "helper/parse.h"

ExpenseTypeModel ExpenseTypeModel::fromJson(const Json& map) {
    ExpenseTypeModel e;
    e.id = Parse::toNumOrZero(Parse::member(map, "id")).toInt();
    e.nameAr = Field::textForm(map, "name_ar");
    e.nameEn = Field::textForm(map, "name_en");
    // A missing flag counts as active.
    e.isActive = Parse::toBoolOrTrue(Parse::member(map, "is_active"));
    e.sort = Parse::toNumOrZero(Parse::member(map, "sort")).toInt();
    return e;
}

Json ExpenseTypeModel::toJson() const {
    return Json{{"id", id},
                {"name_ar", nameAr},
                {"name_en", nameEn},
                {"is_active", isActive ? 1 : 0},
                {"sort", sort}};
}

QString ExpenseTypeModel::name(AppLocale locale) const {
    return nameIn(locale, nameAr, nameEn);
}
// The locale is asked for on each call, so a language switch shows in the next name.
QString ExpenseTypeModel::name() const {
    return name(currentAppLocale());
}

// Must not include isActive or sort: types differing only there are equal and have to hash alike.
size_t qHash(const ExpenseTypeModel& e, size_t seed) noexcept {
    return qHashMulti(seed, e.id, e.nameAr, e.nameEn);
}
