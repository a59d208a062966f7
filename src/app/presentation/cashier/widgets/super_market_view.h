#pragma once

#include <QFrame>
#include <QStyledItemDelegate>
#include <memory>
#include <optional>

#include "app/core/widgets/drop_lists/multi_select_drop_list.h"
#include "app/core/widgets/table/lines_model.h"
#include "app/models/product_model.h"
#include "app/presentation/cashier/widgets/cart_views.h"

class CashierCubit;
class CustomTextFormField;
class PrimaryButton;
class QLabel;

// Draws the till table's cells: amounts with the currency logo, the
// quantity pill and the delete icon; text columns as the table draws them.
class TillLineDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit TillLineDelegate(QList<CartColumn> columns, QObject* parent = nullptr);
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    // Where a part of a line sits in its cell: plus, value and minus in the
    // quantity cell, remove in the remove cell.
    static QRect partRect(const QRect& cell, CartLinePart part, const QString& quantity, Qt::LayoutDirection direction);

private:
    QList<CartColumn> columns_;
};

// The selected cart's lines as the till's table: only the visible rows are
// painted, and a change to one line repaints that row alone.
class SuperMarketLinesView : public LinesTableView {
    Q_OBJECT
public:
    static const QList<CartColumn>& kColumns;
    SuperMarketLinesView(LinesModel* model, std::shared_ptr<CashierCubit> cubit, QWidget* parent = nullptr);
    int count() const;
    // Where a part of a line is drawn, in the viewport; invalid for no line.
    QRect partRect(int row, CartLinePart part) const;
    CartLineActions& actions() { return actions_; }

protected:
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;

private:
    std::optional<CartLinePart> partAt(const QPoint& pos, int* row) const;
    CartLineActions actions_;
};

// The till form of the desktop body: the selected cart's lines as a table,
// a barcode field that adds what a scan finds, and Continue with the total.
class SuperMarketDesktopView : public QFrame {
    Q_OBJECT
public:
    explicit SuperMarketDesktopView(std::shared_ptr<CashierCubit> cubit, QWidget* parent = nullptr);
    CustomTextFormField* barcodeField() const { return barcode_; }
    CustomMultiSelectDropList<ProductModel>* nameField() const { return name_; }
    PrimaryButton* continueButton() const { return continue_; }
    QLabel* totalLabel() const { return total_; }
    int rowCount() const;
    SuperMarketLinesView* linesView() const { return linesView_; }
    LinesModel* linesModel() const { return linesModel_; }
    void refresh();

    struct PendingScans;

private:
    // Enter after a code: the field is cleared at once, so a scan typed
    // before the answer is a scan too, and the code waits its turn.
    void startScan();
    std::shared_ptr<CashierCubit> cubit_;
    std::shared_ptr<PendingScans> pendingScans_;
    CustomTextFormField* barcode_;
    CustomMultiSelectDropList<ProductModel>* name_;
    LinesModel* linesModel_;
    SuperMarketLinesView* linesView_;
    // The cart the lines model last showed: another cart reloads the model
    // even when no notice said so.
    const CashierCartModel* shownCart_ = nullptr;
    PrimaryButton* continue_;
    QLabel* total_;
};
