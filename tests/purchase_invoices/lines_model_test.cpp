#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include "app/presentation/purchase_invoices/widgets/purchase_invoice_sections.h"
#include "purchase_fixture.h"

namespace purchasetest {
namespace {

// The draft's lines model under Qt's model checker while the controller's
// own operations change the draft: each one reaches the model as the one
// row it touched, and a value committed through the model goes through the
// same operation a keypad cell used.
TEST_F(PurchaseTest, TheLinesModelFollowsTheDraftLineByLine) {
    const ProductModel cake = product(QStringLiteral("Cake"));
    const ProductModel tea = product(QStringLiteral("Tea"));
    auto cubit = form();
    QObject owner;
    LinesModel* model = makePurchaseLinesModel(cubit, &owner);
    QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
    QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
    QSignalSpy removed(model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy reset(model, &QAbstractItemModel::modelReset);
    followLineNotices(model, cubit->lineNotices());
    auto texts = [&](int row) {
        QStringList out;
        for (int column = 1; column <= 4; ++column) out << model->index(row, column).data().toString();
        return out;
    };

    ASSERT_EQ(model->rowCount(), 0);
    ASSERT_EQ(model->columnCount(), 6);
    cubit->addProduct(cake);
    cubit->addProductWithVariable(tea, tea.vars[1]);
    ASSERT_EQ(model->rowCount(), 2);
    EXPECT_EQ(inserted.size(), 2);
    EXPECT_EQ(texts(0), (QStringList{cubit->draftItems()[0].name(), "1", "2.5", "4"}));
    EXPECT_EQ(texts(1)[0], cubit->draftItems()[1].name());

    // A keypad answer through the model: the controller's operation runs and
    // only that line repaints; an integer stays an integer.
    changed.clear();
    ASSERT_TRUE(model->setData(model->index(1, 2), fieldLineNumber(Num(12)), Qt::EditRole));
    EXPECT_EQ(cubit->draftItems()[1].quantity, Num(12));
    EXPECT_TRUE(cubit->draftItems()[1].quantity.isInt());
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed[0][0].value<QModelIndex>().row(), 1);
    EXPECT_EQ(model->index(1, 2).data().toString(), "12");
    EXPECT_EQ(model->index(1, 2).data(kPurchaseLinePlainRole).toString(), "12");
    // A real answer stays a real; a 0 shows as 0 on the desktop and on the
    // phone's card.
    ASSERT_TRUE(model->setData(model->index(0, 3), fieldLineNumber(Num(3.5)), Qt::EditRole));
    EXPECT_EQ(cubit->draftItems()[0].purchasePrice, Num(3.5));
    EXPECT_TRUE(cubit->draftItems()[0].purchasePrice.isReal());
    ASSERT_TRUE(model->setData(model->index(0, 4), fieldLineNumber(Num(0)), Qt::EditRole));
    EXPECT_EQ(model->index(0, 4).data().toString(), "0");
    EXPECT_EQ(model->index(0, 4).data(kPurchaseLinePlainRole).toString(), "0");
    // The name, the row number and the delete column take no value.
    EXPECT_FALSE(model->setData(model->index(0, 1), QStringLiteral("x"), Qt::EditRole));
    EXPECT_FALSE(model->flags(model->index(0, 5)).testFlag(Qt::ItemIsEditable));
    EXPECT_TRUE(model->flags(model->index(0, 2)).testFlag(Qt::ItemIsEditable));

    cubit->removeProduct(0);
    ASSERT_EQ(removed.size(), 1);
    ASSERT_EQ(model->rowCount(), 1);
    EXPECT_EQ(texts(0)[1], "12");
    // A position past the lines changes nothing.
    changed.clear();
    cubit->updateProductQuantity(5, Num(3));
    EXPECT_EQ(changed.size(), 0);

    test::await(cubit->initialize());
    EXPECT_EQ(model->rowCount(), 0);
    EXPECT_GE(reset.size(), 1);
    EXPECT_EQ(inserted.size(), 2);
}

}  // namespace
}  // namespace purchasetest
