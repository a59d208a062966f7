#pragma once

#include <QWidget>
#include <memory>

#include "app/presentation/cashier/controller/cashier_cubit.h"
#include "app/navigation/routes.h"

class CashierDesktopTopBarView;
class CashierDesktopCartView;
class CashierMobileTopBarView;
class CashierProductsModel;
class CategoryItems;
class CustomScaffold;
class CustomTextFormField;
class ProductsGridView;
class QLabel;

// The key of a Qt key-down event as the cashier reads it; `text` is what
// the key types.
CashierKey cashierKeyOf(int qtKey, Qt::KeyboardModifiers modifiers, const QString& text = {});

// The selling screen: open carts as tabs, categories and products, the cart
// panel, and the keys of a barcode scanner caught wherever the focus is.
class CashierScreen : public QWidget {
    Q_OBJECT
public:
    CashierScreen(std::shared_ptr<CashierCubit> cubit, RouteCallback openInvoiceScreen,
                  QWidget* parent = nullptr);
    ~CashierScreen() override;

    // Takes the keyboard focus unless the screen or a control inside has it.
    void requestFocus();

    const std::shared_ptr<CashierCubit>& cubit() const { return cubit_; }
    CustomScaffold* scaffold() const { return scaffold_; }
    CashierDesktopTopBarView* desktopTopBar() const { return topBar_; }
    CashierDesktopCartView* desktopCart() const { return cart_; }
    CategoryItems* desktopCategories() const { return categories_; }
    ProductsGridView* desktopGrid() const { return grid_; }
    QWidget* superMarketView() const { return superMarket_; }
    CashierMobileTopBarView* mobileTopBar() const { return mobileTopBar_; }
    ProductsGridView* mobileGrid() const { return mobileGrid_; }
    CustomTextFormField* mobileSearch() const { return mobileSearch_; }
    QWidget* floatingCartButton() const { return floating_; }
    QWidget* mobileHeader() const { return mobileHeader_; }
    QLabel* floatingBadge() const { return badge_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;

private:
    QWidget* buildDesktopBody(const RouteCallback& openInvoiceScreen, bool superMarketOn);
    QWidget* buildMobileBody(const RouteCallback& openInvoiceScreen);
    QWidget* buildFloatingButton();
    void refresh();
    // Lists the products of the search text and category the phone form
    // shows, unless they are listed already.
    void listProductsAsShown();

    std::shared_ptr<CashierCubit> cubit_;
    CashierProductsModel* model_;
    CustomScaffold* scaffold_;
    CashierDesktopTopBarView* topBar_ = nullptr;
    CashierDesktopCartView* cart_ = nullptr;
    CategoryItems* categories_ = nullptr;
    ProductsGridView* grid_ = nullptr;
    QWidget* superMarket_ = nullptr;
    CashierMobileTopBarView* mobileTopBar_ = nullptr;
    ProductsGridView* mobileGrid_ = nullptr;
    CustomTextFormField* mobileSearch_ = nullptr;
    QWidget* floating_ = nullptr;
    QWidget* mobileHeader_ = nullptr;
    int lastMobileScroll_ = 0;
    QLabel* badge_ = nullptr;
};
