/*
 * Tests printing barcode labels for the lines of a purchase invoice, first the model alone and
 * then the dialog around it. The model turns quantities into label counts, decides whether there
 * is something to print, and builds the label pages and the job name. The dialog tests click
 * through a real window while fake print layers record the jobs, so the outcome is read from the
 * toasts, the open or closed dialog and the recorded PDF. The fakes and the label printer setting
 * have to be in place before a dialog is opened.
 */
#include <QGraphicsEffect>
#include <QLabel>
#include <QStandardPaths>
#include <QTest>

#include "app/core/widgets/buttons/primary_button.h"
#include "app/core/widgets/dialog_host.h"
#include "app/core/widgets/dialogs/kit_dialogs.h"
#include "app/presentation/purchase_invoices/dialogs/purchase_barcode_print_dialog.h"
#include "app/printing/pdf/barcode_labels.h"
#include "app/ui/application_theme.h"
#include "invoice_pdf/invoice_pdf_support.h"
#include "purchase_return_fixture.h"
#include "support/fake_printing.h"

namespace {

using preturns::item;
using preturns::Line;

// The invoice lives only in memory and carries just what the labels need: its lines, and the code
// that the job name is made from.
PurchaseInvoiceModel labelled(const QList<PurchaseItemDto>& lines, const QString& code = "PI-7-1") {
    PurchaseInvoiceModel p;
    p.code = code;
    p.items = lines;
    return p;
}

// ---- The model ----

TEST(PurchaseBarcodePrintModel, CountsStartFromTheQuantitiesRoundedAndBounded) {
    struct Case {
        Num quantity;
        qint64 count;
    };
    // Halves round up for positive quantities, so 2.5 gives 3 and 0.5 gives 1. Results are held
    // between 0 and 999999, and NaN counts as 0. 1e300 does not fit a qint64, so the upper bound
    // has to apply before the conversion. Whole-number quantities go through the same bounds.
    for (const Case& c : {Case{Num(2.4), 2}, Case{Num(2.5), 3}, Case{Num(-1.0), 0},
                          Case{Num(1234567.0), 999999}, Case{Num(qint64{7}), 7},
                          Case{Num(qint64{-3}), 0}, Case{Num(-2.5), 0}, Case{Num(0.5), 1},
                          Case{Num(std::nan("")), 0}, Case{Num(1e300), 999999},
                          Case{Num(qint64{5000000}), 999999}}) {
        EXPECT_EQ(PurchaseBarcodePrintModel::countFor(c.quantity), c.count)
            << c.quantity.toDouble();
    }
    // Lines without a barcode get a count too; of two lines of one key the
    // later one's stays.
    PurchaseBarcodePrintModel model(labelled(
        {item({1, 11, 2.4, 4, "111"}), item({2, 21, 5, 4, ""}), item({1, 11, 4.6, 4, "111"})}));
    // Three lines but two keys, because the first and the last are both 1_11. The last one's 4.6
    // gives 5, neither the 2 of the first line nor a sum of both.
    EXPECT_EQ(model.quantities().size(), 2);
    EXPECT_EQ(model.count(QStringLiteral("1_11")), 5);
    EXPECT_EQ(model.count(QStringLiteral("2_21")), 5);
    // A count that is set is rounded like a proposed one: 1.5 gives 2.
    model.setCount(QStringLiteral("1_11"), Num(1.5));
    EXPECT_EQ(model.count(QStringLiteral("1_11")), 2);
}

// Missing barcodes are reported ahead of zero counts: without a single barcode the verdict is
// noBarcodeLines even though the proposed counts are above zero. With barcodes present but every
// count at 0 it is nothingToPrint. A barcode of only spaces or tabs counts as missing.
TEST(PurchaseBarcodePrintModel, ChecksBeforeAPrint) {
    using Check = PurchaseBarcodePrintModel::Check;
    struct Case {
        const char* name;
        QList<PurchaseItemDto> lines;
        QList<qint64> counts;  // by line, -1 keeps the proposed count
        Check check;
        // The number of lines without a barcode, given for every verdict and not just for a ready
        // one.
        int skipped;
    };
    const QList<Case> cases{
        {"noBarcodes", {item({1, 11, 2}), item({2, 21, 1})}, {-1, -1}, Check::noBarcodeLines, 2},
        {"blanksOnly",
         {item({1, 11, 2, 4, "  "}), item({2, 21, 1, 4, "\t"})},
         {-1, -1},
         Check::noBarcodeLines,
         2},
        {"everyCountZero",
         {item({1, 11, 2, 4, "111"}), item({2, 21, 1, 4, "222"})},
         {0, 0},
         Check::nothingToPrint,
         0},
        {"zeroQuantities", {item({1, 11, 0, 4, "111"})}, {-1}, Check::nothingToPrint, 0},
        {"oneSkipped",
         {item({1, 11, 2, 4, "111"}), item({2, 21, 1, 4, ""}), item({3, 31, 1, 4, "333"})},
         {-1, -1, -1},
         Check::ready,
         1},
    };
    for (const Case& c : cases) {
        PurchaseBarcodePrintModel model(labelled(c.lines));
        // Counts are set by the line's id, the same key the model uses. A -1 leaves the count
        // derived from the quantity, which is how a quantity of 0 leads to nothingToPrint by
        // itself.
        for (qsizetype i = 0; i < c.lines.size(); ++i)
            if (c.counts[i] >= 0) model.setCount(c.lines[i].id(), Num(c.counts[i]));
        const auto v = model.check();
        EXPECT_EQ(v.check, c.check) << c.name;
        EXPECT_EQ(v.skipped, c.skipped) << c.name;
    }
    // The message is translated, so the language is fixed before its text is compared.
    test::await(LocaleSettings::setLocale(AppLocale::en));
    EXPECT_EQ(PurchaseBarcodePrintModel::skippedMessage(1), "1 product(s) skipped (no barcode)");
}

TEST(PurchaseBarcodePrintModel, LabelsInInvoiceOrderAndTheJobName) {
    test::await(LocaleSettings::setLocale(AppLocale::en));
    // The spaces around the barcode must be gone from the label value, which is expected as 333.
    PurchaseItemDto same = item({3, 31, 1, 4, " 333 "});
    // With the variable named like its product, the label title shows the name once, as Tea 3. The
    // row in the dialog still shows both, as Tea 3 - Tea 3.
    same.variable.nameEn = same.product.nameEn;
    same.variable.nameAr = same.product.nameAr;
    PurchaseBarcodePrintModel model(labelled(
        {item({1, 11, 2, 4, "111"}), item({2, 21, 4, 4, ""}), same}, "SUP/2024:01"));
    // The first line gives two pages and the last gives one. The 4 of the middle line give none
    // for want of a barcode.
    const PurchaseBarcodeLabelsResult labels = model.labels(QStringLiteral("SAR"),
                                                            LocalSettingModel{});
    QStringList titles, values;
    for (const LabelPdfPageData& l : labels.pages) {
        titles << l.title;
        values << l.barcodeValue;
    }
    EXPECT_EQ(titles, (QStringList{"Tea 1 - Box 11", "Tea 1 - Box 11", "Tea 3"}));
    EXPECT_EQ(values, (QStringList{"111", "111", "333"}));
    EXPECT_EQ(PurchaseBarcodePrintModel::rowName(same), "Tea 3 - Tea 3");
    // The slash and the colon of the invoice code become underscores: SUP/2024:01 turns into
    // SUP_2024_01.
    EXPECT_EQ(model.jobName(), "purchase_barcodes_SUP_2024_01");
}

// ---- The dialog ----

// The dialog on a real window with the label printer "Zebra" chosen; the
// print layers are fakes that keep the PDF they are handed.
class LabelsDialogTest : public preturns::PurchaseReturnTest {
protected:
    // The base set-up runs first because the steps below use what it prepares. The fakes then
    // replace the registered print services before a dialog can look them up.
    void SetUp() override {
        PurchaseReturnTest::SetUp();
        ASSERT_TRUE(applyApplicationTheme());
        getIt().replaceInstance<PdfPrinter>(printer);
        getIt().replaceInstance<SystemPrinters>(system);
        // The name has to equal the one in the label setting, otherwise the chosen printer counts
        // as not installed. One test empties this list for that very reason.
        system->printers = {{QStringLiteral("Zebra"), {}, {}}};
        LabelPdfTestSettings s;
        s.usbPrinterName = QStringLiteral("Zebra");
        LocalSettingModel::Changes c;
        c.labelPdfTestSettings = s;
        // Awaited so that the setting is in force before a test opens the dialog.
        test::await(config->updateSetting(c));
        window.resize(1280, 800);
        host = new DialogHost(&window);
        host->resize(window.size());
        window.show();
    }

    // The dialog may appear only after show has returned, so this waits for the host to report it.
    // It gives null if none appears, which is why callers assert the result before using it.
    PurchaseBarcodePrintDialogState* open(const PurchaseInvoiceModel& invoice) {
        PurchaseBarcodePrintDialog::show(&window, invoice);
        if (!test::waitUntil([&] { return host->hasDialog(); })) return nullptr;
        return host->topPanel()->findChild<PurchaseBarcodePrintDialogState*>();
    }
    // Clicks the real button and then runs the pending events, so that what the click queued has
    // happened before the caller checks.
    void tapPrint(PurchaseBarcodePrintDialogState* d) {
        QTest::mouseClick(d->printButton(), Qt::LeftButton, {},
                          d->printButton()->rect().center());
        QCoreApplication::processEvents();
    }

    QWidget window;
    DialogHost* host = nullptr;
    // Shared with the service registry, so a test can change how the fake behaves and read the
    // calls it recorded.
    std::shared_ptr<pdftest::FakePdfPrinter> printer =
        std::make_shared<pdftest::FakePdfPrinter>();
    std::shared_ptr<test::FakeSystemPrinters> system =
        std::make_shared<test::FakeSystemPrinters>();
};

TEST_F(LabelsDialogTest, ChecksWarnAndKeepTheDialogOpenWithNothingSent) {
    struct Case {
        const char* name;
        QList<PurchaseItemDto> lines;
        // Says whether the test first taps every counter down to 0. Without it the lines have no
        // barcode and there are no counters to tap.
        bool zeroCounters;
        QString warning;
    };
    const QList<Case> cases{
        {"noBarcodes", {item({1, 11, 2}), item({2, 21, 1, 4, "   "})}, false,
         "No products with barcodes in this invoice"},
        {"everyCountZero", {item({1, 11, 2, 4, "111"}), item({2, 21, 1, 4, "222"})}, true,
         "Enter a valid count greater than zero"},
    };
    for (const Case& c : cases) {
        toasts.clear();
        auto* dialog = open(labelled(c.lines));
        ASSERT_TRUE(dialog) << c.name;
        if (!c.zeroCounters) {
            // Every row dimmed, with the not-registered text and no counter.
            for (qsizetype i = 0; i < dialog->rows().size(); ++i) {
                EXPECT_TRUE(dialog->rows()[i]->graphicsEffect()) << c.name;
                // The list of counters keeps one entry per row, null where the line has no
                // barcode, so that rows and counters share their indexes.
                EXPECT_FALSE(dialog->counters()[i]);
                EXPECT_EQ(dialog->rows()[i]->findChild<QLabel*>("labelRowBarcode")->text(),
                          "Barcode is not registered for this product");
            }
        } else {
            // Every line of this case has a barcode, so no entry is null. The counters start at
            // whole numbers, 2 and 1, and so reach 0 exactly.
            for (UpdateCounter* counter : dialog->counters())
                while (counter->value() != Num(0)) counter->minus();
            EXPECT_EQ(dialog->model().count("1_11"), 0);
        }
        tapPrint(dialog);
        EXPECT_EQ(toasts, QStringList{c.warning}) << c.name;
        EXPECT_TRUE(host->hasDialog());
        EXPECT_FALSE(dialog->isPrinting());
        // open only waits until some dialog is present, so one left over from this case would be
        // taken for the next case's.
        host->closeTop();
        QCoreApplication::processEvents();
    }
    EXPECT_TRUE(printer->calls.isEmpty());
}

TEST_F(LabelsDialogTest, SkipsLinesWithoutBarcodeAndPrintsEveryLabelInOrder) {
    // Not installed under that name: the direct print fails and the job goes
    // through the print dialog under its own name.
    system->printers = {};
    auto* dialog = open(labelled({item({1, 11, 2.4, 4, "6281000000011"}), item({2, 21, 3}),
                                  item({3, 31, 7, 4, "6281000000035"})},
                                 "SUP/2024:01"));
    ASSERT_TRUE(dialog);
    ASSERT_EQ(dialog->counters().size(), 3);
    // The quantity 2.4 is proposed as 2 labels.
    EXPECT_EQ(dialog->counters()[0]->value(), Num(2));
    EXPECT_FALSE(dialog->counters()[1]);
    // Six taps take the proposed 7 down to 1, and the model has to follow the counter.
    for (int i = 0; i < 6; ++i) dialog->counters()[2]->minus();
    EXPECT_EQ(dialog->model().count("3_31"), 1);

    tapPrint(dialog);
    // A finished print closes the dialog, so this also waits for the job to end.
    ASSERT_TRUE(test::waitUntil([&] { return !host->hasDialog(); }));
    EXPECT_EQ(toasts, (QStringList{"1 product(s) skipped (no barcode)",
                                   "Test printed successfully"}));
    ASSERT_EQ(printer->calls.size(), 1);
    EXPECT_EQ(printer->calls[0].jobName, "purchase_barcodes_SUP_2024_01");
    const QByteArray pdf = printer->calls[0].bytes;
    // Only the reading back of the PDF needs these tools. The checks on toasts and job name have
    // already run by now, though the test is then reported as skipped.
    if (QStandardPaths::findExecutable("pdfinfo").isEmpty() ||
        QStandardPaths::findExecutable("zbarimg").isEmpty())
        GTEST_SKIP() << "poppler-utils and zbar-tools are needed to read the labels back";
    // Two labels for the first line and one for the third make 3 pages.
    EXPECT_TRUE(pdftest::pdfInfo(pdf).contains(QRegularExpression("Pages:\\s+3\\n")));
    EXPECT_EQ(pdftest::decodedBarcodes(pdf),
              (QStringList{"6281000000011", "6281000000011", "6281000000035"}));
}

TEST_F(LabelsDialogTest, ASecondTapWhilePrintingOnlyWarns) {
    // Keeps the first print unfinished, so that the dialog is still printing when the next tap
    // comes.
    printer->direct = pdftest::FakePdfPrinter::Mode::hang;
    auto* dialog = open(labelled({item({1, 11, 1, 4, "111"})}));
    ASSERT_TRUE(dialog);
    tapPrint(dialog);
    // Waits until the job has reached the printer, so the following attempts really fall within a
    // running print.
    ASSERT_TRUE(test::waitUntil([&] { return printer->calls.size() == 1; }));
    EXPECT_TRUE(dialog->isPrinting());
    toasts.clear();
    tapPrint(dialog);
    // The click and this direct call are two further attempts. Together they must leave one
    // warning and start no second job.
    dialog->onPrint();
    EXPECT_EQ(toasts, QStringList{"Please wait for processing"});
    // Once the held print ends, the dialog has to close as after any other print, with the extra
    // attempts having no effect.
    ASSERT_TRUE(test::waitUntil([&] { return printer->hangsEnded == 1 && !host->hasDialog(); }));
    EXPECT_EQ(printer->calls.size(), 1);
}

// Cancelling must close the dialog even though a label was ready to print, and hand nothing to the
// printer.
TEST_F(LabelsDialogTest, CancelClosesWithoutPrinting) {
    auto* dialog = open(labelled({item({1, 11, 1, 4, "111"})}));
    ASSERT_TRUE(dialog);
    QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return !host->hasDialog(); }));
    EXPECT_TRUE(printer->calls.isEmpty());
}

}  // namespace
