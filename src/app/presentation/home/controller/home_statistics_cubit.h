#pragma once

#include <QCoroTask>
#include <QList>
#include <QString>
#include <memory>
#include <variant>

#include "app/core/utils/cubit.h"
#include "app/models/dashboard_models.h"
#include "app/presentation/common/controller/stored_reload.h"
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

    bool operator==(const HomeStatisticsLoaded&) const = default;
};
struct HomeStatisticsError {
    QString message;
};
using HomeStatisticsState = std::variant<HomeStatisticsInitial, HomeStatisticsLoading,
                                         HomeStatisticsLoaded, HomeStatisticsError>;

// The dashboard's figures for the selected period against the period before,
// read from the documents on this device, and read again after the orders or
// sales invoices change while the dashboard is shown.
class HomeStatisticsCubit : public StateCubit<HomeStatisticsState> {
    Q_OBJECT
public:
    explicit HomeStatisticsCubit(std::shared_ptr<HomeStatisticsLocalService> service);

    // Never fails: ends in Loaded or Error, or in nothing when a newer load
    // started meanwhile (that one reports instead).
    QCoro::Task<> loadStats();
    QCoro::Task<> changePeriod(StatisticsPeriod period);
    // Reads the figures again without a loading state, the old ones staying
    // until the new come; one already running takes the request after it.
    void refresh();
    // A hidden dashboard does not follow the writes (a busy till would make
    // it read a month on every order); shown again, it reads once.
    void setShown(bool shown);

    StatisticsPeriod selectedPeriod() const { return period_; }

private:
    QCoro::Task<> load(bool quiet);

    std::shared_ptr<HomeStatisticsLocalService> service_;
    StatisticsPeriod period_ = StatisticsPeriod::day;
    LoadGenerations loads_;
    bool shown_ = true;
    StoredReload* stored_;
};
