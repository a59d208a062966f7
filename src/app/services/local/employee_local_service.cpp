/*
 * Looks up employees and their jobs in the local database and checks a sign-in against the stored
 * digests. Each method binds its arguments to one of the fixed statements below, awaits the query
 * on the shared database and turns the rows into models. Sign-in does its last step in C++: the
 * statement only narrows the rows by e-mail or name, and the digest is compared row by row
 * afterwards.
 */
#include "app/services/local/employee_local_service.h"

#include <QByteArray>
#include <algorithm>

#include "app/data/database/database.h"
#include "app/services/local/local_service_helpers.h"

namespace {

// Without a LIMIT, because several employees may share a name and login has to test each one's
// digest.
const QString kCandidatesSql =
    QStringLiteral("SELECT * FROM employees WHERE email = ? OR name = ?");
const QString kByIdSql = QStringLiteral("SELECT * FROM employees WHERE id = ? LIMIT 1");
const QString kJobByIdSql = QStringLiteral("SELECT * FROM job_employees WHERE id = ? LIMIT 1");
const QString kEmployeesAllSql = QStringLiteral("SELECT * FROM employees LIMIT 10");
const QString kEmployeesSearchSql =
    QStringLiteral("SELECT * FROM employees WHERE (name LIKE ? OR email LIKE ?) LIMIT 10");

// Takes as long for a near match as for a far one, so the time of a refused
// sign-in tells nothing about the stored digest.
bool sameDigest(const QByteArray& a, const QByteArray& b) {
    const qsizetype n = std::max(a.size(), b.size());
    // Unequal lengths set a bit that no later OR can clear. Without it "ab" would equal "ab"
    // followed by a zero byte, since the loop pads the shorter side with zeros.
    unsigned diff = a.size() == b.size() ? 0U : 1U;
    for (qsizetype i = 0; i < n; ++i) {
        const auto x = static_cast<unsigned char>(i < a.size() ? a[i] : 0);
        const auto y = static_cast<unsigned char>(i < b.size() ? b[i] : 0);
        diff |= static_cast<unsigned>(x ^ y);
    }
    return diff == 0;
}

}  // namespace

EmployeeLocalService::EmployeeLocalService(std::shared_ptr<Database> database)
    : db_(std::move(database)) {}

QCoro::Task<std::optional<EmployeeModel>> EmployeeLocalService::login(QString identifier,
                                                                      QString passwordDigest) {
    // The digest never goes into the statement: the engine's text comparison
    // stops at the first differing byte.
    Params params{identifier, identifier};
    const Rows rows = co_await db_->query(kCandidatesSql, std::move(params));
    const QByteArray given = passwordDigest.toUtf8();
    std::optional<EmployeeModel> found;
    for (const Json& row : rows) {
        const QByteArray stored = jsonString(row, "password").toUtf8();
        // sameDigest stands first so that it runs for every candidate, even once a match is found;
        // with the operands swapped, rows after the match would be skipped.
        if (sameDigest(stored, given) && !found) found = EmployeeModel::fromJson(row);
    }
    co_return found;
}

QCoro::Task<std::optional<EmployeeModel>> EmployeeLocalService::getById(qint64 id) {
    Params params{id};
    const Rows rows = co_await db_->query(kByIdSql, std::move(params));
    co_return readFirstRow<EmployeeModel>(rows, EmployeeModel::fromJson);
}

QCoro::Task<std::optional<JobEmployeesModel>> EmployeeLocalService::getJobById(qint64 id) {
    Params params{id};
    const Rows rows = co_await db_->query(kJobByIdSql, std::move(params));
    co_return readFirstRow<JobEmployeesModel>(rows, JobEmployeesModel::fromJson);
}

QCoro::Task<QList<EmployeeModel>> EmployeeLocalService::getEmployees(QString search) {
    Rows rows;
    // The 2 passed to likeParams matches the two LIKE placeholders of kEmployeesSearchSql and has
    // to change with them.
    if (search.isEmpty())
        rows = co_await db_->query(kEmployeesAllSql);
    else
        rows = co_await db_->query(kEmployeesSearchSql, likeParams(search, 2));
    co_return readRows<EmployeeModel>(rows, EmployeeModel::fromJson);
}
