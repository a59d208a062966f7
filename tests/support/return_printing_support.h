#pragma once

// The printing the return areas' fixtures set up alike: a network printer of
// the cashier role on a loopback stub, and print services that send to it.

#include <memory>

#include "app/models/local_setting_model.h"
#include "app/printing/hardware/esc_pos_sender.h"
#include "app/printing/hardware/tcp_printer_transport.h"
#include "app/printing/services/print_services.h"
#include "app/repository/config_repository.h"
#include "app/service_registry.h"
#include "support/stub_printer.h"
#include "support/test_helpers.h"

namespace return_printing {

// Named "Front" at 127.0.0.1:`port`, printing `copies` of each ticket.
inline PrinterModel cashierPrinter(quint16 port, int copies) {
    PrinterModel p;
    p.id = QStringLiteral("cashier");
    p.name = QStringLiteral("Front");
    p.specify = QStringLiteral("MainPrinters");
    p.connectionType = MyConnectionType::network;
    p.keyPrinter = QStringLiteral("127.0.0.1");
    p.port = port;
    p.copies = copies;
    // Item "0" marks the main cashier printer.
    p.items = {{QStringLiteral("0"), QStringLiteral("Cashier")}};
    return p;
}

// Stores `printers` as the device's printers.
inline void usePrinters(ConfigRepository& config, const QList<PrinterModel>& printers) {
    LocalSettingModel::Changes c;
    c.printers = printers;
    // Uploads would reach for the cloud; none is wanted here.
    c.autoUploadToApi = false;
    test::await(config.updateSetting(c));
}

// Print services over `config` that send the tickets `builders` make.
inline void usePrintServices(std::shared_ptr<ConfigRepository> config,
                             PrintTicketBuilders builders) {
    getIt().replaceInstance(std::make_shared<PrintServices>(
        std::move(config),
        std::make_shared<EscPosSender>(test::stubPrinterTransport(), nullptr, nullptr),
        std::move(builders), [](int) -> QCoro::Task<> { co_return; }, nullptr));
}

}  // namespace return_printing
