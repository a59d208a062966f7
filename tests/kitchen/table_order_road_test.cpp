#include <QProcess>
#include <QStandardPaths>

#include "app/presentation/kitchen/controller/kitchen_cubit.h"
#include "app/presentation/waiter/controller/waiter_cubits.h"
#include "lan_client/client_fixture.h"
#include "support/fake_printing.h"

namespace lanclient {

namespace {

// The whole road of a table order over loopback: lan-harness in a child
// process is the main device with its own database; this process is a
// waiter device with the same master data, whose kitchen display (role
// waiter, so over the network) follows the order to the till.
class TableOrderRoadTest : public ClientTest {
protected:
    void SetUp() override {
        ClientTest::SetUp();
        // Requests are signed with this process's clock and checked against
        // the child's, which runs on the real one.
        Clock::reset();
        // The waiter device's own copy of the catalogue prices the variable
        // at 12; the main device's at 10 decides.
        exec(QStringLiteral("UPDATE product_variables SET price_details = ? WHERE id = 10"),
             {priceDetails(12)});
        mainDb = dir.file(QStringLiteral("main_device.db"));
        ASSERT_EQ(runHarness({QStringLiteral("seed"), QStringLiteral("--db"), mainDb}), 0);
        ASSERT_EQ(
            sqlite(QStringLiteral("UPDATE product_variables SET price_details = '%1' WHERE id = 10")
                       .arg(priceDetails(10))),
            QString());
        harness.setProgram(QStringLiteral(TOVAN_LAN_HARNESS));
        harness.setArguments({QStringLiteral("serve"), QStringLiteral("--db"), mainDb,
                              QStringLiteral("--bind"), QStringLiteral("127.0.0.1")});
        harness.setProcessChannelMode(QProcess::SeparateChannels);
        harness.start();
        ASSERT_TRUE(harness.waitForStarted(10000));
        ASSERT_TRUE(test::waitUntil([&] { return harness.canReadLine(); }, 15000));
        port = quint16(harness.readLine().trimmed().toUInt());
        ASSERT_NE(port, 0);
        // The child process is the main device; the client's limits hold
        // for its slower answers too.
        registerWaiterServices(port);
        setConnection(false, LocalDeviceRole::waiter, QStringLiteral("W"));
        test::await(config()->updateLocalConnection({.mainDeviceIp = QStringLiteral("127.0.0.1")}));
    }
    void TearDown() override {
        if (harness.state() != QProcess::NotRunning) {
            harness.closeWriteChannel();
            harness.terminate();
            if (!harness.waitForFinished(5000)) harness.kill();
            harness.waitForFinished(5000);
        }
        ClientTest::TearDown();
    }

    int runHarness(const QStringList& args) {
        QProcess p;
        p.start(QStringLiteral(TOVAN_LAN_HARNESS), args);
        if (!p.waitForFinished(30000)) return -1;
        return p.exitCode();
    }
    // The sqlite3 shell on the main device's database, from outside.
    QString sqlite(const QString& sql) {
        QProcess p;
        p.start(QStringLiteral("sqlite3"), {mainDb, sql});
        EXPECT_TRUE(p.waitForFinished(30000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    }
    // A line the harness answers on its standard output.
    QString command(const QByteArray& line) {
        harness.write(line + '\n');
        harness.waitForBytesWritten(5000);
        if (!test::waitUntil([&] { return harness.canReadLine(); }, 15000)) return {};
        return QString::fromUtf8(harness.readLine()).trimmed();
    }

    static QString statusOf(const WaiterHomeCubit& home, qint64 tableId) {
        for (const WaiterTableModel& t : home.state().tables)
            if (t.table.id == tableId) return t.status.value();
        return {};
    }

    QString mainDb;
    QProcess harness;
    quint16 port = 0;
    test::ToastRecorder toasts;
};

TEST_F(TableOrderRoadTest, AnOrderGoesFromTheWaiterThroughTheKitchenToTheTill) {
    if (QStandardPaths::findExecutable(QStringLiteral("sqlite3")).isEmpty())
        GTEST_FAIL() << "sqlite3 is missing: scripts/setup.sh installs it";

    // 1. The waiter home connects and lists the tables, both empty.
    auto home = std::make_shared<WaiterHomeCubit>(waiterRepository());
    test::await(home->initialize());
    ASSERT_TRUE(home->state().isConnected);
    ASSERT_EQ(home->state().tables.size(), 2);
    EXPECT_EQ(statusOf(*home, 4), QStringLiteral("empty"));
    EXPECT_EQ(statusOf(*home, 7), QStringLiteral("empty"));

    // 2. Two units of the variable, sent to the kitchen.
    auto order = std::make_shared<WaiterOrderCubit>(waiterRepository(), config());
    TablesModel table4;
    table4.id = 4;
    table4.nameAr = QStringLiteral("أ");
    table4.nameEn = QStringLiteral("A");
    table4.branchId = 1;
    test::await(order->init(1, table4, 2));
    const std::optional<ProductModel> coffee =
        test::await(waiterRepository()->getProductWithVariations(1, 1));
    ASSERT_TRUE(coffee);
    order->addVarToCart(*coffee, coffee->vars[0], 2);
    ASSERT_TRUE(test::await(order->sendToKitchen()));

    // 3. The main device's events reach the home.
    ASSERT_TRUE(
        test::waitUntil([&] { return statusOf(*home, 4) == QStringLiteral("sent_to_kitchen"); }));

    // 4. The kitchen display of this device reads over the network.
    auto kitchen = std::make_shared<KitchenCubit>(
        find<LocalClientService>(), find<TableOrdersLocalService>(), find<SessionsLocalService>());
    test::await(kitchen->initialize());
    ASSERT_EQ(kitchen->state().orders.size(), 1);
    const TableOrderModel sent = kitchen->state().orders.front();
    EXPECT_EQ(sent.tableId, 4);
    ASSERT_EQ(sent.items.size(), 1);
    EXPECT_EQ(sent.items.front().quantity, 2);
    test::await(kitchen->setPreparing(4, sent.id));
    ASSERT_TRUE(test::waitUntil([&] { return statusOf(*home, 4) == QStringLiteral("preparing"); }));
    test::await(kitchen->setReady(4, sent.id));
    ASSERT_TRUE(test::waitUntil([&] { return statusOf(*home, 4) == QStringLiteral("ready"); }));
    EXPECT_EQ(kitchen->state().orders.front().status, TableOrderStatus::ready);

    // 5. The till takes the money on the main device.
    EXPECT_EQ(command("pay 4"), QStringLiteral("paid 4"));
    ASSERT_TRUE(test::waitUntil([&] { return statusOf(*home, 4) == QStringLiteral("empty"); }));
    ASSERT_TRUE(test::waitUntil([&] { return kitchen->state().orders.isEmpty(); }));
    kitchen->close();
    home->close();

    // 6. From outside: paid at the main device's price. The column is REAL,
    // so the shell prints the whole number with its ".0".
    const QStringList row =
        sqlite(QStringLiteral("SELECT status, total FROM table_orders WHERE table_id = 4"))
            .split('|');
    ASSERT_EQ(row.size(), 2);
    EXPECT_EQ(row[0], QStringLiteral("paid"));
    EXPECT_EQ(row[1].toDouble(), 20.0);
}

}  // namespace

}  // namespace lanclient
