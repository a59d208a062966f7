/*
 * Runs a whole sale against a fake cloud server and a stub network printer: enrolment, download,
 * sign-in, session, checkout, ticket and upload. The first fixture adds a second product to the
 * server's tables and offers helpers for cart lines and settings; the second builds on it and
 * works the program's root window by clicks and keys. The steps must keep their order, as the
 * products exist locally only after the download and the sale belongs to an open session. Printing
 * and uploading go on after the checkout has closed, so the tests poll for both before checking
 * them.
 */
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QProcess>

#include "app/core/widgets/plain_text.h"
#include "app/presentation/checkout/controller/checkout_cubit.h"
#include "app/presentation/checkout/screens/checkout_screen.h"
#include "app/presentation/sync/controller/sync_cubit.h"
#include "app/repository/cashier_repository.h"
#include "app/navigation/ui/navigator.h"
#include "app/services/local/cart_local_service.h"
#include "app/services/local/sessions_local_service.h"
#include "auth/auth_fixture.h"
#include "helper/async.h"
#include "helper/layout_tests.h"
#include "helper/parse.h"
#include "app/services/sync/sync_triggers.h"
#include "app/services/sync/upload_gate.h"
#include "support/escpos_ticket_parser.h"
#include "support/stub_printer.h"
#include "app/core/widgets/choice_elements.h"
#include "app/core/widgets/dialogs/kit_dialogs.h"
#include "app/core/widgets/small_elements.h"
#include "app/presentation/auth/screens/setup_screen.h"
#include "app/presentation/auth/widgets/auth_widgets.h"
#include "app/presentation/cashier/screens/cashier_screen.h"
#include "app/presentation/cashier/widgets/cart_views.h"
#include "app/presentation/cashier/widgets/products_grid_view.h"
#include "app/presentation/cashier/widgets/top_bars.h"
#include "app/presentation/sessions/controller/sessions_cubit.h"
#include "app/presentation/sessions/screens/sessions_screen.h"
#include "app/core/widgets/toast_layer.h"
#include "shell/shell_fixture.h"
#include "support/render_checks.h"

namespace {

// The whole road of a sale on loopback: enrolment on the fake cloud, the full
// download, the sign-in, a session, the checkout screen paying a cart of
// downloaded products, the customer ticket at a stub network printer and the
// automatic upload of the order.
class EndToEndSale : public authtest::AuthAppTest {
protected:
    // The product must be in the server's tables before a test starts the sync, because lineOf()
    // later reads it from the local database. The layout code is also told of a 1920 x 1080
    // window, which TearDown() takes back.
    void SetUp() override {
        AuthAppTest::SetUp();
        setLayoutWindowSizeSource([] { return QSize(1920, 1080); });
        // A second product of another category, not taxable, at 20.
        auto& tenant = server.tenant();
        // One timestamp from the fake server serves both rows, so the product and its variable
        // carry the same change time in the server's own format.
        const QString now = tenant.serverDateTime();
        tenant.masterTables["products"].push_back(Json{{"id", 40},
                                                        {"name_ar", "كتاب"},
                                                        {"name_en", "Book"},
                                                        {"sku", "SKU-40"},
                                                        {"barcode", "100000040"},
                                                        {"is_multivariate", 0},
                                                        {"is_available_for_purchase", 1},
                                                        {"type", "product"},
                                                        {"category_id", 3},
                                                        {"unit_measure_id", 1},
                                                        {"brand_id", 1},
                                                        {"is_stocked", 1},
                                                        {"is_taxable", 0},
                                                        {"tax", 0},
                                                        {"updated_at", now}});
        // The price is stored without tax. As both rows below say the book is not taxable, it
        // sells at exactly 20, while the coffee's 10 becomes 11.50.
        const Json prices = Json::array(
            {Json{{"tenant_price_type_id", 1},
                  {"price_type", Json{{"id", 1}, {"key", "retail"}, {"is_default", true}}},
                  {"price_with_out_any_tax", 20}}});
        // The sellable variant. Its product_id ties it to product 40 above; without it lineOf(40)
        // would find a product with no variants and return an empty line.
        tenant.masterTables["product_variables"].push_back(
            Json{{"id", 400},
                 {"product_id", 40},
                 {"branch_id", 1},
                 {"name_ar", "كتاب"},
                 {"name_en", "Book"},
                 {"stock_quantity", 10},
                 {"min_sale_price", 10},
                 {"purchase_price", 10},
                 {"is_taxable", 0},
                 {"tax", 0},
                 {"price_details", prices},
                 {"updated_at", now}});
    }
    // The size source is reset first, so that the fixed size does not reach tests that run later
    // in the same process.
    void TearDown() override {
        setLayoutWindowSizeSource({});
        AuthAppTest::TearDown();
    }

    // Builds a cart line of quantity 1 from a product of branch 1, using its first variant. A
    // missing product is reported and gives an empty line; EXPECT is used because ASSERT cannot
    // stand in a function that returns a value.
    CashierCartItem lineOf(qint64 productId) {
        const auto product =
            test::await(find<CashierRepository>()->getProductWithVariations(1, productId));
        EXPECT_TRUE(product.has_value());
        CashierCartItem item;
        if (!product || product->vars.isEmpty()) return item;
        item.productId = productId;
        item.product = *product;
        item.variable = product->vars.front();
        item.varId = item.variable.id;
        item.quantity = 1;
        return item;
    }

    // The cashier printer is the loopback stub, and every order uploads.
    void autoUpload(bool on) {
        // Only this one field is set in the changes. The print failure test calls this after the
        // printers were stored and still needs them afterwards.
        LocalSettingModel::Changes settings;
        settings.autoUploadToApi = on;
        test::await(configRepo->updateSetting(settings));
    }
    // Stores a cashier printer on the given loopback port, and a second one when a second port is
    // given. It also switches automatic upload on, so a test that wants it off has to call
    // autoUpload(false) afterwards.
    void useStubPrinterAndAutomaticUpload(quint16 port, std::optional<quint16> secondPort = std::nullopt) {
        LocalSettingModel::Changes settings;
        PrinterModel cashierPrinter;
        cashierPrinter.id = QStringLiteral("stub");
        cashierPrinter.name = QStringLiteral("Cashier");
        cashierPrinter.specify = QStringLiteral("MainPrinters");
        cashierPrinter.items = {{QStringLiteral("0"), QStringLiteral("Cashier")}};
        cashierPrinter.printSize = PrintSize::mm80;
        cashierPrinter.copies = 1;
        cashierPrinter.connectionType = MyConnectionType::network;
        cashierPrinter.keyPrinter = QStringLiteral("127.0.0.1");
        cashierPrinter.port = port;
        settings.printers = QList<PrinterModel>{cashierPrinter};
        if (secondPort) {
            // Copied from the first printer, so it has the same role and item list and gets the
            // same ticket; just the id, the name and the port differ.
            PrinterModel second = cashierPrinter;
            second.id = QStringLiteral("second");
            second.name = QStringLiteral("Second cashier");
            second.port = *secondPort;
            settings.printers->append(second);
        }
        settings.autoUploadToApi = true;
        test::await(configRepo->updateSetting(settings));
    }
};

TEST_F(EndToEndSale, FromEnrolmentToTheUploadedOrder) {
    // Taken now because the file is read by another process at the end, after the program's own
    // objects are gone.
    const QString dbPath = dir.file(QStringLiteral("app_database.db"));
    test::StubPrinter printer;
    // Listening comes before port() is asked for below, since the printer setting needs the port
    // actually in use.
    ASSERT_TRUE(printer.listen());

    // 1. Enrolment, the full download, the sign-in, printer and upload set.
    {
        auto auth = find<AuthCubit>();
        test::await(auth->registerDevice(QStringLiteral("123456789")));
        ASSERT_TRUE(configRepo->isRegistered());
        auto sync = find<SyncCubit>();
        test::await(sync->startSyncAllData());
        // Stops here if the download failed, as the sign-in and the cart both need the downloaded
        // rows.
        ASSERT_TRUE(sync->is<SyncLoaded>());
        test::await(auth->login(QStringLiteral("cashier"), QStringLiteral("1234")));
        ASSERT_TRUE(configRepo->localInstance().userLoggedInId.has_value());
    }
    useStubPrinterAndAutomaticUpload(printer.port());

    // 2. A session of branch 1 opened with 100.
    const qint64 employeeId = *configRepo->localInstance().userLoggedInId;
    // Branch 1 with an opening balance of 100. The sale's totals are later read from this
    // session's row.
    test::await(find<SessionsLocalService>()->startNewSession(1, employeeId, 100));
    ASSERT_TRUE(test::await(find<SessionsLocalService>()->getCurrentSession(employeeId)));

    // 3 and 4. A cart of coffee (10 + 15 %) and a book (20), paid 50 in cash.
    auto cart = std::make_shared<CashierCartModel>();
    // The coffee at 10 + 15 % is 11.50, and the untaxed book adds 20, which makes the 31.5
    // asserted below.
    cart->items = {lineOf(1), lineOf(40)};
    // Brings the lines' price type in step with the stored settings, falling back to default
    // settings when none are stored; it runs before the total is checked.
    cart->_syncItemsPriceTypeKeys(configRepo->localInstance().localeSettings.value_or(LocalSettingModel{}));
    ASSERT_DOUBLE_EQ(cart->getTotal(), 31.5);
    int sold = 0;
    {
        Navigator nav([](const PageRoute& r) -> QWidget* {
            if (r.name == QStringLiteral("StandInCashier")) return new PlainLabel(r.name);
            return AppRouter::buildPage(r);
        });
        nav.resize(1920, 1080);
        nav.show();
        detach(nav.push(PageRoute{QStringLiteral("StandInCashier"), nullptr, {}, {}}),
               QStringLiteral("test"));
        detach(nav.push(CheckoutRoute(cart, makeRouteCallback([&sold] { ++sold; }))),
               QStringLiteral("test"));
        CheckoutScreen* screen = nullptr;
        // The screen is looked up afresh on each poll, because the page may not be there yet and
        // the amount field appears later still.
        ASSERT_TRUE(test::waitUntil([&] {
            screen = nav.topPage() ? nav.topPage()->findChild<CheckoutScreen*>() : nullptr;
            return screen && !screen->amountFields().isEmpty();
        }));
        QLineEdit* cash = screen->amountFields().front()->lineEdit();
        cash->setFocus();
        // The field already holds the amount to pay. Without selecting and deleting it the typed
        // 50 would join those digits.
        cash->selectAll();
        QTest::keyClick(cash, Qt::Key_Delete);
        QTest::keyClicks(cash, QStringLiteral("50"));
        authtest::settle();
        QTest::mouseClick(screen->saveButton(), Qt::LeftButton);
        ASSERT_TRUE(test::waitUntil([&] { return sold == 1; }));
        EXPECT_EQ(nav.pages().size(), 1);
    }

    // 5. The customer ticket at the stub printer, kept as a picture.
    ASSERT_TRUE(test::waitUntil([&] { return !printer.jobs().isEmpty(); }, 15000));
    const QByteArray bytes = printer.jobs().front();
    // ESC @ is the ESC/POS command that resets the printer and has to open the ticket; the bytes
    // on the next line begin a raster image.
    EXPECT_TRUE(bytes.startsWith(QByteArray::fromHex("1B40")));
    EXPECT_TRUE(bytes.contains(QByteArray::fromHex("1D763000")));
    // The picture goes into a folder beside the test program, which is created when missing, so
    // the ticket can be looked at after the run.
    const QString out = QCoreApplication::applicationDirPath() + QStringLiteral("/checkout_screens");
    QDir().mkpath(out);
    EXPECT_TRUE(test::decodeTicketImage(test::parseEscPosTicket(bytes))
                    .save(out + QStringLiteral("/end_to_end_ticket.png")));

    // 6. The upload reached the fake cloud after the session.
    ASSERT_TRUE(test::waitUntil(
        [&] {
            // Two things must hold: the server has the order, and the local row has its remote id.
            // The second follows the first, and waiting only for the server could let the later
            // query run before the id is written.
            const auto& uploads = server.uploads();
            const auto it = uploads.find(QStringLiteral("cashier_invoices"));
            return it != uploads.end() && !it->second.empty() &&
                   scalar(QStringLiteral(
                       "SELECT COUNT(*) AS n FROM cashier_invoices WHERE remote_id > 0")) == 1;
        },
        15000));
    const auto& orders = server.uploads().at(QStringLiteral("cashier_invoices"));
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_EQ(orders.front().code, QStringLiteral("CI-1-1"));
    // at() throws when the key is missing, so a session that was never uploaded fails the test
    // here.
    ASSERT_EQ(server.uploads().at(QStringLiteral("sessions")).size(), 1u);
    double sum = 0;
    // total_price is per piece, so it is multiplied by the quantity: 1 x 11.50 + 1 x 20 = 31.5,
    // the same as the cart's total.
    const Json& items = orders.front().body["items"];
    for (const Json& item : items)
        sum += Parse::toNumOrZero(item["quantity"]).toDouble() *
               Parse::toNumOrZero(item["total_price"]).toDouble();
    EXPECT_DOUBLE_EQ(sum, 31.5);
    EXPECT_NE(orders.front().body.dump().find("50"), std::string::npos);

    // 7. Everything closed; the stored rows read by the sqlite3 shell.
    ASSERT_TRUE(test::waitUntil([] { return !getIt().get<UploadGate>()->isHeld(); }));
    // The database and the services are let go only after the upload gate is free. Doing it
    // earlier would pull them from under a running upload, and the shell below should read a file
    // the program has finished with.
    db.reset();
    getIt().reset();
    authtest::settle();
    // Runs the sqlite3 command line tool, which must be on the path. If it cannot start or gives
    // no output the result is an empty string, and the comparisons below fail.
    auto sqlite = [&](const QString& query) {
        QProcess p;
        p.start(QStringLiteral("sqlite3"), {dbPath, query});
        p.waitForFinished(10000);
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    };
    // The shell separates columns with a bar. remote_id > 0 comes back as 1, so the check does not
    // depend on which id the server gave out.
    EXPECT_EQ(sqlite(QStringLiteral("SELECT code, invoice_number, remote_id > 0 FROM cashier_invoices")),
              QStringLiteral("CI-1-1|1|1"));
    // The session holds 31.5 in cash and not the 50 handed over: the 18.5 of change left the
    // drawer again.
    EXPECT_EQ(sqlite(QStringLiteral("SELECT json_extract(information_session,'$.totalSales'), "
                                    "json_extract(information_session,'$.totalPaymentCash') "
                                    "FROM sessions")),
              QStringLiteral("31.5|31.5"));
}

}  // namespace

namespace {


// The same road through the program's own root, every step a click or a key
// on the widgets a cashier sees; only the network printer is set in code.
class EndToEndSaleOnScreen : public EndToEndSale {
protected:
    // The base fixture sets up the services first, because the cart service is then replaced by
    // one on this test's own folder. The splash delay is swapped as well, with its waits kept in
    // splashWaits.
    void SetUp() override {
        EndToEndSale::SetUp();
        // Carts a former run left in the shared folder would join this sale.
        getIt().replaceInstance(std::make_shared<CartLocalService>(dir.path()));
        SplashScreen::setDelay([this](std::chrono::milliseconds d) { return authtest::recordOnly(&splashWaits, d); });
    }
    // The window goes first, and root and shell with it, while the services its screens use are
    // still registered. The base class takes those down afterwards.
    void TearDown() override {
        window.reset();
        authtest::settle();
        EndToEndSale::TearDown();
    }
    Navigator* nav() const { return root->navigator(); }
    // Gives an empty string while no route is shown, so a wait can poll it from the moment the
    // root exists.
    QString top() const { return nav()->topRoute() ? nav()->topRoute()->name : QString(); }
    template <typename W>
    W* onTop() const {
        // The page may itself be the wanted widget or just hold it, so both are tried. The result
        // is null when there is no page or no match.
        QWidget* page = nav()->topPage();
        if (!page) return nullptr;
        if (auto* w = qobject_cast<W*>(page)) return w;
        return page->findChild<W*>();
    }
    template <typename W = QWidget>
    W* keyed(const QString& key) const {
        // Finds a widget by its "key" property. Hidden ones are passed over, since a widget with
        // the same key may exist out of sight, and a click on it would do nothing useful.
        for (W* w : window->findChildren<W*>())
            if (w->property("key").toString() == key && w->isVisible()) return w;
        return nullptr;
    }
    SessionsScreen* sessions() const {
        // The sessions screen lives inside the shell's content and is not a route of its own, so
        // onTop() is not used for it. Null until the shell is set and shows that screen.
        QWidget* c = shell ? shell->content() : nullptr;
        if (auto* s = qobject_cast<SessionsScreen*>(c)) return s;
        return c ? c->findChild<SessionsScreen*>() : nullptr;
    }
    QString totalSalesShown() const {
        // The counter's value can be a plain label or a price with the currency sign; both are
        // named counterValue, and the text is read from whichever is there.
        auto* counter = keyed(QStringLiteral("sessionCounter1"));
        QWidget* value = counter ? counter->findChild<QWidget*>(QStringLiteral("counterValue")) : nullptr;
        if (auto* l = qobject_cast<QLabel*>(value)) return l->text();
        if (auto* p = qobject_cast<PriceWithMoneyLogo*>(value)) return p->amountLabel()->text();
        return {};
    }
    void keys(const QString& digits) {
        // The focused widget is asked for again at each key, because a key may move the focus. The
        // argument must be digits only: the key code is Key_0 plus the digit's value.
        for (QChar ch : digits) QTest::keyClick(QApplication::focusWidget(), Qt::Key(Qt::Key_0 + ch.digitValue()));
        authtest::settle();
    }
    void tapTile(ProductsGridView* grid, CashierCubit& cashier, qint64 productId) {
        // Finds the grid row through the cubit's product list, whose order the grid's rows follow.
        // An unknown product leaves -1 and ends this helper, though not the test that called it.
        qsizetype row = -1;
        for (qsizetype i = 0; i < cashier.products().size(); ++i)
            if (cashier.products()[i].id == productId) row = i;
        ASSERT_GE(row, 0) << productId;
        // The tile has to be scrolled into view and laid out before its button's rectangle is
        // asked for; the click uses viewport coordinates and would miss a tile that is out of
        // sight.
        grid->scrollTo(grid->model()->index(int(row), 0));
        authtest::settle();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->addButtonRect(int(row)).center());
        authtest::settle();
    }
    // The checkout once it shows, its cash field typed over with `amount`;
    // null when it never showed.
    CheckoutScreen* checkoutWithCash(const QString& amount) {
        CheckoutScreen* checkout = nullptr;
        if (!test::waitUntil([&] {
                // The route name is checked before the screen is searched, so a poll during the
                // page change does not take a widget from another page.
                checkout = top() == QStringLiteral("CheckoutRoute") ? onTop<CheckoutScreen>() : nullptr;
                return checkout && !checkout->amountFields().isEmpty();
            }))
            return nullptr;
        authtest::settle();
        QLineEdit* cash = checkout->amountFields().front()->lineEdit();
        cash->setFocus();
        cash->selectAll();
        QTest::keyClick(cash, Qt::Key_Delete);
        QTest::keyClicks(cash, amount);
        authtest::settle();
        return checkout;
    }
    void render(const QString& name) {
        authtest::settle();
        QTest::qWait(20);
        const QString out = QCoreApplication::applicationDirPath() + QStringLiteral("/checkout_screens");
        QDir().mkpath(out);
        EXPECT_TRUE(window->grab().save(out + QLatin1Char('/') + name + QStringLiteral(".png")));
        // Beyond saving the picture for a person to look at, this lets the test itself fail on a
        // badly drawn window.
        test::expectRenderedCleanly(window.get(), name);
    }

    std::vector<std::chrono::milliseconds> splashWaits;
    // Owns the widget tree. The two raw pointers below point into it and must not be used once it
    // is reset.
    std::unique_ptr<QWidget> window;
    AppRoot* root = nullptr;
    MainScreen* shell = nullptr;
};

TEST_F(EndToEndSaleOnScreen, ByClicksAndKeysFromTheSplashToTheSessionsTotals) {
    test::StubPrinter printer;
    ASSERT_TRUE(printer.listen());
    window = std::make_unique<QWidget>();
    window->resize(1920, 1080);
    // The root gets the window as its parent, which ties its lifetime to it. The sync cubit is
    // passed as a function, so it is fetched when the root asks for it.
    root = new AppRoot([] { return getIt().get<SyncCubit>(); }, window.get());
    root->resize(1920, 1080);
    window->show();
    authtest::settle();

    // Enrolment with the activation code, the first download, the sign-in.
    ASSERT_TRUE(test::waitUntil([&] { return top() == QStringLiteral("SetupRoute"); }));
    authtest::settle();
    auto* setup = onTop<SetupScreen>();
    ASSERT_TRUE(setup);
    QTest::keyClicks(setup->codeField()->field()->lineEdit(), QStringLiteral("123456789"));
    authtest::settle();
    shelltest::click(setup->registerButton());
    // Registering asks for confirmation first. Only a visible dialog counts, as the root may also
    // hold hidden ones.
    ConfirmDialog* confirm = nullptr;
    for (auto* d : root->findChildren<ConfirmDialog*>())
        if (d->isVisible()) confirm = d;
    ASSERT_TRUE(confirm);
    shelltest::click(confirm->confirmButton());
    // A full minute, because the whole first download lies between the confirmation and the
    // sign-in page.
    ASSERT_TRUE(test::waitUntil([&] { return top() == QStringLiteral("SignInRoute"); }, 60000)) << top().toStdString();
    authtest::settle();
    auto* signIn = onTop<SignInScreen>();
    ASSERT_TRUE(signIn);
    QTest::keyClicks(signIn->userNameField()->lineEdit(), QStringLiteral("cashier"));
    QTest::keyClicks(signIn->passwordField()->field()->lineEdit(), QStringLiteral("1234"));
    authtest::settle();
    shelltest::click(signIn->loginButton());
    ASSERT_TRUE(test::waitUntil([&] { return top() == QStringLiteral("MainRoute"); }));
    authtest::settle();
    // From here on sessions() works, as it reads the content of this shell.
    shell = onTop<MainScreen>();
    ASSERT_TRUE(shell);

    useStubPrinterAndAutomaticUpload(printer.port());

    // The sessions screen from the sidebar: branch 1, 100 to open with.
    shelltest::click(shell->sidebar()->item(QStringLiteral("Cashier Sessions")));
    ASSERT_TRUE(test::waitUntil([&] { return sessions() && sessions()->cubit()->is<SessionsAllLoaded>(); }));
    authtest::settle();
    auto* branches = keyed<CustomDropList>(QStringLiteral("sessionBranchList"));
    ASSERT_TRUE(branches);
    // The branch is found by its Arabic name and not by a fixed position, so the order of the list
    // does not matter; -1 means it is not there and stops the test.
    int mainBranch = -1;
    for (int i = 0; i < branches->combo()->count(); ++i)
        if (branches->combo()->itemText(i) == QStringLiteral("الفرع الرئيسي")) mainBranch = i;
    ASSERT_GE(mainBranch, 0);
    branches->pick(mainBranch);
    ASSERT_TRUE(sessions()->cubit()->selectedBranch());
    EXPECT_EQ(sessions()->cubit()->selectedBranch()->id, 1);
    auto* balance = keyed(QStringLiteral("sessionBoxBalance"))->findChild<QLineEdit*>();
    ASSERT_TRUE(balance);
    balance->setFocus();
    // The field may already hold a number, so it is emptied before 100 is typed.
    balance->selectAll();
    QTest::keyClick(balance, Qt::Key_Backspace);
    QTest::keyClicks(balance, QStringLiteral("100"));
    shelltest::click(keyed(QStringLiteral("startSessionButton")));
    ASSERT_TRUE(test::waitUntil([&] { return top() == QStringLiteral("CashierRoute"); }));

    // The cashier: a tap on the coffee's tile (10 + 15 %), the book (20)
    // scanned by its barcode.
    CashierScreen* cashier = nullptr;
    // Being the top page is not enough: a tap needs a selected cart to add to and loaded products
    // to aim at.
    ASSERT_TRUE(test::waitUntil([&] {
        cashier = onTop<CashierScreen>();
        return cashier && cashier->isVisible() && cashier->cubit()->selectedCart() &&
               !cashier->cubit()->products().isEmpty();
    }));
    authtest::settle();
    CashierCubit& c = *cashier->cubit();
    // The coffee is tapped while the grid still shows the full list; the scan below narrows it to
    // one product.
    tapTile(cashier->desktopGrid(), c, 1);
    ASSERT_EQ(c.selectedCart()->items.size(), 1);
    // The scanner's keys go wherever the focus is: the program's window has
    // to have kept it all along the road.
    ASSERT_EQ(QApplication::activeWindow(), window.get());
    ASSERT_TRUE(QApplication::focusWidget());
    // The digits and the closing Return arrive as plain keys, the way a barcode scanner sends
    // them. The scan leaves only the book in the grid, at row 0, and the tap that follows puts it
    // in the cart.
    keys(QStringLiteral("100000040"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(test::waitUntil([&] { return c.products().size() == 1 && c.products()[0].id == 40; }));
    authtest::settle();
    tapTile(cashier->desktopGrid(), c, 40);
    ASSERT_EQ(c.selectedCart()->items.size(), 2);
    EXPECT_EQ(cashier->desktopCart()->totalLabel()->text(), QStringLiteral("31.50"));
    render(QStringLiteral("road_cashier"));
    // Held as a shared pointer so the cart stays alive after the cashier drops it. The later
    // search compares pointers, and a new cart cannot then sit at the old address.
    const std::shared_ptr<CashierCartModel> sold = c.selectedCart();
    shelltest::click(cashier->desktopCart()->continueButton());

    // Checkout: 50 in cash, then Save.
    CheckoutScreen* checkout = checkoutWithCash(QStringLiteral("50"));
    ASSERT_TRUE(checkout);
    render(QStringLiteral("road_checkout"));
    shelltest::click(checkout->saveButton());

    // The sold cart left the tabs and checkout gave way to the cashier.
    ASSERT_TRUE(test::waitUntil([&] {
        // Both parts are needed: the page can be back while the sold cart is still in the list.
        return top() == QStringLiteral("CashierRoute") &&
               std::find(c.carts().begin(), c.carts().end(), sold) == c.carts().end();
    }));
    EXPECT_EQ(cashier->desktopTopBar()->tabs().size(), c.carts().size());
    // With the sold cart gone another one is selected, and it has to be empty for the next
    // customer.
    EXPECT_TRUE(c.selectedCart()->items.isEmpty());

    // The stored order, the ticket at the printer, the order at the cloud.
    ASSERT_TRUE(test::waitUntil([&] { return scalar(QStringLiteral("SELECT COUNT(*) AS n FROM cashier_invoices")) == 1; }));
    // The session id is compared with the id in the sessions table itself, so the check ties the
    // order to the session without a fixed number.
    EXPECT_EQ(text(QStringLiteral("SELECT code || '|' || session_id AS v FROM cashier_invoices")),
              text(QStringLiteral("SELECT 'CI-1-1|' || id AS v FROM sessions")));
    ASSERT_TRUE(test::waitUntil([&] { return !printer.jobs().isEmpty(); }, 15000));
    EXPECT_TRUE(printer.jobs().front().startsWith(QByteArray::fromHex("1B40")));
    ASSERT_TRUE(test::waitUntil(
        [&] {
            // find() and not at(), since the key does not exist on the server until the first
            // order arrives.
            const auto it = server.uploads().find(QStringLiteral("cashier_invoices"));
            return it != server.uploads().end() && !it->second.empty();
        },
        15000));
    const auto& orders = server.uploads().at(QStringLiteral("cashier_invoices"));
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_EQ(orders.front().code, QStringLiteral("CI-1-1"));
    double sum = 0;
    for (const Json& item : orders.front().body["items"])
        sum += Parse::toNumOrZero(item["quantity"]).toDouble() * Parse::toNumOrZero(item["total_price"]).toDouble();
    EXPECT_DOUBLE_EQ(sum, 31.5);

    // Leaving the cashier, the sessions screen shows the sale.
    shelltest::click(cashier->desktopTopBar()->leaveButton());
    ASSERT_TRUE(test::waitUntil([&] { return top() == QStringLiteral("MainRoute"); }));
    ASSERT_TRUE(test::waitUntil([&] {
        // Looked up again at each poll, because the sessions screen may be rebuilt on the way back
        // and its numbers are loaded later.
        auto* s = sessions();
        return s && s->cubit()->currentSession() && s->cubit()->currentSession()->info.numberOfInvoices == 1;
    }));
    authtest::settle();
    EXPECT_DOUBLE_EQ(sessions()->cubit()->currentSession()->info.totalSales.toDouble(), 31.5);
    // The number in the cubit was checked above; this checks that the same 31.5 reaches the
    // counter, with two decimals.
    EXPECT_EQ(totalSalesShown(), QStringLiteral("31.50"));
}

// A second cashier printer where nothing listens: its "Print failed" stays
// in sight for its time although the upload's success comes meanwhile, which
// then shows in its turn.
TEST_F(EndToEndSaleOnScreen, APrintFailureStaysInSightWhenTheUploadSucceeds) {
    test::StubPrinter printer;
    ASSERT_TRUE(printer.listen());
    // A fatal failure inside a helper leaves only that helper. This macro ends the test too, so it
    // does not go on without a signed-in user.
    ASSERT_NO_FATAL_FAILURE(enrolDownloadAndSignIn());
    ASSERT_TRUE(configRepo->localInstance().userLoggedInId.has_value());
    // The first printer works and the second port refuses the connection, so one sale gives both a
    // ticket and a failure.
    useStubPrinterAndAutomaticUpload(printer.port(), test::refusedLoopbackPort());
    test::await(find<SessionsLocalService>()->startNewSession(1, *configRepo->localInstance().userLoggedInId, 100));
    // The upload is started by hand once the failure shows: how long the
    // three attempts and the tickets take depends on the machine's load.
    autoUpload(false);

    window = std::make_unique<QWidget>();
    window->resize(1920, 1080);
    root = new AppRoot([] { return getIt().get<SyncCubit>(); }, window.get());
    root->resize(1920, 1080);
    window->show();
    // The device is enrolled and the user signed in already, so the root goes to the main page
    // without the setup and sign-in steps.
    ASSERT_TRUE(test::waitUntil([&] { return top() == QStringLiteral("MainRoute"); }, 30000)) << top().toStdString();
    authtest::settle();
    // A QPointer turns null when the layer is deleted. The sink below keeps a copy and could still
    // be called while the window is going down.
    QPointer<ToastLayer> layer = root->toasts();
    // Room for a slow machine to upload while the failure shows; cut short
    // once everything was asked for.
    layer->setDisplayDuration(30000);
    // Reads the text on display, or an empty string when no toast is shown, so the same function
    // serves for the "before" of the very first toast.
    auto shown = [layer]() -> QString {
        QWidget* box = layer ? layer->current() : nullptr;
        auto* label = box ? box->findChild<QLabel*>(QStringLiteral("toastText")) : nullptr;
        return label ? label->text() : QString();
    };
    // Each toast asked for, with what the window showed just before and
    // right after: "asked | before | after".
    auto asked = std::make_shared<QStringList>();
    // Stands between the program and the layer: each toast is still passed on, and the text shown
    // before and after is noted. The list is shared so that it outlives this function together
    // with the sink.
    setToastSink([layer, asked, shown](ToastKind kind, const QString& text) {
        if (!layer) return;
        const QString before = shown();
        layer->showToast(kind, text);
        asked->append(text + QStringLiteral(" | ") + before + QStringLiteral(" | ") + shown());
    });

    auto cart = std::make_shared<CashierCartModel>();
    cart->items = {lineOf(1)};
    cart->_syncItemsPriceTypeKeys(configRepo->localInstance().localeSettings.value_or(LocalSettingModel{}));
    int sold = 0;
    detach(nav()->push(CheckoutRoute(cart, makeRouteCallback([&sold] { ++sold; }))), QStringLiteral("test"));
    // The coffee costs 11.50, so 20 covers it.
    CheckoutScreen* checkout = checkoutWithCash(QStringLiteral("20"));
    ASSERT_TRUE(checkout);
    shelltest::click(checkout->saveButton());
    ASSERT_TRUE(test::waitUntil([&] { return sold == 1; }));

    ASSERT_TRUE(test::waitUntil([&] { return shown() == QStringLiteral("Print failed"); }, 30000))
        << asked->join('\n').toStdString();
    // The setting has to be on before the trigger is called, since the trigger uploads only when
    // automatic upload is set.
    autoUpload(true);
    SyncTriggers::uploadIfAutomatic();
    ASSERT_TRUE(test::waitUntil([&] { return asked->size() == 3; }, 30000)) << asked->join('\n').toStdString();
    // Nothing was on display before, hence the blank between the bars.
    EXPECT_EQ(asked->at(0), "Order saved successfully |  | Order saved successfully");
    // A failure does not wait its turn: it takes the place of the success message at once.
    EXPECT_EQ(asked->at(1), "Print failed | Order saved successfully | Print failed");
    // The failure is still shown right after the upload's success was asked for, so the success
    // was put in a queue and not drawn over it.
    EXPECT_EQ(asked->at(2), "Data uploaded successfully | Print failed | Print failed");
    // The shorter time must also apply to the toast already on display; with its 30 seconds left
    // standing, the success would not appear within the 10 allowed here.
    layer->setDisplayDuration(300);
    ASSERT_TRUE(test::waitUntil([&] { return shown() == QStringLiteral("Data uploaded successfully"); }, 10000))
        << shown().toStdString();
    ASSERT_TRUE(test::waitUntil([&] { return shown().isEmpty(); }, 10000)) << shown().toStdString();
    EXPECT_EQ(asked->size(), 3);
    // The upload may still be finishing after its toast. Waiting for the gate keeps the teardown
    // from taking the services away while it runs.
    ASSERT_TRUE(test::waitUntil([] { return !getIt().get<UploadGate>()->isHeld(); }));
}

}  // namespace
