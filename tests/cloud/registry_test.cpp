/*
 * Checks the service registry that builds and hands out the app's objects, first with small local
 * types and then with the app's real registrations. `Leaf` and `Root` form a two-step dependency
 * and write their destruction to a shared log, while a construction observer notes the name of
 * each type that gets built. The tests at the end work on process-wide state, the app info and
 * `getIt()`, and clear what they changed.
 */
#include <gtest/gtest.h>

#include "app/presentation/main/controller/main_desktop_cubit.h"

#include <QLoggingCategory>
#include <QStringList>
#include <memory>
#include <string>
#include <vector>

#include "app/app_info.h"
#include "app/data/api/dio_client.h"
#include "app/dependencies.h"
#include "app/service_registry.h"
#include "app/services/api/employee_api_service.h"
#include "app/services/api/main_api_service.h"
#include "cloud_fixture.h"

namespace rt {

struct Leaf {
    explicit Leaf(std::vector<std::string>& log) : log(log) {}
    ~Leaf() { log.push_back("~Leaf"); }
    std::vector<std::string>& log;
};
struct Root {
    Root(std::shared_ptr<Leaf> leaf, std::vector<std::string>& log)
        : leaf(std::move(leaf)), log(log) {}
    // The body runs before the `leaf` member is released, so "~Root" is logged while the Leaf is
    // still alive.
    ~Root() { log.push_back("~Root"); }
    std::shared_ptr<Leaf> leaf;
    std::vector<std::string>& log;
};
struct Controller {};
struct Selfish {};
struct Unregistered {};

}  // namespace rt

namespace rt {
namespace {

class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        registry.setConstructionObserver(
            [this](const std::type_info& type) { built.push_back(serviceTypeName(type)); });
        registry.registerSingleton<Leaf>([this] { return std::make_shared<Leaf>(log); });
        // The dependency is looked up inside the maker, so Leaf is built when Root is first needed
        // and not at registration.
        registry.registerSingleton<Root>(
            [this] { return std::make_shared<Root>(registry.get<Leaf>(), log); });
        registry.registerFactory<Controller>([] { return std::make_shared<Controller>(); });
    }
    // Members are destroyed in reverse order, so `log` has to stand above `registry`: singletons
    // still held at the end of a test write to it from their destructors.
    std::vector<std::string> log;
    std::vector<std::string> built;
    ServiceRegistry registry;
};

TEST_F(RegistryTest, SingletonsAreSharedFactoriesAreNew) {
    EXPECT_EQ(registry.get<Root>(), registry.get<Root>());
    EXPECT_NE(registry.get<Controller>(), registry.get<Controller>());
    // Leaf comes before Root because Root's maker has to fetch it first. The second Root lookup
    // adds nothing, while each Controller lookup builds one more.
    EXPECT_EQ(built, (std::vector<std::string>{"rt::Leaf", "rt::Root", "rt::Controller",
                                               "rt::Controller"}));
}

TEST_F(RegistryTest, RegistrationBuildsNothing) {
    EXPECT_TRUE(built.empty());
    EXPECT_FALSE(registry.isBuilt<Leaf>());
}

TEST_F(RegistryTest, UnregisteredLookupNamesTheType) {
    try {
        registry.get<Unregistered>();
        FAIL() << "expected ServiceNotRegistered";
    } catch (const ServiceNotRegistered& error) {
        // The message has to name the type, or a missing registration would be hard to find.
        EXPECT_NE(std::string(error.what()).find("Unregistered"), std::string::npos);
    }
}

TEST_F(RegistryTest, ThrowingMakeIsRetriedOnTheNextLookup) {
    int attempts = 0;
    // Fails on the first call only, and counts the calls so that the end of the test can check
    // them.
    registry.replaceSingleton<Leaf>([&]() -> std::shared_ptr<Leaf> {
        if (++attempts == 1) throw std::runtime_error("disk on fire");
        return std::make_shared<Leaf>(log);
    });
    // The inner try checks the message and rethrows, so that EXPECT_THROW can check the type.
    EXPECT_THROW(
        {
            try {
                // The failure happens one level down, in Leaf's maker, and has to come through
                // Root's lookup unchanged.
                registry.get<Root>();
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ(e.what(), "disk on fire");
                throw;
            }
        },
        std::runtime_error);
    EXPECT_FALSE(registry.isBuilt<Root>());
    EXPECT_NE(registry.get<Root>(), nullptr);
    // One failed call and one good one: the failure was not remembered, and Leaf was not built
    // again after it succeeded.
    EXPECT_EQ(attempts, 2);
}

TEST_F(RegistryTest, ReentrantConstructionThrows) {
    // The maker asks for the very type it is building, which would recurse without end if the
    // registry did not notice.
    registry.registerSingleton<Selfish>([this] {
        registry.get<Selfish>();
        return std::make_shared<Selfish>();
    });
    EXPECT_THROW(registry.get<Selfish>(), ServiceCycle);
    // Not stuck in "building": the same error again, not a different one.
    EXPECT_THROW(registry.get<Selfish>(), ServiceCycle);
}

TEST_F(RegistryTest, SingletonsDieNewestFirst) {
    // Builds Leaf first and Root second, so the newer Root has to go first on reset.
    registry.get<Root>();
    registry.reset();
    EXPECT_EQ(log, (std::vector<std::string>{"~Root", "~Leaf"}));
}

TEST_F(RegistryTest, DoubleRegistrationIsRefusedButTestsMayReplace) {
    EXPECT_THROW(
        registry.registerFactory<Controller>([] { return std::make_shared<Controller>(); }),
        std::logic_error);
    auto fixed = std::make_shared<Controller>();
    // Takes the place of the factory from SetUp: lookups now return this one object instead of a
    // new one.
    registry.replaceInstance(fixed);
    EXPECT_EQ(registry.get<Controller>(), fixed);
}

TEST(AppInfoTest, ReadingBeforeSetThrows) {
    // The app info is shared by the process, so a value left by another test has to be cleared
    // first.
    setAppInfo(std::nullopt);
    EXPECT_THROW(appInfo(), std::logic_error);
    setAppInfo(readPackageInfo());
    EXPECT_FALSE(appInfo().version.isEmpty());
    EXPECT_EQ(appInfo().buildNumber, QStringLiteral("1"));
    setAppInfo(std::nullopt);
}

TEST(SetupDependenciesTest, RegistersWithoutBuildingAndLogs) {
    getIt().reset();
    // Turns on the category's info messages, so that the line expected below is not filtered out.
    QLoggingCategory::setFilterRules(QStringLiteral("ServiceRegistry.info=true"));
    std::vector<std::string> built;
    QStringList log;
    {
        test::LogCapture capture;
        test::await(setupDependencies());
        log = capture.captured();
    }
    // Set after setup, so `built` lists what the lookups below cause.
    getIt().setConstructionObserver(
        [&](const std::type_info& type) { built.push_back(serviceTypeName(type)); });

    EXPECT_TRUE(
        log.contains(QStringLiteral("ServiceRegistry: Setup Dependencies Successfully  🐣")));
    EXPECT_FALSE(getIt().isBuilt<DioClient>());

    // Dependencies are built first, each once.
    find<EmployeeApiService>();
    find<EmployeeApiService>();
    find<MainApiService>();
    // Three lookups, three names: the second EmployeeApiService lookup builds nothing, and
    // MainApiService uses the DioClient that is already there.
    EXPECT_EQ(built,
              (std::vector<std::string>{"DioClient", "EmployeeApiService", "MainApiService"}));
    // The desktop screen stack is a factory: a new controller per lookup.
    EXPECT_NE(find<MainDesktopCubit>(), find<MainDesktopCubit>());
    getIt().reset();
    setAppInfo(std::nullopt);
}

}  // namespace
}  // namespace rt
