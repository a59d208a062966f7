/*
 * Converts a branch between its JSON map and its text form: shared helpers handle the contact
 * fields, the active flag is added here, and the text functions go through the map ones.
 */
#include "app/models/branch_model.h"

#include "app/models/contact_fields.h"
#include "app/models/json_fields.h"
#include "helper/parse.h"

BranchModel BranchModel::fromJson(const Json& map) {
    BranchModel b;
    readContactFields(map, b);
    b.active = Parse::toBoolOrTrue(Parse::member(map, "active"));
    return b;
}

Json BranchModel::toJson() const {
    Json map = contactFieldsJson(*this);
    map["active"] = active;
    return map;
}

BranchModel BranchModel::fromJsonString(const QString& text) {
    return fromJson(parseJsonObject(text));
}

QString BranchModel::toJsonString() const {
    return dumpJsonText(toJson());
}
