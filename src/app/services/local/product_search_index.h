#pragma once

#include <QCoroTask>
#include <QtGlobal>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <unordered_map>
#include <vector>

#include "app/data/database/parts_at_once.h"

class Database;
class Tx;
struct sqlite3;
struct sqlite3_stmt;
namespace SQLite {
class Database;
}

// The searched columns of every product and its branches, in memory, so that
// a text search answers without reading the products table: a LIKE
// "%text%" over the names cannot use an index of the file, and with 100,000
// products reading them all costs tens of milliseconds a key press.
//
// Results are exactly those of the engine's LIKE: the texts are the ones
// LIKE compares, candidates come from the three-byte pieces of the searched
// text, and every candidate is decided by the engine's own matcher
// (sqlite3_strlike). Built on first use and again after any change to the
// products or their variables; lives with the connection and is only touched
// by jobs on its worker thread.
class ProductSearchIndex {
public:
    // The connection's index, made (again) when the products or their
    // variables changed since it was made. None when it cannot answer as the
    // engine would: inside a transaction this job opened, or when the
    // engine's LIKE is not the one the index follows.
    static const ProductSearchIndex* current(Tx& tx);
    // The connection's index when it is current without a build: made
    // before, and the rows written since (a stock change) left every searched
    // value as it was. None when only a build would make it current.
    static const ProductSearchIndex* currentUnbuilt(Tx& tx);
    // Ends when the warm-up (prepare) under way on `db` ends, at once when
    // none is: a search typed meanwhile then finds the index made.
    static QCoro::Task<> warmedUp(const Database* db);
    // Indexes made so far in this process, aside or on a worker.
    static int builds();
    // Builds the connection's index without holding the worker: the
    // products are read on a connection of their own (Database::readAside)
    // and the index is kept in a short job when the products and variables
    // did not change meanwhile. True when the index is in place (or is not
    // used); false when it could not be made so, and the first search then
    // builds it. Holds the database only while its own jobs wait.
    static QCoro::Task<bool> prepare(std::weak_ptr<Database> db);
    // Whether the connection holds its index, made and current: a search
    // now would not build it.
    static bool isCurrent(Tx& tx);
    // Off: every search goes to the engine, as before the index; the
    // benchmarks measure both ways with it.
    static void setUsed(bool used);

    // Whether a LIKE with this pattern is one the index can answer; longer
    // patterns fail in the engine, so they go to the engine.
    bool answers(const std::string& pattern) const;

    // Ids of the products for sale whose Arabic or English name is LIKE
    // `pattern`, merged with `alsoIds` (already matched, ascending), in
    // ascending id order, `offset` skipped and at most `limit` (negative: no
    // bound) kept. Category -1 is every category, none no product; with a
    // branch, only products with a variable there.
    std::vector<qint64> salePage(const std::string& pattern, const std::vector<qint64>& alsoIds,
                                 std::optional<qint64> categoryId, std::optional<qint64> branchId,
                                 qint64 limit, qint64 offset) const;

    // Ids of the products whose names, SKU or barcode are LIKE `pattern`, in
    // descending id order, `offset` skipped and at most `limit` kept.
    std::vector<qint64> listPage(const std::string& pattern, qint64 limit, qint64 offset) const;
    // How many products the list finds for `pattern`.
    qint64 listCount(const std::string& pattern) const;

    // How many products of each category have a variable in the branch,
    // as "COUNT(DISTINCT pv.product_id)" over the products joined to their
    // category and to their variables in the branch counts them.
    std::unordered_map<qint64, qint64> categoryCounts(qint64 branchId) const;

    // Brings the index up to the products and variables rows written (their
    // keys), as a build would make it, by reading those rows again: a name,
    // barcode, category or branch change, a new or a deleted product. False
    // when that would cost about what a build does, or when the tables hold
    // changes the keys do not tell (a row whose key changed), and the index
    // is then left half changed: it must be dropped. On the worker, in a job
    // that holds no transaction.
    bool patch(Tx& tx, const std::vector<qint64>& products, const std::vector<qint64>& variables);

    std::size_t productCount() const { return liveProducts_; }
    // Bytes held, for the cost of the index at a catalogue's size.
    std::size_t memoryBytes() const;

    ProductSearchIndex() = default;

private:
    enum Column : int { kNameAr, kNameEn, kSku, kBarcode, kColumns };

    // No member has an initializer: the join's threads are the first to
    // write the entries of a large catalogue (see Unwritten), and every
    // entry is whole once readEntry has read it.
    struct Entry {
        qint64 id;
        qint64 categoryId;
        std::uint32_t text[kColumns];  // offsets into texts_; absent: kNoText
        std::uint32_t branchesBegin;
        std::uint32_t branchesEnd;
        bool hasCategory;
        bool forSale;
        // Every text is UTF-8 the engine reads one way only, so byte
        // pieces of the search must occur in it for a match.
        bool regular;
        // Deleted since the build: kept in place, so that the positions the
        // bucket lists hold stay valid.
        bool gone;
    };
    using Entries = std::vector<Entry, Unwritten<Entry>>;
    using Texts = std::vector<char, Unwritten<char>>;

    struct Query;
    // Written whole where it is made, as entries are.
    struct VariableRow {
        qint64 rowid;
        qint64 productId;
        qint64 branchId;
        // Only integers can equal a product's id and a bound branch id.
        bool paired;
        bool operator==(const VariableRow&) const = default;
    };
    // What one reader read of a range of products and of variables rows.
    struct Part;

    static Query queryOf(const std::string& pattern);

    static constexpr std::uint32_t kNoText = 0xFFFFFFFFu;
    // Buckets of three-byte pieces: about two per product, within bounds, so
    // that a small catalogue builds and holds little.
    static constexpr int kFewestBucketBits = 10;
    static constexpr int kMostBucketBits = 18;
    // Below this many products every piece keeps its list.
    static constexpr std::size_t kFewProducts = 16;

    // Reads the products through `connection`, in one snapshot; the LIKE
    // pattern limit is the one of the connection the index answers for.
    void build(SQLite::Database& connection, int patternLimit);
    // Reads the products whose rowid is in [productsFrom, productsTo] and the
    // variables rows whose rowid is in [variablesFrom, variablesTo] into
    // `part`, products in id order.
    static void readPart(sqlite3* connection, std::pair<qint64, qint64> products,
                         std::pair<qint64, qint64> variables, Part& part);
    // Makes the index of the parts read (products ranges ascending, as are
    // the variables ranges), their threads' memory given back as it goes.
    void join(std::vector<std::shared_ptr<Part>>& parts, int patternLimit);
    // The branches of every entry from the parts' (product, branch) pairs.
    void joinBranches(const std::vector<std::shared_ptr<Part>>& parts,
                      const std::vector<std::pair<std::size_t, std::size_t>>& chunks);
    // The bucket lists of the three-byte pieces of every regular entry.
    void makePostings(const std::vector<std::pair<std::size_t, std::size_t>>& chunks);
    // Reads one products row (the columns of the build's statement) into
    // `entry`, its texts appended to `texts`.
    static void readEntry(sqlite3_stmt* row, Entry& entry, Texts& texts, bool blobsNeverMatch);
    std::vector<std::uint32_t> candidates(const Query& query) const;
    bool columnMatches(const Entry& entry, Column column, const Query& query) const;
    bool inCategory(const Entry& entry, std::optional<qint64> categoryId) const;
    bool inBranch(const Entry& entry, qint64 branchId) const;
    // The position of the entry with this id, gone or not; none when absent.
    std::optional<std::uint32_t> positionOf(qint64 id) const;
    // Puts `added` (ascending ids, none already there) among the entries,
    // moving the positions every list holds; returns their positions.
    std::vector<std::uint32_t> insertEntries(std::vector<Entry> added);
    // Sets the branches of these products from the variables rows.
    void readBranchesAgain(std::vector<qint64> productIds);
    // Runs `visit(position)` for each product the list finds, in descending
    // id order, until it returns false.
    template <typename Visit>
    void forEachListed(const Query& query, Visit visit) const;

    Entries entries_;  // ascending id
    Texts texts_;      // lower-case ASCII, each text ends with a NUL
    std::vector<qint64, Unwritten<qint64>> branches_;
    std::vector<VariableRow, Unwritten<VariableRow>> variables_;  // every row, ascending rowid
    bool rowidsAreIds_ = true;
    std::vector<std::uint32_t> irregular_;  // positions of entries not regular
    // Positions of entries patched or added since the build, ascending: the
    // bucket lists may lack their pieces, so every search checks them.
    std::vector<std::uint32_t> patched_;
    std::size_t liveProducts_ = 0;
    // Bytes of texts and branches no entry points at any more.
    std::size_t staleBytes_ = 0;
    std::vector<std::uint32_t> bucketStart_;
    std::vector<std::uint32_t, Unwritten<std::uint32_t>> postings_;
    std::vector<bool> common_;  // buckets whose list is not kept
    std::size_t patternLimit_ = 0;
    int bucketBits_ = kFewestBucketBits;
    // categoryCounts per branch, until a patch changes a product's category
    // or branches: a name, barcode or stock leaves them as they were.
    static constexpr std::size_t kCountedBranches = 16;
    mutable std::unordered_map<qint64, std::unordered_map<qint64, qint64>> countsByBranch_;
};
