/*
 * Drives the checkout screen through its own widgets and checks what it shows, what stays on the
 * cart and what reaches the cashier_invoices table. A test builds a cart with cartOf, opens it
 * with openCheckout, acts through choose, type and click, then reads the outcome from the screen,
 * the database and the fixture's record of toasts and callbacks. A successful save and a page
 * change finish later, so tests poll for them with waitUntil before reading what they left behind.
 * One parameterized suite repeats its tests per layout, another crosses window size with language
 * for a very long customer name.
 */
#include <QListWidget>
#include <QToolButton>

#include "app/core/widgets/dialog_host.h"
#include "app/core/widgets/drop_lists/multi_select_drop_list.h"
#include "app/presentation/customers/widgets/add_customer_dialog.h"

#include "app/core/widgets/small_elements.h"
#include "helper/text_forms.h"
#include "screen_fixture.h"

namespace checkouttest {
namespace {

// These two sizes sit on either side of the screen's layout switch; the first test below proves it
// by comparing isMobileLayout() with the size it was opened in.
const QSize kDesktop{1920, 1080};
const QSize kMobile{400, 800};

class CheckoutScreenTest : public checkouttest::ScreenTest {};

class CheckoutScreenLayouts : public CheckoutScreenTest,
                              public ::testing::WithParamInterface<QSize> {
protected:
    // Compares the whole size, not the width: a further narrow size added to the Layouts suite
    // would count as desktop here until this check knows it too.
    bool mobile() const { return GetParam() == kMobile; }
};

TEST_P(CheckoutScreenLayouts, SavingClosesTheCheckoutThenTellsTheCashier) {
    auto cart = cartOf({60, 40});
    openCheckout(cart, GetParam());
    EXPECT_EQ(screen()->isMobileLayout(), mobile());
    ASSERT_EQ(screen()->amountFields().size(), 1);
    EXPECT_EQ(screen()->amountFields().front()->text(), "100");
    click(screen()->saveButton());
    // The save runs on after the click returns. The page count, the order count and the toast
    // below are read only once the callback has been recorded, otherwise they could still show the
    // state before the save.
    ASSERT_TRUE(test::waitUntil([&] { return !createdCalls.isEmpty(); }));
    // Called once the pages are gone: the cart screen goes too on mobile.
    EXPECT_EQ(createdCalls, QList<qsizetype>{mobile() ? 1 : 2});
    EXPECT_EQ(pageNames(), mobile() ? QStringList{"StandInCashier"}
                                    : (QStringList{"StandInCashier", "StandInShoppingCart"}));
    // One click must leave one row, in both layouts.
    EXPECT_EQ(orderCount(), 1);
    EXPECT_TRUE(toastTexts().contains(t.orderSavedSuccessfully));
}

TEST_P(CheckoutScreenLayouts, LeavingWithoutSavingKeepsTheChoicesOnTheCart) {
    auto cart = cartOf({200});
    openCheckout(cart, GetParam());
    choose(screen()->employeePicker(), QStringLiteral("Sa"), QStringLiteral("Sara"));
    // Index 1 is the percentage type, as the check on cart->discountType further down confirms. 10
    // % of 200 is 20, which leaves 180 to pay; the amount follows on Apply.
    screen()->discountTypeList()->pick(1);
    type(screen()->discountField(), QStringLiteral("10"));
    click(screen()->applyButton());
    EXPECT_EQ(screen()->amountFields().front()->text(), "180");
    EXPECT_EQ(screen()->summary()->amountOf(t.discount), "20");

    if (mobile())
        click(screen()->backArrow());
    else
        click(screen()->closeButton());
    // screen() turns null once the checkout page is gone, so this waits for the leaving itself and
    // not merely for the click.
    ASSERT_TRUE(test::waitUntil([&] { return screen() == nullptr; }));
    EXPECT_EQ(orderCount(), 0);
    EXPECT_TRUE(createdCalls.isEmpty());
    // An assertion that stops the test, because the next line dereferences the optional.
    ASSERT_TRUE(cart->employee.has_value());
    EXPECT_EQ(cart->employee->name, "Sara");
    EXPECT_EQ(cart->discountType, DiscountType::percentage);
    EXPECT_EQ(cart->discountValue, Num(10));

    // The discount field starts empty again.
    pushRoute(CheckoutRoute(cart, RouteCallback{}));
    // The null check comes first because screen() may still be empty while the new page is being
    // built.
    ASSERT_TRUE(test::waitUntil([&] { return screen() && !screen()->amountFields().isEmpty(); }));
    EXPECT_EQ(screen()->discountField()->text(), "");
    // The amount comes from the discount kept on the cart and not from the text field: the field
    // is blank, yet 200 less 10 % still gives 180.
    EXPECT_EQ(screen()->amountFields().front()->text(), "180");
}

TEST_P(CheckoutScreenLayouts, AddCustomerStaysOnMobileAndGoesOnDesktopOnceOneIsChosen) {
    // Omar has a NULL phone, which covers the entry without the separator and number; Huda covers
    // the entry with both.
    sql(QStringLiteral("INSERT INTO clients (id, name, phone) VALUES (5, 'Huda', '0551112222'),"
                       " (6, 'Omar', NULL)"));
    openCheckout(cartOf({100}), GetParam());
    EXPECT_TRUE(screen()->addCustomerLink()->isVisible());
    // The desktop entry reads name and phone, the name alone without one.
    const QString huda = mobile() ? QStringLiteral("Huda") : QStringLiteral("Huda - 0551112222");
    choose(screen()->customerPicker(), QStringLiteral("Huda"), huda);
    // The same choice has opposite effects: the link stays visible on mobile and is hidden on
    // desktop once a customer is chosen.
    EXPECT_EQ(screen()->addCustomerLink()->isVisible(), mobile());
    choose(screen()->customerPicker(), QStringLiteral("Omar"), QStringLiteral("Omar"));
    EXPECT_EQ(cubit().cart().client->name, "Omar");
}

// The customers are keyed by phone: a phone another customer has keeps the
// dialog open with its field named and stores nothing; another phone saves.
TEST_F(CheckoutScreenTest, AddCustomerWithATakenPhoneNamesTheFieldAndStaysOpen) {
    sql(QStringLiteral("INSERT INTO clients (id, name, phone) VALUES (5, 'Huda', '0551112222')"));
    openCheckout(cartOf({100}));
    // The navigator needs a dialog host before the link is clicked, as the dialog is looked for in
    // this host's top panel. The host is built with nav as its parent.
    auto* dialogs = new DialogHost(nav.get());
    nav->setDialogHost(dialogs);
    click(screen()->addCustomerLink());
    ASSERT_TRUE(test::waitUntil([&] { return dialogs->hasDialog(); }));
    auto* add = dialogs->topPanel()->findChild<AddCustomerDialog*>();
    ASSERT_TRUE(add);
    QTest::keyClicks(add->nameField()->lineEdit(), QStringLiteral("Sami"));
    QTest::keyClicks(add->phoneField()->lineEdit(), QStringLiteral("0551112222"));
    QTest::keyClicks(add->addressField()->lineEdit(), QStringLiteral("Riyadh"));
    click(add->saveButton());
    // The answer about the phone arrives after the click, so the field's error is polled. The text
    // is compared in English.
    ASSERT_TRUE(test::waitUntil([&] {
        return add->phoneField()->errorText() ==
               std::optional<QString>(QStringLiteral("This phone number belongs to another customer"));
    }));
    // Gives a dialog that would close late, or a row stored late, the time to do so; without it
    // the three checks below could pass too early.
    settle();
    EXPECT_TRUE(dialogs->hasDialog());
    EXPECT_EQ(count(QStringLiteral("clients")), 1);
    EXPECT_FALSE(toastTexts().contains(t.customerAddedSuccessfully));

    // The judgement was about the phone that was there: a change takes it away.
    QTest::keyClick(add->phoneField()->lineEdit(), Qt::Key_Backspace);
    settle();
    EXPECT_EQ(add->phoneField()->errorText(), std::nullopt);
    // The error value being empty does not prove that the text left the screen, so the labels
    // inside the field are searched for a visible one that still shows it.
    for (QLabel* label : add->phoneField()->findChildren<QLabel*>())
        EXPECT_FALSE(label->isVisible() && label->text() == t.phoneOfAnotherCustomer);

    add->phoneField()->lineEdit()->clear();
    QTest::keyClicks(add->phoneField()->lineEdit(), QStringLiteral("0559990000"));
    click(add->saveButton());
    // The row count goes from 1 to 2 before the dialog closes, so the two are awaited in turn, and
    // the success toast is read last.
    ASSERT_TRUE(test::waitUntil([&] { return count(QStringLiteral("clients")) == 2; }));
    ASSERT_TRUE(test::waitUntil([&] { return !dialogs->hasDialog(); }));
    EXPECT_TRUE(toastTexts().contains(t.customerAddedSuccessfully));
}

class CheckoutLongCustomer
    : public CheckoutScreenTest,
      public ::testing::WithParamInterface<std::tuple<QSize, AppLocale>> {};

// A customer named with 300 characters: the entry is cut in its middle so
// the phone after the name stays in the box, the whole text in its tooltip.
TEST_P(CheckoutLongCustomer, TheDropListEntryKeepsThePhoneInSight) {
    // The size decides whether the phone belongs to the entry, and the locale is set before the
    // screen is opened so that it is built in that language.
    const auto [size, locale] = GetParam();
    const bool phone = size != kMobile;
    test::await(LocaleSettings::setLocale(locale));
    // "Long Customer " has 14 characters, and 14 + 286 makes the 300 that the next line holds
    // fast.
    const QString name = QStringLiteral("Long Customer ") + QString(286, QLatin1Char('n'));
    ASSERT_EQ(name.size(), 300);
    sql(QStringLiteral("INSERT INTO clients (id, name, phone) VALUES (5, ?, '0551112222')"), {name});
    openCheckout(cartOf({100}), size);
    MultiSelectDropListCore* picker = screen()->customerPicker();
    picker->lineEdit()->setFocus();
    QTest::keyClicks(picker->lineEdit(), QStringLiteral("Long"));
    const QString whole = phone ? name + QStringLiteral(" - 0551112222") : name;
    // suggestionLabels() gives the uncut text, while the list item's own text is the shortened
    // one. That is why this waits for the whole label and the checks below read entry->text().
    ASSERT_TRUE(test::waitUntil([&] { return picker->suggestionLabels() == QStringList{whole}; }))
        << picker->suggestionLabels().join(',').toStdString();
    settle();
    QListWidget* box = picker->suggestionsBox();
    const QListWidgetItem* entry = box->item(0);
    EXPECT_EQ(entry->toolTip(), whole);
    const QString shown = entry->text();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Long Customer n"))) << shown.toStdString();
    // U+2026 is the ellipsis character; finding it between the expected start and end shows that
    // the cut was made in the middle.
    EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
    if (phone) EXPECT_TRUE(shown.endsWith(QStringLiteral("n - 0551112222"))) << shown.toStdString();
    // The text fits the row the box gives it, and the box stays in the window.
    const QRect row = box->visualItemRect(entry);
    // The padding counts twice, once for each side of the text, so a text exactly as wide as the
    // row would already be too long.
    EXPECT_LE(QFontMetrics(box->font()).horizontalAdvance(shown) + 2 * kSuggestionPadding, row.width());
    EXPECT_LE(row.right(), box->viewport()->width());
    QWidget* window = box->window();
    // The box's rectangle is moved into window coordinates first; its own geometry is relative to
    // its parent and could not be compared with the window's rectangle.
    const QRect inWindow(box->mapTo(window, QPoint(0, 0)), box->size());
    EXPECT_TRUE(window->rect().contains(inWindow));
    render(window, QStringLiteral("checkout_long_customer_%1x%2").arg(size.width()).arg(size.height()));
}

// Combine crosses two sizes with two languages, which gives four runs. The desktop size here is
// 1366 x 768, narrower than the one the layout tests use.
INSTANTIATE_TEST_SUITE_P(
    Sizes, CheckoutLongCustomer,
    ::testing::Combine(::testing::Values(QSize(1366, 768), kMobile),
                       ::testing::Values(AppLocale::en, AppLocale::ar)),
    [](const auto& info) {
        // GoogleTest needs a distinct name per parameter, made of letters, digits and underscores.
        // The first part is wrapped in std::string because two C strings cannot be joined with a
        // plus.
        return std::string(std::get<0>(info.param) == kMobile ? "mobile" : "desktop1366") +
               (std::get<1>(info.param) == AppLocale::ar ? "_ar" : "_en");
    });

INSTANTIATE_TEST_SUITE_P(Layouts, CheckoutScreenLayouts, ::testing::Values(kDesktop, kMobile),
                         [](const auto& info) {
                             return std::string(info.param == kMobile ? "mobile" : "desktop");
                         });

// With two methods the field not typed in takes the rest of the total: 30 in the first leaves 100
// - 30 = 70 in the second, and 12.5 in the second then leaves 87.50 in the first.
TEST_F(CheckoutScreenTest, TwoMethodsSplitTheTotalAsTheCashierTypes) {
    openCheckout(cartOf({100}));
    choose(screen()->paymentPicker(), QStringLiteral("c"), QStringLiteral("card"));
    ASSERT_EQ(screen()->amountFields().size(), 2);
    EXPECT_EQ(screen()->amountFields()[1]->text(), "0");
    type(screen()->amountFields()[0], QStringLiteral("30"));
    EXPECT_EQ(screen()->amountFields()[1]->text(), "70");
    type(screen()->amountFields()[1], QStringLiteral("12.5"));
    EXPECT_EQ(screen()->amountFields()[0]->text(), "87.50");
    // The two amounts still add up to 100, so nothing is paid over the total.
    EXPECT_FALSE(screen()->overPaymentNotice()->isVisible());

    // A third method is refused by the picker.
    choose(screen()->paymentPicker(), QStringLiteral("v"), QStringLiteral("voucher"));
    EXPECT_TRUE(toastTexts().contains(QStringLiteral("Maximum selection reached 2")));
    EXPECT_EQ(cubit().selectedPaymentMethods().size(), 2);

    click(screen()->saveButton());
    ASSERT_TRUE(test::waitUntil([&] { return !createdCalls.isEmpty(); }));
    const Json payments = parseJson(
        rows(QStringLiteral("SELECT payment_methods FROM cashier_invoices")).front()["payment_methods"]
            .get<QString>());
    EXPECT_EQ(payments[0]["amount"], 87.5);
    EXPECT_EQ(payments[1]["amount"], 12.5);
}

TEST_F(CheckoutScreenTest, WithoutAMethodTheDesktopAsksForOneAndShowsNoAmount) {
    openCheckout(cartOf({100}));
    EXPECT_FALSE(screen()->noMethodNotice()->isVisible());
    // Cash is the chip at index 0 when the checkout opens; closing it leaves no method and so no
    // amount field.
    click(screen()->paymentPicker()->chipCloseButton(0));
    ASSERT_TRUE(test::waitUntil([&] { return screen()->amountFields().isEmpty(); }));
    EXPECT_TRUE(screen()->noMethodNotice()->isVisible());
    type(screen()->discountField(), QString());
    click(screen()->saveButton());
    // The whole list is compared, so a second toast beside this one would fail the test as well.
    EXPECT_EQ(toastTexts(), QStringList{t.pleaseSelectPaymentMethod});
    EXPECT_EQ(orderCount(), 0);
}

TEST_F(CheckoutScreenTest, OverPaymentNoticeFollowsTheAmount) {
    openCheckout(cartOf({100}));
    type(screen()->amountFields()[0], QStringLiteral("150"));
    EXPECT_TRUE(screen()->overPaymentNotice()->isVisible());
    type(screen()->amountFields()[0], QStringLiteral("100"));
    EXPECT_FALSE(screen()->overPaymentNotice()->isVisible());
}

TEST_F(CheckoutScreenTest, SummaryShowsTobaccoAndDiscountRowsOnlyAboveZero) {
    auto cart = cartOf({100, 50});
    // The row counts pieces and not lines: 2 of the first item and 1 of the second show as 3.
    cart->items[0].quantity = 2;
    openCheckout(cart);
    EXPECT_EQ(screen()->summary()->rowLabels(),
              (QStringList{t.numberOfProducts, t.totalBeforeTax, t.tax}));
    EXPECT_EQ(screen()->summary()->amountOf(t.numberOfProducts), "3");
    type(screen()->discountField(), QStringLiteral("25"));
    click(screen()->applyButton());
    EXPECT_EQ(screen()->summary()->rowLabels(),
              (QStringList{t.numberOfProducts, t.totalBeforeTax, t.tax, t.discount}));

    auto tobacco = cartOf({100});
    tobacco->items[0].variable.isTobaccoTaxable = true;
    tobacco->items[0].variable.tobaccoTax = Num(100);
    // Guards the premise: with a tobacco tax of zero the row would rightly be absent, and the
    // check on the labels would say nothing.
    ASSERT_GT(tobacco->getTobaccoTax(), 0);
    // The first screen has to go before the second cart is opened, so that screen() can only find
    // the new one; settle() lets the removal finish.
    nav.reset();
    settle();
    openCheckout(tobacco);
    EXPECT_EQ(screen()->summary()->rowLabels(),
              (QStringList{t.numberOfProducts, t.totalBeforeTax, t.tobaccoTax, t.tax}));
    EXPECT_EQ(screen()->summary()->amountOf(t.tobaccoTax), toPrice(tobacco->getTobaccoTax()));
}

// Coffee 11.50 and a croissant 14.95: the summary shows the without-tax
// amount and the VAT the amount to pay holds, beside the discount.
TEST_F(CheckoutScreenTest, SummaryShowsTheTaxOfTheDiscountedTotal) {
    auto cart = cartOf({10, 13});
    for (CashierCartItem& item : cart->items) {
        item.variable.isTaxable = true;
        item.variable.tax = Num(15);
    }
    openCheckout(cart);
    // Joins the four figures into one string so that a failure shows them together. A row that is
    // not there leaves its place blank, as the discount does between the slashes of the first
    // check.
    const auto figures = [&] {
        auto* total = screen()->summary()->findChild<PriceWithMoneyLogo*>();
        return QStringList{screen()->summary()->amountOf(t.totalBeforeTax),
                           screen()->summary()->amountOf(t.tax),
                           screen()->summary()->amountOf(t.discount),
                           total ? total->amountLabel()->text() : QString()}
            .join(QStringLiteral(" / "));
    };
    EXPECT_EQ(figures(), "23 / 3.45 /  / 26.45");

    screen()->discountTypeList()->pick(1);
    type(screen()->discountField(), QStringLiteral("10"));
    click(screen()->applyButton());
    // The total is 26.45; 10 % of it is 2.645, shown as 2.65, which leaves 23.80. Taking the 15 %
    // out again gives 23.80 / 1.15 = 20.70, and 3.10 of tax.
    EXPECT_EQ(figures(), "20.70 / 3.10 / 2.65 / 23.80");
    EXPECT_EQ(screen()->amountFields().front()->text(), "23.80");

    screen()->discountTypeList()->pick(0);
    type(screen()->discountField(), QStringLiteral("5"));
    click(screen()->applyButton());
    // 26.45 - 5 = 21.45, and 21.45 / 1.15 = 18.65, which leaves 2.80 of tax.
    EXPECT_EQ(figures(), "18.65 / 2.80 / 5 / 21.45");
    // The cart keeps the sums of its lines for the stored order.
    EXPECT_DOUBLE_EQ(cart->getTax(), 3.45);
}

// The cash typed past the keypad's 15 digits stops there, with the keypad's
// warning; an amount over the rule set behind the field's back is not saved.
TEST_F(CheckoutScreenTest, CashPastFifteenDigitsIsRefusedAndNeverSaved) {
    const QString tooLong = QStringLiteral("A number can have at most 15 digits");
    openCheckout(cartOf({100}));
    type(screen()->amountFields()[0], QStringLiteral("99999999999999999999"));
    EXPECT_EQ(screen()->amountFields()[0]->text(), "999999999999999");
    // Twenty nines were typed and fifteen fit, so each of the five refused keys brings its own
    // toast.
    EXPECT_EQ(toastTexts(), QStringList(5, tooLong));
    type(screen()->discountField(), QStringLiteral("1234567890123456"));
    EXPECT_EQ(screen()->discountField()->text(), "123456789012345");

    const qint64 cash = cubit().selectedPaymentMethods().front().id;
    // Setting the text on the controller goes round the check made on each key, so the oversized
    // amount really stands in the field and the save has to refuse it.
    cubit().amountController(cash)->setText(QStringLiteral("99999999999999999999"));
    settle();
    EXPECT_EQ(screen()->amountFields()[0]->text(), "99999999999999999999");
    // Cleared so that the comparison after the click sees the save's own toast and not those from
    // the typing above.
    toasts.toasts.clear();
    click(screen()->saveButton());
    EXPECT_EQ(toastTexts(), QStringList{tooLong});
    EXPECT_EQ(orderCount(), 0);

    // Fifteen digits typed, but 15 digits in cents is the most a payment
    // (and the change it leaves) may hold.
    type(screen()->amountFields()[0], QStringLiteral("999999999999999"));
    toasts.toasts.clear();
    click(screen()->saveButton());
    EXPECT_EQ(toastTexts(), QStringList{tooLong});
    EXPECT_EQ(orderCount(), 0);

    // Thirteen digits before the point and two after make fifteen digits in cents, the largest
    // amount that is accepted.
    type(screen()->amountFields()[0], QStringLiteral("9999999999999.99"));
    click(screen()->saveButton());
    ASSERT_TRUE(test::waitUntil([&] { return !createdCalls.isEmpty(); }));
    const Json payments =
        parseJson(rows(QStringLiteral("SELECT payment_methods FROM cashier_invoices"))
                      .front()["payment_methods"]
                      .get<QString>());
    EXPECT_EQ(payments[0]["amount"], 9999999999999.99);
}

TEST_F(CheckoutScreenTest, SplitInvoiceIsNotThereYet) {
    openCheckout(cartOf({100}));
    click(screen()->splitInvoiceButton());
    EXPECT_EQ(toastTexts(), QStringList{t.underDevelopment});
}

TEST_F(CheckoutScreenTest, OrderAndShareStoresOneOrderAndSharesItsPdf) {
    openCheckout(cartOf({100}));
    click(screen()->shareButton());
    ASSERT_TRUE(test::waitUntil([&] { return !share->files.isEmpty(); }));
    ASSERT_TRUE(test::waitUntil([&] { return !createdCalls.isEmpty(); }));
    const qint64 id = rows(QStringLiteral("SELECT id FROM cashier_invoices")).front()["id"].get<qint64>();
    // The file name carries the id of the stored row, which ties the shared PDF to the one order
    // this click created.
    EXPECT_EQ(share->files, QStringList{QStringLiteral("invoice_CI-7-%1.pdf").arg(id)});
    EXPECT_GT(share->sizes.front(), 0);
    EXPECT_EQ(orderCount(), 1);
}

TEST_F(CheckoutScreenTest, EveryLayoutRendersInBothLanguages) {
    sql(QStringLiteral("INSERT INTO clients (id, name, phone) VALUES (5, 'Huda', '0551112222')"));
    for (AppLocale locale : {AppLocale::ar, AppLocale::en}) {
        test::await(LocaleSettings::setLocale(locale));
        // Each pass builds a fresh cart and screen, since the employee, customer and discount
        // chosen in one pass would otherwise stay on the cart for the next.
        for (QSize size : {kDesktop, kMobile}) {
            auto cart = cartOf({100, 15.5});
            openCheckout(cart, size);
            render(nav.get(), QStringLiteral("checkout_start"));
            choose(screen()->paymentPicker(), QStringLiteral("c"),
                   locale == AppLocale::ar ? QStringLiteral("card") : QStringLiteral("card"));
            type(screen()->amountFields()[0], QStringLiteral("60"));
            choose(screen()->customerPicker(), QStringLiteral("Huda"),
                   size == kMobile ? QStringLiteral("Huda") : QStringLiteral("Huda - 0551112222"));
            type(screen()->discountField(), QStringLiteral("5"));
            click(screen()->applyButton());
            choose(screen()->paymentPicker(), QStringLiteral("c"), QStringLiteral("card"));
            render(nav.get(), QStringLiteral("checkout_filled"));
            // The page goes before the language or the size changes, and the recorded callbacks
            // are dropped so that no pass starts with those of another.
            nav.reset();
            settle();
            createdCalls.clear();
        }
    }
}

}  // namespace
}  // namespace checkouttest
