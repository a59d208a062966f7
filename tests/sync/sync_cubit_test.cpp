/*
 * Runs SyncCubit without a screen against the fake cloud and a fresh database file. The download
 * and upload tests first shape the situation, with a fault rule, a dropped table or a closed
 * session, then make a controller, attach a StateLog and let the run finish. They judge a run by
 * what it leaves behind: the emitted states, the recorded toasts and pauses, the rows and the
 * requests. The log hears only what is emitted after it is attached, so it has to be in place
 * before the run starts. The upload tests also watch the UploadGate, which lets one sender through
 * at a time. The last two tests cover the automatic triggers and the controller slot of AppRoot.
 */
#include <QLineEdit>
#include <QPointer>

#include "app/core/utils/provider.h"
#include "app/navigation/ui/navigator.h"
#include "app/services/sync/sync_triggers.h"
#include "app/ui/app_root.h"
#include "helper/async.h"
#include "sync_app_fixture.h"

namespace {

using namespace std::chrono_literals;
using fake_cloud::FaultRule;
using synctest::SyncAppTest;
using synctest::Toast;

// TEST_F takes the class name as the suite name, so this empty class gives the controller tests a
// suite of their own.
class SyncCubitTest : public SyncAppTest {};

// ---- Downloads -------------------------------------------------------------

TEST_F(SyncCubitTest, FullDownloadOfAnEmptyTenantEmptiesEveryTableWithoutReadingOrPausing) {
    server.tenant().masterTables.clear();
    server.tenant().employees.clear();
    // Gives the download something to delete. On a fresh file the sum of rows could be 0 without
    // any table having been emptied.
    test::await(db->insert(QStringLiteral("clients"),
                           Json{{"id", -1}, {"name", "Walk-in"}, {"phone", "0500000000"}}));
    auto cubit = makeController();
    StateLog states(cubit.get());
    test::LogCapture log;

    test::await(cubit->startSyncAllData());

    EXPECT_EQ(masterRows(), 0);
    EXPECT_EQ(pageReads(), 0u);
    EXPECT_TRUE(pauses.empty());
    EXPECT_TRUE(cubit->is<SyncLoaded>());
    EXPECT_EQ(states.kinds.back(), kLoaded);
    EXPECT_FALSE(cubit->isSyncing());
    // With nothing to fetch the total is 0, and the fraction is then reported as 0.0 instead of 0
    // divided by 0. A loaded state therefore doesn't imply a progress of 1.0.
    EXPECT_EQ(cubit->progressPercent(), 0.0);
    // The post-sync step ran: it looked for the default price type.
    EXPECT_TRUE(log.has(QStringLiteral(
        "PostSyncOperations.applyDefaultPriceTypeToLocalSettings: No default price type found")));
}

TEST_F(SyncCubitTest, FullDownloadOfTheDemoTenantRisesToOneAndPausesOnce) {
    auto cubit = makeController();
    StateLog states(cubit.get());
    test::LogCapture log;

    test::await(cubit->startSyncAllData());

    ASSERT_TRUE(cubit->is<SyncLoaded>()) << states.errors.join(" | ").toStdString();
    // The controller hands its pause to recordPause(), which notes the length and returns at once,
    // so the test doesn't spend the 800 ms.
    EXPECT_EQ(pauses, (std::vector<std::chrono::milliseconds>{800ms}));
    EXPECT_TRUE(log.has(QStringLiteral("SyncCubit.startSyncAllData: Tables to sync: [")));
    // is_sorted accepts equal neighbours: several states with the same percentage pass, a step
    // backwards fails.
    EXPECT_TRUE(std::is_sorted(states.download.begin(), states.download.end()));
    EXPECT_DOUBLE_EQ(states.download.back(), 1.0);
    EXPECT_EQ(cubit->downloadDone(), cubit->downloadTotal());
    for (const QString& table : Schemas::downloadOrder())
        EXPECT_GT(rowCount(table), 0) << table.toStdString();
}

TEST_F(SyncCubitTest, UnansweredCountsWithTheProbeOfflineIsNoInternetAndDeletesNothing) {
    test::await(db->insert(QStringLiteral("clients"),
                           Json{{"id", -1}, {"name", "Walk-in"}, {"phone", "0500000000"}}));
    // The request is left open, so each pass of the loop below lasts until the client's 3000 ms
    // inactivity limit ends it.
    server.addFault(FaultRule::never("GET", QStringLiteral("/mobile/get-all-count")));
    // The probe is a HEAD request. Answering it with 500 makes it count as offline although the
    // fake server is still listening.
    server.addFault(FaultRule::answer("HEAD", QString(), 500, QByteArray()));
    for (AppLocale locale : {AppLocale::en, AppLocale::ar}) {
        test::useLocale(locale);
        // A new controller for each language, so the error read below comes from this pass and not
        // from the one before.
        auto cubit = makeController();
        test::await(cubit->startSyncAllData());
        const auto* error = std::get_if<SyncError>(&cubit->state());
        ASSERT_TRUE(error);
        EXPECT_EQ(error->message, locale == AppLocale::en
                                      ? QStringLiteral("No internet connection")
                                      : QStringLiteral("لا يوجد اتصال بالإنترنت"));
        EXPECT_FALSE(cubit->isSyncing());
        // The local row must survive: tables may be emptied only once the counts have arrived.
        EXPECT_EQ(rowCount(QStringLiteral("clients")), 1);
    }
}

TEST_F(SyncCubitTest, FailingIncrementalDownloadShowsTheErrorThenPausesThenLoads) {
    server.addFault(FaultRule::answer("GET", QStringLiteral("/mobile/get-all-count"), 422,
                                      R"({"message":"Bad counts"})"));
    auto cubit = makeController();
    StateLog states(cubit.get());

    test::await(cubit->startSyncData());

    // An incremental run passes through the error and ends loaded, so the screen stays usable. A
    // full download ends on its error instead, as the tests below check with kinds.back().
    EXPECT_EQ(states.kinds, (std::vector<int>{kLoading, kError, kLoaded}));
    EXPECT_EQ(states.errors, QStringList{QStringLiteral("Bad counts")});
    EXPECT_EQ(pauses, (std::vector<std::chrono::milliseconds>{800ms}));
    EXPECT_FALSE(cubit->isSyncing());
}

// A failure that is not the cloud's own (here the engine's "no such table")
// shows the generic error in the interface language; the engine's text goes
// to the log only. Nothing follows the error of a full download.
TEST_F(SyncCubitTest, UnexpectedDownloadFailureShowsTheGenericErrorAndLogsTheEngineText) {
    // Breaks the local database rather than the cloud, so the failure carries the engine's text
    // and no message from the server.
    test::await(db->execute(QStringLiteral("DROP TABLE tenant_price_types")));
    auto cubit = makeController();
    StateLog states(cubit.get());
    test::LogCapture log;

    test::await(cubit->startSyncAllData());

    // Must be an ASSERT: front() on an empty list is undefined, so the test has to stop here if no
    // error was emitted.
    ASSERT_FALSE(states.errors.isEmpty());
    EXPECT_EQ(states.errors.front(), t.main.somethingErrorTryAgain);
    EXPECT_FALSE(states.errors.front().contains(QStringLiteral("tenant_price_types")));
    EXPECT_EQ(states.kinds.back(), kError);
    EXPECT_TRUE(log.has(QStringLiteral("SyncCubit.startSyncAllData: Error during sync: ")));
    // The detail kept from the cashier must still reach the log, or the cause could not be found
    // later.
    EXPECT_TRUE(log.lines().join(u'\n').contains(QStringLiteral("tenant_price_types")));
}

// The same in Arabic: a row the engine refuses (a NOT NULL column missing)
// never puts its English message in front of the cashier.
TEST_F(SyncCubitTest, EngineRefusalOfADownloadedRowShowsTheArabicGenericError) {
    test::useLocale(AppLocale::ar);
    // The cloud now delivers its first brand without name_ar. The row is refused on its way into
    // stage_brands, as the logged constraint shows.
    server.tenant().masterTables["brands"].at(0).erase("name_ar");
    auto cubit = makeController();
    StateLog states(cubit.get());
    test::LogCapture log;

    test::await(cubit->startSyncAllData());

    ASSERT_FALSE(states.errors.isEmpty());
    EXPECT_EQ(states.errors.front(), Translations::of(AppLocale::ar).main.somethingErrorTryAgain);
    EXPECT_TRUE(log.lines().join(u'\n').contains(
        QStringLiteral("NOT NULL constraint failed: stage_brands")));
}

// ---- Upload ----------------------------------------------------------------

TEST_F(SyncCubitTest, TwoFailedDocumentsGiveTheWarningAndAreListed) {
    closedSessionWithOrders(3);
    // The last argument limits the rule to two uses: of the three orders the first two are refused
    // and the third goes through.
    server.addFault(FaultRule::answer("POST", QStringLiteral("/mobile/cashier-invoice/create"), 422,
                                      R"({"message":"Rejected"})", "application/json", 2));
    for (AppLocale locale : {AppLocale::en, AppLocale::ar}) {
        test::useLocale(locale);
        // The toast list belongs to the fixture and outlives the controller, so the first pass
        // would otherwise show up in the second.
        toasts.clear();
        auto cubit = makeController();
        test::await(cubit->sendCasherData());
        if (locale == AppLocale::en) {
            ASSERT_EQ(cubit->uploadFailures().size(), 2);
            EXPECT_EQ(cubit->uploadFailures()[0].error, QStringLiteral("Rejected"));
            EXPECT_EQ(
                toasts,
                (std::vector<Toast>{{ToastKind::warning,
                                     "Uploaded, but 2 item(s) failed and will be retried later"}}));
            // Refused twice, the third order and the close went; retry both.
            server.addFault(FaultRule::answer("POST",
                                              QStringLiteral("/mobile/cashier-invoice/create"), 422,
                                              R"({"message":"Rejected"})", "application/json", 2));
        } else {
            // This pass depends on the one before: the two refused orders are still pending, and
            // the rule added again at its end refuses them once more, which gives the 2 in the
            // text.
            EXPECT_EQ(toasts,
                      (std::vector<Toast>{{ToastKind::warning,
                                           "تم الرفع، لكن فشل رفع 2 عنصر وسيُعاد المحاولة لاحقاً"}}));
        }
        // Single refused documents don't turn the run into an error; it ends loaded and reports
        // them through the toast and the list.
        EXPECT_TRUE(cubit->is<SyncLoaded>());
        EXPECT_FALSE(cubit->isUploading());
    }
}

TEST_F(SyncCubitTest, RunFailingAsAWholeShowsTheErrorAndTheToastThenLoads) {
    test::await(db->execute(QStringLiteral("DROP TABLE purchase_invoices")));
    auto cubit = makeController();
    StateLog states(cubit.get());
    test::LogCapture log;

    test::await(cubit->sendCasherData());

    // Guards the index below: size() is unsigned, so with fewer than two entries size() - 2 would
    // wrap around to a huge number.
    ASSERT_GE(states.kinds.size(), 3u);
    EXPECT_EQ(states.kinds.front(), kUploading);
    EXPECT_EQ(states.kinds[states.kinds.size() - 2], kError);
    EXPECT_EQ(states.kinds.back(), kLoaded);
    EXPECT_EQ(
        toasts,
        (std::vector<Toast>{{ToastKind::error, "Failed to upload data. Please try again later."}}));
    EXPECT_FALSE(cubit->isUploading());
    // The gate must be given back on the failing path too, or later uploads would find it taken.
    EXPECT_FALSE(find<UploadGate>()->isHeld());
}

TEST_F(SyncCubitTest, SecondSenderWhileTheGateIsHeldEmitsNothingAndShowsNothing) {
    // The test takes the gate itself and keeps the result in a local until the end, so the
    // controller's attempt finds it occupied.
    auto held = find<UploadGate>()->tryEnter();
    ASSERT_TRUE(held);
    auto cubit = makeController();
    StateLog states(cubit.get());

    test::await(cubit->sendCasherData());

    EXPECT_TRUE(states.kinds.empty());
    EXPECT_TRUE(toasts.empty());
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(SyncCubitTest, AutomaticRunArrivingDuringAManualRunStartsNothing) {
    closedSessionWithOrders(1);
    // Holding back the first session request for 300 ms keeps the manual run busy long enough for
    // the second one to arrive in the middle of it.
    server.addFault(FaultRule::delay("POST", QStringLiteral("/mobile/session/create"), 300, 1));
    auto manual = makeController();
    auto automatic = makeController();
    StateLog automaticStates(automatic.get());
    bool done = false;
    // Controller and flag are parameters, not captures: a coroutine copies its parameters into its
    // own frame, while captures live in the lambda object. The copied shared_ptr also keeps the
    // controller alive for the whole run.
    auto run = [](std::shared_ptr<SyncCubit> c, bool* flag) -> QCoro::Task<> {
        co_await c->sendCasherData();
        *flag = true;
    };
    detach(run(manual, &done), "test");
    // Holds right after detach() because a coroutine runs on the caller's stack up to its first
    // real wait, and the gate is entered before that.
    ASSERT_TRUE(find<UploadGate>()->isHeld());

    test::await(automatic->sendCasherData());
    EXPECT_TRUE(automaticStates.kinds.empty());
    EXPECT_TRUE(toasts.empty());

    ASSERT_TRUE(test::waitUntil([&] { return done; }, 20000));
    EXPECT_EQ(toasts, (std::vector<Toast>{{ToastKind::success, "Data uploaded successfully"}}));
    // Exactly one session at the cloud shows that the second run didn't send the same document
    // again.
    EXPECT_EQ(server.uploads().at(QStringLiteral("sessions")).size(), 1u);
}

TEST_F(SyncCubitTest, DestroyingTheControllerMidRunFreesTheGateWhenTheRunEnds) {
    closedSessionWithOrders(1);
    server.addFault(FaultRule::delay("POST", QStringLiteral("/mobile/session/create"), 300, 1));
    auto gate = find<UploadGate>();
    {
        auto cubit = makeController();
        detach(cubit->sendCasherData(), "test");
        ASSERT_TRUE(gate->isHeld());
        // Closed while the delayed request is still open; the test's reference goes at the end of
        // the block.
        cubit->close();
    }
    // The gate belongs to the run, not to the controller's lifetime. Freed here, it would let a
    // second sender start while the first request is still under way.
    EXPECT_TRUE(gate->isHeld());
    ASSERT_TRUE(test::waitUntil([&] { return !gate->isHeld(); }, 20000));
    EXPECT_TRUE(toasts.empty());
    // The next run finds the gate free.
    auto next = makeController();
    test::await(next->sendCasherData());
    EXPECT_TRUE(next->is<SyncLoaded>());
}

TEST_F(SyncCubitTest, CountsRefreshReadsTheTenKindsAndClearingFailuresLoads) {
    closedSessionWithOrders(2);
    auto cubit = makeController();
    test::await(cubit->initialize());
    // One closed session, two orders and no returns, so the total below is 3.
    EXPECT_EQ(cubit->pendingCounts().cashier, (QList<qint64>{1, 2, 0}));
    EXPECT_EQ(cubit->totalNotUploadedInvoices(), 3);
    EXPECT_TRUE(cubit->is<SyncLoaded>());

    SyncCubit::Snapshot snapshot;
    snapshot.failures = {{"Cashier Invoices", "12", "Rejected"}};
    cubit->showForPreview(snapshot, SyncLoaded{});
    // Attached after showForPreview(), whose own state would otherwise be recorded; the single
    // kLoaded then comes from clearUploadFailures().
    StateLog states(cubit.get());
    cubit->clearUploadFailures();
    EXPECT_TRUE(cubit->uploadFailures().isEmpty());
    EXPECT_EQ(states.kinds, (std::vector<int>{kLoaded}));
}

// One row of the table below: finished and total amounts for download and upload, then the two
// fractions expected from them.
struct FractionCase {
    qint64 downloadDone, downloadTotal;
    int uploadDone, uploadTotal;
    double download, upload;
};
class SyncFractions : public SyncAppTest, public ::testing::WithParamInterface<FractionCase> {};

// Progress past the total (a session created and closed in one run) and a
// total of 0 (every count 0) stay within 0..1.
TEST_P(SyncFractions, StayWithinZeroAndOne) {
    const auto& c = GetParam();
    auto cubit = makeController();
    SyncCubit::Snapshot s;
    s.downloadDone = c.downloadDone;
    s.downloadTotal = c.downloadTotal;
    s.uploadDone = c.uploadDone;
    s.uploadTotal = c.uploadTotal;
    cubit->showForPreview(s, SyncLoaded{});
    EXPECT_DOUBLE_EQ(cubit->progressPercent(), c.download);
    EXPECT_DOUBLE_EQ(cubit->uploadProgressPercent(), c.upload);
}
// Upload 5 of 4 is held at 1.0 and download 0 of 0 gives 0.0. 50 of 200 gives 0.25, and 999 of
// 1000 stays 0.999 without being rounded up to a finished download.
INSTANTIATE_TEST_SUITE_P(Cases, SyncFractions,
                         ::testing::Values(FractionCase{0, 0, 5, 4, 0.0, 1.0},
                                           FractionCase{50, 200, 0, 0, 0.25, 0.0},
                                           FractionCase{999, 1000, 1, 4, 0.999, 0.25}));

// ---- Triggers --------------------------------------------------------------

TEST_F(SyncCubitTest, TriggersRunOnlyWhenAutomaticUploadIsOn) {
    LocalSettingModel::Changes off;
    off.autoUploadToApi = false;
    test::await(configRepo->updateSetting(off));
    // Both entry points are tried with the setting off, the detached one and the awaited one;
    // neither may take the gate or show a toast.
    SyncTriggers::uploadIfAutomatic();
    test::await(SyncTriggers::uploadIfAutomaticAndWait());
    EXPECT_FALSE(find<UploadGate>()->isHeld());
    EXPECT_TRUE(toasts.empty());

    LocalSettingModel::Changes on;
    on.autoUploadToApi = true;
    test::await(configRepo->updateSetting(on));
    SyncTriggers::uploadIfAutomatic();
    // The detached run may already be over when the call returns (the
    // database can answer before the run first waits): wait for its toast.
    ASSERT_TRUE(test::waitUntil(
        [&] { return toasts.size() == 1 && !find<UploadGate>()->isHeld(); }, 20000));
    test::await(SyncTriggers::uploadIfAutomaticAndWait());
    EXPECT_FALSE(find<UploadGate>()->isHeld());
    // No session was closed in this test, yet both runs end in a toast, so the number of toasts
    // gives the number of runs.
    EXPECT_EQ(toasts.size(), 2u);
}

// ---- The root's controller -------------------------------------------------

TEST_F(SyncCubitTest, RootSlotHoldsOneRegistryControllerReachableFromEveryPage) {
    int made = 0;
    // Counts constructions, which shows when the root asks for its controller and how often.
    getIt().replaceFactory<SyncCubit>([&made] {
        ++made;
        return std::make_shared<SyncCubit>(find<SyncRepository>(), find<UploadGate>(),
                                           find<PostSyncOperations>());
    });
    std::shared_ptr<SyncCubit> kept;
    {
        QWidget window;
        window.resize(1366, 768);
        auto* root = new AppRoot([] { return getIt().get<SyncCubit>(); }, &window);
        root->resize(window.size());
        window.show();
        // Building and showing the root makes no controller; the first call of syncController()
        // does, and later calls return the same one.
        EXPECT_EQ(made, 0);
        const auto first = root->syncController();
        EXPECT_EQ(first, root->syncController());
        EXPECT_EQ(made, 1);
        QWidget* page = root->navigator()->topPage();
        ASSERT_TRUE(page);
        EXPECT_EQ(lookup<SyncCubit>(page), first);
        EXPECT_EQ(lookup<SyncCubit>(root->dialogs()), first);
        EXPECT_EQ(made, 1);
        // Keeps the controller alive past the window, so that the check after the block can tell
        // closing from mere destruction.
        kept = std::dynamic_pointer_cast<SyncCubit>(first);
        ASSERT_TRUE(kept);
        EXPECT_FALSE(kept->isClosed());
    }
    EXPECT_TRUE(kept->isClosed());
    // The registry makes a new controller per request. That the pages share one is the work of the
    // root's slot, not of the registration.
    EXPECT_NE(find<SyncCubit>(), find<SyncCubit>());
}

}  // namespace
