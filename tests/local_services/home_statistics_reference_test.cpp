// The dashboard's figures are read from the lines' members in SQL; they must
// be the figures the records gave when every document of the period was
// decoded and folded in C++. The reference below is that fold, kept here as
// it was, and each case of the table puts documents with one kind of trouble
// on the file and compares all four figures, or the failure, of both.
#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QHash>
#include <QMap>
#include <QMutex>
#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <optional>
#include <typeinfo>

#include "app/models/cashier_invoice_model.h"
#include "app/models/sales_invoice_model.h"
#include "app/services/local/document_service_helpers.h"
#include "app/services/local/home_statistics_local_service.h"
#include "helper/app_locale.h"
#include "helper/parse.h"
#include "helper/text_forms.h"
#include "local_db.h"
#include "support/statement_log.h"

namespace localtest {

namespace {

// ---- The fold the figures were made by, over whole decoded documents. ----

QString referenceDay(const QDateTime& at) {
    return at.date().toString(QStringLiteral("yyyy-MM-dd"));
}

Rows referenceRows(const std::shared_ptr<Database>& db, const QString& table,
                   const QString& column, const QDateTime& from, const QDateTime& to) {
    return test::await(db->query(
        QStringLiteral("SELECT * FROM %1 WHERE date(%2) >= date(?) AND date(%2) <= date(?) "
                       "ORDER BY id")
            .arg(table, column),
        {referenceDay(from), referenceDay(to)}));
}

std::vector<CashierInvoiceModel> referenceOrders(const std::shared_ptr<Database>& db,
                                                 const QDateTime& from, const QDateTime& to) {
    std::vector<CashierInvoiceModel> out;
    for (const Json& row : referenceRows(db, QStringLiteral("cashier_invoices"),
                                         QStringLiteral("COALESCE(created_at, open_at)"), from,
                                         to)) {
        if (!Parse::member(row, "created_at").is_null()) {
            out.push_back(CashierInvoiceModel::fromJson(row));
            continue;
        }
        Json dated = row;
        dated["created_at"] = Parse::member(row, "open_at");
        out.push_back(CashierInvoiceModel::fromJson(dated));
    }
    return out;
}

std::vector<SalesInvoiceModel> referenceSales(const std::shared_ptr<Database>& db,
                                              const QDateTime& from, const QDateTime& to) {
    std::vector<SalesInvoiceModel> out;
    for (const Json& row : referenceRows(db, QStringLiteral("sales_invoices"),
                                         QStringLiteral("creationDate"), from, to))
        out.push_back(SalesInvoiceModel::fromJson(row));
    return out;
}

PeriodMetrics referenceCashier(const std::shared_ptr<Database>& db, const QDateTime& from,
                               const QDateTime& to) {
    qint64 count = 0;
    double total = 0;
    for (const CashierInvoiceModel& order : referenceOrders(db, from, to)) {
        // The amount the receipt charged, added in cents: a sum in binary
        // drifts off the cent (402.40999999999997 for 402.41).
        total = plusCents(total, order.totalAfterDiscount());
        ++count;
    }
    return {count, Num(total)};
}

PeriodMetrics referenceSalesMetrics(const std::shared_ptr<Database>& db, const QDateTime& from,
                                    const QDateTime& to) {
    qint64 count = 0;
    Num total{0};
    for (const SalesInvoiceModel& invoice : referenceSales(db, from, to)) {
        for (const SalesItemDto& line : invoice.items)
            total = Num(toCents(total.toDouble() + line.cents().total));
        ++count;
    }
    return {count, total};
}

QString referenceKind(const QString& key) {
    if (key == QLatin1String("credit_card")) return QStringLiteral("card");
    if (key == QLatin1String("digital_wallet")) return QStringLiteral("e_wallet");
    return key;
}

QList<PaymentMethodStat> referencePayments(const std::shared_ptr<Database>& db,
                                           const QDateTime& from, const QDateTime& to) {
    QMap<QString, double> amounts;
    // As the payments settled each order: the change handed back is no
    // payment; summed in cents.
    for (const CashierInvoiceModel& order : referenceOrders(db, from, to))
        for (const SelectedPaymentMethod& payment : order.appliedPayments()) {
            double& sum = amounts[referenceKind(payment.model.key)];
            sum = plusCents(sum, payment.amount.toDouble());
        }
    return PaymentMethodStat::split(amounts);
}

QList<TopSellingProduct> referenceTop(const std::shared_ptr<Database>& db, const QDateTime& from,
                                      const QDateTime& to) {
    struct Entry {
        QString nameAr;
        QString nameEn;
        Num soldCount;
    };
    QHash<qint64, qsizetype> index;
    QList<Entry> entries;
    auto add = [&](qint64 id, const ProductModel& product, const Num& quantity) {
        auto it = index.find(id);
        if (it == index.end()) {
            index.insert(id, entries.size());
            entries.append({product.nameAr, product.nameEn, quantity});
        } else {
            entries[*it].soldCount += quantity;
        }
    };
    for (const CashierInvoiceModel& order : referenceOrders(db, from, to))
        for (const CashierCartItem& line : order.items)
            add(line.productId, line.product, Num(line.quantity));
    for (const SalesInvoiceModel& invoice : referenceSales(db, from, to))
        for (const SalesItemDto& line : invoice.items)
            add(line.product.id != 0 ? line.product.id : line.variable.productId, line.product,
                line.quantity);
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return a.soldCount > b.soldCount; });
    QList<TopSellingProduct> out;
    for (qsizetype i = 0; i < std::min<qsizetype>(5, entries.size()); ++i)
        out.append({isArabic() ? entries[i].nameAr : entries[i].nameEn, entries[i].soldCount,
                    i + 1});
    return out;
}

// ---- The four figures, or what failed, in one comparable text. ----

QString numText(double value) {
    if (std::isnan(value)) return QStringLiteral("nan");
    return QString::number(value, 'g', 17);
}

QString numText(const Num& value) {
    return (value.isInt() ? QStringLiteral("i") : QStringLiteral("r")) + numText(value.toDouble());
}

template <typename F>
QString outcome(F figure) {
    try {
        return figure();
    } catch (const std::exception& e) {
        return QStringLiteral("failed: ") + QString::fromUtf8(typeid(e).name());
    }
}

QString metricsText(const PeriodMetrics& m) {
    return QString::number(m.count) + u' ' + numText(m.total);
}

QString paymentsText(const QList<PaymentMethodStat>& slices) {
    QStringList out;
    for (const PaymentMethodStat& s : slices)
        out << s.methodKey + u' ' + numText(s.amount) + u' ' + numText(s.percent);
    return out.join(QStringLiteral(", "));
}

QString topText(const QList<TopSellingProduct>& top) {
    QStringList out;
    for (const TopSellingProduct& t : top)
        out << QString::number(t.rank) + u' ' + t.name + u' ' + numText(t.soldCount);
    return out.join(QStringLiteral(", "));
}

// Cashier metrics, sales metrics, payment split, best sellers.
using Figures = std::array<QString, 4>;
const char* const kFigureNames[] = {"cashier", "sales", "payments", "best sellers"};

Figures referenceFigures(const std::shared_ptr<Database>& db, const QDateTime& from,
                         const QDateTime& to) {
    return {outcome([&] { return metricsText(referenceCashier(db, from, to)); }),
            outcome([&] { return metricsText(referenceSalesMetrics(db, from, to)); }),
            outcome([&] { return paymentsText(referencePayments(db, from, to)); }),
            outcome([&] { return topText(referenceTop(db, from, to)); })};
}

Figures serviceFigures(HomeStatisticsLocalService& s, const QDateTime& from, const QDateTime& to) {
    return {outcome([&] { return metricsText(test::await(s.getCashierMetrics(from, to))); }),
            outcome([&] { return metricsText(test::await(s.getSalesMetrics(from, to))); }),
            outcome([&] { return paymentsText(test::await(s.getPaymentMethodsBreakdown(from, to))); }),
            outcome([&] { return topText(test::await(s.getTopSellingProducts(from, to))); })};
}

// ---- Documents. ----

QDateTime mayDay(int d, int hour = 12, int minute = 0, int second = 0, int ms = 0) {
    return QDateTime(QDate(2026, 5, d), QTime(hour, minute, second, ms));
}

Json payment(const QString& key, const Json& amount) {
    Json method{{"id", 1}, {"name_ar", "طريقة"}, {"name_en", key.toStdString()},
                {"key", key.toStdString()}, {"is_active", true}};
    return Json{{"model", method.dump()}, {"amount", amount}};
}

// A line as the point of sale stores it, with its variable's members open to
// change.
Json storedLine(qint64 productId, double price, qint64 quantity,
                const QString& nameEn = QStringLiteral("Coffee")) {
    return cartLine(productId, price, quantity, nameEn, QStringLiteral("ع ") + nameEn).toJson();
}

struct StoredOrder {
    QDateTime at;
    Json lines = Json::array();
    Json payments = Json::array();
    Json discountType = nullptr;
    Json discountValue = nullptr;
    qint64 branch = 1;
    qint64 session = 1;
};

Json storedSalesLine(qint64 productId, const Json& quantity, const Json& price,
               const Json& discountPercent = 0, const Json& taxPercent = 15) {
    SalesItemDto line;
    line.product.nameEn = QStringLiteral("Sold %1").arg(productId);
    line.product.nameAr = QStringLiteral("مباع %1").arg(productId);
    line.variable.id = productId * 10;
    line.variable.productId = productId;
    Json json = line.toJson();
    json["quantity"] = quantity;
    json["sellingPrice"] = price;
    json["discountPercentage"] = discountPercent;
    json["taxPercentage"] = taxPercent;
    return json;
}

class Documents {
public:
    explicit Documents(std::shared_ptr<Database> db) : db_(std::move(db)) {}

    // Returns the order's id.
    qint64 order(const StoredOrder& o) {
        CashierInvoiceModel m;
        m.id = ++orders_;
        m.openAt = o.at;
        m.createdAt = o.at;
        m.code = QStringLiteral("C-%1").arg(m.id);
        m.invoiceNumber = QString::number(m.id);
        m.branchId = o.branch;
        m.sessionId = o.session;
        Json row = m.toJson();
        row["items"] = o.lines.dump();
        row["payment_methods"] = o.payments.dump();
        row["discount_type"] = o.discountType;
        row["discount_value"] = o.discountValue;
        test::await(db_->insert(QStringLiteral("cashier_invoices"), row));
        return m.id;
    }
    void sale(const QDateTime& at, const Json& lines, qint64 branch = 1) {
        SalesInvoiceModel s;
        s.creationDate = at;
        s.dueDate = at;
        s.invoiceNumber = QStringLiteral("S-%1").arg(++sales_);
        s.branchId = branch;
        Json row = s.toJson();
        row["items"] = lines.dump();
        test::await(db_->insert(QStringLiteral("sales_invoices"), row));
    }
    void cashierReturn(qint64 order, const QDateTime& at) {
        test::await(db_->insert(
            QStringLiteral("cashier_invoice_returns"),
            Json{{"code", QStringLiteral("R-%1").arg(order)},
                 {"original_invoice_code", QStringLiteral("C-%1").arg(order)},
                 {"created_at", at.toString(Qt::ISODateWithMs)},
                 {"return_items", Json::array({storedLine(1, 10, 1)}).dump()},
                 {"total_return_amount", 11.5},
                 {"total_tax_amount", 1.5},
                 {"creator_employee_id", 1},
                 {"branch_id", 1},
                 {"session_id", 1}}));
    }
    void sql(const QString& statement) { test::await(db_->execute(statement)); }

private:
    std::shared_ptr<Database> db_;
    qint64 orders_ = 0;
    qint64 sales_ = 0;
};

Json withVariable(Json line, const char* member, const Json& value) {
    line["variable"][member] = value;
    return line;
}

struct FigureCase {
    const char* name;
    std::function<void(Documents&)> fill;
    QDateTime from;
    QDateTime to;
    // Whether some document is read whole by the record code.
    bool readsWholeRows;
    // Mends the one member that made the decoded documents fail, where the
    // figure does not read it: such a figure is compared with the mended
    // file's.
    const char* mend = nullptr;
};

void plainDay(Documents& d) {
    Json taxed = withVariable(storedLine(1, 12.5, 2), "is_taxable", true);
    Json tobacco = withVariable(withVariable(storedLine(2, 30, 3), "is_tobacco_taxable", 1),
                                "tobacco_tax", 50);
    tobacco = withVariable(tobacco, "is_taxable", true);
    tobacco = withVariable(tobacco, "tax", 5.5);
    // A cheap taxed line meets the tobacco minimum.
    Json minimum = withVariable(withVariable(storedLine(3, 0.1, 7), "is_tobacco_taxable", true),
                                "is_taxable", true);
    d.order({mayDay(10, 9), Json::array({taxed, tobacco, minimum}),
             Json::array({payment("cash", 40), payment("card", 32.6)}), "percentage", 7.5});
    d.order({mayDay(10, 10), Json::array({storedLine(4, 0.1, 3), storedLine(5, 0.2, 3)}),
             Json::array({payment("cash", 0.1), payment("cash", 0.2)}), "amount", 0.3});
    // An amount larger than the lines: nothing.
    d.order({mayDay(10, 11), Json::array({storedLine(6, 5, 1)}), Json::array(), "amount", 50});
    // A type without a value, a value without a type: no discount.
    d.order({mayDay(10, 12), Json::array({storedLine(7, 3.3, 3)}), Json::array(), "percentage"});
    d.order({mayDay(10, 13), Json::array({storedLine(7, 3.3, 3)}), Json::array(), nullptr, 10});
    // Negative lines and an order without lines.
    d.order({mayDay(10, 14), Json::array({storedLine(8, 2.5, -2), storedLine(8, 2.5, 5)})});
    d.order({mayDay(10, 15)});
}

void priceLists(Documents& d) {
    Json line = storedLine(1, 10, 1);
    // The key names the second entry; the first is the default.
    Json wholesale = line["variable"]["price_details"][0];
    wholesale["price_type"]["key"] = "wholesale";
    wholesale["price_type"]["is_default"] = false;
    wholesale["price_with_out_any_tax"] = 7.25;
    line["variable"]["price_details"].push_back(wholesale);
    line["price_type_key"] = "wholesale";
    Json byDefault = storedLine(2, 9.99, 2);
    byDefault["price_type_key"] = "default_price";
    Json unknownKey = withVariable(storedLine(3, 9.99, 2), "min_price_details",
                                   Json{{"price_with_out_any_tax", 4.4}});
    unknownKey["price_type_key"] = "vip";
    Json noMinimum = storedLine(4, 9.99, 2);
    noMinimum["price_type_key"] = "vip";
    Json custom = withVariable(storedLine(5, 9.99, 2), "custom_price_with_out_any_tax", 3.333);
    Json freeLine = storedLine(6, 0, 4);
    Json entryWithoutPrice = storedLine(7, 1, 1);
    entryWithoutPrice["variable"]["price_details"][0].erase("price_with_out_any_tax");
    Json typeNotAMap = storedLine(8, 1, 1);
    typeNotAMap["variable"]["price_details"][0]["price_type"] = "retail";
    // A long list: its key is named only by the last of eighty entries.
    Json longList = storedLine(10, 2.75, 3);
    Json& entries = longList["variable"]["price_details"];
    const Json retail = entries[0];
    entries = Json::array();
    for (int i = 0; i < 80; ++i) {
        Json other = retail;
        other["price_type"]["key"] = "type-" + std::to_string(i);
        other["price_type"]["is_default"] = false;
        other["price_with_out_any_tax"] = 100 + i;
        entries.push_back(other);
    }
    entries.push_back(retail);
    d.order({mayDay(11, 14), Json::array({longList, longList})});
    d.order({mayDay(11), Json::array({line, byDefault, unknownKey, noMinimum, custom, freeLine,
                                      entryWithoutPrice, typeNotAMap}),
             Json::array({payment("bank_transfer", 12)})});
}

void paymentKinds(Documents& d) {
    d.order({mayDay(12, 8), Json::array({storedLine(1, 10, 1)}),
             Json::array({payment("cash", 1.1), payment("credit_card", 2.2),
                          payment("digital_wallet", 3), payment("voucher", 100),
                          payment("e_wallet", 0.7), payment("card", 1e-3)})});
    Json keyless = payment("cash", 5);
    Json method = Json::parse(keyless["model"].get<std::string>());
    method.erase("key");
    keyless["model"] = method.dump();
    d.order({mayDay(12, 9), Json::array({storedLine(1, 10, 1)}),
             Json::array({keyless, payment("bank_transfer", 2), payment("cash", 0.1)})});
}

void returnsBranchesSessions(Documents& d) {
    const qint64 first = d.order({mayDay(13, 9), Json::array({storedLine(1, 10, 2)}),
                                  Json::array({payment("cash", 20)}), nullptr, nullptr, 1, 1});
    d.order({mayDay(13, 10), Json::array({storedLine(2, 7.5, 1)}),
             Json::array({payment("card", 7.5)}), nullptr, nullptr, 2, 9});
    // Returns are documents of their own: the orders keep their figures.
    d.cashierReturn(first, mayDay(13, 11));
    d.sale(mayDay(13, 12), Json::array({storedSalesLine(1, 2, 12.5)}), 2);
}

void riyadhDayEdges(Documents& d) {
    d.order({mayDay(14, 23, 59, 59, 999), Json::array({storedLine(1, 1, 1)})});
    d.order({mayDay(15, 0, 0), Json::array({storedLine(1, 2, 1)})});
    d.order({mayDay(16, 23, 59, 59, 999), Json::array({storedLine(1, 4, 1)})});
    d.order({mayDay(17, 0, 0), Json::array({storedLine(1, 8, 1)})});
    const qint64 undated = d.order({mayDay(15, 12), Json::array({storedLine(1, 16, 1)})});
    d.sql(QStringLiteral("UPDATE cashier_invoices SET created_at = NULL WHERE id = %1").arg(undated));
    // Written with an offset: 01:00 in Riyadh on the 17th is 22:00 UTC on the 16th.
    const qint64 offset = d.order({mayDay(16), Json::array({storedLine(1, 32, 1)})});
    d.sql(QStringLiteral("UPDATE cashier_invoices SET created_at = '2026-05-17T01:00:00+03:00' "
                         "WHERE id = %1")
              .arg(offset));
    d.sale(mayDay(14, 23, 59), Json::array({storedSalesLine(1, 1, 1)}));
    d.sale(mayDay(16, 23, 59, 59, 999), Json::array({storedSalesLine(1, 1, 2)}));
}

void salesNumbers(Documents& d) {
    // Integers stay integers; a real anywhere makes the line real.
    d.sale(mayDay(18), Json::array({storedSalesLine(1, 3, 7, 0, 0), storedSalesLine(2, 1.5, 2.2, 10, 15),
                                    storedSalesLine(3, 2, 0.1, 12.5, 5)}));
    Json missing = storedSalesLine(4, 1, 1);
    missing.erase("quantity");
    missing.erase("taxPercentage");
    Json byVariable = storedSalesLine(5, 4, 2.5);
    byVariable["product"]["id"] = 0;
    Json named = storedSalesLine(6, 1, 1);
    named["product"].erase("name_en");
    d.sale(mayDay(18, 13), Json::array({missing, byVariable, named}));
    d.sale(mayDay(18, 14), Json::array());
    d.order({mayDay(18, 15), Json::array({storedLine(2, 1, 3), storedLine(1, 1, 5)})});
}

void bestSellerTies(Documents& d) {
    setCurrentAppLocale(AppLocale::en);
    d.order({mayDay(19, 8), Json::array({storedLine(6, 1, 4, "F"), storedLine(1, 1, 1, "A")})});
    d.order({mayDay(19, 9), Json::array({storedLine(2, 1, 4, "B"), storedLine(3, 1, 9, "C")})});
    d.sale(mayDay(19, 10), Json::array({storedSalesLine(1, 7, 1), storedSalesLine(4, 2, 1), storedSalesLine(5, 1, 1),
                                         storedSalesLine(7, 3, 1), storedSalesLine(2, 0.5, 1)}));
}

// A month's orders are walked in runs of days and their tallies joined:
// among equals, a product first met in a later day's order of a lower id
// still comes first, and sales lines add to the products of any run.
void bestSellerTiesOverAMonth(Documents& d) {
    setCurrentAppLocale(AppLocale::en);
    // The ids follow these calls, not the days.
    d.order({mayDay(30, 9), Json::array({storedLine(6, 1, 4, "F"), storedLine(1, 1, 2, "A")})});
    d.order({mayDay(2, 9), Json::array({storedLine(2, 1, 4, "B"), storedLine(1, 1, 2, "A")})});
    d.order({mayDay(16, 9), Json::array({storedLine(3, 1, 4, "C"), storedLine(8, 1, 1, "H")})});
    d.order({mayDay(3, 9), Json::array({storedLine(5, 1, 4, "E")})});
    d.order({mayDay(31, 20), Json::array({storedLine(4, 1, 3, "D")})});
    d.sale(mayDay(20, 10), Json::array({storedSalesLine(4, 1, 1), storedSalesLine(8, 3, 1),
                                        storedSalesLine(9, 4, 1)}));
}

void looseStoredNumbers(Documents& d) {
    // Members the readers take leniently: numbers written as text, flags as
    // numbers in text, a price list kept as JSON text.
    Json line = withVariable(storedLine(1, 10, 2), "tax", "5");
    line = withVariable(line, "is_taxable", "1");
    Json textPrice = storedLine(2, 10, 1);
    textPrice["variable"]["price_details"][0]["price_with_out_any_tax"] = "12.75";
    Json listAsText = storedLine(3, 10, 1);
    listAsText["variable"]["price_details"] = listAsText["variable"]["price_details"].dump();
    // The list under the name cloud records give it.
    Json otherName = storedLine(9, 1, 1);
    otherName["variable"]["prices"] = otherName["variable"]["price_details"];
    otherName["variable"].erase("price_details");
    d.order({mayDay(20), Json::array({line, textPrice, listAsText}),
             Json::array({payment("cash", 20)})});
    // A plain order beside them keeps its own way.
    d.order({mayDay(20, 13), Json::array({storedLine(4, 3, 1)}), Json::array({payment("cash", 3)})});
    d.order({mayDay(20, 13, 30), Json::array({otherName})});
    Json big = storedLine(5, 1, 1);
    big["variable"]["tax"] = Json::parse("18446744073709551615");
    d.sale(mayDay(20, 14), Json::array({storedSalesLine(6, "2", 3)}));
    d.order({mayDay(20, 15), Json::array({big})});
}

void absurdNumbers(Documents& d) {
    // Finite as stored, infinite once taxed and scaled; a zero quantity of an
    // infinite price is no number, which the clamp turns into nothing.
    Json huge = withVariable(storedLine(1, 1e304, 1), "is_taxable", true);
    Json hugeNone = withVariable(storedLine(2, 1e304, 0), "is_taxable", true);
    d.order({mayDay(21), Json::array({hugeNone})});
    d.order({mayDay(21, 13), Json::array({storedLine(3, 2, 2)})});
    d.order({mayDay(21, 14), Json::array({huge}), Json::array({payment("cash", 1.7e308),
                                                               payment("cash", 1.7e308)})});
    d.sale(mayDay(21, 15), Json::array({storedSalesLine(1, 1e200, 1e200), storedSalesLine(2, 2, 3)}));
    d.order({mayDay(21, 16), Json::array({storedLine(4, 1, 9000000000000000000)})});
}

void quantityNotAnInteger(Documents& d) {
    Json line = storedLine(1, 10, 1);
    line["quantity"] = 1.0;
    d.order({mayDay(22), Json::array({line})});
}

void discountAsText(Documents& d) {
    d.order({mayDay(23), Json::array({storedLine(1, 10, 1)}), Json::array(), "amount", "abc"});
}

void linesNotJson(Documents& d) {
    const qint64 id = d.order({mayDay(24), Json::array({storedLine(1, 10, 1)}),
                               Json::array({payment("cash", 10)})});
    d.sql(QStringLiteral("UPDATE cashier_invoices SET items = '[{\"quantity\": 1', "
                         "payment_methods = 'cash' WHERE id = %1")
              .arg(id));
    d.sale(mayDay(24), Json::array({storedSalesLine(1, 1, 1)}));
    d.sql(QStringLiteral("UPDATE sales_invoices SET items = '{}'"));
}

void lineWithoutKey(Documents& d) {
    Json line = storedLine(1, 10, 1);
    line.erase("price_type_key");
    d.order({mayDay(25), Json::array({line, storedLine(2, 3, 1)}),
             Json::array({payment("cash", 13)})});
}

void damagedCustomer(Documents& d) {
    const qint64 id = d.order({mayDay(27), Json::array({storedLine(1, 10, 2)}),
                               Json::array({payment("cash", 20)})});
    d.sql(QStringLiteral("UPDATE cashier_invoices SET client = '{not json' WHERE id = %1").arg(id));
}

// The lines are sound; the payments are not: the order's amount still counts.
void damagedPayments(Documents& d) {
    const qint64 id = d.order({mayDay(28), Json::array({storedLine(1, 10, 2)}),
                               Json::array({payment("cash", 20)})});
    d.sql(QStringLiteral("UPDATE cashier_invoices SET payment_methods = '[{\"model\":' "
                         "WHERE id = %1")
              .arg(id));
}

void emptyDay(Documents& d) {
    d.order({mayDay(9), Json::array({storedLine(1, 10, 1)}), Json::array({payment("cash", 10)})});
    d.sale(mayDay(9), Json::array({storedSalesLine(1, 1, 1)}));
}

const std::vector<FigureCase>& figureCases() {
    static const std::vector<FigureCase> list{
        {"DiscountsTaxesAndTobacco", plainDay, mayDay(10), mayDay(10), false},
        {"PriceListsKeysAndCustomPrices", priceLists, mayDay(11), mayDay(11), false},
        {"PaymentKinds", paymentKinds, mayDay(12), mayDay(12), false},
        {"ReturnsOtherBranchesAndSessions", returnsBranchesSessions, mayDay(13), mayDay(13), false},
        {"RiyadhDayEdges", riyadhDayEdges, mayDay(15, 18), mayDay(16, 6), false},
        {"RiyadhFirstDayOnly", riyadhDayEdges, mayDay(14), mayDay(14), false},
        {"SalesNumbersAndNames", salesNumbers, mayDay(18), mayDay(18), false},
        {"BestSellerTies", bestSellerTies, mayDay(19), mayDay(19), false},
        {"BestSellerTiesOverAMonth", bestSellerTiesOverAMonth, mayDay(1), mayDay(31), false},
        {"LooseStoredNumbers", looseStoredNumbers, mayDay(20), mayDay(20), true},
        {"AbsurdNumbers", absurdNumbers, mayDay(21), mayDay(21), false},
        {"QuantityNotAnInteger", quantityNotAnInteger, mayDay(22), mayDay(22), true,
         "UPDATE cashier_invoices SET items = json_set(items, '$[0].quantity', 1)"},
        {"DiscountAsText", discountAsText, mayDay(23), mayDay(23), true,
         "UPDATE cashier_invoices SET discount_value = NULL"},
        {"DamagedCustomerText", damagedCustomer, mayDay(27), mayDay(27), false,
         "UPDATE cashier_invoices SET client = NULL"},
        {"ListsNotJson", linesNotJson, mayDay(24), mayDay(24), true},
        {"LineWithoutPriceKey", lineWithoutKey, mayDay(25), mayDay(25), true},
        {"DamagedPayments", damagedPayments, mayDay(28), mayDay(28), true,
         "UPDATE cashier_invoices SET payment_methods = '[]'"},
        {"EmptyDay", emptyDay, mayDay(26), mayDay(26), false},
    };
    return list;
}

// Whether any statement logged read whole document rows.
bool readsWholeRows(test::StatementLog& log) {
    QMutexLocker lock(&log.mutex);
    return std::any_of(log.statements.begin(), log.statements.end(), [](const QString& sql) {
        return sql.startsWith(QStringLiteral("SELECT * FROM"));
    });
}

class HomeFiguresTest : public LocalDbTest, public ::testing::WithParamInterface<FigureCase> {
protected:
    void TearDown() override { setCurrentAppLocale(savedLocale); }
    AppLocale savedLocale = currentAppLocale();
};

TEST_P(HomeFiguresTest, FiguresAreThoseOfTheDecodedDocuments) {
    test::ScopedLocalZone riyadh("Asia/Riyadh");
    Documents documents(db);
    GetParam().fill(documents);
    const Figures expected = referenceFigures(db, GetParam().from, GetParam().to);

    test::StatementLog trace;
    test::await(db->run([&trace](Tx& tx) {
        sqlite3_trace_v2(tx.connection().getHandle(), SQLITE_TRACE_STMT, &test::StatementLog::onTrace,
                         &trace);
    }));
    HomeStatisticsLocalService service(db);
    const Figures figures = serviceFigures(service, GetParam().from, GetParam().to);
    test::await(db->run([](Tx& tx) {
        sqlite3_trace_v2(tx.connection().getHandle(), 0, nullptr, nullptr);
    }));

    // The dashboard's one read of the period's orders for three of its
    // figures gives what the three reads give, or fails where one of them
    // does.
    try {
        const CashierFiguresAndBestSellers all = test::await(
            service.getCashierMetricsAndTopSelling(GetParam().from, GetParam().to));
        EXPECT_EQ(metricsText(all.cashier), figures[0]);
        EXPECT_EQ(paymentsText(all.paymentMethods), figures[2]);
        EXPECT_EQ(topText(all.topSelling), figures[3]);
    } catch (const std::exception& e) {
        EXPECT_TRUE(figures[0].startsWith(QStringLiteral("failed")) ||
                    figures[2].startsWith(QStringLiteral("failed")) ||
                    figures[3].startsWith(QStringLiteral("failed")))
            << "only the single read failed: " << e.what();
    }

    // With the orders' figures and tallies stored, as the save and the version step
    // store them, every figure is the same, or fails alike.
    test::await(db->run([](Tx& tx) { HomeStatisticsLocalService::fillOrderData(tx); }));
    const Figures fromStored = serviceFigures(service, GetParam().from, GetParam().to);
    for (size_t i = 0; i < figures.size(); ++i)
        EXPECT_EQ(fromStored[i].toStdString(), figures[i].toStdString())
            << kFigureNames[i] << " from the stored figures";
    const bool oneFailed = std::any_of(figures.begin(), figures.end(), [](const QString& figure) {
        return figure.startsWith(QStringLiteral("failed"));
    });
    if (!oneFailed) {
        const CashierFiguresAndBestSellers all = test::await(
            service.getCashierMetricsAndTopSelling(GetParam().from, GetParam().to));
        EXPECT_EQ(topText(all.topSelling), figures[3]) << "best sellers from the stored tallies";
    }

    std::optional<Figures> mended;
    for (size_t i = 0; i < figures.size(); ++i) {
        if (figures[i] == expected[i]) continue;
        const bool failedOnlyBefore = expected[i].startsWith(QStringLiteral("failed")) &&
                                      !figures[i].startsWith(QStringLiteral("failed"));
        if (failedOnlyBefore && GetParam().mend) {
            if (!mended) {
                documents.sql(QString::fromUtf8(GetParam().mend));
                mended = referenceFigures(db, GetParam().from, GetParam().to);
            }
            EXPECT_EQ(figures[i], (*mended)[i]) << kFigureNames[i] << " (mended file)";
        } else {
            ADD_FAILURE() << kFigureNames[i] << ": " << figures[i].toStdString()
                          << "\n  decoded: " << expected[i].toStdString();
        }
    }
    // The documents of plain kinds are never decoded whole.
    EXPECT_EQ(readsWholeRows(trace), GetParam().readsWholeRows);
}

// A month's figures stream from the engine in id order: no statement sorts
// or gathers the period's rows first, which would hold all of them.
class HomeFiguresStreamTest : public LocalDbTest {};

TEST_F(HomeFiguresStreamTest, PeriodStatementsStreamWithoutSorting) {
    Documents documents(db);
    plainDay(documents);
    salesNumbers(documents);
    test::StatementLog trace;
    test::await(db->run([&trace](Tx& tx) {
        sqlite3_trace_v2(tx.connection().getHandle(), SQLITE_TRACE_STMT, &test::StatementLog::onTrace,
                         &trace);
    }));
    HomeStatisticsLocalService service(db);
    serviceFigures(service, mayDay(1), mayDay(31));
    test::await(service.getCashierMetricsAndTopSelling(mayDay(1), mayDay(31)));
    test::await(db->run([](Tx& tx) {
        sqlite3_trace_v2(tx.connection().getHandle(), 0, nullptr, nullptr);
    }));
    const QStringList statements = trace.take();
    ASSERT_GE(statements.size(), 4);
    // Plain stored lists are picked in one pass; the engine's JSON walk is
    // only for lists the pass declines.
    for (const QString& sql : statements)
        EXPECT_FALSE(sql.contains(QStringLiteral("json_each"))) << sql.toStdString();
    for (const QString& sql : statements) {
        QString plan;
        for (const Json& row : rows(QStringLiteral("EXPLAIN QUERY PLAN ") + sql))
            plan += QString::fromStdString(row["detail"].get<std::string>()) + u'\n';
        EXPECT_FALSE(plan.contains(QStringLiteral("TEMP B-TREE"))) << sql.toStdString() << "\n"
                                                                 << plan.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, HomeFiguresTest, ::testing::ValuesIn(figureCases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

}  // namespace localtest
