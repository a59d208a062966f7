/*
 * Drives the entry screens (splash, onboarding, setup and sign-in) with simulated mouse and key
 * events against a fake cloud, and checks the route, toasts, stored config and requests that
 * follow. One fixture builds the real root in a window and holds the splash's wait; the setup,
 * sign-in and drawing fixtures derive from it and share its window, root and toast list. A test
 * opens the root first, then releases the splash or replaces the whole route stack, and takes its
 * screen from the page on top. Results arrive through the event loop, so tests poll for a
 * condition before they assert on it. The last fixture puts screens straight over the root, sets
 * their controller's state by hand and saves pictures.
 */
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QLineEdit>
#include <QStackedWidget>
#include <QVariantAnimation>

#include "app/core/utils/text_controller.h"
#include "app/core/widgets/buttons/primary_button.h"
#include "app/core/widgets/circular_progress.h"
#include "app/core/widgets/dialog_host.h"
#include "app/core/widgets/dialogs/kit_dialogs.h"
#include "app/core/widgets/plain_text.h"
#include "app/core/widgets/small_elements.h"
#include "app/core/widgets/text_fields/custom_text_form_field.h"
#include "app/presentation/auth/screens/setup_screen.h"
#include "app/presentation/auth/screens/sign_in_screen.h"
#include "app/presentation/auth/widgets/auth_body.h"
#include "app/presentation/auth/widgets/auth_widgets.h"
#include "app/presentation/onboarding/controller/onboarding_item.h"
#include "app/presentation/onboarding/screens/onboarding_screen.h"
#include "app/presentation/sync/controller/sync_cubit.h"
#include "app/navigation/ui/navigation.h"
#include "app/navigation/ui/navigator.h"
#include "app/navigation/ui/own_controller_page.h"
#include "app/services/api/employee_api_service.h"
#include "app/services/api/main_api_service.h"
#include "app/services/local/employee_local_service.h"
#include "app/ui/app_root.h"
#include "auth_fixture.h"
#include "helper/async.h"
#include "support/render_checks.h"

namespace authtest {
namespace {

void click(QWidget* w) {
    // A failed ASSERT leaves only this helper, not the calling test, which goes on with its next
    // line.
    ASSERT_TRUE(w);
    ASSERT_TRUE(w->isVisible()) << w->objectName().toStdString();
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
    // Runs what the click queued, so that the caller sees its direct effects. Work that waits on
    // the network still needs waitUntil.
    settle();
}

// Types text key by key; characters outside ASCII go as key events that
// carry their text, as an Arabic keyboard sends them.
void typeText(QWidget* w, const QString& text) {
    for (QChar c : text) {
        // An Arabic one is U+0661, which is 1633 and so takes the second path; the digit 1 is 49
        // and goes through keyClicks.
        if (c.unicode() < 128) {
            QTest::keyClicks(w, QString(c));
            continue;
        }
        // sendEvent delivers at once and does not take the event over, so both events can live on
        // the stack.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &release);
    }
    settle();
}

// The program's real root in a window, its splash held until released;
// the routes whose pages come later get stand-ins that name their route.
class AuthScreensTest : public AuthAppTest {
protected:
    void SetUp() override {
        // The base goes first: it rebuilds the registry and the database the screens use. The
        // delay and the page override must then be set before openRoot, which creates the first
        // splash.
        AuthAppTest::SetUp();
        SplashScreen::setDelay(splashDelay.fn());
        AppRouter::setPageOverride([](const PageRoute& route) -> QWidget* {
            if (route.name == QStringLiteral("MainRoute") ||
                route.name == QStringLiteral("WaiterHomeRoute")) {
                auto* page = new PlainLabel(route.name);
                page->setObjectName(QStringLiteral("standIn"));
                return page;
            }
            // Null leaves the route to its real page, which is how the setup, sign-in and
            // onboarding tests reach the real screens.
            return nullptr;
        });
    }
    void TearDown() override {
        // The widgets go while the registry still holds their services; the base empties it
        // afterwards.
        window.reset();
        // A splash still waiting ends its wait before the test goes.
        splashDelay.released = true;
        // The held wait looks at the flag every 5 ms, so 20 ms of running events lets it notice
        // and finish.
        QTest::qWait(20);
        AuthAppTest::TearDown();
    }
    // Can be called again within a test: each call makes a new window and root, and pointers taken
    // from the earlier ones are dead by then.
    void openRoot(QSize size = {1920, 1080}) {
        window = std::make_unique<QWidget>();
        window->resize(size);
        root = new AppRoot([] { return getIt().get<SyncCubit>(); }, window.get());
        root->resize(size);
        window->show();
        // Installed on each opening, so toasts reach the list even when an earlier round of the
        // same test left the sink null.
        setToastSink([this](ToastKind kind, const QString& text) {
            toasts.push_back({kind, text});
        });
        settle();
    }
    Navigator* nav() const { return root->navigator(); }
    // Empty when the stack holds no route, so a comparison with a route name fails instead of
    // reading through null.
    QString top() const { return nav()->topRoute() ? nav()->topRoute()->name : QString(); }
    template <typename W>
    W* onTop() const {
        // The page may be the wanted widget itself or a wrapper around it, so the page is tried
        // first and its children after. The result is null when nothing matches or no page is
        // open.
        QWidget* page = nav()->topPage();
        if (!page) return nullptr;
        if (auto* w = qobject_cast<W*>(page)) return w;
        return page->findChild<W*>();
    }
    void releaseSplash() {
        // The flag stays set, so a splash opened later in the same test would not be held unless
        // splashDelay is reset first.
        splashDelay.released = true;
        // Waits only until the splash is left. Callers check for themselves which route came next.
        ASSERT_TRUE(test::waitUntil([&] { return top() != QStringLiteral("SplashRoute"); }));
        settle();
    }
    ConfirmDialog* dialog() const {
        // Hidden dialogs are passed over because a closed one may still be among the root's
        // children. Null therefore means that no dialog is showing.
        for (auto* d : root->findChildren<ConfirmDialog*>())
            if (d->isVisible()) return d;
        return nullptr;
    }
    void addEmployee(qint64 id, const QString& type) {
        // The first arg fills each %1 and the second fills %2: id 2 with type waiter gives the row
        // (2, 'e2', 'e2@x', 'digest', 1, 'waiter').
        test::await(db->execute(
            QStringLiteral("INSERT INTO employees (id, name, email, password, job_employee_id, "
                           "type) VALUES (%1, 'e%1', 'e%1@x', 'digest', 1, '%2')")
                .arg(id)
                .arg(type)));
    }

    // Declared before the window, so it is destroyed after it. The splash's wait function keeps
    // this object's address.
    HeldDelay splashDelay;
    std::unique_ptr<QWidget> window;
    // Goes with the window that holds it, so it may be used only between openRoot and
    // window.reset().
    AppRoot* root = nullptr;
};

// ---- start decision ----------------------------------------------------

TEST_F(AuthScreensTest, TheSplashDecidesAfterItsWait) {
    // The token is looked at first: without one the start goes to setup and the stored employee id
    // stays. With a token, the stored id must match a row in employees. Id 9 has none, because a
    // case without a type inserts no row, so the id is dropped and sign-in opens. The type is
    // compared with its case: waiter opens the waiter's home and changes the device's role, while
    // Waiter is treated like a cashier.
    const struct {
        const char* name;
        std::optional<QString> token;
        std::optional<qint64> employeeId;
        std::optional<QString> employeeType;
        const char* route;
        bool storedIdAfter;
        bool waiterRole;
    } cases[] = {
        {"no token", std::nullopt, 1, QStringLiteral("cashier"), "SetupRoute", true, false},
        {"empty token", QString(), 1, QStringLiteral("cashier"), "SetupRoute", true, false},
        {"nobody signed in", QStringLiteral("t"), std::nullopt, std::nullopt, "SignInRoute", false,
         false},
        {"cashier", QStringLiteral("t"), 1, QStringLiteral("cashier"), "MainRoute", true, false},
        {"waiter", QStringLiteral("t"), 2, QStringLiteral("waiter"), "WaiterHomeRoute", true, true},
        {"Waiter", QStringLiteral("t"), 3, QStringLiteral("Waiter"), "MainRoute", true, false},
        {"removed employee", QStringLiteral("t"), 9, std::nullopt, "SignInRoute", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::await(db->execute(QStringLiteral("DELETE FROM employees")));
        // Clears what the round before stored, so a case without a token or an id does not inherit
        // one.
        test::await(configRepo->clearDeviceSetup());
        LocalConnectionModel::Changes reset;
        // The waiter case leaves the waiter role behind, so each round starts again from main. The
        // device name is set to show later that a change of role keeps the rest of the connection.
        reset.role = LocalDeviceRole::main;
        reset.localDeviceName = QStringLiteral("till 1");
        test::await(configRepo->updateLocalConnection(reset));
        ConfigModel::Changes changes;
        changes.deviceToken = c.token;
        changes.userLoggedInId = c.employeeId;
        test::await(configRepo->update(changes));
        if (c.employeeType) addEmployee(*c.employeeId, *c.employeeType);
        // A new run: the repository forgets its cached employee.
        getIt().replaceInstance(std::make_shared<AuthRepository>(
            find<EmployeeLocalService>(), find<EmployeeApiService>(), find<MainApiService>(), db));
        // Resets the recorded waits and the released flag in place. The function handed to the
        // splash in SetUp points at this same object, so it sees the new values and the next
        // splash is held again.
        splashDelay = {};
        openRoot();
        ASSERT_EQ(top(), QStringLiteral("SplashRoute"));
        // Exactly one wait of two seconds was asked for. A second request, or one left from an
        // earlier round, would make the lists differ.
        ASSERT_EQ(splashDelay.asked,
                  std::vector<std::chrono::milliseconds>{std::chrono::milliseconds(2000)});
        // Runs pending events while the wait is still held, to show that the splash does not
        // decide early.
        settle();
        EXPECT_EQ(top(), QStringLiteral("SplashRoute"));
        releaseSplash();
        ASSERT_TRUE(test::waitUntil([&] { return top() == QLatin1String(c.route); }))
            << top().toStdString();
        // The decided page replaces the splash, so there is nothing beneath it to go back to.
        EXPECT_EQ(nav()->pageCount(), 1);
        EXPECT_EQ(configRepo->localInstance().userLoggedInId.has_value(), c.storedIdAfter);
        const auto connection = configRepo->localInstance().localConnection;
        ASSERT_TRUE(connection);
        EXPECT_EQ(connection->role == LocalDeviceRole::waiter, c.waiterRole);
        EXPECT_EQ(connection->localDeviceName, QStringLiteral("till 1"));
        // Closes this round's widgets before the next round changes the database and the registry
        // under them.
        window.reset();
        settle();
    }
}

TEST_F(AuthScreensTest, ASplashGoneBeforeItsWaitMovesNothing) {
    openRoot();
    ASSERT_EQ(splashDelay.asked.size(), 1u);
    auto* splash = qobject_cast<SplashScreen*>(nav()->topPage());
    ASSERT_TRUE(splash);
    EXPECT_EQ(splash->versionLine()->text(), QStringLiteral("v1.2.3"));
    // Removes the splash while its wait is still running. detach starts the navigation without the
    // test waiting for its task.
    detach(nav()->pushAndPopAll(OnboardingRoute()), "test");
    settle();
    // The wait now ends for a splash that is gone. With no token stored, a splash that still acted
    // would bring up SetupRoute in place of onboarding. The 50 ms give the 5 ms polling ample time
    // to end.
    splashDelay.released = true;
    QTest::qWait(50);
    settle();
    EXPECT_EQ(top(), QStringLiteral("OnboardingRoute"));
    EXPECT_EQ(nav()->pageCount(), 1);
}

TEST(SplashLoaderTest, DotsRunAsAWave) {
    const struct {
        double value;
        int dot;
        double opacity, scale;
    } cases[] = {{0, 0, 0.45, 0.6},
                 {0, 1, 0.7733, 0.8351},
                 {0, 2, 0.9731, 0.9804},
                 {0.5, 0, 1.0, 1.0},
                 {0.8, 2, 0.7733, 0.8351}};
    for (const auto& c : cases) {
        const SplashDot dot = splashLoaderDot(c.dot, c.value);
        EXPECT_NEAR(dot.opacity, c.opacity, 1e-4) << c.value << " " << c.dot;
        EXPECT_NEAR(dot.scale, c.scale, 1e-4) << c.value << " " << c.dot;
    }
}

// ---- setup ---------------------------------------------------------------

class SetupScreenTest : public AuthScreensTest {
protected:
    // The default size gives the wide layout; 400 x 800 gives the mobile one.
    void openSetup(QSize size = {1920, 1080}) {
        openRoot(size);
        // Replaces the whole stack, the held splash included, so the splash cannot move the test
        // on to another page later.
        detach(nav()->pushAndPopAll(SetupRoute()), "test");
        settle();
        screen = onTop<SetupScreen>();
        ASSERT_TRUE(screen);
    }
    QLineEdit* edit() const { return screen->codeField()->field()->lineEdit(); }
    void type(const QString& keys) { typeText(edit(), keys); }
    SetupScreen* screen = nullptr;
};

TEST_F(SetupScreenTest, TheCodeIsGroupedByThreeDigits) {
    openSetup();
    type(QStringLiteral("1234"));
    EXPECT_EQ(edit()->text(), QStringLiteral("123-4"));
    // Position 4 in 123-4 is just behind the dash, so Backspace removes only the dash. Formatting
    // puts it back, which leaves the text as it was and the cursor at the end, position 5.
    edit()->setCursorPosition(4);
    QTest::keyClick(edit(), Qt::Key_Backspace);
    settle();
    EXPECT_EQ(edit()->text(), QStringLiteral("123-4"));
    EXPECT_EQ(edit()->cursorPosition(), 5);

    edit()->clear();
    settle();
    // A paste goes through the same formatting as typing: the space, the dash and the letter are
    // dropped, 123456 remains and is grouped as 123-456.
    QApplication::clipboard()->setText(QStringLiteral("1 2-3a456"));
    edit()->paste();
    settle();
    EXPECT_EQ(edit()->text(), QStringLiteral("123-456"));

    type(QStringLiteral("789"));
    EXPECT_EQ(edit()->text(), QStringLiteral("123-456-789"));
    // Nine digits is the limit, so a tenth changes nothing.
    type(QStringLiteral("0"));
    EXPECT_EQ(edit()->text(), QStringLiteral("123-456-789"));
    // The dashes are for display only; the code handed on has the digits alone.
    EXPECT_EQ(screen->activityCode(), QStringLiteral("123456789"));
    // Arabic-Indic digits are Latin digits to the field.
    edit()->clear();
    settle();
    type(QStringLiteral("١٢٣٤"));
    EXPECT_EQ(edit()->text(), QStringLiteral("123-4"));
}

TEST_F(SetupScreenTest, RegisterAsksFirstAndChecksTheLengthAfter) {
    openSetup();
    // Eight digits, one short of a full code. The dialog still opens, because the length is
    // checked only after the confirmation.
    type(QStringLiteral("12345678"));
    click(screen->registerButton());
    ConfirmDialog* d = dialog();
    ASSERT_TRUE(d);
    EXPECT_EQ(setupRequests(), 0u);
    // Joins the text of each label, so the checks below do not depend on which label holds which
    // text or in what order they come.
    const QString texts = [&] {
        QStringList all;
        for (auto* l : d->findChildren<QLabel*>()) all << l->text();
        return all.join(QLatin1Char('|'));
    }();
    EXPECT_TRUE(texts.contains(QStringLiteral("Register your device to start using Tovan")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Confirm")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Close")));
    click(d->confirmButton());
    ASSERT_TRUE(test::waitUntil([&] { return !toasts.empty(); }));
    EXPECT_EQ(toasts.back(),
              (Toast{ToastKind::warning, QStringLiteral("Please enter a valid activity code")}));
    // The short code is turned down on the device: even after the confirmation, no request reaches
    // the cloud.
    EXPECT_EQ(setupRequests(), 0u);
}

TEST_F(SetupScreenTest, APendingDeviceShowsItsStatusAtOnceThenTheCheckedOne) {
    // With manual approval the fake leaves the new device pending. Registering before the screen
    // opens means the status is already stored when the screen first draws.
    server.tenant().approval = fake_cloud::FakeTenant::Approval::manual;
    test::await(auth->registerDevice(QStringLiteral("123456789")));
    // Holds back the answer to the first status request, so the checks up to the wait below see
    // the view drawn from the stored status, not from the cloud's reply.
    server.addFault(
        fake_cloud::FaultRule::delay("POST", QStringLiteral("/admin/setup/status"), 300, 1));
    openSetup();
    ASSERT_TRUE(screen->statusBody());
    EXPECT_EQ(screen->statusBody()->objectName(), QStringLiteral("devicePending"));
    EXPECT_FALSE(screen->statusBody()->button()->params().isLoading);
    EXPECT_EQ(screen->statusBody()->params().hints.size(), 3);
    // The support button floats on the mobile layout only.
    ASSERT_TRUE(screen->shownBody()->supportButton());
    EXPECT_FALSE(screen->shownBody()->supportButton()->isVisible());
    // Nothing has been clicked yet, so this one request is the check the screen makes by itself on
    // opening.
    ASSERT_TRUE(test::waitUntil([&] { return statusRequests() == 1; }));
    settle();
    // Still pending at the fake: the view stays, without a spinner.
    ASSERT_TRUE(
        test::waitUntil([&] { return screen->statusBody() && !screen->form()->isVisible(); }));

    // A refresh that cannot reach the cloud: error toast, then the form.
    AppSettings::Values values = find<AppSettings>()->values();
    // A local port where no listener is expected, so the refresh fails to connect. The settings
    // are replaced in the registry and the transport is reset before the click, so that the
    // request goes to the new address.
    values.apiBaseUrl = QStringLiteral("http://127.0.0.1:1/api");
    getIt().replaceInstance(std::make_shared<AppSettings>(values));
    DioClient::resetTransport();
    click(screen->statusBody()->button());
    ASSERT_TRUE(test::waitUntil([&] { return screen->form()->isVisible(); }, 15000));
    ASSERT_FALSE(toasts.empty());
    EXPECT_EQ(toasts.back().kind, ToastKind::error);
}

TEST_F(SetupScreenTest, ARejectedDeviceResetsToTheFormWithItsCode) {
    server.tenant().approval = fake_cloud::FakeTenant::Approval::manual;
    // The narrow size selects the mobile layout, where the support button is visible.
    openSetup({400, 800});
    type(QStringLiteral("123456789"));
    EXPECT_TRUE(screen->shownBody()->supportButton()->isVisible());
    click(screen->registerButton());
    click(dialog()->confirmButton());
    // The body can exist before it is shown, so its button must be visible too before the test
    // clicks it.
    ASSERT_TRUE(test::waitUntil(
        [&] { return screen->statusBody() && screen->statusBody()->button()->isVisible(); }));
    // Changes the status at the fake only. The screen learns of it through the refresh that the
    // next click starts.
    server.tenant().devices.back().status = QStringLiteral("rejected");
    click(screen->statusBody()->button());
    // The pending view has a status body with a visible button as well, so only the object name
    // shows that the rejected view has replaced it.
    ASSERT_TRUE(test::waitUntil([&] {
        return screen->statusBody() && screen->statusBody()->button()->isVisible() &&
               screen->statusBody()->objectName() == QLatin1String("deviceRejected");
    }));
    settle();
    EXPECT_FALSE(screen->shownBody()->supportButton());
    EXPECT_EQ(screen->statusBody()->button()->params().text, QStringLiteral("Reset System"));
    click(screen->statusBody()->button());
    ASSERT_TRUE(test::waitUntil([&] { return screen->form()->isVisible(); }));
    // The code is back in the field although the query below finds it gone from the config row, so
    // it cannot have been read back from there.
    EXPECT_EQ(edit()->text(), QStringLiteral("123-456-789"));
    // Joining with a null gives null in SQL, so each column is first turned into an empty string.
    // A result of three bars alone means that all four columns are null or empty.
    EXPECT_EQ(text(QStringLiteral("SELECT coalesce(device_id,'') || '|' || coalesce(subdomain,'') "
                                  "|| '|' || coalesce(activity_code,'') || '|' || "
                                  "coalesce(user_logged_in_id,'') AS v FROM config")),
              QStringLiteral("|||"));
}

TEST_F(SetupScreenTest, AFullTenantShowsTheDialogAndKeepsTheCode) {
    // A limit of zero makes even the first registration one too many.
    server.tenant().maxDevices = 0;
    openSetup();
    type(QStringLiteral("123456789"));
    click(screen->registerButton());
    click(dialog()->confirmButton());
    // The title is compared because the confirmation dialog clicked just before may still be
    // visible; waiting for just any dialog could stop at that one.
    ASSERT_TRUE(test::waitUntil([&] {
        ConfirmDialog* d = dialog();
        return d && d->findChild<QLabel*>(QStringLiteral("confirmTitle")) &&
               d->findChild<QLabel*>(QStringLiteral("confirmTitle"))->text() ==
                   QStringLiteral("Reached maximum devices");
    }));
    click(dialog()->confirmButton());
    ASSERT_TRUE(test::waitUntil([&] { return dialog() == nullptr; }));
    EXPECT_TRUE(screen->form()->isVisible());
    EXPECT_EQ(edit()->text(), QStringLiteral("123-456-789"));
    EXPECT_EQ(top(), QStringLiteral("SetupRoute"));
}

TEST_F(SetupScreenTest, ADisconnectedDeviceWarnsAndShowsTheForm) {
    server.tenant().approval = fake_cloud::FakeTenant::Approval::manual;
    test::await(auth->registerDevice(QStringLiteral("123456789")));
    // The device was stored as pending when it registered, so the screen learns of the
    // disconnection only from its own check after opening.
    server.tenant().devices.back().status = QStringLiteral("disconnected");
    openSetup();
    // The form and the toast are awaited separately, so the test does not depend on which comes
    // first.
    ASSERT_TRUE(test::waitUntil([&] { return screen->form()->isVisible(); }));
    ASSERT_TRUE(test::waitUntil([&] { return !toasts.empty(); }));
    EXPECT_EQ(
        toasts.back(),
        (Toast{ToastKind::warning,
               QStringLiteral(
                   "This device was disconnected from the dashboard. Please register again.")}));
}

// ---- the main road through the real widgets -----------------------------

TEST_F(AuthScreensTest, EnrolDownloadAndSignInThroughTheScreens) {
    openRoot();
    releaseSplash();
    // The database is fresh and holds no token, so the splash decides for setup.
    ASSERT_EQ(top(), QStringLiteral("SetupRoute"));
    auto* setup = onTop<SetupScreen>();
    ASSERT_TRUE(setup);
    QTest::keyClicks(setup->codeField()->field()->lineEdit(), QStringLiteral("123456789"));
    settle();
    click(setup->registerButton());
    ASSERT_TRUE(dialog());
    click(dialog()->confirmButton());
    ASSERT_TRUE(test::waitUntil([&] { return top() == QStringLiteral("InitSyncRoute"); }));
    // Setup has been replaced, so the user cannot go back to it while the tables download.
    EXPECT_EQ(nav()->pageCount(), 1);
    // Searches the whole list, since other toasts may have followed this one by the time the route
    // changed.
    EXPECT_TRUE(std::count(
        toasts.begin(), toasts.end(),
        Toast{ToastKind::success, QStringLiteral("Registered successfully, welcome to Tovan")}));
    // The download page moves on by itself once it is done. The long limit leaves room for all the
    // master tables.
    ASSERT_TRUE(test::waitUntil([&] { return top() == QStringLiteral("SignInRoute"); }, 60000));
    settle();
    auto* signIn = onTop<SignInScreen>();
    ASSERT_TRUE(signIn);
    QTest::keyClicks(signIn->userNameField()->lineEdit(), QStringLiteral("cashier"));
    QTest::keyClicks(signIn->passwordField()->field()->lineEdit(), QStringLiteral("1234"));
    settle();
    click(signIn->loginButton());
    ASSERT_TRUE(test::waitUntil([&] { return top() == QStringLiteral("MainRoute"); }));
    EXPECT_EQ(nav()->pageCount(), 1);

    // A null in any of the three columns would make the whole value null and text() would return
    // an empty string, so this also proves that each one is set.
    EXPECT_EQ(text(QStringLiteral("SELECT device_id || '|' || device_status || '|' || "
                                  "user_logged_in_id AS v FROM config")),
              QStringLiteral("1|connected|1"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) AS n FROM employees")),
              qint64(server.tenant().employees.size()));
}

// ---- sign-in ---------------------------------------------------------------

class SignInScreenTest : public AuthScreensTest {
protected:
    void SetUp() override {
        // The registration comes before the download, and both are done through the repository
        // before any screen opens, so the sign-in tests start with an enrolled device and its
        // employees stored.
        AuthScreensTest::SetUp();
        test::await(auth->registerDevice(QStringLiteral("123456789")));
        downloadEmployees();
    }
    void openSignIn() {
        openRoot();
        detach(nav()->pushAndPopAll(SignInRoute()), "test");
        settle();
        // Table tests call this once a round, and each call points screen at the new window's
        // widget.
        screen = onTop<SignInScreen>();
        ASSERT_TRUE(screen);
    }
    // Types into the fields without clearing them, so they should be empty before the call. The
    // click needs the button only to be visible; a disabled one is still clicked, which
    // LoginWaitsWhileEmployeesUpdate relies on.
    void signIn(const QString& name, const QString& password) {
        typeText(screen->userNameField()->lineEdit(), name);
        typeText(screen->passwordField()->field()->lineEdit(), password);
        click(screen->loginButton());
    }
    SignInScreen* screen = nullptr;
};

TEST_F(SignInScreenTest, LoginWaitsWhileEmployeesUpdate) {
    // Held at the fake until the client gives up on it.
    server.addFault(fake_cloud::FaultRule::never("GET", QStringLiteral("/employee/get-all"), 1));
    openSignIn();
    click(screen->updateUsersButton());
    EXPECT_TRUE(screen->loginButton()->params().isDisabled);
    EXPECT_TRUE(screen->updateUsersButton()->params().isLoading);
    EXPECT_TRUE(screen->updateUsersButton()->spinner()->isVisible());
    // Complete credentials are entered while the button is disabled, so only the running update
    // can be what stops the sign-in.
    signIn(QStringLiteral("cashier"), QStringLiteral("1234"));
    EXPECT_EQ(top(), QStringLiteral("SignInRoute"));
    EXPECT_FALSE(configRepo->localInstance().userLoggedInId);
    // The fake does not answer, so the update ends when the client's inactivity limit of 3000 ms,
    // set in the base SetUp, runs out. The 30 seconds are only an upper bound.
    ASSERT_TRUE(
        test::waitUntil([&] { return !screen->updateUsersButton()->params().isLoading; }, 30000));
    EXPECT_FALSE(screen->loginButton()->params().isDisabled);
    ASSERT_FALSE(toasts.empty());
    EXPECT_EQ(toasts.back().kind, ToastKind::error);

    // The fault covered a single request, so this second update gets its answer and the button
    // works again.
    click(screen->updateUsersButton());
    ASSERT_TRUE(test::waitUntil([&] { return !screen->updateUsersButton()->params().isLoading; }));
    EXPECT_FALSE(screen->loginButton()->params().isDisabled);
    EXPECT_EQ(toasts.back(),
              (Toast{ToastKind::success, QStringLiteral("Employees updated successfully")}));
}

// Enter in either field is a tap on Login: ignored while the users update,
// a sign-in once they are done.
TEST_F(SignInScreenTest, EnterInEitherFieldDoesWhatLoginDoes) {
    server.addFault(fake_cloud::FaultRule::never("GET", QStringLiteral("/employee/get-all"), 1));
    openSignIn();
    typeText(screen->userNameField()->lineEdit(), QStringLiteral("cashier"));
    typeText(screen->passwordField()->field()->lineEdit(), QStringLiteral("1234"));
    // The credentials are typed before the update starts, so the two key presses below would sign
    // in if they were not ignored.
    click(screen->updateUsersButton());
    ASSERT_TRUE(screen->loginButton()->params().isDisabled);
    QTest::keyClick(screen->passwordField()->field()->lineEdit(), Qt::Key_Return);
    QTest::keyClick(screen->userNameField()->lineEdit(), Qt::Key_Enter);
    settle();
    EXPECT_FALSE(screen->loginButton()->params().isLoading);
    EXPECT_EQ(top(), QStringLiteral("SignInRoute"));
    EXPECT_FALSE(configRepo->localInstance().userLoggedInId);
    ASSERT_TRUE(
        test::waitUntil([&] { return !screen->updateUsersButton()->params().isLoading; }, 30000));
    // Closes the screen with its typed text; each case below opens a new one with empty fields.
    window.reset();
    settle();

    // The first half tried Return in the password and Enter in the user name. These cases swap the
    // keys, so each field is tried with both.
    const struct {
        const char* name;
        bool inPassword;
        Qt::Key key;
    } cases[] = {{"return in the user name", false, Qt::Key_Return},
                 {"keypad enter in the password", true, Qt::Key_Enter}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new repository starts without the employee that the round before signed in.
        getIt().replaceInstance(std::make_shared<AuthRepository>(
            find<EmployeeLocalService>(), find<EmployeeApiService>(), find<MainApiService>(), db));
        openSignIn();
        typeText(screen->userNameField()->lineEdit(), QStringLiteral("cashier"));
        typeText(screen->passwordField()->field()->lineEdit(), QStringLiteral("1234"));
        QLineEdit* field = c.inPassword ? screen->passwordField()->field()->lineEdit()
                                        : screen->userNameField()->lineEdit();
        field->setFocus();
        QTest::keyClick(field, c.key);
        ASSERT_TRUE(test::waitUntil([&] { return top() == QStringLiteral("MainRoute"); }));
        EXPECT_TRUE(configRepo->localInstance().userLoggedInId.has_value());
        window.reset();
        settle();
    }
}

TEST_F(SignInScreenTest, TrimmedAndArabicDigitCredentialsSignIn) {
    const struct {
        const char* name;
        QString user;
        QString password;
        const char* route;
    } cases[] = {
        {"spaces", QStringLiteral("  cashier  "), QStringLiteral("1234 "), "MainRoute"},
        {"arabic digits", QStringLiteral("cashier"), QStringLiteral("١٢٣٤"), "MainRoute"},
        {"waiter", QStringLiteral("waiter"), QStringLiteral("1234"), "WaiterHomeRoute"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The check below looks at the first toast, so toasts from earlier rounds must go.
        toasts.clear();
        getIt().replaceInstance(std::make_shared<AuthRepository>(
            find<EmployeeLocalService>(), find<EmployeeApiService>(), find<MainApiService>(), db));
        openSignIn();
        QString topWhenToasted;
        // Must come after openSignIn, which installs the fixture's own sink. It also notes which
        // route was on top when a toast came, to show that the success toast appears before the
        // page changes.
        setToastSink([&](ToastKind kind, const QString& text) {
            toasts.push_back({kind, text});
            topWhenToasted = top();
        });
        signIn(c.user, c.password);
        ASSERT_TRUE(test::waitUntil([&] { return top() == QLatin1String(c.route); }));
        ASSERT_FALSE(toasts.empty());
        EXPECT_EQ(toasts.front(),
                  (Toast{ToastKind::success, QStringLiteral("Logged in successfully")}));
        EXPECT_EQ(topWhenToasted, QStringLiteral("SignInRoute"));
        // The sink refers to a local of this round, so it is removed before that local goes. The
        // next openRoot installs the usual one.
        setToastSink(nullptr);
        window.reset();
        settle();
    }
}

TEST_F(SignInScreenTest, AWrongPasswordKeepsTheInputs) {
    openSignIn();
    signIn(QStringLiteral("cashier"), QStringLiteral("nope"));
    ASSERT_TRUE(test::waitUntil([&] { return !toasts.empty(); }));
    EXPECT_EQ(toasts.back(),
              (Toast{ToastKind::error, QStringLiteral("Invalid username or password")}));
    EXPECT_EQ(screen->userNameField()->lineEdit()->text(), QStringLiteral("cashier"));
    // The button has stopped loading after the failure, so the user can correct the password and
    // try again.
    EXPECT_FALSE(screen->loginButton()->params().isLoading);
}

// ---- onboarding ----------------------------------------------------------

TEST_F(AuthScreensTest, OnboardingPagesLeadToSetupAbove) {
    openRoot();
    detach(nav()->pushAndPopAll(OnboardingRoute()), "test");
    settle();
    auto* screen = onTop<OnboardingScreen>();
    ASSERT_TRUE(screen);
    const char* pictures[] = {"assets/svg/Onboarding1.svg", "assets/svg/Onboarding2.svg",
                              "assets/svg/Onboarding3.svg"};
    for (int page = 0; page < 3; ++page) {
        SCOPED_TRACE(page);
        EXPECT_EQ(screen->currentPage(), page);
        EXPECT_EQ(screen->previousButton()->isVisible(), page > 0);
        EXPECT_EQ(screen->titleLabel()->text(), getOnboardingItem(page).title);
        EXPECT_EQ(screen->picturePath(), QLatin1String(pictures[page]));
        EXPECT_EQ(screen->nextButton()->params().text,
                  page == 2 ? QStringLiteral("Start Your Journey") : QStringLiteral("Next"));
        // The last page is checked but not clicked, so the loop ends on page 2 and the step back
        // below leads to page 1.
        if (page < 2) click(screen->nextButton());
    }
    click(screen->previousButton());
    EXPECT_EQ(screen->currentPage(), 1);
    // The first click returns to page 2, and the second, on the last page, opens setup.
    click(screen->nextButton());
    click(screen->nextButton());
    ASSERT_TRUE(test::waitUntil([&] { return top() == QStringLiteral("SetupRoute"); }));
    // Setup is pushed above onboarding instead of replacing it, so both pages are on the stack.
    EXPECT_EQ(nav()->pageCount(), 2);
    // An index past the end gives the last item: 7 yields the third picture.
    EXPECT_EQ(getOnboardingItem(7).picture, QStringLiteral("assets/svg/Onboarding3.svg"));
}

}  // namespace

namespace {

// A controller whose state the test sets, for drawing each view.
class StagedAuthCubit : public AuthCubit {
public:
    using AuthCubit::AuthCubit;
    // Gives the test access to emitState, so a view can be drawn without the requests that would
    // normally lead to its state.
    void stage(AuthState s) { emitState(std::move(s)); }
};

class AuthScreensRendering : public AuthScreensTest {
protected:
    void SetUp() override {
        AuthScreensTest::SetUp();
        // Saving a picture does not create its folder. The path is relative to the working
        // directory, and mkpath also succeeds when the folder is already there.
        QDir().mkpath(QStringLiteral("screens/auth"));
    }
    void resizeTo(QSize size) {
        window->resize(size);
        root->resize(size);
        settle();
    }
    // Shows the widget over the whole root.
    QWidget* host(QWidget* w) {
        // Setting a parent hides a widget, so it has to be shown again; raising it puts it above
        // the page the root already shows. The root now owns the widget, but the caller may delete
        // it earlier, which also takes it off the root.
        w->setParent(root);
        w->setGeometry(root->rect());
        w->show();
        w->raise();
        settle();
        return w;
    }
    void render(QWidget* w, const char* screen, AppLocale locale, QSize size) {
        settle();
        // A splash in Arabic at full size is saved as splash_ar_1920x1080.png. The locale only
        // goes into the name here; the caller must have switched the language already.
        const QString name =
            QStringLiteral("%1_%2_%3x%4")
                .arg(QString::fromLatin1(screen), locale == AppLocale::ar ? "ar" : "en")
                .arg(size.width())
                .arg(size.height());
        EXPECT_TRUE(
            w->grab().save(QDir(QStringLiteral("screens/auth")).absoluteFilePath(name + ".png")));
        test::expectRenderedCleanly(w, name);
    }
};

TEST_F(AuthScreensRendering, EveryEntryScreenInBothLanguagesAndSizes) {
    // The splash beneath stays held for the whole test, so the root does not navigate while other
    // widgets are drawn over it.
    openRoot();
    for (AppLocale locale : {AppLocale::ar, AppLocale::en}) {
        // Set before the screens are created, so they are built in this language. Each pass of the
        // inner loop saves nine pictures, 36 in all.
        test::useLocale(locale);
        for (QSize size : {QSize(1920, 1080), QSize(400, 800)}) {
            SCOPED_TRACE(size.width());
            resizeTo(size);

            auto* splash = new SplashScreen;
            host(splash);
            // Jumps to the end of the entrance animation, so the picture shows the finished screen
            // and not a frame that depends on timing.
            splash->entrance()->setCurrentTime(SplashScreen::kEntranceMs);
            render(root, "splash", locale, size);
            delete splash;

            auto cubit = std::make_shared<StagedAuthCubit>(auth);
            auto* setup = new SetupScreen(cubit);
            host(setup);
            typeText(setup->codeField()->field()->lineEdit(), QStringLiteral("123456"));
            render(root, "setup_form", locale, size);
            cubit->stage(AuthDevicePending{});
            render(root, "setup_pending", locale, size);
            cubit->stage(AuthDeviceRejected{});
            render(root, "setup_rejected", locale, size);
            // Goes back from the rejected view to the form, so the dialog is drawn over the view
            // it belongs to.
            cubit->stage(AuthInitial{});
            AuthDialogs::maxRegisterDevice(setup);
            render(root, "setup_max_devices", locale, size);
            // Closes the dialog and lets the closing run before the setup screen it was opened
            // from is deleted.
            ContextExtentions::pop(setup);
            settle();
            delete setup;

            auto signInCubit = std::make_shared<StagedAuthCubit>(auth);
            auto* signIn = new SignInScreen(signInCubit);
            host(signIn);
            render(root, "sign_in", locale, size);
            delete signIn;

            auto* onboarding = new OnboardingScreen;
            host(onboarding);
            for (int page = 0; page < 3; ++page) {
                // The temporary byte array lives until the whole call has ended, so the name
                // pointer stays valid while render uses it.
                render(root, QStringLiteral("onboarding_%1").arg(page).toLatin1().constData(),
                       locale, size);
                if (page < 2) onboarding->nextButton()->tap();
            }
            delete onboarding;
        }
    }
    test::useLocale(AppLocale::en);
}

}  // namespace
}  // namespace authtest
