/*
 * Tells the app how to build the sessions feature's pages, through one table keyed by route and
 * another keyed by desktop screen kind. Both hold factories for the same three screens and return
 * a new widget on each call. Two screens need no input, while the display screen needs a session
 * and each table handles its absence in its own way.
 */
#include "app/presentation/sessions/controller/session_screen_descs.h"
#include "app/presentation/sessions/screens/display_session_screen.h"
#include "app/presentation/sessions/screens/previous_sessions_screen.h"
#include "app/presentation/sessions/screens/sessions_screen.h"
#include "app/presentation/main/ui/feature_pages.h"

FeaturePages sessionsFeaturePages() {
    FeaturePages pages;
    pages.routes = {
        {7, QStringLiteral("PreviousSessionsRoute"), false,
         [](const PageRoute&) -> QWidget* { return new PreviousSessionsScreen; }},
        {8, QStringLiteral("DisplaySessionRoute"), false,
         [](const PageRoute& r) -> QWidget* {
             const auto& args =
                 requireArgs<DisplaySessionRouteArgs>(r, DisplaySessionRouteArgs::kName);
             // The arguments can arrive without a session, and dereferencing an empty optional is
             // undefined, so the factory throws an error that names the route instead.
             if (!args.session)
                 throw RouteError(QStringLiteral("Missing required parameter: session of %1")
                                      .arg(r.name)
                                      .toStdString());
             return new DisplaySessionScreen(*args.session);
         }},
        {51, QStringLiteral("SessionsRoute"), false,
         [](const PageRoute&) -> QWidget* { return new SessionsScreen; }},
    };
    pages.desktopScreens = {
        {ScreenKind::sessions, [](const ScreenDesc&) -> QWidget* { return new SessionsScreen; }},
        {ScreenKind::previousSessions,
         [](const ScreenDesc&) -> QWidget* { return new PreviousSessionsScreen; }},
        {ScreenKind::displaySession,
         [](const ScreenDesc& d) -> QWidget* {
             // The cast gives null for a description of another type; this factory then returns no
             // widget, where the route one throws.
             const auto* desc = dynamic_cast<const DisplaySessionScreenDesc*>(&d);
             if (!desc) return nullptr;
             return new DisplaySessionScreen(desc->session);
         }},
    };
    return pages;
}
