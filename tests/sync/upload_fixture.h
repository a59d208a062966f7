/*
 * Sets up an upload against a fake cloud server, so a test can compare the local rows with what
 * the server received. Each test gets its own database file, a client, a repository built on both,
 * and docs to make documents with. A test adds documents, calls upload(), then reads stored(),
 * uploadPaths() and remoteIdOf(). The run needs a guard from gate, which upload() takes and gives
 * back, so the runs of one test go one after another.
 */
#pragma once

#include <functional>
#include <vector>

#include "app/data/database/app_database.h"
#include "app/services/sync/upload_gate.h"
#include "cloud/cloud_fixture.h"
#include "sync/upload_documents.h"

namespace upload {

using fake_cloud::FaultRule;

struct RunResult {
    QList<SyncFailure> failures;
    std::vector<std::pair<int, int>> progress;
};

class UploadTest : public test::CloudTest {
protected:
    void SetUp() override {
        CloudTest::SetUp();
        enrolDevice();
        config->snapshot.deviceId = QStringLiteral("7");
        // A document delivered again under the same code is stored once, so a repeated send does
        // not show in stored().
        server.setDedupByCode(true);
        Clock::fix(test::local(2025, 3, 5, 10));
        db = test::await(AppDatabase::openAt(dir.file(QStringLiteral("app_database.db"))));
        getIt().replaceInstance(db);
        configRepository = std::make_shared<ConfigRepository>(db);
        test::await(configRepository->init());
        client = std::make_shared<DioClient>(fastOptions());
        repository =
            std::make_shared<SyncRepository>(repositoryServices(db, client, configRepository));
        docs = std::make_unique<Documents>(db);
        docs->addPeople();
    }
    void TearDown() override {
        docs.reset();
        repository.reset();
        CloudTest::TearDown();
    }

    RunResult upload() {
        // Lives until the return, so the gate is free for the next call. No other guard of this
        // gate may be alive here.
        auto guard = gate.tryEnter();
        EXPECT_TRUE(guard.has_value());
        RunResult result;
        auto onProgress = [&result](int done, int total) {
            result.progress.emplace_back(done, total);
        };
        result.failures = test::await(repository->uploadCasherData(*guard, onProgress));
        return result;
    }

    void signIn(qint64 employeeId) {
        ConfigModel::Changes changes;
        changes.userLoggedInId = employeeId;
        test::await(configRepository->update(changes));
    }

    // The paths of the requests below /mobile that uploaded, in order.
    std::vector<QString> uploadPaths() const {
        std::vector<QString> paths;
        for (const auto& request : server.requests()) {
            if (request.method == "POST") paths.push_back(request.path);
        }
        return paths;
    }
    const std::vector<fake_cloud::StoredUpload>& stored(const QString& kind) {
        // Gives an unknown kind a list to refer to, and find() adds no key to the map.
        static const std::vector<fake_cloud::StoredUpload> none;
        const auto it = server.uploads().find(kind);
        return it == server.uploads().end() ? none : it->second;
    }
    Json remoteIdOf(const QString& table, qint64 id, const char* column = "remote_id") {
        return docs->row(table, id)[column];
    }

    test::TempDir dir;
    std::shared_ptr<Database> db;
    std::shared_ptr<ConfigRepository> configRepository;
    std::shared_ptr<DioClient> client;
    std::shared_ptr<SyncRepository> repository;
    std::unique_ptr<Documents> docs;
    UploadGate gate;
};

}  // namespace upload
