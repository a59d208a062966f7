/*
 * Sets up the checkout controller over a test database, with printing and uploading replaced by
 * recorders. Helpers build payment methods and carts, and the fixture hands out a controller that
 * has already taken in its cart. Saving an order then leaves its traces in the list of ticket
 * events, the count of upload starts, the toasts and the database, where tests look for them. The
 * recorders are registered in SetUp, before a test asks for its first controller.
 */
#pragma once

#include <QStringList>
#include <memory>
#include <vector>

#include "app/presentation/checkout/controller/checkout_cubit.h"
#include "app/presentation/sync/controller/sync_cubit.h"
#include "app/repository/sync_repository.h"
#include "app/services/local/client_local_service.h"
#include "app/services/sync/post_sync_operations.h"
#include "app/services/sync/upload_gate.h"
#include "app/services/sync/upload_runner.h"
#include "print_service/print_fixture.h"
#include "repositories/repo_fixture.h"
#include "support/fake_printing.h"

namespace checkouttest {

// Uses the key for both names too, so the method reads the same in either language.
inline PaymentMethodModel method(qint64 id, const char* key) {
    PaymentMethodModel m;
    m.id = id;
    m.nameAr = QString::fromLatin1(key);
    m.nameEn = QString::fromLatin1(key);
    m.key = QString::fromLatin1(key);
    return m;
}

// One line per price, one unit each.
inline std::shared_ptr<CashierCartModel> cartOf(const std::vector<double>& prices) {
    auto cart = std::make_shared<CashierCartModel>();
    cart->openAt = test::local(2025, 3, 5, 11, 30);
    qint64 id = 12;
    for (double price : prices) cart->items.append(localtest::cartLine(id++, price, 1));
    return cart;
}

// The registry's real checkout over the repository fixture (employee 1,
// open session 3 of branch 1 with cash 1, card 2 and voucher 3), with
// recorded toasts, a cashier and a kitchen printer whose tickets are
// recorded instead of built, and the upload starts counted.
class CheckoutTest : public repotest::RepoTest {
protected:
    void SetUp() override {
        RepoTest::SetUp();
        builders.cashierInvoice = [this](const CashierInvoiceModel& order,
                                         const std::optional<BranchModel>& branch, PrintSize) {
            events << QStringLiteral("customer ") + order.code + QLatin1Char(' ') +
                          (branch ? branch->name : QString());
            // Thrown after the event is noted, so a failed ticket still shows up as an attempt.
            if (failCustomerTicket) throw std::runtime_error("template failed");
            return QByteArray("customer");
        };
        builders.kitchenInvoice = [this](const CashierInvoiceModel& order,
                                         const QList<CashierCartItem>&, PrintSize,
                                         const QString&) {
            events << QStringLiteral("kitchen ") + order.code;
            return QByteArray("kitchen");
        };
        // Made only after both builders are filled in, so that it gets the recorders.
        getIt().replaceInstance(std::make_shared<PrintServices>(
            config, sender, builders, pauses.pause(), &lifecycle));
        LocalSettingModel::Changes c;
        c.printers = QList<PrinterModel>{
            test::printerRecord(QStringLiteral("cashier"), QStringLiteral("MainPrinters"), {"0"}),
            test::printerRecord(QStringLiteral("kitchen"), QStringLiteral("MainPrinters"), {"1"})};
        // Off by default; a test that wants an upload turns it on with automaticUpload.
        c.autoUploadToApi = false;
        test::await(config->updateSetting(c));
        // Counts how often a runner is asked for, which stands for an upload being started, not
        // for one that succeeded.
        getIt().replaceFactory<UploadRunner>([this] {
            ++uploadStarts;
            return std::make_shared<UploadRunner>(getIt().get<SyncRepository>(),
                                                  getIt().get<UploadGate>());
        });
    }

    void automaticUpload(bool on) {
        LocalSettingModel::Changes c;
        c.autoUploadToApi = on;
        test::await(config->updateSetting(c));
    }

    // Waits for the set-up, so methods and amounts are in place on return. The cart is shared, not
    // copied, by the pointer passed on.
    std::shared_ptr<CheckoutCubit> checkout(std::shared_ptr<CashierCartModel> cart) {
        auto cubit = getIt().get<CheckoutCubit>();
        test::await(cubit->init(std::move(cart)));
        return cubit;
    }

    QStringList toastTexts() const {
        QStringList out;
        for (const auto& toast : toasts.toasts) out << toast.text;
        return out;
    }
    // A COUNT query gives one row even for an empty table, so reading the first row works with no
    // orders stored.
    qint64 orderCount() {
        return rows(QStringLiteral("SELECT COUNT(*) AS n FROM cashier_invoices"))
            .front()["n"]
            .get<qint64>();
    }

    test::ToastRecorder toasts;
    QStringList events;
    // Looked at when a ticket is built, so a test can set it after SetUp.
    bool failCustomerTicket = false;
    int uploadStarts = 0;
    PrintTicketBuilders builders;
    std::shared_ptr<test::RecordingSender> sender = std::make_shared<test::RecordingSender>();
    test::RecordedPauses pauses;
    AppLifecycle lifecycle;
};

}  // namespace checkouttest
