/*
 * Shows the saved printers as cards and holds the functions that open, save and close the wizard.
 * Card actions call the shared PrintersCubit; when it changes the list, its signal runs refresh,
 * which rebuilds the cards. Every printer has one card in the desktop flow and one in the mobile
 * column, and the scaffold decides which body is visible. Editing depends on an order: the printer
 * is loaded into the cubit first, then the wizard is opened without a reset.
 */
#include "app/presentation/printers/screens/printers/printers_screen.h"

#include <QEvent>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/core/i18n/locale_settings.h"
#include "app/core/theme/app_colors.h"
#include "app/core/utils/provider.h"
#include "app/core/widgets/app_bar/custom_scaffold.h"
#include "app/core/widgets/buttons/primary_button.h"
#include "app/core/widgets/dialogs/kit_dialogs.h"
#include "app/core/widgets/drop_lists/flow_layout.h"
#include "app/core/widgets/headers.h"
#include "app/core/widgets/kit_style.h"
#include "app/presentation/main/controller/main_desktop_cubit.h"
#include "app/presentation/printers/controller/printers_cubit.h"
#include "app/presentation/printers/screens/add_printer/add_printer_screen.h"
#include "app/presentation/printers/widgets/printer_card.h"
#include "app/navigation/routes.h"
#include "app/navigation/ui/navigation.h"
#include "app/navigation/ui/navigator.h"
#include "app/service_registry.h"
#include "app/presentation/main/ui/open_screen.h"
#include "helper/async.h"

namespace {
constexpr int kCardWidth = 300;
constexpr int kDesktopGap = 16;
constexpr int kMobileGap = 12;

QScrollArea* scrollOf(QWidget* content, QWidget* parent) {
    auto* scroll = new QScrollArea(parent);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(content);
    scroll->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    return scroll;
}
}  // namespace

// The result may be null; saveAndClosePrinterEditor then falls back to the navigator.
std::shared_ptr<MainDesktopCubit> tryReadMainDesktopCubit(const QWidget* context) {
    return shellOf(context);
}

// Without editing, the shared editor is blanked, so nothing from an earlier printer shows up. With
// editing set, the caller must already have called initialize with the printer, because a reset
// here would wipe it.
void openAddPrinter(QWidget* context, bool editing) {
    if (!editing) find<PrintersCubit>()->initialize();
    detach(openScreen(context, true, ScreenDesc::of(ScreenKind::addPrinter), AddPrinterRoute()),
           QStringLiteral("PrintersScreen"));
}

// Any value other than the two compared here, an empty one included, gets the main label.
QString printerSpecifyLabel(const QString& specify) {
    if (specify == PrintersCubit::kCategoryPrinters) return t.categoryPrinters;
    if (specify == PrintersCubit::kProductsPrinters) return t.productsPrinters;
    return t.mainPrinters;
}

// Closes the wizard only after a successful save, so a failed check leaves it open with its
// values. The widget can be deleted during the write, hence the guard; the local shared pointer
// keeps the cubit alive meanwhile.
QCoro::Task<> saveAndClosePrinterEditor(QWidget* context) {
    QPointer<QWidget> guard(context);
    auto cubit = find<PrintersCubit>();
    const bool saved = co_await cubit->savePrinter();
    if (!saved || !guard) co_return;
    if (auto shell = tryReadMainDesktopCubit(guard)) {
        shell->popScreen();
        co_return;
    }
    Navigator* nav = ContextExtentions::navigator(guard);
    if (nav && nav->canPop()) nav->pop();
}

// Falls back to the name, which editorAsModel takes from the first scope item.
QString printerCardTitle(const PrinterModel& printer) {
    return printer.deviceName.isEmpty() ? printer.name : printer.deviceName;
}

QString printerPaperLabel(PrintSize size) {
    return size == PrintSize::a4 ? QStringLiteral("A4") : size.toString();
}

// The list is read again first, so the screen opens with what the settings hold now. shown_ is
// still empty at the last line, so that refresh fills the cards in any case.
PrintersScreen::PrintersScreen(QWidget* parent) : QWidget(parent), cubit_(::find<PrintersCubit>()) {
    cubit_->refreshList();
    provide(this, cubit_);
    desktop_ = buildDesktop();
    mobile_ = buildMobile();
    auto* appBar = new CustomAppBar(t.printers, true);
    appBarTitle_ = appBar->title();
    scaffold_ = new CustomScaffold({.mobileBody = mobile_,
                                    .desktopBody = desktop_,
                                    .appBar = appBar,
                                    .backgroundColor = AppColors::bg},
                                   this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(scaffold_);
    connect(cubit_.get(), &Cubit::changed, this, &PrintersScreen::refresh);
    refresh();
}

// The empty state and the card area share the panel; refresh shows one of them and hides the
// other.
QWidget* PrintersScreen::buildDesktop() {
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(24, 16, 24, 24);
    column->setSpacing(16);
    desktopAdd_ = new PrimaryButton({.text = t.addPrinter,
                                     .width = 200,
                                     .height = 44,
                                     .onTap = [this] { openAddPrinter(this); },
                                     .leadingIcon = QStringLiteral("assets/svg/plus.svg")});
    auto* header = new MainScreenDesktopHeader(
        {.title = t.printers, .showBack = false, .actions = {desktopAdd_}});
    headerTitle_ = header->title();
    column->addWidget(header);
    auto* panel = new QFrame;
    panel->setObjectName(QStringLiteral("PrintersPanel"));
    panel->setStyleSheet(QStringLiteral("#PrintersPanel{background:%1;border-radius:16px;}")
                             .arg(cssColor(AppColors::white)));
    auto* inner = new QVBoxLayout(panel);
    inner->setContentsMargins(20, 20, 20, 20);
    desktopEmpty_ = new PrintersEmptyState([this] { openAddPrinter(this); });
    inner->addWidget(desktopEmpty_);
    desktopCards_ = new QWidget;
    flow_ = new FlowLayout(desktopCards_, kDesktopGap);
    inner->addWidget(scrollOf(desktopCards_, panel), 1);
    column->addWidget(panel, 1);
    return body;
}

// Here the add button is part of the body, not of a header, so refresh can hide it while the list
// is empty.
QWidget* PrintersScreen::buildMobile() {
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(kMobileGap);
    mobileAdd_ = new PrimaryButton({.text = t.addPrinter,
                                    .onTap = [this] { openAddPrinter(this); },
                                    .leadingIcon = QStringLiteral("assets/svg/plus.svg")});
    column->addWidget(mobileAdd_);
    mobileEmpty_ = new PrintersEmptyState([this] { openAddPrinter(this); });
    column->addWidget(mobileEmpty_, 1);
    mobileCards_ = new QWidget;
    mobileColumn_ = new QVBoxLayout(mobileCards_);
    mobileColumn_->setContentsMargins(0, 0, 0, 0);
    mobileColumn_->setSpacing(kMobileGap);
    column->addWidget(scrollOf(mobileCards_, body), 1);
    return body;
}

// Both sets of cards exist at all times; this returns the set of the visible layout.
QList<PrinterCard*> PrintersScreen::cards() const {
    return scaffold_->currentBody() == desktop_ ? desktopCardList_ : mobileCardList_;
}

PrintersEmptyState* PrintersScreen::emptyState() const {
    return scaffold_->currentBody() == desktop_ ? desktopEmpty_ : mobileEmpty_;
}

PrimaryButton* PrintersScreen::addButton() const {
    return scaffold_->currentBody() == desktop_ ? desktopAdd_ : mobileAdd_;
}

// Visibility is set on every call, but cards are rebuilt only when the list differs from the one
// last shown. The cubit also signals for each edit in the wizard, which would otherwise recreate
// all cards.
void PrintersScreen::refresh() {
    const QList<PrinterModel>& printers = cubit_->state().printers;
    const bool empty = printers.isEmpty();
    desktopEmpty_->setVisible(empty);
    // The first parent is the viewport and the second the scroll area. Hiding only the cards would
    // leave an empty scroll area taking up space.
    desktopCards_->parentWidget()->parentWidget()->setVisible(!empty);
    mobileEmpty_->setVisible(empty);
    mobileCards_->parentWidget()->parentWidget()->setVisible(!empty);
    // The empty state has its own add action, so the button would be a second one.
    mobileAdd_->setVisible(!empty);
    if (shown_ && *shown_ == printers) return;
    shown_ = printers;
    fillCards();
}

// The button texts and titles were copied when the widgets were built, so they are set again here.
void PrintersScreen::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    if (e->type() != QEvent::LanguageChange) return;
    headerTitle_->setText(t.printers);
    appBarTitle_->setText(t.printers);
    desktopAdd_->setLabelText(t.addPrinter);
    mobileAdd_->setLabelText(t.addPrinter);
    // The usage texts of the cards are translated.
    shown_.reset();
    refresh();
}

// Rebuilds both sets of cards from the current list; no card is updated in place.
void PrintersScreen::fillCards() {
    for (PrinterCard* card : desktopCardList_ + mobileCardList_) {
        // A refresh can be started by a card's own callback, such as a change of copies, so the
        // card must not be deleted right away. Hiding it keeps it from showing until the event
        // loop deletes it.
        card->hide();
        card->deleteLater();
    }
    desktopCardList_.clear();
    mobileCardList_.clear();
    while (QLayoutItem* item = mobileColumn_->takeAt(0)) delete item;
    // The loop above deletes only the layout items, including the stretch from the last fill; the
    // card widgets were handled before.
    flow_->clear();
    for (const PrinterModel& printer : cubit_->state().printers) {
        // Two cards for each printer, so three printers give six. A widget can have only one
        // parent, so the layouts cannot share a card.
        for (bool desktop : {true, false}) {
            PrintersCubit* c = cubit_.get();
            QPointer<PrintersScreen> self(this);
            PrinterCardParams params{
                .title = printerCardTitle(printer),
                .usageType = printerSpecifyLabel(printer.specify),
                .paper = printerPaperLabel(printer.printSize),
                .copies = printer.copies,
                .onDelete =
                    [self, c, printer] {
                        if (!self) return;
                        ConfirmDialogParams p;
                        p.color = AppColors::danger;
                        p.iconPath = QStringLiteral("assets/svg/delete_icon.svg");
                        p.title = t.deletePrinter + QLatin1Char(' ') + printer.name;
                        p.description =
                            t.areYouSureYouWantToDelete + QLatin1Char(' ') + printer.name;
                        p.confirmText = t.main.delete_;
                        const QString id = printer.id;
                        // Captures the id and the cubit, not the screen, because the dialog's
                        // answer comes later.
                        p.onConfirm = [c, id] {
                            detach(c->removePrinter(id), QStringLiteral("PrintersScreen"));
                        };
                        ConfirmDialog::show(self, p);
                    },
                .onEdit =
                    [self, c, printer] {
                        // Has to come before opening, since openAddPrinter with editing set does
                        // not fill the editor.
                        c->initialize(printer);
                        if (self) openAddPrinter(self, true);
                    },
                .onTest =
                    [c, printer] {
                        detach(c->testPrinter(printer), QStringLiteral("PrintersScreen"));
                    },
                .onCopiesChanged =
                    [c, id = printer.id](qint64 copies) {
                        detach(c->updateCopies(copies, id), QStringLiteral("PrintersScreen"));
                    },
            };
            auto* card = new PrinterCard(params);
            if (desktop) {
                // A fixed width lets the flow put as many cards in a row as fit; mobile cards take
                // the width of the column.
                card->setFixedWidth(kCardWidth);
                flow_->addWidget(card);
                desktopCardList_.append(card);
            } else {
                mobileColumn_->addWidget(card);
                mobileCardList_.append(card);
            }
        }
    }
    // Takes up the space that is left, so a few cards stay at the top instead of spreading out.
    mobileColumn_->addStretch(1);
}

// The widget is returned without a parent, so the caller has to place it or delete it.
QWidget* buildPrintersScreen(const ScreenDesc&) {
    return new PrintersScreen;
}
// Does not touch the editor, so the screen shows whatever the shared cubit holds, as
// openAddPrinter or a card's edit action prepared it.
QWidget* buildAddPrinterScreen(const ScreenDesc&) {
    return new AddPrinterScreen;
}
