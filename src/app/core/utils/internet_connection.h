#pragma once

#include <QCoroTask>
#include <chrono>

// The reachability probe: one HEAD to the cloud API base URL over a fresh
// connection. Any answer from 200 to 499 in time means reachable.
class AppInternetConnection {
public:
    static constexpr std::chrono::milliseconds kDefaultTimeout{5000};
    // Never fails: every failure is false. Nothing is cached.
    static QCoro::Task<bool> hasAccess(std::chrono::milliseconds timeout = kDefaultTimeout);
};
