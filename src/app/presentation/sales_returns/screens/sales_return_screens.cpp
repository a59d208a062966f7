/*
 * Fills in the shared return screens for sales invoices: how a return is stored, how each screen
 * starts and what its body holds. The steps are gathered in the ReturnScreenSteps specialization
 * for SalesReturnCubit, where start and body are overloaded on the screen type. That
 * specialization has to stand before the two explicit instantiations at the end, which generate
 * the members of both screens.
 */
#include "app/presentation/sales_returns/screens/sales_return_screens.h"

#include <QLabel>
#include <QVBoxLayout>

#include "app/core/i18n/locale_settings.h"
#include "app/core/theme/text_styles.h"
#include "app/core/utils/toasts.h"
#include "app/core/widgets/app_bar/custom_scaffold.h"
#include "app/core/widgets/buttons/primary_button.h"
#include "app/core/widgets/kit_style.h"
#include "app/core/widgets/small_elements.h"
#include "app/presentation/returns_common/screens/return_invoice_body.h"
#include "app/presentation/returns_common/screens/return_processing_parts.h"
#include "app/presentation/returns_common/screens/return_screens_impl.h"
#include "app/presentation/sales_returns/controller/sales_return_cubit.h"
#include "app/presentation/sales_returns/sales_return_routes.h"
#include "app/presentation/sales_returns/widgets/sales_return_widgets.h"
#include "helper/async.h"
#include "helper/dates.h"

template <>
struct ReturnScreenSteps<SalesReturnCubit> {
    using Invoice = SalesReturnInvoiceScreen;
    using Processing = SalesReturnProcessingScreen;

    // A tap on Return while a save runs asks the user to wait.
    static constexpr auto whileSaving = Processing::WhileSaving::warn;
    // Only the invoice number goes along: the chosen quantities are already with the cubit, put
    // there through updateReturnQuantity.
    static QCoro::Task<bool> store(SalesReturnCubit& c, const SalesInvoiceModel& invoice) {
        return c.saveReturnInvoice(invoice.invoiceNumber);
    }

    static void start(Invoice* s) {
        s->startOnDocument(QStringLiteral("SalesReturnInvoiceScreen"));
    }
    static void start(Processing* s) {
        s->startProcessing(QStringLiteral("SalesReturnProcessingScreen"));
    }

    // ---- SalesReturnInvoiceScreen ----

    static QWidget* body(Invoice* s) {
        QPointer<Invoice> self(s);
        ReturnInvoiceBodyParams params =
            s->bodyParams<SalesReturnProcessingScreenDesc, SalesReturnProcessingRoute>(
                s->document_.invoiceCode(), formatDateTime(s->document_.creationDate));
        // Captures the screen as a plain pointer, so this builder and previousSection must run
        // while the screen exists.
        params.itemsCard = [s] {
            return s->returnableItems(s->document_.items, salesReturnableItemCard);
        };
        std::shared_ptr<SalesReturnCubit> controller = s->controller_;
        // The tap may come late, so it holds a guarded pointer and its own share of the
        // controller, and does nothing once the screen is deleted.
        params.showPrevious = [self, controller] {
            if (self) SalesPreviousReturnsSheet::open(controller, self);
        };
        params.previousSection = [s] {
            return new SalesPreviousReturnsSectionDesktop(s->controller_);
        };
        params.fullWidth = 260;
        params.partialWidth = 260;
        params.lightPartial = true;
        ReturnInvoiceBody made;
        QWidget* body = s->invoiceBody(QStringLiteral("salesReturnInvoiceBody"), params, &made);
        // The link is kept only on the mobile layout, where the earlier returns open in a sheet;
        // the desktop shows them as a section of the page.
        if (s->isMobileLayout()) s->link_ = made.previousLink;
        return body;
    }

    // ---- SalesReturnProcessingScreen ----

    static QWidget* body(Processing* s) {
        // The shared body calls back for the two parts that differ: the bar and heading added to
        // its column, and the list of lines for the layout in use.
        return s->processingBody(
            QStringLiteral("salesReturnProcessingBody"),
            [s](QVBoxLayout* col) {
                // The bar keeps one title; the heading below names the kind of
                // return.
                col->addWidget(new CustomAppBar(t.partialReturnOfTheInvoice, true));
                auto* heading = styledLabel(s->kindTitle(), TextStyles::semiBold16PrimaryDark());
                heading->setObjectName(QStringLiteral("returnHeading"));
                heading->setContentsMargins(16, 12, 16, 0);
                alignToStart(heading);
                col->addWidget(heading);
            },
            [s](bool mobile) { return salesReturnItemsList(s->controller_, mobile); });
    }
};

// Both impl headers and the steps above are visible here, so a step the templates need but do not
// find fails to compile at this point.
template class ReturnInvoiceScreen<SalesReturnCubit, SalesInvoiceModel>;
template class ReturnProcessingScreen<SalesReturnCubit, SalesInvoiceModel>;
