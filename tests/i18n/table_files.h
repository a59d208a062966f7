#pragma once

#include <QFile>
#include <QString>

#include <functional>

#include "helper/json.h"

// The string table's source files, as the build read them.
inline Json readTableFile(const QString& language) {
    QFile file(QStringLiteral(TOVAN_I18N_DIR "/") + language + QStringLiteral(".json"));
    if (!file.open(QIODevice::ReadOnly)) return Json();
    return Json::parse(file.readAll().toStdString());
}

// Every full key ("cancel", "main.save") of a table file with its text.
inline void forEachText(const Json& table, const std::function<void(const QString&, const QString&)>& fn) {
    for (const auto& [key, value] : table.items()) {
        if (value.is_object()) {
            for (const auto& [inner, text] : value.items())
                fn(QString::fromStdString(key + "." + inner), QString::fromStdString(text.get<std::string>()));
        } else {
            fn(QString::fromStdString(key), QString::fromStdString(value.get<std::string>()));
        }
    }
}
