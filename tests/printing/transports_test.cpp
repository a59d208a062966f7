/*
 * Follows ticket bytes from a send call to the printer over TCP, a raw print queue and Bluetooth,
 * and checks what arrives, how often a send is retried and what the user is told. TCP tests use
 * real loopback sockets, while the queue and Bluetooth tests mostly use fakes that log each job or
 * call. Pauses are usually recorded instead of waited for, so their list shows both the pacing and
 * the retries. EscPosSender sits on top of the three transports and adds copies and ordering. The
 * last tests drive the Bluetooth manager itself through a socket that connects on command.
 */
#include <gtest/gtest.h>

#include <QPointer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>

#include "app/printing/escpos/esc_pos_bytes.h"
#include "app/printing/hardware/esc_pos_sender.h"
#include "platform/bluetooth_printer_manager.h"
#include "platform/cups_job.h"
#include "support/fake_printing.h"
#include "support/log_capture.h"
#include "support/stub_printer.h"
#include "support/test_helpers.h"

namespace {

using test::ToastRecorder;

// The two toasts a failed send can raise here: an error once sending has failed, a warning when
// Bluetooth could not connect at all. Tests compare whole lists, so an extra toast fails them too.
const ToastRecorder::Toast printFailed{ToastKind::error, QStringLiteral("Print failed")};
const ToastRecorder::Toast notConnected{ToastKind::warning,
                                        QStringLiteral("Printer not connected")};

// A ticket with two raster blocks and some plain bytes around them.
QByteArray sampleTicket() {
    // A raster block is an 11-byte header and its data. The header sets left alignment, then a
    // width of 0x48 = 72 bytes and a height of 2 rows, so 144 data bytes must follow; a wrong
    // count would make a printer read the following commands as pixels.
    QByteArray block = QByteArray::fromHex("1B61301D7630004800") + QByteArray::fromHex("0200") +
                       QByteArray(0x48 * 2, '\x0F');
    // Initialise, block, 600 plain bytes, block, then feed and cut: 2 + 155 + 600 + 155 + 6 = 918
    // bytes.
    return QByteArray::fromHex("1B40") + block + QByteArray(600, 'p') + block +
           QByteArray::fromHex("1B64061D5630");
}

TEST(TcpPrinterTransport, StubPrinterReceivesTheWholeTicketWithPacedChunks) {
    test::StubPrinter printer;
    ASSERT_TRUE(printer.listen());
    // Takes the place of real waiting and notes each requested pause in milliseconds, so the
    // pacing can be checked without slowing the test.
    test::RecordedPauses pauses;
    TcpPrinterTransport transport(pauses.pause());
    ToastRecorder toasts;
    const QByteArray ticket = sampleTicket();
    EXPECT_TRUE(test::await(transport.send(QStringLiteral("127.0.0.1"), printer.port(), ticket)));
    // The send can finish before the stub has read everything and closed the job, so the test
    // waits for the job to show up.
    ASSERT_TRUE(test::waitUntil([&] { return printer.jobs().size() == 1; }));
    EXPECT_EQ(printer.jobs().first(), ticket);
    // head (2) · block · 600 plain + "1B61 30" of the next… : pauses after
    // the raster chunks (50) and the long plain chunk (12) only.
    EXPECT_EQ(pauses.ms, (QList<int>{50, 12, 50}));
    EXPECT_TRUE(toasts.toasts.isEmpty());
}

TEST(TcpPrinterTransport, PlainTicketPausesAfterEachFullChunk) {
    test::StubPrinter printer;
    ASSERT_TRUE(printer.listen());
    test::RecordedPauses pauses;
    TcpPrinterTransport transport(pauses.pause());
    EXPECT_TRUE(test::await(
        transport.send(QStringLiteral("127.0.0.1"), printer.port(), QByteArray(2100, 'x'))));
    // The 2100 bytes give two full chunks with a pause of 12 each; the rest after the second goes
    // out without one.
    EXPECT_EQ(pauses.ms, (QList<int>{12, 12}));
}

TEST(TcpPrinterTransport, RealTimingDeliversTheSameBytes) {
    test::StubPrinter printer;
    ASSERT_TRUE(printer.listen());
    // Built without a pause function, so the transport really waits between chunks. The host is a
    // name this time and has to be resolved first.
    TcpPrinterTransport transport;
    const QByteArray ticket = sampleTicket();
    EXPECT_TRUE(test::await(transport.send(QStringLiteral("localhost"), printer.port(), ticket)));
    ASSERT_TRUE(test::waitUntil([&] { return printer.jobs().size() == 1; }));
    EXPECT_EQ(printer.jobs().first(), ticket);
}

TEST(TcpPrinterTransport, RefusedConnectionCostsThreeAttemptsThenOneToast) {
    test::RecordedPauses pauses;
    TcpPrinterTransport transport(pauses.pause());
    ToastRecorder toasts;
    test::LogCapture logs;
    EXPECT_FALSE(test::await(
        transport.send(QStringLiteral("127.0.0.1"), test::refusedLoopbackPort(), sampleTicket())));
    // The waits lie between attempts, 350 after the first and 700 after the second. The third
    // failure ends the send without another wait.
    EXPECT_EQ(pauses.ms, (QList<int>{350, 700}));
    EXPECT_EQ(toasts.toasts, QList<ToastRecorder::Toast>{printFailed});
    // Each attempt leaves its own numbered log line, although the user sees a single toast.
    for (int n = 1; n <= 3; ++n)
        EXPECT_TRUE(
            !logs.lines()
                 .filter(QStringLiteral("Network ESC/POS raw print attempt %1 failed: ").arg(n))
                 .isEmpty())
            << n;
}

TEST(TcpPrinterTransport, DroppedConnectionSendsTheWholeTicketAgain) {
    test::StubPrinter printer;
    ASSERT_TRUE(printer.listen());
    // The first connection is cut while data is still flowing, which forces a second attempt.
    printer.dropConnections(1, 1);
    test::RecordedPauses pauses;
    TcpPrinterTransport transport(pauses.pause());
    ToastRecorder toasts;
    const QByteArray ticket = QByteArray(3 * 1024 * 1024, 'x');  // outlasts the socket buffers
    EXPECT_TRUE(test::await(transport.send(QStringLiteral("127.0.0.1"), printer.port(), ticket)));
    ASSERT_TRUE(test::waitUntil([&] { return printer.jobs().size() == 2; }));
    // The retry starts again from the first byte: the last job is the complete ticket and not the
    // remainder of the cut one.
    EXPECT_EQ(printer.jobs().last(), ticket);
    // The list also holds the pauses between chunks, so the test looks for the retry wait instead
    // of comparing the whole list.
    EXPECT_TRUE(pauses.ms.contains(350));
    EXPECT_TRUE(toasts.toasts.isEmpty());
}

TEST(TcpPrinterTransport, PrinterThatStopsReadingEndsTheAttemptInsteadOfHanging) {
    // Accepts and never reads: once the socket buffers are full no byte moves.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    // A small read buffer makes Qt stop draining the socket, so the system's buffers fill and the
    // sender's writes come to a halt.
    QObject::connect(&silent, &QTcpServer::newConnection, [&silent] {
        while (QTcpSocket* s = silent.nextPendingConnection()) s->setReadBufferSize(1024);
    });
    test::RecordedPauses pauses;
    TcpPrinterTransport transport(pauses.pause());
    // Shortens the time without progress after which an attempt is given up, to keep the test
    // quick.
    transport.setWriteStallMs(300);
    ToastRecorder toasts;
    test::LogCapture logs;
    // 16 << 20 is 16 MiB, meant to be far more than the socket buffers on both ends can swallow.
    EXPECT_FALSE(test::await(transport.send(QStringLiteral("127.0.0.1"), silent.serverPort(),
                                            QByteArray(16 << 20, 'x'))));
    EXPECT_EQ(toasts.toasts, QList<ToastRecorder::Toast>{printFailed});
    EXPECT_FALSE(logs.lines().filter(QStringLiteral("printer stopped taking data")).isEmpty());
}

// A printer that takes each connection and resets it at once: the connect's
// state changes twice within a pass or two, round after round, with the
// time-out close behind. Each send ends once: a ticket that got out before
// the reset counts as sent, any other ends in the usual toast.
TEST(TcpPrinterTransport, APrinterThatResetsAtOnceFailsEveryAttemptCleanly) {
    QTcpServer resetting;
    ASSERT_TRUE(resetting.listen(QHostAddress::LocalHost, 0));
    QObject::connect(&resetting, &QTcpServer::newConnection, [&resetting] {
        while (QTcpSocket* s = resetting.nextPendingConnection()) {
            // abort drops the connection at once without a normal close. Deletion is deferred to
            // the event loop because this runs inside the server's signal.
            s->abort();
            s->deleteLater();
        }
    });
    test::RecordedPauses pauses;
    TcpPrinterTransport transport(pauses.pause());
    ToastRecorder toasts;
    int failed = 0;
    for (int round = 0; round < 200; ++round) {
        // Cycles through 1, 2 and 3 ms, so the time-out falls at varying moments around the
        // connect and the reset.
        transport.setConnectTimeoutMs(1 + round % 3);
        const bool sent = test::await(
            transport.send(QStringLiteral("127.0.0.1"), resetting.serverPort(), sampleTicket()));
        if (!sent) ++failed;
    }
    // The number of failures depends on timing, but each failed send must give exactly one toast
    // and each successful send none.
    EXPECT_EQ(toasts.toasts, QList<ToastRecorder::Toast>(failed, printFailed));
}

class RawQueueTest : public ::testing::Test {
protected:
    // Declared before the transport because members are built in this order and the transport is
    // handed this queue. Both share the fake, so the tests can read its jobs afterwards.
    std::shared_ptr<test::FakeRawPrintQueue> queue = std::make_shared<test::FakeRawPrintQueue>();
    RawQueueTransport transport{queue};
    ToastRecorder toasts;

    static PrinterModel usbPrinter() {
        PrinterModel p;
        p.keyPrinter = QStringLiteral("XP-80C; rm -rf ~");  // reaches the spooler as a name only
        p.connectionType = MyConnectionType::usb;
        return p;
    }
};

TEST_F(RawQueueTest, PulseThenTicketWithTheLongDataFlag) {
    // One byte past the limit: 8192 bytes still go without the long data flag, 8193 need it.
    const QByteArray big(8193, 'x');
    EXPECT_TRUE(test::await(transport.send(usbPrinter(), QByteArray(8192, 'y'))));
    EXPECT_TRUE(test::await(transport.send(usbPrinter(), big)));
    // Two jobs per send, the drawer pulse first and the ticket second, so tickets sit at the odd
    // indexes.
    ASSERT_EQ(queue->jobs.size(), 4);
    EXPECT_EQ(queue->jobs[0].bytes, escpos::_drawerKickBytes());
    EXPECT_EQ(queue->jobs[0].queue, usbPrinter().keyPrinter);
    EXPECT_FALSE(queue->jobs[1].longData);
    EXPECT_EQ(queue->jobs[2].bytes, escpos::_drawerKickBytes());
    EXPECT_EQ(queue->jobs[3].bytes, big);
    EXPECT_TRUE(queue->jobs[3].longData);
    EXPECT_TRUE(toasts.toasts.isEmpty());
}

TEST_F(RawQueueTest, EmptyTicketSendsNothing) {
    // An empty ticket counts as success, and not even the drawer pulse goes out.
    EXPECT_TRUE(test::await(transport.send(usbPrinter(), {})));
    EXPECT_TRUE(queue->jobs.isEmpty());
}

TEST_F(RawQueueTest, RefusedJobIsLoggedAndToasted) {
    // Job indexes start at 0, so the pulse passes and the ticket is the first job refused. The
    // fake records refused jobs as well, which is why two are counted below.
    queue->failFromJob = 1;
    test::LogCapture logs;
    EXPECT_FALSE(test::await(transport.send(usbPrinter(), QByteArray("ticket"))));
    EXPECT_EQ(queue->jobs.size(), 2);
    EXPECT_EQ(toasts.toasts, QList<ToastRecorder::Toast>{printFailed});
    EXPECT_TRUE(!logs.lines()
                     .filter(QStringLiteral("USB ESC/POS raw print error: queue refused the job"))
                     .isEmpty());
    EXPECT_EQ(RawQueueTransport::_thermalUsbPrinter(usbPrinter()).productId, QStringLiteral("N/A"));
}

TEST(SystemRawPrintQueue, UnknownQueueFailsAtOnce) {
    SystemRawPrintQueue queue;
    EXPECT_THROW(
        test::await(queue.sendRaw(QStringLiteral("no-such-queue-here"), QByteArray("x"), false)),
        std::runtime_error);
    // An empty queue name must fail as well.
    EXPECT_THROW(test::await(queue.sendRaw(QString(), QByteArray("x"), false)), std::runtime_error);
}

// The system print dialog's PDF job goes the same way and fails the same way,
// with the spooler's reason rather than an anonymous cross-thread error.
TEST(SystemRawPrintQueue, PdfJobToAnUnknownQueueFailsWithItsReason) {
    // Caught by hand because the message is checked too. An exception of another type is not
    // caught here and fails the test.
    try {
        test::await(runBlockingPrintJob([] {
            runPrintQueueJob("no-such-queue-here", "Invoice", "application/pdf",
                             QByteArray("%PDF-1.4\n%%EOF"), 2);
        }));
        ADD_FAILURE() << "the job was taken";
    } catch (const std::runtime_error& e) {
        EXPECT_STRNE(e.what(), "");
    }
}

class SenderTest : public ::testing::Test {
protected:
    // Declared before the sender, whose TCP and Bluetooth transports both take their pause
    // function from it. The list therefore mixes the waits of both.
    test::RecordedPauses pauses;
    std::shared_ptr<test::FakeRawPrintQueue> queue = std::make_shared<test::FakeRawPrintQueue>();
    std::shared_ptr<test::FakeBluetoothPrinterManager> bt =
        std::make_shared<test::FakeBluetoothPrinterManager>();
    EscPosSender sender{std::make_shared<TcpPrinterTransport>(pauses.pause()),
                        std::make_shared<RawQueueTransport>(queue),
                        std::make_shared<BluetoothTransport>(
                            std::make_shared<UnifiedBluetoothEscpos>(bt, pauses.pause()))};
    ToastRecorder toasts;

    // Port and other settings keep their defaults, so a network test has to set the port itself.
    static PrinterModel printer(MyConnectionType type, QString key, qint64 copies = 1) {
        PrinterModel p;
        p.connectionType = type;
        p.keyPrinter = std::move(key);
        p.copies = copies;
        return p;
    }
};

TEST_F(SenderTest, CopiesOverTcpAndUsb) {
    test::StubPrinter stub;
    ASSERT_TRUE(stub.listen());
    PrinterModel net = printer(MyConnectionType::network, QStringLiteral("127.0.0.1"), 2);
    net.port = stub.port();
    EXPECT_TRUE(test::await(sender.send(net, QByteArray("ticket"))));
    // Each copy reaches the stub as a job of its own.
    ASSERT_TRUE(test::waitUntil([&] { return stub.jobs().size() == 2; }));
    EXPECT_EQ(stub.jobs(), (QList<QByteArray>{"ticket", "ticket"}));

    EXPECT_TRUE(test::await(
        sender.send(printer(MyConnectionType::usb, QStringLiteral("Q"), 2), QByteArray("t"))));
    EXPECT_EQ(queue->jobs.size(), 4);  // a pulse before every copy

    // Zero copies reports false, yet nothing was tried, so there is neither a job nor a toast.
    EXPECT_FALSE(test::await(
        sender.send(printer(MyConnectionType::usb, QStringLiteral("Q"), 0), QByteArray("t"))))
        << "no copy asked for is none delivered";
    EXPECT_EQ(queue->jobs.size(), 4);
    EXPECT_TRUE(toasts.toasts.isEmpty());
}

TEST_F(SenderTest, RefusedUsbCopyStillLetsTheNextOneTry) {
    queue->failFromJob = 1;  // the first ticket job and everything after it
    test::LogCapture logs;
    EXPECT_FALSE(test::await(
        sender.send(printer(MyConnectionType::usb, QStringLiteral("Q"), 2), QByteArray("t"))));
    // The second copy's pulse is refused as well, so its ticket is never queued: three jobs where
    // two good copies would give four.
    EXPECT_EQ(queue->jobs.size(), 3);  // pulse, refused ticket, the second copy's pulse
    EXPECT_EQ(toasts.toasts, (QList<ToastRecorder::Toast>{printFailed, printFailed}));
    EXPECT_EQ(logs.lines().filter(QStringLiteral("USB ESC/POS raw print error: ")).size(), 2);
}

TEST_F(SenderTest, RefusingNetworkPrinterFailsEachCopy) {
    PrinterModel net = printer(MyConnectionType::network, QStringLiteral("127.0.0.1"), 2);
    net.port = test::refusedLoopbackPort();
    test::LogCapture logs;
    EXPECT_FALSE(test::await(sender.send(net, QByteArray("ticket"))));
    // Each copy gets its own three attempts, so the waits of 350 and 700 occur twice, and so do
    // the toasts.
    EXPECT_EQ(pauses.ms, (QList<int>{350, 700, 350, 700}));
    EXPECT_EQ(toasts.toasts, (QList<ToastRecorder::Toast>{printFailed, printFailed}));
    for (int n = 1; n <= 3; ++n)
        EXPECT_EQ(
            logs.lines()
                .filter(QStringLiteral("Network ESC/POS raw print attempt %1 failed: ").arg(n))
                .size(),
            2)
            << n;

    // Cut to 16 bits, 70000 would become 70000 - 65536 = 4464 and could reach some other service.
    // Both copies must fail instead, which brings the toasts from 2 to 4.
    net.port = 70000;  // a stored port outside TCP's range never wraps round
    EXPECT_FALSE(test::await(sender.send(net, QByteArray("ticket"))));
    EXPECT_EQ(toasts.toasts.size(), 4);
}

TEST_F(SenderTest, BluetoothConnectsOnceAndKeepsTheConnection) {
    // The blanks around the address are trimmed before connecting, as the log shows below.
    const PrinterModel p =
        printer(MyConnectionType::bluetooth, QStringLiteral(" 00:11:22:33:44:55 "));
    test::await(sender.send(p, QByteArray("one")));
    test::await(sender.send(p, QByteArray("two")));
    EXPECT_EQ(bt->written, (QList<QByteArray>{"one", "two"}));
    // The filter matches substrings, so a disconnect entry would count as well. One match
    // therefore proves a single connect and no disconnect between the two jobs.
    EXPECT_EQ(bt->log.filter("connect").size(), 1);
    EXPECT_EQ(bt->log.first(), QStringLiteral("connect 00:11:22:33:44:55"));
    EXPECT_TRUE(toasts.toasts.isEmpty());
}

TEST_F(SenderTest, BluetoothUnreachableWarnsAndRetriesFailedWrites) {
    bt->unreachable = {QStringLiteral("AA:AA:AA:AA:AA:AA")};
    EXPECT_FALSE(test::await(
        sender.send(printer(MyConnectionType::bluetooth, QStringLiteral("AA:AA:AA:AA:AA:AA")),
                    QByteArray("x"))));
    EXPECT_EQ(toasts.toasts, QList<ToastRecorder::Toast>{notConnected});
    // An address that cannot be reached gets two connect attempts, and no write is tried.
    EXPECT_EQ(pauses.ms, QList<int>{500});  // between the two connect attempts

    toasts.toasts.clear();
    // Each number from here on is how many of the next writes fail. One or two failures are made
    // good within three write attempts; three exhaust them.
    bt->failWrites = 1;
    bt->log.clear();
    EXPECT_TRUE(test::await(
        sender.send(printer(MyConnectionType::bluetooth, QStringLiteral("BB:BB:BB:BB:BB:BB")),
                    QByteArray("w"))));
    // The first entry is skipped. A failed write drops the connection and connects again before
    // the next try; the number ending a write entry is its size in bytes.
    EXPECT_EQ(bt->log.mid(1),
              (QStringList{"write BB:BB:BB:BB:BB:BB 1", "disconnect", "connect BB:BB:BB:BB:BB:BB",
                           "write BB:BB:BB:BB:BB:BB 1"}));
    EXPECT_TRUE(toasts.toasts.isEmpty());

    bt->written.clear();
    bt->failWrites = 2;
    test::await(
        sender.send(printer(MyConnectionType::bluetooth, QStringLiteral("BB:BB:BB:BB:BB:BB")),
                    QByteArray("y")));
    EXPECT_EQ(bt->written, QList<QByteArray>{"y"});
    EXPECT_TRUE(toasts.toasts.isEmpty());

    bt->failWrites = 3;
    test::LogCapture logs;
    EXPECT_FALSE(test::await(
        sender.send(printer(MyConnectionType::bluetooth, QStringLiteral("BB:BB:BB:BB:BB:BB")),
                    QByteArray("z"))));
    // The connect itself worked, so the toast is the print error and not the warning about the
    // connection.
    EXPECT_EQ(toasts.toasts, QList<ToastRecorder::Toast>{printFailed});
    EXPECT_TRUE(!logs.lines()
                     .filter(QStringLiteral("Bluetooth raw print attempt 3/3 failed: write failed"))
                     .isEmpty());
    // After giving up, the sender no longer holds the address of the failed connection.
    EXPECT_TRUE(sender.bluetoothAddress().isEmpty());
}

TEST_F(SenderTest, OverlappingBluetoothJobsRunInCallOrder) {
    // Two kitchen tickets for two Bluetooth printers at once: each gets its
    // whole ticket over its own connection, one after the other.
    auto first =
        sender.send(printer(MyConnectionType::bluetooth, QStringLiteral("AA:AA:AA:AA:AA:AA"), 2),
                    QByteArray("kitchen"));
    // Started before the first send is awaited, so the two jobs really overlap.
    auto second =
        sender.send(printer(MyConnectionType::bluetooth, QStringLiteral("BB:BB:BB:BB:BB:BB")),
                    QByteArray("category"));
    test::await(std::move(first));
    test::await(std::move(second));
    // Both copies for the first printer are written before the connection changes over.
    // Interleaved jobs would show extra connects, as the sender holds one connection at a time.
    EXPECT_EQ(bt->log, (QStringList{"connect AA:AA:AA:AA:AA:AA", "write AA:AA:AA:AA:AA:AA 7",
                                    "write AA:AA:AA:AA:AA:AA 7", "disconnect",
                                    "connect BB:BB:BB:BB:BB:BB", "write BB:BB:BB:BB:BB:BB 8"}));
    EXPECT_TRUE(toasts.toasts.isEmpty());
}

TEST(SystemPrinters, ListingWithoutASpoolerGivesAnEmptyListAtOnce) {
    PlatformSystemPrinters printers;
    EXPECT_TRUE(printers.canList());
    // An empty list passes too; what is checked is that no listed printer lacks a name.
    for (const SystemPrinterInfo& p : printers.list()) EXPECT_FALSE(p.name.isEmpty());
}

TEST(QtBluetoothPrinterManager, NoAdapterFailsAtOnce) {
    QtBluetoothPrinterManager manager;
    EXPECT_THROW(test::await(manager.connect(QStringLiteral("00:11:22:33:44:55"))),
                 std::runtime_error);
    EXPECT_FALSE(manager.isConnected());
}

// A classic printer's socket that stays connecting until told.
class HeldSerialLink : public BluetoothSerialLink {
public:
    void connectTo(const QString& address) override { asked = address; }
    State state() const override { return now; }
    QString errorString() const override { return QStringLiteral("refused"); }
    qint64 write(const QByteArray& bytes) override { return bytes.size(); }
    qint64 bytesToWrite() const override { return 0; }
    void abort() override { now = State::unconnected; }
    void settle(State to) {
        // The state is set before the signal goes out, because a listener reads it through
        // state().
        now = to;
        emit stateChanged();
    }
    QString asked;
    State now = State::connecting;
};

// A second connect, or a disconnect, while a connect waits deletes the socket
// it waits on: that connect ends with a failure without reading the gone
// socket, and leaves the second connect's socket alone.
TEST(QtBluetoothPrinterManager, AConnectEndedByAnotherLeavesTheNewSocketAlone) {
    // The manager owns the links and deletes them. QPointer turns null at that moment, which lets
    // the test see the deletion where a plain pointer would dangle.
    QList<QPointer<HeldSerialLink>> links;
    QtBluetoothPrinterManager manager({.adapterPresent = [] { return true; },
                                       .openSerial =
                                           [&links]() {
                                               auto link = std::make_unique<HeldSerialLink>();
                                               links << link.get();
                                               return std::unique_ptr<BluetoothSerialLink>(
                                                   std::move(link));
                                           }});
    // The call runs up to its first wait before it returns, so the link already exists although
    // nothing has been awaited.
    QCoro::Task<> first = manager.connect(QStringLiteral("00:11:22:33:44:55"));
    // A build without Qt Bluetooth fails every connect before any socket.
    if (links.isEmpty()) GTEST_SKIP() << "built without Qt Bluetooth";
    ASSERT_EQ(links.size(), 1);
    EXPECT_EQ(links[0]->asked, "00:11:22:33:44:55");
    QCoro::Task<> second = manager.connect(QStringLiteral("66:77:88:99:AA:BB"));
    ASSERT_EQ(links.size(), 2);
    // The second connect has deleted the first link while the first task still waits on it.
    EXPECT_TRUE(links[0].isNull());
    EXPECT_THROW(test::await(std::move(first)), std::runtime_error);
    ASSERT_FALSE(links[1].isNull());
    // Failing the first connect must neither finish nor fail the second, which still waits for its
    // own link.
    EXPECT_FALSE(second.isReady());

    // Only now does the second link report a connection, and that lets the second task finish.
    links[1]->settle(BluetoothSerialLink::State::connected);
    test::await(std::move(second));
    EXPECT_TRUE(manager.isConnected());

    // A disconnect during a connect: the connect fails, nothing is left.
    QCoro::Task<> third = manager.connect(QStringLiteral("00:11:22:33:44:55"));
    ASSERT_EQ(links.size(), 3);
    // A new connect also replaces a link that was already connected.
    EXPECT_TRUE(links[1].isNull());
    test::await(manager.disconnect());
    EXPECT_THROW(test::await(std::move(third)), std::runtime_error);
    EXPECT_FALSE(manager.isConnected());
}

}  // namespace
