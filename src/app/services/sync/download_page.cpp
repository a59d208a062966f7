#include "app/services/sync/download_page.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <sqlite3.h>

#include <limits>
#include <utility>

#include "app/data/database/database.h"
#include "helper/json.h"
#include "helper/parse.h"

namespace master_data {

PageColumns::PageColumns(std::vector<std::string> names, const std::string& idColumn,
                         std::string table)
    : names_(std::move(names)), table_(std::move(table)) {
    index_.reserve(names_.size());
    for (int i = 0; i < int(names_.size()); ++i) index_.emplace(names_[std::size_t(i)], i);
    if (!idColumn.empty()) idIndex_ = indexOf(idColumn);
}

int PageColumns::indexOf(const std::string& key) const {
    const auto it = index_.find(key);
    return it == index_.end() ? -1 : it->second;
}

// The SAX reader behind decodePage. It follows where each event falls (the
// answer, its "data", the "items" list, a row, a column's value, or anything
// skipped) and writes column values into the page as they come. A column's
// object or list is written out as compact JSON while it is read, by the
// library's own writer, so its text is the one the tree reader's dump gives.
class PageDecoder {
public:
    PageDecoder(const PageColumns& columns, std::size_t bodySize)
        : columns_(columns),
          writer_(nlohmann::detail::output_adapter<char, std::string>(nested_), ' ',
                  Json::error_handler_t::replace) {
        page_.columns_ = columns.size();
        // Texts are most of a page; they never take more than the body.
        page_.texts_.reserve(bodySize);
    }

    bool unusableId() const { return unusableId_; }

    std::optional<DecodedPage> result() && {
        if (!answerObject_ || !dataObject_ || items_ != Items::list) return std::nullopt;
        return std::move(page_);
    }

    // ---- nlohmann SAX interface ----
    bool null() { return scalar(Json(nullptr), PageValue{}); }
    bool boolean(bool value) {
        // Bound as 1/0 elsewhere, but never an id.
        const bool id = expect_ == Expect::column && column_ == columns_.idIndex();
        return scalar(Json(value), id ? PageValue{} : integerValue(value ? 1 : 0));
    }
    bool number_integer(std::int64_t value) { return scalar(Json(value), integerValue(value)); }
    bool number_unsigned(std::uint64_t value) {
        if (value <= std::uint64_t(std::numeric_limits<std::int64_t>::max()))
            return scalar(Json(value), integerValue(std::int64_t(value)));
        return scalar(Json(value), realValue(double(value)));
    }
    bool number_float(double value, const std::string&) {
        return scalar(Json(value), realValue(value));
    }
    bool string(std::string& value) {
        if (building()) {
            writeNested(Json(std::move(value)));
            return true;
        }
        // Only a column's text is kept; every other text is skipped unread.
        if (expect_ == Expect::column) setColumn(textValue(value));
        return valueSeen();
    }
    bool binary(Json::binary_t&) {
        // Never sent by the text reader; counts as a value that is not kept.
        return valueSeen();
    }
    bool start_object(std::size_t) {
        if (building()) {
            openNested(false);
            return true;
        }
        switch (expect_) {
            case Expect::answer: answerObject_ = true; return open(Where::answer);
            case Expect::data: dataObject_ = true; return open(Where::data);
            case Expect::items: items_ = Items::wrong; return open(Where::skipped);
            case Expect::row: return startRow();
            case Expect::column: openNested(false); return true;
            case Expect::skip: return open(Where::skipped);
        }
        return true;
    }
    bool start_array(std::size_t) {
        if (building()) {
            openNested(true);
            return true;
        }
        switch (expect_) {
            case Expect::answer: answerObject_ = false; return open(Where::skipped);
            case Expect::data: dataObject_ = false; return open(Where::skipped);
            case Expect::items: items_ = Items::list; return open(Where::items);
            case Expect::row: items_ = Items::wrong; return open(Where::skipped);
            case Expect::column: openNested(true); return true;
            case Expect::skip: return open(Where::skipped);
        }
        return true;
    }
    bool key(std::string& name) {
        if (building()) {
            nestedKey(std::move(name));
            return true;
        }
        expect_ = Expect::skip;
        switch (where_.back()) {
            case Where::answer:
                if (name == "data") {
                    // A later "data" replaces what an earlier one gave.
                    dataObject_ = false;
                    clearItems();
                    expect_ = Expect::data;
                }
                break;
            case Where::data:
                if (name == "items") {
                    clearItems();
                    expect_ = Expect::items;
                }
                break;
            case Where::row:
                column_ = columns_.indexOf(name);
                if (column_ >= 0) expect_ = Expect::column;
                break;
            case Where::items:
            case Where::skipped: break;
        }
        return true;
    }
    bool end_object() { return close(); }
    bool end_array() { return close(); }
    bool parse_error(std::size_t position, const std::string&,
                     const nlohmann::detail::exception& failure) {
        if (const auto* parse = dynamic_cast<const Json::parse_error*>(&failure)) throw *parse;
        // A number too large for a real: malformed, as parseJson says.
        throw Json::parse_error::create(101, nlohmann::detail::position_t{position, 0, 0},
                                        failure.what(), nullptr);
    }

private:
    // Where the events are: the container open at each level.
    enum class Where : std::uint8_t { answer, data, items, row, skipped };
    // What the next value is for.
    enum class Expect : std::uint8_t { answer, data, items, row, column, skip };
    enum class Items : std::uint8_t { missing, list, wrong };

    static PageValue integerValue(std::int64_t value) {
        PageValue v;
        v.kind = PageValue::Kind::integer;
        v.integer = value;
        return v;
    }
    static PageValue realValue(double value) {
        PageValue v;
        v.kind = PageValue::Kind::real;
        v.real = value;
        return v;
    }
    PageValue textValue(std::string_view text) {
        PageValue v;
        v.kind = PageValue::Kind::text;
        v.offset = page_.texts_.size();
        v.size = text.size();
        page_.texts_.append(text);
        return v;
    }

    bool building() const { return !levels_.empty(); }

    // ---- a column's object or list, as compact JSON text ----
    // Its first element needs no comma before it.
    void beforeNestedValue() {
        if (levels_.empty()) {
            nested_.clear();
            rebuild_ = false;
            return;
        }
        Level& level = levels_.back();
        if (level.array) {
            if (!level.empty) nested_ += ',';
            level.empty = false;
        }
    }
    void openNested(bool array) {
        beforeNestedValue();
        nested_ += array ? '[' : '{';
        levels_.push_back(Level{array, true, keys_.size()});
    }
    void writeNested(const Json& scalar) {
        beforeNestedValue();
        writer_.dump(scalar, false, false, 0);
    }
    void nestedKey(std::string name) {
        Level& level = levels_.back();
        if (!level.empty) nested_ += ',';
        level.empty = false;
        const std::size_t at = nested_.size();
        writer_.dump(Json(std::move(name)), false, false, 0);
        const std::string_view written = std::string_view(nested_).substr(at);
        // The tree reader keeps a repeated key once, in its first place, with
        // its last value: such a value is read again through it. So is one
        // with too many keys to compare cheaply.
        const std::size_t siblings = keys_.size() - level.firstKey;
        if (siblings >= kComparedKeys) {
            rebuild_ = true;
        } else {
            for (std::size_t i = level.firstKey; i < keys_.size() && !rebuild_; ++i)
                rebuild_ =
                    std::string_view(nested_).substr(keys_[i].first, keys_[i].second) == written;
            keys_.emplace_back(at, written.size());
        }
        nested_ += ':';
    }
    // Gives whether the column's value is whole now.
    bool closeNested() {
        nested_ += levels_.back().array ? ']' : '}';
        keys_.resize(levels_.back().firstKey);
        levels_.pop_back();
        return levels_.empty();
    }

    bool scalar(Json json, const PageValue& value) {
        if (building()) {
            writeNested(json);
            return true;
        }
        if (expect_ == Expect::column) setColumn(value);
        return valueSeen();
    }

    void setColumn(const PageValue& value) {
        page_.values_[rowStart_ + std::size_t(column_)] = value;
    }

    // A whole value was read where `expect_` says: the shape it had decides
    // whether the answer still reads.
    bool valueSeen() {
        switch (expect_) {
            case Expect::answer: answerObject_ = false; break;
            case Expect::data: dataObject_ = false; break;
            case Expect::items: items_ = Items::wrong; break;
            case Expect::row: items_ = Items::wrong; break;
            case Expect::column:
            case Expect::skip: break;
        }
        afterValue();
        return true;
    }

    bool open(Where where) {
        where_.push_back(where);
        expect_ = where == Where::items ? Expect::row : Expect::skip;
        return true;
    }

    bool startRow() {
        if (page_.rows_ >= kMaxPageRows) {
            items_ = Items::wrong;
            return open(Where::skipped);
        }
        rowStart_ = page_.values_.size();
        page_.values_.resize(page_.values_.size() + std::size_t(page_.columns_));
        ++page_.rows_;
        return open(Where::row);
    }

    void clearItems() {
        items_ = Items::missing;
        unusableId_ = false;
        page_.values_.clear();
        page_.texts_.clear();
        page_.rows_ = 0;
    }

    bool close() {
        if (building()) {
            if (closeNested()) {
                // The column's object or list, whole: kept as its text.
                if (rebuild_)
                    setColumn(textValue(dumpJson(parseJson(nested_))));
                else
                    setColumn(textValue(nested_));
                afterValue();
            }
            return true;
        }
        if (!where_.empty()) {
            if (where_.back() == Where::row) checkRowId();
            where_.pop_back();
        }
        afterValue();
        return true;
    }

    // A whole row: its id, when the columns name one, must be usable; it is
    // kept as the integer it reads as.
    void checkRowId() {
        const int column = columns_.idIndex();
        if (column < 0) return;
        PageValue& value = page_.values_[rowStart_ + std::size_t(column)];
        Json given;
        switch (value.kind) {
            case PageValue::Kind::integer: given = value.integer; break;
            case PageValue::Kind::text: given = std::string(page_.text(value)); break;
            case PageValue::Kind::null:
            case PageValue::Kind::real: break;
        }
        const std::optional<qint64> id = Parse::toIdOrNull(given);
        if (!id) {
            items_ = Items::wrong;
            unusableId_ = true;
            return;
        }
        value = integerValue(*id);
    }

    // The next value of the container still open.
    void afterValue() {
        expect_ = !where_.empty() && where_.back() == Where::items ? Expect::row : Expect::skip;
    }

    const PageColumns& columns_;
    DecodedPage page_;
    std::vector<Where> where_;
    Expect expect_ = Expect::answer;
    bool answerObject_ = false;
    bool dataObject_ = false;
    Items items_ = Items::missing;
    bool unusableId_ = false;
    int column_ = -1;
    std::size_t rowStart_ = 0;
    // A column's object or list while it is read: its text so far, the
    // writer that appends to it, its open levels and the keys (place and
    // size in the text) of its open objects, innermost last.
    struct Level {
        bool array;
        bool empty;
        std::size_t firstKey;
    };
    static constexpr std::size_t kComparedKeys = 32;
    std::string nested_;
    nlohmann::detail::serializer<Json> writer_;
    std::vector<Level> levels_;
    std::vector<std::pair<std::size_t, std::size_t>> keys_;
    bool rebuild_ = false;
};

std::optional<DecodedPage> decodePage(std::string_view body, const PageColumns& columns,
                                      bool* unusableId) {
    checkJsonDepth(body);
    PageDecoder decoder(columns, body.size());
    Json::sax_parse(body.begin(), body.end(), &decoder);
    if (unusableId) *unusableId = decoder.unusableId();
    return std::move(decoder).result();
}

namespace {

// The engine's own message and codes, as a failed statement of the worker
// reports them.
[[noreturn]] void pageWriteFailed(sqlite3* db, int code) {
    throw DatabaseError(sqlite3_errmsg(db), code, sqlite3_extended_errcode(db));
}

}  // namespace

void writePage(Tx& tx, const std::string& sql, const DecodedPage& page) {
    sqlite3_stmt* handle = tx.statement(sql);
    sqlite3* db = tx.connection().getHandle();
    if (sqlite3_bind_parameter_count(handle) != page.columns())
        throw DatabaseError("the page's columns do not match its statement");
    // Reset and cleared whatever happens: the bound texts point into the
    // page, which goes when this returns.
    struct Reset {
        sqlite3_stmt* s;
        ~Reset() {
            sqlite3_reset(s);
            sqlite3_clear_bindings(s);
        }
    } reset{handle};
    for (int row = 0; row < page.rows(); ++row) {
        for (int column = 0; column < page.columns(); ++column) {
            const PageValue& value = page.value(row, column);
            int rc = SQLITE_OK;
            switch (value.kind) {
                case PageValue::Kind::null: rc = sqlite3_bind_null(handle, column + 1); break;
                case PageValue::Kind::integer:
                    rc = sqlite3_bind_int64(handle, column + 1, value.integer);
                    break;
                case PageValue::Kind::real:
                    rc = sqlite3_bind_double(handle, column + 1, value.real);
                    break;
                case PageValue::Kind::text: {
                    const std::string_view text = page.text(value);
                    rc = sqlite3_bind_text64(handle, column + 1, text.data(), text.size(),
                                             SQLITE_STATIC, SQLITE_UTF8);
                    break;
                }
            }
            if (rc != SQLITE_OK) pageWriteFailed(db, rc);
        }
        const int rc = sqlite3_step(handle);
        if (rc != SQLITE_DONE) pageWriteFailed(db, rc);
        sqlite3_reset(handle);
    }
}

}  // namespace master_data
