#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <memory>

#include "app/models/dashboard_models.h"

class Database;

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

private:
    std::shared_ptr<Database> db_;
};
