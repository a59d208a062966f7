#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

#include "app/core/enums/enums.h"
#include "app/models/client_model.h"
#include "app/models/employee_model.h"
#include "app/models/line_cents.h"
#include "app/models/order_type_model.h"
#include "app/models/price_details_model.h"
#include "app/models/product_model.h"
#include "app/models/product_variable_model.h"
#include "helper/app_locale.h"
#include "helper/clock.h"
#include "helper/json.h"
#include "helper/num.h"

class LocalSettingModel;

// What an order's charged amount holds, in printed cents. The lines' prices
// include their taxes, so a discount on the order lowers the tax it holds in
// the same proportion: each part is the lines' own part scaled by the amount
// charged over the lines' total. The VAT and the tobacco tax are each rounded
// to the nearest cent; the without-tax amount takes what is left of the total,
// so the three add up to the total as printed, never below 0.
struct ChargedTaxSplit {
    double withoutTax = 0;
    double tobaccoTax = 0;
    double tax = 0;
    // The amount charged, in cents: the total after the discount.
    double total = 0;

    // linesTotal, linesTax and linesTobaccoTax are the sums over the lines;
    // charged is what remains to pay after the discount.
    static ChargedTaxSplit of(double linesTotal, double linesTax, double linesTobaccoTax,
                              double charged);
    bool operator==(const ChargedTaxSplit&) const = default;
};

// One line of an open cart. It keeps its own copies of the product and the
// variable, so later catalogue changes do not reprice an open cart.
class CashierCartItem {
public:
    // The line's number within its order; 0 until the checkout numbers it.
    qint64 localId = 0;
    qint64 productId = 0;
    qint64 varId = 0;
    qint64 quantity = 0;
    ProductModel product{};
    ProductVariableModel variable{};
    // Every price getter needs it; lines made by the point of sale and lines
    // read back through a cart have one.
    std::optional<QString> priceTypeKey{};

    // Strict.
    static CashierCartItem fromJson(const Json& map);
    Json toJson() const;
    CashierCartItem copyWith(qint64 newQuantity) const;

    // Throws std::logic_error when the line has no price-type key.
    PriceDetailsModel price() const;
    double total() const;
    double tax() const;
    double tobaccoTax() const;
    double totalWithoutTax() const;
    // The figures above in cents, as the figure rule judges them.
    LineCents cents() const;

    // "Product - Variable" for a multivariate product, else the product name.
    QString name(AppLocale locale) const;
    QString name() const;

    bool operator==(const CashierCartItem&) const = default;
};

// An open cart of the point of sale, changed in place while the cashier works.
// Its opening time identifies it among the open carts.
class CashierCartModel {
public:
    QDateTime openAt = Clock::now();
    // Set by the checkout when the order is saved.
    std::optional<QDateTime> createdAt{};
    QList<CashierCartItem> items{};
    std::optional<ClientModel> client{};
    std::optional<EmployeeModel> employee{};
    std::optional<OrderTypeModel> orderType{};
    DiscountType discountType = DiscountType::amount;
    // A percent for percentage, money for amount.
    Num discountValue{};
    // The cart's own price type, used in variable price mode.
    std::optional<QString> selectedPriceTypeKey{};
    std::optional<qint64> tableId{};

    // Strict; "created_at" is not read. The settings align the lines' keys.
    static CashierCartModel fromJson(const Json& map, const LocalSettingModel& settings);
    // The element of the open-carts file and the start of the order row;
    // lines and nested records are JSON texts.
    Json toJson() const;

    double getTotal() const;
    double getTax() const;
    double getTobaccoTax() const;
    double getTotalWithoutTax() const;
    qint64 totalItemsCount() const;

    // In cents: a percent of the lines' total as printed, or an amount, held
    // between 0 and that total; none for a value of 0.
    double discountAmount() const;
    // The discount of a cart whose lines come to `total`, as above.
    static double discountOn(double total, DiscountType type, double value);
    // The one amount charged for lines that come to `total`: the lines' total
    // as printed (to the cent) less the discount; every figure a shop counts
    // (checkout, receipt, drawer, dashboard, reports) takes this one.
    static double chargedOn(double total, DiscountType type, double value);
    double totalAfterDiscount() const;
    // The figures a receipt shows beside the discount; getTax and the other
    // sums stay those of the undiscounted lines (stored and uploaded forms).
    ChargedTaxSplit chargedTaxSplit() const;
    bool canMakeDiscount(const Num& value) const;

    // The key a new line of this cart is priced under.
    QString effectivePriceTypeKey(const LocalSettingModel& settings) const;
    void assignItemLocalIds();
    // A cart key overrides every line's key; otherwise lines without a key
    // get the effective key.
    void _syncItemsPriceTypeKeys(const LocalSettingModel& settings);
};
