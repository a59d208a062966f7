/*
 * Carries a sales invoice to the return screens, either as a pushed route or as a desktop screen
 * description. Each route constructor takes the invoice by value, moves it into a shared const
 * object and wraps that in an args record, from which the page factory reads it back. Both routes
 * leave the key empty. The aliases at the end bind the shared description templates to the same
 * invoice model and to their screen kinds.
 */
#pragma once

#include <QString>
#include <memory>
#include <optional>
#include <tuple>

#include "app/models/sales_invoice_model.h"
#include "app/navigation/routes.h"
#include "app/presentation/returns_common/controller/return_screen_descs.h"

// The return of a stored sales invoice: lines, what is left of them and the
// earlier returns.
struct SalesReturnInvoiceRouteArgs : ArgsRecord<SalesReturnInvoiceRouteArgs> {
    static constexpr const char* kName = "SalesReturnInvoiceRouteArgs";
    SalesReturnInvoiceRouteArgs(std::optional<QString> k = std::nullopt,
                                std::shared_ptr<const SalesInvoiceModel> inv = {})
        : key(std::move(k)), invoice(std::move(inv)) {}
    std::optional<QString> key;
    // Null when the record is built with its defaults, so a reader has to check it; the page
    // factory passes it through requireRouteModel.
    std::shared_ptr<const SalesInvoiceModel> invoice;

    auto fields() const {
        return std::tuple{
            ArgField<std::optional<QString>>{"key", key},
            ArgField<std::shared_ptr<const SalesInvoiceModel>>{"invoice", invoice}};
    }
};

struct SalesReturnInvoiceRoute : PageRoute {
    // The invoice is moved all the way into the shared object, so later holders of the args share
    // one invoice instead of copying its lines.
    explicit SalesReturnInvoiceRoute(SalesInvoiceModel invoice)
        : PageRoute{QStringLiteral("SalesReturnInvoiceRoute"),
                    std::make_shared<SalesReturnInvoiceRouteArgs>(
                        std::nullopt, std::make_shared<const SalesInvoiceModel>(std::move(invoice))),
                    {},
                    {}} {}
};

// The quantities of a full or partial return on the mobile layout.
struct SalesReturnProcessingRouteArgs : ArgsRecord<SalesReturnProcessingRouteArgs> {
    static constexpr const char* kName = "SalesReturnProcessingRouteArgs";
    SalesReturnProcessingRouteArgs(std::optional<QString> k = std::nullopt,
                                   std::shared_ptr<const SalesInvoiceModel> inv = {},
                                   bool full = false)
        : key(std::move(k)), invoice(std::move(inv)), isFullyReturn(full) {}
    std::optional<QString> key;
    std::shared_ptr<const SalesInvoiceModel> invoice;
    // The constructor sets this in every case; its own default is also false, a partial return.
    bool isFullyReturn = false;

    // A member added to the record has to be listed here as well to count among its fields.
    auto fields() const {
        return std::tuple{
            ArgField<std::optional<QString>>{"key", key},
            ArgField<std::shared_ptr<const SalesInvoiceModel>>{"invoice", invoice},
            ArgField<bool>{"isFullyReturn", isFullyReturn}};
    }
};

struct SalesReturnProcessingRoute : PageRoute {
    SalesReturnProcessingRoute(SalesInvoiceModel invoice, bool isFullyReturn)
        : PageRoute{QStringLiteral("SalesReturnProcessingRoute"),
                    std::make_shared<SalesReturnProcessingRouteArgs>(
                        std::nullopt, std::make_shared<const SalesInvoiceModel>(std::move(invoice)),
                        isFullyReturn),
                    {},
                    {}} {}
};

// The same two screens inside the desktop shell.
using SalesReturnInvoiceScreenDesc =
    ReturnInvoiceScreenDescOf<SalesInvoiceModel, ScreenKind::salesReturnInvoice>;
using SalesReturnProcessingScreenDesc =
    ReturnProcessingScreenDescOf<SalesInvoiceModel, ScreenKind::salesReturnProcessing>;
