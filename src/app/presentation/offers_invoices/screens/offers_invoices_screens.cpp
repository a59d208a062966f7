/*
 * Builds the quotation list and the view of one quotation, and runs the show, print, share and
 * save actions that both offer. The list screen draws itself from its cubit's result, as a paged
 * table on the desktop and as cards on the phone, and is built anew when the view kind or the
 * language changes. An action on a row goes through one shared entry point, which opens the viewer
 * or starts a detached coroutine working on its own copy of the quotation. The viewer reads the
 * cubit's selected quotation, redraws on the cubit's change signal, and follows the stored row so
 * that later edits show up.
 */
#include "app/presentation/offers_invoices/screens/offers_invoices_screens.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QScrollArea>
#include <QVBoxLayout>
#include <cmath>

#include "app/core/i18n/locale_settings.h"
#include "app/core/theme/app_colors.h"
#include "app/core/theme/text_styles.h"
#include "app/core/utils/provider.h"
#include "app/core/utils/text_controller.h"
#include "app/core/utils/toasts.h"
#include "app/core/widgets/app_bar/custom_scaffold.h"
#include "app/core/widgets/buttons/primary_button.h"
#include "app/core/widgets/cards.h"
#include "app/core/widgets/circular_progress.h"
#include "app/core/widgets/dialogs/pdf_preview_dialog.h"
#include "app/core/widgets/drop_lists/flow_layout.h"
#include "app/core/widgets/headers.h"
#include "app/core/widgets/kit_style.h"
#include "app/core/widgets/small_elements.h"
#include "app/core/widgets/table/table_elements.h"
#include "app/core/widgets/text_fields/custom_text_form_field.h"
#include "app/presentation/invoices_common/widgets/invoice_screen_parts.h"
#include "app/presentation/main/controller/main_desktop_cubit.h"
#include "app/presentation/offers_invoices/controller/offers_invoices_cubit.h"
#include "app/presentation/offers_invoices/offers_invoice_routes.h"
#include "app/presentation/offers_invoices/screens/creation_offers_invoice_screen.h"
#include "app/presentation/offers_invoices/widgets/offers_elements.h"
#include "app/printing/pdf/invoice_pdf_exporters.h"
#include "app/printing/ui/invoice_print_helper.h"
#include "app/navigation/ui/navigation.h"
#include "app/presentation/common/controller/stored_row_follow.h"
#include "app/repository/offers_invoice_repository.h"
#include "app/service_registry.h"
#include "app/presentation/main/ui/open_screen.h"
#include "helper/async.h"
#include "helper/dates.h"
#include "helper/layout_tests.h"
#include "helper/logging.h"
#include "helper/text_forms.h"
#include "platform/pdf_printer.h"

namespace {

// Shared by the phone's cards and the desktop's rows. OffersInvoiceActions::run has a case for
// these four; an action added here without a case there falls into its default branch and does
// nothing.
const QList<ActionTable> kRowActions = {ActionTable::show, ActionTable::print, ActionTable::share,
                                        ActionTable::save};

const QLoggingCategory& offersInvoicesScreensLog() {
    return logFor(QStringLiteral("OffersInvoiceScreen"));
}

// The invoice comes by value because a coroutine keeps its parameters in its own frame. With a
// reference, the PDF build could outlive the lambda or the row the invoice came from.
QCoro::Task<InvoicePdfBuildResult> buildFor(OffersInvoiceModel invoice, bool useA4) {
    co_return co_await OffersInvoicePdfExporter::buildPdfWithFormat(std::move(invoice), useA4);
}

// Equal stretches on both sides keep the widget in the middle at its own width. The layout makes
// the returned box the parent of w, so deleting the box deletes w too.
QWidget* centred(QWidget* w) {
    auto* box = new QWidget;
    auto* l = new QHBoxLayout(box);
    l->setContentsMargins(0, 24, 0, 24);
    l->addStretch(1);
    l->addWidget(w);
    l->addStretch(1);
    return box;
}

QLabel* noInvoicesText() {
    return noInvoicesLabel(QStringLiteral("offersNoInvoices"));
}

// The cell's callback may fire long after this call, so it holds a guarded pointer to the screen
// and its own copy of the invoice. Once the screen is gone, a tap does nothing.
QWidget* actionsCell(QWidget* context, const OffersInvoiceModel& invoice) {
    QPointer<QWidget> where(context);
    return new BuildActionsCell(kRowActions, [where, invoice](ActionTable action) {
        if (where) OffersInvoiceActions::run(where, action, invoice);
    });
}

// One quotation on the phone.
QWidget* invoiceCard(QWidget* context, const OffersInvoiceModel& invoice) {
    auto* card = new QFrame;
    paintCard(card, QStringLiteral("offersInvoiceCard"), AppColors::white, AppColors::borders);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(12, 10, 12, 12);
    column->setSpacing(6);
    // A set remoteId is what counts as uploaded, here as well as in the desktop rows and the
    // viewer's status pill.
    column->addWidget(new InvoicesResultHeader(
        invoice.quotationCode(), invoice.remoteId.has_value(), actionsCell(context, invoice)));
    // The price flag defaults to false, so the text and date entries can leave it out; the total
    // is the one entry that sets it.
    const auto item = [](const QString& label, const QString& value, const QString& icon,
                         bool price = false) {
        return new OverviewItem(
            {.label = label, .value = value, .iconPath = icon, .isPrice = price});
    };
    column->addWidget(
        item(t.invoiceNumber, invoice.invoiceNumber, QStringLiteral("assets/svg/bill_icon.svg")));
    column->addWidget(item(t.customerName, offersCustomerName(invoice),
                           QStringLiteral("assets/svg/group_icon.svg")));
    column->addWidget(
        item(t.delegate, offersDelegateName(invoice), QStringLiteral("assets/svg/group_icon.svg")));
    column->addWidget(item(t.totalPrice, toPrice(invoice.totalAmount),
                           QStringLiteral("assets/svg/money-time_icon.svg"), true));
    column->addWidget(item(t.releaseDate, formatDate(invoice.releaseDate),
                           QStringLiteral("assets/svg/calender_icon.svg")));
    column->addWidget(item(t.invoiceExpiryDate, formatDate(invoice.expiryDate),
                           QStringLiteral("assets/svg/calender_icon.svg")));
    return card;
}

}  // namespace

// ---- Actions -----------------------------------------------------------------------------

void OffersInvoiceActions::run(QWidget* context, ActionTable action,
                               const OffersInvoiceModel& invoice) {
    // This is a plain function, not a coroutine: it starts the work and returns at once. The label
    // given to detach names the action that the task belongs to.
    switch (action) {
        case ActionTable::show:
            if (isMobileView()) {
                // The phone pushes a route, while the desktop swaps the screen inside the shell.
                // On the desktop, a context for which shellOf finds no shell leaves the action
                // without effect.
                detach(ContextExtentions::push(context, DisplayOffersInvoiceRoute(invoice)),
                       QStringLiteral("OffersInvoiceScreen.show"));
            } else if (auto shell = shellOf(context)) {
                shell->setNewScreen(std::make_shared<DisplayOffersInvoiceScreenDesc>(invoice));
            }
            break;
        case ActionTable::print:
            detach(print(context, invoice), QStringLiteral("OffersInvoiceScreen.print"));
            break;
        case ActionTable::share:
            detach(share(invoice), QStringLiteral("OffersInvoiceScreen.share"));
            break;
        case ActionTable::save:
            detach(save(context, invoice), QStringLiteral("OffersInvoiceScreen.save"));
            break;
        default: break;
    }
}

// Both parameters are taken by value since the task is detached and run returns before it ends.
// The QPointer turns null if the screen is deleted in the meantime.
QCoro::Task<> OffersInvoiceActions::print(QPointer<QWidget> context, OffersInvoiceModel invoice) {
    // What is handed over is a builder rather than finished bytes, because the page format is an
    // argument of the build. The lambda owns a copy of the invoice and passes a further copy to
    // buildFor on each call.
    InvoicePdfBuilder builder = [invoice](bool useA4) { return buildFor(invoice, useA4); };
    co_await InvoicePrintHelper::printWithPaperSelection(
        context.data(), builder, OffersInvoicePdfExporter::fileNameFor(invoice));
}

QCoro::Task<> OffersInvoiceActions::share(OffersInvoiceModel invoice) {
    // The task is detached, so no caller waits to handle a failure. Errors from the build and from
    // the sharing are both caught here, logged, and shown to the user.
    try {
        auto build = OffersInvoicePdfExporter::buildPdf(invoice);
        const QByteArray bytes = co_await std::move(build);
        auto sharing = shareService();
        const QString name =
            OffersInvoicePdfExporter::fileNameFor(invoice) + QStringLiteral(".pdf");
        // Without a share service the bytes are dropped silently: no file is shared and no error
        // is shown.
        if (sharing) co_await sharing->shareFile(name, bytes);
    } catch (const std::exception& e) {
        qCWarning(offersInvoicesScreensLog()).noquote() << QStringLiteral("Error sharing quotation: ") + e.what();
        setErrorMassage(QString::fromUtf8(e.what()));
    }
}

QCoro::Task<> OffersInvoiceActions::save(QPointer<QWidget> context, OffersInvoiceModel invoice) {
    // Declared outside the try block because the preview below needs the bytes. The try covers the
    // build alone, so an exception from the preview dialog is not reported as a build error.
    QByteArray bytes;
    try {
        auto build = OffersInvoicePdfExporter::buildPdf(invoice);
        bytes = co_await std::move(build);
    } catch (const std::exception& e) {
        qCWarning(offersInvoicesScreensLog()).noquote() << QStringLiteral("Error building quotation: ") + e.what();
        setErrorMassage(QString::fromUtf8(e.what()));
        // Leaving here keeps the preview from opening with an empty byte array after a failed
        // build.
        co_return;
    }
    // A screen closed while the PDF was being built shows nothing.
    if (!context) co_return;
    co_await PdfPreviewDialog::show(OffersInvoicePdfExporter::fileNameFor(invoice), bytes, false,
                                    true);
}

// ---- List -----------------------------------------------------------------------------------

OffersInvoiceScreen::OffersInvoiceScreen(std::shared_ptr<OffersInvoicesCubit> cubit,
                                         QWidget* parent)
    : InvoiceListScreen(parent), cubit_(cubit ? std::move(cubit) : ::find<OffersInvoicesCubit>()) {
    // The widgets are built before init starts loading, so the list already has a place to show
    // the loading state and the results. The cubit is either the one passed in or, when that is
    // null, the registered one.
    setObjectName(QStringLiteral("offersInvoiceScreen"));
    provide<OffersInvoicesCubit>(this, cubit_);
    follow(cubit_.get());
    rebuild();
    detach(cubit_->init(), QStringLiteral("OffersInvoicesCubit.init"));
}

OffersInvoiceScreen::~OffersInvoiceScreen() {
    // The screen closes its cubit even when a caller supplied it, so a cubit given to this screen
    // should not be shared with something that goes on using it.
    cubit_->close();
}

QCoro::Task<> OffersInvoiceScreen::openCreationRoute() {
    // The push stays suspended for as long as the form is open, and the list may be deleted during
    // that time. The guarded pointer detects this after the wait, and the local shared pointer
    // keeps the cubit alive until its refresh has finished.
    QPointer<OffersInvoiceScreen> self(this);
    std::shared_ptr<OffersInvoicesCubit> cubit = cubit_;
    const std::optional<QVariant> result =
        co_await ContextExtentions::push(this, CreationOffersInvoiceRoute());
    // The list reloads only when the form came back with true. A route closed without a result, or
    // with false, leaves the list as it is.
    if (!self || !result || !result->toBool()) co_return;
    co_await cubit->refresh();
}

void OffersInvoiceScreen::rebuild() {
    // The old row widgets go away with the old body, so the list of them is emptied before new
    // ones are made.
    rows_.clear();
    // Records which layout is being built. resizeEvent compares against this value, so it has to
    // be set on each rebuild or the next resize would rebuild again.
    mobile_ = isMobileView();
    QVBoxLayout* column = freshScreenBody(this, body_, QStringLiteral("offersInvoicesBody"));
    QWidget* body = column->parentWidget();
    // These point into the body being replaced. After the reset, the ones that the new layout does
    // not create stay null: the search bar and add button on the phone, the floating button on the
    // desktop.
    searchBar_ = nullptr;
    searchEditor_ = nullptr;
    add_ = nullptr;
    fab_ = nullptr;
    CustomScaffoldParams params;
    if (mobile_) {
        auto* host = new QWidget;
        resultsHost_ = new QVBoxLayout(host);
        resultsHost_->setContentsMargins(0, 0, 0, 0);
        params.body = host;
        params.appBar = new CustomAppBar(t.OffersInvoice, true);
        QPointer<OffersInvoiceScreen> self(this);
        auto* fab = new CustomIcon({.onTap =
                                        [self] {
                                            if (self)
                                                detach(self->openCreationRoute(),
                                                       QStringLiteral("OffersInvoiceScreen.create"));
                                        },
                                    .iconPath = QStringLiteral("assets/svg/plus.svg"),
                                    .iconColor = AppColors::white,
                                    .size = 28});
        // The object name must match the selector in the style sheet below, or the style is not
        // applied. The radius is half the fixed size, 56 / 2 = 28, which makes the button a
        // circle; change the two together.
        fab->setObjectName(QStringLiteral("offersAddFab"));
        fab->setFixedSize(56, 56);
        fab->setStyleSheet(
            QStringLiteral("QToolButton#offersAddFab { background: %1; border-radius: 28px; }")
                .arg(cssColor(AppColors::primary)));
        fab_ = fab;
        params.floatingButton = fab;
    } else {
        params.body = desktopBody();
    }
    column->addWidget(new CustomScaffold(params));
    layout()->addWidget(body);
    body_ = body;
    // Comes last, when resultsHost_ already points into the new body. Both branches above set it:
    // the phone branch directly, the other through desktopBody.
    rebuildResults();
}

QWidget* OffersInvoiceScreen::desktopBody() {
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    QPointer<OffersInvoiceScreen> self(this);
    // The form is placed in the shell as a new screen and no result is awaited here, unlike
    // openCreationRoute, which waits for the route and then refreshes.
    add_ = new PrimaryButton({.text = t.addInvoice,
                              .width = 170,
                              .onTap =
                                  [self] {
                                      if (!self) return;
                                      if (auto shell = shellOf(self))
                                          shell->setNewScreen(
                                              ScreenDesc::of(ScreenKind::creationOffersInvoice));
                                  },
                              .leadingIcon = QStringLiteral("assets/svg/plus.svg")});
    setWidgetKey(add_, QStringLiteral("offersAddInvoice"));
    column->addWidget(new MainScreenDesktopHeader({.title = t.OffersInvoice,
                                                   .showBack = false,
                                                   .margin = {24, 16, 24, 0},
                                                   .actions = {add_.data()}}));
    auto* content = new QWidget;
    auto* inner = new QVBoxLayout(content);
    inner->setContentsMargins(24, 0, 24, 24);
    inner->setSpacing(12);
    // The text controller belongs to the cubit, not to the search bar, so it outlives the bar when
    // a rebuild replaces it.
    searchBar_ = new SearchBarMainScreenDesktop(
        {.hint = t.main.search, .controller = cubit_->searchController()});
    searchEditor_ = searchBar_->field()->lineEdit();
    inner->addWidget(searchBar_);
    // The six titles must stay in the same order and number as the cells filled in desktopResults,
    // since head and rows are separate widgets that are matched by position alone.
    inner->addWidget(new HeadTable({.titles = {t.invoiceNumber, t.customer, t.delegate, t.total,
                                               t.releaseDate, t.invoiceExpiryDate},
                                    .showStatus = true,
                                    .showActions = true}));
    // Holds just the part that changes with the results. The search bar and the table head sit
    // outside it, in the layout around it.
    resultsHost_ = new QVBoxLayout;
    resultsHost_->setContentsMargins(0, 0, 0, 0);
    inner->addLayout(resultsHost_);
    inner->addStretch(1);
    column->addWidget(transparentScrollArea(content, QStringLiteral("offersListScroll")), 1);
    return body;
}

QWidget* OffersInvoiceScreen::desktopResults() {
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto* rowsBox = new QWidget;
    auto* list = new QVBoxLayout(rowsBox);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(4);
    column->addWidget(rowsBox);
    const auto& result = cubit_->result();
    const bool loading = cubit_->is<OffersInvoicesListLoading>();
    // There are three cases. Loading with nothing to show gives a spinner, an empty result that is
    // not loading gives the "no invoices" text, and existing rows stay visible during a reload
    // with a thin bar above them.
    if (loading && result.items.isEmpty()) {
        list->addWidget(centred(new CircularProgress(AppColors::primary)));
    } else if (result.items.isEmpty()) {
        auto* none = noInvoicesText();
        empty_ = none;
        list->addWidget(centred(none));
    } else {
        if (loading) {
            auto* bar = new QProgressBar;
            // A range from 0 to 0 makes Qt draw a busy indicator without a percentage, as the
            // progress of the load is not known.
            bar->setRange(0, 0);
            bar->setFixedHeight(4);
            bar->setTextVisible(false);
            list->addWidget(bar);
        }
        QPointer<OffersInvoiceScreen> self(this);
        for (const OffersInvoiceModel& invoice : result.items) {
            RowTableParams row;
            row.isUploaded = invoice.remoteId.has_value();
            // Same order as the titles in desktopBody: number, customer, delegate, total, release
            // date, expiry date.
            row.cells = {
                {.text = invoice.invoiceNumber, .isCopyable = true},
                {.text = offersCustomerName(invoice)},
                {.text = offersDelegateName(invoice)},
                {.text = toPrice(invoice.totalAmount), .isPrice = true},
                {.text = formatDate(invoice.releaseDate)},
                {.text = formatDate(invoice.expiryDate)}};
            row.actions = kRowActions;
            // The invoice is copied into the callback because the reference points into the
            // cubit's result, which a later load can replace while the row still exists.
            row.onAction = [self, invoice](ActionTable action) {
                if (self) OffersInvoiceActions::run(self, action, invoice);
            };
            addRow(list, row)->setObjectName(QStringLiteral("offersInvoiceRow"));
        }
    }
    // The pagination widget holds this callback, so a shared pointer here would let the widget
    // prolong the cubit's life. With a weak one, a page change after the cubit is gone is ignored.
    std::weak_ptr<OffersInvoicesCubit> weak = cubit_;
    // An empty result may report 0 pages; the lower bound of 1 makes it read as page one of one.
    // With 5 pages, max(1, 5) leaves 5 unchanged.
    pagination_ = new CustomPagination(
        {.currentPage = int(result.page),
         .totalPages = int(std::max<qint64>(1, result.numberOfPages)),
         .totalItems = int(result.count),
         .onPageChanged = [weak](int page) {
             if (auto c = weak.lock()) c->onPageChanged(page);
         }});
    column->addWidget(pagination_);
    return box;
}

QWidget* OffersInvoiceScreen::mobileResults() {
    auto* content = new QWidget;
    auto* cards = new QVBoxLayout(content);
    // The bottom margin of 80 is larger than the floating button's height of 56, which leaves free
    // space below the last card when the list is scrolled to its end.
    cards->setContentsMargins(12, 12, 12, 80);
    cards->setSpacing(8);
    const auto& result = cubit_->result();
    if (result.items.isEmpty()) {
        // While the first load runs, the phone shows an empty column, so the "no invoices" text
        // does not flash up before the answer is known. There is no pagination widget in this
        // layout.
        if (!cubit_->is<OffersInvoicesListLoading>()) {
            auto* none = noInvoicesText();
            empty_ = none;
            cards->addWidget(centred(none));
        }
    } else {
        for (const OffersInvoiceModel& invoice : result.items) {
            QWidget* card = invoiceCard(this, invoice);
            rows_ << card;
            cards->addWidget(card);
        }
    }
    cards->addStretch(1);
    return transparentScrollArea(content, QStringLiteral("offersListScrollMobile"));
}

void OffersInvoiceScreen::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    // Rebuilds only when the width crosses between phone and desktop view. An ordinary resize
    // keeps the widgets, and with them the scroll position.
    if (isMobileView() != mobile_) rebuild();
}

void OffersInvoiceScreen::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    // Texts are read from the translations while the widgets are built, so a new language needs a
    // rebuild. The check on body_ skips events that arrive before the first build.
    if (e->type() == QEvent::LanguageChange && body_) rebuild();
}

// ---- Viewers ----------------------------------------------------------------------------------

OffersMainInformationViewer::OffersMainInformationViewer(const OffersInvoiceModel& invoice,
                                                         bool mobile, QWidget* parent)
    : QFrame(parent) {
    // The card shows the values as they are at construction and does not follow the invoice.
    // DisplayOffersInvoiceScreen makes a new viewer on each refresh instead.
    auto* card = new OffersCard(t.mainInformation, QStringLiteral("offersMainInformationViewer"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(card);
    QVBoxLayout* c = card->column();
    c->addWidget(offersValueRow(t.invoiceNumber, invoice.invoiceNumber));
    c->addWidget(offersValueRow(t.delegate, offersDelegateName(invoice),
                                QStringLiteral("offersViewerDelegate")));
    c->addWidget(offersValueRow(mobile ? t.customerName : t.customer, offersCustomerName(invoice),
                                QStringLiteral("offersViewerCustomer")));
    c->addWidget(offersValueRow(t.branch, invoice.branch.name));
    c->addWidget(offersValueRow(t.releaseDate, formatDate(invoice.releaseDate)));
    c->addWidget(offersValueRow(t.invoiceExpiryDate, formatDate(invoice.expiryDate)));
    c->addWidget(offersWidgetRow(
        t.status, uploadStatusPill(invoice.remoteId.has_value(), QStringLiteral("4px 10px"))));
}

LinesModel* makeStoredOffersLinesModel(const QList<OffersItemDto>* items, QObject* parent) {
    // The model keeps just this pointer, so the list must outlive it and stay at the same address.
    // A row outside the list gives null, and the columns then return an empty QVariant: with 3
    // items, rows 0 to 2 are valid, while -1 and 3 are not.
    auto line = [items](int row) -> const OffersItemDto* {
        return row >= 0 && row < items->size() ? &(*items)[row] : nullptr;
    };
    // The headers are functions rather than fixed texts, so the translation is looked up when a
    // header is asked for. The order of the entries is the order of the columns.
    QList<LineColumn> columns{
        documentLineIndexColumn(),
        {.header = [] { return t.productNameOrSKU; },
         .alignment = Qt::AlignCenter,
         .display = [line](int row) -> QVariant {
             const auto* l = line(row);
             return l ? QVariant(l->name()) : QVariant();
         },
         // The phone's card is titled by the product alone.
         .extra = [line](int row, int role) -> QVariant {
             const auto* l = line(row);
             return l && role == kDocumentLineCardRole ? QVariant(l->product.name()) : QVariant();
         }},
        {.header = [] { return t.quantity; },
         .alignment = Qt::AlignCenter,
         .display = [line](int row) -> QVariant {
             const auto* l = line(row);
             return l ? QVariant(figureText(l->quantity, Figure::plain)) : QVariant();
         }},
        {.header = [] { return t.unitPrice; },
         .alignment = Qt::AlignCenter,
         .display = [line](int row) -> QVariant {
             const auto* l = line(row);
             return l ? QVariant(figureText(l->price().priceWithOutTax, Figure::money)) : QVariant();
         },
         .extra = [line](int row, int role) -> QVariant {
             // The cell displays formatted text, while this role hands out the plain number behind
             // it.
             const auto* l = line(row);
             return l && role == kDocumentLineAmountRole ? QVariant(l->price().priceWithOutTax) : QVariant();
         }},
        {.header = [] { return t.discount + QStringLiteral("%"); },
         .alignment = Qt::AlignCenter,
         .display = [line](int row) -> QVariant {
             const auto* l = line(row);
             return l ? QVariant(figureText(l->discountPercentage, Figure::percent)) : QVariant();
         },
         .extra = [line](int row, int role) -> QVariant {
             // The displayed text is the discount percentage, but this role returns the discount
             // as an amount, so the two figures of this column differ in meaning.
             const auto* l = line(row);
             return l && role == kDocumentLineAmountRole ? QVariant(l->discountAmount().toDouble()) : QVariant();
         }},
        {.header = [] { return t.tax + QStringLiteral("%"); },
         .alignment = Qt::AlignCenter,
         .display = [line](int row) -> QVariant {
             const auto* l = line(row);
             return l ? QVariant(figureText(l->product.tax, Figure::percent)) : QVariant();
         }},
        {.header = [] { return t.totalPrice; },
         .alignment = Qt::AlignCenter,
         .display = [line](int row) -> QVariant {
             const auto* l = line(row);
             return l ? QVariant(figureText(l->total(), Figure::money)) : QVariant();
         }},
    };
    // The row count is read from the list at each call and is not stored when the model is made.
    return new LinesModel(std::move(columns), [items] { return int(items->size()); }, parent);
}

OffersInvoiceProductsViewDesktop::OffersInvoiceProductsViewDesktop(
    const OffersInvoiceModel& invoice, QWidget* parent)
    : QFrame(parent), items_(invoice.items) {
    // The count is part of the title and is fixed at construction; with three items the title ends
    // in "(3 ", the translated word for items, and ")".
    auto* card = new OffersCard(t.invoiceProducts + QStringLiteral(" (") +
                                    QString::number(items_.size()) + QStringLiteral(" ") +
                                    t.items + QStringLiteral(")"),
                                QStringLiteral("offersProductsViewer"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(card);
    // The model must point at the member copy, not at the constructor's argument, which may be
    // gone once the constructor returns. For the same reason items_ should not be replaced by a
    // reference.
    model_ = makeStoredOffersLinesModel(&items_, this);
    auto* table = new DocumentLinesTable(model_);
    // The page scrolls as a whole: the table is as tall as its lines.
    table->fitRows(int(items_.size()));
    card->column()->addWidget(table);
}

OffersInvoiceProductsViewerMobile::OffersInvoiceProductsViewerMobile(
    const OffersInvoiceModel& invoice, QWidget* parent)
    : QFrame(parent), items_(invoice.items) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // An invoice without items leaves no empty card behind. The explicit hide() matters because Qt
    // would otherwise show the widget together with its parent; no card and no model are created
    // in this case.
    if (items_.isEmpty()) {
        hide();
        return;
    }
    auto* card = new OffersCard(t.invoiceProducts, QStringLiteral("offersProductsViewerMobile"));
    outer->addWidget(card);
    model_ = makeStoredOffersLinesModel(&items_, this);
    addStoredDocumentLineCards(card->column(), model_, int(items_.size()), TextStyles::semiBold14PrimaryDark(),
                               TextStyles::semiBold14Primary(), 15);
}

// ---- Display ----------------------------------------------------------------------------------

DisplayOffersInvoiceScreen::DisplayOffersInvoiceScreen(OffersInvoiceModel invoice, QWidget* parent)
    : QWidget(parent), cubit_(::find<OffersInvoicesCubit>()) {
    setObjectName(QStringLiteral("displayOffersInvoiceScreen"));
    provide<OffersInvoicesCubit>(this, cubit_);
    // The id has to be read before the invoice is moved into setInvoice below, as a moved-from
    // object no longer has a dependable value.
    const std::optional<qint64> id = invoice.id;
    // The quotation is there before the first frame is built.
    detach(cubit_->setInvoice(std::move(invoice)),
           QStringLiteral("OffersInvoicesCubit.setInvoice"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    CustomScaffoldParams params;
    // Both bodies are created whatever the current view is. They set desktop_ and mobile_, which
    // refresh() clears and fills, so they must exist before the first refresh.
    params.desktopBody = desktopBody();
    params.mobileBody = mobileBody();
    params.appBar = new CustomAppBar(t.viewInvoice, true);
    layout->addWidget(new CustomScaffold(params));
    // The connection is made after setInvoice was started, so a change signalled before this point
    // is missed. The direct refresh() that follows draws that state. With this as the context
    // object, Qt drops the connection when the screen is deleted.
    connect(cubit_.get(), &Cubit::changed, this, [this] { refresh(); });
    refresh();
    // A quotation never stored has no row to follow.
    if (!id) return;
    auto quotations = ::find<OffersInvoiceRepository>();
    // Three functions are passed: one loads the row by id, one tells whether the stored quotation
    // differs from the shown one, and one puts the new version into the cubit, whose change signal
    // then leads to refresh().
    followStoredRow<OffersInvoiceModel>(
        this, {QStringLiteral("offers_invoices")},
        {[quotations, id = *id] { return quotations->getOffersInvoice(id); },
         [this](const OffersInvoiceModel& stored) {
             // Comparing the JSON forms avoids redrawing the screen when the stored quotation has
             // the same content. With nothing shown yet, the stored one counts as different.
             const std::optional<OffersInvoiceModel>& shown = cubit_->selectedInvoice();
             return !shown || shown->toJson() != stored.toJson();
         },
         [this](OffersInvoiceModel stored) {
             detach(cubit_->setInvoice(std::move(stored)), QStringLiteral("OffersInvoicesCubit.setInvoice"));
         }});
}

DisplayOffersInvoiceScreen::~DisplayOffersInvoiceScreen() {
    cubit_->close();
}

QWidget* DisplayOffersInvoiceScreen::desktopBody() {
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    QPointer<DisplayOffersInvoiceScreen> self(this);
    // Makes a tap handler for the given action. The quotation is looked up at the moment of the
    // tap, not when the button is built, so after an update from the store the action works on the
    // newer version; without a selected quotation the tap does nothing.
    const auto act = [self](ActionTable action) {
        return [self, action] {
            if (self && self->cubit_->selectedInvoice())
                OffersInvoiceActions::run(self, action, *self->cubit_->selectedInvoice());
        };
    };
    const auto button = [](const QString& text, const QString& icon, std::function<void()> tap,
                           const QString& name) {
        auto* b = new PrimaryButton(
            {.text = text, .width = 140, .onTap = std::move(tap), .leadingIcon = icon});
        setWidgetKey(b, name);
        return b;
    };
    QList<QWidget*> actions = {button(t.print, QStringLiteral("assets/svg/printer_icon.svg"),
                                      act(ActionTable::print), QStringLiteral("offersPrint")),
                               button(t.download, QStringLiteral("assets/svg/save_icon.svg"),
                                      act(ActionTable::save), QStringLiteral("offersDownload")),
                               button(t.share, QStringLiteral("assets/svg/share_icon.svg"),
                                      act(ActionTable::share), QStringLiteral("offersShare"))};
    column->addWidget(withShellBack(new MainScreenDesktopHeader(
        {.title = t.viewInvoice, .showBack = true, .margin = {24, 16, 24, 8}, .actions = actions})));
    auto* content = new QWidget;
    // This column stays empty until refresh() fills it. The header with its buttons lies outside
    // it and therefore survives each refresh.
    desktop_ = new QVBoxLayout(content);
    desktop_->setContentsMargins(24, 8, 24, 24);
    desktop_->setSpacing(16);
    column->addWidget(transparentScrollArea(content, QStringLiteral("offersDisplayScroll")), 1);
    return body;
}

QWidget* DisplayOffersInvoiceScreen::mobileBody() {
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    auto* content = new QWidget;
    mobile_ = new QVBoxLayout(content);
    mobile_->setContentsMargins(12, 12, 12, 12);
    mobile_->setSpacing(12);
    column->addWidget(transparentScrollArea(content, QStringLiteral("offersDisplayScrollMobile")),
                      1);
    QPointer<DisplayOffersInvoiceScreen> self(this);
    const auto act = [self](ActionTable action) {
        return [self, action] {
            if (self && self->cubit_->selectedInvoice())
                OffersInvoiceActions::run(self, action, *self->cubit_->selectedInvoice());
        };
    };
    // The button bar is added below the scroll area, not inside it, so it stays in view while the
    // quotation scrolls and is not touched by refresh().
    auto* bar = new QWidget;
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(12, 8, 12, 12);
    row->setSpacing(8);
    auto* print = new PrimaryButton({.text = t.print,
                                     .onTap = act(ActionTable::print),
                                     .leadingIcon = QStringLiteral("assets/svg/printer_icon.svg")});
    auto* share = new PrimaryButton({.text = t.share,
                                     .textColor = AppColors::primary,
                                     .textStyle = TextStyles::medium14Primary(),
                                     .backgroundColor = AppColors::white,
                                     .onTap = act(ActionTable::share),
                                     .leadingIcon = QStringLiteral("assets/svg/share_icon.svg"),
                                     .borderColor = AppColors::primary,
                                     .leadingIconColor = AppColors::primary});
    auto* download = new PrimaryButton({.text = t.download,
                                        .textColor = AppColors::primary,
                                        .textStyle = TextStyles::medium14Primary(),
                                        .backgroundColor = AppColors::white,
                                        .onTap = act(ActionTable::save),
                                        .leadingIcon = QStringLiteral("assets/svg/save_icon.svg"),
                                        .borderColor = AppColors::primary,
                                        .leadingIconColor = AppColors::primary});
    row->addWidget(print, 1);
    row->addWidget(share, 1);
    row->addWidget(download, 1);
    column->addWidget(bar);
    return body;
}

void DisplayOffersInvoiceScreen::refresh() {
    // Both columns are emptied and filled together, so the hidden one is already up to date when
    // the view switches between phone and desktop.
    clearLayout(desktop_);
    clearLayout(mobile_);
    const auto& selected = cubit_->selectedInvoice();
    // Without a quotation the two views differ: the desktop shows a busy bar, the phone the "no
    // invoices" text.
    if (!selected) {
        auto* bar = new QProgressBar;
        bar->setRange(0, 0);
        bar->setFixedSize(240, 4);
        bar->setTextVisible(false);
        desktop_->addWidget(centred(bar));
        mobile_->addWidget(centred(noInvoicesText()));
        return;
    }
    // This reference points into the cubit and holds only until the selection changes. That is
    // enough here, as the widgets are built without a pause and the product viewers take their own
    // copy of the items.
    const OffersInvoiceModel& invoice = *selected;
    desktop_->addWidget(new OffersMainInformationDesktopViewer(invoice));
    desktop_->addWidget(new OffersInvoiceProductsViewDesktop(invoice));
    // Passing an invoice instead of a cubit selects the view-only constructor of the payment
    // details, so this screen offers no editing.
    desktop_->addWidget(new OffersPaymentDetailsDesktop(invoice));
    desktop_->addStretch(1);

    auto* head = new QWidget;
    auto* row = new QHBoxLayout(head);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(new InvoiceNumberItem(invoice.invoiceNumber, std::nullopt, 18));
    row->addStretch(1);
    row->addWidget(
        new InvoiceDateItem(formatDate(invoice.releaseDate), TextStyles::medium14SubText(), 18));
    mobile_->addWidget(head);
    mobile_->addWidget(new OffersMainInformationMobileViewer(invoice));
    // Added even when the quotation has no items; the widget hides itself in that case, so no
    // check is needed here.
    mobile_->addWidget(new OffersInvoiceProductsViewerMobile(invoice));
    mobile_->addWidget(new OffersPaymentDetailsMobile(invoice));
    mobile_->addStretch(1);
}
