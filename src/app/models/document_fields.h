#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>
#include <stdexcept>

#include "helper/json.h"

// Readers and writers shared by the document records, on top of the member
// readers of json_fields.h. For a value that must hold a date or a nested JSON
// text, the empty text counts as empty like a missing key or null: nothing
// else can be meant by it.
namespace DocField {

// A required text holding a date-time (ISO, 'T' or a space); anything else
// throws ModelTypeError.
QDateTime dateTime(const Json& map, const char* key);
// Missing, null or "" give nothing; other values must be date texts.
std::optional<QDateTime> optDateTime(const Json& map, const char* key);
// The tolerant form: anything that is not a date text gives nothing.
std::optional<QDateTime> lenientDateTime(const Json& map, const char* key);

// A required JSON text holding an object; anything else, malformed text
// included, throws ModelTypeError.
Json objectText(const Json& map, const char* key);
std::optional<Json> optObjectText(const Json& map, const char* key);

// A required JSON text holding a list of objects.
Json objectListText(const Json& map, const char* key);
// Missing, null or "" give an empty list.
Json optObjectListText(const Json& map, const char* key);

// The tolerant form: a nested record given as a non-empty JSON text or as a
// map; nothing for anything else.
std::optional<Json> nestedRecord(const Json& map, const char* key);

// The value itself when it is a list of objects; else ModelTypeError.
const Json& objects(const char* key, const Json& list);

// An integer flag, missing meaning 0: true exactly when it is 1.
bool isOne(const Json& map, const char* key);

}  // namespace DocField

// A priced line without a price-type key: its price cannot be read. The upload
// run records it as the failure of that document.
class MissingPriceTypeKey : public std::logic_error {
public:
    explicit MissingPriceTypeKey(const std::string& what)
        : std::logic_error(what + ": no price type key") {}
};

// Reads every element of a JSON list with the record's reader.
template <typename T, typename Reader>
QList<T> readList(const Json& list, Reader reader) {
    QList<T> out;
    out.reserve(static_cast<qsizetype>(list.size()));
    for (const Json& element : list) out.append(reader(element));
    return out;
}

// The list of the records' maps; `write` picks the form.
template <typename T, typename Writer>
Json writeList(const QList<T>& items, Writer write) {
    Json out = Json::array();
    for (const T& item : items) out.push_back(write(item));
    return out;
}

template <typename T>
Json writeList(const QList<T>& items) {
    return writeList(items, [](const T& item) { return item.toJson(); });
}

// A nested record as the JSON text of its own map, or null.
template <typename T>
Json jsonTextOrNull(const std::optional<T>& record) {
    return record ? Json(dumpJsonText(record->toJson())) : Json();
}

// The document code when set, else the row id.
QString codeOrId(const QString& code, qint64 id);
// The code a document shows before it has one: prefix, year, "-", and the id
// padded with "0" to at least 3 characters ("SAL-2025-007").
QString fallbackDocumentCode(const QString& prefix, const QDateTime& date, qint64 id);
