#include <QCoreApplication>
#include <QLabel>
#include <QVBoxLayout>

#include "app/core/i18n/locale_settings.h"
#include "app/core/widgets/buttons/primary_button.h"
#include "app/data/database/app_database.h"
#include "app/presentation/kitchen/controller/kitchen_cubit.h"
#include "app/presentation/kitchen/screens/kitchen_screen.h"
#include "app/presentation/kitchen/widgets/kitchen_widgets.h"
#include "app/services/local/table_orders_local_service.h"
#include "app/services/local/tables_local_service.h"
#include "helper/layout_tests.h"
#include "lan_client/harness_main.h"
#include "support/fake_printing.h"
#include "support/render_checks.h"
#include "support/screen_driving.h"

namespace lanclient {

namespace {

// A kitchen display on another device than the main one (this process, role
// waiter) while lan-harness, the main device, stops and starts again on the
// same port.
class KitchenRestartTest : public HarnessMainTest {
protected:
    std::shared_ptr<KitchenCubit> makeKitchen() {
        auto cubit = std::make_shared<KitchenCubit>(
            find<LocalClientService>(), find<TableOrdersLocalService>(), find<SessionsLocalService>());
        kitchens.push_back(cubit);
        return cubit;
    }
    static QList<qint64> tablesOf(const KitchenCubit& kitchen) {
        QList<qint64> out;
        for (const TableOrderModel& o : kitchen.state().orders) out << o.tableId;
        return out;
    }
    // Stops the main device and waits until the display has seen it go.
    void stopAndWait(const KitchenCubit& kitchen) {
        stopMain();
        ASSERT_TRUE(test::waitUntil([&] { return kitchen.state().mainAway; }));
    }
    void SetUp() override {
        HarnessMainTest::SetUp();
        setLayoutWindowSizeSource([] { return QSize(1280, 800); });
    }
    void TearDown() override {
        for (const auto& kitchen : kitchens) kitchen->close();
        setLayoutWindowSizeSource({});
        HarnessMainTest::TearDown();
    }

    std::vector<std::shared_ptr<KitchenCubit>> kitchens;
};

// Meanwhile its till took table 4's money and table 7 ordered, with no event
// the display could hear: once the main device is back the display shows
// exactly table 7's order, with no tap.
TEST_F(KitchenRestartTest, OnceTheMainIsBackTheDisplayShowsExactlyTheOrdersThatExist) {
    registerWaiterServices(mainPort, kTickMs);
    auto kitchen = makeKitchen();
    test::await(kitchen->initialize());
    ASSERT_FALSE(kitchen->state().mainAway);
    ASSERT_TRUE(sendFromWaiter(4, 2));
    ASSERT_TRUE(test::waitUntil([&] { return tablesOf(*kitchen) == QList<qint64>{4}; }));

    const quint16 port = mainPort;
    ASSERT_NO_FATAL_FAILURE(stopAndWait(*kitchen));
    {
        const std::shared_ptr<Database> mainData = test::await(AppDatabase::openAt(mainDb));
        TableOrdersLocalService orders(mainData, std::make_shared<TablesLocalService>(mainData));
        const std::optional<TableOrderModel> table4 = test::await(orders.getActiveByTableId(4));
        ASSERT_TRUE(table4);
        test::await(orders.markPaid(4));
        test::await(orders.upsertDraft({.branchId = 1,
                                        .items = table4->items,
                                        .sessionId = table4->sessionId,
                                        .tableId = 7,
                                        .waiterEmployeeId = 2}));
        test::await(orders.sendToKitchen(7));
    }
    EXPECT_EQ(tablesOf(*kitchen), QList<qint64>{4});

    ASSERT_NO_FATAL_FAILURE(startMain(port));
    EXPECT_TRUE(test::waitUntil(
        [&] { return !kitchen->state().mainAway && tablesOf(*kitchen) == QList<qint64>{7}; },
        kTickMs + kAnswersMs));
    ASSERT_EQ(kitchen->state().orders.size(), 1);
    EXPECT_EQ(kitchen->state().orders.front().status, TableOrderStatus::sentToKitchen);
}

// While the main device is away the display says so above the cards it
// read, and a tap on a card's button says why nothing moved and leaves the
// card as it was; the banner goes once the main device is back.
TEST_F(KitchenRestartTest, WhileTheMainIsAwayTheDisplaySaysSoAndATapLeavesTheCard) {
    registerWaiterServices(mainPort, kTickMs);
    auto kitchen = makeKitchen();
    QWidget window;
    window.resize(1280, 800);
    auto* layout = new QVBoxLayout(&window);
    auto* screen = new KitchenScreen(kitchen);
    layout->addWidget(screen);
    window.show();
    ASSERT_TRUE(test::waitUntil([&] { return !kitchen->state().isLoading; }));
    EXPECT_FALSE(screen->banner()->isVisible());
    ASSERT_TRUE(sendFromWaiter(4, 2));
    ASSERT_TRUE(test::waitUntil([&] { return screen->body()->cards().size() == 1; }));
    test::settle();

    ASSERT_NO_FATAL_FAILURE(stopAndWait(*kitchen));
    test::settle();
    EXPECT_TRUE(screen->banner()->isVisible());
    EXPECT_EQ(screen->banner()->text(), QStringLiteral("Main cashier is disconnected, trying again…"));
    ASSERT_EQ(screen->body()->cards().size(), 1);
    for (AppLocale locale : {AppLocale::ar, AppLocale::en}) {
        test::await(LocaleSettings::setLocale(locale));
        for (QSize size : {QSize(1280, 800), QSize(400, 800)}) {
            setLayoutWindowSizeSource([size] { return size; });
            window.resize(size);
            for (int i = 0; i < 3; ++i) test::settle();
            const QString lang = locale == AppLocale::ar ? QStringLiteral("ar") : QStringLiteral("en");
            EXPECT_TRUE(screen->banner()->isVisible()) << lang.toStdString();
            EXPECT_EQ(screen->banner()->text(), t.waiterMainRetrying);
            test::saveShot(&window, QCoreApplication::applicationDirPath() + QStringLiteral("/kitchen_screens"),
                           QStringLiteral("kitchen_main_away"), lang);
            test::expectRenderedCleanly(&window, QStringLiteral("kitchen_main_away_") + lang);
        }
    }
    test::await(LocaleSettings::setLocale(AppLocale::en));
    setLayoutWindowSizeSource([] { return QSize(1280, 800); });
    window.resize(1280, 800);
    test::settle();

    test::ToastRecorder toasts;
    test::click(screen->body()->cards().front()->actionButton());
    ASSERT_TRUE(test::waitUntil([&] { return !toasts.toasts.isEmpty(); }));
    test::settle();
    EXPECT_EQ(toasts.toasts, (QList<test::ToastRecorder::Toast>{
                                 {ToastKind::error, QStringLiteral("Main cashier is disconnected")}}));
    ASSERT_EQ(screen->body()->cards().size(), 1);
    const KitchenOrderCard* card = screen->body()->cards().front();
    EXPECT_EQ(card->order().tableId, 4);
    EXPECT_EQ(card->statusLabel()->text(), QStringLiteral("Sent to kitchen"));
    EXPECT_TRUE(screen->banner()->isVisible());

    ASSERT_NO_FATAL_FAILURE(startMain(mainPort));
    EXPECT_TRUE(test::waitUntil([&] { return !screen->banner()->isVisible(); }, kTickMs + kAnswersMs));
    ASSERT_EQ(screen->body()->cards().size(), 1);
    EXPECT_EQ(screen->body()->cards().front()->order().tableId, 4);
}

// Switched on before its main device: the display says it keeps trying, and
// comes up once the main device starts, with no tap; its orders then follow.
TEST_F(KitchenRestartTest, ADisplayStartedBeforeItsMainComesUpWhenTheMainStarts) {
    const quint16 port = mainPort;
    stopMain();
    registerWaiterServices(port, kTickMs);
    auto kitchen = makeKitchen();
    test::await(kitchen->initialize());
    EXPECT_TRUE(kitchen->state().mainAway);
    EXPECT_TRUE(kitchen->state().retrying);

    ASSERT_NO_FATAL_FAILURE(startMain(port));
    EXPECT_TRUE(test::waitUntil([&] { return !kitchen->state().mainAway; }, kTickMs + kAnswersMs));
    ASSERT_TRUE(sendFromWaiter(4, 2));
    EXPECT_TRUE(test::waitUntil([&] { return tablesOf(*kitchen) == QList<qint64>{4}; }));
}

}  // namespace

}  // namespace lanclient
