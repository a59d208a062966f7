/*
 * Carries synchronisation traffic to and from the cloud: table counts and pages come down;
 * sessions, invoices, inventories and stock transfers go up. An upload builds its JSON body first
 * and sends it through one helper that checks the status and hands back the payload, from which
 * the new id is read. A page can be fetched as raw text and decoded on a pool thread, and it
 * arrives whole or fails whole. Nothing but the shared client is kept between calls, so those that
 * add to or close a record need its remote id from the caller.
 */
#include "app/services/api/sync_api_service.h"

#include <QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>
#include <exception>

#include "app/core/i18n/locale_settings.h"
#include "app/data/api/dio_client.h"
#include "app/data/api/exceptions.h"
#include "app/models/cashier_invoice_model.h"
#include "app/models/expense_invoice_model.h"
#include "app/models/inventory_session_model.h"
#include "app/models/offers_invoice_model.h"
#include "app/models/purchase_invoice_model.h"
#include "app/models/sales_invoice_model.h"
#include "app/models/session_model.h"
#include "app/models/stock_transfer_model.h"
#include "app/services/sync/download_page.h"
#include "app/services/sync/master_data_writer.h"
#include "helper/dates.h"
#include "helper/logging.h"
#include "helper/parse.h"

namespace {

const QString kSyncApiServiceSource = QStringLiteral("SyncApiService");

// The answer is a success but not in the shape the caller reads. Only the
// path is logged: page rows carry password digests.
[[noreturn]] void malformed(const QString& path) {
    qCWarning(logFor(kSyncApiServiceSource)) << "Malformed answer from" << path;
    throw ApiExceptionMessage(t.main.somethingErrorTryAgain);
}

// Shared by the page requests and by readTablePage, which names the path in its log without having
// made the request.
constexpr char kPagesPath[] = "/mobile/get-pagination";

QueryParams tablePageParams(const QString& table, int page,
                            const std::optional<QDateTime>& lastUpdated) {
    QueryParams params{{QStringLiteral("table"), table},
                       {QStringLiteral("page"), QString::number(page)},
                       {QStringLiteral("limit"), QString::number(SyncApiService::kPageLimit)}};
    // Left out altogether when there is no date, rather than sent empty.
    if (lastUpdated) params.append({QStringLiteral("last_updated"), toIsoString(*lastUpdated)});
    return params;
}

// 200 passes for both kinds and 201 only for okOrCreated; any other status, 204 for example,
// counts as a refusal.
bool accepts(SyncApiService::Accepts accepted, int status) {
    return status == 200 || (status == 201 && accepted == SyncApiService::Accepts::okOrCreated);
}

// Gives 0 for a payload that is not an object, null included, as well as for a missing key. The
// status has been accepted by then, so 0 means that no id was read, not that the upload was
// refused.
qint64 idOf(const Json& data, const char* key) {
    if (!data.is_object()) return 0;
    const auto it = data.find(key);
    return it == data.end() ? 0 : Parse::toIntOrZero(*it);
}

// One unit's breakdown under the line's own price type, priced now.
void addBreakdown(Json& line, const CashierCartItem& item) {
    // A line without a price type looks up the empty key. The quantity plays no part in these
    // amounts; the callers send it in a field of its own.
    const PriceDetailsModel price = item.variable.priceByKey(item.priceTypeKey.value_or(QString()));
    line["price_with_out_tax"] = price.priceWithOutTax;
    line["price_tax"] = price.priceTax;
    line["price_tobacco_tax"] = price.priceTobaccoTax;
    line["total_price"] = price.totalPrice;
}

// {"items": [each line's upload form]}: the body of both add-items calls.
template <typename Item>
Json itemsBody(const QList<Item>& items) {
    // Starting from an explicit array keeps an empty list as []; a default Json would go out as
    // null.
    Json lines = Json::array();
    for (const auto& item : items) lines.push_back(item.toUploadJson());
    Json body = Json::object();
    body["items"] = std::move(lines);
    return body;
}

// These ids travel as text: 7 becomes "7". A missing one becomes JSON null, so its key still
// appears in the body.
Json idOrNull(const std::optional<qint64>& id) {
    return id ? Json(QString::number(*id)) : Json(nullptr);
}

}  // namespace

SyncApiService::SyncApiService(std::shared_ptr<DioClient> client) : client_(std::move(client)) {}

Json SyncApiService::sessionBody(const SessionModel& session) {
    // The type sent is the employee's, not a property of the session itself.
    return Json{{"code", session.code},
                {"branch_id", session.branch.id},
                {"employee_id", session.employee.id},
                {"start_balance", session.startBalance},
                {"start_date", toIsoString(session.startDate)},
                {"type", session.employee.type}};
}

// An open session would give an empty end date here, but closeSession turns it away before
// building the body. A missing end balance does get through and is sent as 0.
Json SyncApiService::closeSessionBody(const SessionModel& session) {
    return Json{{"end_balance", session.endBalance.value_or(Num(0))},
                {"end_date", session.endDate ? toIsoString(*session.endDate) : QString()}};
}

// The session is named by the remote id passed in, not by anything read from the order, so the
// caller has to know that id before uploading the invoice.
Json SyncApiService::cashierInvoiceBody(const CashierInvoiceModel& order, qint64 sessionRemoteId) {
    Json body = Json::object();
    body["code"] = order.code;
    body["open_at"] = toIsoString(order.openAt);
    body["branch_id"] = order.branchId;
    body["employee_id"] = order.creatorEmployeeId;
    body["session_id"] = sessionRemoteId;
    body["client_id"] =
        idOrNull(order.client ? std::optional<qint64>(order.client->id) : std::nullopt);
    body["order_type_id"] =
        idOrNull(order.orderType ? std::optional<qint64>(order.orderType->id) : std::nullopt);
    // NaN is "not 0" on purpose: an unreadable discount must not vanish
    // silently from the upload.
    const double discount = order.discountValue.value_or(0.0);
    // A missing discount reads as 0 and, like a real 0, sends neither discount key.
    if (discount != 0.0) {
        // Anything but an explicit percentage is an amount: 10 without a type goes out as "amount"
        // and 10.
        const bool percentage =
            order.discountType && *order.discountType == DiscountType::percentage;
        body["discount_type"] = percentage ? "percentage" : "amount";
        body["discount_value"] = discount;
    }
    Json methods = Json::array();
    for (const auto& method : order.paymentMethods) {
        methods.push_back(Json{{"id", method.model.id}, {"amount", method.amount}});
    }
    body["payment_methods"] = std::move(methods);
    Json items = Json::array();
    for (const auto& item : order.items) {
        Json line{{"local_id", QString::number(item.localId)},
                  {"product_id", item.productId},
                  {"product_variable_id", item.varId},
                  {"quantity", item.quantity}};
        addBreakdown(line, item);
        items.push_back(std::move(line));
    }
    body["items"] = std::move(items);
    return body;
}

// Builds the upload of a return. Each line is priced by addBreakdown as in a sale, with a
// unit_price on top, while the totals are taken from the invoice and not summed from the lines.
Json SyncApiService::cashierReturnBody(const CashierReturnInvoiceModel& invoice,
                                       qint64 sessionRemoteId) {
    Json items = Json::array();
    for (const auto& item : invoice.returnItems) {
        Json line{{"unit_price", 0}};
        line["local_id"] = QString::number(item.localId);
        line["product_id"] = item.productId;
        line["product_variable_id"] = item.varId;
        line["quantity"] = item.quantity;
        addBreakdown(line, item);
        // Must follow addBreakdown: before it the line has no total_price, and operator[] would
        // insert a null and copy that into unit_price. With a unit total of 11.5 both keys end up
        // as 11.5.
        line["unit_price"] = line["total_price"];
        items.push_back(std::move(line));
    }
    // The sale is referred to by its invoice code, so the return can be built without the sale's
    // remote id. The reason is the same fixed text for every return.
    return Json{{"code", invoice.code},
                {"branch_id", invoice.branchId},
                {"employee_id", invoice.creatorEmployeeId},
                {"session_id", sessionRemoteId},
                {"cashier_invoice_code", invoice.originalInvoiceCode},
                {"return_date", toIsoString(invoice.createdAt)},
                {"reason", "other"},
                {"total_amount", invoice.totalReturnAmount},
                {"total_tax_amount", invoice.totalTaxAmount},
                {"items", std::move(items)}};
}

// Path and body are taken by value because the coroutine suspends while the request runs; a
// reference to a caller's temporary could dangle by then.
QCoro::Task<Json> SyncApiService::postAccepted(QString path, Json body, Accepts accepted) {
    const ApiResponse response = co_await client_->post(path, std::move(body));
    if (!accepts(accepted, response.statusCode)) throw refusedAnswer(response);
    co_return responseData(response);
}

// For endpoints that may answer 201. One that accepts only 200, as in createSession, has to call
// postAccepted itself.
QCoro::Task<qint64> SyncApiService::postForId(QString path, Json body) {
    const Json data = co_await postAccepted(path, std::move(body), Accepts::okOrCreated);
    co_return idOf(data, "id");
}

// Asks for all tables in one request, joined by commas: a and b give tables=a,b. The answer only
// has to be an object; whether it holds a count for each table is left to the caller.
QCoro::Task<Json> SyncApiService::getTotalCounts(QStringList tables,
                                                 std::optional<QDateTime> lastUpdated) {
    const QString path = QStringLiteral("/mobile/get-all-count");
    QueryParams params{{QStringLiteral("tables"), tables.join(QLatin1Char(','))}};
    if (lastUpdated) params.append({QStringLiteral("last_updated"), toIsoString(*lastUpdated)});
    const ApiResponse response = co_await client_->get(path, params);
    if (response.statusCode != 200) throw refusedAnswer(response);
    Json data = responseData(response);
    if (!data.is_object()) malformed(path);
    co_return data;
}

// Checks each layer before opening it: the answer, its "data", the "items" array, then each row.
// If a later row is not an object, the rows already moved out are dropped with the vector, so no
// partial page is returned. An empty "items" is a valid page without rows.
QCoro::Task<std::vector<Json>> SyncApiService::getTableData(QString table, int page,
                                                            std::optional<QDateTime> lastUpdated) {
    const QString path = QString::fromLatin1(kPagesPath);
    ApiResponse response = co_await client_->get(path, tablePageParams(table, page, lastUpdated));
    if (response.statusCode != 200) throw refusedAnswer(response);
    if (!response.isJsonObject()) malformed(path);
    // Moved out rather than copied: a page is the bulk of a download.
    const auto data = response.json.find("data");
    if (data == response.json.end() || !data->is_object()) malformed(path);
    const auto items = data->find("items");
    if (items == data->end() || !items->is_array()) malformed(path);
    std::vector<Json> rows;
    rows.reserve(items->size());
    for (Json& row : *items) {
        if (!row.is_object()) malformed(path);
        rows.push_back(std::move(row));
    }
    co_return rows;
}

// Checks only the status and that there is JSON text at all. Broken text or a wrong shape shows up
// in readTablePage, so a caller that runs the two steps itself must expect failures from both.
QCoro::Task<QByteArray> SyncApiService::fetchTablePage(QString table, int page,
                                                       std::optional<QDateTime> lastUpdated) {
    const QString path = QString::fromLatin1(kPagesPath);
    ApiResponse response =
        co_await client_->getUnread(path, tablePageParams(table, page, lastUpdated));
    if (response.statusCode != 200) throw refusedAnswer(response);
    // A 200 that is not JSON at all.
    if (response.rawJson.isEmpty()) malformed(path);
    co_return std::move(response.rawJson);
}

// Decodes on a pool thread but logs and throws on the awaiting side. The worker records how it
// ended in a Read, and the code after the await sorts that out in order: unexpected exception,
// unreadable text, unusable row id, wrong shape, and last the finished page.
QCoro::Task<master_data::DecodedPage> SyncApiService::readTablePage(
    QByteArray body, std::shared_ptr<const master_data::PageColumns> columns) {
    // How one decode ended. The worker fills it and the coroutine looks at it only after the
    // await, so the two do not touch it at the same time and it needs no lock.
    struct Read {
        std::optional<master_data::DecodedPage> page;
        // Consulted only when there is no page.
        bool unusableId = false;
        // The byte position reported by the parser, set only when the text is not valid JSON.
        std::optional<qint64> unreadableAt;
        // Any other exception, kept so that it can be rethrown after the await with its type
        // unchanged.
        std::exception_ptr failure;
    };
    // Taken before the lambda moves the body away, since the log line below still needs the
    // length.
    const qint64 size = body.size();
    // Handed over whole rather than copied out of the future.
    auto read = [raw = std::move(body), columns]() {
        auto out = std::make_shared<Read>();
        try {
            // The view borrows the bytes of raw, which the lambda owns, so they stay in place
            // while decodePage runs.
            out->page = master_data::decodePage(
                std::string_view(raw.constData(), std::size_t(raw.size())), *columns,
                &out->unusableId);
        } catch (const Json::parse_error& e) {
            out->unreadableAt = qint64(e.byte);
        } catch (...) {
            out->failure = std::current_exception();
        }
        return out;
    };
    // The lambda captures by value, the columns through their shared_ptr, so the worker does not
    // depend on this coroutine's frame.
    const std::shared_ptr<Read> readDone = co_await QtConcurrent::run(std::move(read));
    Read& done = *readDone;
    const QString path = QString::fromLatin1(kPagesPath);
    if (done.failure) std::rethrow_exception(done.failure);
    if (done.unreadableAt) {
        // As the client logs any unreadable answer: never the body, whose
        // rows may carry digests.
        qCWarning(logFor(kSyncApiServiceSource)).noquote()
            << "Unreadable JSON answer: GET" << path << "status 200 size" << size
            << "error at byte" << *done.unreadableAt;
        throw UnreadableAnswer();
    }
    // Has to come before the generic case below, because neither has a page: this one names the
    // table in both the log and the exception.
    if (!done.page && done.unusableId) {
        const QString table = QString::fromStdString(columns->table());
        qCWarning(logFor(kSyncApiServiceSource)).noquote()
            << QStringLiteral("Row without a usable id in table: ") + table;
        throw UnusableRowId(table);
    }
    // The text was valid JSON and no row id was at fault, so what remains is an answer of another
    // shape.
    if (!done.page) malformed(path);
    co_return std::move(*done.page);
}

QCoro::Task<master_data::DecodedPage> SyncApiService::getTablePage(
    QString table, int page, std::optional<QDateTime> lastUpdated,
    std::shared_ptr<const master_data::PageColumns> columns) {
    // The decode starts only once the whole answer is in. A refused status throws here and no pool
    // thread is used.
    QByteArray body = co_await fetchTablePage(table, page, lastUpdated);
    co_return co_await readTablePage(std::move(body), columns);
}

QCoro::Task<qint64> SyncApiService::createSession(SessionModel session) {
    Json body = sessionBody(session);
    // This endpoint accepts 200 only, so a 201 throws even though it would pass for the invoice
    // uploads.
    const Json data = co_await postAccepted(QStringLiteral("/mobile/session/create"),
                                            std::move(body), Accepts::okOnly);
    co_return idOf(data, "id");
}

QCoro::Task<bool> SyncApiService::closeSession(SessionModel session) {
    // False means that nothing was sent, because the session has no remote id yet or is still
    // open. A refusal by the cloud throws instead.
    if (!session.remoteId || !session.endDate) co_return false;
    Json body = closeSessionBody(session);
    co_await postAccepted(QStringLiteral("/mobile/session/close/%1").arg(*session.remoteId),
                          std::move(body), Accepts::okOnly);
    co_return true;
}

QCoro::Task<Json> SyncApiService::createCashierInvoice(CashierInvoiceModel order,
                                                       qint64 sessionRemoteId) {
    Json body = cashierInvoiceBody(order, sessionRemoteId);
    const Json data = co_await postAccepted(QStringLiteral("/mobile/cashier-invoice/create"),
                                            std::move(body), Accepts::okOrCreated);
    // Gives the whole payload rather than just an id. One that is not an object, null included,
    // becomes {}, so the caller can look up keys without testing the type.
    co_return data.is_object() ? data : Json::object();
}

QCoro::Task<qint64> SyncApiService::createCashierReturnInvoice(CashierReturnInvoiceModel invoice,
                                                               qint64 sessionRemoteId) {
    Json body = cashierReturnBody(invoice, sessionRemoteId);
    co_return co_await postForId(QStringLiteral("/mobile/cashier-return-invoice/create"),
                                 std::move(body));
}

// From here to createInventorySession the calls work alike: the model builds its own body, and
// postForId posts it and gives the new id or 0.
QCoro::Task<qint64> SyncApiService::createSupplierInvoice(PurchaseInvoiceModel invoice) {
    Json body = invoice.toUploadJson();
    co_return co_await postForId(QStringLiteral("/mobile/purchase-invoice/create"),
                                 std::move(body));
}

QCoro::Task<qint64> SyncApiService::createSupplierCreditNote(PurchaseReturnInvoicesModel invoice) {
    Json body = invoice.toUploadJson();
    co_return co_await postForId(QStringLiteral("/mobile/purchase-return-invoice/create"),
                                 std::move(body));
}

QCoro::Task<qint64> SyncApiService::createSalesInvoice(SalesInvoiceModel invoice) {
    Json body = invoice.toUploadJson();
    co_return co_await postForId(QStringLiteral("/mobile/sales-invoice/create"), std::move(body));
}

QCoro::Task<qint64> SyncApiService::createQuotation(OffersInvoiceModel invoice) {
    Json body = invoice.toUploadJson();
    co_return co_await postForId(QStringLiteral("/mobile/offer-invoice/create"), std::move(body));
}

QCoro::Task<qint64> SyncApiService::createExpenseInvoice(ExpenseInvoiceModel invoice) {
    Json body = invoice.toUploadJson();
    co_return co_await postForId(QStringLiteral("/mobile/expense/create"), std::move(body));
}

QCoro::Task<qint64> SyncApiService::createInventorySession(InventorySessionModel session) {
    Json body = session.toUploadJson();
    co_return co_await postForId(QStringLiteral("/mobile/inventory-session/create"),
                                 std::move(body));
}

// The result is true whenever the call returns, since a refusal throws out of postAccepted. An
// empty list is still posted, as {"items": []}.
QCoro::Task<bool> SyncApiService::addInventorySessionItems(qint64 remoteId,
                                                           QList<InventorySessionItemModel> items) {
    co_await postAccepted(QStringLiteral("/mobile/inventory-session/add-items/%1").arg(remoteId),
                          itemsBody(items), Accepts::okOrCreated);
    co_return true;
}

QCoro::Task<bool> SyncApiService::closeInventorySession(InventorySessionModel session) {
    if (!session.remoteId || !session.endDate) co_return false;
    Json body = Json::object();
    // The date goes through toUploadDate here, while closeSession uses toIsoString; the two close
    // bodies do not share a format helper.
    body["end_date"] = toUploadDate(*session.endDate);
    co_await postAccepted(
        QStringLiteral("/mobile/inventory-session/close/%1").arg(*session.remoteId),
        std::move(body), Accepts::okOnly);
    co_return true;
}

QCoro::Task<qint64> SyncApiService::createStockTransfer(StockTransferModel transfer) {
    Json body = transfer.toUploadJson();
    const Json data = co_await postAccepted(QStringLiteral("/mobile/stock-transfer/create"),
                                            std::move(body), Accepts::okOrCreated);
    // Prefers "remote_id" and turns to "id" when it is missing or null: {"remote_id": null, "id":
    // 9} gives 9, but a remote_id of 0 is returned as 0. The contains test must come first,
    // because data is const and operator[] on a missing key of a const Json is undefined.
    const bool hasRemote =
        data.is_object() && data.contains("remote_id") && !data["remote_id"].is_null();
    co_return hasRemote ? idOf(data, "remote_id") : idOf(data, "id");
}

QCoro::Task<bool> SyncApiService::addStockTransferItems(qint64 remoteId,
                                                        QList<StockTransferItemModel> items) {
    // As with inventory items, a refusal throws, so reaching the return means that the cloud
    // accepted the lines.
    co_await postAccepted(QStringLiteral("/mobile/stock-transfer/add-items/%1").arg(remoteId),
                          itemsBody(items), Accepts::okOrCreated);
    co_return true;
}

QCoro::Task<bool> SyncApiService::submitStockTransfer(StockTransferModel transfer) {
    // Without a remote id there is no path to post to, so nothing is sent and the caller gets
    // false.
    if (!transfer.remoteId) co_return false;
    // Sent as an empty object {}, not null: the path alone names the transfer.
    Json body = Json::object();
    co_await postAccepted(
        QStringLiteral("/mobile/stock-transfer/submit/%1").arg(*transfer.remoteId), std::move(body),
        Accepts::okOrCreated);
    co_return true;
}
