/*
 * Tests the invoice product search field against a search function that filters a small catalogue
 * by name prefix, and then the function that decides what happens with a chosen product. The
 * fixture records the texts searched for, and its gate can hold back the first answer so that a
 * later one overtakes it. The last test calls chooseInvoiceProduct directly, without a field.
 */
#include <QCoroSignal>
#include <QListWidget>

#include "app/presentation/sales_invoices/widgets/invoice_product_search_field.h"
#include "kit2_support.h"
#include "test_gate.h"

namespace {

// Variable ids come from the product id: product 2 with three variables gets 20, 21 and 22, so
// they never equal the ids of the products used here.
ProductModel product(qint64 id, QString name, QString sku, int variables, bool multivariate = false) {
    ProductModel p;
    p.id = id;
    p.nameAr = name;
    p.nameEn = name;
    p.sku = std::move(sku);
    p.isMultivariate = multivariate;
    for (int i = 0; i < variables; ++i) {
        ProductVariableModel v;
        v.id = id * 10 + i;
        p.vars.append(v);
    }
    return p;
}

class ProductSearch : public kit2::Kit2Test {
protected:
    // Answers from a fixed catalogue; the first call can be held open.
    QList<ProductModel> catalogue{product(1, "Tea", "T-1", 1), product(2, "Tee shirt", "TS-2", 3, true)};
    QStringList asked;
    test::Gate gate;
    bool holdFirst = false;

    InvoiceProductSearchField::Search search() {
        return [this](QString q) -> QCoro::Task<QList<ProductModel>> {
            // Read before the text is appended, so only the first call can see an empty list and
            // be held.
            const bool hold = holdFirst && asked.isEmpty();
            asked.append(q);
            if (hold) co_await gate.passed();
            QList<ProductModel> out;
            for (const ProductModel& p : catalogue)
                if (p.nameEn.startsWith(q, Qt::CaseInsensitive)) out.append(p);
            co_return out;
        };
    }
};

TEST_F(ProductSearch, TypingOffersNameAndSkuAndAPickHandsTheProductOver) {
    auto* field = put(new InvoiceProductSearchField(search()));
    QList<qint64> chosen;
    QObject::connect(field, &InvoiceProductSearchField::productChosen,
                     [&](const ProductModel& p) { chosen.append(p.id); });
    kit2::typeText(field->lineEdit(), "te");
    QTRY_COMPARE(field->suggestionLabels(), (QStringList{"Tea\nT-1", "Tee shirt\nTS-2"}));
    EXPECT_EQ(asked, QStringList{"te"});  // one search after the pause, not one per key
    // Only the multivariate product carries the mark.
    EXPECT_TRUE(field->suggestionsBox()->item(0)->icon().isNull());
    EXPECT_FALSE(field->suggestionsBox()->item(1)->icon().isNull());
    QTest::keyClick(field->lineEdit(), Qt::Key_Down);
    // The first Down lands on row 0 and the second on row 1, which is product 2.
    QTest::keyClick(field->lineEdit(), Qt::Key_Down);
    QTest::keyClick(field->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(chosen, QList<qint64>{2});
    EXPECT_FALSE(field->suggestionsBox()->isVisible());
    field->clearAndUnfocus();
    EXPECT_TRUE(field->lineEdit()->text().isEmpty());
}

TEST_F(ProductSearch, AnOlderAnswerNeverReplacesANewerOne) {
    holdFirst = true;
    auto* field = put(new InvoiceProductSearchField(search()));
    field->lineEdit()->setText("tee");
    // Starts the search for "tee" at once, without the typing pause. As the first call it stops at
    // the gate.
    field->searchNow();
    field->lineEdit()->setText("tea");
    field->searchNow();
    QTRY_COMPARE(field->suggestionLabels(), QStringList{"Tea\nT-1"});
    // Lets the "tee" answer arrive last. If it were accepted, "Tee shirt" would replace the row
    // shown.
    gate.open();
    settle();
    EXPECT_EQ(field->suggestionLabels(), QStringList{"Tea\nT-1"});
}

TEST_F(ProductSearch, TheUsualChoiceRefusesAProductWithoutVariablesAndAddsASingleOne) {
    QList<qint64> added;
    auto add = [&](const ProductModel& p) { added.append(p.id); };
    auto addVariable = [&](const ProductModel&, const ProductVariableModel& v) { added.append(v.id); };
    bool noVariables = true;
    // The result is read straight after the call, so the coroutine must finish without suspending.
    // The flag starts as true to prove that false was really written.
    [&]() -> QCoro::Task<> {
        noVariables = co_await chooseInvoiceProduct(host.get(), product(3, "Bare", "B", 0), false, add, addVariable);
    }();
    EXPECT_FALSE(noVariables);
    ASSERT_FALSE(toasts.empty());
    EXPECT_EQ(toasts.back().text, t.productHasNoVariables);
    bool single = false;
    [&]() -> QCoro::Task<> {
        single = co_await chooseInvoiceProduct(host.get(), catalogue[0], false, add, addVariable);
    }();
    EXPECT_TRUE(single);
    // The id 1 shows that the product callback ran; the variable callback would have added 10.
    EXPECT_EQ(added, QList<qint64>{1});
}

}  // namespace
