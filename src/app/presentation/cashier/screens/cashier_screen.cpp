#include "app/presentation/cashier/screens/cashier_screen.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include "app/core/i18n/locale_settings.h"
#include "app/core/theme/app_colors.h"
#include "app/core/theme/text_styles.h"
#include "app/core/utils/provider.h"
#include "app/core/widgets/app_bar/custom_scaffold.h"
#include "app/core/widgets/dialog_host.h"
#include "app/core/widgets/kit_style.h"
#include "app/core/widgets/plain_text.h"
#include "app/core/widgets/small_elements.h"
#include "app/core/widgets/svg_icon.h"
#include "app/core/widgets/text_fields/custom_text_form_field.h"
#include "app/models/local_setting_model.h"
#include "app/presentation/cashier/controller/cashier_routes.h"
#include "app/presentation/cashier/dialogs/select_variable_dialog.h"
#include "app/presentation/cashier/widgets/cart_views.h"
#include "app/presentation/cashier/widgets/products_grid_view.h"
#include "app/presentation/cashier/widgets/super_market_view.h"
#include "app/presentation/cashier/widgets/top_bars.h"
#include "app/repository/config_repository.h"
#include "app/navigation/ui/navigation.h"
#include "helper/async.h"
#include "helper/layout_tests.h"
#include "helper/logging.h"

namespace {

// The phone body, also shown on a portrait tablet (which has the phone's
// proportions): it carries its own floating cart button, since the
// scaffold's exists only on the phone layout.
class CashierMobileBody : public QWidget {
public:
    void setFloating(QWidget* button) {
        floating_ = button;
        button->setParent(this);
        place();
    }

protected:
    void resizeEvent(QResizeEvent* e) override {
        QWidget::resizeEvent(e);
        place();
    }
    void changeEvent(QEvent* e) override {
        QWidget::changeEvent(e);
        if (e->type() == QEvent::LayoutDirectionChange) place();
    }

private:
    void place() {
        if (!floating_) return;
        const int margin = 16;
        const int x = layoutDirection() == Qt::RightToLeft ? margin : width() - floating_->width() - margin;
        floating_->move(x, height() - floating_->height() - margin);
        floating_->raise();
    }
    QWidget* floating_ = nullptr;
};

}  // namespace

CashierKey cashierKeyOf(int qtKey, Qt::KeyboardModifiers, const QString& text) {
    using Kind = CashierKey::Kind;
    // The keypad's digits carry the same key codes with KeypadModifier.
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return CashierKey::digitKey(qtKey - Qt::Key_0);
    // A scanner on an Arabic keyboard layout types Arabic-Indic digits.
    if (text.size() == 1 && text.front().isDigit() && text.front().digitValue() >= 0)
        return CashierKey::digitKey(text.front().digitValue());
    switch (qtKey) {
        case Qt::Key_Backspace: return CashierKey::of(Kind::backspace);
        case Qt::Key_Delete: return CashierKey::of(Kind::del);
        case Qt::Key_Return: return CashierKey::of(Kind::enter);
        case Qt::Key_Enter: return CashierKey::of(Kind::keypadEnter);
        case Qt::Key_Tab: return CashierKey::of(Kind::tab);
        default: return CashierKey::of(Kind::other);
    }
}

CashierScreen::CashierScreen(std::shared_ptr<CashierCubit> cubit, RouteCallback openInvoiceScreen,
                             QWidget* parent)
    : QWidget(parent), cubit_(std::move(cubit)) {
    setObjectName(QStringLiteral("cashierScreen"));
    setFocusPolicy(Qt::StrongFocus);
    provide<PriceTypeKeyProvider>(this, std::static_pointer_cast<PriceTypeKeyProvider>(cubit_));
    model_ = new CashierProductsModel(cubit_, this);
    const bool superMarketOn = localSettingOrDefault().isSuperMarketViewActive;

    CustomScaffoldParams params;
    params.desktopBody = buildDesktopBody(openInvoiceScreen, superMarketOn);
    auto* mobileBody = static_cast<CashierMobileBody*>(buildMobileBody(openInvoiceScreen));
    mobileBody->setFloating(buildFloatingButton());
    params.mobileBody = mobileBody;
    params.body = mobileBody;
    params.backgroundColor = AppColors::bg;
    scaffold_ = new CustomScaffold(params);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scaffold_);

    connect(cubit_.get(), &Cubit::changed, this, [this] {
        refresh();
        requestFocus();
    });
    qApp->installEventFilter(this);
    // The supermarket till shows no tiles: the list its scans leave behind
    // (one product, or none after an unknown code) is no list for the grid.
    onLayoutAnswerChanged(this, [this] {
        if (!isDesktopView()) listProductsAsShown();
    });
    refresh();
}

void CashierScreen::listProductsAsShown() {
    const auto& selected = cubit_->selectedCategory();
    const std::optional<qint64> categoryId =
        selected ? std::optional<qint64>(selected->categoryId) : std::nullopt;
    if (cubit_->is<CashierInitial>() || cubit_->is<CashierLoading>()) return;
    if (cubit_->lastSearch() == cubit_->searchText().text().trimmed() && cubit_->lastCategoryId() == categoryId)
        return;
    detach(cubit_->loadProducts(true), QStringLiteral("CashierScreen.listProductsAsShown"));
}

CashierScreen::~CashierScreen() { qApp->removeEventFilter(this); }

QWidget* CashierScreen::buildDesktopBody(const RouteCallback& openInvoiceScreen, bool superMarketOn) {
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("cashierDesktopBody"));
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    topBar_ = new CashierDesktopTopBarView(cubit_, openInvoiceScreen, superMarketOn);
    column->addWidget(topBar_);
    if (superMarketOn) {
        superMarket_ = new SuperMarketDesktopView(cubit_);
        auto* wrap = new QHBoxLayout;
        wrap->setContentsMargins(24, 0, 24, 16);
        wrap->addWidget(superMarket_);
        column->addLayout(wrap, 1);
        return body;
    }
    auto* row = new QHBoxLayout;
    row->setContentsMargins(24, 0, 24, 16);
    row->setSpacing(12);
    cart_ = new CashierDesktopCartView(cubit_);
    row->addWidget(cart_);
    auto* panel = new QFrame;
    panel->setObjectName(QStringLiteral("categoryAndProductPanel"));
    panel->setStyleSheet(QStringLiteral("#categoryAndProductPanel { background: %1; border: 1px solid %2; "
                                        "border-radius: 16px; }")
                             .arg(cssColor(AppColors::white), cssColor(AppColors::borders)));
    auto* panelColumn = new QVBoxLayout(panel);
    panelColumn->setContentsMargins(12, 12, 12, 12);
    panelColumn->setSpacing(12);
    categories_ = new CategoryItems(cubit_);
    panelColumn->addWidget(categories_);
    grid_ = new ProductsGridView(model_, cubit_, false);
    panelColumn->addWidget(grid_, 1);
    row->addWidget(panel, 1);
    column->addLayout(row, 1);
    return body;
}

QWidget* CashierScreen::buildMobileBody(const RouteCallback& openInvoiceScreen) {
    auto* body = new CashierMobileBody;
    body->setObjectName(QStringLiteral("cashierMobileBody"));
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    mobileTopBar_ = new CashierMobileTopBarView(cubit_, openInvoiceScreen);
    column->addWidget(mobileTopBar_);
    auto* area = new QFrame;
    area->setObjectName(QStringLiteral("cashierMobileArea"));
    area->setStyleSheet(QStringLiteral("#cashierMobileArea { background: %1; }").arg(cssColor(AppColors::white)));
    auto* areaColumn = new QVBoxLayout(area);
    areaColumn->setContentsMargins(6, 12, 6, 0);
    areaColumn->setSpacing(8);
    // The collapsible header: it gives its room to the products while the
    // list scrolls down and comes back, whole, as soon as it scrolls up.
    mobileHeader_ = new QWidget;
    mobileHeader_->setObjectName(QStringLiteral("cashierMobileHeader"));
    auto* headerColumn = new QVBoxLayout(mobileHeader_);
    headerColumn->setContentsMargins(0, 0, 0, 0);
    headerColumn->setSpacing(8);
    auto* searchRow = new QHBoxLayout;
    std::weak_ptr<CashierCubit> weak = cubit_;
    CustomTextFormFieldParams field;
    field.hint = t.main.search;
    field.controller = &cubit_->searchText();
    field.suffixIcon = QStringLiteral("assets/svg/search-icon.svg");
    field.onChanged = [weak](const QString& text) {
        if (auto c = weak.lock()) detach(c->searchProducts(text), QStringLiteral("CashierMobileSearch"));
    };
    mobileSearch_ = new CustomTextFormField(field);
    searchRow->addWidget(mobileSearch_, 1);
    // A keyboard-wedge scanner types into whatever has the focus: the key
    // region takes it, so its digits and Enter reach the search.
    auto* scan = new CustomIcon({[this] { setFocus(Qt::OtherFocusReason); },
                                 QStringLiteral("assets/svg/scan-barcode.svg"), AppColors::primary, 26});
    scan->setObjectName(QStringLiteral("scanBarcode"));
    searchRow->addWidget(scan);
    headerColumn->addLayout(searchRow);
    headerColumn->addWidget(new CategoryItems(cubit_));
    areaColumn->addWidget(mobileHeader_);
    mobileGrid_ = new ProductsGridView(model_, cubit_, true);
    mobileGrid_->setBottomSpace(90);
    QScrollBar* bar = mobileGrid_->verticalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, [this, bar](int value) {
        const bool down = value > lastMobileScroll_;
        lastMobileScroll_ = value;
        // Hiding the header lengthens the list, which pulls a value at the end
        // back: that is no scroll up, or the header would flicker there.
        if (!down && value >= bar->maximum()) return;
        // At the top the header always shows: there is nothing above to reveal.
        mobileHeader_->setVisible(!down || value == 0);
    });
    areaColumn->addWidget(mobileGrid_, 1);
    column->addWidget(area, 1);
    return body;
}

QWidget* CashierScreen::buildFloatingButton() {
    auto* button = new CustomIcon({[this] {
                                       auto push = ContextExtentions::push(this, ShoppingCartRoute(cubit_));
                                       detach(std::move(push), QStringLiteral("CashierScreen.shoppingCart"));
                                   },
                                   QStringLiteral("assets/svg/shopping-cart_icon.svg"), AppColors::white, 30});
    button->setObjectName(QStringLiteral("floatingCartButton"));
    button->setFixedSize(70, 70);
    button->setStyleSheet(QStringLiteral("QToolButton { background: %1; border-radius: 35px; }")
                              .arg(cssColor(AppColors::primary)));
    badge_ = new PlainLabel(button);
    badge_->setObjectName(QStringLiteral("floatingCartBadge"));
    badge_->setAlignment(Qt::AlignCenter);
    badge_->setFixedSize(24, 24);
    badge_->move(44, 2);
    styleLabel(badge_, TextStyles::medium12().withColor(AppColors::white));
    badge_->setStyleSheet(badge_->styleSheet() + QStringLiteral("background: %1; border-radius: 12px;")
                                                     .arg(cssColor(AppColors::danger)));
    floating_ = button;
    return button;
}

void CashierScreen::refresh() {
    if (badge_) badge_->setText(QString::number(cubit_->selectedCart()->items.size()));
}

void CashierScreen::requestFocus() {
    QWidget* focused = QApplication::focusWidget();
    if (focused && (focused == this || isAncestorOf(focused))) return;
    // A dialog over the screen keeps its focus: a save announced while the
    // user types a quantity there must not take the keys away.
    if (DialogHost* host = DialogHost::instance(); host && host->hasDialog()) return;
    if (isVisible()) setFocus(Qt::OtherFocusReason);
}

void CashierScreen::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    QPointer<CashierScreen> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self) self->requestFocus();
    });
}

void CashierScreen::mousePressEvent(QMouseEvent* e) {
    QWidget::mousePressEvent(e);
    requestFocus();
}

bool CashierScreen::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress || !isVisible()) return false;
    auto* target = qobject_cast<QWidget*>(watched);
    if (!target) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->isAutoRepeat()) return false;
    if (DialogHost* host = DialogHost::instance(); host && host->hasDialog()) {
        // A variable choice takes no digits: a scanner goes on reading while
        // it is open (the codes after a product with variables come before
        // its dialog is answered), and those codes wait their turn.
        QWidget* panel = host->topPanel();
        const bool choosing = panel && (qobject_cast<SelectVariableDialog*>(panel) ||
                                        panel->findChild<SelectVariableDialog*>());
        if (!choosing || (target != panel && !panel->isAncestorOf(target))) return false;
    } else if (target != this && !isAncestorOf(target)) {
        return false;
    }
    return cubit_->onKeyEvent(cashierKeyOf(key->key(), key->modifiers(), key->text()));
}
