/*
 * Covers barcode labels from their millimetre settings to the print job. The first tests check
 * page geometry, layout, refused input and job names, and decode the barcodes from rendered pages
 * to prove that they scan. The LabelServiceTest fixture then runs the print service against a real
 * configuration database, with fake print layers placed in the shared registry. Those tests set
 * the installed printers and the scripted answers first, print, and then read the recorded jobs,
 * pauses and toasts. The registry is global, so it is reset after each of them.
 */
#include <gtest/gtest.h>

#include "app/data/database/app_database.h"
#include "app/dependencies.h"
#include "app/printing/pdf/barcode_labels.h"
#include "app/repository/config_repository.h"
#include "app/service_registry.h"
#include "invoice_pdf_support.h"
#include "support/fake_printing.h"
#include "tree_support.h"

namespace pdftest {

namespace {

// The margins and the printer name keep their defaults; just the size in millimetres varies.
LabelPdfTestSettings sized(double w, double h) {
    LabelPdfTestSettings s;
    s.widthMm = w;
    s.heightMm = h;
    return s;
}

TEST(Labels, DefaultPageFormat) {
    const PageFormat f = buildLabelPageFormat(LabelPdfTestSettings{});
    // In points, 40 mm is 40 * 72 / 25.4 = 113.39 and 22 mm is 62.36. The left margin of 5.67
    // points is 2 mm, and the other margins are zero.
    EXPECT_DOUBLE_EQ(f.width, 113.38582677165356);
    EXPECT_DOUBLE_EQ(f.height, 62.36220472440946);
    EXPECT_DOUBLE_EQ(f.marginLeft, 5.669291338582678);
    EXPECT_EQ(f.marginTop + f.marginBottom + f.marginRight, 0);
}

TEST(Labels, SizesComeFromTheMillimetreNumbers) {
    // The label's width and height in millimetres come first, then the sizes expected for them in
    // the order they are checked below.
    struct Case {
        double w, h, name, price, barH, barW, gapName, gapBar;
    };
    // The heights of 100 and 170 share a name size of 22 and a price size of 18, so the text has
    // an upper limit while the gaps go on growing: 20 to 34 and 5 to 8.5. The last case narrows
    // the first one to 10 mm. Only the barcode width changes, from 96 to 35 and not to a quarter,
    // 24, so there is a lower limit too.
    for (const Case& c :
         {Case{40, 22, 8.36, 7, 14, 96, 4.4, 1.1}, Case{40, 100, 22, 18, 42, 96, 20, 5},
          Case{40, 170, 22, 18, 70, 96, 34, 8.5}, Case{10, 22, 8.36, 7, 14, 35, 4.4, 1.1}}) {
        const LabelSizes s = labelSizes(sized(c.w, c.h));
        // The tolerance absorbs floating-point rounding in products such as 8.36.
        EXPECT_NEAR(s.nameSize, c.name, 1e-9) << c.w << "x" << c.h;
        EXPECT_NEAR(s.priceSize, c.price, 1e-9);
        EXPECT_NEAR(s.barcodeHeight, c.barH, 1e-9);
        EXPECT_NEAR(s.barcodeWidth, c.barW, 1e-9);
        EXPECT_NEAR(s.gapBelowName, c.gapName, 1e-9);
        EXPECT_NEAR(s.gapBelowBarcode, c.gapBar, 1e-9);
    }
}

TEST(Labels, LabelPageLayout) {
    const A4InvoicePdfTheme theme = A4InvoicePdfTheme::loadNow();
    const BlockPtr page = labelPageContent(theme, testLabel(), labelSizes(LabelPdfTestSettings{}));
    EXPECT_EQ(page->crossAlign, Qt::AlignVCenter);
    const QList<BlockPtr> parts = pdf::childrenOf(page);
    // The parts are indexed below, so a wrong count must end the test here. Index 0 is the name, 2
    // the barcode and 4 the row with price and value.
    ASSERT_EQ(parts.size(), 5);
    // A long product name has to stay on one line, as a second line would push the barcode down on
    // a label this small.
    EXPECT_EQ(parts[0]->maxLines, 1);
    EXPECT_TRUE(parts[0]->style.bold);
    EXPECT_EQ(parts[2]->kind, Block::Kind::barcode);
    // These are the barcode sizes for a 40 by 22 mm label, the first case of the size test above.
    EXPECT_EQ(*parts[2]->fixedWidth, 96);
    EXPECT_EQ(*parts[2]->fixedHeight, 14);
    EXPECT_FALSE(parts[2]->bars.isEmpty());
    // The price at the right (first), the value at the left (last).
    EXPECT_EQ(texts(parts[4]), (QStringList{"20 ر.س", "1000011"}));
    EXPECT_TRUE(parts[4]->spaceBetween);
}

TEST(Labels, EveryPageDecodesInOrder) {
    // The values differ from label to label (628100, 628107, 6281014 and so on), so a swapped or
    // repeated page would show. The long names check that a label doesn't spill onto a second
    // page.
    QList<LabelPdfPageData> labels;
    for (int i = 0; i < 5; ++i)
        labels.append({QStringLiteral("منتج طويل الاسم جداً رقم %1 - علبة كبيرة").arg(i),
                       QStringLiteral("62810%1").arg(i * 7), QStringLiteral("%1 ر.س").arg(i + 1)});
    const QByteArray pdf = test::await(generateLabelsPdf(labels, LabelPdfTestSettings{}));
    EXPECT_EQ(pdfPages(pdf), 5);
    // pdfinfo rounds the page of 113.39 by 62.36 points to whole numbers.
    EXPECT_TRUE(pdfInfo(pdf).contains(QStringLiteral("113 x 62 pts")));
    QStringList expected;
    for (const LabelPdfPageData& l : labels) expected.append(l.barcodeValue);
    // The pages are rendered to images and read by a barcode scanner, so this covers the drawn
    // bars and not just the data given to them.
    EXPECT_EQ(decodedBarcodes(pdf), expected);
}

TEST(Labels, TestLabelReadsBack) {
    // No label is passed in: this call prints a built-in test label whose value is 1000011.
    const QByteArray pdf = test::await(generateLabelPdf(LabelPdfTestSettings{}));
    EXPECT_EQ(decodedBarcodes(pdf), QStringList{"1000011"});
    // pdfText folds Arabic presentation forms back to plain letters and drops directional marks;
    // without that the Arabic words would not match. Each piece is looked up by itself, so their
    // order in the extracted text doesn't matter.
    const QString text = pdfText(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("إسبريسو"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("ر.س")));
    EXPECT_TRUE(text.contains(QStringLiteral("20")));
    EXPECT_TRUE(text.contains(QStringLiteral("1000011")));
}

TEST(Labels, BadInputFailsWithItsReason) {
    // A try block is used because the message matters as well as the type. The failure has to pass
    // out through test::await unchanged.
    try {
        test::await(generateLabelsPdf({}, LabelPdfTestSettings{}));
        ADD_FAILURE() << "no failure";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "labels must not be empty");
    }
    // Typed settings that leave no page to draw on.
    for (const LabelPdfTestSettings& s :
         {sized(0, 22), sized(40, 1e9), sized(std::nan(""), 22), sized(4, 22)}) {
        LabelPdfTestSettings bad = s;
        // A page 4 mm wide with a left margin of 4 mm has no width left to draw on, although both
        // numbers are valid by themselves.
        if (s.widthMm == 4) bad.marginLeftMm = 4;
        // This variant returns without a task, so the exception comes straight from the call.
        EXPECT_THROW(generateLabelsPdfNow({testLabel()}, bad), std::invalid_argument) << s.widthMm;
    }
    // zint's own text for values it refuses.
    for (const QString& value :
         {QString(), QStringLiteral("باركود"), QString(500, QLatin1Char('7'))}) {
        try {
            generateLabelsPdfNow({{QStringLiteral("x"), value, QStringLiteral("1")}},
                                 LabelPdfTestSettings{});
            ADD_FAILURE() << value.toStdString();
        } catch (const std::invalid_argument& e) {
            // The wording belongs to zint, so the test asks just for some text and not for a fixed
            // message.
            EXPECT_GT(std::strlen(e.what()), 0u);
        }
    }
}

TEST(Labels, JobNames) {
    EXPECT_EQ(purchaseBarcodesJobName(QStringLiteral("SUP/2025:1")),
              QStringLiteral("purchase_barcodes_SUP_2025_1"));
    // Each of the seven forbidden characters becomes one underscore, and the letters between them
    // are kept.
    EXPECT_EQ(purchaseBarcodesJobName(QStringLiteral("a\\b*c?d\"e<f>g|h")),
              QStringLiteral("purchase_barcodes_a_b_c_d_e_f_g_h"));
    // Sizes are written with one decimal even when whole: 40 becomes 40.0.
    EXPECT_EQ(labelTestJobName(sized(40, 22)), QStringLiteral("label_test_40.0x22.0"));
    EXPECT_EQ(labelTestJobName(sized(55.5, 30)), QStringLiteral("label_test_55.5x30.0"));
}

// The label service with the registry's print layers replaced and the device
// settings in a real configuration row.
class LabelServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        db = test::await(AppDatabase::openAt(dir.file(QStringLiteral("app_database.db"))));
        getIt().replaceInstance(db);
        // The repository is built on the open database and initialised before it is registered, so
        // whoever fetches it finds it ready.
        repo = std::make_shared<ConfigRepository>(db, nullptr);
        test::await(repo->init());
        getIt().replaceInstance(repo);
        // The same repository is registered under its interface too, so both lookups see one set
        // of settings.
        getIt().replaceInstance<ConfigSource>(repo);
        getIt().replaceInstance<PdfPrinter>(printer);
        getIt().replaceInstance<SystemPrinters>(system);
        // The wait must stay shorter than the second after which a hung fake job answers;
        // otherwise the timeout test would see a normal success.
        service->directPrintWait = std::chrono::milliseconds(200);
        // The service's pauses go to the recorder, which lets the tests check their lengths.
        service->pause = pauses.pause();
    }
    // Dropping the registry's instances keeps the fakes and this database out of the next test.
    void TearDown() override { getIt().reset(); }

    void setPrinter(const QString& name) {
        // Starting from default settings means that the page format stays the default one, which
        // later tests compare against.
        LabelPdfTestSettings s;
        s.usbPrinterName = name;
        LocalSettingModel::Changes c;
        c.labelPdfTestSettings = s;
        test::await(repo->updateSetting(c));
    }
    QList<LabelPdfPageData> labels() const { return {testLabel()}; }

    // Members are destroyed in reverse order, so the directory, declared first, goes after the
    // fixture's own references to the database inside it.
    test::TempDir dir;
    std::shared_ptr<Database> db;
    std::shared_ptr<ConfigRepository> repo;
    // The test and the registry share this object, so changes to its scripted modes take effect in
    // the next print.
    std::shared_ptr<FakePdfPrinter> printer = std::make_shared<FakePdfPrinter>();
    std::shared_ptr<test::FakeSystemPrinters> system = std::make_shared<test::FakeSystemPrinters>();
    std::shared_ptr<BarcodeLabelPrintService> service =
        std::make_shared<BarcodeLabelPrintService>();
    test::ToastRecorder toasts;
    test::RecordedPauses pauses;
};

using Toast = test::ToastRecorder::Toast;

TEST_F(LabelServiceTest, NothingToPrintOrNoPrinterWarnsBeforeAnyPdf) {
    test::await(service->printLabelPages(QStringLiteral("job"), {}));
    // A name made of blanks counts as no printer chosen.
    setPrinter(QStringLiteral("   "));
    test::await(service->printLabelPages(QStringLiteral("job"), labels()));
    EXPECT_EQ(toasts.toasts,
              (QList<Toast>{{ToastKind::warning, "No products with barcodes in this invoice"},
                            {ToastKind::warning, "Select a USB printer from the list"}}));
    // Neither a dialog nor a direct job may have been started by the two warnings.
    EXPECT_TRUE(printer->calls.isEmpty());
}

TEST_F(LabelServiceTest, AnAcceptedDirectJobIsTheOnlyJob) {
    system->printers = {{QStringLiteral("Zebra"), {}, {}}};
    // The stored name has blanks around it, and the job must still go to the installed printer
    // Zebra.
    setPrinter(QStringLiteral("  Zebra "));
    test::await(service->printLabelPages(QStringLiteral("job"), labels()));
    // A single recorded call also shows that no dialog was opened after the accepted job.
    ASSERT_EQ(printer->calls.size(), 1);
    EXPECT_EQ(printer->calls[0].kind, QStringLiteral("direct"));
    EXPECT_EQ(printer->calls[0].printer, QStringLiteral("Zebra"));
    EXPECT_EQ(printer->calls[0].format, buildLabelPageFormat(LabelPdfTestSettings{}));
    EXPECT_EQ(decodedBarcodes(printer->calls[0].bytes), QStringList{"1000011"});
    EXPECT_EQ(toasts.toasts, (QList<Toast>{{ToastKind::success, "Test printed successfully"}}));
}

TEST_F(LabelServiceTest, FailedDirectPrintOpensTheDialogAfterTheDelay) {
    struct Case {
        QString installed;
        FakePdfPrinter::Mode direct;
        FakePdfPrinter::Mode dialog;
        QList<Toast> toasts;
    };
    // In the first two cases the setting says Zebra but just zebra is installed, so direct
    // printing can't find it. In the last two the printer is found and the job is refused. A
    // cancelled dialog gives no toast, and when both ways fail the toast carries the dialog's
    // error, boom, not the queue's.
    const QList<Case> cases{
        // A name that differs in case is not the printer.
        {QStringLiteral("zebra"),
         FakePdfPrinter::Mode::print,
         FakePdfPrinter::Mode::print,
         {{ToastKind::success, "Test printed successfully"}}},
        {QStringLiteral("zebra"), FakePdfPrinter::Mode::print, FakePdfPrinter::Mode::cancel, {}},
        {QStringLiteral("Zebra"),
         FakePdfPrinter::Mode::fail,
         FakePdfPrinter::Mode::print,
         {{ToastKind::success, "Test printed successfully"}}},
        {QStringLiteral("Zebra"),
         FakePdfPrinter::Mode::fail,
         FakePdfPrinter::Mode::fail,
         {{ToastKind::error, "Failed to generate label: boom"}}},
    };
    setPrinter(QStringLiteral("Zebra"));
    for (const Case& c : cases) {
        // All cases share one fixture, so the records of the previous case have to be cleared
        // first.
        printer->calls.clear();
        toasts.toasts.clear();
        system->printers = {{c.installed, {}, {}}};
        printer->direct = c.direct;
        printer->dialog = c.dialog;
        pauses.ms.clear();
        test::await(service->printPdfBytes(QStringLiteral("purchase_barcodes_7"),
                                           QByteArray("%PDF"),
                                           localSetting().labelPdfTestSettings));
        ASSERT_FALSE(printer->calls.isEmpty());
        // A refused direct job is recorded before it throws, so the dialog may be the second call;
        // that is why the last one is examined.
        EXPECT_EQ(printer->calls.last().kind, QStringLiteral("dialog"));
        EXPECT_EQ(printer->calls.last().jobName, QStringLiteral("purchase_barcodes_7"));
        EXPECT_EQ(printer->calls.last().format,
                  buildLabelPageFormat(localSetting().labelPdfTestSettings));
        // Exactly one pause of 150 ms is expected on this path.
        EXPECT_EQ(pauses.ms, QList<int>{150});
        EXPECT_EQ(toasts.toasts, c.toasts) << c.installed.toStdString();
    }
}

TEST_F(LabelServiceTest, NoAnswerInTimeWarnsAndNeverSendsTwice) {
    system->printers = {{QStringLiteral("Zebra"), {}, {}}};
    setPrinter(QStringLiteral("Zebra"));
    // The fake answers after one second, while the service waits 200 ms, so the service gives up
    // first.
    printer->direct = FakePdfPrinter::Mode::hang;
    test::await(service->printLabelPages(QStringLiteral("job"), labels()));
    // After a timeout the job may still come out of the printer, so opening the dialog could print
    // the labels twice. The user gets a warning instead.
    ASSERT_EQ(printer->calls.size(), 1);
    EXPECT_EQ(printer->calls[0].kind, QStringLiteral("direct"));
    EXPECT_EQ(toasts.toasts, (QList<Toast>{{ToastKind::warning, "An error occurred, try again."}}));
    // The pause belongs to the switch to the dialog, which must not happen here.
    EXPECT_TRUE(pauses.ms.isEmpty());
    // The late answer changes nothing: still one job, no second toast.
    ASSERT_TRUE(test::waitUntil([&] { return printer->hangsEnded == 1; }));
    EXPECT_EQ(printer->calls.size(), 1);
    EXPECT_EQ(toasts.toasts.size(), 1);
}

TEST_F(LabelServiceTest, WithoutDirectPrintingTheDialogCarriesThePrinterName) {
    system->printers = {{QStringLiteral("Zebra"), {}, {}}};
    setPrinter(QStringLiteral("Zebra"));
    // The printer is installed and chosen, so this flag alone leads to the dialog.
    printer->direct_supported = false;
    for (FakePdfPrinter::Mode mode : {FakePdfPrinter::Mode::print, FakePdfPrinter::Mode::cancel}) {
        printer->calls.clear();
        toasts.toasts.clear();
        printer->dialog = mode;
        test::await(service->printLabelPages(QStringLiteral("job"), labels()));
        ASSERT_EQ(printer->calls.size(), 1);  // no second dialog after a cancel
        EXPECT_EQ(printer->calls[0].kind, QStringLiteral("dialog"));
        // The caller's job name, "job", is replaced by the printer's name.
        EXPECT_EQ(printer->calls[0].jobName, QStringLiteral("Zebra"));
        // Printing gives one success toast; cancelling gives none.
        EXPECT_EQ(toasts.toasts.size(), mode == FakePdfPrinter::Mode::print ? 1 : 0);
    }
}

TEST_F(LabelServiceTest, DirectPrintFailuresAreTyped) {
    const PageFormat f = buildLabelPageFormat(LabelPdfTestSettings{});
    // A blank name is refused by an exception here, whereas the service answers it with a warning
    // toast.
    EXPECT_THROW(test::await(printLabelPdfToUsbPrinter(f, "%PDF", QStringLiteral("  "))),
                 std::runtime_error);
    try {
        test::await(printLabelPdfToUsbPrinter(f, "%PDF", QStringLiteral("Zebra")));
        ADD_FAILURE();
    } catch (const std::runtime_error& e) {
        // No printer was put in the fake's list in this test, and the message must name the one
        // that was asked for.
        EXPECT_STREQ(e.what(), "printer not found: Zebra");
    }
}

TEST(LabelServiceRegistry, OneSharedInstance) {
    // This test stands outside the fixture and uses the real registrations, so it clears the
    // registry before and after itself.
    getIt().reset();
    test::await(setupDependencies());
    const auto first = BarcodeLabelPrintService::sharedInstance();
    // Two null pointers would be equal, so the first is checked before the comparison.
    ASSERT_TRUE(first);
    EXPECT_EQ(first, BarcodeLabelPrintService::sharedInstance());
    getIt().reset();
}

}  // namespace

}  // namespace pdftest
