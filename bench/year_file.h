#pragma once

// The year-sized files the benchmarks share: 100,000 products with one
// variable each, 200,000 cashier orders of a shop's size (5 to 15 lines,
// about 7 kB of line text, every line keeping its whole product and variable,
// as the point of sale saves them) in 10,000 sessions over
// two branches, 20,000 sales invoices, 4,000 cashier returns and 2,000 sales
// returns; and a file with ten times fewer documents and the same catalogue.
// Filled once in bulk and kept under the build tree.
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTime>
#include <cmath>
#include <stdexcept>
#include <string>

#include "app/data/database/app_database.h"
#include "app/services/local/category_local_service.h"
#include "app/services/local/home_statistics_local_service.h"
#include "app/models/cashier_cart_model.h"
#include "app/models/cashier_invoice_model.h"
#include "app/models/product_model.h"
#include "app/models/product_variable_model.h"
#include "app/models/variable_price_detail.h"
#include "app/models/sales_invoice_model.h"
#include "app/models/session_model.h"
#include "bench_support.h"

#ifndef TOVAN_BENCH_DATA_DIR
#define TOVAN_BENCH_DATA_DIR "bench-data"
#endif

namespace benchyear {


constexpr int kYearProducts = 100000;
constexpr int kOrdersPerSession = 20;
constexpr int kNotUploaded = 30;

struct Shape {
    int orders;
    int sales;
    int cashierReturns;
    int salesReturns;
    int sessions() const { return orders / kOrdersPerSession; }
};

inline const Shape kYear{200000, 20000, 4000, 2000};
inline const Shape kSmall{20000, 2000, 400, 200};

inline QString yearBarcode(int id) {
    return QStringLiteral("62%1").arg(id, 11, 10, QLatin1Char('0'));
}

// About 550 orders a day, each session a run of 20, the last on the last day
// of 2025: the year file holds a year of them, the small file the last
// tenth of that year, so a day or a month holds as many orders in both.
inline QDateTime orderTime(const Shape& shape, int index) {
    const qint64 before = static_cast<qint64>(shape.orders - index) * 365 * 86400 / kYear.orders;
    return QDateTime(QDate(2025, 12, 31), QTime(22, 0)).addSecs(-before);
}

inline QString isoText(const QDateTime& at) {
    return at.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

// The catalogue's product `productId` as a downloaded product carries it:
// two names, a short description on some, a picture address, taxes and
// flags.
inline ProductModel yearProduct(qint64 productId) {
    ProductModel p;
    p.id = productId;
    p.nameAr = QStringLiteral("منتج رقم %1 عبوة ٥٠٠ مل").arg(productId);
    p.nameEn = QStringLiteral("Product %1 500 ml").arg(productId);
    p.description = productId % 10 ? QString() : QStringLiteral("Keep in a cool dry place.");
    p.sku = QStringLiteral("SKU-%1").arg(productId);
    p.barcode = yearBarcode(static_cast<int>(productId));
    p.image = QStringLiteral("https://cdn.example/p/%1.png").arg(productId);
    p.type = QStringLiteral("standard");
    p.categoryId = 1;
    p.unitMeasureId = 1;
    p.isStocked = true;
    p.isSoldWhenOutOfStock = true;
    p.isAvailableForPurchase = true;
    p.isAvailableForSale = true;
    p.bundleUnitsCount = 1;
    p.isTaxable = true;
    p.tax = Num(15);
    return p;
}

// Its variable in branch 1, priced under the tenant's one price type.
inline ProductVariableModel yearVariable(qint64 productId, double base) {
    const auto cents = [](double value) { return Num(std::round(value * 100) / 100); };
    ProductVariableModel v;
    v.id = productId;
    v.productId = productId;
    v.branchId = 1;
    v.nameAr = QStringLiteral("حجم");
    v.nameEn = QStringLiteral("Size");
    v.stockQuantity = Num(qint64{40 + productId % 60});
    v.minSalePrice = cents(base * 0.8);
    v.purchasePrice = cents(base * 0.6);
    v.isTaxable = true;
    v.tax = Num(15);
    v.minPrice = cents(base * 0.8);
    VariablePriceDetail retail;
    retail.tenantPriceTypeId = 1;
    retail.priceTypeId = 1;
    retail.key = QStringLiteral("retail");
    retail.isDefault = true;
    retail.priceWithOutAnyTax = Num(base);
    v.priceDetails = {retail};
    return v;
}

// One line as the point of sale saves it: its own copies of the product and
// the variable, so a sale keeps the prices it was made at.
inline Json yearLine(qint64 localId, qint64 productId, qint64 quantity, double base) {
    CashierCartItem line;
    line.localId = localId;
    line.productId = productId;
    line.varId = productId;
    line.quantity = quantity;
    line.product = yearProduct(productId);
    line.variable = yearVariable(productId, base);
    line.priceTypeKey = QStringLiteral("retail");
    return line.toJson();
}

inline Json yearLine(qint64 productId, qint64 quantity, double base) {
    return yearLine(0, productId, quantity, base);
}

// 5 to 15 lines, most orders 5 or 6: about 7 kB of line text an order.
inline int yearLineCount(int index) {
    const int spread = static_cast<int>((static_cast<unsigned>(index) * 2654435761u) >> 24);
    return spread % 8 == 0 ? 10 + spread / 8 % 6 : 5 + spread % 2;
}

inline Json yearPayment(const char* key, qint64 id, double amount) {
    const Json method{
        {"id", id}, {"name_ar", "طريقة"}, {"name_en", key}, {"key", key}, {"is_active", true}};
    return Json{{"model", dumpJsonText(method)}, {"amount", amount}};
}

inline Json yearOrder(const Shape& shape, int index, qint64 sessionId, qint64 branchId) {
    const QString at = isoText(orderTime(shape, index));
    const qint64 p = 1 + (static_cast<qint64>(index) * 7919) % kYearProducts;
    Json row{{"code", QStringLiteral("7-%1").arg(index)},
             {"invoice_number", QString::number(1 + (index - 1) % kOrdersPerSession)},
             {"open_at", at},
             {"created_at", at},
             {"client", index % 4 ? Json(nullptr)
                                  : Json(QStringLiteral(R"({"id":%1,"name":"Client %1","phone":"05%1","type":"individual"})")
                                             .arg(index % 900))},
             {"employee", R"({"id":1,"name":"Sara","email":"s@x","job_employee_id":1,"type":"cashier"})"},
             {"order_type", nullptr},
             {"discount_type", "percentage"},
             {"discount_value", index % 5},
             {"creator_employee_id", 1},
             {"branch_id", branchId},
             {"session_id", sessionId},
             {"remote_id", index > shape.orders - kNotUploaded ? Json(nullptr) : Json(index)}};
    Json lines = Json::array();
    const int count = yearLineCount(index);
    for (int k = 0; k < count; ++k) {
        const qint64 product = 1 + (p - 1 + static_cast<qint64>(k) * 4111) % kYearProducts;
        lines.push_back(yearLine(k + 1, product, 1 + (index + k) % 3, 4.75 + (product % 40)));
    }
    row["items"] = dumpJsonText(lines);
    row["payment_methods"] =
        dumpJsonText(Json::array({yearPayment("cash", 1, 40), yearPayment("card", 2, 32.6)}));
    return row;
}

inline Json yearSale(const Shape& shape, int index) {
    SalesInvoiceModel s;
    s.creationDate = orderTime(shape, index * (shape.orders / shape.sales));
    s.dueDate = s.creationDate;
    s.invoiceNumber = QStringLiteral("INV-%1").arg(index);
    s.branchId = 1 + index % 2;
    SalesItemDto line;
    line.product.id = 1 + index % kYearProducts;
    line.product.nameEn = QStringLiteral("Product %1").arg(line.product.id);
    line.product.nameAr = QStringLiteral("منتج %1").arg(line.product.id);
    line.variable.id = line.product.id;
    line.variable.productId = line.product.id;
    line.quantity = Num(2);
    line.sellingPrice = Num(25);
    line.taxPercentage = Num(15);
    s.items = {line};
    Json row = s.toJson();
    row.erase("id");
    row["remoteId"] = index > shape.sales - 5 ? Json(nullptr) : Json(index);
    return row;
}

// The catalogue: 100,000 products with one variable each in branch 1, spread
// evenly over `categories` categories.
inline void fillYearCatalogue(Tx& tx, int categories) {
    tx.insert(QStringLiteral("categories"), Json{{"id", 1}, {"name_ar", "فئة"}, {"name_en", "Cat"}});
    for (int c = 2; c <= categories; ++c)
        tx.insert(QStringLiteral("categories"), Json{{"id", c},
                                                     {"name_ar", QStringLiteral("فئة %1").arg(c)},
                                                     {"name_en", QStringLiteral("Cat %1").arg(c)},
                                                     {"sort", c}});
    const std::string details =
        R"([{"tenant_price_type_id":1,"price_with_out_any_tax":12.5,"price_type":{"id":1,"key":"retail","is_default":1}}])";
    for (int i = 1; i <= kYearProducts; ++i) {
        tx.insert(QStringLiteral("products"),
                  Json{{"id", i},
                       {"name_ar", yearProduct(i).nameAr},
                       {"name_en", QStringLiteral("Product %1 500 ml").arg(i)},
                       {"sku", QStringLiteral("SKU-%1").arg(i)},
                       {"barcode", yearBarcode(i)},
                       {"category_id", 1 + (i - 1) % categories},
                       {"unit_measure_id", 1}});
        tx.insert(QStringLiteral("product_variables"), Json{{"id", i},
                                                            {"product_id", i},
                                                            {"branch_id", 1},
                                                            {"name_ar", "حجم"},
                                                            {"name_en", "Size"},
                                                            {"price_details", details}});
    }
}

inline void fillYear(Tx& tx, const Shape& shape) {
    tx.insert(QStringLiteral("branches"), Json{{"id", 1}, {"name", "Main"}});
    tx.insert(QStringLiteral("branches"), Json{{"id", 2}, {"name", "Second"}});
    tx.insert(QStringLiteral("employees"), Json{{"id", 1},
                                                {"name", "Sara"},
                                                {"email", "s@x"},
                                                {"password", ""},
                                                {"job_employee_id", 1}});
    fillYearCatalogue(tx, 1);
    const int sessions = shape.sessions();
    for (int s = 1; s <= sessions; ++s) {
        const qint64 branch = 1 + s % 2;
        const QDateTime start = orderTime(shape, (s - 1) * kOrdersPerSession + 1);
        Json session{{"id", s},
                     {"code", QStringLiteral("S-%1").arg(s)},
                     {"branch_id", branch},
                     {"employee_id", 1},
                     {"start_balance", 100.0},
                     {"start_date", isoText(start)},
                     {"information_session", InformationSession{}.toJsonString()},
                     {"remote_id", s}};
        // The last session is the open one.
        if (s < sessions) {
            session["end_date"] = isoText(start.addSecs(3600));
            session["end_balance"] = 500.0;
            session["is_closed_uploaded"] = 1;
        }
        tx.insert(QStringLiteral("sessions"), session);
        for (int k = 1; k <= kOrdersPerSession; ++k) {
            const int index = (s - 1) * kOrdersPerSession + k;
            Json order = yearOrder(shape, index, s, branch);
            order["id"] = index;
            tx.insert(QStringLiteral("cashier_invoices"), order);
        }
    }
    for (int i = 1; i <= shape.sales; ++i) tx.insert(QStringLiteral("sales_invoices"), yearSale(shape, i));
    for (int i = 1; i <= shape.cashierReturns; ++i) {
        const int order = i * (shape.orders / shape.cashierReturns);
        tx.insert(QStringLiteral("cashier_invoice_returns"),
                  Json{{"code", QStringLiteral("R-%1").arg(i)},
                       {"original_invoice_code", QStringLiteral("7-%1").arg(order)},
                       {"created_at", isoText(orderTime(shape, order))},
                       {"return_items", "[]"},
                       {"total_return_amount", 10.0},
                       {"total_tax_amount", 1.5},
                       {"creator_employee_id", 1},
                       {"branch_id", 1},
                       {"session_id", 1 + (order - 1) / kOrdersPerSession},
                       {"remote_id", i}});
    }
    for (int i = 1; i <= shape.salesReturns; ++i) {
        const int invoice = i * (shape.sales / shape.salesReturns);
        tx.insert(QStringLiteral("sales_return_invoices"),
                  Json{{"code", QStringLiteral("SR-%1").arg(i)},
                       {"invoice_id", invoice},
                       {"original_invoice_number", QStringLiteral("INV-%1").arg(invoice)},
                       {"created_at", isoText(orderTime(shape, invoice))},
                       {"return_items", "[]"},
                       {"total_return_amount", 10.0},
                       {"total_tax_amount", 1.5},
                       {"creator_employee_id", 1},
                       {"branch_id", 1},
                       {"session_id", 1},
                       {"remote_id", i}});
    }
}

// The fill's version is part of the file's name: a file kept from an older
// fill is not measured as this one, and is removed when this one is made.
constexpr int kFillVersion = 3;

inline QString yearFileName(const Shape& shape, int version) {
    return version <= 1 ? QStringLiteral("year_%1_orders.db").arg(shape.orders)
                        : QStringLiteral("year_%1_orders_v%2.db").arg(shape.orders).arg(version);
}

// The file for `shape`, filled once and kept; a fill that stopped halfway
// leaves only its ".part" file, which the next run starts over.
inline QString filledFile(const Shape& shape) {
    const QString folder = QStringLiteral(TOVAN_BENCH_DATA_DIR);
    QDir().mkpath(folder);
    const QDir dir(folder);
    const QString path = dir.filePath(yearFileName(shape, kFillVersion));
    if (QFile::exists(path)) return path;
    for (int older = 1; older < kFillVersion; ++older)
        for (const char* tail : {"", "-wal", "-shm", ".part"})
            QFile::remove(dir.filePath(yearFileName(shape, older)) + QLatin1String(tail));
    const QString part = path + QStringLiteral(".part");
    QFile::remove(part);
    std::fprintf(stderr, "bench: filling %s (once)\n", qPrintable(path));
    {
        auto db = bench::settle(AppDatabase::openAt(part));
        // Filled in one transaction: straight into the file rather than
        // through the write-ahead log and a checkpoint (the next open puts
        // the log back).
        bench::settle(db->query(QStringLiteral("PRAGMA journal_mode = DELETE")));
        // The orders' dashboard figures as the point of sale stores them.
        bench::settle(db->transaction([shape](Tx& tx) {
            fillYear(tx, shape);
            HomeStatisticsLocalService::fillOrderData(tx);
        }));
    }
    if (!QFile::rename(part, path)) throw std::runtime_error("cannot keep the filled file");
    return path;
}

// The year's catalogue alone, over 30 categories: what the cashier screen
// reads as it opens. Filled once, in seconds rather than the year's minutes.
constexpr int kCatalogueCategories = 30;
constexpr int kCatalogueFillVersion = 2;

inline QString filledCatalogueFile() {
    const QDir dir(QStringLiteral(TOVAN_BENCH_DATA_DIR));
    QDir().mkpath(dir.path());
    const QString path = dir.filePath(QStringLiteral("catalogue_%1_categories_v%2.db")
                                          .arg(kCatalogueCategories)
                                          .arg(kCatalogueFillVersion));
    if (QFile::exists(path)) return path;
    const QString part = path + QStringLiteral(".part");
    QFile::remove(part);
    std::fprintf(stderr, "bench: filling %s (once)\n", qPrintable(path));
    {
        auto db = bench::settle(AppDatabase::openAt(part));
        bench::settle(db->query(QStringLiteral("PRAGMA journal_mode = DELETE")));
        bench::settle(db->transaction([](Tx& tx) {
            tx.insert(QStringLiteral("branches"), Json{{"id", 1}, {"name", "Main"}});
            fillYearCatalogue(tx, kCatalogueCategories);
        }));
    }
    if (!QFile::rename(part, path)) throw std::runtime_error("cannot keep the filled catalogue");
    // The cashier screen keeps its category counts in the file from its
    // first open after a catalogue arrives; a shop's device has had that
    // open. The open right after a catalogue change, which counts, is not
    // the one measured.
    {
        auto db = bench::settle(AppDatabase::openAt(path));
        CategoryLocalService categories(db);
        bench::settle(categories.getCategoriesWithProductCount(1));
    }
    return path;
}

}  // namespace benchyear
