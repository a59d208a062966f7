#pragma once

#include <QFrame>
#include <QList>
#include <QStringList>
#include <QWidget>
#include <memory>

class CustomScaffold;
class CustomTextFormField;
class PrimaryButton;
class QVBoxLayout;
class TablesCubit;

// One table of the sample: its name, how many orders it has and the time;
// orange while free, grey with an order. A tap leaves the tables screen.
class TablesItem : public QFrame {
    Q_OBJECT
public:
    explicit TablesItem(QStringList orders, QWidget* parent = nullptr);
    bool isFree() const { return orders_.isEmpty(); }
    class QLabel* ordersLabel() const {
        return count_;
    }
    class QLabel* namePill() const {
        return pill_;
    }

protected:
    void mouseReleaseEvent(class QMouseEvent* e) override;

private:
    QStringList orders_;
    class QLabel* pill_;
    class QLabel* count_;
};

// The desktop top bar of the tables screen: logo, search and Close.
class TabletDesktopTopBar : public QWidget {
    Q_OBJECT
public:
    explicit TabletDesktopTopBar(QWidget* parent = nullptr);
    CustomTextFormField* searchField() const { return search_; }
    PrimaryButton* closeButton() const { return close_; }

protected:
    void resizeEvent(class QResizeEvent* e) override;

private:
    CustomTextFormField* search_;
    PrimaryButton* close_;
};

// The choice of a table for an order: fixed sample sections of tables,
// nothing read, nothing kept.
class TablesScreen : public QWidget {
    Q_OBJECT
public:
    explicit TablesScreen(std::shared_ptr<TablesCubit> cubit, QWidget* parent = nullptr);
    CustomScaffold* scaffold() const { return scaffold_; }
    // The tiles of the body on show.
    QList<TablesItem*> tiles() const;

protected:
    void changeEvent(QEvent* e) override;

private:
    void rebuild();
    QWidget* buildDesktop();
    QWidget* buildMobile();

    std::shared_ptr<TablesCubit> cubit_;
    QVBoxLayout* outer_;
    CustomScaffold* scaffold_ = nullptr;
};
