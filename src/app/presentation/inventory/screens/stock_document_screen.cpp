/*
 * Keeps one body on screen that fits the controller's state. Each change notice is compared with
 * the mode and document id recorded at the last rebuild: a difference makes a new body, otherwise
 * the current form or start panel is refreshed in place. Layout and language changes also rebuild.
 * Derived screens supply the contents through virtual functions, so they must call begin() from
 * their own constructor.
 */
#include "app/presentation/inventory/screens/stock_document_screen.h"

#include <QEvent>
#include <QVBoxLayout>
#include <utility>

#include "app/core/theme/app_colors.h"
#include "app/core/widgets/app_bar/custom_scaffold.h"
#include "app/core/widgets/circular_progress.h"
#include "app/core/widgets/table/lines_model.h"
#include "app/presentation/inventory/controller/stock_document_cubit.h"
#include "app/presentation/inventory/widgets/counting_widgets.h"
#include "helper/layout_tests.h"

StockDocumentScreen::StockDocumentScreen(std::shared_ptr<StockDocumentCubit> cubit, QString bodyName,
                                         QWidget* parent)
    : QWidget(parent), document_(std::move(cubit)), bodyName_(std::move(bodyName)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    connect(document_.get(), &Cubit::changed, this, &StockDocumentScreen::onChanged);
}

StockDocumentScreen::~StockDocumentScreen() {
    // Ends the controller's work with the screen, even if someone else still shares the pointer.
    document_->close();
}

void StockDocumentScreen::begin() {
    rebuild();
}

StockDocumentScreen::Mode StockDocumentScreen::currentMode() const {
    // Tested before loading, so an open document keeps its form while a load runs.
    if (document_->openDocumentId()) return Mode::form;
    if (document_->is<StockDocumentLoading>()) return Mode::loading;
    return Mode::start;
}

void StockDocumentScreen::onChanged() {
    const Mode mode = currentMode();
    // The id counts as well: going from document 5 to 7 stays in form mode but needs a new form.
    if (mode != mode_ || document_->openDocumentId() != documentId_) {
        rebuild();
        return;
    }
    if (mode_ == Mode::form) refreshForm();
    if (mode_ == Mode::start) refreshStartPanel();
}

void StockDocumentScreen::rebuild() {
    retire(body_);
    // Cleared now because only form mode sets it again.
    form_ = nullptr;
    mobile_ = isMobileView();
    aboutToRebuild();
    mode_ = currentMode();
    documentId_ = document_->openDocumentId();
    auto* body = new QWidget(this);
    body->setObjectName(bodyName_);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (mobile_) column->addWidget(new CustomAppBar(title(), true));
    switch (mode_) {
        case Mode::form:
            form_ = buildForm();
            column->addWidget(form_, 1);
            break;
        case Mode::loading:
            column->addWidget(new CircularProgress(AppColors::primary), 1, Qt::AlignCenter);
            break;
        case Mode::start:
            column->addWidget(buildStartPanel(), 1);
            refreshStartPanel();
            break;
    }
    layout()->addWidget(body);
    body_ = body;
}

void StockDocumentScreen::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    if (isMobileView() != mobile_) {
        rebuild();
        return;
    }
    resized();
}

void StockDocumentScreen::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    // Before begin() there is no body, and nothing to translate.
    if (e->type() == QEvent::LanguageChange && body_) rebuild();
}

StockDocumentForm::StockDocumentForm(bool mobile, QWidget* parent)
    : QWidget(parent), mobile_(mobile), header_(new WidgetSlot), card_(new WidgetSlot) {}

void StockDocumentForm::refreshLines(qsizetype count) {
    // Resets only on a differing count, leaving an up-to-date view untouched.
    if (linesModel_->rowCount() != count) linesModel_->reset();
    noLines_->setVisible(count == 0);
    linesView_->setVisible(count != 0);
}
