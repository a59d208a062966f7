#pragma once

#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QScrollArea>
#include <QTest>
#include <QTimer>
#include <QVariantAnimation>
#include <functional>

#include "app/core/widgets/buttons/primary_button.h"
#include "app/core/widgets/plain_text.h"
#include "app/core/widgets/text_fields/custom_text_form_field.h"
#include "app/presentation/auth/screens/sign_in_screen.h"
#include "app/presentation/main/controller/main_desktop_cubit.h"
#include "app/presentation/main/ui/admin_app_bar.h"
#include "app/presentation/main/ui/admin_sidebar_view.h"
#include "app/presentation/main/ui/bottom_navigation_screen.h"
#include "app/presentation/main/ui/desktop_screens.h"
#include "app/ui/app_feature_pages.h"
#include "app/presentation/main/ui/main_screen.h"
#include "app/presentation/settings/screens/setting_screen.h"
#include "app/presentation/sync/controller/sync_cubit.h"
#include "app/navigation/ui/navigator.h"
#include "app/ui/app_root.h"
#include "auth/auth_fixture.h"
#include "helper/clock.h"

namespace shelltest {

using authtest::settle;

// The line edit inside a keyed field.
inline QLineEdit* lineOf(QWidget* field) {
    return field ? field->findChild<QLineEdit*>() : nullptr;
}

// A widget below the fold of a scroll area is "visible" yet outside its
// viewport, where a click lands on whatever the window shows at that point:
// scroll it into view first, as a user would.
inline void scrollIntoView(QWidget* w) {
    for (QWidget* p = w->parentWidget(); p; p = p->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(p);
            area && area->widget() && area->widget()->isAncestorOf(w)) {
            area->ensureWidgetVisible(w, 0, 0);
            settle();
        }
}

inline void click(QWidget* w) {
    ASSERT_TRUE(w);
    ASSERT_TRUE(w->isVisible()) << w->objectName().toStdString();
    scrollIntoView(w);
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
    settle();
}

// Clicks a button that opens a popup menu and picks from the menu once it
// is open: the menu runs its own loop, and scrolling the button into view
// may turn the event loop before the menu exists.
inline void clickAndPick(QWidget* button, std::function<void(QMenu*)> pick) {
    QTimer picker;
    picker.setInterval(10);
    QObject::connect(&picker, &QTimer::timeout, [&picker, &pick] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) return;
        picker.stop();
        pick(menu);
    });
    picker.start();
    click(button);
}

// The program's real root over the fake cloud, the device enrolled and its
// employees downloaded, so the splash leads to the sign-in.
class ShellTest : public authtest::AuthAppTest {
protected:
    void SetUp() override {
        AuthAppTest::SetUp();
        Clock::fix(QDateTime(QDate(2025, 3, 5), QTime(10, 0)));
        fake_cloud::FakeDevice device;
        device.guid = QStringLiteral("{DEVICE-SHELL}");
        device.id = qint64(server.tenant().devices.size()) + 1;
        server.tenant().connect(device);
        server.tenant().devices.push_back(device);
        ConfigModel::Changes changes;
        changes.subdomain = server.tenant().subdomain;
        changes.deviceToken = device.token;
        changes.deviceId = QString::number(device.id);
        changes.deviceStatus = QStringLiteral("connected");
        test::await(configRepo->update(changes));
        downloadEmployees();
        setAutoUpdate(false);
        SplashScreen::setDelay(
            [this](std::chrono::milliseconds d) { return authtest::recordOnly(&splashWaits, d); });
    }
    void TearDown() override {
        window.reset();
        settle();
        for (ScreenKind kind : standIns) registerDesktopScreen(kind, nullptr);
        restoreWithdrawn();
        Clock::reset();
        AuthAppTest::TearDown();
    }
    void setAutoUpdate(bool on) {
        LocalSettingModel::Changes c;
        c.autoUpdateFromApi = on;
        test::await(configRepo->updateSetting(c));
    }
    // A stand-in screen naming its kind, for kinds whose screens come later.
    void standIn(ScreenKind kind) {
        if (hasDesktopScreen(kind)) return;
        standIns.push_back(kind);
        registerDesktopScreen(kind, [](const ScreenDesc& d) -> QWidget* {
            auto* w = new PlainLabel(QStringLiteral("standIn%1").arg(int(d.kind)));
            w->setObjectName(QStringLiteral("standIn"));
            return w;
        });
    }
    // Takes a built screen out of the desktop table until restoreWithdrawn
    // (at the latest at teardown) puts the feature's own builder back.
    void withdraw(ScreenKind kind) {
        withdrawn.push_back(kind);
        registerDesktopScreen(kind, nullptr);
    }
    void restoreWithdrawn() {
        for (ScreenKind kind : withdrawn)
            for (const FeaturePages& feature : allFeaturePages())
                for (const auto& [k, builder] : feature.desktopScreens)
                    if (k == kind) registerDesktopScreen(k, builder);
        withdrawn.clear();
    }
    void openRoot(QSize size = {1920, 1080}) {
        window = std::make_unique<QWidget>();
        window->resize(size);
        root = new AppRoot([] { return getIt().get<SyncCubit>(); }, window.get());
        root->resize(size);
        window->show();
        setToastSink([this](ToastKind kind, const QString& text) {
            toasts.push_back({kind, text});
        });
        settle();
    }
    Navigator* nav() const { return root->navigator(); }
    // Seeds the device's database.
    void sql(const QString& statement) { test::await(db->execute(statement, {})); }
    // The visible widgets by the key the screens give them.
    template <typename W = QWidget>
    W* keyed(const QString& key) const {
        for (W* w : window->findChildren<W*>())
            if (w->property("key").toString() == key && w->isVisible()) return w;
        return nullptr;
    }
    // The sessions page's box balance as it stands now: the page rebuilds the
    // field, so a pointer kept from before may point at a deleted one.
    QString balanceText() const {
        const QLineEdit* line = lineOf(keyed(QStringLiteral("sessionBoxBalance")));
        return line ? line->text() : QStringLiteral("<no balance box>");
    }
    QString top() const { return nav()->topRoute() ? nav()->topRoute()->name : QString(); }
    template <typename W>
    W* onTop() const {
        QWidget* page = nav()->topPage();
        if (!page) return nullptr;
        if (auto* w = qobject_cast<W*>(page)) return w;
        return page->findChild<W*>();
    }
    // Signs in as the tenant's cashier through the sign-in screen.
    void signIn(QSize size = {1920, 1080}) {
        openRoot(size);
        ASSERT_TRUE(test::waitUntil([&] { return top() == QStringLiteral("SignInRoute"); }));
        settle();
        auto* screen = onTop<SignInScreen>();
        ASSERT_TRUE(screen);
        QTest::keyClicks(screen->userNameField()->lineEdit(), QStringLiteral("cashier"));
        QTest::keyClicks(screen->passwordField()->field()->lineEdit(), QStringLiteral("1234"));
        settle();
        click(screen->loginButton());
        ASSERT_TRUE(test::waitUntil([&] { return top() == QStringLiteral("MainRoute"); }));
        settle();
        shell = onTop<MainScreen>();
        ASSERT_TRUE(shell);
    }
    AdminSidebarView* sidebar() const { return shell->sidebar(); }
    // Puts every sidebar entry where its slide ends, for a still picture.
    void finishSlides() const {
        for (SidebarItem* item : sidebar()->items())
            item->slideAnimation()->setCurrentTime(item->slideAnimation()->duration());
        settle();
    }
    SidebarItem* entry(const QString& label) const { return sidebar()->item(label); }
    // Signs in and opens the settings: from the sidebar on a wide window, from
    // the bottom bar's settings tab on a narrow one. Null when no settings
    // screen shows.
    SettingScreen* signInToSettings(QSize size) {
        signIn(size);
        if (size.width() >= 1000) {
            click(entry(QStringLiteral("Settings")));
            return qobject_cast<SettingScreen*>(shell->content());
        }
        shell->bottomNavigation()->selectTab(3);
        settle();
        return qobject_cast<SettingScreen*>(shell->bottomNavigation()->page());
    }

    std::unique_ptr<QWidget> window;
    AppRoot* root = nullptr;
    MainScreen* shell = nullptr;
    std::vector<ScreenKind> standIns;
    std::vector<ScreenKind> withdrawn;
    std::vector<std::chrono::milliseconds> splashWaits;
};

}  // namespace shelltest
