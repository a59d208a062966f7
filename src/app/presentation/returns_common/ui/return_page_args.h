#pragma once

#include <QString>
#include <memory>
#include <string>

#include "app/presentation/main/controller/screen_desc.h"
#include "app/navigation/route_args.h"

// What the return features' pages ask of their arguments before they build a
// screen: a route without its invoice, or a desktop screen handed the wrong
// description, is a RouteError rather than a screen over nothing.

// The model a route carries as `param`; `route` names the route in the error.
template <typename M>
const M& requireRouteModel(const std::shared_ptr<const M>& model, const char* param,
                           const char* route) {
    if (!model)
        throw RouteError(QStringLiteral("Missing required parameter: %1 of %2")
                             .arg(QString::fromLatin1(param), QString::fromLatin1(route))
                             .toStdString());
    return *model;
}

template <typename D>
const D& requireDesc(const ScreenDesc& desc, const char* what) {
    auto* d = dynamic_cast<const D*>(&desc);
    if (!d) throw RouteError(std::string(what) + " needs its screen description");
    return *d;
}
