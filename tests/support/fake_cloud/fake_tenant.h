#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "helper/json.h"

namespace fake_cloud {

struct FakeDevice {
    QString guid;
    qint64 id = 0;
    QString status;  // "pending", "connected", "rejected", "disconnected"
    QString token;   // given out only while connected
    QString name;
};

struct FakeEmployee {
    qint64 id = 0;
    QString name;
    QString email;
    QString password;  // plain seed password; the API sends its digest
    qint64 jobEmployeeId = 0;
    QString type = QStringLiteral("cashier");
};

struct FakeSupportRequest {
    qint64 id = 0;
    std::optional<QString> notes;
    QString fileName;
    QByteArray bytes;
};

// One tenant of the cloud, held in memory.
struct FakeTenant {
    enum class Approval { automatic, manual };

    QString subdomain = QStringLiteral("demo");
    QString activityCode = QStringLiteral("123456789");
    int maxDevices = 3;
    Approval approval = Approval::automatic;
    QByteArray digestKey = "demo-digest-key";

    std::vector<FakeDevice> devices;
    std::vector<FakeEmployee> employees;
    std::vector<FakeSupportRequest> supportRequests;

    // Product form data: lists, price types, defaults and stored products.
    Json productLists = Json::object();
    Json priceTypes = Json::array();
    Json productDefaults = Json::object();
    std::map<qint64, Json> products;
    // Master tables by name, each row carrying "updated_at".
    std::map<std::string, std::vector<Json>> masterTables;

    // The tenant's clock (UTC); fixed by tests.
    std::function<QDateTime()> clock = [] { return QDateTime::currentDateTimeUtc(); };

    // The seed the standalone program serves: tenant "demo".
    static FakeTenant demo(const QByteArray& digestKey = "demo-digest-key");

    // Appends n products to the master tables, each with one variable in
    // branch 1 priced under both price types ("retail" the default).
    void seedProducts(int n);
    // The demo's master tables: every downloaded table holds rows.
    void addDemoMasterData();
    // What the product form reads for a product: the one it saved, else one
    // made from the served rows, so that every product a download lists
    // opens; none for an id neither holds.
    std::optional<Json> productForForm(qint64 id) const;

    // Lower-case hex HMAC-SHA256 of the password under the tenant's key.
    QString digest(const QString& password) const;
    FakeDevice* deviceByGuid(const QString& guid);
    const FakeDevice* connectedDeviceByToken(const QString& token) const;
    // "2025-03-05T12:00:00.000000Z"
    QString serverDateTime() const;
    // The state object of a device as the setup endpoints send it.
    Json deviceState(const FakeDevice& device) const;
    // Gives the device the connected state with a fresh random token.
    void connect(FakeDevice& device);
};

}  // namespace fake_cloud
