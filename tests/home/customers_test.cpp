/*
 * Drives the customer list at three levels: the cubit over its repository, the add dialog alone,
 * and the whole screen with its table and dialogs. CustomersTest puts a repository with a failure
 * switch into the registry before a cubit is fetched, so reads can be made to fail. Tests compare
 * what the cubit or the table holds with rows read straight by SQL. AddCustomerDialogTest collects
 * what the dialog hands over in a vector and stores nothing, while CustomersScreenTest lets the
 * screen write to the database. Cubit calls are awaited directly; after clicks the result is
 * polled with waitUntil.
 */
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QToolButton>

#include "app/core/widgets/app_bar/custom_scaffold.h"
#include "app/core/widgets/buttons/primary_button.h"
#include "app/core/widgets/choice_elements.h"
#include "app/core/widgets/dialogs/kit_dialogs.h"
#include "app/core/widgets/small_elements.h"
#include "app/core/widgets/table/table_elements.h"
#include "app/core/widgets/text_fields/custom_text_form_field.h"
#include "app/presentation/customers/controller/customers_cubit.h"
#include "app/presentation/customers/screens/customers_screen.h"
#include "app/presentation/customers/widgets/add_customer_dialog.h"
#include "app/presentation/customers/widgets/customer_dialogs.h"
#include "app/repository/customer_repository.h"
#include "home_fixture.h"

namespace hometest {

namespace {

// The repository with its reads open to failing.
class FlakyCustomerRepository : public CustomerRepository {
public:
    using CustomerRepository::CustomerRepository;
    // The co_return makes this a coroutine, so the exception is kept in the task and comes out
    // where the caller awaits it, not at the call itself.
    QCoro::Task<QList<ClientModel>> getAllCustomers() override {
        if (failReads) throw std::runtime_error("disk I/O error");
        co_return co_await CustomerRepository::getAllCustomers();
    }
    // Read at the start of each call, so a test can load a good list first and then turn failure
    // on for the next load.
    bool failReads = false;
};

// Reduces a list to its names in list order, so one comparison checks content, order and length
// together.
QStringList names(const QList<ClientModel>& list) {
    QStringList out;
    for (const auto& c : list) out << c.name;
    return out;
}

// Two models made here share the id -1 and can be told apart by phone, which is what the edit and
// delete tests rely on. Fields not named in the initializer keep the defaults of ClientModel.
ClientModel deviceMade(const QString& name, std::optional<QString> phone) {
    return ClientModel{.id = -1, .name = name, .phone = std::move(phone), .address = QStringLiteral("Riyadh")};
}

class CustomersTest : public HomeTest {
protected:
    void SetUp() override {
        // The base set-up resets and refills the registry, so the swap below has to come after it;
        // done earlier, the reset would throw the replacement away.
        HomeTest::SetUp();
        repo = std::make_shared<FlakyCustomerRepository>(getIt().get<ClientLocalService>());
        getIt().replaceInstance<CustomerRepository>(repo);
    }
    std::shared_ptr<CustomersCubit> loaded() {
        auto cubit = getIt().get<CustomersCubit>();
        // Blocks until init() is over, so callers can read customers() at once without polling.
        test::await(cubit->init());
        return cubit;
    }
    QStringList storedNames() {
        QStringList out;
        // Sorted by rowid and not by id, because device-made customers share the id -1 and would
        // have no defined order among themselves. An edited row keeps its place in this order,
        // which lets tests see that it was updated and not inserted anew.
        for (const Json& r : rows(QStringLiteral("SELECT name FROM clients ORDER BY rowid")))
            out << QString::fromStdString(r["name"].get<std::string>());
        return out;
    }
    Json row(const QString& name) {
        const Rows found = rows(QStringLiteral("SELECT * FROM clients WHERE name = ?"), {name.toStdString()});
        // EXPECT and not ASSERT, since ASSERT can only be used in a function returning void. With
        // no match an empty Json is returned, so the caller's comparison fails instead of front()
        // being called on an empty list.
        EXPECT_EQ(found.size(), 1u) << name.toStdString();
        return found.empty() ? Json() : found.front();
    }

    std::shared_ptr<FlakyCustomerRepository> repo;
};

// The cells' texts of a table row.
QStringList cellTexts(RowTable* row) {
    QStringList out;
    // The leading cell may be a label itself or a widget around one. If it holds no label, nothing
    // is added for it and the other cells move up by one.
    if (auto* leading = row->leadingCell()) {
        if (auto* l = qobject_cast<QLabel*>(leading); l) out << l->text();
        else if (auto* inner = leading->findChild<QLabel*>()) out << inner->text();
    }
    for (QWidget* cell : row->cellWidgets()) {
        auto* l = qobject_cast<QLabel*>(cell);
        if (!l) l = cell->findChild<QLabel*>();
        // A cell without a label still adds an empty string, so the remaining texts keep their
        // column positions.
        out << (l ? l->text() : QString());
    }
    return out;
}

// Finds the entry by the action's number in its data or by its label, triggers the first match and
// lets the interface react. The row must not be null. A failed check ends this helper but not the
// calling test, so the test's next step fails as well when no dialog opened.
void chooseAction(RowTable* row, ActionTable action) {
    ASSERT_TRUE(row->actionsCell());
    for (QAction* a : row->actionsCell()->menu()->actions())
        if (a->data().toInt() == int(action) || a->text() == ActionTable(action).label()) {
            a->trigger();
            settle();
            return;
        }
    FAIL() << "no such action";
}

}  // namespace

// ---- repository and controller ----

TEST_F(CustomersTest, ListHoldsTheFirstTenInStoredOrder) {
    // Ids 101 to 112 with distinct phones: twelve are stored, and C11 and C12 must be missing from
    // the list.
    for (int i = 1; i <= 12; ++i) client(100 + i, QStringLiteral("C%1").arg(i), QStringLiteral("05%1").arg(i));
    auto cubit = loaded();
    EXPECT_TRUE(cubit->is<CustomerCustomerUpdate>());
    EXPECT_EQ(names(cubit->customers()),
              QStringList({"C1", "C2", "C3", "C4", "C5", "C6", "C7", "C8", "C9", "C10"}));
}

TEST_F(CustomersTest, AddStoresWithMinusOneAndARepeatedPhoneChangesNothing) {
    // Created before the cubit acts, so that the message logged by the refused add below is
    // captured.
    test::LogCapture log;
    client(7, QStringLiteral("Ali"), QStringLiteral("0500"));
    auto cubit = loaded();
    test::await(cubit->addCustomer(deviceMade(QStringLiteral("Sara"), QStringLiteral("0511"))));
    // The id is kept as handed in; storing does not replace it with a generated one.
    EXPECT_EQ(row(QStringLiteral("Sara"))["id"], -1);
    EXPECT_EQ(names(cubit->customers()), QStringList({"Ali", "Sara"}));

    // 0511 already belongs to Sara. The refusal must reach the caller as an exception through the
    // await, while the table and the cubit's list both stay at two names.
    EXPECT_THROW(test::await(cubit->addCustomer(deviceMade(QStringLiteral("Copy"), QStringLiteral("0511")))),
                 std::exception);
    EXPECT_EQ(storedNames(), QStringList({"Ali", "Sara"}));
    EXPECT_EQ(names(cubit->customers()), QStringList({"Ali", "Sara"}));
    EXPECT_TRUE(log.has(QStringLiteral("ClientLocalService: Error adding customer: ")));
    // The cubit leaves telling the user to its caller: a refused add logs and throws but raises no
    // toast.
    EXPECT_TRUE(toasts.empty());
}

// Device-made customers all carry -1: the row is named by the phone it was
// listed with, so exactly the chosen one changes.
TEST_F(CustomersTest, EditAndDeleteTouchOnlyTheChosenDeviceMadeCustomer) {
    auto cubit = loaded();
    test::await(cubit->addCustomer(deviceMade(QStringLiteral("First"), QStringLiteral("0501"))));
    test::await(cubit->addCustomer(deviceMade(QStringLiteral("Second"), QStringLiteral("0502"))));
    test::await(cubit->addCustomer(deviceMade(QStringLiteral("Third"), QStringLiteral("0503"))));
    // A copy, not a reference: updateCustomer gets the customer as it was listed, phone 0501, next
    // to the edited one with 0599. The old phone finds the row, because the id -1 matches all
    // three and the new phone matches none yet.
    const ClientModel first = cubit->customers()[0];
    ClientModel edited = first;
    edited.name = QStringLiteral("First Edited");
    edited.phone = QStringLiteral("0599");
    test::await(cubit->updateCustomer(first, edited));
    EXPECT_EQ(storedNames(), QStringList({"First Edited", "Second", "Third"}));
    EXPECT_EQ(row(QStringLiteral("First Edited"))["phone"], "0599");

    // Index 1 is Second, so First Edited and Third have to survive although they have the same id.
    test::await(cubit->deleteCustomer(cubit->customers()[1]));
    EXPECT_EQ(storedNames(), QStringList({"First Edited", "Third"}));

    // Onto another customer's phone: refused, the row stays.
    ClientModel clash = cubit->customers()[1];
    // After the deletion index 1 is Third with 0503, while 0599 now belongs to First Edited.
    clash.phone = QStringLiteral("0599");
    clash.name = QStringLiteral("Clash");
    EXPECT_THROW(test::await(cubit->updateCustomer(cubit->customers()[1], clash)), std::exception);
    EXPECT_EQ(storedNames(), QStringList({"First Edited", "Third"}));
    // The name and the phone were both changed in the refused model, so checking both shows that
    // no part of the edit was written.
    EXPECT_EQ(row(QStringLiteral("Third"))["phone"], "0503");
}

// With two missing phones the phone cannot tell the rows apart, so the ids 5 and 6 must. Renaming
// B and then deleting A shows that neither call spills over to the other row.
TEST_F(CustomersTest, DownloadedCustomersWithoutPhoneAreNamedByTheirId) {
    client(5, QStringLiteral("NoPhone A"), std::nullopt);
    client(6, QStringLiteral("NoPhone B"), std::nullopt);
    auto cubit = loaded();
    ClientModel edited = cubit->customers()[1];
    edited.name = QStringLiteral("B renamed");
    test::await(cubit->updateCustomer(cubit->customers()[1], edited));
    EXPECT_EQ(storedNames(), QStringList({"NoPhone A", "B renamed"}));
    test::await(cubit->deleteCustomer(cubit->customers()[0]));
    EXPECT_EQ(storedNames(), QStringList({"B renamed"}));
}

TEST_F(CustomersTest, FailedLoadKeepsThePreviousListAndEmitsNoUpdate) {
    test::LogCapture log;
    client(1, QStringLiteral("Ali"), QStringLiteral("0500"));
    auto cubit = loaded();
    // Stored after the first load, so a reload that worked would show it; its absence below proves
    // the list is the old one.
    client(2, QStringLiteral("Late"), QStringLiteral("0501"));
    repo->failReads = true;
    // The await returns normally: the cubit catches the error, logs it with the exception's text
    // and stays in the loading state it entered, without moving to an update.
    test::await(cubit->loadCustomers());
    EXPECT_TRUE(cubit->is<CustomersLoading>());
    EXPECT_EQ(names(cubit->customers()), QStringList({"Ali"}));
    EXPECT_TRUE(log.has(QStringLiteral("CustomersCubit: Error loading customers: disk I/O error")));
}

// ---- add-customer dialog ----

class AddCustomerDialogTest : public CustomersTest {
protected:
    // The dialog needs a root to open in, so openRoot comes first. The callback only collects the
    // model, which lets a test inspect exactly what was handed over. Returns null if the top panel
    // holds no such dialog.
    AddCustomerDialog* openDialog() {
        openRoot();
        AddCustomerDialog::show(root, [this](const ClientModel& c) { handed.push_back(c); });
        settle();
        return dialog<AddCustomerDialog>();
    }
    static QStringList errors(AddCustomerDialog* d) {
        QStringList out;
        // The order of this list fixes the order in the expected lists. Hidden fields are skipped,
        // so the company fields count only while the company type is chosen.
        for (auto* f : {d->nameField(), d->phoneField(), d->addressField(), d->commercialField(), d->taxField()})
            if (f->isVisible() && f->errorText()) out << *f->errorText();
        return out;
    }
    std::vector<ClientModel> handed;
};

TEST_F(AddCustomerDialogTest, SaveNeedsEveryShownFieldAndValidatesAsYouTypeAfterwards) {
    AddCustomerDialog* d = openDialog();
    ASSERT_TRUE(d);
    // 48 is what the frame adds around the content, as the width test below shows, so a frame of
    // at least 500 leaves at least 452 here.
    EXPECT_GE(d->width(), 500 - 48);
    click(d->saveButton());
    EXPECT_EQ(errors(d), QStringList({"Name is required", "Phone is required", "Address is required"}));
    EXPECT_TRUE(dialogs()->hasDialog());
    // One letter is enough to clear the name's error without another save; the errors of the
    // untouched fields stay.
    QTest::keyClicks(d->nameField()->lineEdit(), QStringLiteral("A"));
    EXPECT_EQ(errors(d), QStringList({"Phone is required", "Address is required"}));

    // Index 1 is the company type. It shows two more fields, which become required with the next
    // save.
    d->typeButtons()->pick(1);
    settle();
    ASSERT_TRUE(d->commercialField()->isVisible());
    click(d->saveButton());
    EXPECT_EQ(errors(d), QStringList({"Phone is required", "Address is required",
                                      "Commercial record is required", "Tax number is required"}));
    EXPECT_TRUE(handed.empty());
}

TEST_F(AddCustomerDialogTest, CompanyValuesStayWhenSwitchedBackAndPhoneKeepsDigitsAndPlus) {
    AddCustomerDialog* d = openDialog();
    d->typeButtons()->pick(1);
    settle();
    QTest::keyClicks(d->commercialField()->lineEdit(), QStringLiteral("CR-9"));
    QTest::keyClicks(d->taxField()->lineEdit(), QStringLiteral("300"));
    // Going back to the individual type hides the company fields but must not clear them: CR-9 and
    // 300 are expected in the handed model although its type is individual.
    d->typeButtons()->pick(0);
    settle();
    EXPECT_FALSE(d->commercialField()->isVisible());
    QTest::keyClicks(d->nameField()->lineEdit(), QStringLiteral("Ali Co"));
    // The space, the letter a and the hyphen are dropped as they are typed, which leaves +966501.
    QTest::keyClicks(d->phoneField()->lineEdit(), QStringLiteral("+966 5a0-1"));
    // An Arabic-Indic two, typed as a keyboard with that layout sends it.
    QKeyEvent arabicTwo(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QStringLiteral("٢"));
    // Sent by hand because keyClicks reduces its text to Latin-1 characters, which this digit is
    // not. The field turns it into an ASCII 2, so the phone ends as +9665012.
    QApplication::sendEvent(d->phoneField()->lineEdit(), &arabicTwo);
    EXPECT_EQ(d->phoneField()->text(), QStringLiteral("+966501") + QStringLiteral("2"));
    // A single space counts as filled in and is handed over untrimmed, as the address check below
    // expects.
    QTest::keyClicks(d->addressField()->lineEdit(), QStringLiteral(" "));
    click(d->saveButton());
    // ASSERT, because front() on an empty vector is undefined; the test must stop here if nothing
    // arrives.
    ASSERT_TRUE(test::waitUntil([&] { return handed.size() == 1u; }));
    const ClientModel& c = handed.front();
    EXPECT_EQ(c.id, -1);
    EXPECT_EQ(c.type, ClientTypeEnum::individual);
    EXPECT_EQ(c.name, QStringLiteral("Ali Co"));
    EXPECT_EQ(c.phone, QStringLiteral("+9665012"));
    EXPECT_EQ(c.address, QStringLiteral(" "));
    EXPECT_EQ(c.commercialNumber, QStringLiteral("CR-9"));
    EXPECT_EQ(c.taxNumber, QStringLiteral("300"));
    settle();
    EXPECT_FALSE(dialogs()->hasDialog());
}

// Half the window but 500 at least, frame included; a phone-sized window
// still shows the whole form.
TEST_F(AddCustomerDialogTest, WidthFollowsTheWindow) {
    // Half of 1920 is 960 and half of 1300 is 650. Half of 800 would be 400, so the minimum of 500
    // applies. A window of 400 cannot hold 500, so the frame becomes 384, 16 less than the window.
    const QList<std::pair<QSize, int>> cases{{{1920, 1080}, 960}, {{1300, 800}, 650}, {{800, 1280}, 500},
                                             {{400, 800}, 384}};
    for (const auto& [size, frame] : cases) {
        openRoot(size);
        EXPECT_EQ(customerDialogContentWidth() + 48, frame) << size.width();
        // Destroys the window and the root inside it before the next size opens, so two windows do
        // not exist side by side while a width is computed.
        window.reset();
        settle();
    }
}

TEST_F(AddCustomerDialogTest, CloseIconClosesWithoutHandingAnything) {
    AddCustomerDialog* d = openDialog();
    // Something is typed first, so that closing is shown to drop entered data as well.
    QTest::keyClicks(d->nameField()->lineEdit(), QStringLiteral("X"));
    click(d->closeIcon());
    settle();
    EXPECT_FALSE(dialogs()->hasDialog());
    EXPECT_TRUE(handed.empty());
}

// ---- customers screen ----

class CustomersScreenTest : public CustomersTest {
protected:
    CustomersScreen* openScreen(QSize size = {1920, 1080}) {
        openRoot(size);
        auto* screen = host(new CustomersScreen);
        // The screen starts its load by itself; rows read before this state would still be
        // missing.
        EXPECT_TRUE(test::waitUntil([&] { return screen->controller()->is<CustomerCustomerUpdate>(); }));
        settle();
        return screen;
    }
    RowTable* rowOf(CustomersScreen* screen, const QString& name) {
        // Compares whole cell texts, so "Noura" does not match a row showing "Noura A". Tests use
        // this to wait for a renamed row, and look the row up again after each change. Null means
        // that no row matches.
        for (RowTable* r : screen->rows())
            if (cellTexts(r).contains(name)) return r;
        return nullptr;
    }
    // One full individual, one company with its two numbers (tax 3001 first, then commercial
    // CR-1), and one customer with neither phone nor address, for the cases about missing values.
    void seed() {
        client(11, QStringLiteral("Ali"), QStringLiteral("0500"), QStringLiteral("Jeddah"));
        client(12, QStringLiteral("Acme"), QStringLiteral("0501"), QStringLiteral("Riyadh"),
               QStringLiteral("company"), QStringLiteral("3001"), QStringLiteral("CR-1"));
        client(13, QStringLiteral("No Phone"), std::nullopt, std::nullopt);
    }
};

TEST_F(CustomersScreenTest, RowsShowIdNamePhoneAddressAndType) {
    seed();
    CustomersScreen* screen = openScreen();
    ASSERT_EQ(screen->rows().size(), 3);
    EXPECT_EQ(cellTexts(screen->rows()[0]), QStringList({"11", "Ali", "0500", "Jeddah", "Individual"}));
    EXPECT_EQ(cellTexts(screen->rows()[1]), QStringList({"12", "Acme", "0501", "Riyadh", "Company"}));
    EXPECT_EQ(cellTexts(screen->rows()[2]), QStringList({"13", "No Phone", "---", "---", "Individual"}));
    // Twelve more make fifteen stored customers, and the table must stop at ten. They are written
    // by SQL, so the test asks the controller to reload.
    for (int i = 14; i <= 25; ++i) client(i, QStringLiteral("More %1").arg(i), QStringLiteral("06%1").arg(i));
    test::await(screen->controller()->loadCustomers());
    settle();
    EXPECT_EQ(screen->rows().size(), 10);
}

TEST_F(CustomersScreenTest, DetailsShowDashesAndEditOpensTheEditorForTheSameCustomer) {
    seed();
    CustomersScreen* screen = openScreen();
    chooseAction(rowOf(screen, QStringLiteral("No Phone")), ActionTable::show);
    auto* details = dialog<CustomerDetailsDialog>();
    ASSERT_TRUE(details);
    for (const QString& caption : {QStringLiteral("Commercial Record"), QStringLiteral("Tax Number"),
                                   QStringLiteral("Phone Number"), QStringLiteral("Address")})
        EXPECT_EQ(details->valueOf(caption)->text(), QStringLiteral("---")) << caption.toStdString();
    EXPECT_EQ(details->valueOf(QStringLiteral("Customer Type"))->text(), QStringLiteral("Individual"));
    click(details->editButton());
    settle();
    // The editor takes the place of the details dialog and is not stacked on it, hence a count of
    // one.
    EXPECT_EQ(dialogs()->dialogCount(), 1);
    auto* editor = dialog<CustomerDataEditor>();
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->nameField()->text(), QStringLiteral("No Phone"));

}

TEST_F(CustomersScreenTest, DeleteAsksByNameAndConfirmRemovesTheRow) {
    seed();
    CustomersScreen* screen = openScreen();
    chooseAction(rowOf(screen, QStringLiteral("Ali")), ActionTable::delete_);
    auto* confirm = dialog<ConfirmDialog>();
    ASSERT_TRUE(confirm);
    EXPECT_EQ(confirm->findChild<QLabel*>(QStringLiteral("confirmTitle"))->text(), QStringLiteral("Delete Ali"));
    // The expected text ends in the Arabic question mark ؟ and not in the ASCII one; the two look
    // alike but would not compare equal.
    EXPECT_EQ(confirm->findChild<QLabel*>(QStringLiteral("confirmDescription"))->text(),
              QStringLiteral("Are you sure you want to delete Ali؟"));
    EXPECT_EQ(confirm->cancelButton()->label()->text(), QStringLiteral("Cancel"));
    click(confirm->confirmButton());
    // Deleting runs through the database, so the row leaves the table some time after the click.
    ASSERT_TRUE(test::waitUntil([&] { return screen->rows().size() == 2; }));
    EXPECT_FALSE(rowOf(screen, QStringLiteral("Ali")));
    EXPECT_EQ(storedNames(), QStringList({"Acme", "No Phone"}));
}

TEST_F(CustomersScreenTest, EditorStartsAtTheTypeRequiresANameAndKeepsMissingValuesMissing) {
    seed();
    CustomersScreen* screen = openScreen();
    chooseAction(rowOf(screen, QStringLiteral("Acme")), ActionTable::edit);
    auto* editor = dialog<CustomerDataEditor>();
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->typeButtons()->selectedIndex(), 1);
    // Clearing and saving must leave the dialog open with an error; the typing that follows must
    // remove the error before the second save.
    editor->nameField()->lineEdit()->clear();
    click(editor->saveButton());
    EXPECT_EQ(editor->nameField()->errorText(), QStringLiteral("Name is required"));
    EXPECT_TRUE(dialogs()->hasDialog());
    QTest::keyClicks(editor->nameField()->lineEdit(), QStringLiteral("Acme Ltd"));
    EXPECT_FALSE(editor->nameField()->errorText());
    click(editor->saveButton());
    ASSERT_TRUE(test::waitUntil([&] { return rowOf(screen, QStringLiteral("Acme Ltd")) != nullptr; }));
    // Only the name was edited, so type, tax number and phone have to come through the save
    // unchanged.
    const Json acme = row(QStringLiteral("Acme Ltd"));
    EXPECT_EQ(acme["type"], "company");
    EXPECT_EQ(acme["tax_number"], "3001");
    EXPECT_EQ(acme["phone"], "0501");

    // No phone and no address: both fields open empty, and saving untouched
    // stores no made-up value.
    chooseAction(rowOf(screen, QStringLiteral("No Phone")), ActionTable::edit);
    editor = dialog<CustomerDataEditor>();
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->typeButtons()->selectedIndex(), 0);
    EXPECT_EQ(editor->phoneField()->text(), QString());
    EXPECT_EQ(editor->addressField()->text(), QString());
    click(editor->saveButton());
    settle();
    EXPECT_FALSE(dialogs()->hasDialog());
    ASSERT_TRUE(test::waitUntil([&] { return screen->controller()->is<CustomerCustomerUpdate>(); }));
    // IS NULL tells a missing value from an empty string, which a plain comparison of the shown
    // texts could not.
    const Rows nulls = rows(QStringLiteral(
        "SELECT phone IS NULL AS p, address IS NULL AS a, type FROM clients WHERE name = 'No Phone'"));
    ASSERT_EQ(nulls.size(), 1u);
    EXPECT_EQ(nulls[0]["p"], 1);
    EXPECT_EQ(nulls[0]["a"], 1);
    EXPECT_EQ(nulls[0]["type"], "individual");
    // The dashes belong to the display. Finding them in the table would mean that the editor had
    // saved what the row shows in place of a missing value.
    EXPECT_EQ(rows(QStringLiteral("SELECT count(*) AS n FROM clients WHERE phone = '---' OR address = '---'"))[0]["n"],
              0);
}

// The main road: add through the dialog, edit the name through the row's
// menu, delete through the confirmation.
TEST_F(CustomersScreenTest, AddEditAndDeleteThroughTheWidgets) {
    CustomersScreen* screen = openScreen();
    EXPECT_TRUE(screen->rows().isEmpty());
    click(screen->addButton());
    auto* add = dialog<AddCustomerDialog>();
    ASSERT_TRUE(add);
    QTest::keyClicks(add->nameField()->lineEdit(), QStringLiteral("Noura"));
    QTest::keyClicks(add->phoneField()->lineEdit(), QStringLiteral("0555"));
    QTest::keyClicks(add->addressField()->lineEdit(), QStringLiteral("Dammam"));
    click(add->saveButton());
    ASSERT_TRUE(test::waitUntil([&] { return screen->rows().size() == 1; }));
    // The table shows the stored id as it is, -1, and a type nobody picked reads Individual.
    EXPECT_EQ(cellTexts(screen->rows()[0]), QStringList({"-1", "Noura", "0555", "Dammam", "Individual"}));
    EXPECT_TRUE(toasts.empty());

    chooseAction(screen->rows()[0], ActionTable::edit);
    auto* editor = dialog<CustomerDataEditor>();
    ASSERT_TRUE(editor);
    // Selecting the old text makes the typing replace it; otherwise the letters would be added to
    // Noura.
    editor->nameField()->lineEdit()->selectAll();
    QTest::keyClicks(editor->nameField()->lineEdit(), QStringLiteral("Noura A"));
    click(editor->saveButton());
    ASSERT_TRUE(test::waitUntil([&] { return rowOf(screen, QStringLiteral("Noura A")) != nullptr; }));

    chooseAction(screen->rows()[0], ActionTable::delete_);
    auto* confirm = dialog<ConfirmDialog>();
    ASSERT_TRUE(confirm);
    click(confirm->confirmButton());
    ASSERT_TRUE(test::waitUntil([&] { return screen->rows().isEmpty(); }));
    EXPECT_TRUE(storedNames().isEmpty());
}

TEST_F(CustomersScreenTest, MobileLayoutShowsTheScaffoldPlaceholder) {
    // openScreen waits for the update state at this size too, so the controller loads although the
    // table is not what is shown.
    CustomersScreen* screen = openScreen({400, 800});
    EXPECT_EQ(screen->scaffold()->fallbackLabel()->text(), QStringLiteral("Mobile version not implemented yet"));
    EXPECT_TRUE(screen->scaffold()->fallbackLabel()->isVisible());
}

// Two loads in flight: the older answer is dropped, so only one list lands.
TEST_F(CustomersTest, OnlyTheNewestOfTwoLoadsReplacesTheList) {
    client(1, QStringLiteral("Ali"), QStringLiteral("0500"));
    auto cubit = getIt().get<CustomersCubit>();
    int updates = 0;
    // Adds one for each change signal that finds the cubit in the update state, so loading states
    // are not counted.
    QObject::connect(cubit.get(), &Cubit::changed, cubit.get(),
                     [&] { updates += cubit->is<CustomerCustomerUpdate>(); });
    // The gate goes up before both loads start, so neither can finish before the other has begun.
    // detach starts them without waiting; awaiting here would block, since the gate opens further
    // down.
    holdDatabase();
    detach(cubit->loadCustomers(), QStringLiteral("test"));
    detach(cubit->loadCustomers(), QStringLiteral("test"));
    releaseDatabase();
    ASSERT_TRUE(test::waitUntil([&] { return cubit->is<CustomerCustomerUpdate>(); }));
    // Gives the dropped answer time to arrive, so that a second update would still be counted
    // before the check.
    settle();
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(names(cubit->customers()), QStringList({"Ali"}));
}

}  // namespace hometest
