#include "app/services/local/home_statistics_local_service.h"

#include <QHash>
#include <QMap>
#include <algorithm>

#include "app/models/cashier_invoice_model.h"
#include "app/models/sales_invoice_model.h"
#include "app/services/local/local_service_helpers.h"
#include "helper/app_locale.h"
#include "helper/parse.h"

namespace {

const QString kCashierSql = QStringLiteral(
    "SELECT * FROM cashier_invoices "
    "WHERE date(COALESCE(created_at, open_at)) >= date(?) "
    "AND date(COALESCE(created_at, open_at)) <= date(?)");
const QString kSalesSql = QStringLiteral(
    "SELECT * FROM sales_invoices WHERE date(creationDate) >= date(?) AND date(creationDate) <= "
    "date(?)");

Params dayRange(const QDateTime& from, const QDateTime& to) {
    const QString format = QStringLiteral("yyyy-MM-dd");
    return {from.date().toString(format), to.date().toString(format)};
}

// An order saved without a creation time is dated by its opening, as the
// range query does; the record needs a time to be read at all.
CashierInvoiceModel readOrder(const Json& row) {
    if (!Parse::member(row, "created_at").is_null()) return CashierInvoiceModel::fromJson(row);
    Json dated = row;
    dated["created_at"] = Parse::member(row, "open_at");
    return CashierInvoiceModel::fromJson(dated);
}

QCoro::Task<QList<CashierInvoiceModel>> ordersIn(std::shared_ptr<Database> db, QDateTime from,
                                                 QDateTime to) {
    return queryList<CashierInvoiceModel>(std::move(db), kCashierSql, dayRange(from, to),
                                          readOrder);
}

QCoro::Task<QList<SalesInvoiceModel>> salesIn(std::shared_ptr<Database> db, QDateTime from,
                                              QDateTime to) {
    return queryList<SalesInvoiceModel>(std::move(db), kSalesSql, dayRange(from, to),
                                        SalesInvoiceModel::fromJson);
}

// The four dashboard keys; other keys are returned unchanged and left out.
QString paymentKind(const QString& key) {
    if (key == QLatin1String("credit_card")) return QStringLiteral("card");
    if (key == QLatin1String("digital_wallet")) return QStringLiteral("e_wallet");
    return key;
}

// A sales line stores its product without the id (the product's JSON form
// has none), so the id comes from the line's variable; otherwise every
// product sold on an invoice would fall into one entry.
qint64 salesLineProductId(const SalesItemDto& line) {
    return line.product.id != 0 ? line.product.id : line.variable.productId;
}

struct Tally {
    QString nameAr;
    QString nameEn;
    Num soldCount;
};

class BestSellers {
public:
    void add(qint64 productId, const ProductModel& product, const Num& quantity) {
        auto it = index_.find(productId);
        if (it == index_.end()) {
            index_.insert(productId, tallies_.size());
            tallies_.append({product.nameAr, product.nameEn, quantity});
        } else {
            tallies_[*it].soldCount += quantity;
        }
    }
    QList<TopSellingProduct> top(qsizetype count) {
        std::stable_sort(tallies_.begin(), tallies_.end(),
                         [](const Tally& a, const Tally& b) { return a.soldCount > b.soldCount; });
        const bool arabic = isArabic();
        QList<TopSellingProduct> out;
        for (qsizetype i = 0; i < std::min(count, tallies_.size()); ++i)
            out.append(
                {arabic ? tallies_[i].nameAr : tallies_[i].nameEn, tallies_[i].soldCount, i + 1});
        return out;
    }

private:
    QHash<qint64, qsizetype> index_;
    QList<Tally> tallies_;
};

}  // namespace

HomeStatisticsLocalService::HomeStatisticsLocalService(std::shared_ptr<Database> database)
    : db_(std::move(database)) {}

QCoro::Task<PeriodMetrics> HomeStatisticsLocalService::getCashierMetrics(QDateTime from,
                                                                         QDateTime to) {
    const QList<CashierInvoiceModel> orders = co_await ordersIn(db_, from, to);
    double total = 0;
    for (const CashierInvoiceModel& order : orders) {
        const double lines = order.getTotal();
        total += std::max(0.0, std::min(lines, lines - order.discountAmount()));
    }
    co_return PeriodMetrics{orders.size(), Num(total)};
}

QCoro::Task<PeriodMetrics> HomeStatisticsLocalService::getSalesMetrics(QDateTime from,
                                                                       QDateTime to) {
    const QList<SalesInvoiceModel> invoices = co_await salesIn(db_, from, to);
    Num total(0);
    for (const SalesInvoiceModel& invoice : invoices)
        for (const SalesItemDto& line : invoice.items)
            total += line.subtotal() - line.discountAmount() + line.taxAmount();
    co_return PeriodMetrics{invoices.size(), total};
}

QCoro::Task<QList<PaymentMethodStat>> HomeStatisticsLocalService::getPaymentMethodsBreakdown(
    QDateTime from, QDateTime to) {
    const QList<CashierInvoiceModel> orders = co_await ordersIn(db_, from, to);
    QMap<QString, double> amounts;
    for (const CashierInvoiceModel& order : orders)
        for (const SelectedPaymentMethod& payment : order.paymentMethods)
            amounts[paymentKind(payment.model.key)] += payment.amount.toDouble();
    co_return PaymentMethodStat::split(amounts);
}

QCoro::Task<QList<TopSellingProduct>> HomeStatisticsLocalService::getTopSellingProducts(
    QDateTime from, QDateTime to) {
    const QList<CashierInvoiceModel> orders = co_await ordersIn(db_, from, to);
    const QList<SalesInvoiceModel> invoices = co_await salesIn(db_, from, to);
    BestSellers tally;
    for (const CashierInvoiceModel& order : orders)
        for (const CashierCartItem& line : order.items)
            tally.add(line.productId, line.product, Num(line.quantity));
    for (const SalesInvoiceModel& invoice : invoices)
        for (const SalesItemDto& line : invoice.items)
            tally.add(salesLineProductId(line), line.product, line.quantity);
    co_return tally.top(5);
}
