#pragma once

#include <QProcess>

#include "app/presentation/waiter/controller/waiter_cubits.h"
#include "client_fixture.h"

namespace lanclient {

// The main device is lan-harness in a child process on a loopback address
// of its own; it stops and starts again on the same port while this process
// is its waiter or kitchen display, with the catalogue of the same fixture.
class HarnessMainTest : public ClientTest {
protected:
    // The health check's period here, and what one check and the reads after
    // it may take on a busy machine.
    static constexpr int kTickMs = 500;
    static constexpr int kAnswersMs = 2000;

    void SetUp() override {
        ClientTest::SetUp();
        // Requests are signed with this process's clock and checked against
        // the child's, which runs on the real one.
        Clock::reset();
        mainDb = dir.file(QStringLiteral("main_device.db"));
        QProcess seed;
        seed.start(QStringLiteral(TOVAN_LAN_HARNESS), {QStringLiteral("seed"), QStringLiteral("--db"), mainDb});
        ASSERT_TRUE(seed.waitForFinished(30000 * test::timeScale()));
        ASSERT_EQ(seed.exitCode(), 0);
        ASSERT_NO_FATAL_FAILURE(startMain(0));
        setConnection(false, LocalDeviceRole::waiter, QStringLiteral("W"));
        test::await(config()->updateLocalConnection({.mainDeviceIp = kMainAddress}));
    }
    void TearDown() override {
        stopMain();
        ClientTest::TearDown();
    }

    // On the port it had before when one is given.
    void startMain(quint16 wanted) {
        main.setProgram(QStringLiteral(TOVAN_LAN_HARNESS));
        main.setArguments({QStringLiteral("serve"), QStringLiteral("--db"), mainDb, QStringLiteral("--bind"),
                           kMainAddress, QStringLiteral("--port"), QString::number(wanted)});
        main.setProcessChannelMode(QProcess::SeparateChannels);
        main.start();
        ASSERT_TRUE(main.waitForStarted(10000));
        ASSERT_TRUE(test::waitUntil([&] { return main.canReadLine(); }));
        mainPort = quint16(main.readLine().trimmed().toUInt());
        ASSERT_NE(mainPort, 0);
        if (wanted != 0) {
            ASSERT_EQ(mainPort, wanted);
        }
    }
    void stopMain() {
        if (main.state() == QProcess::NotRunning) return;
        main.closeWriteChannel();
        main.terminate();
        if (!main.waitForFinished(5000)) main.kill();
        main.waitForFinished(5000);
    }

    // The waiter of this process sends units of the fixture's coffee for
    // the table of branch 1 to the kitchen.
    bool sendFromWaiter(qint64 tableId, qint64 units) {
        auto order = std::make_shared<WaiterOrderCubit>(waiterRepository(), config());
        TablesModel table;
        table.id = tableId;
        table.branchId = 1;
        test::await(order->init(1, table, 2));
        const std::optional<ProductModel> coffee =
            test::await(waiterRepository()->getProductWithVariations(1, 1));
        if (!coffee) return false;
        order->addVarToCart(*coffee, coffee->vars[0], units);
        const bool sent = test::await(order->sendToKitchen());
        order->close();
        return sent;
    }

    const QString kMainAddress = QStringLiteral("127.0.16.7");
    QString mainDb;
    QProcess main;
    quint16 mainPort = 0;
};

}  // namespace lanclient
