#pragma once

#include <QString>
#include <memory>
#include <optional>

// The screens the desktop shell can show in its content area. The shell keeps
// a table from kind to widget builder that each feature fills.
enum class ScreenKind {
    home,
    cashierInvoice,
    displayCashierInvoice,
    cashierReturnInvoice,
    cashierReturnProcessing,
    returnDetails,
    salesInvoices,
    creationSalesInvoice,
    displaySalesInvoice,
    salesReturnInvoice,
    salesReturnProcessing,
    offersInvoice,
    creationOffersInvoice,
    displayOffersInvoice,
    purchaseInvoices,
    creationPurchaseInvoice,
    displayPurchaseInvoice,
    purchaseReturn,
    purchaseReturnProcessing,
    purchasePreviousReturns,
    cashierPreviousReturns,
    expensesInvoices,
    creationExpensesInvoice,
    displayExpensesInvoice,
    products,
    productDetails,
    productForm,
    inventory,
    stockTransfer,
    displayStockTransfer,
    customers,
    sessions,
    previousSessions,
    displaySession,
    printers,
    addPrinter,
    setting,
    syncData,
    localConnectionsSetting,
    displayHelpScreens,
    helpScreens,
};

// What the shell shows: a kind and, in subclasses, its arguments. Descriptions
// are compared by identity; screens without arguments are shared constants.
struct ScreenDesc {
    explicit ScreenDesc(ScreenKind k) : kind(k) {}
    virtual ~ScreenDesc() = default;
    const ScreenKind kind;

    // The shared description of an argument-less screen.
    static std::shared_ptr<const ScreenDesc> of(ScreenKind kind);
};

using ScreenDescPtr = std::shared_ptr<const ScreenDesc>;

// The one shared home screen description.
inline ScreenDescPtr homeScreen() { return ScreenDesc::of(ScreenKind::home); }

// The cashier invoices list, narrowed to one session when sessionId is given.
struct CashierInvoiceScreenDesc : ScreenDesc {
    CashierInvoiceScreenDesc(std::optional<QString> filter = std::nullopt,
                             std::optional<qint64> session = std::nullopt)
        : ScreenDesc(ScreenKind::cashierInvoice), sessionFilter(std::move(filter)),
          sessionId(session) {}
    const std::optional<QString> sessionFilter;
    const std::optional<qint64> sessionId;
};
