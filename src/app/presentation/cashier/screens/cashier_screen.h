#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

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
class QKeyEvent;
class QLabel;

// The key of a Qt key-down event as the cashier reads it; `text` is what
// the key types.
CashierKey cashierKeyOf(int qtKey, Qt::KeyboardModifiers modifiers, const QString& text = {});

// The one reader of a keyboard-wedge scanner: it watches every key of the
// application and hands the cashier the keys of its codes, wherever the
// focus is in the cashier's window, from the tap that opens the cashier
// until the cashier screen goes.
//
// The rule: a key aimed at a field a person types into (an editable text
// field that is not the cashier's own search or barcode field) is held for
// up to kBurstGapMs; when at least kMinCodeDigits digits follow each other
// with no more than kBurstGapMs between two keys and Return (keypad Enter,
// Tab) ends them, they were a scan and go to the cashier; otherwise the
// held keys go on to the field as they came. Any other key in the window
// (on a button, the lines, a tile, the background, the cashier's own
// fields, no focus at all, and, until the cashier shows, a field of the
// screen it replaces) is the scanner's: digits of both digit sets go to
// the code, and Return ends a code that has digits.
class ScanReader : public QObject {
    Q_OBJECT
public:
    static constexpr int kBurstGapMs = 50;
    static constexpr int kMinCodeDigits = 3;
    // An arming that no cashier screen follows ends after this long.
    static constexpr int kArmTimeoutMs = 20000;
    // The property that marks the cashier's own fields (and the screen):
    // the reader's digits show there, so keys aimed at them are never held,
    // and their Backspace and Return always belong to the code.
    static const char* const kOwnFieldProperty;

    using Sink = std::function<bool(CashierKey)>;

    static ScanReader& instance();

    // From the tap that opens the cashier: keys read in that window wait
    // for the screen that binds.
    void arm(QWidget* window);
    // The tap opened no cashier after all (the session did not start or
    // continue): the keys are that window's own again.
    void disarm(QWidget* window);
    // The cashier screen, current while it is visible (or not yet shown):
    // its keys go to `sink`, the keys read while armed first.
    void bind(QWidget* screen, Sink sink);
    void unbind(QWidget* screen);
    bool isActive() const { return !window_.isNull(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct HeldKey {
        QPointer<QWidget> target;
        int key;
        Qt::KeyboardModifiers modifiers;
        QString text;
        quint32 nativeScanCode;
        quint32 nativeVirtualKey;
        quint32 nativeModifiers;
    };

    ScanReader();
    void install();
    void uninstall();
    bool inScope(QWidget* target) const;
    bool isPersonField(QWidget* target) const;
    // A widget of the screen the opening cashier replaces (the sessions'
    // search, the opening balance), until the cashier shows.
    bool isOfScreenLeft(QWidget* target) const;
    // A key of the scanner: to the screen, or queued until it binds.
    void take(CashierKey key);
    // The held keys were a scan after all.
    void takeHeld();
    // The held keys were a person's: they go on to their fields.
    void releaseHeld();
    qint64 timeOf(const QKeyEvent* event) const;

    QPointer<QWidget> window_;
    QPointer<QWidget> screen_;
    bool screenShown_ = false;
    Sink sink_;
    QList<CashierKey> queued_;
    std::vector<HeldKey> held_;
    // Digits since the code began, and digits in the current quick run.
    int codeDigits_ = 0;
    int runDigits_ = 0;
    qint64 lastKeyAt_ = -1;
    bool replaying_ = false;
    bool installed_ = false;
    QElapsedTimer clock_;
    QTimer holdTimer_;
    QTimer armTimer_;
};

// The selling screen: open carts as tabs, categories and products, the cart
// panel; the scanner's keys come through the one ScanReader while it shows.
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
