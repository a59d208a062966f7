/*
 * Checks the texts that enum wrappers give for their values, in English and in Arabic. Labels
 * shown to the user have to change as soon as the locale does, while the text forms used for
 * storage have to stay the same. The locale is shared by the tests, so the fixture puts it back
 * afterwards.
 */
#include <gtest/gtest.h>

#include "app/core/enums/enums.h"
#include "app/core/i18n/locale_settings.h"
#include "support/test_helpers.h"

namespace {

class EnumLabels : public ::testing::Test {
protected:
    // Runs after a failed test too, so a test that stops while in Arabic does not pass that
    // language on.
    void TearDown() override { test::await(LocaleSettings::setLocale(AppLocale::en)); }
};

TEST_F(EnumLabels, FollowTheCurrentLanguage) {
    EXPECT_EQ(ActionTable(ActionTable::delete_).label(), QStringLiteral("Delete"));
    EXPECT_EQ(ActionTable(ActionTable::printBarcodeLabels).label(), QStringLiteral("Print product barcode labels"));
    EXPECT_EQ(CounterNumberType(CounterNumberType::odd).toString(), QStringLiteral("Odd"));
    EXPECT_EQ(PriceMode(PriceMode::fixed).toString(), QStringLiteral("Fixed Prices"));
    EXPECT_EQ(SellingMethod(SellingMethod::wholesale).toString(), QStringLiteral("Wholesale price"));
    EXPECT_EQ(InvoiceType(InvoiceType::company).title(), QStringLiteral("Company Tax Invoice"));
    EXPECT_EQ(OrderStatusEnum(OrderStatusEnum::newOrder).label(), QStringLiteral("New"));
    EXPECT_EQ(TableOrderStatus(TableOrderStatus::open).label(), QStringLiteral("Occupied"));

    test::await(LocaleSettings::setLocale(AppLocale::ar));
    EXPECT_EQ(ActionTable(ActionTable::delete_).label(), QStringLiteral("حذف"));
    // t is read after the switch, so it supplies the Arabic text to compare with. The check that
    // t.odd differs from Odd makes sure these lines do not merely compare English with English.
    EXPECT_EQ(CounterNumberType(CounterNumberType::odd).toString(), t.odd);
    EXPECT_EQ(PriceMode(PriceMode::fixed).toString(), t.fixedPrice);
    EXPECT_EQ(SellingMethod(SellingMethod::wholesale).toString(), t.wholesalePrice);
    EXPECT_EQ(InvoiceType(InvoiceType::individual).title(), QStringLiteral("فاتورة ضريبية مبسطة للأفراد"));
    EXPECT_EQ(OrderStatusEnum(OrderStatusEnum::changed).label(), t.changes);
    EXPECT_EQ(TableOrderStatus(TableOrderStatus::paid).label(), t.tableStatusPaid);
    EXPECT_NE(t.odd, QStringLiteral("Odd"));

    // Stored text forms never follow the language.
    EXPECT_EQ(ClientTypeEnum(ClientTypeEnum::company).toString(), QStringLiteral("company"));
    // Arabic is still set here. InvoiceType has both forms: title() was translated above, while
    // toString() keeps its fixed text.
    EXPECT_EQ(InvoiceType(InvoiceType::company).toString(), QStringLiteral("company"));
    EXPECT_EQ(DiscountType(DiscountType::amount).toString(), QStringLiteral("amount"));
    EXPECT_EQ(MyConnectionType(MyConnectionType::usb).toString(), QStringLiteral("usb"));
    EXPECT_EQ(PrintSize(PrintSize::mm80).toString(), QStringLiteral("80mm"));
}

// Every value has a label in both languages (a missing case would give an empty text).
TEST_F(EnumLabels, EveryValueHasALabel) {
    for (AppLocale locale : {AppLocale::en, AppLocale::ar}) {
        test::await(LocaleSettings::setLocale(locale));
        // EXPECT lets the loop go on after a failure, so one run reports every value without a
        // label, by its index.
        for (auto v : ActionTable::values()) EXPECT_FALSE(v.label().isEmpty()) << v.index();
        for (auto v : OrderStatusEnum::values()) EXPECT_FALSE(v.label().isEmpty()) << v.index();
        for (auto v : TableOrderStatus::values()) EXPECT_FALSE(v.label().isEmpty()) << v.index();
        for (auto v : CounterNumberType::values()) EXPECT_FALSE(v.toString().isEmpty()) << v.index();
    }
}

}  // namespace
