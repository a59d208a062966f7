/*
 * Shows the first-download screen, the sync screen and their parts inside a real AppRoot window
 * and works them with mouse clicks. Some tests go through the navigator, where the sync screen
 * uses the root's controller and real runs reach the fake cloud. Others call showForPreview() on a
 * controller of their own, which puts a state on screen without a run. Widgets catch up through
 * the event loop, so a test calls settle() after a change and waitUntil() when it depends on a
 * request. The rendering tests at the end save pictures of both screens in two languages and two
 * sizes.
 */
#include <QDir>
#include <QLabel>
#include <QScrollArea>
#include <QUrlQuery>
#include <QVBoxLayout>

#include "app/core/utils/provider.h"
#include "app/core/widgets/app_bar/custom_scaffold.h"
#include "app/core/widgets/buttons/primary_button.h"
#include "app/core/widgets/choice_elements.h"
#include "app/core/widgets/error_support_actions.h"
#include "app/core/widgets/plain_text.h"
#include "app/core/widgets/small_elements.h"
#include "app/presentation/auth/widgets/auth_body.h"
#include "app/presentation/main/ui/desktop_screens.h"
#include "app/presentation/sync/screens/init_sync_screen.h"
#include "app/presentation/sync/screens/sync_data_screen.h"
#include "app/presentation/sync/widgets/loading_card.h"
#include "app/presentation/sync/widgets/sync_cards.h"
#include "app/presentation/sync/widgets/sync_paint.h"
#include "app/ui/app_router.h"
#include "app/navigation/ui/navigator.h"
#include "app/navigation/ui/own_controller_page.h"
#include "app/ui/app_root.h"
#include "helper/async.h"
#include "helper/dates.h"
#include "support/render_checks.h"
#include "sync_app_fixture.h"

namespace {

using fake_cloud::FaultRule;
using synctest::SyncAppTest;
using synctest::Toast;

// Handling one event can post another, such as a layout request after a text change, hence several
// rounds. It doesn't wait for answers from the cloud; tests use waitUntil() for those.
void settle() {
    for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
}

// Takes the null that action() returns when no such button is shown. A failed ASSERT leaves only
// this helper, not the calling test, so the test goes on and later checks may fail as well.
void click(QWidget* w) {
    ASSERT_TRUE(w);
    ASSERT_TRUE(w->isVisible()) << w->objectName().toStdString();
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
    settle();
}

// The program's root in a window of the given size, with a navigator of its
// own whose sign-in route is a stand-in page (the real one comes with the
// entry flow); every other route is the program's.
class SyncScreensTest : public SyncAppTest {
protected:
    // The base comes first: the root's factory and the pages draw on the registry it fills.
    void SetUp() override {
        SyncAppTest::SetUp();
        window = std::make_unique<QWidget>();
        window->resize(1920, 1080);
        root = new AppRoot([] { return getIt().get<SyncCubit>(); }, window.get());
        root->resize(window->size());
        // A child of the root, so it is destroyed with the window and needs no delete.
        nav = new Navigator(
            [this](const PageRoute& route) -> QWidget* {
                if (route.name == QStringLiteral("SignInRoute")) {
                    // Kept as text, so a test can compare the arguments and also count how often
                    // the route was built.
                    signInArgs.push_back(route.argsAs<SignInRouteArgs>()->toString());
                    auto* page = new PlainLabel(QStringLiteral("sign in"));
                    page->setObjectName(QStringLiteral("signInStandIn"));
                    return page;
                }
                return AppRouter::buildPage(route);
            },
            root);
        nav->setGeometry(root->rect());
        window->show();
        // Brings this navigator in front of the root's own content; clicks and pictures then meet
        // the pages pushed here.
        nav->raise();
        // The root's toast layer installed its own sink; record again.
        setToastSink([this](ToastKind kind, const QString& text) {
            toasts.push_back({kind, text});
        });
        settle();
    }
    void TearDown() override {
        // The widgets go before the base releases the services, because pages and their
        // controllers still use them.
        window.reset();
        SyncAppTest::TearDown();
    }
    // No layout ties the root to the window or the navigator to the root, so a new size has to be
    // handed down by hand.
    void resizeTo(QSize size) {
        window->resize(size);
        root->resize(size);
        nav->setGeometry(root->rect());
        settle();
    }
    // The shown kit button of a sync action ("manualUpload", "partialUpdate").
    PrimaryButton* action(const char* name) const {
        // Hidden buttons with the same action are passed over, since a click on them would not be
        // what a user can do. Returns null if none is shown.
        for (auto* b : nav->topPage()->findChildren<PrimaryButton*>())
            if (b->isVisible() && b->property("syncAction").toString() == QLatin1String(name))
                return b;
        return nullptr;
    }
    template <typename W>
    W* shown(const char* name) const {
        // The same rule as action(), for any widget type and object name: the first visible match
        // on the top page, or null.
        for (W* w : nav->topPage()->findChildren<W*>(QString::fromLatin1(name)))
            if (w->isVisible()) return w;
        return nullptr;
    }
    // Parts of the sync screens over a controller of their own, shown over
    // the whole root.
    QWidget* host(std::shared_ptr<SyncCubit> cubit, std::initializer_list<QWidget*> parts) {
        // The controller is provided on the box before the parts are added, so it is in place once
        // they have their parent. Adding a part to the layout hands its ownership to the box,
        // which itself belongs to the root.
        auto* box = new QWidget(root);
        provide<SyncCubit>(box, std::move(cubit));
        auto* layout = new QVBoxLayout(box);
        layout->setContentsMargins(0, 0, 0, 0);
        for (QWidget* part : parts) layout->addWidget(part);
        box->setGeometry(root->rect());
        box->show();
        box->raise();
        settle();
        return box;
    }
    std::shared_ptr<SyncCubit> rootController() const {
        // Asking makes the root build its controller if it has none yet. The result is null if the
        // slot holds another type, so the tests assert it.
        return std::dynamic_pointer_cast<SyncCubit>(root->syncController());
    }

    // Owns the whole widget tree. The raw pointers below point into it and are valid only until
    // TearDown() resets it.
    std::unique_ptr<QWidget> window;
    AppRoot* root = nullptr;
    Navigator* nav = nullptr;
    QStringList signInArgs;
};

// ---- The main road ---------------------------------------------------------

TEST_F(SyncScreensTest, FirstDownloadLandsOnSignInOnceThenPartialUpdateReadsNoPage) {
    // Detached rather than awaited, because the test has to go on while the page is open.
    detach(nav->push(InitSyncRoute()), "test");
    settle();
    // This route brings its own controller with it instead of using the root's.
    auto* page = dynamic_cast<OwnControllerPage<SyncCubit>*>(nav->topPage());
    ASSERT_TRUE(page);
    ASSERT_TRUE(test::waitUntil(
        [&] { return nav->topRoute()->name == QStringLiteral("SignInRoute"); }, 30000));
    EXPECT_EQ(signInArgs,
              QStringList{QStringLiteral("SignInRouteArgs{key: null, isFirstTime: false}")});
    EXPECT_EQ(nav->pageCount(), 2);
    for (const QString& table : Schemas::downloadOrder())
        EXPECT_GT(rowCount(table), 0) << table.toStdString();
    settle();
    // Looked at again after more events: a second landing on sign-in would have added another
    // entry.
    EXPECT_EQ(signInArgs.size(), 1);

    detach(nav->push(SyncDataRoute()), "test");
    settle();
    auto cubit = rootController();
    ASSERT_TRUE(cubit);
    // Forgets the requests of the full download, so the checks below count only those of the
    // partial update.
    server.clearRequests();
    click(action("partialUpdate"));
    EXPECT_TRUE(cubit->isSyncing());
    ASSERT_TRUE(test::waitUntil([&] { return !cubit->isSyncing(); }, 10000));
    const auto counts = server.requestsTo("GET", QStringLiteral("/mobile/get-all-count"));
    ASSERT_EQ(counts.size(), 1u);
    // The parameter's presence marks the request as incremental; it asks for changes since the
    // first download.
    EXPECT_TRUE(counts[0].queryValue(QStringLiteral("last_updated")).has_value());
    EXPECT_EQ(pageReads(), 0u);
    EXPECT_TRUE(cubit->is<SyncLoaded>());
}

TEST_F(SyncScreensTest, SyncScreenUploadsAndListsFailuresThroughItsButtons) {
    // A sale's documents, saved through the local services.
    closedSessionWithOrders(1);
    detach(nav->push(SyncDataRoute()), "test");
    settle();
    auto cubit = rootController();
    ASSERT_TRUE(cubit);
    auto* screen = qobject_cast<SyncDataScreen*>(nav->topPage());
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->controller(), cubit.get());
    // One closed session and one order make 2. The wait is needed because the counts arrive after
    // the screen has opened.
    ASSERT_TRUE(test::waitUntil([&] { return cubit->totalNotUploadedInvoices() == 2; }));
    settle();
    auto* counts = screen->findChild<NotUploadedInvoicesDesktop*>();
    ASSERT_TRUE(counts);
    EXPECT_EQ(counts->tiles()[0]->label()->text(), t.salesSessions);
    EXPECT_EQ(counts->tiles()[0]->badge()->count(), 1);
    EXPECT_EQ(counts->tiles()[1]->badge()->count(), 1);
    EXPECT_EQ(counts->totalBadge()->count(), 2);

    click(action("manualUpload"));
    ASSERT_TRUE(test::waitUntil([&] { return !toasts.empty(); }, 20000));
    EXPECT_EQ(toasts, (std::vector<Toast>{{ToastKind::success, "Data uploaded successfully"}}));
    EXPECT_EQ(server.uploads().at(QStringLiteral("sessions")).size(), 1u);
    ASSERT_EQ(server.uploads().at(QStringLiteral("cashier_invoices")).size(), 1u);
    EXPECT_FALSE(server.uploads().at(QStringLiteral("cashier_invoices"))[0].code.isEmpty());
    // The counts are read again after the upload, possibly later than the toast, so the zero is
    // waited for and not expected at once.
    ASSERT_TRUE(test::waitUntil([&] { return cubit->totalNotUploadedInvoices() == 0; }));
    EXPECT_EQ(counts->totalBadge()->count(), 0);

    // A refused order is listed; its close icon empties the list.
    server.addFault(FaultRule::answer("POST", QStringLiteral("/mobile/cashier-invoice/create"), 422,
                                      R"({"message":"Rejected"})"));
    closedSessionWithOrders(1);
    // Without this the wait below would be satisfied at once by the success toast of the first
    // upload.
    toasts.clear();
    click(action("manualUpload"));
    ASSERT_TRUE(test::waitUntil([&] { return !toasts.empty(); }, 20000));
    settle();
    UploadFailuresCard* failures = screen->failuresCard();
    ASSERT_TRUE(failures->isVisible());
    ASSERT_EQ(failures->rows().size(), 1);
    EXPECT_EQ(failures->rows()[0]->kindLabel()->text(), t.cashierInvoices);
    click(failures->closeIcon());
    // The icon clears the controller's list, and the card hides because that list is empty.
    EXPECT_TRUE(cubit->uploadFailures().isEmpty());
    EXPECT_FALSE(failures->isVisible());
}

// By hand a button says what came of it even when nothing did: a partial
// update that finds nothing new says the data is up to date and moves "Last
// Update" to the cloud's time of that answer; an upload with nothing pending
// says there is nothing to upload.
TEST_F(SyncScreensTest, PartialUpdateAndUploadWithNothingNewSayWhatHappened) {
    // Both times lie in the future, one day and two days ahead. Neither the machine's clock nor
    // the old value can then pass for the time of the answer.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QDateTime checked(now.date().addDays(1), QTime(8, 0), Qt::UTC);
    const QDateTime answered(now.date().addDays(2), QTime(9, 30), Qt::UTC);
    test::await(configRepo->update({.lastDateTimeUpdated = checked}));
    server.tenant().clock = [answered] { return answered; };
    detach(nav->push(SyncDataRoute()), "test");
    settle();
    auto cubit = rootController();
    ASSERT_TRUE(cubit);
    QLabel* lastUpdate = shown<QLabel>("lastUpdateValue");
    ASSERT_TRUE(lastUpdate);
    EXPECT_EQ(lastUpdate->text(), formatDateTime(checked.toLocalTime()));

    toasts.clear();
    click(action("partialUpdate"));
    // Waits for the end of the run as well as for the toast, so the saved time can be read without
    // a race.
    ASSERT_TRUE(test::waitUntil([&] { return !cubit->isSyncing() && !toasts.empty(); }, 20000));
    EXPECT_EQ(toasts, (std::vector<Toast>{{ToastKind::success, "Data is up to date"}}));
    EXPECT_EQ(pageReads(), 0u);
    EXPECT_EQ(configRepo->localInstance().lastDateTimeUpdated, answered);
    settle();
    // The label found before the click is used again, so the open screen must have updated it in
    // place.
    EXPECT_EQ(lastUpdate->text(), formatDateTime(answered.toLocalTime()));

    toasts.clear();
    click(action("manualUpload"));
    ASSERT_TRUE(test::waitUntil([&] { return !cubit->isUploading() && !toasts.empty(); }, 20000));
    EXPECT_EQ(toasts, (std::vector<Toast>{{ToastKind::success, "There is no data to upload"}}));
}

// Partial or full update by hand with the cloud refusing or gone: the run's
// error is told by an error toast, as a failed upload is.
TEST_F(SyncScreensTest, AFailedDownloadByHandShowsItsErrorAsAToast) {
    detach(nav->push(SyncDataRoute()), "test");
    settle();
    auto cubit = rootController();
    ASSERT_TRUE(cubit);
    QStringList errors;
    QObject::connect(cubit.get(), &Cubit::changed, cubit.get(), [&] {
        if (const auto* e = std::get_if<SyncError>(&cubit->state())) errors << e->message;
    });
    // Pairs a button with the fault its run meets.
    struct Case {
        const char* action;
        FaultRule fault;
    };
    const QString counts = QStringLiteral("/mobile/get-all-count");
    // Both buttons meet both kinds of failure: an answer with status 500, and a connection dropped
    // without an answer.
    const Case cases[] = {
        {"partialUpdate", FaultRule::answer("GET", counts, 500, R"({"message":"Down"})")},
        {"fullUpdate", FaultRule::answer("GET", counts, 500, R"({"message":"Down"})")},
        {"partialUpdate", FaultRule::drop("GET", counts)},
        {"fullUpdate", FaultRule::drop("GET", counts)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        // These rules have no limit on their uses, so the one of the previous case would still
        // apply.
        server.clearFaults();
        server.addFault(c.fault);
        errors.clear();
        toasts.clear();
        click(action(c.action));
        ASSERT_TRUE(test::waitUntil([&] { return !cubit->isSyncing(); }, 20000));
        settle();
        ASSERT_EQ(errors.size(), 1);
        EXPECT_FALSE(errors[0].isEmpty());
        // Compared with the emitted message and not with a fixed text, since a refused and a
        // dropped request need not read the same.
        EXPECT_EQ(toasts, (std::vector<Toast>{{ToastKind::error, errors[0]}}));
    }
    server.clearFaults();
}

TEST_F(SyncScreensTest, FailedFirstDownloadOffersRetryOnTheSameController) {
    // The rule is used up after one answer, so the first download fails and the retry goes
    // through.
    server.addFault(FaultRule::answer("GET", QStringLiteral("/mobile/get-all-count"), 500, "{}",
                                      "application/json", 1));
    detach(nav->push(InitSyncRoute()), "test");
    settle();
    auto* page = dynamic_cast<OwnControllerPage<SyncCubit>*>(nav->topPage());
    ASSERT_TRUE(page);
    auto* screen = page->findChild<InitSyncScreen*>();
    ASSERT_TRUE(test::waitUntil([&] { return page->controller()->is<SyncError>(); }, 20000));
    settle();
    EXPECT_FALSE(screen->ring()->isVisible());
    EXPECT_TRUE(screen->errorLabel()->isVisible());
    EXPECT_EQ(screen->errorLabel()->fullText(),
              std::get<SyncError>(page->controller()->state()).message);
    ASSERT_TRUE(screen->errorActions());
    // Only the address is kept, to compare identity: a retry must restart the same controller, not
    // build a new one.
    const SyncCubit* before = page->controller().get();

    click(screen->errorActions()->retryButton());
    // Checked before the new run has finished, so the switch from error back to ring comes from
    // the click itself.
    EXPECT_TRUE(screen->ring()->isVisible());
    EXPECT_FALSE(screen->errorLabel()->isVisible());
    EXPECT_EQ(page->controller().get(), before);
    ASSERT_TRUE(test::waitUntil(
        [&] { return nav->topRoute()->name == QStringLiteral("SignInRoute"); }, 30000));
    EXPECT_EQ(signInArgs.size(), 1);
}

TEST_F(SyncScreensTest, RingShowsTheCutPercentage) {
    SyncProgressRing ring;
    // The percentage is cut, not rounded: 0.999 gives 99.9 and shows as 99%. The ring thus doesn't
    // read 100% while rows are still missing.
    for (auto [value, text] : {std::pair{0.0, "0%"}, {0.999, "99%"}, {0.5, "50%"}, {1.0, "100%"}}) {
        ring.setProgress(value);
        EXPECT_EQ(ring.percentText(), QString::fromLatin1(text));
    }
}

// The cloud's message is outside input: never markup, never taller than a
// few lines, whatever its length.
TEST_F(SyncScreensTest, CloudErrorTextIsPlainAndBounded) {
    auto cubit = makeController();
    // The tags would take effect in a label that detects rich text. The 5000 letters without a
    // space give word wrapping no place to break.
    const QString message =
        QStringLiteral("<b>bold</b><img src=\"x\"> ") + QString(5000, QLatin1Char('w'));
    cubit->showForPreview({}, SyncError{message});
    auto* screen = new InitSyncScreen(cubit, root);
    screen->setGeometry(root->rect());
    screen->show();
    settle();
    EXPECT_EQ(screen->errorLabel()->textFormat(), Qt::PlainText);
    // fullText() returns the whole message even where the label has room for only part of it.
    EXPECT_EQ(screen->errorLabel()->fullText(), message);
    // At most five lines of the label's own font, with 2 pixels to spare, so the limit holds
    // whatever font the machine has.
    EXPECT_LE(screen->errorLabel()->height(),
              5 * QFontMetrics(screen->errorLabel()->font()).lineSpacing() + 2);
    EXPECT_TRUE(screen->errorActions()->retryButton()->isVisible());

    // The same text in all three fields, as kind, code and error must each be shown as plain text.
    FailureRow row({message, message, message}, false);
    EXPECT_EQ(row.kindLabel()->textFormat(), Qt::PlainText);
    EXPECT_EQ(row.codeLabel()->textFormat(), Qt::PlainText);
    EXPECT_EQ(row.errorLabel()->textFormat(), Qt::PlainText);
    delete screen;
}

// The entry screens' frame: the brand pane beside the content on the desktop
// layout only, the support button floating on the mobile layout only.
TEST_F(SyncScreensTest, AuthBodyFramesTheContentForTheLayout) {
    for (bool support : {true, false}) {
        auto* body = new AuthBody(new PlainLabel(QStringLiteral("content")), support, root);
        body->setGeometry(root->rect());
        body->show();
        body->raise();
        resizeTo({1920, 1080});
        // The body has no layout above it either, so it is fitted to the root again after each
        // resize.
        body->setGeometry(root->rect());
        settle();
        EXPECT_TRUE(body->brandPane()->isVisible());
        EXPECT_EQ(body->picture()->width(), 576);
        EXPECT_TRUE(body->welcomeLabel()->text().contains(t.tovan));
        // Without support the button isn't built at all and the pointer is null, so its visibility
        // may be asked only in the other case.
        EXPECT_EQ(body->supportButton() != nullptr, support);
        if (support) {
            EXPECT_FALSE(body->supportButton()->isVisible());
        }
        // The content pane comes first in the reading direction.
        EXPECT_LT(body->content()->mapTo(body, QPoint()).x(),
                  body->brandPane()->mapTo(body, QPoint()).x());

        resizeTo({400, 800});
        body->setGeometry(root->rect());
        settle();
        EXPECT_FALSE(body->brandPane()->isVisible());
        EXPECT_TRUE(body->content()->isVisible());
        if (support) {
            EXPECT_TRUE(body->supportButton()->isVisible());
            click(body->supportButton());
            // The opener is the fixture's recording one, so the click leaves an address to inspect
            // instead of starting a browser.
            ASSERT_TRUE(test::waitUntil([&] { return !opener->opened.empty(); }));
            EXPECT_EQ(opener->opened.back().host(), QStringLiteral("wa.me"));
        }
        // Removed before the next pass, so the first body doesn't stay under the second one.
        delete body;
    }
}

// ---- Loading card ----------------------------------------------------------

TEST_F(SyncScreensTest, LoadingCardTurnsUntilOneThenChecksAndCompletesOnce) {
    int completed = 0;
    // Starts at 0.2 and counts the calls of its completion callback, which must come once however
    // often the end is reported.
    auto* card = new LoadingCard(
        0.2, QStringLiteral("Uploading Data"), [&completed] { ++completed; }, root);
    card->show();
    EXPECT_TRUE(card->isTurning());
    EXPECT_EQ(card->rotation()->duration(), 2000);
    // In Qt a loop count of -1 means that the animation repeats until it is stopped.
    EXPECT_EQ(card->rotation()->loopCount(), -1);

    // 99.9 is rounded here, so the text reads 100% while the card goes on turning. The check mark
    // and the callback depend on the value reaching 1.0, not on the text.
    card->setProgress(999 / 1000.0);
    EXPECT_EQ(card->percentText(), QStringLiteral("100% "));
    EXPECT_EQ(card->percentLabel()->text(), QStringLiteral("100% "));
    EXPECT_TRUE(card->isTurning());
    EXPECT_FALSE(card->checkShown());
    EXPECT_EQ(completed, 0);

    card->setProgress(1.0);
    EXPECT_TRUE(card->checkShown());
    EXPECT_FALSE(card->isTurning());
    EXPECT_EQ(completed, 1);
    // Reporting the end again, or going past it with 1.2, must neither complete a second time nor
    // start the turning.
    card->setProgress(1.0);
    card->setProgress(1.2);
    EXPECT_EQ(completed, 1);
    EXPECT_FALSE(card->isTurning());

    // Falling below 1.0 brings the same card back to turning, so it can serve the next run.
    card->setProgress(0.3);
    EXPECT_TRUE(card->isTurning());
    EXPECT_FALSE(card->checkShown());
    // As a child of the root the card would outlive this function, and with it the counter its
    // callback refers to.
    delete card;
}

// ---- Sync screen pieces ----------------------------------------------------

TEST_F(SyncScreensTest, FailuresCardHidesDuringARunAndReturnsOnlyWithNewFailures) {
    auto cubit = makeController();
    auto* screen = new SyncDataScreen;
    host(cubit, {screen});
    // The same snapshot is changed and shown again, which takes the screen from failures through a
    // running upload and a clean state to new failures.
    SyncCubit::Snapshot s;
    s.failures = {{"Cashier Invoices", "12", "Rejected"}, {"Expenses Invoice", "", "boom"}};
    cubit->showForPreview(s, SyncLoaded{});
    settle();
    EXPECT_TRUE(screen->failuresCard()->isVisible());
    EXPECT_FALSE(screen->loadingCard()->isVisible());

    // The two failures are still in the snapshot: the card hides because a run is on, not because
    // its list is empty. 1 of 4 gives the 25% below.
    s.isUploading = true;
    s.uploadDone = 1;
    s.uploadTotal = 4;
    cubit->showForPreview(s, SyncUploading{});
    settle();
    EXPECT_FALSE(screen->failuresCard()->isVisible());
    EXPECT_TRUE(screen->loadingCard()->isVisible());
    EXPECT_EQ(screen->loadingCard()->percentText(), QStringLiteral("25% "));

    SyncCubit::Snapshot clean;
    cubit->showForPreview(clean, SyncLoaded{});
    settle();
    EXPECT_FALSE(screen->failuresCard()->isVisible());
    EXPECT_FALSE(screen->loadingCard()->isVisible());
    s.isUploading = false;
    s.failures = {{"Cashier Invoices", "13", "Rejected"}};
    cubit->showForPreview(s, SyncLoaded{});
    settle();
    EXPECT_TRUE(screen->failuresCard()->isVisible());
    // The rows are rebuilt from the new list; the two old failures must not remain beside the new
    // one.
    EXPECT_EQ(screen->failuresCard()->rows().size(), 1);
}

TEST_F(SyncScreensTest, FailureTextsAndTheSupportReport) {
    const QList<SyncFailure> failures{{"Cashier Invoices", "12", "Rejected"},
                                      {"Expenses Invoice", "", "boom"}};
    // The code goes in brackets after the kind, and an empty code leaves the brackets out, as the
    // second line shows.
    EXPECT_EQ(UploadFailuresCard::supportText(failures),
              QStringLiteral("Cashier Invoices (12): Rejected\nExpenses Invoice: boom"));

    auto cubit = makeController();
    auto* card = new UploadFailuresCard;
    host(cubit, {card});
    // Called once the box has provided the controller, so the card is tied to it before the
    // failures are shown.
    card->tryBind();
    SyncCubit::Snapshot s;
    s.failures = failures;
    cubit->showForPreview(s, SyncLoaded{});
    settle();
    ASSERT_EQ(card->rows().size(), 2);
    EXPECT_TRUE(card->rows()[0]->codeLabel());
    EXPECT_EQ(card->rows()[0]->codeLabel()->text(), QStringLiteral("12"));
    // A failure without a code gets no label at all, so callers have to check this pointer for
    // null.
    EXPECT_FALSE(card->rows()[1]->codeLabel());
    EXPECT_EQ(card->countPill()->count(), 2);

    click(card->supportButton());
    ASSERT_TRUE(test::waitUntil([&] { return !opener->opened.empty(); }));
    // Fully decoded, so that the line break between the two failures is compared as a real one and
    // not as its percent escape.
    const QString report =
        QUrlQuery(opener->opened[0]).queryItemValue(QStringLiteral("text"), QUrl::FullyDecoded);
    EXPECT_TRUE(
        report.contains(QStringLiteral("Cashier Invoices (12): Rejected\nExpenses Invoice: boom")))
        << report.toStdString();
    EXPECT_TRUE(report.contains(QStringLiteral("Sync Data"))) << report.toStdString();
}

TEST_F(SyncScreensTest, PendingCountsShowEachKindOnceInTheirPlaces) {
    auto cubit = makeController();
    auto* desktop = new NotUploadedInvoicesDesktop;
    auto* mobile = new UnuploadedInvoicesMobile;
    host(cubit, {desktop, mobile});
    SyncCubit::Snapshot s;
    // The ten kinds get the numbers 1 to 10, so a tile bound to the wrong count shows up as a
    // wrong number. Their sum is 55, the total expected on both cards.
    s.pending.cashier = {1, 2, 3};
    s.pending.purchaseInvoices = 4;
    s.pending.purchaseReturns = 5;
    s.pending.salesInvoices = 6;
    s.pending.offersInvoices = 7;
    s.pending.expenseInvoices = 8;
    s.pending.inventorySessions = 9;
    s.pending.stockTransfers = 10;
    cubit->showForPreview(s, SyncLoaded{});
    settle();

    QStringList desktopLabels;
    QList<qint64> desktopCounts;
    for (PendingKindTile* tile : desktop->tiles()) {
        desktopLabels << tile->label()->text();
        desktopCounts << tile->badge()->count();
    }
    // Row by row, left tile then right tile.
    EXPECT_EQ(desktopLabels,
              (QStringList{t.salesSessions, t.cashierInvoices, t.cashierInvoiceReturns,
                           t.purchaseInvoice, t.OfferInvoice, t.purchaseReturn, t.salesInvoice,
                           t.expensesInvoice, t.inventorySessions, t.stockTransfer}));
    // The 7 stands before the 5 because the offers tile comes ahead of the purchase returns on the
    // desktop. The mobile list below runs straight from 1 to 10.
    EXPECT_EQ(desktopCounts, (QList<qint64>{1, 2, 3, 4, 7, 5, 6, 8, 9, 10}));
    // removeDuplicates() returns how many entries it dropped, so 0 means that no kind is shown
    // twice. It changes the list, hence its place after the comparison.
    EXPECT_EQ(desktopLabels.removeDuplicates(), 0);
    EXPECT_EQ(desktop->totalBadge()->count(), 55);
    EXPECT_EQ(cubit->totalNotUploadedInvoices(), 55);

    QList<qint64> mobileCounts;
    QStringList mobileLabels;
    for (PendingKindTile* tile : mobile->tiles()) {
        mobileCounts << tile->badge()->count();
        mobileLabels << tile->label()->text();
    }
    EXPECT_EQ(mobileLabels,
              (QStringList{t.salesSessions, t.cashierInvoices, t.cashierInvoiceReturns,
                           t.purchaseInvoice, t.purchaseReturn, t.salesInvoice, t.OfferInvoice,
                           t.expensesInvoice, t.inventorySessions, t.stockTransfer}));
    EXPECT_EQ(mobileCounts, (QList<qint64>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(mobile->totalBadge()->count(), 55);
}

TEST_F(SyncScreensTest, SwitchesWriteTheirSettingAndTheUploadSwitchStartsARun) {
    auto cubit = makeController();
    StateLog states(cubit.get());
    auto* update = new UpdateDataMobile;
    auto* upload = new UploadDataMobile;
    host(cubit, {update, upload});
    // Reads the repository anew at each call, as the switches save through it; without stored
    // settings the defaults are used.
    const auto settings = [this] {
        return configRepo->localInstance().localeSettings.value_or(LocalSettingModel{});
    };
    const LocalSettingModel before = settings();

    click(update->autoSwitch());
    ASSERT_TRUE(
        test::waitUntil([&] { return settings().autoUpdateFromApi != before.autoUpdateFromApi; }));
    LocalSettingModel expected = before;
    expected.autoUpdateFromApi = !before.autoUpdateFromApi;
    // The whole model is compared, so the switch must leave the other settings as they were.
    EXPECT_EQ(settings(), expected);
    settle();
    // The update switch starts nothing on this controller. The first state recorded further down
    // therefore comes from the upload switch.
    EXPECT_TRUE(states.kinds.empty());

    click(upload->autoSwitch());
    ASSERT_TRUE(test::waitUntil([&] { return !states.kinds.empty(); }));
    expected.autoUploadToApi = false;
    EXPECT_EQ(settings(), expected);
    EXPECT_EQ(states.kinds.front(), kUploading);
    // Lets the run end before the fixture takes the services away.
    ASSERT_TRUE(test::waitUntil([&] { return !cubit->isUploading(); }, 20000));
}

TEST_F(SyncScreensTest, LastDownloadTimeInTheActiveLanguage) {
    ConfigModel::Changes changes;
    // Given in local time and shown unshifted: 15:00 becomes 3:00 PM in English, the language the
    // fixture sets.
    changes.lastDateTimeUpdated = QDateTime(QDate(2025, 3, 5), QTime(15, 0));
    test::await(configRepo->update(changes));
    EXPECT_EQ(UpdateDataDesktop::lastUpdateText(), QStringLiteral("5 March 2025 - 3:00 PM"));
    auto* card = new UpdateDataDesktop({}, {}, root);
    card->show();
    settle();
    EXPECT_EQ(card->lastUpdateValue()->text(), QStringLiteral("5 March 2025 - 3:00 PM"));
    delete card;
    // Without a loaded configuration there is no time to show.
    getIt().replaceInstance(std::make_shared<ConfigRepository>(db));
    // The replacement repository was made without calling init(), so there is no time in it and a
    // dash is shown.
    EXPECT_EQ(UpdateDataDesktop::lastUpdateText(), QStringLiteral("-"));
}

TEST_F(SyncScreensTest, OpeningTheSyncScreenCountsOnceAndTheShellBuildsIt) {
    test::LogCapture log;
    detach(nav->push(SyncDataRoute()), "test");
    // Waits for a line of the counting itself, so the comparison below doesn't run before any
    // table has been counted.
    ASSERT_TRUE(test::waitUntil([&] {
        return log.countStarting(
                   QStringLiteral("SyncRepository.getNotUploadedInvoicesCount: Table: "
                                  "cashier_invoice_returns")) >= 1;
    }));
    settle();
    // Goes to the mobile layout and back. Rebuilding the screen for another layout must not count
    // the tables again, which the single line below checks.
    resizeTo({400, 800});
    resizeTo({1920, 1080});
    settle();
    EXPECT_EQ(log.countStarting(
                  QStringLiteral("SyncRepository.getNotUploadedInvoicesCount: Table: sessions")),
              1);

    EXPECT_TRUE(hasDesktopScreen(ScreenKind::syncData));
    // The built screen has no parent here, so the test owns it and frees it through the
    // unique_ptr.
    std::unique_ptr<QWidget> built(buildDesktopScreen(*ScreenDesc::of(ScreenKind::syncData)));
    EXPECT_TRUE(qobject_cast<SyncDataScreen*>(built.get()));
    EXPECT_TRUE(hasDesktopScreen(ScreenKind::printers));
    EXPECT_TRUE(hasDesktopScreen(ScreenKind::localConnectionsSetting));
}

// ---- Rendering -------------------------------------------------------------

class SyncScreensRendering : public SyncScreensTest {
protected:
    // Saves the widget's picture under screens/ and runs the render checks.
    void render(QWidget* w, const QString& name, AppLocale locale) {
        // Lets pending layout and text changes take effect, since grab() draws the widget as it is
        // now.
        settle();
        QDir().mkpath(QStringLiteral("screens"));
        EXPECT_TRUE(
            w->grab().save(QDir(QStringLiteral("screens")).absoluteFilePath(name + ".png")));
        if (locale == AppLocale::ar)
            test::expectRenderedCleanly(w, name);
        else
            test::expectNoZeroSizes(w, name);
    }
    QString nameOf(const char* screen, AppLocale locale, QSize size) {
        // Gives names such as init_sync_error_ar_400x800, so pictures of different variants,
        // languages and sizes don't overwrite each other.
        return QStringLiteral("%1_%2_%3x%4")
            .arg(QString::fromLatin1(screen), locale == AppLocale::ar ? "ar" : "en")
            .arg(size.width())
            .arg(size.height());
    }
};

TEST_F(SyncScreensRendering, InitSyncScreenInBothLanguagesAndSizes) {
    for (AppLocale locale : {AppLocale::ar, AppLocale::en}) {
        test::useLocale(locale);
        for (QSize size : {QSize(1920, 1080), QSize(400, 800)}) {
            resizeTo(size);
            for (const char* variant : {"init_sync_progress", "init_sync_error"}) {
                auto cubit = makeController();
                SyncCubit::Snapshot s;
                // 1230 of 2000 is 0.615, which the ring cuts to the 61% expected below; rounding
                // would give 62%.
                s.downloadDone = 1230;
                s.downloadTotal = 2000;
                s.isSyncing = true;
                // The error variant keeps the same progress numbers, so only the state decides
                // between ring and error.
                if (QByteArray(variant).endsWith("error"))
                    cubit->showForPreview(s, SyncError{t.main.somethingErrorTryAgain});
                else
                    cubit->showForPreview(s, SyncLoading{});
                auto* screen = new InitSyncScreen(cubit, root);
                screen->setGeometry(root->rect());
                screen->show();
                screen->raise();
                render(screen, nameOf(variant, locale, size), locale);
                if (QByteArray(variant).endsWith("error")) {
                    EXPECT_TRUE(screen->errorActions() && screen->errorActions()->isVisible());
                } else {
                    EXPECT_EQ(screen->ring()->percentText(), QStringLiteral("61%"));
                }
                // Of the two sizes only 1920 is above this limit, so the brand pane belongs to the
                // wide pictures alone.
                EXPECT_EQ(screen->body()->brandPane()->isVisible(), size.width() > 1280);
                // Each variant gets a new screen; the old one would otherwise remain a child of
                // the root under the next.
                delete screen;
            }
        }
    }
}

TEST_F(SyncScreensRendering, SyncDataScreenInBothLanguagesAndSizes) {
    auto cubit = makeController();
    // One screen serves all combinations, unlike in the test above, so it must also follow changes
    // of language and size while it is open.
    auto* screen = new SyncDataScreen;
    QWidget* box = host(cubit, {screen});
    ConfigModel::Changes changes;
    changes.lastDateTimeUpdated = QDateTime(QDate(2025, 3, 5), QTime(15, 0));
    // Gives the update card a real time to draw instead of the dash for a missing one.
    test::await(configRepo->update(changes));
    for (AppLocale locale : {AppLocale::ar, AppLocale::en}) {
        test::useLocale(locale);
        for (QSize size : {QSize(1920, 1080), QSize(400, 800)}) {
            resizeTo(size);
            box->setGeometry(root->rect());
            for (const char* variant : {"sync_data_uploading", "sync_data_failures"}) {
                settle();
                // Starts from an empty snapshot, so the failures variant doesn't inherit the
                // running upload of the one before.
                SyncCubit::Snapshot s;
                s.pending.cashier = {1, 3, 0};
                s.pending.purchaseInvoices = 2;
                s.pending.salesInvoices = 1;
                s.pending.expenseInvoices = 4;
                s.pending.stockTransfers = 1;
                const bool uploading = QByteArray(variant).endsWith("uploading");
                if (uploading) {
                    s.isUploading = true;
                    s.uploadDone = 3;
                    s.uploadTotal = 8;
                } else {
                    // One short failure with a code and one long failure without, so the pictures
                    // show both forms of a row and a text that has to wrap.
                    s.failures = {{t.cashierInvoices, "C-7-12", t.main.somethingErrorTryAgain},
                                  {t.expensesInvoice, "",
                                   QStringLiteral("The given data was invalid. The "
                                                  "amount must be a number greater "
                                                  "than zero and the payee is required.")}};
                }
                // Both branches are wrapped in SyncState because the conditional operator needs a
                // common type, which the two state structs alone don't offer.
                cubit->showForPreview(
                    s, uploading ? SyncState{SyncUploading{}} : SyncState{SyncLoaded{}});
                settle();
                // Render the whole scrolling column.
                auto* area = qobject_cast<QScrollArea*>(screen->scaffold()->currentBody());
                ASSERT_TRUE(area);
                // Two pictures for each variant: the full column, including what is scrolled out
                // of view, and the screen as the user sees it.
                render(area->widget(), nameOf(variant, locale, size), locale);
                render(screen, nameOf(variant, locale, size) + "_frame", locale);
                // The two cards exclude each other: progress during a run, failures after it.
                EXPECT_EQ(screen->loadingCard()->isVisible(), uploading);
                EXPECT_EQ(screen->failuresCard()->isVisible(), !uploading);
                // The header's buttons keep their width across rebuilds.
                if (!uploading && size.width() > 1280) {
                    EXPECT_EQ(screen->failuresCard()->retryButton()->width(), 130);
                }
            }
        }
    }
}

}  // namespace
