#pragma once

#include <QCoroTask>
#include <QFrame>
#include <QPointer>
#include <functional>
#include <memory>

#include "app/models/product_model.h"

class CashierCubit;
class PrimaryButton;
class QLabel;

// Adds a chosen variable with a quantity to the caller's order.
using AddVariableCallback = std::function<void(const ProductVariableModel&, qint64)>;

// A short view of a product with the button that puts it into the order;
// the mobile form (`ProductDetailsBottomSheet`) leaves out the id and tax lines.
class ProductDetailsDialog : public QFrame {
    Q_OBJECT
public:
    ProductDetailsDialog(ProductModel product, bool sheet, QWidget* parent = nullptr);

    // Completes once the view and any variable choice it led to are closed.
    static QCoro::Task<> show(const QWidget* context, ProductModel product, AddVariableCallback onAdd,
                              QString priceTypeKey, bool sheet = false);

    PrimaryButton* addButton() const { return button_; }
    QList<QLabel*> factLines() const { return facts_; }

signals:
    void addPressed();

private:
    ProductModel product_;
    PrimaryButton* button_;
    QList<QLabel*> facts_;
};

struct ProductDetailsBottomSheet {
    static QCoro::Task<> show(const QWidget* context, ProductModel product, AddVariableCallback onAdd,
                              QString priceTypeKey) {
        return ProductDetailsDialog::show(context, std::move(product), std::move(onAdd),
                                          std::move(priceTypeKey), true);
    }
};

// The tile's info button: the dialog on the desktop layout, the sheet on the
// mobile one, adding to the cashier's selected cart.
QCoro::Task<> openProductDetails(QPointer<QWidget> context, std::shared_ptr<CashierCubit> cubit,
                                 ProductModel product);
