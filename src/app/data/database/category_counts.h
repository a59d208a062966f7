#pragma once

#include <QString>
#include <QtGlobal>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

class Tx;
struct sqlite3;

// The cashier screen's product count of each category in a branch: how many
// products of the category have a variable in the branch, as
// "COUNT(DISTINCT pv.product_id)" over the products joined to their category
// and to their variables in the branch counts them. The file keeps the
// counts of the branches counted so far (category_counts), which triggers on
// the products and their variables change by the rows written.
namespace category_counts {

using Counts = std::unordered_map<qint64, qint64>;

struct CategorisedProduct {
    qint64 category = 0;
    qint64 product = 0;
};

// The products with a variable in the branch, ascending.
std::vector<qint64> productsInBranch(sqlite3* db, qint64 branchId);
// Every product with an integer category, category by category as the
// index gives them.
std::vector<CategorisedProduct> categorisedProducts(sqlite3* db);
Counts countedFrom(const std::vector<qint64>& inBranch,
                   const std::vector<CategorisedProduct>& products);
// Both walks on `db`, in whatever snapshot it reads.
Counts countedFromIndexes(sqlite3* db, qint64 branchId);

// The counts the file keeps for the branch, or none when the branch was not
// counted or its rows do not read as a count: the file is outside input.
// The branch's row without a category holds how many rows with one it has.
// Fails as the engine does when the table cannot be read.
std::optional<Counts> stored(Tx& tx, qint64 branchId);

// The counts a download writing its pages in several transactions dropped
// from the file, as they stood before it, by branch: the screen reads them
// until the download's last transaction keeps the new ones, rather than
// count every product at each request in between. Held on the worker for
// as long as `held` lives (the download's own), the last download's only.
using HeldCounts = std::unordered_map<qint64, Counts>;
void holdWhileDownloading(Tx& tx, const std::shared_ptr<const HeldCounts>& held);
std::optional<Counts> heldWhileDownloading(Tx& tx, qint64 branchId);

// Replaces the branch's kept counts, in the caller's transaction if any.
void keep(Tx& tx, qint64 branchId, const Counts& counts);
// Counts each of `branches` (one walk of the products for all of them) and
// keeps their counts.
void keepCounted(Tx& tx, const std::vector<qint64>& branches);
// Drops the branch's kept counts: it is counted again when asked.
void forget(Tx& tx, qint64 branchId);
// The branches whose counts the file keeps.
std::vector<qint64> keptBranches(Tx& tx);
// Where the signed-in employee sells: the branch of her open session, then
// those she works in, at most kSignedInBranches of them (the file is
// outside input, and each costs a walk of its variables).
inline constexpr int kSignedInBranches = 8;
std::vector<qint64> signedInBranches(Tx& tx);

// The SQL of the triggers that change the kept counts by each row written,
// by name; made at every open (AppDatabase), with `retired` the names of
// earlier triggers they replace.
struct Trigger {
    const char* name;
    const char* table;
    QString sql;
};
const std::vector<Trigger>& triggers();
const std::vector<const char*>& retiredTriggers();

}  // namespace category_counts
