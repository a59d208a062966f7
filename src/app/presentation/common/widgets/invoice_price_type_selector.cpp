/*
 * Lets the user choose the one price type an invoice is priced under. The constructor builds the
 * drop list and starts reading the types; when they arrive, the selection is worked out from the
 * form's key. A pick travels the other way, first to the form's handler and then into the widget's
 * own selection.
 */
#include "app/presentation/common/widgets/invoice_price_type_selector.h"

#include <QVBoxLayout>

#include "app/core/i18n/locale_settings.h"
#include "app/models/price_type_lookup.h"
#include "app/repository/price_mode_source.h"
#include "app/service_registry.h"
#include "app/services/local/price_type_source.h"
#include "helper/async.h"

namespace {
// Both arguments are taken by value, so the coroutine's frame owns them and a load that replaces
// the widget's list cannot disturb a running search.
QCoro::Task<std::vector<PriceTypeModel>> answer(QList<PriceTypeModel> types, QString q) {
    const QList<PriceTypeModel> found = InvoicePriceTypeSelector::search(types, q);
    co_return std::vector<PriceTypeModel>(found.begin(), found.end());
}
}  // namespace

InvoicePriceTypeSelector::InvoicePriceTypeSelector(InvoicePriceTypeSelectorParams params,
                                                   std::shared_ptr<PriceTypeSource> types,
                                                   std::shared_ptr<PriceModeSource> mode, QWidget* parent)
    : QWidget(parent), params_(std::move(params)), mode_(mode ? std::move(mode) : ::find<PriceModeSource>()) {
    setObjectName(QStringLiteral("invoicePriceTypeSelector"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    std::shared_ptr<PriceTypeSource> source = types ? std::move(types) : ::find<PriceTypeSource>();
    // The mode is read once, here, so a later change does not alter an existing widget. In fixed
    // mode list_ stays null, which is why reselect() checks it.
    if (mode_->priceMode() == PriceMode::fixed) {
        setFixedSize(0, 0);
        // Read even when nothing is shown, as the forms expect.
        detach(loadPriceTypes(this, std::move(source)), QStringLiteral("InvoicePriceTypeSelector"));
        return;
    }
    list_ = new CustomMultiSelectDropList<PriceTypeModel>({
        .label = t.priceType,
        .hint = t.selectPriceType,
        .maxSelection = 1,
        .initialSelectedItems = std::nullopt,
        .itemLabel = [](const PriceTypeModel& type) { return type.name(); },
        .onChanged =
            [this](const std::vector<PriceTypeModel>& picked) {
                // An emptied pick is not reported and leaves selected_ on the last type.
                if (picked.empty()) return;
                const PriceTypeModel type = picked.front();
                // The type is a copy, so it stays valid if the handler calls setParams() and
                // thereby changes the list's selection.
                if (params_.onChanged) params_.onChanged(type.key);
                selected_ = type;
            },
        .onSearch = [this](QString q) { return answer(types_, std::move(q)); },
        .itemKey = [](const PriceTypeModel& type) { return QVariant(type.key); },
    });
    col->addWidget(list_);
    detach(loadPriceTypes(this, std::move(source)), QStringLiteral("InvoicePriceTypeSelector"));
}

void InvoicePriceTypeSelector::setParams(InvoicePriceTypeSelectorParams params) {
    params_ = std::move(params);
    // Before the types are loaded this finds nothing to select from; loadPriceTypes() selects
    // again with whatever params_ holds by then.
    if (!selected_ || selected_->key != params_.priceTypeKey) reselect();
}

void InvoicePriceTypeSelector::reselect() {
    selected_ = findPriceTypeByKey(params_.priceTypeKey);
    if (list_)
        list_->setInitialSelectedItems(selected_ ? std::optional(std::vector<PriceTypeModel>{*selected_})
                                                 : std::nullopt);
}

std::optional<PriceTypeModel> InvoicePriceTypeSelector::findPriceTypeByKey(const QString& key) const {
    return priceTypeForKey(types_, key);
}

QList<PriceTypeModel> InvoicePriceTypeSelector::search(const QList<PriceTypeModel>& types, const QString& q) {
    return searchPriceTypes(types, q);
}

// Static with a guarded pointer, because the widget may be destroyed while the read is waiting.
// The source is held by value for the same wait.
QCoro::Task<> InvoicePriceTypeSelector::loadPriceTypes(QPointer<InvoicePriceTypeSelector> self,
                                                       std::shared_ptr<PriceTypeSource> source) {
    QList<PriceTypeModel> types = co_await source->getAll();
    if (!self) co_return;
    self->types_ = std::move(types);
    self->loaded_ = true;
    // Must follow the assignment of types_, since the lookup searches that list.
    self->reselect();
}
