#include "app/presentation/home/controller/home_statistics_cubit.h"

#include <QPointer>

#include "app/presentation/common/controller/stored_reload.h"
#include "app/services/local/home_statistics_local_service.h"
#include "helper/async.h"
#include "helper/clock.h"
#include "helper/logging.h"

namespace {
// A period's figures read a month of documents: a till saving order after
// order re-reads them at most this often.
constexpr int kFollowMs = 500;
}  // namespace

HomeStatisticsCubit::HomeStatisticsCubit(std::shared_ptr<HomeStatisticsLocalService> service)
    : service_(std::move(service)),
      stored_(new StoredReload(this, {QStringLiteral("cashier_invoices"), QStringLiteral("sales_invoices")},
                               [this] { return load(true); }, kFollowMs)) {}

QCoro::Task<> HomeStatisticsCubit::loadStats() { return load(false); }

void HomeStatisticsCubit::refresh() {
    if (!is<HomeStatisticsLoaded>() && !is<HomeStatisticsError>()) return;
    stored_->request();
}

void HomeStatisticsCubit::setShown(bool shown) {
    if (shown == shown_) return;
    shown_ = shown;
    // Asked while still paused, so that resuming reads once.
    if (shown) refresh();
    stored_->setPaused(!shown);
}

QCoro::Task<> HomeStatisticsCubit::load(bool quiet) {
    QPointer<HomeStatisticsCubit> self(this);
    stored_->start();
    const quint64 generation = loads_.begin(quiet);
    if (!quiet) emitState(HomeStatisticsLoading{});
    const StatisticsPeriod period = period_;
    auto service = service_;
    HomeStatisticsState result;
    try {
        const QDateTime now = Clock::now();
        const StatisticsRange current = rangeFor(period, now);
        const StatisticsRange previous = previousRangeFor(period, now);
        // All four are queued on the database worker before the first await.
        // The period's orders are read once for its cashier figures, its
        // payments and its best sellers.
        auto cashierNow = service->getCashierMetricsAndTopSelling(current.start, current.end);
        auto cashierBefore = service->getCashierMetrics(previous.start, previous.end);
        auto salesNow = service->getSalesMetrics(current.start, current.end);
        auto salesBefore = service->getSalesMetrics(previous.start, previous.end);
        const CashierFiguresAndBestSellers figuresNow = co_await std::move(cashierNow);
        const PeriodMetrics& cn = figuresNow.cashier;
        const PeriodMetrics cb = co_await std::move(cashierBefore);
        const PeriodMetrics sn = co_await std::move(salesNow);
        const PeriodMetrics sb = co_await std::move(salesBefore);
        HomeStatisticsLoaded loaded;
        loaded.period = period;
        loaded.cashierCount = StatCardData::compare(Num(cn.count), Num(cb.count));
        loaded.cashierAmount = StatCardData::compare(cn.total, cb.total);
        loaded.salesCount = StatCardData::compare(Num(sn.count), Num(sb.count));
        loaded.salesAmount = StatCardData::compare(sn.total, sb.total);
        loaded.paymentMethods = figuresNow.paymentMethods;
        loaded.topSelling = figuresNow.topSelling;
        result = std::move(loaded);
    } catch (...) {
        const QString text = exceptionText(std::current_exception());
        qCWarning(logFor(QStringLiteral("HomeStatisticsCubit"))).noquote() << text;
        result = HomeStatisticsError{text};
    }
    if (!self || isClosed() || !loads_.current(generation)) co_return;
    if (quiet && is<HomeStatisticsLoaded>()) {
        // Figures shown stay rather than give way to a failed re-read.
        const auto* fresh = std::get_if<HomeStatisticsLoaded>(&result);
        if (!fresh || *fresh == std::get<HomeStatisticsLoaded>(state())) co_return;
    }
    emitState(std::move(result));
}

QCoro::Task<> HomeStatisticsCubit::changePeriod(StatisticsPeriod period) {
    period_ = period;
    co_await loadStats();
}
