/*
 * Describes how the creation form and the display of an expense invoice are reached: both have a
 * page route, and the display also has a descriptor for the desktop shell. The display route moves
 * its invoice into a shared const copy held by its argument record, while the descriptor keeps a
 * const copy of its own.
 */
#pragma once

#include <QString>
#include <memory>
#include <optional>
#include <tuple>

#include "app/models/expense_invoice_model.h"
#include "app/presentation/main/controller/screen_desc.h"
#include "app/navigation/routes.h"

// A new expense invoice: a page route on the mobile layout.
struct CreationExpensesInvoiceRoute : PageRoute {
    CreationExpensesInvoiceRoute()
        : PageRoute{QStringLiteral("CreationExpensesInvoiceRoute"), nullptr, {}, {}} {}
};

struct DisplayExpensesInvoiceRouteArgs : ArgsRecord<DisplayExpensesInvoiceRouteArgs> {
    static constexpr const char* kName = "DisplayExpensesInvoiceRouteArgs";
    DisplayExpensesInvoiceRouteArgs(std::optional<QString> k = std::nullopt,
                                    std::shared_ptr<const ExpenseInvoiceModel> inv = {})
        : key(std::move(k)), invoice(std::move(inv)) {}
    std::optional<QString> key;
    std::shared_ptr<const ExpenseInvoiceModel> invoice;

    // Pairs each argument with its name, in the order of declaration. An argument added to the
    // record has to be listed here too, or the tuple leaves it out.
    auto fields() const {
        return std::tuple{
            ArgField<std::optional<QString>>{"key", key},
            ArgField<std::shared_ptr<const ExpenseInvoiceModel>>{"invoice", invoice}};
    }
};

// One stored expense invoice, read-only, as it was passed in.
struct DisplayExpensesInvoiceRoute : PageRoute {
    explicit DisplayExpensesInvoiceRoute(ExpenseInvoiceModel invoice)
        : PageRoute{QStringLiteral("DisplayExpensesInvoiceRoute"),
                    std::make_shared<DisplayExpensesInvoiceRouteArgs>(
                        std::nullopt,
                        std::make_shared<const ExpenseInvoiceModel>(std::move(invoice))),
                    {},
                    {}} {}
};

// The same invoice inside the desktop shell.
struct DisplayExpensesInvoiceScreenDesc : ScreenDesc {
    explicit DisplayExpensesInvoiceScreenDesc(ExpenseInvoiceModel i)
        : ScreenDesc(ScreenKind::displayExpensesInvoice), invoice(std::move(i)) {}
    // Const, so a descriptor keeps the invoice it was built with.
    const ExpenseInvoiceModel invoice;
};
