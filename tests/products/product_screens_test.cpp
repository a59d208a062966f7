/*
 * Drives the product list, details and form screens as a user would, with typed keys, clicks and
 * picked entries, on top of the ProductsTest fixture with its test server, repository and
 * database. The screens load asynchronously, so a test waits for the loaded, ready or error state
 * before it relies on their widgets. Results are checked where they end up: in widgets, in the
 * cubit's form data, in the recorded toasts or in the requests the server received. Widgets are
 * often found by a key that is an English caption, so tests that switch the language put English
 * back.
 */
#include "app/core/widgets/plain_text.h"
#include "app/presentation/products/screens/product_screens.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include "app/core/utils/provider.h"
#include "app/core/widgets/buttons/primary_button.h"
#include "app/core/widgets/choice_elements.h"
#include "app/core/widgets/drop_lists/custom_multi_drop_list.h"
#include "app/core/widgets/table/table_elements.h"
#include "app/core/widgets/text_fields/custom_text_form_field.h"
#include "app/models/product_list_item_model.h"
#include "app/presentation/main/controller/main_desktop_cubit.h"
#include "app/presentation/main/ui/desktop_screens.h"
#include "app/presentation/products/controller/product_form_cubit.h"
#include "app/presentation/products/controller/product_screen_descs.h"
#include "app/presentation/products/controller/products_cubit.h"
#include "app/presentation/products/screens/product_details_screen.h"
#include "app/presentation/products/screens/product_form_screen.h"
#include "app/presentation/products/screens/products_screen.h"
#include "app/presentation/products/widgets/product_form_widgets.h"
#include "app/ui/app_router.h"
#include "app/navigation/ui/navigator.h"
#include "app/ui/application_theme.h"
#include "helper/layout_tests.h"
#include "products_fixture.h"
#include "support/render_checks.h"

namespace products_test {
namespace {

// Types the text key by key as a keyboard would, Arabic letters included.
void typeInto(QWidget* editor, const QString& text) {
    // ASSERT leaves this helper and not the calling test, so a missing field is reported here and
    // the caller goes on.
    ASSERT_TRUE(editor);
    editor->setFocus();
    for (QChar c : text) {
        // The letter travels in the event's text with an unknown key code, so Arabic needs no
        // keyboard layout. sendEvent delivers at once, so the field has handled one letter before
        // the next arrives.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(editor, &press);
        QCoreApplication::sendEvent(editor, &release);
    }
}

// The control of that type given that key by its screen.
template <typename W>
W* byKey(const QObject* root, const QString& key) {
    // Searches the whole tree below root, but not root itself, and gives the first match or null.
    // The key is a property set at run time; a widget without one reads as an empty text and does
    // not match a real key.
    for (W* w : root->findChildren<W*>())
        if (w->property("key").toString() == key) return w;
    return nullptr;
}
template <typename W>
QList<W*> allByKey(const QObject* root, const QString& key) {
    // A widget that was replaced but is still in the tree is found here too, so a caller that
    // needs the live one also has to check visibility.
    QList<W*> out;
    for (W* w : root->findChildren<W*>())
        if (w->property("key").toString() == key) out << w;
    return out;
}

// The answer is copied into the probe when it is made. Changing the fixture's online afterwards
// does not reach a probe that a cubit already holds.
ReachabilityProbe productScreensTestProbeSaying(bool online) {
    return [online]() -> QCoro::Task<bool> { co_return online; };
}

// The desktop shell's content area in small: shows the current screen of
// the stack from the shell's builder table, built anew at every change.
class StackHost : public QWidget {
public:
    // The cubit is provided on the host before any screen is built, so that screens placed under
    // it can look it up. Nothing is shown until the stack changes for the first time.
    StackHost() {
        provide<MainDesktopCubit>(this, stack);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        QObject::connect(stack.get(), &Cubit::changed, this, [this] { show(); });
    }
    void show() {
        // The old screen may be the very one whose click caused the change, so it is deleted later
        // and not in the middle of its own handler. Tests must read current again after a change
        // and not keep the earlier pointer.
        if (current) current->deleteLater();
        current = buildDesktopScreen(*stack->currentScreen());
        // A description that yields no screen gets a blank widget, so the layout is not handed
        // null.
        if (!current) current = new QWidget;
        layout()->addWidget(current);
    }
    std::shared_ptr<MainDesktopCubit> stack = std::make_shared<MainDesktopCubit>();
    QPointer<QWidget> current;
};

// Adds to ProductsTest what the screens need beyond a repository: the theme, a window size the
// test controls, and cubit factories bound to this test's repo and online flag.
class ProductScreensTest : public ProductsTest {
protected:
    void SetUp() override {
        ProductsTest::SetUp();
        ASSERT_TRUE(applyApplicationTheme());
        // Layout code gets its window size from this source, so a test can ask for the narrow
        // layout whatever the display is.
        setLayoutWindowSizeSource([this] { return windowSize; });
        // The lambda reads online when a cubit is made, so a test that wants to be offline must
        // set it before it builds the screen.
        getIt().replaceFactory<ProductsCubit>(
            [this] { return std::make_shared<ProductsCubit>(repo, productScreensTestProbeSaying(online)); });
        getIt().replaceFactory<ProductFormCubit>(
            [this] { return std::make_shared<ProductFormCubit>(repo); });
    }
    void TearDown() override {
        // The source holds a pointer to this fixture, so it is cleared before the fixture goes
        // away.
        setLayoutWindowSizeSource({});
        ProductsTest::TearDown();
    }
    void showAt(QWidget* w, QSize size) {
        // The size source must give the new size before resize and show cause a layout.
        // processEvents then lets the events this raised run before the test goes on.
        windowSize = size;
        w->resize(size);
        w->show();
        QCoreApplication::processEvents();
    }
    template <typename W>
    W* find(QWidget* root, const QString& name) {
        // The object name is tried first and the key property second, because the screens mark
        // their widgets in either way.
        if (W* w = root->findChild<W*>(name)) return w;
        return byKey<W>(root, name);
    }
    // Saves the picture and checks what a reader would see.
    void render(QWidget* w, const QString& name) {
        // Gives pending layout and paint events time to run, so that the picture and the size
        // checks see the settled screen.
        QTest::qWait(30);
        const QString dir =
            QDir::current().absoluteFilePath(QStringLiteral("screenshots/products"));
        const QString lang = isArabic() ? QStringLiteral("ar") : QStringLiteral("en");
        test::saveShot(w, dir, name, lang);
        test::expectNoZeroSizes(w, name);
        test::expectButtonLabelsFit(w, name);
        for (QLabel* label : w->findChildren<QLabel*>()) {
            // Hidden labels are passed over, since a reader would not see them.
            if (label->isVisible()) test::expectNoMissingGlyphs(label);
        }
    }
    // Returns a changed copy and leaves the cubit alone; the caller hands it to updateForm. The
    // second variant starts as a copy of the first, so it and its row get new ids, or two blocks
    // would share one id. It ends with one row more than the first.
    ProductFormData twoVariants(const ProductFormCubit& cubit) {
        ProductFormData f = cubit.formData();
        f.nameAr = QStringLiteral("شاي");
        f.isMultivariate = true;
        ProductFormVariant second = f.variants[0];
        second.id = newFormId();
        second.quantities[0].id = newFormId();
        second.quantities.append(ProductFormQuantity());
        f.variants.append(second);
        return f;
    }

    bool online = true;
    QSize windowSize{1920, 1080};
    // Keeps the toasts as pairs of kind and text, oldest first. Tests clear it when they want to
    // count from a certain step.
    ToastLog toasts;
};

// Runs 2 languages times 2 sizes. The checks inside render do the judging; the steps around it
// bring each screen into the state its picture is named after.
TEST_F(ProductScreensTest, EveryScreenRendersInBothLanguagesAndSizes) {
    seedCatalogue(25);
    // The edit form further down loads this product by its id. It is multivariate with two named
    // variables, so the fuller form gets rendered too.
    server.tenant().products[42] = Json::parse(R"({"id":42,"name_ar":"قهوة عربية",
        "name_en":"Arabic coffee","sku":"SKU-42","barcode":"6291041500213","is_multivariate":true,
        "category":{"id":1,"name_ar":"مشروبات","name_en":"Drinks"},
        "unit_measure":{"id":1,"name_ar":"حبة","name_en":"Piece"},
        "variables":[{"branch_id":1,"name_ar":"صغير","name_en":"Small","stock_quantity":5},
                     {"branch_id":2,"name_ar":"كبير","name_en":"Large","stock_quantity":3}]})");
    // The id of a seeded product is read back from the repository and not assumed.
    const qint64 firstId = test::await(repo->getProducts(1, QString())).front().product.id;
    for (AppLocale locale : {AppLocale::ar, AppLocale::en}) {
        test::useLocale(locale);
        for (QSize size : {QSize(1920, 1080), QSize(400, 800)}) {
            windowSize = size;
            {
                // Each screen lives in a block of its own, so it is destroyed before the next one
                // is built.
                ProductsScreen list;
                showAt(&list, size);
                ASSERT_TRUE(test::waitUntil([&] { return list.cubit()->is<ProductsLoaded>(); }));
                render(&list, QStringLiteral("list"));
                list.cubit()->search(QStringLiteral("nothing like this"));
                ASSERT_TRUE(test::waitUntil([&] { return list.cubit()->is<ProductsLoaded>(); }));
                // A search without a hit still counts as loaded; this label is what tells an empty
                // list from a failed or unfinished one.
                auto* empty = find<QLabel>(&list, QStringLiteral("productsEmpty"));
                ASSERT_TRUE(empty);
                EXPECT_EQ(empty->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
                render(&list, QStringLiteral("list_empty"));
            }
            {
                ProductDetailsScreen details(firstId, productScreensTestProbeSaying(true), repo);
                showAt(&details, size);
                ASSERT_TRUE(test::waitUntil([&] { return !details.isLoading(); }));
                render(&details, QStringLiteral("details"));
            }
            {
                auto cubit = std::make_shared<ProductFormCubit>(repo);
                ProductFormScreen form(std::nullopt, cubit);
                showAt(&form, size);
                ASSERT_TRUE(test::waitUntil([&] { return cubit->is<ProductFormReady>(); }));
                // Two variants in multivariate mode put more controls into the pricing section
                // than a new form has, which the narrow size has to cope with.
                cubit->updateForm(twoVariants(*cubit));
                render(&form, QStringLiteral("form_create"));
                auto* area = form.findChild<QScrollArea*>(QStringLiteral("productFormScroll"));
                ASSERT_TRUE(area);
                // The scroll range follows the layout of the new blocks. Without the wait,
                // maximum() could still be the old value and the picture would stop short of the
                // end.
                QTest::qWait(10);
                area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
                render(&form, QStringLiteral("form_create_pricing"));
            }
            {
                auto cubit = std::make_shared<ProductFormCubit>(repo);
                ProductFormScreen form(42, cubit);
                showAt(&form, size);
                ASSERT_TRUE(test::waitUntil([&] { return cubit->is<ProductFormReady>(); }));
                render(&form, QStringLiteral("form_edit"));
            }
            {
                auto cubit = std::make_shared<ProductFormCubit>(repo);
                // The server has no product 4040, so loading must end in ProductFormError and not
                // stay in the loading state.
                ProductFormScreen form(4040, cubit);
                showAt(&form, size);
                ASSERT_TRUE(test::waitUntil([&] { return cubit->is<ProductFormError>(); }));
                ASSERT_TRUE(find<QLabel>(&form, QStringLiteral("productFormError")));
                render(&form, QStringLiteral("form_error"));
            }
        }
    }
    // English goes back in because other tests find their widgets by English captions.
    test::useLocale(AppLocale::en);
}

// The cloud refuses a product it does not have with its own English text;
// the form says it in the interface language, through the string table.
TEST_F(ProductScreensTest, TheFormSaysTheCloudsRefusalInTheInterfaceLanguage) {
    for (const auto& [locale, said] :
         {std::make_pair(AppLocale::ar, QStringLiteral("لم يتم العثور على المنتج")),
          std::make_pair(AppLocale::en, QStringLiteral("Product not found"))}) {
        test::useLocale(locale);
        for (QSize size : {QSize(1920, 1080), QSize(400, 800)}) {
            // A fresh cubit for each round makes the refusal arrive, and get its wording, under
            // the language just set.
            auto cubit = std::make_shared<ProductFormCubit>(repo);
            ProductFormScreen form(4040, cubit);
            showAt(&form, size);
            ASSERT_TRUE(test::waitUntil([&] { return cubit->is<ProductFormError>(); }));
            auto* error = find<QLabel>(&form, QStringLiteral("productFormError"));
            ASSERT_TRUE(error);
            EXPECT_EQ(error->text(), said);
            render(&form, QStringLiteral("form_not_found"));
        }
    }
    test::useLocale(AppLocale::en);
}

// Only a real text shows the description block: the stored products carry
// no description, which reaches the model as the word "null".
TEST_F(ProductScreensTest, ABlankOrNullDescriptionHidesItsBlock) {
    struct Case {
        const char* description;
        bool shown;
    };
    // Both trimming and ignoring case are needed: " Null " has blanks and a capital, yet must hide
    // the block just as "null" does.
    const Case cases[] = {{"", false}, {"   ", false}, {"null", false}, {" Null ", false},
                          {"Fresh leaves", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        ProductModel product;
        product.nameAr = QStringLiteral("شاي");
        product.nameEn = QStringLiteral("Tea");
        product.description = QString::fromUtf8(c.description);
        // The view takes a model directly, so these cases need no cubit and no wait.
        ProductDetailsView view(product);
        auto* text = view.findChild<QLabel*>(QStringLiteral("productDescription"));
        auto* caption = view.findChild<QLabel*>(QStringLiteral("productDescriptionLabel"));
        // A hidden block means its widgets do not exist. findChild would also return a label that
        // is merely invisible, so null is the proof.
        EXPECT_EQ(text != nullptr, c.shown);
        EXPECT_EQ(caption != nullptr, c.shown);
        if (text) {
            EXPECT_EQ(text->text(), "Fresh leaves");
        }
    }

    // A product as stored on the device, through its details screen.
    seedCatalogue(1);
    const qint64 id = test::await(repo->getProducts(1, QString())).front().product.id;
    for (AppLocale locale : {AppLocale::ar, AppLocale::en}) {
        test::useLocale(locale);
        for (QSize size : {QSize(1920, 1080), QSize(400, 800)}) {
            ProductDetailsScreen details(id, productScreensTestProbeSaying(true), repo);
            showAt(&details, size);
            ASSERT_TRUE(test::waitUntil([&] { return !details.isLoading(); }));
            // Proves that the product itself is on the screen. If the empty state were shown
            // instead, the missing caption checked next would prove nothing.
            ASSERT_TRUE(details.findChild<ProductDetailsView*>());
            EXPECT_FALSE(details.findChild<QLabel*>(QStringLiteral("productDescriptionLabel")));
            // Goes through each label and not just the description, since a null could surface in
            // another field.
            for (QLabel* label : details.findChildren<QLabel*>())
                EXPECT_FALSE(label->text().contains(QStringLiteral("null"))) << label->text().toStdString();
            render(&details, QStringLiteral("details_without_description"));
        }
    }
    test::useLocale(AppLocale::en);
}

// Follows one product from the sidebar through the form to the server and the local database, and
// back to the top of the list.
TEST_F(ProductScreensTest, TheMainPathCreatesAProductThatListsFirst) {
    seedCatalogue(5);
    StackHost host;
    showAt(&host, QSize(1920, 1080));
    // The sidebar's "products" entry.
    host.stack->setNewScreen(ScreenDesc::of(ScreenKind::products));
    // StackHost answers the change inside setNewScreen, so the screen is there without a wait; its
    // data still has to load.
    auto* list = qobject_cast<ProductsScreen*>(host.current.data());
    ASSERT_TRUE(list);
    ASSERT_TRUE(test::waitUntil([&] { return list->cubit()->is<ProductsLoaded>(); }));

    // Opening the form asks for the connection first, so the click alone does not guarantee that
    // the form is there, hence the wait.
    QTest::mouseClick(find<PrimaryButton>(list, QStringLiteral("addProduct")), Qt::LeftButton);
    ASSERT_TRUE(
        test::waitUntil([&] { return qobject_cast<ProductFormScreen*>(host.current.data()); }));
    auto* form = qobject_cast<ProductFormScreen*>(host.current.data());
    ASSERT_TRUE(test::waitUntil([&] { return form->cubit()->is<ProductFormReady>(); }));
    // The new variant starts in both branches, which is why its one row gives two variables in the
    // request.
    EXPECT_EQ(form->cubit()->formData().variants[0].branches.size(), 2);

    // Looks the field up through the form variable at each call, so it follows a rebuilt or
    // reassigned form. A missing field is reported and gives null, which typeInto can take.
    auto line = [&](const QString& name) {
        auto* field = byKey<CustomTextFormField>(form, name);
        EXPECT_TRUE(field) << name.toStdString();
        return field ? field->lineEdit() : nullptr;
    };
    typeInto(line(QStringLiteral("Product name (Arabic)")), QStringLiteral("قهوة تركية"));
    typeInto(line(QStringLiteral("Product name (English)")), QStringLiteral("قهوة Turkish coffee"));
    // The four Arabic letters are dropped one by one as they are typed, and the blank after them
    // stays, so the name starts with a space.
    EXPECT_EQ(form->cubit()->formData().nameEn, QStringLiteral(" Turkish coffee"));
    byKey<CustomTextFormField>(form, QStringLiteral("productSku"))->suffixAction()->trigger();
    // The SKU may arrive after the trigger returns, so the form data is awaited before the field
    // is compared with it.
    ASSERT_TRUE(test::waitUntil([&] { return !form->cubit()->formData().sku.isEmpty(); }));
    EXPECT_EQ(line(QStringLiteral("productSku"))->text(), form->cubit()->formData().sku);
    typeInto(line(QStringLiteral("productBarcode")), QStringLiteral("123456789012"));
    // Twelve digits were typed and nine are kept: the field cuts while typing, so the form data
    // does not hold the longer text.
    EXPECT_EQ(form->cubit()->formData().barcode, QStringLiteral("123456789"));
    // Every category and unit the tenant has, by its English name on the
    // English screen.
    auto entries = [&](const QString& key) {
        QStringList out;
        const QComboBox* combo = byKey<CustomDropList>(form, key)->combo();
        for (int i = 0; i < combo->count(); ++i) out << combo->itemText(i);
        return out;
    };
    EXPECT_EQ(entries(QStringLiteral("Category")), (QStringList{"Drinks", "Sweets", "Groceries"}));
    EXPECT_EQ(entries(QStringLiteral("Unit measure")), (QStringList{"Piece", "Kilogram"}));
    EXPECT_EQ(entries(QStringLiteral("Brand")), (QStringList{"Tovan", "Oasis"}));
    // pick takes a position in the list checked above: 2 is Groceries, which the request names by
    // its id, 3.
    byKey<CustomDropList>(form, QStringLiteral("Category"))->pick(2);
    // Read from the host again, so that the steps below work on the screen that is current now.
    form = qobject_cast<ProductFormScreen*>(host.current.data());
    byKey<CustomDropList>(form, QStringLiteral("Unit measure"))->pick(0);
    typeInto(line(QStringLiteral("Stock quantity")), QStringLiteral("12"));
    // Price fields are keyed by the id of their price type. Types 1 and 2 both get a price here,
    // and both show up in the request below.
    typeInto(line(QStringLiteral("price_1")), QStringLiteral("10"));
    typeInto(line(QStringLiteral("price_2")), QStringLiteral("9"));

    QTest::mouseClick(form->saveButton(), Qt::LeftButton);
    // A refused save stays on the form and gives its reason in a toast, so the last toast is
    // printed if the list does not come back.
    ASSERT_TRUE(test::waitUntil([&] { return qobject_cast<ProductsScreen*>(host.current.data()); }))
        << (toasts.shown.empty() ? std::string("no toast")
                                 : toasts.shown.back().second.toStdString());
    // front() and not back(): the success message has to be the first toast of the whole run, so a
    // warning raised while typing would fail here.
    EXPECT_EQ(toasts.shown.front().second, QStringLiteral("Product saved successfully"));
    list = qobject_cast<ProductsScreen*>(host.current.data());
    // The host built a new list screen with a load of its own, so the items are awaited before the
    // new product is looked for.
    ASSERT_TRUE(test::waitUntil([&] { return list->cubit()->is<ProductsLoaded>(); }));
    ASSERT_FALSE(list->cubit()->items().isEmpty());
    EXPECT_EQ(list->cubit()->items().front().product.nameAr, QStringLiteral("قهوة تركية"));

    // What the cloud received.
    std::optional<Json> body;
    // There is no break, so the last create request is the one kept. If none was sent, body stays
    // empty and the ASSERT stops the test before it is read.
    for (const auto& request : server.requests()) {
        if (request.path == QStringLiteral("/mobile/product/create")) body = request.json;
    }
    ASSERT_TRUE(body);
    EXPECT_EQ((*body)["variables"].size(), 2u);
    EXPECT_EQ((*body)["variables"][0]["prices"][0]["tenant_price_type_id"], "1");
    EXPECT_EQ((*body)["variables"][0]["prices"][1]["tenant_price_type_id"], "2");
    EXPECT_EQ((*body)["variables"][0]["stock_quantity"], 12);
    // A variable named after its unit takes the unit's own name in each
    // language, whatever the screen's.
    for (const Json& variable : (*body)["variables"]) {
        EXPECT_EQ(variable["name_ar"], "حبة");
        EXPECT_EQ(variable["name_en"], "Piece");
    }
    EXPECT_EQ((*body)["category_id"], 3);
    EXPECT_EQ((*body)["unit_measure_id"], 1);
    EXPECT_EQ((*body)["barcode"], "123456789");
    // The save must also reach the local table; the row with the highest id is taken as the one
    // just added.
    const Rows rows = test::await(
        db->query(QStringLiteral("SELECT name_ar, sku FROM products ORDER BY id DESC LIMIT 1")));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["name_ar"], "قهوة تركية");
}

// A stock below 0 the cloud gave for branch 1 belongs to branch 1: ticking
// branch 2 on the variant would send it for branch 2 as well, a stock the
// user never saw come from the cloud, so the save is refused like a typed
// one; without branch 2 the -3 goes back to branch 1 as it came.
TEST_F(ProductScreensTest, ANegativeStockIsNotCarriedIntoAnAddedBranch) {
    // The prices for types 1 and 2 are filled in so that the stock of -3 is the one thing the save
    // can object to.
    server.tenant().products[42] = Json::parse(R"({"id":42,"name_ar":"قهوة","name_en":"Coffee",
        "sku":"SKU-42","barcode":"420042","category":{"id":1,"name_en":"Drinks"},
        "unit_measure":{"id":1,"name_en":"Piece"},
        "variables":[{"branch_id":1,"stock_quantity":-3,"purchase_price":4,
                      "prices":[{"tenant_price_type_id":1,"price":10},
                                {"tenant_price_type_id":2,"price":9}]}]})");
    auto cubit = std::make_shared<ProductFormCubit>(repo);
    ProductFormScreen form(42, cubit);
    showAt(&form, {1920, 1080});
    ASSERT_TRUE(test::waitUntil([&] { return cubit->is<ProductFormReady>(); }));
    // Goes through the server's log anew at each call, so it can serve as the condition of a wait.
    const auto updates = [&] {
        std::vector<Json> sent;
        for (const auto& request : server.requests())
            if (request.path == QStringLiteral("/mobile/product/update/42") && request.json)
                sent.push_back(*request.json);
        return sent;
    };
    // The variant's branch list as shown (the form rebuilds its blocks),
    // opened, one box ticked or unticked, and closed again.
    const auto tickBranch = [&](int index) {
        CustomMultiDropList* branches = nullptr;
        // A rebuild can leave the earlier list in the tree for a while; the visible one is the one
        // a user could click. The wait covers the moment when none is visible yet.
        ASSERT_TRUE(test::waitUntil([&] {
            for (auto* list : allByKey<CustomMultiDropList>(&form, QStringLiteral("variantBranches")))
                if (list->isVisible()) branches = list;
            return branches != nullptr;
        }));
        QTest::mouseClick(branches->field(), Qt::LeftButton);
        ASSERT_TRUE(test::waitUntil([&] { return branches->isPanelOpen(); }));
        // index is a position in the list of branches, so 1 is the second branch.
        QCheckBox* box = branches->checkBoxes().at(index);
        QTest::mouseClick(box, Qt::LeftButton, {}, box->rect().center());
        QCoreApplication::processEvents();
        // A click on the field toggles the panel, so clicking after the tick has already closed it
        // would open it again.
        if (branches->isPanelOpen()) QTest::mouseClick(branches->field(), Qt::LeftButton);
        ASSERT_TRUE(test::waitUntil([&] { return !branches->isPanelOpen(); }));
    };
    tickBranch(1);
    // The ASSERTs inside tickBranch leave just the lambda. This check stops the test itself if the
    // tick had no effect.
    ASSERT_EQ(cubit->formData().variants[0].branches.size(), 2);
    QTest::mouseClick(form.saveButton(), Qt::LeftButton);
    // The toast is awaited first: looking at the requests straight after the click could pass
    // merely because nothing had been sent yet.
    ASSERT_TRUE(test::waitUntil([&] { return !toasts.shown.empty(); }));
    EXPECT_EQ(toasts.shown.back(),
              std::make_pair(ToastKind::error,
                             QStringLiteral("Prices and stock quantity cannot be below 0 "
                                            "(Variant 1, Quantity 1)")));
    EXPECT_TRUE(updates().empty());

    // The same box again, now to untick it, which leaves branch 1 with the stock that came from
    // the cloud.
    tickBranch(1);
    ASSERT_EQ(cubit->formData().variants[0].branches.size(), 1);
    toasts.shown.clear();
    QTest::mouseClick(form.saveButton(), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return updates().size() == 1; }));
    const Json variables = updates()[0]["variables"];
    ASSERT_EQ(variables.size(), 1u);
    EXPECT_EQ(variables[0]["branch_id"], 1);
    // Compared as text, so that -3.0 would not pass for the integer that came in.
    EXPECT_EQ(variables[0]["stock_quantity"].dump(), "-3");
}

// Prices and the stock typed past the keypad's 15 digits stop there with its
// warning; the bundle barcode is a code, not an amount, and takes more.
TEST_F(ProductScreensTest, NumbersStopAtFifteenDigitsAndCodesDoNot) {
    auto cubit = std::make_shared<ProductFormCubit>(repo);
    ProductFormScreen form(std::nullopt, cubit);
    showAt(&form, QSize(1920, 1080));
    ASSERT_TRUE(test::waitUntil([&] { return cubit->is<ProductFormReady>(); }));
    // The switch goes on so that the form has a bundle barcode field to type into.
    ProductFormData bundle = cubit->formData();
    bundle.isSoldAsBundle = true;
    cubit->updateForm(bundle);
    toasts.shown.clear();
    // Twenty nines against a limit of 15: in each of the three number fields five keys are refused
    // with one toast each, which makes the 15 toasts counted below.
    const QString nines = QStringLiteral("99999999999999999999");
    for (const QString& key : {QStringLiteral("price_1"), t.productsPageDataStockQuantity,
                               t.productsPageDataSalesPrice}) {
        auto* field = byKey<CustomTextFormField>(&form, key);
        ASSERT_TRUE(field) << key.toStdString();
        // Over the 0 the field starts with, as a cashier would.
        field->lineEdit()->setFocus();
        // With the text selected, the first key replaces it. Otherwise the nines would join what
        // is already there and the field would not hold just nines.
        field->lineEdit()->selectAll();
        typeInto(field->lineEdit(), nines);
        EXPECT_EQ(field->lineEdit()->text(), "999999999999999") << key.toStdString();
    }
    // The price is held as a number and the stock as text, so the two are compared in different
    // forms. Both must match what the field shows, with no digit lost or rounded.
    EXPECT_EQ(cubit->formData().variants[0].quantities[0].prices.value("1"),
              Num(qint64(999999999999999)));
    EXPECT_EQ(cubit->formData().variants[0].quantities[0].stockQuantity, "999999999999999");
    EXPECT_EQ(toasts.shown.size(), 15u);
    for (const auto& shown : toasts.shown)
        EXPECT_EQ(shown.second, QStringLiteral("A number can have at most 15 digits"));
    auto* barcode = byKey<CustomTextFormField>(&form, t.productsPageDataBundleBarcode);
    ASSERT_TRUE(barcode);
    // The toasts were counted before this, so the barcode is judged by its text alone: the 20
    // digits stay.
    typeInto(barcode->lineEdit(), nines);
    EXPECT_EQ(barcode->lineEdit()->text(), nines);
}

TEST_F(ProductScreensTest, PricingBlocksFollowTheForm) {
    auto cubit = std::make_shared<ProductFormCubit>(repo);
    ProductFormScreen form(std::nullopt, cubit);
    showAt(&form, QSize(1920, 1080));
    ASSERT_TRUE(test::waitUntil([&] { return cubit->is<ProductFormReady>(); }));
    // Both helpers search anew at each call, because the form replaces its blocks. count goes by
    // the key of a control, while blocks goes by the start of the object name, since the name of a
    // quantity block ends in the id of its row.
    auto count = [&](const QString& name) { return int(allByKey<QWidget>(&form, name).size()); };
    auto blocks = [&](const QString& prefix) {
        int n = 0;
        for (QWidget* w : form.findChildren<QWidget*>())
            if (w->objectName().startsWith(prefix)) ++n;
        return n;
    };
    EXPECT_EQ(blocks(QStringLiteral("variantBlock_")), 1);
    EXPECT_EQ(blocks(QStringLiteral("quantityBlock_")), 1);
    // Outside multivariate mode a lone variant with one row offers no controls to name, add or
    // delete rows, nor to delete the variant.
    EXPECT_EQ(count(QStringLiteral("Quantity name (Arabic)")), 0);
    EXPECT_EQ(count(QStringLiteral("addQuantityRow")), 0);
    EXPECT_EQ(count(QStringLiteral("deleteQuantityRow")), 0);
    EXPECT_EQ(count(QStringLiteral("deleteVariant")), 0);

    ProductFormData multi = cubit->formData();
    multi.isMultivariate = true;
    cubit->updateForm(multi);
    // Counted right after updateForm with no event handling in between, so the form has to rebuild
    // within the call, and replaced controls must no longer be found under it.
    EXPECT_EQ(count(QStringLiteral("Quantity name (Arabic)")), 1);
    byKey<CircleActionButton>(&form, QStringLiteral("addQuantityRow"))->click();
    // The button is looked up a second time because the first click may have rebuilt the block
    // that held it. Two clicks take the variant from 1 row to 3.
    byKey<CircleActionButton>(&form, QStringLiteral("addQuantityRow"))->click();
    EXPECT_EQ(cubit->formData().variants[0].quantities.size(), 3);
    EXPECT_EQ(count(QStringLiteral("deleteQuantityRow")), 3);
    ProductFormData single = cubit->formData();
    single.isMultivariate = false;
    cubit->updateForm(single);
    EXPECT_EQ(count(QStringLiteral("addQuantityRow")), 0);
    // Switching multivariate off takes away the row controls but keeps the three rows in the data,
    // so switching it by mistake loses nothing.
    EXPECT_EQ(cubit->formData().variants[0].quantities.size(), 3);

    // Copy: two branches and three rows give six more entries.
    const size_t before = formatProductDataForSubmit(cubit->formData())["variables"].size();
    // The entries go from 2 times 3, which is 6, to 12. The copy keeps the branches but needs an
    // id of its own, as the id is what tells two otherwise equal variants apart.
    byKey<CircleActionButton>(&form, QStringLiteral("copyVariant"))->click();
    ASSERT_EQ(cubit->formData().variants.size(), 2);
    EXPECT_EQ(cubit->formData().variants[1].branches, cubit->formData().variants[0].branches);
    EXPECT_NE(cubit->formData().variants[1].id, cubit->formData().variants[0].id);
    EXPECT_EQ(formatProductDataForSubmit(cubit->formData())["variables"].size(), before + 6);
    // Both variants now have a delete button, while the lone one had none, so the screen offers no
    // way to delete the last variant.
    EXPECT_EQ(count(QStringLiteral("deleteVariant")), 2);
    allByKey<CircleActionButton>(&form, QStringLiteral("deleteVariant")).front()->click();
    EXPECT_EQ(cubit->formData().variants.size(), 1);

    // The header button adds a variant without branches and priced at 0.
    QTest::mouseClick(byKey<PrimaryButton>(&form, QStringLiteral("addNewQuantity")),
                      Qt::LeftButton);
    ASSERT_EQ(cubit->formData().variants.size(), 2);
    EXPECT_TRUE(cubit->formData().variants[1].branches.isEmpty());
    // The new row needs an entry for each price type, because validation looks for the entry and
    // reports a row without it as incomplete.
    EXPECT_EQ(cubit->formData().variants[1].quantities[0].prices.size(),
              cubit->formData().tenantPriceTypes.size());
}

TEST_F(ProductScreensTest, SwitchesShowAndHideTheirFields) {
    // Set before the cubit exists, since the form takes its tenant defaults while it loads.
    server.tenant().productDefaults["enable_tobacco_tax"] = true;
    auto cubit = std::make_shared<ProductFormCubit>(repo);
    ProductFormScreen form(std::nullopt, cubit);
    showAt(&form, QSize(1920, 1080));
    ASSERT_TRUE(test::waitUntil([&] { return cubit->is<ProductFormReady>(); }));
    // Looks the tile up each time and gives null when there is none, so it also serves to check
    // that a tile is gone.
    auto tile = [&](const QString& name) { return byKey<ProductFormSwitchTile>(&form, name); };
    ProductFormData f = cubit->formData();
    f.isStocked = true;
    f.isPurchasedAsBundle = true;
    cubit->updateForm(f);
    ASSERT_TRUE(tile(QStringLiteral("Purchased as bundle")));
    EXPECT_TRUE(byKey<CustomTextFormField>(&form, QStringLiteral("Bundle units count")));
    // One click changes three values: the product is no longer stocked or purchased as a bundle,
    // and it is now sold when out of stock. The units field goes as well, because neither bundle
    // switch is on any more.
    tile(QStringLiteral("Product in stock"))->switchButton()->click();
    EXPECT_FALSE(cubit->formData().isStocked);
    EXPECT_FALSE(cubit->formData().isPurchasedAsBundle);
    EXPECT_TRUE(cubit->formData().isSoldWhenOutOfStock);
    EXPECT_FALSE(tile(QStringLiteral("Purchased as bundle")));
    EXPECT_FALSE(byKey<CustomTextFormField>(&form, QStringLiteral("Bundle units count")));
    // Either bundle switch is enough to bring the units field back.
    tile(QStringLiteral("Sold as bundle"))->switchButton()->click();
    EXPECT_TRUE(byKey<CustomTextFormField>(&form, QStringLiteral("Bundle units count")));

    // An emptied bundle count shows 1 once the field is left.
    auto* units =
        byKey<CustomTextFormField>(&form, QStringLiteral("Bundle units count"))->lineEdit();
    units->clear();
    // Clearing the text does not end the editing, so the signal is sent by hand in place of
    // leaving the field.
    emit units->editingFinished();
    EXPECT_EQ(units->text(), QStringLiteral("1"));

    // The section depends on the tenant's feature and the rate field on the product's own switch,
    // so the section is there first without the rate.
    EXPECT_TRUE(byKey<QWidget>(&form, QStringLiteral("ProductTaxSection")));
    EXPECT_FALSE(byKey<CustomTextFormField>(&form, QStringLiteral("Tax rate")));
    tile(QStringLiteral("Product under tax"))->switchButton()->click();
    EXPECT_TRUE(byKey<CustomTextFormField>(&form, QStringLiteral("Tax rate")));
    EXPECT_TRUE(tile(QStringLiteral("Price includes tax")));
}

TEST_F(ProductScreensTest, WithoutTaxFeaturesOrPriceTypesTheFormShrinks) {
    // Both changes go in before the cubit loads. The first takes away the tax section, the second
    // leaves a quantity row without price fields.
    server.tenant().productDefaults["enable_product_tax"] = false;
    server.tenant().priceTypes = Json::array();
    auto cubit = std::make_shared<ProductFormCubit>(repo);
    ProductFormScreen form(std::nullopt, cubit);
    showAt(&form, QSize(400, 800));
    ASSERT_TRUE(test::waitUntil([&] { return cubit->is<ProductFormReady>(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(form.findChildren<ProductFormSectionCard*>().size(), 3);
    EXPECT_FALSE(byKey<QWidget>(&form, QStringLiteral("ProductTaxSection")));
    QStringList rowFields;
    // The block carries the row's id in its object name, which ties the widget to its entry in the
    // form data.
    auto* row = form.findChild<QWidget*>(QStringLiteral("quantityBlock_") +
                                         cubit->formData().variants[0].quantities[0].id);
    ASSERT_TRUE(row);
    for (auto* field : row->findChildren<CustomTextFormField*>())
        rowFields << field->property("key").toString();
    // The exact list also shows that no price field is left and that the fields keep their order.
    EXPECT_EQ(rowFields, (QStringList{"Stock quantity", "Purchase price", "Minimum sale price"}));
    // A width of 400 selects the narrow layout, where each grid falls back to one column.
    for (auto* grid : form.findChildren<ProductFormGrid*>()) EXPECT_EQ(grid->columns(), 1);
}

TEST(ProductFormGridLayout, ColumnsShareTheWidth) {
    QList<QWidget*> children;
    for (int i = 0; i < 5; ++i)
        children << new PlainLabel(QStringLiteral("a rather long caption %1").arg(i));
    ProductFormGrid grid(children, 3, false);
    grid.resize(600, 300);
    grid.show();
    QCoreApplication::processEvents();
    // Three columns of 192 take 576 of the 600 pixels and leave 24 for spacing. The captions must
    // not make one column wider than another.
    for (QWidget* child : children) EXPECT_EQ(child->width(), 192);
    // The 9 columns asked for are capped at 4, and with the compact argument true the grid has one
    // column whatever was asked for.
    EXPECT_EQ(ProductFormGrid({}, 9, false).columns(), 4);
    EXPECT_EQ(ProductFormGrid({}, 3, true).columns(), 1);
    // With no scope set around the grid the answer is compact, although this grid was itself built
    // with compact off.
    EXPECT_TRUE(ProductFormLayoutScope::isCompactOf(&grid));
}

// A variable of 22 before VAT whose minimum is 70 % of it: 15.399999999999999
// as a double, an amount on the screen.
TEST_F(ProductScreensTest, DetailsShowVariableAmountsInTheAmountFormat) {
    // Each amount tests one thing: 15.399999999999999 is rounded to 15.40, 3.3 is padded to 3.30,
    // and 22 plus 15 % tax comes to 25.30.
    const Json row = Json::parse(R"({"id":1,"product_id":1,"is_taxable":1,"tax":15,
        "stock_quantity":2,"purchase_price":3.3,"min_sale_price":15.399999999999999,
        "price_details":[{"tenant_price_type_id":1,
                          "price_type":{"id":1,"key":"retail","is_default":true},
                          "price_with_out_any_tax":22}]})");
    ProductModel product;
    product.id = 1;
    product.nameEn = product.nameAr = QStringLiteral("Rice");
    product.vars = {ProductVariableModel::fromJson(row)};
    ProductDetailsView view(product);
    QStringList texts;
    // Caption and amount share one label, so whole texts are collected and compared.
    for (QLabel* label : view.findChildren<QLabel*>()) texts << label->text();
    EXPECT_TRUE(texts.contains(t.productsPageViewMinSalePrice + QStringLiteral(": 15.40")))
        << texts.join('|').toStdString();
    // The caption productsPageViewSalesPrice stands in front of purchase_price, the 3.3 in the
    // row.
    EXPECT_TRUE(texts.contains(t.productsPageViewSalesPrice + QStringLiteral(": 3.30")))
        << texts.join('|').toStdString();
    EXPECT_TRUE(texts.contains(t.productsPageViewSalesPriceType + QStringLiteral(": 25.30")))
        << texts.join('|').toStdString();
}

TEST_F(ProductScreensTest, ListCellsShowIdsAndPlainPrices) {
    seedCatalogue(3);
    ProductsScreen list;
    showAt(&list, QSize(1920, 1080));
    ASSERT_TRUE(test::waitUntil([&] { return list.cubit()->is<ProductsLoaded>(); }));
    for (const auto& item : list.cubit()->items()) {
        // Rows are keyed by the product's id and not by position, so the lookup holds whatever the
        // order of the list is.
        auto* row = byKey<RowTable>(&list, QStringLiteral("productRow_%1").arg(item.product.id));
        ASSERT_TRUE(row);
        // The id must come out as the bare digits that QString::number writes, with no grouping or
        // decimals.
        EXPECT_EQ(RowTable::leadingText(QVariant::fromValue(item.product.id)),
                  QString::number(item.product.id));
    }
    // Three products fit on one page, so there is nothing more to load and no button.
    EXPECT_FALSE(byKey<PrimaryButton>(&list, QStringLiteral("productsLoadMore")));

    // A product without variables must still give a text for price and quantity, 0 in both, and
    // not fail on the empty list.
    ProductListItemModel bare;
    EXPECT_EQ(productListPriceText(bare), QStringLiteral("0"));
    EXPECT_EQ(bare.totalQuantity().toString(), QStringLiteral("0"));
    const Json priced = Json::parse(R"({"id":1,"is_taxable":1,"tax":15,"stock_quantity":2,
        "prices":[{"tenant_price_type_id":1,"price_type":{"id":1,"key":"retail","is_default":true},
                   "price_with_out_any_tax":20}]})");
    const Json unpriced = Json::parse(R"({"id":2,"prices":[]})");
    ProductListItemModel whole;
    whole.product.vars = {ProductVariableModel::fromJson(priced)};
    // 20 plus 15 % tax is 23, shown here without decimals, unlike the two decimals on the details
    // screen.
    EXPECT_EQ(productListPriceText(whole), QStringLiteral("23"));
    ProductListItemModel multi;
    multi.product.isMultivariate = true;
    multi.product.vars = {ProductVariableModel::fromJson(unpriced),
                          ProductVariableModel::fromJson(unpriced)};
    // A multivariate product shows two prices with a dash between them even when they are equal;
    // variables without prices count as 0.
    EXPECT_EQ(productListPriceText(multi), QStringLiteral("0 - 0"));
}

// With 45 products the first click brings the list to 40 and the second adds the last 5, after
// which the button has to go.
TEST_F(ProductScreensTest, LoadMorePagesAndDisappears) {
    seedCatalogue(45);
    ProductsScreen list;
    showAt(&list, QSize(1920, 1080));
    ASSERT_TRUE(test::waitUntil([&] { return list.cubit()->is<ProductsLoaded>(); }));
    for (int expected : {40, 45}) {
        // Looked up again in each round, since a loaded page may have redrawn the list with a new
        // button.
        auto* more = byKey<PrimaryButton>(&list, QStringLiteral("productsLoadMore"));
        ASSERT_TRUE(more);
        QTest::mouseClick(more, Qt::LeftButton);
        ASSERT_TRUE(test::waitUntil([&] { return list.cubit()->items().size() == expected; }));
    }
    // Lets the list finish its update after the last page before the button is looked for.
    QCoreApplication::processEvents();
    EXPECT_FALSE(byKey<PrimaryButton>(&list, QStringLiteral("productsLoadMore")));
}

TEST_F(ProductScreensTest, OfflineNothingOpensButTheDetails) {
    seedCatalogue(2);
    // Has to come before the host builds the list, because the probe copies the value when the
    // cubit is made.
    online = false;
    StackHost host;
    showAt(&host, QSize(1920, 1080));
    host.stack->setNewScreen(ScreenDesc::of(ScreenKind::products));
    auto* list = qobject_cast<ProductsScreen*>(host.current.data());
    ASSERT_TRUE(test::waitUntil([&] { return list->cubit()->is<ProductsLoaded>(); }));
    const qint64 id = list->cubit()->items().front().product.id;
    // Both calls can be awaited directly because a refusal ends them without opening anything. A
    // new form and an edit are refused alike, with one toast each.
    test::await(list->openForm(std::nullopt));
    test::await(list->openForm(id));
    EXPECT_EQ(host.stack->currentScreen()->kind, ScreenKind::products);
    ASSERT_EQ(toasts.shown.size(), 2u);
    EXPECT_EQ(toasts.shown[0].second, QStringLiteral("No internet connection"));

    test::await(list->openDetails(id));
    EXPECT_EQ(host.stack->currentScreen()->kind, ScreenKind::productDetails);
    auto* details = qobject_cast<ProductDetailsScreen*>(host.current.data());
    ASSERT_TRUE(details);
    ASSERT_TRUE(test::waitUntil([&] { return !details->isLoading(); }));
    // The details must hold a real product while offline; the screen alone could also be showing
    // its empty state.
    ASSERT_TRUE(details->product());
    // Built outside the stack with a probe of its own, so that edit() can be called directly. Its
    // refusal takes the toast count from 2 to 3.
    ProductDetailsScreen offline(id, productScreensTestProbeSaying(false), repo);
    showAt(&offline, QSize(1920, 1080));
    test::await(offline.edit());
    EXPECT_EQ(toasts.shown.size(), 3u);

    // An unknown id must end the loading and show the empty text, not leave the screen waiting.
    ProductDetailsScreen missing(999999, productScreensTestProbeSaying(true), repo);
    showAt(&missing, QSize(400, 800));
    ASSERT_TRUE(test::waitUntil([&] { return !missing.isLoading(); }));
    auto* none = missing.findChild<QLabel*>(QStringLiteral("productDetailsEmpty"));
    ASSERT_TRUE(none);
    EXPECT_EQ(none->text(), QStringLiteral("No items found"));
}

}  // namespace
}  // namespace products_test

namespace products_test {
namespace {

TEST_F(ProductScreensTest, MobileReturnsReloadAfterTheDetailsButNotAfterAnUnsavedForm) {
    seedCatalogue(3);
    windowSize = QSize(400, 800);
    // Here the screens open as pages through the router and not through the desktop stack, so the
    // list is reached by way of topPage.
    Navigator nav([](const PageRoute& route) { return AppRouter::buildPage(route); });
    showAt(&nav, QSize(400, 800));
    auto root = nav.pushAndPopAll(ProductsRoute());
    ProductsScreen* list = nullptr;
    ASSERT_TRUE(test::waitUntil([&] {
        list = qobject_cast<ProductsScreen*>(nav.topPage());
        // The page may be the screen itself or a wrapper around it, so both are tried.
        if (!list && nav.topPage()) list = nav.topPage()->findChild<ProductsScreen*>();
        return list && list->cubit()->is<ProductsLoaded>();
    }));
    int resets = 0;
    // Connected after the first load has finished, so the counter sees reloads and not the initial
    // load.
    QObject::connect(list->cubit().get(), &Cubit::changed, list, [&] {
        if (list->cubit()->is<ProductsLoading>()) ++resets;
    });

    // The task ends once the pushed page is gone, so it is kept, the page is popped, and then it
    // is awaited. Awaiting it first would wait for a pop that has not been made.
    auto form = list->openForm(std::nullopt);
    ASSERT_TRUE(test::waitUntil([&] { return nav.pageCount() == 2; }));
    nav.pop();
    test::await(std::move(form));
    // Nothing was saved, so the list keeps what it has loaded.
    EXPECT_EQ(resets, 0);

    auto details = list->openDetails(list->cubit()->items().front().product.id);
    ASSERT_TRUE(test::waitUntil([&] { return nav.pageCount() == 2; }));
    nav.pop();
    test::await(std::move(details));
    // Exactly one reload: a second ProductsLoading on the way back from the details would be
    // counted as well.
    EXPECT_EQ(resets, 1);
}

}  // namespace
}  // namespace products_test

namespace products_test {
namespace {

TEST_F(ProductScreensTest, RoutesBuildTheirScreensFromTheirParameters) {
    // Gives an empty text for a number no route has, which then fails the comparison.
    const auto numbered = [](int number) {
        for (const RouteEntry& entry : AppRouter::routes())
            if (entry.number == number) return entry.name;
        return QString();
    };
    EXPECT_EQ(numbered(34), QStringLiteral("ProductsRoute"));
    EXPECT_EQ(numbered(35), QStringLiteral("ProductDetailsRoute"));
    EXPECT_EQ(numbered(36), QStringLiteral("ProductFormRoute"));

    const ProductDetailsRoute details(7);
    // The details page needs an id, so it is part of the path. The form's id is optional and goes
    // into the query, which stays empty for a new product.
    EXPECT_EQ(details.pathParams.value(QStringLiteral("productId")).toLongLong(), 7);
    const ProductFormRoute edit(42);
    EXPECT_EQ(edit.queryParams.value(QStringLiteral("productId")).toLongLong(), 42);
    EXPECT_TRUE(ProductFormRoute().queryParams.isEmpty());

    std::unique_ptr<QWidget> page(AppRouter::buildPage(details));
    EXPECT_TRUE(qobject_cast<ProductDetailsScreen*>(page.get()));
    page.reset(AppRouter::buildPage(ProductFormRoute()));
    auto* form = qobject_cast<ProductFormScreen*>(page.get());
    ASSERT_TRUE(form);
    EXPECT_TRUE(test::waitUntil([&] { return form->cubit()->is<ProductFormReady>(); }));
    // No id in the query means a new product, and the cubit reports that as no value and not as 0.
    EXPECT_EQ(form->cubit()->productId(), std::nullopt);
    page.reset();

    // Copied into a plain PageRoute so that its parameter can be changed. The text begins with a
    // valid 7, so a parser that stopped after the leading digits would open product 7; the whole
    // text has to be a number, or building the page throws.
    PageRoute broken = ProductDetailsRoute(7);
    broken.pathParams[QStringLiteral("productId")] = QStringLiteral("7; DROP");
    EXPECT_THROW(AppRouter::buildPage(broken), RouteError);
}

}  // namespace
}  // namespace products_test
