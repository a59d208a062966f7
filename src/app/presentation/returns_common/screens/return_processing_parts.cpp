/*
 * Makes the parts that return screens put together: the save button, the panel with the total, the
 * desktop frame around the return lines, and the scrolled column of earlier returns. The button
 * and the panel are made first and then handed to the desktop frame, which places them in the
 * header and at the foot.
 */
#include "app/presentation/returns_common/screens/return_processing_parts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/core/i18n/locale_settings.h"
#include "app/core/theme/app_colors.h"
#include "app/core/theme/text_styles.h"
#include "app/core/widgets/buttons/primary_button.h"
#include "app/core/widgets/headers.h"
#include "app/core/widgets/kit_style.h"
#include "app/core/widgets/small_elements.h"
#include "app/presentation/returns_common/screens/return_screen_frame.h"
#include "app/presentation/main/ui/open_screen.h"

PrimaryButton* returnSaveButton(bool mobile, std::function<void()> onTap) {
    PrimaryButtonParams p;
    p.text = t.kReturn;
    p.leadingIcon = QStringLiteral("assets/svg/sidebar/returns.svg");
    p.height = 48;
    p.onTap = std::move(onTap);
    if (!mobile) p.width = 150;
    return new PrimaryButton(p);
}

QFrame* returnTotalPanel(double total, bool mobile, QLabel** totalLabel) {
    auto* panel = new QFrame;
    panel->setObjectName(QStringLiteral("returnTotalPanel"));
    // The rule names the panel by id because QLabel is itself a QFrame: a bare QFrame rule would
    // also give the labels inside this background and rounding. The id must match the object name
    // set above.
    panel->setStyleSheet(
        QStringLiteral("QFrame#returnTotalPanel{background:%1;border-radius:12px;}")
            .arg(cssColor(AppColors::primaryLight)));
    auto* totalRow = new QHBoxLayout(panel);
    totalRow->setContentsMargins(16, 12, 16, 12);
    totalRow->addWidget(
        styledLabel(t.totalReturnsIncludingTax, mobile ? TextStyles::medium16PrimaryDark()
                                                       : TextStyles::semiBold20PrimaryDark()));
    totalRow->addStretch(1);
    // Its amount label goes out through `totalLabel`, which is written without a check and so must
    // not be null.
    auto* price = new PriceWithMoneyLogo(PriceWithMoneyLogoParams{
        total, mobile ? TextStyles::semiBold18Primary() : TextStyles::bold32Primary(),
        AppColors::primary, mobile ? 16 : 28});
    *totalLabel = price->amountLabel();
    (*totalLabel)->setObjectName(QStringLiteral("returnTotal"));
    totalRow->addWidget(price);
    return panel;
}

void addDesktopReturnProcessing(QVBoxLayout* col, const QString& title, PrimaryButton* button,
                                const std::function<QWidget*()>& itemsList, QFrame* panel) {
    MainScreenDesktopHeaderParams header;
    header.title = title;
    header.showBack = true;
    header.actions = {button};
    col->addWidget(withShellBack(new MainScreenDesktopHeader(header)));
    // The lines take the height the header and foot leave; no scroll area is put round them here.
    col->addWidget(itemsList(), 1);
    QVBoxLayout* foot;
    QWidget* footer = returnScreenColumn(&foot, {24, 8, 24, 16}, 0);
    foot->addWidget(panel);
    col->addWidget(footer);
}

void addPreviousReturnsContent(QVBoxLayout* col, bool mobile, bool empty,
                               const std::function<QWidget*()>& list) {
    QVBoxLayout* content;
    QWidget* inner = returnScreenColumn(
        &content, mobile ? QMargins{16, 12, 16, 16} : QMargins{24, 16, 24, 24}, 12);
    // When empty, this stretch and the one below share the spare height equally, which centres the
    // text; otherwise only the lower one exists and the list starts at the top.
    if (empty) content->addStretch(1);
    content->addWidget(list());
    content->addStretch(1);
    col->addWidget(transparentScrollArea(inner), 1);
}
