#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// A death test in the "threadsafe" style runs the statement in a fresh run
// of this program; that run must come up with the same large offscreen
// screen as the tests around it, or it dies before the statement.
TEST(OffscreenScreenDeathTest, AReRunChildComesUpWithTheLargeScreen) {
    if (QGuiApplication::platformName() != QLatin1String("offscreen"))
        GTEST_SKIP() << "runs on the offscreen platform";
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const QSize size = QGuiApplication::primaryScreen()->geometry().size();
            std::fprintf(stderr, "child screen %dx%d\n", size.width(), size.height());
            std::fflush(stderr);
            std::_Exit(7);
        },
        ::testing::ExitedWithCode(7), "child screen 3840x2160");
    GTEST_FLAG_SET(death_test_style, style);
}

}  // namespace
