#pragma once

#include "app/models/session_model.h"
#include "app/presentation/main/controller/screen_desc.h"

// The desktop shell's display of one session, holding the record it shows.
struct DisplaySessionScreenDesc : ScreenDesc {
    explicit DisplaySessionScreenDesc(SessionModel s)
        : ScreenDesc(ScreenKind::displaySession), session(std::move(s)) {}
    const SessionModel session;
};
