#pragma once

#include <QList>
#include <QString>
#include <optional>

#include "app/core/enums/enums.h"
#include "app/models/label_pdf_test_settings.h"
#include "app/models/printer_model.h"
#include "helper/json.h"

// Everything a user can set on one device, stored as JSON text in the
// "local_setting" column of the config row.
class LocalSettingModel {
public:
    CounterNumberType counterNumberType = CounterNumberType::both;
    // The order number used while the session has no numbered order yet.
    qint64 startNumberCount = 1;
    bool isSuperMarketViewActive = false;
    bool autoUpdateFromApi = true;
    bool autoUploadToApi = true;
    SellingMethod sellingMethod = SellingMethod::retail;
    PriceMode priceMode = PriceMode::fixed;
    // Not set means the tenant's default price type.
    std::optional<QString> selectedPriceTypeKey{};
    QList<PrinterModel> printers{};
    LabelPdfTestSettings labelPdfTestSettings{};

    // A JSON object is read by fromJson, any other JSON value gives the
    // defaults; malformed text throws ModelTypeError.
    static LocalSettingModel fromJsonString(const QString& text);
    // Flags are integers, true only for 1: a JSON boolean is a type error.
    static LocalSettingModel fromJson(const Json& map);
    Json toJson() const;
    QString toJsonString() const;

    struct Changes {
        std::optional<CounterNumberType> counterNumberType{};
        std::optional<qint64> startNumberCount{};
        std::optional<bool> isSuperMarketViewActive{};
        std::optional<bool> autoUpdateFromApi{};
        std::optional<bool> autoUploadToApi{};
        std::optional<SellingMethod> sellingMethod{};
        std::optional<PriceMode> priceMode{};
        std::optional<QString> selectedPriceTypeKey{};
        std::optional<QList<PrinterModel>> printers{};
        std::optional<LabelPdfTestSettings> labelPdfTestSettings{};
    };
    LocalSettingModel copyWith(const Changes& c) const;

    bool operator==(const LocalSettingModel&) const = default;
};

// The stored names of the values ("both", "retail", "fixed"), which the
// settings text keeps whatever the interface language; not the labels.
QString storedName(CounterNumberType value);
QString storedName(SellingMethod value);
QString storedName(PriceMode value);
