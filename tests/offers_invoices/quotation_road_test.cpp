/*
 * Walks one quotation through the running shell as a user would: sign in, open the quotations from
 * the sidebar, fill in the form, set a discount on the keypad, save, and read the new row in the
 * list. The fixture writes its data straight into the database; the test then drives the widgets
 * and polls the form's cubit to learn when asynchronous work has ended. Each stage builds on the
 * one before it, so a failed ASSERT ends the walk there.
 */
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>

#include "app/core/widgets/buttons/primary_button.h"
#include "app/core/widgets/dialog_host.h"
#include "app/core/widgets/dialogs/kit_dialogs.h"
#include "app/core/widgets/table/table_elements.h"
#include "app/core/widgets/text_fields/custom_text_form_field.h"
#include "app/presentation/offers_invoices/controller/create_offers_invoice_cubit.h"
#include "app/presentation/offers_invoices/screens/creation_offers_invoice_screen.h"
#include "app/presentation/offers_invoices/screens/offers_invoices_screens.h"
#include "app/presentation/sales_invoices/widgets/invoice_product_search_field.h"
#include "offers_fixture.h"
#include "shell/shell_fixture.h"

namespace offerstest {
namespace {

using shelltest::click;
using shelltest::settle;

// The program's root and shell, signed in as the demo tenant's cashier,
// whose device holds a branch with Tea and the tenant's people.
class QuotationRoadTest : public shelltest::ShellTest {
protected:
    // Fixed ids tie the rows together: variable 11 points to product 1 and branch 1, and its price
    // list holds one default retail price of 100 before tax, from which the total checked in the
    // test follows.
    void seed() {
        sql("INSERT OR REPLACE INTO branches (id, name, active) VALUES (1, 'Main', 1)");
        sql("INSERT OR IGNORE INTO branch_employees (branch_id, employee_id) VALUES (1, 1)");
        sql("INSERT OR REPLACE INTO products (id, name_ar, name_en, sku, barcode, category_id, "
            "unit_measure_id, is_available_for_purchase, is_taxable, tax) VALUES "
            "(1, 'شاي', 'Tea', 'SKU-1', 'B1', 1, 1, 1, 1, 15)");
        sql("INSERT OR REPLACE INTO product_variables (id, product_id, branch_id, name_ar, "
            "name_en, stock_quantity, is_taxable, tax, price_details) VALUES (11, 1, 1, 'شاي', "
            "'Tea', 50, 1, 15, '[{\"price_type\":{\"id\":1,\"key\":\"retail\",\"is_default\":true},"
            "\"price_with_out_any_tax\":100}]')");
        sql("INSERT OR REPLACE INTO clients (id, name, phone, active, type) VALUES "
            "(1, 'Ali Hassan', '0500000001', 1, 'individual')");
        sql("INSERT OR REPLACE INTO delegates (id, name, phone) VALUES (1, 'Khaled', "
            "'0520000001')");
        sql("INSERT OR REPLACE INTO payment_methods (id, name_ar, name_en, key) VALUES "
            "(1, 'نقدي', 'Cash', 'cash')");
        // With automatic upload off the saved quotation stays local, so its row can be expected to
        // read isNotUploaded at the end.
        LocalSettingModel::Changes off;
        off.autoUploadToApi = false;
        test::await(configRepo->updateSetting(off));
    }
    // The screen may be the shell's content itself or sit inside it, so both are tried. The result
    // is null while another screen is shown, which lets the test poll it to see a change of
    // screen.
    template <typename W>
    W* content() {
        QWidget* c = shell->content();
        if (!c) return nullptr;
        if (auto* w = qobject_cast<W*>(c)) return w;
        return c->findChild<W*>();
    }
    // Types into a pick list and takes its first suggestion.
    void pickFirst(MultiSelectDropListCore* field, const QString& text) {
        // An ASSERT here leaves only this helper and the caller carries on; the test's own check
        // of the selected customer and delegate is what stops it.
        ASSERT_TRUE(field);
        click(field->lineEdit());
        QTest::keyClicks(field->lineEdit(), text);
        ASSERT_TRUE(test::waitUntil([&] { return !field->suggestionLabels().isEmpty(); }));
        field->pickSuggestion(0);
        settle();
    }
};

TEST_F(QuotationRoadTest, AQuotationFromTheSidebarToTheFirstRowOfTheList) {
    signIn();
    seed();
    click(entry(t.sidebar.quotations));
    auto* list = content<OffersInvoiceScreen>();
    ASSERT_TRUE(list);
    ASSERT_TRUE(test::waitUntil([&] { return list->cubit()->is<OffersInvoicesListEmpty>(); }));

    click(list->addButton());
    auto* form = content<CreationOffersInvoiceScreen>();
    ASSERT_TRUE(form);
    auto cubit = form->cubit();
    ASSERT_TRUE(test::waitUntil([&] { return !cubit->invoiceNumber.isEmpty(); }));
    auto* main = form->findChild<OffersMainInformationEditDesktop*>();
    pickFirst(main->customerField(), QStringLiteral("Ali"));
    EXPECT_EQ(main->customerField()->lineEdit()->text(), "Ali Hassan - 0500000001");
    pickFirst(main->delegateField(), QStringLiteral("Kha"));
    ASSERT_TRUE(cubit->selectedCustomer && cubit->selectedDelegate);

    auto* products = form->findChild<OffersInvoiceProductsEditDesktop*>();
    InvoiceProductSearchField* search = products->searchField();
    click(search->lineEdit());
    QTest::keyClicks(search->lineEdit(), QStringLiteral("Tea"));
    ASSERT_TRUE(test::waitUntil([&] { return !search->suggestions().isEmpty(); }));
    search->pickSuggestion(0);
    ASSERT_TRUE(test::waitUntil([&] { return cubit->items.size() == 1; }));
    settle();

    DocumentLinesTable* table = products->linesTable();
    ASSERT_TRUE(table && table->isVisible());
    // The keypad cells are found by their role, not by fixed column numbers; the third of the
    // three is the discount.
    QList<int> cells;
    for (int column = 0; column < table->model()->columnCount(); ++column)
        if (table->model()->index(0, column).data(kDocumentLineCellRole).toInt() ==
            int(DocumentLineCell::keypad))
            cells << column;
    ASSERT_EQ(cells.size(), 3);
    // Cells are not widgets of their own, so the click goes to the table's viewport at the centre
    // of the cell's rectangle.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->cellRect(0, cells[2]).center());
    shelltest::settle();
    DialogHost* dialogs = DialogHost::instance();
    ASSERT_TRUE(dialogs && dialogs->hasDialog());
    auto* keypad = dialogs->topPanel()->findChild<KeyboardNumber*>();
    ASSERT_TRUE(keypad);
    click(keypad->keyButton(QStringLiteral("1")));
    click(keypad->keyButton(QStringLiteral("0")));
    keypad->onSubmit();
    ASSERT_TRUE(test::waitUntil([&] { return cubit->items[0].discountPercentage == Num(10); }));
    // 100 − 10 % of 100 + 15 % of 100 = 105: the tax is taken on the price before the discount.
    // Taxing the discounted 90 would give 103.5.
    EXPECT_EQ(cubit->totalAmount(), Num(105));

    click(form->desktopSave());
    ASSERT_TRUE(test::waitUntil([&] { return content<OffersInvoiceScreen>() != nullptr; }));
    // The form took the list's place in the shell, so the list is looked up again instead of
    // reusing the earlier pointer.
    list = content<OffersInvoiceScreen>();
    ASSERT_TRUE(test::waitUntil([&] { return list->cubit()->is<OffersInvoicesListLoaded>(); }));
    settle();
    RowTable* first = nullptr;
    for (auto* r : list->findChildren<RowTable*>(QStringLiteral("offersInvoiceRow")))
        if (r->isVisible() && !first) first = r;
    ASSERT_TRUE(first);
    QStringList texts;
    for (QLabel* l : first->findChildren<QLabel*>())
        if (l->isVisible() && !l->text().isEmpty()) texts << l->text();
    EXPECT_TRUE(texts.contains("QUO-2025-001")) << texts.join("|").toStdString();
    EXPECT_TRUE(texts.contains("Ali Hassan"));
    EXPECT_TRUE(texts.contains("Khaled"));
    EXPECT_TRUE(texts.contains(t.isNotUploaded));
}

}  // namespace
}  // namespace offerstest
