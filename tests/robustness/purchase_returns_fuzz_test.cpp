/*
 * Damages a stored purchase invoice and a list of returned lines at random, then feeds whatever
 * still reads into the return-key and label-count models. Input rejected with ModelTypeError ends
 * that iteration early. For the rest, the checks cover bought quantities, line keys, label counts
 * and the job name.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "app/models/local_setting_model.h"
#include "app/models/purchase_invoice_model.h"
#include "app/models/purchase_return_line_keys.h"
#include "app/presentation/purchase_invoices/dialogs/purchase_barcode_print_model.h"
#include "fuzz.h"
#include "helper/model_error.h"

// Stored purchase invoices and returns changed at random: the return keys and
// the label counts built from whatever reads back stay defined (finite,
// within their bounds) and never throw.

namespace {

Json purchaseReturnLine(qint64 product, qint64 variable, qint64 localId, double quantity) {
    return Json{{"product", {{"id", product}, {"name_en", "Tea"}, {"barcode", "628100"}}},
                {"variable", {{"id", variable}, {"name_en", "Box"}}},
                {"local_id", localId},
                {"quantity", quantity},
                {"purchasePrice", 4.5},
                {"minSalePrice", 5}};
}

// The first two lines share product 1 and variable 11 but differ in local id and quantity (5 and
// 2.5), so the keys meet a repeated product. The items are held as JSON text, not as a nested
// array.
Json invoiceRow() {
    Json items = Json::array({purchaseReturnLine(1, 11, 1, 5), purchaseReturnLine(1, 11, 2, 2.5), purchaseReturnLine(2, 21, 3, 1)});
    return Json{{"id", 1},
                {"supplierInvoiceNumber", "INV-7"},
                {"code", "PI-7-1"},
                {"items", dumpJson(items)},
                {"creationDate", "2025-03-05T09:00:00.000"}};
}

TEST(PurchaseReturnsFuzz, KeysAndLabelCountsOfAnyStoredInvoiceStayDefined) {
    fuzz::run("purchase returns", 1, 400, [](fuzz::Gen& g, int) {
        PurchaseInvoiceModel invoice;
        QList<PurchaseItemDto> returned;
        try {
            invoice = PurchaseInvoiceModel::fromJson(fuzz::mutateDeep(g, invoiceRow()));
            // The drawn local id may match an invoice line or, like -2, none of them; product 9 is
            // not on the unchanged invoice.
            const Json back = fuzz::mutateDeep(
                g, Json::array({purchaseReturnLine(1, 11, g.range(-2, 4), 1), purchaseReturnLine(9, 99, 0, 2)}));
            // Mutation can turn the array or its elements into other types, so both are tested
            // before reading.
            if (back.is_array())
                for (const Json& l : back)
                    if (l.is_object()) returned.append(PurchaseItemDto::fromJson(l));
        } catch (const ModelTypeError&) {
            return;
        }
        // Nothing is caught from here on: once both inputs have read, even a ModelTypeError
        // escapes.
        const PurchaseReturnLineKeys keys(invoice.items);
        for (auto it = keys.bought().cbegin(); it != keys.bought().cend(); ++it) {
            EXPECT_TRUE(std::isfinite(it.value()));
            EXPECT_GE(it.value(), 0);
        }
        for (const PurchaseItemDto& l : invoice.items)
            EXPECT_TRUE(keys.bought().contains(keys.keyOfLine(l)));
        for (const PurchaseItemDto& l : returned) EXPECT_FALSE(keys.keyOfReturned(l).isEmpty());

        PurchaseBarcodePrintModel labels(invoice);
        for (auto it = labels.quantities().cbegin(); it != labels.quantities().cend(); ++it) {
            EXPECT_GE(it.value(), 0);
            EXPECT_LE(it.value(), PurchaseBarcodePrintModel::kMaxCount);
        }
        const auto verdict = labels.check();
        EXPECT_LE(verdict.skipped, invoice.items.size());
        EXPECT_FALSE(labels.jobName().contains(QLatin1Char('/')));
    });
}

}  // namespace
