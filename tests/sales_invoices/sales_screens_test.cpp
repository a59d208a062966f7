/*
 * Builds the sales list, form and display screens one at a time, without the shell, and checks how
 * they draw, which figures they show and what they share. The fixture owns the screen on show, and
 * showing another destroys it, so pointers into the old one must not be used afterwards. Layout
 * code gets its window size from a fixture member, and sharing goes to a recorder whose file names
 * and bytes the tests read.
 */
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QScrollArea>
#include <QListWidget>
#include <QTest>

#include "app/core/utils/provider.h"
#include "app/core/widgets/buttons/primary_button.h"
#include "app/core/widgets/choice_elements.h"
#include "app/presentation/common/widgets/invoices_filter_dialog.h"
#include "app/core/widgets/table/table_elements.h"
#include "app/presentation/cashier/controller/price_type_key_provider.h"
#include "app/presentation/sales_invoices/screens/creation_sales_invoice_screen.h"
#include "app/presentation/sales_invoices/screens/display_sales_invoice_screen.h"
#include "app/presentation/sales_invoices/screens/sales_invoices_screen.h"
#include "app/presentation/sales_invoices/widgets/invoice_product_search_field.h"
#include "app/presentation/sales_invoices/widgets/sales_invoice_sections.h"
#include "app/service_registry.h"
#include "app/ui/application_theme.h"
#include "helper/layout_tests.h"
#include "platform/pdf_printer.h"
#include "sales_invoices/sales_fixture.h"
#include "support/render_checks.h"
#include "support/screen_driving.h"
#include "support/worker_hold.h"

namespace salestest {

namespace {

using test::RecordingShare;

class SalesScreens : public SalesTest {
protected:
    void SetUp() override {
        SalesTest::SetUp();
        ASSERT_TRUE(applyApplicationTheme());
        // Reads the member at each call, so a test changes the size by assigning windowSize. The
        // source holds `this` and is taken out again in TearDown.
        setLayoutWindowSizeSource([this] { return windowSize; });
        // Swapped before a screen is built, so the screens' share actions end in the recorder.
        getIt().replaceInstance<ShareService>(share);
    }
    void TearDown() override {
        // The screen goes first, and the events it left behind run while the services and the
        // database are still up.
        shown.reset();
        QCoreApplication::processEvents();
        setLayoutWindowSizeSource({});
        test::await(LocaleSettings::setLocale(AppLocale::en));
        SalesTest::TearDown();
    }
    template <typename W>
    W* show(W* w, QSize size) {
        // `w` was built by the caller, so its constructor still saw the former windowSize. A test
        // whose layout is chosen at construction sets the member before the call.
        windowSize = size;
        // Takes ownership of `w` and destroys the screen shown before it.
        shown.reset(w);
        w->resize(size);
        w->show();
        QCoreApplication::processEvents();
        return w;
    }
    void render(QWidget* w, const QString& name) {
        // Runs the event loop for a moment, so pending layout and paint work is done before the
        // picture is taken.
        QTest::qWait(30);
        const QString dir =
            QCoreApplication::applicationDirPath() + QStringLiteral("/sales_invoices_screens");
        const QString lang =
            currentAppLocale() == AppLocale::ar ? QStringLiteral("ar") : QStringLiteral("en");
        test::saveShot(w, dir, name, lang);
        test::expectRenderedCleanly(w, name + u'_' + lang);
    }
    SalesInvoiceModel richInvoice() {
        ClientModel nora;
        nora.name = QStringLiteral("Nora");
        nora.phone = QStringLiteral("0551234567");
        SalesInvoiceModel invoice = stored("INV-2025-0001", 1, test::local(2025, 3, 5, 10), nora);
        return invoice;
    }

    QSize windowSize{1920, 1080};
    // Shared with the registry, so the tests see what the screens hand over.
    std::shared_ptr<RecordingShare> share = std::make_shared<RecordingShare>();
    std::unique_ptr<QWidget> shown;
};

struct Look {
    AppLocale locale;
    QSize size;
};

class SalesScreensLook : public SalesScreens, public ::testing::WithParamInterface<Look> {};

TEST_P(SalesScreensLook, EveryScreenRendersCleanly) {
    const Look look = GetParam();
    // Screens pick their layout when built: the window has its size first.
    windowSize = look.size;
    test::await(LocaleSettings::setLocale(look.locale));
    const QString sizeName =
        look.size.width() > 1000 ? QStringLiteral("desktop") : QStringLiteral("mobile");

    // Comes before the first stored invoice, as the empty state cannot be reached afterwards in
    // this run.
    auto* empty = show(new SalesInvoicesScreen, look.size);
    ASSERT_TRUE(test::waitUntil([&] { return empty->cubit()->is<SalesInvoicesEmpty>(); }));
    QCoreApplication::processEvents();
    ASSERT_TRUE(empty->emptyText());
    EXPECT_EQ(qobject_cast<QLabel*>(empty->emptyText())->text(), t.noInvoicesYet);
    render(empty, "list_empty_" + sizeName);

    richInvoice();
    stored("INV-2025-0002", 2, test::local(2025, 3, 4, 9));
    auto* list = show(new SalesInvoicesScreen, look.size);
    ASSERT_TRUE(test::waitUntil([&] { return list->cubit()->is<SalesInvoicesLoaded>(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(list->rows().size(), 2);
    render(list, "list_rows_" + sizeName);
    // Copied, as the next show() destroys the list while the display screen at the end still needs
    // an invoice.
    const SalesInvoiceModel invoice = list->cubit()->result().items.last();

    auto* form = show(new CreationSalesInvoiceScreen, look.size);
    // Branches arrive with the form's own loading; products are added once they are there.
    ASSERT_TRUE(test::waitUntil([&] { return !form->cubit()->branches().isEmpty(); }));
    form->cubit()->addProduct(salesProduct(5));
    // Has two variables and still makes one line, so the form ends up with two lines in all.
    form->cubit()->addProduct(salesProduct(6, {20, 30}));
    form->cubit()->updateProductDiscount(0, 10);
    QCoreApplication::processEvents();
    EXPECT_EQ(form->products()->linesModel()->rowCount(), 2);
    render(form, "form_lines_" + sizeName);
    if (look.size.width() < 1000) {
        // The lines sit below the main information on a phone.
        for (QWidget* p = form->products()->parentWidget(); p; p = p->parentWidget())
            if (auto* area = qobject_cast<QScrollArea*>(p)) {
                // Moves the nearest scroll area above the section and stops there, leaving outer
                // ones as they are.
                area->ensureWidgetVisible(form->products(), 0, 0);
                break;
            }
        // Has a name of its own, so it does not replace the picture taken before the scroll.
        render(form, "form_lines_scrolled_" + sizeName);
    }
    // The paid and remaining amounts at the foot of the form.
    for (QWidget* p = form->paymentDetails()->parentWidget(); p; p = p->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(p)) {
            area->ensureWidgetVisible(form->paymentDetails(), 0, 0);
            break;
        }
    render(form, "form_payment_" + sizeName);

    auto* display = show(new DisplaySalesInvoiceScreen(invoice), look.size);
    render(display, "display_" + sizeName);
}

// Both languages at both sizes. Size and language are part of the picture names, so the four runs
// do not overwrite each other.
INSTANTIATE_TEST_SUITE_P(Looks, SalesScreensLook,
                         ::testing::Values(Look{AppLocale::en, {1920, 1080}},
                                           Look{AppLocale::ar, {1920, 1080}},
                                           Look{AppLocale::en, {400, 800}},
                                           Look{AppLocale::ar, {400, 800}}));

TEST_F(SalesScreens, DisplayShowsTheStoredFigures) {
    SalesInvoiceModel invoice = stored("INV-2025-0001");
    auto* desktop = show(new DisplaySalesInvoiceScreen(invoice), {1920, 1080});
    auto* payment = desktop->findChild<SalesPaymentDetails*>();
    ASSERT_TRUE(payment);
    // 238.05 in total less the 100 paid leaves 138.05. The invoice has no notes, so there is no
    // fourth row.
    EXPECT_EQ(
        payment->viewRows(),
        (QList<QPair<QString, QString>>{
            {t.paidAmount, "100"}, {t.remainingAmount, "138.05"}, {t.paymentMethodLabel, "cash"}}));
    auto* info = desktop->findChild<SalesMainInformationViewer*>();
    ASSERT_TRUE(info);
    // The row labelled as invoice number shows the code given on saving, and the row labelled as
    // code shows the number entered on the form.
    EXPECT_EQ(info->rows()[0], qMakePair(t.invoiceNumber, QStringLiteral("SI-7-1")));
    EXPECT_EQ(info->rows()[1], qMakePair(t.code, QStringLiteral("INV-2025-0001")));
    EXPECT_EQ(info->rows()[2], qMakePair(t.customerName, t.notSpecified));
    // Hangs on remoteId, which a newly stored invoice does not have; setting it to 40 below turns
    // the status to uploaded.
    EXPECT_EQ(info->rows()[7], qMakePair(t.status, t.isNotUploaded));

    // A row without a code falls back to SAL-<year>-<id>; notes show when set,
    // and a paid-up invoice has nothing remaining.
    invoice.id = 12;
    invoice.code.clear();
    invoice.invoiceNotes = QStringLiteral("Deliver Sunday");
    invoice.paidAmount = invoice.getTotal();
    invoice.remoteId = 40;
    invoice.items.clear();
    invoice.paidAmount = Num(0);
    auto* phone = show(new DisplaySalesInvoiceScreen(invoice), {400, 800});
    // Looked up again, because the viewer found before went away with the desktop screen.
    info = phone->findChild<SalesMainInformationViewer*>();
    ASSERT_TRUE(info);
    // The id is padded to three digits, so 12 becomes 012.
    EXPECT_EQ(info->rows()[0].second, "SAL-2025-012");
    EXPECT_EQ(info->rows()[7].second, t.isUploaded);
    payment = phone->findChild<SalesPaymentDetails*>();
    // No lines and nothing paid leave 0. value() gives an empty pair for a missing row, so a
    // shorter list fails the check instead of reading out of range.
    EXPECT_EQ(payment->viewRows().value(1).second, "0");
    EXPECT_EQ(payment->viewRows().value(3),
              qMakePair(t.invoiceNotes, QStringLiteral("Deliver Sunday")));
    // No lines, no products section on the phone.
    EXPECT_EQ(phone->findChild<SalesInvoiceProductsViewerMobile*>(), nullptr);
}

TEST_F(SalesScreens, ShareHandsTheThermalPdfOver) {
    const SalesInvoiceModel invoice = stored("INV-2025-0001");
    auto* display = show(new DisplaySalesInvoiceScreen(invoice), {1920, 1080});
    ASSERT_TRUE(display->shareButton());
    display->shareButton()->tap();
    // The tap returns before the PDF is ready, so the recorder is polled.
    ASSERT_TRUE(test::waitUntil([&] { return !share->files.isEmpty(); }));
    // The file is named after the invoice's code, not its number.
    EXPECT_EQ(share->files, QStringList{"sales_SI-7-1.pdf"});
    EXPECT_TRUE(share->bytes.first().startsWith("%PDF"));

    // The list's row action does the same.
    auto* list = show(new SalesInvoicesScreen, {1920, 1080});
    ASSERT_TRUE(test::waitUntil([&] { return list->cubit()->is<SalesInvoicesLoaded>(); }));
    list->runAction(list->cubit()->result().items.first(), ActionTable::share);
    // The recorder keeps the first file, so the second share brings it to two.
    ASSERT_TRUE(test::waitUntil([&] { return share->files.size() == 2; }));
    EXPECT_EQ(share->files.last(), "sales_SI-7-1.pdf");
}

TEST_F(SalesScreens, SaveAndShareStoresThenSharesTheStoredInvoice) {
    auto* form = show(new CreationSalesInvoiceScreen, {1920, 1080});
    ASSERT_TRUE(test::waitUntil([&] { return !form->cubit()->branches().isEmpty(); }));
    form->cubit()->addProduct(salesProduct(5));
    QCoreApplication::processEvents();
    // The worker is held, so the save surely runs at the second tap.
    test::WorkerHold hold(*db);
    form->shareButton()->tap();
    // A second tap while the save runs only asks to wait.
    form->shareButton()->tap();
    // Has to come before the wait, as the save cannot finish while the worker is held.
    hold.release();
    ASSERT_TRUE(test::waitUntil([&] { return !share->files.isEmpty(); }));
    EXPECT_EQ(share->files, QStringList{"sales_SI-7-1.pdf"});
    // Two taps, one row: the second one did not start another save.
    EXPECT_EQ(count("sales_invoices"), 1);
    EXPECT_TRUE(toasts.contains("warning " + t.main.pleaseWaitForProcessing));
}

TEST_F(SalesScreens, TheVariableChoiceFindsTheFormsPriceTypeKey) {
    // Set before the form is built, so the form starts in this mode.
    priceMode(PriceMode::variable);
    auto* form = show(new CreationSalesInvoiceScreen, {1920, 1080});
    form->cubit()->updateInvoicePriceType("vip");
    // Looked up from the search field, as the variable choice would do it, so the provider has to
    // be reachable from there and not just from the form.
    auto provider = lookup<PriceTypeKeyProvider>(form->products()->searchField());
    ASSERT_TRUE(provider);
    EXPECT_EQ(provider->effectivePriceTypeKey(), "vip");
}

TEST_F(SalesScreens, FilterButtonLooksActiveWhileAFilterIsSet) {
    auto* list = show(new SalesInvoicesScreen, {1920, 1080});
    ASSERT_TRUE(test::waitUntil([&] { return list->cubit()->is<SalesInvoicesEmpty>(); }));
    EXPECT_FALSE(list->filterDrawnActive());
    // The list is empty with and without this filter, so the button's look has to follow the
    // filter and not the rows.
    list->cubit()->applyFilter(2, std::nullopt, std::nullopt);
    ASSERT_TRUE(test::waitUntil([&] { return list->filterDrawnActive(); }));
    list->cubit()->applyFilter(std::nullopt, std::nullopt, std::nullopt);
    ASSERT_TRUE(test::waitUntil([&] { return !list->filterDrawnActive(); }));
}

}  // namespace

}  // namespace salestest
