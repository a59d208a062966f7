/*
 * Pays for a small cart through the real checkout screen and checks that the screen, the customer
 * ticket and the uploaded order agree on the amounts in cents. Each case types its discount and
 * payments as a cashier would and presses save; the ticket then goes to a stub printer and the
 * order to the test server, and both are read back. The fixture keeps what the ticket builder last
 * produced, which ties the printed bytes to the rows the template drew. Sign-in has to come before
 * the session, because the session is started with the signed-in employee's id.
 */
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "app/core/widgets/choice_elements.h"
#include "app/core/widgets/plain_text.h"
#include "app/core/widgets/small_elements.h"
#include "app/core/widgets/text_fields/custom_text_form_field.h"
#include "app/presentation/checkout/controller/checkout_cubit.h"
#include "app/presentation/checkout/screens/checkout_screen.h"
#include "app/presentation/checkout/widgets/checkout_summary.h"
#include "app/presentation/sync/controller/sync_cubit.h"
#include "app/printing/hardware/esc_pos_sender.h"
#include "app/printing/hardware/tcp_printer_transport.h"
#include "app/printing/services/print_services.h"
#include "app/printing/thermal/cashier_invoice_ticket.h"
#include "app/repository/cashier_repository.h"
#include "app/navigation/ui/navigator.h"
#include "app/services/local/sessions_local_service.h"
#include "app/services/sync/upload_gate.h"
#include "auth/auth_fixture.h"
#include "helper/async.h"
#include "helper/layout_tests.h"
#include "helper/parse.h"
#include "support/return_printing_support.h"
#include "support/escpos_ticket_parser.h"
#include "support/recording_raster_sink.h"
#include "support/stub_printer.h"

namespace {

// One cart line of the demo tenant: its product and the variable's place.
struct CentsLine {
    qint64 productId;
    // An index into the product's variations, not an id: 1 takes the second one.
    int variable;
    qint64 quantity;
};

// A sale paid at the checkout: what the cashier sees and types, what the
// customer ticket prints and what reaches the cloud.
struct CentsCase {
    const char* name;
    QList<CentsLine> lines;
    QString discountAmount;   // typed as a fixed amount, or empty
    QString discountPercent;  // typed as a percentage, or empty
    QStringList typed;        // amount per method (a second one is Card); empty: as filled in
    QString filledIn;         // the first amount field before typing
    QStringList fieldsAfter;  // every amount field after typing
    // Follows the total before discount: 20 paid on 19.15 gives change but no notice, because the
    // cart was worth 21.275 before its 10 % came off.
    bool overPayment;         // the desktop's over-payment notice
    QString total;            // the summary's and the ticket's total
    QString paymentRow;       // the ticket's payment methods
    QString paid;             // the ticket's paid amount
    QString change;           // the ticket's change, or empty for no row
    QList<double> uploaded;   // the payment amounts in the uploaded order
    // Taken before the discount and not rounded to cents, so it stays 44.275 when 1 is taken off
    // the order.
    double linesTotal;        // quantity × total price over the uploaded lines
};

// The demo tenant's coffee (10 + 15 % = 11.50), large tea (10 + 15 %) and
// orange juice (8.50 + 15 % = 9.775).
const QList<CentsLine> kTeaTeaCoffeeJuice{{2, 1, 2}, {1, 0, 1}, {3, 0, 1}};

// GoogleTest finds this by argument lookup and prints the case name on a failure, where it would
// otherwise dump the struct's raw bytes.
void PrintTo(const CentsCase& k, std::ostream* os) { *os << k.name; }

// Runs every case against a freshly signed-in app. The builder installed in SetUp writes to the
// members script and built, and the test body reads them once a job has reached the printer.
class CheckoutCentsTable : public authtest::AuthAppTest,
                           public ::testing::WithParamInterface<CentsCase> {
protected:
    // The printer has to listen before the settings are written, since they carry its port.
    void SetUp() override {
        AuthAppTest::SetUp();
        setLayoutWindowSizeSource([] { return QSize(1920, 1080); });
        enrolDownloadAndSignIn();
        // A fatal assertion inside the helper only leaves the helper, so SetUp has to stop here
        // itself. Going on would read the id of a user who never signed in.
        if (HasFatalFailure()) return;
        ASSERT_TRUE(printer.listen());

        LocalSettingModel::Changes settings;
        PrinterModel cashier = return_printing::cashierPrinter(printer.port(), 1);
        // Matches the paper width the recording sink below draws with, so that the recorded rows
        // and the printed bytes describe the same ticket.
        cashier.printSize = PrintSize::mm80;
        settings.printers = QList<PrinterModel>{cashier};
        settings.autoUploadToApi = true;
        test::await(configRepo->updateSetting(settings));

        // The real template, with what it drew kept beside the bytes it gave.
        PrintTicketBuilders builders = PrintTicketBuilders::templates();
        // Draws the ticket twice from the same order: once into the recording sink for readable
        // rows, once into the bytes that are really sent. Both results are overwritten by each
        // further customer ticket.
        builders.cashierInvoice = [this](const CashierInvoiceModel& order,
                                         const std::optional<BranchModel>& branch,
                                         PrintSize size) {
            test::RecordingRasterSink sink;
            buildCashierInvoiceContent(branch, order, ThermalPaper::mm80, sink);
            script = sink.script();
            built = buildCashierInvoiceTicketBytes(branch, order, size);
            return built;
        };
        // Replaces the registered print services before any checkout is opened. The pause function
        // returns at once, so printing adds no waiting time to the test.
        getIt().replaceInstance(std::make_shared<PrintServices>(
            configRepo,
            std::make_shared<EscPosSender>(test::stubPrinterTransport(), nullptr,
                                           nullptr),
            std::move(builders), [](int) -> QCoro::Task<> { co_return; }, nullptr));

        const qint64 employee = *configRepo->localInstance().userLoggedInId;
        test::await(find<SessionsLocalService>()->startNewSession(1, employee, 100));
    }
    void TearDown() override {
        // The pages go first, while the app's services are still there, and settling then lets the
        // work they leave behind finish.
        nav.reset();
        authtest::settle();
        // An upload may still hold the gate after the test body is done, so the base class is torn
        // down only once it is free. EXPECT rather than ASSERT lets the rest of the clean-up run
        // even if the wait fails.
        EXPECT_TRUE(test::waitUntil([] { return !getIt().get<UploadGate>()->isHeld(); }));
        // The window size source is global, so an empty one is put back to keep 1920 × 1080 from
        // reaching later tests.
        setLayoutWindowSizeSource({});
        AuthAppTest::TearDown();
    }

    // Builds the cart from the downloaded products, so its prices and taxes are those of the demo
    // tenant and not figures made up here.
    std::shared_ptr<CashierCartModel> cartOf(const QList<CentsLine>& lines) {
        auto cart = std::make_shared<CashierCartModel>();
        for (const CentsLine& l : lines) {
            const auto product =
                test::await(find<CashierRepository>()->getProductWithVariations(1, l.productId));
            EXPECT_TRUE(product && product->vars.size() > l.variable);
            // ASSERT cannot be used in a function that returns a value. A missing product or
            // variation is reported above and its line left out, which avoids reading past the end
            // of the list.
            if (!product || product->vars.size() <= l.variable) continue;
            CashierCartItem item;
            item.productId = l.productId;
            item.product = *product;
            item.variable = product->vars[l.variable];
            item.varId = item.variable.id;
            item.quantity = l.quantity;
            cart->items.append(item);
        }
        // Runs after all lines are in, because it works over the cart's items. Default settings
        // stand in when none are stored.
        cart->_syncItemsPriceTypeKeys(
            configRepo->localInstance().localeSettings.value_or(LocalSettingModel{}));
        return cart;
    }
    // Looks the screen up anew on each call and gives null while another page is on top, so
    // callers first wait until it is there.
    CheckoutScreen* screen() const {
        return nav && nav->topPage() ? nav->topPage()->findChild<CheckoutScreen*>() : nullptr;
    }
    // Goes through key events instead of setText, so the field reacts as it does to a cashier. The
    // old text is selected and deleted first; otherwise the new digits would be added to the
    // amount filled in.
    void typeInto(CustomTextFormField* field, const QString& text) {
        // Ends only this helper. The test goes on and fails at its next comparison.
        ASSERT_TRUE(field);
        field->lineEdit()->setFocus();
        field->lineEdit()->selectAll();
        QTest::keyClick(field->lineEdit(), Qt::Key_Delete);
        QTest::keyClicks(field->lineEdit(), text);
        authtest::settle();
    }
    // Finds the total by its key property, since the summary shows several prices with the same
    // widget type. Without a match the text is empty and the comparison fails.
    QString summaryTotal() const {
        for (auto* logo : screen()->summary()->findChildren<PriceWithMoneyLogo*>())
            if (logo->property("key").toString() == QStringLiteral("checkoutSummaryTotal"))
                return logo->amountLabel()->text();
        return {};
    }
    QStringList fieldTexts() const {
        QStringList out;
        for (CustomTextFormField* f : screen()->amountFields()) out << f->lineEdit()->text();
        return out;
    }

    test::StubPrinter printer;
    std::unique_ptr<Navigator> nav;
    QStringList script;
    QByteArray built;
};

// The order of steps matters: the discount changes the filled-in amount, so it is applied before
// that amount is checked and before any payment is typed.
TEST_P(CheckoutCentsTable, ScreenTicketAndUploadAgreeInCents) {
    const CentsCase k = GetParam();
    int sold = 0;
    nav = std::make_unique<Navigator>([](const PageRoute& r) -> QWidget* {
        // A plain label takes the place of the cashier page under the checkout; other routes are
        // built by the app's own router.
        if (r.name == QStringLiteral("StandInCashier")) return new PlainLabel(r.name);
        return AppRouter::buildPage(r);
    });
    nav->resize(1920, 1080);
    nav->show();
    detach(nav->push(PageRoute{QStringLiteral("StandInCashier"), nullptr, {}, {}}),
           QStringLiteral("test"));
    detach(nav->push(CheckoutRoute(cartOf(k.lines), makeRouteCallback([&sold] { ++sold; }))),
           QStringLiteral("test"));
    // The push is not awaited, and the amount fields appear only after the checkout has loaded, so
    // the test waits for them and not just for the screen.
    ASSERT_TRUE(test::waitUntil([&] { return screen() && !screen()->amountFields().isEmpty(); }));
    authtest::settle();

    if (!k.discountAmount.isEmpty() || !k.discountPercent.isEmpty()) {
        // Entry 0 is the fixed amount and entry 1 the percentage. The type is picked first, so
        // that the typed value is applied under it.
        screen()->discountTypeList()->pick(k.discountPercent.isEmpty() ? 0 : 1);
        authtest::settle();
        typeInto(screen()->discountField(),
                 k.discountPercent.isEmpty() ? k.discountAmount : k.discountPercent);
        QTest::mouseClick(screen()->applyButton(), Qt::LeftButton);
        authtest::settle();
    }
    EXPECT_EQ(fieldTexts().value(0), k.filledIn);
    EXPECT_EQ(summaryTotal(), k.total);
    // Two typed entries mean that a second method is needed, even when its own text is empty, as
    // in the split case.
    if (k.typed.size() == 2) {
        MultiSelectDropListCore* picker = screen()->paymentPicker();
        picker->lineEdit()->setFocus();
        QTest::keyClicks(picker->lineEdit(), QStringLiteral("Card"));
        // Suggestions follow the typed text with a delay, so the index is looked up only when Card
        // is listed.
        ASSERT_TRUE(test::waitUntil(
            [&] { return picker->suggestionLabels().contains(QStringLiteral("Card")); }));
        picker->pickSuggestion(int(picker->suggestionLabels().indexOf(QStringLiteral("Card"))));
        authtest::settle();
        ASSERT_EQ(screen()->amountFields().size(), 2);
    }
    // An empty entry leaves the field as the checkout filled it: after 40 in cash, Card keeps its
    // 4.28. A field that does not exist comes back as null and is reported by typeInto.
    for (qsizetype i = 0; i < k.typed.size(); ++i)
        if (!k.typed[i].isEmpty()) typeInto(screen()->amountFields().value(i), k.typed[i]);
    EXPECT_EQ(fieldTexts(), k.fieldsAfter);
    // Paying what the screen shows is never an over-payment.
    EXPECT_EQ(screen()->overPaymentNotice()->isVisible(), k.overPayment);

    QTest::mouseClick(screen()->saveButton(), Qt::LeftButton);
    // The route's callback marks the sale as done; ticket and upload may arrive later and get
    // waits of their own.
    ASSERT_TRUE(test::waitUntil([&] { return sold == 1; }));

    // The ticket: the bytes at the printer are the template's, and the
    // template drew these figures.
    ASSERT_TRUE(test::waitUntil([&] { return !printer.jobs().isEmpty(); }, 15000));
    const QByteArray bytes = printer.jobs().front();
    EXPECT_EQ(bytes, built);
    EXPECT_NO_THROW(test::parseEscPosTicket(bytes));
    // Rows are compared whole, value before label, so 44.28 in another row is not taken for the
    // total.
    const int totalRow = int(script.indexOf(QStringLiteral("row: ") + k.total +
                                            QStringLiteral(" | الإجمالي")));
    ASSERT_GE(totalRow, 0) << script.join('\n').toStdString();
    QStringList tail{QStringLiteral("row: ") + k.paid + QStringLiteral(" | المدفوع")};
    if (!k.change.isEmpty()) tail << QStringLiteral("row: ") + k.change + QStringLiteral(" | الباقي");
    // Compares everything after the total, so an extra row fails too. For 50 in cash only the paid
    // 50 and the change 5.72 may follow.
    EXPECT_EQ(script.mid(totalRow + 1), tail) << script.join('\n').toStdString();
    EXPECT_TRUE(script.contains(QStringLiteral("row: ") + k.paymentRow +
                                QStringLiteral(" | طريقة الدفع")))
        << script.join('\n').toStdString();

    // The upload.
    ASSERT_TRUE(test::waitUntil(
        [&] {
            const auto it = server.uploads().find(QStringLiteral("cashier_invoices"));
            return it != server.uploads().end() && !it->second.empty();
        },
        15000));
    const Json body = server.uploads().at(QStringLiteral("cashier_invoices")).front().body;
    QList<double> amounts;
    for (const Json& m : body["payment_methods"])
        amounts << Parse::toNumOrZero(m["amount"]).toDouble();
    // The amounts are compared exactly: 44.275 in place of 44.28 would fail here.
    EXPECT_EQ(amounts, k.uploaded);
    double lines = 0;
    for (const Json& item : body["items"])
        lines += Parse::toNumOrZero(item["quantity"]).toDouble() *
                 Parse::toNumOrZero(item["total_price"]).toDouble();
    // A sum of products picks up tiny floating-point errors, hence the tolerance.
    EXPECT_NEAR(lines, k.linesTotal, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CheckoutCentsTable,
    ::testing::Values(
        // 2 × 11.50 + 11.50 + 9.775 = 44.275, paid with the 44.28 filled in.
        CentsCase{"paidAsFilledIn", kTeaTeaCoffeeJuice, {}, {}, {}, "44.28", {"44.28"}, false,
                  "44.28", "Cash (44.28)", "44.28", {}, {44.28}, 44.275},
        // The change is counted from the 44.28 shown, not from 44.275.
        CentsCase{"cashOver", kTeaTeaCoffeeJuice, {}, {}, {"50"}, "44.28", {"50"}, true, "44.28",
                  "Cash (50)", "50", "5.72", {50}, 44.275},
        // Card takes what the cash leaves of 44.28, so the two pay it in full.
        CentsCase{"split", kTeaTeaCoffeeJuice, {}, {}, {"40", ""}, "44.28", {"40", "4.28"}, false,
                  "44.28", "Cash (40) , Card (4.28)", "44.28", {}, {40, 4.28}, 44.275},
        // 44.275 − 1 = 43.275.
        CentsCase{"discountAmount", kTeaTeaCoffeeJuice, "1", {}, {}, "43.28", {"43.28"}, false,
                  "43.28", "Cash (43.28)", "43.28", {}, {43.28}, 44.275},
        // 21.275 − 10 % = 19.1475, paid 20 in cash.
        CentsCase{"discountPercent", {{1, 0, 1}, {3, 0, 1}}, {}, "10", {"20"}, "19.15", {"20"}, false,
                  "19.15", "Cash (20)", "20", "0.85", {20}, 21.275},
        // Cash typed past the cent is taken in cents: the ticket's change is
        // a cent the order and the upload hold too.
        CentsCase{"cashPastTheCent", {{1, 0, 1}}, {}, {}, {"11.505"}, "11.50", {"11.505"}, true,
                  "11.50", "Cash (11.51)", "11.51", "0.01", {11.51}, 11.5}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
