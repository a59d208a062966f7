/*
 * Checks which printers PrintServices chooses, in what order it builds and sends, and what a
 * failure leaves undone. Stub builders return readable bytes such as "customer|58mm", and the
 * recording sender keeps them with the printer id, so one comparison covers ticket, lines and
 * paper. The cashier builder and the sender write to one events list, which shows their order
 * relative to each other. The last two tests use the real sender, first with a fake Bluetooth
 * manager, then over TCP with the real templates.
 */
#include <QSignalSpy>

#include "app/printing/hardware/bluetooth_transport.h"
#include "app/printing/hardware/raw_queue_transport.h"
#include "app/printing/hardware/tcp_printer_transport.h"
#include "app/printing/hardware/unified_bluetooth_escpos.h"
#include "print_fixture.h"
#include "support/escpos_ticket_parser.h"
#include "support/log_capture.h"
#include "support/stub_printer.h"
#include "support/ticket_fixtures.h"

namespace {

using test::printerRecord;

// Values for a printer's specify field, which says how its item ids are read. Under kMain, "0" is
// a cashier printer and "1" a kitchen printer; under the other two the items are category or
// product ids.
const QString kMain = QStringLiteral("MainPrinters");
const QString kCategory = QStringLiteral("CategoryPrinters");
const QString kProducts = QStringLiteral("ProductsPrinters");

CashierCartItem line(qint64 localId, qint64 productId, qint64 categoryId) {
    CashierCartItem item;
    item.localId = localId;
    // The product id is set on the line and on its product; the category is known through the
    // product alone.
    item.productId = productId;
    item.product.id = productId;
    item.product.categoryId = categoryId;
    item.quantity = 1;
    return item;
}

// Three lines of categories 5, 5 and 7; line 3 is product 30.
CashierInvoiceModel threeLineOrder() {
    CashierInvoiceModel order;
    order.items = {line(1, 10, 5), line(2, 20, 5), line(3, 30, 7)};
    return order;
}

QByteArray describe(const QString& what, PrintSize size) {
    return (what + QLatin1Char('|') + size.toString()).toUtf8();
}

class PrintServicesTest : public test::ConfigFixture {
protected:
    void SetUp() override {
        // Must come first: it creates the config that the service is given at the end.
        ConfigFixture::SetUp();
        sender->events = &events;
        builders.cashierInvoice = [this](const CashierInvoiceModel&,
                                         const std::optional<BranchModel>&, PrintSize size) {
            // Noted before the failure check, so a build that throws still leaves its trace in
            // events.
            events.append(QStringLiteral("build"));
            if (failBuild) throw std::runtime_error("template failed");
            return describe(QStringLiteral("customer"), size);
        };
        builders.kitchenInvoice = [this](const CashierInvoiceModel&,
                                         const QList<CashierCartItem>& lines, PrintSize size,
                                         const QString& word) {
            // The local ids show which lines the service chose for this ticket. The word is chosen
            // by the service too and tells the three kitchen roles apart.
            QStringList ids;
            for (const CashierCartItem& l : lines) ids.append(QString::number(l.localId));
            const QByteArray bytes =
                describe(word + QLatin1Char('|') + ids.join(QLatin1Char(',')), size);
            // A test makes one ticket fail by naming its complete bytes. The default is empty and
            // matches nothing, since every ticket contains bars.
            if (bytes == failKitchen) throw std::runtime_error("template failed");
            return bytes;
        };
        builders.cashierReturnInvoice = [](const CashierReturnInvoiceModel&,
                                           const std::optional<BranchModel>&, PrintSize size) {
            return describe(QStringLiteral("return"), size);
        };
        builders.salesReturnInvoice = [](const SalesReturnInvoicesModel&,
                                         const std::optional<BranchModel>&,
                                         const std::optional<QString>&, PrintSize size) {
            return describe(QStringLiteral("sales return"), size);
        };
        builders.purchaseReturnInvoice = [](const PurchaseReturnInvoicesModel&,
                                            const std::optional<BranchModel>&,
                                            const std::optional<QString>&, PrintSize size) {
            return describe(QStringLiteral("purchase return"), size);
        };
        builders.sessionReport = [](const SessionModel&, const QList<CashierInvoiceModel>&,
                                    PrintSize size) {
            return describe(QStringLiteral("session"), size);
        };
        builders.sessionSalesReport = [](const SessionModel&, const QList<CashierInvoiceModel>&,
                                         PrintSize size) {
            return describe(QStringLiteral("sales"), size);
        };
        builders.thermalTest = [](PrintSize size) {
            return describe(QStringLiteral("test"), size);
        };
        // The A4 test gives an outcome and no bytes, so nothing reaches the sender. a4Outcome is
        // read when the dialog runs, so a test can set it after SetUp.
        builders.a4Test = [this]() -> QCoro::Task<PrintOutcome> {
            a4Dialogs.append(QStringLiteral("tovan_printer_test"));
            co_return a4Outcome;
        };
        // Comes last because the builders must be filled in before the service gets them. Flags
        // such as failBuild are read through this at each build and can still change.
        service =
            std::make_unique<PrintServices>(config, sender, builders, pauses.pause(), &lifecycle);
    }

    // Every operation of the service, once.
    void runEveryOperation() {
        const CashierInvoiceModel order = threeLineOrder();
        // Each call is awaited before the next, so operations do not overlap. printTest() takes a
        // printer of its own and is tested separately.
        test::await(service->printCashierInvoice(order, std::nullopt));
        test::await(service->printKitchenInvoice(order));
        test::await(service->printCashierReturnInvoice({}, std::nullopt));
        test::await(service->printSalesReturnInvoice({}, std::nullopt, std::nullopt));
        test::await(service->printPurchaseReturnInvoice({}, std::nullopt, std::nullopt));
        test::await(service->printSessionReport({}, {}));
        test::await(service->printSessionSalesReport({}, {}));
    }

    QMap<QString, QByteArray> bytesByPrinter() const {
        QMap<QString, QByteArray> out;
        // A later job for the same printer replaces the earlier one here; tests that count jobs
        // read sender->jobs.
        for (const auto& job : sender->jobs) out.insert(job.printerId, job.bytes);
        return out;
    }

    // Declared before sender and service, and so destroyed after them, because the sender holds a
    // pointer to it.
    QStringList events;
    std::shared_ptr<test::RecordingSender> sender = std::make_shared<test::RecordingSender>();
    PrintTicketBuilders builders;
    test::RecordedPauses pauses;
    // Handed to the service as a plain pointer, so it must stay declared before it.
    AppLifecycle lifecycle;
    std::unique_ptr<PrintServices> service;
    bool failBuild = false;
    QByteArray failKitchen;
    QStringList a4Dialogs;
    PrintOutcome a4Outcome = PrintOutcome::printed;
};

TEST_F(PrintServicesTest, NoPrintersMeansNoOutputAndNoToast) {
    // Having no printer set up is not an error: nothing throws, prints or shows a toast.
    runEveryOperation();
    EXPECT_TRUE(sender->jobs.isEmpty());
    EXPECT_TRUE(toasts.toasts.isEmpty());
}

TEST_F(PrintServicesTest, CashierOperationsReachEveryCashierPrinterButNotA4) {
    // Only c58 qualifies. a4 has the cashier role but the wrong paper, kitchen has role "1", "2"
    // is no cashier role, and the last printer has no items.
    setPrinters({printerRecord("a4", kMain, {"0"}, PrintSize::a4),
                 printerRecord("c58", kMain, {"0"}, PrintSize::mm58),
                 printerRecord("kitchen", kMain, {"1"}), printerRecord("odd", kMain, {"2"}),
                 printerRecord("none", kMain, {})});
    const CashierInvoiceModel order = threeLineOrder();
    test::await(service->printCashierInvoice(order, std::nullopt));
    test::await(service->printCashierReturnInvoice({}, std::nullopt));
    test::await(service->printSalesReturnInvoice({}, std::nullopt, QStringLiteral("c")));
    test::await(service->printPurchaseReturnInvoice({}, std::nullopt, QStringLiteral("s")));
    test::await(service->printSessionReport({}, {}));
    test::await(service->printSessionSalesReport({}, {}));
    QList<QByteArray> sent;
    for (const auto& job : sender->jobs) {
        EXPECT_EQ(job.printerId, "c58");
        sent.append(job.bytes);
    }
    // Six operations and one matching printer give six jobs, in the order of the calls.
    EXPECT_EQ(sent, (QList<QByteArray>{"customer|58mm", "return|58mm", "sales return|58mm",
                                       "purchase return|58mm", "session|58mm", "sales|58mm"}));
}

TEST_F(PrintServicesTest, A4TestGoesToTheSystemDialogAndGivesItsOutcome) {
    const PrinterModel a4 = printerRecord("a4", kMain, {"0"}, PrintSize::a4);
    setPrinters({a4});
    // Set to something other than the default, to prove that the dialog's answer is passed on.
    a4Outcome = PrintOutcome::cancelled;
    EXPECT_EQ(test::await(service->printTest(a4)), PrintOutcome::cancelled);
    EXPECT_EQ(a4Dialogs, QStringList{"tovan_printer_test"});
    EXPECT_TRUE(sender->jobs.isEmpty());

    // This printer is not saved in the settings and has a category role, yet it prints:
    // printTest() uses the record it is given. Its two copies make two jobs.
    const PrinterModel thermal = printerRecord("t", kCategory, {"5"}, PrintSize::mm72, 2);
    EXPECT_EQ(test::await(service->printTest(thermal)), PrintOutcome::printed);
    EXPECT_EQ(sender->printerIds(), (QStringList{"t", "t"}));
    EXPECT_EQ(sender->jobs.first().bytes, "test|72mm");
}

TEST_F(PrintServicesTest, KitchenTicketsFollowTheRoles) {
    struct Case {
        QStringList categoryItems;
        PrintSize categorySize;
        QMap<QString, QByteArray> expected;
    };
    const QList<Case> cases{
        {{"5"},
         PrintSize::mm80,
         {{"kitchen", "عامة|1,2,3|80mm"},
          {"category", "قسم|1,2|80mm"},
          {"product", "منتج|3|80mm"}}},
        {{"5", "abc"},
         PrintSize::mm80,
         {{"kitchen", "عامة|1,2,3|80mm"},
          {"category", "قسم|1,2|80mm"},
          {"product", "منتج|3|80mm"}}},
        {{"x", "y"}, PrintSize::mm80, {{"kitchen", "عامة|1,2,3|80mm"}, {"product", "منتج|3|80mm"}}},
        // A4 category printers still get their ticket.
        {{"5"},
         PrintSize::a4,
         {{"kitchen", "عامة|1,2,3|80mm"}, {"category", "قسم|1,2|a4"}, {"product", "منتج|3|80mm"}}},
    };
    for (const Case& c : cases) {
        // The sender is shared by all cases. Without this, the category ticket of an earlier case
        // would still be in the map when {"x", "y"} expects none.
        sender->jobs.clear();
        // kitchenA4 and cashier are missing from every expected map: the kitchen role passes over
        // A4 paper, and cashier printers get no kitchen ticket.
        setPrinters({printerRecord("kitchen", kMain, {"1"}),
                     printerRecord("kitchenA4", kMain, {"1"}, PrintSize::a4),
                     printerRecord("category", kCategory, c.categoryItems, c.categorySize),
                     printerRecord("product", kProducts, {"30"}),
                     printerRecord("cashier", kMain, {"0"})});
        test::await(service->printKitchenInvoice(threeLineOrder()));
        EXPECT_EQ(bytesByPrinter(), c.expected) << c.categoryItems.join(',').toStdString();
    }
    sender->jobs.clear();
    // The printers of the last case are still set, so it is the lack of lines that stops the
    // output.
    test::await(service->printKitchenInvoice(CashierInvoiceModel{}));
    EXPECT_TRUE(sender->jobs.isEmpty());
}

TEST_F(PrintServicesTest, CopiesGoOneAfterAnother) {
    setPrinters({printerRecord("c", kMain, {"0"}, PrintSize::mm80, 2)});
    test::await(service->printCashierInvoice(threeLineOrder(), std::nullopt));
    // One build serves both copies, because the sender repeats the bytes. The second copy starts
    // after the first is sent.
    EXPECT_EQ(events, (QStringList{"build", "send c", "sent c", "send c", "sent c"}));
}

TEST_F(PrintServicesTest, CashierPrintersAreServedOneAtATime) {
    setPrinters({printerRecord("p1", kMain, {"0"}), printerRecord("p2", kMain, {"0"})});
    test::await(service->printCashierInvoice(threeLineOrder(), std::nullopt));
    // The ticket for p2 is built after p1 has been sent, not ahead of time. Kitchen jobs behave
    // differently, as tested below.
    EXPECT_EQ(events, (QStringList{"build", "send p1", "sent p1", "build", "send p2", "sent p2"}));
}

TEST_F(PrintServicesTest, BuilderFailureEndsTheOperationBeforeLaterPrinters) {
    setPrinters({printerRecord("p1", kMain, {"0"}), printerRecord("p2", kMain, {"0"})});
    failBuild = true;
    // The builder's exception leaves the operation. It stops at p1: a single "build" shows that p2
    // was not even tried.
    EXPECT_THROW(test::await(service->printCashierInvoice(threeLineOrder(), std::nullopt)),
                 std::runtime_error);
    EXPECT_EQ(events, QStringList{"build"});
    EXPECT_TRUE(sender->jobs.isEmpty());
}

TEST_F(PrintServicesTest, KitchenJobsRunTogetherAndAreAwaitedInOrder) {
    setPrinters({printerRecord("kitchen", kMain, {"1"}),
                 printerRecord("category", kCategory, {"5"}),
                 printerRecord("product", kProducts, {"30"})});
    test::await(service->printKitchenInvoice(threeLineOrder()));
    ASSERT_GE(events.size(), 3);
    // Three starts before any "sent" mean that no job waited for another to finish. The stub
    // kitchen builder adds no events, so these are all the sender's.
    EXPECT_EQ(events.mid(0, 3), (QStringList{"send kitchen", "send category", "send product"}));
    // Three jobs need two pauses of 500 ms, one between each pair and none after the last.
    EXPECT_EQ(pauses.ms, (QList<int>{500, 500}));
    EXPECT_EQ(sender->jobs.size(), 3);
}

TEST_F(PrintServicesTest, FailedKitchenJobEndsTheOperationWhileLaterJobsStillSend) {
    test::LogCapture log;
    setPrinters({printerRecord("kitchen", kMain, {"1"}),
                 printerRecord("category", kCategory, {"5"}),
                 printerRecord("product", kProducts, {"30"})});
    // Picks the category ticket, the second of the three jobs.
    failKitchen = "قسم|1,2|80mm";
    EXPECT_THROW(test::await(service->printKitchenInvoice(threeLineOrder())), std::runtime_error);
    // The kitchen job is awaited, then comes a pause, then the category job throws. The second
    // pause is not reached.
    EXPECT_EQ(pauses.ms, QList<int>{500});
    // The product job was started before the failure was noticed and goes on after the operation
    // has ended, so its arrival has to be polled for.
    ASSERT_TRUE(test::waitUntil([&] { return sender->jobs.size() == 2; }));
    EXPECT_EQ(sender->printerIds(), (QStringList{"kitchen", "product"}));
}

// The next Bluetooth job after a return to the foreground connects again.
TEST_F(PrintServicesTest, ResumeDropsTheBluetoothConnection) {
    auto bt = std::make_shared<test::FakeBluetoothPrinterManager>();
    // The real sender over a fake manager, whose log shows each connect and disconnect. There is
    // no raw queue, as this test does not print through one.
    auto real = std::make_shared<EscPosSender>(
        std::make_shared<TcpPrinterTransport>(pauses.pause()), nullptr,
        std::make_shared<BluetoothTransport>(
            std::make_shared<UnifiedBluetoothEscpos>(bt, pauses.pause())));
    // A second service on the same lifecycle. The fixture's own service gets the signals too, but
    // its recording sender has no link to bt and leaves the log alone.
    PrintServices bluetooth(config, real, builders, pauses.pause(), &lifecycle);

    // Nothing remembered: a resume does nothing.
    emit lifecycle.stateChanged(Qt::ApplicationInactive);
    emit lifecycle.stateChanged(Qt::ApplicationActive);
    QCoreApplication::processEvents();
    EXPECT_TRUE(bt->log.isEmpty());

    PrinterModel printer = printerRecord("bt", kMain, {"0"});
    printer.connectionType = MyConnectionType::bluetooth;
    printer.keyPrinter = QStringLiteral("00:11:22:33:44:55");
    test::await(bluetooth.printTest(printer));
    // The second job reuses the open connection, so the log holds one connect for two prints.
    test::await(bluetooth.printTest(printer));
    EXPECT_EQ(bt->log.count("connect 00:11:22:33:44:55"), 1);

    // Becoming active counts as a resume if the application was in another state before. Of these
    // three signals the last one does, which gives exactly one disconnect.
    emit lifecycle.stateChanged(Qt::ApplicationActive);  // no change of state
    emit lifecycle.stateChanged(Qt::ApplicationHidden);
    emit lifecycle.stateChanged(Qt::ApplicationActive);
    // The disconnect can end after the signal has returned, so it is waited for before it is
    // counted.
    ASSERT_TRUE(test::waitUntil([&] { return bt->log.contains("disconnect"); }));
    EXPECT_EQ(bt->log.count("disconnect"), 1);
    test::await(bluetooth.printTest(printer));
    EXPECT_EQ(bt->log.count("connect 00:11:22:33:44:55"), 2);
    EXPECT_TRUE(toasts.toasts.isEmpty());
}

// The real templates and sender, on stub printers listening on loopback.
TEST_F(PrintServicesTest, RealTicketsReachStubPrintersOnLoopback) {
    test::StubPrinter wide, narrow;
    ASSERT_TRUE(wide.listen());
    ASSERT_TRUE(narrow.listen());
    PrinterModel p80 = printerRecord("w", kMain, {"0"}, PrintSize::mm80);
    // The port is read after listen(), and replaces the default that printerRecord() leaves in
    // place.
    p80.port = wide.port();
    PrinterModel p58 = printerRecord("n", kMain, {"0"}, PrintSize::mm58);
    p58.port = narrow.port();
    setPrinters({p80, p58});
    auto real =
        std::make_shared<EscPosSender>(std::make_shared<TcpPrinterTransport>(), nullptr, nullptr);
    // Without a lifecycle this service has no resume to follow. Both printers are network ones, so
    // the sender needs just its TCP transport.
    PrintServices templates(config, real, PrintTicketBuilders::templates(), pauses.pause(),
                            nullptr);

    // Replaces the instant set in SetUp, so the sample order is drawn at the time its fixtures
    // expect.
    Clock::fix(test::ticketTestTime());
    test::await(templates.printCashierInvoice(test::sampleOrder(), test::sampleBranch()));
    // The sender being done does not mean that the stubs have taken in the whole job, so both are
    // polled.
    ASSERT_TRUE(
        test::waitUntil([&] { return wide.jobs().size() == 1 && narrow.jobs().size() == 1; }));
    const QByteArray tail = QByteArray::fromHex("1B64061D5630");
    // The expected raster width in bytes: 0x48 is 72 and 0x30 is 48, which at eight dots a byte
    // makes 576 dots for 80 mm and 384 for 58 mm.
    for (const auto& [stub, xL] : {std::pair{&wide, 0x48}, std::pair{&narrow, 0x30}}) {
        const QByteArray bytes = stub->jobs().first();
        EXPECT_TRUE(bytes.endsWith(tail));
        const test::ParsedTicket ticket = test::parseEscPosTicket(bytes);
        // Without this, a ticket with no raster block would pass the loop below without a single
        // check.
        ASSERT_GT(ticket.count(test::ParsedTicket::Block::raster), 0);
        for (const auto& block : ticket.blocks)
            if (block.kind == test::ParsedTicket::Block::raster) {
                EXPECT_EQ(block.widthBytes, xL);
            }
    }

    test::await(templates.printTest(p80));
    ASSERT_TRUE(test::waitUntil([&] { return wide.jobs().size() == 2; }));
    // The test ticket ends in nearly the same bytes as the invoice; the third is 04 here and 06
    // there.
    EXPECT_TRUE(wide.jobs().last().endsWith(QByteArray::fromHex("1B64041D5630")));
    EXPECT_TRUE(toasts.toasts.isEmpty());
}

}  // namespace
