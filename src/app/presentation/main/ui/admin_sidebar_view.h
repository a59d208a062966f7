#pragma once

#include <QFrame>
#include <QList>
#include <QPointer>
#include <functional>

#include "app/core/widgets/small_elements.h"
#include "app/presentation/main/controller/sidebar_menu.h"
#include "app/navigation/routes.h"

class QHBoxLayout;
class QLabel;
class QVariantAnimation;
class QVBoxLayout;
class CustomTextFormField;
class MainDesktopCubit;

// One drawn menu entry: icon and label on one line, highlighted when
// selected, with a "Soon" badge when its screen does not exist yet.
class SidebarItem : public CustomInkWell {
    Q_OBJECT
public:
    SidebarItem(const QString& label, const QString& icon, bool selected, bool soon,
                std::function<void()> action, QWidget* parent = nullptr);
    bool selected() const { return selected_; }
    bool soon() const { return soon_; }
    QString text() const;
    QLabel* badge() const { return badge_; }
    // How far above its place the entry is drawn while it slides in.
    int slideOffset() const { return offset_; }
    QVariantAnimation* slideAnimation() const { return slide_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void setSlideOffset(int offset);

    bool selected_;
    bool soon_;
    int offset_ = 0;
    QHBoxLayout* row_;
    QVariantAnimation* slide_;
    QLabel* label_;
    QLabel* badge_ = nullptr;
};

// The shell's searchable menu of features, in both languages.
class AdminSidebarView : public QFrame {
    Q_OBJECT
public:
    static constexpr int kWidth = 235;
    explicit AdminSidebarView(QWidget* parent = nullptr);

    CustomTextFormField* searchField() const { return search_; }
    QList<SidebarItem*> items() const;
    // The group headings on show, in order.
    QStringList headings() const;
    QLabel* emptyLabel() const { return empty_; }
    void setSearchText(const QString& text);
    // The entry whose label (in the interface language) is `label`.
    SidebarItem* item(const QString& label) const;

protected:
    bool event(QEvent* e) override;

private:
    void bind();
    void rebuild();
    void open(const SidebarMenuDef& entry);
    bool isSoon(const SidebarMenuDef& entry) const;

    QPointer<MainDesktopCubit> stack_;
    bool bound_ = false;
    QString searchText_;
    CustomTextFormField* search_;
    QWidget* list_;
    QVBoxLayout* listLayout_;
    QLabel* empty_;
};

// The mobile route that opens a screen, none for the home screen.
std::optional<PageRoute> mobileRouteFor(ScreenKind kind);
