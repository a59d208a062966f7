/*
 * Gives the quotation tests a common ground: sample products, a seeded database, ready-made drafts
 * and a record of the toasts shown. Each test starts on the database that the base fixture
 * prepares, to which SetUp adds customers and delegates; products and earlier quotations are
 * stored only when a test asks for them. Drafts come in three stages: untouched, initialized, and
 * complete enough to pass validation. Toasts from the code under test land in one list, which
 * tests empty before the step they want to observe.
 */
#pragma once

#include <gtest/gtest.h>

#include <QStringList>
#include <memory>

#include "app/core/i18n/locale_settings.h"
#include "app/core/utils/toasts.h"
#include "app/models/local_setting_model.h"
#include "app/presentation/offers_invoices/controller/create_offers_invoice_cubit.h"
#include "app/presentation/offers_invoices/controller/offers_invoices_cubit.h"
#include "app/repository/offers_invoice_repository.h"
#include "repositories/repo_fixture.h"

namespace offerstest {

// Waits until the locale change is done, so texts read after this call are in the new language.
inline void useLocale(AppLocale locale) {
    test::await(LocaleSettings::setLocale(locale));
}

// A variable priced 100 before a 15 % tax under the default price type
// ("retail") and 80 under "vip".
inline ProductVariableModel pricedVariable(qint64 id, qint64 productId, const QString& name,
                                           double retail = 100, double vip = 80) {
    ProductVariableModel v;
    v.id = id;
    v.productId = productId;
    v.branchId = 1;
    // Both languages get the same name, so names compare equal under either locale.
    v.nameEn = v.nameAr = name;
    v.isTaxable = true;
    v.tax = Num(15);
    VariablePriceDetail r;
    r.key = QStringLiteral("retail");
    // Only "retail" is marked as the default; "vip" applies when a price type key asks for it.
    // With the default arguments a line costs 100 + 15 = 115, or 80 + 12 = 92 under "vip".
    r.isDefault = true;
    r.priceWithOutAnyTax = Num(retail);
    VariablePriceDetail p;
    p.key = QStringLiteral("vip");
    p.priceWithOutAnyTax = Num(vip);
    v.priceDetails = {r, p};
    return v;
}

// The SKU is built from the id, so product 1 has "SKU-1"; the line names in the tests rely on that
// form.
inline ProductModel product(qint64 id, const QString& name, QList<ProductVariableModel> vars,
                            bool multivariate = false) {
    ProductModel p;
    p.id = id;
    p.nameEn = p.nameAr = name;
    p.sku = QStringLiteral("SKU-%1").arg(id);
    p.isMultivariate = multivariate;
    p.isAvailableForPurchase = true;
    p.isTaxable = true;
    p.tax = Num(15);
    p.vars = std::move(vars);
    return p;
}

inline ProductModel tea() {
    return offerstest::product(1, QStringLiteral("Tea"), {pricedVariable(1001, 1, "Tea")});
}
// Two variables and the multivariate flag, for tests that must choose one. Small keeps the prices
// 100 and 80, Large has 150 and 120.
inline ProductModel coffee() {
    return offerstest::product(
        2, QStringLiteral("Coffee"),
        {pricedVariable(2001, 2, "Small"), pricedVariable(2002, 2, "Large", 150, 120)}, true);
}

// The real services on a fresh database (device "7", employee 1 in branches
// Main and North, three payment methods), two customers, two delegates and
// every toast recorded as "warning: text".
class OffersTest : public repotest::RepoTest {
protected:
    // The base class must run first, since the inserts below need its open database. English is
    // set before a test reads any text.
    void SetUp() override {
        RepoTest::SetUp();
        useLocale(AppLocale::en);
        setToastSink([this](ToastKind kind, const QString& text) {
            // Indexed by the numeric value of ToastKind, so the names must stay in the order of
            // that enum.
            static const char* names[] = {"success", "warning", "error"};
            toasts << QString::fromLatin1(names[int(kind)]) + QStringLiteral(": ") + text;
        });
        // Mona has no phone number, so a search by phone digits can find only Ali Hassan.
        sql("INSERT INTO clients (id, name, phone, active, type) VALUES "
            "(1, 'Ali Hassan', '0500000001', 1, 'individual'), (2, 'Mona', NULL, 1, 'individual')");
        sql("INSERT INTO delegates (id, name, phone) VALUES (1, 'Khaled', '0550000001'), "
            "(2, 'Huda', '0550000002')");
    }
    void TearDown() override {
        // The sink holds a pointer to this fixture, so it is taken away before the fixture goes; a
        // later toast would otherwise write into a destroyed list.
        setToastSink({});
        RepoTest::TearDown();
    }

    // The draft before initialize: no branch, no payment method and no number yet.
    std::shared_ptr<CreateOffersInvoiceCubit> newCubit() {
        return std::make_shared<CreateOffersInvoiceCubit>(get<OffersInvoiceRepository>());
    }
    std::shared_ptr<CreateOffersInvoiceCubit> initialized() {
        auto cubit = newCubit();
        test::await(cubit->initialize());
        return cubit;
    }
    // A draft that passes every check: one Tea line, customer and delegate.
    std::shared_ptr<CreateOffersInvoiceCubit> validDraft() {
        auto cubit = initialized();
        // Branch, number and payment method already come from initialize; only the line, the
        // customer and the delegate must be added here.
        cubit->addProduct(tea());
        cubit->selectedCustomer = customer(1);
        cubit->updateSelectedDelegate(delegate(1));
        return cubit;
    }
    // Builds the model in memory to match the rows inserted in SetUp. Any id other than 1 gets
    // Mona's name, so only 1 and 2 make sense here.
    ClientModel customer(qint64 id) {
        ClientModel c;
        c.id = id;
        c.name = id == 1 ? QStringLiteral("Ali Hassan") : QStringLiteral("Mona");
        if (id == 1) c.phone = QStringLiteral("0500000001");
        return c;
    }
    // Follows the same rule as customer: 1 is Khaled and any other id gives Huda's name, without
    // reading the database.
    DelegateModel delegate(qint64 id) {
        DelegateModel d;
        d.id = id;
        d.name = id == 1 ? QStringLiteral("Khaled") : QStringLiteral("Huda");
        return d;
    }
    // Stores an earlier quotation for the tests of the serial. Only the number, and the notes if
    // wanted, vary; dates, branch and total are fixed.
    void storeNumber(const QString& number, const QString& notes = {}) {
        sql("INSERT INTO offers_invoices (invoiceNumber, branch, releaseDate, expiryDate, "
            "invoiceNotes, totalAmount) VALUES (?, '{\"id\":1,\"name\":\"Main\"}', "
            "'2025-03-01T10:00:00.000', '2025-03-20T10:00:00.000', ?, 115)",
            {number, notes});
    }
    // The products the search of the form finds: Tea with one variable and
    // Coffee with two, all in branch 1.
    void storeProducts() {
        // Reuses the in-memory samples, so the stored rows have the same ids, names and prices as
        // the lines tests add by hand.
        for (const ProductModel& p : {tea(), coffee()}) {
            sql("INSERT INTO products (id, name_ar, name_en, sku, barcode, is_multivariate, "
                "category_id, unit_measure_id, is_available_for_purchase, is_taxable, tax) "
                "VALUES (?, ?, ?, ?, ?, ?, 1, 1, 1, 1, 15)",
                {p.id, p.nameAr, p.nameEn, p.sku, QStringLiteral("B%1").arg(p.id),
                 p.isMultivariate ? 1 : 0});
            for (const ProductVariableModel& v : p.vars) {
                // The price list of a variable is stored as one JSON array in a text column, with
                // one object for each price type.
                Json details = Json::array();
                for (const VariablePriceDetail& d : v.priceDetails) details.push_back(d.toJson());
                sql("INSERT INTO product_variables (id, product_id, branch_id, name_ar, name_en, "
                    "stock_quantity, is_taxable, tax, price_details) VALUES (?, ?, 1, ?, ?, 5, 1, "
                    "15, ?)",
                    {v.id, p.id, v.nameAr, v.nameEn, QString::fromStdString(details.dump())});
            }
        }
    }
    // Returns the toasts so far and empties the list, so the next call sees only what came after.
    // Tests also call it just to drop earlier toasts.
    QStringList takeToasts() {
        QStringList out = toasts;
        toasts.clear();
        return out;
    }

    QStringList toasts;
};

}  // namespace offerstest
