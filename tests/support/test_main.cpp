#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <optional>
#include <string>
#include <vector>

#include "app/core/widgets/plain_text.h"
#include "app/data/database/app_database.h"
#include "app/services/local/home_statistics_local_service.h"
#include "app/services/local_server/lan_targets.h"
#include "app/ui/guarded_application.h"
#include "support/test_areas.h"
#include "support/test_helpers.h"

namespace {

// Takes `--area=NAME` out of the arguments; a child of a run (a death test,
// a run of one area) finds its area in the environment.
std::string takeArea(int& argc, char** argv) {
    std::string area = qEnvironmentVariable("TOVAN_TEST_AREA").toStdString();
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--area=", 0) == 0)
            area = arg.substr(7);
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    argv[argc] = nullptr;
    return area;
}

// Runs the program once for every area, as separate programs did: each
// area's run has its own environments, home and application object.
int runEachArea(const std::vector<std::string>& args, const std::vector<std::string>& areas) {
    int result = 0;
    for (const std::string& area : areas) {
        std::vector<std::string> own = args;
        own.push_back("--area=" + area);
        std::vector<char*> childArgs;
        for (std::string& arg : own) childArgs.push_back(arg.data());
        childArgs.push_back(nullptr);
        const pid_t child = fork();
        if (child == 0) {
            execv("/proc/self/exe", childArgs.data());
            _exit(127);
        }
        int status = 0;
        if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
            WEXITSTATUS(status) != 0)
            result = 1;
    }
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv, argv + argc);
    const std::string area = takeArea(argc, argv);
    ::testing::InitGoogleMock(&argc, argv);
    if (area.empty()) {
        const std::vector<std::string> areas = test::areasTaken(GTEST_FLAG_GET(filter));
        if (areas.size() > 1) return runEachArea(args, areas);
        if (areas.size() == 1) test::setCurrentArea(areas.front());
    } else {
        test::setCurrentArea(area);
        GTEST_FLAG_SET(filter, test::areaFilter(area, GTEST_FLAG_GET(filter)));
    }
    if (!test::currentArea().empty())
        qputenv("TOVAN_TEST_AREA", QByteArray::fromStdString(test::currentArea()));
    // Screens are tested as real widgets without a display.
    QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (platform.isEmpty()) platform = "offscreen";
    // The offscreen screen is 800 x 600 unless told otherwise, smaller than
    // the windows the tests open; a press that drag-scrolling holds back is
    // replayed on the widget found at its screen position, and beyond the
    // screen there is none. One screen larger than any test window, in a file
    // of this process's own: a death test re-runs the program, which inherits
    // the platform naming its parent's file, and writes a file of its own
    // rather than depend on how long its parent keeps one.
    const QString screensPrefix = QDir::temp().filePath(QStringLiteral("tovan-offscreen-"));
    const QByteArray inheritedScreens = "offscreen:configfile=" + screensPrefix.toLocal8Bit();
    QFile screens(screensPrefix +
                  QStringLiteral("%1.json").arg(QCoreApplication::applicationPid()));
    if ((platform == "offscreen" || platform.startsWith(inheritedScreens)) &&
        screens.open(QIODevice::WriteOnly)) {
        screens.write(R"({"screens":[{"name":"OffscreenScreen","x":0,"y":0,"width":3840,)"
                      R"("height":2160,"logicalDpi":96,"logicalBaseDpi":96,"dpr":1}]})");
        screens.close();
        platform = "offscreen:configfile=" + screens.fileName().toLocal8Bit();
    } else if (platform.startsWith(inheritedScreens)) {
        platform = "offscreen";
    }
    qputenv("QT_QPA_PLATFORM", platform);
    if (qgetenv("TZ").isEmpty()) qputenv("TZ", "Asia/Riyadh");
    // Stored files live under a home of this run's own, so that two test
    // programs run side by side (or from two checkouts) never open one
    // database, and none is left from an earlier run or schema. Children
    // (death tests, the runner programs) inherit it through the environment.
    std::optional<QTemporaryDir> home;
    if (qEnvironmentVariableIsEmpty("TOVAN_TEST_HOME")) {
        home.emplace(QDir::temp().filePath(QStringLiteral("tovan-test-home-XXXXXX")));
        if (home->isValid()) qputenv("TOVAN_TEST_HOME", home->path().toLocal8Bit());
    }
    if (!qEnvironmentVariableIsEmpty("TOVAN_TEST_HOME"))
        qputenv("HOME", qgetenv("TOVAN_TEST_HOME"));
    QStandardPaths::setTestModeEnabled(true);
    // Tests reach loopback only; any other target fails at once.
    LanTargets::restrictToLoopback(true);
    // As the program does before its first open.
    AppDatabase::setOrderDataFill(&HomeStatisticsLocalService::fillOrderData);
    // The program's own application object, so its guarded zone is under test too.
    GuardedApplication app(argc, argv);
    screens.remove();
    // The program sets such a label plain and logs it; a test that shows one
    // fails, so a screen that makes a label outside the kit is caught.
    setPlainTextReporter([](const QString& where) {
        ADD_FAILURE() << "A label reached the screen guessing rich text; make it a PlainLabel "
                         "(or with styledLabel): "
                      << where.toStdString();
    });
    ::testing::UnitTest::GetInstance()->listeners().Append(new test::ClockResetListener);
    const int result = RUN_ALL_TESTS();
    // Widgets the last test retired with deleteLater() go in one turn of a
    // real event loop, before the leak check at exit.
    QTimer::singleShot(0, &app, &QCoreApplication::quit);
    app.exec();
    return result;
}
