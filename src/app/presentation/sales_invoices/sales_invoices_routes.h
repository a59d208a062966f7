#pragma once

#include <QString>
#include <memory>
#include <optional>
#include <tuple>

#include "app/models/sales_invoice_model.h"
#include "app/presentation/main/controller/screen_desc.h"
#include "app/navigation/routes.h"

// A new sales invoice on the mobile layout; it pops with true once saved.
struct CreationSalesInvoiceRoute : PageRoute {
    CreationSalesInvoiceRoute()
        : PageRoute{QStringLiteral("CreationSalesInvoiceRoute"), nullptr, {}, {}} {}
};

// The read-only view of one stored sales invoice on the mobile layout.
struct DisplaySalesInvoiceRouteArgs : ArgsRecord<DisplaySalesInvoiceRouteArgs> {
    static constexpr const char* kName = "DisplaySalesInvoiceRouteArgs";
    DisplaySalesInvoiceRouteArgs(std::optional<QString> k = std::nullopt,
                                 std::shared_ptr<const SalesInvoiceModel> i = {})
        : key(std::move(k)), invoice(std::move(i)) {}
    std::optional<QString> key;
    std::shared_ptr<const SalesInvoiceModel> invoice;

    auto fields() const {
        return std::tuple{ArgField<std::optional<QString>>{"key", key},
                          ArgField<std::shared_ptr<const SalesInvoiceModel>>{"invoice", invoice}};
    }
};

struct DisplaySalesInvoiceRoute : PageRoute {
    explicit DisplaySalesInvoiceRoute(SalesInvoiceModel invoice)
        : PageRoute{
              QStringLiteral("DisplaySalesInvoiceRoute"),
              std::make_shared<DisplaySalesInvoiceRouteArgs>(
                  std::nullopt, std::make_shared<const SalesInvoiceModel>(std::move(invoice))),
              {},
              {}} {}
};

// The same invoice inside the desktop shell.
struct DisplaySalesInvoiceScreenDesc : ScreenDesc {
    explicit DisplaySalesInvoiceScreenDesc(SalesInvoiceModel i)
        : ScreenDesc(ScreenKind::displaySalesInvoice), invoice(std::move(i)) {}
    const SalesInvoiceModel invoice;
};
