/*
 * Reads and writes the label page settings as a JSON map. parseLabelPdfTestSettings accepts the
 * map itself or JSON text holding one, passes it to fromMap and turns every standard exception
 * from there into the defaults. Within fromMap the lengths fall back one by one, while the printer
 * members are strict and throw on a wrong type.
 */
#include "app/models/label_pdf_test_settings.h"

#include "app/models/json_fields.h"
#include "helper/parse.h"

namespace {

double realOr(const Json& map, const char* key, double fallback) {
    auto n = Parse::toNumOrNull(Parse::member(map, key));
    return n ? n->toDouble() : fallback;
}

}  // namespace

// The untouched record d supplies the fallbacks, so the default lengths are set in one place, the
// class itself. A mistyped printer member throws out of here, and through
// parseLabelPdfTestSettings that costs the lengths already read as well.
LabelPdfTestSettings LabelPdfTestSettings::fromMap(const Json& map) {
    const LabelPdfTestSettings d;
    LabelPdfTestSettings s;
    s.widthMm = realOr(map, "width_mm", d.widthMm);
    s.heightMm = realOr(map, "height_mm", d.heightMm);
    s.marginTopMm = realOr(map, "margin_top_mm", d.marginTopMm);
    s.marginBottomMm = realOr(map, "margin_bottom_mm", d.marginBottomMm);
    s.marginLeftMm = realOr(map, "margin_left_mm", d.marginLeftMm);
    s.marginRightMm = realOr(map, "margin_right_mm", d.marginRightMm);
    s.usbPrinterName = Field::textOr(map, "usb_printer_name", {});
    s.usbVendorId = Field::optText(map, "usb_vendor_id");
    s.usbProductId = Field::optText(map, "usb_product_id");
    return s;
}

Json LabelPdfTestSettings::toMap() const {
    Json map{{"width_mm", widthMm},
             {"height_mm", heightMm},
             {"margin_top_mm", marginTopMm},
             {"margin_bottom_mm", marginBottomMm},
             {"margin_left_mm", marginLeftMm},
             {"margin_right_mm", marginRightMm},
             {"usb_printer_name", usbPrinterName}};
    // The two ids are written only when set, so an unset id reads back as unset and stays distinct
    // from an empty text.
    if (usbVendorId) map["usb_vendor_id"] = *usbVendorId;
    if (usbProductId) map["usb_product_id"] = *usbProductId;
    return map;
}

LabelPdfTestSettings parseLabelPdfTestSettings(const Json& value) {
    try {
        if (value.is_object()) return LabelPdfTestSettings::fromMap(value);
        if (value.is_string() && !value.get<std::string>().empty()) {
            auto decoded = Parse::decodeJson(value);
            if (decoded && decoded->is_object()) return LabelPdfTestSettings::fromMap(*decoded);
        }
    } catch (const std::exception&) {
        // A broken label setting must never stop the settings from loading.
    }
    // Null, an empty text, a value of another kind and a caught failure all end up here.
    return {};
}
