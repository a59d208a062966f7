/*
 * Shows the product catalogue as table rows on the desktop and as tiles on mobile, with search,
 * paging and ways into the details and the form. ProductsScreen holds the cubit and the search
 * controller and builds a body around a ProductsListContent, which turns the cubit's items into
 * widgets. Each change of the cubit makes the current content redraw, while taps travel back as
 * openDetails and openForm signals that the screen answers with coroutines. A layout or language
 * change replaces the whole body, but the cubit and the search controller belong to the screen and
 * outlive it.
 */
#include "app/presentation/products/screens/products_screen.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "app/core/i18n/locale_settings.h"
#include "app/core/theme/app_colors.h"
#include "app/core/theme/text_styles.h"
#include "app/core/utils/provider.h"
#include "app/core/utils/text_controller.h"
#include "app/core/widgets/app_bar/custom_scaffold.h"
#include "app/core/widgets/buttons/primary_button.h"
#include "app/core/widgets/circular_progress.h"
#include "app/core/widgets/headers.h"
#include "app/core/widgets/kit_style.h"
#include "app/core/widgets/table/table_elements.h"
#include "app/core/widgets/text_fields/custom_text_form_field.h"
#include "app/models/local_setting_model.h"
#include "app/models/product_list_item_model.h"
#include "app/presentation/main/controller/main_desktop_cubit.h"
#include "app/presentation/products/controller/product_screen_descs.h"
#include "app/presentation/products/controller/products_cubit.h"
#include "app/presentation/products/widgets/product_form_widgets.h"
#include "app/repository/config_repository.h"
#include "app/navigation/ui/navigation.h"
#include "app/service_registry.h"
#include "app/presentation/main/ui/open_screen.h"
#include "helper/async.h"
#include "helper/layout_tests.h"
#include "helper/text_forms.h"

namespace {

// Scroll distance left below the visible part at which the next page is asked for, so that rows
// can arrive before the user reaches the end.
constexpr int kPagingDistance = 200;

// Falls back to default-constructed settings when the stored ones can't be read, so a price cell
// can still be drawn instead of the exception breaking the whole redraw.
LocalSettingModel deviceSettings() {
    try {
        return localSetting();
    } catch (const std::exception&) {
        return LocalSettingModel{};
    }
}

// One product on the mobile layout.
class ProductMobileTile : public QFrame {
public:
    // The tile itself reacts to the tap that opens the product, while editing has its own button;
    // both callbacks are supplied by the list, so the tile knows nothing of the cubit or of
    // navigation.
    ProductMobileTile(const ProductListItemModel& item, std::function<void()> onOpen,
                      std::function<void()> onEdit)
        : onOpen_(std::move(onOpen)) {
        paintCard(this, QStringLiteral("productMobileTile"), AppColors::white, AppColors::borders);
        setCursor(Qt::PointingHandCursor);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(12, 8, 12, 12);
        column->setSpacing(6);
        auto* head = new QHBoxLayout;
        auto* name = styledLabel(item.name(), TextStyles::semiBold16PrimaryDark());
        name->setWordWrap(true);
        alignToStart(name);
        head->addWidget(name, 1);
        PrimaryButtonOutlinedParams edit;
        edit.text = t.main.edit;
        edit.height = 36;
        edit.width = 90;
        edit.onTap = std::move(onEdit);
        auto* editButton = new PrimaryButtonOutlined(edit);
        setWidgetKey(editButton, QStringLiteral("productTileEdit"));
        head->addWidget(editButton, 0, Qt::AlignTop);
        column->addLayout(head);
        for (const QString& line :
             {t.productsPageTableCategory + QStringLiteral(": ") + item.categoryName(),
              t.productsPageTableQuantity + QStringLiteral(": ") + figureText(item.totalQuantity(), Figure::plain) +
                  u' ' + item.unitName()}) {
            auto* label = styledLabel(line, TextStyles::regular14SubText());
            alignToStart(label);
            column->addWidget(label);
        }
    }

protected:
    void mouseReleaseEvent(QMouseEvent* e) override {
        // An empty std::function throws when called, hence the test before the call.
        if (e->button() == Qt::LeftButton && onOpen_) onOpen_();
    }

private:
    std::function<void()> onOpen_;
};

QLabel* centred(const QString& text) {
    auto* label = styledLabel(text, TextStyles::medium16SubText());
    label->setObjectName(QStringLiteral("productsEmpty"));
    label->setAlignment(Qt::AlignCenter);
    return label;
}

}  // namespace

// Reads the device settings anew on each call, as the prices depend on them. A multivariate
// product with a low of 5 and a high of 8 gives both prices joined by " - "; if the high is not
// above zero, the text is the fixed "0 - 0". A product with no variables returns "0" before the
// settings are read.
QString productListPriceText(const ProductListItemModel& item) {
    if (item.product.vars.isEmpty()) return QStringLiteral("0");
    const LocalSettingModel settings = deviceSettings();
    if (item.product.isMultivariate) {
        const auto [low, high] = item.priceRange(settings);
        if (!(high > 0)) return QStringLiteral("0 - 0");
        return toPrice(low) + QStringLiteral(" - ") + toPrice(high);
    }
    return toPrice(item.singlePrice(settings));
}

// Builds the fixed frame, which is the desktop table head and the scroll area, and then fills it
// through redraw(). The cubit must not be null, because redraw() reads its state at once.
ProductsListContent::ProductsListContent(bool mobile, std::shared_ptr<ProductsCubit> cubit,
                                         TextController* search, QWidget* parent)
    : QWidget(parent), mobile_(mobile), cubit_(std::move(cubit)), search_(search) {
    setObjectName(QStringLiteral("ProductsListContent"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (!mobile_) {
        HeadTableParams head;
        head.titles = {t.productsPageTableName, t.productsPageTablePrice,
                       t.productsPageTableQuantity, t.productsPageTableCategory};
        head.showIndex = true;
        head.showActions = true;
        column->addWidget(new HeadTable(head));
    }
    area_ = new QScrollArea;
    area_->setObjectName(QStringLiteral("productsScroll"));
    area_->setWidgetResizable(true);
    area_->setFrameShape(QFrame::NoFrame);
    area_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area_->viewport()->setAutoFillBackground(false);
    column->addWidget(area_, 1);
    // The handler holds a weak pointer, so the connection doesn't keep the cubit alive by itself.
    std::weak_ptr<ProductsCubit> weak = cubit_;
    connect(area_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this, weak](int value) {
        auto cubit = weak.lock();
        if (!cubit) return;
        // With a maximum of 1000, a value of 790 leaves 210 and does nothing, while 850 leaves 150
        // and goes on to ask for the next page.
        if (area_->verticalScrollBar()->maximum() - value > kPagingDistance) return;
        // Scrolling emits many values close to the end; the loading test keeps them from asking
        // again while a load is under way.
        if (!cubit->hasMore() || cubit->is<ProductsLoading>()) return;
        detach(cubit->loadNextPage(), QStringLiteral("ProductsScreen.loadNextPage"));
    });
    redraw();
}

// Builds a new inner widget from the cubit's present state and swaps it into the scroll area. It
// needs area_ to exist, and it can run again at each state because it keeps nothing from the
// previous widget but the scroll position.
void ProductsListContent::redraw() {
    const int scroll = area_->verticalScrollBar()->value();
    // The initial state counts as loading, so the "no items" text doesn't flash up before the
    // first load has answered.
    const bool loading = cubit_->is<ProductsLoading>() || cubit_->is<ProductsInitial>();
    QWidget* inner;
    // The large spinner is only for a list with no items; when further pages load, the rows
    // already there stay visible.
    if (cubit_->items().isEmpty()) {
        inner = new QWidget;
        auto* column = new QVBoxLayout(inner);
        if (loading) {
            column->addWidget(new CircularProgress(AppColors::primary), 1, Qt::AlignCenter);
        } else {
            column->addWidget(centred(t.main.noItemsFound), 1);
        }
    } else {
        inner = mobile_ ? mobileTiles() : desktopRows();
    }
    inner->setAutoFillBackground(false);
    // setWidget() deletes the widget it replaces on the spot. Taking the old one out first and
    // deleting it later matters because the tap that led to this redraw may come from a button
    // inside it, whose handler is still running.
    if (QWidget* old = area_->takeWidget()) {
        old->hide();
        old->setParent(nullptr);
        old->deleteLater();
    }
    area_->setWidget(inner);
    // The new widget would otherwise start at the top. The scroll bar clamps the value to its
    // range, so a shorter list ends at its last position.
    area_->verticalScrollBar()->setValue(scroll);
}

// Makes one row per item in the order of the table head: name, price, quantity with unit,
// category. A spinner or a button for the next page follows while the cubit has more.
QWidget* ProductsListContent::desktopRows() {
    auto* inner = new QWidget;
    auto* column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 0, 16);
    column->setSpacing(0);
    for (const ProductListItemModel& item : cubit_->items()) {
        // The id is copied because the row's callback runs long after the loop, when the item it
        // came from may have been replaced by a reload.
        const qint64 id = item.product.id;
        RowTableParams row;
        // The leading cell carries the product id, not a running number.
        row.leading = QVariant::fromValue(id);
        row.cells = {RowTableItem{item.name()}, RowTableItem{productListPriceText(item)},
                     RowTableItem{figureText(item.totalQuantity(), Figure::plain) + u' ' + item.unitName()},
                     RowTableItem{item.categoryName()}};
        row.actions = QList<ActionTable>{ActionTable::show, ActionTable::edit};
        row.onAction = [this, id](ActionTable action) {
            if (action == ActionTable::show) {
                emit openDetails(id);
            } else if (action == ActionTable::edit) {
                emit openForm(id);
            }
        };
        auto* rowWidget = new RowTable(row);
        setWidgetKey(rowWidget, QStringLiteral("productRow_%1").arg(id));
        column->addWidget(rowWidget);
    }
    // A list too short to scroll emits no scroll change, so the button gives the desktop another
    // way to the next page. While a load runs, the spinner takes its place and a second tap isn't
    // possible.
    if (cubit_->hasMore()) {
        if (cubit_->is<ProductsLoading>()) {
            column->addWidget(new CircularProgress(AppColors::primary), 0, Qt::AlignHCenter);
        } else {
            SecondaryButtonParams more;
            more.text = t.productsPageLoadMore;
            more.width = 160;
            more.height = 48;
            std::weak_ptr<ProductsCubit> weak = cubit_;
            more.onTap = [weak] {
                if (auto cubit = weak.lock())
                    detach(cubit->loadNextPage(), QStringLiteral("ProductsScreen.loadNextPage"));
            };
            auto* button = new SecondaryButton(more);
            setWidgetKey(button, QStringLiteral("productsLoadMore"));
            column->addSpacing(16);
            column->addWidget(button, 0, Qt::AlignHCenter);
        }
    }
    column->addStretch(1);
    return inner;
}

// Mobile counterpart of desktopRows(), with the same signals and the same copied ids; it adds
// neither a price nor a paging button.
QWidget* ProductsListContent::mobileTiles() {
    auto* inner = new QWidget;
    auto* column = new QVBoxLayout(inner);
    column->setContentsMargins(16, 8, 16, 16);
    column->setSpacing(12);
    for (const ProductListItemModel& item : cubit_->items()) {
        const qint64 id = item.product.id;
        column->addWidget(new ProductMobileTile(
            item, [this, id] { emit openDetails(id); }, [this, id] { emit openForm(id); }));
    }
    column->addStretch(1);
    return inner;
}

// Uses the given cubit or, without one, takes it from the service registry. The order matters: the
// change signal is connected and the body built before init() starts, so a state emitted during
// the first load finds a content widget to redraw.
ProductsScreen::ProductsScreen(std::shared_ptr<ProductsCubit> cubit, QWidget* parent)
    : QWidget(parent),
      cubit_(cubit ? std::move(cubit) : getIt().get<ProductsCubit>()),
      search_(new TextController({}, this)) {
    setObjectName(QStringLiteral("ProductsScreen"));
    provide<ProductsCubit>(this, cubit_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    connect(cubit_.get(), &Cubit::changed, this, [this] {
        // The signal goes through content_ rather than to a fixed widget, so after a rebuild the
        // new content gets the redraws and the discarded one gets none.
        if (content_) content_->redraw();
    });
    rebuild();
    detach(cubit_->init(), QStringLiteral("ProductsScreen.init"));
}

ProductsScreen::~ProductsScreen() {
    // Closes the cubit even when it was handed in from outside, so a caller shouldn't expect to go
    // on using it after the screen is gone.
    cubit_->close();
}

// Replaces everything below the screen's own layout. It is used for the first build, for a switch
// between the mobile and desktop layouts, and for a language change.
void ProductsScreen::rebuild() {
    if (body_) {
        // Out of the tree at once; deleted later because the control that
        // caused the redraw may still be running its own signal.
        body_->hide();
        body_->setParent(nullptr);
        body_->deleteLater();
    }
    // Must be set before the widgets are made, since the button width, the header, the margins and
    // the list layout all depend on it; resizeEvent() later compares against it.
    mobile_ = isMobileView();
    auto* body = new QWidget(this);
    body->setObjectName(QStringLiteral("productsBody"));
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    CustomTextFormFieldParams searchParams;
    searchParams.hint = t.productNameOrSKU;
    // The controller belongs to the screen, so the text typed so far survives when the field is
    // rebuilt.
    searchParams.controller = search_;
    searchParams.prefixIcon = QStringLiteral("assets/svg/search-icon.svg");
    std::weak_ptr<ProductsCubit> weak = cubit_;
    searchParams.onChanged = [weak](const QString& text) {
        if (auto cubit = weak.lock())
            detach(cubit->search(text), QStringLiteral("ProductsScreen.search"));
    };
    auto* searchField = new CustomTextFormField(searchParams);
    setWidgetKey(searchField, QStringLiteral("productsSearch"));

    PrimaryButtonParams add;
    add.text = t.addProduct;
    add.leadingIcon = QStringLiteral("assets/svg/plus.svg");
    add.height = 48;
    if (!mobile_) add.width = 140;
    // The callback is stored in a button, so it checks that the screen still exists before
    // starting the coroutine.
    QPointer<ProductsScreen> self(this);
    add.onTap = [self] {
        if (self) detach(self->openForm(std::nullopt), QStringLiteral("ProductsScreen.openForm"));
    };
    auto* addButton = new PrimaryButton(add);
    setWidgetKey(addButton, QStringLiteral("addProduct"));

    if (mobile_) {
        column->addWidget(new CustomAppBar(t.products, true));
        auto* top = new QWidget;
        auto* topColumn = new QVBoxLayout(top);
        topColumn->setContentsMargins(16, 12, 16, 4);
        topColumn->setSpacing(12);
        topColumn->addWidget(searchField);
        topColumn->addWidget(addButton);
        column->addWidget(top);
    } else {
        searchField->setFixedWidth(220);
        MainScreenDesktopHeaderParams header;
        header.title = t.products;
        header.showBack = false;
        header.actions = {searchField, addButton};
        column->addWidget(withShellBack(new MainScreenDesktopHeader(header)));
    }
    // content_ moves on to the new list here; the old one leaves with its body.
    content_ = new ProductsListContent(mobile_, cubit_, search_);
    auto* holder = new QWidget;
    auto* holderLayout = new QVBoxLayout(holder);
    holderLayout->setContentsMargins(mobile_ ? 0 : 24, mobile_ ? 0 : 16, mobile_ ? 0 : 24, 0);
    holderLayout->addWidget(content_);
    column->addWidget(holder, 1);
    // Slots can't wait for a coroutine, so detach() starts it and takes a label naming its source.
    connect(content_, &ProductsListContent::openDetails, this, [this](qint64 id) {
        detach(openDetails(id), QStringLiteral("ProductsScreen.openDetails"));
    });
    connect(content_, &ProductsListContent::openForm, this, [this](std::optional<qint64> id) {
        detach(openForm(id), QStringLiteral("ProductsScreen.openForm"));
    });
    layout()->addWidget(body);
    body_ = body;
}

// Opens the form for the given product, or for a new one without an id, and reloads the list when
// the form reports true. Every wait may outlast the screen, so self is tested before members are
// used again, and the cubit is held by a local shared pointer.
QCoro::Task<> ProductsScreen::openForm(std::optional<qint64> productId) {
    QPointer<ProductsScreen> self(this);
    std::shared_ptr<ProductsCubit> cubit = cubit_;
    const bool online = co_await cubit->ensureOnlineForEdit();
    // Offline, the form isn't opened at all.
    if (!online || !self) co_return;
    // Both a desktop description and a mobile route are passed, with !mobile_ telling openScreen()
    // which layout is in use.
    auto pushed = openScreen(this, !mobile_, std::make_shared<ProductFormScreenDesc>(productId),
                             ProductFormRoute(productId));
    const std::optional<QVariant> result = co_await std::move(pushed);
    // A form closed without a result, or with a false one, leaves the list and its loaded pages as
    // they are.
    if (!self || !result || !result->toBool()) co_return;
    co_await cubit->init();
}

QCoro::Task<> ProductsScreen::openDetails(qint64 productId) {
    QPointer<ProductsScreen> self(this);
    std::shared_ptr<ProductsCubit> cubit = cubit_;
    // On the desktop inside a shell the details are handed over as the shell's new screen and
    // there is nothing to wait for. On mobile, or when no shell is found, the route is pushed and
    // the list is loaded again once it returns.
    if (auto shell = mobile_ ? nullptr : shellOf(this)) {
        shell->setNewScreen(std::make_shared<ProductDetailsScreenDesc>(productId));
        co_return;
    }
    auto pushed = ContextExtentions::push(this, ProductDetailsRoute(productId));
    co_await std::move(pushed);
    if (!self) co_return;
    co_await cubit->init();
}

void ProductsScreen::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    // Rebuilds only when the layout kind flips. rebuild() stores the new kind, so further resizing
    // within the same kind changes nothing here.
    if (isMobileView() != mobile_) rebuild();
}

void ProductsScreen::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    // The texts are copied into the widgets while the body is built, so a new language needs a new
    // body.
    if (e->type() == QEvent::LanguageChange && body_) rebuild();
}
