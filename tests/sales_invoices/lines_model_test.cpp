/*
 * Checks that the table models of a sales form's lines stay in step with the form, by reading
 * cells back as text and comparing them with the form's items. Lines enter through the form `c`.
 * Edits then go either into the form, where the model has to follow, or into a model or view,
 * where the form's items have to change. The models for stored invoices work instead on a list
 * copied from those items and handed over by pointer. Tests that open a keypad use LinesWindow for
 * its dialog host, and wait on the event loop before they look for the keypad or its result.
 */
#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QPersistentModelIndex>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include "app/core/widgets/dialog_host.h"
#include "app/core/widgets/dialogs/kit_dialogs.h"
#include "app/presentation/sales_invoices/widgets/sales_invoice_sections.h"
#include "helper/text_forms.h"
#include "sales_invoices/sales_fixture.h"

namespace salestest {

namespace {

class SalesLinesModel : public SalesTest {};

// A form's desktop lines in a window with its dialog layer, shown.
struct LinesWindow {
    // Both widgets end up owned by `window`: the host through its constructor argument, the
    // desktop lines when the layout takes them in. That is why they are raw pointers with no
    // delete.
    explicit LinesWindow(std::shared_ptr<CreateSalesInvoicesCubit> form)
        : dialogs(new DialogHost(&window)), desktop(new SalesInvoiceProductsDesktop(std::move(form))) {
        (new QVBoxLayout(&window))->addWidget(desktop);
        window.resize(1400, 700);
        window.show();
        // The host is not in the layout, so it does not follow the window's size and has to be
        // given it by hand.
        dialogs->resize(window.size());
        QCoreApplication::processEvents();
    }
    // Must stay declared before the two pointers, because their initialisers already take its
    // address.
    QWidget window;
    DialogHost* dialogs;
    SalesInvoiceProductsDesktop* desktop;
};

// Title, quantity, price, discount, tax and total as the table shows them.
QStringList salesModelRow(const LinesModel& model, int row) {
    QStringList out;
    for (int column = 1; column <= 6; ++column) out << model.index(row, column).data().toString();
    return out;
}

// Holds one model through adding, editing, removing and a price type change, and counts its
// signals along the way. The tester aborts the run as soon as the model breaks a Qt model rule,
// such as a row count that changes without notice.
TEST_F(SalesLinesModel, FollowsTheFormLineByLineUnderTheModelTester) {
    auto c = form();
    std::unique_ptr<LinesModel> model(makeSalesLinesModel(c, nullptr));
    QAbstractItemModelTester tester(model.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    // The spies are connected before the first line is added, so their counts cover the model's
    // whole life in this test.
    QSignalSpy inserted(model.get(), &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(model.get(), &QAbstractItemModel::rowsRemoved);
    QSignalSpy changed(model.get(), &QAbstractItemModel::dataChanged);
    QSignalSpy reset(model.get(), &QAbstractItemModel::modelReset);

    c->addProduct(salesProduct(5));
    c->addProduct(salesProduct(6, {100}, 15, QStringLiteral("Coffee")));
    ASSERT_EQ(model->rowCount(), 2);
    EXPECT_EQ(inserted.size(), 2);
    EXPECT_EQ(salesModelRow(*model, 1),
              (QStringList{salesLineTitle(c->items()[1]), "1", "100", "0%", "15%", "115"}));

    // A value typed into a keypad cell goes through the controller, and only
    // its line is read again.
    ASSERT_TRUE(model->index(1, 2).flags() & Qt::ItemIsEditable);
    EXPECT_TRUE(model->setData(model->index(1, 2), QVariant::fromValue(Num(3)), Qt::EditRole));
    EXPECT_DOUBLE_EQ(c->items()[1].quantity.toDouble(), 3);
    // The spy has not been cleared since the start, so a count of 1 also shows that adding the two
    // lines raised no dataChanged of its own.
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed[0][0].value<QModelIndex>().row(), 1);
    EXPECT_EQ(changed[0][1].value<QModelIndex>().row(), 1);
    // 3 × 100 is 300, and 15 % tax on it brings the total to 345.
    EXPECT_EQ(salesModelRow(*model, 1).mid(1), (QStringList{"3", "100", "0%", "15%", "345"}));
    EXPECT_EQ(model->index(1, 2).data(kDocumentLineCardRole).toString(), toPrice(c->items()[1].quantity));
    // A plain double is accepted here just as a Num is in the edit above.
    EXPECT_TRUE(model->setData(model->index(0, 4), 10.0, Qt::EditRole));
    EXPECT_DOUBLE_EQ(c->items()[0].discountPercentage.toDouble(), 10);
    EXPECT_EQ(model->index(0, 4).data().toString(), "10%");
    EXPECT_TRUE(model->setData(model->index(0, 5), QVariant::fromValue(Num(0)), Qt::EditRole));
    EXPECT_EQ(model->index(0, 5).data().toString(), "0%");

    // The title and the total are shown, not typed.
    EXPECT_FALSE(model->index(0, 1).flags() & Qt::ItemIsEditable);
    EXPECT_FALSE(model->setData(model->index(0, 6), 5.0, Qt::EditRole));

    // A keypad left open on a line that is then removed changes nothing.
    QPersistentModelIndex open(model->index(0, 2));
    c->removeProduct(0);
    EXPECT_EQ(removed.size(), 1);
    ASSERT_EQ(model->rowCount(), 1);
    EXPECT_FALSE(open.isValid());
    // The former second line has moved up to row 0.
    EXPECT_EQ(model->index(0, 1).data().toString(), salesLineTitle(c->items()[0]));

    // A price type reaches every line.
    changed.clear();
    c->updateInvoicePriceType(c->effectivePriceTypeKey());
    // One line is left by now, so one notice covers them all.
    EXPECT_EQ(changed.size(), 1);
    // No step above may fall back on a model reset, which would also drop persistent indexes and
    // selections in the views.
    EXPECT_EQ(reset.size(), 0);
}

// A number cell shows its value, 0 included, never its column's name, and
// money to the cent: a line at 100 % discount, one without tax, one at 0.
TEST_F(SalesLinesModel, ANumberCellShowsItsValueZeroIncluded) {
    auto c = form();
    c->addProduct(salesProduct(5, {100}, 0));
    c->addProduct(salesProduct(6, {100}, 15, QStringLiteral("Coffee")));
    std::unique_ptr<LinesModel> model(makeSalesLinesModel(c, nullptr));
    followLineNotices(model.get(), c->lineNotices());
    c->updateProductDiscount(0, 100);
    EXPECT_EQ(salesModelRow(*model, 0), (QStringList{salesLineTitle(c->items()[0]), "1", "100", "100%", "0%", "0"}));
    c->updateProductQuantity(1, 0);
    // This product is not exactly 8.05 in binary floating point, yet the cell has to read 8.05.
    c->updateProductSellingPrice(1, 11.5 * 0.7);
    c->updateProductDiscount(1, 12.5);
    EXPECT_EQ(salesModelRow(*model, 1), (QStringList{salesLineTitle(c->items()[1]), "0", "8.05", "12.5%", "15%", "0"}));
    // Now the quantity counts and the price is 0, so the total is 0 for the other reason.
    c->updateProductQuantity(1, 2.5);
    c->updateProductSellingPrice(1, 0);
    EXPECT_EQ(salesModelRow(*model, 1).mid(1), (QStringList{"2.5", "0", "12.5%", "15%", "0"}));

    // The model gets a pointer to this list, so the list is declared first and outlives it.
    const QList<SalesItemDto> items = c->items();
    std::unique_ptr<LinesModel> stored(makeStoredSalesLinesModel(&items, nullptr));
    QStringList first;
    for (int column = 1; column < stored->columnCount(); ++column) first << stored->index(0, column).data().toString();
    // Five values instead of six: this model has no tax column, so the total follows the discount
    // directly.
    EXPECT_EQ(first, (QStringList{salesLineTitle(items[0]), "1", "100", "100%", "0"}));
}

// Every key typed on a keypad cell reaches its keypad, in order, whatever
// the digits and however fast they come: here each sequence is posted at
// once, before the event loop runs, as a scanner or a typing tool sends it.
TEST_F(SalesLinesModel, KeysTypedAtOnceOnAKeypadCellAllReachItsKeypad) {
    auto c = form();
    c->addProduct(salesProduct(5));
    LinesWindow shown(c);
    QWidget& window = shown.window;
    DialogHost* dialogs = shown.dialogs;
    DocumentLinesTable* table = shown.desktop->linesTable();
    const struct {
        QString typed;
        // Expected both on the keypad's display and in the cell afterwards, in Western digits
        // whichever digits were typed.
        QString shown;
        double quantity;
    } cases[] = {
        {QStringLiteral("42"), QStringLiteral("42"), 42},
        {QStringLiteral("\u0664\u0662"), QStringLiteral("42"), 42},
        {QStringLiteral("\u0663\u066B\u0665"), QStringLiteral("3.5"), 3.5},
        {QStringLiteral("3.5"), QStringLiteral("3.5"), 3.5},
        {QStringLiteral("\u0661\u0662\u0663\u0664\u0665\u0666\u0667\u0668\u0669\u0660"),
         QStringLiteral("1234567890"), 1234567890},
        {QStringLiteral("\u0660.\u0662\u0665"), QStringLiteral("0.25"), 0.25},
    };
    // The key code as the window system gives it: a digit's own for either
    // digit set, the separator's Unicode value.
    auto post = [&](QChar ch, QEvent::Type type) {
        // digitValue is -1 for a character that is no digit. U+0664, for example, gives 4 and goes
        // out as Key_4, while the event's text stays U+0664, so the conversion to "4" is left to
        // the receiving side.
        const int digit = ch.digitValue();
        const int key = digit >= 0 ? Qt::Key_0 + digit : ch == u'.' ? int(Qt::Key_Period) : int(ch.unicode());
        // The events are all addressed to the table, even those handled after the keypad has
        // opened, so the table has to pass them on. The event queue takes ownership of each one.
        QCoreApplication::postEvent(table, new QKeyEvent(type, key, Qt::NoModifier, QString(ch)));
    };
    // The first pass reads the keypad's display before confirming. The second posts Enter in the
    // same burst, so the keypad may be gone before it can be looked at, and the quantity is
    // awaited instead.
    for (const bool enter : {false, true}) {
        for (const auto& typed : cases) {
            SCOPED_TRACE((typed.typed + (enter ? QStringLiteral(" Enter") : QString())).toStdString());
            table->setFocus();
            table->setCurrentIndex(table->model()->index(0, 2));
            for (QChar ch : typed.typed) {
                post(ch, QEvent::KeyPress);
                post(ch, QEvent::KeyRelease);
            }
            if (enter) {
                QCoreApplication::postEvent(table, new QKeyEvent(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier));
                ASSERT_TRUE(test::waitUntil([&] { return c->items()[0].quantity.toDouble() == typed.quantity; }));
            } else {
                KeyboardNumber* keypad = nullptr;
                ASSERT_TRUE(test::waitUntil([&] {
                    keypad = window.findChild<KeyboardNumber*>();
                    return keypad && keypad->isVisible();
                }));
                EXPECT_EQ(keypad->displayText(), typed.shown);
                // Sent to whichever widget has the focus, so this also needs the focus to be
                // somewhere that Enter confirms the keypad.
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            }
            // The next round searches the window for a keypad again and must not find this one
            // still open.
            ASSERT_TRUE(test::waitUntil([&] { return !dialogs->hasDialog(); }));
            EXPECT_EQ(c->items()[0].quantity.toDouble(), typed.quantity);
            EXPECT_EQ(table->model()->index(0, 2).data().toString(), typed.shown);
            // No case types 1, so going back to it keeps the next round from passing on a leftover
            // value; the first two cases both give 42.
            c->updateProductQuantity(0, 1);
        }
    }
}

// Clicks the icon of the first of two lines and expects the second to remain, in the form as in
// the table. No keypad is opened, so the widget stands alone without a dialog host.
TEST_F(SalesLinesModel, TheTablesDeleteIconRemovesItsLine) {
    auto c = form();
    c->addProduct(salesProduct(5));
    c->addProduct(salesProduct(6, {100}, 15, QStringLiteral("Coffee")));
    SalesInvoiceProductsDesktop products(c);
    products.resize(1400, 600);
    products.show();
    QCoreApplication::processEvents();
    DocumentLinesTable* table = products.linesTable();
    ASSERT_TRUE(table);
    ASSERT_EQ(table->model()->rowCount(), 2);
    // Every line is shown: the form scrolls, not the table.
    EXPECT_GE(table->height(), table->horizontalHeader()->height() + 2 * table->rowHeight(0));
    // The delete icon sits in the last column, and its rectangle is used in viewport coordinates,
    // hence the click on the viewport.
    const QRect remove = table->cellRect(0, table->model()->columnCount() - 1);
    ASSERT_TRUE(remove.isValid());
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, remove.center());
    ASSERT_EQ(c->items().size(), 1);
    EXPECT_EQ(c->items()[0].product.nameEn, "Coffee");
    ASSERT_EQ(table->model()->rowCount(), 1);
    EXPECT_EQ(table->model()->index(0, 1).data().toString(), salesLineTitle(c->items()[0]));
}

// The keypad answers the keyboard too, and a phone card's delete icon
// removes its line.
TEST_F(SalesLinesModel, TheKeypadOpensFromTheKeyboardAndTheCardsDeleteIconRemoves) {
    auto c = form();
    c->addProduct(salesProduct(5));
    c->addProduct(salesProduct(6, {100}, 15, QStringLiteral("Coffee")));
    LinesWindow shown(c);
    QWidget& window = shown.window;
    DocumentLinesTable* table = shown.desktop->linesTable();
    table->setFocus();
    // The second line is chosen so that an edit landing on the first by mistake would show; the
    // first is checked to keep its quantity of 1.
    table->setCurrentIndex(table->model()->index(1, 2));
    QTest::keyClick(table, Qt::Key_Return);
    KeyboardNumber* pad = nullptr;
    ASSERT_TRUE(test::waitUntil([&] {
        pad = window.findChild<KeyboardNumber*>();
        return pad && pad->isVisible();
    }));
    pad->onKeyTap(QStringLiteral("4"));
    pad->onSubmit();
    ASSERT_TRUE(test::waitUntil([&] { return c->items()[1].quantity.toDouble() == 4; }));
    EXPECT_DOUBLE_EQ(c->items()[0].quantity.toDouble(), 1);
    EXPECT_EQ(table->model()->index(1, 2).data().toString(), "4");

    // A second view on the same form, while the desktop table is still alive, so one removal has
    // to reach both.
    SalesInvoiceProductsEditMobile phone(c);
    phone.resize(400, 800);
    phone.show();
    QCoreApplication::processEvents();
    DocumentLineCards* cards = phone.lineCards();
    ASSERT_TRUE(cards && cards->isVisible());
    const QRect remove = cards->partRect(1, DocumentLinePart::remove);
    ASSERT_TRUE(remove.isValid());
    QTest::mouseClick(cards->viewport(), Qt::LeftButton, {}, remove.center());
    ASSERT_EQ(c->items().size(), 1);
    EXPECT_EQ(c->items()[0].product.nameEn, "Tea");
    EXPECT_EQ(cards->model()->rowCount(), 1);
    // The desktop table on the same form followed the same notice.
    EXPECT_EQ(table->model()->rowCount(), 1);
}

// Fills a form, copies its items and checks the model built on the copy: its texts, that the cells
// from column 1 on cannot be edited, and the values meant for the phone's card.
TEST_F(SalesLinesModel, AStoredInvoicesLinesReadOnlyUnderTheModelTester) {
    auto c = form();
    c->addProduct(salesProduct(5));
    c->addProduct(salesProduct(6, {100}, 15, QStringLiteral("Coffee")));
    c->updateProductQuantity(1, 2);
    c->updateProductDiscount(1, 10);
    const QList<SalesItemDto> items = c->items();
    std::unique_ptr<LinesModel> model(makeStoredSalesLinesModel(&items, nullptr));
    QAbstractItemModelTester tester(model.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_EQ(model->rowCount(), 2);
    QStringList second;
    for (int column = 1; column < model->columnCount(); ++column) {
        second << model->index(1, column).data().toString();
        EXPECT_FALSE(model->index(1, column).flags() & Qt::ItemIsEditable);
    }
    // 2 × 100 less 10 % is 180, and 15 % tax brings it to 207.
    EXPECT_EQ(second, (QStringList{salesLineTitle(items[1]), "2", "100", "10%", "207"}));
    // The phone's card: the product's name, the discount as an amount.
    EXPECT_EQ(model->index(1, 1).data(kDocumentLineCardRole).toString(), "Coffee");
    // The same cell reads "10%" in the table; this role gives the money taken off, 10 % of 200,
    // before tax.
    EXPECT_DOUBLE_EQ(model->index(1, 4).data(kDocumentLineAmountRole).toDouble(), 20);
}

}  // namespace

}  // namespace salestest
