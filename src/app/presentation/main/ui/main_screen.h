#pragma once

#include <QPointer>
#include <QWidget>
#include <memory>

class AdminAppBar;
class AdminSidebarView;
class BottomNavigationScreen;
class CustomScaffold;
class MainDesktopCubit;
class QVBoxLayout;

// The signed-in back office: on the desktop the sidebar, the app bar and the
// current screen of its own screen stack; on mobile the bottom navigation
// with the sidebar as a drawer.
class MainScreen : public QWidget {
    Q_OBJECT
public:
    explicit MainScreen(std::shared_ptr<MainDesktopCubit> stack, QWidget* parent = nullptr);
    ~MainScreen() override;

    MainDesktopCubit* stack() const { return stack_.get(); }
    CustomScaffold* scaffold() const { return scaffold_; }
    AdminSidebarView* sidebar() const { return sidebar_; }
    AdminSidebarView* drawerSidebar() const { return drawer_; }
    AdminAppBar* appBar() const { return appBar_; }
    BottomNavigationScreen* bottomNavigation() const { return bottom_; }
    // The widget of the current screen, or an empty page when its kind has
    // no screen yet.
    QWidget* content() const { return content_; }
    // The page the keyboard belongs to: the current screen on the desktop
    // layout, the bottom bar's page on the mobile one.
    QWidget* currentPage() const;
    // Hands the keyboard to the page: its first field that takes text in
    // reading order, else the page itself; nothing when the page already
    // holds the keyboard or a dialog is open. `holderLost`: the widget that
    // held it went (a rebuilt body), so the rule picks again, at once or as
    // the dialogs close. Gives the widget picked, if any.
    static QWidget* focusPage(QWidget* page, bool holderLost = false);

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuildContent();
    // The back keys on the desktop layout: the screen opened over another
    // goes back as its arrow does.
    bool stepBack();
    void firstFrame();
    // Hands the keyboard to the current screen: its first text input, else
    // the screen itself, unless the screen already holds the focus.
    void focusContentSoon(bool holderLost = false);
    void focusMoved(QWidget* old, QWidget* now);

    std::shared_ptr<MainDesktopCubit> stack_;
    CustomScaffold* scaffold_;
    AdminSidebarView* sidebar_;
    AdminSidebarView* drawer_;
    AdminAppBar* appBar_;
    BottomNavigationScreen* bottom_;
    QVBoxLayout* contentLayout_;
    QPointer<QWidget> content_;
    QMetaObject::Connection focusWatch_;
    // Where the page rule last put the keys.
    QPointer<QWidget> placedFocus_;
    bool shown_ = false;
};
