/*
 * Tests the quotation form, viewers, list and PDF output in a bare window instead of the whole
 * shell. A Host supplies the dialog layer and the desktop screen stack, and put() shows a screen
 * in it at a chosen size that also feeds the app's layout source, so one test can ask for the
 * desktop or the phone layout. Tests act on widgets or on the cubit, wait for asynchronous work,
 * then compare cubit, widgets or stored rows. Recording doubles catch shared files and print jobs,
 * and the phone's page flow runs through a Navigator at the end.
 */
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPdfDocument>
#include <QProcess>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>

#include "app/core/utils/provider.h"
#include "app/core/widgets/buttons/primary_button.h"
#include "app/core/widgets/choice_elements.h"
#include "app/core/widgets/dialog_host.h"
#include "app/core/widgets/dialogs/kit_dialogs.h"
#include "app/core/widgets/dialogs/pdf_preview_dialog.h"
#include "app/core/widgets/headers.h"
#include "app/core/widgets/small_elements.h"
#include "app/core/widgets/table/table_elements.h"
#include "app/core/widgets/text_fields/custom_text_form_field.h"
#include "app/presentation/cashier/dialogs/select_variable_dialog.h"
#include "app/presentation/main/controller/main_desktop_cubit.h"
#include "app/presentation/offers_invoices/screens/creation_offers_invoice_screen.h"
#include "app/presentation/offers_invoices/screens/offers_invoices_screens.h"
#include "app/printing/pdf/invoice_pdf_exporters.h"
#include "app/printing/ui/invoice_print_helper.h"
#include "app/ui/application_theme.h"
#include "helper/app_locale.h"
#include "helper/layout_tests.h"
#include "offers_fixture.h"
#include "platform/pdf_printer.h"
#include "support/render_checks.h"
#include "support/screen_driving.h"
#include "support/worker_hold.h"

namespace offerstest {
namespace {

using test::RecordingShare;

// Returns the first visible match, or null. A screen can hold a desktop and a phone variant of a
// part at once, so a plain findChild could return the hidden one. An empty name matches any object
// name.
template <typename W>
W* shown(QWidget* root, const QString& name = {}) {
    for (W* w : root->findChildren<W*>(name))
        if (w->isVisible()) return w;
    return nullptr;
}

// Hidden labels are left out, so the root must have been shown before this is called; otherwise
// the list is empty.
QStringList shownTexts(QWidget* root, const QString& name) {
    QStringList out;
    for (QLabel* l : root->findChildren<QLabel*>(name))
        if (l->isVisible()) out << l->text();
    return out;
}

// A stored quotation of two lines, uploaded or not, with or without its
// people and payment method; the stored totals differ on purpose so that a
// viewer that recomputed them would show.
OffersInvoiceModel storedQuotation(bool full) {
    OffersInvoiceModel q;
    q.id = 1;
    q.invoiceNumber = QStringLiteral("QUO-2025-001");
    q.code = QStringLiteral("QT-7-1");
    q.branch.id = 1;
    q.branch.name = QStringLiteral("Main");
    q.releaseDate = test::local(2025, 3, 5, 12);
    q.expiryDate = test::local(2025, 3, 20, 12);
    // Three Tea at 100 with 10 % off, so a discount worked out from this line would be 30, not the
    // 10 stored below.
    OffersItemDto a;
    a.product = tea();
    a.variable = tea().vars[0];
    a.quantity = Num(3);
    a.discountPercentage = Num(10);
    a.priceTypeKey = QStringLiteral("retail");
    // Two of the second Coffee variable at 150, without a discount. With the Tea line this makes
    // 600 before tax.
    OffersItemDto b;
    b.product = coffee();
    b.variable = coffee().vars[1];
    b.quantity = Num(2);
    b.priceTypeKey = QStringLiteral("retail");
    q.items = {a, b};
    // 680 is 600 − 10 + 90, while finalAmount is one higher on purpose: a viewer's total then
    // shows which of the two fields it reads.
    q.totalAmount = Num(680);
    q.finalAmount = Num(681);
    q.totalDiscount = Num(10);
    q.totalTaxAmount = Num(90);
    // Without this block the customer, delegate, payment method and remote id keep their defaults,
    // which is the case the notSpecified texts are tested with.
    if (full) {
        ClientModel c;
        c.id = 1;
        c.name = QStringLiteral("Ali Hassan");
        q.customer = c;
        DelegateModel d;
        d.id = 1;
        d.name = QStringLiteral("Khaled");
        q.delegate = d;
        PaymentMethodModel m;
        m.id = 1;
        m.nameEn = QStringLiteral("Cash");
        m.nameAr = QStringLiteral("نقدي");
        q.paymentMethod = m;
        q.remoteId = 40;
    }
    return q;
}

class QuotationScreensTest : public OffersTest {
protected:
    // A window with the dialog layer and the desktop screen stack.
    struct Host {
        // Declared before dialogs because members are initialised in order of declaration and the
        // dialog host is built as a child of this window, which also deletes it.
        QWidget window;
        DialogHost* dialogs;
        std::shared_ptr<MainDesktopCubit> stack = std::make_shared<MainDesktopCubit>();
        Host() : dialogs(new DialogHost(&window)) {
            // Provided on the window so that screens placed inside it can find the stack by
            // looking up their parents.
            provide<MainDesktopCubit>(&window, stack);
            // The layout installs itself on the window. Its margins are set to zero so that a
            // screen gets the full size passed to put().
            new QVBoxLayout(&window);
            window.layout()->setContentsMargins(0, 0, 0, 0);
        }
    };
    void SetUp() override {
        OffersTest::SetUp();
        ASSERT_TRUE(applyApplicationTheme());
        // The layout code now asks this fixture for the window size. The lambda holds this, so
        // TearDown has to clear it before the fixture is destroyed.
        setLayoutWindowSizeSource([this] { return windowSize; });
        // Replaces the platform's share service, so sharing ends in a list of file names and sizes
        // that tests can read.
        getIt().replaceInstance<ShareService>(share);
    }
    // Undoes what outlives a single test: the print hooks, the size source and the locale. A test
    // that ends early on a failed ASSERT still passes through here, so the next one starts in
    // English with no leftover hooks.
    void TearDown() override {
        InvoicePrintHelper::hooks() = {};
        setLayoutWindowSizeSource({});
        useLocale(AppLocale::en);
        OffersTest::TearDown();
    }
    // windowSize is set before the screen is added and shown, so layout decisions made from then
    // on see the requested size. Adding the screen to the layout makes the window its parent, so
    // the Host deletes it.
    template <typename S>
    S* put(Host& host, S* screen, QSize size = {1920, 1080}) {
        windowSize = size;
        host.window.layout()->addWidget(screen);
        host.window.resize(size);
        host.window.show();
        test::settle();
        return screen;
    }
    // Lets pending work finish, waits 30 ms and settles again before the picture is taken, so that
    // timed changes have a chance to end. The language goes to saveShot beside the name, which
    // keeps the English and Arabic pictures of one screen apart.
    void render(QWidget* w, const QString& name) {
        test::settle();
        QTest::qWait(30);
        test::settle();
        const QString dir =
            QCoreApplication::applicationDirPath() + QStringLiteral("/offers_invoices_screens");
        const QString lang =
            currentAppLocale() == AppLocale::ar ? QStringLiteral("ar") : QStringLiteral("en");
        test::saveShot(w, dir, name, lang);
        test::expectRenderedCleanly(w, name);
    }
    CreationOffersInvoiceScreen* openForm(Host& host, QSize size = {1920, 1080}) {
        auto* screen = put(host, new CreationOffersInvoiceScreen(newCubit()), size);
        // A filled list of payment methods is taken as the sign that the form's data has loaded.
        // This is an EXPECT because ASSERT can't be used in a function that returns a value, so a
        // timeout is reported but the test goes on.
        EXPECT_TRUE(test::waitUntil([&] { return !screen->cubit()->paymentMethods.isEmpty(); }));
        test::settle();
        return screen;
    }
    // The form opened from the list, with Tea, a customer and a delegate:
    // ready to save.
    CreationOffersInvoiceScreen* openFilledFormOverList(Host& host) {
        // The list goes on the stack before the form, so leaving the form after a save has the
        // list to return to. Tests read that return from currentScreen().
        host.stack->setNewScreen(ScreenDesc::of(ScreenKind::offersInvoice));
        host.stack->setNewScreen(ScreenDesc::of(ScreenKind::creationOffersInvoice));
        auto* screen = openForm(host);
        auto cubit = screen->cubit();
        cubit->addProduct(tea());
        cubit->selectedCustomer = customer(1);
        cubit->updateSelectedDelegate(delegate(1));
        test::settle();
        return screen;
    }

    // Read through the size source on each request, so assigning it changes the layout size
    // without installing the source again.
    QSize windowSize{1920, 1080};
    std::shared_ptr<RecordingShare> share = std::make_shared<RecordingShare>();
};

// ---- Form ------------------------------------------------------------------------------

TEST_F(QuotationScreensTest, TheNumberFieldFillsInOnceInitializeEndsAndStaysReadOnly) {
    Host host;
    // The database worker is held busy, so initialize cannot end before the
    // field has been looked at.
    test::WorkerHold hold(*db);
    // Created after the hold, so the database work it starts has to queue behind it and the empty
    // field can be observed reliably.
    auto cubit = newCubit();
    auto* screen = new CreationOffersInvoiceScreen(cubit);
    auto* main = screen->findChild<OffersMainInformationEditDesktop*>();
    ASSERT_TRUE(main);
    put(host, screen);
    // Had the worker been free, the number could already have arrived here and the check would
    // depend on timing.
    EXPECT_TRUE(main->numberField()->text().isEmpty());
    hold.release();
    ASSERT_TRUE(test::waitUntil([&] { return main->numberField()->text() == "QUO-2025-001"; }));
    EXPECT_TRUE(main->numberField()->lineEdit()->isReadOnly());
    // The variable choice finds this form's key through the screen.
    EXPECT_EQ(SelectVariableDialog::resolvePriceTypeKey(main, std::nullopt),
              cubit->effectivePriceTypeKey());
}

TEST_F(QuotationScreensTest, ABranchChangeThatWouldDropLinesAsksFirst) {
    Host host;
    auto* screen = openForm(host);
    auto cubit = screen->cubit();
    auto* main = screen->findChild<OffersMainInformationEditDesktop*>();
    // Asks for the branch list anew on each call, and picks by visible text, so the order of the
    // branches doesn't matter.
    const auto pickBranch = [&](const char* name) {
        CustomDropList* list = main->branchList();
        list->pick(list->combo()->findText(QString::fromUtf8(name)));
        test::settle();
    };
    // The branch already chosen, then another one with no lines: no question.
    pickBranch("Main");
    EXPECT_FALSE(host.dialogs->hasDialog());
    pickBranch("North");
    EXPECT_FALSE(host.dialogs->hasDialog());
    EXPECT_EQ(cubit->selectedBranch->name, "North");

    cubit->addProduct(tea());
    // Noted before the change, because a refused change is recognised below by this key going up
    // by exactly one.
    const int key = main->branchListKey();
    pickBranch("Main");
    ASSERT_TRUE(test::waitUntil([&] { return host.dialogs->hasDialog(); }));
    auto* dialog = host.dialogs->topPanel()->findChild<ConfirmDialog*>("changeBranchDialog");
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->width(), 400);
    // Escape counts as a refusal: North and the one Tea line stay. The combo had already moved to
    // Main, so the raised key goes with the list showing North again.
    QTest::keyClick(host.dialogs, Qt::Key_Escape);
    ASSERT_TRUE(test::waitUntil([&] { return main->branchListKey() == key + 1; }));
    test::settle();
    EXPECT_EQ(cubit->selectedBranch->name, "North");
    EXPECT_EQ(cubit->items.size(), 1);
    EXPECT_EQ(main->branchList()->combo()->currentText(), "North");

    pickBranch("Main");
    ASSERT_TRUE(test::waitUntil([&] { return host.dialogs->hasDialog(); }));
    // Confirming the same change drops the lines and only then is Main expected as the selected
    // branch.
    test::click(host.dialogs->topPanel()->findChild<ConfirmDialog*>()->confirmButton());
    ASSERT_TRUE(test::waitUntil([&] { return cubit->items.isEmpty(); }));
    EXPECT_EQ(cubit->selectedBranch->name, "Main");
}

TEST_F(QuotationScreensTest, ALinePricedZeroShowsZerosAndTheKeypadEditsCells) {
    Host host;
    auto* screen = openForm(host);
    auto cubit = screen->cubit();
    cubit->addProduct(tea());
    test::settle();
    auto* products = shown<OffersInvoiceProductsEditDesktop>(screen);
    ASSERT_TRUE(products);
    DocumentLinesTable* table = products->linesTable();
    ASSERT_TRUE(table && table->isVisible());
    // Discount cell: the third framed value.
    QList<int> cells;
    for (int column = 0; column < table->model()->columnCount(); ++column)
        if (table->model()->index(0, column).data(kDocumentLineCellRole).toInt() ==
            int(DocumentLineCell::keypad))
            cells << column;
    ASSERT_EQ(cells.size(), 3);
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->cellRect(0, cells[2]).center());
    test::settle();
    ASSERT_TRUE(host.dialogs->hasDialog());
    auto* keypad = host.dialogs->topPanel()->findChild<KeyboardNumber*>();
    ASSERT_TRUE(keypad);
    // The taps add up to one number: 1 and then 5 give 15, which reaches the line only through
    // onSubmit().
    for (const char* key : {"1", "5"}) keypad->onKeyTap(QString::fromLatin1(key));
    keypad->onSubmit();
    ASSERT_TRUE(test::waitUntil([&] { return cubit->items[0].discountPercentage == Num(15); }));
    test::settle();

    // Set after the discount so that the line has a price of 0 and a discount of 15 % together.
    // Zero is a real value here and must not be treated as a missing one.
    cubit->updateProductUnitPrice(0, Num(0));
    test::settle();
    // Reads the display text of the whole row from the model, so the positions below are column
    // indexes: 2 is the quantity, 3 the unit price, 4 the discount and 6 the total.
    QStringList texts;
    for (int column = 0; column < table->model()->columnCount(); ++column)
        texts << table->model()->index(0, column).data().toString();
    // A 0 shows as 0, never as its column's name: 0 − 15 % of 0 is exactly 0.
    ASSERT_EQ(texts.size(), 8) << texts.join("|").toStdString();
    EXPECT_EQ(texts[2], QStringLiteral("1"));
    EXPECT_EQ(texts[3], QStringLiteral("0"));
    EXPECT_EQ(texts[4], QStringLiteral("15%"));
    EXPECT_EQ(texts[6], QStringLiteral("0"));
    EXPECT_FALSE(texts.contains(t.unitPrice) || texts.contains(t.totalPrice)) << texts.join("|").toStdString();
}

// The two summaries share one cubit and the same four labels but differ in order: the desktop
// starts with the total before tax, while the phone shows it third, after discount and tax.
TEST_F(QuotationScreensTest, SummariesListTheirRowsInTheirLayoutsOrder) {
    auto cubit = newCubit();
    OffersPaymentSummaryDesktop desktop(cubit);
    OffersPaymentSummaryMobile mobile(cubit);
    EXPECT_EQ(desktop.rowLabels(),
              (QStringList{t.totalBeforeTax, t.totalDiscount, t.taxValue, t.totalAfterTax}));
    EXPECT_EQ(mobile.rowLabels(),
              (QStringList{t.totalDiscount, t.taxValue, t.totalBeforeTax, t.totalAfterTax}));
}

// One row of the test: the text typed into each field of the sheet, and the quantity and discount
// the line must have after saving. The line starts at quantity 2 and discount 5, so those numbers
// mean that nothing was changed.
struct SheetCase {
    const char* quantity;
    const char* discount;
    qint64 quantityAfter;
    double discountAfter;
};

// Adds the case parameter to the screen fixture, so each case gets its own set-up, form and line.
class LineSheetTest : public QuotationScreensTest,
                      public ::testing::WithParamInterface<SheetCase> {};

TEST_P(LineSheetTest, EmptyOrRefusedValuesKeepTheLine) {
    Host host;
    // The narrow size selects the phone layout, where lines are cards edited in a sheet instead of
    // table cells edited by keypad.
    auto* screen = openForm(host, {400, 800});
    auto cubit = screen->cubit();
    cubit->addProduct(tea());
    // Both starting values differ from a new line's quantity of 1 and from 0, so a kept value
    // can't be confused with a reset one.
    cubit->updateItemQuantity(0, Num(2));
    cubit->updateItemDiscount(0, 5);
    test::settle();
    auto* products = shown<OffersInvoiceProductsEditMobile>(screen);
    ASSERT_TRUE(products);
    DocumentLineCards* cards = products->lineCards();
    ASSERT_TRUE(cards && cards->isVisible());
    // The edit control is a painted part of the card, not a widget, so its rectangle is asked for
    // and clicked on the viewport.
    QTest::mouseClick(cards->viewport(), Qt::LeftButton, {}, cards->partRect(0, DocumentLinePart::edit).center());
    test::settle();
    ASSERT_TRUE(host.dialogs->hasDialog());
    QWidget* sheet = host.dialogs->topPanel();
    auto* quantity = sheet->findChild<CustomTextFormField*>(QStringLiteral("offersSheetQuantity"));
    auto* discount = sheet->findChild<CustomTextFormField*>(QStringLiteral("offersSheetDiscount"));
    ASSERT_TRUE(quantity && discount);
    // An empty parameter sends no keys, which leaves the field as the sheet opened it.
    QTest::keyClicks(quantity->lineEdit(), QString::fromLatin1(GetParam().quantity));
    QTest::keyClicks(discount->lineEdit(), QString::fromLatin1(GetParam().discount));
    // The buttons carry their identity in the dynamic property "key" rather than in objectName, so
    // findChild by name wouldn't find them.
    PrimaryButton* save = nullptr;
    for (auto* b : sheet->findChildren<PrimaryButton*>())
        if (b->property("key").toString() == "offersSheetSave") save = b;
    test::click(save);
    ASSERT_TRUE(test::waitUntil([&] { return !host.dialogs->hasDialog(); }));
    EXPECT_EQ(cubit->items[0].quantity, Num(GetParam().quantityAfter));
    EXPECT_EQ(cubit->items[0].discountPercentage, Num(GetParam().discountAfter));
}

// In order: both left empty keeps 2 and 5; a discount of 150 is refused and 5 stays; 7 and 100 are
// both taken, so 100 % is still allowed; and "4x" with "a20" ends as 4 and 20.
INSTANTIATE_TEST_SUITE_P(Fields, LineSheetTest,
                         ::testing::Values(SheetCase{"", "", 2, 5}, SheetCase{"", "150", 2, 5},
                                           SheetCase{"7", "100", 7, 100},
                                           // Digits only: the letters never reach the field.
                                           SheetCase{"4x", "a20", 4, 20}));

TEST_F(QuotationScreensTest, SaveAndShareHandsTheStoredQuotationOverThenLeaves) {
    Host host;
    auto* screen = openFilledFormOverList(host);
    auto cubit = screen->cubit();
    test::click(screen->desktopSaveAndShare());
    // The file is handed over before the screen changes, so the share is awaited first and the
    // return to the list second. The single row in the table shows that sharing didn't store the
    // quotation twice.
    ASSERT_TRUE(test::waitUntil([&] { return !share->files.isEmpty(); }));
    EXPECT_EQ(share->files, QStringList{"quotation_QT-7-1.pdf"});
    EXPECT_GT(share->sizes[0], 0);
    ASSERT_TRUE(test::waitUntil(
        [&] { return host.stack->currentScreen()->kind == ScreenKind::offersInvoice; }));
    EXPECT_EQ(count(QStringLiteral("offers_invoices")), 1);
}

TEST_F(QuotationScreensTest, ASecondTapOnABusySaveOnlyAsksToWait) {
    Host host;
    auto* screen = openFilledFormOverList(host);
    auto cubit = screen->cubit();
    // Empties the toasts gathered while the form was opened, so the comparison at the end sees
    // only those of the two taps.
    takeToasts();
    // The worker held busy, so the first save is surely still running at the
    // second tap.
    test::WorkerHold hold(*db);
    // A QPointer becomes null when the button is deleted, which can happen once the save succeeds
    // and the form is left.
    QPointer<PrimaryButton> save = screen->desktopSave();
    QTest::mouseClick(save, Qt::LeftButton, {}, save->rect().center());
    EXPECT_TRUE(cubit->isSaving());
    EXPECT_TRUE(save->params().isLoading);
    QTest::mouseClick(save, Qt::LeftButton, {}, save->rect().center());
    hold.release();
    ASSERT_TRUE(test::waitUntil(
        [&] { return host.stack->currentScreen()->kind == ScreenKind::offersInvoice; }));
    // The order matters: the second tap's warning appears while the first save is held, and the
    // success follows after the release. One stored row proves that the second tap started no save
    // of its own.
    EXPECT_EQ(takeToasts(), (QStringList{"warning: " + t.main.pleaseWaitForProcessing,
                                         "success: " + t.offerInvoiceAddedSuccessfully}));
    EXPECT_EQ(count(QStringLiteral("offers_invoices")), 1);
}

TEST_F(QuotationScreensTest, TheA4PdfCarriesTheQuotationNumber) {
    const OffersInvoiceModel q = storedQuotation(true);
    EXPECT_EQ(OffersInvoicePdfExporter::fileNameFor(q), "quotation_QT-7-1");
    // The file name is built from the code when there is one and falls back to the invoice number
    // when the code is empty.
    OffersInvoiceModel uncoded = q;
    uncoded.code.clear();
    EXPECT_EQ(OffersInvoicePdfExporter::fileNameFor(uncoded), "quotation_QUO-2025-001");
    const InvoicePdfBuildResult pdf =
        test::await(OffersInvoicePdfExporter::buildPdfWithFormat(q, true));
    const QString file = dir.file(QStringLiteral("quotation.pdf"));
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(pdf.bytes);
    // Closed before pdftotext starts, so that the other process reads a complete file and not one
    // whose end is still in a buffer.
    out.close();
    QProcess text;
    // Needs the pdftotext program on the search path; "-" sends the text to standard output.
    // waitForFinished also returns false when the program could not be started, so a machine
    // without it fails here.
    text.start(QStringLiteral("pdftotext"), {file, QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(20000));
    EXPECT_TRUE(QString::fromUtf8(text.readAllStandardOutput()).contains("QUO-2025-001"));
}

// ---- Viewers --------------------------------------------------------------------------------

TEST_F(QuotationScreensTest, ViewersShowStoredTotalsAndNotSpecifiedForMissingPeople) {
    const OffersInvoiceModel bare = storedQuotation(false);
    // 3 × 100 + 2 × 150, whatever the stored totals say.
    const QString beforeTax = QStringLiteral("600");
    // Collects "label=amount" for each amount row in child order. The label must be a direct
    // child, or else every ancestor of a row would count as a row too; the amount may lie deeper.
    const auto amounts = [](QWidget& w) {
        QStringList out;
        for (QWidget* row : w.findChildren<QWidget*>())
            if (auto* label = row->findChild<QLabel*>(QStringLiteral("amountRowLabel"),
                                                      Qt::FindDirectChildrenOnly))
                if (auto* value = row->findChild<PriceWithMoneyLogo*>())
                    out << label->text() + "=" + value->amountLabel()->text();
        return out;
    };
    // The desktop total comes from totalAmount, 680. The discount of 10 is the stored one;
    // recomputed from the Tea line it would be 30.
    OffersPaymentDetailsDesktop desktop(bare);
    EXPECT_EQ(amounts(desktop),
              (QStringList{t.totalBeforeTax + "=" + beforeTax, t.totalDiscount + "=10",
                           t.taxValue + "=90", t.totalAfterTax + "=680"}));
    EXPECT_EQ(desktop.findChild<QLabel*>(QStringLiteral("offersNoPaymentMethod"))->text(),
              t.notSpecified);
    // The phone viewer takes its last row from finalAmount, 681, and has its own row order. It has
    // no label for a missing payment method, where the desktop says notSpecified.
    OffersPaymentDetailsMobile mobile(bare);
    EXPECT_EQ(amounts(mobile),
              (QStringList{t.totalDiscount + "=10", t.taxValue + "=90",
                           t.totalBeforeTax + "=" + beforeTax, t.totalAfterTax + "=681"}));
    EXPECT_FALSE(mobile.findChild<QLabel*>(QStringLiteral("offersNoPaymentMethod")));
    EXPECT_TRUE(shownTexts(&mobile, QStringLiteral("valueRowLabel")).isEmpty());

    OffersMainInformationDesktopViewer info(bare);
    EXPECT_EQ(info.findChild<QLabel*>(QStringLiteral("offersViewerCustomer"))->text(),
              t.notSpecified);
    EXPECT_EQ(info.findChild<QLabel*>(QStringLiteral("offersViewerDelegate"))->text(),
              t.notSpecified);
    OffersMainInformationMobileViewer full(storedQuotation(true));
    EXPECT_EQ(full.findChild<QLabel*>(QStringLiteral("offersViewerCustomer"))->text(),
              "Ali Hassan");

    // With no lines the phone's product viewer creates no label at all, not even a heading or an
    // empty text.
    OffersInvoiceModel empty = bare;
    empty.items.clear();
    OffersInvoiceProductsViewerMobile noLines(empty);
    EXPECT_TRUE(noLines.findChildren<QLabel*>().isEmpty());
}

// Stands in for the platform's printer: it notes each job's name and size and reports success at
// once, so no print dialog or device is involved.
class RecordingPdfPrinter : public PdfPrinter {
public:
    QCoro::Task<PrintOutcome> print(QString jobName, QByteArray pdf) override {
        jobs << jobName;
        sizes << pdf.size();
        co_return PrintOutcome::printed;
    }
    QStringList jobs;
    QList<qsizetype> sizes;
};

// Answers the question for the paper at once with A4, in place of a dialog that would wait for a
// user.
QCoro::Task<std::optional<InvoicePrintPaperType>> a4Paper() {
    co_return InvoicePrintPaperType::a4;
}

TEST_F(QuotationScreensTest, TheDisplayPrintsSharesAndPreviewsUnderTheQuotationsName) {
    auto printer = std::make_shared<RecordingPdfPrinter>();
    // The printer and the hooks are in place before the display is built and its buttons are
    // clicked. The delay of 0 keeps the print from waiting.
    getIt().replaceInstance<PdfPrinter>(printer);
    InvoicePrintHelper::hooks().choosePaper = [] { return a4Paper(); };
    InvoicePrintHelper::hooks().printDelay = std::chrono::milliseconds(0);
    Host host;
    auto* display = put(host, new DisplayOffersInvoiceScreen(storedQuotation(true)));
    // Looks for a visible button by its "key" property and returns null if there is none.
    const auto button = [&](const char* key) -> PrimaryButton* {
        for (auto* b : display->findChildren<PrimaryButton*>())
            if (b->isVisible() && b->property("key").toString() == QLatin1String(key)) return b;
        return nullptr;
    };
    test::click(button("offersPrint"));
    ASSERT_TRUE(test::waitUntil([&] { return !printer->jobs.isEmpty(); }));
    // A print job is named without an extension, while the shared file below has the same name
    // with ".pdf".
    EXPECT_EQ(printer->jobs, QStringList{"quotation_QT-7-1"});
    test::click(button("offersShare"));
    ASSERT_TRUE(test::waitUntil([&] { return !share->files.isEmpty(); }));
    EXPECT_EQ(share->files, QStringList{"quotation_QT-7-1.pdf"});
    test::click(button("offersDownload"));
    // topPanel() can be null until the dialog opens, so it is tested on each poll before its
    // children are searched.
    ASSERT_TRUE(test::waitUntil([&] {
        return host.dialogs->topPanel() && host.dialogs->topPanel()->findChild<PdfPreviewDialog*>();
    }));
    EXPECT_GT(host.dialogs->topPanel()->findChild<PdfPreviewDialog*>()->document()->pageCount(), 0);
}

// ---- List ---------------------------------------------------------------------------------------

TEST_F(QuotationScreensTest, TheListShowsRowsWithTheirPeopleOrTheEmptyText) {
    Host host;
    auto* screen = put(host, new OffersInvoiceScreen);
    ASSERT_TRUE(test::waitUntil([&] { return screen->cubit()->is<OffersInvoicesListEmpty>(); }));
    test::settle();
    // With nothing stored the list shows its empty text, and the pagination still offers one page
    // number rather than none.
    EXPECT_EQ(shownTexts(screen, QStringLiteral("offersNoInvoices")), QStringList{t.noInvoicesYet});
    EXPECT_EQ(screen->pagination()->numbers().size(), 1);
}

TEST_F(QuotationScreensTest, TheSearchBarAndThePagesDriveTheRows) {
    // The number is padded to three digits, so 4 becomes QUO-2025-004. That row alone gets a text
    // containing "hotel", which makes it the single hit of the search below.
    for (int i = 1; i <= 25; ++i)
        storeNumber(QStringLiteral("QUO-2025-%1").arg(i, 3, 10, QChar(u'0')),
                    i == 4 ? QStringLiteral("for the hotel") : QString());
    Host host;
    auto* screen = put(host, new OffersInvoiceScreen);
    // Counts visible rows only, because hidden row widgets may remain among the screen's children.
    const auto rowCount = [&] {
        int n = 0;
        for (auto* r : screen->findChildren<RowTable*>(QStringLiteral("offersInvoiceRow")))
            if (r->isVisible()) ++n;
        return n;
    };
    // 25 quotations at ten to a page give pages of 10, 10 and 5 rows, hence three page numbers and
    // five rows on the last.
    ASSERT_TRUE(test::waitUntil([&] { return rowCount() == 10; }));
    ASSERT_EQ(screen->pagination()->numbers().size(), 3);
    test::click(screen->pagination()->numbers()[2]);
    ASSERT_TRUE(
        test::waitUntil([&] { return screen->cubit()->result().page == 3 && rowCount() == 5; }));

    QTest::keyClicks(screen->searchBar()->field()->lineEdit(), QStringLiteral("hotel"));
    ASSERT_TRUE(test::waitUntil([&] { return rowCount() == 1; }));
    // The search starts from page 3, and its one hit can only be seen if the list goes back to
    // page 1.
    EXPECT_EQ(screen->cubit()->result().page, 1);
    EXPECT_EQ(screen->cubit()->result().items[0].invoiceNumber, "QUO-2025-004");
}

// A 300-character customer neither widens the display nor hides a figure:
// the name is cut, whole in its tooltip, and every amount's label lies in the
// window, in both languages and on both desktop widths.
TEST_F(QuotationScreensTest, ALongCustomerNameKeepsEveryFigureInTheWindow) {
    OffersInvoiceModel quotation = storedQuotation(true);
    // One word, as a pasted code or an address may be: no space to wrap at.
    const QString name = QStringLiteral("Al-MutawakkilGeneralTradingAndContracting-")
                             .repeated(8)
                             .left(300);
    ASSERT_EQ(name.size(), 300);
    quotation.customer->name = name;
    for (AppLocale locale : {AppLocale::en, AppLocale::ar}) {
        useLocale(locale);
        for (int width : {1920, 1366}) {
            SCOPED_TRACE(QStringLiteral("%1 at %2").arg(int(locale)).arg(width).toStdString());
            // A new Host for each language and width, so that no size or text from the previous
            // pass remains in the layout.
            Host host;
            auto* display = put(host, new DisplayOffersInvoiceScreen(quotation), {width, 900});
            test::settle();
            // Across the width asked for (a window whose content asks more
            // grows past it); the page scrolls down to what lies below.
            const auto inWindow = [&](const QWidget* w) {
                // Mapped to the window because a label's own position is relative to its parent.
                // At width 1366, a label 200 wide starting at 1200 ends at 1400 and fails.
                const int left = w->mapTo(&host.window, QPoint(0, 0)).x();
                return left >= 0 && left + w->width() <= width;
            };
            QLabel* customer = nullptr;
            for (auto* label : display->findChildren<QLabel*>(QStringLiteral("offersViewerCustomer")))
                if (label->isVisible()) customer = label;
            ASSERT_TRUE(customer);
            EXPECT_TRUE(inWindow(customer));
            EXPECT_EQ(customer->toolTip(), name);
            int figures = 0;
            for (auto* price : display->findChildren<PriceWithMoneyLogo*>()) {
                if (!price->isVisible()) continue;
                ++figures;
                EXPECT_TRUE(inWindow(price->amountLabel())) << price->amountLabel()->text().toStdString();
            }
            // Guards against a loop that passes because it found nothing: the four rows of the
            // payment summary alone must give four figures.
            EXPECT_GE(figures, 4);
        }
    }
}

// Every screen in both languages at both sizes, to look at.
TEST_F(QuotationScreensTest, EveryScreenRendersInBothLanguagesAndSizes) {
    // Odd numbers get a text and even ones none, and rows whose id is divisible by 3 get people
    // and a remote id, so the pictures show filled and sparse rows side by side.
    for (int i = 1; i <= 12; ++i)
        storeNumber(QStringLiteral("QUO-2025-%1").arg(i, 3, 10, QChar(u'0')),
                    i % 2 ? QStringLiteral("hotel") : QString());
    sql("UPDATE offers_invoices SET customer = ?, delegate = ?, remote_id = 9 WHERE id % 3 = 0",
        {QString::fromStdString(customer(1).toJson().dump()),
         QString::fromStdString(delegate(1).toJson().dump())});
    for (AppLocale locale : {AppLocale::en, AppLocale::ar}) {
        useLocale(locale);
        for (QSize size : {QSize(1920, 1080), QSize(400, 800)}) {
            // Keeps the phone pictures from overwriting the desktop ones, which have the same base
            // name.
            const QString suffix = size.width() > 1000 ? QString() : QStringLiteral("_mobile");
            {
                // Each block has its own Host, so one screen and its window are gone before the
                // next screen is built.
                Host host;
                auto* list = put(host, new OffersInvoiceScreen, size);
                ASSERT_TRUE(
                    test::waitUntil([&] { return list->cubit()->is<OffersInvoicesListLoaded>(); }));
                render(&host.window, "list" + suffix);
            }
            {
                sql("DELETE FROM offers_invoices WHERE id > 100");
                Host host;
                // The database still holds the twelve quotations, so the empty state is produced
                // by a loader that returns a page without items, and the stored rows stay for the
                // next pass.
                auto cubit = std::make_shared<OffersInvoicesCubit>(OffersInvoicesCubit::Loader(
                    [](qint64, QString) -> QCoro::Task<PaginationResultModel<OffersInvoiceModel>> {
                        co_return PaginationResultModel<OffersInvoiceModel>{{}, 0, 1, 1, 10};
                    }));
                auto* list = put(host, new OffersInvoiceScreen(cubit), size);
                ASSERT_TRUE(
                    test::waitUntil([&] { return list->cubit()->is<OffersInvoicesListEmpty>(); }));
                render(&host.window, "list_empty" + suffix);
            }
            {
                Host host;
                auto* form = openForm(host, size);
                form->cubit()->addProduct(tea());
                form->cubit()->addProductWithVariable(coffee(), coffee().vars[1]);
                form->cubit()->updateItemQuantity(0, Num(3));
                form->cubit()->updateItemDiscount(0, 10);
                render(&host.window, "form" + suffix);
                // Null in the desktop layout, so this extra picture is taken for the phone only.
                if (auto* lines = shown<OffersInvoiceProductsEditMobile>(form)) {
                    // The lines sit below the main information on a phone.
                    for (QWidget* p = lines->parentWidget(); p; p = p->parentWidget())
                        if (auto* area = qobject_cast<QScrollArea*>(p)) {
                            // The nearest enclosing scroll area is the one that moves the cards
                            // into view; the search ends there so that outer areas stay as they
                            // are.
                            area->ensureWidgetVisible(lines->lineCards(), 0, 0);
                            break;
                        }
                    render(&host.window, "form_lines" + suffix);
                }
                auto* main = form->findChild<OffersMainInformationEdit*>(
                    QString(), Qt::FindChildrenRecursively);
                // Prefers the visible variant of the main information. The one found before serves
                // as a fallback if none is visible.
                for (auto* m : form->findChildren<OffersMainInformationEdit*>())
                    if (m->isVisible()) main = m;
                // The form has lines by now, so choosing another branch opens the question, which
                // is the dialog to be pictured. It is dismissed afterwards, before the Host goes
                // away.
                main->branchList()->pick(main->branchList()->combo()->findText("North"));
                ASSERT_TRUE(test::waitUntil([&] { return host.dialogs->hasDialog(); }));
                render(&host.window, "branch_dialog" + suffix);
                host.dialogs->dismissTop();
                test::settle();
            }
            {
                Host host;
                put(host, new DisplayOffersInvoiceScreen(storedQuotation(true)), size);
                render(&host.window, "display" + suffix);
            }
        }
    }
}

}  // namespace
}  // namespace offerstest

#include "app/presentation/offers_invoices/offers_invoice_routes.h"
#include "app/ui/app_router.h"
#include "app/navigation/ui/navigator.h"

namespace offerstest {
namespace {

// The page on top may be the wanted screen itself or contain it. Returns null when there is no
// page or when another screen is on top.
template <typename W>
W* pageOf(Navigator& nav) {
    QWidget* page = nav.topPage();
    if (auto* w = qobject_cast<W*>(page)) return w;
    return page ? page->findChild<W*>() : nullptr;
}

// On the phone the list stays under the form and reloads its page only
// after a quotation was stored.
TEST_F(QuotationScreensTest, OnThePhoneTheFormIsARouteThatReturnsToARefreshedList) {
    // Set by hand because this test uses a Navigator instead of put(); it must be done before the
    // pages are built, or they would be laid out for the desktop size.
    windowSize = {400, 800};
    Navigator nav([](const PageRoute& route) { return AppRouter::buildPage(route); });
    auto* dialogs = new DialogHost(&nav);
    nav.setDialogHost(dialogs);
    nav.resize(windowSize);
    nav.show();
    auto root = nav.pushAndPopAll(OffersInvoiceRoute());
    ASSERT_TRUE(test::waitUntil([&] { return nav.pageCount() == 1; }));
    auto* list = pageOf<OffersInvoiceScreen>(nav);
    ASSERT_TRUE(list);
    ASSERT_TRUE(test::waitUntil([&] { return list->cubit()->is<OffersInvoicesListEmpty>(); }));
    test::settle();
    test::click(list->floatingButton());
    ASSERT_TRUE(test::waitUntil([&] { return nav.pageCount() == 2; }));
    auto* form = pageOf<CreationOffersInvoiceScreen>(nav);
    ASSERT_TRUE(form);
    auto cubit = form->cubit();
    ASSERT_TRUE(test::waitUntil([&] { return !cubit->paymentMethods.isEmpty(); }));
    cubit->addProduct(tea());
    cubit->selectedCustomer = customer(2);
    cubit->updateSelectedDelegate(delegate(2));
    test::settle();
    test::click(form->mobileSave());
    // Back to one page means that the form has left. The list pointer taken at the start is still
    // valid because that page stayed underneath, and its count going from 0 to 1 shows that it
    // loaded again.
    ASSERT_TRUE(test::waitUntil([&] { return nav.pageCount() == 1; }));
    ASSERT_TRUE(test::waitUntil([&] { return list->cubit()->result().count == 1; }));
    test::settle();
    // A plain save must not share anything, unlike the save-and-share button.
    EXPECT_TRUE(share->files.isEmpty());
    EXPECT_EQ(list->findChildren<QFrame*>(QStringLiteral("offersInvoiceCard")).size(), 1);

    // Runs the row's show action directly, with the item the refreshed list holds, and expects the
    // display as a second page above the list.
    OffersInvoiceActions::run(list, ActionTable::show, list->cubit()->result().items.first());
    ASSERT_TRUE(test::waitUntil([&] { return nav.pageCount() == 2; }));
    auto* display = pageOf<DisplayOffersInvoiceScreen>(nav);
    ASSERT_TRUE(display);
    ASSERT_TRUE(display->cubit()->selectedInvoice());
    EXPECT_EQ(display->cubit()->selectedInvoice()->code, "QT-7-1");
    test::settle();
    const QStringList texts = shownTexts(display, QStringLiteral("offersViewerCustomer"));
    // Customer 2 was chosen in the form, so this name shows that the choice survived saving,
    // reloading and opening.
    EXPECT_EQ(texts, QStringList{"Mona"});
}

}  // namespace
}  // namespace offerstest
