// The sync endpoints of the fake cloud: paged master data from the tenant,
// and document uploads stored per kind so that tests can count what arrived.
#include <QStringList>

#include "fake_cloud/fake_cloud_server.h"
#include "helper/dates.h"
#include "helper/parse.h"

namespace fake_cloud {

namespace {

// Largest page size that get-pagination accepts. The refusal text there spells out 100, so change
// both together. prebuildPages does not consult it.
constexpr int kMaxLimit = 100;
// Bounds one add-items request, not the whole document: two requests of 100 items can leave 200
// lines stored. The refusal text repeats the number.
constexpr int kMaxLines = 100;

// The one shape of a sync refusal in these routes: the reason under "message", with the status
// chosen by the caller.
Response refusal(int status, const QString& text) {
    return Response::json(status, Json{{"message", text}});
}

// The first key the body must carry and lacks, as the cloud words it.
std::optional<Response> missingKey(const Json& body, std::initializer_list<const char*> keys) {
    // Keys are tried in the order given, so a body lacking several is refused for the earliest
    // one. A body that is not an object lacks them all and is refused for the first key. A key
    // whose value is null counts as present, because only contains() is asked.
    for (const char* key : keys) {
        if (!body.is_object() || !body.contains(key)) {
            return refusal(
                422, QStringLiteral("The %1 field is required.").arg(QString::fromLatin1(key)));
        }
    }
    // Empty means that nothing is missing, so callers can write `if (auto refused = ...)` and
    // return what they get.
    return std::nullopt;
}

// Turns a document's code into text for storeUpload to compare. A string is taken as it stands and
// any other value is dumped, so the number 17 and the text "17" give the same code. An absent or
// null code becomes empty text, which storeUpload does not match against earlier uploads.
QString codeText(const Json& body, const char* key) {
    const auto it = body.find(key);
    if (it == body.end() || it->is_null()) return {};
    if (it->is_string()) return QString::fromStdString(it->get<std::string>());
    return QString::fromStdString(it->dump());
}

// Whether a row changed after `since`; rows that carry no time are sent
// only with a full download.
bool changedSince(const Json& row, const std::optional<QDateTime>& since) {
    // No time means a full download, so the row passes without its own time being looked at.
    if (!since) return true;
    const auto it = row.find("updated_at");
    if (it == row.end() || !it->is_string()) return false;
    const auto at = parseIsoDateTime(QString::fromStdString(it->get<std::string>()));
    // Strictly later: a row stamped exactly at `since` is left out, and so is one whose time
    // cannot be parsed.
    return at && *at > *since;
}

}  // namespace

// `close` comes out as null until a close or submit has been stored, so a test can tell an open
// document from one closed with an empty object. `lines` holds what add-items brought; items sent
// in the create stay inside `body`.
Json StoredUpload::toJson() const {
    Json out{{"id", id}, {"code", code}, {"body", body}, {"deliveries", deliveries}};
    out["close"] = close ? *close : Json(nullptr);
    Json list = Json::array();
    for (const auto& line : lines) list.push_back(line);
    out["lines"] = std::move(list);
    return out;
}

// Groups the stored uploads by kind, each list in the order of arrival. A kind that has no entry
// in uploads_ is absent from the result rather than shown as an empty list.
Json FakeCloudServer::uploadsJson() const {
    Json out = Json::object();
    for (const auto& [kind, stored] : uploads_) {
        Json list = Json::array();
        for (const auto& upload : stored) list.push_back(upload.toJson());
        out[kind.toStdString()] = std::move(list);
    }
    return out;
}

// Gives the rows without copying a stored table. Employees have no stored table, so their rows are
// built into `built` and the pointer refers to that; the caller must keep `built` alive as long as
// it uses the result. Null means that the tenant has no such table.
const std::vector<Json>* FakeCloudServer::masterRowsInPlace(const QString& table,
                                                             std::vector<Json>& built) const {
    if (table == QLatin1String("employees")) {
        // Dereferenced without a check because masterRows answers "employees" with a list even
        // when the tenant has no employees.
        built = *masterRows(table);
        return &built;
    }
    const auto it = tenant_.masterTables.find(table.toStdString());
    return it == tenant_.masterTables.end() ? nullptr : &it->second;
}

// Returns a copy of the table, or nothing for an unknown name. Employee rows are made afresh on
// each call and carry no updated_at, so changedSince drops them from a download that names a time.
std::optional<std::vector<Json>> FakeCloudServer::masterRows(const QString& table) const {
    if (table == QLatin1String("employees")) {
        std::vector<Json> rows;
        for (const auto& e : tenant_.employees) {
            // The digest, never the seed password: a downloaded employee signs
            // in as the cloud's would.
            rows.push_back(Json{{"id", e.id},
                                {"name", e.name},
                                {"email", e.email},
                                {"password", tenant_.digest(e.password)},
                                {"job_employee_id", e.jobEmployeeId},
                                {"type", e.type}});
        }
        return rows;
    }
    const auto it = tenant_.masterTables.find(table.toStdString());
    if (it == tenant_.masterTables.end()) return std::nullopt;
    return it->second;
}

// Files a document under its kind and gives back the stored record, from which the create routes
// read the id for their answer. With dedupByCode_ on, a code already stored under the same kind
// counts one more delivery and returns the first record: its id and body stay, and the new body is
// dropped.
StoredUpload& FakeCloudServer::storeUpload(const QString& kind, const QString& code,
                                           const Json& body) {
    auto& stored = uploads_[kind];
    // An empty code identifies nothing, so documents without one are stored separately even with
    // dedupByCode_ on.
    if (dedupByCode_ && !code.isEmpty()) {
        for (auto& upload : stored) {
            if (upload.code == code) {
                ++upload.deliveries;
                return upload;
            }
        }
    }
    StoredUpload upload;
    // One counter serves all kinds, so a sales invoice and a session do not share an id.
    upload.id = nextUploadId_++;
    upload.code = code;
    upload.body = body;
    stored.push_back(std::move(upload));
    return stored.back();
}

// Looks only within the given kind, so the id of an expense is not found among sessions. It uses
// find() instead of operator[] so that a lookup leaves no empty kind behind for uploadsJson to
// show. The pointer refers to the stored record, and callers change the document through it.
StoredUpload* FakeCloudServer::findUpload(const QString& kind, qint64 id) {
    auto it = uploads_.find(kind);
    if (it == uploads_.end()) return nullptr;
    for (auto& upload : it->second) {
        if (upload.id == id) return &upload;
    }
    return nullptr;
}

// Serializes full-download pages ahead of time and returns their total size in bytes. The pages
// are snapshots: rows added to the tenant later do not show in them until they are built again.
// Tables the tenant does not have are skipped. The limit must be at least 1, since the loop ends
// at the first page holding fewer rows than the limit.
qint64 FakeCloudServer::prebuildPages(const QStringList& tables, int limit) {
    qint64 bytes = 0;
    for (const QString& table : tables) {
        std::vector<Json> built;
        const std::vector<Json>* rows = masterRowsInPlace(table, built);
        if (!rows) continue;
        // Every page up to and including the first that is not full.
        for (int page = 1;; ++page) {
            Json items = Json::array();
            const std::size_t first = std::size_t(page - 1) * std::size_t(limit);
            for (std::size_t i = first; i < rows->size() && i < first + std::size_t(limit); ++i)
                items.push_back((*rows)[i]);
            // With 250 rows and a limit of 100 the pages hold 100, 100 and 50 rows, and the third
            // ends the loop. With 200 rows a third, empty page is built too, so a client that
            // reads until a short page finds that one ready as well.
            const bool last = items.size() < std::size_t(limit);
            QByteArray body =
                QByteArray::fromStdString(dumpJson(Json{{"data", Json{{"items", items}}}}));
            bytes += body.size();
            // The key is table, page and limit joined by line feeds, as in "products", "2", "100".
            // get-pagination builds the same key from the raw query text, so the two places must
            // change together.
            prebuiltPages_[table + u'\n' + QString::number(page) + u'\n' + QString::number(limit)] =
                std::move(body);
            if (last) break;
        }
    }
    return bytes;
}

// Registers the routes. The handlers are kept after this method returns, so they copy the local
// helpers they need and reach the stored state through `this`.
void FakeCloudServer::addSyncRoutes() {
    // Wraps a handler so that refuseDevice decides first. When it refuses, its response goes out
    // and the handler does not run, so nothing is stored or counted.
    auto guarded = [this](std::function<Response(Request&)> handler) {
        return [this, handler](Request& request) {
            if (auto refused = refuseDevice(request)) return *refused;
            return handler(request);
        };
    };
    auto since = [](const Request& request) -> std::optional<QDateTime> {
        const auto text = request.queryValue(QStringLiteral("last_updated"));
        // An absent or empty last_updated asks for everything, and so does one that parses to
        // nothing, because every caller reads an empty result as a full download.
        if (!text || text->isEmpty()) return std::nullopt;
        return parseIsoDateTime(*text);
    };

    addRoute(
        "GET", QStringLiteral("/mobile/get-all-count"), guarded([this, since](Request& request) {
            const QString tables = request.queryValue(QStringLiteral("tables")).value_or(QString());
            const auto after = since(request);
            Json counters = Json::object();
            // Empty parts are dropped, so "brands,,clients" asks for two tables. A name given
            // twice is counted twice but leaves one counter.
            for (const QString& table : tables.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
                qint64 count = 0;
                // Read in place: a seeded table may hold many rows.
                const auto stored = tenant_.masterTables.find(table.toStdString());
                // Employees are built from the tenant's list, so they need their own branch. A
                // table known to neither branch keeps the count 0 here, whereas get-pagination
                // refuses it.
                if (table == QLatin1String("employees")) {
                    if (const auto rows = masterRows(table)) {
                        for (const auto& row : *rows) count += changedSince(row, after) ? 1 : 0;
                    }
                } else if (stored != tenant_.masterTables.end()) {
                    for (const auto& row : stored->second)
                        count += changedSince(row, after) ? 1 : 0;
                }
                counters[table.toStdString()] = count;
            }
            // A hook, when set, may replace the counters just before they are sent, so the answer
            // can differ from the rows that the pages deliver.
            if (shapeCounters) counters = shapeCounters(std::move(counters));
            return Response::json(
                200, Json{{"data",
                           Json{{"counters", counters}, {"timestamp", tenant_.serverDateTime()}}}});
        }));

    addRoute(
        "GET", QStringLiteral("/mobile/get-pagination"), guarded([this, since](Request& request) {
            const QString table = request.queryValue(QStringLiteral("table")).value_or(QString());
            // Prebuilt pages hold every row, so they can answer only a request without a time.
            // This lookup comes before the checks of page and limit, and a page prebuilt with a
            // limit above 100 would therefore be served.
            if (!since(request)) {
                const auto prebuilt = prebuiltPages_.find(
                    table + u'\n' + request.queryValue(QStringLiteral("page")).value_or(QString()) +
                    u'\n' + request.queryValue(QStringLiteral("limit")).value_or(QString()));
                if (prebuilt != prebuiltPages_.end()) return Response{200, prebuilt->second};
            }
            // Read in place: a large tenant's table is not copied per page.
            std::vector<Json> built;
            // `built` stays in scope to the end of the handler because `rows` may point into it.
            const std::vector<Json>* rows = masterRowsInPlace(table, built);
            if (!rows) return refusal(422, QStringLiteral("Unknown table"));
            bool pageOk = false;
            bool limitOk = false;
            const int page =
                request.queryValue(QStringLiteral("page")).value_or(QString()).toInt(&pageOk);
            const int limit =
                request.queryValue(QStringLiteral("limit")).value_or(QString()).toInt(&limitOk);
            // An absent limit fails the conversion and is refused like one out of range. The order
            // of the checks decides the message: table, then limit, then page.
            if (!limitOk || limit < 1 || limit > kMaxLimit) {
                return refusal(422, QStringLiteral("The limit must be between 1 and 100."));
            }
            if (!pageOk || page < 1) return refusal(422, QStringLiteral("Invalid page"));
            const auto after = since(request);
            Json items = Json::array();
            qint64 index = 0;
            // Computed in 64 bits, because a large page number times the limit can exceed an int.
            // Page 3 with a limit of 50 starts at row 100.
            const qint64 first = qint64(page - 1) * limit;
            if (!after) {
                // Without a time every row is on a page: the page is a slice.
                const qint64 size = qint64(rows->size());
                for (qint64 i = first; i < size && i < first + limit; ++i)
                    items.push_back((*rows)[std::size_t(i)]);
            } else {
                // Here `index` counts only rows that changed, so pages are cut from the filtered
                // list. With limit 2 and page 2, `first` is 2: the third and fourth changed rows
                // are sent, and the loop stops once index reaches 4.
                for (const auto& row : *rows) {
                    if (!changedSince(row, after)) continue;
                    if (index >= first && index < first + limit) items.push_back(row);
                    if (++index >= first + limit) break;
                }
            }
            // A page past the end is an empty list with status 200, not an error.
            return Response::json(200, Json{{"data", Json{{"items", items}}}});
        }));

    // A request without JSON is treated as an empty object and refused for the missing "code".
    // Success answers 200, unlike the other creates, which answer 201.
    addRoute("POST", QStringLiteral("/mobile/session/create"), guarded([this](Request& request) {
                 const Json body = request.json.value_or(Json::object());
                 if (auto refused = missingKey(body, {"code", "branch_id", "employee_id",
                                                      "start_balance", "start_date", "type"})) {
                     return *refused;
                 }
                 const auto& stored =
                     storeUpload(QStringLiteral("sessions"), codeText(body, "code"), body);
                 return Response::json(200, Json{{"data", Json{{"id", stored.id}}}});
             }));
    addRoute("POST", QStringLiteral("/mobile/session/close/{id}"),
             guarded([this](Request& request) {
                 // The session is looked up before the body is read, so an unknown id gives 404
                 // even when the body is incomplete too.
                 StoredUpload* session = findUpload(
                     QStringLiteral("sessions"), request.params[QStringLiteral("id")].toLongLong());
                 if (!session) return refusal(404, QStringLiteral("Session not found"));
                 const Json body = request.json.value_or(Json::object());
                 if (auto refused = missingKey(body, {"end_balance", "end_date"})) return *refused;
                 // A close sent again changes nothing.
                 if (!session->close) session->close = body;
                 return Response::json(200, Json{{"data", Json{{"id", session->id}}}});
             }));

    // Creates that belong to a stored session.
    auto sessionDocument = [this](const char* kind, std::initializer_list<const char*> keys) {
        // The keys are copied into a vector because the array behind an initializer_list does not
        // outlive the call. The pointers in it stay valid, as they refer to string literals.
        return [this, kind, keys = std::vector<const char*>(keys)](Request& request) {
            const Json body = request.json.value_or(Json::object());
            // missingKey takes an initializer_list, which a vector cannot become, so the keys are
            // passed one at a time. Their order still decides which is reported.
            for (const char* key : keys) {
                if (auto refused = missingKey(body, {key})) return *refused;
            }
            // `body` is const, and operator[] on a const object needs the key to exist. Each key
            // list passed to sessionDocument must therefore contain "session_id".
            const qint64 sessionId = Parse::toIntOrZero(body["session_id"]);
            // The id must be the one session/create answered with, so the session has to be
            // uploaded before its invoices.
            if (!findUpload(QStringLiteral("sessions"), sessionId)) {
                return refusal(422, QStringLiteral("The selected session id is invalid."));
            }
            const auto& stored =
                storeUpload(QString::fromLatin1(kind), codeText(body, "code"), body);
            return Response::json(201,
                                  Json{{"data", Json{{"id", stored.id}, {"code", stored.code}}}});
        };
    };
    addRoute("POST", QStringLiteral("/mobile/cashier-invoice/create"),
             guarded(sessionDocument("cashier_invoices",
                                     {"code", "open_at", "branch_id", "employee_id", "session_id",
                                      "client_id", "order_type_id", "payment_methods", "items"})));
    // cashier_invoice_code must be present but is not looked up, so a return is accepted whether
    // or not its invoice has arrived.
    addRoute("POST", QStringLiteral("/mobile/cashier-return-invoice/create"),
             guarded(sessionDocument(
                 "cashier_return_invoices",
                 {"code", "branch_id", "employee_id", "session_id", "cashier_invoice_code",
                  "return_date", "reason", "total_amount", "total_tax_amount", "items"})));

    // Creates of the other kinds: `codeKey` names the document's code.
    auto create = [this](const char* kind, const char* codeKey,
                         std::initializer_list<const char*> keys, bool withRemoteId) {
        return [this, kind, codeKey, withRemoteId,
                keys = std::vector<const char*>(keys)](Request& request) {
            const Json body = request.json.value_or(Json::object());
            for (const char* key : keys) {
                if (auto refused = missingKey(body, {key})) return *refused;
            }
            // Applies to every kind made by `create`: a body carrying supplier_invoice_id must
            // name a stored purchase invoice by its cloud id, even where the key is not required.
            if (body.is_object() && body.contains("supplier_invoice_id") &&
                !findUpload(QStringLiteral("purchase_invoices"),
                            Parse::toIntOrZero(body["supplier_invoice_id"]))) {
                return refusal(422, QStringLiteral("The selected supplier invoice id is invalid."));
            }
            const auto& stored =
                storeUpload(QString::fromLatin1(kind), codeText(body, codeKey), body);
            Json data{{"id", stored.id}};
            // remote_id repeats the id; of the routes below, only stock transfers ask for it.
            if (withRemoteId) data["remote_id"] = stored.id;
            return Response::json(201, Json{{"data", data}});
        };
    };
    addRoute("POST", QStringLiteral("/mobile/purchase-invoice/create"),
             guarded(create("purchase_invoices", "code", {"code", "items"}, false)));
    // The credit note number serves as the code here, so with dedupByCode_ on a second return with
    // the same number counts as another delivery of the first.
    addRoute("POST", QStringLiteral("/mobile/purchase-return-invoice/create"),
             guarded(create("purchase_return_invoices", "credit_note_number",
                            {"supplier_invoice_id", "credit_note_number", "items"}, false)));
    addRoute("POST", QStringLiteral("/mobile/sales-invoice/create"),
             guarded(create("sales_invoices", "code", {"code"}, false)));
    addRoute("POST", QStringLiteral("/mobile/offer-invoice/create"),
             guarded(create("offer_invoices", "code", {"code"}, false)));
    addRoute("POST", QStringLiteral("/mobile/expense/create"),
             guarded(create("expenses", "code", {"code"}, false)));
    addRoute("POST", QStringLiteral("/mobile/inventory-session/create"),
             guarded(create("inventory_sessions", "code",
                            {"code", "branch_id", "employee_id", "start_date"}, false)));
    addRoute("POST", QStringLiteral("/mobile/stock-transfer/create"),
             guarded(create("stock_transfers", "code",
                            {"code", "from_branch_id", "to_branch_id", "employee_id"}, true)));

    // Makes the handler that adds lines to a stored document. Every check comes before the first
    // change, so a refused request leaves the lines as they were.
    auto addItems = [this](const char* kind) {
        return [this, kind](Request& request) {
            StoredUpload* document = findUpload(QString::fromLatin1(kind),
                                                request.params[QStringLiteral("id")].toLongLong());
            if (!document) return refusal(404, QStringLiteral("Not found"));
            const Json body = request.json.value_or(Json::object());
            if (auto refused = missingKey(body, {"items"})) return *refused;
            const Json& items = body["items"];
            if (!items.is_array()) return refusal(422, QStringLiteral("The items must be a list."));
            if (items.size() > kMaxLines) {
                return refusal(422, QStringLiteral("The items may not have more than 100 items."));
            }
            for (const Json& item : items) {
                bool replaced = false;
                // With dedupByCode_ on, a line is known by its product_variable_id: a matching
                // item replaces the stored line in place, also when both came in one request, so
                // the last one wins. Otherwise items are appended, and a repeated request doubles
                // them.
                if (dedupByCode_ && item.is_object() && item.contains("product_variable_id")) {
                    for (auto& line : document->lines) {
                        if (line.is_object() && line.value("product_variable_id", Json()) ==
                                                    item["product_variable_id"]) {
                            line = item;
                            replaced = true;
                            break;
                        }
                    }
                }
                if (!replaced) document->lines.push_back(item);
            }
            // "lines" is the document's total after the request. With 3 lines stored and 2 items
            // sent, one of them replacing a line, the answer is 4.
            return Response::json(
                200, Json{{"data", Json{{"id", document->id}, {"lines", document->lines.size()}}}});
        };
    };
    addRoute("POST", QStringLiteral("/mobile/inventory-session/add-items/{id}"),
             guarded(addItems("inventory_sessions")));
    addRoute("POST", QStringLiteral("/mobile/stock-transfer/add-items/{id}"),
             guarded(addItems("stock_transfers")));

    addRoute("POST", QStringLiteral("/mobile/inventory-session/close/{id}"),
             guarded([this](Request& request) {
                 StoredUpload* count =
                     findUpload(QStringLiteral("inventory_sessions"),
                                request.params[QStringLiteral("id")].toLongLong());
                 if (!count) return refusal(404, QStringLiteral("Not found"));
                 const Json body = request.json.value_or(Json::object());
                 if (auto refused = missingKey(body, {"end_date"})) return *refused;
                 // As with sessions, only the first close is kept and later ones still succeed.
                 if (!count->close) count->close = body;
                 return Response::json(200, Json{{"data", Json{{"id", count->id}}}});
             }));
    addRoute("POST", QStringLiteral("/mobile/stock-transfer/submit/{id}"),
             guarded([this](Request& request) {
                 StoredUpload* transfer =
                     findUpload(QStringLiteral("stock_transfers"),
                                request.params[QStringLiteral("id")].toLongLong());
                 if (!transfer) return refusal(404, QStringLiteral("Not found"));
                 // The fallback is null, not an empty object, so a submit without a JSON body is
                 // refused: the client must really send {}.
                 const Json body = request.json.value_or(Json());
                 if (!body.is_object() || !body.empty()) {
                     return refusal(422, QStringLiteral("A submit takes an empty object."));
                 }
                 // The stored {} marks the transfer as submitted; toJson then shows {} where an
                 // open transfer shows null.
                 if (!transfer->close) transfer->close = body;
                 return Response::json(200, Json{{"data", Json{{"id", transfer->id}}}});
             }));
}

}  // namespace fake_cloud
