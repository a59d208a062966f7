#pragma once

#include <QCoroTask>
#include <memory>
#include <optional>

#include "app/models/session_model.h"

// What navigation needs to know of sales sessions. The sessions repository
// provides it; tests give a fake.
class ActiveSessionSource {
public:
    virtual ~ActiveSessionSource() = default;
    // True when the signed-in employee has an open session; false when there
    // is none, nobody is signed in or the lookup fails. Never throws.
    virtual QCoro::Task<bool> hasActiveSession() = 0;
    // The signed-in employee's open session; may throw.
    virtual QCoro::Task<std::optional<SessionModel>> getCurrentSession() = 0;
};

void setActiveSessionSource(std::shared_ptr<ActiveSessionSource> source);
std::shared_ptr<ActiveSessionSource> activeSessionSource();

// Checks for an open session and warns when there is none.
QCoro::Task<bool> ensureActiveSessionForCashierReturn();
