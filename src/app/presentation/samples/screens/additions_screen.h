#pragma once

#include <QFrame>
#include <QList>
#include <QWidget>

class QCheckBox;
class QVBoxLayout;
class CustomScaffold;
class PrimaryButton;
class UpdateCounter;

// One sample addition: a mark that only toggles itself, its name and price.
class AdditionItem : public QFrame {
    Q_OBJECT
public:
    explicit AdditionItem(QWidget* parent = nullptr);
    QCheckBox* mark() const { return mark_; }

private:
    QCheckBox* mark_;
};

// One sample group of additions: its counter, twelve additions, a notes
// field and the group's total; nothing of it is used.
class AdditionsGroupItem : public QFrame {
    Q_OBJECT
public:
    explicit AdditionsGroupItem(int number, QWidget* parent = nullptr);
    UpdateCounter* counter() const { return counter_; }
    QList<AdditionItem*> additions() const;

private:
    UpdateCounter* counter_;
};

// The additions of a cart line on the mobile layout: one sample group.
class AdditionsScreen : public QWidget {
    Q_OBJECT
public:
    explicit AdditionsScreen(QWidget* parent = nullptr);
    CustomScaffold* scaffold() const { return scaffold_; }
    PrimaryButton* saveButton() const { return save_; }
    PrimaryButton* addGroupButton() const { return addGroup_; }
    QList<AdditionsGroupItem*> groups() const;

protected:
    void changeEvent(QEvent* e) override;

private:
    void rebuild();
    QWidget* buildList();
    QVBoxLayout* outer_;
    CustomScaffold* scaffold_ = nullptr;
    // The phone body's buttons.
    PrimaryButton* save_ = nullptr;
    PrimaryButton* addGroup_ = nullptr;
};

// The additions of a cart line on the desktop layout: three sample groups in
// the alert frame, half the window wide but at least 500.
class AdditionsDialog : public QWidget {
    Q_OBJECT
public:
    explicit AdditionsDialog(QWidget* parent = nullptr);
    static AdditionsDialog* show(const QWidget* context);
    QSize sizeHint() const override;
    PrimaryButton* saveButton() const { return save_; }
    PrimaryButton* addGroupButton() const { return addGroup_; }
    QWidget* closeIcon() const { return close_; }
    QList<AdditionsGroupItem*> groups() const;

protected:
    void changeEvent(QEvent* e) override;

private:
    void rebuild();
    QVBoxLayout* outer_;
    QWidget* body_ = nullptr;
    QWidget* groupsBox_ = nullptr;
    QWidget* groupsScroll_ = nullptr;
    PrimaryButton* save_ = nullptr;
    PrimaryButton* addGroup_ = nullptr;
    QWidget* close_ = nullptr;
};
