#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>

#include "app/core/widgets/small_elements.h"

class QLabel;
class QVBoxLayout;
class SvgLabel;

// One tab of the bottom bar.
class BNItem : public CustomInkWell {
    Q_OBJECT
public:
    BNItem(bool selected, const QString& label, std::function<void()> action,
           const QString& selectedIcon, const QString& icon, QWidget* parent = nullptr);
    bool selected() const { return selected_; }
    QString text() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    bool selected_;
    QLabel* label_;
};

// The shell's body on the mobile layout: four tabs switched in place and a
// centre button that opens the sidebar drawer.
class BottomNavigationScreen : public QWidget {
    Q_OBJECT
public:
    explicit BottomNavigationScreen(QWidget* parent = nullptr);
    int currentIndex() const { return index_; }
    void selectTab(int index);
    QList<BNItem*> tabs() const { return tabs_; }
    QWidget* centreButton() const { return centre_; }
    QWidget* page() const { return page_; }

signals:
    // A tab's page replaced the one shown.
    void pageChanged();

protected:
    void changeEvent(QEvent* e) override;

private:
    void rebuildBar();
    void rebuildPage();

    int index_ = 0;
    QWidget* barHost_;
    QList<BNItem*> tabs_;
    QWidget* centre_ = nullptr;
    QVBoxLayout* pageLayout_;
    QPointer<QWidget> page_;
};
