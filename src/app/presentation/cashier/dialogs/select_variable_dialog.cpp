/*
 * Lets the user pick one variable of a product, with a quantity when the counter is shown, and
 * hands the pair to a waiting coroutine. show() settles the price key, builds the dialog, waits
 * until it closes and returns what the Save handler stored, or nothing. Inside the dialog the
 * selection changes only in choose(), which redraws the chips and gives the counter the new stock
 * limit.
 */
#include "app/presentation/cashier/widgets/redraw.h"
#include "app/core/widgets/plain_text.h"
#include "app/presentation/cashier/dialogs/select_variable_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <memory>

#include "app/core/i18n/locale_settings.h"
#include "app/core/theme/app_colors.h"
#include "app/core/theme/text_styles.h"
#include "app/core/utils/provider.h"
#include "app/core/widgets/bottom_sheets/bottom_sheet.h"
#include "app/core/widgets/buttons/primary_button.h"
#include "app/core/widgets/dialog_host.h"
#include "app/core/widgets/dialogs/kit_dialogs.h"
#include "app/core/widgets/drop_lists/flow_layout.h"
#include "app/core/widgets/kit_style.h"
#include "app/core/widgets/small_elements.h"
#include "app/models/local_setting_model.h"
#include "app/presentation/cashier/controller/price_type_key_provider.h"
#include "app/presentation/cashier/widgets/products_grid_view.h"
#include "app/repository/config_repository.h"
#include "helper/layout_tests.h"
#include "helper/logging.h"

SelectableSizeContainer::SelectableSizeContainer(const ProductVariableModel& variable,
                                                 const QString& priceTypeKey, bool selected,
                                                 std::function<void()> onTap, QWidget* parent)
    : QFrame(parent), selected_(selected), onTap_(std::move(onTap)) {
    setObjectName(QStringLiteral("sizeChip"));
    setCursor(Qt::PointingHandCursor);
    setFixedWidth(isMobileView() ? 70 : 100);
    // The selector names this frame alone, so the border and background do not spread to the
    // labels inside. The colours are fixed here: a chip has no way to change its selected look
    // later.
    setStyleSheet(QStringLiteral("#sizeChip { background: %1; border: 1px solid %2; border-radius: 8px; }")
                      .arg(cssColor(selected ? AppColors::secondaryLight3 : AppColors::white),
                           cssColor(selected ? AppColors::secondary : AppColors::borders)));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(6, 6, 6, 6);
    column->setSpacing(2);
    auto* name = new ElidedLabel(variable.name());
    styleLabel(name, isMobileView() ? TextStyles::medium12() : TextStyles::medium14());
    name->setAlignment(Qt::AlignCenter);
    column->addWidget(name);
    column->addWidget(new PriceWithMoneyLogo(
        {variable.priceByKey(priceTypeKey).totalPrice,
         isMobileView() ? TextStyles::regular12() : TextStyles::regular14()}),
                      0, Qt::AlignCenter);
}

void SelectableSizeContainer::mouseReleaseEvent(QMouseEvent* e) {
    // A tap counts only when the left button is let go over the chip, so sliding off cancels it.
    // The callback comes last because it leads to choose(), which discards this very chip.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && onTap_)
        onTap_();
}

QHBoxLayout* productDialogTitleRow(QWidget* dialog, const QString& title, bool sheet) {
    auto* titleRow = new QHBoxLayout;
    titleRow->addWidget(styledLabel(title, TextStyles::semiBold18()));
    titleRow->addStretch();
    if (!sheet) {
        titleRow->addWidget(
            new CustomIcon({[dialog] { popDialog(dialog); }, QStringLiteral("assets/svg/close.svg"),
                            AppColors::mainText, 20}));
    }
    return titleRow;
}

SelectVariableDialog::SelectVariableDialog(ProductModel product, QString priceTypeKey,
                                           bool showCounter, bool sheet, QWidget* parent)
    : QFrame(parent),
      product_(std::move(product)),
      key_(std::move(priceTypeKey)),
      showCounter_(showCounter) {
    setObjectName(QStringLiteral("selectVariableDialog"));
    // On the mobile layout 64 pixels of the window stay free, but the width never drops under 240:
    // a 360 wide window gives 296, a 280 wide one gives 240. A sheet gets no fixed width here.
    if (!sheet) setFixedWidth(isMobileView() ? std::max(240, layoutWindowSize().width() - 64) : 800);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 16, 20, 20);
    column->setSpacing(12);

    column->addLayout(productDialogTitleRow(this, t.addVariable, sheet));

    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("variableProductCard"));
    card->setStyleSheet(QStringLiteral("#variableProductCard { background: %1; border-radius: 12px; }")
                            .arg(cssColor(AppColors::secondaryLight2)));
    auto* cardRow = new QHBoxLayout(card);
    auto* picture = new PlainLabel;
    picture->setFixedSize(isMobileView() ? QSize(30, 30) : QSize(100, 70));
    picture->setPixmap(productPlaceholderPixmap(picture->size()));
    cardRow->addWidget(picture);
    auto* texts = new QVBoxLayout;
    texts->addWidget(styledLabel(product_.name(), TextStyles::semiBold16()));
    if (!isMobileView() && !product_.description.isEmpty() && product_.description != "null")
        texts->addWidget(styledLabel(product_.description, TextStyles::regular14SubText()));
    cardRow->addLayout(texts, 1);
    column->addWidget(card);

    column->addWidget(styledLabel(t.chooseSize, TextStyles::medium16()));
    chipsBox_ = new QWidget;
    new FlowLayout(chipsBox_, 8);
    chipsBox_->layout()->setContentsMargins(0, 0, 0, 0);
    column->addWidget(chipsBox_);

    if (showCounter_) {
        auto* quantityRow = new QHBoxLayout;
        quantityRow->addWidget(styledLabel(t.quantity + QStringLiteral(":"), TextStyles::medium16()));
        quantityRow->addStretch();
        // The limit of 1 only holds until choose(0) below sets the first variable's own. The
        // callback cuts fractions off, so 2.5 is kept as 2.
        counter_ = new UpdateCounter({[this](Num n) { quantity_ = qint64(n.toDouble()); },
                                      Num(qint64(1)), 1, 1});
        quantityRow->addWidget(counter_);
        column->addLayout(quantityRow);
    }
    // Save only announces the choice; show() listens for it, reads the choice and closes the
    // dialog.
    save_ = new PrimaryButton({.text = t.main.save, .onTap = [this] { emit saved(); }});
    column->addWidget(save_);
    // Comes last because choose() fills chipsBox_ and updates counter_, which must exist by then.
    choose(0);
}

void SelectVariableDialog::choose(int index) {
    if (index < 0 || index >= product_.vars.size()) return;
    selected_ = index;
    rebuildChips();
    if (counter_) {
        // The quantity stays as it is; only later raises meet the new stock.
        counter_->setParams({[this](Num n) { quantity_ = qint64(n.toDouble()); },
                             Num(quantity_),
                             cashier_ui::stockLimit(product_.vars[index]), 1});
    }
}

void SelectVariableDialog::rebuildChips() {
    QLayout* flow = chipsBox_->layout();
    // The chips are made anew because each takes its selected colours in its constructor. With
    // three variables and selected_ at 1, only the middle chip is built as selected.
    cashier_ui::discardRows(flow, chips_);
    for (int i = 0; i < product_.vars.size(); ++i) {
        auto* chip = new SelectableSizeContainer(product_.vars[i], key_, i == selected_,
                                                 [this, i] { choose(i); });
        flow->addWidget(chip);
        chips_.append(chip);
    }
}

VariableChoice SelectVariableDialog::currentChoice() const {
    // value() gives a default-made variable when the index is out of range, where operator[] would
    // be undefined. With the counter hidden the quantity is 1.
    return {product_.vars.value(selected_), showCounter_ ? quantity_ : 1};
}

QString SelectVariableDialog::resolvePriceTypeKey(const QWidget* context,
                                                  std::optional<QString> priceTypeKey) {
    // Only a missing key goes on to the next source: an empty string passed in is used as it
    // stands.
    if (priceTypeKey) return *priceTypeKey;
    if (context) {
        if (auto provider = lookup<PriceTypeKeyProvider>(context))
            return provider->effectivePriceTypeKey();
    }
    return localSettingOrDefault().selectedPriceTypeKey.value_or(QStringLiteral("default_price"));
}

QCoro::Task<> showSheetOrDialog(QWidget* content, bool sheet) {
    DialogHost* host = DialogHost::instance();
    if (sheet && host) {
        co_await host->show(new BottomSheetFrame(content));
        co_return;
    }
    co_await showCustomAlertDialog(content);
}

QCoro::Task<std::optional<VariableChoice>> SelectVariableDialog::show(
    const QWidget* context, ProductModel product, std::optional<QString> priceTypeKey,
    bool showCounter, bool sheet) {
    // With nothing to choose from, the caller gets the same empty result as after a closed dialog,
    // and no dialog is built.
    if (product.vars.isEmpty()) co_return std::nullopt;
    // The context widget is read only here, before the first co_await, so it need not outlive the
    // open dialog.
    const QString key = resolvePriceTypeKey(context, std::move(priceTypeKey));
    auto* dialog = new SelectVariableDialog(std::move(product), key, showCounter, sheet);
    // Shared with the handler, so the result outlives the dialog; it stays empty unless Save was
    // tapped.
    auto chosen = std::make_shared<std::optional<VariableChoice>>();
    QObject::connect(dialog, &SelectVariableDialog::saved, dialog, [dialog, chosen] {
        const VariableChoice choice = dialog->currentChoice();
        qCInfo(logFor(QStringLiteral("SelectVariableDialog"))).noquote()
            << QStringLiteral("Selected variable: %1, Id: %2")
                   .arg(choice.first.name())
                   .arg(choice.first.id);
        *chosen = choice;
        // The choice is stored before closing, since closing lets the co_await below finish and
        // the result is read then.
        popDialog(dialog);
    });
    qCInfo(logFor(QStringLiteral("SelectVariableDialog"))) << "Choosing a variable";
    co_await showSheetOrDialog(dialog, sheet);
    co_return *chosen;
}
