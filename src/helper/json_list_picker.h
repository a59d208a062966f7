#pragma once

#include <QStringList>
#include <QtGlobal>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Picks a few members out of every element of a JSON list held as text, in
// one pass over the text, and gives exactly what the engine gives for
//   SELECT l.key, l.type = 'object', json_extract(l.value, '$.a', '$.b.c', ...)
//   FROM json_each(text) AS l
// for the texts it accepts: each path's value as its own JSON text (the
// first member of a name wins, as the engine's path look-up takes it; a
// missing one is null), gathered into one JSON list.
//
// It accepts only what it can answer with certainty: strict JSON (RFC 8259,
// which the engine's reader also accepts), a list whose every element is a
// map, nesting no deeper than kMaxJsonDepth, no NUL. Anything else (a damaged
// text, a list of numbers, a map at the top, a long nesting) gives nothing,
// and the caller asks the engine, whose answer for such text includes its
// errors.
class JsonListPicker {
public:
    // Paths as the engine writes them after '$': ".quantity", ".variable.tax".
    explicit JsonListPicker(const QStringList& paths);
    ~JsonListPicker();
    JsonListPicker(const JsonListPicker&) = delete;
    JsonListPicker& operator=(const JsonListPicker&) = delete;

    struct Element {
        qint64 place = 0;
        // The picked members as one JSON list text, in the order of the paths.
        std::string picked;
    };

    std::optional<std::vector<Element>> pick(std::string_view text) const;

    struct Node;

private:
    std::unique_ptr<Node> root_;
    int pathCount_ = 0;
};

// One value of a picked list (JsonListPicker::Element::picked), when it is
// plain: null, an integer that surely fits in 64 bits, or a string without
// escapes, control characters or bytes that are not UTF-8.
struct PlainScalar {
    enum class Kind { null, integer, text } kind = Kind::null;
    qint64 integer = 0;
    // Points into the picked text.
    std::string_view text;
};

// Reads a picked list into `out` when it holds exactly `count` values and
// every one is plain; false otherwise, and the caller reads the list with
// the JSON reader, which gives the same values for plain ones. Most stored
// lines are plain, and building the reader's values costs more than the
// rest of a figure.
bool readPlainScalars(std::string_view picked, PlainScalar* out, std::size_t count);
