/*
 * Computes the figures the dashboard shows: a card's change against an earlier figure, the payment
 * split with its percentages and colours, and a fixed list of notifications. Nothing is kept
 * between calls.
 */
#include "app/models/dashboard_models.h"

#include "helper/statistics_periods.h"
#include "helper/text_forms.h"

StatCardData StatCardData::compare(const Num& current, const Num& previous) {
    const StatisticsChange change = calcStatisticsChange(current.toDouble(), previous.toDouble());
    return {current, change.value, change.up};
}

QList<PaymentMethodStat> PaymentMethodStat::split(const QMap<QString, double>& amounts) {
    struct Slice {
        const char* key;
        QRgb color;
    };
    // The order here is the order of the result. Each colour needs its leading FF, since fromRgba
    // reads the alpha too and would make the slice transparent without it.
    static const Slice slices[] = {{"cash", 0xFF10B981},
                                   {"card", 0xFF3B82F6},
                                   {"bank_transfer", 0xFFF97316},
                                   {"e_wallet", 0xFF8B5CF6}};
    double sum = 0;
    for (const auto& s : slices) sum += amounts.value(QString::fromLatin1(s.key));
    QList<PaymentMethodStat> out;
    for (const auto& s : slices) {
        const double amount = amounts.value(QString::fromLatin1(s.key));
        // A zero sum would divide by zero. Each share is rounded by itself, so the percentages may
        // miss 100: three equal amounts give 33.3 each, 99.9 together.
        const double percent = sum == 0 ? 0 : roundHalfAwayFromZero(amount / sum * 100, 1);
        out.append({QString::fromLatin1(s.key), amount, percent, QColor::fromRgba(s.color)});
    }
    return out;
}

QList<NotificationItemModel> NotificationItemModel::builtIn() {
    return {{QStringLiteral("إعداد النظام"),
             QStringLiteral("إعداد النظام للعمل ولبدأ رحلتك معنا نحو النجاح"),
             QStringLiteral("منذ دقيقتين"), false},
            {QStringLiteral("ترقية الأمان"),
             QStringLiteral("تحسينات جديدة لتعزيز أمان النظام وحماية بياناتك"),
             QStringLiteral("منذ ساعتين"), true}};
}
