/*
 * Carries one stored transfer to its display, either as a page route with arguments or as a
 * desktop screen description. The route moves the transfer into a shared, constant object, so
 * copies of the argument record share one transfer. The description holds its own constant
 * transfer by value.
 */
#pragma once

#include <QString>
#include <memory>
#include <optional>
#include <tuple>

#include "app/models/stock_transfer_model.h"
#include "app/presentation/main/controller/screen_desc.h"
#include "app/navigation/routes.h"

// The read-only view of one stored transfer: a page route on the mobile
// layout, a screen of the desktop stack otherwise.
struct DisplayStockTransferRouteArgs : ArgsRecord<DisplayStockTransferRouteArgs> {
    static constexpr const char* kName = "DisplayStockTransferRouteArgs";
    // Both arguments have defaults, so a record can exist with a null transfer; a reader must test
    // the pointer before using it.
    DisplayStockTransferRouteArgs(std::optional<QString> k = std::nullopt,
                                  std::shared_ptr<const StockTransferModel> tr = {})
        : key(std::move(k)), transfer(std::move(tr)) {}
    std::optional<QString> key;
    std::shared_ptr<const StockTransferModel> transfer;

    auto fields() const {
        return std::tuple{
            ArgField<std::optional<QString>>{"key", key},
            ArgField<std::shared_ptr<const StockTransferModel>>{"transfer", transfer}};
    }
};

struct DisplayStockTransferRoute : PageRoute {
    explicit DisplayStockTransferRoute(StockTransferModel transfer)
        : PageRoute{
              QStringLiteral("DisplayStockTransferRoute"),
              std::make_shared<DisplayStockTransferRouteArgs>(
                  std::nullopt, std::make_shared<const StockTransferModel>(std::move(transfer))),
              {},
              {}} {}
};

struct DisplayStockTransferScreenDesc : ScreenDesc {
    explicit DisplayStockTransferScreenDesc(StockTransferModel t)
        : ScreenDesc(ScreenKind::displayStockTransfer), transfer(std::move(t)) {}
    // Being const, this member also rules out assigning one description to another.
    const StockTransferModel transfer;
};
