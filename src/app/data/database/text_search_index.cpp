#include "app/data/database/text_search_index.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <exception>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "app/data/database/database.h"
#include "app/data/database/parts_at_once.h"
#include "app/data/database/raw_statement.h"
#include "app/data/database/warm_up.h"

namespace {


// Lower-cases ASCII letters only, as the engine's LIKE folds case.
template <typename Chars>
void lowerAsciiLetters(Chars& text, std::size_t from = 0) {
    for (std::size_t i = from; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= 'A' && c <= 'Z') text[i] = static_cast<char>(c - 'A' + 'a');
    }
}

// Well-formed UTF-8 (no overlong forms, no surrogates, at most U+10FFFF):
// there a byte substring is a character substring, as LIKE compares.
bool wellFormedUtf8(std::string_view s) {
    std::size_t i = 0;
    const auto* b = reinterpret_cast<const unsigned char*>(s.data());
    const std::size_t n = s.size();
    while (i < n) {
        const unsigned char c = b[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int more = 0;
        unsigned lowest = 0;
        if (c >= 0xC2 && c <= 0xDF) {
            more = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            more = 2;
            lowest = 0x800;
        } else if (c >= 0xF0 && c <= 0xF4) {
            more = 3;
            lowest = 0x10000;
        } else {
            return false;
        }
        if (i + static_cast<std::size_t>(more) >= n) return false;
        unsigned code = c & (0x3F >> more);
        for (int k = 1; k <= more; ++k) {
            const unsigned char cc = b[i + static_cast<std::size_t>(k)];
            if ((cc & 0xC0) != 0x80) return false;
            code = (code << 6) | (cc & 0x3F);
        }
        if (more >= 2 && code < lowest) return false;
        if (code >= 0xD800 && code <= 0xDFFF) return false;
        if (code > 0x10FFFF) return false;
        i += static_cast<std::size_t>(more) + 1;
    }
    return true;
}

// Fewer rows than this are scanned by the worker alone: handing a part to
// another thread costs more than it saves.
constexpr std::size_t kRowsPerScanPart = 16 * 1024;


// Built so (Debian's engine is), LIKE finds nothing in a BLOB value.
bool likeSkipsBlobs() {
    static const bool skips = sqlite3_compileoption_used("LIKE_DOESNT_MATCH_BLOBS") != 0;
    return skips;
}

}  // namespace

std::string TextIndexShape::key() const {
    std::string out = table.toStdString();
    for (const QString& expression : searched) out += '\x1f' + expression.toStdString();
    out += '\x1e' + branchColumn.toStdString() + '\x1e' + sessionColumn.toStdString();
    return out;
}

TextSearchIndex::TextSearchIndex(TextIndexShape shape) : shape_(std::move(shape)) {
    if (shape_.searched.size() > 31) throw std::invalid_argument("too many searched columns");
}

TextSearchIndex::TextSearchIndex(TextIndexShape shape, ChangeTracker& changes)
    : TextSearchIndex(std::move(shape)) {
    written_ = std::make_unique<ChangeTracker::RowFollower>(changes, shape_.table.toStdString());
}

TextSearchIndex& textIndexOf(Tx& tx, const TextIndexShape& shape) {
    std::shared_ptr<void>& slot = tx.kept("TextSearchIndex\x1d" + shape.key());
    if (!slot) slot = std::make_shared<TextSearchIndex>(shape, tx.changes());
    return *static_cast<TextSearchIndex*>(slot.get());
}

QString TextSearchIndex::selectList() const {
    QStringList columns{QStringLiteral("id")};
    columns << shape_.searched;
    columns << (shape_.branchColumn.isEmpty() ? QStringLiteral("NULL") : shape_.branchColumn);
    columns << (shape_.sessionColumn.isEmpty() ? QStringLiteral("NULL") : shape_.sessionColumn);
    return columns.join(QStringLiteral(", "));
}

TextSearchIndex::Row TextSearchIndex::readRow(const void* handle) {
    auto* statement = static_cast<sqlite3_stmt*>(const_cast<void*>(handle));
    Row row{};
    row.id = sqlite3_column_int64(statement, 0);
    row.offset = static_cast<std::uint32_t>(text_.size());
    const int searched = static_cast<int>(shape_.searched.size());
    const std::size_t start = text_.size();
    for (int i = 0; i < searched; ++i) {
        const int column = 1 + i;
        const int type = sqlite3_column_type(statement, column);
        if (type == SQLITE_NULL || (type == SQLITE_BLOB && likeSkipsBlobs())) {
            row.nulls |= 1u << i;
        } else {
            // The engine's LIKE sees the value as text up to its first NUL.
            const auto* value =
                reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
            if (value) text_.insert(text_.end(), value, value + std::strlen(value));
        }
        text_.push_back('\0');
    }
    if (!wellFormedUtf8(std::string_view(text_.data() + start, text_.size() - start)))
        row.flags |= kNeedsEngineCompare;
    lowerAsciiLetters(text_, start);
    row.length = static_cast<std::uint32_t>(text_.size() - start);
    const int branch = 1 + searched;
    const int session = branch + 1;
    const int branchType = sqlite3_column_type(statement, branch);
    if (branchType == SQLITE_INTEGER) {
        row.flags |= kBranchIsInteger;
        row.branch = sqlite3_column_int64(statement, branch);
    } else if (branchType != SQLITE_NULL) {
        row.flags |= kBranchIsOdd;
    }
    const int sessionType = sqlite3_column_type(statement, session);
    if (sessionType == SQLITE_INTEGER) {
        row.flags |= kSessionIsInteger;
        row.session = sqlite3_column_int64(statement, session);
    } else if (sessionType != SQLITE_NULL) {
        row.flags |= kSessionIsOdd;
    }
    return row;
}

bool TextSearchIndex::rebuild(Tx& tx) {
    sqlite3* db = tx.connection().getHandle();
    rows_.clear();
    text_.clear();
    wasted_ = 0;
    if (written_) written_->clear();
    oddBranches_ = 0;
    oddSessions_ = 0;
    built_ = false;
    tooLarge_ = false;
    ++builds_;
    synced_ = tx.changes().mark();
    asideTicket_ = 0;
    if (!readAll(db)) {
        tooLarge_ = true;
        return false;
    }
    built_ = true;
    return true;
}

bool TextSearchIndex::readAll(sqlite3* db, qint64 from, qint64 to,
                              std::atomic<std::size_t>* textRead, std::size_t expectedRows) {
    // Room that is never touched costs no memory, and growing by copies
    // would touch new memory again and again.
    if (expectedRows > 0) {
        const std::size_t rows = std::min<std::size_t>(expectedRows, std::size_t(1) << 22);
        rows_.reserve(rows);
        text_.reserve(std::min(rows * 64, kMaxTextBytes));
    }
    // In key order from the index that leads with the key and holds the
    // searched columns (idx_cashier_invoices_search): a few megabytes for a
    // year of orders, whose rows keep whole documents, and a range of it is
    // a part that reads at once beside the others. A file without that
    // index walks the table itself, slower but the same rows.
    RawStatement statement(
        db, (QStringLiteral("SELECT ") + selectList() + QStringLiteral(" FROM ") + shape_.table +
             QStringLiteral(" WHERE id BETWEEN ? AND ? ORDER BY id"))
                .toStdString());
    sqlite3_bind_int64(statement.get(), 1, from);
    sqlite3_bind_int64(statement.get(), 2, to);
    // The text already added to the parts' count; added in steps, so that
    // the parts do not all write one counter for every row.
    std::size_t counted = 0;
    const auto tooMuchText = [&](bool last) {
        if (!textRead) return text_.size() > kMaxTextBytes;
        if (!last && text_.size() - counted < 64 * 1024) return false;
        const std::size_t total = textRead->fetch_add(text_.size() - counted) + text_.size() - counted;
        counted = text_.size();
        return total > kMaxTextBytes;
    };
    bool more = statement.step();
    while (more) {
        const Row row = readRow(statement.get());
        if (row.flags & kBranchIsOdd) ++oddBranches_;
        if (row.flags & kSessionIsOdd) ++oddSessions_;
        rows_.push_back(row);
        more = statement.step();
        if (tooMuchText(!more)) {
            rows_.clear();
            rows_.shrink_to_fit();
            text_.clear();
            text_.shrink_to_fit();
            oddBranches_ = 0;
            oddSessions_ = 0;
            return false;
        }
    }
    return true;
}

std::pair<qint64, qint64> TextSearchIndex::keySpan(Tx& tx, const TextIndexShape& shape) {
    // Each alone, so that each is one step down the key's tree: together
    // they would walk the table.
    RawStatement statement(tx.connection().getHandle(),
                           (QStringLiteral("SELECT (SELECT min(id) FROM %1), (SELECT max(id) FROM %1)")
                                .arg(shape.table)
                                .toStdString()));
    if (!statement.step() || sqlite3_column_type(statement.get(), 0) != SQLITE_INTEGER ||
        sqlite3_column_type(statement.get(), 1) != SQLITE_INTEGER)
        return {0, -1};
    return {sqlite3_column_int64(statement.get(), 0), sqlite3_column_int64(statement.get(), 1)};
}

void TextSearchIndex::joinAside(const std::vector<std::shared_ptr<TextSearchIndex>>& parts) {
    std::vector<std::size_t> rowAt;
    std::vector<std::size_t> textAt;
    std::size_t rows = 0;
    std::size_t text = 0;
    bool large = false;
    for (const auto& part : parts) {
        rowAt.push_back(rows);
        textAt.push_back(text);
        rows += part->rows_.size();
        text += part->text_.size();
        large = large || part->tooLarge_;
    }
    rows_.clear();
    text_.clear();
    oddBranches_ = 0;
    oddSessions_ = 0;
    if (large || text > kMaxTextBytes) {
        for (const auto& part : parts) {
            part->rows_ = {};
            part->text_ = {};
        }
        tooLarge_ = true;
        return;
    }
    tooLarge_ = false;
    // Room for the rows written later, so that the first of them does not
    // copy the whole copy (room never written costs no memory).
    rows_.reserve(rows + rows / 8 + 256);
    text_.reserve(text + text / 8 + 64 * 1024);
    rows_.resize(rows);
    text_.resize(text);
    for (const auto& part : parts) {
        oddBranches_ += part->oddBranches_;
        oddSessions_ += part->oddSessions_;
    }
    runPartsAtOnce(parts.size(), [&](std::size_t i) {
        TextSearchIndex& part = *parts[i];
        std::copy(part.text_.begin(), part.text_.end(),
                  text_.begin() + static_cast<std::ptrdiff_t>(textAt[i]));
        const auto base = static_cast<std::uint32_t>(textAt[i]);
        Row* out = rows_.data() + rowAt[i];
        for (const Row& row : part.rows_) {
            *out = row;
            out->offset += base;
            ++out;
        }
        part.rows_ = {};
        part.text_ = {};
    });
}

std::optional<quint64> TextSearchIndex::beginAside(Tx& tx) {
    const ChangeTracker::Mark now = tx.changes().mark();
    if (tooLarge_ && now.dataVersion == synced_.dataVersion &&
        now.schemaVersion == synced_.schemaVersion)
        return std::nullopt;
    if (fresh(tx)) return std::nullopt;
    // Rows written from here on are read again when the copy is taken; the
    // ones noted before belong to the copy being replaced.
    if (written_) written_->clear();
    asideTicket_ = ++lastTicket_;
    asideMark_ = now;
    return asideTicket_;
}

void TextSearchIndex::readAside(sqlite3* reader, qint64 from, qint64 to,
                                std::atomic<std::size_t>& textRead, std::size_t expectedRows) {
    // One walk in key order visits each page once: a few pages of cache
    // spare the memory (and its first touch) of a cache that is never read.
    sqlite3_exec(reader, "PRAGMA cache_size = 32", nullptr, nullptr, nullptr);
    tooLarge_ = !readAll(reader, from, to, &textRead, expectedRows);
}

bool TextSearchIndex::adoptAside(Tx& tx, quint64 ticket, TextSearchIndex&& staged) {
    if (ticket == 0 || ticket != asideTicket_) return false;
    asideTicket_ = 0;
    // Another connection's commit may have come before or after the
    // reader's snapshot, a schema change may have moved the columns, and a
    // change the tracker could not tell leaves no rows to read again: the rows
    // read cannot be told apart from those, so they are not taken.
    if (tx.changes().mark() != asideMark_) return false;
    rows_ = std::move(staged.rows_);
    text_ = std::move(staged.text_);
    oddBranches_ = staged.oddBranches_;
    oddSessions_ = staged.oddSessions_;
    wasted_ = 0;
    ++builds_;
    synced_ = asideMark_;
    tooLarge_ = staged.tooLarge_;
    built_ = !tooLarge_;
    // The rows this connection wrote since beginAside, whether the reader's
    // snapshot came before them or after, are read again here.
    return built_ && fresh(tx);
}

QCoro::Task<> textIndexWarmedUp(const Database* db, const TextIndexShape& shape) {
    return WarmUpUnderWay::awaited(db, "TextSearchIndex\x1d" + shape.key());
}

namespace {

// A part read aside is at least this many keys: opening a connection for
// fewer costs more than it saves.
constexpr std::size_t kKeysPerReadPart = 32 * 1024;

}  // namespace

QCoro::Task<bool> prepareTextIndex(std::weak_ptr<Database> weak, TextIndexShape shape) {
    struct Begun {
        quint64 ticket = 0;
        qint64 lowest = 0;
        qint64 highest = -1;
    };
    std::optional<Begun> begun;
    std::optional<WarmUpUnderWay> underWay;
    {
        const std::shared_ptr<Database> db = weak.lock();
        if (!db) co_return false;
        underWay.emplace(db.get(), "TextSearchIndex\x1d" + shape.key());
        // Jobs are named, not temporaries inside co_await: g++ 12 destroys
        // such a lambda twice, and what it holds with it.
        auto begin = [shape](Tx& tx) -> std::optional<Begun> {
            const std::optional<quint64> ticket = textIndexOf(tx, shape).beginAside(tx);
            if (!ticket) return std::nullopt;
            Begun out{*ticket};
            // Only where the parts are cut: a read of one part finds the
            // rows as well, just later.
            try {
                std::tie(out.lowest, out.highest) = TextSearchIndex::keySpan(tx, shape);
            } catch (const std::exception&) {
            }
            return out;
        };
        begun = co_await db->run(std::move(begin));
        if (!begun) co_return true;
    }
    // A year of orders is read in parts at once, each on a connection of
    // its own: the wait of a search typed as the list opens is a part's.
    std::vector<std::shared_ptr<TextSearchIndex>> staged;
    std::vector<std::function<void(SQLite::Database&)>> reads;
    const auto textRead = std::make_shared<std::atomic<std::size_t>>(0);
    for (const auto& [from, to] : keyRanges(begun->lowest, begun->highest,
                                           partsFor(keySpanWidth(begun->lowest, begun->highest),
                                                    kKeysPerReadPart))) {
        auto part = std::make_shared<TextSearchIndex>(shape);
        staged.push_back(part);
        // The keys of the part, as many as there may be rows.
        const auto keys = static_cast<std::size_t>(std::clamp<__int128>(
            static_cast<__int128>(std::min(to, begun->highest)) - std::max(from, begun->lowest) + 1, 0,
            std::numeric_limits<qint64>::max()));
        reads.emplace_back([part, from = from, to = to, textRead, keys](SQLite::Database& reader) {
            part->readAside(reader.getHandle(), from, to, *textRead, keys);
        });
    }
    std::optional<QCoro::Task<bool>> reading;
    {
        const std::shared_ptr<Database> db = weak.lock();
        if (!db) co_return false;
        // Started here; the database is not held while it reads.
        reading.emplace(db->readAsideAtOnce(std::move(reads)));
    }
    const bool read = co_await std::move(*reading);
    const std::shared_ptr<Database> db = weak.lock();
    if (!db || !read) co_return false;
    std::shared_ptr<TextSearchIndex> whole = staged.front();
    if (staged.size() > 1) {
        whole = std::make_shared<TextSearchIndex>(shape);
        whole->joinAside(staged);
    }
    auto adopt = [shape, ticket = begun->ticket, whole](Tx& tx) {
        return textIndexOf(tx, shape).adoptAside(tx, ticket, std::move(*whole));
    };
    co_return co_await db->run(std::move(adopt));
}

void TextSearchIndex::remove(qint64 id) {
    const auto it = std::lower_bound(rows_.begin(), rows_.end(), id,
                                     [](const Row& r, qint64 key) { return r.id < key; });
    if (it == rows_.end() || it->id != id) return;
    wasted_ += it->length;
    if (it->flags & kBranchIsOdd) --oddBranches_;
    if (it->flags & kSessionIsOdd) --oddSessions_;
    rows_.erase(it);
}

void TextSearchIndex::put(const Row& row) {
    remove(row.id);
    if (row.flags & kBranchIsOdd) ++oddBranches_;
    if (row.flags & kSessionIsOdd) ++oddSessions_;
    if (rows_.empty() || rows_.back().id < row.id) {
        rows_.push_back(row);
        return;
    }
    const auto at = std::lower_bound(rows_.begin(), rows_.end(), row.id,
                                     [](const Row& r, qint64 key) { return r.id < key; });
    rows_.insert(at, row);
}

void TextSearchIndex::compactIfWasteful() {
    if (wasted_ < (1u << 20) || wasted_ < text_.size() / 2) return;
    Text packed;
    packed.reserve(text_.size() - wasted_);
    for (Row& row : rows_) {
        const std::uint32_t offset = static_cast<std::uint32_t>(packed.size());
        packed.insert(packed.end(), text_.begin() + row.offset,
                      text_.begin() + row.offset + row.length);
        row.offset = offset;
    }
    text_.swap(packed);
    wasted_ = 0;
}

void TextSearchIndex::applyChanged(Tx& tx) {
    if (!written_ || written_->empty()) return;
    sqlite3* db = tx.connection().getHandle();
    const std::vector<qint64> ids = written_->take();
    RawStatement statement(
        db, (QStringLiteral("SELECT ") + selectList() + QStringLiteral(" FROM ") + shape_.table +
             QStringLiteral(" WHERE id = ?"))
                .toStdString());
    for (qint64 id : ids) {
        sqlite3_reset(statement.get());
        sqlite3_bind_int64(statement.get(), 1, id);
        if (statement.step())
            put(readRow(statement.get()));
        else
            remove(id);
    }
    compactIfWasteful();
}

// Whether the copy can be brought up to date by the rows this connection
// wrote; false when it must be read again.
bool TextSearchIndex::fresh(Tx& tx) {
    if (!built_ || !written_) return false;
    // While the mark holds, the rows the tracker told are every change.
    if (tx.changes().mark() != synced_) return false;
    applyChanged(tx);
    return true;
}

bool TextSearchIndex::rowMatches(const Row& row, const std::string& loweredPattern,
                                 const std::string& needle, bool plainNeedle) const {
    const int searched = static_cast<int>(shape_.searched.size());
    const std::uint32_t allNull = searched >= 32 ? ~0u : ((1u << searched) - 1u);
    if ((row.nulls & allNull) == allNull) return false;
    const char* base = text_.data() + row.offset;
    if (plainNeedle && !(row.flags & kNeedsEngineCompare)) {
        if (needle.empty()) return true;
        return std::string_view(base, row.length).find(needle) != std::string_view::npos;
    }
    const char* value = base;
    for (int i = 0; i < searched; ++i) {
        const std::size_t length = std::strlen(value);
        if (!(row.nulls & (1u << i)) && sqlite3_strlike(loweredPattern.c_str(), value, 0) == 0)
            return true;
        value += length + 1;
    }
    return false;
}

std::optional<std::vector<qint64>> TextSearchIndex::matching(Tx& tx, const std::string& pattern,
                                                             const TextIndexFilter& filter) {
    sqlite3* db = tx.connection().getHandle();
    // The engine refuses longer patterns with an error; the caller's own
    // statement gives that error as before.
    if (static_cast<qint64>(pattern.size()) >
        sqlite3_limit(db, SQLITE_LIMIT_LIKE_PATTERN_LENGTH, -1))
        return std::nullopt;
    if (tooLarge_) {
        const ChangeTracker::Mark now = tx.changes().mark();
        if (now.dataVersion == synced_.dataVersion && now.schemaVersion == synced_.schemaVersion)
            return std::nullopt;
    }
    if (!fresh(tx) && !rebuild(tx)) return std::nullopt;
    if (filter.branch && oddBranches_ > 0) return std::nullopt;
    if (filter.session && oddSessions_ > 0) return std::nullopt;

    std::string lowered = pattern;
    lowerAsciiLetters(lowered);
    // "%text%" with no wildcard, NUL or broken character inside is a plain
    // substring test on the lower-cased bytes.
    std::string needle;
    bool plainNeedle = false;
    if (lowered.size() >= 2 && lowered.front() == '%' && lowered.back() == '%') {
        needle = lowered.substr(1, lowered.size() - 2);
        plainNeedle = needle.find_first_of(std::string_view("%_\0", 3)) == std::string::npos &&
                      wellFormedUtf8(needle);
    }
    // Each part holds a run of rows and gives its keys highest first; the
    // parts are then joined from the last run to the first.
    // A year of orders is 200,000 rows: scanned in parts at once, the wait
    // for a search is a part's.
    const std::size_t parts = partsFor(rows_.size(), kRowsPerScanPart);
    std::vector<std::vector<qint64>> found(parts);
    const auto scan = [&](std::size_t part) {
        const std::size_t begin = rows_.size() * part / parts;
        const std::size_t end = rows_.size() * (part + 1) / parts;
        std::vector<qint64>& ids = found[part];
        for (std::size_t i = end; i-- > begin;) {
            const Row& row = rows_[i];
            // NULL equals nothing.
            if (filter.branch && (!(row.flags & kBranchIsInteger) || row.branch != *filter.branch))
                continue;
            if (filter.session &&
                (!(row.flags & kSessionIsInteger) || row.session != *filter.session))
                continue;
            if (rowMatches(row, lowered, needle, plainNeedle)) ids.push_back(row.id);
        }
    };
    if (parts < 2)
        scan(0);
    else
        runPartsAtOnce(parts, scan);
    std::vector<qint64> ids = std::move(found.back());
    for (std::size_t part = parts - 1; part-- > 0;)
        ids.insert(ids.end(), found[part].begin(), found[part].end());
    return ids;
}
