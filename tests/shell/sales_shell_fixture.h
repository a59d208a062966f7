#pragma once

#include <QString>

#include "app/models/local_setting_model.h"
#include "app/presentation/sales_invoices/controller/create_sales_invoices_cubit.h"
#include "app/presentation/sales_invoices/controller/sales_invoices_cubit.h"
#include "app/presentation/sales_invoices/screens/creation_sales_invoice_screen.h"
#include "app/presentation/sales_invoices/screens/sales_invoices_screen.h"
#include "shell/shell_fixture.h"

namespace shelltest {

// The shell over a shop of one branch, cash, and one product (Tea, 100
// before 15 % VAT, 50 in stock), with uploads left to the user.
class SalesShellTest : public ShellTest {
protected:
    void seedTeaShop(qint64 employee = 1) {
        sql("INSERT OR REPLACE INTO branches (id, name, active) VALUES (1, 'Main', 1)");
        test::await(db->execute(QStringLiteral("INSERT OR IGNORE INTO branch_employees "
                                               "(branch_id, employee_id) VALUES (1, ?)"),
                                {employee}));
        sql("INSERT OR REPLACE INTO payment_methods (id, name_ar, name_en, key) VALUES "
            "(1, 'نقدي', 'Cash', 'cash')");
        sql("INSERT OR REPLACE INTO products (id, name_ar, name_en, sku, barcode, category_id, "
            "unit_measure_id, is_available_for_sale, tax) VALUES "
            "(1, 'شاي', 'Tea', 'TEA-1', 'B1', 1, 1, 1, 15)");
        sql("INSERT OR REPLACE INTO product_variables (id, product_id, branch_id, name_ar, "
            "name_en, stock_quantity, is_taxable, tax, price_details) VALUES "
            "(11, 1, 1, 'شاي', 'Tea', 50, 1, 15, "
            "'[{\"price_type\":{\"id\":1,\"key\":\"retail\",\"is_default\":true},"
            "\"price_with_out_any_tax\":100}]')");
        LocalSettingModel::Changes off;
        off.autoUploadToApi = false;
        test::await(configRepo->updateSetting(off));
    }

    // The shell's screen, or the widget of that type inside it.
    template <typename W>
    W* content() const {
        QWidget* c = shell->content();
        if (auto* w = qobject_cast<W*>(c)) return w;
        return c ? c->findChild<W*>() : nullptr;
    }

    // The sidebar's Sales Invoices, the empty list, its Add Invoice, and the
    // form once its branch is chosen; null when one of them does not show.
    CreationSalesInvoiceScreen* openSalesForm() {
        click(entry(QStringLiteral("Sales Invoices")));
        SalesInvoicesScreen* list = nullptr;
        EXPECT_TRUE(test::waitUntil([&] {
            list = content<SalesInvoicesScreen>();
            return list && list->cubit()->is<SalesInvoicesEmpty>();
        }));
        if (!list) return nullptr;
        click(list->addButton());
        CreationSalesInvoiceScreen* form = nullptr;
        EXPECT_TRUE(test::waitUntil([&] {
            form = content<CreationSalesInvoiceScreen>();
            return form && form->cubit()->selectedBranch().has_value();
        }));
        if (!form) return nullptr;
        settle();
        return form;
    }
};

}  // namespace shelltest
