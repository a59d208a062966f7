#pragma once

#include <QFrame>
#include <QList>
#include <QPointer>
#include <QToolButton>
#include <QWidget>
#include <functional>
#include <memory>

#include "app/models/dashboard_models.h"
#include "helper/statistics_periods.h"

class HomeStatisticsCubit;
class QLabel;
class QMenu;
class QVBoxLayout;

// The label of a period ("Day", "Week", "Month").
QString statisticsPeriodLabel(StatisticsPeriod period);

// The period selector: the selected period's label and a down arrow; its menu
// calls back with any period chosen, the selected one too.
class FilterStatistics : public QToolButton {
    Q_OBJECT
public:
    FilterStatistics(StatisticsPeriod selected, std::function<void(StatisticsPeriod)> onChosen,
                     QWidget* parent = nullptr);
    QMenu* periodMenu() const { return menu_; }
    // Runs the menu's action of a period, as a click on it does.
    void choose(StatisticsPeriod period);

private:
    QMenu* menu_;
};

// The share of each payment bucket that took any money.
class HomePaymentMethodsCard : public QFrame {
    Q_OBJECT
public:
    explicit HomePaymentMethodsCard(const QList<PaymentMethodStat>& stats, QWidget* parent = nullptr);
    // One per bucket shown, in order: "label|62.5%".
    QStringList rowTexts() const;
};

// The best sellers in rank order.
class HomeTopSellingList : public QFrame {
    Q_OBJECT
public:
    explicit HomeTopSellingList(const QList<TopSellingProduct>& products, QWidget* parent = nullptr);
    // One per product: "1|name|12 sold".
    QStringList rowTexts() const;
};

// Grey sweeping boxes in the shape of the loaded section.
class HomeStatisticsShimmer : public QWidget {
    Q_OBJECT
public:
    explicit HomeStatisticsShimmer(bool desktop, QWidget* parent = nullptr);
};

// The figures of the controller's state: placeholder, error text, or the
// header, the four cards, the payment split and the best sellers.
class HomeStatisticsSection : public QWidget {
    Q_OBJECT
public:
    HomeStatisticsSection(std::shared_ptr<HomeStatisticsCubit> cubit, bool desktop,
                          QWidget* parent = nullptr);
    QWidget* content() const { return content_; }
    FilterStatistics* filter() const { return filter_; }

protected:
    void changeEvent(QEvent* e) override;

private:
    void rebuild();
    QWidget* loaded();
    std::shared_ptr<HomeStatisticsCubit> cubit_;
    bool desktop_;
    QVBoxLayout* layout_;
    QPointer<QWidget> content_;
    QPointer<FilterStatistics> filter_;
};
