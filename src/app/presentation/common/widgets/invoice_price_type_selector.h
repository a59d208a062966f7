#pragma once

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/core/widgets/drop_lists/multi_select_drop_list.h"
#include "app/models/price_type_model.h"

class PriceTypeSource;
class PriceModeSource;

struct InvoicePriceTypeSelectorParams {
    // The form's effective key; it may be "default_price".
    QString priceTypeKey{};
    std::function<void(const QString&)> onChanged{};
};

// The tenant price type the lines of an invoice are priced under. Hidden on
// a device with fixed prices.
class InvoicePriceTypeSelector : public QWidget {
    Q_OBJECT
public:
    // The sources default to the registry's PriceTypeSource and PriceModeSource.
    explicit InvoicePriceTypeSelector(InvoicePriceTypeSelectorParams params,
                                      std::shared_ptr<PriceTypeSource> types = nullptr,
                                      std::shared_ptr<PriceModeSource> mode = nullptr, QWidget* parent = nullptr);
    // A caller's rebuild: a new key re-selects without reporting.
    void setParams(InvoicePriceTypeSelectorParams params);

    const QList<PriceTypeModel>& priceTypes() const { return types_; }
    const std::optional<PriceTypeModel>& selected() const { return selected_; }
    bool loaded() const { return loaded_; }
    // None in fixed mode.
    CustomMultiSelectDropList<PriceTypeModel>* dropList() const { return list_; }
    std::optional<PriceTypeModel> findPriceTypeByKey(const QString& key) const;
    // Lower-case "contains" over both names and the key; empty gives all.
    static QList<PriceTypeModel> search(const QList<PriceTypeModel>& types, const QString& q);

private:
    static QCoro::Task<> loadPriceTypes(QPointer<InvoicePriceTypeSelector> self, std::shared_ptr<PriceTypeSource> source);
    void reselect();

    InvoicePriceTypeSelectorParams params_;
    std::shared_ptr<PriceModeSource> mode_;
    QList<PriceTypeModel> types_;
    std::optional<PriceTypeModel> selected_;
    bool loaded_ = false;
    CustomMultiSelectDropList<PriceTypeModel>* list_ = nullptr;
};
