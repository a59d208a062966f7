/*
 * Builds the body of a return's first screen, in a phone or a desktop form, from one set of
 * params. Both forms fill the caller's column from the top: a bar or header, then a scroll area
 * with the document's number, date and returnable lines. The phone keeps the two return buttons in
 * a bar under the scroll area, the desktop in its header. A tap goes to the caller's `open`, with
 * true for the full return and false for the partial one, and the buttons are handed back for the
 * screen to keep.
 */
#include "app/presentation/returns_common/screens/return_invoice_body.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/core/i18n/locale_settings.h"
#include "app/core/theme/app_colors.h"
#include "app/core/theme/text_styles.h"
#include "app/core/widgets/app_bar/custom_scaffold.h"
#include "app/core/widgets/buttons/primary_button.h"
#include "app/core/widgets/drop_lists/flow_layout.h"
#include "app/core/widgets/headers.h"
#include "app/core/widgets/kit_style.h"
#include "app/core/widgets/small_elements.h"
#include "app/core/widgets/svg_icon.h"
#include "app/presentation/returns_common/screens/return_screen_frame.h"
#include "app/presentation/main/ui/open_screen.h"

namespace {

const QString kReturnsIcon = QStringLiteral("assets/svg/sidebar/returns.svg");

ReturnInvoiceBody addMobileBody(QVBoxLayout* col, const ReturnInvoiceBodyParams& params) {
    ReturnInvoiceBody made;
    // A copy for the tap handlers: `params` is only borrowed for this call, while the handlers
    // live as long as the buttons.
    const auto open = params.open;
    col->addWidget(new CustomAppBar(t.returnInvoice, true));
    QVBoxLayout* content;
    QWidget* inner = returnScreenColumn(&content, {16, 12, 16, 16}, 12);
    auto* top = new QHBoxLayout;
    top->addWidget(new InvoiceNumberItem(params.code, TextStyles::semiBold16Primary(), 20));
    top->addStretch(1);
    auto* link = new TextWithUnderline({t.previousReturnsForInvoice, TextStyles::medium14Primary(),
                                        AppColors::primary, params.showPrevious});
    link->setObjectName(QStringLiteral("previousReturnsLink"));
    // A long number beside it gives way, never the link.
    link->setMinimumWidth(link->sizeHint().width());
    // Set on the phone only; after a desktop build it stays null, so callers must allow for that.
    made.previousLink = link;
    top->addWidget(link);
    auto* arrow =
        new SvgLabel(QStringLiteral("assets/svg/arrow-next.svg"), {18, 18}, AppColors::primary);
    if (params.nameArrow) arrow->setObjectName(QStringLiteral("previousReturnsArrow"));
    // The asset points left: forward in Arabic, turned round in English.
    arrow->setDirectional(Qt::RightToLeft);
    // The arrow takes the same handler as the link, so a tap on either opens the earlier returns.
    top->addWidget(new CustomInkWell(params.showPrevious, arrow));
    content->addLayout(top);
    QVBoxLayout* cardColumn;
    QWidget* cardInner = returnScreenColumn(&cardColumn, {0, 0, 0, 0}, 12);
    auto* dateRow = new QHBoxLayout;
    dateRow->addWidget(new InvoiceDateItem(params.date, TextStyles::regular14SubText(), 18));
    dateRow->addStretch(1);
    cardColumn->addLayout(dateRow);
    cardColumn->addWidget(params.itemsCard());
    content->addWidget(new CustomContainer(CustomContainerParams{Qt::white, cardInner}));
    // Takes up the spare height, so a short list keeps its card at the top.
    content->addStretch(1);
    // The stretch of 1 gives the scroll area the height the bar below leaves, so the buttons stay
    // in view while the lines scroll.
    col->addWidget(transparentScrollArea(inner), 1);
    MobileInvoiceActionButtonsParams buttons;
    buttons.primaryText = t.returnTheFullInvoice;
    buttons.primaryIcon = params.fullIcon;
    buttons.onPrimary = [open] { open(true); };
    buttons.secondaryText = t.partialReturnOfTheInvoice;
    buttons.secondaryIcon = kReturnsIcon;
    buttons.onSecondary = [open] { open(false); };
    auto* bar = new MobileInvoiceActionButtons(buttons);
    made.full = bar->primary();
    made.partial = bar->secondary();
    col->addWidget(bar);
    return made;
}

ReturnInvoiceBody addDesktopBody(QVBoxLayout* col, const ReturnInvoiceBodyParams& params) {
    ReturnInvoiceBody made;
    const auto open = params.open;
    auto button = [&](const QString& text, bool full) {
        PrimaryButtonParams p;
        p.text = text;
        p.leadingIcon = kReturnsIcon;
        p.width = full ? params.fullWidth : params.partialWidth;
        p.height = 48;
        // Only the partial button can turn light; with `lightPartial` set the full one still keeps
        // the default colours.
        if (!full && params.lightPartial) {
            p.backgroundColor = AppColors::primaryLight;
            p.textColor = AppColors::primary;
            p.leadingIconColor = AppColors::primary;
        }
        p.onTap = [open, full] { open(full); };
        return new PrimaryButton(p);
    };
    MainScreenDesktopHeaderParams header;
    header.title = t.returnInvoice;
    // Set only when asked for; otherwise the header's own default stands.
    if (params.showBack) header.showBack = true;
    made.full = button(t.returnTheFullInvoice, true);
    made.partial = button(t.partialReturnOfTheInvoice, false);
    header.actions = {made.full, made.partial};
    col->addWidget(withShellBack(new MainScreenDesktopHeader(header)));
    QVBoxLayout* content;
    QWidget* inner = returnScreenColumn(&content, {24, 16, 24, 24}, 16);
    QVBoxLayout* cardColumn;
    QWidget* cardInner = returnScreenColumn(&cardColumn, {0, 0, 0, 0}, 16);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(24);
    titleRow->addWidget(styledLabel(t.invoiceProducts, TextStyles::semiBold18PrimaryDark()));
    titleRow->addStretch(1);
    titleRow->addWidget(new InvoiceNumberItem(params.code, TextStyles::semiBold16Primary(), 20));
    titleRow->addWidget(new InvoiceDateItem(params.date, TextStyles::regular14SubText(), 18));
    cardColumn->addLayout(titleRow);
    cardColumn->addWidget(params.itemsCard());
    content->addWidget(new CustomContainer(CustomContainerParams{Qt::white, cardInner}));
    // Called without a check, like `itemsCard`: an empty std::function would throw
    // std::bad_function_call here, so a desktop caller has to set it, while a phone caller may
    // leave it out.
    content->addWidget(params.previousSection());
    content->addStretch(1);
    col->addWidget(transparentScrollArea(inner), 1);
    return made;
}

}  // namespace

ReturnInvoiceBody addReturnInvoiceBody(QVBoxLayout* col, bool mobile,
                                       const ReturnInvoiceBodyParams& params) {
    return mobile ? addMobileBody(col, params) : addDesktopBody(col, params);
}

// The layout already belongs to the box, so the caller adds cards through `layout` but must not
// delete it. Both kinds come back as a plain QLayout, which lets one loop fill either.
QWidget* returnableItemsBox(bool mobile, QLayout** layout) {
    auto* inner = new QWidget;
    inner->setObjectName(QStringLiteral("returnableItems"));
    if (mobile) {
        auto* col = new QVBoxLayout(inner);
        col->setSpacing(8);
        *layout = col;
    } else {
        *layout = new FlowLayout(inner, 8);
    }
    (*layout)->setContentsMargins(0, 0, 0, 0);
    return inner;
}
