#include "app/presentation/products/controller/product_form_cubit.h"

#include <QPointer>

#include "app/core/i18n/locale_settings.h"
#include "app/core/utils/toasts.h"
#include "app/data/api/exceptions.h"
#include "app/repository/product_repository.h"
#include "helper/logging.h"

namespace {

// A text of the string table, given in either language, as the interface
// language has it; any other text as it is. The cloud answers in the
// language of the first request, so a refusal the table knows ("Product not
// found") would otherwise show in the other language after a switch.
QString inInterfaceLanguage(const QString& text) {
    const QString wanted = text.trimmed();
    if (wanted.isEmpty()) return text;
    static const Translations english = AppLocaleUtils::buildSync(AppLocale::en);
    static const Translations arabic = AppLocaleUtils::buildSync(AppLocale::ar);
    const auto plain = [](const Translations::Value& value) {
        const QString* found = std::get_if<QString>(&value);
        return found ? *found : QString();
    };
    for (const QStringView key : Translations::keys()) {
        if (plain(english[key]) != wanted && plain(arabic[key]) != wanted) continue;
        const QString current = plain(t[key]);
        return current.isEmpty() ? text : current;
    }
    return text;
}

QString failureText(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const ApiException& error) {
        return inInterfaceLanguage(error.text());
    } catch (const std::exception& error) {
        return QString::fromUtf8(error.what());
    } catch (...) {
        return QString();
    }
}

}  // namespace

ProductFormCubit::ProductFormCubit(std::shared_ptr<ProductRepository> repository)
    : repository_(std::move(repository)) {}

void ProductFormCubit::fail(const std::exception_ptr& failure) {
    emitState(ProductFormError{failureText(failure)});
}

QCoro::Task<> ProductFormCubit::initForCreate() {
    QPointer<ProductFormCubit> self(this);
    emitState(ProductFormLoading{});
    auto listsTask = repository_->fetchFormLists();
    auto defaultsTask = repository_->fetchDefaults(std::nullopt);
    std::exception_ptr failure;
    ProductFormLists lists;
    Json defaults;
    try {
        lists = co_await std::move(listsTask);
    } catch (...) {
        failure = std::current_exception();
    }
    try {
        defaults = co_await std::move(defaultsTask);
    } catch (...) {
        if (!failure) failure = std::current_exception();
    }
    if (!self || isClosed()) co_return;
    if (failure) {
        fail(failure);
        co_return;
    }
    lists_ = std::move(lists);
    productId_.reset();
    cloudStock_.clear();
    applyTaxFeatureFlags(defaults);
    form_ = applyCreateVariantDefaults(
        enforceTaxFeatureFlags(applyDefaultsToForm(ProductFormData(), defaults, false)),
        lists_.branches);
    emitState(ProductFormReady{});
}

QCoro::Task<> ProductFormCubit::initForEdit(qint64 productId) {
    QPointer<ProductFormCubit> self(this);
    emitState(ProductFormLoading{});
    auto listsTask = repository_->fetchFormLists();
    auto defaultsTask = repository_->fetchDefaults(productId);
    auto productTask = repository_->fetchProductForEdit(productId);
    std::exception_ptr failure;
    ProductFormLists lists;
    Json defaults;
    Json product;
    try {
        lists = co_await std::move(listsTask);
    } catch (...) {
        failure = std::current_exception();
    }
    try {
        defaults = co_await std::move(defaultsTask);
    } catch (...) {
        if (!failure) failure = std::current_exception();
    }
    try {
        product = co_await std::move(productTask);
    } catch (...) {
        if (!failure) failure = std::current_exception();
    }
    if (!self || isClosed()) co_return;
    if (failure) {
        fail(failure);
        co_return;
    }
    lists_ = std::move(lists);
    productId_ = productId;
    applyTaxFeatureFlags(defaults);
    const QList<TenantPriceTypeItem> priceTypes = priceTypesFromDefaults(defaults);
    form_ = enforceTaxFeatureFlags(
        applyDefaultsToForm(productFormFromApi(product, priceTypes), defaults, true));
    cloudStock_ = cloudStockQuantities(form_);
    emitState(ProductFormReady{});
}

void ProductFormCubit::updateForm(ProductFormData data) {
    form_ = std::move(data);
    // An edit during a save redraws the form but must not reopen the save.
    if (is<ProductFormSubmitting>()) {
        emitState(ProductFormSubmitting{});
    } else {
        emitState(ProductFormReady{});
    }
}

QCoro::Task<> ProductFormCubit::generateSku() {
    co_await generateCode(true);
}

QCoro::Task<> ProductFormCubit::generateBarcode() {
    co_await generateCode(false);
}

QCoro::Task<> ProductFormCubit::generateCode(bool sku) {
    QPointer<ProductFormCubit> self(this);
    auto task =
        sku ? repository_->generateSku(productId_) : repository_->generateBarcode(productId_);
    std::optional<QString> code;
    try {
        code = co_await std::move(task);
    } catch (const InternalServerError&) {
        // The cloud failed to make a code: the same as a refused one. Other
        // failures (no internet, signed out) reach the caller.
    }
    if (!self || isClosed()) co_return;
    if (!code) {
        setErrorMassage(sku ? t.productsPageGenerateSkuError : t.productsPageGenerateBarcodeError);
        co_return;
    }
    // Applied to the form as it is now, so edits made while waiting stay.
    ProductFormData next = form_;
    (sku ? next.sku : next.barcode) = *code;
    form_ = std::move(next);
    if (is<ProductFormSubmitting>()) {
        emitState(ProductFormSubmitting{});
    } else {
        emitState(ProductFormReady{});
    }
}

QCoro::Task<bool> ProductFormCubit::submit() {
    // A save under way or done is never sent again.
    if (is<ProductFormSubmitting>() || is<ProductFormSuccess>()) co_return false;
    QPointer<ProductFormCubit> self(this);
    const ProductFormData data = form_;
    const QStringList errors = validateProductForm(data, cloudStock_);
    if (!errors.isEmpty()) {
        setErrorMassage(errors.front());
        co_return false;
    }
    emitState(ProductFormSubmitting{});
    // Kept here: the download runs even when the form has gone meanwhile.
    const std::shared_ptr<ProductRepository> repository = repository_;
    const std::optional<qint64> productId = productId_;
    std::optional<QString> failure;
    try {
        if (productId) {
            auto task = repository->updateProduct(*productId, data);
            co_await std::move(task);
        } else {
            auto task = repository->createProduct(data);
            co_await std::move(task);
        }
    } catch (const ApiException& error) {
        failure = inInterfaceLanguage(error.text());
    } catch (const std::exception&) {
        failure = t.productsPageSaveError;
    }
    if (failure) {
        if (!self || isClosed()) co_return false;
        setErrorMassage(*failure);
        emitState(ProductFormReady{});
        co_return false;
    }

    // The cloud kept the product: whatever the download does now, the save
    // is done and must not be offered again.
    bool downloaded = true;
    try {
        auto task = repository->syncProductsAfterSave();
        co_await std::move(task);
    } catch (const std::exception& error) {
        downloaded = false;
        qCWarning(logFor(QStringLiteral("ProductFormCubit.submit"))).noquote()
            << "Products were not downloaded after the save:" << QString::fromUtf8(error.what());
    }
    if (!self || isClosed()) co_return true;
    setSuccessMassage(t.productsPageSaveSuccess);
    if (!downloaded) setWarningMassage(t.failedToUpdate);
    emitState(ProductFormSuccess{});
    co_return true;
}

void ProductFormCubit::applyTaxFeatureFlags(const Json& defaults) {
    taxFeatures_ = ProductTaxFeatures::fromDefaults(defaults);
}

ProductFormData ProductFormCubit::enforceTaxFeatureFlags(const ProductFormData& form) const {
    return ::enforceTaxFeatureFlags(form, taxFeatures_);
}
