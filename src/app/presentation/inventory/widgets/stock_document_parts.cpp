/*
 * Builds the widgets shared by two stock screens and ties them to a StockDocumentCubit. Data flows
 * in when a function runs: it reads the cubit's selected variable, products and quantities and
 * puts them into new widgets, so a later state needs a new call. User actions flow back through
 * callbacks that hold the cubit weakly and do nothing once it is gone. Calls that run
 * asynchronously go through `detach` with a source name. Row changes take another path:
 * `followLines` passes the cubit's signals on to a LinesModel.
 */
#include "app/presentation/inventory/widgets/stock_document_parts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <utility>

#include "app/core/i18n/locale_settings.h"
#include "app/core/theme/app_colors.h"
#include "app/core/theme/text_styles.h"
#include "app/core/widgets/kit_style.h"
#include "app/core/widgets/svg_icon.h"
#include "app/core/widgets/table/lines_model.h"
#include "app/core/widgets/table/table_elements.h"
#include "app/core/widgets/text_fields/custom_text_form_field.h"
#include "app/presentation/inventory/controller/stock_document_cubit.h"
#include "app/presentation/inventory/widgets/counting_widgets.h"
#include "helper/async.h"

// The tap callback is moved into `onTap_` before the body runs, so the body has to test `onTap_`;
// `params.onTap` is already moved from.
StoredDocumentCard::StoredDocumentCard(StoredDocumentCardParams params, QWidget* parent)
    : QFrame(parent), onTap_(std::move(params.onTap)) {
    paintCard(this, params.cardName, AppColors::white, AppColors::borders);
    if (onTap_) setCursor(Qt::PointingHandCursor);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(4);
    auto* first = new QHBoxLayout;
    first->addWidget(startText(params.title, TextStyles::semiBold16().withColor(AppColors::primary)), 1);
    // Once the layouts are attached the card is the parent of the status widget and deletes it
    // with itself.
    if (params.status) first->addWidget(params.status);
    column->addLayout(first);
    for (const QString& detail : std::as_const(params.details))
        column->addWidget(startText(detail, TextStyles::regular14SubText()));
    auto* last = new QHBoxLayout;
    last->addWidget(startText(t.productsCount + QStringLiteral(": ") + QString::number(params.itemsCount),
                              TextStyles::medium14MainText()),
                    1);
    if (onTap_) {
        auto* view = styledLabel(t.main.view, TextStyles::medium14Link());
        if (!params.viewName.isEmpty()) view->setObjectName(params.viewName);
        last->addWidget(view);
    }
    column->addLayout(last);
}

void StoredDocumentCard::mouseReleaseEvent(QMouseEvent* e) {
    // The tap counts on release and inside the card, so pressing and then dragging off cancels it.
    if (e->button() == Qt::LeftButton && rect().contains(e->pos()) && onTap_) onTap_();
}

// `card` must not have a layout yet, and `content.start` must be set, as it is added without a
// check. The fields and the button become children of the card.
void layOutStartCard(QWidget* card, const StartCardContent& content, bool mobile) {
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(20, 16, 20, 16);
    row->setSpacing(24);
    auto* column = new QVBoxLayout;
    column->setSpacing(12);
    auto* illustration = new SvgLabel(content.icon, {96, 96}, AppColors::secondary);
    if (!content.illustrationKey.isEmpty()) setWidgetKey(illustration, content.illustrationKey);
    if (mobile) column->addWidget(illustration, 0, Qt::AlignHCenter);
    column->addWidget(startText(content.title, TextStyles::semiBold20().withColor(AppColors::primary)));
    column->addWidget(startText(content.description, TextStyles::regular14SubText()));
    // With no alignment a widget fills the column's width, as a phone needs. AlignLeading keeps it
    // at its own width on the start side, which is the right in a right-to-left layout.
    const Qt::Alignment fixedWidth = mobile ? Qt::Alignment() : Qt::AlignLeading;
    for (QWidget* field : content.fields) {
        if (!mobile) field->setFixedWidth(360);
        column->addWidget(field, 0, fixedWidth);
    }
    column->addWidget(content.start, 0, fixedWidth);
    row->addLayout(column, 1);
    if (!mobile) row->addWidget(illustration, 0, Qt::AlignVCenter);
}

PrimaryButtonParams startButtonParams(const QString& text, bool mobile) {
    PrimaryButtonParams start;
    start.text = text;
    start.height = 48;
    if (!mobile) start.width = 240;
    start.leadingIcon = QStringLiteral("assets/svg/sidebar/sales-sessions.svg");
    return start;
}

CustomTextFormField* productSearchField(const std::shared_ptr<StockDocumentCubit>& cubit, const QString& hint,
                                        const QString& key, const QString& source) {
    CustomTextFormFieldParams p;
    p.hint = hint;
    p.controller = cubit->productSearchController();
    p.prefixIcon = QStringLiteral("assets/svg/search-icon.svg");
    p.maxLength = 100;
    // A strong pointer here would let the field keep the cubit alive after its screen has closed.
    std::weak_ptr<StockDocumentCubit> weak = cubit;
    p.onChanged = [weak, source](const QString& text) {
        if (auto c = weak.lock()) detach(c->searchProducts(text), source);
    };
    auto* field = new CustomTextFormField(p);
    setWidgetKey(field, key);
    return field;
}

QWidget* selectedQuantityCard(const std::shared_ptr<StockDocumentCubit>& cubit, const QString& saveSource) {
    const auto& selected = cubit->selectedVariable();
    // Nothing is selected, so there is no card; callers must check for null before adding it to a
    // layout.
    if (!selected) return nullptr;
    std::weak_ptr<StockDocumentCubit> weak = cubit;
    CountQuantityCardParams p;
    p.variable = *selected;
    p.quantity = cubit->quantityController();
    // Saving is detached because it runs asynchronously; clearing and stepping are plain calls.
    p.onSave = [weak, saveSource] {
        if (auto c = weak.lock()) detach(c->saveSelectedItem(), saveSource);
    };
    p.onClear = [weak] {
        if (auto c = weak.lock()) c->clearSelectedVariable();
    };
    p.onStep = [weak](int step) {
        if (auto c = weak.lock()) c->changeQuantityBy(step);
    };
    return new CountQuantityCard(p);
}

int addProductTiles(QVBoxLayout* column, const std::shared_ptr<StockDocumentCubit>& cubit) {
    const auto& selected = cubit->selectedVariable();
    std::weak_ptr<StockDocumentCubit> weak = cubit;
    int added = 0;
    for (const auto& [product, variable] : productEntries(cubit->products())) {
        // The tap comes long after the loop has ended, so the lambda takes its own copy of the
        // variable.
        const ProductVariableModel chosen = variable;
        column->addWidget(new ProductVariableTile(product.name(), variable, cubit->lineQuantityFor(variable.id),
                                                  selected && selected->id == variable.id, [weak, chosen] {
                                                      if (auto c = weak.lock()) c->selectProductVariable(chosen);
                                                  }));
        ++added;
    }
    return added;
}

void followLines(StockDocumentCubit* cubit, LinesModel* model) {
    // A connect to a member function cannot fill in a default argument, so a lambda calls
    // `inserted` with the row alone. As the model is the receiver, each of these connections ends
    // when either side is destroyed.
    QObject::connect(cubit, &StockDocumentCubit::lineInserted, model, [model](int row) { model->inserted(row); });
    QObject::connect(cubit, &StockDocumentCubit::lineChanged, model, &LinesModel::changed);
    QObject::connect(cubit, &StockDocumentCubit::lineRemoved, model, &LinesModel::removed);
    QObject::connect(cubit, &StockDocumentCubit::linesReset, model, &LinesModel::reset);
}

// The 64-bit numbers are narrowed to the int fields of the params, so they must fit in an int.
CustomPagination* documentsPagination(qint64 page, qint64 pages, qint64 count, std::function<void(int)> onPage,
                                      const QString& key) {
    CustomPaginationParams params;
    params.currentPage = int(page);
    params.totalPages = int(pages);
    params.totalItems = int(count);
    params.onPageChanged = std::move(onPage);
    auto* pagination = new CustomPagination(params);
    setWidgetKey(pagination, key);
    return pagination;
}
