/*
 * Pins the dashboard's computed figures and fixed entries: the payment shares, the change against
 * an earlier period and the built-in notifications. The models are built by static functions from
 * plain values, so no JSON or clock is involved.
 */
#include <gtest/gtest.h>

#include "app/models/dashboard_models.h"

namespace {

TEST(PaymentMethodStat, FourFixedSlices) {
    // With no payments the four slices still appear, in this order and with these colours, and a
    // zero total gives 0 % each.
    auto zero = PaymentMethodStat::split({});
    ASSERT_EQ(zero.size(), 4);
    const char* keys[] = {"cash", "card", "bank_transfer", "e_wallet"};
    const QRgb colours[] = {0xFF10B981, 0xFF3B82F6, 0xFFF97316, 0xFF8B5CF6};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(zero[i].methodKey, keys[i]);
        EXPECT_EQ(zero[i].color.rgba(), colours[i]);
        EXPECT_EQ(zero[i].percent, 0);
    }
    // The unknown "cheque" gets no slice and stays out of the total: 1 of 3 is 33.3 % and 2 of 3
    // is 66.7 %.
    auto split = PaymentMethodStat::split({{"e_wallet", 2}, {"cash", 1}, {"cheque", 100}});
    EXPECT_EQ(split[0].percent, 33.3);
    EXPECT_EQ(split[3].percent, 66.7);
    EXPECT_EQ(split[3].amount, 2);
    EXPECT_EQ(split[1].percent, 0);
    // 1/8 = 12.5 % exactly; 1/16 = 6.25 % rounds half away from zero to 6.3.
    auto ties = PaymentMethodStat::split({{"cash", 1}, {"card", 15}});
    EXPECT_EQ(ties[0].percent, 6.3);
}

TEST(StatCardData, ComparesWithThePreviousPeriod) {
    auto none = StatCardData::compare(Num(0), Num(0));
    EXPECT_EQ(none.value, Num(0));
    EXPECT_EQ(none.change, 0);
    EXPECT_TRUE(none.rising);
    // Growth from zero has no ratio, so it is reported as 100 %.
    auto first = StatCardData::compare(Num(5), Num(0));
    EXPECT_EQ(first.change, 100);
    // The change is a magnitude, with the direction kept in rising: from 200 to 50 is 150 / 200 =
    // 75 %, falling.
    auto fall = StatCardData::compare(Num(50.0), Num(200.0));
    EXPECT_EQ(fall.change, 75);
    EXPECT_FALSE(fall.rising);
}

TEST(NotificationItemModel, TheTwoBuiltInEntries) {
    auto items = NotificationItemModel::builtIn();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].title, "إعداد النظام");
    EXPECT_EQ(items[0].text, "إعداد النظام للعمل ولبدأ رحلتك معنا نحو النجاح");
    EXPECT_EQ(items[0].timeLabel, "منذ دقيقتين");
    EXPECT_FALSE(items[0].read);
    EXPECT_EQ(items[1].title, "ترقية الأمان");
    EXPECT_EQ(items[1].text, "تحسينات جديدة لتعزيز أمان النظام وحماية بياناتك");
    EXPECT_EQ(items[1].timeLabel, "منذ ساعتين");
    EXPECT_TRUE(items[1].read);
}

}  // namespace
