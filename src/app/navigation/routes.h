/*
 * Defines the values that name a screen to open and carry what it needs. Each concrete route is
 * only a set of constructors over PageRoute and adds no data of its own. Navigation functions take
 * a PageRoute by value, which cuts the derived type off, so data kept in a derived route would be
 * lost there. A page builder gets the argument record back through argsAs, which checks its type
 * at run time. Records take their text, equality and hash from fields(), so a member left out of
 * it is missing from all three.
 */
#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>

#include "app/models/cashier_cart_model.h"
#include "app/models/cashier_invoice_model.h"
#include "app/models/session_model.h"
#include "app/navigation/route_args.h"

// A route value: the screen's route name (the class name), its optional
// argument record and its path and query parameters.
struct PageRoute {
    // The constructors below fill these four members by position, as PageRoute{name, args,
    // pathParams, queryParams}. The two maps have the same type, so swapping them would still
    // compile and put parameters in the wrong place.
    QString name;
    // Null for a route that carries no record. Copies of a route share one record, which is const
    // so that no holder changes it under another.
    std::shared_ptr<const RouteArgs> args;
    QVariantMap pathParams;
    QVariantMap queryParams;

    template <typename A>
    const A* argsAs() const {
        // A dynamic_cast of null gives null, so a missing record and a record of another type both
        // come back as nullptr, and requireArgs raises RouteError for both. The pointer is
        // borrowed: it lasts only while something still holds the record.
        return dynamic_cast<const A*>(args.get());
    }
};

// "productId" of a route: absent when missing, an integer as it is, else
// its text parsed as a decimal integer (absent when it does not parse).
std::optional<qint64> lenientProductId(const QVariantMap& params);
// The same, failing with "Failed to parse [int] productId value from <value>"
// when the result is absent.
qint64 strictProductId(const QVariantMap& params);

struct SplashRoute : PageRoute {
    SplashRoute() : PageRoute{QStringLiteral("SplashRoute"), nullptr, {}, {}} {}
};

struct OnboardingRoute : PageRoute {
    OnboardingRoute() : PageRoute{QStringLiteral("OnboardingRoute"), nullptr, {}, {}} {}
};

struct SetupRoute : PageRoute {
    SetupRoute() : PageRoute{QStringLiteral("SetupRoute"), nullptr, {}, {}} {}
};

// The shell of the signed-in back office.
struct MainRoute : PageRoute {
    MainRoute() : PageRoute{QStringLiteral("MainRoute"), nullptr, {}, {}} {}
};

// The home of a waiter's device on the local network.
struct WaiterHomeRoute : PageRoute {
    WaiterHomeRoute() : PageRoute{QStringLiteral("WaiterHomeRoute"), nullptr, {}, {}} {}
};

// The record inherits virtual functions, so it is not an aggregate and cannot be filled with a
// braced list of values. Callers set the fields by name on a default record; other records declare
// a constructor instead.
struct SignInRouteArgs : ArgsRecord<SignInRouteArgs> {
    static constexpr const char* kName = "SignInRouteArgs";
    std::optional<QString> key;
    bool isFirstTime = false;

    auto fields() const {
        // Each ArgField holds a reference to the member, so the tuple must not outlive the record.
        // The type given to ArgField has to match the member's exactly; another type would bind
        // the reference to a converted temporary that is gone once the function returns. A default
        // record prints as "SignInRouteArgs{key: null, isFirstTime: false}".
        return std::tuple{ArgField<std::optional<QString>>{"key", key},
                          ArgField<bool>{"isFirstTime", isFirstTime}};
    }
};

struct SignInRoute : PageRoute {
    // The default argument still builds a record, so argsAs<SignInRouteArgs>() finds one even for
    // a plain SignInRoute().
    explicit SignInRoute(SignInRouteArgs a = {})
        : PageRoute{QStringLiteral("SignInRoute"), std::make_shared<SignInRouteArgs>(std::move(a)),
                    {}, {}} {}
};

struct SyncDataRoute : PageRoute {
    SyncDataRoute() : PageRoute{QStringLiteral("SyncDataRoute"), nullptr, {}, {}} {}
};

struct InitSyncRoute : PageRoute {
    InitSyncRoute() : PageRoute{QStringLiteral("InitSyncRoute"), nullptr, {}, {}} {}
};

struct PrintersRoute : PageRoute {
    PrintersRoute() : PageRoute{QStringLiteral("PrintersRoute"), nullptr, {}, {}} {}
};

struct AddPrinterRoute : PageRoute {
    AddPrinterRoute() : PageRoute{QStringLiteral("AddPrinterRoute"), nullptr, {}, {}} {}
};

struct CashierInvoiceRouteArgs : ArgsRecord<CashierInvoiceRouteArgs> {
    static constexpr const char* kName = "CashierInvoiceRouteArgs";
    std::optional<QString> key;
    std::optional<QString> sessionFilter;
    // Narrows the list to one session's invoices.
    std::optional<qint64> sessionId;

    auto fields() const {
        // The hash is the XOR of the field hashes and so ignores their order: key "a" with
        // sessionFilter "b" hashes like key "b" with sessionFilter "a", though equals tells them
        // apart. Equal hashes alone do not prove equal records.
        return std::tuple{ArgField<std::optional<QString>>{"key", key},
                          ArgField<std::optional<QString>>{"sessionFilter", sessionFilter},
                          ArgField<std::optional<qint64>>{"sessionId", sessionId}};
    }
};

struct CashierInvoiceRoute : PageRoute {
    explicit CashierInvoiceRoute(CashierInvoiceRouteArgs a = {})
        : PageRoute{QStringLiteral("CashierInvoiceRoute"),
                    std::make_shared<CashierInvoiceRouteArgs>(std::move(a)), {}, {}} {}
};

struct ProductsRoute : PageRoute {
    ProductsRoute() : PageRoute{QStringLiteral("ProductsRoute"), nullptr, {}, {}} {}
};

// Screens the shell opens as routes on the mobile layout.
struct SessionsRoute : PageRoute {
    SessionsRoute() : PageRoute{QStringLiteral("SessionsRoute"), nullptr, {}, {}} {}
};

struct OffersInvoiceRoute : PageRoute {
    OffersInvoiceRoute() : PageRoute{QStringLiteral("OffersInvoiceRoute"), nullptr, {}, {}} {}
};

struct PurchaseInvoicesRoute : PageRoute {
    PurchaseInvoicesRoute() : PageRoute{QStringLiteral("PurchaseInvoicesRoute"), nullptr, {}, {}} {}
};

struct SalesInvoicesRoute : PageRoute {
    SalesInvoicesRoute() : PageRoute{QStringLiteral("SalesInvoicesRoute"), nullptr, {}, {}} {}
};

struct ExpensesInvoicesRoute : PageRoute {
    ExpensesInvoicesRoute() : PageRoute{QStringLiteral("ExpensesInvoicesRoute"), nullptr, {}, {}} {}
};

struct InventoryRoute : PageRoute {
    InventoryRoute() : PageRoute{QStringLiteral("InventoryRoute"), nullptr, {}, {}} {}
};

struct StockTransferRoute : PageRoute {
    StockTransferRoute() : PageRoute{QStringLiteral("StockTransferRoute"), nullptr, {}, {}} {}
};

struct LocalConnectionsSettingRoute : PageRoute {
    LocalConnectionsSettingRoute() : PageRoute{QStringLiteral("LocalConnectionsSettingRoute"), nullptr, {}, {}} {}
};

struct SettingRoute : PageRoute {
    SettingRoute() : PageRoute{QStringLiteral("SettingRoute"), nullptr, {}, {}} {}
};

struct ProductDetailsRouteArgs : ArgsRecord<ProductDetailsRouteArgs> {
    static constexpr const char* kName = "ProductDetailsRouteArgs";
    // A default record holds id 0, which cannot be told from a given 0; ProductFormRouteArgs uses
    // an optional and keeps the two apart.
    explicit ProductDetailsRouteArgs(qint64 id = 0) : productId(id) {}
    qint64 productId = 0;

    auto fields() const { return std::tuple{ArgField<qint64>{"productId", productId}}; }
};

// Also carries the id as the path parameter "productId".
struct ProductDetailsRoute : PageRoute {
    // One argument fills both the record and the path map, so the two agree:
    // ProductDetailsRoute(12) gives a record with productId 12 and pathParams {"productId": 12}.
    // The map holds a 64-bit integer, which strictProductId returns without going through text.
    explicit ProductDetailsRoute(qint64 productId)
        : PageRoute{QStringLiteral("ProductDetailsRoute"),
                    std::make_shared<ProductDetailsRouteArgs>(productId),
                    {{QStringLiteral("productId"), productId}},
                    {}} {}
};

struct ProductFormRouteArgs : ArgsRecord<ProductFormRouteArgs> {
    static constexpr const char* kName = "ProductFormRouteArgs";
    explicit ProductFormRouteArgs(std::optional<qint64> id = std::nullopt) : productId(id) {}
    std::optional<qint64> productId;

    auto fields() const {
        return std::tuple{ArgField<std::optional<qint64>>{"productId", productId}};
    }
};

// Also carries the id, when given, as the query parameter "productId".
struct ProductFormRoute : PageRoute {
    // Without an id the query map stays empty instead of holding an empty value.
    // ProductFormRoute(12) gives queryParams {"productId": 12}, from which lenientProductId reads
    // 12; for ProductFormRoute() it finds nothing, and strictProductId would throw.
    explicit ProductFormRoute(std::optional<qint64> productId = std::nullopt)
        : PageRoute{QStringLiteral("ProductFormRoute"),
                    std::make_shared<ProductFormRouteArgs>(productId),
                    {},
                    productId ? QVariantMap{{QStringLiteral("productId"), *productId}}
                              : QVariantMap{}} {}
};

// A callback handed to a screen through its route; records compare it by
// identity, so the same callback object makes the same route.
using RouteCallback = std::shared_ptr<const std::function<void()>>;
// Each call allocates a new object, so wrapping the same function twice gives two callbacks that
// compare unequal. To get equal records, keep the returned pointer and pass it again. An empty
// function still gives a non-null pointer, and calling it throws std::bad_function_call.
inline RouteCallback makeRouteCallback(std::function<void()> f) {
    return std::make_shared<const std::function<void()>>(std::move(f));
}

// ---- Sessions ----

struct PreviousSessionsRoute : PageRoute {
    PreviousSessionsRoute() : PageRoute{QStringLiteral("PreviousSessionsRoute"), nullptr, {}, {}} {}
};

struct DisplaySessionRouteArgs : ArgsRecord<DisplaySessionRouteArgs> {
    static constexpr const char* kName = "DisplaySessionRouteArgs";
    explicit DisplaySessionRouteArgs(std::shared_ptr<const SessionModel> s = {}) : session(std::move(s)) {}
    std::shared_ptr<const SessionModel> session;

    auto fields() const {
        return std::tuple{ArgField<std::shared_ptr<const SessionModel>>{"session", session}};
    }
};

struct DisplaySessionRoute : PageRoute {
    // Moves the session into a new const object that the record owns, apart from the caller's. Two
    // routes made from the same session therefore hold different pointers, and their records are
    // unequal.
    explicit DisplaySessionRoute(SessionModel session)
        : PageRoute{QStringLiteral("DisplaySessionRoute"),
                    std::make_shared<DisplaySessionRouteArgs>(
                        std::make_shared<const SessionModel>(std::move(session))),
                    {}, {}} {}
};

// ---- Point of sale ----

struct CashierRouteArgs : ArgsRecord<CashierRouteArgs> {
    static constexpr const char* kName = "CashierRouteArgs";
    // An empty callback is accepted and stored as a null pointer, so code that runs it has to
    // check for null first. It shows as "null" in the record's text, and a set one as "Instance",
    // since std::function has no toString.
    explicit CashierRouteArgs(RouteCallback open = {}) : openInvoiceScreen(std::move(open)) {}
    RouteCallback openInvoiceScreen;

    auto fields() const {
        return std::tuple{ArgField<RouteCallback>{"openInvoiceScreen", openInvoiceScreen}};
    }
};

struct CashierRoute : PageRoute {
    explicit CashierRoute(RouteCallback openInvoiceScreen)
        : PageRoute{QStringLiteral("CashierRoute"),
                    std::make_shared<CashierRouteArgs>(std::move(openInvoiceScreen)), {}, {}} {}
};

struct TablesRoute : PageRoute {
    TablesRoute() : PageRoute{QStringLiteral("TablesRoute"), nullptr, {}, {}} {}
};

struct AdditionsRoute : PageRoute {
    AdditionsRoute() : PageRoute{QStringLiteral("AdditionsRoute"), nullptr, {}, {}} {}
};

// ---- Checkout and cashier invoices ----

struct CheckoutRouteArgs : ArgsRecord<CheckoutRouteArgs> {
    static constexpr const char* kName = "CheckoutRouteArgs";
    CheckoutRouteArgs(std::shared_ptr<const CashierCartModel> cart = {}, RouteCallback onCreate = {})
        : initCart(std::move(cart)), onCreateOrder(std::move(onCreate)) {}
    // The cart cannot be changed through this pointer, but its contents can still change when the
    // route was built from the cashier's shared cart.
    std::shared_ptr<const CashierCartModel> initCart;
    RouteCallback onCreateOrder;

    auto fields() const {
        return std::tuple{ArgField<std::shared_ptr<const CashierCartModel>>{"initCart", initCart},
                          ArgField<RouteCallback>{"onCreateOrder", onCreateOrder}};
    }
};

struct CheckoutRoute : PageRoute {
    // This form gives the checkout a cart object of its own, so two routes made from one cart have
    // unequal records. Passing a shared_ptr picks the other constructor, where the same cart and
    // the same callback give equal records.
    CheckoutRoute(CashierCartModel initCart, RouteCallback onCreateOrder)
        : PageRoute{QStringLiteral("CheckoutRoute"),
                    std::make_shared<CheckoutRouteArgs>(
                        std::make_shared<const CashierCartModel>(std::move(initCart)),
                        std::move(onCreateOrder)),
                    {}, {}} {}
    // The cashier's own open cart: the customer, employee, order type and
    // discount chosen at checkout stay on it when the checkout is left.
    CheckoutRoute(std::shared_ptr<CashierCartModel> initCart, RouteCallback onCreateOrder)
        : PageRoute{QStringLiteral("CheckoutRoute"),
                    std::make_shared<CheckoutRouteArgs>(std::move(initCart),
                                                        std::move(onCreateOrder)),
                    {}, {}} {}
};

struct DisplayCashierInvoiceRouteArgs : ArgsRecord<DisplayCashierInvoiceRouteArgs> {
    static constexpr const char* kName = "DisplayCashierInvoiceRouteArgs";
    explicit DisplayCashierInvoiceRouteArgs(std::shared_ptr<const CashierInvoiceModel> m = {})
        : model(std::move(m)) {}
    std::shared_ptr<const CashierInvoiceModel> model;

    auto fields() const {
        return std::tuple{ArgField<std::shared_ptr<const CashierInvoiceModel>>{"model", model}};
    }
};

struct DisplayCashierInvoiceRoute : PageRoute {
    explicit DisplayCashierInvoiceRoute(CashierInvoiceModel model)
        : PageRoute{QStringLiteral("DisplayCashierInvoiceRoute"),
                    std::make_shared<DisplayCashierInvoiceRouteArgs>(
                        std::make_shared<const CashierInvoiceModel>(std::move(model))),
                    {}, {}} {}
};

// ---- Cashier returns ----

struct CashierReturnProcessingRouteArgs : ArgsRecord<CashierReturnProcessingRouteArgs> {
    static constexpr const char* kName = "CashierReturnProcessingRouteArgs";
    CashierReturnProcessingRouteArgs(std::shared_ptr<const CashierInvoiceModel> o = {},
                                     bool full = false)
        : order(std::move(o)), isFullyReturn(full) {}
    std::shared_ptr<const CashierInvoiceModel> order;
    // Compared by value while order is compared by pointer, so a full and a partial return of one
    // invoice object are different records.
    bool isFullyReturn = false;

    auto fields() const {
        return std::tuple{ArgField<std::shared_ptr<const CashierInvoiceModel>>{"order", order},
                          ArgField<bool>{"isFullyReturn", isFullyReturn}};
    }
};

struct CashierReturnProcessingRoute : PageRoute {
    // Unlike the record, the route has no default for isFullyReturn, so each caller has to state
    // which kind of return it opens.
    CashierReturnProcessingRoute(CashierInvoiceModel order, bool isFullyReturn)
        : PageRoute{QStringLiteral("CashierReturnProcessingRoute"),
                    std::make_shared<CashierReturnProcessingRouteArgs>(
                        std::make_shared<const CashierInvoiceModel>(std::move(order)),
                        isFullyReturn),
                    {}, {}} {}
};

// The order's earlier returns, found by the order's return key.
struct CashierPreviousReturnsRouteArgs : ArgsRecord<CashierPreviousReturnsRouteArgs> {
    static constexpr const char* kName = "CashierPreviousReturnsRouteArgs";
    explicit CashierPreviousReturnsRouteArgs(QString number = {})
        : invoiceNumber(std::move(number)) {}
    // Compared by text, so two records for the same number are equal, unlike records that hold an
    // invoice by pointer.
    QString invoiceNumber;

    auto fields() const { return std::tuple{ArgField<QString>{"invoiceNumber", invoiceNumber}}; }
};

struct CashierPreviousReturnsRoute : PageRoute {
    explicit CashierPreviousReturnsRoute(QString invoiceNumber)
        : PageRoute{QStringLiteral("CashierPreviousReturnsRoute"),
                    std::make_shared<CashierPreviousReturnsRouteArgs>(std::move(invoiceNumber)),
                    {}, {}} {}
};

struct CashierReturnInvoiceRouteArgs : ArgsRecord<CashierReturnInvoiceRouteArgs> {
    static constexpr const char* kName = "CashierReturnInvoiceRouteArgs";
    explicit CashierReturnInvoiceRouteArgs(std::shared_ptr<const CashierInvoiceModel> o = {})
        : order(std::move(o)) {}
    std::shared_ptr<const CashierInvoiceModel> order;

    auto fields() const {
        return std::tuple{ArgField<std::shared_ptr<const CashierInvoiceModel>>{"order", order}};
    }
};

struct CashierReturnInvoiceRoute : PageRoute {
    // Wraps the invoice in a new object on each call, so building the route twice from one invoice
    // gives unequal records.
    explicit CashierReturnInvoiceRoute(CashierInvoiceModel order)
        : PageRoute{QStringLiteral("CashierReturnInvoiceRoute"),
                    std::make_shared<CashierReturnInvoiceRouteArgs>(
                        std::make_shared<const CashierInvoiceModel>(std::move(order))),
                    {}, {}} {}
};

// ---- Notifications ----

// Registered with its number although no screen is attached and nothing opens
// it; its record exists so that the route keeps the shape of the others.
struct NotificationsRouteArgs : ArgsRecord<NotificationsRouteArgs> {
    static constexpr const char* kName = "NotificationsRouteArgs";
    std::optional<QString> key;

    auto fields() const { return std::tuple{ArgField<std::optional<QString>>{"key", key}}; }
};

struct NotificationsRoute : PageRoute {
    // Leaves the record null, unlike SignInRoute(), so argsAs<NotificationsRouteArgs>() returns
    // nullptr here.
    NotificationsRoute() : PageRoute{QStringLiteral("NotificationsRoute"), nullptr, {}, {}} {}
    explicit NotificationsRoute(NotificationsRouteArgs a)
        : PageRoute{QStringLiteral("NotificationsRoute"),
                    std::make_shared<NotificationsRouteArgs>(std::move(a)), {}, {}} {}
};

// ---- Customers ----

struct CustomersRoute : PageRoute {
    CustomersRoute() : PageRoute{QStringLiteral("CustomersRoute"), nullptr, {}, {}} {}
};
