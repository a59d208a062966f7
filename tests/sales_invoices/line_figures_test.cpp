#include <QTest>
#include <QVBoxLayout>
#include <optional>

#include "app/core/widgets/dialog_host.h"
#include "app/core/widgets/dialogs/kit_dialogs.h"
#include "app/core/widgets/small_elements.h"
#include "app/presentation/invoices_common/widgets/document_lines.h"
#include "app/presentation/sales_invoices/screens/creation_sales_invoice_screen.h"
#include "app/presentation/sales_invoices/widgets/sales_invoice_sections.h"
#include "app/ui/application_theme.h"
#include "helper/layout_tests.h"
#include "helper/text_forms.h"
#include "sales_invoices/sales_fixture.h"

namespace salestest {

namespace {

// A cake of 11.50 before its 15 % VAT: 13.23 on its line.
ProductModel cake() {
    return salesProduct(7, {11.5}, 15, QStringLiteral("Cake"));
}

// A form on a desktop window with its dialog host, one cake on its lines.
class SalesLineFigures : public SalesTest {
protected:
    void SetUp() override {
        SalesTest::SetUp();
        ASSERT_TRUE(applyApplicationTheme());
        setLayoutWindowSizeSource([] { return QSize(1920, 1080); });
    }
    void TearDown() override {
        window.reset();
        QCoreApplication::processEvents();
        setLayoutWindowSizeSource({});
        SalesTest::TearDown();
    }

    CreationSalesInvoiceScreen* openWithCake() {
        window = std::make_unique<QWidget>();
        auto* dialogs = new DialogHost(window.get());
        auto* layout = new QVBoxLayout(window.get());
        auto* form = new CreationSalesInvoiceScreen;
        layout->addWidget(form);
        window->resize(1920, 1080);
        window->show();
        dialogs->resize(window->size());
        if (!test::waitUntil([&] { return !form->cubit()->branches().isEmpty(); })) return nullptr;
        form->cubit()->addProduct(cake());
        QCoreApplication::processEvents();
        toasts.clear();
        return form;
    }

    // Opens the keypad of the line's cell, taps the keys and Enter.
    void typeOnKeypad(CreationSalesInvoiceScreen* form, int column, const QString& keys) {
        DocumentLinesTable* table = form->products()->linesTable();
        table->openKeypad(table->model()->index(0, column));
        KeyboardNumber* pad = nullptr;
        ASSERT_TRUE(test::waitUntil([&] {
            pad = window->findChild<KeyboardNumber*>();
            return pad && pad->isVisible();
        }));
        for (QChar key : keys) pad->onKeyTap(QString(key));
        pad->onSubmit();
        QCoreApplication::processEvents();
    }

    // Quantity, price, discount, tax and total as the line shows them.
    static QStringList lineCells(CreationSalesInvoiceScreen* form) {
        const QAbstractItemModel* model = form->products()->linesTable()->model();
        QStringList out;
        for (int column = 2; column <= 6; ++column)
            out << model->index(0, column).data().toString();
        return out;
    }
    // Discount, tax, before tax and after tax as the payment summary shows them.
    static QStringList summary(CreationSalesInvoiceScreen* form) {
        QStringList out;
        auto* box = form->findChild<SalesPaymentSummaryDesktop*>();
        if (!box) return out;
        for (auto* price : box->findChildren<PriceWithMoneyLogo*>())
            if (price->isVisibleTo(box)) out << price->amountLabel()->text();
        return out;
    }

    std::unique_ptr<QWidget> window;
};

struct FigureEntry {
    const char* what;
    // 2 quantity, 3 price, 4 discount, 5 tax.
    int column;
    // Tapped on the keypad; else `set` reaches the cell through its model
    // (the keypad has no minus key).
    QString keys;
    std::optional<double> set;
    QStringList cells;
    QStringList summary;
    QString paid;
    QStringList toasts;
};

const QStringList kCakeCells{"1", "11.50", "0%", "15%", "13.23"};
const QStringList kCakeSummary{"0", "1.73", "11.50", "13.23"};
const QString kDigits = QStringLiteral("warning A number can have at most 15 digits");

// Each entry a person can make on a line, through the keypad or the model, the
// line's cells, the summary and the paid amount after it, and the warnings.
TEST_F(SalesLineFigures, EntriesOutsideTheLineRulesAreRefusedAndTheLineKeepsItsValue) {
    const QString nines15(15, QLatin1Char('9'));
    const FigureEntry entries[] = {
        {"discount 150", 4, "150", {}, kCakeCells, kCakeSummary, "13.23",
         {"warning A discount must be between 0 and 100 %"}},
        {"discount 100", 4, "100", {},
         {"1", "11.50", "100%", "15%", "0"}, {"11.50", "0", "11.50", "0"}, "0", {}},
        {"discount -5", 4, "", -5.0, kCakeCells, kCakeSummary, "13.23",
         {"warning A discount must be between 0 and 100 %"}},
        {"quantity -1", 2, "", -1.0, kCakeCells, kCakeSummary, "13.23",
         {"warning A quantity cannot be below 0"}},
        {"price -5", 3, "", -5.0, kCakeCells, kCakeSummary, "13.23",
         {"warning A price cannot be below 0"}},
        {"tax -5", 5, "", -5.0, kCakeCells, kCakeSummary, "13.23",
         {"warning A tax rate cannot be below 0"}},
        // 15 nines × 11.50 is 11,499,999,999,999,988.50: past 15 digits in cents.
        {"quantity of 15 nines", 2, nines15, {}, kCakeCells, kCakeSummary, "13.23", {kDigits}},
        // The keypad takes 15 of 20 nines, warning at each further one.
        {"quantity of 20 nines", 2, QString(20, QLatin1Char('9')), {}, kCakeCells, kCakeSummary,
         "13.23", QStringList(6, kDigits)},
        // The largest quantity whose total keeps 15 digits in cents, and one more.
        {"quantity 756143667296", 2, "756143667296", {},
         {"756143667296", "11.50", "0%", "15%", "9999999999989.60"},
         {"0", "1304347826085.60", "8695652173904", "9999999999989.60"}, "9999999999989.60", {}},
        {"quantity 756143667297", 2, "756143667297", {}, kCakeCells, kCakeSummary, "13.23",
         {kDigits}},
        {"price of 15 nines", 3, nines15, {}, kCakeCells, kCakeSummary, "13.23", {kDigits}},
    };
    for (const FigureEntry& entry : entries) {
        SCOPED_TRACE(entry.what);
        CreationSalesInvoiceScreen* form = openWithCake();
        ASSERT_TRUE(form);
        ASSERT_EQ(lineCells(form), kCakeCells);
        if (entry.set) {
            QAbstractItemModel* model = form->products()->linesTable()->model();
            model->setData(model->index(0, entry.column), QVariant::fromValue(Num(*entry.set)),
                           Qt::EditRole);
            QCoreApplication::processEvents();
        } else {
            typeOnKeypad(form, entry.column, entry.keys);
        }
        EXPECT_EQ(lineCells(form), entry.cells);
        EXPECT_EQ(summary(form), entry.summary);
        EXPECT_EQ(form->cubit()->paidAmountText.text(), entry.paid);
        EXPECT_EQ(toasts, entry.toasts);
    }
}

// Whatever the form holds at Save, the stored row's figures are its lines':
// the largest line the rule lets through is stored whole, and a paid amount
// set behind the controller's back is refused with its error.
TEST_F(SalesLineFigures, SaveStoresOnlyFiguresThatAgreeWithTheLines) {
    CreationSalesInvoiceScreen* form = openWithCake();
    ASSERT_TRUE(form);
    auto c = form->cubit();
    typeOnKeypad(form, 2, "756143667296");
    ASSERT_TRUE(test::await(c->saveInvoice()));

    c->updateProductQuantity(0, 2);
    c->paidAmountText.setText(QStringLiteral("99999"));
    toasts.clear();
    EXPECT_FALSE(test::await(c->saveInvoice()));
    EXPECT_EQ(toasts, QStringList{"error The document was not saved: its figures do not add up "
                                  "to the sum of its lines"});

    const auto stored = test::await(sales()->getSalesInvoices(1, QString()));
    ASSERT_EQ(stored.items.size(), 1);
    for (const SalesInvoiceModel& invoice : stored.items) {
        EXPECT_TRUE(invoice.figuresAgree());
        EXPECT_EQ(toPrice(invoice.getTotal()), "9999999999989.60");
        EXPECT_EQ(toPrice(invoice.paidAmount), "9999999999989.60");
        EXPECT_EQ(toPrice(invoice.customerAmountDue), "0");
    }
}

}  // namespace

}  // namespace salestest
