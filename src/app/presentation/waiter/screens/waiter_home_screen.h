/*
 * Declares the widgets of the waiter home: a header with its buttons, cards for the tables, and a
 * sheet that finds main devices and connects to one. The screen holds the home and connection
 * cubits in shared pointers, while the header keeps plain pointers and so relies on another owner
 * to keep them alive. The sheet takes its own share of the connection cubit, so that cubit lives
 * at least as long as the sheet, even when the screen goes first.
 */
#pragma once

#include <QFrame>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <memory>

#include "app/core/theme/text_style.h"
#include "app/models/waiter_models.h"

class CircularProgress;
class CustomIcon;
class PrimaryButton;
class QGridLayout;
class QLabel;
class QVBoxLayout;
class WaiterConnectionCubit;
class WaiterHomeCubit;

// An amount in the one amount format, without currency.
QString waiterNumber(double value);

// Names from data reach labels as plain text only.
QLabel* waiterPlainLabel(const QString& text, const TextStyle& style);

// One table of the main device's open session.
class WaiterTableCard : public QFrame {
    Q_OBJECT
public:
    static const QColor kFreeBorder;
    static const QColor kBusyBorder;
    WaiterTableCard(const WaiterTableModel& table, std::function<void()> onTap,
                    QWidget* parent = nullptr);
    const WaiterTableModel& table() const { return table_; }
    QLabel* nameLabel() const { return name_; }
    QLabel* statusLabel() const { return status_; }
    QLabel* totalLabel() const { return total_; }
    QColor borderColor() const;

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    // A copy of the model, so the card does not depend on the list it was made from.
    WaiterTableModel table_;
    std::function<void()> onTap_;
    QLabel* name_;
    QLabel* status_;
    // Starts null, unlike the two labels above, and totalLabel() returns null until one is
    // assigned, so callers check it first.
    QLabel* total_ = nullptr;
};

// The waiter's name and the logout, connection and sync buttons.
class WaiterHeader : public QFrame {
    Q_OBJECT
public:
    WaiterHeader(WaiterHomeCubit* home, WaiterConnectionCubit* connection,
                 QWidget* parent = nullptr);
    QLabel* nameLabel() const { return name_; }
    CustomIcon* logoutButton() const { return logout_; }
    CustomIcon* connectionButton() const { return wifi_; }
    CustomIcon* syncButton() const { return sync_; }
    QColor wifiColor() const { return wifiColor_; }
    void refresh();
    void retranslate();

private:
    // The two cubits are not owned here and must stay alive for as long as the header uses them.
    WaiterHomeCubit* home_;
    WaiterConnectionCubit* connection_;
    QLabel* name_;
    CustomIcon* logout_;
    CustomIcon* wifi_;
    CustomIcon* sync_;
    // Kept beside the icon so that wifiColor() can answer without asking the icon.
    QColor wifiColor_;
};

// The content of the connection sheet: finds main devices and connects.
class WaiterConnectionSheet : public QWidget {
    Q_OBJECT
public:
    explicit WaiterConnectionSheet(std::shared_ptr<WaiterConnectionCubit> cubit,
                                   QWidget* parent = nullptr);
    QLabel* stateLabel() const { return state_; }
    QList<QWidget*> deviceRows() const { return rows_; }
    PrimaryButton* rescanButton() const { return rescan_; }
    PrimaryButton* reconnectButton() const { return reconnect_; }
    CircularProgress* progress() const { return progress_; }
    QLabel* emptyLabel() const { return empty_; }

private:
    void refresh();
    void connectTo(QString ip, QString name);
    void closeSheet();

    std::shared_ptr<WaiterConnectionCubit> cubit_;
    QLabel* title_;
    QLabel* state_;
    CircularProgress* progress_;
    QLabel* empty_;
    QWidget* list_;
    QVBoxLayout* listColumn_;
    QList<QWidget*> rows_;
    PrimaryButton* rescan_;
    PrimaryButton* reconnect_;
};

class WaiterHomeScreen : public QWidget {
    Q_OBJECT
public:
    explicit WaiterHomeScreen(QWidget* parent = nullptr);
    ~WaiterHomeScreen() override;

    // The references returned by these two accessors stay valid only while someone holds the
    // cubits; the screen itself stops holding them when it is destroyed.
    WaiterHomeCubit& homeCubit() const { return *home_; }
    WaiterConnectionCubit& connectionCubit() const { return *connection_; }
    WaiterHeader* header() const { return header_; }
    QLabel* banner() const { return banner_; }
    QList<WaiterTableCard*> tableCards() const { return cards_; }
    QLabel* emptyLabel() const { return empty_; }
    CircularProgress* progress() const { return progress_; }
    // The sheet shown last, while it is open.
    WaiterConnectionSheet* connectionSheet() const { return sheet_; }

    // Gives out a share of the ownership instead of a reference, for a holder that may outlive the
    // screen.
    std::shared_ptr<WaiterConnectionCubit> connectionCubitShared() const { return connection_; }
    // Takes no ownership, and a later call replaces the earlier sheet.
    void rememberSheet(WaiterConnectionSheet* sheet) { sheet_ = sheet; }

    void openTable(const WaiterTableModel& table);
    void logout();

protected:
    void changeEvent(QEvent* e) override;

private:
    void refresh();
    void fillCards();

    std::shared_ptr<WaiterHomeCubit> home_;
    std::shared_ptr<WaiterConnectionCubit> connection_;
    WaiterHeader* header_;
    QLabel* banner_;
    QLabel* title_;
    CircularProgress* progress_;
    QLabel* empty_;
    QWidget* grid_;
    QGridLayout* gridLayout_;
    QList<WaiterTableCard*> cards_;
    // An unset optional differs from one that holds an empty list, so "nothing recorded yet" can
    // be told from "recorded, with no tables".
    std::optional<QList<WaiterTableModel>> shown_;
    // Turns null by itself when the sheet is destroyed, so connectionSheet() never hands out a
    // dangling pointer.
    QPointer<WaiterConnectionSheet> sheet_;
};

// Opens the connection sheet over the screen that holds the widget; it uses
// that screen's connection controller.
void showWaiterConnectionSheet(QWidget* context);
