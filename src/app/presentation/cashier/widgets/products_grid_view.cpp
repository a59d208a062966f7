/*
 * Shows the cubit's products as a grid of painted tiles and puts a pressed product into the cart.
 * The model keeps its own copy of the product list and follows productsLoaded; the delegate paints
 * a row from that copy, with price and cart state read from the cubit at paint time. The view
 * turns scrolling into page requests and clicks into actions. The tile's buttons are not widgets,
 * so the rectangles that paint them are also the ones clicks are tested against. Adding runs as a
 * coroutine, since it may have to wait for a variable dialog.
 */
#include "app/presentation/cashier/widgets/products_grid_view.h"

#include <QGuiApplication>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>

#include "app/core/i18n/locale_settings.h"
#include "app/core/theme/app_colors.h"
#include "app/core/theme/text_styles.h"
#include "app/core/utils/toasts.h"
#include "app/core/widgets/svg_icon.h"
#include "app/presentation/cashier/controller/cashier_cubit.h"
#include "app/presentation/cashier/dialogs/select_variable_dialog.h"
#include "app/presentation/cashier/widgets/product_details_dialog.h"
#include "helper/async.h"
#include "helper/logging.h"
#include "helper/layout_tests.h"
#include "helper/text_forms.h"

namespace {

constexpr int kDesktopTileWidth = 173;
constexpr int kDesktopTileHeight = 190;
constexpr int kMobileTileHeight = 200;
// Counted from the top of the tile with the 6 px margin included, so the picture itself is 83 px
// high.
constexpr int kPictureHeight = 89;
// How many pixels before the end of the scroll range the next page is asked for.
constexpr int kScrollDistance = 200;

int gapOf(bool mobile) { return mobile ? 8 : 12; }

}  // namespace

QPixmap productPlaceholderPixmap(QSize size) {
    // QPainter cannot work on a null pixmap, so an empty size still gets one pixel.
    QPixmap pixmap(size.expandedTo({1, 1}));
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient fill(0, 0, 0, size.height());
    fill.setColorAt(0, AppColors::secondaryLight1);
    fill.setColorAt(1, AppColors::secondaryLight);
    p.fillRect(pixmap.rect(), fill);
    const int side = std::min(size.width(), size.height()) / 2;
    const QRect box(QPoint((size.width() - side) / 2, (size.height() - side) / 2), QSize(side, side));
    p.setPen(QPen(AppColors::secondaryDark, std::max(1.5, side / 18.0)));
    p.setBrush(AppColors::white);
    p.drawRoundedRect(box, side / 8.0, side / 8.0);
    p.drawLine(box.left(), box.top() + side / 3, box.right(), box.top() + side / 3);
    p.drawLine(box.center().x(), box.top(), box.center().x(), box.top() + side / 3);
    return pixmap;
}

CashierProductsModel::CashierProductsModel(std::shared_ptr<CashierCubit> cubit, QObject* parent)
    : QAbstractListModel(parent), cubit_(std::move(cubit)) {
    // The signals below tell only of later loads, so products already there are taken over here.
    rows_ = cubit_->products();
    connect(cubit_.get(), &CashierCubit::productsLoaded, this, [this](bool fresh, int firstNewRow) {
        const QList<ProductModel>& now = cubit_->products();
        // Rows may be appended only if the new page starts exactly where the copy ends. With 40
        // rows held, a first new row of 40 appends; another value means the lists no longer match,
        // and the view starts over.
        if (fresh || firstNewRow != rows_.size()) {
            beginResetModel();
            rows_ = now;
            endResetModel();
        } else if (now.size() > rows_.size()) {
            // The last row is inclusive: growing from 40 to 60 products announces rows 40 to 59.
            // The copy must change between the begin and end calls, as the view relies on the row
            // count there.
            beginInsertRows({}, int(rows_.size()), int(now.size()) - 1);
            rows_ = now;
            endInsertRows();
        }
    });
    // Price and cart marks are not stored in the rows but worked out while painting, so announcing
    // the rows as changed is enough. With no rows there is no valid index to announce.
    connect(cubit_.get(), &Cubit::changed, this, [this] {
        if (!rows_.isEmpty()) emit dataChanged(index(0), index(int(rows_.size()) - 1));
    });
}

// The list is flat: a valid parent is a row, and rows have no children.
int CashierProductsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(rows_.size());
}

QVariant CashierProductsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rows_.size()) return {};
    if (role == Qt::DisplayRole) return rows_[index.row()].name();
    return {};
}

// Takes price and stock from the first variable alone, even when there are several. Without
// variables the price stays 0 and the stock "0".
ProductTileFigures productTileFigures(const CashierCubit& cubit, const ProductModel& product) {
    ProductTileFigures f;
    f.stock = QStringLiteral("0");
    if (!product.vars.isEmpty()) {
        const ProductVariableModel& first = product.vars.front();
        f.price = first.priceByKey(cubit.effectivePriceTypeKey()).totalPrice;
        // A stock of 2.75 shows as "2" and -3.4 as "-3". NaN and infinity become "0", because
        // converting them to an integer is undefined.
        const double stock = first.stockQuantity.toDouble();
        // The fraction is dropped, as the stock of a weighed product shows.
        f.stock = std::isfinite(stock) ? QString::number(qint64(std::trunc(stock))) : QStringLiteral("0");
    }
    f.inCart = cubit.isProductInCart(product.id);
    return f;
}

namespace {

// The parameters are taken by value because the coroutine outlives the call that started it: the
// shared pointer keeps the cubit alive during the dialog, and the QPointer turns null if the
// widget goes.
QCoro::Task<> chooseVariableAndAdd(QPointer<QWidget> context, std::shared_ptr<CashierCubit> cubit,
                                   ProductModel product) {
    const QString key = cubit->effectivePriceTypeKey();
    std::optional<VariableChoice> choice;
    if (isMobileView()) {
        choice = co_await SelectVariableBottomSheet::show(context, product, key);
    } else {
        choice = co_await SelectVariableDialog::show(context, product, key);
    }
    // A dialog left without a choice gives no value, and the cubit may have been closed while the
    // dialog was open.
    if (!choice || cubit->isClosed()) co_return;
    cubit->addVarToCartItem(product, choice->first, choice->second);
}

}  // namespace

QCoro::Task<> addProductInTurn(QPointer<QWidget> context, std::shared_ptr<CashierCubit> cubit,
                               ProductModel product) {
    // Has to come first: the branch below takes front(), which is undefined on an empty list.
    if (product.vars.isEmpty()) {
        qCInfo(logFor(QStringLiteral("ProductItem"))) << "Product has no variables in this branch";
        setWarningMassage(t.productHasNoVariables);
        co_return;
    }
    if (!product.isMultivariate) {
        cubit->addVarToCartItem(product, product.vars.front(), 1);
        co_return;
    }
    // Awaited rather than detached, so a caller that awaits this task, as the scan queue does,
    // starts its next product only after the dialog is gone.
    co_await chooseVariableAndAdd(std::move(context), std::move(cubit), std::move(product));
}

void addProductFromTile(QWidget* context, std::shared_ptr<CashierCubit> cubit,
                        const ProductModel& product) {
    // The click handler cannot await, so the task runs detached. The product is copied into the
    // coroutine's parameter, and the caller's reference need not last.
    detach(addProductInTurn(QPointer<QWidget>(context), std::move(cubit), product),
           QStringLiteral("ProductItem.selectVariable"));
}

// On mobile the desktop width is only a starting value, until the view's resizeEvent sets one from
// the window.
ProductItemDelegate::ProductItemDelegate(bool mobile, QObject* parent)
    : QStyledItemDelegate(parent), mobile_(mobile), tileWidth_(kDesktopTileWidth) {}

QSize ProductItemDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
    return mobile_ ? QSize(tileWidth_, kMobileTileHeight) : QSize(kDesktopTileWidth, kDesktopTileHeight);
}

// QRect::bottom() is the last row inside the rectangle, so taking off 5 leaves 6 px below the
// button, like the sides. For a 172 x 189 desktop tile at 0,0 the button covers rows 143 to 182.
QRect ProductItemDelegate::addButtonRect(const QRect& tile) const {
    const int h = mobile_ ? 35 : 40;
    return QRect(tile.left() + 6, tile.bottom() - h - 5, tile.width() - 12, h);
}

// Painting and click testing both get the side from here, so the button is pressed where it is
// drawn.
QRect ProductItemDelegate::infoRect(const QRect& tile) const {
    const bool rtl = QGuiApplication::layoutDirection() == Qt::RightToLeft;
    const int x = rtl ? tile.left() + 6 : tile.right() - 6 - 26;
    return QRect(x, tile.top() + 6, 26, 26);
}

void ProductItemDelegate::paint(QPainter* p, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
    // The product and the cubit come from the model itself, not through roles, so behind a proxy
    // or another model nothing is painted.
    const auto* model = qobject_cast<const CashierProductsModel*>(index.model());
    if (!model || index.row() >= model->rowCount()) return;
    const ProductModel& product = model->product(index.row());
    const ProductTileFigures f = productTileFigures(model->cubit(), product);
    const bool rtl = option.direction == Qt::RightToLeft;
    // The view's addButtonRect and infoRect trim the cell by the same pixel; change all three
    // together or clicks drift from the painting.
    const QRect tile = option.rect.adjusted(0, 0, -1, -1);

    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const bool marked = mobile_ && f.inCart;
    p->setPen(QPen(marked ? AppColors::secondary : AppColors::borders, marked ? 2 : 1));
    p->setBrush(AppColors::white);
    p->drawRoundedRect(tile, 12, 12);

    // Picture with the stock badge in one top corner and the info button in the other.
    const QRect picture(tile.left() + 6, tile.top() + 6, tile.width() - 12, kPictureHeight - 6);
    // The pixmap has square corners; the clip rounds them and is lifted again before the parts
    // outside the picture are drawn.
    QPainterPath clip;
    clip.addRoundedRect(picture, 8, 8);
    p->setClipPath(clip);
    p->drawPixmap(picture, productPlaceholderPixmap(picture.size()));
    p->setClipping(false);

    const QRect info = infoRect(tile);
    p->setPen(Qt::NoPen);
    p->setBrush(AppColors::white);
    p->drawEllipse(info);
    p->drawPixmap(info.adjusted(5, 5, -5, -5),
                  tintedSvg(QStringLiteral("assets/svg/view_icon.svg"), info.adjusted(5, 5, -5, -5).size(),
                            AppColors::primary));

    const QFont small = TextStyles::medium12().font;
    const QFontMetrics smallMetrics(small);
    const QString stockText = f.stock;
    // The 30 px hold 22 for the icon side, 4 at the other end and 4 to spare for the text.
    const int badgeW = smallMetrics.horizontalAdvance(stockText) + 30;
    QRect badge;
    // On mobile only the size is settled here; the badge is moved beside the price once that row's
    // position is known.
    if (mobile_) {
        badge = QRect(0, 0, badgeW, 22);
    } else {
        const int x = rtl ? picture.right() - 6 - badgeW : picture.left() + 6;
        badge = QRect(x, picture.top() + 6, badgeW, 22);
    }

    const QFont nameFont = TextStyles::medium14().font;
    const QFont priceFont = TextStyles::semiBold14().font;
    const QString priceText = toPrice(f.price);
    const QFontMetrics priceMetrics(priceFont);
    const int priceW = priceMetrics.horizontalAdvance(priceText) + 20;
    const QRect button = addButtonRect(tile);
    const int textTop = picture.bottom() + 6;

    auto drawBadge = [&](QRect r) {
        p->setPen(Qt::NoPen);
        p->setBrush(AppColors::white);
        p->drawRoundedRect(r, 6, 6);
        const QRect icon(rtl ? r.right() - 20 : r.left() + 6, r.top() + 4, 14, 14);
        p->drawPixmap(icon, tintedSvg(QStringLiteral("assets/svg/save_icon.svg"), icon.size(),
                                      AppColors::secondaryDark));
        p->setFont(small);
        p->setPen(AppColors::mainText);
        const QRect text = rtl ? r.adjusted(4, 0, -22, 0) : r.adjusted(22, 0, -4, 0);
        p->drawText(text, Qt::AlignCenter, stockText);
    };
    auto drawPrice = [&](QRect r) {
        p->setFont(priceFont);
        p->setPen(AppColors::secondaryDark);
        const QRect amount = rtl ? r.adjusted(16, 0, 0, 0) : r.adjusted(0, 0, -16, 0);
        p->drawText(amount, Qt::AlignVCenter | (rtl ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignAbsolute,
                    priceText);
        const QRect logo(rtl ? r.left() : r.right() - 13, r.center().y() - 7, 14, 14);
        p->drawPixmap(logo, tintedSvg(QStringLiteral("assets/svg/money_logo.svg"), logo.size(),
                                      AppColors::secondaryDark));
    };

    // The side is already chosen by direction, so AlignAbsolute keeps Qt from swapping left and
    // right a second time.
    const Qt::Alignment start = Qt::AlignVCenter | Qt::AlignAbsolute | (rtl ? Qt::AlignRight : Qt::AlignLeft);
    p->setFont(nameFont);
    p->setPen(AppColors::mainText);
    if (mobile_) {
        const QRect nameRect(tile.left() + 8, textTop, tile.width() - 16, 22);
        p->drawText(nameRect, start, QFontMetrics(nameFont).elidedText(product.name(), Qt::ElideRight, nameRect.width()));
        const int rowTop = nameRect.bottom() + 4;
        const QRect priceRect = rtl ? QRect(tile.right() - 8 - priceW, rowTop, priceW, 22)
                                    : QRect(tile.left() + 8, rowTop, priceW, 22);
        drawPrice(priceRect);
        badge.moveTop(rowTop);
        badge.moveLeft(rtl ? tile.left() + 8 : tile.right() - 8 - badgeW);
        p->setBrush(AppColors::bg);
        drawBadge(badge);
    } else {
        drawBadge(badge);
        const int rowH = 26;
        // The price gets its full width first and the name is elided into the rest. In a 172 px
        // tile at x 0, a 70 px price starts at 93 and leaves the name 81 px from x 8.
        const QRect priceRect = rtl ? QRect(tile.left() + 8, textTop + 6, priceW, rowH)
                                    : QRect(tile.right() - 8 - priceW, textTop + 6, priceW, rowH);
        drawPrice(priceRect);
        const QRect nameRect = rtl ? QRect(priceRect.right() + 4, textTop + 6, tile.right() - 8 - priceRect.right() - 4, rowH)
                                   : QRect(tile.left() + 8, textTop + 6, priceRect.left() - 4 - tile.left() - 8, rowH);
        // Drawing the badge and the price has changed the font and pen, so both are set again for
        // the name.
        p->setFont(nameFont);
        p->setPen(AppColors::mainText);
        p->drawText(nameRect, start, QFontMetrics(nameFont).elidedText(product.name(), Qt::ElideRight, nameRect.width()));
    }

    p->setPen(Qt::NoPen);
    p->setBrush(AppColors::primary);
    p->drawRoundedRect(button, 8, 8);
    p->setFont(TextStyles::medium14().font);
    p->setPen(AppColors::white);
    // Follows the same flag that addProductInTurn uses to decide between the dialog and adding at
    // once.
    const QString label = product.isMultivariate ? t.selectVariable : t.addToCart;
    if (mobile_) {
        const QFont font = TextStyles::medium12().font;
        p->setFont(font);
        const QFontMetrics m(font);
        // Of the 34 px, 22 go to the icon and its gap. A 120 px wide cell has a 107 px button,
        // which leaves the text at most 73.
        const QString shown = m.elidedText(label, Qt::ElideRight, button.width() - 34);
        const int w = m.horizontalAdvance(shown) + 22;
        const QRect content(button.center().x() - w / 2, button.top(), w, button.height());
        const QRect icon(rtl ? content.right() - 16 : content.left(), button.center().y() - 8, 16, 16);
        p->drawPixmap(icon, tintedSvg(QStringLiteral("assets/svg/shopping-cart_icon.svg"), icon.size(),
                                      AppColors::white));
        p->drawText(rtl ? content.adjusted(0, 0, -22, 0) : content.adjusted(22, 0, 0, 0), Qt::AlignCenter, shown);
    } else {
        p->drawText(button, Qt::AlignCenter, label);
    }
    p->restore();
}

// The delegate is a child of the view, but the model is kept as a plain pointer without taking
// ownership, so it must live as long as the view uses it.
ProductsGridView::ProductsGridView(CashierProductsModel* model, std::shared_ptr<CashierCubit> cubit,
                                   bool mobile, QWidget* parent)
    : QListView(parent), cubit_(std::move(cubit)), model_(model) {
    setObjectName(mobile ? QStringLiteral("productsGridMobile") : QStringLiteral("productsGrid"));
    setViewMode(QListView::IconMode);
    setFlow(QListView::LeftToRight);
    setWrapping(true);
    setResizeMode(QListView::Adjust);
    setMovement(QListView::Static);
    // Lets the view use one size hint for all tiles, which holds because sizeHint ignores the
    // index.
    setUniformItemSizes(true);
    setSpacing(gapOf(mobile) / 2);
    setSelectionMode(QAbstractItemView::NoSelection);
    setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    delegate_ = new ProductItemDelegate(mobile, this);
    setItemDelegate(delegate_);
    setModel(model_);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &ProductsGridView::onScrolled);
}

void ProductsGridView::onScrolled(int value) {
    // With a maximum of 1000, loading starts from 800 on.
    if (value < verticalScrollBar()->maximum() - kScrollDistance) return;
    // Scrolling near the end calls this again and again; the loading check keeps a second request
    // from starting beside the first. The model adds the rows when productsLoaded arrives.
    if (!cubit_->hasMore() || cubit_->isLoadingMore()) return;
    detach(cubit_->loadMoreProducts(), QStringLiteral("ProductsGridView.loadMore"));
}

QRect ProductsGridView::addButtonRect(int row) const {
    return delegate_->addButtonRect(visualRect(model_->index(row)).adjusted(0, 0, -1, -1));
}

QRect ProductsGridView::infoRect(int row) const {
    return delegate_->infoRect(visualRect(model_->index(row)).adjusted(0, 0, -1, -1));
}

void ProductsGridView::mouseReleaseEvent(QMouseEvent* e) {
    QListView::mouseReleaseEvent(e);
    if (e->button() != Qt::LeftButton) return;
    const QPoint pos = e->position().toPoint();
    const QModelIndex index = indexAt(pos);
    if (!index.isValid()) return;
    // A copy, because a reference into the model's rows would dangle once a reload replaces them.
    const ProductModel product = model_->product(index.row());
    // Only the two buttons react; a click elsewhere on the tile does nothing.
    if (infoRect(index.row()).contains(pos)) {
        detach(openProductDetails(this, cubit_, product), QStringLiteral("ProductItem.info"));
    } else if (addButtonRect(index.row()).contains(pos)) {
        addProductFromTile(this, cubit_, product);
    }
}

void ProductsGridView::resizeEvent(QResizeEvent* e) {
    if (delegate_->mobile()) {
        // A third of the window less the gaps, as the phone form lays out.
        const int width = std::max(100, int(layoutWindowSize().width() * 0.33) - 12);
        // A 400 px wide window gives 132 - 12 = 120, while 300 px would give 87 and is raised to
        // 100. An unchanged width, as when only the height changes, needs no new layout.
        if (width != delegate_->tileWidth()) {
            delegate_->setTileWidth(width);
            // The view does not notice a changed size hint by itself, so the tiles have to be laid
            // out again.
            scheduleDelayedItemsLayout();
        }
    }
    QListView::resizeEvent(e);
}
