#pragma once

#include <QList>

#include "app/models/product_form_data.h"
#include "helper/json.h"

// The choice lists of the product form.
struct ProductFormLists {
    QList<LabelValue> categories;
    QList<LabelValue> brands;
    QList<LabelValue> unitMeasures;
    // The signed-in employee's active branches.
    QList<LabelValue> branches;

    bool operator==(const ProductFormLists&) const = default;
};

// One choice per cloud map: label from "name", else "name_ar", else
// "name_en" (the first present and not null), else empty; value the lenient
// integer of "id". A missing list, or one that is not a list, gives none.
QList<LabelValue> parseDropList(const Json& list);
