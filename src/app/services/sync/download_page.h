#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class Tx;

// A page of the master-data download read straight from the answer's text
// into the values its rows bind, in the table's column order: no JSON tree
// per row, so that a page costs one pass over its bytes, on a pool thread.
namespace master_data {

// More rows than this on one page (a hundred times what we ask for) is no
// answer to our request; refused before it can fill memory.
inline constexpr int kMaxPageRows = 10000;

// The columns a page is read into, found by the keys of each row.
class PageColumns {
public:
    // `idColumn`, when given, names the column every row must hold a usable
    // id in (Parse::toIdOrNull); it is then bound as an integer. `table`
    // names the table for the errors.
    explicit PageColumns(std::vector<std::string> names, const std::string& idColumn = {},
                         std::string table = {});
    const std::vector<std::string>& names() const { return names_; }
    const std::string& table() const { return table_; }
    int size() const { return int(names_.size()); }
    // The column's position, or -1 for a key that is no column.
    int indexOf(const std::string& key) const;
    // The id column's position, or -1 when there is none.
    int idIndex() const { return idIndex_; }

private:
    std::vector<std::string> names_;
    std::unordered_map<std::string, int> index_;
    int idIndex_ = -1;
    std::string table_;
};

// One value as Database binds the JSON value it was: null (also for a column
// the row leaves out); booleans as 1/0 and integers as integers, unsigned ones
// past the signed range as reals; reals; texts; objects and lists as their
// compact JSON text.
struct PageValue {
    enum class Kind : std::uint8_t { null, integer, real, text };
    Kind kind = Kind::null;
    std::int64_t integer = 0;
    double real = 0;
    // The text's place in its page's text store.
    std::size_t offset = 0;
    std::size_t size = 0;

    bool operator==(const PageValue&) const = default;
};

class DecodedPage {
public:
    int rows() const { return rows_; }
    int columns() const { return columns_; }
    const PageValue& value(int row, int column) const {
        return values_[std::size_t(row) * std::size_t(columns_) + std::size_t(column)];
    }
    std::string_view text(const PageValue& value) const {
        return std::string_view(texts_).substr(value.offset, value.size);
    }

private:
    friend class PageDecoder;
    int columns_ = 0;
    int rows_ = 0;
    std::vector<PageValue> values_;
    std::string texts_;
};

// Reads a page answer, `{"data":{"items":[row, ...]}}`. Other members are
// skipped; a key given twice counts with its last value, as JSON readers take
// it. Throws Json::parse_error for text that is no JSON (malformed, cut short,
// nested past kMaxJsonDepth, a number too large for a real). Gives nothing
// for JSON of another shape: no "data" object, no "items" list, a row that is
// not an object, more than kMaxPageRows rows, a row without a usable id in
// the columns' id column; `unusableId`, when given, is then set to whether a
// row without a usable id was among the rows read.
std::optional<DecodedPage> decodePage(std::string_view body, const PageColumns& columns,
                                      bool* unusableId = nullptr);

// Writes the page's rows through the statement `sql`, an insert over the
// page's columns in their order, prepared once on the worker and reused.
// Runs inside the caller's transaction.
void writePage(Tx& tx, const std::string& sql, const DecodedPage& page);

}  // namespace master_data
