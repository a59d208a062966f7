/*
 * Finds main devices on the local network by asking each neighbouring IPv4 address for its
 * "/discover" answer. A scan settles this device's own address, derives the other hosts sharing
 * its first three parts, probes them in batches and sorts the accepted answers by name. Failures
 * on the way shrink the result instead of reaching the caller: without an own address the list is
 * empty, and a host that errs or answers something else is left out. The probes are coroutines, so
 * the service can be destroyed during a scan, and the sweep checks for that after each wait.
 */
#include "app/services/local_server/local_discovery_service.h"

#include <algorithm>
#include <vector>

#include "app/app_settings.h"
#include "app/services/local_server/host_prober.h"
#include "app/services/local_server/local_address_provider.h"
#include "helper/logging.h"

namespace {
const QLoggingCategory& discoveryLog() {
    return logFor(QStringLiteral("LocalDiscoveryService"));
}
}  // namespace

LocalDiscoveryService::LocalDiscoveryService(std::shared_ptr<LocalAddressProvider> addresses,
                                             std::shared_ptr<HostProber> prober,
                                             std::shared_ptr<AppSettings> settings)
    : addresses_(std::move(addresses)),
      prober_(std::move(prober)),
      settings_(std::move(settings)) {}

// A sweep still suspended holds only a weak reference to life_, so it sees the expiry when it
// resumes and stops.
LocalDiscoveryService::~LocalDiscoveryService() { life_.reset(); }

QCoro::Task<QList<DiscoveredMainDevice>> LocalDiscoveryService::scanMainDevices() {
    const std::optional<QString> own = _resolveLocalIp();
    if (!own) co_return {};
    const QStringList addresses = candidates(*own);
    if (addresses.isEmpty()) co_return {};
    QList<DiscoveredMainDevice> found = co_await sweep(addresses);
    // The order is case-sensitive, so "Zoo" comes before "apple"; devices with equal names stay in
    // ascending address order because the sort is stable.
    std::stable_sort(found.begin(), found.end(),
                     [](const DiscoveredMainDevice& a, const DiscoveredMainDevice& b) {
                         return QString::compare(a.name, b.name, Qt::CaseSensitive) < 0;
                     });
    co_return found;
}

// The list is taken by value because the coroutine outlives the call's arguments. A batch starts
// only after the previous one has finished entirely, which bounds the probes in flight to
// kBatchSize.
QCoro::Task<QList<DiscoveredMainDevice>> LocalDiscoveryService::sweep(QStringList addresses) {
    const std::weak_ptr<const bool> life = life_;
    QList<DiscoveredMainDevice> found;
    for (qsizetype start = 0; start < addresses.size(); start += kBatchSize) {
        // Tasks start at once, so the batch's probes run together; awaiting
        // them in order keeps the candidates' order.
        std::vector<QCoro::Task<std::optional<DiscoveredMainDevice>>> batch;
        const qsizetype end = std::min<qsizetype>(start + kBatchSize, addresses.size());
        for (qsizetype i = start; i < end; ++i) batch.push_back(_probeHost(addresses[i]));
        for (auto& probe : batch) {
            std::optional<DiscoveredMainDevice> device = co_await std::move(probe);
            // The service may have gone during the wait; starting another batch would then read
            // its members. What was found so far lives in the coroutine and can still be returned.
            if (life.expired()) co_return found;
            if (device) found.append(std::move(*device));
        }
    }
    co_return found;
}

// A usable address from the settings wins over the lookup, which then never runs.
std::optional<QString> LocalDiscoveryService::_resolveLocalIp() {
    if (settings_)
        if (auto fixed = usableAddress(settings_->lanLocalAddress())) return fixed;
    try {
        return usableAddress(addresses_->ipv4());
    } catch (const std::exception& e) {
        qCWarning(discoveryLog()).noquote() << "Address lookup failed:" << e.what();
        return std::nullopt;
    }
}

// Turns "a.b.c.d" into "a.b.c"; only the number of parts is checked, not that they are numeric.
std::optional<QString> LocalDiscoveryService::_subnetPrefix(const QString& address) {
    const QStringList parts = address.split(QLatin1Char('.'));
    if (parts.size() != 4) return std::nullopt;
    return parts.mid(0, 3).join(QLatin1Char('.'));
}

QStringList LocalDiscoveryService::candidates(const QString& ownAddress) {
    const std::optional<QString> prefix = _subnetPrefix(ownAddress);
    QStringList out;
    if (!prefix) return out;
    // Leaves out 0 and 255, the network and broadcast addresses of a 24-bit subnet. An own address
    // ending in 7 gives 253 candidates.
    for (int n = 1; n <= 254; ++n) {
        const QString address = *prefix + QLatin1Char('.') + QString::number(n);
        if (address != ownAddress) out << address;
    }
    return out;
}

QCoro::Task<std::optional<DiscoveredMainDevice>> LocalDiscoveryService::_probeHost(
    QString address) {
    const quint16 port = settings_ ? settings_->lanPort() : quint16(8080);
    std::optional<QByteArray> body;
    try {
        const QString path = QStringLiteral("/discover");
        body = co_await prober_->get(address, port, path, kTimeoutMs);
    } catch (const std::exception& e) {
        // The body stays unset, so the host counts as no device and the exception doesn't end the
        // sweep.
        qCDebug(discoveryLog()).noquote() << address << e.what();
    }
    if (!body) co_return std::nullopt;
    co_return readAnswer(*body, address);
}

std::optional<DiscoveredMainDevice> LocalDiscoveryService::readAnswer(
    const QByteArray& body, const QString& probedAddress) {
    Json answer;
    try {
        answer = parseJson(body);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (!answer.is_object()) return std::nullopt;
    const auto role = answer.find("role");
    // The type is tested before get, which throws on a value that isn't a string.
    if (role == answer.end() || !role->is_string() || role->get<std::string>() != "main")
        return std::nullopt;
    const auto name = answer.find("name");
    if (name == answer.end() || !name->is_string()) return std::nullopt;
    const QString trimmed = QString::fromStdString(name->get<std::string>()).trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    const auto port = answer.find("port");
    // The port may be absent, but one that isn't a number rejects the answer; its value is not
    // used.
    if (port != answer.end() && !port->is_number()) return std::nullopt;
    // The advertised "ip" is not trusted: a device could point waiters
    // anywhere; the address that answered is the one to use.
    return DiscoveredMainDevice{trimmed, probedAddress};
}
