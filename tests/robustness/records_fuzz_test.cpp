/*
 * Checks the record readers against good, damaged and random JSON. Small builder functions make
 * one valid sample per record and nest into each other, and a shared table pairs each sample with
 * a function that reads it and, for most records, writes it back. The first test proves that the
 * samples read, the second feeds altered samples and random values to each reader, and the third
 * puts broken text into chosen columns. In the last two, ModelTypeError is the one exception a
 * reader may throw.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/models/branch_model.h"
#include "app/models/cashier_cart_model.h"
#include "app/models/cashier_invoice_model.h"
#include "app/models/client_model.h"
#include "app/models/config_model.h"
#include "app/models/delegate_model.h"
#include "app/models/device_state_model.h"
#include "app/models/dto/expense_invoice_item_dto.h"
#include "app/models/dto/offers_item_dto.h"
#include "app/models/dto/purchase_item_dto.h"
#include "app/models/dto/sales_item_dto.h"
#include "app/models/employee_model.h"
#include "app/models/expense_invoice_model.h"
#include "app/models/expense_type_model.h"
#include "app/models/inventory_session_model.h"
#include "app/models/label_pdf_test_settings.h"
#include "app/models/local_connection_model.h"
#include "app/models/local_setting_model.h"
#include "app/models/offers_invoice_model.h"
#include "app/models/order_type_model.h"
#include "app/models/payment_method_model.h"
#include "app/models/price_type_model.h"
#include "app/models/printer_model.h"
#include "app/models/product_form_data.h"
#include "app/models/product_list_item_model.h"
#include "app/models/product_model.h"
#include "app/models/product_variable_model.h"
#include "app/models/purchase_invoice_model.h"
#include "app/models/sales_invoice_model.h"
#include "app/models/session_model.h"
#include "app/models/setting_model.h"
#include "app/models/stock_transfer_model.h"
#include "app/models/supplier_model.h"
#include "app/models/table_order_model.h"
#include "app/models/tables_model.h"
#include "app/models/variable_price_detail.h"
#include "app/models/waiter_models.h"
#include "fuzz.h"
#include "helper/model_error.h"

// Every record reader fed changed and random maps: a reader either returns a
// record, which then writes without trouble, or throws ModelTypeError. Text
// columns holding malformed or too deep JSON are the record's type error too,
// so callers need to handle one error type.

namespace {

// Parses a literal, so a sample can be written as plain JSON. The raw strings also allow text
// inside text, as in the escaped min_price_details of variable().
Json j(const char* text) {
    return parseJson(std::string_view(text));
}
// Turns a record into the string a text column holds: text(client()) is one JSON string with the
// client object written inside it, not a nested object. A reader of such a column has to parse a
// second time, and that second parse is what the broken-column test aims at.
std::string text(const Json& value) {
    return dumpJson(value);
}

// The usual timestamp of the samples. Some columns deliberately differ from it in form, with a
// space in place of the T or with the date alone, so that readers meet those forms too.
const char* const kDate = "2025-03-05T10:00:00.000";

// Id 12 is the one that variable() and cartLine() refer to. Flags appear both as booleans
// (is_taxable) and as numbers (is_weighted), and nullable columns such as image hold null, so a
// reader must accept each form for the sample to pass.
Json product() {
    return j(R"({"id":12,"name_ar":"منتج","name_en":"Prod","description":"d","sku":"SKU1",
        "barcode":"6281","is_multivariate":false,"image":null,"type":"product","category_id":3,
        "unit_measure_id":1,"brand_id":2,"is_weighted":0,"is_stocked":1,"bundle_units_count":1,
        "bundle_barcode":null,"is_taxable":true,"tax_inclusive":false,"tax":15,"tobacco_tax":0})");
}

// Carries both ways of nesting: price_details is a real array, while min_price_details is an
// object written as text. Two rows of the reader table take their samples from price_details, so
// renaming or emptying that list breaks them as well.
Json variable() {
    return j(R"({"id":40,"product_id":12,"branch_id":1,"name_ar":"متغير","name_en":"Var",
        "expiry_date":"2026-01-01T00:00:00.000","stock_quantity":7,"min_sale_price":9,
        "purchase_price":8,"is_taxable":true,"tax":15,"tobacco_tax":0,
        "price_details":[{"tenant_price_type_id":1,"price_type":{"id":1,"key":"retail",
        "is_default":true},"price_with_out_any_tax":100}],
        "min_price_details":"{\"price_with_out_any_tax\":90}",
        "custom_price_with_out_any_tax":null})");
}

// Sits in other samples in two forms: as text in the invoices, the quotation and the expense
// header, and as a nested object in sessions, stock counts and transfers. A key changed here
// reaches all of them.
Json branch() {
    return j(R"({"id":2,"name":"Main","phone":null,"address":"A","tax_number":null,
        "commercial_number":null,"active":true})");
}

// Also serves as the sample of SupplierModel and as the supplier column of the purchase invoice,
// so it must stay readable as either record.
Json client() {
    return j(R"({"id":5,"name":"Ali","phone":"05","type":"company"})");
}

// Id 9 is repeated as creator_employee_id, employeeId or waiter_employee_id in the samples that
// store only the number.
Json employee() {
    return j(R"({"id":9,"name":"Sara","email":"s@x","password":"digest","job_employee_id":1,
        "type":"cashier"})");
}

// The active flag is the number 1 here and a boolean in paymentMethod(), so the two samples cover
// both spellings.
Json orderType() {
    return j(R"({"id":1,"name_ar":"سفري","name_en":"Takeaway","is_active":1})");
}

Json paymentMethod() {
    return j(R"({"id":1,"name_ar":"نقدي","name_en":"Cash","key":"cash","is_active":true})");
}

Json expenseType() {
    return j(R"({"id":5,"name_ar":"مكتب","name_en":"Office","is_active":1,"sort":2})");
}

Json delegate() {
    return j(R"({"id":3,"name":"Omar","phone":null,"gmail":"o@x","identity_number":"1",
        "commission_rate":2.5})");
}

Json table() {
    return j(R"({"id":4,"name_ar":"طاولة","name_en":"T4","branch_id":2,"is_active":true,
        "capacity":4})");
}

// The port is a number while usbVendorId is digits in a string. The nested items entry repeats the
// id and name, the two keys that the PrinterItemModel sample has.
Json printer() {
    return j(R"({"id":"p1","name":"Kitchen","specify":"all","deviceName":"d","keyPrinter":"k",
        "usbVendorId":"1","printSize":"80mm","connectionType":"network","copies":2,"port":9100,
        "items":[{"id":"p1","name":"Kitchen"}]})");
}

Json labelSettings() {
    return j(R"({"width_mm":50,"height_mm":25.5,"margin_top_mm":1,"usb_printer_name":"L",
        "usb_vendor_id":"1"})");
}

// The literal holds only the flat settings; the printer list and the label settings are attached
// afterwards from their own builders, so each of those is defined once.
Json localSetting() {
    Json s = j(R"({"counter_number_type":"odd","selling_method":"wholesale",
        "start_number_count":1,"is_super_market_view_active":1,"auto_update_from_api":1,
        "auto_upload_to_api":0,"price_mode":"variable","selected_price_type_key":"retail"})");
    // Attached as real nested values, not as text. Only config() turns the whole setting into
    // text, and then the printers end up inside that one string.
    s["printers"] = Json::array({printer()});
    s["label_pdf_test_settings"] = labelSettings();
    return s;
}

Json localConnection() {
    return j(R"({"enabled":true,"role":"waiter","local_device_name":"Till 2",
        "main_device_ip":"127.0.0.1","main_device_name":"Till 1"})");
}

// Read on its own both as a value and as text, and stored as text in the information_session
// column of session().
Json info() {
    return j(R"({"openingBoxBalance":100,"totalSales":57.5,"totalReturns":0,"totalDiscounts":3,
        "numberOfInvoices":2,"numberOfReturnInvoices":0,"totalPaymentCash":57.5,
        "totalVisaPayment":0})");
}

// The ids repeat those of the nested records: productId 12 and varId 40. With 2 units at 100
// before tax and 15 percent tax, the line comes to 2 x 100 x 1.15 = 230, the total used in the
// return and table order samples.
Json cartLine() {
    return Json{{"productId", 12},           {"quantity", 2},          {"varId", 40},
                {"product", product()},      {"variable", variable()}, {"localId", 1},
                {"price_type_key", "retail"}};
}

// The figures agree with each other: 50 plus 15 percent tax is 57.5, of which 7.5 is tax.
// salesInvoice() and salesReturn() repeat these amounts.
Json salesLine() {
    return Json{{"product", product()}, {"variable", variable()},
                {"local_id", 1},        {"quantity", 1},
                {"sellingPrice", 57.5}, {"wholesalePrice", 50},
                {"purchasePrice", 40},  {"discountPercentage", 0},
                {"taxPercentage", 15},  {"price_type_key", "retail"}};
}

// Ten units at 8 make 80, the totalAmount of purchaseInvoice().
Json purchaseLine() {
    return Json{{"product", product()}, {"variable", variable()}, {"local_id", 1},
                {"quantity", 10},       {"purchasePrice", 8},     {"minSalePrice", 9.5}};
}

Json offersLine() {
    return Json{{"product", product()},
                {"variable", variable()},
                {"quantity", 4},
                {"discountPercentage", 5},
                {"price_type_key", "retail"}};
}

// The expense type is text inside the line, so a broken string there has to surface as a type
// error of the line itself.
Json expenseLine() {
    return Json{{"local_id", 1},
                {"name", "Ink"},
                {"expense_type", text(expenseType())},
                {"quantity", 3},
                {"unit_price", 10.5}};
}

// The model is already text here. When cashierInvoice() writes its payment list as text again, the
// method sits two layers deep, and reading the invoice means parsing a string found inside a
// parsed string.
Json payment() {
    return Json{{"model", text(paymentMethod())}, {"amount", 50}};
}

// Uses a percentage discount, whereas cashierInvoice() uses a fixed amount, so both discount types
// are read. The cart's reader also takes a local setting, for which the reader table passes a
// default one.
Json cart() {
    return Json{{"open_at", kDate},
                {"items", text(Json::array({cartLine()}))},
                {"client", text(client())},
                {"employee", text(employee())},
                {"order_type", text(orderType())},
                {"discount_type", "percentage"},
                {"discount_value", 10},
                {"selected_price_type_key", "retail"},
                {"table_id", 4}};
}

// The client, employee, order type, payments and items are all text columns; three of them are
// broken in turn by the last test.
Json cashierInvoice() {
    return Json{{"id", 21},
                {"open_at", kDate},
                {"created_at", kDate},
                {"client", text(client())},
                {"employee", text(employee())},
                {"order_type", text(orderType())},
                {"discount_type", "amount"},
                {"discount_value", 5},
                {"invoice_number", "5"},
                {"code", "CI-7-21"},
                {"payment_methods", text(Json::array({payment()}))},
                {"items", text(Json::array({cartLine()}))},
                {"creator_employee_id", 9},
                {"branch_id", 2},
                {"session_id", 3},
                {"remote_id", 0}};
}

// Points back to cashierInvoice() through the code CI-7-21. The total of 230 contains 30 of tax on
// 200, and the two amounts are written as an integer and as a decimal, so the reader meets both
// number forms.
Json cashierReturn() {
    return Json{{"id", 3},
                {"code", "CR-7-3"},
                {"original_invoice_code", "CI-7-21"},
                {"created_at", kDate},
                {"client", text(client())},
                {"employee", text(employee())},
                {"order_type", text(orderType())},
                {"return_items", text(Json::array({cartLine()}))},
                {"total_return_amount", 230},
                {"total_tax_amount", 30.0},
                {"creator_employee_id", 9},
                {"branch_id", 2},
                {"session_id", 3},
                {"remote_id", 0}};
}

// Mixes the two ways of nesting: employee and branch are objects, while the session information is
// text. The end date has a space and no milliseconds, unlike the start date, and remote_id is
// null.
Json session() {
    return Json{{"id", 1},
                {"employees", employee()},
                {"branches", branch()},
                {"start_balance", 100},
                {"end_balance", 150.5},
                {"start_date", kDate},
                {"end_date", "2025-03-05 18:00:00"},
                {"information_session", text(info())},
                {"code", "CS-1"},
                {"remote_id", nullptr},
                {"is_closed_uploaded", 0}};
}

// The stored form of a table order, with its lines as text; tableOrderLan() starts from this row.
Json tableOrderRow() {
    return Json{{"id", 1},
                {"table_id", 4},
                {"session_id", 1},
                {"branch_id", 2},
                {"waiter_employee_id", 9},
                {"items", text(Json::array({cartLine()}))},
                {"status", "open"},
                {"total", 230},
                {"created_at", kDate},
                {"updated_at", kDate}};
}

Json tableOrderLan() {
    Json map = tableOrderRow();
    // Overwrites the text with a real array and leaves the other keys alone, so the two readers of
    // the order are compared on the same data and differ only in how the lines arrive.
    map["items"] = Json::array({cartLine()});
    return map;
}

// Covers the empty cases next to the filled ones: code is an empty string, remoteId is null and
// invoiceId is 0. The paid 57.5 matches the single sales line, which leaves 0 due.
Json salesInvoice() {
    return Json{{"id", 7},
                {"employeeId", 9},
                {"branchId", 2},
                {"invoiceId", 0},
                {"invoiceNumber", "INV-7"},
                {"code", ""},
                {"invoiceType", "company"},
                {"customer", text(client())},
                {"branch", text(branch())},
                {"creationDate", kDate},
                {"dueDate", kDate},
                {"items", text(Json::array({salesLine()}))},
                {"paymentMethod", text(paymentMethod())},
                {"paidAmount", 57.5},
                {"customerAmountDue", 0},
                {"invoiceNotes", "n"},
                {"remoteId", nullptr},
                {"countOfReturns", 0}};
}

// Refers to salesInvoice() by id 7 and number INV-7, and returns its one line in full: 57.5,
// including 7.5 of tax.
Json salesReturn() {
    return Json{{"id", 11},
                {"return_code", "R-1"},
                {"code", ""},
                {"invoice_id", 7},
                {"original_invoice_number", "INV-7"},
                {"created_at", kDate},
                {"return_items", text(Json::array({salesLine()}))},
                {"total_return_amount", 57.5},
                {"total_tax_amount", 7.5},
                {"creator_employee_id", 9},
                {"branch_id", 2},
                {"session_id", 1},
                {"remote_id", nullptr}};
}

// The amounts balance: 80 in total less 50 paid leaves 30 due. Attachments is text holding an
// array of strings, not of records. The same sample feeds PaymentDetailsModel, so the payment keys
// must stay even if the invoice reader could do without them.
Json purchaseInvoice() {
    return Json{{"id", 5},
                {"creationDate", kDate},
                {"supplierInvoiceNumber", "S-88"},
                {"supplier", text(client())},
                {"branch", text(branch())},
                {"invoiceNotes", ""},
                {"attachments", R"(["C:/docs/a.pdf","b.png"])"},
                {"totalAmount", 80},
                {"paidAmount", 50},
                {"supplierAmountDue", 30.0},
                {"paymentDueDate", kDate},
                {"productDeliveryDate", nullptr},
                {"items", text(Json::array({purchaseLine()}))},
                {"remoteId", 0},
                {"code", ""}};
}

Json purchaseReturn() {
    return Json{{"id", 12},
                {"return_code", "S-88-1"},
                {"code", ""},
                {"order_remote_id", 300},
                {"original_invoice_number", "S-88"},
                {"notes", "broken"},
                {"created_at", kDate},
                {"return_items", text(Json::array({purchaseLine()}))},
                {"total_return_amount", 16},
                {"reason", "damaged"},
                {"creator_employee_id", 9},
                {"branch_id", 2},
                {"session_id", 1},
                {"remote_id", nullptr}};
}

// The release and expiry dates use a space where createdAt has a T. The final amount is the total
// plus tax with no discount: 400 + 35 - 0 = 435.
Json quotation() {
    return Json{{"id", 9},
                {"invoiceNumber", ""},
                {"code", "QT-1"},
                {"invoiceNotes", "n"},
                {"branch", text(branch())},
                {"customer", text(client())},
                {"delegate", text(delegate())},
                {"paymentMethod", text(paymentMethod())},
                {"releaseDate", "2025-03-01 00:00:00.000"},
                {"expiryDate", "2025-03-31 00:00:00.000"},
                {"totalAmount", 400},
                {"totalDiscount", 0},
                {"finalAmount", 435},
                {"totalTaxAmount", 35.0},
                {"remote_id", nullptr},
                {"createdAt", kDate},
                {"items", text(Json::array({offersLine()}))}};
}

// Holds branch and employee twice, as text and as plain ids (2 and 9), and the ids equal those
// inside the texts. It has no expense lines, because the reader takes them as a separate argument,
// which the table leaves empty.
Json expenseHeader() {
    return Json{{"id", 3},
                {"code", "EXP-7-3"},
                {"device_id", 7},
                {"payee", "Power company"},
                {"branch", text(branch())},
                {"branch_id", 2},
                {"expense_date", "2025-03-05"},
                {"total_price", 35.5},
                {"employee", text(employee())},
                {"employee_id", 9},
                {"receipt_file", "/r/1.jpg"},
                {"notes", "March"},
                {"remote_id", nullptr},
                {"sync_error", ""}};
}

// An open count: end_date is null, whereas session() has both dates set. Employee and branch are
// nested objects here, not text.
Json countSession() {
    return Json{{"id", 1},
                {"employees", employee()},
                {"branches", branch()},
                {"start_date", kDate},
                {"end_date", nullptr},
                {"status", "open"},
                {"code", "IS-1"},
                {"remote_id", 4},
                {"is_closed_uploaded", 0}};
}

// The difference is the new quantity less the old one: 5.5 - 3 = 2.5. The variable is nested as an
// object, and its id 40 equals product_variable_id.
Json countItem() {
    return Json{{"id", 1},           {"inventory_session_id", 1},     {"product_variable_id", 40},
                {"old_quantity", 3}, {"new_quantity", 5.5},           {"difference", 2.5},
                {"is_uploaded", 1},  {"product_variable", variable()}};
}

// Both ends of the transfer are the same branch, which is enough here because the sample only has
// to read and write.
Json transfer() {
    return Json{{"id", 1},
                {"employees", employee()},
                {"from_branches", branch()},
                {"to_branches", branch()},
                {"transfer_date", kDate},
                {"status", "draft"},
                {"code", "ST-1"},
                {"notes", "n"},
                {"remote_id", nullptr},
                {"is_submitted_uploaded", 0}};
}

Json transferItem() {
    return Json{{"id", 1},       {"stock_transfer_id", 1}, {"product_variable_id", 40},
                {"quantity", 2}, {"is_uploaded", 0},       {"product_variable", variable()}};
}

// The settings and the connection are text columns, so reading a config runs two more record
// readers on parsed strings. Both columns are among those broken in the last test.
Json config() {
    return Json{{"subdomain", "demo"},
                {"device_token", "t"},
                {"device_id", "d"},
                {"activity_code", "123456789"},
                {"user_logged_in_id", 9},
                {"last_date_time_updated", kDate},
                {"local_setting", text(localSetting())},
                {"local_connection", text(localConnection())},
                {"device_status", "connected"}};
}

// A product as a query returns it, with the category and unit names added to the row. The null
// unit_name_en stands for a name that is not filled in.
Json productRow() {
    Json row = product();
    row["category_name_ar"] = "فئة";
    row["category_name_en"] = "Cat";
    row["unit_name_ar"] = "حبة";
    row["unit_name_en"] = nullptr;
    return row;
}

// Readers of a text take the JSON text of the generated value, or the text
// itself when the value is one.
QString asText(const Json& value) {
    // A string is passed on without quotes, so the reader gets its raw content: the value {
    // arrives as a lone brace that does not parse. Dumped instead, it would arrive as a valid JSON
    // string, and the reader would seldom meet malformed text.
    return QString::fromStdString(value.is_string() ? value.get<std::string>() : dumpJson(value));
}

struct Reader {
    // Labels failures and is also the key by which the broken-column test finds its reader, so it
    // must be unique and match the column list exactly.
    const char* name;
    Json sample;
    // Reads the value and writes the record back, as the callers do next.
    std::function<void(const Json&)> read;
};

template <typename Record>
void write(const Record& record) {
    // The text is thrown away; what counts is that building and dumping it raises nothing. Records
    // without a toJson of this shape call their own writer in the reader table.
    dumpJson(record.toJson());
}

const std::vector<Reader>& readers() {
    // Built on first use and then kept for the whole run, so the tests may hold references and
    // pointers into it. The position of a row decides its seed in the mutation test, so a row
    // inserted in the middle shifts the random inputs of those after it; appending leaves them as
    // they were.
    static const std::vector<Reader> all = {
        {"BranchModel", branch(), [](const Json& v) { write(BranchModel::fromJson(v)); }},
        {"BranchModel text", branch(),
         [](const Json& v) { write(BranchModel::fromJsonString(asText(v))); }},
        {"ClientModel", client(), [](const Json& v) { write(ClientModel::fromJson(v)); }},
        {"ClientModel text", client(),
         [](const Json& v) { write(ClientModel::fromJsonString(asText(v))); }},
        {"SupplierModel", client(), [](const Json& v) { write(SupplierModel::fromJson(v)); }},
        {"DelegateModel", delegate(), [](const Json& v) { write(DelegateModel::fromJson(v)); }},
        {"TablesModel", table(), [](const Json& v) { write(TablesModel::fromJson(v)); }},
        {"WaiterTableModel",
         Json{{"table", table()}, {"status", "open"}, {"order_id", 3}, {"total", 230}},
         [](const Json& v) { write(WaiterTableModel::fromJson(v)); }},
        {"WaiterSessionModel", j(R"({"session_id":1,"branch_id":2,"status":"open"})"),
         [](const Json& v) { write(WaiterSessionModel::fromJson(v)); }},
        {"PriceTypeModel",
         j(R"({"id":1,"name_ar":"ت","name_en":"Retail","key":"retail","is_default":1})"),
         [](const Json& v) { write(PriceTypeModel::fromJson(v)); }},
        {"OrderTypeModel", orderType(), [](const Json& v) { write(OrderTypeModel::fromJson(v)); }},
        {"OrderTypeModel text", orderType(),
         [](const Json& v) { write(OrderTypeModel::fromJsonString(asText(v))); }},
        {"PaymentMethodModel", paymentMethod(),
         [](const Json& v) { write(PaymentMethodModel::fromJson(v)); }},
        {"PaymentMethodModel text", paymentMethod(),
         [](const Json& v) { write(PaymentMethodModel::fromJsonString(asText(v))); }},
        {"ExpenseTypeModel", expenseType(),
         [](const Json& v) { write(ExpenseTypeModel::fromJson(v)); }},
        {"EmployeeModel", employee(),
         [](const Json& v) { dumpJson(EmployeeModel::fromJson(v).toRow()); }},
        {"EmployeeModel text", employee(),
         [](const Json& v) { write(EmployeeModel::fromJsonString(asText(v))); }},
        {"JobEmployeesModel", j(R"({"id":1,"name_ar":"أ","name_en":"B","active_all":true})"),
         [](const Json& v) { write(JobEmployeesModel::fromJson(v)); }},
        {"SettingModel",
         j(R"({"id":1,"subdomain":"demo","number_of_branches":1,"number_of_devices":2,"type":"t",
             "currency":"SAR","status":"active","expire_date":"2026-01-01T00:00:00",
             "product_type":"p","system_type":"s"})"),
         [](const Json& v) { write(SettingModel::fromJson(v)); }},
        {"DeviceStateModel",
         j(R"({"status":"connected","server_date_time":"2025-03-05T10:00:00Z","subdomain":"demo",
             "device_id":"d","token":"t"})"),
         [](const Json& v) { DeviceStateModel::fromJson(v).isConnected(); }},
        {"ConfigModel", config(), [](const Json& v) { write(ConfigModel::fromJson(v)); }},
        {"LocalConnectionModel", localConnection(),
         [](const Json& v) { write(LocalConnectionModel::fromJson(v)); }},
        {"LocalConnectionModel text", localConnection(),
         [](const Json& v) { write(LocalConnectionModel::fromJsonString(asText(v))); }},
        {"LocalSettingModel", localSetting(),
         [](const Json& v) { write(LocalSettingModel::fromJson(v)); }},
        {"LocalSettingModel text", localSetting(),
         [](const Json& v) { write(LocalSettingModel::fromJsonString(asText(v))); }},
        {"LabelPdfTestSettings", labelSettings(),
         [](const Json& v) {
             // Both entry points get the same value, but if fromMap throws, the lambda ends there.
             // The second line therefore sees only values that the first one accepted.
             dumpJson(LabelPdfTestSettings::fromMap(v).toMap());
             dumpJson(parseLabelPdfTestSettings(v).toMap());
         }},
        {"PrinterItemModel", j(R"({"id":"p1","name":"Kitchen"})"),
         [](const Json& v) { write(PrinterItemModel::fromJson(v)); }},
        {"PrinterModel", printer(), [](const Json& v) { write(PrinterModel::fromJson(v)); }},
        {"ProductModel", product(),
         [](const Json& v) {
             const ProductModel p = ProductModel::fromJson(v);
             write(p);
             // The text form is built as well, since it may stumble over a field that writing as
             // JSON does not.
             p.toString();
         }},
        {"ProductVariableModel", variable(),
         [](const Json& v) { write(ProductVariableModel::fromJson(v)); }},
        {"VariablePriceDetail", variable()["price_details"][0],
         [](const Json& v) { write(VariablePriceDetail::fromJson(v)); }},
        {"VariablePriceDetail list", variable()["price_details"],
         [](const Json& v) {
             // Writes each element, so one price that cannot be written fails the whole list.
             for (const auto& d : VariablePriceDetail::listFromJson(v)) write(d);
         }},
        {"TenantPriceTypeItem", j(R"({"id":1,"name_ar":"أ","name_en":"B"})"),
         [](const Json& v) { TenantPriceTypeItem::fromJson(v); }},
        {"ProductListItemModel", productRow(),
         [](const Json& v) { write(ProductListItemModel::fromQueryRow(v, {}).product); }},
        {"CategoryWithProductCount",
         j(R"({"category_id":3,"name_ar":"أ","name_en":"B","product_count":7})"),
         [](const Json& v) { CategoryWithProductCount::fromJson(v); }},
        {"CashierCartItem", cartLine(), [](const Json& v) { write(CashierCartItem::fromJson(v)); }},
        {"CashierCartModel", cart(),
         [](const Json& v) { write(CashierCartModel::fromJson(v, LocalSettingModel{})); }},
        {"SelectedPaymentMethod", payment(),
         [](const Json& v) { write(SelectedPaymentMethod::fromJson(v)); }},
        {"CashierInvoiceModel", cashierInvoice(),
         [](const Json& v) { write(CashierInvoiceModel::fromJson(v)); }},
        {"CashierReturnInvoiceModel", cashierReturn(),
         [](const Json& v) { dumpJson(CashierReturnInvoiceModel::fromJson(v).toDbJson()); }},
        {"InformationSession", info(),
         [](const Json& v) { write(InformationSession::fromJson(v)); }},
        {"InformationSession text", info(),
         [](const Json& v) { write(InformationSession::fromJsonString(asText(v))); }},
        {"SessionModel", session(),
         [](const Json& v) {
             const SessionModel s = SessionModel::fromDb(v);
             write(s);
             s.toString();
         }},
        {"TableOrderModel row", tableOrderRow(),
         [](const Json& v) { dumpJson(TableOrderModel::fromDb(v).toDbJson()); }},
        {"TableOrderModel LAN", tableOrderLan(),
         [](const Json& v) { write(TableOrderModel::fromJson(v)); }},
        {"SalesInvoiceModel", salesInvoice(),
         [](const Json& v) { write(SalesInvoiceModel::fromJson(v)); }},
        {"SalesReturnInvoicesModel", salesReturn(),
         [](const Json& v) { write(SalesReturnInvoicesModel::fromJson(v)); }},
        {"PaymentDetailsModel", purchaseInvoice(),
         [](const Json& v) { write(PaymentDetailsModel::fromJson(v)); }},
        {"PurchaseInvoiceModel", purchaseInvoice(),
         [](const Json& v) { write(PurchaseInvoiceModel::fromJson(v)); }},
        {"PurchaseReturnInvoicesModel", purchaseReturn(),
         [](const Json& v) { write(PurchaseReturnInvoicesModel::fromJson(v)); }},
        {"OffersInvoiceModel", quotation(),
         [](const Json& v) { write(OffersInvoiceModel::fromJson(v)); }},
        {"ExpenseInvoiceModel", expenseHeader(),
         [](const Json& v) { ExpenseInvoiceModel::fromHeaderJson(v, {}).toUploadJson(); }},
        {"InventorySessionModel", countSession(),
         [](const Json& v) { write(InventorySessionModel::fromDb(v)); }},
        {"InventorySessionItemModel", countItem(),
         [](const Json& v) { write(InventorySessionItemModel::fromDb(v)); }},
        {"StockTransferModel", transfer(),
         [](const Json& v) { write(StockTransferModel::fromDb(v)); }},
        {"StockTransferItemModel", transferItem(),
         [](const Json& v) { write(StockTransferItemModel::fromDb(v)); }},
        {"SalesItemDto", salesLine(), [](const Json& v) { write(SalesItemDto::fromJson(v)); }},
        {"PurchaseItemDto", purchaseLine(),
         [](const Json& v) { write(PurchaseItemDto::fromJson(v)); }},
        {"OffersItemDto", offersLine(), [](const Json& v) { write(OffersItemDto::fromJson(v)); }},
        {"ExpenseInvoiceItemDto", expenseLine(),
         [](const Json& v) { write(ExpenseInvoiceItemDto::fromJson(v)); }},
    };
    return all;
}

// A fuzz run is only as good as its starting point: a sample that no longer
// reads would make every mutation fail on the first field.
TEST(RecordsFuzz, EverySampleReads) {
    // The expectation does not stop the loop, so one run names each sample that no longer reads.
    for (const Reader& reader : readers())
        EXPECT_NO_THROW(reader.read(reader.sample)) << reader.name;
}

// A reader passes if it returns and writes its record, or if it throws ModelTypeError. Rejecting
// an input is as good as accepting it; only another kind of exception matters.
TEST(RecordsFuzz, ReadersThrowOnlyModelTypeError) {
    constexpr int kIterations = 1500;
    // Each reader gets its own seed, counted up from 100 in table order: the first row runs with
    // 100, the second with 101.
    std::uint64_t seed = 100;
    for (const Reader& reader : readers()) {
        fuzz::run(reader.name, seed++, kIterations, [&](fuzz::Gen& gen, int) {
            Json input;
            // Draw 0 ignores the sample and makes a random value, 1 changes the sample with mutate
            // and 2 takes a hostile value. All other draws go to mutateDeep, whose results start
            // from a valid record and so can get past the first field checks. The sample is const
            // here, so damage does not add up from one iteration to the next.
            switch (gen.range(0, 9)) {
                case 0: input = gen.value(3); break;
                case 1: input = gen.mutate(reader.sample); break;
                case 2: input = fuzz::hostile(gen); break;
                default: input = fuzz::mutateDeep(gen, reader.sample, 6); break;
            }
            // The empty handler is the pass case for rejected input. Other exceptions leave the
            // lambda, including those raised while the record is written back, because read does
            // both.
            try {
                reader.read(input);
            } catch (const ModelTypeError&) {
            }
        });
    }
}

// Text columns that do not hold JSON, or hold it nested past the bound, read
// as the record's type error wherever the column sits.
TEST(RecordsFuzz, BrokenTextColumnsAreTypeErrors) {
    // One text column to break: the name of a reader in the table and the key to overwrite in its
    // sample.
    struct Column {
        const char* reader;
        const char* key;
    };
    // Most of these columns hold text in their sample. The LAN table order is the exception: its
    // items are an array there, and a string put in its place must still give the type error.
    const std::vector<Column> columns = {
        {"CashierInvoiceModel", "items"},
        {"CashierInvoiceModel", "payment_methods"},
        {"CashierInvoiceModel", "client"},
        {"CashierReturnInvoiceModel", "return_items"},
        {"CashierCartModel", "items"},
        {"CashierCartModel", "order_type"},
        {"SessionModel", "information_session"},
        {"TableOrderModel row", "items"},
        {"TableOrderModel LAN", "items"},
        {"SalesInvoiceModel", "branch"},
        {"SalesInvoiceModel", "items"},
        {"SalesReturnInvoicesModel", "return_items"},
        {"PurchaseInvoiceModel", "attachments"},
        {"PurchaseInvoiceModel", "supplier"},
        {"PurchaseReturnInvoicesModel", "return_items"},
        {"OffersInvoiceModel", "delegate"},
        {"ExpenseInvoiceModel", "branch"},
        {"ConfigModel", "local_setting"},
        {"ConfigModel", "local_connection"},
        {"SelectedPaymentMethod", "model"},
        {"ExpenseInvoiceItemDto", "expense_type"},
    };
    // Two texts that end too early, a complete object with a stray character after it, bytes that
    // are not valid UTF-8, and two that nest one level past kMaxJsonDepth. The third catches a
    // parser that stops after the first value. The last two follow the constant, so they stay just
    // over the bound if it changes.
    const std::vector<std::string> broken = {"{",
                                             "[1,",
                                             "{\"a\":1}x",
                                             "\xff\xfe",
                                             fuzz::deepArray(kMaxJsonDepth + 1),
                                             fuzz::deepObject(kMaxJsonDepth + 1)};
    for (const Column& column : columns) {
        // Reset for each column, so a name that is not found cannot reuse the reader of the column
        // before.
        const Reader* reader = nullptr;
        for (const Reader& r : readers())
            if (std::string(r.name) == column.reader) reader = &r;
        // Stops the test when a column names no reader, for example after a row was renamed; going
        // on would dereference null.
        ASSERT_NE(reader, nullptr) << column.reader;
        for (const std::string& bad : broken) {
            // A fresh copy for each text, so exactly one column is broken at a time and the error
            // can come only from that one.
            Json input = reader->sample;
            input[column.key] = bad;
            // Fails both when nothing is thrown and when another type is. The message shows just
            // the first 20 bytes, since the nested texts can be long.
            EXPECT_THROW(reader->read(input), ModelTypeError)
                << column.reader << " " << column.key << " = " << bad.substr(0, 20);
        }
    }
}

}  // namespace
