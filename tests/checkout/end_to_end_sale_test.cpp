#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>

#include "app/presentation/checkout/controller/checkout_cubit.h"
#include "app/presentation/checkout/screens/checkout_screen.h"
#include "app/presentation/sync/controller/sync_cubit.h"
#include "app/repository/cashier_repository.h"
#include "app/router/ui/navigator.h"
#include "app/services/local/sessions_local_service.h"
#include "auth/auth_fixture.h"
#include "helper/async.h"
#include "helper/layout_tests.h"
#include "helper/parse.h"
#include "app/services/sync/upload_gate.h"
#include "support/escpos_ticket_parser.h"
#include "support/stub_printer.h"

namespace {

// The whole road of a sale on loopback: enrolment on the fake cloud, the full
// download, the sign-in, a session, the checkout screen paying a cart of
// downloaded products, the customer ticket at a stub network printer and the
// automatic upload of the order.
class EndToEndSale : public authtest::AuthAppTest {
protected:
    void SetUp() override {
        AuthAppTest::SetUp();
        setLayoutWindowSizeSource([] { return QSize(1920, 1080); });
        // A second product of another category, not taxable, at 20.
        auto& tenant = server.tenant();
        const QString now = tenant.serverDateTime();
        tenant.masterTables["products"].push_back(Json{{"id", 40},
                                                        {"name_ar", "كتاب"},
                                                        {"name_en", "Book"},
                                                        {"sku", "SKU-40"},
                                                        {"barcode", "100000040"},
                                                        {"is_multivariate", 0},
                                                        {"type", "product"},
                                                        {"category_id", 3},
                                                        {"unit_measure_id", 1},
                                                        {"brand_id", 1},
                                                        {"is_stocked", 1},
                                                        {"is_taxable", 0},
                                                        {"tax", 0},
                                                        {"updated_at", now}});
        const Json prices = Json::array(
            {Json{{"tenant_price_type_id", 1},
                  {"price_type", Json{{"id", 1}, {"key", "retail"}, {"is_default", true}}},
                  {"price_with_out_any_tax", 20}}});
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
    void TearDown() override {
        setLayoutWindowSizeSource({});
        AuthAppTest::TearDown();
    }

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
};

TEST_F(EndToEndSale, FromEnrolmentToTheUploadedOrder) {
    const QString dbPath = dir.file(QStringLiteral("app_database.db"));
    test::StubPrinter printer;
    ASSERT_TRUE(printer.listen());

    // 1. Enrolment, the full download, the sign-in, printer and upload set.
    {
        auto auth = find<AuthCubit>();
        test::await(auth->registerDevice(QStringLiteral("123456789")));
        ASSERT_TRUE(configRepo->isRegistered());
        auto sync = find<SyncCubit>();
        test::await(sync->startSyncAllData());
        ASSERT_TRUE(sync->is<SyncLoaded>());
        test::await(auth->login(QStringLiteral("cashier"), QStringLiteral("1234")));
        ASSERT_TRUE(configRepo->localInstance().userLoggedInId.has_value());
    }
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
    cashierPrinter.port = printer.port();
    settings.printers = QList<PrinterModel>{cashierPrinter};
    settings.autoUploadToApi = true;
    test::await(configRepo->updateSetting(settings));

    // 2. A session of branch 1 opened with 100.
    const qint64 employeeId = *configRepo->localInstance().userLoggedInId;
    test::await(find<SessionsLocalService>()->startNewSession(1, employeeId, 100));
    ASSERT_TRUE(test::await(find<SessionsLocalService>()->getCurrentSession(employeeId)));

    // 3 and 4. A cart of coffee (10 + 15 %) and a book (20), paid 50 in cash.
    auto cart = std::make_shared<CashierCartModel>();
    cart->items = {lineOf(1), lineOf(40)};
    cart->_syncItemsPriceTypeKeys(configRepo->localInstance().localeSettings.value_or(LocalSettingModel{}));
    ASSERT_DOUBLE_EQ(cart->getTotal(), 31.5);
    int sold = 0;
    {
        Navigator nav([](const PageRoute& r) -> QWidget* {
            if (r.name == QStringLiteral("StandInCashier")) return new QLabel(r.name);
            return AppRouter::buildPage(r);
        });
        nav.resize(1920, 1080);
        nav.show();
        detach(nav.push(PageRoute{QStringLiteral("StandInCashier"), nullptr, {}, {}}),
               QStringLiteral("test"));
        detach(nav.push(CheckoutRoute(cart, makeRouteCallback([&sold] { ++sold; }))),
               QStringLiteral("test"));
        CheckoutScreen* screen = nullptr;
        ASSERT_TRUE(test::waitUntil([&] {
            screen = nav.topPage() ? nav.topPage()->findChild<CheckoutScreen*>() : nullptr;
            return screen && !screen->amountFields().isEmpty();
        }));
        QLineEdit* cash = screen->amountFields().front()->lineEdit();
        cash->setFocus();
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
    EXPECT_TRUE(bytes.startsWith(QByteArray::fromHex("1B40")));
    EXPECT_TRUE(bytes.contains(QByteArray::fromHex("1D763000")));
    const QString out = QCoreApplication::applicationDirPath() + QStringLiteral("/checkout_screens");
    QDir().mkpath(out);
    EXPECT_TRUE(test::decodeTicketImage(test::parseEscPosTicket(bytes))
                    .save(out + QStringLiteral("/end_to_end_ticket.png")));

    // 6. The upload reached the fake cloud after the session.
    ASSERT_TRUE(test::waitUntil(
        [&] {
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
    ASSERT_EQ(server.uploads().at(QStringLiteral("sessions")).size(), 1u);
    double sum = 0;
    const Json& items = orders.front().body["items"];
    for (const Json& item : items)
        sum += Parse::toNumOrZero(item["quantity"]).toDouble() *
               Parse::toNumOrZero(item["total_price"]).toDouble();
    EXPECT_DOUBLE_EQ(sum, 31.5);
    EXPECT_NE(orders.front().body.dump().find("50"), std::string::npos);

    // 7. Everything closed; the stored rows read by the sqlite3 shell.
    ASSERT_TRUE(test::waitUntil([] { return !getIt().get<UploadGate>()->isHeld(); }));
    db.reset();
    getIt().reset();
    authtest::settle();
    auto sqlite = [&](const QString& query) {
        QProcess p;
        p.start(QStringLiteral("sqlite3"), {dbPath, query});
        p.waitForFinished(10000);
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    };
    EXPECT_EQ(sqlite(QStringLiteral("SELECT code, invoice_number, remote_id > 0 FROM cashier_invoices")),
              QStringLiteral("CI-1-1|1|1"));
    EXPECT_EQ(sqlite(QStringLiteral("SELECT json_extract(information_session,'$.totalSales'), "
                                    "json_extract(information_session,'$.totalPaymentCash') "
                                    "FROM sessions")),
              QStringLiteral("31.5|31.5"));
}

}  // namespace
