/*
 * Checks the JSON readers and writers of the master data models, such as clients, employees,
 * branches and payment methods. Each model has its own tolerance: some convert numeric text and
 * fill in missing fields, others throw ModelTypeError on the first wrong type, and the tests fix
 * which does which. Written forms are compared as exact text or read back and compared for
 * equality. Names and hashes that could depend on the interface language are checked inside a
 * LocaleScope, which sets the language for the block around it.
 */
#include <gtest/gtest.h>

#include <QSet>

#include "app/models/branch_model.h"
#include "app/models/client_model.h"
#include "app/models/delegate_model.h"
#include "app/models/employee_model.h"
#include "app/models/expense_type_model.h"
#include "app/models/order_type_model.h"
#include "app/models/payment_method_model.h"
#include "app/models/supplier_model.h"
#include "app/models/tables_model.h"
#include "helper/model_error.h"
#include "model_test_helpers.h"

using test::j;

namespace {

TEST(PaymentMethodModel, ActiveFlagAndKeyFallBack) {
    // Without is_active the method counts as active, and a missing key becomes empty text.
    auto missing = PaymentMethodModel::fromJson(j(R"({"id":1,"name_ar":"نقد","name_en":"Cash"})"));
    EXPECT_TRUE(missing.isActive);
    EXPECT_EQ(missing.key, "");
    EXPECT_FALSE(PaymentMethodModel::fromJson(
                     j(R"({"id":1,"name_ar":"a","name_en":"b","key":null,"is_active":0})"))
                     .isActive);
    // The flag is read loosely, so the text "0" means false just as the number does. The id gets
    // no such leniency and throws when it is text.
    EXPECT_FALSE(
        PaymentMethodModel::fromJson(j(R"({"id":1,"name_ar":"a","name_en":"b","is_active":"0"})"))
            .isActive);
    EXPECT_THROW(PaymentMethodModel::fromJson(j(R"({"id":"1","name_ar":"a","name_en":"b"})")),
                 ModelTypeError);
    // The flag leaves as a JSON boolean although it may arrive as a number or text.
    EXPECT_EQ(missing.toJsonString(),
              R"({"id":1,"name_ar":"نقد","name_en":"Cash","key":"","is_active":true})");
}

TEST(PaymentMethodModel, EqualityAndHashIgnoreKeyAndLanguage) {
    auto cash = PaymentMethodModel::fromJson(
        j(R"({"id":1,"name_ar":"نقد","name_en":"Cash","key":"cash"})"));
    auto other = cash;
    // Both fields change and the two objects still compare equal, so code that must notice a
    // changed key or active flag cannot rely on ==.
    other.key = "card";
    other.isActive = false;
    EXPECT_EQ(cash, other);
    // Kept outside the block so that the hash taken under Arabic can be compared with the one
    // taken under English.
    size_t arabicHash = 0;
    {
        test::LocaleScope ar(AppLocale::ar);
        arabicHash = qHash(cash);
        EXPECT_EQ(qHash(other), arabicHash);
        EXPECT_EQ(cash.name(), "نقد");
    }
    test::LocaleScope en(AppLocale::en);
    // A hash built on the translated name would change with the language, and entries already in a
    // set or map could no longer be found.
    EXPECT_EQ(qHash(cash), arabicHash);
    EXPECT_EQ(cash.name(), "Cash");
    QSet<PaymentMethodModel> set{cash};
    // The lookup succeeds only if hash and equality agree in ignoring the key: other carries
    // "card" while the stored element carries "cash".
    EXPECT_TRUE(set.contains(other));
}

TEST(EmployeeModel, LenientIdsAndTypedTexts) {
    // The id is converted from text, a missing type becomes "cashier" and a missing password
    // becomes empty.
    auto e = EmployeeModel::fromJson(j(R"({"id":"12","name":"Sara"})"));
    EXPECT_EQ(e.id, 12);
    EXPECT_EQ(e.type, "cashier");
    EXPECT_EQ(e.password, "");
    // An id that is not numeric gives 0 instead of an error, whereas a type that is not text
    // throws.
    EXPECT_EQ(EmployeeModel::fromJson(j(R"({"id":"x"})")).id, 0);
    EXPECT_THROW(EmployeeModel::fromJson(j(R"({"id":1,"type":5})")), ModelTypeError);
}

TEST(EmployeeModel, DigestStaysOutOfTheEmbeddedForm) {
    auto e = EmployeeModel::fromJson(j(
        R"({"id":3,"name":"Ali","email":"a@x","password":"d1g3st","job_employee_id":2,"type":"waiter"})"));
    // toJsonString leaves the password out, while toRow keeps it. Swapping the two would either
    // expose the digest in the embedded form or lose it from the row.
    EXPECT_EQ(e.toJsonString(),
              R"({"id":3,"name":"Ali","email":"a@x","job_employee_id":2,"type":"waiter"})");
    EXPECT_EQ(
        dumpJson(e.toRow()),
        R"({"id":3,"name":"Ali","email":"a@x","password":"d1g3st","job_employee_id":2,"type":"waiter"})");
    // Reading the embedded form back cannot restore the digest, so such an object must not be
    // written over a complete row.
    auto back = EmployeeModel::fromJsonString(e.toJsonString());
    EXPECT_EQ(back.password, "");
    EXPECT_EQ(EmployeeModel::fromJson(e.toRow()), e);
}

TEST(ClientModel, TypeIsComparedExactly) {
    // The capital letter is enough to miss the match, and the type falls back to individual
    // without an error.
    auto c = ClientModel::fromJson(j(R"({"id":1,"name":"Co","type":"Company"})"));
    EXPECT_EQ(c.type, ClientTypeEnum::individual);
    EXPECT_EQ(ClientModel::fromJson(j(R"({"id":1,"name":"Co","type":"company"})")).type,
              ClientTypeEnum::company);
    EXPECT_THROW(ClientModel::fromJson(j(R"({"id":1,"name":"Co","phone":5,"type":"company"})")),
                 ModelTypeError);
}

TEST(ClientModel, CopyWithChangesOnlyWhatIsGiven) {
    auto c = ClientModel::fromJson(j(
        R"({"id":9,"name":"Co","phone":"1","address":"Riyadh","tax_number":"300","commercial_number":null,"type":"company"})"));
    auto changed = c.copyWith({.phone = "0555"});
    EXPECT_EQ(changed.phone, "0555");
    // Putting the old phone back must restore equality, which shows that copyWith touched no other
    // compared field.
    changed.phone = c.phone;
    EXPECT_EQ(changed, c);
    EXPECT_EQ(qHash(changed), qHash(c));
    EXPECT_EQ(ClientModel::fromJsonString(c.toJsonString()), c);
    EXPECT_EQ(
        c.toJsonString(),
        R"({"id":9,"name":"Co","phone":"1","address":"Riyadh","tax_number":"300","commercial_number":null,"type":"company"})");
}

TEST(OrderTypeModel, NeverFails) {
    // A real id is cut to 3, not rounded to 4.
    EXPECT_EQ(OrderTypeModel::fromJson(j(R"({"id":3.9})")).id, 3);
    auto o = OrderTypeModel::fromJson(j(R"({"id":"4","name_ar":"سفري","is_active":"0"})"));
    EXPECT_EQ(o.id, 4);
    // A missing name becomes the four-letter text "null", not an empty string. It is written out
    // and shown as a name like any other text.
    EXPECT_EQ(o.nameEn, "null");
    EXPECT_EQ(o.toJsonString(), R"({"id":4,"name_ar":"سفري","name_en":"null","is_active":0})");
    EXPECT_EQ(OrderTypeModel::fromJsonString(o.toJsonString()).isActive, false);
    test::LocaleScope en(AppLocale::en);
    EXPECT_EQ(o.name(), "null");
}

TEST(ExpenseTypeModel, ActiveFlagTravelsAsInteger) {
    for (bool active : {true, false}) {
        ExpenseTypeModel e{
            .id = 2, .nameAr = "كهرباء", .nameEn = "", .isActive = active, .sort = 4};
        Json map = e.toJson();
        // The flag is written as 1 or 0, and comparing whole Json values also rejects a boolean
        // here.
        EXPECT_EQ(map["is_active"], Json(active ? 1 : 0));
        auto back = ExpenseTypeModel::fromJson(map);
        EXPECT_EQ(back.isActive, active);
        EXPECT_EQ(back.sort, 4);
    }
    test::LocaleScope en(AppLocale::en);
    // An empty English name stays empty; there is no fallback to the Arabic one.
    EXPECT_EQ((ExpenseTypeModel{.nameAr = "كهرباء"}).name(), "");
}

TEST(DelegateModel, CommissionIsAReal) {
    // An integer rate of 5 is stored as a real and written as 5.0, and a missing rate as 0.0.
    // Numeric text is refused.
    EXPECT_EQ(
        dumpJson(DelegateModel::fromJson(j(R"({"id":1,"name":"D","commission_rate":5})")).toJson()),
        R"({"id":1,"name":"D","phone":null,"gmail":null,"identity_number":null,"commission_rate":5.0})");
    EXPECT_EQ(
        DelegateModel::fromJson(j(R"({"id":1,"name":"D"})")).toJson()["commission_rate"].dump(),
        "0.0");
    EXPECT_THROW(DelegateModel::fromJson(j(R"({"id":1,"name":"D","commission_rate":"5"})")),
                 ModelTypeError);
}

TEST(TablesModel, DefaultsAndStrictTypes) {
    auto t = TablesModel::fromJson(j(R"({"id":1,"name_ar":"ط1","name_en":"T1","branch_id":2})"));
    EXPECT_TRUE(t.isActive);
    EXPECT_EQ(t.capacity, 0);
    EXPECT_EQ(TablesModel::fromJson(t.toJson()), t);
    // Here is_active must be a JSON boolean, so the 1 that other models accept throws.
    EXPECT_THROW(TablesModel::fromJson(
                     j(R"({"id":1,"name_ar":"a","name_en":"b","branch_id":2,"is_active":1})")),
                 ModelTypeError);
    // Even 1.0 is refused as an id: the reader checks the JSON number type, not whether the value
    // is whole.
    EXPECT_THROW(
        TablesModel::fromJson(j(R"({"id":1.0,"name_ar":"a","name_en":"b","branch_id":2})")),
        ModelTypeError);
}

TEST(MasterDataReaders, StrictReadersAndTextForms) {
    EXPECT_THROW(BranchModel::fromJson(j(R"({"id":"1","name":"B"})")), ModelTypeError);
    EXPECT_THROW(SupplierModel::fromJson(j(R"({"id":1})")), ModelTypeError);
    // Branch ids are strict, yet the active flag takes an integer.
    auto b = BranchModel::fromJson(j(R"({"id":1,"name":"B","active":0})"));
    EXPECT_FALSE(b.active);
    EXPECT_EQ(BranchModel::fromJsonString(b.toJsonString()), b);
    auto s = SupplierModel::fromJson(j(R"({"id":1,"name":"S","phone":"05"})"));
    EXPECT_EQ(SupplierModel::fromJson(s.toJson()), s);

    // An array is an error for these models, while LocalSettingModel turns it into defaults.
    // OrderTypeModel throws here too, although it is lenient about the fields inside a map.
    EXPECT_THROW(ClientModel::fromJsonString("[]"), ModelTypeError);
    EXPECT_THROW(BranchModel::fromJsonString("[]"), ModelTypeError);
    EXPECT_THROW(EmployeeModel::fromJsonString("[]"), ModelTypeError);
    EXPECT_THROW(PaymentMethodModel::fromJsonString("[]"), ModelTypeError);
    EXPECT_THROW(OrderTypeModel::fromJsonString("[]"), ModelTypeError);
    EXPECT_THROW(OrderTypeModel::fromJsonString("{"), ModelTypeError);
}

}  // namespace
