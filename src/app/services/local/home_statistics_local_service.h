#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <memory>

#include "app/models/dashboard_models.h"

class Database;
class Tx;

struct CashierFiguresAndBestSellers {
    PeriodMetrics cashier;
    QList<TopSellingProduct> topSelling;
    QList<PaymentMethodStat> paymentMethods;
};

// The home dashboard's figures, computed from the documents on the device for
// a range of whole days (both ends included), over every branch and session.
class HomeStatisticsLocalService {
public:
    explicit HomeStatisticsLocalService(std::shared_ptr<Database> database);

    // Cashier orders, each counted at its total after discount.
    QCoro::Task<PeriodMetrics> getCashierMetrics(QDateTime from, QDateTime to);
    // Sales invoices, each line after its discount with its tax.
    QCoro::Task<PeriodMetrics> getSalesMetrics(QDateTime from, QDateTime to);
    // Cash, card, bank transfer and e-wallet, in that order, as the payments
    // settled each order: cash counts up to what the other methods left of
    // the amount charged (the change went back).
    QCoro::Task<QList<PaymentMethodStat>> getPaymentMethodsBreakdown(QDateTime from, QDateTime to);
    // At most five, best first; equal quantities keep the order in which the
    // products were first met (cashier orders, then sales invoices).
    QCoro::Task<QList<TopSellingProduct>> getTopSellingProducts(QDateTime from, QDateTime to);
    // The cashier metrics, the payments and the best sellers for one range
    // from a single read of its orders' lines, which are most of what they
    // cost.
    QCoro::Task<CashierFiguresAndBestSellers> getCashierMetricsAndTopSelling(QDateTime from,
                                                                             QDateTime to);

    // What the dashboard keeps beside each order, for the orders that lack
    // it, worked out in batches by the same reading the dashboard falls back
    // to; an order whose lines (or, for the figures, discount and payments)
    // do not read keeps none. The figures are what it charged and applied
    // of each payment kind, the tallies what each of its lines sold.
    // fillOrderData (both) is what the program hands the database for its
    // version steps (AppDatabase::setOrderDataFill); bulk writers of raw
    // order rows call it too.
    static void fillOrderFigures(Tx& tx);
    static void fillOrderTallies(Tx& tx);
    static void fillOrderData(Tx& tx);

private:
    std::shared_ptr<Database> db_;
};
