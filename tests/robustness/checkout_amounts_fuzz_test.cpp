/*
 * Gives checkoutPaymentList random methods and amount texts, then checks the list's length and
 * each amount after a trip through JSON text.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "app/models/cashier_invoice_model.h"
#include "app/repository/checkout_repository.h"
#include "fuzz.h"

// The amount texts typed at checkout: whatever they hold, every selected
// method gets one finite amount that reads back as a stored payment.

namespace {

TEST(CheckoutAmountsFuzz, EveryEntryGivesOneFiniteStoredAmount) {
    for (std::uint64_t seed : {1u, 2u, 3u}) {
        // One generator serves all 500 iterations of a seed, so repeating a traced iteration means
        // running those before it too.
        fuzz::Gen gen(seed);
        for (int i = 0; i < 500; ++i) {
            SCOPED_TRACE(testing::Message() << "seed " << seed << " iteration " << i);
            QList<PaymentMethodModel> methods;
            QHash<qint64, QString> amounts;
            const int n = int(gen.range(0, 3));
            for (int m = 0; m < n; ++m) {
                PaymentMethodModel method;
                // Ids are distinct within a round, so no text overwrites another's in the hash,
                // even when random keys coincide.
                method.id = m + 1;
                method.key = QString::fromStdString(gen.nastyString());
                methods << method;
                // Some methods get no text at all, yet the size check below still counts them:
                // three methods with two texts need three entries.
                if (gen.chance(80))
                    amounts.insert(method.id, gen.chance(50)
                                                  ? QString::fromStdString(gen.nastyString())
                                                  : QString::fromUtf8(gen.bytes(40)));
            }
            const Json list = checkoutPaymentList(methods, amounts);
            ASSERT_EQ(list.size(), std::size_t(n));
            const Json back = Json::parse(dumpJsonText(list).toStdString());
            for (const Json& entry : back) {
                const SelectedPaymentMethod payment = SelectedPaymentMethod::fromJson(entry);
                EXPECT_TRUE(std::isfinite(payment.amount.toDouble()));
            }
        }
    }
}

}  // namespace
