/*
 * Pins how the enum types turn text into values and values into text, positions, prefixes and
 * colours. The parsers have no error result: text they don't know becomes a default, so these
 * tests fix both the accepted spellings and the value each fallback lands on. The tests share no
 * state and can run in any order.
 */
#include <gtest/gtest.h>

#include "app/core/enums/enums.h"

namespace {

// Letter case is ignored, so "58MM" is mm58. Empty text and a width that isn't offered, such as
// "100mm", both fall back to mm80.
TEST(Enums, PrintSize) {
    EXPECT_EQ(PrintSize::fromString("A4"), PrintSize::a4);
    EXPECT_EQ(PrintSize::fromString(""), PrintSize::mm80);
    EXPECT_EQ(PrintSize::fromString("100mm"), PrintSize::mm80);
    EXPECT_EQ(PrintSize::fromString("58MM"), PrintSize::mm58);
    EXPECT_EQ(PrintSize(PrintSize::mm72).toString(), "72mm");
    EXPECT_EQ(PrintSize::valuesForUi().size(), 4);
}

TEST(Enums, CounterNumberType) {
    EXPECT_EQ(CounterNumberType::fromString("ODD"), CounterNumberType::odd);
    EXPECT_EQ(CounterNumberType::fromString("Even"), CounterNumberType::even);
    EXPECT_EQ(CounterNumberType::fromString("BoTh"), CounterNumberType::both);
    EXPECT_EQ(CounterNumberType::fromString("whatever"), CounterNumberType::both);
}

// Only the exact snake case text matches. Neither upper case nor the enumerator's own spelling is
// accepted, and both end as empty instead of raising an error.
TEST(Enums, TableOrderStatusIsCaseSensitive) {
    EXPECT_EQ(TableOrderStatus::fromValue("sent_to_kitchen"), TableOrderStatus::sentToKitchen);
    EXPECT_EQ(TableOrderStatus::fromValue("SENT_TO_KITCHEN"), TableOrderStatus::empty);
    EXPECT_EQ(TableOrderStatus::fromValue("sentToKitchen"), TableOrderStatus::empty);
    EXPECT_EQ(TableOrderStatus::fromValue(""), TableOrderStatus::empty);
    EXPECT_EQ(TableOrderStatus::fromValue("paid"), TableOrderStatus::paid);
}

// "secondary" is the text for waiter, although the names differ. A null string gives main, the one
// role checked here that doesn't look for a main device.
TEST(Enums, LocalDeviceRole) {
    EXPECT_EQ(LocalDeviceRole::fromValue("secondary"), LocalDeviceRole::waiter);
    EXPECT_EQ(LocalDeviceRole::fromValue("kitchen"), LocalDeviceRole::kitchen);
    EXPECT_EQ(LocalDeviceRole::fromValue("Main"), LocalDeviceRole::main);
    EXPECT_EQ(LocalDeviceRole::fromValue(QString()), LocalDeviceRole::main);
    EXPECT_FALSE(LocalDeviceRole(LocalDeviceRole::main).needsMainDiscovery());
    EXPECT_TRUE(LocalDeviceRole(LocalDeviceRole::numbers).needsMainDiscovery());
}

TEST(Enums, ParsersWithDefaults) {
    EXPECT_EQ(InvoiceType::fromString("COMPANY"), InvoiceType::company);
    EXPECT_EQ(InvoiceType::fromString("x"), InvoiceType::individual);
    EXPECT_EQ(PriceMode::fromString("Variable"), PriceMode::variable);
    EXPECT_EQ(PriceMode::fromString(""), PriceMode::fixed);
    EXPECT_EQ(SellingMethod::fromString("WHOLESALE"), SellingMethod::wholesale);
    EXPECT_EQ(SellingMethod::fromString("retail"), SellingMethod::retail);
}

TEST(Enums, FixedTextFormsAndIndexes) {
    EXPECT_EQ(ClientTypeEnum(ClientTypeEnum::company).toString(), "company");
    EXPECT_EQ(DiscountType(DiscountType::amount).toString(), "amount");
    EXPECT_EQ(MyConnectionType(MyConnectionType::bluetooth).toString(), "bluetooth");
    EXPECT_EQ(ActionTable(ActionTable::edit).index(), 8);
    EXPECT_EQ(ActionTable::values().size(), 9);
    EXPECT_EQ(TableOrderStatus::values().size(), 6);
}

TEST(Enums, DocumentCodePrefixes) {
    QStringList prefixes;
    // The joined text also pins the order of values(), so moving an entry fails here as surely as
    // changing its prefix.
    for (auto p : DocumentCodePrefix::values()) prefixes << p.prefix();
    EXPECT_EQ(prefixes.join(','), "CI,CR,CS,SI,SR,PI,PR,QT,IS,ST,EXP");
}

TEST(Enums, OrderStatusColours) {
    EXPECT_EQ(OrderStatusEnum(OrderStatusEnum::ended).color(),
              OrderStatusEnum(OrderStatusEnum::ready).color());
    // rgba() packs alpha, red, green and blue, so the leading FF means fully opaque.
    EXPECT_EQ(OrderStatusEnum(OrderStatusEnum::inPreparation).color().rgba(), 0xFFF88F2Du);
    EXPECT_EQ(OrderStatusEnum(OrderStatusEnum::newOrder).color().rgba(), 0xFFE92727u);
}

}  // namespace
