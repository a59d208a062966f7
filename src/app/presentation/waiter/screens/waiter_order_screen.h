/*
 * Declares the order screen of one table, with its cart pane and the product tiles of its
 * catalogue. The screen owns the cubit that holds the order; the cart only reads it and passes
 * edits back, and a tile knows nothing but its texts and a callback. The screen's refresh()
 * follows the cubit and calls the cart's refresh(), which does not listen on its own. Most
 * accessors return widgets owned by the Qt parent tree, so their pointers end with the screen or,
 * for chips, tiles and cart lines, with the next rebuild.
 */
#pragma once

#include <QFrame>
#include <QList>
#include <QWidget>
#include <memory>

#include "app/models/tables_model.h"

class CategoryItem;
class CircularProgress;
class CustomAppBar;
class CustomTextFormField;
class PrimaryButton;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QVBoxLayout;
class WaiterOrderCubit;

// The lines of the table's order with their total.
class WaiterOrderCart : public QFrame {
    Q_OBJECT
public:
    // The cubit is not owned and must outlive any use of the cart.
    explicit WaiterOrderCart(WaiterOrderCubit* cubit, QWidget* parent = nullptr);
    void refresh();
    QLabel* headerLabel() const { return header_; }
    QLabel* emptyLabel() const { return empty_; }
    QLabel* totalLabel() const { return total_; }
    // One entry per line: its name, its quantity text and, while the cart
    // can change, its minus, plus and delete buttons.
    struct Line {
        QLabel* name = nullptr;
        QLabel* quantity = nullptr;
        QLabel* total = nullptr;
        QWidget* minus = nullptr;
        QWidget* plus = nullptr;
        QWidget* remove = nullptr;
    };
    // The list is a copy, but the widgets in it are the live ones and are replaced by the next
    // refresh().
    QList<Line> lines() const { return lines_; }

private:
    WaiterOrderCubit* cubit_;
    QLabel* header_;
    QLabel* empty_;
    QWidget* list_;
    QVBoxLayout* listColumn_;
    QLabel* totalTitle_;
    QLabel* total_;
    QList<Line> lines_;
    // The row frames, in the same order as lines_; deleting a row takes the labels and buttons of
    // its line with it.
    QList<QWidget*> rows_;
};

// A product of the catalogue pane.
class WaiterProductTile : public QFrame {
    Q_OBJECT
public:
    WaiterProductTile(const QString& name, const QString& price, bool several,
                      std::function<void()> onTap, QWidget* parent = nullptr);
    QLabel* nameLabel() const { return name_; }

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    // May be empty; it is tested before the call.
    std::function<void()> onTap_;
    QLabel* name_;
};

class WaiterOrderScreen : public QWidget {
    Q_OBJECT
public:
    WaiterOrderScreen(TablesModel table, qint64 branchId, qint64 waiterEmployeeId,
                      QWidget* parent = nullptr);
    ~WaiterOrderScreen() override;

    WaiterOrderCubit& cubit() const { return *cubit_; }
    QLabel* titleLabel() const;
    CustomTextFormField* searchField() const { return search_; }
    QList<CategoryItem*> categoryChips() const { return chips_; }
    QList<WaiterProductTile*> productTiles() const { return tiles_; }
    WaiterOrderCart* cart() const { return cart_; }
    PrimaryButton* sendButton() const { return send_; }
    // Shown while the table's order could not be read.
    QLabel* orderFailedBanner() const { return orderFailed_; }
    PrimaryButton* retryButton() const { return retry_; }

    void tapProduct(qint64 productId);

protected:
    void changeEvent(QEvent* e) override;

private:
    void refresh();
    void fillChips();
    void fillProducts();
    void send();

    // Shared with the coroutines that the screen starts, so the cubit can outlive it until they
    // finish.
    std::shared_ptr<WaiterOrderCubit> cubit_;
    // Kept so that the title can be built again when the language changes.
    TablesModel table_;
    // Needed for each reading of a tapped product.
    qint64 branchId_;
    CustomAppBar* appBar_;
    CircularProgress* loading_;
    QWidget* panes_;
    CustomTextFormField* search_;
    QWidget* chipsRow_;
    QHBoxLayout* chipsLayout_;
    QList<CategoryItem*> chips_;
    CircularProgress* productsLoading_;
    QWidget* grid_;
    QGridLayout* gridLayout_;
    QList<WaiterProductTile*> tiles_;
    WaiterOrderCart* cart_;
    PrimaryButton* send_;
    QLabel* orderFailed_;
    PrimaryButton* retry_;
    // The ids that the present tiles and chips were built from. Clearing these lists forces a
    // rebuild, as a language change does.
    QList<qint64> shownProducts_;
    QList<qint64> shownChips_;
    qint64 shownSelected_ = 0;
};
