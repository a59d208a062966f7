/*
 * Declares the screen that reads one product and redraws itself around it, and the view that lays
 * out the product's sections. The screen handles loading, editing and layout changes; the view
 * just draws the model it is given.
 */
#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QWidget>
#include <optional>

#include "app/models/product_model.h"
#include "app/presentation/products/controller/products_cubit.h"

class ProductRepository;

// One product's stored details, readable offline; Edit needs the internet.
class ProductDetailsScreen : public QWidget {
    Q_OBJECT
public:
    explicit ProductDetailsScreen(qint64 productId,
                                  ReachabilityProbe probe = defaultReachabilityProbe(),
                                  std::shared_ptr<ProductRepository> repository = nullptr,
                                  QWidget* parent = nullptr);
    bool isLoading() const { return loading_; }
    const std::optional<ProductModel>& product() const { return product_; }
    QCoro::Task<> load();
    QCoro::Task<> edit();

protected:
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    void rebuild();
    qint64 productId_;
    ReachabilityProbe probe_;
    std::shared_ptr<ProductRepository> repository_;
    bool loading_ = true;
    // Empty until the first load ends and also when no product was found; loading_ tells the two
    // apart.
    std::optional<ProductModel> product_;
    QPointer<QWidget> body_;
    // The layout body_ was built for, compared at each resize.
    bool mobile_ = false;
};

// The details of a product: sections of label-and-value boxes, then one card
// per variable.
class ProductDetailsView : public QWidget {
    Q_OBJECT
public:
    explicit ProductDetailsView(const ProductModel& product, QWidget* parent = nullptr);
};
