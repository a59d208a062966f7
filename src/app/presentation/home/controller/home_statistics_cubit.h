#pragma once

#include <QCoroTask>
#include <QList>
#include <QString>
#include <memory>
#include <variant>

#include "app/core/utils/cubit.h"
#include "app/models/dashboard_models.h"
#include "helper/statistics_periods.h"

class HomeStatisticsLocalService;

struct HomeStatisticsInitial {};
struct HomeStatisticsLoading {};
struct HomeStatisticsLoaded {
    // The period whose ranges gave these figures.
    StatisticsPeriod period{};
    StatCardData cashierCount{};
    StatCardData cashierAmount{};
    StatCardData salesCount{};
    StatCardData salesAmount{};
    // Cash, card, bank transfer, e-wallet.
    QList<PaymentMethodStat> paymentMethods{};
    QList<TopSellingProduct> topSelling{};
};
struct HomeStatisticsError {
    QString message;
};
using HomeStatisticsState = std::variant<HomeStatisticsInitial, HomeStatisticsLoading,
                                         HomeStatisticsLoaded, HomeStatisticsError>;

// The dashboard's figures for the selected period against the period before,
// read from the documents on this device.
class HomeStatisticsCubit : public StateCubit<HomeStatisticsState> {
    Q_OBJECT
public:
    explicit HomeStatisticsCubit(std::shared_ptr<HomeStatisticsLocalService> service);

    // Never fails: ends in Loaded or Error, or in nothing when a newer load
    // started meanwhile (that one reports instead).
    QCoro::Task<> loadStats();
    QCoro::Task<> changePeriod(StatisticsPeriod period);

    StatisticsPeriod selectedPeriod() const { return period_; }

private:
    std::shared_ptr<HomeStatisticsLocalService> service_;
    StatisticsPeriod period_ = StatisticsPeriod::day;
    quint64 generation_ = 0;
};
