/*
 * Drives the close-print dialog with simulated clicks and judges it by what comes out: bytes at
 * the stub printers, files in the recording share, the ticket builds noted in reportsBuilt, and
 * whether the top dialog is gone. openDialog prepares the window and, unless a session is passed
 * in, a closed session to show. Whatever a test depends on, such as printers, share->hold or
 * failReports, is set before the click that uses it. The work runs on after a click returns, so
 * results are awaited with waitUntil.
 */
#include "app/printing/pdf/invoice_pdf_exporters.h"
#include "app/printing/thermal/session_sales_report_ticket.h"
#include "screens_fixture.h"
#include "support/escpos_ticket_parser.h"
#include "support/recording_raster_sink.h"
#include "support/stub_printer.h"

namespace {

using sessionstest::ScreensTest;

// The loopback address and the given port point the printer at a StubPrinter of the test, so that
// stub must already be listening when its port is read.
PrinterModel cashierPrinter(const QString& id, PrintSize size, quint16 port) {
    PrinterModel p;
    p.id = id;
    p.specify = QStringLiteral("MainPrinters");
    p.items = {{QStringLiteral("0"), QStringLiteral("Cashier")}};
    p.name = QStringLiteral("Cashier");
    p.printSize = size;
    p.copies = 1;
    p.connectionType = MyConnectionType::network;
    p.keyPrinter = QStringLiteral("127.0.0.1");
    p.port = port;
    return p;
}

class ClosePrintDialog : public ScreensTest {
protected:
    // Opens the dialog for a closed session of one 20 sale in a bare window.
    SessionClosePrintDialog* openDialog(std::optional<SessionModel> given = std::nullopt,
                                        QList<CashierInvoiceModel> orders = {}) {
        // A passed session is shown as it is, with the orders the caller gave. Otherwise the
        // session is opened with 10, sells for 20 and is closed through the repository before any
        // window exists.
        if (!given) {
            start(1, 10);
            orders << sellForCash(20);
            given = test::await(repo()->closeSession(*test::await(repo()->getCurrentSession())));
        }
        // Kept in the fixture so that a test can build its expected file name from the id of the
        // session that was shown.
        session = *given;
        host = std::make_unique<KitHost>();
        host->resize(1920, 1080);
        host->show();
        toasts.install();
        settle();
        // The task is not awaited, because the test has to work the dialog while it is still open.
        detach(SessionClosePrintDialog::show(host.get(), orders, session), "test");
        settle();
        return dialogOf<SessionClosePrintDialog>();
    }
    void setPrinters(QList<PrinterModel> printers) {
        LocalSettingModel::Changes c;
        c.printers = std::move(printers);
        test::await(config->updateSetting(c));
    }
    SessionModel session;
};

TEST_F(ClosePrintDialog, PrintSendsBothReportsToEachThermalCashierPrinter) {
    test::StubPrinter wide, narrow, a4;
    ASSERT_TRUE(wide.listen());
    ASSERT_TRUE(narrow.listen());
    ASSERT_TRUE(a4.listen());
    // Two thermal widths and one A4 printer share the same cashier role, so only the paper size
    // tells them apart.
    setPrinters({cashierPrinter("w", PrintSize::mm80, wide.port()),
                 cashierPrinter("n", PrintSize::mm58, narrow.port()),
                 cashierPrinter("a", PrintSize::a4, a4.port())});
    auto* dialog = openDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->width(), 440);
    EXPECT_TRUE(dialog->sessionReportSwitch()->value());
    EXPECT_TRUE(dialog->salesReportSwitch()->value());
    click(dialog->printButton());
    ASSERT_TRUE(test::waitUntil(
        [&] { return wide.jobs().size() == 2 && narrow.jobs().size() == 2; }, 60000))
        << reportsBuilt.join(",").toStdString() << " " << wide.jobs().size() << " "
        << narrow.jobs().size();
    ASSERT_TRUE(test::waitUntil([&] { return !topDialog(); }));
    // Read after the dialog has closed, when the print run is over, so an A4 job would have had
    // its chance to arrive.
    EXPECT_TRUE(a4.jobs().isEmpty());
    // Session report first on each printer, then the sales report.
    EXPECT_EQ(reportsBuilt, QStringList({QStringLiteral("session %1").arg(int(PrintSize::mm80)),
                                         QStringLiteral("session %1").arg(int(PrintSize::mm58)),
                                         QStringLiteral("sales %1").arg(int(PrintSize::mm80)),
                                         QStringLiteral("sales %1").arg(int(PrintSize::mm58))}));
    for (const auto* stub : {&wide, &narrow})
        for (const QByteArray& job : stub->jobs()) {
            // 1B 40 is the ESC/POS initialise command, so every job starts from a reset printer.
            // The raster count shows that the ticket also carries an image and not just commands.
            EXPECT_TRUE(job.startsWith(QByteArray::fromHex("1B40")));
            EXPECT_GT(test::parseEscPosTicket(job).count(test::ParsedTicket::Block::raster), 0);
        }
}

TEST_F(ClosePrintDialog, WithBothSwitchesOffOnlyPrintDoesAnythingAndItJustCloses) {
    auto* dialog = openDialog();
    // Both switches start on, as the first test checks, so one click turns each of them off.
    click(dialog->sessionReportSwitch());
    click(dialog->salesReportSwitch());
    EXPECT_FALSE(dialog->includeSessionReport());
    EXPECT_FALSE(dialog->includeSalesReport());
    click(dialog->shareButton());
    click(dialog->downloadButton());
    EXPECT_TRUE(share->files.isEmpty());
    // Finding the same dialog in the top panel shows that share and download neither closed it nor
    // covered it with another.
    EXPECT_EQ(topDialog()->findChild<SessionClosePrintDialog*>(), dialog);
    click(dialog->printButton());
    ASSERT_TRUE(test::waitUntil([&] { return !topDialog(); }));
    EXPECT_TRUE(reportsBuilt.isEmpty());
}

TEST_F(ClosePrintDialog, SalesReportAloneSharesOnePage) {
    auto* dialog = openDialog();
    click(dialog->sessionReportSwitch());
    click(dialog->shareButton());
    ASSERT_TRUE(test::waitUntil([&] { return share->files.size() == 1; }));
    EXPECT_EQ(share->files.front(), QStringLiteral("session_CS-7-%1.pdf").arg(session.id));
    // Turning off the session report leaves one page. pdfPages gives -1 when pdfinfo cannot be
    // run, so this check needs that tool installed.
    EXPECT_EQ(pdfPages(share->bytes.front()), 1);
    ASSERT_TRUE(test::waitUntil([&] { return !topDialog(); }));
}

TEST_F(ClosePrintDialog, ACodeLessSessionWithoutOrdersIsNamedByItsId) {
    // No code is set, so the file name falls back to the id: 4 gives "session_4", against the
    // "session_CS-7-" form of a session that has one.
    SessionModel bare;
    bare.id = 4;
    bare.branch.name = "Main";
    bare.employee.name = "Sara";
    bare.startDate = test::local(2025, 3, 5, 9);
    bare.endDate = test::local(2025, 3, 5, 10);
    bare.endBalance = Num(0);
    EXPECT_EQ(SessionReportsPdfExporter::fileNameFor(bare), "session_4");
    test::RecordingRasterSink sink;
    // The sales report is built straight into a recording sink, so its wording for an empty order
    // list can be read as text instead of pixels.
    buildSessionSalesReportContent({}, ThermalPaper::mm80, bare, sink);
    EXPECT_TRUE(sink.script().join('\n').contains("No products added yet"));

    auto* dialog = openDialog(bare);
    click(dialog->downloadButton());
    ASSERT_TRUE(test::waitUntil([&] { return dialogOf<PdfPreviewDialog>() != nullptr; }));
    // dialogOf looks in the top panel, so this says that the preview has taken the dialog's place
    // at the front.
    EXPECT_FALSE(dialogOf<SessionClosePrintDialog>());
    QStringList buttons;
    // Hidden buttons are left out, since the preview may hold a button that it does not show.
    for (auto* b : dialogOf<PdfPreviewDialog>()->buttons())
        if (b->isVisible()) buttons << b->label()->text();
    EXPECT_TRUE(buttons.contains("Share"));
    EXPECT_FALSE(buttons.contains("Print"));
}

TEST_F(ClosePrintDialog, IsNinetyPercentOfAMobileWindow) {
    start(1, 10);
    sellForCash(20);
    auto closed = test::await(repo()->closeSession(*test::await(repo()->getCurrentSession())));
    // The window is set up by hand because openDialog fixes it at 1920 by 1080. At 400 wide,
    // ninety percent gives the 360 expected below, in place of the desktop's 440.
    host = std::make_unique<KitHost>();
    host->resize(400, 800);
    host->show();
    settle();
    detach(SessionClosePrintDialog::show(host.get(), {}, closed), "test");
    settle();
    ASSERT_TRUE(dialogOf<SessionClosePrintDialog>());
    EXPECT_EQ(dialogOf<SessionClosePrintDialog>()->width(), 360);
}

}  // namespace

namespace {

TEST_F(ClosePrintDialog, BusyHoldsEveryControlUntilTheShareEnds) {
    // Set before the click, so the share stops at its gate and the busy state lasts long enough to
    // be examined.
    share->hold = true;
    auto* dialog = openDialog();
    click(dialog->shareButton());
    // The share notes the file before it waits, so one entry means that the PDF is made and the
    // share is now being held.
    ASSERT_TRUE(test::waitUntil([&] { return share->files.size() == 1; }));
    EXPECT_TRUE(dialog->isBusy());
    EXPECT_FALSE(dialog->sessionReportSwitch()->isEnabled());
    EXPECT_FALSE(dialog->salesReportSwitch()->isEnabled());
    for (PrimaryButton* b :
         {dialog->printButton(), dialog->downloadButton(), dialog->shareButton()})
        EXPECT_TRUE(b->params().isLoading);
    EXPECT_TRUE(dialog->skipButton()->params().isDisabled);
    // A second tap while busy starts nothing.
    dialog->printButton()->click();
    settle();
    // reportsBuilt records ticket builds for printers, not PDF pages, so the share under way adds
    // nothing and any entry would come from the print click.
    EXPECT_TRUE(reportsBuilt.isEmpty());
    share->gate.open();
    ASSERT_TRUE(test::waitUntil([&] { return !topDialog(); }));
}

TEST_F(ClosePrintDialog, AFailedPrintClosesTheDialogAndIsLogged) {
    test::StubPrinter wide;
    ASSERT_TRUE(wide.listen());
    setPrinters({cashierPrinter("w", PrintSize::mm80, wide.port())});
    // The session report's builder now throws instead of returning a ticket. The error has to end
    // in the log, with no job at the printer, no toast, and the dialog closed all the same.
    failReports = true;
    test::LogCapture logs;
    auto* dialog = openDialog();
    click(dialog->printButton());
    ASSERT_TRUE(test::waitUntil([&] { return !topDialog(); }));
    EXPECT_TRUE(test::waitUntil([&] { return logs.has("Main Error"); }));
    EXPECT_TRUE(wide.jobs().isEmpty());
    EXPECT_TRUE(toasts.shown.isEmpty());
}

}  // namespace
