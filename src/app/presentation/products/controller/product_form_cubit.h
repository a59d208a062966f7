#pragma once

#include <QCoroTask>
#include <QString>
#include <memory>
#include <optional>
#include <variant>

#include "app/core/utils/cubit.h"
#include "app/models/product_form_data.h"
#include "app/presentation/products/product_form_validation.h"
#include "app/repository/product_form_transform.h"

class ProductRepository;

struct ProductFormInitial {};
struct ProductFormLoading {};
struct ProductFormReady {};
struct ProductFormSubmitting {};
struct ProductFormSuccess {};
struct ProductFormError {
    QString message;
};
using ProductFormState = std::variant<ProductFormInitial, ProductFormLoading, ProductFormReady,
                                      ProductFormSubmitting, ProductFormSuccess, ProductFormError>;

// Creates or edits one product directly in the cloud. The form data is
// replaced by a changed copy at every edit; once the cloud accepted a save,
// the save is done and the catalogue is downloaded again.
class ProductFormCubit : public StateCubit<ProductFormState> {
    Q_OBJECT
public:
    explicit ProductFormCubit(std::shared_ptr<ProductRepository> repository);

    QCoro::Task<> initForCreate();
    QCoro::Task<> initForEdit(qint64 productId);
    void updateForm(ProductFormData data);
    // A failed request itself (no internet, 500) reaches the caller.
    QCoro::Task<> generateSku();
    QCoro::Task<> generateBarcode();
    // True when the cloud kept the product.
    QCoro::Task<bool> submit();

    const ProductFormData& formData() const { return form_; }
    const ProductFormLists& lists() const { return lists_; }
    const std::optional<qint64>& productId() const { return productId_; }
    bool productTaxEnabled() const { return taxFeatures_.productTax; }
    bool tobaccoTaxEnabled() const { return taxFeatures_.tobaccoTax; }

private:
    void applyTaxFeatureFlags(const Json& defaults);
    ProductFormData enforceTaxFeatureFlags(const ProductFormData& form) const;
    QCoro::Task<> generateCode(bool sku);
    void fail(const std::exception_ptr& failure);

    std::shared_ptr<ProductRepository> repository_;
    ProductFormData form_;
    ProductFormLists lists_;
    std::optional<qint64> productId_;
    // The stock of each row of the product as loaded: left as it was, it is
    // sent as it was, below 0 too.
    CloudStockQuantities cloudStock_;
    ProductTaxFeatures taxFeatures_;
};
