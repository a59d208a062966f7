/*
 * Reads a quotation from its stored JSON row, writes it back, and builds the separate body used
 * for upload. In the row, the branch, customer, delegate, payment method and items are held as
 * JSON text, while the upload body carries plain ids and real nested lines. The stored totals are
 * separate from the items: figuresAgree() compares them with the sums from lineFigures(), so a
 * change to the items must come with new totals. The upload takes its code from quotationCode(),
 * which falls back when the row has no code.
 */
#include "app/models/offers_invoice_model.h"

#include "app/models/document_fields.h"
#include "app/models/figure_rules.h"
#include "app/models/json_fields.h"
#include "helper/clock.h"
#include "helper/dates.h"
#include "helper/text_forms.h"

namespace {

// The quotation's own date form: a space between date and time.
QString spacedDateTime(const QDateTime& dateTime) {
    // The text is local time without a zone offset, so it names an instant only together with the
    // time zone of the machine that wrote it.
    return dateTime.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

// Each call asks the clock itself, so a row lacking both dates can get two slightly different
// instants.
QDateTime validityDate(const Json& row, const char* key) {
    return DocField::optDateTime(row, key).value_or(Clock::now());
}

template <typename T>
std::optional<T> optRecord(const Json& row, const char* key) {
    // T::fromJson runs only when a map was found, so a row without a delegate reads as no delegate
    // and not as a blank one.
    auto map = DocField::optObjectText(row, key);
    return map ? std::optional<T>(T::fromJson(*map)) : std::nullopt;
}

}  // namespace

OffersInvoiceModel OffersInvoiceModel::fromJson(const Json& row) {
    OffersInvoiceModel q;
    q.id = Field::optInteger(row, "id");
    q.invoiceNumber = Field::textOr(row, "invoiceNumber", {});
    q.code = Field::textOr(row, "code", {});
    q.invoiceNotes = Field::textOr(row, "invoiceNotes", {});
    q.branch = BranchModel::fromJson(DocField::objectText(row, "branch"));
    q.customer = optRecord<ClientModel>(row, "customer");
    q.delegate = optRecord<DelegateModel>(row, "delegate");
    q.paymentMethod = optRecord<PaymentMethodModel>(row, "paymentMethod");
    q.releaseDate = validityDate(row, "releaseDate");
    q.expiryDate = validityDate(row, "expiryDate");
    q.totalAmount = Field::numberOr(row, "totalAmount", Num(0));
    q.totalDiscount = Field::numberOr(row, "totalDiscount", Num(0));
    q.finalAmount = Field::numberOr(row, "finalAmount", Num(0));
    q.totalTaxAmount = Field::numberOr(row, "totalTaxAmount", Num(0));
    q.remoteId = Field::optInteger(row, "remote_id");
    q.createdAt = DocField::optDateTime(row, "createdAt");
    q.items = readList<OffersItemDto>(DocField::optObjectListText(row, "items"),
                                      [](const Json& m) { return OffersItemDto::fromJson(m); });
    return q;
}

Json OffersInvoiceModel::toJson() const {
    // Nested records go in as text because fromJson() reads them as text. An empty item list is
    // written as null, not as the text of an empty array.
    return Json{{"invoiceNumber", invoiceNumber},
                {"code", code},
                {"branch", branch.toJsonString()},
                {"customer", jsonTextOrNull(customer)},
                {"releaseDate", spacedDateTime(releaseDate)},
                {"expiryDate", spacedDateTime(expiryDate)},
                {"invoiceNotes", invoiceNotes},
                {"totalAmount", totalAmount},
                {"totalDiscount", totalDiscount},
                {"finalAmount", finalAmount},
                {"totalTaxAmount", totalTaxAmount},
                {"delegate", jsonTextOrNull(delegate)},
                {"remote_id", optionalJson(remoteId)},
                {"createdAt", toIsoString(Clock::now())},
                {"paymentMethod", jsonTextOrNull(paymentMethod)},
                {"items", items.isEmpty() ? Json() : Json(dumpJsonText(writeList(items)))}};
}

QString OffersInvoiceModel::quotationCode() const {
    if (!code.isEmpty()) return code;
    if (!invoiceNumber.isEmpty()) return invoiceNumber;
    // With both texts empty, id 7 and a release date in 2024 give QUO-2024-007. A quotation not
    // yet stored counts as id 0.
    return fallbackDocumentCode(QStringLiteral("QUO-"), releaseDate, id.value_or(0));
}

LineCents OffersInvoiceModel::lineFigures() const {
    return LineCents::sum(items, [](const OffersItemDto& line) { return line.cents(); });
}

bool OffersInvoiceModel::figuresAgree() const {
    // The lines are checked before they are summed, so the comparison below works only on lines
    // within the figure rule.
    if (!figure_rules::linesFit(items, [](const OffersItemDto& line) { return line.cents(); }))
        return false;
    const LineCents sums = lineFigures();
    const auto same = [](const Num& stored, double sum) {
        // The range check comes first, so toCents() sees only figures that fit. The match is exact
        // in cents: a stored 12.50 needs a sum of 1250.
        return figure_rules::fits(stored.toDouble()) && toCents(stored.toDouble()) == sum;
    };
    // totalAmount and finalAmount are both held to the same sum. With sums of 9000 for the total
    // and 1000 for the discount, totalAmount must be 90, not 100.
    return sums.total >= 0 && same(totalAmount, sums.total) && same(finalAmount, sums.total) &&
           same(totalDiscount, sums.discount) && same(totalTaxAmount, sums.tax);
}

// The delegate, the payment method and the discount and tax totals are not part of this body;
// total_price is the final amount.
Json OffersInvoiceModel::toUploadJson() const {
    const auto uploadLine = [](const OffersItemDto& line) {
        const PriceDetailsModel unit = line.price();
        return Json{{"product_variable_id", line.variable.id},
                    {"quantity", line.quantity},
                    {"price_with_out_tax", unit.priceWithOutTax},
                    {"price_tax", unit.priceTax},
                    {"price_tobacco_tax", unit.priceTobaccoTax},
                    {"total_price", unit.totalPrice}};
    };
    Json body{{"local_id", optionalJson(id)}, {"code", quotationCode()}};
    // Without a customer the key is left out altogether, whereas local_id is sent as null when the
    // quotation has no id.
    if (customer) body["client_id"] = customer->id;
    body["branch_id"] = branch.id;
    body["offer_invoice_date"] = toUploadDate(releaseDate);
    body["valid_until"] = toUploadDate(expiryDate);
    body["total_price"] = finalAmount;
    body["notes"] = invoiceNotes;
    body["items"] = writeList(items, uploadLine);
    return body;
}
