#include "app/services/local/home_statistics_local_service.h"

#include <QHash>
#include <QMap>
#include <algorithm>

#include "app/models/cashier_invoice_model.h"
#include "app/models/sales_invoice_model.h"
#include "app/services/local/document_service_helpers.h"
#include "app/services/local/local_service_helpers.h"
#include "helper/app_locale.h"
#include "helper/parse.h"

namespace {

// The dashboard dates an order by its creation, else its opening; the same
// expression is indexed, so a period reads the period's rows only.
const QString kOrderDay = QStringLiteral("COALESCE(created_at, open_at)");
const QString kSalesDay = QStringLiteral("creationDate");

struct DayRange {
    QString sql;
    Params params;
};

DayRange dayRange(const QString& column, const QDateTime& from, const QDateTime& to) {
    const QString format = QStringLiteral("yyyy-MM-dd");
    docs::Conditions c;
    c.addDayFrom(column, from.date().toString(format));
    c.addDayTo(column, to.date().toString(format));
    return {c.where(), c.params()};
}

// The period's rows in key order, as a scan of the table gave them (equal
// best sellers keep the order they were met in): the keys come from the
// index range, and only the rows they name are read.
QString inKeyOrder(const QString& table, const QString& where) {
    return QStringLiteral("SELECT * FROM %1 WHERE id IN (SELECT id FROM %1%2) ORDER BY id")
        .arg(table, where);
}

// An order saved without a creation time is dated by its opening, as the
// range query does; the record needs a time to be read at all.
CashierInvoiceModel readOrder(const Json& row) {
    if (!Parse::member(row, "created_at").is_null()) return CashierInvoiceModel::fromJson(row);
    Json dated = row;
    dated["created_at"] = Parse::member(row, "open_at");
    return CashierInvoiceModel::fromJson(dated);
}

// Each order of the period read on the worker and folded into `Fold` there:
// a month of orders is never held at once.
template <typename Fold>
QCoro::Task<Fold> foldOrders(std::shared_ptr<Database> db, QDateTime from, QDateTime to,
                             Fold fold) {
    const DayRange range = dayRange(kOrderDay, from, to);
    auto job = [range, fold = std::move(fold)](Tx& tx) mutable {
        tx.forEachRow(inKeyOrder(QStringLiteral("cashier_invoices"), range.sql), range.params,
                      [&fold](const Json& row) { fold(readOrder(row)); });
        return std::move(fold);
    };
    co_return co_await db->run(std::move(job));
}

template <typename Fold>
QCoro::Task<Fold> foldSales(std::shared_ptr<Database> db, QDateTime from, QDateTime to, Fold fold) {
    const DayRange range = dayRange(kSalesDay, from, to);
    auto job = [range, fold = std::move(fold)](Tx& tx) mutable {
        tx.forEachRow(inKeyOrder(QStringLiteral("sales_invoices"), range.sql), range.params,
                      [&fold](const Json& row) { fold(SalesInvoiceModel::fromJson(row)); });
        return std::move(fold);
    };
    co_return co_await db->run(std::move(job));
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

namespace {

struct CashierTotals {
    qint64 count = 0;
    double total = 0;
    void operator()(const CashierInvoiceModel& order) {
        const double lines = order.getTotal();
        total += std::max(0.0, std::min(lines, lines - order.discountAmount()));
        ++count;
    }
};

struct SalesTotals {
    qint64 count = 0;
    Num total{0};
    void operator()(const SalesInvoiceModel& invoice) {
        for (const SalesItemDto& line : invoice.items)
            total += line.subtotal() - line.discountAmount() + line.taxAmount();
        ++count;
    }
};

struct PaymentTotals {
    QMap<QString, double> amounts;
    void operator()(const CashierInvoiceModel& order) {
        for (const SelectedPaymentMethod& payment : order.paymentMethods)
            amounts[paymentKind(payment.model.key)] += payment.amount.toDouble();
    }
};

struct OrderLineTally {
    BestSellers tally;
    void operator()(const CashierInvoiceModel& order) {
        for (const CashierCartItem& line : order.items)
            tally.add(line.productId, line.product, Num(line.quantity));
    }
};

struct SalesLineTally {
    BestSellers tally;
    void operator()(const SalesInvoiceModel& invoice) {
        for (const SalesItemDto& line : invoice.items)
            tally.add(salesLineProductId(line), line.product, line.quantity);
    }
};

}  // namespace

QCoro::Task<PeriodMetrics> HomeStatisticsLocalService::getCashierMetrics(QDateTime from,
                                                                         QDateTime to) {
    const CashierTotals totals = co_await foldOrders(db_, from, to, CashierTotals{});
    co_return PeriodMetrics{totals.count, Num(totals.total)};
}

QCoro::Task<PeriodMetrics> HomeStatisticsLocalService::getSalesMetrics(QDateTime from,
                                                                       QDateTime to) {
    const SalesTotals totals = co_await foldSales(db_, from, to, SalesTotals{});
    co_return PeriodMetrics{totals.count, totals.total};
}

QCoro::Task<QList<PaymentMethodStat>> HomeStatisticsLocalService::getPaymentMethodsBreakdown(
    QDateTime from, QDateTime to) {
    const PaymentTotals totals = co_await foldOrders(db_, from, to, PaymentTotals{});
    co_return PaymentMethodStat::split(totals.amounts);
}

QCoro::Task<QList<TopSellingProduct>> HomeStatisticsLocalService::getTopSellingProducts(
    QDateTime from, QDateTime to) {
    OrderLineTally orders = co_await foldOrders(db_, from, to, OrderLineTally{});
    // The sales lines join the same tally after the orders', as before.
    SalesLineTally all{std::move(orders.tally)};
    all = co_await foldSales(db_, from, to, std::move(all));
    co_return all.tally.top(5);
}
