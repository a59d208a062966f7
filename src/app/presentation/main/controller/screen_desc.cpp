/*
 * Hands out one shared description per kind, created on first request, so that comparing pointers
 * works.
 */
#include "app/presentation/main/controller/screen_desc.h"

#include <map>

std::shared_ptr<const ScreenDesc> ScreenDesc::of(ScreenKind kind) {
    static std::map<ScreenKind, std::shared_ptr<const ScreenDesc>> shared;
    auto& slot = shared[kind];
    if (!slot) slot = std::make_shared<const ScreenDesc>(kind);
    return slot;
}
