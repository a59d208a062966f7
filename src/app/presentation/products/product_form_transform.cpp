/*
 * Turns a cloud list into label-and-value choices for the form's drop lists, in the list's own
 * order.
 */
#include "app/presentation/products/product_form_transform.h"

#include "app/models/json_fields.h"
#include "helper/parse.h"

QList<LabelValue> parseDropList(const Json& list) {
    QList<LabelValue> choices;
    if (!list.is_array()) return choices;
    for (const Json& item : list) {
        LabelValue choice;
        // An empty "name" still ends the search; only a null moves on to the next key.
        for (const char* key : {"name", "name_ar", "name_en"}) {
            const Json& value = Parse::member(item, key);
            if (!value.is_null()) {
                choice.label = Field::textFormOrEmpty(value);
                break;
            }
        }
        choice.value = Parse::toIntOrZero(Parse::member(item, "id"));
        choices.append(choice);
    }
    return choices;
}
