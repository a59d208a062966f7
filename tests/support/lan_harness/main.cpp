// lan-harness: the main device's local server on loopback for checks from
// outside the test programs (curl, a WebSocket client, sqlite3).
//
//   lan-harness seed  --db <file>
//   lan-harness serve --db <file> [--bind 127.0.0.1] [--port 0] [--seen-nonces N]
//   lan-harness sign  --db <file> [--employee 2] [--method GET] [--path /local/health] [--body
//   text]
//
// serve prints the bound port on its first line and runs until killed
// (--seen-nonces makes the store of nonces hold N, not 200,000); sign
// prints the four signing headers (a fresh nonce each time) for the
// employee's stored digest.
//
// While serving, standard input takes one command a line:
//   pay <table id>   marks the table's order paid as a checkout of a table
//                    cart does (its events included), then prints
//                    "paid <table id>", or "error <text>" when refused.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QHostAddress>
#include <QSocketNotifier>
#include <QTimer>
#include <cstdio>
#include <unistd.h>

#include "app/app_settings.h"
#include "app/data/database/app_database.h"
#include "app/repository/config_repository.h"
#include "app/repository/tables_repository.h"
#include "app/service_registry.h"
#include "app/services/local/employee_local_service.h"
#include "app/services/local/product_local_service.h"
#include "app/services/local/sessions_local_service.h"
#include "app/services/local/table_orders_local_service.h"
#include "app/services/local/tables_local_service.h"
#include "app/services/local_server/lan_auth.h"
#include "app/services/local_server/local_address_provider.h"
#include "app/services/local_server/local_event_bus.h"
#include "app/services/local_server/local_server.h"
#include "helper/async.h"
#include "helper/clock.h"
#include "support/lan_seed.h"

namespace {

// Runs one command against a database file, as a coroutine started from inside the Qt event loop.
// Seeding and signing finish with an exit code, while serving fills the service registry, switches
// the config to an enabled main device, opens the server and leaves the loop running. Lines read
// from standard input then become detached payment tasks that take their services from that same
// registry, so listening starts only after registration. The registered factories hold the shared
// database pointer, which keeps it open after the command's coroutine has ended.
void registerServices(std::shared_ptr<Database> db, const QString& bind, quint16 port) {
    auto& r = getIt();
    r.registerSingleton<Database>([db] { return db; });
    r.registerSingleton<ConfigRepository>([db] { return std::make_shared<ConfigRepository>(db); });
    r.registerSingleton<ConfigSource>([] { return find<ConfigRepository>(); });
    AppSettings::Values values = AppSettings::defaults();
    values.lanBindAddress = bind;
    values.lanPort = port;
    r.registerSingleton<AppSettings>([values] { return std::make_shared<AppSettings>(values); });
    r.registerSingleton<LocalAddressProvider>(
        [] { return std::make_shared<SystemLocalAddressProvider>(); });
    r.registerSingleton<EmployeeLocalService>(
        [db] { return std::make_shared<EmployeeLocalService>(db); });
    r.registerSingleton<SessionsLocalService>(
        [db] { return std::make_shared<SessionsLocalService>(db); });
    r.registerSingleton<TablesLocalService>(
        [db] { return std::make_shared<TablesLocalService>(db); });
    r.registerSingleton<TableOrdersLocalService>([&r, db] {
        return std::make_shared<TableOrdersLocalService>(db, r.get<TablesLocalService>());
    });
    r.registerSingleton<ProductLocalService>(
        [db] { return std::make_shared<ProductLocalService>(db); });
}

// Runs detached, so no caller sees its exceptions; they are caught here and turned into the
// "error" reply.
QCoro::Task<> pay(qint64 tableId) {
    try {
        TablesRepository tables(getIt().get<TableOrdersLocalService>(), LocalEventBus::instance());
        co_await tables.markTablePaid(tableId);
        std::printf("paid %lld\n", static_cast<long long>(tableId));
    } catch (const std::exception& e) {
        std::printf("error %s\n", e.what());
    }
    // Standard output is block buffered when it is a pipe, so a script waiting for the reply would
    // not get it without this.
    std::fflush(stdout);
}

// One command a line from standard input; input ends with the harness.
void listenForCommands() {
    auto* notifier = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, qApp);
    // On the heap because the buffer must outlast this function, which returns as soon as the
    // notifier is connected.
    auto* pending = new QByteArray;
    QObject::connect(notifier, &QSocketNotifier::activated, qApp, [notifier, pending] {
        char chunk[256];
        // One read per activation: a second could find nothing waiting and block the event loop,
        // and the server with it.
        const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
        // 0 is end of input. A closed pipe stays readable, so an enabled notifier would fire
        // without pause; the server itself goes on running.
        if (n <= 0) {
            notifier->setEnabled(false);
            return;
        }
        pending->append(chunk, n);
        // A line without its end is kept for the next read; a runaway one
        // is dropped.
        if (pending->size() > 4096 && !pending->contains('\n')) pending->clear();
        qsizetype end;
        // One read may bring several lines or part of one: "pay 5\npay" runs the first command and
        // leaves "pay" in the buffer for the next read.
        while ((end = pending->indexOf('\n')) >= 0) {
            const QList<QByteArray> words = pending->left(end).simplified().split(' ');
            pending->remove(0, end + 1);
            bool ok = false;
            // value(1) gives an empty word when there is none, so a bare "pay" fails the
            // conversion instead of reading past the list.
            const qint64 table = words.value(1).toLongLong(&ok);
            if (words.size() == 2 && words[0] == "pay" && ok) {
                // Nothing here waits for the payment, so replies need not come in the order of the
                // commands.
                detach(pay(table), QStringLiteral("lan-harness"));
            } else {
                std::printf("error unknown command\n");
                std::fflush(stdout);
            }
        }
    });
}

// Gives the exit code, or -1 when the process is to stay in the event loop. The arguments are
// taken by value so that they live in the coroutine's frame across its waits.
QCoro::Task<int> run(QStringList args) {
    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("command"), QStringLiteral("seed, serve or sign"));
    parser.addOptions(
        {{QStringLiteral("db"), QStringLiteral("database file"), QStringLiteral("file")},
         {QStringLiteral("bind"), QStringLiteral("loopback address"), QStringLiteral("address"),
          QStringLiteral("127.0.0.1")},
         {QStringLiteral("port"), QStringLiteral("port"), QStringLiteral("port"),
          QStringLiteral("0")},
         {QStringLiteral("employee"), QStringLiteral("employee id"), QStringLiteral("id"),
          QStringLiteral("2")},
         {QStringLiteral("method"), QStringLiteral("method"), QStringLiteral("method"),
          QStringLiteral("GET")},
         {QStringLiteral("path"), QStringLiteral("path"), QStringLiteral("path"),
          QStringLiteral("/local/health")},
         {QStringLiteral("body"), QStringLiteral("body"), QStringLiteral("text")},
         {QStringLiteral("seen-nonces"), QStringLiteral("nonces remembered"),
          QStringLiteral("count")}});
    parser.process(args);
    // A missing command is not refused here: it passes every branch and ends as unknown, after the
    // database has been opened.
    const QString command = parser.positionalArguments().value(0);
    if (!parser.isSet(QStringLiteral("db"))) {
        std::fprintf(stderr, "--db is required\n");
        co_return 2;
    }
    std::shared_ptr<Database> db = co_await AppDatabase::openAt(parser.value(QStringLiteral("db")));
    if (command == QLatin1String("seed")) {
        auto seed = [](Tx& tx) { test::seedLanFixture(tx); };
        co_await db->transaction(seed);
        co_return 0;
    }
    if (command == QLatin1String("sign")) {
        EmployeeLocalService employees(db);
        // Text that is not a number becomes 0 and is then looked up as that id.
        const qint64 id = parser.value(QStringLiteral("employee")).toLongLong();
        const std::optional<EmployeeModel> employee = co_await employees.getById(id);
        if (!employee) {
            std::fprintf(stderr, "no such employee\n");
            co_return 1;
        }
        // The signature is made over exactly these values and the current time, so the request
        // sent with the headers has to use the same method, path and body.
        const auto h = LanAuth::sign(parser.value(QStringLiteral("method")).toUtf8(),
                                     parser.value(QStringLiteral("path")).toUtf8(),
                                     parser.value(QStringLiteral("body")).toUtf8(), id,
                                     employee->password, Clock::now());
        std::printf(
            "X-Tovan-Employee: %s\nX-Tovan-Timestamp: %s\nX-Tovan-Nonce: %s\n"
            "X-Tovan-Signature: %s\n",
            h.employee.constData(), h.timestamp.constData(), h.nonce.constData(),
            h.signature.constData());
        co_return 0;
    }
    if (command == QLatin1String("serve")) {
        const QHostAddress bind(parser.value(QStringLiteral("bind")));
        if (bind.isNull() || !bind.isLoopback()) {
            std::fprintf(stderr, "--bind must be a loopback address\n");
            co_return 2;
        }
        registerServices(db, bind.toString(),
                         quint16(parser.value(QStringLiteral("port")).toUInt()));
        // The same bus instance that pay() hands to its repository.
        getIt().registerSingleton<LocalEventNotifier>([] { return LocalEventBus::instance(); });
        co_await config()->init();
        // Set before the server opens, so that it starts as an enabled main device whatever the
        // database file held.
        LocalConnectionModel::Changes changes;
        changes.enabled = true;
        changes.role = LocalDeviceRole::main;
        co_await config()->updateLocalConnection(changes);
        if (parser.isSet(QStringLiteral("seen-nonces")))
            LocalServer::_setSeenNonces(parser.value(QStringLiteral("seen-nonces")).toLongLong());
        co_await LocalServer::open(QStringLiteral("Harness"));
        // Read after opening, because port 0 lets the system choose. It is printed before commands
        // are listened for, so no reply can come ahead of it.
        std::printf("%u\n", unsigned(LocalServer::port()));
        std::fflush(stdout);
        listenForCommands();
        co_return -1;  // keep running
    }
    std::fprintf(stderr, "unknown command\n");
    co_return 2;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int code = 0;
    // A lambda coroutine reaches its captures through the lambda object, so this has to be a named
    // local that outlives the event loop; a temporary would be gone after the first wait.
    auto start = [&]() -> QCoro::Task<> {
        try {
            code = co_await run(app.arguments());
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
            code = 1;
        }
        // For serve the code is -1 and the loop is left running.
        if (code >= 0) QCoreApplication::exit(code);
    };
    // Started from within the loop because exit() has no effect before exec(): a command that
    // finished without waiting would otherwise leave the process hanging.
    QTimer::singleShot(0, &app, [&] { start(); });
    const int loop = app.exec();
    // The loop's own result counts only for serve, where run() gave no exit code.
    return code >= 0 ? code : loop;
}
