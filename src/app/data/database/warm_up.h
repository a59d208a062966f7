#pragma once

#include <QCoroFuture>
#include <QCoroTask>
#include <QFuture>
#include <QPromise>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

class Database;

// A warm-up under way on one database (a search copy read aside), by name,
// from the moment it starts until it ends, whatever its outcome. A search
// typed meanwhile waits for it: made on the worker, the same copy would cost
// as much again, hold every other job behind it, and the warm-up's copy
// would then be thrown away.
class WarmUpUnderWay {
public:
    WarmUpUnderWay(const Database* db, std::string name)
        : key_(db, std::move(name)), promise_(std::make_shared<QPromise<void>>()) {
        promise_->start();
        std::lock_guard lock(mutex());
        underWay()[key_] = promise_;
    }
    ~WarmUpUnderWay() {
        {
            std::lock_guard lock(mutex());
            const auto found = underWay().find(key_);
            if (found != underWay().end() && found->second == promise_) underWay().erase(found);
        }
        promise_->finish();
    }
    WarmUpUnderWay(const WarmUpUnderWay&) = delete;
    WarmUpUnderWay& operator=(const WarmUpUnderWay&) = delete;

    // Ends when the warm-up of that name under way on `db` ends; at once
    // when none is.
    static QCoro::Task<> awaited(const Database* db, std::string name) {
        std::optional<QFuture<void>> future;
        {
            std::lock_guard lock(mutex());
            const auto found = underWay().find(Key(db, std::move(name)));
            if (found != underWay().end()) future = found->second->future();
        }
        if (future && !future->isFinished()) co_await *future;
    }

private:
    using Key = std::pair<const Database*, std::string>;
    static std::mutex& mutex() {
        static std::mutex m;
        return m;
    }
    static std::map<Key, std::shared_ptr<QPromise<void>>>& underWay() {
        static std::map<Key, std::shared_ptr<QPromise<void>>> map;
        return map;
    }

    Key key_;
    std::shared_ptr<QPromise<void>> promise_;
};
