#pragma once

#include <QCoroTask>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <variant>

#include "app/core/utils/cubit.h"
#include "app/models/product_list_item_model.h"

class ProductRepository;

struct ProductsInitial {};
struct ProductsLoading {};
struct ProductsLoaded {};
struct ProductsError {};
using ProductsState = std::variant<ProductsInitial, ProductsLoading, ProductsLoaded, ProductsError>;

// Answers whether the cloud is reachable; tests give their own.
using ReachabilityProbe = std::function<QCoro::Task<bool>()>;
ReachabilityProbe defaultReachabilityProbe();

// The local catalogue, 20 products a page, newest first, narrowed by a
// search text.
class ProductsCubit : public StateCubit<ProductsState> {
    Q_OBJECT
public:
    static constexpr int kPageSize = 20;

    explicit ProductsCubit(std::shared_ptr<ProductRepository> repository,
                           ReachabilityProbe probe = defaultReachabilityProbe());

    QCoro::Task<> init();
    QCoro::Task<> loadProducts(bool reset = false);
    QCoro::Task<> loadNextPage();
    QCoro::Task<> search(QString text);
    // Offline it shows the no-internet toast and gives false.
    QCoro::Task<bool> ensureOnlineForEdit();

    bool hasMore() const { return items_.size() < total_; }
    const QList<ProductListItemModel>& items() const { return items_; }
    qint64 total() const { return total_; }
    int page() const { return page_; }
    const QString& query() const { return query_; }

private:
    std::shared_ptr<ProductRepository> repository_;
    ReachabilityProbe probe_;
    QList<ProductListItemModel> items_;
    int page_ = 1;
    qint64 total_ = 0;
    QString query_;
    // Each reset load takes a new number; an answer of an older one is
    // dropped, so text typed quickly never ends with a stale list.
    quint64 generation_ = 0;
    bool resetting_ = false;
    bool pageLoading_ = false;
};
