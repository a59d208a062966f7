/*
 * Fills the three shared return screens with their cashier parts: how each one starts, what its
 * body shows and how the return is stored. The screen templates take these steps from the
 * ReturnScreenSteps specialization for CashierReturnCubit, and the bodies read their data from the
 * screen's controller. The specialization must come before the instantiations at the end, which
 * rely on it.
 */
#include "app/presentation/cashier_return/screens/cashier_return_screens.h"

#include <QLabel>
#include <QVBoxLayout>

#include "app/core/i18n/locale_settings.h"
#include "app/core/widgets/app_bar/custom_scaffold.h"
#include "app/core/widgets/buttons/primary_button.h"
#include "app/core/widgets/headers.h"
#include "app/navigation/ui/navigation.h"
#include "app/presentation/cashier_return/controller/cashier_return_cubit.h"
#include "app/presentation/cashier_return/controller/cashier_return_screen_descs.h"
#include "app/presentation/cashier_return/widgets/cashier_return_widgets.h"
#include "app/presentation/main/ui/open_screen.h"
#include "app/presentation/returns_common/screens/return_invoice_body.h"
#include "app/presentation/returns_common/screens/return_processing_parts.h"
#include "app/presentation/returns_common/screens/return_screens_impl.h"
#include "app/repository/session_guard.h"
#include "helper/async.h"
#include "helper/dates.h"

namespace {

const QString kDocumentIcon = QStringLiteral("assets/svg/bill_icon.svg");

}  // namespace

// The overloads of start and body are picked by the type of the screen pointer, so a further
// screen needs its own alias and its own pair of overloads.
template <>
struct ReturnScreenSteps<CashierReturnCubit> {
    using Invoice = CashierReturnInvoiceScreen;
    using Processing = CashierReturnProcessingScreen;
    using Previous = CashierPreviousReturnsScreen;

    // A tap on Return while a save runs does nothing.
    static constexpr auto whileSaving = Processing::WhileSaving::ignore;
    // The order argument goes unused because the cubit saves the order it was initialized with. A
    // refused or failed save gives false.
    static QCoro::Task<bool> store(CashierReturnCubit& c, const CashierInvoiceModel&) {
        return c.saveReturnInvoice();
    }

    static void start(Invoice* s) {
        s->startOnDocument(QStringLiteral("CashierReturnInvoiceScreen"));
    }
    static void start(Processing* s) {
        s->startProcessing(QStringLiteral("CashierReturnProcessingScreen"));
    }
    // This screen has only the order's code, so the cubit looks the order up and builds no return
    // lines.
    static void start(Previous* s) {
        s->start(
            QStringLiteral("CashierPreviousReturnsScreen"),
            [s] { return s->controller_->initForInvoice(s->invoiceNumber_); }, "initForInvoice");
    }

    // ---- CashierReturnInvoiceScreen ----

    static QWidget* body(Invoice* s) {
        // Becomes null when the screen is destroyed, which turns a late showPrevious into a no-op.
        QPointer<Invoice> self(s);
        // The return moves money: it opens only while a session is.
        ReturnInvoiceBodyParams params =
            s->bodyParams<CashierReturnProcessingScreenDesc, CashierReturnProcessingRoute>(
                s->document_.displayCode(), formatDateTime(s->document_.createdAt),
                &ensureActiveSessionForCashierReturn);
        // Until the controller has built its lines the order's own lines stand
        // in, with their sold quantities.
        params.itemsCard = [s] {
            return s->returnableItems(s->controller_->returnItems().isEmpty()
                                          ? s->document_.items
                                          : s->controller_->returnItems(),
                                      cashierReturnableItemCard);
        };
        // The same function gives the cubit its invoiceCode_, so the previous returns are searched
        // under the code this return uses. The body's heading takes displayCode() instead.
        const QString key = cashierInvoiceLookupCode(s->document_);
        params.showPrevious = [self, key] {
            if (self)
                detach(ContextExtentions::push(self, CashierPreviousReturnsRoute(key)),
                       QStringLiteral("CashierReturnInvoiceScreen.previous"));
        };
        params.fullIcon = kDocumentIcon;
        // The section gets this screen's controller, so it works on the history already fetched
        // for the return and needs no cubit of its own.
        params.previousSection = [s] {
            return new CashierPreviousReturnsSectionDesktop(s->controller_);
        };
        return s->invoiceBody(QStringLiteral("cashierReturnInvoiceBody"), params);
    }

    // ---- CashierReturnProcessingScreen ----

    static QWidget* body(Processing* s) {
        // The shared body takes the app bar and the line list as callbacks. The list is told which
        // layout to use by that body instead of asking the screen itself.
        return s->processingBody(
            QStringLiteral("cashierReturnProcessingBody"),
            [s](QVBoxLayout* col) { col->addWidget(new CustomAppBar(s->kindTitle(), true)); },
            [s](bool mobile) { return cashierReturnItemsList(s->controller_, mobile); });
    }

    // ---- CashierPreviousReturnsScreen ----

    static QWidget* body(Previous* s) {
        // Left unset here: returnScreenBody gets its address and has to fill it before anything is
        // added below.
        QVBoxLayout* col;
        QWidget* body = returnScreenBody(QStringLiteral("cashierPreviousReturnsBody"), &col);
        // Read once and captured by value, so the header and the list are built for the same
        // layout.
        const bool mobile = s->isMobileLayout();
        if (mobile) {
            col->addWidget(new CustomAppBar(t.previousReturnsForInvoice, true));
        } else {
            MainScreenDesktopHeaderParams header;
            header.title = t.previousReturnsForInvoice;
            col->addWidget(withShellBack(new MainScreenDesktopHeader(header)));
        }
        // The list is passed as a factory beside the empty flag, which leaves it to the helper
        // whether a list is built at all.
        addPreviousReturnsContent(
            col, mobile, s->controller_->returnHistory().isEmpty(),
            [s, mobile] { return new CashierPreviousReturnsList(s->controller_, mobile, false); });
        return body;
    }
};

// The member definitions come from return_screens_impl.h and are instantiated here, so code that
// includes only the screens' header can link to them. A new screen type needs its own line here.
template class ReturnInvoiceScreen<CashierReturnCubit, CashierInvoiceModel>;
template class ReturnProcessingScreen<CashierReturnCubit, CashierInvoiceModel>;
template class PreviousReturnsScreen<CashierReturnCubit>;
