#pragma once

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <memory>
#include <optional>

#include "platform/completion.h"


// The in-window layer of modal dialogs: a dim barrier over the window with
// the panel centred. Dialogs stack; a tap on the barrier or Esc closes the top
// one with no result, unless that dialog was shown as not dismissible (a
// progress dialog that only its owner closes). Input outside the top dialog
// never reaches the page.
class DialogHost : public QWidget {
    Q_OBJECT
public:
    explicit DialogHost(QWidget* parent);
    ~DialogHost() override;

    // Shows the panel (the host takes it) and completes with the result it is
    // closed with. A dialog opened from a field (`opener`) hands the keys back
    // to that field when it closes, even when the field never took them.
    QCoro::Task<std::optional<QVariant>> show(QWidget* panel, bool dismissible = true,
                                              const QWidget* opener = nullptr);
    bool hasDialog() const { return !dialogs_.isEmpty(); }
    int dialogCount() const { return static_cast<int>(dialogs_.size()); }
    QWidget* topPanel() const;
    void closeTop(std::optional<QVariant> result = std::nullopt);
    // Closes the dialog of this panel wherever it stands in the stack; the
    // dialogs above it stay. False when it is no longer open.
    bool close(QWidget* panel, std::optional<QVariant> result = std::nullopt);
    // Closes the top dialog when a barrier tap, Esc or back may close it.
    bool dismissTop();
    // Sizes and centres the top dialog again, for content that grew or
    // shrank while it was open.
    void relayout() { layoutTop(); }
    bool topDismissible() const { return !dialogs_.isEmpty() && dialogs_.last().dismissible; }
    // Where the keyboard goes once the last dialog closes, in place of what
    // held it when the first one opened: for a page rebuilt behind them.
    void setFocusAfterClose(QWidget* w);

    static DialogHost* instance();

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void resizeEvent(QResizeEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Entry {
        QPointer<QWidget> panel;
        std::shared_ptr<Completion> completion;
        bool dismissible = true;
        // What held the keyboard when the dialog opened.
        QPointer<QWidget> focusBefore;
    };
    void closeAt(qsizetype index, std::optional<QVariant> result);
    QWidget* keysHolderFor(const QWidget* opener) const;
    void returnFocus(QWidget* before);
    void layoutTop();
    QList<Entry> dialogs_;
    bool leaving_ = false;
};

// The three dialog frames every modal dialog of the program uses.
// White, radius 16, the content inside; `opener` as `DialogHost::show` takes it.
QCoro::Task<std::optional<QVariant>> showCustomAlertDialog(QWidget* content,
                                                           const QWidget* opener = nullptr);
// Half the window wide, at most 70 % of its height, scrolling when longer.
QCoro::Task<std::optional<QVariant>> showListDialog(QList<QWidget*> items);
// Window width x width wide when given, else as wide as the content.
QCoro::Task<std::optional<QVariant>> customDialog(QWidget* content,
                                                  std::optional<double> width = std::nullopt);
