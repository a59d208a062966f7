/*
 * Tests the table models that show a quotation's lines, one over a live draft and one over a
 * stored list. The draft's model works both ways: edits made through setData must reach the cubit,
 * and changes made on the cubit must come back as the matching row signals. Signal spies count
 * those notifications, while Qt's model tester watches the model's consistency during the whole
 * test. The stored model shows the same columns but lets nothing be edited.
 */
#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include "app/presentation/offers_invoices/controller/create_offers_invoice_cubit.h"
#include "app/presentation/offers_invoices/screens/creation_offers_invoice_screen.h"
#include "app/presentation/offers_invoices/screens/offers_invoices_screens.h"
#include "helper/text_forms.h"
#include "offers_fixture.h"

namespace offerstest {
namespace {

class OffersLinesModel : public OffersTest {};

// Quantity, price, discount, tax and total as the table shows them.
QStringList offersModelFigures(const LinesModel& model, int row) {
    // Column 1 holds the name and is compared separately; the figures are columns 2 to 6, in the
    // order quantity, price, discount, tax, total.
    QStringList out;
    for (int column = 2; column <= 6; ++column) out << model.index(row, column).data().toString();
    return out;
}

TEST_F(OffersLinesModel, FollowsTheDraftLineByLineUnderTheModelTester) {
    auto cubit = initialized();
    std::unique_ptr<LinesModel> model(makeOffersLinesModel(cubit, nullptr));
    // Fatal mode aborts the run at the first broken model rule, such as a row count that changes
    // without its insert or remove signals. The tester is declared after the model and so is
    // destroyed before it.
    QAbstractItemModelTester tester(model.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    // The spies are connected before the first product is added, so the counts below include every
    // row signal of the draft.
    QSignalSpy inserted(model.get(), &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(model.get(), &QAbstractItemModel::rowsRemoved);
    QSignalSpy changed(model.get(), &QAbstractItemModel::dataChanged);
    QSignalSpy reset(model.get(), &QAbstractItemModel::modelReset);

    cubit->addProduct(tea());
    const ProductModel twoSizes = coffee();
    // The second line is the Large coffee, whose own price of 150 is replaced by a typed 50
    // further down.
    cubit->addProductWithVariable(twoSizes, twoSizes.vars[1]);
    ASSERT_EQ(model->rowCount(), 2);
    EXPECT_EQ(inserted.size(), 2);
    EXPECT_EQ(model->index(0, 1).data().toString(), cubit->items[0].name());
    EXPECT_EQ(offersModelFigures(*model, 0), (QStringList{"1", "100", "0%", "15%", "115"}));

    // The keypad's quantity is cut to a whole number; only its line is read.
    EXPECT_TRUE(model->setData(model->index(0, 2), QVariant::fromValue(Num(2.7)), Qt::EditRole));
    EXPECT_EQ(cubit->items[0].quantity, Num(2));
    // Exactly one dataChanged may follow one edit. A model that reset itself or announced every
    // row would lose the view's selection or redraw lines that did not change.
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed[0][0].value<QModelIndex>().row(), 0);
    EXPECT_EQ(model->index(0, 2).data().toString(), "2");
    // A price typed by hand, then a discount past 100 % that the draft refuses.
    EXPECT_TRUE(model->setData(model->index(1, 3), QVariant::fromValue(Num(50)), Qt::EditRole));
    EXPECT_EQ(model->index(1, 3).data().toString(), "50");
    EXPECT_DOUBLE_EQ(model->index(1, 3).data(kDocumentLineAmountRole).toDouble(), 50);
    // The return value is left unchecked; what counts is that the draft still holds 0 and the cell
    // shows the draft's value, not the rejected 150.
    model->setData(model->index(1, 4), 150.0, Qt::EditRole);
    EXPECT_EQ(cubit->items[1].discountPercentage, Num(0));
    EXPECT_EQ(model->index(1, 4).data().toString(), "0%");
    EXPECT_TRUE(model->setData(model->index(1, 4), 10.0, Qt::EditRole));
    EXPECT_EQ(model->index(1, 4).data().toString(), "10%");
    // The phone's card shows the discount as an amount.
    EXPECT_DOUBLE_EQ(model->index(1, 4).data(kDocumentLineAmountRole).toDouble(),
                     cubit->items[1].discountAmount().toDouble());
    // Tax and total are shown, not typed.
    EXPECT_FALSE(model->index(1, 5).flags() & Qt::ItemIsEditable);
    EXPECT_FALSE(model->index(1, 6).flags() & Qt::ItemIsEditable);

    // After row 0 is removed the coffee line moves up, so row 0 is compared with the draft's new
    // first item.
    cubit->removeProduct(0);
    EXPECT_EQ(removed.size(), 1);
    ASSERT_EQ(model->rowCount(), 1);
    EXPECT_EQ(model->index(0, 1).data().toString(), cubit->items[0].name());

    // A branch change that clears the draft empties the table at once.
    BranchModel north;
    north.id = 2;
    north.name = QStringLiteral("North");
    cubit->updateSelectedBranch(north, true);
    // Clearing all lines is announced as one model reset and not as a removal for each row.
    EXPECT_EQ(reset.size(), 1);
    EXPECT_EQ(model->rowCount(), 0);
}

TEST_F(OffersLinesModel, AStoredQuotationsLinesReadOnlyUnderTheModelTester) {
    auto cubit = initialized();
    cubit->addProduct(tea());
    cubit->updateItemQuantity(0, Num(3));
    cubit->updateItemDiscount(0, 10);
    // A copy of the draft's lines stands in for a stored quotation. The model is given the address
    // of this list, so the list is declared first and outlives the model.
    const QList<OffersItemDto> items = cubit->items;
    std::unique_ptr<LinesModel> model(makeStoredOffersLinesModel(&items, nullptr));
    QAbstractItemModelTester tester(model.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_EQ(model->rowCount(), 1);
    for (int column = 0; column < model->columnCount(); ++column)
        EXPECT_FALSE(model->index(0, column).flags() & Qt::ItemIsEditable);
    // The total is left out here and compared through toPrice below: 3 x 100 - 10 + 45 = 335,
    // since the discount covers one unit only.
    EXPECT_EQ(offersModelFigures(*model, 0).mid(0, 4), (QStringList{"3", "100", "10%", "15%"}));
    EXPECT_EQ(model->index(0, 6).data().toString(), toPrice(items[0].total()));
    EXPECT_EQ(model->index(0, 1).data(kDocumentLineCardRole).toString(), "Tea");
    EXPECT_DOUBLE_EQ(model->index(0, 4).data(kDocumentLineAmountRole).toDouble(),
                     items[0].discountAmount().toDouble());

    // No lines: the phone shows no products card at all.
    OffersInvoiceModel none;
    OffersInvoiceProductsViewerMobile empty(none);
    EXPECT_EQ(empty.linesModel(), nullptr);
}

}  // namespace
}  // namespace offerstest
