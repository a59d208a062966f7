/*
 * Drives one purchase invoice through the real shell, from the sidebar entry to the stored
 * database row. The test signs in, seeds local rows, opens the list and then the form, fills in
 * supplier, number and one product by typing and picking, and changes the price on the keypad.
 * Waits on widget or cubit state separate the steps, because screens, suggestions and loads arrive
 * through the event loop. After the save it checks the list row and then the database.
 */
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "app/core/utils/keypad_input.h"
#include "app/core/widgets/dialogs/kit_dialogs.h"
#include "app/core/widgets/table/table_elements.h"
#include "app/presentation/purchase_invoices/controller/purchase_invoices_cubit.h"
#include "app/presentation/purchase_invoices/screens/creation_purchase_invoice_screen.h"
#include "app/presentation/purchase_invoices/screens/purchase_invoices_screen.h"
#include "app/presentation/purchase_invoices/widgets/purchase_invoice_sections.h"
#include "app/presentation/sales_invoices/widgets/invoice_product_search_field.h"
#include "purchase_invoices/qstring_print.h"
#include "shell/shell_fixture.h"

namespace purchasetest {
namespace {


// The program's root and shell over the fake cloud, signed in as the
// tenant's cashier, whose device holds two branches, a supplier and a
// purchasable product.
class PurchaseRoadTest : public shelltest::ShellTest {
protected:
    // Writes the rows the form reads: employee 1 linked to both branches, and variant 141 of
    // product 41 in branch 1 at a purchase price of 8.5. REPLACE overwrites a row that holds the
    // same key, so these values win over earlier ones.
    void seed() {
        sql("INSERT OR REPLACE INTO branches (id, name, active) VALUES (1, 'Main', 1), "
            "(2, 'North', 1)");
        sql("INSERT OR IGNORE INTO branch_employees (branch_id, employee_id) VALUES (1, 1), "
            "(2, 1)");
        sql("INSERT OR REPLACE INTO suppliers (id, name, phone) VALUES (7, 'Coffee House', "
            "'0510000001')");
        sql("INSERT OR REPLACE INTO products (id, name_ar, name_en, sku, barcode, category_id, "
            "unit_measure_id, is_available_for_purchase) VALUES (41, 'هيل', 'Cardamom', 'SKU-41', "
            "'B41', 1, 1, 1)");
        sql("INSERT OR REPLACE INTO product_variables (id, product_id, branch_id, name_ar, "
            "name_en, stock_quantity, purchase_price, min_sale_price, price_details) VALUES "
            "(141, 41, 1, 'هيل', 'Cardamom', 0, 8.5, 12, '[]')");
        // Automatic upload is switched off before the form opens, so the setting is in force when
        // the invoice is saved.
        LocalSettingModel::Changes off;
        off.autoUploadToApi = false;
        test::await(configRepo->updateSetting(off));
    }
    template <typename W>
    W* inContent() {
        // The content may be the wanted screen or a widget around it, so both are tried, and again
        // at each poll because navigation swaps the content. A screen that is built but still
        // hidden does not end the wait.
        W* found = nullptr;
        test::waitUntil([&] {
            found = shell->content() ? qobject_cast<W*>(shell->content()) : nullptr;
            if (!found && shell->content()) found = shell->content()->findChild<W*>();
            return found && found->isVisible();
        });
        return found;
    }
    KeyboardNumber* keypadShown() {
        // Searches the whole window rather than the shell's content. If several keypads are
        // visible, the last one found wins.
        KeyboardNumber* pad = nullptr;
        test::waitUntil([&] {
            for (auto* k : root->window()->findChildren<KeyboardNumber*>())
                if (k->isVisible()) pad = k;
            return pad != nullptr;
        });
        return pad;
    }
};

TEST_F(PurchaseRoadTest, FromTheSidebarToTheSavedRow) {
    signIn();
    seed();
    shelltest::click(entry(QStringLiteral("Purchase Invoices")));
    auto* list = inContent<PurchaseInvoicesScreen>();
    ASSERT_TRUE(list);
    // The seed holds no purchase invoice, so the finished load must end in the empty state.
    ASSERT_TRUE(test::waitUntil([&] { return list->cubit()->is<PurchaseInvoicesListEmpty>(); }));
    EXPECT_TRUE(entry(QStringLiteral("Purchase Invoices"))->selected());

    shelltest::click(list->addButton());
    auto* form = inContent<CreationPurchaseInvoiceScreen>();
    ASSERT_TRUE(form);
    ASSERT_TRUE(test::waitUntil([&] { return !form->cubit()->branches().isEmpty(); }));
    shelltest::settle();
    EXPECT_TRUE(entry(QStringLiteral("Purchase Invoices"))->selected());

    auto* supplier = form->mainInformation()->supplierField();
    QTest::keyClicks(supplier->lineEdit(), QStringLiteral("Coffee"));
    // Comparing with an exact list of one label also proves that index 0 is the wanted supplier.
    ASSERT_TRUE(test::waitUntil([&] { return supplier->suggestionLabels() == QStringList{"Coffee House"}; }));
    supplier->pickSuggestion(0);
    QTest::keyClicks(form->mainInformation()->numberField()->lineEdit(), QStringLiteral("INV-7"));

    InvoiceProductSearchField* search = form->products()->searchField();
    QTest::keyClicks(search->lineEdit(), QStringLiteral("Card"));
    ASSERT_TRUE(test::waitUntil([&] { return search->suggestions().size() == 1; }));
    search->pickSuggestion(0);
    ASSERT_TRUE(test::waitUntil([&] { return form->products()->linesModel()->rowCount() == 1; }));
    shelltest::settle();

    FieldLinesTable* lines = form->products()->linesTable();
    ASSERT_TRUE(lines);
    QTest::mouseClick(lines->viewport(), Qt::LeftButton, {}, lines->partRect(0, 3).center());
    shelltest::settle();
    KeyboardNumber* pad = keypadShown();
    ASSERT_TRUE(pad);
    shelltest::settle();
    shelltest::click(pad->keyButton(QStringLiteral("9")));
    shelltest::click(pad->keyButton(KeypadInput::kEnter));
    ASSERT_TRUE(test::waitUntil([&] { return form->cubit()->totalAmount() == Num(9); }));
    // The form fills in the delivery date by itself; the save waits until the draft holds it.
    ASSERT_TRUE(test::waitUntil([&] { return form->cubit()->productDeliveryDate.has_value(); }));

    shelltest::click(form->saveButton());
    auto* saved = inContent<PurchaseInvoicesScreen>();
    ASSERT_TRUE(saved);
    ASSERT_TRUE(test::waitUntil([&] { return saved->rows().size() == 1; }));
    shelltest::settle();
    QStringList cells;
    for (QWidget* cell : static_cast<RowTable*>(saved->rows()[0])->cellWidgets()) {
        QLabel* label = cell->findChild<QLabel*>();
        cells << (label ? label->text() : QString());
    }
    EXPECT_EQ(cells.mid(0, 2), (QStringList{"INV-7", "Coffee House"}));
    const Rows stored = test::await(db->query(QStringLiteral(
        "SELECT code, totalAmount, json_extract(items, '$[0].purchasePrice') AS price FROM "
        "purchase_invoices")));
    ASSERT_EQ(stored.size(), 1u);
    // The stored code is generated with its own prefix and is separate from the typed number
    // INV-7.
    EXPECT_TRUE(QString::fromStdString(stored[0]["code"].get<std::string>()).startsWith("PI-"));
    EXPECT_EQ(stored[0]["totalAmount"].get<double>(), 9);
}

}  // namespace
}  // namespace purchasetest
