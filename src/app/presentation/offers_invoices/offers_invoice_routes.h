/*
 * Describes the two ways into the quotation screens: page routes for a navigator and a ScreenDesc
 * for a display screen. The display route moves its quotation into a shared const object held by
 * its args record, so copies of the args share one quotation, while the screen description owns a
 * value of its own.
 */
#pragma once

#include <QString>
#include <memory>
#include <optional>
#include <tuple>

#include "app/models/offers_invoice_model.h"
#include "app/presentation/main/controller/screen_desc.h"
#include "app/navigation/routes.h"

// The quotation form as a page of its own on the mobile layout; it pops
// with true once a quotation was stored.
struct CreationOffersInvoiceRoute : PageRoute {
    CreationOffersInvoiceRoute()
        : PageRoute{QStringLiteral("CreationOffersInvoiceRoute"), nullptr, {}, {}} {}
};

struct DisplayOffersInvoiceRouteArgs : ArgsRecord<DisplayOffersInvoiceRouteArgs> {
    static constexpr const char* kName = "DisplayOffersInvoiceRouteArgs";
    DisplayOffersInvoiceRouteArgs(std::optional<QString> k = std::nullopt,
                                  std::shared_ptr<const OffersInvoiceModel> inv = {})
        : key(std::move(k)), invoice(std::move(inv)) {}
    std::optional<QString> key;
    std::shared_ptr<const OffersInvoiceModel> invoice;

    // Pairs the members with their names; a field added to the record has to be added here as well
    // to show up in the tuple.
    auto fields() const {
        return std::tuple{ArgField<std::optional<QString>>{"key", key},
                          ArgField<std::shared_ptr<const OffersInvoiceModel>>{"invoice", invoice}};
    }
};

// One stored quotation, read-only.
struct DisplayOffersInvoiceRoute : PageRoute {
    explicit DisplayOffersInvoiceRoute(OffersInvoiceModel invoice)
        : PageRoute{
              QStringLiteral("DisplayOffersInvoiceRoute"),
              std::make_shared<DisplayOffersInvoiceRouteArgs>(
                  std::nullopt, std::make_shared<const OffersInvoiceModel>(std::move(invoice))),
              {},
              {}} {}
};

struct DisplayOffersInvoiceScreenDesc : ScreenDesc {
    explicit DisplayOffersInvoiceScreenDesc(OffersInvoiceModel i)
        : ScreenDesc(ScreenKind::displayOffersInvoice), invoice(std::move(i)) {}
    // Being const, it is copied even when the description is moved, and the description cannot be
    // assigned to.
    const OffersInvoiceModel invoice;
};
