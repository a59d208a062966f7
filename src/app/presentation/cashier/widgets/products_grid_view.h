#pragma once

#include <QAbstractListModel>
#include <QCoroTask>
#include <QListView>
#include <QPointer>
#include <QStyledItemDelegate>
#include <memory>

#include "app/models/product_model.h"

class CashierCubit;

// The controller's products as rows: reset on a fresh search, rows added for
// a next page, every row redrawn when a cart or price type changes.
class CashierProductsModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit CashierProductsModel(std::shared_ptr<CashierCubit> cubit, QObject* parent = nullptr);
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    const ProductModel& product(int row) const { return rows_[row]; }
    CashierCubit& cubit() const { return *cubit_; }

private:
    std::shared_ptr<CashierCubit> cubit_;
    // A copy: the controller empties its list at the start of a search
    // without telling anyone, and the view must never read past the rows.
    QList<ProductModel> rows_;
};

// What a tile shows, shared by painting and tests.
struct ProductTileFigures {
    double price = 0;
    QString stock;
    bool inCart = false;
};
ProductTileFigures productTileFigures(const CashierCubit& cubit, const ProductModel& product);

// Adds a product as its tile's button does: a warning without variables,
// the variable choice for a multivariate one, else its first variable once.
void addProductFromTile(QWidget* context, std::shared_ptr<CashierCubit> cubit,
                        const ProductModel& product);
// The same, ending once the line is in the cart or the variable choice was
// left, for a caller that adds products one after another.
QCoro::Task<> addProductInTurn(QPointer<QWidget> context, std::shared_ptr<CashierCubit> cubit,
                               ProductModel product);

// Paints one `ProductItem` tile.
class ProductItemDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    ProductItemDelegate(bool mobile, QObject* parent = nullptr);
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setTileWidth(int width) { tileWidth_ = width; }
    int tileWidth() const { return tileWidth_; }
    bool mobile() const { return mobile_; }
    // Where the add button and the info button sit inside a tile.
    QRect addButtonRect(const QRect& tile) const;
    QRect infoRect(const QRect& tile) const;

private:
    bool mobile_;
    int tileWidth_;
};

// The wrapping flow of product tiles with its endless scroll.
class ProductsGridView : public QListView {
    Q_OBJECT
public:
    ProductsGridView(CashierProductsModel* model, std::shared_ptr<CashierCubit> cubit, bool mobile,
                     QWidget* parent = nullptr);
    QRect addButtonRect(int row) const;
    QRect infoRect(int row) const;
    ProductItemDelegate* tileDelegate() const { return delegate_; }
    // Room below the tiles, so the floating cart button hides none.
    void setBottomSpace(int px) { setViewportMargins(0, 0, 0, px); }

protected:
    void mouseReleaseEvent(QMouseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void onScrolled(int value);
    std::shared_ptr<CashierCubit> cubit_;
    CashierProductsModel* model_;
    ProductItemDelegate* delegate_;
};

// The product picture every tile and dialog shows: the catalogue's own
// images are not shown at the till.
QPixmap productPlaceholderPixmap(QSize size);
