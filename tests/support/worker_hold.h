#pragma once

#include <QCoroTask>
#include <QThread>
#include <atomic>
#include <memory>
#include <optional>

#include "app/data/database/database.h"
#include "support/test_helpers.h"

namespace test {

// Keeps the database's worker busy until released, so that the jobs queued
// meanwhile wait behind it: work started then is surely still running when
// the test looks, however quickly the worker would have run it. A job that
// ends before its caller awaits it lets the caller go on at once, and a test
// of what happens meanwhile would see nothing.
class WorkerHold {
public:
    explicit WorkerHold(Database& db) {
        auto job = [held = held_](Tx&) {
            while (held->load()) QThread::msleep(1);
        };
        holding_.emplace(db.run(std::move(job)));
    }
    WorkerHold(const WorkerHold&) = delete;
    WorkerHold& operator=(const WorkerHold&) = delete;
    ~WorkerHold() { release(); }

    // Lets the worker go on and waits until the hold's own job has ended.
    void release() {
        held_->store(false);
        if (holding_) {
            test::await(std::move(*holding_));
            holding_.reset();
        }
    }

private:
    std::shared_ptr<std::atomic<bool>> held_ = std::make_shared<std::atomic<bool>>(true);
    std::optional<QCoro::Task<>> holding_;
};

}  // namespace test
