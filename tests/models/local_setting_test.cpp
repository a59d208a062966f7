/*
 * Pins how device settings, printers and label settings are read from JSON and written back.
 * Literal JSON goes through a reader, then fields, equality or the exact dumped text are checked,
 * so key order and number form are part of what is tested. The settings reader is strict about
 * field types but falls back to defaults when the top-level value is not an object, and the label
 * reader falls back instead of throwing. Settings hold a list of printers, so a broken printer map
 * makes the whole settings read fail.
 */
#include <gtest/gtest.h>

#include "app/models/label_pdf_test_settings.h"
#include "app/models/local_setting_model.h"
#include "app/models/printer_model.h"
#include "helper/model_error.h"
#include "model_test_helpers.h"

using test::j;

namespace {

// Compared as exact text, so reordering keys or writing 40 instead of 40.0 fails the test. An
// unset selected price type key is left out altogether rather than written as null.
const char* kDefaultsText =
    R"({"counter_number_type":"both","selling_method":"retail","start_number_count":1,"is_super_market_view_active":0,"auto_update_from_api":1,"auto_upload_to_api":1,"price_mode":"fixed","printers":[],"label_pdf_test_settings":{"width_mm":40.0,"height_mm":22.0,"margin_top_mm":0.0,"margin_bottom_mm":0.0,"margin_left_mm":2.0,"margin_right_mm":0.0,"usb_printer_name":""}})";

TEST(LocalSettingModel, AnythingButAnObjectGivesTheDefaults) {
    // These four texts all parse as JSON; only the shape differs, and that alone is no error.
    for (const char* text : {"{}", "null", "[]", "5"}) {
        auto s = LocalSettingModel::fromJsonString(text);
        EXPECT_EQ(s, LocalSettingModel{}) << text;
        EXPECT_EQ(s.toJsonString(), kDefaultsText) << text;
    }
    // Text that does not parse at all is reported by throwing, not replaced by defaults.
    EXPECT_THROW(LocalSettingModel::fromJsonString("{"), ModelTypeError);
    EXPECT_EQ(LocalSettingModel::fromJsonString(kDefaultsText), LocalSettingModel{});
}

TEST(LocalSettingModel, EnumsAreReadCaseFree) {
    // Each value differs from its default, so a match proves it was read and not merely left
    // alone.
    auto s = LocalSettingModel::fromJson(
        j(R"({"counter_number_type":"ODD","selling_method":"WholeSale","price_mode":"Variable"})"));
    EXPECT_EQ(s.counterNumberType, CounterNumberType::odd);
    EXPECT_EQ(s.sellingMethod, SellingMethod::wholesale);
    EXPECT_EQ(s.priceMode, PriceMode::variable);
    EXPECT_EQ(LocalSettingModel::fromJson(j(R"({"counter_number_type":"Both"})")).counterNumberType,
              CounterNumberType::both);
    // Writing uses the lowercase spelling whatever case came in: "ODD" is read as odd and leaves
    // as "odd".
    Json map = s.toJson();
    EXPECT_EQ(map["counter_number_type"], "odd");
    EXPECT_EQ(map["selling_method"], "wholesale");
    EXPECT_EQ(map["price_mode"], "variable");
    EXPECT_EQ(LocalSettingModel::fromJson(map), s);
}

TEST(LocalSettingModel, FlagsAreIntegersTrueOnlyForOne) {
    // This flag defaults to true, so false for 0 and for 2 shows that the number was read and
    // compared with 1.
    EXPECT_FALSE(LocalSettingModel::fromJson(j(R"({"auto_upload_to_api":0})")).autoUploadToApi);
    EXPECT_FALSE(LocalSettingModel::fromJson(j(R"({"auto_upload_to_api":2})")).autoUploadToApi);
    EXPECT_TRUE(LocalSettingModel::fromJson(j(R"({"is_super_market_view_active":1})"))
                    .isSuperMarketViewActive);
    // A JSON boolean is refused for these flags, and numeric text is refused for a count. Callers
    // must supply real integers.
    EXPECT_THROW(LocalSettingModel::fromJson(j(R"({"auto_upload_to_api":true})")), ModelTypeError);
    EXPECT_THROW(LocalSettingModel::fromJson(j(R"({"start_number_count":"5"})")), ModelTypeError);
    EXPECT_THROW(LocalSettingModel::fromJson(j(R"({"price_mode":1})")), ModelTypeError);
}

TEST(LocalSettingModel, CopyWithKeepsWhatIsNotGiven) {
    LocalSettingModel s;
    auto changed = s.copyWith({.priceMode = PriceMode::variable, .selectedPriceTypeKey = "vip"});
    EXPECT_EQ(changed.priceMode, PriceMode::variable);
    EXPECT_EQ(changed.selectedPriceTypeKey, "vip");
    // The second copy names only startNumberCount, so the key set by the first copy has to carry
    // over.
    EXPECT_EQ(changed.copyWith({.startNumberCount = 5}).selectedPriceTypeKey, "vip");
    auto read = LocalSettingModel::fromJsonString(changed.toJsonString());
    EXPECT_EQ(read, changed);
    EXPECT_EQ(read.toJson()["selected_price_type_key"], "vip");
}

TEST(LocalSettingModel, PrintersSkipNonMapsButFailOnBadOnes) {
    // The bare 1 is dropped without an error and the map after it is kept, which leaves one
    // printer.
    auto s = LocalSettingModel::fromJson(j(
        R"({"printers":[1,{"id":"p1","name":"Bar","specify":"MainPrinters","deviceName":"d","keyPrinter":"q"}]})"));
    ASSERT_EQ(s.printers.size(), 1);
    EXPECT_EQ(LocalSettingModel::fromJson(j(R"({"printers":"x"})")).printers.size(), 0);
    // Skipping covers only entries that are not maps. A map without its id throws, and the
    // exception leaves the settings reader too.
    EXPECT_THROW(LocalSettingModel::fromJson(j(R"({"printers":[{"name":"no id"}]})")),
                 ModelTypeError);
}

// Overlays extra on a minimal valid printer map. Keys in extra replace those already there and new
// ones are added, so each test states only what it varies.
Json printer(const char* extra) {
    Json map =
        j(R"({"id":"p1","name":"Bar","specify":"MainPrinters","deviceName":"d","keyPrinter":"q"})");
    map.update(j(extra));
    return map;
}

TEST(PrinterModel, Defaults) {
    auto p = PrinterModel::fromJson(printer("{}"));
    // With no items given, the printer gets one item built from its own id and name, here "p1" and
    // "Bar".
    ASSERT_EQ(p.items.size(), 1);
    EXPECT_EQ(p.items[0], (PrinterItemModel{"p1", "Bar"}));
    EXPECT_EQ(p.printSize, PrintSize::mm80);
    EXPECT_EQ(p.connectionType, MyConnectionType::usb);
    EXPECT_EQ(p.copies, 1);
    EXPECT_EQ(p.port, std::nullopt);
    // An unset port is written as null, whereas unset USB ids are left out of the map.
    EXPECT_EQ(
        dumpJson(p.toJson()),
        R"({"id":"p1","name":"Bar","specify":"MainPrinters","deviceName":"d","keyPrinter":"q","printSize":"80mm","connectionType":"usb","copies":1,"port":null,"items":[{"id":"p1","name":"Bar"}]})");
}

TEST(PrinterModel, ReadsSizeConnectionAndNumbers) {
    // An unknown size such as "90mm" falls back to mm80. Connection types are matched by exact
    // case, unlike the settings enums, so "Network" ends up as usb.
    EXPECT_EQ(PrinterModel::fromJson(printer(R"({"printSize":"A4"})")).printSize, PrintSize::a4);
    EXPECT_EQ(PrinterModel::fromJson(printer(R"({"printSize":"90mm"})")).printSize,
              PrintSize::mm80);
    EXPECT_EQ(PrinterModel::fromJson(printer(R"({"connectionType":"Network"})")).connectionType,
              MyConnectionType::usb);
    // Reals are accepted for the numeric fields and cut, not rounded: 2.9 copies become 2, and
    // 9100.0 becomes port 9100.
    auto p = PrinterModel::fromJson(printer(
        R"({"connectionType":"network","copies":2.9,"port":9100.0,"usbVendorId":"04b8","items":[{"id":"3"}]})"));
    EXPECT_EQ(p.connectionType, MyConnectionType::network);
    EXPECT_EQ(p.copies, 2);
    EXPECT_EQ(p.port, 9100);
    EXPECT_EQ(p.items[0].name, "");
    EXPECT_EQ(PrinterModel::fromJson(p.toJson()), p);
    EXPECT_EQ(p.toJson()["usbVendorId"], "04b8");
    EXPECT_FALSE(p.toJson().contains("usbProductId"));
    auto copy = p.copyWith({.copies = 3});
    EXPECT_EQ(copy.copies, 3);
    EXPECT_EQ(copy.id, "p1");
    EXPECT_EQ(copy.items, p.items);
    // Items are stricter than the printers list in the settings: an entry that is not a map throws
    // instead of being skipped.
    EXPECT_THROW(PrinterModel::fromJson(printer(R"({"items":[1]})")), ModelTypeError);
    EXPECT_THROW(PrinterModel::fromJson(printer(R"({"copies":"2"})")), ModelTypeError);
}

TEST(LabelPdfTestSettings, NeverFails) {
    const LabelPdfTestSettings defaults;
    // Json built from a string is a JSON string value, not an object, so the reader has to parse
    // the text inside it. The result must equal the one from the real map.
    auto fromText =
        parseLabelPdfTestSettings(Json(R"({"width_mm":50,"usb_printer_name":"Zebra"})"));
    auto fromMap = parseLabelPdfTestSettings(j(R"({"width_mm":50,"usb_printer_name":"Zebra"})"));
    EXPECT_EQ(fromText, fromMap);
    EXPECT_EQ(fromMap.widthMm, 50.0);
    EXPECT_EQ(fromMap.heightMm, 22.0);
    EXPECT_TRUE(fromMap.hasUsbPrinter());
    EXPECT_EQ(parseLabelPdfTestSettings(Json("{not json")), defaults);
    EXPECT_EQ(parseLabelPdfTestSettings(Json()), defaults);
    EXPECT_EQ(parseLabelPdfTestSettings(Json(5)), defaults);
    // A printer name of the wrong type discards the whole map: the valid width of 50 is lost as
    // well and 40.0 comes back.
    EXPECT_EQ(parseLabelPdfTestSettings(j(R"({"usb_printer_name":7,"width_mm":50})")), defaults);
    // A width given as text is converted when it is numeric. "abc" costs only that field, which
    // returns to 40.0.
    EXPECT_EQ(parseLabelPdfTestSettings(j(R"({"width_mm":"55"})")).widthMm, 55.0);
    EXPECT_EQ(parseLabelPdfTestSettings(j(R"({"width_mm":"abc"})")).widthMm, 40.0);
    // A name made only of spaces counts as no printer.
    EXPECT_FALSE(parseLabelPdfTestSettings(j(R"({"usb_printer_name":"   "})")).hasUsbPrinter());
    // The two USB ids are written only when present; the default settings text has neither key.
    auto withIds = parseLabelPdfTestSettings(j(R"({"usb_vendor_id":"1","usb_product_id":"2"})"));
    EXPECT_EQ(
        dumpJson(withIds.toMap()),
        R"({"width_mm":40.0,"height_mm":22.0,"margin_top_mm":0.0,"margin_bottom_mm":0.0,"margin_left_mm":2.0,"margin_right_mm":0.0,"usb_printer_name":"","usb_vendor_id":"1","usb_product_id":"2"})");
}

}  // namespace
