#include <gtest/gtest.h>

#include "app/services/local/employee_local_service.h"
#include "local_db.h"

namespace localtest {

namespace {

const char* const kDigestA = "5e884898da28047151d0e56f8dc6292773603d0d6aabbdd62a11ef721d1542d8";
const char* const kDigestB = "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08";

class Employees : public LocalDbTest {
protected:
    void SetUp() override {
        LocalDbTest::SetUp();
        // Employee 2's name is employee 1's e-mail.
        exec(
            "INSERT INTO employees (id, name, email, password, job_employee_id) VALUES "
            "(1, 'Ahmed', 'ahmed@shop', ?, 3), (2, 'ahmed@shop', 'other@shop', ?, 3), "
            "(3, 'سالم', 'salem@shop', ?, 4)",
            {kDigestA, kDigestB, kDigestA});
        exec(
            "INSERT INTO job_employees (id, name_ar, name_en, active_all) VALUES "
            "(3, 'كاشير', 'Cashier', 1)");
        service = std::make_shared<EmployeeLocalService>(db);
    }
    std::shared_ptr<EmployeeLocalService> service;
};

}  // namespace

TEST_F(Employees, LoginNeedsTheMatchingDigest) {
    auto byEmail = test::await(service->login("salem@shop", kDigestA));
    ASSERT_TRUE(byEmail);
    EXPECT_EQ(byEmail->id, 3);
    auto byName = test::await(service->login("سالم", kDigestA));
    ASSERT_TRUE(byName);
    EXPECT_EQ(byName->id, 3);

    EXPECT_FALSE(test::await(service->login("salem@shop", kDigestB)));
    EXPECT_FALSE(test::await(service->login("salem@shop", QString(kDigestA).left(63))));
    EXPECT_FALSE(test::await(service->login("salem@shop", QString(kDigestA) + "0")));
    EXPECT_FALSE(test::await(service->login("salem@shop", "")));
    EXPECT_FALSE(test::await(service->login("nobody", kDigestA)));
}

TEST_F(Employees, LoginWithAnIdentifierTwoEmployeesShareTakesTheDigestsOwner) {
    // "ahmed@shop" is employee 1's e-mail and employee 2's name.
    auto a = test::await(service->login("ahmed@shop", kDigestA));
    ASSERT_TRUE(a);
    EXPECT_EQ(a->id, 1);
    auto b = test::await(service->login("ahmed@shop", kDigestB));
    ASSERT_TRUE(b);
    EXPECT_EQ(b->id, 2);
}

TEST_F(Employees, LoginWhenBothRowsMatchGivesOneOfThem) {
    exec("UPDATE employees SET password = ? WHERE id = 2", {kDigestA});
    auto e = test::await(service->login("ahmed@shop", kDigestA));
    ASSERT_TRUE(e);
    EXPECT_TRUE(e->id == 1 || e->id == 2);
}

TEST_F(Employees, LooksUpByIdAndJob) {
    auto e = test::await(service->getById(1));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->name, "Ahmed");
    EXPECT_EQ(e->jobEmployeeId, 3);
    EXPECT_FALSE(test::await(service->getById(99)));

    auto job = test::await(service->getJobById(3));
    ASSERT_TRUE(job);
    EXPECT_EQ(job->nameEn, "Cashier");
    EXPECT_TRUE(job->activeAll);
    EXPECT_FALSE(test::await(service->getJobById(4)));
}

TEST_F(Employees, SearchFoldsAsciiCaseAndKeepsWildcards) {
    for (int i = 10; i < 25; ++i)
        exec(
            "INSERT INTO employees (id, name, email, password, job_employee_id) "
            "VALUES (?, ?, ?, 'x', 1)",
            {i, QString("filler %1").arg(i), QString("f%1@shop").arg(i)});
    EXPECT_EQ(test::await(service->getEmployees()).size(), 10);
    EXPECT_EQ(test::await(service->getEmployees("")).size(), 10);

    auto ahmed = test::await(service->getEmployees("AHMED"));
    EXPECT_EQ(ahmed.size(), 2);  // a name and an e-mail hold it
    auto arabic = test::await(service->getEmployees("سال"));
    ASSERT_EQ(arabic.size(), 1);
    EXPECT_EQ(arabic[0].id, 3);
    EXPECT_EQ(test::await(service->getEmployees("s_lem")).size(), 1);
    // filler 12 and 20 to 24
    EXPECT_EQ(test::await(service->getEmployees("filler%2")).size(), 6);
}

}  // namespace localtest
