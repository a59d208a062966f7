#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include "app/presentation/expenses_invoices/widgets/expenses_widgets.h"
#include "expenses_fixture.h"

namespace expensestest {
namespace {

// The draft's lines model under Qt's model checker while the controller's
// operations change the draft: each reaches the model as the one row it
// touched, and a keypad value committed through the model goes through the
// operation the old keypad cells used (whole quantities of at least 1, real
// unit prices).
TEST_F(ExpensesTest, TheLinesModelFollowsTheDraftLineByLine) {
    auto c = cubit();
    test::await(c->initialize());
    QObject owner;
    LinesModel* model = makeExpenseLinesModel(c, &owner);
    QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
    QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
    QSignalSpy removed(model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy reset(model, &QAbstractItemModel::modelReset);
    followLineNotices(model, c->lineNotices());
    auto texts = [&](int row) {
        QStringList out;
        for (int column = 1; column <= 4; ++column) out << model->index(row, column).data().toString();
        return out;
    };

    ASSERT_EQ(model->columnCount(), 6);
    c->addItem(c->expenseTypes()[0]);
    c->addItem(c->expenseTypes()[1]);
    ASSERT_EQ(model->rowCount(), 2);
    EXPECT_EQ(inserted.size(), 2);
    EXPECT_EQ(texts(0), (QStringList{"-", "Rent", "1", "0"}));

    changed.clear();
    c->updateItemName(1, QStringLiteral("Power"));
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed[0][0].value<QModelIndex>().row(), 1);
    EXPECT_EQ(texts(1), (QStringList{"Power", "Electricity", "1", "0"}));

    ASSERT_TRUE(model->setData(model->index(1, 4), fieldLineNumber(Num(12.5)), Qt::EditRole));
    EXPECT_DOUBLE_EQ(c->items()[1].unitPrice, 12.5);
    EXPECT_EQ(model->index(1, 4).data().toString(), "12.5");
    ASSERT_TRUE(model->setData(model->index(1, 4), fieldLineNumber(Num(15)), Qt::EditRole));
    EXPECT_EQ(model->index(1, 4).data().toString(), "15");
    ASSERT_TRUE(model->setData(model->index(0, 3), fieldLineNumber(Num(3)), Qt::EditRole));
    EXPECT_EQ(c->items()[0].quantity, 3);
    // Nothing typed is 0, which the controller lifts to 1.
    ASSERT_TRUE(model->setData(model->index(0, 3), fieldLineNumber(Num(0)), Qt::EditRole));
    EXPECT_EQ(c->items()[0].quantity, 1);
    EXPECT_EQ(model->index(0, 3).data().toString(), "1");
    // Name and type take their values through their own fields, not the model.
    EXPECT_FALSE(model->setData(model->index(0, 1), QStringLiteral("x"), Qt::EditRole));
    EXPECT_FALSE(model->flags(model->index(0, 2)).testFlag(Qt::ItemIsEditable));

    c->removeItem(0);
    ASSERT_EQ(removed.size(), 1);
    ASSERT_EQ(model->rowCount(), 1);
    EXPECT_EQ(texts(0)[0], "Power");

    c->resetDraft();
    EXPECT_EQ(model->rowCount(), 0);
    EXPECT_GE(reset.size(), 1);
}

}  // namespace
}  // namespace expensestest
