/*
 * Types the same set of amounts into four different money fields and follows each one from the
 * text shown, through the stored row, to the body sent to the server. The test is parameterised
 * over field and amount, and its body only picks the fixture method for the field. Each method
 * builds a document or session, types the amount by keypad or keyboard, checks the text, saves
 * through the cubit and reads the table back. The expected values sit in one table, so a change in
 * rounding or capping shows up there for all the fields.
 */
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include "app/core/utils/keypad_input.h"
#include "app/core/widgets/dialog_host.h"
#include "app/core/widgets/dialogs/kit_dialogs.h"
#include "app/models/purchase_invoice_model.h"
#include "app/models/sales_invoice_model.h"
#include "app/models/session_model.h"
#include "app/presentation/purchase_invoices/controller/purchase_invoices_cubit.h"
#include "app/presentation/purchase_invoices/widgets/purchase_invoice_sections.h"
#include "app/presentation/sales_invoices/controller/create_sales_invoices_cubit.h"
#include "app/presentation/sales_invoices/widgets/sales_invoice_sections.h"
#include "app/presentation/sessions/controller/sessions_cubit.h"
#include "app/presentation/sessions/screens/sessions_screen.h"
#include "app/services/api/sync_api_service.h"
#include "sales_invoices/sales_fixture.h"
#include "screen_fixture.h"

namespace typedmoney {

// Every place a user types money that changes hands: paid, received or
// counted.
enum class MoneyField { salesPaid, purchasePaid, checkoutPayment, openingBalance };

// Serves both the generated test names and the failure output. The empty string at the end is
// reached only by a value outside the enum.
std::string fieldName(MoneyField field) {
    switch (field) {
        case MoneyField::salesPaid: return "salesPaid";
        case MoneyField::purchasePaid: return "purchasePaid";
        case MoneyField::checkoutPayment: return "checkoutPayment";
        case MoneyField::openingBalance: return "openingBalance";
    }
    return {};
}

// One amount as typed, and as it is taken: in whole cents, half away from
// zero on the decimal value. The documents below are of 4.00, so a paid
// amount past it is the total.
struct Typed {
    const char* typed;
    // The rounded amount in currency units, not a count of cents: "1.005" gives 1.01 here.
    double cents;
    // The text in a field that does not cap the amount, so "4.005" shows as 4.01 although the
    // document is of 4.00.
    const char* shown;
    // Paid and left always add up to the total of 4: 1.25 leaves 2.75, and 4.01 is capped to 4 and
    // leaves 0. The purchase pair below follows the same rule.
    const char* salesPaid;
    const char* salesLeft;
    const char* purchasePaid;
    const char* purchaseDue;
};

// The halves are the telling rows. As a binary double 1.005 lies slightly below its decimal value,
// so multiplying by 100 and rounding would give 1.00 instead of 1.01. 2.125 is exact in binary,
// and rounding half to even would give 2.12 instead of 2.13.
const Typed kTyped[] = {
    {"1", 1, "1", "1", "3", "1", "3"},
    {"1.25", 1.25, "1.25", "1.25", "2.75", "1.25", "2.75"},
    {"1.005", 1.01, "1.01", "1.01", "2.99", "1.01", "2.99"},
    {"2.125", 2.13, "2.13", "2.13", "1.87", "2.13", "1.87"},
    {"0.015", 0.02, "0.02", "0.02", "3.98", "0.02", "3.98"},
    {"4.005", 4.01, "4.01", "4", "0", "4", "0"},
};

// GoogleTest finds PrintTo by argument-dependent lookup, so both overloads have to stay in the
// namespace of the types they print. Without this one a failing parameter would be printed as raw
// bytes.
void PrintTo(const Typed& k, std::ostream* os) {
    *os << k.typed;
}
void PrintTo(MoneyField field, std::ostream* os) {
    *os << fieldName(field);
}

// Anything that is not a JSON number, such as null or a number kept as text, becomes -1. No
// expected amount is negative, so such a value fails the comparison.
double numberIn(const Json& value) {
    return value.is_number() ? value.get<double>() : -1;
}

// Holds one method per MoneyField value. They are fixture members because they use the database,
// the checkout screen and the toast texts that ScreenTest provides.
class TypedMoney : public checkouttest::ScreenTest,
                   public ::testing::WithParamInterface<std::tuple<MoneyField, Typed>> {
protected:
    // A window holding `content` with the dialog layer the keypad opens on.
    void openWithDialogs(QWidget& window, QWidget* content) {
        // The layout makes the content a child of the window, and the dialog host is a child too,
        // so both go when the caller's window leaves its scope.
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(content);
        new DialogHost(&window);
        window.resize(1300, 600);
        window.show();
        test::settle();
    }
    // Opens the keypad from `opener`, types `keys` on its buttons and enters.
    void typeOnKeypad(QWidget* opener, const QString& keys) {
        QTest::mouseClick(opener, Qt::LeftButton);
        KeyboardNumber* pad = nullptr;
        // The keypad is searched for under every top-level widget, so the test does not depend on
        // where it is parented. Hidden keypads are passed over, and the wait allows for one that
        // opens late.
        ASSERT_TRUE(test::waitUntil([&] {
            for (QWidget* top : QApplication::topLevelWidgets())
                for (KeyboardNumber* k : top->findChildren<KeyboardNumber*>())
                    if (k->isVisible()) pad = k;
            return pad != nullptr;
        }));
        for (QChar key : keys) {
            QWidget* button = pad->keyButton(QString(key));
            ASSERT_TRUE(button) << QString(key).toStdString();
            QTest::mouseClick(button, Qt::LeftButton);
        }
        QTest::mouseClick(pad->keyButton(KeypadInput::kEnter), Qt::LeftButton);
        test::settle();
    }
    // Types into a field as a person does and leaves it with Enter.
    void typeAndEnter(QLineEdit* line, const QString& text) {
        // The old text is selected and deleted first, otherwise the keys would be added to the
        // amount the field already holds.
        line->setFocus();
        line->selectAll();
        QTest::keyClick(line, Qt::Key_Delete);
        QTest::keyClicks(line, text);
        QTest::keyClick(line, Qt::Key_Return);
        test::settle();
    }

    void salesPaid(const Typed& k) {
        auto c = getIt().get<CreateSalesInvoicesCubit>();
        test::await(c->initialize());
        c->addProduct(salestest::salesProduct(5));
        // Tax of 0 and a price of 4 make the total exactly 4, the figure the paid and left columns
        // of the table are worked out for.
        c->updateProductTax(0, 0);
        c->updateProductSellingPrice(0, 4);
        ASSERT_DOUBLE_EQ(c->totalAmount(), 4);
        QWidget window;
        auto* details = new SalesPaymentDetails(c, false, &window);
        openWithDialogs(window, details);
        // The widget does not follow the cubit by itself here: this connection is what brings the
        // rounded amount and the new remainder into its fields.
        QObject::connect(c.get(), &Cubit::changed, details, &SalesPaymentDetails::refresh);
        typeOnKeypad(details->paidField()->lineEdit(), QString::fromLatin1(k.typed));
        EXPECT_EQ(details->paidField()->lineEdit()->text().toStdString(), k.salesPaid);
        EXPECT_EQ(details->remainingField()->lineEdit()->text().toStdString(), k.salesLeft);

        ASSERT_TRUE(test::await(c->saveInvoice()));
        const Rows stored = rows(QStringLiteral("SELECT * FROM sales_invoices"));
        ASSERT_EQ(stored.size(), 1u);
        // The same cap as on screen: "4.005" is taken as 4.01 and stored as 4, while "1.005" is
        // stored as 1.01. The comparison is exact, so a stored 1.005 would fail.
        const double paid = std::min(k.cents, 4.0);
        EXPECT_EQ(numberIn(stored.front()["paidAmount"]), paid);
        // The upload body is built from the row as read back, which also covers the step from the
        // paidAmount column to the paid_amount key.
        const SalesInvoiceModel invoice = SalesInvoiceModel::fromJson(stored.front());
        EXPECT_EQ(numberIn(invoice.toUploadJson()["paid_amount"]), paid);
    }

    void purchasePaid(const Typed& k) {
        // Supplier and product are written straight to the tables because the cubit finds them by
        // searching the local database, by part of the name in the supplier's case.
        test::await(
            db->insert(QStringLiteral("suppliers"), Json{{"id", 1}, {"name", "Coffee House"}}));
        test::await(db->insert(QStringLiteral("products"), Json{{"id", 1},
                                                                {"name_ar", "Tea"},
                                                                {"name_en", "Tea"},
                                                                {"sku", "SKU-1"},
                                                                {"barcode", "B-TEA"},
                                                                {"is_available_for_purchase", 1},
                                                                {"is_multivariate", 0},
                                                                {"category_id", 1},
                                                                {"unit_measure_id", 1}}));
        // The purchase price of 4 becomes the invoice total once the product is added, which the
        // check on totalAmount() confirms before anything is typed.
        test::await(db->insert(QStringLiteral("product_variables"), Json{{"id", 11},
                                                                         {"product_id", 1},
                                                                         {"branch_id", 1},
                                                                         {"name_ar", "Tea"},
                                                                         {"name_en", "Tea"},
                                                                         {"stock_quantity", 0},
                                                                         {"purchase_price", 4.0},
                                                                         {"min_sale_price", 6.0},
                                                                         {"price_details", "[]"}}));
        auto c = getIt().get<PurchaseInvoicesCubit>();
        test::await(c->initialize());
        const QList<SupplierModel> suppliers =
            test::await(c->searchSuppliers(QStringLiteral("Coffee")));
        ASSERT_EQ(suppliers.size(), 1);
        // Only the payment section is on screen, so the other parts of the invoice are set on the
        // cubit directly before saving.
        c->selectedSupplier = suppliers.front();
        c->supplierInvoiceNumber = QStringLiteral("INV-7");
        c->productDeliveryDate = Clock::now();
        const QList<ProductModel> found = test::await(c->searchProducts(QStringLiteral("Tea")));
        ASSERT_EQ(found.size(), 1);
        c->addProduct(found.front());
        ASSERT_EQ(c->totalAmount(), Num(4));
        QWidget window;
        auto* details = new PurchasePaymentDetailsEdit(c, false, &window);
        openWithDialogs(window, details);
        typeOnKeypad(details->paidField()->lineEdit(), QString::fromLatin1(k.typed));
        EXPECT_EQ(details->paidField()->lineEdit()->text().toStdString(), k.purchasePaid);
        EXPECT_EQ(details->dueField()->lineEdit()->text().toStdString(), k.purchaseDue);

        // The toast texts go into the failure message, since a refused save tells its reason
        // there.
        ASSERT_TRUE(test::await(c->saveInvoice())) << toastTexts().join('|').toStdString();
        const Rows stored = rows(QStringLiteral("SELECT * FROM purchase_invoices"));
        ASSERT_EQ(stored.size(), 1u);
        const double paid = std::min(k.cents, 4.0);
        EXPECT_EQ(numberIn(stored.front()["paidAmount"]), paid);
        // Both sides are rounded, because a difference such as 4 - 1.01 can carry a tiny binary
        // remainder that an exact comparison would catch.
        EXPECT_EQ(toCents(numberIn(stored.front()["supplierAmountDue"])), toCents(4 - paid));
        const PurchaseInvoiceModel invoice = PurchaseInvoiceModel::fromJson(stored.front());
        EXPECT_EQ(numberIn(invoice.toUploadJson()["paid_amount"]), paid);
    }

    // A cash payment below the total leaves the rest to the card; one at the
    // total or past it is the only payment, and the change is given back.
    void checkoutPayment(const Typed& k) {
        openCheckout(checkouttest::cartOf({4}));
        ASSERT_DOUBLE_EQ(cubit().cart().totalAfterDiscount(), 4);
        // Decided on the rounded amount: 1.25 is split with 2.75 for the second method, while
        // 4.005 counts as 4.01 and is paid by one method.
        const bool split = k.cents < 4;
        if (split) {
            cubit().setNewSelectedPaymentMethods(cubit().allPaymentMethods().mid(0, 2));
            test::settle();
        }
        ASSERT_EQ(screen()->amountFields().size(), split ? 2 : 1);
        typeAndEnter(screen()->amountFields()[0]->lineEdit(), QString::fromLatin1(k.typed));
        EXPECT_EQ(screen()->amountFields()[0]->lineEdit()->text().toStdString(), k.shown);
        // Nothing is typed into the second field. It has to take the rest by itself once the first
        // one is left.
        if (split) {
            EXPECT_EQ(screen()->amountFields()[1]->lineEdit()->text().toStdString(),
                      toPrice(4 - k.cents).toStdString());
        }

        const std::optional<SavedOrder> saved = test::await(cubit().saveOrder());
        ASSERT_TRUE(saved) << toastTexts().join('|').toStdString();
        const Rows stored = rows(QStringLiteral("SELECT * FROM cashier_invoices"));
        ASSERT_EQ(stored.size(), 1u);
        const CashierInvoiceModel order = CashierInvoiceModel::fromJson(stored.front());
        ASSERT_EQ(order.paymentMethods.size(), split ? 2 : 1);
        // Unlike the two invoices, the order keeps an amount past the total: 4.01 is stored and
        // sent as 4.01, not as 4.
        EXPECT_EQ(order.paymentMethods[0].amount.toDouble(), k.cents);
        const Json body = SyncApiService::cashierInvoiceBody(order, 1);
        EXPECT_EQ(numberIn(body["payment_methods"][0]["amount"]), k.cents);
        if (split) {
            EXPECT_EQ(order.paymentMethods[1].amount.toDouble(), toCents(4 - k.cents));
        }
    }

    void openingBalance(const Typed& k) {
        // Earlier sessions are removed so that the single row read at the end can only be the one
        // started here.
        sql(QStringLiteral("DELETE FROM sessions"));
        auto c = getIt().get<SessionsCubit>();
        SessionsDesktopBody body(c);
        // Connected before init(), so that the changes it announces already redraw the body.
        QObject::connect(c.get(), &Cubit::changed, &body, &SessionsBody::redraw);
        body.resize(1300, 800);
        body.show();
        test::await(c->init());
        test::settle();
        CustomTextFormField* field = nullptr;
        // The field is recognised by its "key" property, so its label and place on the screen may
        // change without breaking the test.
        for (auto* f : body.findChildren<CustomTextFormField*>())
            if (f->property("key").toString() == QStringLiteral("sessionBoxBalance")) field = f;
        ASSERT_TRUE(field);
        typeAndEnter(field->lineEdit(), QString::fromLatin1(k.typed));
        EXPECT_EQ(field->lineEdit()->text().toStdString(), k.shown);

        // No amount is passed, so the balance can only come from what typing left in the cubit.
        test::await(c->startSession());
        ASSERT_TRUE(c->currentSession()) << toastTexts().join('|').toStdString();
        const Rows stored = rows(QStringLiteral("SELECT start_balance FROM sessions"));
        ASSERT_EQ(stored.size(), 1u);
        EXPECT_EQ(numberIn(stored.front()["start_balance"]), k.cents);
        EXPECT_EQ(numberIn(SyncApiService::sessionBody(*c->currentSession())["start_balance"]),
                  k.cents);
    }
};

// What a user types is shown, stored and sent in the same whole cents.
TEST_P(TypedMoney, IsTakenInWholeCentsWhereItIsTyped) {
    const auto& [field, k] = GetParam();
    switch (field) {
        case MoneyField::salesPaid: salesPaid(k); break;
        case MoneyField::purchasePaid: purchasePaid(k); break;
        case MoneyField::checkoutPayment: checkoutPayment(k); break;
        case MoneyField::openingBalance: openingBalance(k); break;
    }
}

// Four fields times six amounts give 24 tests.
INSTANTIATE_TEST_SUITE_P(
    Fields, TypedMoney,
    ::testing::Combine(::testing::Values(MoneyField::salesPaid, MoneyField::purchasePaid,
                                         MoneyField::checkoutPayment, MoneyField::openingBalance),
                       ::testing::ValuesIn(kTyped)),
    [](const ::testing::TestParamInfo<std::tuple<MoneyField, Typed>>& info) {
        std::string typed = std::get<1>(info.param).typed;
        // GoogleTest allows only letters, digits and underscores in test names, so "1.005" in the
        // sales field becomes salesPaid_1_005. Names must also be unique, so an amount may appear
        // only once in the table.
        std::replace(typed.begin(), typed.end(), '.', '_');
        return fieldName(std::get<0>(info.param)) + "_" + typed;
    });

}  // namespace typedmoney
