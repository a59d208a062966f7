/*
 * Builds the printer wizard twice, once for desktop and once for mobile, and lets the scaffold
 * show one of them. Both bodies have their own step widgets and buttons but work on the same
 * shared PrintersCubit, so the entered values do not depend on the layout. Each change of the
 * cubit runs refresh, which rewrites the titles and button texts of both bodies. Saving goes
 * through saveAndClosePrinterEditor, testing straight to the cubit. The screen does not reset the
 * editor itself; whoever opens it has to call initialize first.
 */
#include "app/presentation/printers/screens/add_printer/add_printer_screen.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/core/i18n/locale_settings.h"
#include "app/core/theme/app_colors.h"
#include "app/core/theme/text_styles.h"
#include "app/core/utils/provider.h"
#include "app/core/widgets/app_bar/custom_scaffold.h"
#include "app/core/widgets/buttons/primary_button.h"
#include "app/core/widgets/headers.h"
#include "app/core/widgets/kit_style.h"
#include "app/presentation/printers/controller/printers_cubit.h"
#include "app/presentation/printers/screens/printers/printers_screen.h"
#include "app/presentation/printers/widgets/add_printer_step_section.h"
#include "app/presentation/printers/widgets/printer_discovery_step.h"
#include "app/presentation/printers/widgets/printer_steps.h"
#include "app/service_registry.h"
#include "app/presentation/main/ui/open_screen.h"
#include "helper/async.h"

namespace {
// The scroll area takes ownership of the content. Because it is resizable, the content follows the
// width of the viewport instead of keeping its own size.
QScrollArea* scrolling(QWidget* content) {
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(content);
    return scroll;
}

QFrame* verticalDivider() {
    auto* line = new QFrame;
    line->setFixedWidth(1);
    line->setStyleSheet(QStringLiteral("background:%1;").arg(cssColor(AppColors::borders)));
    return line;
}
}  // namespace

// Both bodies have to exist before refresh runs, since it writes to the header, the app bar title
// and the buttons of both. The connection ends with this widget, although the cubit lives on.
AddPrinterScreen::AddPrinterScreen(QWidget* parent)
    : QWidget(parent), cubit_(::find<PrintersCubit>()) {
    provide(this, cubit_);
    desktop_ = buildBody(true);
    mobile_ = buildBody(false);
    // The title stays empty here and is filled by refresh, as it depends on whether a printer is
    // being edited.
    auto* appBar = new CustomAppBar(QString(), true);
    appBarTitle_ = appBar->title();
    scaffold_ = new CustomScaffold({.mobileBody = mobile_.widget,
                                    .desktopBody = desktop_.widget,
                                    .appBar = appBar,
                                    .backgroundColor = AppColors::bg},
                                   this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(scaffold_);
    connect(cubit_.get(), &Cubit::changed, this, &AddPrinterScreen::refresh);
    refresh();
}

// Creates one full set of widgets and returns pointers to them. The desktop call also sets
// header_, which refresh uses without a null check, so that call cannot be left out.
AddPrinterScreen::Body AddPrinterScreen::buildBody(bool desktop) {
    Body b;
    b.widget = new QWidget;
    QPointer<AddPrinterScreen> self(this);
    PrintersCubit* c = cubit_.get();
    // The guard is checked on tap because saving needs this screen as the context to close; the
    // test button needs only the cubit.
    b.save = new PrimaryButton({.height = 46, .onTap = [self] {
                                    if (self)
                                        detach(saveAndClosePrinterEditor(self),
                                               QStringLiteral("AddPrinterScreen"));
                                }});
    b.test = new SecondaryButton({.height = 46, .onTap = [c] {
                                      detach(c->testEditor(), QStringLiteral("AddPrinterScreen"));
                                  }});
    b.scope = new PrinterScopeStep(cubit_);
    b.connection = new ConnectionTypeStep(cubit_);
    b.paper = new PaperSizeStep(cubit_);
    b.discovery = new PrinterDiscoveryStep(cubit_);
    // The last argument is false for the final section of a column: paper on desktop, where
    // discovery has its own column, and discovery on mobile.
    b.sections = {new AddPrinterStepSection(1, b.scope, true),
                  new AddPrinterStepSection(2, b.connection, true),
                  new AddPrinterStepSection(3, b.paper, !desktop)};

    auto* outer = new QVBoxLayout(b.widget);
    if (desktop) {
        outer->setContentsMargins(24, 16, 24, 24);
        outer->setSpacing(16);
        b.save->setFixedWidth(180);
        b.test->setFixedWidth(180);
        header_ = withShellBack(new MainScreenDesktopHeader(
            {.title = QString(), .showBack = true, .actions = {b.save, b.test}}));
        outer->addWidget(header_);
        auto* panel = new QFrame;
        panel->setObjectName(QStringLiteral("AddPrinterPanel"));
        // The selector by object name keeps the background and the rounded corners from spreading
        // to the widgets inside the panel.
        panel->setStyleSheet(QStringLiteral("#AddPrinterPanel{background:%1;border-radius:16px;}")
                                 .arg(cssColor(AppColors::white)));
        auto* row = new QHBoxLayout(panel);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        auto* left = new QWidget;
        auto* leftColumn = new QVBoxLayout(left);
        leftColumn->setContentsMargins(24, 24, 24, 24);
        leftColumn->setSpacing(0);
        for (AddPrinterStepSection* s : b.sections) leftColumn->addWidget(s);
        leftColumn->addStretch(1);
        auto* right = new QWidget;
        auto* rightColumn = new QVBoxLayout(right);
        rightColumn->setContentsMargins(24, 24, 24, 24);
        rightColumn->setSpacing(12);
        // On desktop discovery is not among the sections, so it gets a plain label as its title.
        // The pointer stays null on mobile.
        b.discoveryTitle =
            styledLabel(QString(), TextStyles::semiBold16().withColor(AppColors::mainText));
        alignToStart(b.discoveryTitle);
        rightColumn->addWidget(b.discoveryTitle);
        rightColumn->addWidget(b.discovery);
        rightColumn->addStretch(1);
        // Equal stretch gives both columns the same share, and each one scrolls on its own.
        row->addWidget(scrolling(left), 1);
        row->addWidget(verticalDivider());
        row->addWidget(scrolling(right), 1);
        outer->addWidget(panel, 1);
    } else {
        outer->setContentsMargins(0, 0, 0, 0);
        outer->setSpacing(0);
        auto* list = new QWidget;
        auto* listColumn = new QVBoxLayout(list);
        listColumn->setContentsMargins(16, 16, 16, 16);
        listColumn->setSpacing(0);
        for (AddPrinterStepSection* s : b.sections) listColumn->addWidget(s);
        auto* step4 = new AddPrinterStepSection(4, b.discovery, false);
        // Added to the list so that refresh gives it the fourth title; mobile ends up with four
        // sections, desktop with three.
        b.sections.append(step4);
        listColumn->addWidget(step4);
        listColumn->addStretch(1);
        outer->addWidget(scrolling(list), 1);
        // The bar sits outside the scroll area, so the buttons stay in view while the steps
        // scroll.
        auto* bar = new QFrame;
        bar->setObjectName(QStringLiteral("AddPrinterBar"));
        bar->setStyleSheet(QStringLiteral("#AddPrinterBar{background:%1;border-top:1px solid %2;}")
                               .arg(cssColor(AppColors::white), cssColor(AppColors::borders)));
        auto* buttons = new QHBoxLayout(bar);
        buttons->setContentsMargins(16, 12, 16, 12);
        buttons->setSpacing(12);
        // A stretch of 3 to 2 gives save about three fifths of the width.
        buttons->addWidget(b.save, 3);
        buttons->addWidget(b.test, 2);
        outer->addWidget(bar);
    }
    return b;
}

bool AddPrinterScreen::desktopShown() const {
    return scaffold_->currentBody() == desktop_.widget;
}
// The accessors below go through this, so what they return changes when the scaffold switches
// layout and should not be kept.
const AddPrinterScreen::Body& AddPrinterScreen::shown() const {
    return desktopShown() ? desktop_ : mobile_;
}
PrimaryButton* AddPrinterScreen::saveButton() const {
    return shown().save;
}
PrimaryButton* AddPrinterScreen::testButton() const {
    return shown().test;
}
PrinterScopeStep* AddPrinterScreen::scopeStep() const {
    return shown().scope;
}
ConnectionTypeStep* AddPrinterScreen::connectionStep() const {
    return shown().connection;
}
PaperSizeStep* AddPrinterScreen::paperStep() const {
    return shown().paper;
}
PrinterDiscoveryStep* AddPrinterScreen::discoveryStep() const {
    return shown().discovery;
}

// Updates both bodies, also the hidden one, so a switch of layout needs no further work. It only
// sets texts and can run any number of times.
void AddPrinterScreen::refresh() {
    const bool editing = cubit_->state().editingPrinterId.has_value();
    header_->title()->setText(editing ? t.editPrinter : t.createPrinter);
    appBarTitle_->setText(editing ? t.editPrinter : t.addPrinterScreen);
    desktop_.save->setLabelText(editing ? t.updatePrinter : t.main.save);
    mobile_.save->setLabelText(editing ? t.updatePrinter : t.addPrinter);
    for (Body* b : {&desktop_, &mobile_}) {
        b->test->setLabelText(t.printerTest);
        // One title for each section by index. Desktop uses the first three and mobile all four,
        // so a fifth section would read past the end unless a title is added here.
        const QStringList titles{t.printerScopeStep, t.specifyPrinterConnection,
                                 t.specifyPrinterPaper, t.printerDiscovery};
        for (int i = 0; i < b->sections.size(); ++i) b->sections[i]->setTitle(titles[i]);
    }
    desktop_.discoveryTitle->setText(QStringLiteral("4. ") + t.printerDiscovery);
}

// Texts are copied into the widgets, so a language change has to set them again.
void AddPrinterScreen::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    if (e->type() == QEvent::LanguageChange) refresh();
}
