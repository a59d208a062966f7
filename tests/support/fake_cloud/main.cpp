// The fake cloud as a program of its own, so that the cashier can be tried
// without a tenant: scripts/run.sh --fake-cloud starts it.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

#include "fake_cloud/fake_cloud_server.h"

// Turns command line options into an in-memory demo tenant, moves it into a server on loopback and
// prints the logins, commands and settings needed to use it. The options are checked as a group
// before a tenant exists, so a bad value ends with code 2 and nothing started; a port that cannot
// be bound ends with 1. From the move on, the tenant is read back through the server, and the
// process stays in the event loop to answer requests.
int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("fake-cloud"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Fake Tovan cloud on 127.0.0.1\n\n"
                       "POST /_fake/faults {\"method\", \"path\", \"kind\", \"status\", "
                       "\"body\", \"delay_ms\", \"times\", \"skip\", \"run_handler\"} "
                       "injects a fault; kinds: %1 (respond when left out).\n"
                       "DELETE /_fake/faults clears them.")
            .arg(fake_cloud::faultKindNames().join(QStringLiteral(", "))));
    parser.addHelpOption();
    const QCommandLineOption portOption(QStringLiteral("port"),
                                        QStringLiteral("Port to listen on (0: any free port)."),
                                        QStringLiteral("port"), QStringLiteral("0"));
    const QCommandLineOption keyOption(QStringLiteral("digest-key"),
                                       QStringLiteral("Key of the password digests."),
                                       QStringLiteral("key"), QStringLiteral("demo-digest-key"));
    const QCommandLineOption approvalOption(QStringLiteral("approval"),
                                            QStringLiteral("Device approval: auto or manual."),
                                            QStringLiteral("mode"), QStringLiteral("auto"));
    const QCommandLineOption dedupOption(QStringLiteral("dedup"),
                                         QStringLiteral("De-duplicate uploads by code: on or off."),
                                         QStringLiteral("on|off"), QStringLiteral("on"));
    const QCommandLineOption seedOption(QStringLiteral("seed-products"),
                                        QStringLiteral("Extra products to add to the demo tenant."),
                                        QStringLiteral("N"), QStringLiteral("0"));
    const QCommandLineOption maxDevicesOption(
        QStringLiteral("max-devices"), QStringLiteral("Devices the tenant may enrol (0: none)."),
        QStringLiteral("N"), QStringLiteral("3"));
    parser.addOptions(
        {portOption, keyOption, approvalOption, dedupOption, seedOption, maxDevicesOption});
    // Ends the process itself on --help or an unknown option, so the code below only sees options
    // that parsed; their values are still raw text.
    parser.process(app);

    QTextStream out(stdout);
    QTextStream err(stderr);
    bool portOk = false;
    const uint port = parser.value(portOption).toUInt(&portOk);
    const QString approval = parser.value(approvalOption);
    const QString dedup = parser.value(dedupOption);
    bool seedOk = false;
    const int seed = parser.value(seedOption).toInt(&seedOk);
    bool maxOk = false;
    const int maxDevices = parser.value(maxDevicesOption).toInt(&maxOk);
    // A failed conversion gives 0, which is a legal port, seed and device count, so the flags are
    // what tell "abc" from "0". The port is read as a wider uint and bounded here because it is
    // later cut to 16 bits: 70000 would otherwise become 4464.
    if (!portOk || port > 65535 || !seedOk || seed < 0 || seed > 1000000 || !maxOk ||
        maxDevices < 0 || maxDevices > 100000 ||
        (approval != QLatin1String("auto") && approval != QLatin1String("manual")) ||
        (dedup != QLatin1String("on") && dedup != QLatin1String("off"))) {
        err << "usage: fake-cloud [--port N] [--digest-key KEY] [--approval auto|manual] "
               "[--dedup on|off] [--seed-products N] [--max-devices N]\n";
        return 2;
    }

    fake_cloud::FakeTenant tenant = fake_cloud::FakeTenant::demo(parser.value(keyOption).toUtf8());
    tenant.approval = approval == QLatin1String("manual")
                          ? fake_cloud::FakeTenant::Approval::manual
                          : fake_cloud::FakeTenant::Approval::automatic;
    tenant.seedProducts(seed);
    tenant.maxDevices = maxDevices;
    // Everything set directly on the tenant has to come before this move; afterwards the local one
    // is spent and server.tenant() is the one to read.
    fake_cloud::FakeCloudServer server(std::move(tenant));
    server.setDedupByCode(dedup == QLatin1String("on"));
    if (server.start(quint16(port)) == 0) {
        err << "fake-cloud: cannot listen on 127.0.0.1:" << port << "\n";
        return 1;
    }

    const auto& t = server.tenant();
    // Grouped as the setup screen shows it; the field takes the digits only.
    QString shownCode = t.activityCode;
    // Only nine characters that read as a number above zero are grouped: 123456789 is shown as
    // 123-456-789, while a code with letters converts to 0 and is printed as it stands.
    if (shownCode.size() == 9 && shownCode.toULongLong() > 0)
        shownCode = shownCode.left(3) + u'-' + shownCode.mid(3, 3) + u'-' + shownCode.mid(6);
    out << "Fake cloud listening on " << server.baseUrl() << "\n"
        << "Tenant \"" << t.subdomain << "\", activity code " << shownCode << ", up to "
        << t.maxDevices << " devices, " << approval << " approval\n"
        << "Uploads de-duplicated by code: " << dedup << "\n"
        << "Seeded products: " << seed << "\n";
    for (const auto& e : t.employees) {
        out << "Login: " << e.name << " (" << e.email << ") password " << e.password << "\n";
    }
    // The port comes from the server, not from the option, since --port 0 leaves the choice to the
    // system and the option would still say 0.
    out << "Manual approval: curl -X POST '"
        << QStringLiteral("http://127.0.0.1:%1").arg(server.port())
        << "/_fake/devices/approve?device_guid=<guid>' (also reject, disconnect)\n"
        << "Program settings (settings.ini):\n"
        << "[cloud]\n"
        << "api_base_url=" << server.baseUrl() << "\n"
        << "password_digest_key=" << QString::fromUtf8(t.digestKey) << "\n";
    // exec() does not return while the program serves, so text left in the stream's buffer would
    // not show until it ends.
    out.flush();
    return QCoreApplication::exec();
}
