/*
 * Draws the product form and hands each edit to ProductFormCubit. The screen listens to the
 * controller: onChanged fills the text controllers, then redraw makes a new body through
 * ProductFormDraw. A control's callback copies the form, changes the copy and calls updateForm,
 * and the controller's changed signal leads back to onChanged. Edits typed into a field set
 * typing_ during that call, so the field in use isn't thrown away; switches, lists and buttons do
 * redraw, since they can add or remove fields. A saved product ends in leave, which closes the
 * screen with true.
 */
#include "app/presentation/products/screens/product_form_screen.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "app/core/i18n/locale_settings.h"
#include "app/core/theme/app_colors.h"
#include "app/core/theme/text_styles.h"
#include "app/core/utils/provider.h"
#include "app/core/utils/text_controller.h"
#include "app/core/widgets/app_bar/custom_scaffold.h"
#include "app/core/widgets/buttons/primary_button.h"
#include "app/core/widgets/choice_elements.h"
#include "app/core/widgets/circular_progress.h"
#include "app/core/widgets/drop_lists/custom_multi_drop_list.h"
#include "app/core/widgets/headers.h"
#include "app/core/widgets/kit_style.h"
#include "app/core/widgets/text_fields/custom_text_form_field.h"
#include "app/presentation/main/controller/main_desktop_cubit.h"
#include "app/presentation/products/controller/product_form_cubit.h"
#include "app/presentation/products/widgets/product_form_widgets.h"
#include "app/navigation/ui/navigation.h"
#include "app/service_registry.h"
#include "app/presentation/main/ui/open_screen.h"
#include "helper/async.h"
#include "helper/layout_tests.h"
#include "helper/text_forms.h"

namespace {

QList<DropItem> dropItems(const QList<LabelValue>& choices) {
    QList<DropItem> items;
    for (const LabelValue& c : choices) items.append(DropItem{c.shown(), int(c.value)});
    return items;
}

QList<LabelValue> labelValues(const QList<DropItem>& items) {
    QList<LabelValue> out;
    for (const DropItem& i : items) out.append(LabelValue{i.label, i.value});
    return out;
}

// No choice stays empty instead of becoming 0, because 0 can be an item's value: parseDropList
// gives it to an id that reads as no number.
std::optional<int> selected(const std::optional<LabelValue>& choice) {
    if (!choice) return std::nullopt;
    return int(choice->value);
}

}  // namespace

// Builds the four sections from the controller's form data. Every control
// hands a changed copy of the form to the controller.
class ProductFormDraw {
public:
    // buildForm makes one of these for each redraw and drops it on return. The callbacks therefore
    // capture a copy (self = *this); a captured this would dangle by the time the user taps
    // something.
    ProductFormDraw(ProductFormScreen* screen, bool compact)
        : s_(screen), cubit_(screen->cubit_), compact_(compact) {}

    QList<QWidget*> sections() {
        QList<QWidget*> out{basicInfo()};
        // With both tax features off the section is left out, not shown empty. With one of them
        // on, tax() draws the controls of that one alone.
        if (cubit_->productTaxEnabled() || cubit_->tobaccoTaxEnabled()) out << tax();
        out << stock() << pricing();
        return out;
    }

private:
    const ProductFormData& form() const { return cubit_->formData(); }
    // The copy is taken when the edit happens, not when the control was drawn, so it includes what
    // was typed into other fields since the last redraw.
    void update(const std::function<void(ProductFormData&)>& change) {
        ProductFormData next = cubit_->formData();
        change(next);
        cubit_->updateForm(std::move(next));
    }
    // An edit typed into a field: the field already shows it.
    void typed(const std::function<void(ProductFormData&)>& change) {
        // onChanged skips its redraw while this is set. Without it the field would be replaced at
        // each key and lose focus and cursor. It is cleared as soon as updateForm returns, so it
        // covers just the signals sent during the call.
        s_->typing_ = true;
        update(change);
        s_->typing_ = false;
    }

    // For text that must survive a redraw or change from outside: it lives in a TextController of
    // the screen, not in the field. `lines` is both minimum and maximum, so 3 gives a field of
    // three lines that neither grows nor shrinks.
    CustomTextFormField* textField(const QString& label, TextController* controller,
                                   std::function<void(ProductFormData&, const QString&)> apply,
                                   int lines = 1) {
        CustomTextFormFieldParams p;
        p.label = label;
        p.controller = controller;
        p.maxLines = lines;
        p.minLines = lines;
        auto self = *this;
        // Mutable because typed() is not const, while the captured copy would be const in a plain
        // lambda.
        p.onChanged = [self, apply](const QString& text) mutable {
            self.typed([&](ProductFormData& f) { apply(f, text); });
        };
        auto* field = new CustomTextFormField(p);
        setWidgetKey(field, label);
        return field;
    }

    // A field holding a number: shows the stored number again once left, so
    // an emptied price reads 0. A code made of digits (a barcode) is no
    // amount: the keypad's digit rule is not its own.
    CustomTextFormField* numberField(const QString& label, const QString& shown,
                                     std::function<void(ProductFormData&, const QString&)> apply,
                                     std::function<QString()> stored, bool amount = true) {
        CustomTextFormFieldParams p;
        p.label = label;
        p.keyboardType = Qt::ImhFormattedNumbersOnly;
        p.number = amount;
        auto self = *this;
        p.onChanged = [self, apply](const QString& text) mutable {
            self.typed([&](ProductFormData& f) { apply(f, text); });
        };
        auto* field = new CustomTextFormField(p);
        setWidgetKey(field, label);
        // There is no TextController here: the text is set from the form at each redraw, so a
        // number has to be in the form to survive one.
        if (QLineEdit* line = field->lineEdit()) {
            line->setText(shown);
            // editingFinished comes on Enter and on loss of focus. `stored` reads the form at that
            // moment, so the field ends up showing what the form made of the text. Equal text
            // isn't set again, which leaves the cursor alone. With the line as context object, the
            // connection ends when the field is deleted.
            QObject::connect(line, &QLineEdit::editingFinished, line, [line, stored] {
                const QString text = stored();
                if (line->text() != text) line->setText(text);
            });
        }
        return field;
    }

    ProductFormSwitchTile* switchTile(const QString& label, bool value,
                                      std::function<void(ProductFormData&, bool)> apply) {
        auto self = *this;
        // Goes through update and not typed: a switch can bring or remove other fields, as the tax
        // switch does with the rate, so the page must be drawn again.
        auto* tile = new ProductFormSwitchTile(label, value, [self, apply](bool on) mutable {
            self.update([&](ProductFormData& f) { apply(f, on); });
        });
        setWidgetKey(tile, label);
        return tile;
    }

    QWidget* basicInfo() {
        QList<QWidget*> cells;
        cells << textField(t.productsPageDataProductNameAr, s_->nameAr_,
                           [](ProductFormData& f, const QString& v) { f.nameAr = v; });
        cells << textField(t.productsPageDataProductNameEn, s_->nameEn_,
                           [](ProductFormData& f, const QString& v) {
                               f.nameEn = ProductInput::printableAscii(v);
                           });
        // The form stores the filtered text and onChanged writes the stored text back to sku_ in
        // the Ready state, so a character the filter refuses leaves the field too. The barcode
        // works the same way.
        auto* sku = textField(
            t.productsPageDataSku, s_->sku_,
            [](ProductFormData& f, const QString& v) { f.sku = ProductInput::printableAscii(v); });
        // A key that stays the same in each language, unlike the label textField used for it.
        setWidgetKey(sku, QStringLiteral("productSku"));
        cells << sku;
        auto* barcode = textField(
            t.productsPageDataBarcode, s_->barcode_,
            [](ProductFormData& f, const QString& v) { f.barcode = ProductInput::barcode(v); });
        setWidgetKey(barcode, QStringLiteral("productBarcode"));
        cells << barcode;
        addGenerator(sku, QStringLiteral("assets/svg/rescan.svg"), true);
        addGenerator(barcode, QStringLiteral("assets/svg/scan-barcode.svg"), false);

        const ProductFormLists& lists = cubit_->lists();
        cells << dropList(t.productsPageDataCategory, lists.categories, form().category,
                          [](ProductFormData& f, std::optional<LabelValue> v) { f.category = v; });
        cells << dropList(t.productsPageDataUnit, lists.unitMeasures, form().unit,
                          [](ProductFormData& f, std::optional<LabelValue> v) { f.unit = v; });
        cells << dropList(t.productsPageDataBrand, lists.brands, form().brand,
                          [](ProductFormData& f, std::optional<LabelValue> v) { f.brand = v; });
        cells << textField(
            t.productsPageDataDescription, s_->description_,
            [](ProductFormData& f, const QString& v) { f.description = v; }, 3);
        cells << switchTile(t.productsPageDataIsProductWeighted, form().isWeighted,
                            [](ProductFormData& f, bool on) { f.isWeighted = on; });
        cells << switchTile(t.productsPageDataIsMultiVariant, form().isMultivariate,
                            [](ProductFormData& f, bool on) { f.isMultivariate = on; });
        auto* card = new ProductFormSectionCard(t.productsPageViewBasicInfo,
                                                new ProductFormGrid(cells, 2, compact_));
        setWidgetKey(card, QStringLiteral("ProductBasicInfoSection"));
        return card;
    }

    // Puts a button inside the field that asks the controller for a new code. The code isn't set
    // here: it becomes part of the form, and onChanged copies it into sku_ or barcode_.
    void addGenerator(CustomTextFormField* field, const QString& icon, bool sku) {
        field->setSuffixIcon(icon);
        // Without an action for the icon there is nothing to connect.
        if (!field->suffixAction()) return;
        // Held weakly, so this connection doesn't keep the controller alive, and a tap after its
        // end does nothing.
        std::weak_ptr<ProductFormCubit> weak = cubit_;
        QObject::connect(field->suffixAction(), &QAction::triggered, field, [weak, sku] {
            auto cubit = weak.lock();
            if (!cubit) return;
            detach(sku ? cubit->generateSku() : cubit->generateBarcode(),
                   QStringLiteral("ProductFormScreen.generate"));
        });
    }

    // A list works with labels and int values, while the form wants the whole record. The callback
    // keeps the choices as they were drawn and finds the record again by its value.
    QWidget* dropList(const QString& label, const QList<LabelValue>& choices,
                      const std::optional<LabelValue>& current,
                      std::function<void(ProductFormData&, std::optional<LabelValue>)> apply) {
        CustomDropListParams p;
        p.label = label;
        p.items = dropItems(choices);
        p.selectedValue = selected(current);
        auto self = *this;
        // The form keeps the record picked, with its names in both languages.
        p.onChanged = [self, apply, choices](std::optional<DropItem> item) mutable {
            // An empty selection is ignored: a choice once made can be changed here, but not taken
            // back.
            if (!item) return;
            // If no record has the value, the form still gets the label and value of the item
            // picked.
            const auto picked = std::find_if(choices.cbegin(), choices.cend(),
                                             [&](const LabelValue& c) { return c.value == item->value; });
            const LabelValue choice = picked != choices.cend() ? *picked : LabelValue{item->label, item->value};
            self.update([&](ProductFormData& f) { apply(f, choice); });
        };
        auto* list = new CustomDropList(p);
        setWidgetKey(list, label);
        return list;
    }

    // Builds its cells from the features and switches as they stand now. Turning a switch on
    // redraws the page, and this method then adds the fields that belong to it.
    QWidget* tax() {
        const ProductFormData& f = form();
        const bool product = cubit_->productTaxEnabled();
        const bool tobacco = cubit_->tobaccoTaxEnabled();
        QList<QWidget*> cells;
        if (product) {
            cells << switchTile(t.productsPageDataProductUnderTax, f.isTaxable,
                                [](ProductFormData& d, bool on) {
                                    d.isTaxable = on;
                                    // Switching the tax off clears what depends on it, so no
                                    // hidden rate stays in the form. With a rate of 15, off and on
                                    // again starts at 0, which validateProductForm reports until a
                                    // rate is entered.
                                    if (!on) {
                                        d.taxInclusive = false;
                                        d.tax = Num(0);
                                    }
                                });
        }
        if (product && f.isTaxable) {
            cells << switchTile(t.productsPageDataPriceIncludesTax, f.taxInclusive,
                                [](ProductFormData& d, bool on) { d.taxInclusive = on; });
        }
        if (tobacco) {
            cells << switchTile(t.productsPageDataProductIncludesTobaccoTax, f.isTobaccoTaxable,
                                [](ProductFormData& d, bool on) { d.isTobaccoTaxable = on; });
        }
        std::weak_ptr<ProductFormCubit> weak = cubit_;
        // The rate fields come after the switches in the grid, and each needs both its feature and
        // its switch.
        if (product && f.isTaxable) {
            cells << numberField(
                t.productsPageDataTaxRate, figureText(f.tax, Figure::plain),
                [](ProductFormData& d, const QString& v) { d.tax = ProductInput::number(v); },
                [weak] {
                    // Reads the rate at the time the field is left; the value drawn would be out
                    // of date after typing.
                    auto c = weak.lock();
                    return c ? figureText(c->formData().tax, Figure::plain) : QString();
                });
        }
        if (tobacco && f.isTobaccoTaxable) {
            cells << numberField(
                t.productsPageDataTobaccoTaxRate, figureText(f.tobaccoTax, Figure::plain),
                [](ProductFormData& d, const QString& v) {
                    d.tobaccoTax = ProductInput::number(v);
                },
                [weak] {
                    auto c = weak.lock();
                    return c ? figureText(c->formData().tobaccoTax, Figure::plain) : QString();
                });
        }
        auto* card = new ProductFormSectionCard(t.taxInfo, new ProductFormGrid(cells, 3, compact_));
        setWidgetKey(card, QStringLiteral("ProductTaxSection"));
        return card;
    }

    QWidget* stock() {
        const ProductFormData& f = form();
        QList<QWidget*> cells;
        cells << switchTile(t.productsPageDataIsProductInStock, f.isStocked,
                            [](ProductFormData& d, bool on) {
                                // A product that isn't stocked has no quantity to run out of, so
                                // it may be sold without stock. Switching off gives isStocked
                                // false, isSoldWhenOutOfStock true and isPurchasedAsBundle false;
                                // switching on sets isSoldWhenOutOfStock back to false, and the
                                // user can then change it.
                                d.isStocked = on;
                                d.isSoldWhenOutOfStock = !on;
                                if (!on) d.isPurchasedAsBundle = false;
                            });
        // Offered for a stocked product alone; otherwise the value set by the stock switch stands.
        if (f.isStocked) {
            cells << switchTile(t.productsPageDataIsProductSoldWhenOutOfStock,
                                f.isSoldWhenOutOfStock,
                                [](ProductFormData& d, bool on) { d.isSoldWhenOutOfStock = on; });
        }
        cells << switchTile(t.productsPageDataIsProductAvailableForSale, f.isAvailableForSale,
                            [](ProductFormData& d, bool on) { d.isAvailableForSale = on; });
        cells << switchTile(t.productsPageDataIsProductAvailableForPurchase,
                            f.isAvailableForPurchase,
                            [](ProductFormData& d, bool on) { d.isAvailableForPurchase = on; });
        if (f.isStocked) {
            cells << switchTile(t.productsPageDataIsProductPurchasedAsBundle, f.isPurchasedAsBundle,
                                [](ProductFormData& d, bool on) { d.isPurchasedAsBundle = on; });
        }
        cells << switchTile(t.productsPageDataIsProductSoldAsBundle, f.isSoldAsBundle,
                            [](ProductFormData& d, bool on) { d.isSoldAsBundle = on; });
        // Buying and selling as a bundle share one unit count and one barcode, so the fields stay
        // while either switch is on. validateProductForm asks for them just when the product is
        // sold as a bundle.
        if (f.isPurchasedAsBundle || f.isSoldAsBundle) {
            std::weak_ptr<ProductFormCubit> weak = cubit_;
            cells << numberField(
                t.productsPageDataNumberOfBundleUnits, QString::number(f.bundleUnitsCount),
                [](ProductFormData& d, const QString& v) {
                    d.bundleUnitsCount = ProductInput::bundleUnitsCount(v);
                },
                [weak] {
                    auto c = weak.lock();
                    return c ? QString::number(c->formData().bundleUnitsCount) : QString();
                });
            auto* bundleBarcode = numberField(
                t.productsPageDataBundleBarcode, f.bundleBarcode,
                [](ProductFormData& d, const QString& v) {
                    // Kept as text and not as a number, since leading zeros count in a barcode.
                    d.bundleBarcode = ProductInput::digits(v);
                },
                [weak] {
                    auto c = weak.lock();
                    return c ? c->formData().bundleBarcode : QString();
                },
                false);
            cells << bundleBarcode;
        }
        auto* card =
            new ProductFormSectionCard(t.buyAndSell, new ProductFormGrid(cells, 2, compact_));
        setWidgetKey(card, QStringLiteral("ProductStockSection"));
        return card;
    }

    // Gives the row a price of 0 for each price type, under the type's id as text: types 3 and 7
    // give the keys "3" and "7". rowIsComplete looks for exactly these keys and reports a row that
    // lacks one.
    static ProductFormQuantity newRow(const QList<TenantPriceTypeItem>& types) {
        ProductFormQuantity row;
        for (const TenantPriceTypeItem& type : types)
            row.prices.insert(QString::number(type.id), Num(0));
        return row;
    }

    QWidget* pricing() {
        const ProductFormData& f = form();
        PrimaryButtonParams add;
        add.text = t.addNewQuantity;
        add.leadingIcon = QStringLiteral("assets/svg/plus.svg");
        add.width = 170;
        add.height = 40;
        auto self = *this;
        add.onTap = [self]() mutable {
            // The price types are read from the form at the time of the tap. The new variant
            // starts with one row, because without a row it would have no stock or price fields.
            self.update([](ProductFormData& d) {
                ProductFormVariant variant;
                variant.quantities = {newRow(d.tenantPriceTypes)};
                d.variants.append(variant);
            });
        };
        auto* addButton = new PrimaryButton(add);
        setWidgetKey(addButton, QStringLiteral("addNewQuantity"));

        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(16);
        // A form without variants still shows one; it joins the form with
        // its first change.
        QList<ProductFormVariant> variants = f.variants;
        // The blocks' callbacks keep this list. While the form has no variants of its own,
        // currentVariants returns it, and the first change then stores it with the ids that were
        // drawn.
        if (variants.isEmpty()) {
            ProductFormVariant variant;
            variant.quantities = {newRow(f.tenantPriceTypes)};
            variants.append(variant);
        }
        // Each block gets the whole list and not just its own variant, because a change hands the
        // full list of variants to the form.
        for (int i = 0; i < variants.size(); ++i) column->addWidget(variantBlock(variants, i));
        auto* card = new ProductFormSectionCard(t.pricingAndQuantity, content, addButton);
        setWidgetKey(card, QStringLiteral("ProductPricingSection"));
        return card;
    }

    // The variants as the controller holds them now: fields typed into are
    // not redrawn, so what was drawn may be older than the form.
    QList<ProductFormVariant> currentVariants(const QList<ProductFormVariant>& shown) const {
        // The form's list wins as soon as it has an entry; until then the drawn list is the base
        // for the change.
        return form().variants.isEmpty() ? shown : form().variants;
    }
    // Searches by id, since a position noted while drawing may belong to another variant by now.
    // Gives -1 when the variant is gone.
    static qsizetype indexOf(const QList<ProductFormVariant>& variants, const QString& id) {
        for (qsizetype i = 0; i < variants.size(); ++i)
            if (variants[i].id == id) return i;
        return -1;
    }

    // Changes the shown variant i in the current form and hands all over.
    void changeVariant(const QList<ProductFormVariant>& shown, int i,
                       const std::function<void(ProductFormVariant&)>& change, bool isTyping) {
        QList<ProductFormVariant> next = currentVariants(shown);
        // If A, B and C were drawn and the form now holds A and C, an edit from C's block comes
        // with i = 2 but finds C at 1. An edit from a variant that has gone changes nothing.
        const qsizetype at = indexOf(next, shown[i].id);
        if (at < 0) return;
        change(next[at]);
        // Captures by reference, which holds because typed and update run the change before they
        // return.
        auto apply = [&](ProductFormData& d) { d.variants = next; };
        if (isTyping) {
            typed(apply);
        } else {
            update(apply);
        }
    }

    QWidget* variantBlock(const QList<ProductFormVariant>& variants, int index) {
        const ProductFormVariant& variant = variants[index];
        auto* block = new QFrame;
        block->setObjectName(QStringLiteral("variantBlock_") + variant.id);
        // The style rule below matches this property. A plain QFrame rule would also reach the
        // frames inside, such as each QLabel and the row dividers, and draw a border around them.
        block->setProperty("variantBlock", true);
        block->setStyleSheet(QStringLiteral("QFrame[variantBlock=\"true\"]{border:1px solid %1;"
                                            "border-radius:12px;background:%2;}")
                                 .arg(cssColor(AppColors::borders), cssColor(AppColors::bg)));
        auto* layout = new QVBoxLayout(block);
        layout->setContentsMargins(12, 12, 12, 12);
        layout->setSpacing(12);
        auto self = *this;

        CustomMultiDropListParams branches;
        branches.label = t.productsPageDataBranchs;
        branches.hint = t.productsPageDataSelectBranchs;
        branches.items = dropItems(cubit_->lists().branches);
        branches.selectedItems = dropItems(variant.branches);
        // The callback owns copies of the list and the index, as the parameters end with this
        // method. The items handed back replace the variant's branches as a whole, and the last
        // argument, false, asks for a redraw.
        branches.onChanged = [self, variants, index](const QList<DropItem>& items) mutable {
            self.changeVariant(
                variants, index, [&](ProductFormVariant& v) { v.branches = labelValues(items); },
                false);
        };
        auto* branchList = new CustomMultiDropList(branches);
        setWidgetKey(branchList, QStringLiteral("variantBranches"));
        CustomTextFormFieldParams expiry;
        expiry.label = t.productsPageDataExpirationDate;
        // The date is stored as the text typed, without a check here. The last argument, true,
        // marks the change as typing, so the field stays in place.
        expiry.onChanged = [self, variants, index](const QString& text) mutable {
            self.changeVariant(
                variants, index, [&](ProductFormVariant& v) { v.expiryDate = text; }, true);
        };
        auto* expiryField = new CustomTextFormField(expiry);
        if (expiryField->lineEdit()) expiryField->lineEdit()->setText(variant.expiryDate);
        layout->addWidget(new ProductFormGrid({branchList, expiryField}, 2, compact_));

        // All rows are drawn, whether or not the product is multivariate.
        for (int r = 0; r < variant.quantities.size(); ++r) {
            layout->addWidget(quantityBlock(variants, index, r));
        }

        auto* actions = new QHBoxLayout;
        actions->setSpacing(8);
        actions->addStretch(1);
        auto* copy = new CircleActionButton(
            QStringLiteral("assets/svg/copy.svg"), t.productsPageCopyVariant,
            [self, variants, index]() mutable {
                // Starts from the form as it is now, so the copy includes what was typed since the
                // last redraw. If the form has no variants yet, the one on show is stored together
                // with its copy.
                QList<ProductFormVariant> next = self.currentVariants(variants);
                const qsizetype at = indexOf(next, variants[index].id);
                if (at < 0) return;
                ProductFormVariant copy = next[at];
                // The copy and each of its rows need new ids: changes are matched by id, so a
                // shared row id would make the stored-value lookup stop at the wrong row. New row
                // ids also have no entry in CloudStockQuantities, so a copied stock below 0 counts
                // as newly entered and is refused by validateProductForm.
                copy.id = newFormId();
                for (ProductFormQuantity& row : copy.quantities) row.id = newFormId();
                next.append(copy);
                self.update([&](ProductFormData& d) { d.variants = next; });
            });
        setWidgetKey(copy, QStringLiteral("copyVariant"));
        actions->addWidget(copy);
        // A single variant gets no delete button: with an empty list, pricing() would draw a blank
        // one in its place at once.
        if (variants.size() > 1) {
            auto* remove = new CircleActionButton(
                QStringLiteral("assets/svg/delete_icon.svg"), t.main.delete_,
                [self, variants, index]() mutable {
                    QList<ProductFormVariant> next = self.currentVariants(variants);
                    const qsizetype at = indexOf(next, variants[index].id);
                    // The variant may already have gone from the form; removing at -1 is not
                    // allowed.
                    if (at < 0) return;
                    next.removeAt(at);
                    self.update([&](ProductFormData& d) { d.variants = next; });
                },
                true);
            setWidgetKey(remove, QStringLiteral("deleteVariant"));
            actions->addWidget(remove);
        }
        layout->addLayout(actions);
        return block;
    }

    QWidget* quantityBlock(const QList<ProductFormVariant>& variants, int vi, int ri) {
        const ProductFormData& f = form();
        const ProductFormVariant& variant = variants[vi];
        const ProductFormQuantity& row = variant.quantities[ri];
        auto* block = new QWidget;
        block->setObjectName(QStringLiteral("quantityBlock_") + row.id);
        auto* layout = new QVBoxLayout(block);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(12);
        auto self = *this;
        // The callbacks know their row by id and not by ri, because deleting a row moves the ones
        // after it.
        const QString rowKey = row.id;
        // Looks up twice by id: changeVariant finds the variant in the current form, and the loop
        // finds the row in it. If the row is gone, the variant is handed back as it was.
        auto changeRow = [self, variants, vi, rowKey](
                             const std::function<void(ProductFormQuantity&)>& change,
                             bool isTyping) mutable {
            self.changeVariant(
                variants, vi,
                [&](ProductFormVariant& v) {
                    for (ProductFormQuantity& q : v.quantities)
                        if (q.id == rowKey) change(q);
                },
                isTyping);
        };

        auto* head = new QHBoxLayout;
        auto* title =
            styledLabel(t.productsPageDataQuantityDetails, TextStyles::medium14PrimaryDark());
        alignToStart(title);
        head->addWidget(title, 1);
        // More rows, and the names that tell them apart, belong to a multivariate product. With
        // the switch off this button and the name fields are hidden, while rows already there are
        // still drawn.
        if (f.isMultivariate) {
            auto* addRow = new CircleActionButton(
                QStringLiteral("assets/svg/plus.svg"), t.addNewQuantity,
                [self, variants, vi]() mutable {
                    self.changeVariant(
                        variants, vi,
                        [&](ProductFormVariant& v) {
                            v.quantities.append(newRow(self.form().tenantPriceTypes));
                        },
                        false);
                });
            setWidgetKey(addRow, QStringLiteral("addQuantityRow"));
            head->addWidget(addRow);
        }
        layout->addLayout(head);

        QList<QWidget*> cells;
        // Capturing by reference works for this helper because it is called while the block is
        // being built. The callback inside runs much later, so it takes its own copies of the row
        // change and of apply.
        auto text = [&](const QString& label, const QString& value,
                        std::function<void(ProductFormQuantity&, const QString&)> apply,
                        bool amount = false) {
            CustomTextFormFieldParams p;
            p.label = label;
            p.number = amount;
            auto change = changeRow;
            p.onChanged = [change, apply](const QString& v) mutable {
                change([&](ProductFormQuantity& q) { apply(q, v); }, true);
            };
            auto* field = new CustomTextFormField(p);
            setWidgetKey(field, label);
            if (field->lineEdit()) field->lineEdit()->setText(value);
            return field;
        };
        if (f.isMultivariate) {
            cells << text(t.productsPageDataQuantityNameAr, row.nameAr,
                          [](ProductFormQuantity& q, const QString& v) { q.nameAr = v; });
            cells << text(t.productsPageDataQuantityNameEn, row.nameEn,
                          [](ProductFormQuantity& q, const QString& v) { q.nameEn = v; });
        }
        // The stock is stored as the text typed, unlike the prices: rowIsComplete can so tell an
        // empty entry from 0, and the comparison with the cloud's stock starts from the text.
        // Leaving the field doesn't rewrite it.
        cells << text(
            t.productsPageDataStockQuantity, row.stockQuantity,
            [](ProductFormQuantity& q, const QString& v) { q.stockQuantity = v; }, true);
        std::weak_ptr<ProductFormCubit> weak = cubit_;
        const QString rowId = row.id;
        // Makes a reader that finds the row again each time it is called, searching the variants
        // in the form by row id. It gives an empty text when the controller or the row is gone, or
        // when the variant on show hasn't joined the form yet.
        auto storedRow = [weak,
                          rowId](const std::function<QString(const ProductFormQuantity&)>& read) {
            return [weak, rowId, read]() -> QString {
                auto c = weak.lock();
                if (!c) return {};
                for (const auto& v : c->formData().variants)
                    for (const auto& q : v.quantities)
                        if (q.id == rowId) return read(q);
                return {};
            };
        };
        // The counterpart of numberField for one row: the change goes through changeRow, and the
        // text to show on leaving comes from storedRow.
        auto numeric = [&](const QString& label, const Num& value,
                           std::function<void(ProductFormQuantity&, const QString&)> apply,
                           std::function<QString(const ProductFormQuantity&)> read) {
            CustomTextFormFieldParams p;
            p.label = label;
            p.keyboardType = Qt::ImhFormattedNumbersOnly;
            p.number = true;
            auto change = changeRow;
            p.onChanged = [change, apply](const QString& v) mutable {
                change([&](ProductFormQuantity& q) { apply(q, v); }, true);
            };
            auto* field = new CustomTextFormField(p);
            setWidgetKey(field, label);
            if (QLineEdit* line = field->lineEdit()) {
                line->setText(figureText(value, Figure::plain));
                auto stored = storedRow(read);
                QObject::connect(line, &QLineEdit::editingFinished, line, [line, stored] {
                    const QString now = stored();
                    // An empty text means there is no stored row to read. The field then keeps
                    // what it shows, so the zeros of a variant not yet in the form don't vanish
                    // when the user just passes through.
                    if (!now.isEmpty() && line->text() != now) line->setText(now);
                });
            }
            return field;
        };
        cells << numeric(
            t.productsPageDataSalesPrice, row.purchasePrice,
            [](ProductFormQuantity& q, const QString& v) {
                q.purchasePrice = ProductInput::number(v);
            },
            [](const ProductFormQuantity& q) { return figureText(q.purchasePrice, Figure::plain); });
        cells << numeric(
            t.productsPageDataMinSalePrice, row.minSalePrice,
            [](ProductFormQuantity& q, const QString& v) {
                q.minSalePrice = ProductInput::number(v);
            },
            [](const ProductFormQuantity& q) { return figureText(q.minSalePrice, Figure::plain); });
        // One field for each price type of the form, in the form's order, with the name in the
        // interface language.
        for (const TenantPriceTypeItem& type : f.tenantPriceTypes) {
            // The same key as in newRow and rowIsComplete: the id as text, so the price of type 7
            // is under "7". A row without this key shows 0.
            const QString key = QString::number(type.id);
            auto* field = numeric(
                isArabic() ? type.nameAr : type.nameEn, row.prices.value(key, Num(0)),
                [key](ProductFormQuantity& q, const QString& v) {
                    q.prices.insert(key, ProductInput::number(v));
                },
                [key](const ProductFormQuantity& q) {
                    return figureText(q.prices.value(key, Num(0)), Figure::plain);
                });
            // The id makes the key, because the label depends on the language and two price types
            // could have the same name.
            setWidgetKey(field, QStringLiteral("price_") + key);
            cells << field;
        }
        layout->addWidget(new ProductFormGrid(cells, 4, compact_));

        // The last row can't be deleted, so a variant keeps a row for its stock and prices.
        if (variant.quantities.size() > 1) {
            PrimaryButtonOutlinedParams del;
            del.text = t.main.delete_;
            del.height = 36;
            del.width = 120;
            del.textColor = AppColors::danger;
            del.borderColor = AppColors::danger;
            del.onTap = [self, variants, vi, rowKey]() mutable {
                self.changeVariant(
                    variants, vi,
                    [&](ProductFormVariant& v) {
                        // Removes by id from the current form. It isn't typing, so the page is
                        // redrawn and the row's block goes with it.
                        v.quantities.removeIf(
                            [&](const ProductFormQuantity& q) { return q.id == rowKey; });
                    },
                    false);
            };
            auto* remove = new PrimaryButtonOutlined(del);
            setWidgetKey(remove, QStringLiteral("deleteQuantityRow"));
            layout->addWidget(remove, 0, Qt::AlignLeading);
        }
        auto* divider = new QFrame;
        divider->setFixedHeight(1);
        divider->setStyleSheet(QStringLiteral("background:%1;").arg(cssColor(AppColors::borders)));
        layout->addWidget(divider);
        return block;
    }

    ProductFormScreen* s_;
    // Each copy held by a callback shares the controller, so it lives at least as long as the
    // controls drawn with it.
    std::shared_ptr<ProductFormCubit> cubit_;
    bool compact_;
};

ProductFormScreen::ProductFormScreen(std::optional<qint64> productId,
                                     std::shared_ptr<ProductFormCubit> cubit, QWidget* parent)
    : QWidget(parent),
      productId_(productId),
      cubit_(cubit ? std::move(cubit) : getIt().get<ProductFormCubit>()),
      nameAr_(new TextController({}, this)),
      nameEn_(new TextController({}, this)),
      sku_(new TextController({}, this)),
      barcode_(new TextController({}, this)),
      description_(new TextController({}, this)) {
    setObjectName(QStringLiteral("ProductFormScreen"));
    provide<ProductFormCubit>(this, cubit_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    mobile_ = isMobileView();
    // Connected before the init call below, so a state sent while it starts isn't missed. redraw
    // also comes first and gives the screen a body for the state the controller begins in.
    connect(cubit_.get(), &Cubit::changed, this, &ProductFormScreen::onChanged);
    redraw();
    // The id decides between the two starts: with one the product is opened for editing, without
    // one the form begins as a new product.
    if (productId_) {
        detach(cubit_->initForEdit(*productId_), QStringLiteral("ProductFormScreen.init"));
    } else {
        detach(cubit_->initForCreate(), QStringLiteral("ProductFormScreen.init"));
    }
}

ProductFormScreen::~ProductFormScreen() {
    // Closed here and not left to the shared pointer: controls that still wait for deletion hold
    // the controller too and can keep it alive past this point.
    cubit_->close();
}

// Runs at each change of the controller, typing included. The text controllers are filled before
// the redraw, so that the new fields start with the right text.
void ProductFormScreen::onChanged() {
    if (cubit_->is<ProductFormSuccess>()) {
        // Left after the controller's emission has returned: closing the
        // screen ends the controller too.
        QTimer::singleShot(0, this, &ProductFormScreen::leave);
        return;
    }
    if (cubit_->is<ProductFormReady>()) {
        const ProductFormData& f = cubit_->formData();
        // Names and description are taken from the form once, at the first Ready. After that the
        // user's own text stands, and writing it back at each key would disturb the cursor.
        if (!filled_) {
            filled_ = true;
            nameAr_->setText(f.nameAr);
            nameEn_->setText(f.nameEn);
            description_->setText(f.description);
        }
        // Written at each Ready, because generateSku and generateBarcode change these two without
        // any typing, and the filters in basicInfo can drop characters from them.
        sku_->setText(f.sku);
        barcode_->setText(f.barcode);
    }
    // Comes after the lines above on purpose: during typing the filtered SKU and barcode must
    // still reach their fields, while the body stays.
    if (typing_) return;
    redraw();
}

void ProductFormScreen::leave() {
    // Each change seen in the Success state queues this method, so it may run more than once; the
    // first run closes the screen.
    if (left_) return;
    left_ = true;
    // The true is the result the opener waits for: ProductDetailsScreen::edit loads the product
    // again when it gets it.
    closeScreen(this, !mobile_, QVariant(true));
}

// Draws the sections for one of two layouts: compact puts them one below the other straight into
// the column, wide hands them all to one card. The sections come without a parent and are taken
// over here.
QWidget* ProductFormScreen::buildForm(bool compact) {
    ProductFormDraw draw(this, compact);
    const QList<QWidget*> sections = draw.sections();
    auto* inner = new QWidget;
    auto* column = new QVBoxLayout(inner);
    if (compact) {
        column->setContentsMargins(16, 16, 16, 80);
        column->setSpacing(16);
        for (QWidget* section : sections) column->addWidget(section);
    } else {
        column->setContentsMargins(24, 24, 24, 24);
        column->addWidget(new ProductFormBodyCard(sections));
    }
    // Takes up the spare height, so a short form stays at the top of the scroll area.
    column->addStretch(1);
    return new ProductFormLayoutScope(compact, inner);
}

// Replaces the whole body with one for the controller's present state: an error text, a spinner or
// the form. What the user entered isn't lost, as it is in the form data and the text controllers
// and not in the widgets.
void ProductFormScreen::redraw() {
    // Read before the old body goes, and 0 when no form was on show. It is put back from a timer
    // because the new scroll bar has no range until the layout has run, and a value set earlier
    // would be cut down to that range.
    int scroll = 0;
    if (body_) {
        if (auto* area = body_->findChild<QScrollArea*>(QStringLiteral("productFormScroll")))
            scroll = area->verticalScrollBar()->value();
        // Out of the tree at once; deleted later because the control that
        // caused the redraw may still be running its own signal.
        body_->hide();
        body_->setParent(nullptr);
        body_->deleteLater();
    }
    mobile_ = isMobileView();
    const QString title = productId_ ? t.productsPageNewEditTitle : t.productsPageNewTitle;
    auto* body = new QWidget(this);
    body->setObjectName(QStringLiteral("productFormBody"));
    body->setAutoFillBackground(true);
    QPalette pal = body->palette();
    pal.setColor(QPalette::Window, AppColors::bg);
    body->setPalette(pal);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    const bool submitting = cubit_->is<ProductFormSubmitting>();
    PrimaryButtonParams saveParams;
    saveParams.text = t.main.save;
    saveParams.leadingIcon = QStringLiteral("assets/svg/save_icon.svg");
    saveParams.height = 48;
    if (!mobile_) saveParams.width = 120;
    saveParams.isLoading = submitting;
    std::weak_ptr<ProductFormCubit> weak = cubit_;
    // The button asks for the save and does no checking of its own; the outcome comes back as a
    // state through onChanged.
    saveParams.onTap = [weak] {
        if (auto c = weak.lock()) detach(c->submit(), QStringLiteral("ProductFormScreen.submit"));
    };
    // The body is the parent from the start, so the button is freed with it even where no layout
    // takes it, as on mobile during loading or after an error.
    save_ = new PrimaryButton(saveParams, body);
    setWidgetKey(save_, QStringLiteral("productFormSave"));

    if (mobile_) {
        column->addWidget(new CustomAppBar(title, true));
    } else {
        MainScreenDesktopHeaderParams header;
        header.title = title;
        header.showBack = true;
        header.actions = {save_};
        column->addWidget(withShellBack(new MainScreenDesktopHeader(header)));
    }

    // Submitting counts as showing the form: the fields stay on the page during a save, and just
    // the button shows that it is loading.
    const bool showsForm = !(cubit_->is<ProductFormInitial>() || cubit_->is<ProductFormLoading>() ||
                             cubit_->is<ProductFormError>());
    if (auto* error = std::get_if<ProductFormError>(&cubit_->state())) {
        auto* label = styledLabel(error->message, TextStyles::medium16SubText());
        label->setObjectName(QStringLiteral("productFormError"));
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignCenter);
        column->addWidget(label, 1);
        // There is nothing to save without a form. On mobile the button would also appear loose in
        // the corner of the body, as no layout has placed it.
        save_->hide();
    } else if (!showsForm) {
        column->addWidget(new CircularProgress(AppColors::primary), 1, Qt::AlignCenter);
        save_->hide();
    } else {
        auto* area = new QScrollArea;
        area->setObjectName(QStringLiteral("productFormScroll"));
        area->setWidgetResizable(true);
        area->setFrameShape(QFrame::NoFrame);
        area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area->setWidget(buildForm(mobile_));
        // A redraw keeps the place the user scrolled to.
        QTimer::singleShot(0, area,
                           [area, scroll] { area->verticalScrollBar()->setValue(scroll); });
        // Must come after setWidget, which switches the fill on for the widget it takes. With both
        // fills off, the background colour of the body shows through.
        area->widget()->setAutoFillBackground(false);
        area->viewport()->setAutoFillBackground(false);
        column->addWidget(area, 1);
        // On mobile the button stands below the scroll area and not inside it, so Save stays in
        // reach however long the form is. On the desktop it is already in the header.
        if (mobile_) {
            auto* foot = new QWidget;
            auto* footLayout = new QVBoxLayout(foot);
            footLayout->setContentsMargins(16, 8, 16, 16);
            footLayout->addWidget(save_);
            column->addWidget(foot);
        }
    }
    layout()->addWidget(body);
    body_ = body;
}

void ProductFormScreen::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    // Redraws when the width crosses the limit between the two layouts, not at each resize; redraw
    // then stores the new side in mobile_.
    if (isMobileView() != mobile_) redraw();
}

void ProductFormScreen::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    // Title, labels and price type names are chosen while drawing, so a new language needs a new
    // body. The values come back from the form data.
    if (e->type() == QEvent::LanguageChange && body_) redraw();
}
