/*
 * Lays out a cart's figures once, in the constructor. addRow first collects label and amount pairs
 * in rows_, then a loop places them in that order, followed by the dotted rule, the total and the
 * optional buttons. amountOf and rowLabels read the same rows_ afterwards. Nothing here updates a
 * figure later, so a changed cart needs a new summary.
 */
#include "app/presentation/checkout/widgets/checkout_summary.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "app/core/i18n/locale_settings.h"
#include "app/core/theme/app_colors.h"
#include "app/core/theme/text_styles.h"
#include "app/core/widgets/buttons/primary_button.h"
#include "app/core/widgets/kit_style.h"
#include "app/core/widgets/small_elements.h"
#include "helper/text_forms.h"

namespace {

// A dotted rule between the figures and the total.
class DottedLine : public QWidget {
public:
    DottedLine() { setFixedHeight(9); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        QPen pen(AppColors::borders, 1.5, Qt::DotLine);
        p.setPen(pen);
        // Integer division puts the line at y = 4 of the 9 pixel height, which leaves room for the
        // pen on both sides.
        p.drawLine(0, height() / 2, width(), height() / 2);
    }
};

}  // namespace

CheckoutSummary::CheckoutSummary(CheckoutSummaryParams params, QWidget* parent) : QFrame(parent) {
    paintCard(this, QStringLiteral("checkoutSummary"), AppColors::bg, AppColors::borders);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 16);
    column->setSpacing(8);

    // Refers to the constructor's own parameter, so it must not be captured by anything that runs
    // later, such as a button callback.
    const CashierCartModel& cart = params.cart;
    addRow(t.numberOfProducts, double(cart.totalItemsCount()));
    // The taxes held in the amount to pay, as the receipt prints them.
    const ChargedTaxSplit charged = cart.chargedTaxSplit();
    addRow(t.totalBeforeTax, charged.withoutTax);
    // getTobaccoTax() decides whether the row exists, but the split supplies its figure. Without
    // the row, amountOf returns an empty string for this label.
    if (cart.getTobaccoTax() > 0) addRow(t.tobaccoTax, charged.tobaccoTax);
    addRow(t.tax, charged.tax);
    if (cart.discountValue > Num(0)) addRow(t.discount, cart.discountAmount(), true);
    for (const auto& [label, amount] : rows_) {
        auto* row = new QHBoxLayout;
        auto* caption = styledLabel(label, TextStyles::medium14SubText());
        alignToStart(caption);
        row->addWidget(caption, 1);
        row->addWidget(amount);
        // Attaching the row to the card's layout also makes the card the parent, and so the owner,
        // of its labels.
        column->addLayout(row);
    }
    column->addWidget(new DottedLine);

    auto* totalRow = new QHBoxLayout;
    auto* totalCaption = styledLabel(t.total, TextStyles::semiBold16PrimaryDark());
    alignToStart(totalCaption);
    totalRow->addWidget(totalCaption, 1);
    // Not added to rows_, so rowLabels leaves the total out; its key property identifies it
    // instead.
    auto* total = new PriceWithMoneyLogo(
        PriceWithMoneyLogoParams{cart.totalAfterDiscount(), TextStyles::bold18Primary(), {}, 16});
    total->setProperty("key", QStringLiteral("checkoutSummaryTotal"));
    totalRow->addWidget(total);
    column->addLayout(totalRow);

    // Without this block save_ and share_ stay null. Both buttons take the same isSaving value,
    // read once here.
    if (params.showButtons) {
        auto* buttons = new QHBoxLayout;
        buttons->setSpacing(12);
        PrimaryButtonParams save;
        save.text = t.saveOrder;
        save.leadingIcon = QStringLiteral("assets/svg/save_icon.svg");
        save.onTap = params.onSave;
        save.isLoading = params.isSaving;
        save_ = new PrimaryButton(save);
        save_->setProperty("key", QStringLiteral("checkoutSaveOrder"));
        PrimaryButtonOutlinedParams share;
        share.text = t.orderAndShare;
        share.onTap = params.onShare;
        share_ = new PrimaryButtonOutlined(share);
        share_->setProperty("key", QStringLiteral("checkoutOrderAndShare"));
        share_->setLoading(params.isSaving);
        buttons->addWidget(save_, 1);
        buttons->addWidget(share_, 1);
        column->addSpacing(8);
        column->addLayout(buttons);
    }
}

// Creates and records the label but does not place it, so a call after the constructor's loop
// would not show a row.
void CheckoutSummary::addRow(const QString& label, double amount, bool success) {
    auto* value = styledLabel(toPrice(amount), success ? TextStyles::medium16Success()
                                                       : TextStyles::semiBold16PrimaryDark());
    value->setObjectName(QStringLiteral("checkoutSummaryAmount"));
    rows_.append({label, value});
}

QString CheckoutSummary::amountOf(const QString& label) const {
    // Labels are compared as they were when the card was built, and the first match wins.
    for (const auto& [caption, value] : rows_)
        if (caption == label) return value->text();
    return {};
}

QStringList CheckoutSummary::rowLabels() const {
    QStringList out;
    for (const auto& row : rows_) out << row.first;
    return out;
}
