#pragma once

#include <QColor>
#include <QList>
#include <QMap>
#include <QString>

#include "helper/num.h"

// The figures of one kind of invoice in one date range.
struct PeriodMetrics {
    qint64 count = 0;
    Num total{};
};

// One dashboard card: the current figure and its change against the previous
// period of the same length.
struct StatCardData {
    Num value{};
    // Percent, never negative, two decimals.
    double change = 0;
    // The figure did not fall.
    bool rising = true;

    static StatCardData compare(const Num& current, const Num& previous);
    bool operator==(const StatCardData&) const = default;
};

// One slice of the payment split.
struct PaymentMethodStat {
    QString methodKey{};
    double amount = 0;
    // One decimal; 0 when nothing was paid.
    double percent = 0;
    QColor color{};

    // Always the four slices "cash", "card", "bank_transfer", "e_wallet" in
    // this order; other keys of the map are ignored.
    static QList<PaymentMethodStat> split(const QMap<QString, double>& amounts);
    bool operator==(const PaymentMethodStat&) const = default;
};

// One row of the best-sellers list. The name is fixed in the language of the
// moment the list was made.
struct TopSellingProduct {
    QString name{};
    Num soldCount{};
    // From 1.
    qint64 rank = 0;

    bool operator==(const TopSellingProduct&) const = default;
};

// One entry of the notifications dialog.
struct NotificationItemModel {
    QString title{};
    QString text{};
    // Ready-made, such as "منذ دقيقتين".
    QString timeLabel{};
    bool read = false;

    // The two entries the dialog shows.
    static QList<NotificationItemModel> builtIn();
};
