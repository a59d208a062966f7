/*
 * Lists at most ten delegates, either unfiltered or with one search text tested against name and
 * phone.
 */
#include "app/services/local/delegates_local_service.h"

#include "app/services/local/local_service_helpers.h"

namespace {
const QString kDelegatesAllSql = QStringLiteral("SELECT * FROM delegates LIMIT 10");
const QString kDelegatesSearchSql =
    QStringLiteral("SELECT * FROM delegates WHERE (name LIKE ? OR phone LIKE ?) LIMIT 10");
}  // namespace

DelegatesLocalService::DelegatesLocalService(std::shared_ptr<Database> database)
    : db_(std::move(database)) {}

QCoro::Task<QList<DelegateModel>> DelegatesLocalService::getDelegates(QString search) {
    // Not a coroutine itself: both branches return the task of queryList unawaited. The 2 below
    // matches the two markers of the search statement.
    if (search.isEmpty())
        return queryList<DelegateModel>(db_, kDelegatesAllSql, Params(), DelegateModel::fromJson);
    return queryList<DelegateModel>(db_, kDelegatesSearchSql, likeParams(search, 2),
                                    DelegateModel::fromJson);
}
