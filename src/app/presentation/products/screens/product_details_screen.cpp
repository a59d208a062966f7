/*
 * Shows one product from local storage and opens its form for editing. The constructor draws a
 * spinner and starts load, which reads the product and calls rebuild. edit asks the probe first,
 * opens the form and loads again when the form closes with true. rebuild throws the body away and
 * makes a new one from loading_, product_ and the current width, so new data, a crossed width
 * limit and a changed language take the same path. ProductDetailsView is the content inside, drawn
 * from the model it is given.
 */
#include "app/presentation/products/screens/product_details_screen.h"

#include <QEvent>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/core/i18n/locale_settings.h"
#include "app/core/theme/app_colors.h"
#include "app/core/theme/text_styles.h"
#include "app/core/utils/provider.h"
#include "app/core/utils/toasts.h"
#include "app/core/widgets/app_bar/custom_scaffold.h"
#include "app/core/widgets/buttons/primary_button.h"
#include "app/core/widgets/circular_progress.h"
#include "app/core/widgets/drop_lists/flow_layout.h"
#include "app/core/widgets/headers.h"
#include "app/core/widgets/kit_style.h"
#include "app/core/widgets/small_elements.h"
#include "app/models/local_setting_model.h"
#include "app/presentation/main/controller/main_desktop_cubit.h"
#include "app/presentation/products/controller/product_screen_descs.h"
#include "app/presentation/products/widgets/product_form_widgets.h"
#include "app/repository/config_repository.h"
#include "app/repository/product_repository.h"
#include "app/navigation/ui/navigation.h"
#include "app/service_registry.h"
#include "app/presentation/main/ui/open_screen.h"
#include "helper/async.h"
#include "helper/layout_tests.h"
#include "helper/text_forms.h"

namespace {

QString yesNo(bool value) {
    return value ? t.productsPageYes : t.productsPageNo;
}

QLabel* sectionTitle(const QString& text) {
    auto* label = styledLabel(text, TextStyles::semiBold18PrimaryDark());
    label->setObjectName(QStringLiteral("sectionTitle"));
    alignToStart(label);
    return label;
}

QWidget* infoItem(const QString& label, const QString& value) {
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("infoItem"));
    // One fixed width for each box lines them up in the flow layout; a long value wraps onto more
    // lines instead of widening its box.
    box->setFixedWidth(180);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* caption = styledLabel(label, TextStyles::regular14SubText());
    auto* text = styledLabel(value, TextStyles::medium16MainText());
    for (QLabel* l : {caption, text}) {
        l->setWordWrap(true);
        alignToStart(l);
        column->addWidget(l);
    }
    return box;
}

QWidget* infoGrid(const QList<std::pair<QString, QString>>& items) {
    auto* grid = new QWidget;
    grid->setObjectName(QStringLiteral("infoGrid"));
    auto* flow = new FlowLayout(grid, 12);
    flow->setContentsMargins(0, 0, 0, 0);
    for (const auto& [label, value] : items) flow->addWidget(infoItem(label, value));
    return grid;
}

// The last price depends on the local settings, which select the price type; the other lines come
// straight from the variable.
QWidget* variableCard(const ProductVariableModel& variable, const LocalSettingModel& settings) {
    auto* card = new QFrame;
    paintCard(card, QStringLiteral("variableCard"), AppColors::bg, AppColors::borders);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(6);
    auto* name = styledLabel(variable.name(), TextStyles::semiBold16PrimaryDark());
    alignToStart(name);
    column->addWidget(name);
    const std::pair<QString, QString> lines[] = {
        {t.productsPageViewStockQuantity, figureText(variable.stockQuantity, Figure::plain)},
        {t.productsPageViewSalesPrice, toPrice(variable.purchasePrice)},
        {t.productsPageViewMinSalePrice, toPrice(variable.minSalePrice)},
        {t.productsPageViewSalesPriceType,
         toPrice(variable.selectedPriceDetails(settings).totalPrice)},
    };
    for (const auto& [label, value] : lines) {
        auto* line =
            styledLabel(label + QStringLiteral(": ") + value, TextStyles::regular14SubText());
        alignToStart(line);
        column->addWidget(line);
    }
    return card;
}

}  // namespace

ProductDetailsView::ProductDetailsView(const ProductModel& p, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ProductDetailsView"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    column->addWidget(sectionTitle(t.productsPageViewBasicInfo));
    column->addWidget(infoGrid({{t.productsPageViewNameAr, p.nameAr},
                                {t.productsPageViewNameEn, p.nameEn},
                                {t.productsPageViewSku, p.sku},
                                {t.productsPageViewBarcode, p.barcode},
                                {t.productsPageViewIsWeighted, yesNo(p.isWeighted)},
                                {t.productsPageViewIsMultivariate, yesNo(p.isMultivariate)}}));
    // The cloud's missing description reaches the model as the word "null".
    const QString description = p.description.trimmed();
    // Tested on the trimmed text and without regard to case, so " NULL " hides the section as
    // well. The text shown is the untrimmed one.
    if (!description.isEmpty() && description.compare(u"null", Qt::CaseInsensitive) != 0) {
        auto* label = styledLabel(t.productsPageViewDescription, TextStyles::regular14SubText());
        label->setObjectName(QStringLiteral("productDescriptionLabel"));
        auto* text = styledLabel(p.description, TextStyles::medium16MainText());
        text->setObjectName(QStringLiteral("productDescription"));
        text->setWordWrap(true);
        alignToStart(label);
        alignToStart(text);
        column->addWidget(label);
        column->addWidget(text);
    }
    column->addWidget(sectionTitle(t.productsPageViewBuyAndSellDetails));
    column->addWidget(
        infoGrid({{t.productsPageViewIsStocked, yesNo(p.isStocked)},
                  {t.productsPageViewIsAvailableForPurchase, yesNo(p.isAvailableForPurchase)},
                  {t.productsPageViewIsAvailableForSale, yesNo(p.isAvailableForSale)},
                  {t.productsPageViewIsSoldWhenOutOfStock, yesNo(p.isSoldWhenOutOfStock)},
                  {t.productsPageViewBundleUnitsCount, QString::number(p.bundleUnitsCount)}}));
    column->addWidget(sectionTitle(t.productsPageViewTaxInfo));
    column->addWidget(
        infoGrid({{t.productsPageViewIsTaxable, yesNo(p.isTaxable)},
                  {t.productsPageViewIsTaxInclusive, yesNo(p.taxInclusive)},
                  {t.productsPageViewIsTobaccoTaxable, yesNo(p.isTobaccoTaxable)},
                  {t.productsPageViewTaxRate, figureText(p.tax, Figure::percent)},
                  {t.productsPageViewTobaccoTaxRate, figureText(p.tobaccoTax, Figure::percent)}}));
    column->addWidget(sectionTitle(t.productsPageViewPricingAndQuantity));
    // If reading the settings throws, the cards are still drawn, with a default LocalSettingModel
    // choosing the price.
    LocalSettingModel settings;
    try {
        settings = localSetting();
    } catch (const std::exception&) {
    }
    auto* cards = new QWidget;
    auto* flow = new FlowLayout(cards, 12);
    flow->setContentsMargins(0, 0, 0, 0);
    for (const ProductVariableModel& variable : p.vars) {
        QWidget* card = variableCard(variable, settings);
        card->setMinimumWidth(260);
        flow->addWidget(card);
    }
    column->addWidget(cards);
    column->addStretch(1);
}

// Without a repository the registered one is used. rebuild runs before load so the screen has a
// body from the start; it shows the spinner because loading_ begins as true.
ProductDetailsScreen::ProductDetailsScreen(qint64 productId, ReachabilityProbe probe,
                                           std::shared_ptr<ProductRepository> repository,
                                           QWidget* parent)
    : QWidget(parent),
      productId_(productId),
      probe_(std::move(probe)),
      repository_(repository ? std::move(repository) : getIt().get<ProductRepository>()) {
    setObjectName(QStringLiteral("ProductDetailsScreen"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    rebuild();
    detach(load(), QStringLiteral("ProductDetailsScreen.load"));
}

// The screen may be closed while the read runs, so self is checked before any member is touched
// again. A later load doesn't set loading_ back to true: the old details stay on show until the
// new ones arrive. An empty result is kept too, and rebuild then shows the "no items" text.
QCoro::Task<> ProductDetailsScreen::load() {
    QPointer<ProductDetailsScreen> self(this);
    auto repository = repository_;
    auto read = repository->getProductLocally(productId_);
    std::optional<ProductModel> product = co_await std::move(read);
    if (!self) co_return;
    product_ = std::move(product);
    loading_ = false;
    rebuild();
}

QCoro::Task<> ProductDetailsScreen::edit() {
    QPointer<ProductDetailsScreen> self(this);
    // The probe is copied to a local: a coroutine lambda reads its captures from the function
    // object, which must outlive the wait even if the screen goes.
    auto probe = probe_;
    const bool online = co_await probe();
    if (!self) co_return;
    if (!online) {
        setErrorMassage(t.main.noInternetConnection);
        co_return;
    }
    // Both descriptions of the target carry the id: the desc is for the desktop shell, the route
    // for the mobile view.
    auto pushed = openScreen(this, !mobile_, std::make_shared<ProductFormScreenDesc>(productId_),
                             ProductFormRoute(productId_));
    const std::optional<QVariant> result = co_await std::move(pushed);
    // The form closes with true after a save. Going back without one gives no true, and the
    // details stay as they are without another read.
    if (!self || !result || !result->toBool()) co_return;
    co_await load();
}

void ProductDetailsScreen::rebuild() {
    if (body_) {
        // Out of the tree at once; deleted later because the control that
        // caused the redraw may still be running its own signal.
        body_->hide();
        body_->setParent(nullptr);
        body_->deleteLater();
    }
    // Noted at each build, so resizeEvent can compare the current width with the layout that is on
    // show.
    mobile_ = isMobileView();
    auto* body = new QWidget(this);
    body->setObjectName(QStringLiteral("productDetailsBody"));
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    QPointer<ProductDetailsScreen> self(this);
    PrimaryButtonParams editParams;
    editParams.text = t.main.edit;
    editParams.leadingIcon = QStringLiteral("assets/svg/edit_icon.svg");
    editParams.height = 48;
    if (!mobile_) editParams.width = 120;
    // A body taken out of the tree has no parent and is deleted later, so its button can outlive
    // the screen. The guarded pointer turns such a tap into nothing.
    editParams.onTap = [self] {
        if (self) detach(self->edit(), QStringLiteral("ProductDetailsScreen.edit"));
    };
    // The body is the parent from the start. On mobile no layout takes the button while loading or
    // when nothing was found, and it is still freed with the body.
    auto* editButton = new PrimaryButton(editParams, body);
    setWidgetKey(editButton, QStringLiteral("productDetailsEdit"));
    if (mobile_) {
        column->addWidget(new CustomAppBar(t.productDetails, true));
    } else {
        MainScreenDesktopHeaderParams header;
        header.title = t.productDetails;
        header.actions = {editButton};
        column->addWidget(withShellBack(new MainScreenDesktopHeader(header)));
    }
    if (loading_) {
        // A child without a place in a layout would otherwise appear at the body's top left
        // corner. In the desktop header the hidden button keeps Edit away until there is a
        // product.
        editButton->hide();
        column->addWidget(new CircularProgress(AppColors::primary), 1, Qt::AlignCenter);
    } else if (!product_) {
        editButton->hide();
        auto* none = styledLabel(t.main.noItemsFound, TextStyles::medium16SubText());
        none->setObjectName(QStringLiteral("productDetailsEmpty"));
        none->setAlignment(Qt::AlignCenter);
        column->addWidget(none, 1);
    } else {
        // The view is made without a parent; the layout or the container below takes it over.
        auto* view = new ProductDetailsView(*product_);
        auto* inner = new QWidget;
        if (mobile_) {
            auto* top = new QWidget;
            auto* topLayout = new QVBoxLayout(top);
            topLayout->setContentsMargins(16, 12, 16, 4);
            topLayout->addWidget(editButton);
            column->addWidget(top);
            auto* innerLayout = new QVBoxLayout(inner);
            innerLayout->setContentsMargins(16, 8, 16, 16);
            innerLayout->addWidget(view);
        } else {
            auto* innerLayout = new QVBoxLayout(inner);
            innerLayout->setContentsMargins(24, 16, 24, 24);
            innerLayout->addWidget(new CustomContainer(CustomContainerParams{Qt::white, view}));
            innerLayout->addStretch(1);
        }
        column->addWidget(transparentScrollArea(inner), 1);
    }
    layout()->addWidget(body);
    body_ = body;
}

void ProductDetailsScreen::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    // A resize on the same side of the limit keeps the body. rebuild updates mobile_, so one
    // crossing causes one redraw.
    if (isMobileView() != mobile_) rebuild();
}

void ProductDetailsScreen::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    // The texts are read from t while the body is built, so a new language needs a new body; the
    // product itself isn't read again.
    if (e->type() == QEvent::LanguageChange && body_) rebuild();
}
