#pragma once

#include <QString>
#include <memory>
#include <tuple>

#include "app/models/purchase_invoice_model.h"
#include "app/presentation/main/controller/screen_desc.h"
#include "app/navigation/routes.h"

// The form of a new purchase invoice on the mobile layout; it closes with
// true after a save.
struct CreationPurchaseInvoiceRoute : PageRoute {
    CreationPurchaseInvoiceRoute()
        : PageRoute{QStringLiteral("CreationPurchaseInvoiceRoute"), nullptr, {}, {}} {}
};

struct DisplayPurchaseInvoiceRouteArgs : ArgsRecord<DisplayPurchaseInvoiceRouteArgs> {
    static constexpr const char* kName = "DisplayPurchaseInvoiceRouteArgs";
    explicit DisplayPurchaseInvoiceRouteArgs(std::shared_ptr<const PurchaseInvoiceModel> m = {})
        : purchaseInvoiceModel(std::move(m)) {}
    std::shared_ptr<const PurchaseInvoiceModel> purchaseInvoiceModel;

    auto fields() const {
        return std::tuple{ArgField<std::shared_ptr<const PurchaseInvoiceModel>>{
            "purchaseInvoiceModel", purchaseInvoiceModel}};
    }
};

// One stored purchase invoice, read-only, on the mobile layout.
struct DisplayPurchaseInvoiceRoute : PageRoute {
    explicit DisplayPurchaseInvoiceRoute(PurchaseInvoiceModel invoice)
        : PageRoute{QStringLiteral("DisplayPurchaseInvoiceRoute"),
                    std::make_shared<DisplayPurchaseInvoiceRouteArgs>(
                        std::make_shared<const PurchaseInvoiceModel>(std::move(invoice))),
                    {},
                    {}} {}
};

// The same invoice as a screen of the desktop stack.
struct DisplayPurchaseInvoiceScreenDesc : ScreenDesc {
    explicit DisplayPurchaseInvoiceScreenDesc(PurchaseInvoiceModel invoice)
        : ScreenDesc(ScreenKind::displayPurchaseInvoice), invoice(std::move(invoice)) {}
    const PurchaseInvoiceModel invoice;
};
