/*
 * Tests a table model that shows a list it does not own, and the function that turns the
 * difference between two lists into row notices. LinesOwner changes its lists and then notifies
 * the model, whose columns read the lists back through callbacks. Edits travel the other way:
 * setData reaches commit, which changes the owner, which in turn notifies the model. Both views
 * are checked on the same model for how their height follows the rows. The LineChanges cases use
 * no model and compare the notices as recorded strings.
 */
#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QSignalSpy>

#include "app/core/utils/line_changes.h"
#include "app/core/widgets/table/lines_model.h"
#include "kit_test_support.h"

namespace {
using kit::KitTest;

// An owner of lines as the controllers are: it changes its list first and
// says so right after.
struct LinesOwner {
    // The two lists run in parallel: the same index in both is one line, so an insert or removal
    // must touch both before the model hears of it.
    QStringList names;
    QList<int> quantities;
    // Set by the fixture once the model exists, because the model's columns need the owner first.
    // The methods below dereference it without a check.
    LinesModel* model = nullptr;

    // Passing the current size as the position appends. The notice comes last because the model's
    // callbacks read both lists, and the row count comes from names.
    void add(int at, const QString& name, int quantity) {
        names.insert(at, name);
        quantities.insert(at, quantity);
        model->inserted(at);
    }
    void set(int row, int quantity) {
        quantities[row] = quantity;
        model->changed(row);
    }
    void drop(int row) {
        names.removeAt(row);
        quantities.removeAt(row);
        model->removed(row);
    }
};

// Column 0 has no edit or commit and is read-only, while column 1 has both. The callbacks hold the
// owner by reference and the header by pointer, so both must outlive the model. Reading through
// the pointer at call time lets a new header text take effect without building the columns again.
QList<LineColumn> ownerColumns(LinesOwner& owner, QString* header) {
    return {
        {.header = [header] { return *header; },
         .display = [&owner](int row) { return QVariant(owner.names[row]); }},
        {.header = [] { return QStringLiteral("Quantity"); },
         .alignment = Qt::AlignCenter,
         .display = [&owner](int row) { return QVariant(QString::number(owner.quantities[row])); },
         .edit = [&owner](int row) { return QVariant(owner.quantities[row]); },
         .commit =
             [&owner](int row, const QVariant& v) {
                 // Text that isn't a number becomes 0 here, so it is refused by the same test as 0
                 // and negative quantities.
                 const int q = v.toInt();
                 if (q < 1) return false;
                 // set also sends the change notice, so commit has nothing more to tell the model.
                 owner.set(row, q);
                 return true;
             },
         .width = 120},
    };
}

class LinesModelTest : public KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        // Filled before the model is built, so the model starts with two rows and no insert
        // notices are needed.
        owner.names = {QStringLiteral("Tea"), QStringLiteral("Soap")};
        owner.quantities = {1, 2};
        model = new LinesModel(ownerColumns(owner, &header), [this] { return int(owner.names.size()); }, host.get());
        owner.model = model;
        // In Fatal mode a signal that breaks Qt's model rules ends the run, so every test of this
        // fixture also checks the order of the model's signals.
        tester = std::make_unique<QAbstractItemModelTester>(model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    }
    void TearDown() override {
        // The tester goes before the base class destroys the window, so it is no longer watching
        // the model by then.
        tester.reset();
        KitTest::TearDown();
    }
    QString text(int row, int column) const { return model->index(row, column).data().toString(); }

    LinesOwner owner;
    QString header = QStringLiteral("Name");
    LinesModel* model = nullptr;
    std::unique_ptr<QAbstractItemModelTester> tester;
};

TEST_F(LinesModelTest, FollowsInsertChangeRemoveAndReset) {
    ASSERT_EQ(model->rowCount(), 2);
    ASSERT_EQ(model->columnCount(), 2);
    // The spies start after the two initial rows are in place and count just what the steps below
    // cause.
    QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
    QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
    QSignalSpy removed(model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy reset(model, &QAbstractItemModel::modelReset);

    owner.add(1, QStringLiteral("Milk"), 4);
    ASSERT_EQ(inserted.size(), 1);
    // The arguments of rowsInserted are parent, first and last, so index 1 is the first new row.
    EXPECT_EQ(inserted[0][1].toInt(), 1);
    EXPECT_EQ(text(1, 0), "Milk");
    EXPECT_EQ(text(2, 0), "Soap");

    owner.set(2, 7);
    ASSERT_EQ(changed.size(), 1);
    // dataChanged carries the top left and bottom right cells. Both lie in row 2, so no other row
    // is repainted.
    EXPECT_EQ(changed[0][0].value<QModelIndex>().row(), 2);
    EXPECT_EQ(changed[0][1].value<QModelIndex>().row(), 2);
    EXPECT_EQ(text(2, 1), "7");

    // The rows were Tea, Milk, Soap. Without row 0, Milk moves up to the top and two rows remain.
    owner.drop(0);
    ASSERT_EQ(removed.size(), 1);
    EXPECT_EQ(model->rowCount(), 2);
    EXPECT_EQ(text(0, 0), "Milk");

    // A whole reload: the views learn the new size at once, nothing else.
    owner.names = {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
    owner.quantities = {1, 1, 1};
    model->reset();
    EXPECT_EQ(reset.size(), 1);
    EXPECT_EQ(model->rowCount(), 3);
    // Still the single insert and the single removal from above: the reset must not add row
    // signals of its own.
    EXPECT_EQ(inserted.size(), 1);
    EXPECT_EQ(removed.size(), 1);
}

TEST_F(LinesModelTest, ARowKeepsWhatItShowedUntilItsNoticeAndBadNoticesAreIgnored) {
    // The owner shrank and its notice has not come yet: a view that paints
    // now reads what the row showed, never past the owner's list.
    owner.names.removeLast();
    owner.quantities.removeLast();
    EXPECT_EQ(model->rowCount(), 2);
    EXPECT_EQ(text(1, 0), "Soap");
    // The value 3 would pass commit's own rule, so the refusal has to come from the model. If it
    // went through, set would write quantities[1] in a list that now holds one item.
    EXPECT_FALSE(model->setData(model->index(1, 1), 3, Qt::EditRole));
    model->changed(1);
    EXPECT_EQ(text(1, 0), "Soap");
    // The removal notice brings the row count into line with the owner's one remaining line.
    model->removed(1);
    EXPECT_EQ(model->rowCount(), 1);

    // Model and owner now both hold one line, so row 0 is the only one that exists. None of the
    // calls below may change the count or the text, or trip the fatal tester.
    model->changed(5);
    model->changed(-1);
    model->removed(9);
    model->inserted(3, 0);
    model->inserted(1);  // the owner holds no second line
    model->inserted(-1);
    EXPECT_EQ(model->rowCount(), 1);
    EXPECT_EQ(text(0, 0), "Tea");
}

TEST_F(LinesModelTest, EditsGoToTheOwnerWhichMayRefuse) {
    EXPECT_FALSE(model->flags(model->index(0, 0)).testFlag(Qt::ItemIsEditable));
    EXPECT_TRUE(model->flags(model->index(0, 1)).testFlag(Qt::ItemIsEditable));
    // The edit role returns the number from the edit callback, whereas the display role returns it
    // as a string.
    EXPECT_EQ(model->index(0, 1).data(Qt::EditRole).toInt(), 1);
    EXPECT_EQ(model->index(0, 1).data(Qt::TextAlignmentRole).value<Qt::Alignment>(), Qt::AlignCenter);
    EXPECT_TRUE(model->setData(model->index(0, 1), 5, Qt::EditRole));
    EXPECT_EQ(owner.quantities[0], 5);
    // Here commit itself refuses, since 0 is below 1, and the 5 written before must survive.
    EXPECT_FALSE(model->setData(model->index(0, 1), 0, Qt::EditRole));
    EXPECT_EQ(owner.quantities[0], 5);
    // Column 0 has no commit, so the model has nowhere to send the value.
    EXPECT_FALSE(model->setData(model->index(0, 0), QStringLiteral("x"), Qt::EditRole));
}

TEST_F(LinesModelTest, HeadersReadTheirTextAgainOnRetranslate) {
    QSignalSpy headers(model, &QAbstractItemModel::headerDataChanged);
    EXPECT_EQ(model->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), "Name");
    // Changing the string alone sends no signal. retranslate is what tells the views to read it
    // again, with one signal for the two columns.
    header = QStringLiteral("الاسم");
    model->retranslate();
    EXPECT_EQ(headers.size(), 1);
    EXPECT_EQ(model->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), header);
}

TEST_F(LinesModelTest, TheTableAndTheCardsShowTheLinesAndFitThem) {
    auto* table = new LinesTableView(model);
    // The limit of 10 is far above the rows used here, so a third row must still make the table
    // taller.
    table->fitRows(10);
    put(table);
    EXPECT_FALSE(table->verticalHeader()->isVisible());
    // 120 is the width given in ownerColumns. Column 0 gives none and takes the space left over.
    EXPECT_EQ(table->horizontalHeader()->sectionSize(1), 120);
    EXPECT_EQ(table->horizontalHeader()->sectionResizeMode(0), QHeaderView::Stretch);
    const int twoRows = table->height();
    owner.add(2, QStringLiteral("Milk"), 1);
    settle();
    EXPECT_GT(table->height(), twoRows);
    EXPECT_TRUE(table->visualRect(model->index(2, 0)).isValid());

    auto* cards = new LinesCardView(model);
    cards->fitRows(2);
    put(cards);
    // Two of the three lines are already enough to reach the limit of 2, so another card must
    // leave this height as it is.
    const int fitted = cards->height();
    EXPECT_GT(fitted, 0);
    owner.add(0, QStringLiteral("Bread"), 1);
    settle();
    EXPECT_EQ(cards->height(), fitted);  // capped at two cards
    EXPECT_TRUE(cards->visualRect(model->index(0, 0)).isValid());
    // Four lines are present: Bread, Tea, Soap and Milk. Dropping row 0 four times empties the
    // list, and the height must then fall to 0.
    owner.drop(0);
    owner.drop(0);
    owner.drop(0);
    owner.drop(0);
    settle();
    EXPECT_EQ(cards->height(), 0);
}

// A list of (id, figure) lines replaced by another: what the views hear.
struct LineChangeCase {
    // Becomes part of the test's name, so it has to be unique and made of letters, digits or
    // underscores.
    const char* name;
    // In each pair the first number says which line it is and the second is the figure that may
    // change.
    QList<std::pair<int, int>> old;
    QList<std::pair<int, int>> now;
    // The expected notices in the order they are sent.
    QStringList notices;
};
class LineChanges : public ::testing::TestWithParam<LineChangeCase> {};

TEST_P(LineChanges, AreToldAsTheFewestNotices) {
    const LineChangeCase& c = GetParam();
    QStringList heard;
    // The first comparison decides whether two entries are the same line, the second whether its
    // figure is unchanged. The callbacks follow in the order inserted, changed, removed, reset.
    announceLineChanges(
        c.old, c.now, [](const auto& a, const auto& b) { return a.first == b.first; },
        [](const auto& a, const auto& b) { return a.second == b.second; },
        {[&](int row) { heard << QStringLiteral("inserted %1").arg(row); },
         [&](int row) { heard << QStringLiteral("changed %1").arg(row); },
         [&](int row) { heard << QStringLiteral("removed %1").arg(row); }, [&] { heard << QStringLiteral("reset"); }});
    EXPECT_EQ(heard, c.notices);
}
INSTANTIATE_TEST_SUITE_P(
    Cases, LineChanges,
    ::testing::Values(
        LineChangeCase{"same", {{1, 1}, {2, 2}}, {{1, 1}, {2, 2}}, {}},
        LineChangeCase{"oneFigure", {{1, 1}, {2, 2}}, {{1, 1}, {2, 5}}, {"changed 1"}},
        LineChangeCase{"appended", {{1, 1}}, {{1, 1}, {2, 2}}, {"inserted 1"}},
        LineChangeCase{"intoEmpty", {}, {{1, 1}}, {"inserted 0"}},
        LineChangeCase{"insertedFirstAndOneChanged", {{1, 1}, {2, 2}}, {{3, 3}, {1, 1}, {2, 4}},
                       {"inserted 0", "changed 2"}},
        LineChangeCase{"removedMiddle", {{1, 1}, {2, 2}, {3, 3}}, {{1, 1}, {3, 3}}, {"removed 1"}},
        LineChangeCase{"removedLast", {{1, 1}, {2, 2}}, {{1, 1}}, {"removed 1"}},
        LineChangeCase{"emptied", {{1, 1}}, {}, {"removed 0"}},
        LineChangeCase{"twoAdded", {{1, 1}}, {{1, 1}, {2, 2}, {3, 3}}, {"reset"}},
        LineChangeCase{"reordered", {{1, 1}, {2, 2}}, {{2, 2}, {1, 1}}, {"reset"}},
        LineChangeCase{"oneReplaced", {{1, 1}, {2, 2}}, {{1, 1}, {3, 2}}, {"reset"}},
        LineChangeCase{"insertedAndAnotherGone", {{1, 1}, {2, 2}, {3, 3}}, {{1, 1}, {4, 4}, {2, 2}}, {"reset"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
