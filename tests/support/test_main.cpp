#include <QStandardPaths>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/services/local_server/lan_targets.h"
#include "app/ui/guarded_application.h"
#include "support/test_helpers.h"

int main(int argc, char** argv) {
    // Screens are tested as real widgets without a display.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen"
                                                                  : qgetenv("QT_QPA_PLATFORM"));
    if (qgetenv("TZ").isEmpty()) qputenv("TZ", "Asia/Riyadh");
    QStandardPaths::setTestModeEnabled(true);
    // Tests reach loopback only; any other target fails at once.
    LanTargets::restrictToLoopback(true);
    // The program's own application object, so its guarded zone is under test too.
    GuardedApplication app(argc, argv);
    ::testing::InitGoogleMock(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new test::ClockResetListener);
    return RUN_ALL_TESTS();
}
