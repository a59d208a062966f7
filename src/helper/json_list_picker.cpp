/*
 * Takes chosen members out of a JSON list of objects and hands back, for each element, their raw
 * texts joined into a small JSON array. The constructor turns the member paths into a tree of
 * names, and pick walks the text with a PickScanner that goes down this tree and stores each find
 * under its path's number. readPlainScalars then splits such an array into texts, integers and
 * nulls. Both refuse input outside their simple form, with nothing or false, so a caller needs a
 * full reader to fall back on.
 */
#include "helper/json_list_picker.h"

#include <QUtf8StringView>

#include <cstdint>
#include <stdexcept>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "helper/json.h"

// The engine reads a list three times over to pick from it (to check it, to
// walk it, and each element again for the members), so a month of orders,
// whose lines carry whole product records, took most of a second. This reads
// the text once and never builds a value: it only notes where each wanted
// member's text begins and ends.

struct JsonListPicker::Node {
    struct Child {
        std::string name;
        // Held by pointer because Node is still an incomplete type at this place.
        std::unique_ptr<Node> node;
    };
    // At most 64, a limit the constructor keeps, since PickScanner::object marks the names it has
    // met in the bits of one 64-bit word.
    std::vector<Child> children;
    // The path that ends here, if any.
    int path = -1;
};

namespace {

// Points into the scanned text, which must outlive it. A null begin means the member was not
// found.
struct PickedSpan {
    const char* begin = nullptr;
    const char* end = nullptr;
};

// A reader of one value starts on the value's first byte and, when it returns true, leaves the
// position just behind the last one. After false the position is wherever the fault was met and
// the scan must be given up.
class PickScanner {
public:
    // Keeps a reference to spans, so the owner can refill it between elements; it must have a slot
    // for every path number before object() runs with a tree.
    PickScanner(std::string_view text, std::vector<PickedSpan>& spans)
        : p_(text.data()), end_(text.data() + text.size()), spans_(spans) {}

    bool atEnd() const { return p_ >= end_; }
    // Needs atEnd() to be false.
    char peek() const { return *p_; }
    void next() { ++p_; }
    const char* here() const { return p_; }

    void skipSpace() {
        while (p_ < end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
    }

    // depth counts the brackets already open around this value. Only an object makes use of node:
    // a path that leads into a list or a plain value finds nothing below it.
    bool value(int depth, const JsonListPicker::Node* node) {
        if (p_ >= end_) return false;
        switch (*p_) {
            case '{': return object(depth + 1, node);
            case '[': return array(depth + 1);
            case '"': return string();
            case 't': return literal("true");
            case 'f': return literal("false");
            case 'n': return literal("null");
            default: return number();
        }
    }

    bool object(int depth, const JsonListPicker::Node* node) {
        // The same limit checkJsonDepth sets, which also bounds the recursion here.
        if (depth > kMaxJsonDepth) return false;
        ++p_;
        skipSpace();
        if (p_ < end_ && *p_ == '}') {
            ++p_;
            return true;
        }
        // The engine follows the first member of a name; later ones are
        // read past.
        std::uint64_t seen = 0;
        for (;;) {
            if (p_ >= end_ || *p_ != '"') return false;
            const char* keyBegin = p_ + 1;
            if (!string()) return false;
            // string() has moved past the closing quote, hence the extra 1: for "id" the key
            // begins at offset 1 and the position is 4, so the length is 2.
            const std::string_view key(keyBegin, static_cast<std::size_t>(p_ - 1 - keyBegin));
            skipSpace();
            if (p_ >= end_ || *p_ != ':') return false;
            ++p_;
            skipSpace();
            const JsonListPicker::Node* child = nullptr;
            if (node) {
                for (std::size_t i = 0; i < node->children.size(); ++i) {
                    // A child already marked is passed over, so a repeated name gets no child and
                    // cannot overwrite the first span.
                    if ((seen >> i) & 1U || node->children[i].name != key) continue;
                    seen |= std::uint64_t{1} << i;
                    child = node->children[i].node.get();
                    break;
                }
            }
            const char* valueBegin = p_;
            // A member nobody asked for is read as well, because its end has to be found and its
            // form checked.
            if (!value(depth, child)) return false;
            // A node that is only a step on the way has path -1: with ".a.b" alone, nothing is
            // stored for "a" itself.
            if (child && child->path >= 0)
                spans_[static_cast<std::size_t>(child->path)] = {valueBegin, p_};
            skipSpace();
            if (p_ >= end_) return false;
            if (*p_ == '}') {
                ++p_;
                return true;
            }
            if (*p_ != ',') return false;
            // The loop goes on to demand a quote, so a comma before the closing brace is refused.
            ++p_;
            skipSpace();
        }
    }

    bool array(int depth) {
        if (depth > kMaxJsonDepth) return false;
        ++p_;
        skipSpace();
        if (p_ < end_ && *p_ == ']') {
            ++p_;
            return true;
        }
        for (;;) {
            // Nothing is picked inside a list; its elements are only checked and passed.
            if (!value(depth, nullptr)) return false;
            skipSpace();
            if (p_ >= end_) return false;
            if (*p_ == ']') {
                ++p_;
                return true;
            }
            if (*p_ != ',') return false;
            ++p_;
            skipSpace();
        }
    }

private:
    static bool isHex(char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    }
    static bool isDigit(char c) { return c >= '0' && c <= '9'; }

    // Most of a stored line is text (names, descriptions, price lists), so
    // a string's plain bytes are passed sixteen at a time where the
    // processor allows.
    void skipPlainBytes() {
#ifdef __SSE2__
        // Each comparison sets a byte to all ones where it matches: a quote, a backslash or a
        // control character. The minimum is unsigned, so bytes of 0x80 and above, as in UTF-8
        // text, are not taken for control characters.
        const __m128i quote = _mm_set1_epi8('"');
        const __m128i backslash = _mm_set1_epi8('\\');
        const __m128i control = _mm_set1_epi8(0x1f);
        // A full block must remain, or the load would read past the end. The last bytes, up to
        // fifteen, are left to the loop in string().
        while (end_ - p_ >= 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p_));
            // A byte at or below 0x1f is one that the unsigned minimum leaves as it is.
            const __m128i special =
                _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, quote),
                                          _mm_cmpeq_epi8(bytes, backslash)),
                             _mm_cmpeq_epi8(_mm_min_epu8(bytes, control), bytes));
            const int mask = _mm_movemask_epi8(special);
            if (mask != 0) {
                // Bit 0 of the mask belongs to the first byte, so the count of trailing zeros is
                // the distance to the first special byte.
                p_ += __builtin_ctz(static_cast<unsigned>(mask));
                return;
            }
            p_ += 16;
        }
#endif
    }

    bool string() {
        // Steps over the opening quote, which the caller has already seen.
        ++p_;
        while (p_ < end_) {
            skipPlainBytes();
            if (p_ >= end_) break;
            const auto c = static_cast<unsigned char>(*p_);
            if (c == '"') {
                ++p_;
                return true;
            }
            // Control characters, the NUL among them, are refused inside a
            // string by both readers; the engine would end the text at a NUL.
            if (c < 0x20) return false;
            if (c == '\\') {
                if (end_ - p_ < 2) return false;
                const char e = p_[1];
                if (e == '"' || e == '\\' || e == '/' || e == 'b' || e == 'f' || e == 'n' ||
                    e == 'r' || e == 't') {
                    p_ += 2;
                } else if (e == 'u') {
                    // The whole escape takes six bytes: the backslash, the u and four hex digits.
                    if (end_ - p_ < 6 || !isHex(p_[2]) || !isHex(p_[3]) || !isHex(p_[4]) ||
                        !isHex(p_[5]))
                        return false;
                    p_ += 6;
                } else {
                    return false;
                }
                continue;
            }
            // Reached by a plain byte when fewer than sixteen remain or when the block step is not
            // compiled in.
            ++p_;
        }
        return false;
    }

    bool literal(std::string_view word) {
        // The length is compared first, so the view never reaches past the end.
        if (static_cast<std::size_t>(end_ - p_) < word.size() ||
            std::string_view(p_, word.size()) != word)
            return false;
        p_ += word.size();
        return true;
    }

    bool digits() {
        if (p_ >= end_ || !isDigit(*p_)) return false;
        while (p_ < end_ && isDigit(*p_)) ++p_;
        return true;
    }

    // -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
    bool number() {
        if (p_ < end_ && *p_ == '-') ++p_;
        if (p_ >= end_) return false;
        // Nothing may follow a leading zero but a fraction or an exponent. In "01" the number ends
        // after the 0, and the caller refuses the 1 because it expects a comma or a closing
        // bracket.
        if (*p_ == '0') {
            ++p_;
        } else if (!digits()) {
            return false;
        }
        if (p_ < end_ && *p_ == '.') {
            ++p_;
            if (!digits()) return false;
        }
        if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
            ++p_;
            if (p_ < end_ && (*p_ == '+' || *p_ == '-')) ++p_;
            if (!digits()) return false;
        }
        return true;
    }

    const char* p_;
    const char* end_;
    std::vector<PickedSpan>& spans_;
};

}  // namespace

// Paths with a common beginning share nodes: ".a.b" and ".a.c" make one node "a" with two
// children. Paths are numbered in the order given, which is also the order of the values in
// Element::picked. Throws std::invalid_argument for a path it cannot follow.
JsonListPicker::JsonListPicker(const QStringList& paths) : root_(std::make_unique<Node>()) {
    for (const QString& path : paths) {
        if (!path.startsWith(QLatin1Char('.')) || path.contains(QLatin1Char('[')) ||
            path.contains(QLatin1Char('"')))
            throw std::invalid_argument("JsonListPicker: only plain member paths");
        Node* node = root_.get();
        for (const QString& part : path.mid(1).split(QLatin1Char('.'))) {
            if (part.isEmpty()) throw std::invalid_argument("JsonListPicker: an empty name");
            const std::string name = part.toStdString();
            Node* found = nullptr;
            for (Node::Child& child : node->children)
                if (child.name == name) found = child.node.get();
            if (!found) {
                // The shift in PickScanner::object is defined only for bits 0 to 63.
                if (node->children.size() >= 64)
                    throw std::invalid_argument("JsonListPicker: too many names");
                node->children.push_back({name, std::make_unique<Node>()});
                found = node->children.back().node.get();
            }
            node = found;
        }
        node->path = pathCount_++;
    }
}

// Defined here because destroying the tree needs the complete Node type.
JsonListPicker::~JsonListPicker() = default;

// With the paths ".id" and ".total", the text [{"id":7,"x":1}] gives one element with place 0 and
// picked "[7,null]". An empty list gives an empty vector; nothing is returned only when the text
// is not a well-formed list of objects, even if the fault comes after elements already picked.
std::optional<std::vector<JsonListPicker::Element>> JsonListPicker::pick(
    std::string_view text) const {
    std::vector<PickedSpan> spans;
    PickScanner scan(text, spans);
    std::vector<Element> out;
    scan.skipSpace();
    if (scan.atEnd() || scan.peek() != '[') return std::nullopt;
    scan.next();
    scan.skipSpace();
    if (!scan.atEnd() && scan.peek() == ']') {
        scan.next();
    } else {
        for (;;) {
            // An element of another kind is answered by the engine, which may
            // refuse to pick from it.
            if (scan.atEnd() || scan.peek() != '{') return std::nullopt;
            // Cleared for each element, or a missing member would repeat the span of the element
            // before.
            spans.assign(static_cast<std::size_t>(pathCount_), PickedSpan{});
            // The outer list is level 1, so an element starts at 2 and the count agrees with
            // checkJsonDepth.
            if (!scan.object(2, root_.get())) return std::nullopt;
            Element element;
            element.place = static_cast<qint64>(out.size());
            element.picked.push_back('[');
            for (std::size_t i = 0; i < spans.size(); ++i) {
                if (i > 0) element.picked.push_back(',');
                // A missing member and one that holds null look the same in the result.
                if (spans[i].begin)
                    element.picked.append(spans[i].begin, spans[i].end);
                else
                    element.picked.append("null");
            }
            element.picked.push_back(']');
            out.push_back(std::move(element));
            scan.skipSpace();
            if (scan.atEnd()) return std::nullopt;
            if (scan.peek() == ']') {
                scan.next();
                break;
            }
            if (scan.peek() != ',') return std::nullopt;
            scan.next();
            scan.skipSpace();
        }
    }
    scan.skipSpace();
    // Anything but white space behind the list refuses the whole text.
    if (!scan.atEnd()) return std::nullopt;
    return out;
}

// Expects exactly count values with no spaces between them, and out must have room for that many.
// When it returns false, the first entries of out may already be overwritten.
bool readPlainScalars(std::string_view picked, PlainScalar* out, std::size_t count) {
    if (picked.size() < 2 || picked.front() != '[' || picked.back() != ']') return false;
    std::size_t at = 1;
    const std::size_t end = picked.size() - 1;
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) {
            if (at >= end || picked[at] != ',') return false;
            ++at;
        }
        if (at >= end) return false;
        PlainScalar& value = out[i];
        const char first = picked[at];
        if (first == '"') {
            // Finds an escaped quote too, but then the backslash before it is part of the text and
            // the loop below refuses it.
            const std::size_t close = picked.find('"', at + 1);
            if (close == std::string_view::npos || close >= end) return false;
            const std::string_view text = picked.substr(at + 1, close - at - 1);
            // An escape, a control character or text that is not UTF-8 is
            // the reader's to judge.
            for (const char c : text)
                if (c == '\\' || static_cast<unsigned char>(c) < 0x20) return false;
            if (!QUtf8StringView(text.data(), static_cast<qsizetype>(text.size())).isValidUtf8())
                return false;
            value = {PlainScalar::Kind::text, 0, text};
            at = close + 1;
        } else if (picked.substr(at, 4) == "null") {
            value = {};
            at += 4;
        } else {
            const bool negative = first == '-';
            std::size_t digit = at + (negative ? 1 : 0);
            const std::size_t start = digit;
            qint64 magnitude = 0;
            while (digit < end && picked[digit] >= '0' && picked[digit] <= '9') {
                // Stops adding after eighteen digits so the sum cannot overflow; the count goes
                // on, and a longer number is refused below.
                if (digit - start < 18) magnitude = magnitude * 10 + (picked[digit] - '0');
                ++digit;
            }
            const std::size_t digits = digit - start;
            // Eighteen digits always fit; a leading zero, a fraction or an
            // exponent is the reader's.
            if (digits == 0 || digits > 18 || (digits > 1 && picked[start] == '0')) return false;
            // A number has to end at a comma or the closing bracket: "1.5" stops at the point and
            // is refused.
            if (digit < end && picked[digit] != ',') return false;
            value = {PlainScalar::Kind::integer, negative ? -magnitude : magnitude, {}};
            at = digit;
        }
    }
    // False when more values follow than were asked for.
    return at == end;
}
