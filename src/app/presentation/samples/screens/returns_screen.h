#pragma once

#include <QList>
#include <QWidget>

class QVBoxLayout;
class CustomScaffold;
class PrimaryButton;
class RowTable;
class BuildActionsCell;

// A list of returns with fixed sample rows; its show action opens the
// sample details, the other actions do nothing.
class ReturnsScreen : public QWidget {
    Q_OBJECT
public:
    explicit ReturnsScreen(QWidget* parent = nullptr);
    CustomScaffold* scaffold() const { return scaffold_; }
    QList<RowTable*> rows() const;
    // The action menus of the mobile cards.
    QList<BuildActionsCell*> cardActions() const;
    PrimaryButton* filterButton() const { return filter_; }
    // What show does: the shell's stack when the list stands in a shell,
    // else the details route.
    void showDetails();

protected:
    void changeEvent(QEvent* e) override;

private:
    void rebuild();
    QWidget* buildDesktop();
    QWidget* buildMobile();

    QVBoxLayout* outer_;
    CustomScaffold* scaffold_ = nullptr;
    PrimaryButton* filter_ = nullptr;
};

// One return with its fixed sample number above an empty card.
class ReturnDetailsScreen : public QWidget {
    Q_OBJECT
public:
    explicit ReturnDetailsScreen(QWidget* parent = nullptr);
    CustomScaffold* scaffold() const { return scaffold_; }

protected:
    void changeEvent(QEvent* e) override;

private:
    void rebuild();
    QVBoxLayout* outer_;
    CustomScaffold* scaffold_ = nullptr;
};
