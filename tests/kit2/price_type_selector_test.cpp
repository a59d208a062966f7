/*
 * Tests the selector that maps an invoice's price type key to a choice in a drop list. The fixture
 * hands it two fakes, one for the stored types and one for the price mode, and keeps shared
 * pointers to both so that tests can steer them. The selector reads the types when it is made, and
 * only then can it resolve the key, offer results and show a label. Picks by the user go into a
 * record of changes; choices that come from the key must not.
 */
#include <QTimer>

#include "app/presentation/common/widgets/invoice_price_type_selector.h"
#include "app/repository/price_mode_source.h"
#include "app/services/local/price_type_source.h"
#include "kit2_support.h"

namespace {

PriceTypeModel type(qint64 id, QString ar, QString en, QString key, bool isDefault = false) {
    return PriceTypeModel{.id = id, .nameAr = ar, .nameEn = en, .key = key, .isDefault = isDefault};
}

const PriceTypeModel kRetail = type(1, QStringLiteral("تجزئة"), "Retail", "retail");
// The only type marked as default. It stands second in the lists below, so choosing it cannot be
// mistaken for taking the first.
const PriceTypeModel kWholesale = type(2, QStringLiteral("جملة"), "Wholesale", "wholesale", true);
const PriceTypeModel kA = type(3, QStringLiteral("أ"), "A", "A");
const PriceTypeModel kB = type(4, QStringLiteral("ب"), "B", "B");
// Has an empty English name, for the label fallback.
const PriceTypeModel kNoEnglish = type(5, QStringLiteral("ج"), "", "C");

// Answers once released, so a test can look before the read completes.
struct FakeTypes : PriceTypeSource {
    QList<PriceTypeModel> rows;
    int reads = 0;
    bool hold = false;
    QTimer release;
    QCoro::Task<QList<PriceTypeModel>> getAll() override {
        ++reads;
        if (hold) {
            release.setSingleShot(true);
            // Far longer than a test runs, so the read stays open until the test fires the timeout
            // itself.
            release.start(100000);
            co_await release;
        }
        co_return rows;
    }
};

struct FakeMode : PriceModeSource {
    PriceMode mode = PriceMode::variable;
    PriceMode priceMode() const override { return mode; }
};

class PriceTypes : public kit2::Kit2Test {
protected:
    InvoicePriceTypeSelector* make(QList<PriceTypeModel> rows, QString key, PriceMode mode = PriceMode::variable) {
        types->rows = std::move(rows);
        modes->mode = mode;
        auto* s = put(new InvoicePriceTypeSelector(params(std::move(key)), types, modes));
        // Lets the read finish, so tests start with the key resolved, unless hold is set.
        settle();
        return s;
    }
    InvoicePriceTypeSelectorParams params(QString key) {
        return {.priceTypeKey = std::move(key), .onChanged = [this](const QString& k) { changes.append(k); }};
    }
    static QString shown(InvoicePriceTypeSelector* s) { return s->dropList()->lineEdit()->text(); }
    QStringList search(InvoicePriceTypeSelector* s, const QString& q) {
        QLineEdit* line = s->dropList()->lineEdit();
        line->clear();
        kit2::typeText(line, q);
        // Taken after typing and before the wait; the search must start only after the typing
        // pause, or it would be counted already.
        const int before = s->dropList()->searchesStarted();
        EXPECT_TRUE(test::waitUntil([&] { return s->dropList()->searchesStarted() > before; }));
        settle();
        return s->dropList()->suggestionLabels();
    }

    std::shared_ptr<FakeTypes> types = std::make_shared<FakeTypes>();
    std::shared_ptr<FakeMode> modes = std::make_shared<FakeMode>();
    QStringList changes;
};

TEST_F(PriceTypes, FixedModeShowsNothingButStillReads) {
    auto* s = make({kRetail, kWholesale}, "default_price", PriceMode::fixed);
    EXPECT_EQ(s->size(), QSize(0, 0));
    // In fixed mode no drop list is built, so tests in this mode must not call shown() or
    // search(), which go through it.
    EXPECT_FALSE(s->dropList());
    EXPECT_EQ(types->reads, 1);
    EXPECT_TRUE(changes.isEmpty());
}

struct KeyCase {
    QList<PriceTypeModel> rows;
    QString key;
    QString shown;
};

class PriceTypeKeys : public PriceTypes, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(PriceTypeKeys, SelectsByKeyThenDefaultThenFirst) {
    auto* s = make(GetParam().rows, GetParam().key);
    EXPECT_EQ(shown(s), GetParam().shown);
    EXPECT_TRUE(changes.isEmpty());
}

// The key "default_price" matches no type here. With Retail and Wholesale the default is taken,
// giving Wholesale; A and B have no default, so the first one, A, is taken. Without rows the field
// stays empty.
INSTANTIATE_TEST_SUITE_P(Keys, PriceTypeKeys,
                         ::testing::Values(KeyCase{{kRetail, kWholesale}, "default_price", "Wholesale"},
                                           KeyCase{{kA, kB}, "default_price", "A"},
                                           KeyCase{{kA, kB}, "B", "B"}, KeyCase{{}, "B", ""}));

TEST_F(PriceTypes, NoTypesOfferNothing) {
    auto* s = make({}, "default_price");
    EXPECT_FALSE(s->selected());
    EXPECT_EQ(search(s, "a"), QStringList{"No items found"});
}

TEST_F(PriceTypes, SearchesNamesAndKeysCaseBlind) {
    auto* s = make({kRetail, kWholesale}, "retail");
    EXPECT_EQ(search(s, "WHOLE"), QStringList{"Wholesale"});
    EXPECT_EQ(search(s, "retail"), QStringList{"Retail"});
    // The Arabic name matches although the language is English, and the result still carries the
    // English label.
    EXPECT_EQ(search(s, QStringLiteral("جملة")), QStringList{"Wholesale"});
    EXPECT_EQ(InvoicePriceTypeSelector::search({kRetail, kWholesale}, "").size(), 2);
    // Not trimmed: a trailing space matches nothing here.
    EXPECT_TRUE(InvoicePriceTypeSelector::search({kRetail, kWholesale}, "retail ").isEmpty());
}

TEST_F(PriceTypes, APickReportsTheKeyAndTheFormsKeyWins) {
    auto* s = make({kRetail, kWholesale, kA}, "retail");
    search(s, "Whole");
    s->dropList()->pickSuggestion(0);
    settle();
    EXPECT_EQ(changes, QStringList{"wholesale"});
    // The form hands back the key just picked, which must change nothing.
    s->setParams(params("wholesale"));
    settle();
    EXPECT_EQ(shown(s), "Wholesale");
    s->setParams(params("A"));
    settle();
    EXPECT_EQ(shown(s), "A");
    // The switch to "A" came from the form, so it is not reported back; the record still holds
    // just the user's pick.
    EXPECT_EQ(changes, QStringList{"wholesale"});
}

TEST_F(PriceTypes, NothingBeforeTheReadCompletes) {
    types->hold = true;
    auto* s = make({kRetail}, "retail");
    EXPECT_FALSE(s->selected());
    EXPECT_EQ(shown(s), "");
    EXPECT_EQ(search(s, "R"), QStringList{"No items found"});
    // Ends the held read by hand: the timer is stopped so that it cannot fire again, and its
    // timeout signal, which the read awaits, is emitted directly.
    types->release.stop();
    emit types->release.timeout({});
    settle();
    EXPECT_EQ(shown(s), "Retail");
}

TEST_F(PriceTypes, LabelsFollowTheLanguage) {
    test::await(LocaleSettings::setLocale(AppLocale::ar));
    auto* s = make({kRetail, kB}, "retail");
    EXPECT_EQ(shown(s), QStringLiteral("تجزئة"));
    test::await(LocaleSettings::setLocale(AppLocale::en));
    auto* other = make({kB, kNoEnglish}, "C");
    // Without an English name the Arabic one is shown, even in English.
    EXPECT_EQ(shown(other), QStringLiteral("ج"));
    (void)s;
}

}  // namespace
