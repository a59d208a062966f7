#include "app/presentation/products/product_form_validation.h"

#include <optional>

#include "app/core/i18n/locale_settings.h"
#include "app/core/utils/keypad_input.h"

namespace {

bool rowIsComplete(const ProductFormQuantity& row, const QList<TenantPriceTypeItem>& types) {
    if (row.stockQuantity.isEmpty()) return false;
    for (const TenantPriceTypeItem& type : types) {
        if (!row.prices.contains(QString::number(type.id))) return false;
    }
    return true;
}

// A stock quantity that reads as no number is sent as 0.
std::optional<double> stockOf(const QString& text) {
    bool ok = false;
    const double stock = text.trimmed().toDouble(&ok);
    if (!ok) return std::nullopt;
    return stock;
}

// A price or a stock quantity below 0: a product the shop would buy or sell
// at a negative amount. A stock below 0 the cloud gave is no such entry: a
// product sold past its stock shows it on purpose, and a save that leaves it
// as it was sends it back as it was. The row's stock is sent for each of its
// variant's branches, so it passes only where every one of them had it from
// the cloud: a branch added to the row would start below 0.
bool rowHasNumberBelowZero(const ProductFormVariant& variant, const ProductFormQuantity& row,
                           const CloudStockQuantities& fromCloud) {
    const std::optional<double> stock = stockOf(row.stockQuantity);
    if (stock && *stock < 0) {
        bool unchanged = !variant.branches.isEmpty();
        for (const LabelValue& branch : variant.branches) {
            const auto given = fromCloud.constFind({row.id, branch.value});
            unchanged = unchanged && given != fromCloud.cend() && stockOf(*given) == stock;
        }
        if (!unchanged) return true;
    }
    if (row.purchasePrice < Num(0) || row.minSalePrice < Num(0)) return true;
    for (const Num& price : row.prices)
        if (price < Num(0)) return true;
    return false;
}

// Every number the form takes keeps the keypad's digit rule, however it
// reached the form.
bool numbersFitDigits(const ProductFormData& form) {
    if (!fitsNumberDigits(form.tax) || !fitsNumberDigits(form.tobaccoTax)) return false;
    for (const ProductFormVariant& variant : form.variants) {
        for (const ProductFormQuantity& row : variant.quantities) {
            if (!fitsNumberDigits(row.stockQuantity) || !fitsNumberDigits(row.purchasePrice) ||
                !fitsNumberDigits(row.minSalePrice))
                return false;
            for (const Num& price : row.prices)
                if (!fitsNumberDigits(price)) return false;
        }
    }
    return true;
}

}  // namespace

CloudStockQuantities cloudStockQuantities(const ProductFormData& form) {
    CloudStockQuantities out;
    for (const ProductFormVariant& variant : form.variants)
        for (const LabelValue& branch : variant.branches)
            for (const ProductFormQuantity& row : variant.quantities)
                out.insert({row.id, branch.value}, row.stockQuantity);
    return out;
}

QStringList validateProductForm(const ProductFormData& form,
                                const CloudStockQuantities& fromCloud) {
    QStringList errors;
    if (form.nameAr.isEmpty()) errors << t.productsPageValidationProductNameAr;
    if (form.nameEn.isEmpty()) errors << t.productsPageValidationProductNameEn;
    if (form.sku.isEmpty()) errors << t.productsPageValidationSku;
    if (form.barcode.isEmpty()) errors << t.productsPageValidationBarcode;
    if (!form.category) errors << t.productsPageValidationCategory;
    if (!form.unit) errors << t.productsPageValidationUnit;
    if (form.isSoldAsBundle && form.bundleUnitsCount < 1) {
        errors << t.productsPageValidationBundleUnitsCountError;
    }
    if (form.isSoldAsBundle && form.bundleBarcode.isEmpty()) {
        errors << t.productsPageValidationBundleBarcodeError;
    }
    const QString incomplete = t.productsPageValidationVariantsError;
    for (qsizetype v = 0; v < form.variants.size(); ++v) {
        const ProductFormVariant& variant = form.variants[v];
        const QString variantText = t.productsPageValidationVariant + u' ' + QString::number(v + 1);
        if (variant.branches.isEmpty())
            errors << incomplete + QStringLiteral(" (") + variantText + u')';
        for (qsizetype r = 0; r < variant.quantities.size(); ++r) {
            const ProductFormQuantity& row = variant.quantities[r];
            const QString where = QStringLiteral(" (") + variantText + QStringLiteral(", ") +
                                  t.productsPageValidationQuantity + u' ' + QString::number(r + 1) +
                                  u')';
            if (!rowIsComplete(row, form.tenantPriceTypes)) errors << incomplete + where;
            if (rowHasNumberBelowZero(variant, row, fromCloud))
                errors << t.productsPageValidationBelowZero + where;
        }
    }
    if (form.isTaxable && form.tax <= Num(0)) errors << t.productsPageValidationTaxRate;
    if (form.isTobaccoTaxable && form.tobaccoTax <= Num(0)) {
        errors << t.productsPageValidationTobaccoTaxRate;
    }
    if (!numbersFitDigits(form)) errors << t.numberTooLong(KeypadInput::kMaxDigits);
    return errors;
}
