// The version steps' fill of the orders' dashboard figures and line tallies
// reads every stored order's lines, discount and payments: any bytes a
// database file may hold. It never fails on them; each order keeps either no
// figures (no tallies) or those its own reading gives; and the dashboard gives
// from what was stored what it gives from the lines, or fails alike.
#include <gtest/gtest.h>

#include <QDateTime>
#include <exception>
#include <typeinfo>

#include "app/data/database/app_database.h"
#include "app/models/cashier_invoice_model.h"
#include "app/services/local/home_statistics_local_service.h"
#include "fuzz.h"
#include "support/order_tallies.h"
#include "support/test_helpers.h"

namespace {

// Goes through CashierCartItem::toJson, so a sound line has the shape the model itself writes. Ids
// run from 1 to 5 only, which makes different orders share products, and quantities include zero
// and negatives.
Json figuresFuzzLine(fuzz::Gen& gen) {
    CashierCartItem line;
    line.productId = gen.range(1, 5);
    line.varId = line.productId;
    line.quantity = gen.range(-2, 6);
    line.product.id = line.productId;
    line.product.nameEn = QStringLiteral("P");
    line.variable.id = line.varId;
    line.variable.productId = line.productId;
    line.variable.isTaxable = gen.chance(50);
    line.variable.tax = Num(15);
    VariablePriceDetail retail;
    retail.key = QStringLiteral("retail");
    retail.isDefault = true;
    // Whole hundredths from 0 to 100: a draw of 1234 gives 12.34.
    retail.priceWithOutAnyTax = Num(static_cast<double>(gen.range(0, 10000)) / 100);
    line.variable.priceDetails = {retail};
    line.priceTypeKey = QStringLiteral("retail");
    return line.toJson();
}

Json figuresFuzzPayment(fuzz::Gen& gen) {
    // The keys go beyond the names of the applied_ columns checked below: "voucher", for one, has
    // no column of that name.
    static const std::vector<const char*> keys{"cash", "card", "credit_card", "bank_transfer",
                                               "digital_wallet", "e_wallet", "voucher"};
    const Json method{{"id", 1}, {"name_en", "m"}, {"key", gen.pick(keys)}, {"is_active", true}};
    // The method is JSON text inside the payment's JSON, so reading a payment takes a second
    // parse, which can fail by itself.
    return Json{{"model", method.dump()},
                {"amount", static_cast<double>(gen.range(0, 20000)) / 100}};
}

// A stored list: sound, changed at any depth, or any text.
Json figuresFuzzList(fuzz::Gen& gen, const Json& sound) {
    switch (gen.range(0, 4)) {
        case 0: return dumpJson(sound);
        case 1: return dumpJson(fuzz::mutateDeep(gen, sound));
        case 2: return gen.jsonishText(200);
        // Cut after at most 40 characters: longer lists end in the middle of a value, a short one
        // such as "[]" may survive whole, and a cut at 0 leaves empty text.
        case 3: return dumpJson(sound).substr(0, std::size_t(gen.range(0, 40)));
        default: return fuzz::hostile(gen);
    }
}

// A column value the engine can hold: a map or list is stored as its text.
Json figuresFuzzColumn(const Json& value) {
    return value.is_structured() ? Json(dumpJson(value)) : value;
}

// Turns a figure or its failure into text, so that two runs can be compared even when both throw.
// Only the exception's type is kept, so differing messages do not count as a difference. Each
// figure is wrapped separately, and one that fails does not hide the others.
QString figuresFuzzOutcome(const std::function<QString()>& figure) {
    try {
        return figure();
    } catch (const std::exception& e) {
        return QStringLiteral("failed: ") + QString::fromUtf8(typeid(e).name());
    }
}

QString figuresFuzzDashboard(HomeStatisticsLocalService& service) {
    // The same day as the created_at of the orders inserted in the test.
    const QDateTime day(QDate(2026, 5, 10), QTime(12, 0));
    // 17 significant digits tell any two doubles apart, so 0.30000000000000004 is not taken for
    // 0.3.
    const auto number = [](double value) { return QString::number(value, 'g', 17); };
    return figuresFuzzOutcome([&] {
               const PeriodMetrics m = test::await(service.getCashierMetrics(day, day));
               return QString::number(m.count) + u' ' + number(m.total.toDouble());
           }) +
           u'|' + figuresFuzzOutcome([&] {
               QString out;
               for (const PaymentMethodStat& s :
                    test::await(service.getPaymentMethodsBreakdown(day, day)))
                   out += number(s.amount) + u' ';
               return out;
           }) +
           u'|' + figuresFuzzOutcome([&] {
               QString out;
               // The products are joined in the order returned, so a different ranking shows up as
               // well as a different count.
               for (const TopSellingProduct& t :
                    test::await(service.getTopSellingProducts(day, day)))
                   out += t.name + u' ' + t.soldCount.toString() + u' ';
               return out;
           });
}

}  // namespace

TEST(OrderFiguresFill, DamagedOrdersKeepNoFiguresOrTheirOwn) {
    // Declared before the database and the service, so it is destroyed after them.
    test::TempDir dir;
    std::shared_ptr<Database> db =
        test::await(AppDatabase::openAt(dir.file(QStringLiteral("app_database.db"))));
    HomeStatisticsLocalService service(db);
    const std::uint64_t seed = 27;
    fuzz::run("order figures", seed, 60, [&](fuzz::Gen& gen, int i) {
        const std::string where = fuzz::where("order figures", seed, i);
        // The dashboard reads the whole day, so orders left from the previous round would mix into
        // this one's figures.
        test::await(db->execute(QStringLiteral("DELETE FROM cashier_invoices")));
        for (int k = 0; k < 4; ++k) {
            Json lines = Json::array();
            for (int n = gen.range(0, 3); n > 0; --n) lines.push_back(figuresFuzzLine(gen));
            Json payments = Json::array();
            for (int n = gen.range(0, 3); n > 0; --n) payments.push_back(figuresFuzzPayment(gen));
            // Only the lines, the payments and the discount vary. The other columns stay fixed so
            // that damage to them cannot be what keeps an order from being read.
            Json row{{"invoice_number", "1"},
                     {"created_at", "2026-05-10T10:00:00.000"},
                     {"creator_employee_id", 1},
                     {"branch_id", 1},
                     {"session_id", 1},
                     {"items", figuresFuzzColumn(figuresFuzzList(gen, lines))},
                     {"payment_methods", figuresFuzzColumn(figuresFuzzList(gen, payments))}};
            if (gen.chance(60)) {
                // Type and value are drawn separately, so odd pairs occur: a percentage above 100,
                // or a sound type with a damaged value.
                row["discount_type"] = gen.chance(80) ? Json(gen.chance(50) ? "percentage" : "amount")
                                                      : figuresFuzzColumn(gen.scalar());
                row["discount_value"] = gen.chance(70) ? Json(gen.range(0, 120))
                                                       : figuresFuzzColumn(gen.scalar());
            }
            test::await(db->insert(QStringLiteral("cashier_invoices"), row));
        }
        // Has to run after the inserts: it fills orders that are already stored, all in one call.
        test::await(db->run([](Tx& tx) { HomeStatisticsLocalService::fillOrderData(tx); }));

        for (const Json& row :
             test::await(db->query(QStringLiteral("SELECT * FROM cashier_invoices")))) {
            const QList<CashierOrderTally> tallies =
                test::storedOrderTallies(*db, row["id"].get<qint64>());
            // A null mark means the lines were not tallied, so no tally may be left behind. The
            // reverse is not required: an order marked as tallied may have none.
            if (row["lines_tallied"].is_null()) EXPECT_TRUE(tallies.isEmpty()) << where;
            std::optional<CashierInvoiceModel> order;
            try {
                // When the model cannot read the row, order stays empty. The checks against its
                // own reading are then skipped, while those on null columns still apply.
                order = CashierInvoiceModel::fromJson(row);
            } catch (const std::exception&) {
            }
            if (order && !row["lines_tallied"].is_null())
                EXPECT_EQ(tallies, CashierOrderTally::of(*order)) << where;
            // charged_amount speaks for the whole set: if it is null the other figure columns must
            // be null too, so an order is never partly filled.
            if (row["charged_amount"].is_null()) {
                for (const char* column : CashierOrderFigures::columns())
                    EXPECT_TRUE(row[column].is_null()) << where << " " << column;
                continue;
            }
            if (!order) continue;
            const auto own = CashierOrderFigures::of(*order);
            // Stored figures must have a source: if the order's own reading gives none, the fill
            // should have left the columns null.
            ASSERT_TRUE(own.has_value()) << where;
            // Both sides pass through toRow, so they are compared in the same stored form. The
            // columns are handed over by position, which makes their order here matter.
            EXPECT_EQ(CashierOrderFigures::toRow(own).dump(),
                      CashierOrderFigures::toRow(CashierOrderFigures::fromColumns(
                                                     {row["charged_amount"], row["applied_cash"],
                                                      row["applied_card"],
                                                      row["applied_bank_transfer"],
                                                      row["applied_e_wallet"]}))
                          .dump())
                << where;
        }

        // Has to be taken before the update below clears the stored figures.
        const QString fromStored = figuresFuzzDashboard(service);
        // With the figures and the tally marks set to null, the second reading has to work from
        // the orders' own lines and payments.
        test::await(db->execute(QStringLiteral(
            "UPDATE cashier_invoices SET charged_amount = NULL, applied_cash = NULL, "
            "applied_card = NULL, applied_bank_transfer = NULL, applied_e_wallet = NULL, "
            "lines_tallied = NULL")));
        // Failures are part of the compared text, so a figure that throws from stored data must
        // throw the same type when read from the lines.
        EXPECT_EQ(fromStored.toStdString(), figuresFuzzDashboard(service).toStdString()) << where;
    });
}
