/*
 * Supplies the purchase side of the three shared return screens: the invoice view, the quantity
 * entry and the list of earlier returns. The shared templates call into ReturnScreenSteps, where
 * start and body are overloaded on the screen type; start sets off the loading through the
 * controller, and body builds the widgets from what the controller holds. The invoice screen leads
 * on to the other two, and the processing screen saves through store.
 */
#include "app/presentation/purchase_returns/screens/purchase_return_screens.h"

#include <QVBoxLayout>

#include "app/core/i18n/locale_settings.h"
#include "app/core/widgets/app_bar/custom_scaffold.h"
#include "app/core/widgets/buttons/primary_button.h"
#include "app/core/widgets/small_elements.h"
#include "app/navigation/ui/navigation.h"
#include "app/presentation/purchase_returns/controller/purchase_return_cubit.h"
#include "app/presentation/purchase_returns/purchase_return_routes.h"
#include "app/presentation/purchase_returns/widgets/purchase_return_widgets.h"
#include "app/presentation/returns_common/screens/return_invoice_body.h"
#include "app/presentation/returns_common/screens/return_processing_parts.h"
#include "app/presentation/returns_common/screens/return_screens_impl.h"
#include "helper/async.h"
#include "helper/dates.h"

// This specialization has to stand before the instantiations at the end of the file, which take
// their steps from it.
template <>
struct ReturnScreenSteps<PurchaseReturnCubit> {
    using Invoice = PurchaseReturnScreen;
    using Processing = PurchaseReturnProcessingScreen;
    using Previous = PurchasePreviousReturnsScreen;

    // A tap on Return while a save runs goes on to the controller, which
    // refuses it its own way.
    static constexpr auto whileSaving = Processing::WhileSaving::pass;
    // Not a coroutine itself: it hands back the controller's task, which owns its copy of the
    // invoice number because saveReturnInvoice takes it by value.
    static QCoro::Task<bool> store(PurchaseReturnCubit& c, const PurchaseInvoiceModel& invoice) {
        return c.saveReturnInvoice(invoice.supplierInvoiceNumber);
    }

    // Loads what remains and the earlier returns without building return lines; those are made by
    // the processing screen once full or partial is chosen.
    static void start(Invoice* s) {
        s->start(
            QStringLiteral("PurchaseReturnScreen"),
            [s] { return s->controller_->initForInvoice(s->document_); }, "initForInvoice");
    }
    static void start(Processing* s) {
        s->startProcessing(QStringLiteral("PurchaseReturnProcessingScreen"));
    }
    // Needs just the invoice number, so it skips the invoice start and goes straight to the
    // history.
    static void start(Previous* s) {
        s->start(
            QStringLiteral("PurchasePreviousReturnsScreen"),
            [s] { return s->controller_->fetchReturnInvoices(s->invoiceNumber_); },
            "fetchReturnInvoices");
    }

    // ---- PurchaseReturnScreen ----

    static QWidget* body(Invoice* s) {
        // Guards the callback that opens the earlier returns: once the screen is gone the pointer
        // is null and a tap does nothing.
        QPointer<Invoice> self(s);
        ReturnInvoiceBodyParams params =
            s->bodyParams<PurchaseReturnProcessingScreenDesc, PurchaseReturnProcessingRoute>(
                s->document_.supplierInvoiceNumber, formatDate(s->document_.creationDate));
        params.itemsCard = [s] {
            return s->returnableItems(s->document_.items, purchaseReturnableItemCard);
        };
        // Copied out so the callback below does not have to read the document through the screen.
        const QString number = s->document_.supplierInvoiceNumber;
        params.showPrevious = [self, number] {
            // The tap handler cannot await, so the navigation task is detached under a name that
            // identifies it.
            if (self)
                detach(ContextExtentions::push(self, PurchasePreviousReturnsRoute(number)),
                       QStringLiteral("PurchaseReturnScreen.previous"));
        };
        params.nameArrow = false;
        // A factory rather than a finished widget, so the section is created when the shared body
        // asks for it.
        params.previousSection = [s] {
            return new PurchasePreviousReturnsSectionDesktop(s->controller_);
        };
        params.fullWidth = 230;
        params.partialWidth = 250;
        params.lightPartial = true;
        params.showBack = true;
        return s->invoiceBody(QStringLiteral("purchaseReturnBody"), params);
    }

    // ---- PurchaseReturnProcessingScreen ----

    static QWidget* body(Processing* s) {
        QVBoxLayout* col;
        QWidget* body = returnScreenBody(QStringLiteral("purchaseReturnProcessingBody"), &col);
        const bool mobile = s->isMobileLayout();
        PrimaryButton* button;
        // Built before the layouts part ways, since the phone and the desktop both place this
        // panel and button.
        QFrame* panel = s->addSaveParts(&button);
        // While a save runs the button is busy: a tap only shows the wait warning.
        if (s->controller_->isSaving()) button->setLoading(true);

        if (mobile) {
            col->addWidget(new CustomAppBar(t.partialReturnOfTheInvoice, true));
            QVBoxLayout* content;
            QWidget* inner = returnScreenColumn(&content, {16, 12, 16, 8}, 12);
            QVBoxLayout* cardColumn;
            QWidget* cardInner = returnScreenColumn(&cardColumn, {0, 0, 0, 0}, 12);
            // The list has the stretch inside the card and the panel none, so spare height goes to
            // the list and the panel keeps to the bottom of the card.
            cardColumn->addWidget(purchaseReturnItemsList(s->controller_, true), 1);
            cardColumn->addWidget(panel);
            auto* card = new CustomContainer(CustomContainerParams{Qt::white, cardInner});
            content->addWidget(card, 1);
            // The same holds for the page: the card area takes the free height, which keeps the
            // footer with the save button at the lower edge.
            col->addWidget(inner, 1);
            QVBoxLayout* foot;
            QWidget* footer = returnScreenColumn(&foot, {16, 0, 16, 12}, 8);
            foot->addWidget(button);
            col->addWidget(footer);
            return body;
        }
        // The desktop gets the item list as a factory and leaves the arrangement to the shared
        // helper.
        addDesktopReturnProcessing(
            col, s->kindTitle(), button,
            [s] { return purchaseReturnItemsList(s->controller_, false); }, panel);
        return body;
    }

    // ---- PurchasePreviousReturnsScreen ----

    static QWidget* body(Previous* s) {
        if (!s->isMobileLayout()) {
            // A phone-only screen: the shared frame says so on the desktop.
            CustomScaffoldParams params;
            auto* scaffold = new CustomScaffold(params);
            scaffold->setObjectName(QStringLiteral("purchasePreviousReturnsBody"));
            return scaffold;
        }
        QVBoxLayout* col;
        QWidget* body = returnScreenBody(QStringLiteral("purchasePreviousReturnsBody"), &col);
        col->addWidget(new CustomAppBar(t.previousReturnsForInvoice, true));
        // Emptiness is read while the body is built, so a history that arrives later shows up when
        // the body is built again.
        addPreviousReturnsContent(col, true, s->controller_->returnHistory().isEmpty(), [s] {
            return new PurchasePreviousReturnsList(s->controller_, true, false);
        });
        return body;
    }
};

// Explicit instantiations emit the member code of the three screens in this source file, for the
// aliases that the header declares.
template class ReturnInvoiceScreen<PurchaseReturnCubit, PurchaseInvoiceModel>;
template class ReturnProcessingScreen<PurchaseReturnCubit, PurchaseInvoiceModel>;
template class PreviousReturnsScreen<PurchaseReturnCubit>;
