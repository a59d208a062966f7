#include "app/services/local/home_statistics_local_service.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <sqlite3.h>

#include <QMap>
#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "app/data/database/app_database.h"
#include "app/data/database/parts_at_once.h"
#include "app/data/database/raw_statement.h"
#include "app/models/cashier_invoice_model.h"
#include "app/models/json_fields.h"
#include "app/models/sales_invoice_model.h"
#include "app/services/local/document_service_helpers.h"
#include "app/services/local/local_service_helpers.h"
#include "app/services/local/order_local_service.h"
#include "helper/app_locale.h"
#include "helper/json_list_picker.h"
#include "helper/parse.h"
#include "helper/text_forms.h"

// An order keeps every line's whole product and variable, so a row is
// kilobytes, and decoding a month of them took seconds. Only the few members
// a figure reads are picked out of each line or payment (one small JSON list
// per element, in the order the documents were always folded): by one pass
// over the stored text (JsonListPicker), or by the engine's JSON reader for a
// list the pass does not read with certainty. The worker reads those lists
// with the record readers' own rules and adds them up in that same order, so
// the figures keep their last digits. Lines priced alike (the same price
// list, taxes and quantity) pick the same list and are read once per call.
//
// A document whose picked members the readers refuse, or that cannot be told
// apart from a refused one (a line without any variable member), is read
// whole and folded by the record code as before, which also keeps its error.
// Members a figure does not read (the customer, the lines' products for the
// totals) no longer fail it.

namespace {

// The dashboard dates an order by its creation, else its opening; the same
// expression is indexed, so a period reads the period's rows only.
const QString kOrderDay = QStringLiteral("COALESCE(created_at, open_at)");
const QString kSalesDay = QStringLiteral("creationDate");

struct DayRange {
    QString sql;
    Params params;
    // The dated expression the range tests.
    QString day;
};

DayRange dayRange(const QString& column, const QDate& from, const QDate& to) {
    const QString format = QStringLiteral("yyyy-MM-dd");
    docs::Conditions c;
    c.addDayFrom(column, from.toString(format));
    c.addDayTo(column, to.toString(format));
    return {c.where(), c.params(), column};
}

DayRange dayRange(const QString& column, const QDateTime& from, const QDateTime& to) {
    return dayRange(column, from.date(), to.date());
}

// How many days the range covers (none when it ends before it begins).
qint64 daysOf(const QDateTime& from, const QDateTime& to) {
    return std::max<qint64>(from.date().daysTo(to.date()) + 1, 0);
}

// One row per element of the JSON list in `column` of the rows of `table` in
// `where` (one with a null `idx` for a document without any), in id order,
// which the ids taken from the day index already have, so nothing is sorted
// or held; a document's elements come as the list is walked (the reader
// checks their order). `picked` is the JSON list of the element's members
// `paths` (null for a missing one), `kind` the element's JSON type, `list_ok`
// on a document's first row whether the column holds a JSON list, and
// `extra` names document columns to add. The engine reads the column's JSON
// and never decodes the rest of the row; an element is picked from its own
// text, which is cheaper than looking it up again in the document's.
QString elementsSql(const QString& table, const QString& column, const QString& where,
                    const QStringList& paths, const QStringList& extra = {}) {
    QStringList picks;
    for (const QString& path : paths) picks << QStringLiteral("'$%1'").arg(path);
    QString columns;
    for (const QString& name : extra) columns += QStringLiteral(", %1.%2 AS %2").arg(table, name);
    return QStringLiteral(
               "SELECT %1.id AS id, l.key AS idx, "
               "CASE WHEN l.key IS NULL OR l.key = 0 THEN CASE WHEN json_valid(%1.%2) THEN "
               "typeof(%1.%2) = 'text' AND json_type(%1.%2) = 'array' ELSE 0 END END AS list_ok, "
               "l.type AS kind, json_extract(l.value, %3) AS picked%5 "
               "FROM %1 LEFT JOIN json_each(CASE WHEN json_valid(%1.%2) THEN %1.%2 ELSE '[]' "
               "END) AS l WHERE %1.id IN (SELECT id FROM %1%4) ORDER BY %1.id")
        .arg(table, column, picks.join(QStringLiteral(", ")), where, columns);
}

// Line members, in the order of the picked list.
const QStringList kPricedLine{QStringLiteral(".quantity"),
                              QStringLiteral(".price_type_key"),
                              QStringLiteral(".variable.custom_price_with_out_any_tax"),
                              QStringLiteral(".variable.tax"),
                              QStringLiteral(".variable.tobacco_tax"),
                              QStringLiteral(".variable.is_taxable"),
                              QStringLiteral(".variable.is_tobacco_taxable"),
                              QStringLiteral(".variable.min_price_details"),
                              QStringLiteral(".variable.price_details"),
                              QStringLiteral(".variable.prices")};
const char* const kPricedVariableMembers[] = {
    "custom_price_with_out_any_tax", "tax", "tobacco_tax", "is_taxable", "is_tobacco_taxable",
    "min_price_details", "price_details", "prices"};

const QStringList kTalliedLine{QStringLiteral(".quantity"), QStringLiteral(".productId"),
                               QStringLiteral(".product.name_ar"),
                               QStringLiteral(".product.name_en")};

// The order columns its figures read besides its lines: the figures stored
// with the order, else the discount for the amount charged and the payments
// for how they settled it.
QStringList orderColumns(bool withPayments) {
    QStringList out;
    for (const char* column : CashierOrderFigures::columns()) out << QString::fromLatin1(column);
    out << QStringLiteral("discount_type") << QStringLiteral("discount_value");
    if (withPayments) out << QStringLiteral("payment_methods");
    return out;
}
const QStringList kOrderDiscount = orderColumns(false);
const QStringList kOrderDiscountAndPayments = orderColumns(true);
// Where the discount stands among them.
constexpr std::size_t kDiscountColumn = 1 + CashierOrderFigures::kKinds;

const QStringList kPayment{QStringLiteral(".model"), QStringLiteral(".amount")};

const QStringList kSalesLine{QStringLiteral(".quantity"),
                             QStringLiteral(".sellingPrice"),
                             QStringLiteral(".discountPercentage"),
                             QStringLiteral(".taxPercentage"),
                             QStringLiteral(".product.id"),
                             QStringLiteral(".variable.product_id"),
                             QStringLiteral(".product.name_ar"),
                             QStringLiteral(".product.name_en")};

// One document's rows as the statement gave them, in their order.
struct Group {
    qint64 id = 0;
    // The column holds a JSON list.
    bool listOk = false;
    // The document columns asked for besides.
    std::vector<Json> extra;
    // The elements came in their places' order.
    bool inOrder = true;
    struct Element {
        qint64 place = 0;
        bool isMap = false;
        // Null when the element could not be picked from.
        std::optional<std::string> picked;
    };
    std::vector<Element> elements;
};

// Runs a reading statement of its own on the connection given and hands
// the engine's statement at each row: a month holds tens of thousands of
// rows of a few values each, for which a JSON map per row would cost more
// than the fold.
template <typename Visit>
void forEachStep(SQLite::Database& db, const QString& sql, const Params& params, Visit&& visit) {
    try {
        SQLite::Statement statement(db, sql.toStdString());
        bindParams(statement, params);
        while (statement.executeStep()) visit(statement);
    } catch (const SQLite::Exception& e) {
        throw DatabaseError(e.what(), e.getErrorCode(), e.getExtendedErrorCode());
    }
}

// forEachStep for the loops over a period's every order or line, which read
// a few numbers per row: the engine's statement is stepped as it is, without
// a column object per value.
template <typename Visit>
void forEachRawStep(SQLite::Database& db, const QString& sql, const Params& params, Visit&& visit) {
    RawStatement statement(db.getHandle(), sql.toStdString());
    statement.bind(params);
    sqlite3_stmt* raw = statement.get();
    while (statement.step()) visit(raw);
}

// The statement's rows (elementsSql), one document at a time, in id order.
template <typename Visit>
void forEachDocument(SQLite::Database& db, const QString& sql, const Params& params, Visit visit) {
    Group group;
    bool any = false;
    forEachStep(db, sql, params, [&](SQLite::Statement& row) {
        const qint64 id = row.getColumn(0).getInt64();
        if (!any || id != group.id) {
            if (any) visit(group);
            any = true;
            group.id = id;
            group.listOk = row.getColumn(2).getInt64() != 0;
            group.extra.clear();
            for (int i = 5; i < row.getColumnCount(); ++i)
                group.extra.push_back(readColumn(row.getColumn(i)));
            group.elements.clear();
            group.inOrder = true;
        }
        if (row.getColumn(1).isNull()) return;
        Group::Element element;
        element.place = row.getColumn(1).getInt64();
        if (!group.elements.empty() && element.place <= group.elements.back().place)
            group.inOrder = false;
        element.isMap = row.getColumn(3).getString() == "object";
        if (row.getColumn(4).isText()) element.picked = row.getColumn(4).getString();
        group.elements.push_back(std::move(element));
    });
    if (any) visit(group);
}

// Each distinct picked list read once per call; nothing when the readers
// refuse it (the document is then read whole). Bounded in entries and in the
// length of a kept text, so a month of distinct lines, or a line with a huge
// price list, never piles up. Lists that hardly repeat (a line's product and
// names, over a catalogue of many products) stop being kept once the first
// few thousand show it: keeping them cost more than reading them.
template <typename T>
class PickedReads {
public:
    template <typename Read>
    const std::optional<T>& get(const std::string& text, Read read) {
        if (keeping_) {
            ++lookups_;
            auto it = reads_.find(text);
            if (it != reads_.end()) {
                ++hits_;
                return it->second;
            }
        }
        std::optional<T> value;
        try {
            const Json members = parseJson(std::string_view(text));
            if (members.is_array()) value = read(members);
        } catch (const std::exception&) {
            value.reset();
        }
        if (keeping_ && reads_.size() >= kLimit) {
            reads_.clear();
            if (hits_ * 4 < lookups_) keeping_ = false;
        }
        if (!keeping_ || text.size() > kLongestKept) {
            unkept_ = std::move(value);
            return unkept_;
        }
        return reads_.emplace(text, std::move(value)).first->second;
    }

private:
    static constexpr std::size_t kLimit = 4096;
    static constexpr std::size_t kLongestKept = 2048;
    std::unordered_map<std::string, std::optional<T>> reads_;
    std::optional<T> unkept_;
    bool keeping_ = true;
    std::size_t lookups_ = 0;
    std::size_t hits_ = 0;
};

// The picked members as a map under their names, for the record readers;
// a missing member was picked as null, which the readers take alike.
Json membersMap(const Json& picked, std::initializer_list<std::pair<const char*, size_t>> names) {
    Json map = Json::object();
    for (const auto& [name, place] : names) map[name] = picked.at(place);
    return map;
}

// The document's row as the record readers take it. Read through a statement
// of its own: the connection's cached statements may be dropped when one more
// is cached, and the period's statement is still being stepped.
Json wholeRow(SQLite::Database& db, const QString& table, const Json& id) {
    try {
        SQLite::Statement statement(
            db, QStringLiteral("SELECT * FROM %1 WHERE id = ?").arg(table).toStdString());
        statement.bind(1, static_cast<int64_t>(id.get<int64_t>()));
        if (!statement.executeStep())
            throw DatabaseError("a document of the period went away while read");
        Json row = Json::object();
        for (int i = 0; i < statement.getColumnCount(); ++i)
            row[statement.getColumnName(i)] = readColumn(statement.getColumn(i));
        return row;
    } catch (const SQLite::Exception& e) {
        throw DatabaseError(e.what(), e.getErrorCode(), e.getExtendedErrorCode());
    }
}

// An order saved without a creation time is dated by its opening, as the
// range query does; the record needs a time to be read at all.
CashierInvoiceModel readOrder(const Json& row) {
    if (!Parse::member(row, "created_at").is_null()) return CashierInvoiceModel::fromJson(row);
    Json dated = row;
    dated["created_at"] = Parse::member(row, "open_at");
    return CashierInvoiceModel::fromJson(dated);
}

CashierInvoiceModel wholeOrder(SQLite::Database& db, qint64 id) {
    return readOrder(wholeRow(db, QStringLiteral("cashier_invoices"), Json(id)));
}

SalesInvoiceModel wholeSale(SQLite::Database& db, qint64 id) {
    return SalesInvoiceModel::fromJson(wholeRow(db, QStringLiteral("sales_invoices"), Json(id)));
}

// Reads every element of a document through `cache` and `read`; nothing
// when one is refused.
template <typename T, typename Read>
std::optional<std::vector<T>> readElements(const Group& rows, PickedReads<T>& cache, Read read) {
    if (!rows.listOk || !rows.inOrder) return std::nullopt;
    std::vector<T> out;
    out.reserve(rows.elements.size());
    for (const Group::Element& element : rows.elements) {
        if (!element.isMap || !element.picked) return std::nullopt;
        const std::optional<T>& value = cache.get(*element.picked, read);
        if (!value) return std::nullopt;
        out.push_back(*value);
    }
    return out;
}

// A sales line stores its product without the id (the product's JSON form
// has none), so the id comes from the line's variable; otherwise every
// product sold on an invoice would fall into one entry.
qint64 salesLineProductId(const SalesItemDto& line) {
    return line.product.id != 0 ? line.product.id : line.variable.productId;
}

// Where each product's tally stands, by product id: a month's lines meet
// tens of thousands of products, each looked up once per line, a read of
// memory that mostly misses. Product ids mostly run from 1 up to a few times
// the catalogue: each id below a bound has its entry in one array, found in
// one read; the others sit in a flat table probed in place.
class TallySlots {
public:
    // Room for about `products`, set before the first is put in so that no
    // id ever moves.
    void expect(std::size_t products) {
        const std::size_t direct = std::min(std::max<std::size_t>(products * 4, 1024), kMostDirect);
        if (!inserted_ && direct > direct_.size()) direct_.assign(direct, -1);
    }
    // The slot of `id`, or -1.
    std::int32_t find(qint64 id) const {
        if (id >= 0 && static_cast<std::uint64_t>(id) < direct_.size())
            return direct_[static_cast<std::size_t>(id)];
        if (slots_.empty()) return -1;
        for (std::size_t at = home(id);; at = (at + 1) & mask_) {
            const Slot& slot = slots_[at];
            if (slot.entry < 0) return -1;
            if (slot.id == id) return slot.entry;
        }
    }
    // Puts `id` at `entry`; `id` must not be there yet.
    void insert(qint64 id, std::int32_t entry) {
        inserted_ = true;
        if (id >= 0 && static_cast<std::uint64_t>(id) < direct_.size()) {
            direct_[static_cast<std::size_t>(id)] = entry;
            return;
        }
        if ((count_ + 1) * 2 > slots_.size()) rehash(capacityFor(count_ + 1));
        place(id, entry);
        ++count_;
    }

private:
    static constexpr std::size_t kMostDirect = std::size_t{1} << 22;
    // The id beside its entry: one read of memory finds a product.
    struct Slot {
        qint64 id = 0;
        std::int32_t entry = -1;
    };
    static std::size_t capacityFor(std::size_t entries) {
        std::size_t capacity = 64;
        while (capacity < entries * 2 + 2) capacity *= 2;
        return capacity;
    }
    std::size_t home(qint64 id) const {
        // Fibonacci hashing: ids that follow each other spread over the table.
        return static_cast<std::size_t>((static_cast<std::uint64_t>(id) * 0x9E3779B97F4A7C15ULL) >>
                                        shift_);
    }
    void place(qint64 id, std::int32_t entry) {
        std::size_t at = home(id);
        while (slots_[at].entry >= 0) at = (at + 1) & mask_;
        slots_[at] = {id, entry};
    }
    void rehash(std::size_t capacity) {
        std::vector<Slot> old(capacity);
        old.swap(slots_);
        mask_ = capacity - 1;
        shift_ = 64 - std::countr_zero(capacity);
        for (const Slot& slot : old)
            if (slot.entry >= 0) place(slot.id, slot.entry);
    }

    std::vector<std::int32_t> direct_;
    bool inserted_ = false;
    std::vector<Slot> slots_;
    std::size_t mask_ = 0;
    int shift_ = 64;
    std::size_t count_ = 0;
};

// A period's orders are walked in runs of at least this many days.
constexpr std::size_t kDaysPerOrderWalk = 8;

// The order a sales invoice's lines are met at: after every order's.
constexpr qint64 kAfterOrders = std::numeric_limits<qint64>::max();

struct Tally {
    qint64 productId = 0;
    Num soldCount;
    // Where the names stand: an entry of the names met in lines, or, when
    // none (-1), the stored tallies of the order first met in, at
    // `storedPlace`, read only for the products shown.
    std::int32_t named = -1;
    // Where the product was first met: its order (kAfterOrders for a sales
    // line) and its turn among the products of the walk that met it. A walk
    // takes its orders in id order, so its turns follow the orders.
    std::int32_t turn = 0;
    qint64 firstOrder = 0;
    qint64 storedPlace = 0;

    bool metBefore(const Tally& other) const {
        return firstOrder != other.firstOrder ? firstOrder < other.firstOrder : turn < other.turn;
    }
};

class BestSellers {
public:
    // Room for about `products` of them, so that a month of distinct
    // products is not moved again and again as they are met.
    void expect(qsizetype products) {
        const auto expected = static_cast<std::size_t>(std::max<qsizetype>(products, 0));
        slots_.expect(expected);
        tallies_.reserve(expected);
    }
    // How many products it holds.
    std::size_t size() const { return tallies_.size(); }
    // The lines added next are order `orderId`'s.
    void meet(qint64 orderId) { order_ = orderId; }
    void add(qint64 productId, const QString& nameAr, const QString& nameEn, const Num& quantity) {
        if (addKnown(productId, quantity)) return;
        Tally& tally = append(productId, quantity);
        tally.named = static_cast<std::int32_t>(names_.size());
        names_.emplace_back(nameAr, nameEn);
    }
    // A product first met in line `place` of the stored tallies of order
    // `orderId`, whose names stay there until shown.
    void addStored(qint64 productId, qint64 orderId, qint64 place, const Num& quantity) {
        order_ = orderId;
        if (addKnown(productId, quantity)) return;
        Tally& tally = append(productId, quantity);
        tally.storedPlace = place;
    }
    // Puts the tallies in product order, in the thread of the walk that
    // made them, for joined(); the walk can take no more lines.
    void sortByProduct() {
        std::sort(tallies_.begin(), tallies_.end(),
                  [](const Tally& a, const Tally& b) { return a.productId < b.productId; });
        slots_ = TallySlots();
    }
    // The tallies of walks over orders none of the others walked, each in
    // product order, as one, in one pass along them: a product several met
    // was first met in the walk whose order is the lowest, as one walk of
    // every order in id order would have met it. Then the lines of `later`,
    // a walk met after every order. Answers top() only.
    static BestSellers joined(std::vector<BestSellers*> walks, BestSellers& later) {
        BestSellers out;
        std::size_t total = 0;
        for (const BestSellers* walk : walks) total += walk->tallies_.size();
        out.tallies_.reserve(total + later.tallies_.size());
        const auto nameFrom = [&out](BestSellers& from, Tally& tally) {
            if (tally.named < 0) return;
            out.names_.push_back(std::move(from.names_[static_cast<std::size_t>(tally.named)]));
            tally.named = static_cast<std::int32_t>(out.names_.size() - 1);
        };
        std::vector<std::size_t> next(walks.size(), 0);
        for (;;) {
            // The lowest product id any walk has left, and its walks' tallies.
            std::optional<qint64> lowest;
            for (std::size_t w = 0; w < walks.size(); ++w)
                if (next[w] < walks[w]->tallies_.size() &&
                    (!lowest || walks[w]->tallies_[next[w]].productId < *lowest))
                    lowest = walks[w]->tallies_[next[w]].productId;
            if (!lowest) break;
            Tally* first = nullptr;
            BestSellers* firstWalk = nullptr;
            Num sold;
            for (std::size_t w = 0; w < walks.size(); ++w) {
                if (next[w] >= walks[w]->tallies_.size()) continue;
                Tally& tally = walks[w]->tallies_[next[w]];
                if (tally.productId != *lowest) continue;
                sold = first ? sold + tally.soldCount : tally.soldCount;
                if (!first || tally.metBefore(*first)) {
                    first = &tally;
                    firstWalk = walks[w];
                }
                ++next[w];
            }
            Tally& kept = out.tallies_.emplace_back(*first);
            kept.soldCount = sold;
            nameFrom(*firstWalk, kept);
        }
        const std::size_t fromOrders = out.tallies_.size();
        for (Tally& tally : later.tallies_) {
            const auto at = std::lower_bound(
                out.tallies_.begin(), out.tallies_.begin() + static_cast<std::ptrdiff_t>(fromOrders),
                tally.productId, [](const Tally& t, qint64 id) { return t.productId < id; });
            if (at != out.tallies_.begin() + static_cast<std::ptrdiff_t>(fromOrders) &&
                at->productId == tally.productId) {
                at->soldCount += tally.soldCount;
                continue;
            }
            Tally& kept = out.tallies_.emplace_back(tally);
            nameFrom(later, kept);
        }
        return out;
    }
    // Adds to a product already tallied, whose names are kept from its first
    // line; false when it is not there yet.
    bool addKnown(qint64 productId, const Num& quantity) {
        const std::int32_t at = slots_.find(productId);
        if (at < 0) return false;
        tallies_[static_cast<std::size_t>(at)].soldCount += quantity;
        return true;
    }
    // The first `count` by sold quantity, equal ones in the order they were
    // first met (as a stable sort by quantity over one walk gives them): a
    // later product passes an earlier one only with more sold.
    QList<TopSellingProduct> top(SQLite::Database& db, qsizetype count) {
        const auto before = [this](std::size_t a, std::size_t b) {
            const Tally& x = tallies_[a];
            const Tally& y = tallies_[b];
            if (x.soldCount > y.soldCount) return true;
            if (x.soldCount < y.soldCount) return false;
            return x.metBefore(y);
        };
        std::vector<std::size_t> best;
        for (std::size_t i = 0; i < tallies_.size() && count > 0; ++i) {
            auto at = best.end();
            while (at != best.begin() && before(i, *(at - 1))) --at;
            if (at - best.begin() >= count) continue;
            best.insert(at, i);
            if (static_cast<qsizetype>(best.size()) > count) best.pop_back();
        }
        const bool arabic = isArabic();
        QList<TopSellingProduct> out;
        for (qsizetype rank = 0; rank < static_cast<qsizetype>(best.size()); ++rank) {
            const Tally& shown = tallies_[best[static_cast<std::size_t>(rank)]];
            const auto [nameAr, nameEn] = namesOf(db, shown);
            out.append({arabic ? nameAr : nameEn, shown.soldCount, rank + 1});
        }
        return out;
    }

private:
    Tally& append(qint64 productId, const Num& quantity) {
        Tally tally;
        tally.productId = productId;
        tally.soldCount = quantity;
        tally.firstOrder = order_;
        tally.turn = static_cast<std::int32_t>(tallies_.size());
        return place(tally);
    }
    Tally& place(const Tally& tally) {
        // A tally past the slots' reach would be a month of two billion
        // products; the table refuses it rather than wrap.
        if (tallies_.size() >= static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
            throw std::length_error("too many products to tally");
        slots_.insert(tally.productId, static_cast<std::int32_t>(tallies_.size()));
        return tallies_.emplace_back(tally);
    }
    std::pair<QString, QString> namesOf(SQLite::Database& db, const Tally& tally) const {
        if (tally.named >= 0) return names_[static_cast<std::size_t>(tally.named)];
        std::pair<QString, QString> names;
        bool found = false;
        forEachStep(db,
                    QStringLiteral("SELECT name_ar, name_en FROM cashier_invoice_tallies "
                                   "WHERE order_id = ? AND place = ?"),
                    {tally.firstOrder, tally.storedPlace}, [&](SQLite::Statement& row) {
                        const auto text = [](const SQLite::Column& column) {
                            return column.isText() ? QString::fromUtf8(column.getText())
                                                   : QString();
                        };
                        names = {text(row.getColumn(0)), text(row.getColumn(1))};
                        found = true;
                    });
        if (!found) throw DatabaseError("a best seller's stored line went away while read");
        return names;
    }

    TallySlots slots_;
    std::vector<Tally> tallies_;
    std::vector<std::pair<QString, QString>> names_;
    qint64 order_ = 0;
};

// A line's total as CashierCartItem prices it: quantity × the variable's
// price under the line's key.
double pricedLine(const Json& picked) {
    const Json line = membersMap(picked, {{"quantity", 0}, {"price_type_key", 1}});
    Json variable = Json::object();
    bool anyMember = false;
    for (size_t i = 0; i < std::size(kPricedVariableMembers); ++i) {
        variable[kPricedVariableMembers[i]] = picked.at(i + 2);
        anyMember = anyMember || !picked.at(i + 2).is_null();
    }
    // A line without any of them may have no variable map at all, which the
    // line reader refuses.
    if (!anyMember) throw ModelTypeError("\"variable\": no members");
    CashierCartItem item;
    item.quantity = Field::integer(line, "quantity");
    item.priceTypeKey = Field::optText(line, "price_type_key");
    item.variable = ProductVariableModel::fromJson(variable);
    return item.total();
}

// An order's payments picked from its stored list, as the order reader takes
// them.
SelectedPaymentMethod pickedPayment(const Json& picked) {
    return SelectedPaymentMethod::fromJson(membersMap(picked, {{"model", 0}, {"amount", 1}}));
}

// The figures stored with the order, when all of them are.
std::optional<CashierOrderFigures> storedFigures(const Group& rows) {
    std::array<Json, 1 + CashierOrderFigures::kKinds> values;
    for (std::size_t i = 0; i < values.size(); ++i) values[i] = rows.extra.at(i);
    return CashierOrderFigures::fromColumns(values);
}

// An order's amount charged and its payments read from its lines, discount
// and payment list (the columns of orderColumns): picked where every member
// reads as the order reader takes it, else from the whole order, which fails
// as the order reader does. Without `withPayments` the payments are neither
// read nor fail.
struct OrderFromLines {
    bool withPayments = true;
    PickedReads<double> lines;
    PickedReads<SelectedPaymentMethod> paid;
    JsonListPicker paymentPicker{kPayment};

    // The stored payment list, when every payment can be read from what is
    // picked; else the order is read whole.
    std::optional<QList<SelectedPaymentMethod>> pickedPayments(const Json& stored) {
        if (!stored.is_string()) return std::nullopt;
        const std::string& text = stored.get_ref<const std::string&>();
        auto picked = paymentPicker.pick(text);
        if (!picked) return std::nullopt;
        Group rows;
        rows.listOk = true;
        for (JsonListPicker::Element& element : *picked)
            rows.elements.push_back({element.place, true, std::move(element.picked)});
        const auto read = readElements(rows, paid, pickedPayment);
        if (!read) return std::nullopt;
        return QList<SelectedPaymentMethod>(read->begin(), read->end());
    }
    std::pair<double, QList<SelectedPaymentMethod>> operator()(SQLite::Database& db,
                                                               const Group& rows) {
        const Json& type = rows.extra.at(kDiscountColumn);
        const Json& value = rows.extra.at(kDiscountColumn + 1);
        // As the order reader takes them: a text type, a finite number.
        const bool discountOk =
            (type.is_null() || type.is_string()) &&
            (value.is_null() || value.is_number_integer() ||
             (value.is_number_float() && std::isfinite(value.get<double>())));
        const auto priced = discountOk ? readElements(rows, lines, pricedLine) : std::nullopt;
        std::optional<QList<SelectedPaymentMethod>> paidBy;
        if (priced && !withPayments)
            paidBy.emplace();
        else if (priced)
            paidBy = pickedPayments(rows.extra.at(kDiscountColumn + 2));
        if (!paidBy) {
            const CashierInvoiceModel order = wholeOrder(db, rows.id);
            return {order.totalAfterDiscount(), order.paymentMethods};
        }
        double sum = 0;
        for (double line : *priced) sum += line;
        // Without a type there is no discount.
        const bool percentage = type == "percentage";
        return {CashierCartModel::chargedOn(
                    sum, percentage ? DiscountType::percentage : DiscountType::amount,
                    type.is_string() && value.is_number() ? value.get<double>() : 0),
                std::move(*paidBy)};
    }
};

// A whole number of cents when `amount` is the double nearest to one, of a
// size whose sums in doubles stay within a cent.
std::optional<std::int64_t> exactCents(double amount) {
    if (!(std::fabs(amount) < 1e11)) return std::nullopt;
    const auto cents = static_cast<std::int64_t>(std::llround(amount * 100));
    if (static_cast<double>(cents) / 100 != amount) return std::nullopt;
    return cents;
}

// plusCents, without its decimal text for sums of whole cents: the double
// nearest to the sum of the two numbers of cents is what plusCents gives
// (each side reads back as itself, their double sum is within a cent's
// fraction of the exact one, which the rounding then gives), and dividing
// the exact integer sum by 100 gives that same nearest double.
double addedCents(double sum, double amount) {
    const auto a = exactCents(sum);
    const auto b = exactCents(amount);
    if (!a || !b) return plusCents(sum, amount);
    return static_cast<double>(*a + *b) / 100;
}

// The period's orders: how many, the amounts charged, and the payments as
// they settled each order (cash handed over beyond what was due went back as
// change), by dashboard kind in cents. An order's stored figures are added
// as they are; an order without them is read from its lines. The payments
// are read beside the lines, since capping the cash needs the amount
// charged; a fold without them (`withPayments` off) neither reads them nor
// fails on them. Orders come in id order, and each figure is added in cents
// as its order's payments were one by one: a month of amounts summed in
// binary drifts off the cent (2551543.1599998185 for 2551543.16).
struct CashierTotals {
    bool withPayments = true;
    qint64 count = 0;
    double total = 0;
    QMap<QString, double> payments;
    OrderFromLines fromLines;

    // The order columns the fold reads besides the lines.
    const QStringList& columns() const {
        return withPayments ? kOrderDiscountAndPayments : kOrderDiscount;
    }
    void add(double charged, const QList<SelectedPaymentMethod>& paidBy) {
        total = addedCents(total, charged);
        ++count;
        if (!withPayments) return;
        for (const SelectedPaymentMethod& payment :
             CashierInvoiceModel::appliedPayments(charged, paidBy)) {
            double& sum = payments[CashierOrderFigures::kindOf(payment.model.key)];
            sum = plusCents(sum, payment.amount.toDouble());
        }
    }
    void add(const CashierOrderFigures& figures) {
        total = addedCents(total, figures.charged);
        ++count;
        if (!withPayments) return;
        for (int i = 0; i < CashierOrderFigures::kKinds; ++i) {
            double& sum = payments[QLatin1String(CashierOrderFigures::kinds()[i])];
            // Adding nothing leaves a sum of cents as it is; most orders are
            // paid by one kind.
            if (figures.applied[i] != 0) sum = addedCents(sum, figures.applied[i]);
        }
    }
    void operator()(const CashierInvoiceModel& order) {
        add(order.totalAfterDiscount(), order.paymentMethods);
    }
    // Whether the order's lines are needed: its figures are not stored.
    static bool linesWanted(const Group& rows) { return !storedFigures(rows); }
    void operator()(SQLite::Database& db, const Group& rows) {
        if (const auto figures = storedFigures(rows)) return add(*figures);
        fromLines.withPayments = withPayments;
        const auto [charged, paidBy] = fromLines(db, rows);
        add(charged, paidBy);
    }
};

// The line's total in cents, as its invoice shows, prints and uploads it.
Num salesLineTotal(const SalesItemDto& line) {
    return line.total();
}

struct SalesTotals {
    qint64 count = 0;
    Num total{0};
    PickedReads<Num> lines;

    // Added in cents: the figure is the sum of the invoices' lines as listed.
    void add(const Num& line) { total = Num(toCents(total.toDouble() + line.toDouble())); }
    void operator()(const SalesInvoiceModel& invoice) {
        for (const SalesItemDto& line : invoice.items) add(salesLineTotal(line));
        ++count;
    }
    void operator()(SQLite::Database& db, const Group& rows) {
        const auto read = [](const Json& picked) {
            const Json map = membersMap(picked, {{"quantity", 0},
                                                 {"sellingPrice", 1},
                                                 {"discountPercentage", 2},
                                                 {"taxPercentage", 3}});
            SalesItemDto line;
            line.quantity = Field::numberOr(map, "quantity", Num(0));
            line.sellingPrice = Field::numberOr(map, "sellingPrice", Num(0));
            line.discountPercentage = Field::numberOr(map, "discountPercentage", Num(0));
            line.taxPercentage = Field::numberOr(map, "taxPercentage", Num(0));
            return salesLineTotal(line);
        };
        const auto totals = readElements(rows, lines, read);
        if (!totals) return (*this)(wholeSale(db, rows.id));
        for (const Num& line : *totals) add(line);
        ++count;
    }
};

struct TalliedLine {
    qint64 productId;
    QString nameAr;
    QString nameEn;
    Num quantity;
};

// The product's names as its reader gives them; a product without either
// may be no map at all, which the line reader refuses.
std::pair<QString, QString> productNames(const Json& picked, size_t nameAr, size_t nameEn) {
    if (picked.at(nameAr).is_null() && picked.at(nameEn).is_null())
        throw ModelTypeError("\"product\": no names");
    const Json product = membersMap(picked, {{"name_ar", nameAr}, {"name_en", nameEn}});
    return {Field::textForm(product, "name_ar"), Field::textForm(product, "name_en")};
}

QString plainText(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The tally's side a line goes to: the best sellers, or the lines kept for
// an order (LinesKept).
template <typename Sink>
struct OrderLineTallyTo {
    Sink& tally;
    PickedReads<TalliedLine> lines;
    // Each plain line's quantity, product id and names, kept between calls.
    std::vector<std::array<PlainScalar, 4>> plain;

    // The order's lines straight from their plain picked lists (kTalliedLine),
    // exactly as the readers would take them; false leaves the tally as it
    // was and the lines go through the readers.
    bool addPlain(const Group& rows) {
        if (!rows.listOk || !rows.inOrder) return false;
        plain.resize(rows.elements.size());
        for (std::size_t i = 0; i < rows.elements.size(); ++i) {
            const Group::Element& element = rows.elements[i];
            if (!element.isMap || !element.picked) return false;
            std::array<PlainScalar, 4>& line = plain[i];
            if (!readPlainScalars(*element.picked, line.data(), line.size())) return false;
            if (line[0].kind != PlainScalar::Kind::integer ||
                line[1].kind != PlainScalar::Kind::integer ||
                line[2].kind != PlainScalar::Kind::text || line[3].kind != PlainScalar::Kind::text)
                return false;
        }
        for (std::size_t i = 0; i < rows.elements.size(); ++i) {
            const std::array<PlainScalar, 4>& line = plain[i];
            if (!tally.addKnown(line[1].integer, Num(line[0].integer)))
                tally.add(line[1].integer, plainText(line[2].text), plainText(line[3].text),
                          Num(line[0].integer));
        }
        return true;
    }

    void operator()(const CashierInvoiceModel& order) {
        for (const CashierCartItem& line : order.items)
            tally.add(line.productId, line.product.nameAr, line.product.nameEn,
                      Num(line.quantity));
    }
    void operator()(SQLite::Database& db, const Group& rows) {
        const auto read = [](const Json& picked) {
            const Json line = membersMap(picked, {{"quantity", 0}, {"productId", 1}});
            const auto [nameAr, nameEn] = productNames(picked, 2, 3);
            return TalliedLine{Field::integer(line, "productId"), nameAr, nameEn,
                               Num(Field::integer(line, "quantity"))};
        };
        if (addPlain(rows)) return;
        const auto tallied = readElements(rows, lines, read);
        if (!tallied) return (*this)(wholeOrder(db, rows.id));
        for (const TalliedLine& line : *tallied)
            tally.add(line.productId, line.nameAr, line.nameEn, line.quantity);
    }
};

using OrderLineTally = OrderLineTallyTo<BestSellers>;

// An order's lines as the tally reads them, kept in their order rather than
// added up.
struct LinesKept {
    QList<CashierOrderTally> lines;

    bool addKnown(qint64, const Num&) { return false; }
    void add(qint64 productId, const QString& nameAr, const QString& nameEn, const Num& quantity) {
        // An order's line counts whole units.
        lines.append({productId, quantity.toInt(), nameAr, nameEn});
    }
};

// The sales invoices' lines, kept in their order to join the tally after
// every order's.
struct SalesLineTally {
    std::vector<TalliedLine>& kept;
    PickedReads<TalliedLine> lines;

    void operator()(const SalesInvoiceModel& invoice) {
        for (const SalesItemDto& line : invoice.items)
            kept.push_back({salesLineProductId(line), line.product.nameAr, line.product.nameEn,
                            line.quantity});
    }
    void operator()(SQLite::Database& db, const Group& rows) {
        const auto read = [](const Json& picked) {
            const qint64 productId = Parse::toIntOrZero(picked.at(4));
            // The variable is read only for a product without an id; without
            // its product id it may be no map at all.
            if (productId == 0 && picked.at(5).is_null())
                throw ModelTypeError("\"variable\": no product id");
            const auto [nameAr, nameEn] = productNames(picked, 6, 7);
            const Json line = membersMap(picked, {{"quantity", 0}});
            return TalliedLine{productId != 0 ? productId : Parse::toIntOrZero(picked.at(5)),
                               nameAr, nameEn, Field::numberOr(line, "quantity", Num(0))};
        };
        const auto tallied = readElements(rows, lines, read);
        if (!tallied) return (*this)(wholeSale(db, rows.id));
        kept.insert(kept.end(), tallied->begin(), tallied->end());
    }
};

// The period's documents, one at a time in id order, as forEachDocument hands
// them for elementsSql: the picker reads each list once in place; a list it
// does not read with certainty (damaged, not text, not all maps) is asked of
// the engine alone, whose answer keeps its errors.

// One fold's reading of a stored list: the members it picks, the document
// columns it reads besides, and where each document goes.
struct ListReader {
    QStringList paths;
    QStringList extra;
    std::function<void(const Group&)> visit;
    // Whether a document needs its list, from its columns alone; a document
    // that does not is handed over without any element.
    std::function<bool(const Group&)> listWanted = {};
};

// Several folds over one read of the period's lists: each document's text is
// read from the file once and picked by each reader in turn.
void forEachPickedDocument(SQLite::Database& db, const QString& table, const QString& column,
                           const DayRange& range, const std::vector<ListReader>& readers) {
    std::vector<std::unique_ptr<JsonListPicker>> pickers;
    QString columns;
    for (const ListReader& reader : readers) {
        pickers.push_back(std::make_unique<JsonListPicker>(reader.paths));
        for (const QString& name : reader.extra) columns += QStringLiteral(", ") + name;
    }
    const QString sql =
        QStringLiteral("SELECT id, %2%3 FROM %1 WHERE id IN (SELECT id FROM %1%4) ORDER BY id")
            .arg(table, column, columns, range.sql);
    Group group;
    forEachStep(db, sql, range.params, [&](SQLite::Statement& row) {
        const qint64 id = row.getColumn(0).getInt64();
        const SQLite::Column list = row.getColumn(1);
        int firstExtra = 2;
        for (std::size_t r = 0; r < readers.size(); ++r) {
            const ListReader& reader = readers[r];
            const int extraEnd = firstExtra + static_cast<int>(reader.extra.size());
            group.id = id;
            group.listOk = true;
            group.inOrder = true;
            group.extra.clear();
            for (int i = firstExtra; i < extraEnd; ++i)
                group.extra.push_back(readColumn(row.getColumn(i)));
            group.elements.clear();
            firstExtra = extraEnd;
            if (reader.listWanted && !reader.listWanted(group)) {
                reader.visit(group);
                continue;
            }
            std::optional<std::vector<JsonListPicker::Element>> picked;
            if (list.isText()) {
                const char* text = list.getText();
                picked = pickers[r]->pick(
                    std::string_view(text, static_cast<std::size_t>(list.getBytes())));
            }
            if (!picked) {
                forEachDocument(db,
                                elementsSql(table, column, QStringLiteral(" WHERE id = ?"),
                                            reader.paths, reader.extra),
                                Params{Json(id)}, reader.visit);
                continue;
            }
            for (JsonListPicker::Element& element : *picked)
                group.elements.push_back({element.place, true, std::move(element.picked)});
            reader.visit(group);
        }
    });
}

// Folds the period's documents one at a time: a month of them is never held
// at once.
template <typename Fold>
void foldPeriod(SQLite::Database& db, const QString& table, const QString& column,
                const DayRange& range, const QStringList& paths, Fold& fold,
                const QStringList& extra = {}) {
    forEachPickedDocument(
        db, table, column, range,
        {ListReader{paths, extra, [&db, &fold](const Group& rows) { fold(db, rows); }}});
}

// A period's order as the day index holds it: its stored figures, if any,
// and whether its lines are tallied.
struct PeriodOrder {
    qint64 id = 0;
    std::optional<CashierOrderFigures> figures;
    bool tallied = false;
};

// The range's orders in id order, read from the day index alone (it holds
// the figures and the mark), never from the orders' rows. The index gives
// them by day (and asking for its order keeps the engine from sorting them
// again); their entries, a few numbers each, are put in id order here. The
// best sellers read no figures.
enum class PeriodOrderFigures { read, unread };

std::vector<PeriodOrder> periodOrders(SQLite::Database& db, const DayRange& range,
                                      PeriodOrderFigures figures = PeriodOrderFigures::read) {
    QStringList columns{QStringLiteral("id"), QStringLiteral("lines_tallied")};
    if (figures == PeriodOrderFigures::read)
        for (const char* column : CashierOrderFigures::columns())
            columns << QString::fromLatin1(column);
    const QString sql = QStringLiteral("SELECT %1 FROM cashier_invoices%2 ORDER BY %3, id")
                            .arg(columns.join(QStringLiteral(", ")), range.sql, kOrderDay);
    std::vector<PeriodOrder> out;
    std::array<Json, 1 + CashierOrderFigures::kKinds> values;
    forEachRawStep(db, sql, range.params, [&](sqlite3_stmt* row) {
        PeriodOrder order;
        order.id = sqlite3_column_int64(row, 0);
        order.tallied = sqlite3_column_type(row, 1) == SQLITE_INTEGER &&
                        sqlite3_column_int64(row, 1) == 1;
        if (figures == PeriodOrderFigures::unread) {
            out.push_back(order);
            return;
        }
        for (std::size_t i = 0; i < values.size(); ++i) {
            const int column = static_cast<int>(i) + 2;
            switch (sqlite3_column_type(row, column)) {
                case SQLITE_INTEGER:
                    values[i] = static_cast<std::int64_t>(sqlite3_column_int64(row, column));
                    break;
                case SQLITE_FLOAT: values[i] = sqlite3_column_double(row, column); break;
                // Anything else is no figure.
                default: values[i] = Json(); break;
            }
        }
        order.figures = CashierOrderFigures::fromColumns(values);
        out.push_back(std::move(order));
    });
    std::sort(out.begin(), out.end(),
              [](const PeriodOrder& a, const PeriodOrder& b) { return a.id < b.id; });
    return out;
}

DayRange oneOrder(qint64 id) {
    return DayRange{QStringLiteral(" WHERE id = ?"), Params{Json(id)}, {}};
}

// The orders into `fold`, in id order: from their stored figures, without
// reading their lines; an order without figures is read from its lines.
void foldOrders(SQLite::Database& db, const std::vector<PeriodOrder>& orders, CashierTotals& fold) {
    for (const PeriodOrder& order : orders) {
        if (order.figures) {
            fold.add(*order.figures);
            continue;
        }
        foldPeriod(db, QStringLiteral("cashier_invoices"), QStringLiteral("items"),
                   oneOrder(order.id), kPricedLine, fold, fold.columns());
    }
}

// The lines of the range's orders into `orderLines`, in id order and each
// order's lines in their order: from their tallies where the orders have
// them (the names of a product are read only if it is shown); an order
// without them is read from its lines at its place.
void tallyOrders(SQLite::Database& db, const DayRange& range,
                 const std::vector<PeriodOrder>& orders, OrderLineTally& orderLines) {
    qint64 talliedCount = 0;
    qint64 firstTallied = 0;
    qint64 lastTallied = 0;
    for (const PeriodOrder& order : orders) {
        if (!order.tallied) continue;
        if (talliedCount++ == 0) firstTallied = order.id;
        lastTallied = order.id;
    }
    // The period's orders mostly follow each other: their tallies are one
    // walk along the key, skipping the few of other days. Orders scattered
    // over the file are looked up one by one.
    QString sql;
    Params params;
    if (talliedCount > 0 && static_cast<double>(lastTallied) - static_cast<double>(firstTallied) <
                                4.0 * static_cast<double>(talliedCount)) {
        sql = QStringLiteral("SELECT order_id, place, product_id, quantity FROM "
                             "cashier_invoice_tallies WHERE order_id BETWEEN ? AND ? "
                             "ORDER BY order_id, place");
        params = {firstTallied, lastTallied};
    } else {
        const QString tallied = range.sql +
                                (range.sql.isEmpty() ? QStringLiteral(" WHERE ")
                                                     : QStringLiteral(" AND ")) +
                                QStringLiteral("lines_tallied = 1");
        sql = QStringLiteral("SELECT order_id, place, product_id, quantity FROM "
                             "cashier_invoice_tallies WHERE order_id IN (SELECT id FROM "
                             "cashier_invoices%1) ORDER BY order_id, place")
                  .arg(tallied);
        params = range.params;
    }
    BestSellers& tally = orderLines.tally;
    // Orders hold a few lines each, mostly of products not met before.
    tally.expect(static_cast<qsizetype>(orders.size()) * 4);
    std::size_t next = 0;
    // The orders before `id` read from their lines, and whether `id` is a
    // tallied order of the period.
    const auto upTo = [&](qint64 id) {
        for (; next < orders.size() && orders[next].id < id; ++next) {
            if (orders[next].tallied) continue;
            tally.meet(orders[next].id);
            foldPeriod(db, QStringLiteral("cashier_invoices"), QStringLiteral("items"),
                       oneOrder(orders[next].id), kTalliedLine, orderLines);
        }
        return next < orders.size() && orders[next].id == id && orders[next].tallied;
    };
    std::optional<qint64> current;
    bool counted = false;
    forEachRawStep(db, sql, params, [&](sqlite3_stmt* row) {
        const qint64 id = sqlite3_column_int64(row, 0);
        if (id != current) {
            current = id;
            counted = upTo(id);
        }
        if (!counted) return;
        tally.addStored(sqlite3_column_int64(row, 2), id, sqlite3_column_int64(row, 1),
                        Num(static_cast<qint64>(sqlite3_column_int64(row, 3))));
    });
    upTo(std::numeric_limits<qint64>::max());
}

// Each figure's read, on the connection given, for the day range(s) given.
PeriodMetrics cashierMetricsOn(SQLite::Database& db, const DayRange& range) {
    CashierTotals fold;
    fold.withPayments = false;
    foldOrders(db, periodOrders(db, range), fold);
    return PeriodMetrics{fold.count, Num(fold.total)};
}

PeriodMetrics salesMetricsOn(SQLite::Database& db, const DayRange& range) {
    SalesTotals fold;
    foldPeriod(db, QStringLiteral("sales_invoices"), QStringLiteral("items"), range, kSalesLine,
               fold);
    return PeriodMetrics{fold.count, fold.total};
}

QMap<QString, double> paymentsOn(SQLite::Database& db, const DayRange& range) {
    CashierTotals fold;
    foldOrders(db, periodOrders(db, range), fold);
    return fold.payments;
}

// A part of the best sellers' walk: the period's orders, or the sales
// invoices' lines, kept to join the tally after every order's, as they
// always did, or both.
struct BestSellersPart {
    BestSellers orders;
    std::vector<TalliedLine> salesLines;
    // The orders' tallies are in product order, for a join with other walks.
    bool sortedByProduct = false;
};

// `joined`: other parts walk other orders, and the tallies are joined.
BestSellersPart bestSellersPartOn(SQLite::Database& db, const std::optional<DayRange>& orders,
                                  const std::optional<DayRange>& sales, bool joined = false) {
    BestSellersPart part;
    if (orders) {
        OrderLineTally orderLines{part.orders, {}, {}};
        tallyOrders(db, *orders, periodOrders(db, *orders, PeriodOrderFigures::unread), orderLines);
        // In this part's thread, while the others still walk.
        if (joined) {
            part.orders.sortByProduct();
            part.sortedByProduct = true;
        }
    }
    if (sales) {
        SalesLineTally salesLines{part.salesLines, {}};
        foldPeriod(db, QStringLiteral("sales_invoices"), QStringLiteral("items"), *sales,
                   kSalesLine, salesLines);
    }
    return part;
}

// The parts' walks as one, and its best five: the parts that walked the
// orders, each a run of days, and every sales line after them.
QList<TopSellingProduct> bestSellersOf(SQLite::Database& db, std::vector<BestSellersPart>& parts) {
    const auto addSales = [&parts](BestSellers& tally) {
        tally.meet(kAfterOrders);
        for (const BestSellersPart& part : parts)
            for (const TalliedLine& line : part.salesLines)
                tally.add(line.productId, line.nameAr, line.nameEn, line.quantity);
    };
    const bool inRuns = std::any_of(parts.begin(), parts.end(),
                                    [](const BestSellersPart& part) { return part.sortedByProduct; });
    if (!inRuns) {
        BestSellers tally;
        for (BestSellersPart& part : parts)
            if (part.orders.size() > 0) tally = std::move(part.orders);
        addSales(tally);
        return tally.top(db, 5);
    }
    std::vector<BestSellers*> walks;
    for (BestSellersPart& part : parts)
        if (part.sortedByProduct) walks.push_back(&part.orders);
    BestSellers sales;
    addSales(sales);
    return BestSellers::joined(std::move(walks), sales).top(db, 5);
}

QList<TopSellingProduct> bestSellersOn(SQLite::Database& db, const DayRange& orders,
                                       const DayRange& sales) {
    std::vector<BestSellersPart> parts;
    parts.push_back(bestSellersPartOn(db, orders, sales));
    return bestSellersOf(db, parts);
}

// The range's cashier figures and payments from one read of its orders in
// the day index; the best sellers are read apart.
CashierFiguresAndBestSellers cashierFiguresOn(SQLite::Database& db, const DayRange& orders) {
    CashierTotals totals;
    foldOrders(db, periodOrders(db, orders), totals);
    return {PeriodMetrics{totals.count, Num(totals.total)},
            {},
            PaymentMethodStat::split(totals.payments)};
}

// Works out, for the orders `lacking` something (a condition on the table),
// a few hundred at a time, what `work` reads from their lines with `reader`'s
// paths and columns, and hands each order's result to `store` once the
// batch's statement has ended (none for an order whose lines do not read),
// so a year of orders is never held.
template <typename Value, typename Work, typename Store>
void fillOrders(Tx& tx, const QString& lacking, const QStringList& paths,
                const QStringList& extra, Work work, Store store) {
    constexpr int kBatch = 512;
    std::vector<std::pair<qint64, std::optional<Value>>> batch;
    std::optional<Json> after;
    for (;;) {
        const QString from = after ? QStringLiteral(" WHERE id > ?") : QString();
        const Params fromParams = after ? Params{*after} : Params{};
        Params lastParams = fromParams;
        lastParams.push_back(kBatch - 1);
        const Rows last = tx.query(
            QStringLiteral("SELECT id FROM cashier_invoices%1 ORDER BY id LIMIT 1 OFFSET ?")
                .arg(from),
            lastParams);
        DayRange window{QStringLiteral(" WHERE ") + lacking +
                            (after ? QStringLiteral(" AND id > ?") : QString()),
                        fromParams,
                        {}};
        if (!last.empty()) {
            window.sql += QStringLiteral(" AND id <= ?");
            window.params.push_back(last.front().front());
        }
        batch.clear();
        const auto visit = [&tx, &work, &batch](const Group& rows) {
            std::optional<Value> value;
            try {
                value = work(tx, rows);
            } catch (const DatabaseError&) {
                throw;
            } catch (const std::bad_alloc&) {
                throw;
            } catch (const std::exception&) {
                // Lines or payments that do not read: the dashboard reads the
                // order as before, and fails where it did.
            }
            batch.emplace_back(rows.id, std::move(value));
        };
        const auto read = [&tx, &visit, &paths, &extra](const DayRange& orders) {
            forEachPickedDocument(tx.connection(), QStringLiteral("cashier_invoices"),
                                  QStringLiteral("items"), orders,
                                  {ListReader{paths, extra, visit}});
        };
        try {
            read(window);
        } catch (const DatabaseError& e) {
            // The engine's JSON reader refuses some texts with a plain
            // error; any other error is the file's and fails the step. The
            // batch is read again an order at a time, so that only the
            // refused order keeps none.
            if (e.code() != SQLITE_ERROR) throw;
            batch.clear();
            for (const Json& row : tx.query(QStringLiteral("SELECT id FROM cashier_invoices") +
                                                window.sql,
                                            window.params)) {
                try {
                    read(oneOrder(row.front().get<qint64>()));
                } catch (const DatabaseError& refused) {
                    if (refused.code() != SQLITE_ERROR) throw;
                }
            }
        }
        for (auto& [id, value] : batch)
            if (value) store(tx, id, *value);
        if (last.empty()) return;
        after = last.front().front();
    }
}

}  // namespace

void HomeStatisticsLocalService::fillOrderFigures(Tx& tx) {
    OrderFromLines fromLines;
    fillOrders<CashierOrderFigures>(
        tx, QStringLiteral("charged_amount IS NULL"), kPricedLine, kOrderDiscountAndPayments,
        [&fromLines](Tx& on, const Group& rows) {
            const auto [charged, paidBy] = fromLines(on.connection(), rows);
            return CashierOrderFigures::of(charged, paidBy);
        },
        [](Tx& on, qint64 id, const CashierOrderFigures& figures) {
            on.update(QStringLiteral("cashier_invoices"), CashierOrderFigures::toRow(figures),
                      Json(id));
        });
}

void HomeStatisticsLocalService::fillOrderTallies(Tx& tx) {
    LinesKept kept;
    OrderLineTallyTo<LinesKept> lines{kept, {}, {}};
    fillOrders<QList<CashierOrderTally>>(
        tx, QStringLiteral("lines_tallied IS NULL"), kTalliedLine, {},
        [&kept, &lines](Tx& on, const Group& rows) {
            kept.lines.clear();
            lines(on.connection(), rows);
            return kept.lines;
        },
        [](Tx& on, qint64 id, const QList<CashierOrderTally>& lines) {
            OrderLocalService::storeOrderTallies(on, id, lines);
        });
}

void HomeStatisticsLocalService::fillOrderData(Tx& tx) {
    fillOrderFigures(tx);
    fillOrderTallies(tx);
}

HomeStatisticsLocalService::HomeStatisticsLocalService(std::shared_ptr<Database> database)
    : db_(std::move(database)) {}

// Each job is named before it is awaited: GCC destroys a lambda temporary
// inside a co_await expression twice.

// Read on a connection of its own once the worker has run every job queued
// before, so it sees every write asked for before it, without waiting for
// the jobs queued after it: the dashboard asks for the previous period's
// metrics beside the current period's figures and sales, all on the worker.
// A day's orders are read on the worker sooner than a connection is opened.
// Where no reader can run, or it fails, the worker reads them, and fails
// where it did.
QCoro::Task<PeriodMetrics> HomeStatisticsLocalService::getCashierMetrics(QDateTime from,
                                                                         QDateTime to) {
    const DayRange range = dayRange(kOrderDay, from, to);
    if (daysOf(from, to) <= 1) {
        auto job = [range](Tx& tx) { return cashierMetricsOn(tx.connection(), range); };
        co_return co_await db_->run(std::move(job));
    }
    auto queuedBefore = [](Tx&) {};
    co_await db_->run(std::move(queuedBefore));
    auto metrics = std::make_shared<PeriodMetrics>();
    std::vector<std::function<void(SQLite::Database&)>> parts{
        [metrics, range](SQLite::Database& reader) { *metrics = cashierMetricsOn(reader, range); }};
    const bool aside = co_await db_->readAsideAtOnce(std::move(parts));
    if (aside) co_return *metrics;
    auto job = [range](Tx& tx) { return cashierMetricsOn(tx.connection(), range); };
    co_return co_await db_->run(std::move(job));
}

QCoro::Task<PeriodMetrics> HomeStatisticsLocalService::getSalesMetrics(QDateTime from,
                                                                       QDateTime to) {
    auto job = [range = dayRange(kSalesDay, from, to)](Tx& tx) {
        return salesMetricsOn(tx.connection(), range);
    };
    co_return co_await db_->run(std::move(job));
}

QCoro::Task<QList<PaymentMethodStat>> HomeStatisticsLocalService::getPaymentMethodsBreakdown(
    QDateTime from, QDateTime to) {
    auto job = [range = dayRange(kOrderDay, from, to)](Tx& tx) {
        return paymentsOn(tx.connection(), range);
    };
    const QMap<QString, double> amounts = co_await db_->run(std::move(job));
    co_return PaymentMethodStat::split(amounts);
}

QCoro::Task<QList<TopSellingProduct>> HomeStatisticsLocalService::getTopSellingProducts(
    QDateTime from, QDateTime to) {
    auto job = [orders = dayRange(kOrderDay, from, to), sales = dayRange(kSalesDay, from, to)](
                   Tx& tx) { return bestSellersOn(tx.connection(), orders, sales); };
    co_return co_await db_->run(std::move(job));
}

// The best sellers, a walk of every line of the period, are read in
// parts at once on connections of their own while the worker reads the
// figures, and then the dashboard's other figures queued behind them: the
// orders in one, the sales invoices in another. The part that ends last
// puts them together. Each part reads a snapshot of its own: an order saved between their starts is
// counted by one part or by none, never twice, as the figures read beside
// them may see it or not. Where no such reader can run (a file without a
// write-ahead log) or one fails, the worker reads them after the figures in
// one walk, as it always did, and fails where it did.
QCoro::Task<CashierFiguresAndBestSellers>
HomeStatisticsLocalService::getCashierMetricsAndTopSelling(QDateTime from, QDateTime to) {
    const DayRange orders = dayRange(kOrderDay, from, to);
    const DayRange sales = dayRange(kSalesDay, from, to);
    auto figuresJob = [orders](Tx& tx) { return cashierFiguresOn(tx.connection(), orders); };
    QCoro::Task<CashierFiguresAndBestSellers> figures = db_->run(std::move(figuresJob));
    // Each part's orders and sales invoices: the orders and the sales
    // invoices each on a connection of their own. A week's orders are
    // walked whole: the walks of its halves, on connections just opened,
    // and then the join of their tallies of mostly different products, cost
    // more than one walk. A single day is walked whole, on one connection.
    using Walk = std::pair<std::optional<DayRange>, std::optional<DayRange>>;
    std::vector<Walk> walks;
    if (const qint64 days = daysOf(from, to); days > 1) {
        // A longer period's orders are cut into runs of days, each walked on
        // a connection of its own, their tallies joined at the end: a month
        // walked whole held the dashboard about twice as long as its part.
        const auto runs =
            static_cast<qint64>(partsFor(static_cast<std::size_t>(days), kDaysPerOrderWalk));
        for (qint64 run = 0; run < runs; ++run) {
            const QDate first = from.date().addDays(days * run / runs);
            const QDate last = from.date().addDays(days * (run + 1) / runs - 1);
            walks.emplace_back(dayRange(kOrderDay, first, last), std::nullopt);
        }
        walks.emplace_back(std::nullopt, sales);
    } else {
        walks.emplace_back(orders, sales);
    }
    struct Split {
        explicit Split(std::size_t count) : parts(count), running(static_cast<int>(count)) {}
        std::vector<BestSellersPart> parts;
        std::atomic<int> running;
        QList<TopSellingProduct> top;

        void ended(SQLite::Database& reader) {
            if (running.fetch_sub(1, std::memory_order_acq_rel) == 1)
                top = bestSellersOf(reader, parts);
        }
    };
    auto split = std::make_shared<Split>(walks.size());
    std::vector<std::function<void(SQLite::Database&)>> parts;
    const bool joined = walks.size() > 2;
    for (std::size_t i = 0; i < walks.size(); ++i)
        parts.push_back([split, i, walk = walks[i], joined](SQLite::Database& reader) {
            split->parts[i] = bestSellersPartOn(reader, walk.first, walk.second, joined);
            split->ended(reader);
        });
    const bool aside = co_await db_->readAsideAtOnce(std::move(parts));
    CashierFiguresAndBestSellers out = co_await std::move(figures);
    if (aside) {
        out.topSelling = std::move(split->top);
        co_return out;
    }
    auto bestJob = [orders, sales](Tx& tx) {
        return bestSellersOn(tx.connection(), orders, sales);
    };
    out.topSelling = co_await db_->run(std::move(bestJob));
    co_return out;
}
