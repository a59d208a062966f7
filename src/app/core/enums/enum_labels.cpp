// The translated labels of the shared enums. They read the current string
// table on every call, so a label follows a language switch.
#include "app/core/enums/enums.h"
#include "app/core/i18n/locale_settings.h"

// The switch has no default, so a compiler that warns about unhandled enumerators can point out a
// new action without a label; at run time it would get the empty string below.
QString ActionTable::label() const {
    switch (v_) {
    case show: return t.main.view;
    case print: return t.print;
    case printBarcodeLabels: return t.printPurchaseBarcodeLabels;
    case returns: return t.kReturn;
    case share: return t.share;
    case save: return t.main.save;
    case add: return t.main.add;
    case delete_: return t.main.delete_;
    case edit: return t.main.edit;
    }
    return {};
}

QString CounterNumberType::toString() const {
    switch (v_) {
    case odd: return t.odd;
    case even: return t.even;
    case both: return t.both;
    }
    return {};
}

// Only company is tested, so a further invoice type would get the simplified title too.
QString InvoiceType::title() const {
    return v_ == company ? t.companyTaxInvoice : t.simplifiedTaxInvoiceForIndividuals;
}

QString OrderStatusEnum::label() const {
    switch (v_) {
    case inPreparation: return t.inPreparation;
    case ended: return t.ended;
    case changed: return t.changes;
    case newOrder: return t.neww;
    case ready: return t.readyForReceive;
    }
    return {};
}

QString PriceMode::toString() const { return v_ == variable ? t.variablePrice : t.fixedPrice; }

QString SellingMethod::toString() const { return v_ == wholesale ? t.wholesalePrice : t.retailPrice; }

// These texts change with the language and cannot be turned back into a status; fromValue expects
// the fixed texts of value(). An open table, for one, is labelled with the occupied text here but
// is "open" there.
QString TableOrderStatus::label() const {
    switch (v_) {
    case empty: return t.tableStatusEmpty;
    case open: return t.tableStatusOccupied;
    case sentToKitchen: return t.tableStatusSentToKitchen;
    case preparing: return t.tableStatusPreparing;
    case ready: return t.tableStatusReady;
    case paid: return t.tableStatusPaid;
    }
    return {};
}
