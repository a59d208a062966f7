#include "app/presentation/cashier/screens/cashier_screen.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextEdit>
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
    // The scanner's digits show in these fields: what is typed there by hand
    // is read the same way, never held back as a person's typing.
    for (CustomTextFormField* own :
         {mobileSearch_, topBar_ ? topBar_->searchField() : nullptr,
          superMarket_ ? static_cast<SuperMarketDesktopView*>(superMarket_)->barcodeField() : nullptr}) {
        if (own && own->lineEdit()) own->lineEdit()->setProperty(ScanReader::kOwnFieldProperty, true);
    }
    // The screen itself is the key region the phone's scan icon focuses:
    // its Backspace and Enter edit and search the code as in the fields.
    setProperty(ScanReader::kOwnFieldProperty, true);
    std::weak_ptr<CashierCubit> weak = cubit_;
    ScanReader::instance().bind(this, [weak](CashierKey key) {
        auto c = weak.lock();
        return c && !c->isClosed() && c->onKeyEvent(key);
    });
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

CashierScreen::~CashierScreen() { ScanReader::instance().unbind(this); }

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

namespace {

const QLoggingCategory& readerLog() { return logFor(QStringLiteral("ScanReader")); }

bool endsCode(CashierKey::Kind kind) {
    return kind == CashierKey::Kind::enter || kind == CashierKey::Kind::keypadEnter || kind == CashierKey::Kind::tab;
}

// The dialog on top is a variable choice (a scan opens one): the scanner
// goes on reading while it opens and stands open.
bool choiceOnTop(const DialogHost* host) {
    QWidget* panel = host ? host->topPanel() : nullptr;
    return panel && (qobject_cast<SelectVariableDialog*>(panel) || panel->findChild<SelectVariableDialog*>());
}

}  // namespace

const char* const ScanReader::kOwnFieldProperty = "scanReaderOwnField";

ScanReader& ScanReader::instance() {
    static ScanReader* reader = new ScanReader;
    return *reader;
}

ScanReader::ScanReader() {
    clock_.start();
    holdTimer_.setSingleShot(true);
    connect(&holdTimer_, &QTimer::timeout, this, [this] { releaseHeld(); });
    armTimer_.setSingleShot(true);
    armTimer_.setInterval(kArmTimeoutMs);
    connect(&armTimer_, &QTimer::timeout, this, [this] {
        if (screen_) return;
        if (!queued_.isEmpty())
            qCWarning(readerLog()) << "No cashier opened;" << queued_.size() << "keys read meanwhile dropped";
        queued_.clear();
        window_ = nullptr;
        uninstall();
    });
}

void ScanReader::install() {
    if (installed_) return;
    qApp->installEventFilter(this);
    installed_ = true;
}

void ScanReader::uninstall() {
    releaseHeld();
    if (installed_) qApp->removeEventFilter(this);
    installed_ = false;
    codeDigits_ = 0;
    runDigits_ = 0;
}

void ScanReader::arm(QWidget* window) {
    if (!window || screen_) return;
    window_ = window->window();
    queued_.clear();
    codeDigits_ = 0;
    armTimer_.start();
    install();
    qCInfo(readerLog()) << "Reading for the cashier about to open";
}

void ScanReader::disarm(QWidget* window) {
    if (screen_ || !window_ || !window || window->window() != window_) return;
    if (!queued_.isEmpty())
        qCWarning(readerLog()) << "No cashier opened;" << queued_.size() << "keys read meanwhile dropped";
    queued_.clear();
    armTimer_.stop();
    window_ = nullptr;
    uninstall();
    qCInfo(readerLog()) << "No cashier opens: reading stopped";
}

void ScanReader::bind(QWidget* screen, Sink sink) {
    if (!screen) return;
    armTimer_.stop();
    // Keys read for a window the screen is not in belong to no cart.
    if (window_ && screen->window() != screen && window_ != screen->window()) queued_.clear();
    screen_ = screen;
    screenShown_ = false;
    if (screen->window() != screen || !window_) window_ = screen->window();
    sink_ = std::move(sink);
    install();
    const QList<CashierKey> early = std::exchange(queued_, {});
    qCInfo(readerLog()) << "Reading for the cashier;" << early.size() << "keys read before it opened";
    for (const CashierKey& key : early) sink_(key);
}

void ScanReader::unbind(QWidget* screen) {
    if (screen_ != screen && screen_) return;
    screen_ = nullptr;
    sink_ = nullptr;
    window_ = nullptr;
    queued_.clear();
    uninstall();
    qCInfo(readerLog()) << "The cashier closed";
}

bool ScanReader::inScope(QWidget* target) const {
    QWidget* window = window_;
    if (screen_) {
        // Built but not yet shown (the route still opening) counts as current;
        // once shown, a page over it (the checkout) takes its keys.
        if (screenShown_ && !screen_->isVisible()) return false;
        // Until the page is placed the screen is a window of its own.
        if (screen_->window() != screen_) window = screen_->window();
    }
    if (!window || target->window() != window) return false;
    DialogHost* host = DialogHost::instance();
    if (host && host->hasDialog() && host->window() == target->window()) return choiceOnTop(host);
    return true;
}

bool ScanReader::isPersonField(QWidget* target) const {
    if (target->property(kOwnFieldProperty).toBool()) return false;
    if (auto* line = qobject_cast<QLineEdit*>(target)) return !line->isReadOnly();
    if (auto* text = qobject_cast<QTextEdit*>(target)) return !text->isReadOnly();
    if (auto* plain = qobject_cast<QPlainTextEdit*>(target)) return !plain->isReadOnly();
    return qobject_cast<QAbstractSpinBox*>(target) != nullptr;
}

bool ScanReader::isOfScreenLeft(QWidget* target) const {
    if (screen_ && screenShown_) return false;
    return !screen_ || (target != screen_ && !screen_->isAncestorOf(target));
}

qint64 ScanReader::timeOf(const QKeyEvent* event) const {
    // The window system's time of the key, when it gave one: the moment it
    // was pressed, not the moment a busy loop came to it.
    if (event->timestamp() != 0) return qint64(event->timestamp());
    return clock_.elapsed();
}

void ScanReader::take(CashierKey key) {
    if (key.kind == CashierKey::Kind::digit) ++codeDigits_;
    if (endsCode(key.kind)) codeDigits_ = 0;
    if ((key.kind == CashierKey::Kind::backspace || key.kind == CashierKey::Kind::del) && codeDigits_ > 0)
        --codeDigits_;
    if (screen_ && sink_) {
        sink_(key);
    } else {
        queued_.append(key);
    }
}

void ScanReader::takeHeld() {
    holdTimer_.stop();
    std::vector<HeldKey> held = std::exchange(held_, {});
    for (const HeldKey& k : held) take(cashierKeyOf(k.key, k.modifiers, k.text));
}

void ScanReader::releaseHeld() {
    holdTimer_.stop();
    if (held_.empty()) return;
    std::vector<HeldKey> held = std::exchange(held_, {});
    replaying_ = true;
    for (const HeldKey& k : held) {
        if (!k.target) continue;
        QKeyEvent press(QEvent::KeyPress, k.key, k.modifiers, k.nativeScanCode, k.nativeVirtualKey,
                        k.nativeModifiers, k.text);
        QApplication::sendEvent(k.target, &press);
    }
    replaying_ = false;
}

bool ScanReader::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Show && watched == screen_) screenShown_ = true;
    if (event->type() != QEvent::KeyPress || replaying_) return false;
    auto* target = qobject_cast<QWidget*>(watched);
    if (!target || !inScope(target)) return false;
    // No key counts as held down: the window system calls a press of the
    // key just released, within the same millisecond, a repeat, and a
    // scanner types the same digit twice that fast ("100000003").
    const auto* keyEvent = static_cast<QKeyEvent*>(event);
    const CashierKey key = cashierKeyOf(keyEvent->key(), keyEvent->modifiers(), keyEvent->text());
    const qint64 now = timeOf(keyEvent);
    const bool quick = lastKeyAt_ >= 0 && now - lastKeyAt_ >= 0 && now - lastKeyAt_ <= kBurstGapMs;
    lastKeyAt_ = now;
    if (!quick) {
        runDigits_ = 0;
        // A pause ends a run of held keys: they were typed.
        releaseHeld();
    }
    const bool digit = key.kind == CashierKey::Kind::digit;
    if (digit) ++runDigits_;

    // The tap that opens the cashier was made: a field of the screen it
    // replaces keeps the focus until the cashier shows, and what comes to
    // it then is the scanner's, however far apart a busy machine spaces
    // its keys.
    if (isPersonField(target) && !isOfScreenLeft(target)) {
        if (digit) {
            held_.push_back({QPointer<QWidget>(target), keyEvent->key(), keyEvent->modifiers(), keyEvent->text(),
                             keyEvent->nativeScanCode(), keyEvent->nativeVirtualKey(), keyEvent->nativeModifiers()});
            holdTimer_.start(kBurstGapMs);
            return true;
        }
        if (endsCode(key.kind) && quick && runDigits_ >= kMinCodeDigits) {
            takeHeld();
            take(key);
            runDigits_ = 0;
            return true;
        }
        releaseHeld();
        return false;
    }

    // Keys held for a field, then the focus moved on mid-run: they were the
    // front of this code.
    if (!held_.empty()) takeHeld();
    switch (key.kind) {
        case CashierKey::Kind::digit:
            take(key);
            return true;
        case CashierKey::Kind::enter:
        case CashierKey::Kind::keypadEnter:
        case CashierKey::Kind::tab:
        case CashierKey::Kind::backspace:
        case CashierKey::Kind::del: {
            // Return on a button with no code read is the person's press;
            // in the cashier's own field (or the screen) it looks up what
            // was typed there.
            const bool own = target->property(kOwnFieldProperty).toBool();
            if (codeDigits_ == 0 && !own) return false;
            if (endsCode(key.kind)) runDigits_ = 0;
            take(key);
            return true;
        }
        case CashierKey::Kind::other:
            break;
    }
    return false;
}
