#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include "app/core/theme/app_theme.h"
#include "app/core/widgets/dialog_host.h"
#include "app/core/widgets/dialogs/kit_dialogs.h"
#include "app/core/widgets/table/table_elements.h"
#include "app/core/widgets/text_fields/custom_text_form_field.h"
#include "app/models/dto/offers_item_dto.h"
#include "app/presentation/sales_invoices/controller/create_sales_invoices_cubit.h"
#include "app/presentation/sales_invoices/screens/creation_sales_invoice_screen.h"
#include "app/presentation/sales_invoices/screens/display_sales_invoice_screen.h"
#include "app/printing/pdf/invoice_pdf_exporters.h"
#include "app/presentation/sales_invoices/widgets/invoice_product_search_field.h"
#include "app/presentation/sales_invoices/widgets/sales_invoice_sections.h"
#include "app/presentation/sync/controller/sync_cubit.h"
#include "auth/auth_fixture.h"
#include "helper/layout_tests.h"
#include "helper/parse.h"
#include "helper/text_forms.h"
#include "invoice_pdf/invoice_pdf_support.h"

namespace {

// The shown texts of a line's cells after its place number, as the table
// reads them.
QStringList demoPricesCellTexts(const LinesModel* model, int line) {
    QStringList out;
    for (int column = 1; column < model->columnCount(); ++column)
        out << model->index(line, column).data().toString();
    return out;
}

double demoPricesNumber(const Json& value) { return Parse::toNumOrZero(value).toDouble(); }

// The demo tenant downloaded from the fake cloud; a sales invoice of its rice
// (22 before VAT, 25.30 at the till) made on the form and uploaded.
class SalesDemoTenantPrices : public authtest::AuthAppTest {
protected:
    void SetUp() override {
        AuthAppTest::SetUp();
        setLayoutWindowSizeSource([] { return QSize(1920, 1080); });
        enrolDownloadAndSignIn();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(configRepo->localInstance().userLoggedInId.has_value());
    }
    void TearDown() override {
        form = nullptr;
        window.reset();
        authtest::settle();
        setLayoutWindowSizeSource({});
        AuthAppTest::TearDown();
    }

    // Taps a keypad cell of a line (counted after the line's title) and
    // types `digits`.
    void typeIntoCell(int column, const QString& digits, int line = 0) {
        DocumentLinesTable* table = form->products()->linesTable();
        ASSERT_TRUE(table);
        const QRect cell = table->cellRect(line, column + 1);
        ASSERT_TRUE(cell.isValid());
        typeOnKeypad(table->viewport(), digits, cell.center());
    }
    void typeOnKeypad(QWidget* opener, const QString& digits, QPoint at = {}) {
        for (KeyboardNumber* old : findKeypads()) old->hide();
        QTest::mouseClick(opener, Qt::LeftButton, {}, at);
        KeyboardNumber* pad = nullptr;
        ASSERT_TRUE(test::waitUntil([&] {
            for (KeyboardNumber* k : findKeypads())
                if (k->isVisible()) pad = k;
            return pad != nullptr;
        }));
        for (QChar key : digits)
            QTest::mouseClick(pad->keyButton(QString(key)), Qt::LeftButton);
        QTest::mouseClick(pad->keyButton(KeypadInput::kEnter), Qt::LeftButton);
        authtest::settle();
    }
    static QList<KeyboardNumber*> findKeypads() {
        QList<KeyboardNumber*> all;
        for (QWidget* top : QApplication::topLevelWidgets())
            all += top->findChildren<KeyboardNumber*>();
        return all;
    }
    // The first line's cells after its title, as "a|b|c".
    std::string firstLine() {
        return demoPricesCellTexts(form->products()->linesModel(), 0)
            .mid(1, 5)
            .join(u'|')
            .toStdString();
    }

    void openForm() {
        // The keypad opens on the window's dialog layer.
        window = std::make_unique<QWidget>();
        auto* dialogs = new DialogHost(window.get());
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        form = new CreationSalesInvoiceScreen;
        layout->addWidget(form);
        window->resize(1920, 1080);
        window->show();
        dialogs->resize(window->size());
        ASSERT_TRUE(test::waitUntil([&] { return form->cubit()->selectedBranch().has_value(); }));
        authtest::settle();
    }
    void pick(const QString& barcode) {
        InvoiceProductSearchField* search = form->products()->searchField();
        const qsizetype before = form->cubit()->items().size();
        search->lineEdit()->clear();
        QTest::mouseClick(search->lineEdit(), Qt::LeftButton);
        QTest::keyClicks(search->lineEdit(), barcode);
        // The suggestions of the code typed, not those of the one before.
        ASSERT_TRUE(test::waitUntil([&] {
            return search->suggestions().size() == 1 &&
                   search->suggestions().first().barcode == barcode;
        }));
        search->pickSuggestion(0);
        ASSERT_TRUE(test::waitUntil([&] { return form->cubit()->items().size() == before + 1; }));
        authtest::settle();
    }
    // The one upload of kind sales_invoices after an upload run.
    Json uploadedInvoice() {
        test::await(find<SyncCubit>()->uploadAllData());
        const auto& uploads = server.uploads();
        const auto it = uploads.find(QStringLiteral("sales_invoices"));
        EXPECT_TRUE(it != uploads.end() && it->second.size() == 1u);
        return it == uploads.end() || it->second.empty() ? Json() : it->second.front().body;
    }

    std::unique_ptr<QWidget> window;
    CreationSalesInvoiceScreen* form = nullptr;
};

TEST_F(SalesDemoTenantPrices, TheFormPricesBeforeVatAndTheUploadAgreesWithItsTotal) {
    openForm();
    pick(QStringLiteral("100000012"));

    // 22 before VAT, 15 % on top: what the till and the quotation charge.
    EXPECT_EQ(firstLine(), "1|22|0%|15%|25.30");
    const SalesItemDto line = form->cubit()->items().first();
    OffersItemDto quoted;
    quoted.product = line.product;
    quoted.variable = line.variable;
    quoted.quantity = Num(1);
    quoted.priceTypeKey = *line.priceTypeKey;
    EXPECT_NEAR(quoted.total().toDouble(), line.total().toDouble(), 1e-9);
    EXPECT_EQ(form->paymentDetails()->paidField()->lineEdit()->text(), "25.30");
    EXPECT_EQ(form->paymentDetails()->remainingField()->lineEdit()->text(), "0");

    // Two at a price typed by hand.
    typeIntoCell(1, QStringLiteral("2"));
    typeIntoCell(2, QStringLiteral("20"));
    EXPECT_EQ(firstLine(), "2|20|0%|15%|46");
    EXPECT_EQ(form->paymentDetails()->paidField()->lineEdit()->text(), "46");

    ASSERT_TRUE(test::await(form->cubit()->saveInvoice()));
    const Json body = uploadedInvoice();
    EXPECT_DOUBLE_EQ(demoPricesNumber(body["total_price"]), 46);
    EXPECT_DOUBLE_EQ(demoPricesNumber(body["paid_amount"]), 46);
    ASSERT_EQ(body["items"].size(), 1u);
    const Json& item = body["items"][0];
    // The listed 22 / 3.30 split scaled to the typed 20.
    EXPECT_DOUBLE_EQ(demoPricesNumber(item["unit_price"]), 20);
    EXPECT_DOUBLE_EQ(demoPricesNumber(item["price_with_out_tax"]), 20);
    EXPECT_NEAR(demoPricesNumber(item["price_tax"]), 3, 1e-9);
    EXPECT_DOUBLE_EQ(demoPricesNumber(item["price_tobacco_tax"]), 0);
    EXPECT_NEAR(demoPricesNumber(item["total_price"]), 23, 1e-9);
    EXPECT_NEAR(demoPricesNumber(item["quantity"]) * demoPricesNumber(item["total_price"]),
                demoPricesNumber(body["total_price"]), 1e-9);
}

// Lines whose VAT falls on a half cent or less, paid as the form fills the
// paid amount in or as typed: each line's VAT is rounded to the cent, and the
// form, the saved invoice's display, its A4 PDF and the uploaded body all
// count the total and the remaining amount in those cents.
struct SalesCentsCase {
    const char* name;
    // Barcodes of the demo tenant, one unit each; coffee is 10 + 15 %, orange
    // juice 8.50 + 15 % (1.275, so 1.28) = 9.78.
    QStringList barcodes;
    QString firstQuantity;  // typed on the keypad, or empty for 1
    QString firstDiscount;  // %, typed, or empty for none
    QString typedPaid;      // or empty for the amount the form fills in
    double total;
    QString paidText;
    QString remainingText;
};

void PrintTo(const SalesCentsCase& k, std::ostream* os) { *os << k.name; }

class SalesCentsTable : public SalesDemoTenantPrices,
                        public ::testing::WithParamInterface<SalesCentsCase> {};

TEST_P(SalesCentsTable, RemainingIsCountedInCentsEverywhere) {
    const SalesCentsCase k = GetParam();
    openForm();
    for (const QString& barcode : k.barcodes) pick(barcode);
    if (!k.firstQuantity.isEmpty()) typeIntoCell(1, k.firstQuantity);
    if (!k.firstDiscount.isEmpty()) typeIntoCell(3, k.firstDiscount);
    if (!k.typedPaid.isEmpty())
        typeOnKeypad(form->paymentDetails()->paidField()->lineEdit(), k.typedPaid);
    EXPECT_NEAR(form->cubit()->totalAmount(), k.total, 1e-9);
    EXPECT_EQ(form->paymentDetails()->paidField()->lineEdit()->text(), k.paidText);
    EXPECT_EQ(form->paymentDetails()->remainingField()->lineEdit()->text(), k.remainingText);

    ASSERT_TRUE(test::await(form->cubit()->saveInvoice()));
    const SalesInvoiceModel saved = *form->cubit()->lastSavedInvoice();
    DisplaySalesInvoiceScreen display(saved);
    display.resize(1920, 1080);
    auto* details = display.findChild<SalesPaymentDetails*>();
    ASSERT_TRUE(details);
    EXPECT_EQ(details->viewRows().value(0), qMakePair(t.paidAmount, k.paidText));
    EXPECT_EQ(details->viewRows().value(1), qMakePair(t.remainingAmount, k.remainingText));

    ASSERT_TRUE(registerBundledFonts());
    const QString pdf = pdftest::pdfText(
        test::await(SalesInvoicePdfExporter::buildPdfWithFormat(saved, true)).bytes);
    EXPECT_TRUE(pdf.contains(toPrice(k.total))) << pdf.toStdString();
    EXPECT_TRUE(pdf.contains(k.paidText)) << pdf.toStdString();
    EXPECT_TRUE(pdf.contains(k.remainingText)) << pdf.toStdString();
    EXPECT_FALSE(pdf.contains(QStringLiteral("-0.01"))) << pdf.toStdString();

    const Json body = uploadedInvoice();
    EXPECT_NEAR(demoPricesNumber(body["total_price"]), k.total, 1e-9);
    EXPECT_DOUBLE_EQ(demoPricesNumber(body["paid_amount"]), k.paidText.toDouble());
    double lines = 0;
    for (const Json& item : body["items"])
        lines += demoPricesNumber(item["quantity"]) * demoPricesNumber(item["total_price"]);
    EXPECT_NEAR(lines, k.total, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SalesCentsTable,
    ::testing::Values(
        SalesCentsCase{"juice", {"100000003"}, {}, {}, {}, 9.78, "9.78", "0"},
        // 25.50 + 3.83 and 10 + 1.50.
        SalesCentsCase{"coffeeAndThreeJuices", {"100000003", "100000001"}, "3", {}, {},
                       40.83, "40.83", "0"},
        // 7.65 + 15 % (1.1475, so 1.15) = 8.80.
        SalesCentsCase{"discounted", {"100000003"}, {}, "10", {}, 8.80, "8.80", "0"},
        SalesCentsCase{"partlyPaid", {"100000003"}, {}, {}, "5", 9.78, "5", "4.78"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
