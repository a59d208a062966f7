/*
 * Support for printing tests: a sender that records, a maker of printer records and a fixture with
 * a configuration database of its own. Tests save printers through the same repository that they
 * hand to the code under test, so a printer set here is what that code finds. The locale, clock
 * and registry are shared by the process, and SetUp puts them in a known state before each test. A
 * fixture built on this one must run its SetUp first, since db and config are null until then.
 */
#pragma once

#include <gtest/gtest.h>

#include <QCoroTimer>

#include "app/core/i18n/locale_settings.h"
#include "app/data/database/app_database.h"
#include "app/printing/services/print_services.h"
#include "app/repository/config_repository.h"
#include "app/service_registry.h"
#include "support/fake_printing.h"
#include "support/test_helpers.h"

namespace test {

// Milliseconds since the epoch, the instant at which SetUp stops the clock.
inline constexpr qint64 kFixedMs = 1741180029000;

// A sender that keeps what it is handed instead of printing it. Each send
// lasts a few event-loop turns, so overlapping jobs can be seen overlapping.
class RecordingSender : public EscPosSender {
public:
    // The base class gets no transports; the overrides below do not need them.
    RecordingSender() : EscPosSender(nullptr, nullptr, nullptr) {}
    struct Job {
        QString printerId;
        QByteArray bytes;
    };
    QList<Job> jobs;
    // Not owned, and may be null. The list must outlive any send still running.
    QStringList* events = nullptr;  // "send <id>", "sent <id>"
    bool connectResult = true;
    bool connectThrows = false;
    QStringList connects;

    // Takes its arguments by value, so they survive the sleep. A job is stored after the sleep:
    // events show the order of starting, jobs the order of finishing. Two copies make two jobs;
    // zero copies make none and give false.
    QCoro::Task<bool> send(PrinterModel printer, QByteArray bytes) override {
        for (qint64 copy = 0; copy < printer.copies; ++copy) {
            if (events) events->append(QStringLiteral("send ") + printer.id);
            co_await QCoro::sleepFor(std::chrono::milliseconds(5));
            jobs.append({printer.id, bytes});
            if (events) events->append(QStringLiteral("sent ") + printer.id);
        }
        co_return printer.copies > 0;
    }
    QCoro::Task<bool> connectBluetooth(QString address) override {
        connects.append(address);
        // The address is already recorded by now. The exception reaches whoever awaits the task
        // and takes precedence over connectResult.
        if (connectThrows) throw std::runtime_error("adapter gone");
        co_return connectResult;
    }
    QCoro::Task<> disconnectBluetooth() override { co_return; }
    QString bluetoothAddress() const override { return {}; }

    QStringList printerIds() const {
        QStringList out;
        for (const Job& j : jobs) out.append(j.printerId);
        return out;
    }
};

// The name comes from the first item, so {"30"} gives "item 30" and an empty list an empty name.
// The host is loopback and the port is left at the model's default; a test that really connects
// must set it.
inline PrinterModel printerRecord(const QString& id, const QString& specify, QStringList itemIds,
                                  PrintSize size = PrintSize::mm80, qint64 copies = 1) {
    PrinterModel p;
    p.id = id;
    p.specify = specify;
    for (const QString& item : itemIds) p.items.append({item, QStringLiteral("item ") + item});
    p.name = p.items.isEmpty() ? QString() : p.items.first().name;
    p.printSize = size;
    p.copies = copies;
    p.connectionType = MyConnectionType::network;
    p.keyPrinter = QStringLiteral("127.0.0.1");
    return p;
}

// A configuration on a database file of its own, registered, at a fixed time,
// in English, with toasts recorded.
class ConfigFixture : public ::testing::Test {
protected:
    void SetUp() override {
        test::await(LocaleSettings::setLocale(AppLocale::en));
        Clock::fix(QDateTime::fromMSecsSinceEpoch(kFixedMs));
        db = test::await(AppDatabase::openAt(dir.file(QStringLiteral("app_database.db"))));
        getIt().replaceInstance(db);
        config = std::make_shared<ConfigRepository>(db);
        test::await(config->init());
        // The same repository is registered under two types, so a lookup by either one sees the
        // same settings.
        getIt().replaceInstance(config);
        getIt().replaceInstance<ConfigSource>(config);
    }
    void setPrinters(QList<PrinterModel> printers) {
        LocalSettingModel::Changes c;
        c.printers = std::move(printers);
        test::await(config->updateSetting(c));
    }
    // Gives the printers of a default model when no settings have been saved.
    QList<PrinterModel> savedPrinters() const {
        return config->localInstance().localeSettings.value_or(LocalSettingModel{}).printers;
    }

    TempDir dir;
    std::shared_ptr<Database> db;
    std::shared_ptr<ConfigRepository> config;
    ToastRecorder toasts;
};

}  // namespace test
