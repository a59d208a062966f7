#include "app/presentation/cashier/widgets/super_market_view.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>
#include <deque>
#include <exception>
#include <optional>

#include "app/core/i18n/locale_settings.h"
#include "app/core/theme/app_colors.h"
#include "app/core/theme/text_styles.h"
#include "app/core/utils/toasts.h"
#include "app/core/widgets/buttons/primary_button.h"
#include "app/core/widgets/dialogs/kit_dialogs.h"
#include "app/core/widgets/kit_style.h"
#include "app/core/widgets/small_elements.h"
#include "app/core/widgets/svg_icon.h"
#include "app/core/widgets/text_fields/custom_text_form_field.h"
#include "app/presentation/cashier/controller/cashier_cubit.h"
#include "app/presentation/cashier/widgets/cart_views.h"
#include "app/presentation/cashier/widgets/products_grid_view.h"
#include "helper/async.h"
#include "helper/layout_tests.h"
#include "helper/logging.h"
#include "helper/text_forms.h"

namespace {

QCoro::Task<std::vector<ProductModel>> findForPickList(std::weak_ptr<CashierCubit> weak, QString text) {
    auto cubit = weak.lock();
    if (!cubit) co_return {};
    QList<ProductModel> found = co_await cubit->findProducts(std::move(text));
    co_return std::vector<ProductModel>(found.begin(), found.end());
}

// The scanned product goes into the cart; an unknown code (or a failed
// look-up) is told, never dropped in silence. Ends once the line is in.
QCoro::Task<> addScannedProduct(QPointer<SuperMarketDesktopView> view, std::weak_ptr<CashierCubit> weak,
                                QString code) {
    std::optional<ProductModel> scanned;
    bool answered = false;
    try {
        std::optional<QCoro::Task<std::optional<ProductModel>>> finding;
        {
            auto cubit = weak.lock();
            if (!cubit) co_return;
            finding.emplace(cubit->findScanned(std::move(code)));
        }
        scanned = co_await std::move(*finding);
        answered = true;
    } catch (const std::exception& e) {
        qCWarning(logFor(QStringLiteral("SuperMarketDesktopView.scan"))) << "Scan not looked up:" << e.what();
    }
    auto cubit = weak.lock();
    if (!view || !cubit || cubit->isClosed()) {
        qCInfo(logFor(QStringLiteral("SuperMarketDesktopView.scan"))) << "Scan dropped: the till closed";
        co_return;
    }
    if (answered && scanned) {
        co_await addProductInTurn(QPointer<QWidget>(view.data()), std::move(cubit), std::move(*scanned));
    } else {
        // In the log as well, for a cashier's complaint to be checked; the
        // code itself has no place there.
        if (answered) qCInfo(logFor(QStringLiteral("SuperMarketDesktopView.scan"))) << "Barcode not recognized";
        setWarningMassage(t.barcodeNotRecognized);
    }
}

}  // namespace

// Codes read and not yet in the cart, oldest first. Two look-ups running at
// once may answer in either order (the database busy with the category
// strip when the first one asks, a variable to choose), so one scan is added
// after the other.
struct SuperMarketDesktopView::PendingScans {
    std::deque<QString> codes;
    bool adding = false;
};

namespace {

QCoro::Task<> addScansInOrder(QPointer<SuperMarketDesktopView> view, std::weak_ptr<CashierCubit> weak,
                              std::shared_ptr<SuperMarketDesktopView::PendingScans> pending) {
    while (!pending->codes.empty()) {
        QString code = std::move(pending->codes.front());
        pending->codes.pop_front();
        try {
            co_await addScannedProduct(view, weak, std::move(code));
        } catch (const std::exception& e) {
            qCWarning(logFor(QStringLiteral("SuperMarketDesktopView.scan"))) << "Scan not added:" << e.what();
        }
        // A view gone takes its scans with it, as the field they were typed in.
        if (!view) break;
    }
    pending->adding = false;
}

constexpr int kTillDeleteIcon = 22;

const QList<CartColumn> kTillColumnList{CartColumn::barcode,  CartColumn::name,  CartColumn::unitPrice,
                                        CartColumn::quantity, CartColumn::total, CartColumn::remove};

int tillColumnOf(CartColumn kind) { return int(kTillColumnList.indexOf(kind)); }

// The quantity pill centred in its cell, left to right.
QRect tillPill(const QRect& cell, const QString& quantity) {
    const int width = cart_paint::counterWidth(quantity);
    return QRect(cell.center().x() - width / 2 + 1, cell.center().y() - cart_paint::kCounterHeight / 2 + 1, width,
                 cart_paint::kCounterHeight);
}

}  // namespace

TillLineDelegate::TillLineDelegate(QList<CartColumn> columns, QObject* parent)
    : QStyledItemDelegate(parent), columns_(std::move(columns)) {}

QRect TillLineDelegate::partRect(const QRect& cell, CartLinePart part, const QString& quantity,
                                 Qt::LayoutDirection direction) {
    // Centred in their cells, under their centred captions.
    if (part == CartLinePart::remove)
        return QRect(cell.center().x() - kTillDeleteIcon / 2 + 1, cell.center().y() - kTillDeleteIcon / 2 + 1,
                     kTillDeleteIcon, kTillDeleteIcon);
    if (part == CartLinePart::additions) return {};
    return cart_paint::mirrored(cell, cart_paint::counterPart(tillPill(cell, quantity), part, quantity),
                                direction == Qt::RightToLeft);
}

void TillLineDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const CartColumn kind = index.column() < columns_.size() ? columns_[index.column()] : CartColumn::name;
    if (kind == CartColumn::barcode || kind == CartColumn::name) {
        QStyledItemDelegate::paint(p, option, index);
        return;
    }
    // The cell's background and divider as the table draws them, without its text.
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    const QString text = opt.text;
    opt.text.clear();
    QStyle* style = opt.widget ? opt.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, p, opt.widget);
    const QRect cell = option.rect;
    const bool rtl = option.direction == Qt::RightToLeft;
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    switch (kind) {
    case CartColumn::unitPrice:
    case CartColumn::total: {
        const TextStyle textStyle = kind == CartColumn::total ? TextStyles::medium14() : TextStyles::regular14();
        const int width = cart_paint::amountWidth(text, textStyle);
        const QRect at(cell.center().x() - width / 2 + 1, cell.top(), width, cell.height());
        cart_paint::paintAmount(p, at, text, textStyle, cell, rtl);
        break;
    }
    case CartColumn::quantity: {
        cart_paint::paintCounter(p, tillPill(cell, text), text, cell, rtl);
        break;
    }
    case CartColumn::remove: {
        const QRect icon = partRect(cell, CartLinePart::remove, {}, option.direction);
        p->drawPixmap(icon, tintedSvg(QStringLiteral("assets/svg/delete_icon.svg"), icon.size(), AppColors::danger));
        break;
    }
    default:
        break;
    }
    p->restore();
}

const QList<CartColumn>& SuperMarketLinesView::kColumns = kTillColumnList;

SuperMarketLinesView::SuperMarketLinesView(LinesModel* model, std::shared_ptr<CashierCubit> cubit, QWidget* parent)
    : LinesTableView(model, parent), actions_(this, model, tillColumnOf(CartColumn::quantity), std::move(cubit)) {
    setObjectName(QStringLiteral("superMarketLines"));
    setItemDelegate(new TillLineDelegate(kTillColumnList, this));
    // Scans keep going to the barcode field while the lines are tapped.
    setFocusPolicy(Qt::NoFocus);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setMouseTracking(true);
}

int SuperMarketLinesView::count() const { return linesModel()->rowCount(); }

QRect SuperMarketLinesView::partRect(int row, CartLinePart part) const {
    const int column = tillColumnOf(part == CartLinePart::remove ? CartColumn::remove : CartColumn::quantity);
    const QModelIndex cell = linesModel()->index(row, column);
    if (!cell.isValid() || part == CartLinePart::additions) return {};
    const QString quantity = linesModel()->index(row, tillColumnOf(CartColumn::quantity)).data().toString();
    return TillLineDelegate::partRect(visualRect(cell), part, quantity, layoutDirection());
}

std::optional<CartLinePart> SuperMarketLinesView::partAt(const QPoint& pos, int* row) const {
    const QModelIndex index = indexAt(pos);
    if (!index.isValid()) return std::nullopt;
    *row = index.row();
    for (CartLinePart part : {CartLinePart::plus, CartLinePart::value, CartLinePart::minus, CartLinePart::remove}) {
        if (partRect(index.row(), part).contains(pos)) return part;
    }
    return std::nullopt;
}

void SuperMarketLinesView::mouseReleaseEvent(QMouseEvent* e) {
    LinesTableView::mouseReleaseEvent(e);
    if (e->button() != Qt::LeftButton) return;
    int row = -1;
    const std::optional<CartLinePart> part = partAt(e->position().toPoint(), &row);
    if (part) actions_.act(row, *part);
}

void SuperMarketLinesView::mouseMoveEvent(QMouseEvent* e) {
    LinesTableView::mouseMoveEvent(e);
    int row = -1;
    viewport()->setCursor(partAt(e->position().toPoint(), &row) ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

SuperMarketDesktopView::SuperMarketDesktopView(std::shared_ptr<CashierCubit> cubit, QWidget* parent)
    : QFrame(parent), cubit_(std::move(cubit)), pendingScans_(std::make_shared<PendingScans>()) {
    setObjectName(QStringLiteral("superMarketView"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    auto* upper = new QFrame;
    upper->setObjectName(QStringLiteral("superMarketUpper"));
    upper->setStyleSheet(QStringLiteral("#superMarketUpper { background: %1; border-radius: 16px; border: 1px solid %2; }")
                             .arg(cssColor(AppColors::secondaryLight2), cssColor(AppColors::borders)));
    auto* upperColumn = new QVBoxLayout(upper);
    upperColumn->setContentsMargins(16, 16, 16, 16);
    upperColumn->setSpacing(12);
    upperColumn->addWidget(styledLabel(t.invoiceProducts, TextStyles::semiBold18()));
    auto* fields = new QHBoxLayout;
    fields->setSpacing(12);
    std::weak_ptr<CashierCubit> weak = cubit_;
    CustomMultiSelectDropListParams<ProductModel> nameParams;
    nameParams.hint = t.searchByProductName;
    nameParams.maxSelection = 1;
    nameParams.itemLabel = [](const ProductModel& p) { return p.name(); };
    nameParams.itemKey = [](const ProductModel& p) { return QVariant(p.id); };
    nameParams.onSearch = [weak](QString text) -> QCoro::Task<std::vector<ProductModel>> {
        return findForPickList(weak, std::move(text));
    };
    nameParams.onChanged = [this, weak](const std::vector<ProductModel>& picked) {
        auto c = weak.lock();
        if (!c || picked.empty()) return;
        addProductFromTile(this, c, picked.front());
        // The field is ready for the next product once this pick is done.
        QPointer<SuperMarketDesktopView> self(this);
        QTimer::singleShot(0, this, [self] {
            if (self) self->name_->setInitialSelectedItems(std::vector<ProductModel>{});
        });
    };
    name_ = new CustomMultiSelectDropList<ProductModel>(nameParams);
    // No caption: the hint names the field, as on the barcode field beside it.
    if (name_->labelWidget()) name_->labelWidget()->hide();
    fields->addWidget(name_, 1, Qt::AlignTop);
    CustomTextFormFieldParams barcodeParams;
    barcodeParams.hint = t.searchByBarcode;
    // No search as the code is typed: this view lists no products, and a
    // search of the names would hold the database while the search index is
    // made; the code is looked up by its barcode on Enter.
    barcodeParams.controller = &cubit_->searchText();
    barcode_ = new CustomTextFormField(barcodeParams);
    barcode_->setObjectName(QStringLiteral("superMarketBarcode"));
    fields->addWidget(barcode_, 1, Qt::AlignTop);
    upperColumn->addLayout(fields);

    linesModel_ = makeCartLinesModel(cubit_, this, SuperMarketLinesView::kColumns);
    shownCart_ = cubit_->selectedCart().get();
    linesView_ = new SuperMarketLinesView(linesModel_, cubit_);
    upperColumn->addWidget(linesView_, 1);
    column->addWidget(upper, 1);

    auto* bottom = new QFrame;
    bottom->setObjectName(QStringLiteral("superMarketBottom"));
    bottom->setStyleSheet(QStringLiteral("#superMarketBottom { background: %1; border-radius: 16px; border: 1px solid %2; }")
                              .arg(cssColor(AppColors::secondaryLight2), cssColor(AppColors::borders)));
    auto* bottomRow = new QHBoxLayout(bottom);
    bottomRow->setContentsMargins(16, 12, 16, 12);
    PrimaryButtonParams next;
    next.text = t.continues;
    next.trailingIcon = QStringLiteral("assets/svg/arrow-next.svg");
    next.width = std::max(250, layoutWindowSize().width() / 4);
    next.onTap = [this, weak] {
        auto c = weak.lock();
        if (!c) return;
        if (c->selectedCart()->items.isEmpty()) {
            setWarningMassage(t.theCartIsEmptyPleaseAddProducts);
            return;
        }
        detach(handOffToCheckout(this, c, true), QStringLiteral("SuperMarketDesktopView.continue"));
    };
    continue_ = new PrimaryButton(next);
    // The arrow is drawn for right-to-left reading; it points onwards in both.
    continue_->trailingIconLabel()->setDirectional(Qt::RightToLeft);
    bottomRow->addWidget(continue_);
    bottomRow->addStretch();
    bottomRow->addWidget(styledLabel(t.total + QStringLiteral(": "), TextStyles::semiBold18()));
    total_ = styledLabel({}, TextStyles::semiBold18());
    bottomRow->addWidget(total_);
    column->addWidget(bottom);

    // Line notices redraw one row; `changed` (which also comes for every
    // product page) only sets the total.
    followCartLineNotices(cubit_.get(), linesModel_, this, [this] {
        shownCart_ = cubit_->selectedCart().get();
        linesModel_->reset();
    });
    connect(cubit_.get(), &Cubit::changed, this, &SuperMarketDesktopView::refresh);
    connect(cubit_.get(), &CashierCubit::keySearchStarted, this, &SuperMarketDesktopView::startScan);
    refresh();
}

void SuperMarketDesktopView::startScan() {
    const QString code = cubit_->searchText().text().trimmed();
    // Hit or miss, the next scan starts a code of its own: an unknown code
    // left in the field would be the front of the next one.
    cubit_->searchText().clear();
    // Enter on an empty field read no code.
    if (code.isEmpty()) return;
    pendingScans_->codes.push_back(code);
    if (pendingScans_->adding) return;
    pendingScans_->adding = true;
    detach(addScansInOrder(this, cubit_, pendingScans_), QStringLiteral("SuperMarketDesktopView.scan"));
}

int SuperMarketDesktopView::rowCount() const { return linesModel_->rowCount(); }

void SuperMarketDesktopView::refresh() {
    const auto cart = cubit_->selectedCart();
    // Any way the shown cart changed without a line notice reloads the lines.
    if (cart.get() != shownCart_ || linesModel_->rowCount() != cart->items.size()) {
        shownCart_ = cart.get();
        linesModel_->reset();
    }
    total_->setText(toPrice(cart->getTotal()));
}
