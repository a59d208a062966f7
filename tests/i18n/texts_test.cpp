/*
 * Pins the wording of chosen texts, so that an unintended change to the language files fails with
 * the key's name. One table of texts is read in both languages through the typed member and
 * through the lookup by key; a second one holds Arabic texts read by lookup alone. The other tests
 * check relations between texts, number parameters, placeholders left to the caller, and that
 * tables built separately agree. Each test builds its own tables with buildSync and works on
 * those, not on the program's current language.
 */
#include <gtest/gtest.h>

#include "app/core/i18n/locale_settings.h"

namespace {

// Texts pinned exactly, odd ones included, read through the typed members.
struct ExactText {
    // The full lookup key, with its group before a dot; it also supplies the test's name.
    const char* name;
    // A plain function pointer is enough, because the lambdas made by TEXT capture nothing and so
    // convert to it.
    QString (*read)(const Translations&);
    const char* english;
    const char* arabic;
};

// TEXT(main.ex) becomes a function that returns t.main.ex, so a misspelt member fails to compile.
// Its parameter t hides the program-wide t, so the text comes from the table passed in.
#define TEXT(expr) [](const Translations& t) -> QString { return t.expr; }

// Key and member are given separately because they can differ: main.delete is read through
// main.delete_, and small through small_. Texts are compared to the last character, including the
// spaces around " choose images ", and employeeName and employee.employeeName differ in Arabic by
// a single letter form.
const ExactText kExactTexts[] = {
    {"main.minCounterIs0", TEXT(main.minCounterIs0), "The minimum counter is 0", "الحد الأدنى للعداد هو 1"},
    {"main.somethingErrorTryAgain", TEXT(main.somethingErrorTryAgain), "An error occurred, try again.",
     "حدث خطأ، حاول مرة أخرى."},
    {"main.errorOccurredSomethingErrorTryAgain", TEXT(main.errorOccurredSomethingErrorTryAgain),
     "An error occurred, try again.", "حدث خطأ، حاول مرة أخرى"},
    {"imageUploader.chooseImages", TEXT(imageUploader.chooseImages), " choose images ", " اختر صور "},
    {"main.ex", TEXT(main.ex), "Ex, ", "مثلاً"},
    {"main.goodAfternoon", TEXT(main.goodAfternoon), "Good afternoon", "مساء الخير"},
    {"main.goodEvening", TEXT(main.goodEvening), "Good evening", "مساء الخير"},
    {"main.delete", TEXT(main.delete_), "Delete", "حذف"},
    {"productsPageViewSalesPrice", TEXT(productsPageViewSalesPrice), "Purchase price", "سعر الشراء"},
    {"productsPageDataSalesPrice", TEXT(productsPageDataSalesPrice), "Purchase price", "سعر الشراء"},
    {"productsPageViewSalesPriceType", TEXT(productsPageViewSalesPriceType), "Sale price", "سعر البيع"},
    {"numberOfInvoices", TEXT(numberOfInvoices), "Number of invoices", "عدد فواتير الطلبات"},
    {"endOfSession", TEXT(endOfSession), "End Session", "نهاية الجلسة"},
    {"startOfSession", TEXT(startOfSession), "Start Session", "بداية الجلسة"},
    {"endSession", TEXT(endSession), "End Session", "إنهاء الجلسة"},
    {"startSession", TEXT(startSession), "Start Session", "بدء الجلسة"},
    {"thisCartContainsProductsThatWillBeDeletedPermanently", TEXT(thisCartContainsProductsThatWillBeDeletedPermanently),
     "This cart contains products", "تحتوي هذه السلة على منتجات سيتم حذفها نهائيًا عند الإغلاق."},
    {"quantityCannotBeLessThanOne", TEXT(quantityCannotBeLessThanOne), "Quantity cannot be less than one",
     "الكمية لا يمكن أن تكون أقل من 1"},
    {"areYouSureYouWantToDelete", TEXT(areYouSureYouWantToDelete), "Are you sure you want to delete",
     "هل أنت متأكد من رغبتك في حذف"},
    {"registerDeviceForEmployeeDec", TEXT(registerDeviceForEmployeeDec), "Please login again",
     " قم الان بتسجيل الدخول مره اخره"},
    {"employeeName", TEXT(employeeName), "Employee Name", "أسم الموظف"},
    {"employee.employeeName", TEXT(employee.employeeName), "Employee Name", "اسم الموظف"},
    {"NewAddition", TEXT(NewAddition), "NewAddition", "إضافة جديدة"},
    {"delegate", TEXT(delegate), "delegate", "يفوض"},
    {"totalPaymentCash", TEXT(totalPaymentCash), "Total payment cash", "إجمالي الدفع النقدي"},
    {"cancel", TEXT(cancel), "Cancel", "إلغاء"},
    {"small", TEXT(small_), "Small", "صغير"},
    {"tovan", TEXT(tovan), "Tovan", "توفان"},
    {"usb", TEXT(usb), "USB", "USB"},
};

#undef TEXT

class ExactTexts : public ::testing::TestWithParam<ExactText> {};

TEST_P(ExactTexts, ReadTheSameThroughMemberAndLookup) {
    const ExactText& row = GetParam();
    for (AppLocale locale : {AppLocale::en, AppLocale::ar}) {
        const Translations table = AppLocaleUtils::buildSync(locale);
        // The literals are UTF-8 bytes, so they need fromUtf8; the key below is plain ASCII, for
        // which fromLatin1 is enough.
        const QString expected = QString::fromUtf8(locale == AppLocale::en ? row.english : row.arabic);
        EXPECT_EQ(row.read(table), expected) << toString(locale).toStdString();
        const auto looked = table[QString::fromLatin1(row.name)];
        // std::get throws when the variant holds another type, so an unknown or parameterised key
        // has to stop the test here.
        ASSERT_TRUE(std::holds_alternative<QString>(looked));
        EXPECT_EQ(std::get<QString>(looked), expected);
    }
}

INSTANTIATE_TEST_SUITE_P(StringTable, ExactTexts, ::testing::ValuesIn(kExactTexts),
                         [](const auto& info) {
                             // Test names cannot contain a dot, so main.delete becomes
                             // main_delete. The group stays in the name, which keeps
                             // employee_employeeName apart from employeeName.
                             return QString::fromLatin1(info.param.name).replace(u'.', u'_').toStdString();
                         });

// Arabic texts of our own wording (the English ones stay as they are).
const std::pair<const char*, const char*> kOurArabicTexts[] = {
    {"productsPageViewIsStocked", "منتج مخزني"},
    {"productsPageDataIsProductInStock", "منتج مخزني"},
    {"orderAndShare", "حفظ الطلب ومشاركته"},
    {"tableStatusSentToKitchen", "أُرسل إلى المطبخ"},
    {"toBranch", "الفرع المستلم"},
    {"fromBranch", "الفرع المُرسِل"},
    {"addAdditions", "أضف إضافات"},
    {"download", "تحميل"},
    {"failedToLoadReturnInvoices", "تعذّر تحميل فواتير الإرجاع"},
    {"totalVisaPayment", "إجمالي الدفع بالبطاقة"},
    {"productsPageDataIsProductVisibleForSale", "معروض للبيع"},
    {"counterType", "نوع الترقيم"},
    {"items", "الأصناف"},
    {"totalCountItems", "إجمالي عدد الأصناف"},
    {"searchAboutProducts", "ابحث عن المنتجات"},
    {"searchByBarcode", "ابحث بالباركود"},
    // The printer searches are headings, not hints: they keep their texts.
    {"searchAboutUsbPrinters", "البحث عن طابعات USB"},
    {"searchAboutBluetoothPrinters", "البحث عن طابعات بلوتوث"},
    {"searchingForPrinters", "جاري البحث عن الطابعات..."},
    {"printerIpNotValid", "عنوان IP للطابعة غير صالح: اكتب أربعة أرقام من 0 إلى 255 تفصل بينها نقاط، مثل 192.168.1.50"},
    {"printerPortNotValid", "منفذ الطابعة غير صالح: اكتب عددًا صحيحًا من 1 إلى 65535"},
    {"waiterMainRetrying", "الكاشير الرئيسي غير متصل، جارٍ إعادة المحاولة…"},
    {"waiterReadFailed", "تعذّرت القراءة من الكاشير الرئيسي، جارٍ إعادة المحاولة…"},
    {"waiterOrderReadFailed", "تعذّرت قراءة طلب هذه الطاولة من الكاشير الرئيسي"},
};

TEST(StringTable, OurArabicTexts) {
    const Translations ar = AppLocaleUtils::buildSync(AppLocale::ar);
    // All rows share one test, so the key is added to each message. A wrong text lets the loop go
    // on, while a key without a plain text ends it.
    for (const auto& [key, text] : kOurArabicTexts) {
        const auto looked = ar[QString::fromLatin1(key)];
        ASSERT_TRUE(std::holds_alternative<QString>(looked)) << key;
        EXPECT_EQ(std::get<QString>(looked), QString::fromUtf8(text)) << key;
    }
}

// Search hints invite the user: "ابحث ..." like the other hints.
TEST(StringTable, ArabicSearchHintsStartWithTheImperative) {
    const Translations ar = AppLocaleUtils::buildSync(AppLocale::ar);
    int hints = 0;
    for (QStringView key : Translations::keys()) {
        // For a root key lastIndexOf gives -1, so mid(0) keeps the whole key; for a grouped key
        // only the part after the last dot is left.
        const QStringView leaf = key.mid(key.lastIndexOf(u'.') + 1);
        // Of the searchAbout keys only searchAboutProducts is a hint; the printer headings start
        // with the same word and must be passed over.
        if (!leaf.startsWith(u"searchBy") && leaf != u"searchAboutProducts") continue;
        // The variant is kept in a variable because get_if returns a pointer into it.
        const auto looked = ar[key];
        const auto* text = std::get_if<QString>(&looked);
        ASSERT_TRUE(text) << key.toString().toStdString();
        // The space at the end of the prefix keeps out longer words that merely begin with the
        // same letters.
        EXPECT_TRUE(text->startsWith(QStringLiteral("ابحث "))) << key.toString().toStdString();
        ++hints;
    }
    // Guards against a filter that matches nothing, which would let the loop pass without a check.
    // A new search hint means raising this number.
    EXPECT_EQ(hints, 7);
}

TEST(StringTable, SessionLabelsDifferFromSessionBoundaries) {
    const Translations ar = AppLocaleUtils::buildSync(AppLocale::ar);
    // In English both pairs read the same, "End Session" and "Start Session", so only the Arabic
    // table can show an action swapped with the moment it names.
    EXPECT_NE(ar.endSession, ar.endOfSession);
    EXPECT_NE(ar.startSession, ar.startOfSession);
    // Here the opposite is wanted: two separate keys must keep the same wording, so a change to
    // one has to be made to both.
    EXPECT_EQ(ar.numberOfOrderInvoices, ar.numberOfInvoices);
}

TEST(StringTable, ParameterisedTextsTakeThePlainNumber) {
    const Translations en = AppLocaleUtils::buildSync(AppLocale::en);
    const Translations ar = AppLocaleUtils::buildSync(AppLocale::ar);
    EXPECT_EQ(en.uploadProgress(45), QStringLiteral("45%"));
    EXPECT_EQ(ar.uploadProgress(45), QStringLiteral("45%"));
    // A large number shows that no thousands separator is put in: 100000 stays 100000 and does not
    // become 100,000.
    EXPECT_EQ(en.uploadProgress(100000), QStringLiteral("100000%"));
    EXPECT_EQ(en.maxSelectionReached(3), QStringLiteral("Maximum selection reached 3"));
    EXPECT_EQ(ar.maxSelectionReached(5), QStringLiteral("تم الوصول للحد الأقصى للاختيار 5"));
    EXPECT_EQ(en.someDataFailedToUpload(3),
              QStringLiteral("Uploaded, but 3 item(s) failed and will be retried later"));
    EXPECT_EQ(ar.someDataFailedToUpload(3), QStringLiteral("تم الرفع، لكن فشل رفع 3 عنصر وسيُعاد المحاولة لاحقاً"));
}

TEST(StringTable, LiteralPlaceholdersStayForTheCaller) {
    const Translations en = AppLocaleUtils::buildSync(AppLocale::en);
    const Translations ar = AppLocaleUtils::buildSync(AppLocale::ar);
    // replace() changes the string it is called on and the table is const, so the caller works on
    // a copy. Markers such as @error and {total} lack the ${...} form, so these members stay plain
    // strings.
    EXPECT_EQ(QString(ar.labelPdfGenerateFailed).replace(QStringLiteral("@error"), QStringLiteral("X")),
              QStringLiteral("فشل إنشاء الملصق: X"));
    EXPECT_EQ(QString(en.waiterOrderTable).replace(QStringLiteral("@name"), QStringLiteral("T1")),
              QStringLiteral("Order - Table T1"));
    // The list holds pointers because a list of Translations values would copy both tables.
    for (const Translations* table : {&en, &ar}) {
        EXPECT_TRUE(table->someProductsSkippedNoBarcode.contains(QStringLiteral("@count")));
        EXPECT_TRUE(table->imageUploader.remainingImages.contains(QStringLiteral("{remaining}")));
        EXPECT_TRUE(table->imageUploader.remainingImages.contains(QStringLiteral("{total}")));
    }
}

TEST(StringTable, BuildSyncGivesANewTableEachTime) {
    const Translations first = AppLocaleUtils::buildSync(AppLocale::ar);
    const Translations second = AppLocaleUtils::buildSync(AppLocale::ar);
    EXPECT_NE(&first, &second);
    for (QStringView key : Translations::keys()) {
        const auto a = first[key];
        // Functions cannot be compared with ==, so parameterised entries are left out and only
        // plain texts are checked.
        if (const auto* text = std::get_if<QString>(&a)) {
            EXPECT_EQ(*text, std::get<QString>(second[key]));
        }
    }
}

}  // namespace
