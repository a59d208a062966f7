#include "app/services/local/product_search_index.h"

#include <QCoroFuture>
#include <QtConcurrent>
#include <SQLiteCpp/SQLiteCpp.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <exception>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <optional>
#include <utility>

#include "app/data/database/database.h"
#include "app/data/database/raw_statement.h"
#include "app/data/database/warm_up.h"

namespace {

const std::string kSearchIndexSlot = "ProductSearchIndex";

// The values LIKE compares, read as LIKE reads them (below). LIKE stops
// reading at a NUL byte, and so does the C text read back.
#define TOVAN_SEARCH_INDEX_PRODUCT_COLUMNS                                                       \
    "SELECT id, is_available_for_purchase = true, category_id, name_ar, name_en, sku, barcode, " \
    "rowid IS id FROM products "
constexpr const char* kSearchIndexProductsSql =
    TOVAN_SEARCH_INDEX_PRODUCT_COLUMNS "WHERE rowid BETWEEN ?1 AND ?2 ORDER BY id";
constexpr const char* kSearchIndexProductSql = TOVAN_SEARCH_INDEX_PRODUCT_COLUMNS "WHERE rowid = ?";
#undef TOVAN_SEARCH_INDEX_PRODUCT_COLUMNS
// Only integer pairs can equal a product's id and a bound branch id.
constexpr const char* kSearchIndexBranchesSql =
    "SELECT rowid, product_id, branch_id FROM product_variables WHERE rowid BETWEEN ?1 AND ?2";
// Where the parts of a read are cut. Each alone, so that each is one step
// down the rowid's tree.
constexpr const char* kSearchIndexSpansSql =
    "SELECT (SELECT min(rowid) FROM products), (SELECT max(rowid) FROM products), "
    "(SELECT min(rowid) FROM product_variables), (SELECT max(rowid) FROM product_variables)";
// A part read aside is at least this many products: a connection opened for
// fewer costs more than it saves.
constexpr std::size_t kProductsPerReadPart = 8 * 1024;
// The bucket lists and branches of fewer products are made by one thread.
constexpr std::size_t kProductsPerJoinPart = 8 * 1024;
constexpr const char* kSearchIndexBranchSql =
    "SELECT rowid, product_id, branch_id FROM product_variables WHERE rowid = ?";
// Reading a written row again costs about what five products cost a build:
// past an eighth of the catalogue (and never below this many rows) a build
// is as quick.
constexpr std::size_t kFewWrittenRows = 256;
constexpr std::size_t kPatchShare = 8;
constexpr const char* kSearchIndexProductCountSql = "SELECT COUNT(*) FROM products";
constexpr const char* kSearchIndexVariableCountSql = "SELECT COUNT(*) FROM product_variables";
const std::string kSearchIndexWarmUp = "ProductSearchIndex";

std::atomic<int>& searchIndexBuilds() {
    static std::atomic<int> builds{0};
    return builds;
}
// The LIKE this index follows: ASCII letters without case, any other letter
// as written, "_" one character.
constexpr const char* kSearchIndexLikeProbeSql =
    "SELECT 'a' LIKE 'A' AS ascii_case, 'ä' LIKE 'Ä' AS other_case, 'ab' LIKE 'a_' AS one, "
    "'x' LIKE 'x%' AS any_text";

std::atomic<bool>& searchIndexUsed() {
    static std::atomic<bool> used{true};
    return used;
}

// Where the tables the index is made from stand.
ChangeTracker::Stamp searchIndexStamp(Tx& tx) {
    return tx.changes().stamp({"products", "product_variables"});
}

struct SearchIndexKept {
    ChangeTracker::Stamp stamp;
    std::shared_ptr<ProductSearchIndex> index;  // none: the engine's LIKE is another
    // The keys of the rows written since the index last agreed with the
    // tables, and where the file stood then; while the mark holds, they are
    // every change.
    std::unique_ptr<ChangeTracker::RowFollower> products;
    std::unique_ptr<ChangeTracker::RowFollower> variables;
    ChangeTracker::Mark mark;

    // From now on, in a job of the connection's worker.
    void follow(Tx& tx) {
        products = std::make_unique<ChangeTracker::RowFollower>(tx.changes(), "products");
        variables = std::make_unique<ChangeTracker::RowFollower>(tx.changes(), "product_variables");
        mark = tx.changes().mark();
    }
};


// One read transaction for the statements of a patch: a statement run on
// its own takes and gives back the file's read locks, and a row read again
// cost several times the row itself that way. Left as it was when a
// transaction is already open.
class IndexReadTogether {
public:
    explicit IndexReadTogether(sqlite3* db)
        : db_(db), began_(sqlite3_get_autocommit(db) && sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK) {}
    ~IndexReadTogether() {
        if (began_) sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    }
    IndexReadTogether(const IndexReadTogether&) = delete;
    IndexReadTogether& operator=(const IndexReadTogether&) = delete;

private:
    sqlite3* db_;
    bool began_;
};

char indexLowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
}

// Strict UTF-8 without the two code points the engine reads as U+FFFD. In
// such a text every character has one spelling in bytes, so a character the
// search asks for can only be there as the same bytes; in any other text the
// engine's reading of stray bytes decides alone.
bool indexRegularUtf8(const unsigned char* s) {
    while (*s) {
        const unsigned lead = *s;
        if (lead < 0x80) {
            ++s;
            continue;
        }
        int more = 0;
        unsigned point = 0;
        if (lead >= 0xC2 && lead <= 0xDF) {
            more = 1;
            point = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            more = 2;
            point = lead & 0x0F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            more = 3;
            point = lead & 0x07;
        } else {
            return false;
        }
        for (int i = 1; i <= more; ++i) {
            if ((s[i] & 0xC0) != 0x80) return false;  // a NUL stops here too
            point = (point << 6) | (s[i] & 0x3F);
        }
        if ((more == 2 && point < 0x800) || (more == 3 && (point < 0x10000 || point > 0x10FFFF)))
            return false;
        if ((point >= 0xD800 && point <= 0xDFFF) || point == 0xFFFE || point == 0xFFFF)
            return false;
        s += more + 1;
    }
    return true;
}

std::uint32_t indexBucketOf(const char* three, int bits) {
    const std::uint32_t key = (std::uint32_t(static_cast<unsigned char>(three[0])) << 16) |
                              (std::uint32_t(static_cast<unsigned char>(three[1])) << 8) |
                              std::uint32_t(static_cast<unsigned char>(three[2]));
    return (key * 2654435761u) >> (32 - bits);
}

// The positions of `into` also in `other`, both ascending.
void indexKeepCommon(std::vector<std::uint32_t>& into, const std::uint32_t* begin,
                const std::uint32_t* end) {
    auto out = into.begin();
    const std::uint32_t* at = begin;
    for (std::uint32_t position : into) {
        at = std::lower_bound(at, end, position);
        if (at == end) break;
        if (*at == position) *out++ = position;
    }
    into.erase(out, into.end());
}

bool likeIsTheIndexs(Tx& tx) {
    const Rows rows = tx.query(QString::fromUtf8(kSearchIndexLikeProbeSql));
    if (rows.empty()) return false;
    const Json& row = rows.front();
    return row.value("ascii_case", Json()) == 1 && row.value("other_case", Json()) == 0 &&
           row.value("one", Json()) == 1 && row.value("any_text", Json()) == 1;
}

}  // namespace

struct ProductSearchIndex::Query {
    std::string pattern;              // as LIKE reads it: up to the first NUL
    bool regular = true;              // the pattern is regular UTF-8
    std::vector<std::string> pieces;  // lower-case runs between wildcards
};

void ProductSearchIndex::setUsed(bool used) {
    searchIndexUsed().store(used);
}

namespace {

// The connection's index brought up to date without a build, when it can
// be: the rows written since it agreed with the tables are read again and
// patched in. Else the index is dropped, so that no later call takes it for
// current with the written rows forgotten. Null when there is no current
// index afterwards.
SearchIndexKept* refreshedKept(Tx& tx, std::shared_ptr<void>& slot,
                               const ChangeTracker::Stamp& stamp) {
    auto kept = std::static_pointer_cast<SearchIndexKept>(slot);
    if (!kept) return nullptr;
    if (kept->stamp == stamp) return kept.get();
    bool same = false;
    if (kept->index && kept->products && kept->mark == tx.changes().mark()) {
        try {
            same = kept->index->patch(tx, kept->products->take(), kept->variables->take());
        } catch (const std::exception&) {
            // Read again by a build, whose own fault then shows.
        }
    }
    if (!same) {
        slot.reset();
        return nullptr;
    }
    kept->stamp = stamp;
    return kept.get();
}

}  // namespace

const ProductSearchIndex* ProductSearchIndex::currentUnbuilt(Tx& tx) {
    if (!searchIndexUsed().load()) return nullptr;
    if (!sqlite3_get_autocommit(tx.connection().getHandle())) return nullptr;
    std::shared_ptr<void>& slot = tx.kept(kSearchIndexSlot);
    const SearchIndexKept* kept = refreshedKept(tx, slot, searchIndexStamp(tx));
    return kept ? kept->index.get() : nullptr;
}

const ProductSearchIndex* ProductSearchIndex::current(Tx& tx) {
    if (!searchIndexUsed().load()) return nullptr;
    // Inside an open transaction the rows may be this job's own, not yet
    // kept: the engine answers.
    if (!sqlite3_get_autocommit(tx.connection().getHandle())) return nullptr;
    std::shared_ptr<void>& slot = tx.kept(kSearchIndexSlot);
    const ChangeTracker::Stamp stamp = searchIndexStamp(tx);
    if (const SearchIndexKept* kept = refreshedKept(tx, slot, stamp)) return kept->index.get();
    // The old index goes before the new one is made.
    slot.reset();
    auto kept = std::make_shared<SearchIndexKept>();
    kept->stamp = stamp;
    if (likeIsTheIndexs(tx)) {
        auto index = std::make_shared<ProductSearchIndex>();
        try {
            index->build(tx.connection(), sqlite3_limit(tx.connection().getHandle(),
                                                        SQLITE_LIMIT_LIKE_PATTERN_LENGTH, -1));
            kept->index = std::move(index);
            kept->follow(tx);
        } catch (const std::exception&) {
            // The engine answers until the tables change; a fault that
            // stopped the build then shows through its own query.
        }
    }
    slot = kept;
    return kept->index.get();
}

QCoro::Task<> ProductSearchIndex::warmedUp(const Database* db) {
    return WarmUpUnderWay::awaited(db, kSearchIndexWarmUp);
}

int ProductSearchIndex::builds() {
    return searchIndexBuilds().load();
}

bool ProductSearchIndex::answers(const std::string& pattern) const {
    return pattern.size() <= patternLimit_;
}

bool ProductSearchIndex::isCurrent(Tx& tx) {
    const auto kept = std::static_pointer_cast<SearchIndexKept>(tx.kept(kSearchIndexSlot));
    return kept && kept->index && kept->stamp == searchIndexStamp(tx);
}

QCoro::Task<bool> ProductSearchIndex::prepare(std::weak_ptr<Database> weak) {
    if (!searchIndexUsed().load()) co_return true;
    struct Asked {
        ChangeTracker::Stamp stamp;
        int patternLimit = 0;
        // The rowids of the products and of the variables, lowest and
        // highest: where the parts of the read are cut.
        qint64 products[2] = {0, -1};
        qint64 variables[2] = {0, -1};
    };
    std::optional<Asked> asked;
    std::optional<WarmUpUnderWay> underWay;
    {
        const std::shared_ptr<Database> db = weak.lock();
        if (!db) co_return false;
        underWay.emplace(db.get(), kSearchIndexWarmUp);
        // Jobs are named, not temporaries inside co_await: g++ 12 destroys
        // such a lambda twice, and what it holds with it.
        auto ask = [](Tx& tx) -> std::optional<Asked> {
            const ChangeTracker::Stamp stamp = searchIndexStamp(tx);
            if (refreshedKept(tx, tx.kept(kSearchIndexSlot), stamp)) return std::nullopt;
            // Another LIKE: current() keeps the engine's answers.
            if (!likeIsTheIndexs(tx)) return std::nullopt;
            Asked out{stamp, sqlite3_limit(tx.connection().getHandle(), SQLITE_LIMIT_LIKE_PATTERN_LENGTH, -1)};
            RawStatement spans(tx.connection().getHandle(), kSearchIndexSpansSql);
            if (spans.step()) {
                for (int i = 0; i < 2; ++i) {
                    if (sqlite3_column_type(spans.get(), i) == SQLITE_INTEGER)
                        out.products[i] = sqlite3_column_int64(spans.get(), i);
                    if (sqlite3_column_type(spans.get(), 2 + i) == SQLITE_INTEGER)
                        out.variables[i] = sqlite3_column_int64(spans.get(), 2 + i);
                }
            }
            return out;
        };
        asked = co_await db->run(std::move(ask));
        if (!asked) co_return true;
    }
    // A large catalogue is read in parts at once, each on a connection of
    // its own: a search typed as the screen opens waits for a part, and for
    // the join, which its threads share too.
    const std::size_t count =
        partsFor(keySpanWidth(asked->products[0], asked->products[1]), kProductsPerReadPart);
    const auto productRanges = keyRanges(asked->products[0], asked->products[1], count);
    const auto variableRanges = keyRanges(asked->variables[0], asked->variables[1], productRanges.size());
    std::vector<std::shared_ptr<Part>> parts;
    std::vector<std::function<void(SQLite::Database&)>> reads;
    for (std::size_t i = 0; i < productRanges.size(); ++i) {
        auto part = std::make_shared<Part>();
        parts.push_back(part);
        // Fewer variables rows than parts are cut into fewer ranges, which
        // already hold every row: the parts past them read none.
        const auto variables = i < variableRanges.size()
                                   ? variableRanges[i]
                                   : std::pair<qint64, qint64>{1, 0};
        reads.emplace_back([part, products = productRanges[i], variables](SQLite::Database& reader) {
            // One walk in rowid order visits each page once: a few pages of
            // cache spare the memory of a cache that is never read again.
            sqlite3_exec(reader.getHandle(), "PRAGMA cache_size = 32", nullptr, nullptr, nullptr);
            readPart(reader.getHandle(), products, variables, *part);
        });
    }
    std::optional<QCoro::Task<bool>> reading;
    {
        const std::shared_ptr<Database> db = weak.lock();
        if (!db) co_return false;
        // Started here; the database is not held while it reads.
        reading.emplace(db->readAsideAtOnce(std::move(reads)));
    }
    if (!co_await std::move(*reading)) co_return false;
    auto index = std::make_shared<ProductSearchIndex>();
    // Off the caller's thread: it may be the screen's.
    auto join = [index, parts = std::move(parts), limit = asked->patternLimit]() mutable {
        try {
            index->join(parts, limit);
            return true;
        } catch (const std::exception&) {
            return false;
        }
    };
    QFuture<bool> joined = QtConcurrent::run(std::move(join));
    const bool read = co_await joined;
    const std::shared_ptr<Database> db = weak.lock();
    if (!db || !read) co_return false;
    auto keep = [index, stamp = asked->stamp](Tx& tx) {
        // Unchanged since it was asked for: the reader's snapshot, taken in
        // between, holds the products as they are now.
        if (searchIndexStamp(tx) != stamp) return false;
        std::shared_ptr<void>& slot = tx.kept(kSearchIndexSlot);
        if (auto kept = std::static_pointer_cast<SearchIndexKept>(slot); kept && kept->stamp == stamp)
            return true;
        auto made = std::make_shared<SearchIndexKept>();
        made->stamp = stamp;
        made->index = index;
        made->follow(tx);
        slot = made;
        return true;
    };
    co_return co_await db->run(std::move(keep));
}

void ProductSearchIndex::readEntry(sqlite3_stmt* row, Entry& entry, Texts& texts,
                                   bool blobsNeverMatch) {
    entry.branchesBegin = 0;
    entry.branchesEnd = 0;
    entry.regular = true;
    entry.gone = false;
    entry.id = sqlite3_column_int64(row, 0);
    entry.forSale =
        sqlite3_column_type(row, 1) == SQLITE_INTEGER && sqlite3_column_int64(row, 1) == 1;
    entry.hasCategory = sqlite3_column_type(row, 2) == SQLITE_INTEGER;
    entry.categoryId = entry.hasCategory ? sqlite3_column_int64(row, 2) : 0;
    for (int column = 0; column < kColumns; ++column) {
        const int type = sqlite3_column_type(row, 3 + column);
        if (type == SQLITE_NULL || (type == SQLITE_BLOB && blobsNeverMatch)) {
            entry.text[column] = kNoText;
            continue;
        }
        // A number reads as the text LIKE would compare.
        const auto* bytes = sqlite3_column_text(row, 3 + column);
        const char* text = bytes ? reinterpret_cast<const char*>(bytes) : "";
        const std::size_t length = std::strlen(text);
        if (texts.size() + length + 1 >= kNoText)
            throw DatabaseError("product texts too large to index");
        entry.text[column] = static_cast<std::uint32_t>(texts.size());
        const std::size_t start = texts.size();
        texts.insert(texts.end(), text, text + length);
        std::transform(texts.begin() + static_cast<std::ptrdiff_t>(start), texts.end(),
                       texts.begin() + static_cast<std::ptrdiff_t>(start), indexLowerAscii);
        texts.push_back('\0');
        if (!indexRegularUtf8(reinterpret_cast<const unsigned char*>(text))) entry.regular = false;
    }
}

std::optional<std::uint32_t> ProductSearchIndex::positionOf(qint64 id) const {
    const auto at = std::lower_bound(entries_.begin(), entries_.end(), id,
                                     [](const Entry& entry, qint64 value) { return entry.id < value; });
    if (at == entries_.end() || at->id != id) return std::nullopt;
    return static_cast<std::uint32_t>(at - entries_.begin());
}

std::vector<std::uint32_t> ProductSearchIndex::insertEntries(std::vector<Entry> added) {
    std::vector<std::uint32_t> positions;
    if (added.empty()) return positions;
    positions.reserve(added.size());
    if (entries_.empty() || entries_.back().id < added.front().id) {
        for (Entry& entry : added) {
            positions.push_back(static_cast<std::uint32_t>(entries_.size()));
            entries_.push_back(entry);
        }
        return positions;
    }
    // Every old position moves up by the number of new entries before it.
    Entries merged;
    merged.reserve(entries_.size() + added.size());
    std::vector<std::uint32_t> moved(entries_.size());
    std::size_t next = 0;
    for (std::size_t old = 0; old < entries_.size(); ++old) {
        while (next < added.size() && added[next].id < entries_[old].id) {
            positions.push_back(static_cast<std::uint32_t>(merged.size()));
            merged.push_back(added[next++]);
        }
        moved[old] = static_cast<std::uint32_t>(merged.size());
        merged.push_back(entries_[old]);
    }
    for (; next < added.size(); ++next) {
        positions.push_back(static_cast<std::uint32_t>(merged.size()));
        merged.push_back(added[next]);
    }
    entries_.swap(merged);
    for (std::uint32_t& position : postings_) position = moved[position];
    for (std::uint32_t& position : irregular_) position = moved[position];
    for (std::uint32_t& position : patched_) position = moved[position];
    return positions;
}

void ProductSearchIndex::readBranchesAgain(std::vector<qint64> productIds) {
    std::sort(productIds.begin(), productIds.end());
    productIds.erase(std::unique(productIds.begin(), productIds.end()), productIds.end());
    if (productIds.empty()) return;
    std::unordered_map<qint64, std::vector<qint64>> branchesOf;
    for (qint64 id : productIds) branchesOf[id];
    for (const VariableRow& row : variables_) {
        if (!row.paired) continue;
        const auto found = branchesOf.find(row.productId);
        if (found != branchesOf.end()) found->second.push_back(row.branchId);
    }
    for (auto& [id, branches] : branchesOf) {
        const std::optional<std::uint32_t> position = positionOf(id);
        if (!position) continue;
        Entry& entry = entries_[*position];
        std::sort(branches.begin(), branches.end());
        branches.erase(std::unique(branches.begin(), branches.end()), branches.end());
        staleBytes_ += (entry.branchesEnd - entry.branchesBegin) * sizeof(qint64);
        entry.branchesBegin = static_cast<std::uint32_t>(branches_.size());
        branches_.insert(branches_.end(), branches.begin(), branches.end());
        entry.branchesEnd = static_cast<std::uint32_t>(branches_.size());
    }
}

bool ProductSearchIndex::patch(Tx& tx, const std::vector<qint64>& products,
                               const std::vector<qint64>& variables) {
    if (!rowidsAreIds_) return false;
    if (products.size() + variables.size() > std::max(kFewWrittenRows, entries_.size() / kPatchShare))
        return false;
    const bool blobsNeverMatch = sqlite3_compileoption_used("LIKE_DOESNT_MATCH_BLOBS") != 0;
    sqlite3* db = tx.connection().getHandle();
    const IndexReadTogether together(db);
    // Products whose branches are read again once every row is in.
    std::vector<qint64> branchesChanged;
    std::vector<std::uint32_t> patched;
    std::vector<Entry> added;
    if (!products.empty()) {
        RawStatement read(db, kSearchIndexProductSql);
        for (qint64 rowid : products) {
            read.bindAnew(rowid);
            const std::optional<std::uint32_t> position = positionOf(rowid);
            if (!read.step()) {
                if (position && !entries_[*position].gone) {
                    entries_[*position].gone = true;
                    --liveProducts_;
                    countsByBranch_.clear();
                }
                continue;
            }
            if (sqlite3_column_int64(read.get(), 7) != 1) return false;
            Texts texts;
            Entry now;
            readEntry(read.get(), now, texts, blobsNeverMatch);
            if (texts_.size() + texts.size() >= kNoText) return false;
            const auto base = static_cast<std::uint32_t>(texts_.size());
            for (std::uint32_t& offset : now.text)
                if (offset != kNoText) offset += base;
            if (!position) {
                texts_.insert(texts_.end(), texts.begin(), texts.end());
                branchesChanged.push_back(now.id);
                added.push_back(now);
                continue;
            }
            Entry& kept = entries_[*position];
            bool sameTexts = now.regular == kept.regular;
            for (int column = 0; sameTexts && column < kColumns; ++column) {
                const bool hadText = kept.text[column] != kNoText;
                sameTexts = hadText == (now.text[column] != kNoText) &&
                            (!hadText || std::strcmp(texts_.data() + kept.text[column],
                                                     texts.data() + now.text[column] - base) == 0);
            }
            if (kept.gone) {
                kept.gone = false;
                ++liveProducts_;
                branchesChanged.push_back(kept.id);
            }
            if (kept.hasCategory != now.hasCategory || kept.categoryId != now.categoryId)
                countsByBranch_.clear();
            kept.forSale = now.forSale;
            kept.hasCategory = now.hasCategory;
            kept.categoryId = now.categoryId;
            if (sameTexts) continue;
            for (int column = 0; column < kColumns; ++column)
                if (kept.text[column] != kNoText)
                    staleBytes_ += std::strlen(texts_.data() + kept.text[column]) + 1;
            texts_.insert(texts_.end(), texts.begin(), texts.end());
            std::copy(std::begin(now.text), std::end(now.text), std::begin(kept.text));
            kept.regular = now.regular;
            patched.push_back(*position);
        }
    }
    if (!variables.empty()) {
        RawStatement read(db, kSearchIndexBranchSql);
        std::vector<VariableRow> addedRows;
        std::vector<qint64> removedRows;  // ascending
        for (qint64 rowid : variables) {
            read.bindAnew(rowid);
            const auto kept =
                std::lower_bound(variables_.begin(), variables_.end(), rowid,
                                 [](const VariableRow& row, qint64 id) { return row.rowid < id; });
            const bool wasThere = kept != variables_.end() && kept->rowid == rowid;
            std::optional<VariableRow> now;
            if (read.step()) {
                now.emplace(VariableRow{rowid, 0, 0, false});
                if (sqlite3_column_type(read.get(), 1) == SQLITE_INTEGER &&
                    sqlite3_column_type(read.get(), 2) == SQLITE_INTEGER)
                    *now = {rowid, sqlite3_column_int64(read.get(), 1),
                            sqlite3_column_int64(read.get(), 2), true};
            }
            // A stock or price change leaves the pair as it was.
            if (wasThere && now && *now == *kept) continue;
            if (wasThere && kept->paired) branchesChanged.push_back(kept->productId);
            if (now && now->paired) branchesChanged.push_back(now->productId);
            if (!now) {
                if (wasThere) removedRows.push_back(rowid);
            } else if (wasThere) {
                *kept = *now;
            } else {
                addedRows.push_back(*now);
            }
        }
        if (!removedRows.empty())
            variables_.erase(std::remove_if(variables_.begin(), variables_.end(),
                                            [&removedRows](const VariableRow& row) {
                                                return std::binary_search(removedRows.begin(),
                                                                          removedRows.end(), row.rowid);
                                            }),
                             variables_.end());
        if (!addedRows.empty()) {
            const auto middle = variables_.insert(variables_.end(), addedRows.begin(), addedRows.end());
            std::inplace_merge(variables_.begin(), middle, variables_.end(),
                               [](const VariableRow& a, const VariableRow& b) { return a.rowid < b.rowid; });
        }
    }
    // Positions of patched entries before the new ones move them.
    std::sort(patched.begin(), patched.end());
    std::vector<std::uint32_t> merged;
    std::set_union(patched_.begin(), patched_.end(), patched.begin(), patched.end(),
                   std::back_inserter(merged));
    patched_.swap(merged);
    liveProducts_ += added.size();
    std::vector<std::uint32_t> addedAt = insertEntries(std::move(added));
    if (!addedAt.empty()) {
        merged.clear();
        std::set_union(patched_.begin(), patched_.end(), addedAt.begin(), addedAt.end(),
                       std::back_inserter(merged));
        patched_.swap(merged);
    }
    // New products, products back and changed branches change the counts.
    if (!branchesChanged.empty()) countsByBranch_.clear();
    readBranchesAgain(std::move(branchesChanged));

    // A row whose key changed is told under its new key only: its old row
    // would stay. The counts show it.
    auto countOf = [db](const char* sql) {
        RawStatement count(db, sql);
        return count.step() ? sqlite3_column_int64(count.get(), 0) : qint64(-1);
    };
    if (countOf(kSearchIndexProductCountSql) != static_cast<qint64>(liveProducts_) ||
        countOf(kSearchIndexVariableCountSql) != static_cast<qint64>(variables_.size()))
        return false;
    // Every search checks the patched entries, and patched texts leave their
    // old ones behind: past a share of the catalogue a build is better.
    return patched_.size() <= std::max(kFewWrittenRows, entries_.size() / kPatchShare) &&
           staleBytes_ <= texts_.size() / 2 + kFewWrittenRows * 64;
}

std::unordered_map<qint64, qint64> ProductSearchIndex::categoryCounts(qint64 branchId) const {
    if (const auto kept = countsByBranch_.find(branchId); kept != countsByBranch_.end()) return kept->second;
    std::unordered_map<qint64, qint64> counts;
    for (const Entry& entry : entries_)
        if (!entry.gone && entry.hasCategory && inBranch(entry, branchId)) ++counts[entry.categoryId];
    if (countsByBranch_.size() >= kCountedBranches) countsByBranch_.clear();
    countsByBranch_.emplace(branchId, counts);
    return counts;
}

struct ProductSearchIndex::Part {
    Entries entries;
    Texts texts;
    std::vector<std::uint32_t> irregular;  // positions in `entries`
    bool rowidsAreIds = true;
    std::vector<VariableRow> variables;            // ascending rowid
    std::vector<std::pair<qint64, qint64>> pairs;  // (product, branch), ascending, each once
};

void ProductSearchIndex::readPart(sqlite3* connection, std::pair<qint64, qint64> products,
                                  std::pair<qint64, qint64> variables, Part& part) {
    // LIKE never matches NULL, nor a BLOB where the engine is built so.
    const bool blobsNeverMatch = sqlite3_compileoption_used("LIKE_DOESNT_MATCH_BLOBS") != 0;
    {
        RawStatement read(connection, kSearchIndexProductsSql);
        read.check(sqlite3_bind_int64(read.get(), 1, products.first));
        read.check(sqlite3_bind_int64(read.get(), 2, products.second));
        sqlite3_stmt* row = read.get();
        while (read.step()) {
            Entry entry;
            readEntry(row, entry, part.texts, blobsNeverMatch);
            if (sqlite3_column_int64(row, 7) != 1) part.rowidsAreIds = false;
            if (!entry.regular) part.irregular.push_back(static_cast<std::uint32_t>(part.entries.size()));
            part.entries.push_back(entry);
        }
    }
    RawStatement read(connection, kSearchIndexBranchesSql);
    read.check(sqlite3_bind_int64(read.get(), 1, variables.first));
    read.check(sqlite3_bind_int64(read.get(), 2, variables.second));
    sqlite3_stmt* row = read.get();
    while (read.step()) {
        const qint64 rowid = sqlite3_column_int64(row, 0);
        if (sqlite3_column_type(row, 1) == SQLITE_INTEGER && sqlite3_column_type(row, 2) == SQLITE_INTEGER) {
            part.pairs.emplace_back(sqlite3_column_int64(row, 1), sqlite3_column_int64(row, 2));
            part.variables.push_back({rowid, part.pairs.back().first, part.pairs.back().second, true});
        } else {
            part.variables.push_back({rowid, 0, 0, false});
        }
    }
    const auto byRowid = [](const VariableRow& a, const VariableRow& b) { return a.rowid < b.rowid; };
    if (!std::is_sorted(part.variables.begin(), part.variables.end(), byRowid))
        std::sort(part.variables.begin(), part.variables.end(), byRowid);
    std::sort(part.pairs.begin(), part.pairs.end());
    part.pairs.erase(std::unique(part.pairs.begin(), part.pairs.end()), part.pairs.end());
}

void ProductSearchIndex::build(SQLite::Database& connection, int limit) {
    constexpr qint64 kFirst = std::numeric_limits<qint64>::min();
    constexpr qint64 kLast = std::numeric_limits<qint64>::max();
    std::vector<std::shared_ptr<Part>> parts{std::make_shared<Part>()};
    readPart(connection.getHandle(), {kFirst, kLast}, {kFirst, kLast}, *parts.front());
    join(parts, limit);
}

void ProductSearchIndex::join(std::vector<std::shared_ptr<Part>>& parts, int limit) {
    ++searchIndexBuilds();
    patternLimit_ = limit > 0 ? static_cast<std::size_t>(limit) : 0;
    std::vector<std::size_t> entryAt;
    std::vector<std::size_t> textAt;
    std::vector<std::size_t> variableAt;
    std::size_t entries = 0;
    std::size_t texts = 0;
    std::size_t variables = 0;
    rowidsAreIds_ = true;
    for (const auto& part : parts) {
        entryAt.push_back(entries);
        textAt.push_back(texts);
        variableAt.push_back(variables);
        entries += part->entries.size();
        texts += part->texts.size();
        variables += part->variables.size();
        rowidsAreIds_ = rowidsAreIds_ && part->rowidsAreIds;
    }
    if (texts >= kNoText) throw DatabaseError("product texts too large to index");
    // Room for the texts patches add before a build is asked for: growing
    // past it would copy every text, in the job of the search that patches.
    // Room never written takes no memory.
    texts_.reserve(texts + texts / 2 + kFewWrittenRows * 64);
    texts_.resize(texts);
    entries_.resize(entries);
    variables_.resize(variables);
    for (std::size_t i = 0; i < parts.size(); ++i)
        for (std::uint32_t position : parts[i]->irregular)
            irregular_.push_back(static_cast<std::uint32_t>(entryAt[i] + position));
    runPartsAtOnce(parts.size(), [&](std::size_t i) {
        Part& part = *parts[i];
        std::copy(part.texts.begin(), part.texts.end(),
                  texts_.begin() + static_cast<std::ptrdiff_t>(textAt[i]));
        const auto base = static_cast<std::uint32_t>(textAt[i]);
        Entry* out = entries_.data() + entryAt[i];
        for (const Entry& entry : part.entries) {
            *out = entry;
            for (std::uint32_t& offset : out->text)
                if (offset != kNoText) offset += base;
            ++out;
        }
        std::copy(part.variables.begin(), part.variables.end(),
                  variables_.begin() + static_cast<std::ptrdiff_t>(variableAt[i]));
        part.entries = {};
        part.texts = {};
        part.variables = {};
    });
    // A table whose rowid is not its id was read in rowid ranges: the
    // entries are put in id order here, as every search expects them.
    if (!rowidsAreIds_) {
        std::stable_sort(entries_.begin(), entries_.end(),
                         [](const Entry& a, const Entry& b) { return a.id < b.id; });
        irregular_.clear();
        for (std::uint32_t position = 0; position < entries_.size(); ++position)
            if (!entries_[position].regular) irregular_.push_back(position);
    }
    liveProducts_ = entries_.size();

    // Runs of entries for the threads that make the branches and the lists.
    std::vector<std::pair<std::size_t, std::size_t>> chunks;
    const std::size_t count = partsFor(entries_.size(), kProductsPerJoinPart);
    for (std::size_t i = 0; i < count; ++i)
        chunks.emplace_back(entries_.size() * i / count, entries_.size() * (i + 1) / count);
    joinBranches(parts, chunks);
    makePostings(chunks);
}

void ProductSearchIndex::joinBranches(const std::vector<std::shared_ptr<Part>>& parts,
                                      const std::vector<std::pair<std::size_t, std::size_t>>& chunks) {
    std::vector<std::vector<qint64>> found(chunks.size());
    runPartsAtOnce(chunks.size(), [&](std::size_t c) {
        const auto [begin, end] = chunks[c];
        if (begin == end) return;
        const std::pair<qint64, qint64> lowest{entries_[begin].id, std::numeric_limits<qint64>::min()};
        const qint64 highest = entries_[end - 1].id;
        std::vector<std::pair<qint64, qint64>> pairs;
        for (const auto& part : parts) {
            const auto from = std::lower_bound(part->pairs.begin(), part->pairs.end(), lowest);
            const auto to = std::upper_bound(
                from, part->pairs.end(), highest,
                [](qint64 id, const std::pair<qint64, qint64>& pair) { return id < pair.first; });
            pairs.insert(pairs.end(), from, to);
        }
        // The parts' variables are rowid ranges: a product's pairs may come
        // from several.
        std::sort(pairs.begin(), pairs.end());
        pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
        std::vector<qint64>& branches = found[c];
        auto pair = pairs.begin();
        for (std::size_t position = begin; position < end; ++position) {
            Entry& entry = entries_[position];
            while (pair != pairs.end() && pair->first < entry.id) ++pair;
            entry.branchesBegin = static_cast<std::uint32_t>(branches.size());
            for (auto same = pair; same != pairs.end() && same->first == entry.id; ++same)
                branches.push_back(same->second);
            entry.branchesEnd = static_cast<std::uint32_t>(branches.size());
        }
    });
    std::vector<std::size_t> at;
    std::size_t total = 0;
    for (const auto& branches : found) {
        at.push_back(total);
        total += branches.size();
    }
    branches_.resize(total);
    runPartsAtOnce(chunks.size(), [&](std::size_t c) {
        std::copy(found[c].begin(), found[c].end(), branches_.begin() + static_cast<std::ptrdiff_t>(at[c]));
        const auto base = static_cast<std::uint32_t>(at[c]);
        for (std::size_t position = chunks[c].first; position < chunks[c].second; ++position) {
            entries_[position].branchesBegin += base;
            entries_[position].branchesEnd += base;
        }
    });
}

void ProductSearchIndex::makePostings(const std::vector<std::pair<std::size_t, std::size_t>>& chunks) {
    // Each bucket's positions, ascending, one list after another, each
    // product once per bucket. A piece in most products ("pro" of every
    // "Product") rules almost nothing out: its list is not kept, which
    // spares a good part of the memory.
    bucketBits_ = std::clamp(static_cast<int>(std::bit_width(entries_.size() * 2)),
                             kFewestBucketBits, kMostBucketBits);
    const std::size_t buckets = std::size_t(1) << bucketBits_;
    const std::size_t regular = entries_.size() - irregular_.size();
    // Each run of entries counts its pieces per bucket, and later writes
    // its positions where those counts say: the runs are in position order,
    // so each list comes out ascending.
    std::vector<std::vector<std::uint32_t>> counts(chunks.size());
    auto forEachPiece = [this](std::pair<std::size_t, std::size_t> chunk,
                               std::vector<std::uint32_t>& lastSeen, auto&& use) {
        for (auto position = static_cast<std::uint32_t>(chunk.first); position < chunk.second; ++position) {
            const Entry& entry = entries_[position];
            if (!entry.regular) continue;
            for (std::uint32_t offset : entry.text) {
                if (offset == kNoText) continue;
                const char* text = texts_.data() + offset;
                for (std::size_t i = 0; text[i] && text[i + 1] && text[i + 2]; ++i) {
                    const std::uint32_t bucket = indexBucketOf(text + i, bucketBits_);
                    if (lastSeen[bucket] == position + 1) continue;
                    lastSeen[bucket] = position + 1;
                    use(bucket, position);
                }
            }
        }
    };
    runPartsAtOnce(chunks.size(), [&](std::size_t c) {
        // Position + 1 of the last product counted in each bucket.
        std::vector<std::uint32_t> lastSeen(buckets, 0);
        std::vector<std::uint32_t>& counted = counts[c];
        counted.assign(buckets, 0);
        forEachPiece(chunks[c], lastSeen, [&counted](std::uint32_t bucket, std::uint32_t) { ++counted[bucket]; });
    });
    bucketStart_.assign(buckets + 1, 0);
    for (const auto& counted : counts)
        for (std::size_t b = 0; b < buckets; ++b) bucketStart_[b + 1] += counted[b];
    common_.assign(buckets, false);
    if (regular >= kFewProducts) {
        for (std::size_t b = 0; b < buckets; ++b) {
            if (bucketStart_[b + 1] * 2 > regular) {
                common_[b] = true;
                bucketStart_[b + 1] = 0;
            }
        }
    }
    for (std::size_t i = 1; i < bucketStart_.size(); ++i) bucketStart_[i] += bucketStart_[i - 1];
    // Where each run writes the first position of each bucket.
    for (std::size_t b = 0; b < buckets; ++b) {
        std::uint32_t next = bucketStart_[b];
        for (auto& counted : counts) {
            const std::uint32_t own = counted[b];
            counted[b] = next;
            if (!common_[b]) next += own;
        }
    }
    postings_.resize(bucketStart_.back());
    runPartsAtOnce(chunks.size(), [&](std::size_t c) {
        std::vector<std::uint32_t> lastSeen(buckets, 0);
        std::vector<std::uint32_t>& fill = counts[c];
        forEachPiece(chunks[c], lastSeen, [this, &fill](std::uint32_t bucket, std::uint32_t position) {
            if (!common_[bucket]) postings_[fill[bucket]++] = position;
        });
        fill = {};
    });
}

std::size_t ProductSearchIndex::memoryBytes() const {
    return sizeof(*this) + entries_.capacity() * sizeof(Entry) + texts_.capacity() +
           branches_.capacity() * sizeof(qint64) + variables_.capacity() * sizeof(VariableRow) +
           (irregular_.capacity() + patched_.capacity() + bucketStart_.capacity() +
            postings_.capacity()) *
               sizeof(std::uint32_t) +
           common_.capacity() / 8;
}

std::vector<std::uint32_t> ProductSearchIndex::candidates(const Query& query) const {
    std::vector<std::uint32_t> buckets;
    if (query.regular) {
        for (const std::string& piece : query.pieces) {
            for (std::size_t i = 0; i + 3 <= piece.size(); ++i) {
                const std::uint32_t bucket = indexBucketOf(piece.data() + i, bucketBits_);
                if (!common_[bucket]) buckets.push_back(bucket);
            }
        }
    }
    std::vector<std::uint32_t> found;
    if (buckets.empty()) {
        found.resize(entries_.size());
        for (std::uint32_t i = 0; i < found.size(); ++i) found[i] = i;
        return found;
    }
    std::sort(buckets.begin(), buckets.end());
    buckets.erase(std::unique(buckets.begin(), buckets.end()), buckets.end());
    std::sort(buckets.begin(), buckets.end(), [this](std::uint32_t a, std::uint32_t b) {
        return bucketStart_[a + 1] - bucketStart_[a] < bucketStart_[b + 1] - bucketStart_[b];
    });
    const std::uint32_t* first = postings_.data() + bucketStart_[buckets.front()];
    found.assign(first, postings_.data() + bucketStart_[buckets.front() + 1]);
    // A few candidates are checked faster than more lists are read.
    for (std::size_t b = 1; b < buckets.size() && found.size() > 32; ++b)
        indexKeepCommon(found, postings_.data() + bucketStart_[buckets[b]],
                   postings_.data() + bucketStart_[buckets[b] + 1]);
    for (const std::vector<std::uint32_t>* always : {&irregular_, &patched_}) {
        if (always->empty()) continue;
        std::vector<std::uint32_t> merged;
        merged.reserve(found.size() + always->size());
        std::set_union(found.begin(), found.end(), always->begin(), always->end(),
                       std::back_inserter(merged));
        found.swap(merged);
    }
    return found;
}

bool ProductSearchIndex::columnMatches(const Entry& entry, Column column,
                                       const Query& query) const {
    const std::uint32_t offset = entry.text[column];
    if (offset == kNoText) return false;
    const char* text = texts_.data() + offset;
    if (entry.regular && query.regular) {
        const std::string_view view(text);
        for (const std::string& piece : query.pieces)
            if (view.find(piece) == std::string_view::npos) return false;
    }
    return sqlite3_strlike(query.pattern.c_str(), text, 0) == 0;
}

bool ProductSearchIndex::inCategory(const Entry& entry, std::optional<qint64> categoryId) const {
    // "(category_id = ? OR ? = -1)": a NULL category id matches nothing.
    if (!categoryId) return false;
    if (*categoryId == -1) return true;
    return entry.hasCategory && entry.categoryId == *categoryId;
}

bool ProductSearchIndex::inBranch(const Entry& entry, qint64 branchId) const {
    return std::binary_search(branches_.begin() + entry.branchesBegin,
                              branches_.begin() + entry.branchesEnd, branchId);
}

ProductSearchIndex::Query ProductSearchIndex::queryOf(const std::string& pattern) {
    Query query;
    query.pattern = std::string(pattern.c_str());
    query.regular = indexRegularUtf8(reinterpret_cast<const unsigned char*>(query.pattern.c_str()));
    std::string piece;
    for (char c : query.pattern) {
        if (c == '%' || c == '_') {
            if (!piece.empty()) query.pieces.push_back(std::move(piece));
            piece.clear();
        } else {
            piece.push_back(indexLowerAscii(c));
        }
    }
    if (!piece.empty()) query.pieces.push_back(std::move(piece));
    // The longest first: it rules most candidates out.
    std::sort(query.pieces.begin(), query.pieces.end(),
              [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    return query;
}

namespace {

// A page of matches: `offset` skipped, at most `limit` kept (negative: any
// number), as SQLite's LIMIT and OFFSET.
struct IndexPageTaker {
    qint64 limit;
    qint64 offset;
    qint64 skipped = 0;
    std::vector<qint64> ids;

    IndexPageTaker(qint64 limitIn, qint64 offsetIn) : limit(limitIn), offset(std::max<qint64>(0, offsetIn)) {}
    bool full() const { return limit >= 0 && static_cast<qint64>(ids.size()) >= limit; }
    // False once the page is full.
    bool take(qint64 id) {
        if (skipped < offset) {
            ++skipped;
            return true;
        }
        ids.push_back(id);
        return !full();
    }
};

}  // namespace

std::vector<qint64> ProductSearchIndex::salePage(const std::string& pattern,
                                                 const std::vector<qint64>& alsoIds,
                                                 std::optional<qint64> categoryId,
                                                 std::optional<qint64> branchId, qint64 limit,
                                                 qint64 offset) const {
    IndexPageTaker page(limit, offset);
    if (page.full()) return {};
    const Query query = queryOf(pattern);
    const std::vector<std::uint32_t> found = candidates(query);
    std::size_t also = 0;
    bool more = true;
    for (std::uint32_t position : found) {
        const Entry& entry = entries_[position];
        while (more && also < alsoIds.size() && alsoIds[also] < entry.id)
            more = page.take(alsoIds[also++]);
        if (!more) break;
        if (also < alsoIds.size() && alsoIds[also] == entry.id) {
            ++also;
            more = page.take(entry.id);
            continue;
        }
        if (entry.gone || !entry.forSale || !inCategory(entry, categoryId)) continue;
        if (branchId && !inBranch(entry, *branchId)) continue;
        if (columnMatches(entry, kNameAr, query) || columnMatches(entry, kNameEn, query))
            more = page.take(entry.id);
        if (!more) break;
    }
    while (more && also < alsoIds.size()) more = page.take(alsoIds[also++]);
    return std::move(page.ids);
}

template <typename Visit>
void ProductSearchIndex::forEachListed(const Query& query, Visit visit) const {
    const std::vector<std::uint32_t> found = candidates(query);
    for (auto it = found.rbegin(); it != found.rend(); ++it) {
        const Entry& entry = entries_[*it];
        if (entry.gone) continue;
        const bool listed = columnMatches(entry, kNameAr, query) ||
                            columnMatches(entry, kNameEn, query) ||
                            columnMatches(entry, kSku, query) ||
                            columnMatches(entry, kBarcode, query);
        if (listed && !visit(entry.id)) return;
    }
}

std::vector<qint64> ProductSearchIndex::listPage(const std::string& pattern, qint64 limit,
                                                 qint64 offset) const {
    IndexPageTaker page(limit, offset);
    if (page.full()) return {};
    forEachListed(queryOf(pattern), [&page](qint64 id) { return page.take(id); });
    return std::move(page.ids);
}

qint64 ProductSearchIndex::listCount(const std::string& pattern) const {
    qint64 count = 0;
    forEachListed(queryOf(pattern), [&count](qint64) {
        ++count;
        return true;
    });
    return count;
}
