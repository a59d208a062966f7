/*
 * Offers a printer's connection type, paper size and scope as rows of segments that mirror the
 * cubit's state. A tap lights no segment itself: its callback calls the cubit, and the cubit's
 * changed signal runs refresh, which reads the state back and selects the matching segments. The
 * scope step also shows a cashier and kitchen row, a category list or a product list, whichever
 * fits the scope. Those lists get their entries from the two search coroutines and hand their
 * picks to the cubit as pairs of id and name.
 */
#include "app/presentation/printers/widgets/printer_steps.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QSet>
#include <QVBoxLayout>

#include "app/core/i18n/locale_settings.h"
#include "app/presentation/printers/controller/printers_cubit.h"
#include "app/presentation/printers/widgets/printer_segment_choice.h"
#include "app/service_registry.h"
#include "app/services/local/category_local_service.h"
#include "app/services/local/product_local_service.h"

namespace {

bool arabic() {
    return LocaleSettings::currentLocale() == AppLocale::ar;
}

// Ids are text in the cubit's items but numbers in the models: "42" gives 42, while an empty or
// non-numeric text gives 0 instead of an error.
qint64 idOrZero(const QString& text) {
    bool ok = false;
    const qint64 id = text.toLongLong(&ok);
    return ok ? id : 0;
}

// The text is taken by value so that it lives in the coroutine and is still there after the
// co_await; a reference could outlive the caller's string.
QCoro::Task<std::vector<CategoryWithProductCount>> searchCategories(QString text) {
    auto service = find<CategoryLocalService>();
    const QList<CategoryWithProductCount> all = co_await service->getAllCategories();
    const QString needle = text.trimmed().toLower();
    std::vector<CategoryWithProductCount> out;
    for (const CategoryWithProductCount& c : all)
        if (needle.isEmpty() || categoryLabel(c).toLower().contains(text.toLower()))
            out.push_back(c);
    co_return out;
}

// Hands the text to the service together with a page size, where searchCategories fetches the
// whole list and filters it here.
QCoro::Task<std::vector<ProductModel>> searchProducts(QString text) {
    auto service = find<ProductLocalService>();
    const QList<ProductModel> found = co_await service->getProductsByCategoryId(
        -1, text, std::nullopt, 1, PrinterScopeStep::kProductPageSize);
    co_return std::vector<ProductModel>(found.begin(), found.end());
}

}  // namespace

QString categoryLabel(const CategoryWithProductCount& category) {
    return arabic() ? category.nameAr : category.nameEn;
}

// Outside Arabic an empty English name falls back to the Arabic one, so a product without a
// translation still has a label.
QString productLabel(const ProductModel& product) {
    return !arabic() && !product.nameEn.isEmpty() ? product.nameEn : product.nameAr;
}

ConnectionTypeStep::ConnectionTypeStep(std::shared_ptr<PrintersCubit> cubit, QWidget* parent)
    : QWidget(parent), cubit_(std::move(cubit)) {
    for (MyConnectionType type :
         {MyConnectionType::usb, MyConnectionType::network, MyConnectionType::bluetooth}) {
        // The callbacks may hold a plain pointer because cubit_ keeps the cubit alive as long as
        // the step that owns the segments.
        auto* c = cubit_.get();
        segments_.append(new PrinterSegmentChoice(
            QString(), false, [c, type] { c->selectPrinterType(type); }, this));
    }
    auto* row = segmentRow(segments_);
    setLayout(row);
    connect(cubit_.get(), &Cubit::changed, this, &ConnectionTypeStep::refresh);
    // The signal only reports later changes, so the present state, and here also the labels, must
    // be put in once by hand.
    refresh();
}

void ConnectionTypeStep::refresh() {
    const QStringList labels{t.usb, t.network, t.bluetooth};
    // The index ties three things together: the labels, the order in which the constructor made
    // the segments, and the number of the enum value. USB, network and Bluetooth must therefore be
    // 0, 1 and 2 in the enum.
    for (int i = 0; i < segments_.size(); ++i) {
        segments_[i]->setText(labels[i]);
        segments_[i]->setSelected(int(cubit_->state().selectedPrinterType) == i);
    }
}

void ConnectionTypeStep::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    if (e->type() == QEvent::LanguageChange) refresh();
}

PaperSizeStep::PaperSizeStep(std::shared_ptr<PrintersCubit> cubit, QWidget* parent)
    : QWidget(parent), cubit_(std::move(cubit)) {
    for (PrintSize size : PrintSize::valuesForUi()) {
        auto* c = cubit_.get();
        const QString label = size == PrintSize::a4 ? QStringLiteral("A4") : size.toString();
        segments_.append(new PrinterSegmentChoice(
            label, false, [c, size] { c->selectPrintSize(size); }, this));
    }
    setLayout(segmentRow(segments_));
    connect(cubit_.get(), &Cubit::changed, this, &PaperSizeStep::refresh);
    refresh();
}

void PaperSizeStep::refresh() {
    const QList<PrintSize> sizes = PrintSize::valuesForUi();
    // Segments carry no size of their own; they are matched by position, so valuesForUi must
    // return the same sizes in the same order as in the constructor.
    for (int i = 0; i < segments_.size(); ++i)
        segments_[i]->setSelected(sizes[i] == cubit_->state().printSize);
}

PrinterScopeStep::PrinterScopeStep(std::shared_ptr<PrintersCubit> cubit, QWidget* parent)
    : QWidget(parent), cubit_(std::move(cubit)) {
    PrintersCubit* c = cubit_.get();
    // The role is stored as a single item, id "1" for the kitchen and "0" for the cashier. An
    // empty list counts as not the kitchen, so the main segment then falls back to the cashier.
    const auto isKitchen = [c] {
        const auto& items = c->state().printerItems;
        return !items.isEmpty() && items.first().id == QStringLiteral("1");
    };
    const auto role = [c](bool kitchen) {
        c->setScope({kitchen ? PrinterItemModel{QStringLiteral("1"), t.kitchenPrinter}
                             : PrinterItemModel{QStringLiteral("0"), t.cashierPrinter}},
                    PrintersCubit::kMainPrinters);
    };
    // A tap on the scope already chosen keeps its picks; coming from another scope starts with
    // none, because the stored ids belong to that other scope.
    const auto keepOrEmpty = [c](const QString& specify) {
        c->setScope(c->state().printerSpecify == specify ? c->state().printerItems
                                                         : QList<PrinterItemModel>{},
                    specify);
    };
    main_ = new PrinterSegmentChoice(
        QString(), false, [role, isKitchen] { role(isKitchen()); }, this);
    category_ = new PrinterSegmentChoice(
        QString(), false, [keepOrEmpty] { keepOrEmpty(PrintersCubit::kCategoryPrinters); }, this);
    products_ = new PrinterSegmentChoice(
        QString(), false, [keepOrEmpty] { keepOrEmpty(PrintersCubit::kProductsPrinters); }, this);
    cashier_ = new PrinterSegmentChoice(
        QString(), false, [role] { role(false); }, this);
    kitchen_ = new PrinterSegmentChoice(
        QString(), false, [role] { role(true); }, this);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addLayout(segmentRow({main_, category_, products_}));
    roleRow_ = new QWidget(this);
    // Setting the layout moves both role segments under roleRow_, so that refresh can show or hide
    // them together.
    roleRow_->setLayout(segmentRow({cashier_, kitchen_}));
    column->addWidget(roleRow_);

    CustomMultiSelectDropListParams<CategoryWithProductCount> cp;
    cp.label = t.categoryPrinters;
    cp.itemLabel = [](const CategoryWithProductCount& x) { return categoryLabel(x); };
    cp.itemKey = [](const CategoryWithProductCount& x) { return QVariant(x.categoryId); };
    cp.onSearch = [](QString text) { return searchCategories(std::move(text)); };
    cp.onChanged = [c](const std::vector<CategoryWithProductCount>& chosen) {
        QList<PrinterItemModel> items;
        // Keeps the first of each id, in the order picked: 3, 5, 3 is stored as "3", "5".
        QSet<qint64> seen;
        for (const CategoryWithProductCount& x : chosen) {
            if (seen.contains(x.categoryId)) continue;
            seen.insert(x.categoryId);
            items.append({QString::number(x.categoryId), categoryLabel(x)});
        }
        c->setScope(items, PrintersCubit::kCategoryPrinters);
    };
    categories_ = new CustomMultiSelectDropList<CategoryWithProductCount>(cp, this);
    column->addWidget(categories_);

    CustomMultiSelectDropListParams<ProductModel> pp;
    pp.label = t.productsPrinters;
    pp.itemLabel = [](const ProductModel& x) { return productLabel(x); };
    pp.itemKey = [](const ProductModel& x) { return QVariant(x.id); };
    pp.onSearch = [](QString text) { return searchProducts(std::move(text)); };
    pp.onChanged = [c](const std::vector<ProductModel>& chosen) {
        QList<PrinterItemModel> items;
        QSet<qint64> seen;
        for (const ProductModel& x : chosen) {
            if (seen.contains(x.id)) continue;
            seen.insert(x.id);
            items.append({QString::number(x.id), productLabel(x)});
        }
        // The name is stored in the language of the moment of picking; refresh shows it from there
        // without loading the product again.
        c->setScope(items, PrintersCubit::kProductsPrinters);
    };
    productsList_ = new CustomMultiSelectDropList<ProductModel>(pp, this);
    column->addWidget(productsList_);

    connect(cubit_.get(), &Cubit::changed, this, &PrinterScopeStep::refresh);
    retranslate();
    refresh();
}

void PrinterScopeStep::retranslate() {
    main_->setText(t.mainPrinters);
    category_->setText(t.categoryPrinters);
    products_->setText(t.productsPrinters);
    cashier_->setText(t.cashierPrinter);
    kitchen_->setText(t.kitchenPrinter);
    update();
}

void PrinterScopeStep::refresh() {
    const PrintersState& s = cubit_->state();
    const bool main = s.printerSpecify == PrintersCubit::kMainPrinters;
    const bool category = s.printerSpecify == PrintersCubit::kCategoryPrinters;
    const bool products = s.printerSpecify == PrintersCubit::kProductsPrinters;
    // Must be the same test as isKitchen in the constructor, or the lit role and the one the main
    // segment keeps would differ.
    const bool kitchen =
        !s.printerItems.isEmpty() && s.printerItems.first().id == QStringLiteral("1");
    main_->setSelected(main);
    category_->setSelected(category);
    products_->setSelected(products);
    cashier_->setSelected(!kitchen);
    kitchen_->setSelected(kitchen);
    // At most one of these three parts shows; a scope that matches none of the constants hides
    // them all.
    roleRow_->setVisible(main);
    categories_->setVisible(category);
    productsList_->setVisible(products);
    if (category) {
        std::vector<CategoryWithProductCount> chosen;
        // The state holds one name per item, so it fills both language fields and categoryLabel
        // finds it in either language.
        for (const PrinterItemModel& item : s.printerItems)
            chosen.push_back({idOrZero(item.id), item.name, item.name, 0});
        categories_->setInitialSelectedItems(chosen.empty() ? std::nullopt : std::optional(chosen));
    }
    // Only the list of the current scope is filled, since the items hold ids of that scope alone.
    if (products) {
        std::vector<ProductModel> chosen;
        for (const PrinterItemModel& item : s.printerItems) {
            ProductModel p;
            p.id = idOrZero(item.id);
            p.nameAr = item.name;
            p.nameEn = item.name;
            chosen.push_back(p);
        }
        productsList_->setInitialSelectedItems(chosen.empty() ? std::nullopt
                                                              : std::optional(chosen));
    }
}

void PrinterScopeStep::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    if (e->type() == QEvent::LanguageChange) retranslate();
}
