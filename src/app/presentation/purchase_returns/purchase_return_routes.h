/*
 * Describes how the purchase return screens are reached, with typed routes for the mobile layout
 * and screen descriptions for the desktop stack. A route wraps its arguments in a shared record
 * and passes it to PageRoute with the route's name; the page table later finds the record again by
 * its kName and builds the screen from it. The route names and numbers here must agree with the
 * entries of that table.
 */
#pragma once

#include <QString>
#include <memory>
#include <tuple>

#include "app/models/purchase_invoice_model.h"
#include "app/navigation/routes.h"
#include "app/presentation/returns_common/controller/return_screen_descs.h"

// ---- Mobile routes ----

// The return of a purchase invoice: its lines and the choice of a full or a
// partial return.
struct PurchaseReturnRouteArgs : ArgsRecord<PurchaseReturnRouteArgs> {
    // The page builder passes this name to requireArgs along with the type, so it has to stay
    // unique among the argument records.
    static constexpr const char* kName = "PurchaseReturnRouteArgs";
    // The default leaves the model null, so a reader has to check the pointer before using the
    // invoice.
    explicit PurchaseReturnRouteArgs(std::shared_ptr<const PurchaseInvoiceModel> m = {})
        : model(std::move(m)) {}
    // Shared and const, so copies of the record point to one invoice that none of them can change
    // through it.
    std::shared_ptr<const PurchaseInvoiceModel> model;

    auto fields() const {
        // Pairs each argument's name with its value. A member added to the record has to be added
        // here as well, or the tuple will not carry it.
        return std::tuple{ArgField<std::shared_ptr<const PurchaseInvoiceModel>>{"model", model}};
    }
};

struct PurchaseReturnRoute : PageRoute {
    // Takes the invoice by value and moves it into the shared model, so the route does not depend
    // on the caller's object staying alive.
    explicit PurchaseReturnRoute(PurchaseInvoiceModel model)
        : PageRoute{QStringLiteral("PurchaseReturnRoute"),
                    std::make_shared<PurchaseReturnRouteArgs>(
                        std::make_shared<const PurchaseInvoiceModel>(std::move(model))),
                    {}, {}} {}
};

// The quantities of a full or partial return; closes with true once saved.
struct PurchaseReturnProcessingRouteArgs : ArgsRecord<PurchaseReturnProcessingRouteArgs> {
    static constexpr const char* kName = "PurchaseReturnProcessingRouteArgs";
    PurchaseReturnProcessingRouteArgs(std::shared_ptr<const PurchaseInvoiceModel> m = {},
                                      bool full = false)
        : model(std::move(m)), isFullyReturn(full) {}
    std::shared_ptr<const PurchaseInvoiceModel> model;
    // True proposes the remaining quantities and false starts the lines at zero.
    bool isFullyReturn = false;

    auto fields() const {
        return std::tuple{ArgField<std::shared_ptr<const PurchaseInvoiceModel>>{"model", model},
                          ArgField<bool>{"isFullyReturn", isFullyReturn}};
    }
};

struct PurchaseReturnProcessingRoute : PageRoute {
    // The flag travels beside the invoice because the processing screen needs both to build its
    // return lines.
    PurchaseReturnProcessingRoute(PurchaseInvoiceModel model, bool isFullyReturn)
        : PageRoute{QStringLiteral("PurchaseReturnProcessingRoute"),
                    std::make_shared<PurchaseReturnProcessingRouteArgs>(
                        std::make_shared<const PurchaseInvoiceModel>(std::move(model)),
                        isFullyReturn),
                    {}, {}} {}
};

// The earlier returns of a supplier invoice number.
struct PurchasePreviousReturnsRouteArgs : ArgsRecord<PurchasePreviousReturnsRouteArgs> {
    static constexpr const char* kName = "PurchasePreviousReturnsRouteArgs";
    explicit PurchasePreviousReturnsRouteArgs(QString number = {})
        : invoiceNumber(std::move(number)) {}
    // Just the number and no invoice, as the earlier returns are looked up by it.
    QString invoiceNumber;

    auto fields() const { return std::tuple{ArgField<QString>{"invoiceNumber", invoiceNumber}}; }
};

struct PurchasePreviousReturnsRoute : PageRoute {
    explicit PurchasePreviousReturnsRoute(QString invoiceNumber)
        : PageRoute{QStringLiteral("PurchasePreviousReturnsRoute"),
                    std::make_shared<PurchasePreviousReturnsRouteArgs>(std::move(invoiceNumber)),
                    {}, {}} {}
};

// Page numbers of the app router.
inline constexpr int kPurchasePreviousReturnsRouteNumber = 43;
// The page table pairs this number with the route's name string, so a change to either has to be
// made in both places.
inline constexpr int kPurchaseReturnProcessingRouteNumber = 44;
inline constexpr int kPurchaseReturnRouteNumber = 45;

// ---- Desktop screen stack ----

using PurchaseReturnScreenDesc =
    ReturnInvoiceScreenDescOf<PurchaseInvoiceModel, ScreenKind::purchaseReturn>;
using PurchaseReturnProcessingScreenDesc =
    ReturnProcessingScreenDescOf<PurchaseInvoiceModel, ScreenKind::purchaseReturnProcessing>;
using PurchasePreviousReturnsScreenDesc =
    PreviousReturnsScreenDescOf<ScreenKind::purchasePreviousReturns>;
