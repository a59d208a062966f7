/*
 * Runs sessions with damaged fields through a real database file and the local sessions service.
 * The employee and branch stored first are the ones every session row names; each round then
 * inserts a row of its own and either deletes or closes it. An exception is an accepted outcome at
 * both steps, so the checks bear on the closes that return.
 */
#include <cmath>

#include "app/data/database/app_database.h"
#include "app/data/database/database.h"
#include "app/models/session_model.h"
#include "app/services/local/sessions_local_service.h"
#include "documents/document_test_helpers.h"
#include "fuzz.h"
#include "support/test_helpers.h"

namespace {

// Damaged session rows reach the close and the delete of an open session:
// they either work or fail with an exception, never crash, and a close that
// works leaves a finite closing balance.
TEST(SessionRowsFuzz, CloseAndDeleteOfDamagedRowsFailCleanly) {
    test::TempDir dir;
    auto db = test::await(AppDatabase::openAt(dir.file(QStringLiteral("app_database.db"))));
    test::await(db->insert(QStringLiteral("employees"), Json{{"id", 1},
                                                             {"name", "Sara"},
                                                             {"email", "s@x.test"},
                                                             {"password", "digest"},
                                                             {"job_employee_id", 1}}));
    test::await(
        db->insert(QStringLiteral("branches"), Json{{"id", 1}, {"name", "Main"}, {"active", 1}}));
    SessionsLocalService sessions(db);
    const Json validInfo = InformationSession::defaults().toJson();
    int closedCleanly = 0;
    fuzz::run("session rows", 4242, 300, [&](fuzz::Gen& gen, int iteration) {
        // The database is shared by the whole run, so each round needs an id of its own: iteration
        // 5 writes session 1005.
        const qint64 id = 1000 + iteration;
        Json info = gen.chance(30) ? fuzz::hostile(gen) : fuzz::mutateDeep(gen, validInfo);
        // A string goes in as it is, so text that is no JSON can reach the column. Other values
        // are dumped with the replacing handler, because the strict default throws on broken
        // UTF-8, here outside the try blocks.
        Json row{
            {"id", id},
            {"employee_id", 1},
            {"branch_id", 1},
            {"start_balance", gen.chance(50) ? fuzz::hostile(gen) : Json(gen.range(0, 500))},
            {"start_date", "2025-03-05T08:00:00.000"},
            {"information_session",
             info.is_string() ? info
                              : Json(info.dump(-1, ' ', false, Json::error_handler_t::replace))}};
        try {
            test::await(db->insert(QStringLiteral("sessions"), row));
        } catch (const std::exception&) {
            return;  // the engine refused the row itself
        }
        try {
            if (gen.chance(50)) {
                test::await(sessions.deleteIfOpenAndEmpty(id));
            } else {
                const SessionModel closed =
                    test::await(sessions.closeOpenSession(id, test::local(2025, 3, 5, 9)));
                // ASSERT leaves only this lambda, before the balance is dereferenced and before
                // the close is counted.
                ASSERT_TRUE(closed.endBalance) << fuzz::where("session rows", 4242, iteration);
                EXPECT_TRUE(std::isfinite(closed.endBalance->toDouble()))
                    << fuzz::where("session rows", 4242, iteration);
                ++closedCleanly;
            }
        } catch (const std::exception&) {
        }
    });
    // The run reached the working path too, not only the refusals.
    EXPECT_GT(closedCleanly, 0);
}

}  // namespace
