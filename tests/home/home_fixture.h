/*
 * Gives a widget test a running program: a fresh registry, database, configuration and toast sink,
 * plus helpers to fill tables, open the root window and reach its dialogs. SetUp builds these in
 * order of dependence, and TearDown takes the window down before the registry. A screen test
 * stores data first, then calls openRoot, then host to place a screen inside the root.
 * holdDatabase and releaseDatabase freeze the database worker in between, so loading states can be
 * observed.
 */
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QSemaphore>
#include <QTest>
#include <QPointer>
#include <QVBoxLayout>
#include <memory>
#include <vector>

#include "app/app_settings.h"
#include "app/core/utils/toasts.h"
#include "app/core/widgets/dialog_host.h"
#include "app/core/widgets/plain_text.h"
#include "app/data/database/app_database.h"
#include "app/dependencies.h"
#include "app/models/cashier_invoice_model.h"
#include "app/models/sales_invoice_model.h"
#include "app/presentation/sync/controller/sync_cubit.h"
#include "app/repository/config_repository.h"
#include "app/ui/app_router.h"
#include "app/navigation/ui/navigator.h"
#include "app/service_registry.h"
#include "app/ui/app_root.h"
#include "app/ui/application_theme.h"
#include "app/core/i18n/locale_settings.h"
#include "helper/async.h"
#include "local_services/local_db.h"
#include "support/log_capture.h"
#include "support/render_checks.h"

namespace hometest {

inline void useLocale(AppLocale locale) { test::await(LocaleSettings::setLocale(locale)); }

// Runs several passes because handling one event may post others. processEvents does not wait for
// work still to come, such as a database answer; poll for that with waitUntil.
inline void settle() {
    for (int i = 0; i < 6; ++i) QCoreApplication::processEvents();
}

// Requires a visible widget, so the window must be shown first. A failed check leaves this helper
// but lets the calling test go on.
inline void click(QWidget* w) {
    ASSERT_TRUE(w);
    ASSERT_TRUE(w->isVisible()) << w->objectName().toStdString();
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
    settle();
}

struct Toast {
    ToastKind kind;
    QString text;
};

// The id is 1 for every method made here, so methods differ by key, English name and amount alone.
inline SelectedPaymentMethod paid(const QString& key, double amount) {
    SelectedPaymentMethod p;
    p.model.id = 1;
    p.model.key = key;
    p.model.nameEn = key;
    p.amount = Num(amount);
    return p;
}

// The variable's id is derived as ten times the product's, for example 40 for product 4, so
// different products do not share a variable.
inline SalesItemDto salesLine(qint64 productId, double price, double quantity, const QString& nameEn) {
    SalesItemDto line;
    line.product.id = productId;
    line.product.nameEn = nameEn;
    line.product.nameAr = QStringLiteral("عربي ") + nameEn;
    line.variable.id = productId * 10;
    line.variable.productId = productId;
    line.quantity = Num(quantity);
    line.sellingPrice = Num(price);
    return line;
}

// The program's registry over a fresh database file; no cloud is reached
// (the cloud address is a closed loopback port). Toasts are recorded.
class HomeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A function-local static runs the theme call once per process, however many tests follow.
        static const bool themed = applyApplicationTheme();
        (void)themed;
        // The reset comes first, then the regular registrations, and after them the replacements,
        // which swap single entries for test versions.
        getIt().reset();
        useLocale(AppLocale::en);
        test::await(setupDependencies());
        AppSettings::Values values = AppSettings::defaults();
        values.apiBaseUrl = QStringLiteral("http://127.0.0.1:9");
        getIt().replaceInstance(std::make_shared<AppSettings>(values));
        // GoogleTest makes a new fixture object per test, so the folder and the database file in
        // it are new each time.
        db = test::await(AppDatabase::openAt(dir.file(QStringLiteral("app_database.db"))));
        getIt().replaceInstance(db);
        configRepo = std::make_shared<ConfigRepository>(db);
        test::await(configRepo->init());
        getIt().replaceInstance(configRepo);
        // The same object is registered under both types, so code asking for either one sees the
        // same configuration.
        getIt().replaceInstance<ConfigSource>(configRepo);
        sinkToasts();
    }
    void TearDown() override {
        // Opens the gate first, in case a test ended while holding it; the worker would otherwise
        // stay blocked. The window goes before the registry its screens draw on, and the sink is
        // cleared because it captures this fixture.
        releaseDatabase();
        window.reset();
        settle();
        AppRouter::setPageOverride(nullptr);
        setToastSink(nullptr);
        getIt().reset();
        useLocale(AppLocale::en);
    }
    void sinkToasts() {
        setToastSink([this](ToastKind kind, const QString& text) { toasts.push_back({kind, text}); });
    }

    // ---- data ----
    void exec(const QString& sql, const Params& params = {}) { test::await(db->execute(sql, params)); }
    Rows rows(const QString& sql, const Params& params = {}) { return test::await(db->query(sql, params)); }
    void order(const QDateTime& at, QList<CashierCartItem> items, QList<SelectedPaymentMethod> payments = {}) {
        CashierInvoiceModel o;
        // Numbered 1, 2, 3 and so on within one test, so stored orders do not share an id.
        o.id = ++orders_;
        o.openAt = at;
        o.createdAt = at;
        o.items = std::move(items);
        o.paymentMethods = std::move(payments);
        test::await(db->insert(QStringLiteral("cashier_invoices"), o.toJson()));
    }
    void sale(const QDateTime& at, QList<SalesItemDto> items) {
        SalesInvoiceModel s;
        s.creationDate = at;
        s.dueDate = at;
        s.items = std::move(items);
        test::await(db->insert(QStringLiteral("sales_invoices"), s.toJson()));
    }
    void client(qint64 id, const QString& name, std::optional<QString> phone,
                std::optional<QString> address = std::nullopt, const QString& type = QStringLiteral("individual"),
                std::optional<QString> tax = std::nullopt, std::optional<QString> commercial = std::nullopt) {
        // A missing value becomes a null Json and so an SQL NULL, not an empty string. Writing by
        // SQL also lets a test choose ids freely, without the repository's checks.
        const auto opt = [](const std::optional<QString>& v) { return v ? Json(v->toStdString()) : Json(); };
        exec(QStringLiteral("INSERT INTO clients (id, name, phone, address, type, tax_number, commercial_number) "
                            "VALUES (?, ?, ?, ?, ?, ?, ?)"),
             {id, name.toStdString(), opt(phone), opt(address), type.toStdString(), opt(tax), opt(commercial)});
    }

    // Holds every later database call until released: the worker runs one
    // job at a time, and this one waits.
    void holdDatabase() {
        gate_ = std::make_shared<QSemaphore>(0);
        // The job keeps its own share of the semaphore, because releaseDatabase drops gate_ while
        // the worker may still be inside acquire. Between hold and release the test must not await
        // a database call: it would queue behind this job and block the thread that is to open the
        // gate.
        auto gate = gate_;
        detach(db->run([gate](Tx&) { gate->acquire(); }), QStringLiteral("test"));
    }
    void releaseDatabase() {
        // Does nothing to the gate when none is held, so TearDown can call it in every case.
        if (gate_) gate_->release();
        gate_.reset();
        settle();
    }

    // ---- screens ----
    // The program's root at the size, its first page a stand-in.
    void openRoot(QSize size = {1920, 1080}) {
        // Null leaves the route to the router, so other routes still build their real pages.
        AppRouter::setPageOverride([](const PageRoute& route) -> QWidget* {
            if (route.name != QStringLiteral("SplashRoute")) return nullptr;
            auto* page = new PlainLabel(QStringLiteral("start"));
            page->setObjectName(QStringLiteral("startStandIn"));
            return page;
        });
        window = std::make_unique<QWidget>();
        window->resize(size);
        // The window is the parent and deletes the root with it; root must not be used after
        // window.reset().
        root = new AppRoot([] { return getIt().get<SyncCubit>(); }, window.get());
        root->resize(size);
        window->show();
        // Set once more after the root is built, so that the recording sink is the one in place
        // whatever was set meanwhile.
        sinkToasts();
        settle();
    }
    void resizeTo(QSize size) {
        // Root and host box are not in a layout, so a new window size reaches them only through
        // these calls.
        window->resize(size);
        root->resize(size);
        if (host_) host_->setGeometry(root->rect());
        settle();
    }
    std::shared_ptr<SyncCubit> rootSync() const {
        // Null if the root's controller is of another type; callers check before use.
        return std::dynamic_pointer_cast<SyncCubit>(root->syncController());
    }
    // The screen over the whole root, inside it so that it finds the root's
    // sync controller and dialog layer.
    template <typename W>
    W* host(W* screen) {
        // The box belongs to the root, and the layout makes the screen a child of the box, so the
        // screen is freed with either. raise() puts it above the start page.
        auto* box = new QWidget(root);
        box->setObjectName(QStringLiteral("testHost"));
        auto* layout = new QVBoxLayout(box);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(screen);
        box->setGeometry(root->rect());
        box->show();
        box->raise();
        host_ = box;
        settle();
        return screen;
    }
    DialogHost* dialogs() const { return root->dialogs(); }
    template <typename W>
    W* dialog() const {
        // Searches the topmost dialog alone, so a dialog lying beneath another is not found. Null
        // when none is open or the type differs.
        QWidget* top = dialogs()->topPanel();
        return top ? top->findChild<W*>() : nullptr;
    }
    // Saves the window as build/tests/home_screens/<name>.png and checks it.
    void render(const QString& name) {
        settle();
        // Runs the event loop for 20 ms more, so pending layout and paint work is done before the
        // picture is taken.
        QTest::qWait(20);
        const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/home_screens");
        QDir().mkpath(folder);
        EXPECT_TRUE(window->grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png")));
        test::expectRenderedCleanly(window.get(), name);
    }

    // Declared before the database, so it is destroyed after it: members go in reverse order.
    test::TempDir dir;
    std::shared_ptr<Database> db;
    std::shared_ptr<ConfigRepository> configRepo;
    std::vector<Toast> toasts;
    std::unique_ptr<QWidget> window;
    AppRoot* root = nullptr;
    // Becomes null by itself when the box is deleted, by a test or together with the root, so
    // resizeTo can test it.
    QPointer<QWidget> host_;

private:
    qint64 orders_ = 0;
    std::shared_ptr<QSemaphore> gate_;
};

}  // namespace hometest
