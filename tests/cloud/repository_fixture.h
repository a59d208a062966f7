/*
 * Adds a real database file, a configuration repository and an in-memory keystore to the cloud
 * fixture. SetUp opens and registers the database, and a test then calls `makeConfig` itself. Each
 * such call works on the same file and replaces the earlier registrations, so a second repository
 * can show what the first one stored.
 */
#pragma once

#include <QFileInfo>
#include <map>
#include <memory>
#include <optional>

#include "app/data/api/exceptions.h"
#include "app/data/database/app_database.h"
#include "app/data/database/database.h"
#include "app/repository/config_repository.h"
#include "cloud_fixture.h"
#include "platform/secret_store.h"

namespace test {

// A keystore held in memory; `available` false plays a machine without one.
class FakeSecretStore : public SecretStore {
public:
    QCoro::Task<bool> isAvailable(std::chrono::milliseconds) override { co_return available; }
    QCoro::Task<std::optional<QString>> read(QString key) override {
        // In a coroutine the error is kept in the task and comes out where the task is awaited,
        // not at the call.
        if (!available) throw SecretStoreError("no keystore");
        auto it = entries.find(key);
        if (it == entries.end()) co_return std::nullopt;
        co_return it->second;
    }
    QCoro::Task<> write(QString key, QString value) override {
        if (!available) throw SecretStoreError("no keystore");
        entries[key] = value;
        co_return;
    }
    QCoro::Task<> remove(QString key) override {
        if (!available) throw SecretStoreError("no keystore");
        // Removing a key that is not there does nothing.
        entries.erase(key);
        co_return;
    }
    bool available = true;
    std::map<QString, QString> entries;
};

// The text of the ApiExceptionMessage the task fails with.
template <typename T>
QString failureText(QCoro::Task<T>&& task) {
    // Only an ApiExceptionMessage is turned into text; another exception passes on to the test.
    try {
        test::await(std::move(task));
    } catch (const ApiExceptionMessage& e) {
        return e.text();
    }
    // ADD_FAILURE and not FAIL, which returns without a value and so does not compile in a
    // function that returns a QString.
    ADD_FAILURE() << "the task did not fail with a message";
    return {};
}

// The cloud fixture with a real database file and the configuration
// repository over it, registered as the client's configuration source.
class RepositoryTest : public CloudTest {
protected:
    void SetUp() override {
        CloudTest::SetUp();
        openDatabase();
    }

    // Can be called again to open the same file anew; `db` and the registered instance change
    // together.
    void openDatabase() {
        db = test::await(AppDatabase::openAt(dir.file(QStringLiteral("app_database.db"))));
        getIt().replaceInstance(db);
    }

    // A repository over the file, initialised and registered.
    std::shared_ptr<ConfigRepository> makeConfig(std::shared_ptr<SecretStore> store = nullptr) {
        auto repo = std::make_shared<ConfigRepository>(db, std::move(store));
        // Initialised before it is registered, so no lookup can find a repository that is not
        // ready.
        test::await(repo->init());
        getIt().replaceInstance(repo);
        // Lookup goes by type, so the same object is registered under each interface that clients
        // ask for.
        getIt().replaceInstance<ConfigSource>(repo);
        getIt().replaceSingleton<DeviceConfigSource>([repo] { return repo; });
        return repo;
    }

    Json configRow() {
        const Rows rows = test::await(db->query(QStringLiteral("SELECT * FROM config")));
        EXPECT_EQ(rows.size(), 1u);
        // EXPECT_EQ does not stop the function, so an empty result must be caught before front()
        // is called.
        return rows.empty() ? Json() : rows.front();
    }
    void sql(const QString& statement, Params params = {}) {
        test::await(db->execute(statement, std::move(params)));
    }

    // Declared before `db`, so the fixture lets go of its database handle before the directory
    // object is destroyed.
    test::TempDir dir;
    std::shared_ptr<Database> db;
};

}  // namespace test
