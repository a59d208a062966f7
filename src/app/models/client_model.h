/*
 * Holds one client as a plain value that can be compared, hashed, copied with changes and carried
 * through JSON as an object or as text.
 */
#pragma once

#include <QHashFunctions>
#include <QString>
#include <optional>

#include "app/core/enums/enums.h"
#include "helper/json.h"

class ClientModel {
public:
    qint64 id = 0;
    QString name{};
    // Unset and empty text are different values, for == as for the hash.
    std::optional<QString> phone{};
    std::optional<QString> address{};
    std::optional<QString> taxNumber{};
    std::optional<QString> commercialNumber{};
    ClientTypeEnum type = ClientTypeEnum::individual;

    // A field left empty keeps its value; the id never changes.
    struct Changes {
        // Since unset means "keep", copyWith can turn a phone into empty text but cannot make it
        // unset again.
        std::optional<QString> name{};
        std::optional<QString> phone{};
        std::optional<QString> address{};
        std::optional<QString> taxNumber{};
        std::optional<QString> commercialNumber{};
        std::optional<ClientTypeEnum> type{};
    };
    ClientModel copyWith(const Changes& c) const;

    static ClientModel fromJson(const Json& map);
    // Also the row of the clients table.
    Json toJson() const;
    static ClientModel fromJsonString(const QString& text);
    QString toJsonString() const;

    bool operator==(const ClientModel& o) const = default;
};

size_t qHash(const ClientModel& c, size_t seed = 0) noexcept;
