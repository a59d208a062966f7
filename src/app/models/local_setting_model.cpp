/*
 * Converts the device's settings between record, JSON map and JSON text, and makes changed copies.
 * The enumerated values are written under their storedName and read back by their type's
 * fromString, and flags travel as 1 or 0. Reading mixes two manners: a mistyped flag, number or
 * text throws and the whole read fails, whereas malformed label settings and printer entries that
 * are not maps are passed over.
 */
#include "app/models/local_setting_model.h"

#include "app/models/copy_with.h"
#include "app/models/json_fields.h"
#include "helper/parse.h"

// The empty text after the switch is reached only by a value outside the three cases, so a new
// value needs its own case to be stored.
QString storedName(CounterNumberType value) {
    switch (value) {
        case CounterNumberType::odd: return QStringLiteral("odd");
        case CounterNumberType::even: return QStringLiteral("even");
        case CounterNumberType::both: return QStringLiteral("both");
    }
    return {};
}

// Everything but wholesale is stored as "retail", so a further method would be saved under that
// name until it is handled here.
QString storedName(SellingMethod value) {
    return value == SellingMethod::wholesale ? QStringLiteral("wholesale")
                                             : QStringLiteral("retail");
}

// As with the selling method, a value other than variable is stored as "fixed".
QString storedName(PriceMode value) {
    return value == PriceMode::variable ? QStringLiteral("variable") : QStringLiteral("fixed");
}

LocalSettingModel LocalSettingModel::fromJsonString(const QString& text) {
    Json value = parseJsonField(text);
    return value.is_object() ? fromJson(value) : LocalSettingModel{};
}

LocalSettingModel LocalSettingModel::fromJson(const Json& map) {
    LocalSettingModel s;
    const Json& printers = Parse::member(map, "printers");
    // A "printers" member that is missing or no array leaves the list empty, and entries that are
    // not maps are skipped without an error. The order of the remaining printers is kept.
    if (printers.is_array())
        for (const Json& p : printers)
            if (p.is_object()) s.printers.append(PrinterModel::fromJson(p));
    s.counterNumberType = CounterNumberType::fromString(
        Field::textOr(map, "counter_number_type", QStringLiteral("Both")));
    s.sellingMethod =
        SellingMethod::fromString(Field::textOr(map, "selling_method", QStringLiteral("Retail")));
    s.startNumberCount = Field::integerOr(map, "start_number_count", 1);
    // The fallbacks differ: with the members missing, the supermarket view is off but both
    // automatic transfers are on, matching the defaults of the class.
    s.isSuperMarketViewActive = Field::integerOr(map, "is_super_market_view_active", 0) == 1;
    s.autoUpdateFromApi = Field::integerOr(map, "auto_update_from_api", 1) == 1;
    s.autoUploadToApi = Field::integerOr(map, "auto_upload_to_api", 1) == 1;
    s.priceMode = PriceMode::fromString(Field::textOr(map, "price_mode", QStringLiteral("fixed")));
    s.selectedPriceTypeKey = Field::optText(map, "selected_price_type_key");
    // This reader has its own error handling, so a broken label setting costs only the label
    // settings and not the printers and flags read above.
    s.labelPdfTestSettings =
        parseLabelPdfTestSettings(Parse::member(map, "label_pdf_test_settings"));
    return s;
}

// Flags are written as 1 and 0 because fromJson reads them as integers and would throw on a JSON
// boolean.
Json LocalSettingModel::toJson() const {
    Json map{{"counter_number_type", storedName(counterNumberType)},
             {"selling_method", storedName(sellingMethod)},
             {"start_number_count", startNumberCount},
             {"is_super_market_view_active", isSuperMarketViewActive ? 1 : 0},
             {"auto_update_from_api", autoUpdateFromApi ? 1 : 0},
             {"auto_upload_to_api", autoUploadToApi ? 1 : 0},
             {"price_mode", storedName(priceMode)}};
    // Left out when unset, which optText reads back as unset.
    if (selectedPriceTypeKey) map["selected_price_type_key"] = *selectedPriceTypeKey;
    Json list = Json::array();
    for (const auto& p : printers) list.push_back(p.toJson());
    map["printers"] = std::move(list);
    map["label_pdf_test_settings"] = labelPdfTestSettings.toMap();
    return map;
}

QString LocalSettingModel::toJsonString() const {
    return dumpJsonText(toJson());
}

// A given printer list takes the place of the whole current one; to add a printer, the caller
// passes the existing ones along with it. The label settings are replaced as a whole too.
LocalSettingModel LocalSettingModel::copyWith(const Changes& c) const {
    LocalSettingModel out = *this;
    replaceIfGiven(out.counterNumberType, c.counterNumberType);
    replaceIfGiven(out.startNumberCount, c.startNumberCount);
    replaceIfGiven(out.isSuperMarketViewActive, c.isSuperMarketViewActive);
    replaceIfGiven(out.autoUpdateFromApi, c.autoUpdateFromApi);
    replaceIfGiven(out.autoUploadToApi, c.autoUploadToApi);
    replaceIfGiven(out.sellingMethod, c.sellingMethod);
    replaceIfGiven(out.priceMode, c.priceMode);
    replaceIfGiven(out.selectedPriceTypeKey, c.selectedPriceTypeKey);
    replaceIfGiven(out.printers, c.printers);
    replaceIfGiven(out.labelPdfTestSettings, c.labelPdfTestSettings);
    return out;
}
